// "Calc. statistics" of the most-profitable-items window over 200,000 transactions of 5,000
// item types (TV_BENCH_STATS_ROWS / TV_BENCH_STATS_TYPES change the sizes), against the
// per-item queries (14 statements an item), and re-sorting the 5,000 result rows against the
// calculation, in this run. Reports the ratios (per_item_vs_calc should be 20 or more,
// resort_vs_calc under 0.1) and checks that both ways give the same rows. Every item is
// bought and sold, so the minimum volume shows the rows.
#include "common/Clock.h"
#include "common/Data.h"
#include "db/Database.h"
#include "model/EVEWalletTransactions.h"
#include "model/ItemStatistics.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using tv::model::cItemStatResult;
using tv::model::cItemStatValues;

struct Fixture : tv::bench::StatsDatabase {
    double calcSeconds = 0, perItemSeconds = 0, resortSeconds = 0;
    bool same = true;
    Fixture()
    {
        // Over 700 days; each pass over the types is of one kind, the next of the other, so every
        // type is bought and sold.
        trades.date = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', '2026-01-01', '-' || (i % 700) || ' days')");
        trades.kind = QStringLiteral("1 + (i / %1) % 2").arg(trades.types);
        tv::bench::InsertTrades(con, trades);
        con.exec(QStringLiteral("ANALYZE;"));
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

// The window's condition: the date range of its filter and the character.
const QString Condition = QStringLiteral("(transactionDateTime >= '2020-01-01 00:00:00' AND transactionDateTime <= "
                                         "'2026-12-31 23:59:59') AND CharacterID = 900 AND CharOrCorp = 1");
const QString Order = QStringLiteral("AmountProfit DESC");

void CalcStatistics(benchmark::State& state)
{
    Fixture& f = F();
    cItemStatResult warm;
    // Both ways are timed with the file in the cache: one calculation first, untimed.
    warm.Calculate(&f.con, Condition, 0);
    tv::bench::Stopwatch clock;
    size_t shown = 0;
    for (auto _ : state) {
        clock.start();
        cItemStatResult r;
        r.Calculate(&f.con, Condition, 0);
        r.Sort(Order);
        shown = r.Visible(1).size();
        clock.stop();
    }
    f.calcSeconds = clock.mean(state);
    state.counters["rows"] = double(shown);
}

// The same rows from the per-item statistics: the item list, then 14 statements an item.
void PerItemQueries(benchmark::State& state)
{
    Fixture& f = F();
    cItemStatResult reference;
    reference.Calculate(&f.con, Condition, 0);
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        cEVEWalletTransactions wt(&f.con);
        const qint64 count = wt.GetWTItemCountDistinct(-1, -1, Condition, 0);
        tv::db::Statement items = wt.GetWTItemTypeIDsDistinctRS(-1, -1, Condition, 0);
        std::vector<cItemStatValues> rows;
        while (items.step())
            rows.push_back(tv::model::ItemStatValuesSingle(wt, items.int64(0), items.text(1), Condition, 0, int(rows.size())));
        clock.stop();
        f.same = f.same && count == reference.ItemCount() && rows.size() == reference.Rows().size();
        for (cItemStatValues& v : rows) {
            const cItemStatValues* match = nullptr;
            for (const cItemStatValues& r : reference.Rows())
                if (r.typeID == v.typeID)
                    match = &r;
            if (!match) {
                f.same = false;
                continue;
            }
            v.ID = match->ID;
            f.same = f.same && v == *match;
        }
    }
    f.perItemSeconds = clock.mean(state);
    state.counters["per_item_vs_calc"] = tv::bench::Ratio(f.perItemSeconds, f.calcSeconds);
    state.counters["identical"] = f.same ? 1 : 0;
}

// A header click: the stored rows in another order, the minimum volume applied.
void Resort(benchmark::State& state)
{
    Fixture& f = F();
    cItemStatResult r;
    r.Calculate(&f.con, Condition, 0);
    const QString orders[] = {QStringLiteral("AvgMarginPercent DESC"), QStringLiteral("AvgMargin DESC"), Order};
    tv::bench::Stopwatch clock;
    int i = 0;
    size_t shown = 0;
    for (auto _ : state) {
        clock.start();
        r.Sort(orders[i++ % 3]);
        shown = r.Visible(1).size();
        clock.stop();
    }
    f.resortSeconds = clock.mean(state);
    state.counters["rows"] = double(r.Rows().size());
    state.counters["shown"] = double(shown);
    state.counters["resort_vs_calc"] = tv::bench::Ratio(f.resortSeconds, f.calcSeconds);
}

} // namespace

BENCHMARK(CalcStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PerItemQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Resort)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture& f = F();
    std::printf("per-item queries / calc. statistics: %.1fx (goal >= 20x); re-sort / calc. statistics: %.4f (goal < 0.1); "
                "identical: %s\n",
                tv::bench::Ratio(f.perItemSeconds, f.calcSeconds), tv::bench::Ratio(f.resortSeconds, f.calcSeconds),
                f.same ? "yes" : "no");
    return f.same ? 0 : 1;
}
