// ArrayT::Sort against std::sort on the same data (random, with duplicates), and
// ArrayT::RemoveDuplicates on the sorted data against std::unique.
#include "vosk_Arrays.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Both sorting and duplicate removal change their data in place, so each iteration works on a new
// copy of a shared static list, made while the clock is paused. Ints() supplies the unsorted
// values and SortedInts() a sorted copy of them. The working copy is destroyed at the end of the
// loop body, after timing has resumed, in the vosk and the standard variants alike.
constexpr int kCount = 1000000;

const std::vector<int>& Ints()
{
    static const std::vector<int> values = [] {
        std::mt19937 random(11);
        std::vector<int> v(kCount);
        for (int& value : v)
            value = static_cast<int>(random() % (kCount / 4)); // about four of each
        return v;
    }();
    return values;
}

struct IntCompare
{
    // Comparing instead of subtracting avoids overflow: -2147483648 - 1 does not fit an int, while
    // the comparison correctly yields -1.
    int Compare(int a, int b) const { return a < b ? -1 : a > b ? 1 : 0; }
};

void BM_Sort_Int(benchmark::State& state)
{
    vosk::ArrayT<int> source;
    source.Assign(Ints().data(), kCount);
    for (auto _ : state) {
        state.PauseTiming();
        vosk::ArrayT<int> array(source);
        state.ResumeTiming();
        array.Sort(IntCompare());
        benchmark::DoNotOptimize(array.GetData());
    }
}
BENCHMARK(BM_Sort_Int)->Unit(benchmark::kMillisecond);

void BM_Sort_Int__std(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> values = Ints();
        state.ResumeTiming();
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Sort_Int__std)->Unit(benchmark::kMillisecond);

const std::vector<int>& SortedInts()
{
    static const std::vector<int> values = [] {
        // Sorts a copy, since Ints() must stay unsorted for the sorting benchmarks.
        std::vector<int> v = Ints();
        std::sort(v.begin(), v.end());
        return v;
    }();
    return values;
}

void BM_RemoveDuplicates_Int(benchmark::State& state)
{
    vosk::ArrayT<int> source;
    source.Assign(SortedInts().data(), kCount);
    for (auto _ : state) {
        state.PauseTiming();
        vosk::ArrayT<int> array(source);
        state.ResumeTiming();
        array.RemoveDuplicates(IntCompare());
        benchmark::DoNotOptimize(array.Count());
    }
}
BENCHMARK(BM_RemoveDuplicates_Int)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates_Int__std(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> values = SortedInts();
        state.ResumeTiming();
        // std::unique drops only adjacent equals, hence the sorted input. It moves the kept values
        // forward and returns their end, and erase cuts off the rest: 1 1 2 2 3 becomes 1 2 3.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        benchmark::DoNotOptimize(values.size());
    }
}
BENCHMARK(BM_RemoveDuplicates_Int__std)->Unit(benchmark::kMillisecond);

} // namespace
