#include "Textura_TestSupport.h"

#include "Textura_Compare.h"

#include <platform/collate.h>
#include <platform/locale.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Textura;
using TexturaTest::PinnedLocale;

int N(std::u16string_view s)
{
    return static_cast<int>(s.size());
}

int Compare(std::u16string_view a, std::u16string_view b)
{
    return StrCompare(a.data(), N(a), b.data(), N(b));
}

int CompareIC(std::u16string_view a, std::u16string_view b)
{
    return StrCompareIC(a.data(), N(a), b.data(), N(b));
}

TEST(StrCompare, EmptyAndNullTexts)
{
    for (platform::LCID lcid : {platform::kLcidGermanGermany, platform::kLcidEnglishUS}) {
        PinnedLocale pinned(lcid);
        EXPECT_EQ(0, StrCompare(static_cast<const char16_t*>(nullptr), 3, nullptr, 0));
        EXPECT_EQ(0, StrCompare(u"", 0, u"abc", -2));    // a negative count is an empty text
        EXPECT_EQ(-1, StrCompare(u"", 0, u"\u0001", 1)); // even against an ignorable character
        EXPECT_EQ(1, StrCompare(u"\u0001", 1, static_cast<const char16_t*>(nullptr), 0));
        EXPECT_EQ(-1, StrCompareIC("", 0, "a", 1));
    }
}

TEST(StrCompare, LinguisticOrderAndCase)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    struct Case
    {
        std::u16string_view a, b;
        int plain, ignoringCase;
    } cases[] = {
        {u"abc", u"ABC", -1, 0},
        {u"abc", u"abd", -1, -1},
        {u"\u00E4rger", u"Arzt", -1, -1},    // ä sorts with a, not after z
        {u"co-op", u"coop", -1, -1},         // string sort: the hyphen weighs
        {u"u\u0308ber", u"\u00FCber", 0, 0}, // canonically equivalent
        // Ignoring case is simple case folding: ß and ẞ meet, ß and ss stay apart.
        {u"Stra\u00DFe", u"STRASSE", 1, 1},
        {u"Stra\u00DFe", u"STRA\u1E9EE", -1, 0},
        {u"\uFF21", u"\uFF41", 1, 0}, // full-width A and a fold together
        {u"\uFF21", u"a", 1, 1},      // but stay apart from the ordinary letter
        {u"\u212A", u"k", 1, 0},      // the Kelvin sign folds to k
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.begin(), c.a.end()));
        EXPECT_EQ(c.plain, Compare(c.a, c.b));
        EXPECT_EQ(-c.plain, Compare(c.b, c.a));
        EXPECT_EQ(c.ignoringCase, CompareIC(c.a, c.b));
    }
    EXPECT_EQ(0, StrCompareIC("Gr\xDC\xDF", 4, "gr\xFC\xDF", 4)); // narrow text in Windows-1252
}

// Narrow text compares as the platform's narrow compare in the locale's code page,
// whether it is short ASCII (widened in place), longer, or beyond ASCII.
TEST(StrCompare, NarrowTextAsThePlatformComparesIt)
{
    const std::string longer(70, 'x');
    const std::pair<std::string, std::string> pairs[] = {
        {"utf-8", "UTF-8"},     {"utf-8", "utf-16"},
        {"co-op", "coop"},      {"a b", "ab"},
        {"Zeta", "alpha"},      {"abc", "abcd"},
        {"1a", "A1"},           {"x_y", "x-y"},
        {longer, longer + "Y"}, {longer + "a", longer + "A"},
        {"caf\xE9", "CAF\xC9"}, {"ab", "a\xE4"},
    };
    for (platform::LCID lcid : {platform::kLcidGermanGermany, platform::kLcidEnglishUS}) {
        PinnedLocale pinned(lcid);
        for (const auto& [a, b] : pairs) {
            SCOPED_TRACE(a + " / " + b);
            const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
            for (const std::uint32_t flags : {SORT_STRINGSORT, SORT_STRINGSORT | NORM_IGNORECASE}) {
                const int platform = platform::CompareStringA(platform::GetUserDefaultLCID(), flags, a.data(),
                                                              n, b.data(), m) -
                                     platform::CSTR_EQUAL;
                const int ours = (flags & NORM_IGNORECASE) ? StrCompareIC(a.data(), n, b.data(), m)
                                                           : StrCompare(a.data(), n, b.data(), m);
                EXPECT_EQ(platform, ours);
            }
        }
    }
}

