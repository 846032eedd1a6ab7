// The market order window on 50,000 orders and the assets window on 100,000 assets of one
// character (TV_BENCH_MO_ROWS / TV_BENCH_ASSET_ROWS change them): opening each window against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Windows.h"
#include "model/Application.h"
#include "model/AssetList.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "model/EVEMarketOrder.h"
#include "model/MarketOrderList.h"
#include "ui/frmAssets.h"
#include "ui/frmMarketOrder.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Shared by every benchmark through F(): the constructor fills the tables and opens the
// application, and the two baselines are written by the bare-query benchmarks and read by the
// window benchmarks.
struct Fixture : tv::bench::AppFixture {
    // Each baseline stays 0 until its bare-query benchmark has run, so the open_vs_bare ratio
    // depends on that benchmark running earlier in the same process.
    double orderBaseline = 0, assetBaseline = 0;
    Fixture()
    {
        // Defaults apply when the variable is unset; only these two row counts are configurable.
        const int orders = tv::bench::SizeFromEnv("TV_BENCH_MO_ROWS", 50000);
        const int assets = tv::bench::SizeFromEnv("TV_BENCH_ASSET_ROWS", 100000);
        tv::db::Connection& con = db.con;
        const QString owner = QString::number(tv::bench::CharID);
        tv::bench::AddItemTypes(con, 3000);
        // The group IDs take the form 10 + i, which matches the groupID 10 + i % 20 given to
        // orders and assets below.
        con.exec(tv::bench::Series(20) + QStringLiteral("INSERT INTO invGroups (groupID, groupName) SELECT 10 + i, 'Group ' || i FROM n;"));
        con.exec(tv::bench::Series(5)
                 + QStringLiteral("INSERT INTO mapRegions (regionID, regionName) SELECT 10000000 + i, 'Region ' || i FROM n;"));
        // Orders and assets spread over 40 stations (60000000 + i % 40), so the stations added
        // here have to cover that range.
        tv::bench::AddStations(con);
        // Buy orders valid for the next months.
        con.exec(tv::bench::Series(orders)
                 + QStringLiteral(
                       "INSERT INTO mvnav_tMarketOrders (orderID, orderIDUnique, stationID, solarSystemID, regionID, "
                       "characterID, characterName, volEntered, volRemaining, orderState, typeID, range, groupID, WalletID, "
                       "duration, escrow, price, bid, issuedStr, issuedDateTime, DateValidThru, EVEUserID, CharOrCorp) "
                       "SELECT 1000000 + i, 'u' || i, 60000000 + i % 40, 30000000 + i % 15, 10000000 + i % 5, %1, "
                       "'%2', 100 + i % 50, i % 100, i % 3, 1000 + i % 3000, 32767, 10 + i % 20, 1000, 90, "
                       "10000 * (i % 7), 10000 * (1 + i % 997), 1, d, d, "
                       "strftime('%Y-%m-%d %H:%M:%S', d, '+90 days'), 0, 1 FROM "
                       "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (i % 60) || ' days') AS d FROM n)")
                       .arg(owner, tv::bench::CharName));
        // The parent is -1 on every asset, so all of them are top-level. rawQuantity is -2 on
        // every 50th row (i = 0, 50, 100, ...) and 0 on the rest.
        con.exec(tv::bench::Series(assets)
                 + QStringLiteral(
                       "INSERT INTO mvnav_tAssets (itemID, itemIDParent, locationID, stationID, solarSystemID, regionID, "
                       "typeID, groupID, quantity, rawQuantity, characterID, characterName, EVEUserID, corpID, CharOrCorp) "
                       "SELECT 5000000 + i, -1, 60000000 + i % 40, 60000000 + i % 40, 30000000 + i % 15, 10000000 + i % 5, "
                       "1000 + i % 3000, 10 + i % 20, 1 + i % 100, CASE WHEN i % 50 = 0 THEN -2 ELSE 0 END, %1, "
                       "'%2', 0, -1, 1 FROM n;")
                       .arg(owner, tv::bench::CharName));
        // The cross join of n, s (2 values) and t (0..5, 6 values) gives 3000 × 2 × 6 = 36,000
        // value rows, one per typeID, ValueSource and ValueType.
        con.exec(tv::bench::Series(3000)
                 + QStringLiteral(", s(v) AS (SELECT 0 UNION ALL SELECT 1), t(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM t WHERE v < 5) "
                                  "INSERT INTO mvnav_tItemValue (typeID, ItemValue, ValueSource, ValueType, ValueDateTime, UserSet) "
                                  "SELECT 1000 + i, 10000 * (1 + i % 991), s.v, t.v, '2026-01-01 00:00:00', 0 FROM n, s, t;"));
        // Runs after all inserts so the application starts against the full data.
        openApplication();
    }
};

