// Collecting keys into ranges: the sorted key-range set and the hashing collector,
// 10^5 keys each, ascending or in random order, and membership tests over the
// result, beside Boost.ICL's interval set of the same numbers.
//
// The random keys are drawn from four times as many numbers, so that the set stays
// fragmented (about 60 000 ranges at the end) while it fills.
#include <kelmardoc_keyrangecollector.h>

#include <benchmark/benchmark.h>
#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using KelmarDoc::BlockKey;

// Sets both the fill size and, times four, the range of the random draws, so the defaults draw
// from 1 to 400,000.
constexpr int kKeys = 100000;

// Gives the same sequence on each call with the same arguments, because the generator starts from
// a fixed seed. The key-range cases and their ICL peers call it separately and still work on the
// same numbers in the same order.
std::vector<int> Numbers(bool ascending, int keys = kKeys)
{
    std::vector<int> numbers(keys);
    if (ascending) {
        for (int i = 0; i < keys; ++i)
            numbers[i] = i + 1;
    } else {
        std::mt19937 random(42);
        // Numbers are drawn with replacement, so duplicates occur: 100,000 draws from 400,000
        // numbers leave about 88,000 distinct ones. A fill therefore also times adding keys that
        // are already there.
        std::uniform_int_distribution<int> draw(1, 4 * keys);
        for (int& n : numbers)
            n = draw(random);
    }
    return numbers;
}

// Keeps the order of the numbers. The benchmarks call it before their timed loops, so formatting
// the numbers and constructing the keys are not measured.
std::vector<BlockKey> Keys(const std::vector<int>& numbers)
{
    std::vector<BlockKey> keys;
    keys.reserve(numbers.size());
    for (int n : numbers)
        keys.emplace_back(u"DOC", Textura::StringT<char16_t>().FromInt(n));
    return keys;
}

// The set is created inside the timed loop, so each iteration starts from an empty one, and its
// destruction is timed with the fill. Moving it out would make later iterations add only keys
// already present.
void SetAddKey(benchmark::State& state, bool ascending, int count = kKeys)
{
    const std::vector<BlockKey> keys = Keys(Numbers(ascending, count));
    for (auto _ : state) {
        KelmarDoc::KeyRangeSet set;
        for (const BlockKey& key : keys)
            set.AddKey(key);
        // Handing the count to the benchmark library keeps the compiler from dropping the fill as
        // unused work.
        benchmark::DoNotOptimize(set.GetKeyCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Works on plain ints, with the set's lifetime inside the loop as in SetAddKey, so both sides pay
// for construction, fill and destruction.
void IclAdd(benchmark::State& state, bool ascending, int count = kKeys)
{
    const std::vector<int> numbers = Numbers(ascending, count);
    for (auto _ : state) {
        boost::icl::interval_set<int> set;
        for (int n : numbers)
            set.add(n);
        // For an interval set, size() is the number of elements, summed over the intervals, so one
        // walk over the finished set is part of the time.
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KeyRangeSetAddKeyAscending(benchmark::State& state)
{
    SetAddKey(state, true);
}
void BM_KeyRangeSetAddKeyAscending__icl(benchmark::State& state)
{
    IclAdd(state, true);
}
void BM_KeyRangeSetAddKeyRandom(benchmark::State& state)
{
    SetAddKey(state, false);
}
void BM_KeyRangeSetAddKeyRandom__icl(benchmark::State& state)
{
    IclAdd(state, false);
}

// The same random fill at 10^4, 10^5 and 10^6 keys: main prints the growth of the
// time per tenfold, which stays near 10 for n log n.
void BM_KeyRangeSetAddKeyRandomGrowth(benchmark::State& state)
{
    // The argument is the size given at registration. main files its times under the same
    // argument, and the draw range grows with it, so the density of the numbers stays the same at
    // each size.
    SetAddKey(state, false, static_cast<int>(state.range(0)));
}
void BM_KeyRangeSetAddKeyRandomGrowth__icl(benchmark::State& state)
{
    IclAdd(state, false, static_cast<int>(state.range(0)));
}

// Every number of the random draw's domain is asked once.
void BM_KeyRangeSetContains(benchmark::State& state)
{
    // Filled once before the timed loop and only read inside it.
    KelmarDoc::KeyRangeSet set;
    for (const BlockKey& key : Keys(Numbers(false)))
        set.AddKey(key);
    std::vector<int> asked(kKeys);
    // A seed other than that of the fill, so the probes are not simply the added keys. About 22 of
    // 100 probes hit, as about 88,000 of the 400,000 possible numbers are in the set; found and
    // missing keys are both timed.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> draw(1, 4 * kKeys);
    for (int& n : asked)
        n = draw(random);
    const std::vector<BlockKey> probes = Keys(asked);
    for (auto _ : state) {
        int found = 0;
        for (const BlockKey& key : probes)
            found += set.Contains(key);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_KeyRangeSetContains__icl(benchmark::State& state)
{
    boost::icl::interval_set<int> set;
    for (int n : Numbers(false))
        set.add(n);
    std::vector<int> asked(kKeys);
    // The same two seeds as in the key-range case give the same set and the same probes, hence the
    // same share of hits.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> draw(1, 4 * kKeys);
    for (int& n : asked)
        n = draw(random);
    for (auto _ : state) {
        int found = 0;
        for (int n : asked)
            found += boost::icl::contains(set, n);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Times adding and the collector's construction and destruction. IsEmpty is the one query made, so
// no step that reads the ranges back is in the result.
void CollectorAddKey(benchmark::State& state, bool ascending)
{
    const std::vector<BlockKey> keys = Keys(Numbers(ascending));
    for (auto _ : state) {
        KelmarDoc::KeyRangeCollector collector;
        for (const BlockKey& key : keys)
            collector.AddKey(key);
        benchmark::DoNotOptimize(collector.IsEmpty());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_KeyRangeCollectorAddKeyAscending(benchmark::State& state)
{
    CollectorAddKey(state, true);
}
void BM_KeyRangeCollectorAddKeyAscending__icl(benchmark::State& state)
{
    IclAdd(state, true);
}
void BM_KeyRangeCollectorAddKeyRandom(benchmark::State& state)
{
    CollectorAddKey(state, false);
}
void BM_KeyRangeCollectorAddKeyRandom__icl(benchmark::State& state)
{
    IclAdd(state, false);
}

BENCHMARK(BM_KeyRangeSetAddKeyAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetAddKeyAscending__icl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetAddKeyRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetAddKeyRandom__icl)->Unit(benchmark::kMillisecond);
// The sizes are 10,000, 100,000 and 1,000,000, which gives main two quotients to print. main picks
// the case by its function name, so renaming it means changing kGrowthCases too.
BENCHMARK(BM_KeyRangeSetAddKeyRandomGrowth)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetAddKeyRandomGrowth__icl)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetContains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeSetContains__icl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeCollectorAddKeyAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeCollectorAddKeyAscending__icl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeCollectorAddKeyRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRangeCollectorAddKeyRandom__icl)->Unit(benchmark::kMillisecond);

} // namespace
