// The quick briefing on 200,000 transactions, 200,000 journal rows and 10,000 market orders
// of one character (a third of the orders sold out with an alert waiting): opening the
// dashboard and refreshing it (F5) against its bare queries — the day totals, the journal
// per day, the two top lists and the alert orders stepped through — measured in this run
// (ratios; the goal is 1.5).
#include "core/AppLog.h"
#include "db/DBUtil.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "model/Dashboard.h"
#include "model/EVEChar.h"
#include "ui/frmDashboard.h"
#include "ui/grid/Grid.h"

#include <QApplication>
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
    double baseline = 0;
    Fixture()
    {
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
            // A year of trades and journal entries, newest now (stored in UTC).
            con.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
                "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp) "
                "SELECT d, d, 100000 + i, 1 + i % 50, 1000 + i % 300, 10 + i % 20, 10000 * (1 + i % 997), "
                "5000 + i % 2000, 'Client ' || (i % 2000), 900, 'Bench Trader', 60000000 + i % 40, 30000000 + i % 15, "
                "10000000 + i % 5, 1 + i % 2, 1, 0, 1000, 1 FROM "
                "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (i * 157) || ' seconds') AS d FROM n);"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
                "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, "
                "EVEUserID, CharOrCorp, characterID, WalletID) "
                "SELECT d, d, 500000 + i, 2, (i % 7 - 3) * 1234567, 0, 1, 900, 1000 FROM "
                "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (i * 157) || ' seconds') AS d FROM n);"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                "INSERT INTO mvnav_tMarketOrders (orderID, stationID, characterID, characterName, volEntered, volRemaining, "
                "orderState, typeID, range, WalletID, duration, price, bid, issuedDateTime, DateValidThru, EVEUserID, "
                "CharOrCorp) SELECT 7000000 + i, 60000000 + i % 40, 900, 'Bench Trader', 100 + i % 50, "
                "CASE WHEN i % 3 = 0 THEN 0 ELSE 5 END, CASE WHEN i % 3 = 0 THEN 2 ELSE 0 END, 1000 + i % 300, 32767, "
                "1000, 90, 10000 * (1 + i % 997), i % 2, '2026-01-02 03:04:05', '2026-04-02 03:04:05', 0, 1 FROM n;"
                "INSERT INTO mvnav_tMarketAlert (IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, "
                "EVEUserID, CharOrCorp, HexID, IsACK, orderID) SELECT ID, 900, 'Bench Trader', 0, '', 0, 1, '', 0, orderID "
                "FROM mvnav_tMarketOrders WHERE volRemaining = 0;"));
            tv::db::UpdateStatistics(con);
        }
        QStandardPaths::setTestModeEnabled(true);
        app = std::make_unique<cApplication>(&log);
        app->ConnectionString = cApplication::ConnectionStringFor(path);
        app->DBInit();
        gobjApp = app.get();
        app->RevenuePastDays = 30;
        app->TopItems = 5;
        app->TopItemsPastDays = -1;
        app->ShowTotalInRevChart = true;
        auto c = std::make_unique<cEVEChar>();
        c->ID = 1;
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

// The bare work: the dashboard's queries, every row read.
double bareQueries()
{
    Fixture& f = F();
    const auto t0 = std::chrono::steady_clock::now();
    const tv::model::cDashScope scope = tv::model::DashScopeOf(*f.app->CurrentChar, false);
    tv::model::cDashboardQueries q(f.app->DBCon());
    const QString amount = tv::model::DashAmountExpression(true, true, 0, 0);
    benchmark::DoNotOptimize(q.RevenueByDay(scope.condition, amount, f.app->RevenuePastDays).size());
    benchmark::DoNotOptimize(q.JournalByDay(scope.condition, f.app->RevenuePastDays).size());
    benchmark::DoNotOptimize(q.TopItems(2, f.app->TopItems, scope.condition, f.app->TopItemsPastDays).size());
    benchmark::DoNotOptimize(q.TopItems(1, f.app->TopItems, scope.condition, f.app->TopItemsPastDays).size());
    bool none = true;
    tv::db::Statement st = q.AlertOrders(scope.alertCondition, true, true, &none);
    int rows = 0;
    while (st.step())
        ++rows;
    benchmark::DoNotOptimize(rows);
    return since(t0);
}

void BareQueries(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        sum += bareQueries();
    F().baseline = sum / double(state.iterations());
}

void OpenDashboard(benchmark::State& state)
{
    double seconds = 0;
    int alerts = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frmDashboard w(nullptr);
        seconds += since(t0);
        alerts = w.EntryCount;
    }
    seconds /= double(state.iterations());
    state.counters["open_vs_bare"] = F().baseline > 0 ? seconds / F().baseline : 0;
    state.counters["alerts"] = alerts;
}

void RefreshDashboard(benchmark::State& state)
{
    frmDashboard w(nullptr);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.Refresh();
        seconds += since(t0);
    }
    seconds /= double(state.iterations());
    state.counters["refresh_vs_bare"] = F().baseline > 0 ? seconds / F().baseline : 0;
    state.counters["days"] = w.fgrdDashboardWT->Cols() - 2;
}

} // namespace

BENCHMARK(BareQueries)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenDashboard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RefreshDashboard)->Unit(benchmark::kMillisecond)->Iterations(5);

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
