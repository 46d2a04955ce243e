// Reporters that keep each benchmark's time per iteration by name while the console
// shows the runs, so that a program can print its ratios against its peers after the
// run: the CPU time (CpuTimeReporter) or the real time in seconds of the plain
// iterations (RealTimeReporter).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace KelmarBench {

class CpuTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

class RealTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    // The seconds of the benchmark of that name, with or without its arguments
    // ("BM_X/iterations:5/real_time" answers "BM_X" but not "BM_XY"); 0 when it did
    // not run.
    double SecondsOf(const std::string& name) const
    {
        for (const auto& [run, value] : seconds)
            if (run.rfind(name, 0) == 0 && (run.size() == name.size() || run[name.size()] == '/'))
                return value;
        return 0.0;
    }
    std::map<std::string, double> seconds;
};

} // namespace KelmarBench
