// Compares and sort keys of German words against ICU's own collator on the same
// words. The peer is ICU used directly (ucol_strcoll, ucol_getSortKey) with the
// locale's default settings; ours adds the LCID lookup, the per-thread collator,
// the flags, canonical normalization (so that marks out of canonical order
// compare equal; the peer skips it) and the key reshaping.
#include "platform/collate.h"

#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Has to name the same language as the "de_DE" opened in IcuCollator. If only one of them changes,
// each pair of benchmarks measures two different sort orders.
constexpr platform::LCID kGerman = 1031;

// 1024 words of 8 to 40 characters made of fragments of German archival terms.
const std::vector<std::u16string>& Words()
{
    // Built on the first call and kept, so every benchmark works on the same words. The benchmarks
    // call Words() ahead of their timed loops, which keeps the building out of the measured time.
    static const std::vector<std::u16string> words = [] {
        const char16_t* fragments[] = {
            u"Bestand", u"beschreib", u"ung",  u"Stra",  u"ße",   u"Grün",    u"dungs",   u"ur",     u"kunde",
            u"Ar",      u"chiv",      u"gut",  u"über",  u"gabe", u"proto",   u"koll",    u"öffent", u"lich",
            u"keit",    u"rat",       u"haus", u"äh",    u"ren",  u"feld",    u"schloss", u"maß",    u"nahme",
            u"ver",     u"zeich",     u"nis",  u"akten", u"wirt", u"schafts", u"amt",     u"-",      u" "};
        // The seed is fixed and the standard prescribes the engine's output. Taking remainders,
        // instead of a library distribution, keeps the words the same from run to run.
        std::mt19937 random(1031);
        std::vector<std::u16string> result;
        while (result.size() < 1024) {
            // The remainder runs from 0 to 32, so the target runs from 8 to 40.
            std::size_t target = 8 + random() % 33;
            std::u16string word;
            while (word.size() < target)
                word += fragments[random() % std::size(fragments)];
            // The loop stops only at or past the target, so this cuts and never pads. With a
            // target of 10, "Bestand" and "beschreib" give 16 characters, cut to "Bestandbes".
            word.resize(target);
            // Only ASCII letters are raised: "urkunde" becomes "Urkunde", while a word starting
            // with "ü", a hyphen or a space stays as it is.
            if (word[0] >= u'a' && word[0] <= u'z')
                word[0] = static_cast<char16_t>(word[0] - u'a' + u'A');
            result.push_back(word);
        }
        return result;
    }();
    return words;
}

UCollator* IcuCollator()
{
    // Opened once and shared by all the ICU peers, which fetch it before their loops so that
    // opening it is not timed.
    static UCollator* collator = [] {
        // ICU functions return at once if the status passed in already holds a failure, so it must
        // be initialized.
        UErrorCode status = U_ZERO_ERROR;
        return ucol_open("de_DE", &status);
    }();
    return collator;
}

void CountWords(benchmark::State& state)
{
    // Holds only while each iteration handles every word once: 10 iterations count as 10,240
    // items. It is called after the loop, when the iteration count is final.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Words().size()));
}

void BM_Compare(benchmark::State& state)
{
    const auto& words = Words();
    for (auto _ : state)
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto& a = words[i];
            // The last word is paired with the first, so 1024 words give 1024 comparisons.
            const auto& b = words[(i + 1) % words.size()];
            benchmark::DoNotOptimize(platform::CompareStringW(kGerman, platform::SORT_STRINGSORT, a.data(),
                                                              static_cast<int>(a.size()), b.data(),
                                                              static_cast<int>(b.size())));
        }
    CountWords(state);
}
BENCHMARK(BM_Compare);

void BM_Compare__icu(benchmark::State& state)
{
    const auto& words = Words();
    // Fetched before the loop; the pairs and their order are those of BM_Compare.
    UCollator* collator = IcuCollator();
    for (auto _ : state)
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto& a = words[i];
            const auto& b = words[(i + 1) % words.size()];
            benchmark::DoNotOptimize(ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()),
                                                  b.data(), static_cast<int32_t>(b.size())));
        }
    CountWords(state);
}
BENCHMARK(BM_Compare__icu);

// Equal texts in separate buffers: ours answers from the code units.
void BM_CompareEqual(benchmark::State& state)
{
    const auto& words = Words();
    // Copying gives each text its own buffer, so no comparison receives the same pointer twice.
    // The copy is made before timing starts.
    const std::vector<std::u16string> copies = words;
    for (auto _ : state)
        for (std::size_t i = 0; i < words.size(); ++i)
            benchmark::DoNotOptimize(platform::CompareStringW(
                kGerman, platform::SORT_STRINGSORT, words[i].data(), static_cast<int>(words[i].size()),
                copies[i].data(), static_cast<int>(copies[i].size())));
    CountWords(state);
}
BENCHMARK(BM_CompareEqual);

void BM_CompareEqual__icu(benchmark::State& state)
{
    const auto& words = Words();
    const std::vector<std::u16string> copies = words;
    UCollator* collator = IcuCollator();
    for (auto _ : state)
        for (std::size_t i = 0; i < words.size(); ++i)
            benchmark::DoNotOptimize(ucol_strcoll(collator, words[i].data(),
                                                  static_cast<int32_t>(words[i].size()), copies[i].data(),
                                                  static_cast<int32_t>(copies[i].size())));
    CountWords(state);
}
BENCHMARK(BM_CompareEqual__icu);

void BM_SortKey(benchmark::State& state)
{
    const auto& words = Words();
    // One stack buffer is overwritten by every key, so the loop itself allocates nothing.
    char key[512];
    for (auto _ : state)
        for (const auto& word : words)
            benchmark::DoNotOptimize(platform::LCMapSortKeyW(kGerman, platform::SORT_STRINGSORT, word.data(),
                                                             static_cast<int>(word.size()), key, sizeof key));
    CountWords(state);
}
BENCHMARK(BM_SortKey);

void BM_SortKey__icu(benchmark::State& state)
{
    const auto& words = Words();
    UCollator* collator = IcuCollator();
    // The same size as in BM_SortKey, so both sides get equal room for a key.
    uint8_t key[512];
    for (auto _ : state)
        for (const auto& word : words)
            benchmark::DoNotOptimize(
                ucol_getSortKey(collator, word.data(), static_cast<int32_t>(word.size()), key, sizeof key));
    CountWords(state);
}
BENCHMARK(BM_SortKey__icu);

// Ignoring case costs a folded copy of both texts; no ICU peer has the same meaning.
void BM_CompareIgnoreCase(benchmark::State& state)
{
    const auto& words = Words();
    for (auto _ : state)
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto& a = words[i];
            const auto& b = words[(i + 1) % words.size()];
            // Apart from the added flag this is the call of BM_Compare on the same pairs, so the
            // difference between the two times is the price of ignoring case.
            benchmark::DoNotOptimize(platform::CompareStringW(
                kGerman, platform::SORT_STRINGSORT | platform::NORM_IGNORECASE, a.data(),
                static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())));
        }
    CountWords(state);
}
BENCHMARK(BM_CompareIgnoreCase);

} // namespace
