// The formatter against glibc's snprintf on the same formats.
#include "platform/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times FormatTo and snprintf with the same format strings and values, once with mixed arguments
// and once with a single integer. The platform side packs its arguments before the loop, so only
// formatting is timed there, while snprintf receives them in each call.
void BM_Format_Mixed(benchmark::State& state)
{
    char buffer[256];
    // The types must follow the order of %d, %s and %f. The result, "n=12345 s=some text f=3.25",
    // has 26 characters.
    platform::PackedFormatArgs<int, const char*, double> args(12345, "some text", 3.25);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::FormatTo(buffer, sizeof buffer, "n=%d s=%s f=%.2f", args.args()));
}
BENCHMARK(BM_Format_Mixed);

void BM_Format_Mixed__snprintf(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            std::snprintf(buffer, sizeof buffer, "n=%d s=%s f=%.2f", 12345, "some text", 3.25));
}
BENCHMARK(BM_Format_Mixed__snprintf);

void BM_Format_Integer(benchmark::State& state)
{
    char buffer[64];
    platform::PackedFormatArgs<int> args(-1234567);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::FormatTo(buffer, sizeof buffer, "%d", args.args()));
}
BENCHMARK(BM_Format_Integer);

void BM_Format_Integer__snprintf(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state)
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%d", -1234567));
}
BENCHMARK(BM_Format_Integer__snprintf);

} // namespace
