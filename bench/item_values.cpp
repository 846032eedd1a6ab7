// The item values of 5,000 asset types from the own transactions (200,000 transactions;
// TV_BENCH_STATS_ROWS / TV_BENCH_STATS_TYPES change the sizes) against the set-based figures
// alone, in this run: the calculation should cost at most twice the figures it is made of.
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Figures.h"
#include "db/Database.h"
#include "model/EVEItemValue.h"

#include <benchmark/benchmark.h>

namespace {

struct Fixture : tv::bench::StatsDatabase {
    double figuresSeconds = 0, qorSeconds = 0;
    int processed = 0;
    Fixture()
    {
        tv::bench::InsertTrades(con, trades);
        // Every traded type is an asset (twice, as in several hangars).
        con.exec(tv::bench::Series(trades.types * 2)
                 + QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID, quantity) SELECT 1 + i, 1000 + i % %1, 1 FROM n;")
                       .arg(trades.types));
        con.exec(QStringLiteral("ANALYZE;"));
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void Figures(benchmark::State& state)
{
    F().figuresSeconds = tv::bench::MeanFiguresSeconds(state, &F().con);
}

void CalculateIVFromQor(benchmark::State& state)
{
    Fixture& f = F();
    tv::bench::Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        f.processed = cEVEItemValues(&f.con).CalculateIVFromQor({}, -1);
        clock.stop();
    }
    f.qorSeconds = clock.mean(state);
    state.counters["types"] = f.processed;
    state.counters["qor_vs_figures"] = tv::bench::Ratio(f.qorSeconds, f.figuresSeconds);
}

} // namespace

BENCHMARK(Figures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CalculateIVFromQor)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture& f = F();
    // Every asset type priced, within twice the figures' time.
    return f.processed == f.trades.types && f.qorSeconds <= 2 * f.figuresSeconds ? 0 : 1;
}
