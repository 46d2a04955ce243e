/*
 * Checks that sort keys, compared byte by byte, put texts in the same order as the comparison
 * functions do, with ICU's collator as an independent reference. A fixed list of German and
 * English words is extended with repeatable random ones; a key is built for each word, then all
 * pairs are compared through both routes. The parameterised test runs for a German and a US
 * English locale. Two smaller tests cover empty and narrow input, and search keys, which are sort
 * keys reduced to their primary section. The tests pin a locale first, because the calls ask for
 * the user default or name no locale at all.
 */
#include "Textura_TestSupport.h"

#include "Textura_SortKeys.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Textura;
using TexturaTest::PinnedLocale;

// An empty key may come back with a null pointer, which std::string must not be given, hence the
// empty literal. Passing the length keeps zero bytes inside a key, so that the later check for
// them can find one.
std::string Bytes(const StringA& key)
{
    return std::string(key.c_str() ? key.c_str() : "", static_cast<std::size_t>(key.Length()));
}

// Brings a result down to -1, 0 or 1, because std::string::compare promises just the sign: 7 gives
// 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Byte order of two keys: unsigned bytes, the shorter first when one starts the other.
int KeyOrder(const std::string& a, const std::string& b)
{
    return Sign(a.compare(b)); // std::string compares char_traits<char>, which is unsigned
}

// German and English words of 8 to 40 characters: real words with umlauts, ß,
// hyphens, apostrophes and case variants, and random ones over such an alphabet.
std::vector<std::u16string> Words()
{
    // Neighbours differ in one respect where possible: sharp s against ss, umlaut against its
    // two-letter spelling or bare vowel, case, hyphen, spacing or a longer ending. Such pairs
    // agree on the base letters and are decided late in the key.
    std::vector<std::u16string> words = {
        u"Stra\u00DFenbahn",
        u"Strassenbahn",
        u"STRASSENBAHN",
        u"Stra\u00DFenbahnen",
        u"M\u00FCllerstra\u00DFe",
        u"Muellerstrasse",
        u"Mullerstrasse",
        u"M\u00FCller-Thurgau",
        u"\u00C4rzteverband",
        u"Aerzteverband",
        u"Arztpraxis-Team",
        u"\u00D6sterreichisch",
        u"Oesterreichisch",
        u"\u00FCberpr\u00FCfen",
        u"Ueberpruefen",
        u"uberprufen",
        u"Gro\u00DFbuchstabe",
        u"GROSSBUCHSTABE",
        u"gro\u00DFbuchstaben",
        u"Fu\u00DFballspiel",
        u"Fussballspieler",
        u"Archivbest\u00E4nde",
        u"archivbestaende",
        u"Findbuch 1923-1945",
        u"Findbuch 1923 - 1945",
        u"co-operation",
        u"cooperation",
        u"Co-Operation",
        u"O'Connor's archive",
        u"OConnors archive",
        u"description",
        u"Description",
        u"descriptions",
        u"r\u00E9sum\u00E9 of holdings",
        u"resume of holdings",
        u"Resume of Holdings",
        u"archival description",
        u"Archival Descriptions",
        u"fonds and series",
        u"Fonds and Series",
        u"file 10 of 200",
        u"file 9 of 200",
        u"file 100 of 200",
        u"Zwischenablage",
        u"zwischenablage",
        u"Zw\u00F6lfmonatsfrist",
        u"Zwoelfmonatsfrist",
        u"\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC",
    };
    const std::u16string alphabet = u"a\u00E4bcde\u00E9fghijklmno\u00F6pqrs\u00DFtu\u00FCvwxyzA\u00C4BCDEFGHI"
                                    u"JKLMNO\u00D6PQRSTU\u00DCVWXYZ -'0123456789";
    // The fixed seed gives the same words on each run, so a failing pair can be reproduced. The
    // remainder operator is used directly because the results of the standard distributions may
    // differ between library implementations.
    std::mt19937 random(1923);
    for (int i = 0; i < 120; ++i) {
        std::u16string word;
        // The remainder lies between 0 and 32, which gives lengths from 8 to 40.
        const std::size_t length = 8 + random() % 33;
        for (std::size_t k = 0; k < length; ++k)
            word += alphabet[random() % alphabet.size()];
        words.push_back(word);
        // A near twin that differs in one place, so that pairs also meet late.
        std::u16string twin = word;
        // The drawn character can equal the one it replaces. Word and twin are then the same text,
        // and the comparison and the keys must both report equality.
        twin[random() % twin.size()] = alphabet[random() % alphabet.size()];
        words.push_back(twin);
    }
    return words;
}

struct CloseCollator
{
    void operator()(UCollator* c) const { ucol_close(c); }
};

// ICU's own collator set up as the string sort is: tertiary, punctuation weighted,
// canonical equivalents equal.
std::unique_ptr<UCollator, CloseCollator> IcuCollator(const char* locale)
{
    // ICU calls return at once when the status they receive is already a failure, so one check
    // after the last call covers all of them, a failed open with its null collator included.
    // Warnings, such as falling back to a default locale's data, still count as success.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CloseCollator> collator(ucol_open(locale, &status));
    ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_TERTIARY, &status);
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(U_SUCCESS(status));
    return collator;
}

