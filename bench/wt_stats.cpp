// The figures of every item type (the item-profit report's rows) over 200,000 transactions
// of 5,000 types (TV_BENCH_STATS_ROWS / TV_BENCH_STATS_TYPES change the sizes): the
// set-based statement against the single figures asked type by type, in this run. Reports
// the ratio and checks that both give the same figures.
#include "core/AppLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "model/EVEWalletTransactions.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

struct Fixture {
    QTemporaryDir dir;
    cAppLog log;
    tv::db::Connection con;
    int rows = 200000, types = 5000;
    double setSeconds = 0, singleSeconds = 0;
    bool same = true;
    Fixture()
    {
        if (qEnvironmentVariableIsSet("TV_BENCH_STATS_ROWS"))
            rows = qEnvironmentVariableIntValue("TV_BENCH_STATS_ROWS");
        if (qEnvironmentVariableIsSet("TV_BENCH_STATS_TYPES"))
            types = qEnvironmentVariableIntValue("TV_BENCH_STATS_TYPES");
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        con.open(path);
        con.exec(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                     "INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 + i % 20 FROM n;")
                     .arg(types));
        con.exec(QStringLiteral(
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) "
                     "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                     "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                     "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp) "
                     "SELECT d, d, 100000 + i, 1 + i % 50, 1000 + (i * 7919) % %2, 10, 10000 * (1 + (i * 31) % 997), "
                     "5000 + i % 2000, 'Client', 900, 'Bench Trader', 60000000, 30000000, 10000000, 1 + i % 2, 1, 0, 1000, 1 FROM "
                     "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', '2026-01-01', '-' || (i %% 700) || ' days') AS d FROM n)")
                     .arg(rows)
                     .arg(types)
                     .replace(QStringLiteral("%%"), QStringLiteral("%")));
        con.exec(QStringLiteral("ANALYZE;"));
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

const QString Selection = QStringLiteral("characterID = 900");

void SetBased(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    size_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto all = cEVEWalletTransactions(&f.con).GetWTItemFigures(Selection, -1, 0);
        sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        n = all.size();
    }
    f.setSeconds = sum / double(state.iterations());
    state.counters["types"] = double(n);
}

// What a report did before: the figures of one type after another.
void SingleFigures(benchmark::State& state)
{
    Fixture& f = F();
    const auto reference = cEVEWalletTransactions(&f.con).GetWTItemFigures(Selection, -1, 0);
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cEVEWalletTransactions wt(&f.con);
        for (const auto& r : reference) {
            const int t = int(r.typeID);
            tv::model::cWTItemFigures g;
            g.unitBuy = wt.GetWTItemCount(t, 2, Selection, -1, 0);
            g.unitSell = wt.GetWTItemCount(t, 1, Selection, -1, 0);
            g.amountBuy = wt.GetWTItemTotal(t, 2, Selection, -1, 0);
            g.amountSell = wt.GetWTItemTotal(t, 1, Selection, -1, 0);
            g.buyLow = wt.GetWTItemPriceLow(t, 2, Selection, -1, 0);
            g.buyHigh = wt.GetWTItemPriceHigh(t, 2, Selection, -1, 0);
            g.buyLast = wt.GetWTItemPriceLast(t, 2, Selection, -1, 0);
            g.sellLow = wt.GetWTItemPriceLow(t, 1, Selection, -1, 0);
            g.sellHigh = wt.GetWTItemPriceHigh(t, 1, Selection, -1, 0);
            g.sellLast = wt.GetWTItemPriceLast(t, 1, Selection, -1, 0);
            g.avgBuy = wt.GetWTItemPriceAverageItem(t, 2, Selection, -1, 0);
            g.avgSell = wt.GetWTItemPriceAverageItem(t, 1, Selection, -1, 0);
            g.medianBuy = wt.GetWTItemPriceMedian(t, 2, Selection, -1, 0);
            g.medianSell = wt.GetWTItemPriceMedian(t, 1, Selection, -1, 0);
            f.same = f.same && g.unitBuy == r.unitBuy && g.unitSell == r.unitSell && g.amountBuy == r.amountBuy
                     && g.amountSell == r.amountSell && g.buyLow == r.buyLow && g.buyHigh == r.buyHigh && g.buyLast == r.buyLast
                     && g.sellLow == r.sellLow && g.sellHigh == r.sellHigh && g.sellLast == r.sellLast && g.avgBuy == r.avgBuy
                     && g.avgSell == r.avgSell && g.medianBuy == r.medianBuy && g.medianSell == r.medianSell;
        }
        sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    f.singleSeconds = sum / double(state.iterations());
    state.counters["single_vs_set"] = f.setSeconds > 0 ? f.singleSeconds / f.setSeconds : 0;
    state.counters["identical"] = f.same ? 1 : 0;
}

} // namespace

BENCHMARK(SetBased)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SingleFigures)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return F().same ? 0 : 1;
}
