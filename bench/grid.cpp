// Grid control costs at scale (1,000,000 rows x 14 mixed columns by default; set
// TV_BENCH_GRID_ROWS to change): binding against plain stepping of the same statement,
// three subtotal levels against binding, data() for one screen, collapse/expand all,
// and memory against the raw size of the values. Ratios are counters of this run. Memory is
// all the heap a bound model holds (column storage, row order, outline and subtotal arrays),
// measured as the growth of the allocator's bytes in use.
#include "db/Database.h"
#include "ui/grid/GridModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <memory>

using namespace tv::grid;

namespace {

constexpr const char* Query =
    "SELECT t0, t1, t2, t3, t4, i0, i1, i2, i3, i4, m0, m1, dt, r0 FROM big ORDER BY t0, t1, t2";

struct Fixture {
    QTemporaryDir dir;
    tv::db::Connection con;
    int rows = 1000000;
    double rawBytes = 0;
    double stepSeconds = 0;
    double bindSeconds = 0;
    Fixture()
    {
        rows = qEnvironmentVariableIsSet("TV_BENCH_GRID_ROWS") ? qEnvironmentVariableIntValue("TV_BENCH_GRID_ROWS") : rows;
        con.open(dir.filePath(QStringLiteral("bench.sqlite")), tv::db::Connection::OpenMode::ReadWriteCreate);
        con.exec(QStringLiteral("CREATE TABLE big (t0 TEXT, t1 TEXT, t2 TEXT, t3 TEXT, t4 TEXT, i0 INTEGER, i1 INTEGER, "
                                "i2 INTEGER, i3 INTEGER, i4 INTEGER, m0 CURRENCY, m1 CURRENCY, dt DATETIME, r0 REAL)"));
        // Generated in SQL: a million inserts from C++ would dominate the run.
        con.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO big SELECT 'Item ' || (i / 5000), 'Client ' || (i / 250 % 40), 'Station ' || (i / 50 % 17), "
            "'Vendor ' || (i % 7), 'Note ' || i, i, i % 1000, i * 7, 1 + i % 2, i % 13, i * 10001, -i * 3, "
            "printf('2024-%02d-%02d %02d:%02d:%02d', 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60), i * 0.5 FROM n")
                     .arg(rows - 1));
        auto s = con.scalarInt(QStringLiteral("SELECT SUM(LENGTH(t0) + LENGTH(t1) + LENGTH(t2) + LENGTH(t3) + LENGTH(t4)) FROM big"));
        // Text bytes plus 8 bytes for each of the nine numeric and date values.
        rawBytes = double(s.value_or(0)) + double(rows) * 9 * 8;
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

// Heap bytes in use (all arenas).
double heapInUse()
{
    return double(mallinfo2().uordblks);
}

void StepBaseline(benchmark::State& state)
{
    Fixture& f = F();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tv::db::Statement st = f.con.prepare(QString::fromLatin1(Query));
        qint64 sum = 0;
        while (st.step()) {
            for (int c = 0; c < 5; ++c)
                sum += st.text(c).size();
            for (int c = 5; c < 10; ++c)
                sum += st.int64(c);
            sum += st.money(10).units() + st.money(11).units();
            sum += st.text(12).size();
            sum += qint64(st.real(13));
        }
        benchmark::DoNotOptimize(sum);
        f.stepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

void Bind(benchmark::State& state)
{
    Fixture& f = F();
    cGridModel m;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tv::db::Statement st = f.con.prepare(QString::fromLatin1(Query));
        m.Bind(st);
        f.bindSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["bind_vs_step"] = f.stepSeconds > 0 ? f.bindSeconds / f.stepSeconds : 0;
    state.counters["rows"] = m.Data().rowCount();

    // Everything a freshly bound model holds, then with three subtotal levels. The query ran
    // before, so the connection's page cache has already grown and does not count.
    const double before = heapInUse();
    auto fresh = std::make_unique<cGridModel>();
    {
        tv::db::Statement st = f.con.prepare(QString::fromLatin1(Query));
        fresh->Bind(st);
    }
    const double bound = heapInUse() - before;
    fresh->Subtotal(SubtotalFunc::Sum, -1, 10);
    fresh->Subtotal(SubtotalFunc::Sum, 0, 10);
    fresh->Subtotal(SubtotalFunc::Sum, 1, 5);
    const double withSubtotals = heapInUse() - before;
    state.counters["memory_vs_raw"] = bound / f.rawBytes;
    state.counters["memory_with_subtotals_vs_raw"] = withSubtotals / f.rawBytes;
    state.counters["columns_only_vs_raw"] = double(fresh->Data().memoryBytes()) / f.rawBytes;
}

struct BoundModel {
    cGridModel m;
    BoundModel()
    {
        tv::db::Statement st = F().con.prepare(QString::fromLatin1(Query));
        m.Bind(st);
    }
};

BoundModel& B()
{
    static BoundModel b;
    return b;
}

void ThreeSubtotalLevels(benchmark::State& state)
{
    cGridModel& m = B().m;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        m.Subtotal(SubtotalFunc::Clear);
        m.Subtotal(SubtotalFunc::Sum, -1, 10);
        m.Subtotal(SubtotalFunc::Sum, 0, 10);
        m.Subtotal(SubtotalFunc::Sum, 1, 5);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["subtotals_vs_bind"] = F().bindSeconds > 0 ? seconds / F().bindSeconds : 0;
    state.counters["grid_rows"] = m.Rows();
}

void DataOneScreen(benchmark::State& state)
{
    cGridModel& m = B().m;
    if (m.SubtotalCount() == 0)
        m.Subtotal(SubtotalFunc::Sum, 0, 10);
    m.SetDisplayCallback([](CellDisplay& d) {
        if (d.col == 8)
            d.text = d.text == QStringLiteral("1") ? QStringLiteral("Sell") : QStringLiteral("Buy");
    });
    const int top = m.rowCount() / 2;
    const int roles[] = {Qt::DisplayRole, Qt::TextAlignmentRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole};
    for (auto _ : state) {
        for (int r = top; r < top + 50; ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                for (int role : roles)
                    benchmark::DoNotOptimize(m.data(m.index(r, c), role));
    }
    m.SetDisplayCallback(nullptr);
}

void CollapseExpandAll(benchmark::State& state)
{
    cGridModel& m = B().m;
    if (m.LevelCount() < 3) {
        m.Subtotal(SubtotalFunc::Clear);
        m.Subtotal(SubtotalFunc::Sum, -1, 10);
        m.Subtotal(SubtotalFunc::Sum, 0, 10);
        m.Subtotal(SubtotalFunc::Sum, 1, 5);
    }
    for (auto _ : state) {
        m.Outline(0);
        m.Outline(-1);
    }
}

} // namespace

BENCHMARK(StepBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Bind)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ThreeSubtotalLevels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DataOneScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollapseExpandAll)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // data() builds fonts and colours, which need a GUI application (no screen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
