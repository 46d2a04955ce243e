/*
 * Checks how numbers and booleans are read from narrow and wide text. A table row gives a text, a
 * variable type and a radix; RunNumberCases opens the text over each core kind, Run picks the
 * matching read call, and Parse turns the outcome into a string. What is left in the stream is
 * then read as well, so each row also fixes where the reader stopped. Further tests compare random
 * integers and exact decimals with the standard library.
 */
#include "Streams_TestSupport.h"
#include "Streams_TextCases.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::CoreKind;
using StreamsTest::Narrow;
using StreamsTest::T;
using StreamsTest::TextSource;

// Selects the type of the variable, and with it the overload of ReadNumber, or ReadBool. The range
// check and the wrapping of negative input depend on that type, so the same digits can succeed for
// one kind and fail for another: 32768 fails as Short but fits UShort.
enum class Kind
{
    Short,
    UShort,
    Int,
    UInt,
    Int64,
    UInt64,
    ULong,
    Float,
    Double,
    Bool,
};

// One row of the table. The radix reaches only the integer kinds; for Float, Double and Bool it is
// ignored and stands as 0.
struct NumberCase
{
    Kind kind;
    int radix;
    // Plain ASCII, widened by T when the case runs with char16_t.
    const char* text;
    const char* result; // "false": the read fails
    // The text still unread after the call, on success and on failure alike.
    const char* rest;
};

template <class V>
std::string Shown(V v)
{
    // to_chars without a precision gives the shortest text that reads back as the same value.
    // Comparing strings is therefore as strict as comparing values, and it also tells -0 from 0,
    // which == would not.
    if constexpr (std::is_floating_point_v<V>) {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return std::string(text, end);
    } else if constexpr (std::is_same_v<V, bool>) {
        return v ? "true" : "false";
    } else {
        return std::to_string(v);
    }
}

// Reads one value; on false checks that the variable kept its value.
template <class V, class c, class Read>
std::string Parse(TextReadStreamT<c>& s, Read read)
{
    // A start value that no failing row contains, so a reader that stored a partial result before
    // failing is noticed.
    V value = static_cast<V>(77);
    if (!read(s, value))
        return value == static_cast<V>(77) ? "false" : "false, but the variable changed";
    return Shown(value);
}

// Runs one row on s and leaves the stream where the read stopped, because the caller goes on to
// read the rest. The lambdas are generic, so v has the type named in Parse and overload resolution
// picks the reader.
template <class c>
std::string Run(const NumberCase& k, TextReadStreamT<c>& s)
{
    const int radix = k.radix;
    switch (k.kind) {
    case Kind::Short:
        return Parse<short>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::UShort:
        return Parse<unsigned short>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::Int:
        return Parse<int>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::UInt:
        return Parse<unsigned int>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::Int64:
        return Parse<long long>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::UInt64:
        return Parse<unsigned long long>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::ULong:
        return Parse<unsigned long>(s, [&](auto& r, auto& v) { return r.ReadNumber(v, radix); });
    case Kind::Float:
        return Parse<float>(s, [&](auto& r, auto& v) { return r.ReadNumber(v); });
    case Kind::Double:
        return Parse<double>(s, [&](auto& r, auto& v) { return r.ReadNumber(v); });
    case Kind::Bool: {
        // Parse is not used here: its start value 77 would just become true. A failed read and a
        // read of false both answer "false", and the rest column separates them: "F" leaves
        // nothing, while "  yes" leaves "yes".
        bool value = false;
        const bool ok = s.ReadBool(value);
        return ok ? Shown(value) : "false";
    }
    }
    return "?";
}

