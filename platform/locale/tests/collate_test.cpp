// Linguistic compares and sort keys against ICU's own collation.
#include "collate_internal.h"
#include "sortkey_shape.h"

#include "platform/collate.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;

constexpr LCID kGerman = 1031;
constexpr LCID kEnglish = 1033;
constexpr LCID kSwedish = 1053;

// Words as archivists write them: umlauts, ß, compounds, case variants, hyphens,
// apostrophes, digits, accents from loan words.
const std::vector<std::u16string> kWords = {
    u"Apfel",
    u"Äpfel",
    u"apfel",
    u"Apfelsaft",
    u"Müller",
    u"Mueller",
    u"Muller",
    u"MÜLLER",
    u"Straße",
    u"Strasse",
    u"STRASSE",
    u"Straßenbau",
    u"Strassburg",
    u"Bestandsbeschreibung",
    u"Übergabeprotokoll",
    u"Ubergabe",
    u"Öffentlichkeit",
    u"Oeffentlich",
    u"Gründungsurkunde",
    u"Grundbuch",
    u"Schloß",
    u"Schloss",
    u"Schlosserei",
    u"Maß",
    u"Masse",
    u"Maße",
    u"Co-op",
    u"coop",
    u"co-op",
    u"O'Neill",
    u"Oneill",
    u"Akte 12",
    u"Akte 2",
    u"Akte-12",
    u"Café",
    u"Cafe",
    u"CAFÉ",
    u"Zürich",
    u"Zuerich",
    u"zurück",
    u"Zytglogge",
    u"Ährenfeld",
    u"Aehrenfeld",
    u"Ahrenfeld",
    u"résumé",
    u"resume",
    u"Résumé",
    u"naïve",
    u"naive",
    u"Archivgut",
    u"archivgut",
    u"ARCHIVGUT",
    u"Archiv",
    u"Archive",
    u"archival",
    u"description",
    u"Description",
    u"fonds",
    u"Fonds",
    u"series",
    u"file",
    u"files",
    u"file's",
    u"Filé",
    u"a",
    u"A",
    u"b",
    u"B",
    u"ß",
    u"ss",
    u"SS",
    u"ẞ",
    u"Ärger",
    u"Arger",
    u"Rathaus",
    u"Rat-Haus",
    u"Rathäuser",
    u"Stadtrat",
    u"Stadt Rat",
};

// The whole key, its terminating 00 included. (An empty text is passed as -1:
// length 0 is refused.)
std::string FullKey(LCID lcid, std::uint32_t flags, const std::u16string& text)
{
    int length = text.empty() ? -1 : static_cast<int>(text.size());
    int size = LCMapSortKeyW(lcid, flags, text.c_str(), length, nullptr, 0);
    EXPECT_GT(size, 0);
    std::string key(static_cast<std::size_t>(size), '\xEE');
    EXPECT_EQ(size, LCMapSortKeyW(lcid, flags, text.c_str(), length, key.data(), size));
    return key;
}

// ICU's collator of a locale set up as the system's string sort is: the reference
// that the fast paths are checked against.
UCollator* OpenStringSortCollator(const char* icuLocale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuLocale, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return collator;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int KeyOrder(const std::string& a, const std::string& b)
{
    // std::string compares its chars as unsigned bytes (char_traits<char>::compare).
    return Sign(a.compare(b));
}

int CompareOrder(LCID lcid, std::uint32_t flags, const std::u16string& a, const std::u16string& b)
{
    int result = CompareStringW(lcid, flags, a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()));
    EXPECT_NE(0, result);
    return result - CSTR_EQUAL;
}

// The key is five sections, each ended by 01 except the last, ended by 00, and no
// section holds a 00 or 01 byte.
::testing::AssertionResult HasWindowsShape(const std::string& key)
{
    if (key.empty() || key.back() != '\0')
        return ::testing::AssertionFailure() << "no terminating 00";
    if (std::count(key.begin(), key.end(), '\0') != 1)
        return ::testing::AssertionFailure() << "00 inside a section";
    if (std::count(key.begin(), key.end(), '\x01') != 4)
        return ::testing::AssertionFailure() << "not exactly four 01 separators";
    if (key.size() < 2 || key[key.size() - 2] != '\x01' || key[key.size() - 3] != '\x01')
        return ::testing::AssertionFailure() << "fourth and fifth sections are not empty";
    return ::testing::AssertionSuccess();
}

