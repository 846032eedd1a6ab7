// The wallet transactions window on 200,000 transactions of one character (set
// TV_BENCH_WT_ROWS to change): opening the window and applying an item filter, each against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "core/AppLog.h"
#include "model/Application.h"
#include "db/Schema.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletTransactionList.h"
#include "ui/frmWalletTransaction.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int CharID = 900;

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Fixture {
    QTemporaryDir dir;
    cAppLog log;
    std::unique_ptr<cApplication> app;
    int rows = 200000;
    double allBaseline = 0, itemBaseline = 0;
    Fixture()
    {
        rows = qEnvironmentVariableIsSet("TV_BENCH_WT_ROWS") ? qEnvironmentVariableIntValue("TV_BENCH_WT_ROWS") : rows;
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        {
            tv::db::Connection con;
            con.open(path);
            con.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                "INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 + i % 20 FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                "INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                "SELECT 60000000 + i, 'Station ' || i, 10000000 + i % 5, 30000000 + i % 15 FROM n;"));
            // Two years of trades, newest today.
            con.exec(QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                         "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                         "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                         "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp) "
                         "SELECT d, d, 100000 + i, 1 + i % 50, 1000 + i % 300, 10 + i % 20, 10000 * (1 + i % 997), "
                         "5000 + i % 2000, 'Client ' || (i % 2000), %2, 'Bench Trader', 60000000 + i % 40, 30000000 + i % 15, "
                         "10000000 + i % 5, 1 + i % 2, 1, 0, 1000, 1 FROM "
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
    const QString total = tv::model::WTTotalExpression(true, true, 0, 0);
    tv::db::Statement st = cEVEWalletTransactions(f.app->DBCon())
                               .GetEVEWalletTransactions(cond, QString::fromLatin1(frmWalletTransaction::InitialOrderBy),
                                                         tv::model::WTGridFields(total), tv::model::WTGridFrom(), 0);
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

void BareQueryItem(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        sum += bareQueryAndBind(QStringLiteral("mvnav_tWalletTransactions.typeID = 1007 AND "));
    F().itemBaseline = sum / double(state.iterations());
}

void OpenWindow(benchmark::State& state)
{
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frmWalletTransaction w(nullptr);
        w.Load();
        seconds += since(t0);
        rows = w.EntryCount;
    }
    seconds /= double(state.iterations());
    state.counters["open_vs_bare"] = F().allBaseline > 0 ? seconds / F().allBaseline : 0;
    state.counters["rows"] = rows;
}

void ApplyItemFilter(benchmark::State& state)
{
    frmWalletTransaction w(nullptr);
    w.Load();
    double seconds = 0;
    for (auto _ : state) {
        w.cboItem->setCurrentIndex(w.cboItem->findData(qint64(1007)));
        const auto t0 = std::chrono::steady_clock::now();
        w.cmdFilter_Click();
        seconds += since(t0);
    }
    seconds /= double(state.iterations());
    state.counters["filter_vs_bare"] = F().itemBaseline > 0 ? seconds / F().itemBaseline : 0;
    state.counters["rows"] = w.EntryCount;
}

void ApplyAll(benchmark::State& state)
{
    frmWalletTransaction w(nullptr);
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
BENCHMARK(BareQueryItem)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyItemFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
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
