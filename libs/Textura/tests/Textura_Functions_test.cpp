/*
 * Tests the free text functions on narrow and UTF-16 text: searching, changing in place, raw
 * copies, code page conversion and character classes. Tables of cases run through several
 * functions at once, so one row shows how exact and case-ignoring results differ. Conversions are
 * checked against fixed values and against the platform's own conversion. Some buffers get a known
 * content before the call, so that a stray write shows.
 */
#include "Textura_TestSupport.h"

#include "Textura_Functions.h"

#include <platform/chartype.h>
#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace Textura;
using TexturaTest::PinnedLocale;

// Lengths are UTF-16 units, so a surrogate pair counts 2 and an embedded zero counts like other
// units.
int N(std::u16string_view s)
{
    return static_cast<int>(s.size());
}

TEST(Search, CountsAndFindsWindowsAsTheComparisonSeesThem)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    struct Case
    {
        std::u16string_view text, sub;
        // first and last are -1 when nothing is found. In the first row the match at 0 makes the
        // scan go on at 2, where the second match ends the text: count 2, last 2.
        int count, countIC, first, last;
        bool contains, containsIC;
    } cases[] = {
        {u"aaaa", u"aa", 2, 2, 0, 2, true, true}, // non-overlapping: the scan jumps the match
        {u"abcABCabc", u"abc", 2, 3, 0, 6, true, true},
        {u"Stra\u00DFe", u"STRA\u00DFE", 0, 1, -1, -1, false, true},
        {u"Stra\u00DFe", u"Strasse", 0, 0, -1, -1, false, false},  // folding keeps ß apart from ss
        {u"u\u0308ber", u"\u00FCber", 0, 0, -1, -1, false, false}, // windows are counted in units
        {u"x", u"xy", 0, 0, -1, -1, false, false},
        {u"abc", u"", 0, 0, -1, -1, false, false}, // an empty sub is never found
        {u"", u"a", 0, 0, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const char16_t* t = c.text.data();
        const char16_t* s = c.sub.data();
        EXPECT_EQ(c.count, CountOccurrences(t, N(c.text), s, N(c.sub)));
        EXPECT_EQ(c.countIC, CountOccurrencesIC(t, N(c.text), s, N(c.sub)));
        EXPECT_EQ(c.contains, Contains(t, N(c.text), s, N(c.sub)));
        EXPECT_EQ(c.containsIC, ContainsIC(t, N(c.text), s, N(c.sub)));
        // These searches get no NORM_IGNORECASE, so they follow count and contains: the third row
        // expects -1 here although its countIC is 1.
        EXPECT_EQ(c.first, FindFirstEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, t, N(c.text), s, N(c.sub)));
        EXPECT_EQ(c.last, FindLastEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, t, N(c.text), s, N(c.sub)));
    }
    EXPECT_FALSE(Contains(static_cast<const char16_t*>(nullptr), 3, u"a", 1));
    EXPECT_EQ(2, CountOccurrencesIC("aAaA", 4, "aa", 2));
}

TEST(Search, NextAndPrevStartFromAPosition)
{
    const char16_t* text = u"ab ab ab";
    const int n = 8;
    const auto next = [&](int start) {
        return FindNextEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, start, text, n, u"ab", 2);
    };
    const auto prev = [&](int start) {
        return FindPrevEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, start, text, n, u"ab", 2);
    };
    EXPECT_EQ(0, next(0));
    EXPECT_EQ(3, next(1)); // counted from the text's start
    EXPECT_EQ(6, next(4));
    EXPECT_EQ(-1, next(7));
    EXPECT_EQ(-1, next(9)); // start beyond the end
    EXPECT_EQ(0, prev(0));  // only an occurrence at 0 begins at or before 0
    EXPECT_EQ(0, prev(2));
    // The start itself belongs to the range, so 3 finds 3, whereas 2 above falls back to 0.
    EXPECT_EQ(3, prev(3));
    EXPECT_EQ(6, prev(100));
    EXPECT_EQ(-1, FindPrevEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, 0, u"xab", 3, u"ab", 2));

    EXPECT_TRUE(StartsWithEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, u"abc", 3, u"ab", 2));
    EXPECT_FALSE(StartsWithEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT, u"ab", 2, u"abc", 3));
    EXPECT_TRUE(StartsWithEx(LOCALE_USER_DEFAULT, SORT_STRINGSORT | NORM_IGNORECASE, "ABc", 3, "ab", 2));
}

