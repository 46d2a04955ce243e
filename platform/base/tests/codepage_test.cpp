/*
 * Checks conversion between byte code pages and UTF-16 in two ways: against fixed expected values,
 * and by encoding a decoded result again. Two published tables feed one parameterized suite, which
 * runs them under their numbers and under the kCpAcp and kCpOemCp aliases. The other tests cover
 * further code pages, short output buffers, malformed UTF-8, lone surrogates and UTF-16 byte
 * order. Where a test looks at the defaulted flag, it first sets the flag to the opposite of what
 * it expects, so a call that leaves it untouched is noticed.
 */
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace platform;

constexpr char16_t kUndefined = 0;

// Bytes 0x80-0xFF as the published mapping tables give them (unicode.org's
// CP1252.TXT and CP850.TXT); kUndefined where the table has no character.
constexpr char16_t kPublished1252[128] = {
    0x20AC, kUndefined, 0x201A, 0x0192,     0x201E, 0x2026,     0x2020,     0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039,     0x0152, kUndefined, 0x017D, kUndefined, kUndefined, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022,     0x2013, 0x2014,     0x02DC, 0x2122,     0x0161,     0x203A, 0x0153, kUndefined,
    0x017E, 0x0178,     0x00A0, 0x00A1,     0x00A2, 0x00A3,     0x00A4,     0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9,     0x00AA, 0x00AB,     0x00AC, 0x00AD,     0x00AE,     0x00AF, 0x00B0, 0x00B1,
    0x00B2, 0x00B3,     0x00B4, 0x00B5,     0x00B6, 0x00B7,     0x00B8,     0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD,     0x00BE, 0x00BF,     0x00C0, 0x00C1,     0x00C2,     0x00C3, 0x00C4, 0x00C5,
    0x00C6, 0x00C7,     0x00C8, 0x00C9,     0x00CA, 0x00CB,     0x00CC,     0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1,     0x00D2, 0x00D3,     0x00D4, 0x00D5,     0x00D6,     0x00D7, 0x00D8, 0x00D9,
    0x00DA, 0x00DB,     0x00DC, 0x00DD,     0x00DE, 0x00DF,     0x00E0,     0x00E1, 0x00E2, 0x00E3,
    0x00E4, 0x00E5,     0x00E6, 0x00E7,     0x00E8, 0x00E9,     0x00EA,     0x00EB, 0x00EC, 0x00ED,
    0x00EE, 0x00EF,     0x00F0, 0x00F1,     0x00F2, 0x00F3,     0x00F4,     0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9,     0x00FA, 0x00FB,     0x00FC, 0x00FD,     0x00FE,     0x00FF,
};
constexpr char16_t kPublished850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// published must point at 128 entries, entry 0 standing for byte 0x80, and must outlive the suite
// because only the pointer is kept.
struct SingleByteCase
{
    std::uint32_t codePage;
    const char16_t* published;
};

class SingleByteCodePage : public ::testing::TestWithParam<SingleByteCase>
{};

TEST_P(SingleByteCodePage, AllBytesRoundTripAndAgreeWithThePublishedTable)
{
    const auto& param = GetParam();
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        char16_t wide = 0;
        ASSERT_EQ(1u, DecodeText(param.codePage, &byte, 1, &wide, 1));
        // Bytes below 0x80 are ASCII in both code pages and need no table. Byte 0x9F reads entry
        // 31, which is U+0178 in the 1252 table.
        char16_t expected = b < 0x80 ? char16_t(b) : param.published[b - 0x80];
        // Byte 0 also arrives here, since its expected value equals kUndefined; the check still
        // holds because the branch compares with the byte's own value. In 1252, byte 0x81 has no
        // character and must decode to U+0081.
        if (expected == kUndefined)
            EXPECT_EQ(char16_t(b), wide) << "undefined byte " << b << " maps to the C1 control of its value";
        else
            EXPECT_EQ(expected, wide) << "byte " << b;
        char back = 0;
        bool defaulted = true;
        // Undefined bytes take this way back too: their C1 control must return to the same byte
        // without counting as defaulted.
        ASSERT_EQ(1u, EncodeText(param.codePage, &wide, 1, &back, 1, &defaulted));
        EXPECT_EQ(byte, back) << "byte " << b;
        EXPECT_FALSE(defaulted);
    }
}

TEST_P(SingleByteCodePage, UnmappableCharactersBecomeQuestionMarks)
{
    // Five UTF-16 units but four characters: the surrogate pair of U+1F600 must give one question
    // mark, not two.
    const std::u16string text = u"a\u4E2D\U0001F600b";
    bool defaulted = false;
    EXPECT_EQ("a??b", Encode(GetParam().codePage, text, &defaulted));
    EXPECT_TRUE(defaulted);
}

INSTANTIATE_TEST_SUITE_P(Tables, SingleByteCodePage,
                         ::testing::Values(SingleByteCase{1252, kPublished1252},
                                           SingleByteCase{850, kPublished850},
                                           SingleByteCase{kCpAcp, kPublished1252},
                                           SingleByteCase{kCpOemCp, kPublished850}));

TEST(CodePage, UnknownCodePageIsTheOnlyError)
{
    // Cleared first so that the 87 below can only come from the failing call.
    SetLastError(0);
    // No room is offered, yet the result is kUnknownCodePage and not a count, so a call that only
    // measures must test for it as well.
    EXPECT_EQ(kUnknownCodePage, DecodeText(4242, "a", 1, nullptr, 0));
    EXPECT_EQ(87u, GetLastError());
    EXPECT_EQ(kUnknownCodePage, EncodeText(4242, u"a", 1, nullptr, 0));
    EXPECT_FALSE(IsValidCodePage(4242));
    // Decode has no error result: an unknown code page looks like empty input, and only
    // IsValidCodePage or the last error tells them apart.
    EXPECT_TRUE(Decode(4242, "abc").empty());
}

