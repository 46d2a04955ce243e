// Reporters that keep each benchmark's time per iteration by name while the console
// shows the runs, so that a program can print its ratios against its peers after the
// run: the CPU time (CpuTimeReporter) or the real time in seconds of the plain
// iterations (RealTimeReporter).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <span>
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

// A work's benchmark beside its peer's (named work + "__" + peer), the target ratio
// and the unit the times are printed in (each iteration's, as the benchmark reports
// it).
struct RatioPair
{
    const char* work;
    const char* peer;
    double target;
    const char* unit;
};

// Prints both times, the ratio and the target of each pair that ran; with
// --benchmark_repetitions, of the medians.
inline void PrintRatios(const CpuTimeReporter& reporter, std::span<const RatioPair> pairs)
{
    std::printf("\n%-26s %14s %14s %8s %8s\n", "work (one iteration)", "ours", "peer", "ratio", "target");
    const auto timeOf = [&](const std::string& name) {
        auto it = reporter.times.find(name + "_median");
        if (it == reporter.times.end())
            it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    for (const RatioPair& p : pairs) {
        const double ours = timeOf(p.work), peer = timeOf(std::string(p.work) + "__" + p.peer);
        if (ours == 0 || peer == 0)
            continue;
        std::printf("%-26s %11.3f %-2s %11.3f %-2s %8.2f %8.1f\n", p.work, ours, p.unit, peer, p.unit,
                    ours / peer, p.target);
    }
}

// A program's whole run: the benchmarks the command line selects with CPU times, then
// the table of its pairs. Answers main's exit code.
inline int RunWithRatios(int argc, char** argv, std::span<const RatioPair> pairs)
{
    benchmark::Initialize(&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, pairs);
    benchmark::Shutdown();
    return 0;
}

} // namespace KelmarBench
