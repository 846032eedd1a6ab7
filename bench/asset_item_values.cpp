// "Upd&ate item values" of the assets window for 5,000 asset types (200,000 own transactions;
// TV_BENCH_IV_TYPES changes the number of types), with the price service answering from the
// simulator on this machine, against its parts alone in this run: the set-based figures of
// the own trades plus the EVE Central round trips (one page per 100 types).
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Figures.h"
#include "common/Windows.h"
#include "model/Application.h"
#include "model/EVEChar.h"
#include "model/EVEItemValue.h"
#include "model/EVECentral.h"
#include "ui/frmAssets.h"

#include "Server.h"
#include "World.h"

#include <benchmark/benchmark.h>

namespace {

// Shared by all four benchmarks. It holds one database of item types, own trades and one asset per
// type in a single station. It also holds a simulated world served over HTTP on this machine,
// which the application uses as its price service.
struct Fixture : tv::bench::AppFixture {
    std::unique_ptr<tv::sim::Server> server;
    // Sets the number of assets, the spread of the trades over types, and the number of price
    // pages. The page count is types / 100 rounded up, so 5,000 types make 50 pages.
    int types = tv::bench::SizeFromEnv("TV_BENCH_IV_TYPES", 5000);
    // Baseline seconds, filled in by OwnTradeFigures and PriceRoundTrips and divided by later. If
    // a baseline benchmark is filtered out, its value stays 0 and Ratio reports 0.
    double figures = 0, roundTrips = 0;
    Fixture()
    {
        tv::db::Connection& con = db.con;
        tv::bench::AddItemTypes(con, types, 1); // all in group 10
        con.exec(QStringLiteral("INSERT INTO mapRegions (regionID, regionName) VALUES (10000002, 'The Forge');"
                                "INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                                "VALUES (60003760, 'Jita IV - Moon 4', 10000002, 30000142);"));
        tv::bench::Trades trades;
        trades.types = types;
        trades.stationID = 60003760;
        trades.solarSystemID = 30000142;
        trades.regionID = 10000002;
        tv::bench::InsertTrades(con, trades);
        // Adds one asset per type: item 1 + i of type 1000 + i, quantity 1, owned by the bench
        // character.
        con.exec(tv::bench::Series(types)
                 + QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID, quantity, stationID, solarSystemID, regionID, "
                                  "characterID, EVEUserID, CharOrCorp) SELECT 1 + i, 1000 + i, 1, 60003760, 30000142, "
                                  "10000002, %1, 0, 1 FROM n;")
                       .arg(tv::bench::CharID));
        // Refreshes SQLite's planner statistics after the bulk inserts, so the timed queries are
        // planned on the real table sizes.
        con.exec(QStringLiteral("ANALYZE;"));
        tv::sim::WorldOptions o;
        o.accounts = 1;
        o.charactersPerAccount = 1;
        // The world is kept small (one account with one character); the server built on it answers
        // the price requests.
        server = std::make_unique<tv::sim::Server>(std::make_shared<tv::sim::World>(tv::sim::World::Generate(o)));
        server->start();
        openApplication();
        app->ECBaseURL = QString::fromStdString(server->baseUrl());
        app->TimeOutsEVECentral = cWebTimeOuts{0, 5000, 10000, 60000};
    }
    // Every price page is out of date again (the command asks the service each time).
    void expirePages() { app->DBCon()->exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")); }
};

// The function-local static builds the fixture once, on first use. main's prepare calls F() before
// any benchmark, so the setup never runs under a clock.
Fixture& F()
{
    static Fixture f;
    return f;
}

void OwnTradeFigures(benchmark::State& state)
{
    F().figures = tv::bench::MeanFiguresSeconds(state, F().app->DBCon());
}

void PriceRoundTrips(benchmark::State& state)
{
    Fixture& f = F();
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        cEVECentral ec;
        // Requests pages of at most 100 types. For 5,000 types, first takes 0, 100, ..., 4,900,
        // which makes 50 requests. With 250 types the last page holds 50.
        for (int first = 0; first < f.types; first += 100) {
            QStringList ids;
            for (int t = first; t < std::min(f.types, first + 100); ++t)
                ids << QStringLiteral("typeid=%1").arg(1000 + t);
            QString xml;
            // Each page's ids are joined as typeid=1000&typeid=1001&..., the form of one request.
            ec.GetXML(ec.BaseURL + QLatin1String(cEVECentral::MarketStatPath), ids.join(u'&'), xml);
            benchmark::DoNotOptimize(xml.size());
        }
        clock.stop();
    }
    f.roundTrips = clock.mean(state);
}

// The two calculations the command runs, each alone (where the time beyond the parts goes).
void CalculationsAlone(benchmark::State& state)
{
    Fixture& f = F();
    tv::bench::Stopwatch qor, ec;
    for (auto _ : state) {
        // Emptying the cache is not timed. It makes each timed calculation start with no cached
        // price pages.
        state.PauseTiming();
        f.expirePages();
        state.ResumeTiming();
        qor.start();
        cEVEItemValues(f.app->DBCon()).CalculateIVFromQor({}, -1);
        qor.stop();
        ec.start();
        cEVEItemValues(f.app->DBCon()).CalculateIVFromEVECentral({}, -1);
        ec.stop();
    }
    // Each calculation is compared with its own baseline: the own-trade figures and the round
    // trips.
    state.counters["qor_vs_figures"] = tv::bench::Ratio(qor.mean(state), f.figures);
    state.counters["evecentral_vs_trips"] = tv::bench::Ratio(ec.mean(state), f.roundTrips);
}

void UpdateItemValues(benchmark::State& state)
{
    Fixture& f = F();
    // One window is loaded before the loop, so only the command itself is timed.
    frmAssets w(nullptr);
    w.Load();
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        state.PauseTiming();
        f.expirePages();
        state.ResumeTiming();
        clock.start();
        w.cmdUpdateValue_Click();
        clock.stop();
    }
    // Compares the command with the sum of both baselines. For example, 0.8 s of figures plus 2.0
    // s of trips against a 4.2 s command gives 1.5.
    state.counters["update_vs_parts"] = tv::bench::Ratio(clock.mean(state), f.figures + f.roundTrips);
    state.counters["types"] = f.types;
}

} // namespace

BENCHMARK(OwnTradeFigures)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PriceRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CalculationsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(UpdateItemValues)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // prepare builds the database, server and application before any benchmark. finish stops the
    // server after the last one, while the fixture still exists.
    return tv::bench::RunOffscreen(argc, argv, [] { F(); }, [] { F().server->stop(); });
}
