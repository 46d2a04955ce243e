// The hash table against std::unordered_set and the hash map against
// std::unordered_map on the same keys: insertion of 1M distinct keys into an empty
// container, and lookups of those keys in a full one.
#include "vosk_HashMaps.h"
#include "vosk_HashTables.h"

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Times the vosk table and map against their standard counterparts on one shared key list, which
// IntKeys() builds on first use and then keeps. The insertion benchmarks create an empty container
// in each iteration, so growth and destruction are timed too. The lookup benchmarks fill one
// container before the loop and only read it inside. Results go to DoNotOptimize so that the loops
// are not optimised away.
constexpr int kCount = 1000000;

const std::vector<int>& IntKeys()
{
    static const std::vector<int> keys = [] {
        // The fixed seed makes mt19937 yield the same sequence in each run, so results from
        // separate runs refer to the same keys.
        std::mt19937 random(7);
        // Filters repeated draws while the vector keeps the order of drawing; the loop goes on
        // until kCount different values are there.
        std::unordered_set<int> seen;
        std::vector<int> values;
        values.reserve(kCount);
        while (static_cast<int>(values.size()) < kCount) {
            // Keeps the low 31 bits, so the cast never gives a negative key: 0x80000005 becomes 5.
            const int value = static_cast<int>(random() & 0x7FFFFFFF);
            if (seen.insert(value).second)
                values.push_back(value);
        }
        return values;
    }();
    return keys;
}

using IntTable = vosk::HashTableT<int, vosk::HashTableTraits_Default<int>>;

void BM_HashInsert_Int(benchmark::State& state)
{
    IntKeys(); // made before the clock runs
    for (auto _ : state) {
        IntTable table;
        for (int key : IntKeys())
            table.Add(key);
        benchmark::DoNotOptimize(table.GetCount());
    }
}
BENCHMARK(BM_HashInsert_Int)->Unit(benchmark::kMillisecond);

void BM_HashInsert_Int__unordered(benchmark::State& state)
{
    IntKeys();
    for (auto _ : state) {
        std::unordered_set<int> table;
        for (int key : IntKeys())
            table.insert(key);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_HashInsert_Int__unordered)->Unit(benchmark::kMillisecond);

void BM_HashFind_Int(benchmark::State& state)
{
    IntTable table;
    for (int key : IntKeys())
        table.Add(key);
    // Only successful lookups are measured, in the order of insertion: the table was filled from
    // the same list, so no probe is for an absent key.
    for (auto _ : state) {
        int found = 0;
        for (int key : IntKeys())
            found += table.Contains(key);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashFind_Int)->Unit(benchmark::kMillisecond);

void BM_HashFind_Int__unordered(benchmark::State& state)
{
    std::unordered_set<int> table(IntKeys().begin(), IntKeys().end());
    for (auto _ : state) {
        int found = 0;
        for (int key : IntKeys())
            found += static_cast<int>(table.count(key));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashFind_Int__unordered)->Unit(benchmark::kMillisecond);

using IntMap = vosk::HashMapT<int, int>;

void BM_MapSet_Int(benchmark::State& state)
{
    IntKeys();
    for (auto _ : state) {
        IntMap map;
        for (int key : IntKeys())
            map.Set(key, key);
        benchmark::DoNotOptimize(map.GetCount());
    }
}
BENCHMARK(BM_MapSet_Int)->Unit(benchmark::kMillisecond);

void BM_MapSet_Int__unordered_map(benchmark::State& state)
{
    IntKeys();
    for (auto _ : state) {
        std::unordered_map<int, int> map;
        // The keys are distinct and the map starts empty, so each call inserts and none
        // overwrites.
        for (int key : IntKeys())
            map.insert_or_assign(key, key);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_MapSet_Int__unordered_map)->Unit(benchmark::kMillisecond);

void BM_MapLookup_Int(benchmark::State& state)
{
    IntMap map;
    for (int key : IntKeys())
        map.Set(key, key);
    for (auto _ : state) {
        // Wider than int because keys reach 2147483647 and two large ones would already overflow a
        // 32-bit sum.
        long long sum = 0;
        // Left unset on purpose of speed: it is read only after Lookup has returned true.
        int value;
        for (int key : IntKeys())
            sum += map.Lookup(key, value) ? value : 0;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapLookup_Int)->Unit(benchmark::kMillisecond);

void BM_MapLookup_Int__unordered_map(benchmark::State& state)
{
    std::unordered_map<int, int> map;
    for (int key : IntKeys())
        map.emplace(key, key);
    for (auto _ : state) {
        long long sum = 0;
        for (int key : IntKeys()) {
            const auto found = map.find(key);
            sum += found != map.end() ? found->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapLookup_Int__unordered_map)->Unit(benchmark::kMillisecond);

} // namespace
