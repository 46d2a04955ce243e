// Character classes and case mapping from Unicode properties.
#include "platform/chartype.h"
#include "platform/collate.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;

constexpr std::uint16_t D = C1_DEFINED;

TEST(CharType, ClassesOfCharacters)
{
    struct Case
    {
        char32_t c;
        std::uint16_t bits;
    };
    const Case cases[] = {
        {U'A', D | C1_UPPER | C1_ALPHA | C1_XDIGIT},
        {U'g', D | C1_LOWER | C1_ALPHA},
        {U'5', D | C1_DIGIT | C1_XDIGIT},
        {U' ', D | C1_SPACE | C1_BLANK},
        {U'\t', D | C1_SPACE | C1_BLANK | C1_CNTRL},
        {U'\n', D | C1_SPACE | C1_CNTRL},
        {U'\0', D | C1_CNTRL},
        {U'!', D | C1_PUNCT},
        {U'+', D | C1_PUNCT},
        {U'\u00A0', D | C1_SPACE | C1_BLANK},             // no-break space
        {U'\u00E4', D | C1_LOWER | C1_ALPHA},             // ä, a letter whatever setlocale says
        {U'\u00DF', D | C1_LOWER | C1_ALPHA},             // ß
        {U'\u01C5', D | C1_UPPER | C1_ALPHA},             // ǅ, title case
        {U'\u20AC', D | C1_PUNCT},                        // €
        {U'\u0660', D | C1_DIGIT | C1_XDIGIT},            // Arabic-Indic zero
        {U'\uFF21', D | C1_UPPER | C1_ALPHA | C1_XDIGIT}, // full-width A
        {U'\u200E', D | C1_CNTRL},                        // left-to-right mark
        {U'\u2028', D | C1_SPACE},                        // line separator
        {U'\u3000', D | C1_SPACE | C1_BLANK},             // ideographic space
        {U'\u4E2D', D | C1_ALPHA},
        {U'\u0301', D},                           // combining acute
        {U'\u0378', 0},                           // unassigned
        {U'\U0001D400', D | C1_UPPER | C1_ALPHA}, // mathematical bold A
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, GetCharType1(c.c)) << std::hex << static_cast<unsigned>(c.c);
}

TEST(CharType, StringTypeCoversEveryUnit)
{
    const char16_t text[] = u"a\U0001D400\xD800Z";
    std::uint16_t types[6] = {};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, text, -1, types)); // 5 units and the terminator
    EXPECT_EQ(D | C1_LOWER | C1_ALPHA | C1_XDIGIT, types[0]);
    EXPECT_EQ(D | C1_UPPER | C1_ALPHA, types[1]); // both halves of the pair
    EXPECT_EQ(D | C1_UPPER | C1_ALPHA, types[2]);
    EXPECT_EQ(D, types[3]); // lone surrogate
    EXPECT_EQ(D | C1_UPPER | C1_ALPHA, types[4]);
    EXPECT_EQ(D | C1_CNTRL, types[5]);

    std::uint16_t narrow[2] = {};
    ASSERT_TRUE(GetStringTypeA(1031, CT_CTYPE1, "\xE4\x80", 2, narrow)); // ä and € in 1252
    EXPECT_EQ(D | C1_LOWER | C1_ALPHA, narrow[0]);
    EXPECT_EQ(D | C1_PUNCT, narrow[1]);

    SetLastError(0);
    EXPECT_FALSE(GetStringTypeW(2, text, 1, types));
    EXPECT_EQ(err::InvalidFlags, GetLastError());
    SetLastError(0);
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, nullptr, 1, types));
    EXPECT_EQ(err::InvalidParameter, GetLastError());
}

TEST(CaseMapping, SimpleOneToOneMappings)
{
    struct Case
    {
        std::u16string text;
        std::u16string upper;
        std::u16string lower;
        std::u16string folded;
    };
    const Case cases[] = {
        {u"Straße", u"STRAßE", u"straße", u"straße"}, // ß has no one-character upper case
        {u"ẞ", u"ẞ", u"ß", u"ß"},
        {u"ǅ", u"Ǆ", u"ǆ", u"ǆ"},
        {u"iİıI", u"IİII", u"iiıi", u"iİıi"},     // no Turkish rule; İ folds only fully, so it stays
        {u"ΣΟΦΟΣ", u"ΣΟΦΟΣ", u"σοφοσ", u"σοφοσ"}, // no final-sigma rule
        {u"ς", u"Σ", u"ς", u"σ"},
        {u"ＡＢＣ", u"ＡＢＣ", u"ａｂｃ", u"ａｂｃ"},
        {u"\u212A", u"\u212A", u"k", u"k"}, // Kelvin sign
        {u"ﬁ", u"ﬁ", u"ﬁ", u"ﬁ"},           // the ligature has only a full mapping
        {u"\U00010400x", u"\U00010400X", u"\U00010428x", u"\U00010428x"}, // a pair maps as one character
        {u"a\xD800"
         u"b",
         u"A\xD800"
         u"B",
         u"a\xD800"
         u"b",
         u"a\xD800"
         u"b"}, // a lone surrogate stays
    };
    for (const Case& c : cases) {
        std::u16string upper = c.text, lower = c.text;
        EXPECT_EQ(upper.size(), CharUpperBuffW(upper.data(), static_cast<std::uint32_t>(upper.size())));
        CharLowerBuffW(lower.data(), static_cast<std::uint32_t>(lower.size()));
        EXPECT_EQ(c.upper, upper);
        EXPECT_EQ(c.lower, lower);
        EXPECT_EQ(c.folded, FoldCase(c.text));
    }
}

TEST(CaseMapping, NarrowTextKeepsBytesWithoutAMappingIn1252)
{
    char text[] = "\xE4\xFF\xB5x"; // ä ÿ µ x
    CharUpperBuffA(text, 4);
    EXPECT_EQ(std::string("\xC4\x9F\xB5X"), text);
    CharLowerBuffA(text, 4);
    EXPECT_EQ(std::string("\xE4\xFF\xB5x"), text);
}

TEST(CaseMapping, OrdinalCompareIgnoringCaseIsNotLinguistic)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool ignoreCase;
        int expected;
    };
    const Case cases[] = {
        {u"ABC", u"abc", true, CSTR_EQUAL},       {u"ABC", u"abc", false, CSTR_LESS_THAN},
        {u"Straße", u"STRAẞE", true, CSTR_EQUAL}, {u"Straße", u"STRASSE", true, CSTR_GREATER_THAN},
        {u"ä", u"b", true, CSTR_GREATER_THAN}, // code units, not the alphabet
        {u"Ab", u"aC", true, CSTR_LESS_THAN},     {u"", u"", true, CSTR_EQUAL},
        // An ASCII start, then the rest folded from the first unit beyond ASCII.
        {u"abcÄx", u"ABCäX", true, CSTR_EQUAL},   {u"abc", u"ABCD", true, CSTR_LESS_THAN},
        {u"Abd", u"aBCé", true, CSTR_GREATER_THAN}, {u"ab\u212A", u"ABk", true, CSTR_EQUAL},
        {u"\u212Aa", u"kA", true, CSTR_EQUAL},     {u"x\u212A", u"Xl", true, CSTR_LESS_THAN},
        {u"ab", u"ABé", true, CSTR_LESS_THAN},    {u"abé", u"AB", true, CSTR_GREATER_THAN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CompareStringOrdinal(c.a, -1, c.b, -1, c.ignoreCase)) << (&c - cases);
}

} // namespace
