#pragma once
// The benchmarks' own clock: the parts of an iteration that are the measured work, summed on
// the steady clock, and ratios against a baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <chrono>

namespace tv::bench {

// Seconds on the steady clock since t0.
inline double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// seconds / baseline, or 0 when the baseline was not measured in this run (its benchmark
// filtered out).
inline double Ratio(double seconds, double baseline)
{
    return baseline > 0 ? seconds / baseline : 0;
}

// Sums the timed parts of a benchmark's iterations. Start and stop are explicit, so what the
// iteration still holds (a window, a bound grid, a result) is destroyed after the clock stops.
class Stopwatch
{
public:
    void start() { m_t0 = std::chrono::steady_clock::now(); }
    void stop() { m_seconds += Since(m_t0); }
    // Mean seconds per iteration of the finished loop.
    double mean(const benchmark::State& state) const { return m_seconds / double(state.iterations()); }

private:
    std::chrono::steady_clock::time_point m_t0;
    double m_seconds = 0;
};

// Runs the benchmark's loop, each iteration calling run, which times its own work and returns
// the seconds; the mean seconds per iteration.
template <typename Run> double MeanOf(benchmark::State& state, Run&& run)
{
    double sum = 0;
    for (auto _ : state)
        sum += run();
    return sum / double(state.iterations());
}

} // namespace tv::bench
