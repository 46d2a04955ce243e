// The system's strings in the hash table and the hash map against std::u16string in
// std::unordered_set and std::unordered_map, and ArrayT::Sort of strings against
// std::sort, each on the same 1M keys. Both sorts compare code units, so that the
// sort itself is measured.
#include "vosk_Arrays.h"
#include "vosk_HashMaps.h"
#include "vosk_HashTables.h"

#include <Textura_Compare.h>
#include <Textura_String.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Keys() makes the texts once as std::u16string and Strings() converts them once, in the same
// order, to StringW, so both sides of each comparison work on equal data. Insertion benchmarks
// start from an empty container in each iteration, while lookup benchmarks fill theirs before the
// loop. The sorts copy the strings with the clock paused and share BinaryCompare, so they order by
// the same rule.
constexpr int kCount = 1000000;

// "key-" and a random number: distinct texts of 8 to 14 characters.
const std::vector<std::u16string>& Keys()
{
    static const std::vector<std::u16string> keys = [] {
        // A fixed seed gives the same keys in each run, and the set rejects a number drawn twice.
        std::mt19937 random(3);
        std::unordered_set<std::u16string> seen;
        std::vector<std::u16string> values;
        values.reserve(kCount);
        while (static_cast<int>(values.size()) < kCount) {
            const std::string digits = std::to_string(random());
            std::u16string key = u"key-";
            // Widens each digit from char to char16_t, which is exact for ASCII: 1234567 gives
            // u"key-1234567".
            key.append(digits.begin(), digits.end());
            if (seen.insert(key).second)
                values.push_back(key);
        }
        return values;
    }();
    return keys;
}

const std::vector<Textura::StringW>& Strings()
{
    static const std::vector<Textura::StringW> strings = [] {
        std::vector<Textura::StringW> values;
        // The full size is known, so the vector never reallocates and moves its strings while it
        // is filled.
        values.reserve(kCount);
        for (const std::u16string& key : Keys())
            values.emplace_back(key.c_str(), static_cast<int>(key.size()));
        return values;
    }();
    return strings;
}

using StringTable = vosk::HashTableT<Textura::StringW, vosk::HashTableTraits_Default<char16_t>>;

void BM_HashInsert_String(benchmark::State& state)
{
    // Forces the one-time construction of the keys and strings here; otherwise the first iteration
    // would pay for it.
    Strings();
    for (auto _ : state) {
        StringTable table;
        for (const Textura::StringW& key : Strings())
            table.Add(key);
        benchmark::DoNotOptimize(table.GetCount());
    }
}
BENCHMARK(BM_HashInsert_String)->Unit(benchmark::kMillisecond);