// Random text with what breaks naive key code: controls, NUL, lone and paired
// surrogates, ignorable and combining characters, non-characters, full-width
// letters, kana.
std::u16string RandomText(std::mt19937& random)
{
    static const char16_t kPool[] = {
        u'a',   u'b',   u'z',   u'A',   u'Z',   u'0',   u'9',   u' ',   u'-',   u'\'',  u'.',   0x00E4,
        0x00C4, 0x00DF, 0x1E9E, 0x00E9, 0x0000, 0x0001, 0x0002, 0x0009, 0x001F, 0x007F, 0x0085, 0x00AD,
        0x200B, 0x200D, 0xFEFF, 0x0301, 0x0308, 0x0338, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF,
        0xFF21, 0xFF41, 0x3042, 0x30A2, 0xFF71, 0x4E2D, 0x0130, 0x0131, 0x03A3, 0x03C2, 0x212A, 0xFFFD,
    };
    std::u16string text;
    for (int i = random() % 9; i > 0; --i) {
        if (random() % 8 == 0) {
            text += u"\U0001F600"; // a valid pair
            continue;
        }
        text += kPool[random() % std::size(kPool)];
    }
    return text;
}

const std::uint32_t kFlagSets[] = {
    0,
    NORM_IGNORECASE,
    NORM_IGNORENONSPACE,
    NORM_IGNORESYMBOLS | NORM_IGNORECASE,
    NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | NORM_IGNORECASE | NORM_IGNORENONSPACE,
    SORT_DIGITSASNUMBERS | SORT_STRINGSORT,
};

TEST(SortKeys, HaveTheWindowsShapeOverHostileText)
{
    std::mt19937 random(1031);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text = RandomText(random);
        for (LCID lcid : {kGerman, kEnglish})
            for (std::uint32_t flags : kFlagSets)
                ASSERT_TRUE(HasWindowsShape(FullKey(lcid, flags, text))) << round << " flags " << flags;
    }
}

TEST(SortKeys, ByteOrderIsTheCompareOrderOfWords)
{
    for (LCID lcid : {kGerman, kEnglish})
        for (std::uint32_t flags : kFlagSets) {
            std::vector<std::string> keys;
            for (const auto& word : kWords)
                keys.push_back(FullKey(lcid, flags, word));
            for (std::size_t i = 0; i < kWords.size(); ++i)
                for (std::size_t j = 0; j < kWords.size(); ++j)
                    ASSERT_EQ(CompareOrder(lcid, flags, kWords[i], kWords[j]), KeyOrder(keys[i], keys[j]))
                        << "lcid " << lcid << " flags " << flags << " words " << i << ", " << j;
        }
}

TEST(SortKeys, ByteOrderIsTheCompareOrderOfHostileText)
{
    std::mt19937 random(2057);
    for (int round = 0; round < 4000; ++round) {
        std::u16string a = RandomText(random), b = RandomText(random);
        for (std::uint32_t flags : kFlagSets)
            ASSERT_EQ(CompareOrder(kGerman, flags, a, b),
                      KeyOrder(FullKey(kGerman, flags, a), FullKey(kGerman, flags, b)))
                << round << " flags " << flags;
    }
}

// The reference: ICU's own collation of the locale, untouched.
TEST(Compare, OrdersAsIcuCollationOfTheLocale)
{
    for (auto [lcid, icuLocale] : {std::pair{kGerman, "de_DE"}, std::pair{kEnglish, "en_US"}}) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* reference = ucol_open(icuLocale, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (const auto& a : kWords)
            for (const auto& b : kWords) {
                int expected = Sign(ucol_strcoll(reference, a.data(), static_cast<int32_t>(a.size()),
                                                 b.data(), static_cast<int32_t>(b.size())));
                ASSERT_EQ(expected, CompareOrder(lcid, SORT_STRINGSORT, a, b)) << icuLocale;
            }
        ucol_close(reference);
    }
}