// The pair names one locale twice: the id for the functions under test and the ICU name for the
// reference collator. Both halves must mean the same locale, or the two orders would rightly
// differ.
class SortKeyTest : public ::testing::TestWithParam<std::pair<platform::LCID, const char*>>
{};

TEST_P(SortKeyTest, KeyOrderIsTheCompareOrder)
{
    PinnedLocale pinned(GetParam().first);
    const auto icu = IcuCollator(GetParam().second);
    const std::vector<std::u16string> words = Words();
    // The second pass ignores case and is checked against StrCompareIC alone; the ICU collator is
    // tertiary, so it still tells case apart and serves as reference in the first pass.
    for (std::uint32_t flags : {SORT_STRINGSORT, SORT_STRINGSORT | NORM_IGNORECASE}) {
        std::vector<std::string> keys;
        for (const std::u16string& w : words) {
            // Keys are added in the order of the words, so keys[i] belongs to words[i] in the
            // loops below.
            keys.push_back(
                Bytes(GetSortKey(LOCALE_USER_DEFAULT, flags, LightStringW(w.data(), int(w.size())))));
            const std::string& key = keys.back();
            // Five sections, each ended by 01; no 00 anywhere, no 01 inside a section.
            ASSERT_EQ(4, std::count(key.begin(), key.end(), '\x01')) << key;
            ASSERT_EQ(0, std::count(key.begin(), key.end(), '\0'));
            ASSERT_EQ('\x01', key.back());
            ASSERT_EQ(std::string("\x01\x01", 2), key.substr(key.size() - 2)); // two empty sections
        }
        for (std::size_t i = 0; i < words.size(); ++i) {
            // The full square is walked, not half of it: 48 fixed and 240 random words make 288 *
            // 288 = 82944 pairs per pass. It covers a word against itself, which must give 0, and
            // both directions of a pair, which must give opposite signs.
            for (std::size_t j = 0; j < words.size(); ++j) {
                const std::u16string& a = words[i];
                const std::u16string& b = words[j];
                const int compare = flags & NORM_IGNORECASE
                                        ? StrCompareIC(a.data(), int(a.size()), b.data(), int(b.size()))
                                        : StrCompare(a.data(), int(a.size()), b.data(), int(b.size()));
                // The comparison result is not passed through Sign, so it has to be exactly -1, 0
                // or 1. The narrowed texts serve the failure message and lose characters outside
                // one byte.
                ASSERT_EQ(compare, KeyOrder(keys[i], keys[j]))
                    << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
                if (!(flags & NORM_IGNORECASE)) {
                    const int reference =
                        ucol_strcoll(icu.get(), a.data(), int(a.size()), b.data(), int(b.size()));
                    ASSERT_EQ(Sign(reference), compare) << std::string(a.begin(), a.end());
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SortKeyTest,
                         ::testing::Values(std::make_pair(platform::kLcidGermanGermany, "de"),
                                           std::make_pair(platform::kLcidEnglishUS, "en_US")));

TEST(SortKey, EmptyTextAndNarrowText)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    EXPECT_TRUE(GetSortKey(LOCALE_USER_DEFAULT, SORT_STRINGSORT, LightStringW()).IsEmpty());
    EXPECT_TRUE(GetSearchKey(LOCALE_USER_DEFAULT, SORT_STRINGSORT, LightStringA()).IsEmpty());
    // Narrow text is read in the ANSI code page: the same key as its wide form.
    EXPECT_EQ(Bytes(GetSortKey(LOCALE_USER_DEFAULT, SORT_STRINGSORT, LightStringW(u"Gr\u00FC\u00DFe"))),
              Bytes(GetSortKey(LOCALE_USER_DEFAULT, SORT_STRINGSORT,
                               LightStringA("Gr\xFC\xDF"
                                            "e"))));
}

TEST(SearchKey, DropsAccentsAndCase)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    const auto search = [](const char16_t* text, std::uint32_t flags = SORT_STRINGSORT) {
        return Bytes(GetSearchKey(LOCALE_USER_DEFAULT, flags, LightStringW(text)));
    };
    const auto sort = [](const char16_t* text) {
        return Bytes(GetSortKey(LOCALE_USER_DEFAULT, SORT_STRINGSORT, LightStringW(text)));
    };
    // The primary section, then the separators with the accent and case sections cut.
    const std::string key = sort(u"R\u00E9sum\u00E9");
    // The first 01 ends the primary section. What is kept up to there, plus four separators, must
    // be the complete search key, so it keeps the section layout of a sort key.
    EXPECT_EQ(key.substr(0, key.find('\x01')) + std::string("\x01\x01\x01\x01"), search(u"R\u00E9sum\u00E9"));
    EXPECT_EQ(search(u"resume"), search(u"R\u00C9SUM\u00C9"));
    EXPECT_EQ(search(u"M\u00FCller", SORT_STRINGSORT | NORM_IGNORECASE),
              search(u"M\u00DCLLER", SORT_STRINGSORT | NORM_IGNORECASE));
    // The counterpart to the search keys above: a sort key still separates two spellings that
    // differ in case.
    EXPECT_NE(sort(u"M\u00FCller"), sort(u"M\u00DCLLER"));
    EXPECT_NE(search(u"Muller"), search(u"Mullet"));
    EXPECT_NE(search(u"co-op"), search(u"coop")); // punctuation is a primary weight
}

} // namespace