TEST(Search, FirstNonMatchingCharComparesUnitsExactly)
{
    // The result is an index: where the units first differ, or the length of the shorter text when
    // it begins the other.
    EXPECT_EQ(2, FindFirstNonMatchingChar(u"abc", 3, u"abd", 3));
    EXPECT_EQ(2, FindFirstNonMatchingChar(u"abc", 3, u"ab", 2)); // b ends
    EXPECT_EQ(3, FindFirstNonMatchingChar(u"abc", 3, u"abcd", 4));
    EXPECT_EQ(0, FindFirstNonMatchingChar(u"\u00FC", 1, u"u\u0308", 2));
    EXPECT_EQ(0, FindFirstNonMatchingChar("a", 0, "b", 1));
}

TEST(Search, OnlySpaces)
{
    // Without characters nothing contradicts the claim, so null and empty text give true, whatever
    // length comes with the null.
    EXPECT_TRUE(ContainsOnlySpaces(static_cast<const char*>(nullptr), 4));
    EXPECT_TRUE(ContainsOnlySpaces(u"", 0));
    EXPECT_TRUE(ContainsOnlySpaces(u" \t\r\n\u00A0\u3000", 6));
    EXPECT_FALSE(ContainsOnlySpaces(u" x ", 3));
    EXPECT_FALSE(ContainsOnlySpaces("\xA0", 1)); // narrow text: the C locale's spaces only
}

TEST(InPlace, CaseOrderAndWords)
{
    struct Case
    {
        std::u16string_view text;
        void (*change)(char16_t*, int);
        std::u16string_view expected;
    } cases[] = {
        {u"hELLO wORLD", CapWords, u"Hello World"},
        {u"  \u00E4pfel\tund BIRNEN", CapWords, u"  \u00C4pfel\tUnd Birnen"},
        {u"Stra\u00DFe \u1E9E", MakeUpper, u"STRA\u00DFE \u1E9E"}, // one-to-one: ß stays ß
        {u"STRA\u1E9EE \u00C4", MakeLower, u"stra\u00DFe \u00E4"},
        {u"abc\U0001F600", MakeReverse,
         u"\xDE00\xD83D"
         u"cba"}, // units, not characters
    };
    for (const Case& c : cases) {
        // The functions write into their argument, so they get a copy and not the literal behind
        // the view.
        std::u16string text(c.text);
        c.change(text.data(), N(text));
        EXPECT_EQ(c.expected, text);
    }
    char narrow[] = "\xE4pfel";
    MakeUpper(narrow, 5);
    EXPECT_STREQ("\xC4PFEL", narrow); // Windows-1252
    MakeLower(static_cast<char*>(nullptr), 3);
    // The zeros leave a terminator behind the three units that MemSetChar writes.
    char16_t filled[4] = {};
    MemSetChar(filled, u'x', 3);
    EXPECT_EQ(u"xxx", std::u16string(filled));
}

