// The figures of every item type (the item-profit report's rows) over 200,000 transactions
// of 5,000 types (TV_BENCH_STATS_ROWS / TV_BENCH_STATS_TYPES change the sizes): the
// set-based statement against the single figures asked type by type, in this run. Reports
// the ratio and checks that both give the same figures.
#include "common/Clock.h"
#include "common/Data.h"
#include "db/Database.h"
#include "model/EVEWalletTransactions.h"

#include <benchmark/benchmark.h>

namespace {

// Holds the database both benchmarks read and passes their results along: SingleFigures divides
// its own mean by setSeconds and folds every comparison into same, which main turns into the exit
// code.
struct Fixture : tv::bench::StatsDatabase {
    double setSeconds = 0, singleSeconds = 0;
    bool same = true;
    Fixture()
    {
        // The dates count back from a fixed day rather than from now, so the spread of i % 700
        // days, and with it every figure, is the same in every run.
        trades.date = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', '2026-01-01', '-' || (i % 700) || ' days')");
        tv::bench::InsertTrades(con, trades);
        // Gathers SQLite's table statistics so the planner sees the real row counts when it plans
        // both the set-based statement and the per-type queries.
        con.exec(QStringLiteral("ANALYZE;"));
    }
};

Fixture& F()
{
    // Built on the first call only, which is inside the first benchmark but outside its timed
    // region, so filling the data never counts towards a mean.
    static Fixture f;
    return f;
}

// Both ways get the same condition, so they cover the same transactions and their figures can be
// compared field by field.
const QString Selection = QStringLiteral("characterID = 900");

void SetBased(benchmark::State& state)
{
    Fixture& f = F();
    tv::bench::Stopwatch clock;
    size_t n = 0;
    // Only the call itself sits between start and stop; n keeps the row count of the last pass for
    // the types counter.
    for (auto _ : state) {
        clock.start();
        const auto all = cEVEWalletTransactions(&f.con).GetWTItemFigures(Selection, -1, 0);
        clock.stop();
        n = all.size();
    }
    f.setSeconds = clock.mean(state);
    state.counters["types"] = double(n);
}

// What a report did before: the figures of one type after another.
void SingleFigures(benchmark::State& state)
{
    Fixture& f = F();
    // Fetched once outside the timed loop: it gives the list of types to ask about and the figures
    // each answer must match.
    const auto reference = cEVEWalletTransactions(&f.con).GetWTItemFigures(Selection, -1, 0);
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        // Building the object is inside the timed region, as a report would build it too.
        cEVEWalletTransactions wt(&f.con);
        for (const auto& r : reference) {
            const int t = int(r.typeID);
            tv::model::cWTItemFigures g;
            // Code 2 fills the buy fields and code 1 the sell fields, fourteen queries per type in
            // all.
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
            // Compared with exact equality, doubles included; a single mismatch stays false for
            // the rest of the run.
            f.same = f.same && g.unitBuy == r.unitBuy && g.unitSell == r.unitSell && g.amountBuy == r.amountBuy
                     && g.amountSell == r.amountSell && g.buyLow == r.buyLow && g.buyHigh == r.buyHigh && g.buyLast == r.buyLast
                     && g.sellLow == r.sellLow && g.sellHigh == r.sellHigh && g.sellLast == r.sellLast && g.avgBuy == r.avgBuy
                     && g.avgSell == r.avgSell && g.medianBuy == r.medianBuy && g.medianSell == r.medianSell;
        }
        clock.stop();
    }
    f.singleSeconds = clock.mean(state);
    state.counters["single_vs_set"] = tv::bench::Ratio(f.singleSeconds, f.setSeconds);
    state.counters["identical"] = f.same ? 1 : 0;
}

} // namespace

BENCHMARK(SetBased)->Unit(benchmark::kMillisecond)->Iterations(3);
// One pass only, since it asks fourteen queries for every type the set-based statement returned.
BENCHMARK(SingleFigures)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A non-zero exit lets a script fail when the two ways disagree.
    return F().same ? 0 : 1;
}