Fixture& F()
{
    // Built on the first call only; main calls F() before any benchmark, so the setup time is
    // never measured.
    static Fixture f;
    return f;
}

double bareOrderQuery()
{
    Fixture& f = F();
    // The clock starts before the condition is built, so building the condition counts toward the
    // baseline, as it would when a window opens.
    const auto t0 = std::chrono::steady_clock::now();
    // Uses the same text format as the strftime values stored in DateValidThru, so the >=
    // comparison works on strings. Each order was issued at most 59 days ago and is valid for 90
    // days, so every order passes; for example i = 59 is still valid for 31 more days.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString cond = QStringLiteral("WHERE DateValidThru >= '%1' AND ").arg(now) + WhereSQLChar(*f.app->CurrentChar)
                         + QStringLiteral(" AND bid > 0");
    tv::db::Statement st = cEVEMarketOrders(f.app->DBCon())
                               .GetEVEMarketOrders(cond, QString::fromLatin1(frmMarketOrder::InitialOrderBy),
                                                   tv::model::MOGridFields(), tv::model::MOGridFrom());
    return tv::bench::BindTimed(st, t0);
}

double bareAssetQuery()
{
    Fixture& f = F();
    const auto t0 = std::chrono::steady_clock::now();
    const QString cond = QStringLiteral("WHERE mvnav_tAssets.") + WhereSQLChar(*f.app->CurrentChar);
    tv::db::Statement st =
        tv::model::AssetGridQuery(*f.app->DBCon(), cond, QString::fromLatin1(frmAssets::InitialOrderBy), 0, 3);
    return tv::bench::BindTimed(st, t0);
}

void BareOrderQuery(benchmark::State& state)
{
    F().orderBaseline = tv::bench::MeanOf(state, bareOrderQuery);
}

void BareAssetQuery(benchmark::State& state)
{
    F().assetBaseline = tv::bench::MeanOf(state, bareAssetQuery);
}

// Opening a window, closing it included; open returns the rows it showed.
template <typename Open>
void measure(benchmark::State& state, double baseline, const char* counter, Open open)
{
    tv::bench::Stopwatch clock;
    int rows = 0;
    for (auto _ : state) {
        clock.start();
        rows = open();
        clock.stop();
    }
    // The row count comes from the last iteration; every iteration opens the same data.
    state.counters[counter] = tv::bench::Ratio(clock.mean(state), baseline);
    state.counters["rows"] = rows;
}

void OpenBuyOrders(benchmark::State& state)
{
    measure(state, F().orderBaseline, "open_vs_bare", [] {
        // The window is destroyed when the lambda returns, so its teardown lands inside the
        // clock.stop() interval.
        frmMarketOrderBuy w(nullptr);
        w.Load();
        return w.EntryCount;
    });
}

void OpenAssets(benchmark::State& state)
{
    measure(state, F().assetBaseline, "open_vs_bare", [] {
        frmAssets w(nullptr);
        w.Load();
        return w.EntryCount;
    });
}

} // namespace

// The order matters: each bare query is registered before the window benchmark that reads its
// baseline.
BENCHMARK(BareOrderQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenBuyOrders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareAssetQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenAssets)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The callback builds the fixture before the benchmarks run.
    return tv::bench::RunOffscreen(argc, argv, [] { F(); });
}