TEST(RawCopy, TerminatorsAndRoom)
{
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    // The room includes the terminator: 4 gives 3 characters and the zero, and the returned 3
    // leaves the zero out.
    EXPECT_EQ(3, StrCopy(dst, 4, "abcdef", 6));
    EXPECT_STREQ("abc", dst);
    EXPECT_EQ(2, StrCopy(dst, "xy", 2));
    EXPECT_STREQ("xy", dst);
    EXPECT_EQ(0, StrCopy(dst, 1, "abc", 3));
    EXPECT_EQ('\0', dst[0]);
    // The pattern is needed again because copying "xy" put a zero into dst[2], the place checked
    // below.
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(2, StrMemCopy(dst, 2, "abc", 3));
    EXPECT_EQ('#', dst[2]); // no terminator
    char16_t overlap[] = u"abcdef";
    // Source and target overlap by three units; a plain forward copy would repeat the first letter
    // and give "aaaaaf".
    StrMemCopy(overlap + 1, overlap, 4);
    EXPECT_EQ(u"aabcdf", std::u16string(overlap));
    EXPECT_EQ(0, StrLen(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(3, StrLen(u"abc"));
}

TEST(CodePages, LengthsAndCopies)
{
    EXPECT_EQ(0, StrLenCP(CP_ACP, static_cast<const char*>(nullptr), 5));
    // g and r take one byte each, ü and ß two each: 2 + 4 = 6. The next line goes the other way,
    // from 6 bytes to 4 units.
    EXPECT_EQ(6, StrLenCP(platform::kCpUtf8, u"gr\u00FC\u00DF", 4));
    EXPECT_EQ(4, StrLenCP(platform::kCpUtf8, "gr\xC3\xBC\xC3\x9F", 6));
    EXPECT_EQ(5, StrLenCP(CP_ACP, u"abcd")); // the terminator counts
    EXPECT_EQ(0, StrLenCP(CP_ACP, ""));

    // With room to spare a multi-byte conversion is whole, not a prefix.
    char bytes[16];
    EXPECT_EQ(6, StrCopyCP(platform::kCpUtf8, bytes, 16, u"gr\u00FC\u00DF", 4));
    EXPECT_STREQ("gr\xC3\xBC\xC3\x9F", bytes);
    // Room 4 keeps 3 bytes, which cuts ü after its first byte: the limit works on units, not on
    // characters.
    EXPECT_EQ(3, StrCopyCP(platform::kCpUtf8, bytes, 4, u"gr\u00FC\u00DF", 4));
    EXPECT_EQ(std::string("gr\xC3"), std::string(bytes)); // room - 1 units kept
    char16_t wide[8];
    EXPECT_EQ(4, StrCopyCP(CP_ACP, wide, "\x80\xE4\x81x", 4)); // 0x81 is kept as U+0081
    EXPECT_EQ(u"\u20AC\u00E4\u0081x", std::u16string(wide));
    // Without a length the terminator is converted and counted as well, hence 3 for two letters.
    EXPECT_EQ(3, StrMemCopyCP(CP_ACP, wide, "ab"));
    EXPECT_EQ(u'\0', wide[2]);
    char narrow[4];
    EXPECT_EQ(2, StrMemCopyCP(CP_ACP, narrow, u"\u0416z", 2));
    EXPECT_EQ('?', narrow[0]); // 1252 has no Ж

    EXPECT_EQ('\xE4', ConvertChar(CP_ACP, u'\u00E4'));
    EXPECT_EQ(u'\u20AC', ConvertChar(CP_ACP, '\x80'));
    // ConvertChar answers an unknown code page with '?', whereas StrCopyCP raises for the same
    // number.
    EXPECT_EQ('?', ConvertChar(4711u, u'a'));

    // Starting at -1 shows that the call writes the value. The failing call must set 0 and not
    // leave the 1252 from before.
    int cp = -1;
    EXPECT_TRUE(GetDefaultAnsiCodePageForLocale(platform::kLcidGermanGermany, cp));
    EXPECT_EQ(1252, cp);
    EXPECT_FALSE(GetDefaultAnsiCodePageForLocale(0x7FFF, cp));
    EXPECT_EQ(0, cp);
}

// ASCII text converts in every code page as the platform converts it, byte for
// character, whole or cut by the room, and a text with one byte or unit beyond ASCII
// still goes the platform's way.
TEST(CodePages, AsciiConvertsAsThePlatformDoes)
{
    // The inputs put the first byte beyond ASCII at the start, after three characters and after
    // eight. An explicit length keeps the embedded zero, and the last literal is split because the
    // c after \xA9 would be read as a further hex digit.
    const std::string texts[] = {"",
                                 "session-7f3a",
                                 std::string("a\0b", 3),
                                 "\x7F~",
                                 "caf\xC3\xA9",
                                 "abc\x80",
                                 "abcdefgh\xC3\xA9ij",
                                 "\xC3\xA9"
                                 "cdefghij"};
    for (const unsigned cp :
         {platform::kCpUtf8, platform::kCp1252, platform::kCpLatin1, platform::kCpAscii, platform::kCp850}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(cp) + " '" + text + "'");
            const std::u16string expected = platform::Decode(cp, text);
            char16_t wide[16] = {};
            const int n = static_cast<int>(text.size());
            ASSERT_EQ(N(expected), StrMemCopyCP(cp, wide, text.data(), n));
            EXPECT_EQ(expected, std::u16string(wide, expected.size()));
            char16_t cut[8] = {};
            const int kept = StrCopyCP(cp, cut, 4, text.data(), n);
            EXPECT_EQ(expected.substr(0, 3), std::u16string(cut, static_cast<std::size_t>(kept)));
            // The way back is compared with the platform's encoding and not with text, since bytes
            // a code page cannot decode need not return.
            const std::string back = platform::Encode(cp, expected);
            char narrow[16] = {};
            ASSERT_EQ(static_cast<int>(back.size()), StrMemCopyCP(cp, narrow, expected.data(), N(expected)));
            EXPECT_EQ(back, std::string(narrow, back.size()));
        }
    }
}