TEST(StrCompare, UnknownLocaleStillOrders)
{
    // Without data for the locale the root collation answers; different texts are
    // never reported equal.
    EXPECT_EQ(-1, StrCompareEx(0xFFFFF, SORT_STRINGSORT, u"a", 1, u"b", 1));
    EXPECT_EQ(1, StrCompareEx(0xFFFFF, SORT_STRINGSORT, u"b", 1, u"a", 1));
    EXPECT_EQ(0, StrCompareEx(0xFFFFF, SORT_STRINGSORT, u"ab", 2, u"ab", 2));
}

} // namespace

// The locale library's seam for failing collators (2: none can be opened). A thread
// keeps the collators it holds, so the compares run on a new one.
namespace platform::detail {
void SetCollatorFaultForTesting(int level);
} // namespace platform::detail

namespace {

TEST(StrCompare, WithoutAnyCollatorDifferentTextsAreNeverEqual)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    platform::detail::SetCollatorFaultForTesting(2);
    std::thread([] {
        EXPECT_EQ(-1, Compare(u"a", u"b"));
        EXPECT_EQ(1, Compare(u"\u00E4", u"b")); // code-unit order now
        EXPECT_NE(0, Compare(u"u\u0308", u"\u00FC"));
        EXPECT_EQ(0, Compare(u"same", u"same"));
        EXPECT_NE(0, CompareIC(u"a", u"\u00C4"));
        EXPECT_EQ(0, CompareIC(u"abc", u"ABC")); // folding needs no collator
    }).join();
    platform::detail::SetCollatorFaultForTesting(0);
}

TEST(StrComparePartialRight, SuffixMatch)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    const auto right = [](std::u16string_view a, std::u16string_view b,
                          std::uint32_t flags = SORT_STRINGSORT) {
        return StrComparePartialRightEx(LOCALE_USER_DEFAULT, flags, a.data(), N(a), b.data(), N(b));
    };
    EXPECT_EQ(0, right(u"filename.txt", u".txt"));
    EXPECT_NE(0, right(u"txt", u".txt"));
    EXPECT_NE(0, right(u"filename.TXT", u".txt"));
    EXPECT_EQ(0, right(u"filename.TXT", u".txt", SORT_STRINGSORT | NORM_IGNORECASE));
    // The order is that of the reversed texts: "ba" against "ab" is "ab" against "ba".
    EXPECT_EQ(-1, right(u"ba", u"ab"));
}

TEST(StrCompareBinary, UnsignedUnits)
{
    EXPECT_EQ(-1, StrCompareBinary("a", 1, "\xE9", 1)); // bytes are unsigned
    EXPECT_EQ(1, StrCompareBinary(u"\uFFFF", 1, u"\U00010000", 2));
    EXPECT_EQ(-1, StrCompareBinary(u"ab", 2, u"abc", 3));
    EXPECT_EQ(0, StrCompareBinary(u"", 0, nullptr, 5));
    EXPECT_EQ(1, StrCompareBinary(u"abc", 3, u"ABC", 3));
}

// The first unit that differs decides, wherever it lies in a long text and whatever
// the units after it are; one text that begins the other, also as the same storage,
// comes first.
TEST(StrCompareBinary, FirstDifferenceDecides)
{
    const std::u16string base(21, u'm');
    const std::string narrow(21, 'm');
    for (int at = 0; at < 21; ++at) {
        std::u16string lower = base, higher = base;
        lower[at] = u'a';
        higher[at] = u'\xE9';
        if (at + 1 < 21)
            lower[at + 1] = u'\xFFFF'; // a larger unit after the difference changes nothing
        EXPECT_EQ(-1, StrCompareBinary(lower.c_str(), 21, higher.c_str(), 21)) << at;
        EXPECT_EQ(1, StrCompareBinary(higher.c_str(), 21, lower.c_str(), 21)) << at;
        std::string low = narrow, high = narrow;
        low[at] = 'a';
        high[at] = '\xE9';
        EXPECT_EQ(-1, StrCompareBinary(low.c_str(), 21, high.c_str(), 21)) << at;
        EXPECT_EQ(-1, StrCompareBinary(base.c_str(), at, base.c_str(), 21)) << at;
        EXPECT_EQ(1, StrCompareBinary(narrow.c_str(), 21, narrow.c_str(), at)) << at;
    }
    EXPECT_EQ(0, StrCompareBinary(base.c_str(), 21, base.c_str(), 21));
    EXPECT_EQ(0, StrCompareBinary(base.c_str(), 21, std::u16string(base).c_str(), 21));
}

