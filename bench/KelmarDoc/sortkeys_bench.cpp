// Comparing 100,000 pairs of sort keys of two text items (German words, a family
// name and a place) and an integer (a year), beside ICU comparing the same texts
// and numbers: the collator set up as the string sort is (tertiary strength,
// punctuation weighted, canonical equivalents equal), each text case-folded before
// the compare as the case-ignoring compare does.
#include <kelmardoc_extsorter_keys.h>

#include <kelmar/testing/PinnedLocale.h>

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

constexpr int kPairs = 100000;
// Goes to the pinned locale and to both string items of each key, which keeps them on the same
// language.
constexpr unsigned long kGerman = 1031;

// The raw values of one sort key, from which both benchmarks take their input.
struct Fields
{
    std::u16string name;
    std::u16string place;
    int year;
};

// Words from syllables, so that neighbours share prefixes as in a register; few
// names, so that the place and the year often decide.
std::u16string Word(std::mt19937& random, int minLength, int spread)
{
    static const char16_t* const syllables[] = {u"Stra\u00DFe",  u"bahn",   u"M\u00FCller", u"berg",
                                                u"Sch\u00E4fer", u"hausen", u"zell",        u"\u00DCber",
                                                u"feld",         u"Akten",  u"dorf",        u"-",
                                                u"Gr\u00FCn",    u"wald",   u"M\u00F6ller", u"heim",
                                                u"Wei\u00DF",    u"bach",   u"Haus",        u"stein"};
    std::u16string word;
    // The length runs from minLength to minLength + spread - 1: 6 to 15 for names (6, 10), 6 to 25
    // for places (6, 20).
    const std::size_t length = static_cast<std::size_t>(minLength) + random() % static_cast<unsigned>(spread);
    while (word.size() < length)
        word += syllables[random() % 20];
    // The loop may overshoot, so the last syllable is cut: "bahn" and "hausen" at length 6 give
    // "bahnha".
    return word.substr(0, length);
}

// Built once, on the first call, and shared afterwards, so both benchmarks compare identical
// pairs. Entries 2i and 2i + 1 form pair i, hence twice kPairs entries.
const std::vector<Fields>& AllFields()
{
    static const std::vector<Fields> all = [] {
        std::mt19937 random(1931);
        std::vector<std::u16string> names;
        // With 200 names, about one pair in 200 draws the same name, so roughly 500 of the 100,000
        // pairs go on to the place.
        for (int i = 0; i < 200; ++i)
            names.push_back(Word(random, 6, 10));
        std::vector<Fields> list;
        // A braced list is evaluated from left to right, so name, place and year take their random
        // numbers in a fixed order. Years run from 1800 to 1999.
        for (int i = 0; i < 2 * kPairs; ++i)
            list.push_back({names[random() % names.size()], Word(random, 6, 20),
                            1800 + static_cast<int>(random() % 200)});
        return list;
    }();
    return all;
}

void BM_SortKeyCompare(benchmark::State& state)
{
    // Stays in force until the function ends, covering the creation of the keys as well as the
    // compares.
    const KelmarTest::PinnedLocale locale(kGerman);
    std::vector<Holdwell::CoPtr<KelmarDoc::DocSortKey>> keys;
    for (const Fields& f : AllFields()) {
        // The order of adding is the order of the fields: name, place, year. The array must live
        // until DocSortKey::Create returns, because the iterator passed to it points into the
        // array.
        vosk::ArrayT<KelmarDoc::SortObjectItemPtr> items;
        items.Add(KelmarDoc::DocSortKeyItem_String::Create(String(f.name.c_str()), kGerman));
        items.Add(KelmarDoc::DocSortKeyItem_String::Create(String(f.place.c_str()), kGerman));
        items.Add(KelmarDoc::DocSortKeyItem_Int::Create(f.year));
        // The document key and the empty string are the same for each sort key, so only the three
        // items tell two keys apart.
        keys.push_back(KelmarDoc::DocSortKey::Create(
            KelmarDef::DocKey(u"LIST    00000001"), String(),
            vosk::IteratorT_<KelmarDoc::SortObjectItemPtr>(
                vosk::ArrayIteratorT<KelmarDoc::SortObjectItemPtr>(&items, 0))));
    }
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kPairs; ++i)
            sum += keys[2 * i]->Compare(*keys[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
}
BENCHMARK(BM_SortKeyCompare)->Unit(benchmark::kMillisecond);

// Folding happens on each call and is therefore timed. It can lengthen a text, as ß becomes ss,
// but the words have at most 25 units, far below the 128 of the buffers. The lengths are passed
// on, so no terminator is needed.
int Folded(UCollator* collator, const std::u16string& a, const std::u16string& b)
{
    UChar foldedA[128];
    UChar foldedB[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(foldedA, 128, a.data(), static_cast<int32_t>(a.size()), U_FOLD_CASE_DEFAULT, &status);
    const int32_t m =
        u_strFoldCase(foldedB, 128, b.data(), static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
    return ucol_strcoll(collator, foldedA, n, foldedB, m);
}

void BM_SortKeyCompare__icu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de_DE", &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
    // Gives the hyphen among the syllables a weight of its own instead of skipping it.
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    const std::vector<Fields>& all = AllFields();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kPairs; ++i) {
            const Fields& a = all[2 * i];
            const Fields& b = all[2 * i + 1];
            int result = Folded(collator, a.name, b.name);
            // The place is folded and compared only if the names are equal, and the year only if
            // both texts are.
            if (result == 0)
                result = Folded(collator, a.place, b.place);
            if (result == 0)
                result = a.year > b.year ? 1 : (a.year < b.year ? -1 : 0);
            sum += result;
        }
        benchmark::DoNotOptimize(sum);
    }
    ucol_close(collator);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
}
BENCHMARK(BM_SortKeyCompare__icu)->Unit(benchmark::kMillisecond);

} // namespace
