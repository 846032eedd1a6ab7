// The wallet journal window on 200,000 journal entries of one character (set
// TV_BENCH_WJ_ROWS to change): opening the window and applying a type filter, each against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "core/AppLog.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "model/EVEWalletJournals.h"
#include "model/WalletJournalList.h"
#include "ui/frmWalletJournal.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int CharID = 900;
constexpr int FilterType = 54;

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Fixture {
    QTemporaryDir dir;
    cAppLog log;
    std::unique_ptr<cApplication> app;
    int rows = 200000;
    double allBaseline = 0, typeBaseline = 0;
    Fixture()
    {
        rows = qEnvironmentVariableIsSet("TV_BENCH_WJ_ROWS") ? qEnvironmentVariableIntValue("TV_BENCH_WJ_ROWS") : rows;
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        {
            tv::db::Connection con;
            con.open(path);
            con.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                "INSERT INTO mvnav_tRefType (refTypeID, refTypeName) SELECT i, 'Reference type ' || i FROM n;"));
            // Two years of entries, newest today: a few common types, many parties.
            con.exec(QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                         "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, "
                         "ownerName1, ownerID1, ownerName2, ownerID2, argName1, amount, balance, reason, EVEUserID, CharOrCorp, "
                         "characterID, characterName, WalletID) "
                         "SELECT d, d, 100000 + i, 'u' || i, CASE i % 5 WHEN 0 THEN 2 WHEN 1 THEN 54 WHEN 2 THEN 46 WHEN 3 THEN 42 "
                         "ELSE 1 + i % 100 END, 'Party ' || (i % 3000), 5000 + i % 3000, 'Bench Trader', %2, '', "
                         "(i % 2 * 2 - 1) * 10000 * (1 + i % 997), 1000000000, CASE WHEN i % 7 = 0 THEN 'DESC: note ' || (i % 50) "
                         "ELSE '' END, 0, 1, %2, 'Bench Trader', 1000 FROM "
                         "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (i * 730 / %1) || ' days') AS d FROM n)")
                         .arg(rows)
                         .arg(CharID));
        }
        QStandardPaths::setTestModeEnabled(true);
        app = std::make_unique<cApplication>(&log);
        app->ConnectionString = cApplication::ConnectionStringFor(path);
        app->DBInit();
        gobjApp = app.get();
        app->DefaultDateFrom = 800; // the whole history
        auto c = std::make_unique<cEVEChar>();
        c->EVECharID = CharID;
        c->EVECharName = QStringLiteral("Bench Trader");
        app->CurrentChar = std::move(c);
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

// The bare work: the grid query of the same rows, stepped into the grid in one pass.
double bareQueryAndBind(const QString& extra)
{
    Fixture& f = F(); // built before the clock starts
    const auto t0 = std::chrono::steady_clock::now();
    const QString cond = QStringLiteral("WHERE ") + extra + WhereSQLChar(*f.app->CurrentChar);
    tv::db::Statement st = cEVEWalletJournals(f.app->DBCon())
                               .GetEVEWalletJournals(cond, QString::fromLatin1(cJournalListWindow::InitialOrderBy),
                                                     tv::model::WJGridFields(), tv::model::WJGridFrom());
    tv::grid::cGridModel m;
    m.Bind(st);
    benchmark::DoNotOptimize(m.Rows());
    return since(t0);
}

void BareQueryAll(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        sum += bareQueryAndBind(QString());
    F().allBaseline = sum / double(state.iterations());
}

void BareQueryType(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        sum += bareQueryAndBind(QStringLiteral("mvnav_tWalletJournal.refTypeID = %1 AND ").arg(FilterType));
    F().typeBaseline = sum / double(state.iterations());
}

void OpenWindow(benchmark::State& state)
{
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frmWalletJournal w(nullptr);
        w.Load();
        seconds += since(t0);
        rows = w.EntryCount;
    }
    seconds /= double(state.iterations());
    state.counters["open_vs_bare"] = F().allBaseline > 0 ? seconds / F().allBaseline : 0;
    state.counters["rows"] = rows;
}

void ApplyTypeFilter(benchmark::State& state)
{
    frmWalletJournal w(nullptr);
    w.Load();
    double seconds = 0;
    for (auto _ : state) {
        w.cboRefType->setCurrentIndex(w.cboRefType->findData(qint64(FilterType)));
        const auto t0 = std::chrono::steady_clock::now();
        w.cmdFilter_Click();
        seconds += since(t0);
    }
    seconds /= double(state.iterations());
    state.counters["filter_vs_bare"] = F().typeBaseline > 0 ? seconds / F().typeBaseline : 0;
    state.counters["rows"] = w.EntryCount;
}

void ApplyAll(benchmark::State& state)
{
    frmWalletJournal w(nullptr);
    w.Load();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.cmdFilter_Click();
        seconds += since(t0);
    }
    seconds /= double(state.iterations());
    state.counters["apply_vs_bare"] = F().allBaseline > 0 ? seconds / F().allBaseline : 0;
}

} // namespace

BENCHMARK(BareQueryAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareQueryType)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyTypeFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyAll)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The database is made before any clock runs, whichever benchmarks the filter picks.
    F();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gobjApp = nullptr;
    return 0;
}
