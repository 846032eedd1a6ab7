// Generation speed of the simulated world: a world with about 1,000,000 wallet transactions,
// timed against a baseline in the same run that only fills as many transaction records.

#include "Random.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_GenerateMillionTransactions(benchmark::State& state)
{
    tv::sim::WorldOptions options;
    options.seed = 1;
    options.now = 1700000000;
    options.scale = 240; // about 1,070,000 transactions with the default owners
    std::int64_t transactions = 0;
    double baseline = 0, generation = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        tv::sim::World world = tv::sim::World::Generate(options);
        generation += Seconds(std::chrono::steady_clock::now() - start);
        transactions = world.summary().totalTransactions;

        // Baseline: the same number of records filled with random values and nothing else.
        start = std::chrono::steady_clock::now();
        std::vector<tv::sim::Transaction> rows(static_cast<std::size_t>(transactions));
        tv::sim::Random rng(1);
        for (auto& t : rows) {
            t.transactionID = static_cast<std::int64_t>(rng.next() >> 2);
            t.price = static_cast<std::int64_t>(rng.below(1000000));
            t.quantity = static_cast<std::int32_t>(rng.below(1000));
        }
        benchmark::DoNotOptimize(rows.data());
        baseline += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["transactions"] = static_cast<double>(transactions);
    state.counters["generation_s"] = generation / static_cast<double>(state.iterations());
    state.counters["ratio_to_baseline"] = baseline > 0 ? generation / baseline : 0;
}
BENCHMARK(BM_GenerateMillionTransactions)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
