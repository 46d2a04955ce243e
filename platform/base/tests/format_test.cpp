/*
 * Compares the formatter with glibc's snprintf for numbers, and with literal results for text,
 * characters, pointers and faulty calls. Numbers go through a table of cases, then through the
 * integer flag, width and precision combinations, then through seeded random doubles. Format takes
 * its arguments directly and returns a string, while FormatTo reads them from a PackedFormatArgs
 * object and writes into a buffer of limited room. The FormatTo tests therefore look at cutting,
 * the reported length and buffers that overlap their own input.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <variant>
#include <vector>

namespace {

using platform::Format;

// What glibc's snprintf gives for a format and one argument of the C type the
// format names; our formatter must agree for numbers.
template <class T>
std::string Glibc(const char* cFormat, T value)
{
    // Large enough for the longest table case: 1e300 with %f needs 301 digits, the point and 6
    // decimals, 308 characters in all.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, cFormat, value);
    return buffer;
}

struct NumberCase
{
    const char* format;  // our format (length modifiers optional)
    // Differs from format where snprintf would misread the argument: %I64d is paired with %lld,
    // and %Lf with %f because the value is a double.
    const char* cFormat; // the same for snprintf with the argument's C type
    // The literal's type selects the alternative, and with it the width of the result: -1 prints
    // as 8 hex digits with %x, -1LL as 16 with %llx.
    std::variant<int, long long, unsigned, unsigned long long, double> value;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// NumberCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.format;
}

class FormatAgreesWithGlibc : public ::testing::TestWithParam<NumberCase>
{};

TEST_P(FormatAgreesWithGlibc, ForNarrowAndWideText)
{
    const NumberCase& c = GetParam();
    std::string expected, ours;
    // The generic lambda is compiled once per alternative, so both formatters receive the value in
    // its real type and not as a variant.
    std::visit(
        [&](auto v) {
            expected = Glibc(c.cFormat, v);
            ours = Format(c.format, v);
            // Widens char by char, which is right only for ASCII; a format added to the table must
            // keep to that.
            std::u16string wideFormat(c.format, c.format + std::strlen(c.format));
            std::u16string wide = Format(wideFormat.c_str(), v);
            EXPECT_EQ(std::u16string(expected.begin(), expected.end()), wide) << c.format;
        },
        c.value);
    EXPECT_EQ(expected, ours) << c.format;
}

// Cases are named by index because GoogleTest allows no characters such as % or # in a parameter
// name.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatAgreesWithGlibc,
    ::testing::Values(
        NumberCase{"%d", "%d", 0}, NumberCase{"%d", "%d", -42}, NumberCase{"%d", "%d", INT_MIN},
        NumberCase{"%i", "%i", INT_MAX}, NumberCase{"%5d", "%5d", 42}, NumberCase{"%-5d|", "%-5d|", 42},
        NumberCase{"%05d", "%05d", -42}, NumberCase{"%+d", "%+d", 42}, NumberCase{"% d", "% d", 42},
        NumberCase{"%.3d", "%.3d", 7}, NumberCase{"%.0d", "%.0d", 0}, NumberCase{"%8.3d", "%8.3d", -7},
        NumberCase{"%u", "%u", 4000000000u}, NumberCase{"%x", "%x", 255}, NumberCase{"%X", "%X", 0xBEEF},
        NumberCase{"%#x", "%#x", 255}, NumberCase{"%#X", "%#X", 0}, NumberCase{"%08x", "%08x", 0xAB},
        NumberCase{"%#010x", "%#010x", 0xAB}, NumberCase{"%o", "%o", 8}, NumberCase{"%#o", "%#o", 8},
        NumberCase{"%#o", "%#o", 0}, NumberCase{"%x", "%x", -1}, NumberCase{"%u", "%u", -1},
        NumberCase{"%lld", "%lld", LLONG_MIN}, NumberCase{"%I64d", "%lld", LLONG_MAX},
        NumberCase{"%I64u", "%llu", ULLONG_MAX}, NumberCase{"%llx", "%llx", -1LL},
        NumberCase{"%ld", "%lld", 1234567890123LL}, NumberCase{"%hd", "%d", 77},
        NumberCase{"%f", "%f", 3.14159}, NumberCase{"%.2f", "%.2f", 0.995},
        NumberCase{"%10.4f", "%10.4f", -3.5}, NumberCase{"%-10.1f|", "%-10.1f|", 2.25},
        NumberCase{"%+.0f", "%+.0f", 2.5}, NumberCase{"%e", "%e", 12345.678}, NumberCase{"%E", "%E", 1e-300},
        NumberCase{"%g", "%g", 0.0001}, NumberCase{"%G", "%G", 1e20}, NumberCase{"%#g", "%#g", 1.0},
        NumberCase{"%.10g", "%.10g", 1.0 / 3}, NumberCase{"%f", "%f", 1e300}, NumberCase{"%Lf", "%f", 1.5},
        NumberCase{"%a", "%a", 1.0}, NumberCase{"%f", "%f", std::nan("")}, NumberCase{"%f", "%f", -INFINITY},
        NumberCase{"%010.3f", "%010.3f", -1.5}, NumberCase{"100%% %d", "100%% %d", 5}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return "case" + std::to_string(info.index); });

// The integer conversions are written without snprintf: every combination of flags,
// width and precision, over values at the edges of each size, agrees with glibc.
TEST(Format, IntegerConversionsAgreeWithGlibcForEveryFlagWidthAndPrecision)
{
    // Includes flags that compete: a minus sign overrides 0, and a plus sign overrides the space.
    const char* const flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+ ", "-+#0 "};
    const char* const widths[] = {"", "1", "5", "12", "25"};
    // A bare point means precision 0, which differs from no precision at all: zero printed with
    // %.d has no digits.
    const char* const precisions[] = {"", ".", ".0", ".1", ".4", ".15"};
    const long long values[] = {0,   1,    -1,     7,       -7,      42,        255,
                                256, 4095, -65536, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
    int checked = 0;
    for (const char* flags : flagSets)
        for (const char* width : widths)
            for (const char* precision : precisions)
                for (char conv : {'d', 'i', 'u', 'o', 'x', 'X'})
                    for (long long value : values) {
                        // The brackets make padding visible at both ends. Flag -, width 5 and
                        // precision .1 give [%-5.1lld] for the first comparison and [%-5.1d] for
                        // the second.
                        const std::string spec = std::string("[%") + flags + width + precision;
                        char expected[128];
                        std::snprintf(expected, sizeof expected, (spec + "ll" + conv + "]").c_str(), value);
                        ASSERT_EQ(expected, Format((spec + "ll" + conv + "]").c_str(), value))
                            << spec << conv;
                        // The plain conversion reads an int, so values outside its range are
                        // compared only in the ll form above.
                        if (value >= INT_MIN && value <= INT_MAX) {
                            std::snprintf(expected, sizeof expected, (spec + conv + "]").c_str(),
                                          static_cast<int>(value));
                            ASSERT_EQ(expected, Format((spec + conv + "]").c_str(), static_cast<int>(value)))
                                << spec << conv;
                        }
                        ++checked;
                    }
    // 32760 combinations. The product has to be changed along with the lists, and it shows when a
    // loop has been cut short.
    EXPECT_EQ(13 * 5 * 6 * 6 * 14, checked);
}

// Fixed notation of finite values is written without snprintf: random values of
// every magnitude, halfway cases included, agree with glibc at every precision.
TEST(Format, FixedNotationAgreesWithGlibc)
{
    std::mt19937_64 random(1998);
    // 0.5, 1.5 and 2.5 are exact halves, so %.0f rounds them to the even digit: 0, 2 and 2. -2.675
    // is stored slightly nearer to zero, so %.2f gives -2.67.
    std::vector<double> values = {0.0,   -0.0, 0.5,         1.5,  2.5,   0.125,
                                  0.995, 1e-7, 123456789.0, 1e22, 1e300, -2.675};
    for (int i = 0; i < 3000; ++i) {
        double v;
        // Random bits taken as a double spread over the whole exponent range, which random decimal
        // numbers would not.
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        // Drops NaN and infinity, and bounds the length of the random values' output. The longest
        // text is then 1e300 with %.17f, 319 characters, which fits the buffer below.
        if (std::isfinite(v) && std::fabs(v) < 1e40)
            values.push_back(v);
        // Gives -1000 to 1000 in steps of 0.001, where rounding to two decimals often lies close
        // to halfway. The cast to a signed type must come before the subtraction, or small values
        // would wrap around.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1000);
    }
    for (double v : values)
        for (const char* spec : {"%f", "%.0f", "%.1f", "%.2f", "%.3f", "%.17f", "%12.4f", "%-12.2f|", "%F"}) {
            char expected[512];
            std::snprintf(expected, sizeof expected, spec, v);
            ASSERT_EQ(expected, Format(spec, v)) << spec << " " << v;
        }
}

TEST(Format, StarWidthAndPrecisionTakeArguments)
{
    EXPECT_EQ("   42", Format("%*d", 5, 42));
    // A negative width argument means left alignment in the same width, here 5.
    EXPECT_EQ("42   |", Format("%*d|", -5, 42));
    EXPECT_EQ("3.14", Format("%.*f", 2, 3.14159));
    EXPECT_EQ("ab", Format("%.*s", 2, "abcdef"));
}

TEST(Format, StringsFollowTheWidthConventionsAndConvert)
{
    // Narrow format: %s narrow, %S wide; the argument's type is converted either way.
    EXPECT_EQ("a=x b=\xE4", Format("a=%s b=%S", "x", u"\u00E4"));
    EXPECT_EQ("\x80?", Format("%S", u"\u20AC\u4E2D")); // 1252 holds the euro sign, not the ideograph
    // Wide format: %s wide, %S narrow (narrow text is Windows-1252).
    EXPECT_EQ(u"a=\u00E4 b=\u20AC", Format(u"a=%s b=%S", u"\u00E4", "\x80"));
    EXPECT_EQ(u"x|y", Format(u"%hs|%ls", "x", u"y"));
    EXPECT_EQ("x|y", Format("%hs|%ws", "x", u"y"));
    EXPECT_EQ("[  abc]", Format("[%5s]", "abc"));
    EXPECT_EQ("[abc  ]", Format("[%-5s]", std::string("abc")));
    EXPECT_EQ("[ab]", Format("[%.2s]", std::string_view("abcdef")));
    // The text's length comes from the std::string, so a zero inside it does not end the output.
    EXPECT_EQ(std::string("a\0b", 3), Format("%s", std::string("a\0b", 3)));
}

TEST(Format, NullStringsPrintNull)
{
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
    EXPECT_EQ("(null)|(null)|(null)", Format("%s|%S|%s", narrow, wide, nullptr));
    EXPECT_EQ(u"(null)", Format(u"%s", wide));
    // The precision cuts the replacement text like any other string.
    EXPECT_EQ("(nu", Format("%.3s", narrow));
}

TEST(Format, CharactersOfBothWidths)
{
    EXPECT_EQ("a\xE4?", Format("%c%C%C", 'a', u'\u00E4', u'\u4E2D'));
    EXPECT_EQ(u"a\u00E4", Format(u"%c%C", u'a', '\xE4'));
    EXPECT_EQ("A", Format("%c", 65));
    // In a wide format an integer is taken as a UTF-16 unit; with h, as on the next line, it is a
    // 1252 byte. Both lines reach the euro sign.
    EXPECT_EQ(u"\u20AC", Format(u"%c", 0x20AC));
    EXPECT_EQ(u"\u20AC", Format(u"%hc", 0x80)); // a narrow value, decoded as 1252
    EXPECT_EQ("  x", Format("%3c", 'x'));
}

TEST(Format, IntegersTakeTheirOwnWidth)
{
    EXPECT_EQ("ffffffffffffffff", Format("%x", -1LL)); // no "ll" needed
    // Narrower types are promoted to int as through C varargs; h and hh cut as printf does.
    EXPECT_EQ("ffffffff", Format("%x", static_cast<short>(-1)));
    EXPECT_EQ("ffff", Format("%hx", -1));
    EXPECT_EQ("ff", Format("%hhx", static_cast<signed char>(-1)));
    // 65535 cut to 16 bits is FFFF, which read as signed is -1.
    EXPECT_EQ("-1", Format("%hd", 65535));
    // The conversion decides the sign, not the argument's type: the same 32 bits are read as
    // signed.
    EXPECT_EQ("-1", Format("%d", 0xFFFFFFFFu));
    // Promotion to int keeps the value, so an unsigned char of 255 does not turn into -1.
    EXPECT_EQ("255", Format("%d", static_cast<unsigned char>(255)));
    EXPECT_EQ("1 0", Format("%d %d", true, false));
    enum class Color
    {
        Red = 3
    };
    EXPECT_EQ("3", Format("%d", Color::Red));
    EXPECT_EQ("-9223372036854775808", Format("%I64d", LLONG_MIN));
}

TEST(Format, PointersPrintSixteenHexDigits)
{
    int x = 0;
    std::string text = Format("%p", &x);
    EXPECT_EQ(16u, text.size());
    // Pins the form exactly: upper case, padded with zeros, no 0x prefix.
    EXPECT_EQ(text, Format("%016llX", reinterpret_cast<unsigned long long>(&x)));
    EXPECT_EQ("0000000000000000", Format("%p", nullptr));
}

TEST(Format, MismatchesAreAssertionsNotUndefinedBehaviour)
{
    EXPECT_THROW(Format("%d", "text"), std::logic_error);
    EXPECT_THROW(Format("%s", 42), std::logic_error);
    // An integer is not converted for a floating conversion; the caller has to pass a double.
    EXPECT_THROW(Format("%f", 42), std::logic_error);
    // Too few arguments throw, whereas surplus ones are ignored, as OddFormatsAreHarmless shows.
    EXPECT_THROW(Format("%d %d", 1), std::logic_error);
    EXPECT_THROW(Format("%c", 1.5), std::logic_error);
    int n = 0;
    // %n is refused even though the argument has the type that C asks for.
    EXPECT_THROW(Format("%n", &n), std::logic_error);
    try {
        Format("%d", "text");
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("ASSERTION FAILED:\r\n\r\n"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("FILE=platform_format"), std::string::npos);
    }
}

TEST(Format, OddFormatsAreHarmless)
{
    // The cast is needed to choose the narrow overload, since a bare nullptr has no character
    // type.
    EXPECT_EQ("", Format(static_cast<const char*>(nullptr), 1));
    EXPECT_EQ("50%", Format("50%"));
    // An unknown conversion is copied out as it stands and uses no argument.
    EXPECT_EQ("%y", Format("%y"));
    EXPECT_EQ("1", Format("%d", 1, 2, 3)); // extra arguments are ignored
}

TEST(FormatTo, CutsAtTheRoomAndReportsTheWholeLength)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The same pack serves four calls, so formatting must not use it up. The pack has to stay
    // alive as long as args() is in use.
    platform::PackedFormatArgs<const char*> args("abcdef");
    // The room includes the terminator: 4 units hold abc and the zero, while the result is still
    // the full length 6.
    EXPECT_EQ(6u, platform::FormatTo(buffer, 4, "%s", args.args()));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(6u, platform::FormatTo(buffer, 1, "%s", args.args()));
    EXPECT_EQ('\0', buffer[0]);
    // The call before left a zero here; the mark is set again to show that room 0 writes nothing,
    // not even a terminator.
    buffer[0] = 'x';
    EXPECT_EQ(6u, platform::FormatTo(buffer, 0, "%s", args.args()));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(6u, platform::FormatTo(static_cast<char*>(nullptr), 0, "%s", args.args()));

    char16_t wide[3];
    platform::PackedFormatArgs<int> n(12345);
    // Room is counted in char16_t units, not bytes, so 3 hold two digits and the terminator.
    EXPECT_EQ(5u, platform::FormatTo(wide, 3, u"%d", n.args()));
    EXPECT_EQ(u"12", std::u16string(wide));
}

// The text is written into the buffer as it is made, except where the format or a
// text argument lies in the buffer itself.
TEST(FormatTo, ABufferThatHoldsAnArgumentOrTheFormatIsWrittenAfterwards)
{
    char buffer[32] = "abc";
    // Both arguments point into the output. Written directly, the first %s and the dash would
    // replace the zero after abc, and the second would no longer read bc.
    platform::PackedFormatArgs<const char*, const char*> args(buffer, buffer + 1);
    EXPECT_EQ(6u, platform::FormatTo(buffer, sizeof buffer, "%s-%s", args.args()));
    EXPECT_STREQ("abc-bc", buffer);
    // Now the format itself is in the buffer: writing the digits of 42 would overwrite the >
    // before it was read.
    std::strcpy(buffer, "<%d>");
    platform::PackedFormatArgs<int> n(42);
    EXPECT_EQ(4u, platform::FormatTo(buffer, sizeof buffer, buffer, n.args()));
    EXPECT_STREQ("<42>", buffer);
}

TEST(Format, HugeWidthsAreCapped)
{
    std::string text = Format("%999999999d", 1);
    // The width asks for nearly a thousand million characters, and the result may hold 1048577 at
    // most. The padding is what gets shortened, as the digit must still be at the end.
    EXPECT_LE(text.size(), (1u << 20) + 1);
    EXPECT_EQ('1', text.back());
}

} // namespace
