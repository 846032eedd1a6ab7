#pragma once
// What the window benchmarks share: main() with an offscreen application, the grid bind of
// the bare baselines, and the measurements of a list window (opening it, applying its
// filter) against a baseline of the same run. Header only: the programs that include it link tv_ui.

#include "common/Clock.h"
#include "db/Database.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "ui/grid/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

namespace tv::bench {

// main() of a window benchmark: windows need a QApplication, offscreen unless
// QT_QPA_PLATFORM names another platform. prepare makes the data before any clock runs,
// whichever benchmarks the filter picks; finish runs after the last benchmark, before the
// application object is let go.
inline int RunOffscreen(
    int argc, char** argv, const std::function<void()>& prepare, const std::function<void()>& finish = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    gobjApp = nullptr;
    return 0;
}

// The end of a window's bare work: the rows of its grid query stepped into a grid model in one
// pass. The seconds since t0; the model is destroyed after the clock is read.
inline double BindTimed(tv::db::Statement& st, std::chrono::steady_clock::time_point t0)
{
    tv::grid::cGridModel m;
    m.Bind(st);
    benchmark::DoNotOptimize(m.Rows());
    return Since(t0);
}

// A list window's bare work, timed: its grid query for the condition "WHERE " + extra + the
// current character's selection, made by query(connection, condition), bound as above.
template <typename Query> double BareListQuery(cApplication& app, const QString& extra, Query query)
{
    const auto t0 = std::chrono::steady_clock::now();
    const QString cond = QStringLiteral("WHERE ") + extra + WhereSQLChar(*app.CurrentChar);
    tv::db::Statement st = query(app.DBCon(), cond);
    return BindTimed(st, t0);
}

// Opening the list window: made and loaded (closing it is not timed). Counters: open_vs_bare
// against the baseline, and the rows it shows.
template <typename Window> void OpenListWindow(benchmark::State& state, double baseline)
{
    Stopwatch clock;
    int rows = 0;
    for (auto _ : state) {
        clock.start();
        Window w(nullptr);
        w.Load();
        clock.stop();
        rows = w.EntryCount;
    }
    state.counters["open_vs_bare"] = Ratio(clock.mean(state), baseline);
    state.counters["rows"] = rows;
}

// Applying the filter of the open window with the list combo (the window's member, as
// combo(w)) set to the entry whose data is value; choosing the entry is not timed. Counters:
// filter_vs_bare against the baseline, and the rows shown.
template <typename Window, typename Combo>
void ApplyComboFilter(benchmark::State& state, Combo combo, qint64 value, double baseline)
{
    Window w(nullptr);
    w.Load();
    Stopwatch clock;
    for (auto _ : state) {
        QComboBox* box = combo(w);
        box->setCurrentIndex(box->findData(value));
        clock.start();
        w.cmdFilter_Click();
        clock.stop();
    }
    state.counters["filter_vs_bare"] = Ratio(clock.mean(state), baseline);
    state.counters["rows"] = w.EntryCount;
}

// Applying the filter of the open window as it opened (all rows). Counter: apply_vs_bare.
template <typename Window> void ApplyUnfiltered(benchmark::State& state, double baseline)
{
    Window w(nullptr);
    w.Load();
    Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        w.cmdFilter_Click();
        clock.stop();
    }
    state.counters["apply_vs_bare"] = Ratio(clock.mean(state), baseline);
}

} // namespace tv::bench