// Radix 0 lets the text choose: 0x means 16, 0 before an octal digit means 8, and 36rZz is 35 * 36
// + 35 = 1295. With a radix given no prefix is recognised, so 0x1F in radix 16 reads 0 and stops
// at x. A failed read still takes leading spaces and one minus sign but gives the digits back:
// 99999999999 stays whole for Int. Unsigned kinds wrap a negative number, so -1 as UShort is 65536
// - 1 = 65535. The ULong rows expect an unsigned long of 32 bits.
const NumberCase kNumberCases[] = {
    {Kind::Int, 0, "42", "42", ""},
    {Kind::Int, 0, "  -42", "-42", ""},
    {Kind::Int, 0, "- 42", "-42", ""},
    {Kind::Int, 0, "--5", "false", "-5"},
    {Kind::Int, 0, "+42", "false", "+42"},
    {Kind::Int, 0, "0x1F", "31", ""},
    {Kind::Int, 0, "0x1f", "31", ""},
    {Kind::Int, 0, "-0x10", "-16", ""},
    {Kind::Int, 0, "0X1F", "0", "X1F"},
    {Kind::Int, 0, "017", "15", ""},
    {Kind::Int, 0, "019", "1", "9"},
    {Kind::Int, 0, "08", "8", ""},
    {Kind::Int, 0, "0", "0", ""},
    {Kind::Int, 0, "2r1011", "11", ""},
    {Kind::Int, 0, "36rZz", "1295", ""},
    {Kind::Int, 0, "16r ", "16", "r "},
    {Kind::Int, 0, "37r5", "37", "r5"},
    {Kind::Int, 0, "1r0", "1", "r0"},
    {Kind::Int, 0, "10R5", "10", "R5"},
    {Kind::Int, 0, "1e5", "1", "e5"},
    {Kind::Int, 0, "abc", "false", "abc"},
    {Kind::Int, 0, "   ", "false", ""},
    {Kind::Int, 0, "", "false", ""},
    {Kind::Int, 0, "-", "false", ""},
    {Kind::Int, 16, "ff", "255", ""},
    {Kind::Int, 16, "FF", "255", ""},
    {Kind::Int, 16, "0x1F", "0", "x1F"},
    {Kind::Int, 1, "5", "false", "5"},
    {Kind::Int, 37, " 5", "false", "5"},
    {Kind::Int, 0, "99999999999", "false", "99999999999"},
    {Kind::Int, 10, "2147483647", "2147483647", ""},
    {Kind::Int, 10, "-2147483648", "false", "2147483648"},
    {Kind::Short, 10, "32767", "32767", ""},
    {Kind::Short, 10, "32768", "false", "32768"},
    {Kind::Short, 10, "-32768", "false", "32768"},
    {Kind::Short, 0, "0x10000", "0", "x10000"},
    {Kind::UShort, 10, "65535", "65535", ""},
    {Kind::UShort, 10, "-1", "65535", ""},
    {Kind::UShort, 10, "65536", "false", "65536"},
    {Kind::UInt, 0, "4294967295", "4294967295", ""},
    {Kind::UInt, 10, "-1", "4294967295", ""},
    {Kind::Int64, 0, "12345678901", "12345678901", ""},
    {Kind::Int64, 10, "9223372036854775807", "9223372036854775807", ""},
    {Kind::Int64, 10, "9223372036854775808", "false", "9223372036854775808"},
    {Kind::UInt64, 10, "18446744073709551615", "18446744073709551615", ""},
    {Kind::UInt64, 10, "-1", "18446744073709551615", ""},
    {Kind::UInt64, 10, "18446744073709551616", "false", "18446744073709551616"},
    {Kind::ULong, 10, "4294967295", "4294967295", ""},
    {Kind::ULong, 10, "-1", "4294967295", ""},
    {Kind::ULong, 10, "4294967296", "0", ""},
    {Kind::Double, 0, "3.25", "3.25", ""},
    {Kind::Double, 0, "-0", "-0", ""},
    {Kind::Double, 0, "- 2.5", "-2.5", ""},
    {Kind::Double, 0, "5.", "5", ""},
    {Kind::Double, 0, "5.x", "5", "x"},
    {Kind::Double, 0, ".5", "false", ".5"},
    {Kind::Double, 0, " -.5", "false", "-.5"},
    {Kind::Double, 0, "1.5e3", "1.5", "e3"},
    {Kind::Double, 0, "1 .5", "1", " .5"},
    {Kind::Double, 0, "18446744073709551616", "false", "18446744073709551616"},
    {Kind::Double, 0, "0.1000000000000000000000000001", "0.1", ""},
    {Kind::Float, 0, "12.5", "12.5", ""},
    {Kind::Float, 0, "-0.0", "-0", ""},
    {Kind::Bool, 0, "TRUE!", "true", "!"},
    {Kind::Bool, 0, "tru", "true", "ru"},
    {Kind::Bool, 0, " false", "false", ""},
    {Kind::Bool, 0, "F", "false", ""},
    {Kind::Bool, 0, "-2", "true", ""},
    {Kind::Bool, 0, "0", "false", ""},
    {Kind::Bool, 0, "  yes", "false", "yes"},
};

template <class c>
void RunNumberCases()
{
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const NumberCase& k : kNumberCases) {
            // A new source for each row, so no position carries over from the row before.
            TextSource<c> source(core, StreamsTest::Bytes(T<c>(k.text)));
            TextReadStreamT<c>& s = source.Reader();
            SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ", " + std::to_string(sizeof(c)) +
                         "-byte text \"" + k.text + "\", radix " + std::to_string(k.radix));
            EXPECT_EQ(k.result, Run<c>(k, s));
            Textura::StringT<c> rest;
            // Must come after Run, since it moves the stream to its end.
            s.ReadToEnd(rest);
            EXPECT_EQ(k.rest, Narrow(rest));
        }
    }
}