void BM_HashInsert_String__unordered(benchmark::State& state)
{
    Keys();
    for (auto _ : state) {
        std::unordered_set<std::u16string> table;
        for (const std::u16string& key : Keys())
            table.insert(key);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_HashInsert_String__unordered)->Unit(benchmark::kMillisecond);

void BM_HashFind_String(benchmark::State& state)
{
    StringTable table;
    for (const Textura::StringW& key : Strings())
        table.Add(key);
    // Fresh strings: their hash is computed at each lookup, as for a key just read.
    std::vector<Textura::StringW> probes;
    // Made from the characters in Keys() instead of copied from Strings(), whose elements have
    // already been through table.Add. The order matches the insertion order, and each probe is
    // present in the table.
    for (const std::u16string& key : Keys())
        probes.emplace_back(key.c_str(), static_cast<int>(key.size()));
    for (auto _ : state) {
        int found = 0;
        // Each lookup passes a LightStringT made from the probe, not the StringW itself, so making
        // that object is part of the measured time.
        for (const Textura::StringW& probe : probes)
            found += table.Contains(Textura::LightStringT<char16_t>(probe));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashFind_String)->Unit(benchmark::kMillisecond);

void BM_HashFind_String__unordered(benchmark::State& state)
{
    // No separate probes are needed on this side: std::u16string stores no hash, so count() hashes
    // the text of each key anew.
    const std::unordered_set<std::u16string> table(Keys().begin(), Keys().end());
    for (auto _ : state) {
        int found = 0;
        for (const std::u16string& key : Keys())
            found += static_cast<int>(table.count(key));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashFind_String__unordered)->Unit(benchmark::kMillisecond);

using StringMap = vosk::HashMapT<Textura::StringW, int, vosk::HashTableTraits_Default<char16_t>>;

void BM_MapSet_String(benchmark::State& state)
{
    Strings();
    for (auto _ : state) {
        StringMap map;
        // Restarts at 0 for each new map, so the keys receive the values 1 to 1000000 in list
        // order.
        int i = 0;
        for (const Textura::StringW& key : Strings())
            map.Set(key, ++i);
        benchmark::DoNotOptimize(map.GetCount());
    }
}
BENCHMARK(BM_MapSet_String)->Unit(benchmark::kMillisecond);

void BM_MapSet_String__unordered_map(benchmark::State& state)
{
    Keys();
    for (auto _ : state) {
        std::unordered_map<std::u16string, int> map;
        int i = 0;
        for (const std::u16string& key : Keys())
            map.insert_or_assign(key, ++i);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_MapSet_String__unordered_map)->Unit(benchmark::kMillisecond);

void BM_MapLookup_String(benchmark::State& state)
{
    StringMap map;
    int i = 0;
    for (const Textura::StringW& key : Strings())
        map.Set(key, ++i);
    std::vector<Textura::StringW> probes; // fresh strings, as in BM_HashFind_String
    for (const std::u16string& key : Keys())
        probes.emplace_back(key.c_str(), static_cast<int>(key.size()));
    for (auto _ : state) {
        // The values 1 to 1000000 add up to 500000500000, far beyond a 32-bit int.
        long long sum = 0;
        // Holds a meaningful value only after a successful Lookup, and the conditional reads it
        // only then.
        int value;
        for (const Textura::StringW& probe : probes)
            sum += map.Lookup(Textura::LightStringT<char16_t>(probe), value) ? value : 0;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapLookup_String)->Unit(benchmark::kMillisecond);

void BM_MapLookup_String__unordered_map(benchmark::State& state)
{
    // Filled once outside the loop with the same numbering as the vosk map, so both lookup loops
    // add up the same total.
    std::unordered_map<std::u16string, int> map;
    int i = 0;
    for (const std::u16string& key : Keys())
        map.emplace(key, ++i);
    for (auto _ : state) {
        long long sum = 0;
        for (const std::u16string& key : Keys()) {
            const auto found = map.find(key);
            sum += found != map.end() ? found->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapLookup_String__unordered_map)->Unit(benchmark::kMillisecond);

// Three-way comparison in the form ArrayT::Sort calls, also used by the std::sort variant. Code
// units decide, not numeric value: "key-10" comes before "key-9" because '1' is less than '9'. The
// lengths are passed along with the pointers.
struct BinaryCompare
{
    int Compare(const Textura::StringW& a, const Textura::StringW& b) const
    {
        return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
    }
};

void BM_Sort_String(benchmark::State& state)
{
    vosk::ArrayT<Textura::StringW> source;
    source.Assign(Strings().data(), kCount);
    for (auto _ : state) {
        // Sorting happens in place, so each iteration needs an unsorted copy; without the pause,
        // making it would count as sorting time.
        state.PauseTiming();
        vosk::ArrayT<Textura::StringW> array(source);
        state.ResumeTiming();
        array.Sort(BinaryCompare());
        benchmark::DoNotOptimize(array.GetData());
    }
}
BENCHMARK(BM_Sort_String)->Unit(benchmark::kMillisecond);

void BM_Sort_String__std(benchmark::State& state)
{
    const BinaryCompare compare;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Textura::StringW> values = Strings();
        state.ResumeTiming();
        // std::sort wants a strict "less than", so the three-way result is tested with < 0. Using
        // <= 0 would call equal strings less than each other and break the ordering std::sort
        // relies on.
        std::sort(values.begin(), values.end(), [&](const Textura::StringW& a, const Textura::StringW& b) {
            return compare.Compare(a, b) < 0;
        });
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Sort_String__std)->Unit(benchmark::kMillisecond);

} // namespace
