// The market order window on 50,000 orders and the assets window on 100,000 assets of one
// character (TV_BENCH_MO_ROWS / TV_BENCH_ASSET_ROWS change them): opening each window against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "core/AppLog.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "model/AssetList.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "model/EVEMarketOrder.h"
#include "model/MarketOrderList.h"
#include "ui/frmAssets.h"
#include "ui/frmMarketOrder.h"
#include "ui/grid/GridModel.h"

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
    int orders = 50000, assets = 100000;
    double orderBaseline = 0, assetBaseline = 0;
    Fixture()
    {
        if (qEnvironmentVariableIsSet("TV_BENCH_MO_ROWS"))
            orders = qEnvironmentVariableIntValue("TV_BENCH_MO_ROWS");
        if (qEnvironmentVariableIsSet("TV_BENCH_ASSET_ROWS"))
            assets = qEnvironmentVariableIntValue("TV_BENCH_ASSET_ROWS");
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        {
            tv::db::Connection con;
            con.open(path);
            con.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                "INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 + i % 20 FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
                "INSERT INTO invGroups (groupID, groupName) SELECT 10 + i, 'Group ' || i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4) "
                "INSERT INTO mapRegions (regionID, regionName) SELECT 10000000 + i, 'Region ' || i FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                "INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                "SELECT 60000000 + i, 'Station ' || i, 10000000 + i % 5, 30000000 + i % 15 FROM n;"));
            // Buy orders valid for the next months.
            con.exec(QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                         "INSERT INTO mvnav_tMarketOrders (orderID, orderIDUnique, stationID, solarSystemID, regionID, "
                         "characterID, characterName, volEntered, volRemaining, orderState, typeID, range, groupID, WalletID, "
                         "duration, escrow, price, bid, issuedStr, issuedDateTime, DateValidThru, EVEUserID, CharOrCorp) "
                         "SELECT 1000000 + i, 'u' || i, 60000000 + i % 40, 30000000 + i % 15, 10000000 + i % 5, %2, "
                         "'Bench Trader', 100 + i % 50, i % 100, i % 3, 1000 + i % 3000, 32767, 10 + i % 20, 1000, 90, "
                         "10000 * (i % 7), 10000 * (1 + i % 997), 1, d, d, "
                         "strftime('%Y-%m-%d %H:%M:%S', d, '+90 days'), 0, 1 FROM "
                         "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (i % 60) || ' days') AS d FROM n)")
                         .arg(orders)
                         .arg(CharID));
            con.exec(QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                         "INSERT INTO mvnav_tAssets (itemID, itemIDParent, locationID, stationID, solarSystemID, regionID, "
                         "typeID, groupID, quantity, rawQuantity, characterID, characterName, EVEUserID, corpID, CharOrCorp) "
                         "SELECT 5000000 + i, -1, 60000000 + i % 40, 60000000 + i % 40, 30000000 + i % 15, 10000000 + i % 5, "
                         "1000 + i % 3000, 10 + i % 20, 1 + i % 100, CASE WHEN i % 50 = 0 THEN -2 ELSE 0 END, %2, "
                         "'Bench Trader', 0, -1, 1 FROM n;")
                         .arg(assets)
                         .arg(CharID));
            con.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999), "
                "s(v) AS (SELECT 0 UNION ALL SELECT 1), t(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM t WHERE v < 5) "
                "INSERT INTO mvnav_tItemValue (typeID, ItemValue, ValueSource, ValueType, ValueDateTime, UserSet) "
                "SELECT 1000 + i, 10000 * (1 + i % 991), s.v, t.v, '2026-01-01 00:00:00', 0 FROM n, s, t;"));
        }
        QStandardPaths::setTestModeEnabled(true);
        app = std::make_unique<cApplication>(&log);
        app->ConnectionString = cApplication::ConnectionStringFor(path);
        app->DBInit();
        gobjApp = app.get();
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

void BareOrderQuery(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString cond = QStringLiteral("WHERE DateValidThru >= '%1' AND ").arg(now) + WhereSQLChar(*f.app->CurrentChar)
                             + QStringLiteral(" AND bid > 0");
        tv::db::Statement st = cEVEMarketOrders(f.app->DBCon())
                                   .GetEVEMarketOrders(cond, QString::fromLatin1(frmMarketOrder::InitialOrderBy),
                                                       tv::model::MOGridFields(), tv::model::MOGridFrom());
        tv::grid::cGridModel m;
        m.Bind(st);
        benchmark::DoNotOptimize(m.Rows());
        sum += since(t0);
    }
    f.orderBaseline = sum / double(state.iterations());
}

void BareAssetQuery(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString cond = QStringLiteral("WHERE mvnav_tAssets.") + WhereSQLChar(*f.app->CurrentChar);
        tv::db::Statement st = tv::model::AssetGridQuery(*f.app->DBCon(), cond,
                                                         QString::fromLatin1(frmAssets::InitialOrderBy), 0, 3);
        tv::grid::cGridModel m;
        m.Bind(st);
        benchmark::DoNotOptimize(m.Rows());
        sum += since(t0);
    }
    f.assetBaseline = sum / double(state.iterations());
}

template <typename Open>
void measure(benchmark::State& state, double baseline, const char* counter, Open open)
{
    double seconds = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rows = open();
        seconds += since(t0);
    }
    seconds /= double(state.iterations());
    state.counters[counter] = baseline > 0 ? seconds / baseline : 0;
    state.counters["rows"] = rows;
}

void OpenBuyOrders(benchmark::State& state)
{
    measure(state, F().orderBaseline, "open_vs_bare", [] {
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

BENCHMARK(BareOrderQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenBuyOrders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareAssetQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenAssets)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    F();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gobjApp = nullptr;
    return 0;
}