TEST(TextNumbers, CasesOverEveryCoreNarrow)
{
    RunNumberCases<char>();
}

TEST(TextNumbers, CasesOverEveryCoreWide)
{
    RunNumberCases<char16_t>();
}

// Non-ASCII digits are no digits: full-width 1, Arabic-Indic 1, and for char the
// byte 0xB9 (superscript one in Windows-1252).
TEST(TextNumbers, OnlyAsciiDigitsCount)
{
    for (const char16_t* text : {u"\xFF11", u"\x0661", u"\x00B9"}) {
        MemTextReadStreamW s(text, 1);
        int value = 5;
        EXPECT_FALSE(s.ReadNumber(value, 0));
        // The refused character is not consumed.
        EXPECT_EQ(0, s.Pos32());
    }
    MemTextReadStreamA s("\xB9", 1);
    int value = 5;
    EXPECT_FALSE(s.ReadNumber(value, 0));
    EXPECT_EQ(5, value);
}

// Every value in range reads back as std::from_chars reads the same digits.
TEST(TextNumbers, IntegersAgreeWithFromCharsInEveryRadix)
{
    std::mt19937_64 random(11);
    for (int radix = 2; radix <= 36; ++radix) {
        for (int i = 0; i < 200; ++i) {
            // The random shift spreads the values over all bit lengths from 64 down to 1, so short
            // numbers come up as often as long ones. Without it nearly every value would have
            // close to the full number of digits.
            const unsigned long long wide = random() >> (random() % 64);
            const long long signedValue = static_cast<long long>(wide) * (i % 2 ? -1 : 1);
            // Radix 2 needs the most room: 64 digits and a sign.
            char digits[80];
            const auto end = std::to_chars(digits, digits + sizeof digits, signedValue, radix).ptr;
            const std::string text(digits, end);
            long long expected = 0;
            ASSERT_EQ(std::errc(), std::from_chars(digits, end, expected, radix).ec);
            long long got = 0;
            MemTextReadStreamA s(text.c_str(), static_cast<int>(text.size()));
            ASSERT_TRUE(s.ReadNumber(got, radix)) << text << " radix " << radix;
            EXPECT_EQ(expected, got) << text << " radix " << radix;
            EXPECT_TRUE(s.AtEnd());

            // Keeps the low 32 bits, so the value fits the unsigned overload. The digits buffer
            // can be reused because text already holds a copy of the signed number.
            const unsigned u = static_cast<unsigned>(wide);
            const auto uEnd = std::to_chars(digits, digits + sizeof digits, u, radix).ptr;
            unsigned uGot = 0;
            const Textura::StringT<char16_t> wide16 = StreamsTest::T<char16_t>(std::string(digits, uEnd));
            MemTextReadStreamW w(wide16);
            ASSERT_TRUE(w.ReadNumber(uGot, radix));
            EXPECT_EQ(u, uGot);
        }
    }
}

// Decimals with an exact binary value read as strtod reads them.
TEST(TextNumbers, ExactDecimalsAgreeWithStrtod)
{
    // Fractions here are sums of powers of two, such as 0.0009765625 = 2^-10, so a double holds
    // them without rounding. 18446744073709549568 is 2^64 - 2048, the largest double below 2^64;
    // the table above shows that 2^64 itself is refused.
    const char* texts[] = {"0.5",
                           "0.25",
                           "0.75",
                           "3.125",
                           "1234.5625",
                           "-7.875",
                           "0.0009765625",
                           "1024",
                           "65535.0625",
                           "0.0000152587890625",
                           "18446744073709549568.0",
                           "123456789.375",
                           "2.5",
                           "0.000"};
    for (const char* text : texts) {
        MemTextReadStreamA s(text, static_cast<int>(std::strlen(text)));
        double got = 0;
        ASSERT_TRUE(s.ReadNumber(got)) << text;
        EXPECT_EQ(std::strtod(text, nullptr), got) << text;
        // A second stream, since the first one has been read to its end. Not every text is exact
        // as a float: 123456789.375 lies between floats 8 apart and becomes 123456792, so rounding
        // is compared too.
        MemTextReadStreamA f(text, static_cast<int>(std::strlen(text)));
        float gotFloat = 0;
        ASSERT_TRUE(f.ReadNumber(gotFloat)) << text;
        EXPECT_EQ(std::strtof(text, nullptr), gotFloat) << text;
    }
}

} // namespace
