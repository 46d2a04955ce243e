// Linguistic compares and sort keys of German words against raw ICU on the same
// words: ICU's collator set up as the string sort is (tertiary strength,
// punctuation weighted, canonical equivalents equal).
#include "Textura_SortKeys.h"

#include <platform/locale.h>

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

namespace {

// German words of 8 to 40 characters, built from syllables so that neighbours
// share prefixes as the words of a register do.
const std::vector<std::u16string>& Words()
{
    static const std::vector<std::u16string> words = [] {
        const char16_t* syllables[] = {
            u"Stra\u00DFe", u"bahn",     u"M\u00FCller", u"archiv", u"Best\u00E4nde",   u"ver",
            u"zeich",       u"nis",      u"\u00DCber",   u"gabe",   u"Akten",           u"amt",
            u"-",           u"f\u00FCr", u"Grund",       u"buch",   u"\u00F6ffentlich", u"keit",
            u"Haus",        u"stand"};
        std::mt19937 random(1931);
        std::vector<std::u16string> list;
        while (list.size() < 1000) {
            std::u16string word;
            const std::size_t length = 8 + random() % 33;
            while (word.size() < length)
                word += syllables[random() % 20];
            list.push_back(word.substr(0, length));
        }
        return list;
    }();
    return words;
}

class Collator
{
public:
    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("de_DE", &status);
        ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    ~Collator() { ucol_close(m_collator); }
    UCollator* Get() const { return m_collator; }

private:
    UCollator* m_collator;
};

int Length(const std::u16string& s)
{
    return static_cast<int>(s.size());
}

// Compares each word with a partner: its neighbour in the list, or (equal) its own
// copy in another buffer.
template <class Compare>
void RunCompares(benchmark::State& state, bool equal, Compare compare)
{
    const auto& words = Words();
    const std::vector<std::u16string> copies(words.begin(), words.end());
    std::size_t i = 0;
    for (auto _ : state) {
        const std::u16string& a = words[i % words.size()];
        const std::u16string& b = equal ? copies[i % words.size()] : words[(i + 1) % words.size()];
        benchmark::DoNotOptimize(compare(a, b));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

int Ours(const std::u16string& a, const std::u16string& b)
{
    return Textura::StrCompare(a.data(), Length(a), b.data(), Length(b));
}

void BM_StrCompare(benchmark::State& state)
{
    platform::SetUserDefaultLCID(platform::kLcidGermanGermany);
    RunCompares(state, false, Ours);
}
BENCHMARK(BM_StrCompare);

void BM_StrCompare__icu(benchmark::State& state)
{
    Collator collator;
    RunCompares(state, false, [&](const std::u16string& a, const std::u16string& b) {
        return ucol_strcoll(collator.Get(), a.data(), Length(a), b.data(), Length(b));
    });
}
BENCHMARK(BM_StrCompare__icu);

// Equal texts in separate buffers: the compare answers without the collation.
void BM_StrCompareEqual(benchmark::State& state)
{
    platform::SetUserDefaultLCID(platform::kLcidGermanGermany);
    RunCompares(state, true, Ours);
}
BENCHMARK(BM_StrCompareEqual);

void BM_StrCompareEqual__icu(benchmark::State& state)
{
    Collator collator;
    RunCompares(state, true, [&](const std::u16string& a, const std::u16string& b) {
        return ucol_strcoll(collator.Get(), a.data(), Length(a), b.data(), Length(b));
    });
}
BENCHMARK(BM_StrCompareEqual__icu);

void BM_SortKey(benchmark::State& state)
{
    platform::SetUserDefaultLCID(platform::kLcidGermanGermany);
    const auto& words = Words();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::u16string& a = words[i++ % words.size()];
        benchmark::DoNotOptimize(Textura::GetSortKey(Textura::LOCALE_USER_DEFAULT, Textura::SORT_STRINGSORT,
                                                     Textura::LightStringW(a.data(), Length(a))));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SortKey);

void BM_SortKey__icu(benchmark::State& state)
{
    Collator collator;
    const auto& words = Words();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::u16string& a = words[i++ % words.size()];
        // Sized by a first call and then filled, as a key of its own exact size.
        const int32_t size = ucol_getSortKey(collator.Get(), a.data(), Length(a), nullptr, 0);
        std::string key(static_cast<std::size_t>(size), '\0');
        ucol_getSortKey(collator.Get(), a.data(), Length(a), reinterpret_cast<uint8_t*>(key.data()), size);
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SortKey__icu);

} // namespace
