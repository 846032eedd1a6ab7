/*
 * Times one full GetWTItemFigures pass per iteration on the given connection and returns the mean
 * seconds, which is the baseline the item value benchmarks divide by.
 */
#include "common/Figures.h"

#include "common/Clock.h"
#include "model/EVEWalletTransactions.h"

namespace tv::bench {

double MeanFiguresSeconds(benchmark::State& state, tv::db::Connection* con)
{
    Stopwatch clock;
    for (auto _ : state) {
        clock.start();
        const auto all = cEVEWalletTransactions(con).GetWTItemFigures(QString(), -1, 0);
        benchmark::DoNotOptimize(all.data());
        clock.stop();
    }
    return clock.mean(state);
}

} // namespace tv::bench
