#pragma once
// Running a program's benchmarks, and keeping their results for the ratios a program prints
// at the end.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace tv::bench {

// main() of a benchmark program that needs Qt's core application and nothing before or after
// the benchmarks the command line picks.
int RunInCoreApplication(int argc, char** argv);

// The console output as usual; besides, every benchmark's result kept by its function name,
// so that ratios between benchmarks of the same run can be printed at the end.
class RunKeeper final : public benchmark::ConsoleReporter
{
public:
    // Which result stands for a benchmark: its (last) plain run, or the mean of its repetitions.
    enum class Keep { Iterations, Means };
    explicit RunKeeper(Keep keep)
        : m_keep(keep)
    {
    }
    void ReportRuns(const std::vector<Run>& report) override;
    const Run* find(const std::string& name) const;

private:
    Keep m_keep;
    std::map<std::string, Run> m_runs;
};

} // namespace tv::bench