// Texts of ASCII characters alone take a fast path; it must answer exactly as the
// collator does. Every pair of a random mix of German, English and non-Latin words
// and of ASCII texts with every kind of character (controls, blanks, punctuation,
// digits, both cases) is checked against ICU set up as the system's collator, in
// locales without and with a tailoring.
TEST(Compare, AsciiTextsOrderExactlyAsTheCollator)
{
    std::mt19937 random(3301);
    std::vector<std::u16string> words(kWords);
    const std::vector<std::u16string> others = {u"archive",
                                                u"Archive",
                                                u"ARCHIVE",
                                                u"arch-ive",
                                                u"arch ive",
                                                u"archives",
                                                u"record",
                                                u"Record's",
                                                u"re-cord",
                                                u"index",
                                                u"Index",
                                                u"in dex",
                                                u"x",
                                                u"X",
                                                u"x1",
                                                u"x10",
                                                u"x2",
                                                u"v",
                                                u"w",
                                                u"vw",
                                                u"aa",
                                                u"ab",
                                                u"ch",
                                                u"cz",
                                                u"\u0391\u03C1\u03C7\u03B5\u03AF\u03BF",
                                                u"\u0410\u0440\u0445\u0438\u0432",
                                                u"\u6587\u66F8",
                                                u"\u0623\u0631\u0634\u064A\u0641",
                                                u"\u05D0\u05E8\u05DB\u05D9\u05D5\u05DF"};
    words.insert(words.end(), others.begin(), others.end());
    const std::u16string letters = u"aAbBcCeEhHsSvVwWzZ";
    for (int i = 0; i < 220; ++i) {
        std::u16string text;
        const int length = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k)
            text += random() % 3 == 0 ? static_cast<char16_t>(random() % 128)
                                      : letters[random() % letters.size()];
        words.push_back(text);
    }
    for (auto [lcid, icuLocale] :
         {std::pair{kGerman, "de_DE"}, std::pair{kEnglish, "en_US"}, std::pair{kSwedish, "sv_SE"}}) {
        UCollator* reference = OpenStringSortCollator(icuLocale);
        ASSERT_NE(nullptr, reference);
        for (const auto& a : words)
            for (const auto& b : words) {
                const int expected = Sign(ucol_strcoll(reference, a.data(), static_cast<int32_t>(a.size()),
                                                       b.data(), static_cast<int32_t>(b.size())));
                const int got = CompareStringW(lcid, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()),
                                               b.data(), static_cast<int>(b.size())) -
                                CSTR_EQUAL;
                if (got != expected) {
                    ADD_FAILURE() << icuLocale << ": " << ::testing::PrintToString(a) << " vs "
                                  << ::testing::PrintToString(b) << ": " << got << ", the collator "
                                  << expected;
                    ucol_close(reference);
                    return;
                }
            }
        ucol_close(reference);
    }
}

// Texts with other characters after an ASCII difference are decided from the
// ASCII order too, unless a character read can take part in a contraction ("L·",
// U+FDD1 with "4" or "L") or the texts differ where a non-ASCII character stands.
// Pairs made by changing one text at a random place (so that they share a start
// of any length) from a pool of such characters, marks in and out of canonical
// order, controls, non-Latin letters and surrogates, in locales without and with a
// tailoring, every flag set: each answer must be the collator's.
TEST(Compare, MixedTextsOrderExactlyAsTheCollator)
{
    static const char16_t kPool[] = {
        u'a',   u'b',   u'e',   u'z',   u'A',   u'B',   u'Z',   u'l',   u'L',   u'4',   u'0',   u'9',
        u' ',   u'-',   u'\'',  u'.',   0x0001, 0x0009, 0x007F, 0x00E4, 0x00C4, 0x00F6, 0x00FC, 0x00DF,
        0x00E9, 0x00B7, 0x0387, 0x0301, 0x0308, 0x0323, 0x0327, 0xFDD1, 0x0410, 0x05D0, 0x4E2D, 0x3042,
        0x30FC, 0xAC00, 0xD800, 0xDC00, 0xFFFE, 0xFF21, 0x1E9E, 0x0130, 0x0131, 0x00AD, 0x200B, 0x0E40};
    std::mt19937 random(4711);
    auto randomText = [&](int length) {
        std::u16string text;
        for (int i = 0; i < length; ++i)
            text += random() % 2 ? static_cast<char16_t>(u'a' + random() % 26)
                                 : kPool[random() % std::size(kPool)];
        return text;
    };
    // The contractions of the root collation that hold ASCII characters, around
    // differences in them.
    std::vector<std::pair<std::u16string, std::u16string>> pairs = {{u"\uFDD14", u"\uFDD15"},
                                                                    {u"\uFDD1L", u"\uFDD1M"},
                                                                    {u"\uFDD14", u"\uFDD13"},
                                                                    {u"\uFDD1La", u"\uFDD1Ka"},
                                                                    {u"aL\u00B7", u"aK"},
                                                                    {u"L\u00B7b", u"Lb"},
                                                                    {u"l\u0387", u"m"},
                                                                    {u"xl\u00B7y", u"xm"},
                                                                    {u"L\u00B7", u"L"},
                                                                    {u"\uFDD1\u00014", u"\uFDD15"},
                                                                    {u"ab\uFDD14x", u"ab\uFDD19x"},
                                                                    {u"\uFDD1", u"\uFDD14"}};
    for (int round = 0; round < 6000; ++round) {
        std::u16string a = randomText(static_cast<int>(random() % 9));
        std::u16string b = a;
        const std::size_t at = b.empty() ? 0 : random() % (b.size() + 1);
        switch (random() % 3) {
        case 0:
            b.insert(at, randomText(1 + static_cast<int>(random() % 2)));
            break;
        case 1:
            if (at < b.size())
                b[at] = kPool[random() % std::size(kPool)];
            break;
        default:
            b = b.substr(0, at) + randomText(static_cast<int>(random() % 4));
            break;
        }
        pairs.emplace_back(a, b);
    }
    for (auto [lcid, icuLocale] :
         {std::pair{kGerman, "de_DE"}, std::pair{kEnglish, "en_US"}, std::pair{kSwedish, "sv_SE"}}) {
        UCollator* reference = OpenStringSortCollator(icuLocale);
        ASSERT_NE(nullptr, reference);
        for (const auto& [a, b] : pairs) {
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                const int expected = Sign(ucol_strcoll(reference, x.data(), static_cast<int32_t>(x.size()),
                                                       y.data(), static_cast<int32_t>(y.size())));
                ASSERT_EQ(expected, CompareOrder(lcid, SORT_STRINGSORT, x, y))
                    << icuLocale << ": " << ::testing::PrintToString(x) << " vs "
                    << ::testing::PrintToString(y);
            }
        }
        ucol_close(reference);
    }
}

