// Sort and search keys per text of a German word list, against ICU's
// ucol_getSortKey under "de" on the same texts (which builds a plain collation
// key: no umlaut spellings, no tie-break section).
#include <KelmarDef_StrHelpers.h>

#include <benchmark/benchmark.h>

#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Measures key generation over one shared list of 1,000 German words. Keys picks sort or search
// keys by its template argument, while Icu produces collation keys from the same words, so both
// ICU benchmarks run identical work. The list is built on first use and kept for the process.
// Items processed count words, which makes the reported rates keys per second.
const std::vector<std::u16string>& Words()
{
    static const std::vector<std::u16string> words = [] {
        const std::u16string stems[] = {u"M\u00fcller",     u"Stra\u00dfe", u"Urkunde",     u"Bestand",
                                        u"Gr\u00f6\u00dfe", u"K\u00f6nig",  u"Akte",        u"Verzeichnis",
                                        u"\u00c4rger",      u"Gemeinde",    u"Schlo\u00df", u"Kloster",
                                        u"Rechnung",        u"Protokoll",   u"B\u00fcrger"};
        const std::u16string endings[] = {u"", u"n", u"s", u"buch", u"haus", u"amt", u"archiv", u"strasse"};
        std::mt19937 random(3);
        std::vector<std::u16string> list;
        // The moduli 15 and 8 are the lengths of the two arrays and must change with them. They
        // allow at most 120 distinct words, so the list of 1,000 contains many repeats.
        for (int i = 0; i < 1000; ++i)
            list.push_back(stems[random() % 15] + endings[random() % 8]);
        return list;
    }();
    return words;
}

template <bool kSearch>
void Keys(benchmark::State& state)
{
    // The words are converted before the timed loop, so string conversion does not count towards
    // the key functions.
    std::vector<Textura::StringT<char16_t>> texts;
    for (const auto& word : Words())
        texts.emplace_back(word.c_str(), static_cast<int>(word.size()));
    for (auto _ : state) {
        for (const auto& text : texts) {
            // kSearch is a compile-time constant, so the choice adds no branch that depends on the
            // data. Each key is a new string, whose allocation and release belong to the measured
            // time.
            const Textura::StringT<char> key =
                kSearch ? KelmarDef_StrHelpers::GetSearchKey(1031, 0x1000, text, {})
                        : KelmarDef_StrHelpers::GetSortKey(1031, 0x1000, text, {});
            benchmark::DoNotOptimize(key.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}

void Icu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de", &status);
    uint8_t buffer[512];
    for (auto _ : state) {
        for (const auto& word : Words()) {
            // ICU writes into one reused stack buffer and returns the length of the key, so this
            // side allocates no result string. The length passed is in UTF-16 units, the capacity
            // in bytes.
            const int32_t n = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(word.data()),
                                              static_cast<int32_t>(word.size()), buffer, sizeof buffer);
            benchmark::DoNotOptimize(n);
        }
    }
    ucol_close(collator);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(Words().size()));
}

void BM_SortKey(benchmark::State& s)
{
    Keys<false>(s);
}
void BM_SortKey__icu(benchmark::State& s)
{
    Icu(s);
}
void BM_SearchKey(benchmark::State& s)
{
    Keys<true>(s);
}
void BM_SearchKey__icu(benchmark::State& s)
{
    Icu(s);
}

} // namespace

// Benchmarks run in the order of registration, which puts each ICU result directly below the one
// it is compared with.
BENCHMARK(BM_SortKey);
BENCHMARK(BM_SortKey__icu);
BENCHMARK(BM_SearchKey);
BENCHMARK(BM_SearchKey__icu);