TEST(HashValue, FixedValues)
{
    EXPECT_EQ(3212384, _HashValue("abc", 3));
    EXPECT_EQ(3212384, _HashValue(u"abc", 3));
    EXPECT_EQ(2147482943, _HashValue("\xE9", 1)); // the byte enters sign-extended
    EXPECT_EQ(7456, _HashValue(u"\u00E9", 1));
    EXPECT_EQ(0, _HashValue(static_cast<const char16_t*>(nullptr), 4));
    EXPECT_EQ(0, _HashValue(u"", 0));
    // Above U+FFFF the text hashes as its surrogates.
    EXPECT_EQ(_HashValue(u"\xD83D\xDE00", 2), _HashValue(u"\U0001F600", 2));
    EXPECT_NE(_HashValue(u"\xD83D", 1), _HashValue(u"\U0001F600", 2));
    // Chained parts: rotl5 of the first part's value xor the next.
    const int ab = _HashValue(u"ab", 2);
    const int c = _HashValue(u"c", 1);
    EXPECT_EQ(static_cast<int>((((static_cast<unsigned>(ab) << 5) | (static_cast<unsigned>(ab) >> 27)) ^
                                static_cast<unsigned>(c)) &
                               0x7FFFFFFF),
              _HashValue(u"ab", 2, u"c", 1));
    const auto rotl5 = [](unsigned h) { return (h << 5) | (h >> 27); };
    unsigned h = rotl5(_HashValue(u"a", 1));
    h = rotl5(h ^ _HashValue(u"b", 1));
    h = rotl5(h ^ _HashValue(u"c", 1));
    EXPECT_EQ(static_cast<int>((h ^ _HashValue(u"d", 1)) & 0x7FFFFFFF),
              _HashValue(u"a", 1, u"b", 1, u"c", 1, u"d", 1));
}

TEST(HashValue, IgnoringCaseAgreesWithTheCompare)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    const std::vector<std::u16string> words = {
        u"Stra\u00DFe",
        u"STRA\u1E9EE",
        u"STRASSE",
        u"strasse",
        u"\u00C4rger",
        u"\u00E4RGER",
        u"Arger",
        u"\uFF21\uFF22",
        u"\uFF41\uFF42",
        u"AB",
        u"\u212Aelvin",
        u"kELVIN",
        u"\u03A3\u03C3\u03C2",
        u"\u03C3\u03C3\u03C3",
        u"\u01C4",
        u"\u01C5",
        u"\u01C6",
        u"M\u00FCller",
        u"m\u00DCLLER",
        u"Mueller",
    };
    for (const std::u16string& a : words) {
        for (const std::u16string& b : words) {
            const bool equal = CompareIC(a, b) == 0;
            const bool sameHash = _HashValueIC(a.data(), N(a)) == _HashValueIC(b.data(), N(b));
            EXPECT_TRUE(!equal || sameHash) << std::string(a.begin(), a.end());
            EXPECT_EQ(equal, sameHash) << std::string(a.begin(), a.end()); // no collisions among these
        }
    }
    EXPECT_EQ(_HashValue(u"stra\u00DFe", 7), _HashValueIC(u"STRA\u1E9EE", 7)); // the hash of the folding
    EXPECT_EQ(_HashValueIC("GR\xDC\xDF", 4), _HashValueIC("gr\xFC\xDF", 4));
    EXPECT_EQ(_HashValue("gr\xFC\xDF", 4), _HashValueIC("GR\xDC\xDF", 4));
}

} // namespace