struct CompareCase
{
    LCID lcid;
    std::uint32_t flags;
    const char16_t* a;
    const char16_t* b;
    int expected; // CSTR_*
};

TEST(Compare, FlagsAndLocalesTable)
{
    const CompareCase cases[] = {
        // The locale's order: DIN 5007 puts ü with u, Swedish puts ö after z.
        {kGerman, 0, u"Mueller", u"Müller", CSTR_LESS_THAN},
        {kGerman, 0, u"Apfel", u"Äpfel", CSTR_LESS_THAN},
        {kGerman, 0, u"Äpfel", u"Apfelsaft", CSTR_LESS_THAN},
        {kGerman, 0, u"öl", u"zebra", CSTR_LESS_THAN},
        {kSwedish, 0, u"öl", u"zebra", CSTR_GREATER_THAN},
        {0x1234, 0, u"b", u"a", CSTR_GREATER_THAN},       // no such locale: the root collation
        {0x10407, 0, u"Müller", u"Muff", CSTR_LESS_THAN}, // sort id 1: phone book, ü as ue
        {kGerman, 0, u"Müller", u"Muff", CSTR_GREATER_THAN},
        {kGerman, 0, u"abc", u"ABC", CSTR_LESS_THAN},
        // String sort: the hyphen weighs as a symbol.
        {kEnglish, SORT_STRINGSORT, u"co-op", u"coop", CSTR_LESS_THAN},
        // Canonically equivalent texts are equal.
        {kGerman, 0, u"Mu\u0308ller", u"Müller", CSTR_EQUAL},
        {kGerman, 0, u"a\u0301\u0323", u"a\u0323\u0301", CSTR_EQUAL}, // marks out of canonical order
        // NORM_IGNORECASE is simple case folding, not secondary strength.
        {kGerman, NORM_IGNORECASE, u"abc", u"ABC", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"Straße", u"STRAẞE", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"Straße", u"STRASSE", CSTR_GREATER_THAN},
        {kGerman, NORM_IGNORECASE, u"ß", u"ss", CSTR_GREATER_THAN},
        {kGerman, NORM_IGNORECASE, u"ＡＢＣ", u"ａｂｃ", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"ＡＢＣ", u"abc", CSTR_GREATER_THAN},
        {kGerman, NORM_IGNORECASE | NORM_IGNOREWIDTH, u"ＡＢＣ", u"abc", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"ǅ", u"ǆ", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"\u212A", u"k", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"ΟΔΟΣ", u"οδος", CSTR_EQUAL},
        {kGerman, NORM_IGNORECASE, u"Café", u"cafe", CSTR_GREATER_THAN},
        {kGerman, LINGUISTIC_IGNORECASE, u"abc", u"ABC", CSTR_EQUAL},
        // Accents, symbols, kana, digits.
        {kGerman, NORM_IGNORENONSPACE, u"Café", u"Cafe", CSTR_EQUAL},
        {kGerman, NORM_IGNORENONSPACE, u"Müller", u"Muller", CSTR_EQUAL},
        {kGerman, NORM_IGNORENONSPACE, u"ß", u"ss", CSTR_GREATER_THAN},
        {kGerman, NORM_IGNORENONSPACE | NORM_IGNORECASE, u"CAFÉ", u"cafe", CSTR_EQUAL},
        {kGerman, NORM_IGNORESYMBOLS, u"co-op", u"coop", CSTR_EQUAL},
        {kGerman, NORM_IGNORESYMBOLS, u"Stadt Rat", u"StadtRat", CSTR_EQUAL},
        {kGerman, NORM_IGNOREKANATYPE, u"ひらがな", u"ヒラガナ", CSTR_EQUAL},
        {kGerman, NORM_IGNOREWIDTH, u"ｶﾀｶﾅ", u"カタカナ", CSTR_EQUAL},
        {kGerman, 0, u"Akte 10", u"Akte 9", CSTR_LESS_THAN},
        {kGerman, SORT_DIGITSASNUMBERS, u"Akte 10", u"Akte 9", CSTR_GREATER_THAN},
        // Lengths: -1 reads to the terminator, 0 is the empty text.
        {kGerman, 0, u"", u"a", CSTR_LESS_THAN},
        {kGerman, 0, u"", u"", CSTR_EQUAL},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(c.expected, CompareStringW(c.lcid, c.flags, c.a, -1, c.b, -1))
            << "lcid " << c.lcid << " flags " << c.flags << " case " << (&c - cases);
        // The keys agree with the compare.
        EXPECT_EQ(c.expected - CSTR_EQUAL,
                  KeyOrder(GetSortKey(c.lcid, c.flags, c.a), GetSortKey(c.lcid, c.flags, c.b)))
            << "case " << (&c - cases);
    }
}