TEST(CodePage, IconvServesOtherCodePages)
{
    ASSERT_TRUE(IsValidCodePage(1250));
    // The literal is split because a hex escape swallows the hex digits that follow it; \xF3d
    // would be read as one escape.
    EXPECT_EQ(u"\u0141\u00F3d\u017A", Decode(1250, "\xA3\xF3"
                                                   "d\x9F")); // "Łódź"
    EXPECT_EQ("\xA3\xF3"
              "d\x9F",
              Encode(1250, u"\u0141\u00F3d\u017A"));
    bool defaulted = false;
    EXPECT_EQ("a?", Encode(1250, u"a\u4E2D", &defaulted));
    EXPECT_TRUE(defaulted);
    EXPECT_EQ(u"\u0411", Decode(20866, "\xE2")); // KOI8-R
}

TEST(CodePage, SizedConversionsCountEverythingAndWriteWhatFits)
{
    // The x marks show which units were written. With room for 2, the call returns 5, stores h and
    // e, and must leave out[2] alone, so no terminator is added either.
    char16_t out[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(5u, DecodeText(1252, "hello", 5, out, 2));
    EXPECT_EQ(u'h', out[0]);
    EXPECT_EQ(u'e', out[1]);
    EXPECT_EQ(u'x', out[2]);
    // A null source counts as no text even though the length says 5.
    EXPECT_EQ(0u, DecodeText(1252, nullptr, 5, nullptr, 0));
}

// UTF-8 decoding: one U+FFFD per maximal subpart (Unicode 15, section 3.9, table 3-8).
TEST(Utf8, MalformedSequencesFollowTheMaximalSubpartRule)
{
    // In the first case F1 80 80, E1 80 and C2 are beginnings cut short, so they give one U+FFFD
    // apiece, while the later stray 80 and BF are replaced singly. E0 80 AF gives three because 80
    // may not follow E0. The last case passes its length, as the literal would otherwise end at
    // the zero.
    struct Case
    {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}, // the standard's own example
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF0\x9F\x98", u"\uFFFD"},                       // truncated at the end
        {"\xE2\x82", u"\uFFFD"},
        {"\xFF", u"\uFFFD"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, FromUtf8(c.bytes)) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8, RoundTripsEveryScalarValueAndReplacesLoneSurrogates)
{
    std::u16string all;
    // Goes one by one through the one and two byte forms, then in steps of 97 through the longer
    // ones to keep the run short.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
        // Surrogates are not scalar values; alone they would come back as U+FFFD and break the
        // comparison.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c >= 0x10000) {
            // Splits the 20 bits above 0x10000 in two halves: U+1F600 leaves 0xF600, giving 0xD83D
            // and 0xDE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            all.push_back(static_cast<char16_t>(c));
        }
    }
    EXPECT_EQ(all, FromUtf8(ToUtf8(all)));
    EXPECT_EQ("\xF0\x90\x80\x80", ToUtf8(u"\U00010000"));

    bool defaulted = false;
    // A lone surrogate has no UTF-8 form, so it becomes EF BF BD, the encoded U+FFFD, and counts
    // as defaulted.
    EXPECT_EQ("a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD",
              Encode(kCpUtf8,
                     u"a\xD800"
                     u"b\xDC00",
                     &defaulted));
    EXPECT_TRUE(defaulted);
}

TEST(Utf16, CodeUnitOrderPutsReplacementCharacterAfterSupplementaryCharacters)
{
    // U+10000 is stored as D800 DC00, so its first unit is below FFFD although its code point is
    // higher.
    std::u16string fffd = u"\uFFFD", supplementary = u"\U00010000";
    EXPECT_GT(Utf16Compare(fffd.data(), fffd.size(), supplementary.data(), supplementary.size()), 0);
    EXPECT_LT(Utf16Compare(u"ab", 2, u"abc", 3), 0);
    EXPECT_EQ(0, Utf16Compare(u"ab", 2, u"ab", 2));
    EXPECT_EQ(3u, Utf16Length(u"abc"));
    EXPECT_EQ(0u, Utf16Length(nullptr));
}

TEST(Utf16, ByteCodePagesAreLittleAndBigEndian)
{
    // The length is given because the expected bytes contain zeros.
    EXPECT_EQ(std::string("\x00\xD8\x00\xDC", 4), Encode(kCpUtf16LE, u"\U00010000"));
    EXPECT_EQ(std::string("\xD8\x00\xDC\x00", 4), Encode(kCpUtf16BE, u"\U00010000"));
    // Three bytes make one whole unit and a leftover byte, which turns into U+FFFD instead of
    // being dropped.
    EXPECT_EQ(u"a\uFFFD", Decode(kCpUtf16LE, std::string("a\0b", 3)));
}

TEST(Utf8, RandomBytesNeverFailAndReencodeToValidUtf8)
{
    // The fixed seed gives the same byte strings on each run, so a failure can be repeated.
    // Lengths run from 0 to 23.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 24, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        std::u16string wide = FromUtf8(bytes);
        bool defaulted = true;
        std::string again = Encode(kCpUtf8, wide, &defaulted);
        // Bad bytes have already become U+FFFD in wide, and that is an ordinary character to the
        // encoder, so nothing is defaulted here.
        EXPECT_FALSE(defaulted);
        EXPECT_EQ(wide, FromUtf8(again));
    }
}

} // namespace
