// The benchmarks, and after them the growth per tenfold of each case measured at
// several sizes that names it in kGrowthCases: its time at n keys divided by its
// time at n/10 (10 for linear work, about 12 for n log n at these sizes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kGrowthCases = {"BM_KeyRangeSetAddKeyRandomGrowth",
                                               "BM_KeyRangeSetAddKeyRandomGrowth__icl"};

class GrowthReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;
            for (const std::string& growth : kGrowthCases) {
                if (name == growth && !run.run_name.args.empty())
                    m_Times[name][std::stol(run.run_name.args)].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of each size's repetitions (with repetitions, the reported median).
    void PrintGrowth() const
    {
        for (const auto& [name, sizes] : m_Times) {
            double previous = 0;
            for (const auto& [n, times] : sizes) {
                const double time = times.back();
                std::printf("%s: %ld keys %.3f ms", name.c_str(), n, time);
                if (previous > 0)
                    std::printf(", growth per tenfold %.1f", time / previous);
                std::printf("\n");
                previous = time;
            }
        }
    }

private:
    std::map<std::string, std::map<long, std::vector<double>>> m_Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGrowth();
    benchmark::Shutdown();
    return 0;
}