// What the flags are not: the secondary strength that would equate these.
TEST(Compare, IgnoreCaseIsNotSecondaryStrength)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* secondary = ucol_open("de_DE", &status);
    ucol_setStrength(secondary, UCOL_SECONDARY);
    ASSERT_TRUE(U_SUCCESS(status));
    // Full-width, circled and ligature letters differ from plain ones only at the
    // third level; simple folding keeps them apart.
    for (auto [a, b] : {std::pair{u"ＡＢＣ", u"abc"}, std::pair{u"Ⓐ", u"a"}, std::pair{u"ﬁle", u"FILE"}}) {
        EXPECT_EQ(UCOL_EQUAL, ucol_strcoll(secondary, a, -1, b, -1));
        EXPECT_NE(CSTR_EQUAL, CompareStringW(kGerman, NORM_IGNORECASE, a, -1, b, -1));
        EXPECT_NE(GetSortKey(kGerman, NORM_IGNORECASE, a), GetSortKey(kGerman, NORM_IGNORECASE, b));
    }
    ucol_close(secondary);
}

TEST(Compare, ExplicitLengthsAndBadArguments)
{
    EXPECT_EQ(CSTR_EQUAL, CompareStringW(kGerman, 0, u"abcX", 3, u"abcY", 3));
    EXPECT_EQ(CSTR_EQUAL, CompareStringW(kGerman, 0, nullptr, 0, u"", -1));
    EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(kGerman, 0, u"a\0b", 2, u"a\0c", 3));
    SetLastError(0);
    EXPECT_EQ(0, CompareStringW(kGerman, 0, nullptr, 1, u"a", 1));
    EXPECT_EQ(err::InvalidParameter, GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, CompareStringW(kGerman, 0, u"a", -2, u"a", 1));
    EXPECT_EQ(err::InvalidParameter, GetLastError());
}

TEST(Compare, NarrowTextIsReadInTheLocaleCodePage)
{
    EXPECT_EQ(CSTR_EQUAL, CompareStringA(kGerman, NORM_IGNORECASE, "\xC4pfel", -1, "\xE4PFEL", -1));
    EXPECT_EQ(CSTR_LESS_THAN, CompareStringA(kGerman, 0, "Apfel", 5, "\xC4pfel", 5));
    char narrow[32], wide[32];
    int n = LCMapSortKeyA(kGerman, 0,
                          "Stra\xDF"
                          "e",
                          -1, narrow, sizeof narrow);
    ASSERT_GT(n, 0);
    ASSERT_EQ(n, LCMapSortKeyW(kGerman, 0, u"Straße", -1, wide, sizeof wide));
    EXPECT_EQ(std::string(wide, n), std::string(narrow, n));
}

