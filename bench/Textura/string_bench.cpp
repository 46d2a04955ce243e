// Appending 64 MiB one character at a time, against std::u16string: growth
// beyond 1 MiB must stay geometric.
#include "Textura_String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kCharacters = (64 << 20) / 2; // 64 MiB of UTF-16

void BM_Append64MiB(benchmark::State& state)
{
    for (auto _ : state) {
        Textura::StringW s;
        for (int i = 0; i < kCharacters; ++i)
            s += static_cast<char16_t>(u'a' + (i & 15));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCharacters * 2);
}
BENCHMARK(BM_Append64MiB)->Unit(benchmark::kMillisecond);

void BM_Append64MiB__u16string(benchmark::State& state)
{
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < kCharacters; ++i)
            s += static_cast<char16_t>(u'a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCharacters * 2);
}
BENCHMARK(BM_Append64MiB__u16string)->Unit(benchmark::kMillisecond);

// Copies share a block: a copy is an increment, not a character copy.
void BM_CopyShared(benchmark::State& state)
{
    const Textura::StringW original(std::u16string(1000, u'x').c_str());
    for (auto _ : state) {
        Textura::StringW copy = original;
        benchmark::DoNotOptimize(copy.c_str());
    }
}
BENCHMARK(BM_CopyShared);

void BM_CopyShared__u16string(benchmark::State& state)
{
    const std::u16string original(1000, u'x');
    for (auto _ : state) {
        std::u16string copy = original;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyShared__u16string);

} // namespace
