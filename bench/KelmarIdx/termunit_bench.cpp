// A cached query term compared with 100,000 terms, and the sort keys of 100,000
// fresh terms, against ICU: ucol_getSortKey under "de" and memcmp of the keys.
// The comparisons are also run over the first 1,000 terms, which stay in a core's
// own cache: 100,000 term units are far larger than 100,000 short keys, so there
// the memory they are read from weighs most.
#include <KelmarIdx_TermUnit.h>

#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTerms = 100000;

const std::vector<std::u16string>& Texts()
{
    // The fixed seed gives each benchmark the same texts, a capital followed by 3 to 11 small
    // letters. Nothing keeps two texts from being equal.
    static const std::vector<std::u16string> texts = [] {
        std::mt19937 random(5);
        const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00fc";
        std::vector<std::u16string> list;
        for (int i = 0; i < kTerms; ++i) {
            std::u16string s(1, static_cast<char16_t>(u'A' + random() % 26));
            for (int j = 0, n = 3 + static_cast<int>(random() % 9); j < n; ++j)
                s += letters[random() % letters.size()];
            list.push_back(s);
        }
        return list;
    }();
    return texts;
}

// Makes units of the first count texts. The index is not checked, so count must not exceed kTerms.
std::vector<KelmarIdx::TermUnit> Units(int count)
{
    std::vector<KelmarIdx::TermUnit> units;
    for (int i = 0; i < count; ++i)
        units.emplace_back(
            Textura::StringT<char16_t>(Texts()[i].c_str(), static_cast<int>(Texts()[i].size())),
            KelmarDef::ttText);
    return units;
}

template <bool kSearch>
void Compare(benchmark::State& state, int count = kTerms)
{
    const std::vector<KelmarIdx::TermUnit> units = Units(count);
    // The update runs before the timed loop, so the units' keys are not built at the loop's
    // expense. It takes the same three arguments as the comparisons below; change them together.
    for (const auto& unit : units) // the descriptors' keys are cached, as in an index
        kSearch ? unit.UpdateCachedSearchKey(1031, 0x1000, false)
                : unit.UpdateCachedSortKey(1031, 0x1000, false);
    const KelmarIdx::TermUnit query(u"Mueller", KelmarDef::ttText);
    for (auto _ : state) {
        // Results of any sign and size are added up, and 100,000 int values cannot overflow a long
        // long. The sum itself has no meaning; it only keeps the comparisons from being optimized
        // away.
        long long sum = 0;
        for (const auto& unit : units)
            sum += kSearch ? query.SearchCompareEx(1031, 0x1000, false, unit)
                           : query.SortCompareEx(1031, 0x1000, false, unit);
        benchmark::DoNotOptimize(sum);
    }
}

void IcuCompare(benchmark::State& state, int count = kTerms)
{
    // ICU functions do nothing when they are handed a failed status, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de", &status);
    std::vector<std::string> keys;
    uint8_t buffer[256];
    for (int i = 0; i < count; ++i) {
        const std::u16string& text = Texts()[i];
        // The return value is the length of the full key with its closing zero byte, even if the
        // buffer were too small. The texts have at most 12 characters, which keeps the keys within
        // the 256 bytes; much longer texts would need a larger buffer.
        const int32_t n = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.data()),
                                          static_cast<int32_t>(text.size()), buffer, sizeof buffer);
        keys.emplace_back(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    const std::u16string queryText = u"Mueller";
    const int32_t qn = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(queryText.data()),
                                       static_cast<int32_t>(queryText.size()), buffer, sizeof buffer);
    const std::string query(reinterpret_cast<const char*>(buffer), static_cast<size_t>(qn));
    for (auto _ : state) {
        long long sum = 0;
        for (const auto& key : keys)
            sum += std::memcmp(query.data(), key.data(), std::min(query.size(), key.size()));
        benchmark::DoNotOptimize(sum);
    }
    ucol_close(collator);
}

// The texts exist before their units, as an indexer's field texts do; ICU reads
// the same texts.
void BM_FreshKeys(benchmark::State& state)
{
    std::vector<Textura::StringT<char16_t>> texts;
    for (const auto& text : Texts())
        texts.emplace_back(text.c_str(), static_cast<int>(text.size()));
    for (auto _ : state) {
        for (const auto& text : texts) {
            // The unit is made anew for each text, so no key from an earlier pass can be reused.
            // Its construction and destruction are therefore part of the measured time.
            const KelmarIdx::TermUnit unit(text, KelmarDef::ttText);
            unit.UpdateCachedSortKey(1031, 0x1000, false);
            benchmark::DoNotOptimize(unit.IsSortKeyValid());
        }
    }
}

void BM_FreshKeys__icu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de", &status);
    uint8_t buffer[256];
    for (auto _ : state) {
        for (const auto& text : Texts()) {
            // Each key overwrites the one before it in the same buffer, so this side measures
            // making the keys without storing them.
            const int32_t n = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.data()),
                                              static_cast<int32_t>(text.size()), buffer, sizeof buffer);
            benchmark::DoNotOptimize(n);
        }
    }
    ucol_close(collator);
}

void BM_SortCompare(benchmark::State& s)
{
    Compare<false>(s);
}
void BM_SortCompare__icu(benchmark::State& s)
{
    IcuCompare(s);
}
void BM_SearchCompare(benchmark::State& s)
{
    Compare<true>(s);
}
void BM_SearchCompare__icu(benchmark::State& s)
{
    // The same run as BM_SortCompare__icu: both kinds of comparison are set against memcmp of ICU
    // sort keys.
    IcuCompare(s);
}

// These are the first 1,000 of the same texts, so the small runs compare a subset of what the
// large ones do.
constexpr int kCachedTerms = 1000;

void BM_SortCompareInCache(benchmark::State& s)
{
    Compare<false>(s, kCachedTerms);
}
void BM_SortCompareInCache__icu(benchmark::State& s)
{
    IcuCompare(s, kCachedTerms);
}
void BM_SearchCompareInCache(benchmark::State& s)
{
    Compare<true>(s, kCachedTerms);
}
void BM_SearchCompareInCache__icu(benchmark::State& s)
{
    IcuCompare(s, kCachedTerms);
}

} // namespace

BENCHMARK(BM_SortCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCompare__icu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCompare__icu)->Unit(benchmark::kMillisecond);
// A pass here covers a hundredth of the terms, hence microseconds where the full runs report
// milliseconds.
BENCHMARK(BM_SortCompareInCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortCompareInCache__icu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchCompareInCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchCompareInCache__icu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshKeys__icu)->Unit(benchmark::kMillisecond);