TEST(Compare, UserDefaultLocaleFollowsThePinnedLcid)
{
    for (LCID alias : {LOCALE_NEUTRAL, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT}) {
        SetUserDefaultLCID(kSwedish);
        EXPECT_EQ(CSTR_GREATER_THAN, CompareStringW(alias, 0, u"öl", -1, u"zebra", -1));
        SetUserDefaultLCID(kGerman);
        EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(alias, 0, u"öl", -1, u"zebra", -1));
    }
    SetUserDefaultLCID(0);
}

TEST(SortKeys, CallShapesAndErrors)
{
    char key[64];
    // The empty text: only the separators.
    ASSERT_EQ(5, LCMapSortKeyW(kGerman, 0, u"", -1, key, sizeof key));
    EXPECT_EQ(std::string("\x01\x01\x01\x01\x00", 5), std::string(key, 5));
    EXPECT_EQ("", GetSortKey(kGerman, 0, u""));

    std::string full = FullKey(kGerman, 0, u"Straße");
    EXPECT_EQ(full.substr(0, full.size() - 1), GetSortKey(kGerman, 0, u"Straße"));
    // LCMapStringW with LCMAP_SORTKEY writes the same bytes, counting bytes.
    char16_t units[32];
    ASSERT_EQ(static_cast<int>(full.size()),
              LCMapStringW(kGerman, LCMAP_SORTKEY, u"Straße", -1, units, sizeof units));
    EXPECT_EQ(full, std::string(reinterpret_cast<const char*>(units), full.size()));

    struct Bad
    {
        const char16_t* src;
        int srcLen;
        char* out;
        int outBytes;
        std::uint32_t error;
    };
    const Bad bad[] = {
        {u"abc", 0, key, sizeof key, err::InvalidParameter},
        {nullptr, 3, key, sizeof key, err::InvalidParameter},
        {u"abc", -2, key, sizeof key, err::InvalidParameter},
        {u"abc", 3, nullptr, 10, err::InvalidParameter},
        {u"abc", 3, key, 4, err::InsufficientBuffer},
    };
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(0, LCMapSortKeyW(kGerman, 0, b.src, b.srcLen, b.out, b.outBytes)) << (&b - bad);
        EXPECT_EQ(b.error, GetLastError()) << (&b - bad);
    }
}

// The call without the Windows rules: the same bytes, the empty text too, the
// full size when the room is short, and the last error untouched.
TEST(SortKeys, WriteSortKeyGivesTheKeyOfTheWindowsCall)
{
    for (const std::u16string& text : {std::u16string(), std::u16string(u"Stra\u00dfe"), kWords[14]}) {
        const std::string full = FullKey(kGerman, 0, text);
        SetLastError(1234);
        std::string key(full.size() + 3, '\xEE');
        EXPECT_EQ(full.size(), WriteSortKey(kGerman, 0, text, key.data(), key.size()));
        EXPECT_EQ(full, key.substr(0, full.size()));
        for (std::size_t room = 0; room < full.size(); ++room) {
            std::string shortRoom(room, '\xEE');
            EXPECT_EQ(full.size(), WriteSortKey(kGerman, 0, text, shortRoom.data(), room)) << room;
        }
        std::string exact(full.size(), '\xEE');
        EXPECT_EQ(full.size(), WriteSortKey(kGerman, 0, text, exact.data(), exact.size()));
        EXPECT_EQ(full, exact);
        EXPECT_EQ(full.size(), WriteSortKey(kGerman, 0, text, nullptr, 0));
        EXPECT_EQ(1234u, GetLastError());
    }
    // Hostile text, whose keys need the escape code, in every flag set.
    std::mt19937 random(57);
    for (int round = 0; round < 2000; ++round) {
        const std::u16string text = RandomText(random);
        for (std::uint32_t flags : kFlagSets) {
            const std::string full = FullKey(kEnglish, flags, text);
            for (std::size_t room : {full.size(), full.size() + 1, std::size_t{512}}) {
                std::string key(room, '\xEE');
                ASSERT_EQ(full.size(), WriteSortKey(kEnglish, flags, text, key.data(), room)) << round;
                ASSERT_EQ(full, key.substr(0, full.size()))
                    << round << " flags " << flags << " room " << room;
            }
        }
    }
}

