// The file store's benchmarks. The disk and the machine's other work make one run of a
// case differ from the next by a third and more, so each case runs five times, the
// runs of all cases shuffled among one another; scripts/bench then prints the ratio
// of each case to its peer from the medians. Flags on the command line come after
// these defaults and override them (--benchmark_repetitions=1 for a profiler's run).
#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (args.empty() ? 0 : 1), {repetitions, interleaving});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