TEST(CodePages, BadArgumentsRaise)
{
    // The expected message includes the position, so 97 and 110 tell the narrow overload from the
    // wide one.
    EXPECT_EQ(TexturaTest::AssertionText("n >= 0", "textura_functions2", 97),
              TexturaTest::RaisedText([] { StrLenCP(CP_ACP, "abc", -1); }));
    EXPECT_EQ(TexturaTest::AssertionText("n >= 0", "textura_functions2", 110),
              TexturaTest::RaisedText([] { StrLenCP(CP_ACP, u"abc", -1); }));
    // An unknown code page is system error 87, raised before anything is written.
    char16_t untouched[4] = u"xyz";
    EXPECT_EQ(87, TexturaTest::RaisedCode([&] { StrCopyCP(4711u, untouched, "abc", 3); }));
    EXPECT_EQ(u"xyz", std::u16string(untouched));
}

TEST(CharClasses, FixedTables)
{
    // Classes may overlap: the tab is both space and control, whereas U+200B is control alone.
    struct Case
    {
        char16_t c;
        bool space, punct, cntrl;
    } wide[] = {
        {u' ', true, false, false},      {u'\t', true, false, true},       {u'\v', true, false, true},
        {u'a', false, false, false},     {u'!', false, true, false},       {u'~', false, true, false},
        {u'\u00A0', true, false, false}, {u'\u3000', true, false, false},  {u'\u2028', true, false, false},
        {u'\u00BF', false, true, false}, {u'\u20AC', false, true, false},  {u'\u0085', true, false, true},
        {u'\u200B', false, false, true}, {u'\u00FC', false, false, false},
    };
    for (const Case& c : wide) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(c.space, IsSpace(c.c));
        EXPECT_EQ(c.punct, IsPunct(c.c));
        EXPECT_EQ(c.cntrl, IsCntrl(c.c));
        EXPECT_EQ(c.space || c.punct, IsSpaceOrPunct(c.c));
        if (c.c < 0x80) { // ASCII: the narrow tables agree
            EXPECT_EQ(c.space, IsSpace(static_cast<char>(c.c)));
            EXPECT_EQ(c.punct, IsPunct(static_cast<char>(c.c)));
            EXPECT_EQ(c.cntrl, IsCntrl(static_cast<char>(c.c)));
        }
    }
    // Narrow bytes from 0x80 on are nothing in the C locale.
    for (int b = 0x80; b < 0x100; ++b) {
        // Where char is signed these values arrive as -128 to -1, so the functions cannot use them
        // unconverted as a table index.
        EXPECT_FALSE(IsSpace(static_cast<char>(b)));
        EXPECT_FALSE(IsPunct(static_cast<char>(b)));
        EXPECT_FALSE(IsCntrl(static_cast<char>(b)));
    }
    // The whole mask is compared, so an extra class bit fails too. The narrow overload takes a
    // locale as well, because the meaning of a byte beyond ASCII depends on the code page.
    EXPECT_EQ(platform::C1_UPPER | platform::C1_ALPHA | platform::C1_DEFINED, GetCharType(u'\u00C4'));
    EXPECT_EQ(platform::C1_UPPER | platform::C1_ALPHA | platform::C1_DEFINED,
              GetCharType(platform::kLcidGermanGermany, '\xC4'));
}

} // namespace