// Texts below U+0300 skip the collator's normalization check (they are in FCD
// form); their keys must be those of the normalizing collator, as must the keys of
// texts with marks in and out of canonical order, which keep the check.
TEST(SortKeys, TextsWithoutMarksKeyAsTheNormalizingCollatorKeysThem)
{
    UCollator* reference = OpenStringSortCollator("de_DE");
    ASSERT_NE(nullptr, reference);
    std::mt19937 random(300);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        for (int i = 1 + random() % 10; i > 0; --i) {
            switch (random() % 4) {
            case 0:
                text += static_cast<char16_t>(0x20 + random() % 0x60);
                break;
            case 1:
                text += static_cast<char16_t>(0xA0 + random() % 0x260); // Latin-1 to IPA, below U+0300
                break;
            case 2:
                text += u"aou\u00e4\u00df"[random() % 5];
                break;
            default:
                if (random() % 4 == 0)
                    text += static_cast<char16_t>(0x300 + random() % 0x70); // combining marks
                else
                    text += static_cast<char16_t>(u'a' + random() % 26);
                break;
            }
        }
        std::uint8_t icu[512];
        const int32_t n =
            ucol_getSortKey(reference, text.data(), static_cast<int32_t>(text.size()), icu, sizeof icu);
        ASSERT_GT(n, 0);
        std::string expected(detail::ReshapeIcuSortKey(icu, static_cast<std::size_t>(n), nullptr, 0), '\0');
        detail::ReshapeIcuSortKey(icu, static_cast<std::size_t>(n),
                                  reinterpret_cast<std::uint8_t*>(expected.data()), expected.size());
        ASSERT_EQ(expected, FullKey(kGerman, 0, text)) << round;
    }
    ucol_close(reference);
}

TEST(CaseMapping, LCMapStringUpperAndLower)
{
    char16_t out[16];
    ASSERT_EQ(7, LCMapStringW(kGerman, LCMAP_UPPERCASE, u"straße", -1, out, 16));
    EXPECT_EQ(std::u16string(u"STRAßE", 7), std::u16string(out, 7));
    ASSERT_EQ(3, LCMapStringW(kGerman, LCMAP_LOWERCASE, u"ẞÄX", 3, out, 16));
    EXPECT_EQ(u"ßäx", std::u16string(out, 3));
    EXPECT_EQ(4, LCMapStringW(kGerman, LCMAP_LOWERCASE, u"abc", -1, nullptr, 0));
    char16_t inPlace[] = u"MiXeD";
    EXPECT_EQ(5, LCMapStringW(kGerman, LCMAP_LOWERCASE, inPlace, 5, inPlace, 5));
    EXPECT_EQ(std::u16string(u"mixed"), inPlace);
    SetLastError(0);
    EXPECT_EQ(0, LCMapStringW(kGerman, LCMAP_LOWERCASE | LCMAP_UPPERCASE, u"a", 1, out, 16));
    EXPECT_EQ(err::InvalidFlags, GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, LCMapStringW(kGerman, LCMAP_SORTKEY | LCMAP_UPPERCASE, u"a", 1, out, 16));
    EXPECT_EQ(err::InvalidFlags, GetLastError());
    SetLastError(0);
    EXPECT_EQ(0, LCMapStringW(kGerman, LCMAP_UPPERCASE, u"abc", 3, out, 2));
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    char narrow[8];
    ASSERT_EQ(3, LCMapStringA(kGerman, LCMAP_UPPERCASE, "\xE4\xFF\xB5", 3, narrow, 8));
    EXPECT_EQ("\xC4\x9F\xB5", std::string(narrow, 3)); // Ä, Ÿ; µ has no upper case in 1252
}

TEST(Collators, ThreadsMakeIdenticalKeys)
{
    auto keysOf = [] {
        std::vector<std::string> keys;
        for (int pass = 0; pass < 3; ++pass)
            for (LCID lcid : {kGerman, kEnglish, kSwedish})
                for (std::uint32_t flags : kFlagSets)
                    for (const auto& word : kWords)
                        keys.push_back(GetSortKey(lcid, flags, word));
        return keys;
    };
    const std::vector<std::string> expected = keysOf();
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &keysOf] { result = keysOf(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(expected, result);
}

// A thread_local destructor that runs after the thread's collators are gone
// still gets a right answer.
TEST(Collators, WorkDuringThreadTeardown)
{
    std::string key;
    std::thread([&key] {
        struct Late
        {
            std::string* out;
            ~Late() { *out = GetSortKey(kGerman, 0, u"Straße"); }
        };
        thread_local Late late{&key}; // made before the collators, so destroyed after them
        (void)late;
        EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(kGerman, 0, u"a", -1, u"b", -1));
    }).join();
    EXPECT_EQ(GetSortKey(kGerman, 0, u"Straße"), key);
}

