/*
 * Runs the benchmarks the command line picks inside a Qt core application. Its reporter prints as
 * usual and also stores one result per benchmark function for later lookup.
 */
#include "common/Runs.h"

#include <QCoreApplication>

namespace tv::bench {

int RunInCoreApplication(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void RunKeeper::ReportRuns(const std::vector<Run>& report)
{
    for (const Run& r : report) {
        // Iterations keeps plain runs and Means keeps only the "mean" aggregate. A later result of
        // the same function replaces an earlier one.
        const bool kept = m_keep == Keep::Iterations ? r.run_type == Run::RT_Iteration
                                                     : r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
        if (kept)
            m_runs[r.run_name.function_name] = r;
    }
    ConsoleReporter::ReportRuns(report);
}

const RunKeeper::Run* RunKeeper::find(const std::string& name) const
{
    auto it = m_runs.find(name);
    return it == m_runs.end() ? nullptr : &it->second;
}

} // namespace tv::bench
