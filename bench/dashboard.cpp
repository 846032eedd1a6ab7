// The quick briefing on 200,000 transactions, 200,000 journal rows and 10,000 market orders
// of one character (a third of the orders sold out with an alert waiting): opening the
// dashboard and refreshing it (F5) against its bare queries — the day totals, the journal
// per day, the two top lists and the alert orders stepped through — measured in this run
// (ratios; the goal is 1.5).
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Windows.h"
#include "db/DBUtil.h"
#include "model/Application.h"
#include "model/Dashboard.h"
#include "model/EVEChar.h"
#include "ui/frmDashboard.h"
#include "ui/grid/Grid.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Holds one character's year of trades and journal rows, plus 10,000 market orders with alerts on
// the sold-out ones, and sets up the application for the dashboard. baseline holds the mean
// seconds of the bare queries.
struct Fixture : tv::bench::AppFixture {
    double baseline = 0;
    Fixture()
    {
        tv::db::Connection& con = db.con;
        tv::bench::AddItemTypes(con, 300);
        tv::bench::AddStations(con);
        // A year of trades and journal entries, newest now (stored in UTC).
        const QString date = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', '-' || (i * 157) || ' seconds')");
        tv::bench::InsertStationTrades(con, 200000, date);
        // Journal amounts cycle through (i % 7 - 3) * 1234567, that is -3 to +3 times that sum, so
        // the days hold both income and expenses.
        con.exec(tv::bench::Series(200000)
                 + QStringLiteral("INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, "
                                  "EVEUserID, CharOrCorp, characterID, WalletID) "
                                  "SELECT d, d, 500000 + i, 2, (i % 7 - 3) * 1234567, 0, 1, %1, 1000 FROM "
                                  "(SELECT i, %2 AS d FROM n);")
                       .arg(QString::number(tv::bench::CharID), date));
        // Every third order (i % 3 = 0) gets volRemaining 0 and orderState 2. The second statement
        // gives each such order an alert: 3,334 of 10,000 (i = 0, 3, ..., 9999).
        con.exec(tv::bench::Series(10000)
                 + QStringLiteral(
                       "INSERT INTO mvnav_tMarketOrders (orderID, stationID, characterID, characterName, volEntered, volRemaining, "
                       "orderState, typeID, range, WalletID, duration, price, bid, issuedDateTime, DateValidThru, EVEUserID, "
                       "CharOrCorp) SELECT 7000000 + i, 60000000 + i % 40, %1, '%2', 100 + i % 50, "
                       "CASE WHEN i % 3 = 0 THEN 0 ELSE 5 END, CASE WHEN i % 3 = 0 THEN 2 ELSE 0 END, 1000 + i % 300, 32767, "
                       "1000, 90, 10000 * (1 + i % 997), i % 2, '2026-01-02 03:04:05', '2026-04-02 03:04:05', 0, 1 FROM n;"
                       "INSERT INTO mvnav_tMarketAlert (IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, "
                       "EVEUserID, CharOrCorp, HexID, IsACK, orderID) SELECT ID, %1, '%2', 0, '', 0, 1, '', 0, orderID "
                       "FROM mvnav_tMarketOrders WHERE volRemaining = 0;")
                       .arg(QString::number(tv::bench::CharID), tv::bench::CharName));
        // Updates the planner statistics after the bulk inserts, before the application opens the
        // file.
        tv::db::UpdateStatistics(con);
        openApplication();
        // These settings are read both by the window and by bareQueries, so both do the same work.
        app->RevenuePastDays = 30;
        app->TopItems = 5;
        app->TopItemsPastDays = -1;
        app->ShowTotalInRevChart = true;
        app->CurrentChar->ID = 1;
    }
};

// Built once, in main's prepare, before any benchmark runs.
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
    // Each result's size goes to DoNotOptimize, so that no query result is thrown away unused.
    benchmark::DoNotOptimize(q.RevenueByDay(scope.condition, amount, f.app->RevenuePastDays).size());
    benchmark::DoNotOptimize(q.JournalByDay(scope.condition, f.app->RevenuePastDays).size());
    benchmark::DoNotOptimize(q.TopItems(2, f.app->TopItems, scope.condition, f.app->TopItemsPastDays).size());
    benchmark::DoNotOptimize(q.TopItems(1, f.app->TopItems, scope.condition, f.app->TopItemsPastDays).size());
    bool none = true;
    tv::db::Statement st = q.AlertOrders(scope.alertCondition, true, true, &none);
    int rows = 0;
    // Steps through every alert row, so the baseline includes reading the rows and not only
    // preparing the statement.
    while (st.step())
        ++rows;
    benchmark::DoNotOptimize(rows);
    return tv::bench::Since(t0);
}

void BareQueries(benchmark::State& state)
{
    // MeanOf averages the seconds bareQueries returns for each iteration.
    F().baseline = tv::bench::MeanOf(state, bareQueries);
}

void OpenDashboard(benchmark::State& state)
{
    tv::bench::Stopwatch clock;
    int alerts = 0;
    for (auto _ : state) {
        clock.start();
        // Only construction is timed. The window is destroyed at the end of the iteration, after
        // clock.stop, and EntryCount is read after the stop.
        frmDashboard w(nullptr);
        clock.stop();
        alerts = w.EntryCount;
    }
    state.counters["open_vs_bare"] = tv::bench::Ratio(clock.mean(state), F().baseline);
    state.counters["alerts"] = alerts;
}

void RefreshDashboard(benchmark::State& state)
{
    // Built once before the loop, so each iteration times Refresh alone.
    frmDashboard w(nullptr);
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        w.Refresh();
        clock.stop();
    }
    state.counters["refresh_vs_bare"] = tv::bench::Ratio(clock.mean(state), F().baseline);
    // The grid's column count less two. For example, 32 columns with RevenuePastDays 30 give 30.
    state.counters["days"] = w.fgrdDashboardWT->Cols() - 2;
}

} // namespace

// Run in the order registered, so BareQueries sets the baseline before the two ratios are taken.
// If it is filtered out, the ratios are 0.
BENCHMARK(BareQueries)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenDashboard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RefreshDashboard)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // No finish step is passed: the fixture holds no server to stop, only the data made in
    // prepare.
    return tv::bench::RunOffscreen(argc, argv, [] { F(); });
}