TEST(Collators, VersionIsTheCollatorsOwn)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* reference = ucol_open("de_DE", &status);
    UVersionInfo version;
    ucol_getVersion(reference, version);
    ucol_close(reference);
    char expected[48];
    std::snprintf(expected, sizeof expected, "1:%u.%u.%u.%u", version[0], version[1], version[2], version[3]);
    EXPECT_EQ(expected, GetSortKeyVersion(kGerman));
    std::string other;
    std::thread([&] { other = GetSortKeyVersion(kGerman); }).join();
    EXPECT_EQ(expected, other);
}

// Runs f on a new thread (whose collators are not open yet) with a collator fault.
template <class F>
void WithCollatorFault(int level, F f)
{
    detail::SetCollatorFaultForTesting(level);
    std::thread(f).join();
    detail::SetCollatorFaultForTesting(0);
}

TEST(Collators, FailedLocaleCollatorFallsBackToRoot)
{
    WithCollatorFault(1, [] {
        // Swedish order is gone, but the answer is a real order, not "equal".
        EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(kSwedish, 0, u"öl", -1, u"zebra", -1));
        EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(kSwedish, 0, u"a", -1, u"B", -1));
        EXPECT_TRUE(HasWindowsShape(FullKey(kSwedish, 0, u"öl")));
        EXPECT_LT(GetSortKey(kSwedish, 0, u"öl"), GetSortKey(kSwedish, 0, u"zebra"));
    });
}

TEST(Collators, WithoutAnyCollatorTextsCompareByCodeUnits)
{
    WithCollatorFault(2, [] {
        EXPECT_EQ(CSTR_GREATER_THAN, CompareStringW(kGerman, 0, u"a", -1, u"B", -1));
        EXPECT_EQ(CSTR_GREATER_THAN, CompareStringW(kGerman, 0, u"a", -1, u"A", -1));
        EXPECT_EQ(CSTR_EQUAL, CompareStringW(kGerman, NORM_IGNORECASE, u"a", -1, u"A", -1));
        std::string a = FullKey(kGerman, 0, u"a"), b = FullKey(kGerman, 0, u"B");
        EXPECT_TRUE(HasWindowsShape(a));
        EXPECT_EQ(1, KeyOrder(a, b));
        EXPECT_EQ("1:units", GetSortKeyVersion(kGerman));
    });
}

// Threads that open the collators of a locale at the same moment build its ASCII
// order once per setting and share it, and every thread orders ASCII and other words
// exactly as ICU does in that setting.
TEST(CollatorsConcurrency, ThreadsOpeningALocaleAtOnceShareOneAsciiOrderPerSetting)
{
    constexpr LCID kFrench = 1036; // opened by no other test of this program
    std::vector<std::u16string> words(kWords);
    for (const char16_t* ascii : {u"archive", u"Archive", u"arch-ive", u"x10", u"x2", u"record", u"Record's"})
        words.emplace_back(ascii);
    const std::uint32_t settings[] = {SORT_STRINGSORT, SORT_STRINGSORT | SORT_DIGITSASNUMBERS};
    std::vector<int> expected;
    for (const std::uint32_t flags : settings) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* reference = ucol_open("fr_FR", &status);
        const bool numeric = (flags & SORT_DIGITSASNUMBERS) != 0;
        ucol_setAttribute(reference, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (const auto& a : words)
            for (const auto& b : words)
                expected.push_back(Sign(ucol_strcoll(reference, a.data(), static_cast<int32_t>(a.size()),
                                                     b.data(), static_cast<int32_t>(b.size()))));
        ucol_close(reference);
    }
    const int builtBefore = detail::AsciiOrderBuildsForTesting();
    std::atomic<bool> go{false};
    std::vector<std::vector<int>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (const std::uint32_t flags : settings)
                for (const auto& a : words)
                    for (const auto& b : words)
                        result.push_back(CompareStringW(kFrench, flags, a.data(), static_cast<int>(a.size()),
                                                        b.data(), static_cast<int>(b.size())) -
                                         CSTR_EQUAL);
        });
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(expected, result);
    EXPECT_EQ(builtBefore + 2, detail::AsciiOrderBuildsForTesting());
}

} // namespace
