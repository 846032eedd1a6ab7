// "Upd&ate item values" of the assets window for 5,000 asset types (200,000 own transactions;
// TV_BENCH_IV_TYPES changes the number of types), with the price service answering from the
// simulator on this machine, against its parts alone in this run: the set-based figures of
// the own trades plus the EVE Central round trips (one page per 100 types).
#include "core/AppLog.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "model/EVEChar.h"
#include "model/EVEItemValue.h"
#include "model/EVECentral.h"
#include "model/EVEWalletTransactions.h"
#include "ui/frmAssets.h"

#include "Server.h"
#include "World.h"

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
    std::unique_ptr<tv::sim::Server> server;
    int types = 5000, rows = 200000;
    double figures = 0, roundTrips = 0;
    Fixture()
    {
        if (qEnvironmentVariableIsSet("TV_BENCH_IV_TYPES"))
            types = qEnvironmentVariableIntValue("TV_BENCH_IV_TYPES");
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        {
            tv::db::Connection con;
            con.open(path);
            const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) ");
            con.exec(series.arg(types)
                     + QStringLiteral("INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 FROM n;"));
            con.exec(QStringLiteral("INSERT INTO mapRegions (regionID, regionName) VALUES (10000002, 'The Forge');"
                                    "INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                                    "VALUES (60003760, 'Jita IV - Moon 4', 10000002, 30000142);"));
            con.exec(series.arg(rows)
                     + QStringLiteral(
                           "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                           "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                           "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp) "
                           "SELECT '2025-06-01 12:00:00', '2025-06-01 12:00:00', 100000 + i, 1 + i % 50, 1000 + (i * 7919) % %1, "
                           "10, 10000 * (1 + (i * 31) % 997), 5000 + i % 2000, 'Client', %2, 'Bench Trader', 60003760, "
                           "30000142, 10000002, 1 + i % 2, 1, 0, 1000, 1 FROM n;")
                           .arg(types)
                           .arg(CharID));
            con.exec(series.arg(types)
                     + QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID, quantity, stationID, solarSystemID, regionID, "
                                      "characterID, EVEUserID, CharOrCorp) SELECT 1 + i, 1000 + i, 1, 60003760, 30000142, "
                                      "10000002, %1, 0, 1 FROM n;")
                           .arg(CharID));
            con.exec(QStringLiteral("ANALYZE;"));
        }
        tv::sim::WorldOptions o;
        o.accounts = 1;
        o.charactersPerAccount = 1;
        server = std::make_unique<tv::sim::Server>(std::make_shared<tv::sim::World>(tv::sim::World::Generate(o)));
        server->start();
        QStandardPaths::setTestModeEnabled(true);
        app = std::make_unique<cApplication>(&log);
        app->ConnectionString = cApplication::ConnectionStringFor(path);
        app->DBInit();
        gobjApp = app.get();
        app->ECBaseURL = QString::fromStdString(server->baseUrl());
        app->TimeOutsEVECentral = cWebTimeOuts{0, 5000, 10000, 60000};
        auto c = std::make_unique<cEVEChar>();
        c->EVECharID = CharID;
        c->EVECharName = QStringLiteral("Bench Trader");
        app->CurrentChar = std::move(c);
    }
    // Every price page is out of date again (the command asks the service each time).
    void expirePages() { app->DBCon()->exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")); }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void OwnTradeFigures(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto all = cEVEWalletTransactions(f.app->DBCon()).GetWTItemFigures(QString(), -1, 0);
        benchmark::DoNotOptimize(all.data());
        sum += since(t0);
    }
    f.figures = sum / double(state.iterations());
}

void PriceRoundTrips(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cEVECentral ec;
        for (int first = 0; first < f.types; first += 100) {
            QStringList ids;
            for (int t = first; t < std::min(f.types, first + 100); ++t)
                ids << QStringLiteral("typeid=%1").arg(1000 + t);
            QString xml;
            ec.GetXML(ec.BaseURL + QLatin1String(cEVECentral::MarketStatPath), ids.join(u'&'), xml);
            benchmark::DoNotOptimize(xml.size());
        }
        sum += since(t0);
    }
    f.roundTrips = sum / double(state.iterations());
}

// The two calculations the command runs, each alone (where the time beyond the parts goes).
void CalculationsAlone(benchmark::State& state)
{
    Fixture& f = F();
    double qor = 0, ec = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.expirePages();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        cEVEItemValues(f.app->DBCon()).CalculateIVFromQor({}, -1);
        qor += since(t0);
        t0 = std::chrono::steady_clock::now();
        cEVEItemValues(f.app->DBCon()).CalculateIVFromEVECentral({}, -1);
        ec += since(t0);
    }
    state.counters["qor_vs_figures"] = f.figures > 0 ? qor / double(state.iterations()) / f.figures : 0;
    state.counters["evecentral_vs_trips"] = f.roundTrips > 0 ? ec / double(state.iterations()) / f.roundTrips : 0;
}

void UpdateItemValues(benchmark::State& state)
{
    Fixture& f = F();
    frmAssets w(nullptr);
    w.Load();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.expirePages();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        w.cmdUpdateValue_Click();
        sum += since(t0);
    }
    sum /= double(state.iterations());
    const double parts = f.figures + f.roundTrips;
    state.counters["update_vs_parts"] = parts > 0 ? sum / parts : 0;
    state.counters["types"] = f.types;
}

} // namespace

BENCHMARK(OwnTradeFigures)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PriceRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CalculationsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(UpdateItemValues)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    F();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    F().server->stop();
    gobjApp = nullptr;
    return 0;
}
