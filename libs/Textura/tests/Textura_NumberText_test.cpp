/*
 * Checks how numbers and booleans are turned into text and read back, with the test bodies
 * repeated for the character types in TexturaTest::CharTypes. Literals stay narrow in the code:
 * Widen makes the input for a StringIteratorT, and Written runs a StringInserterT and narrows what
 * it wrote. Parsing tests compare the iterator's position as well as the result, because callers
 * go on reading from there. Float reading is held to ReferenceFloat, a plain model compared bit
 * for bit through ReadsAsTheReference, first on chosen edge cases and then on random texts from a
 * fixed seed.
 */
#include "Textura_TestSupport.h"

#include "Textura_String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Textura;
using TexturaTest::Narrowed;
using TexturaTest::PinnedLocale;
using TexturaTest::Widen;

// What an inserter with the given settings writes for one value.
template <class T, class V>
std::string Written(V value, int radix = 10, bool showRadix = true, int precision = 6)
{
    // Room for the longest value used here: the largest double has 309 digits, and a sign, a point
    // and six fraction digits bring that to 317.
    T buffer[400];
    StringInserterT<T> out(buffer, 400);
    out.SetRadix(radix);
    out.SetShowRadix(showRadix);
    out.SetPrecision(precision);
    out.Put(value);
    // The text is taken by length, so nothing here depends on a terminator in the buffer.
    return Narrowed(buffer, out.GetLength());
}

template <class T>
using NumberTextTest = TexturaTest::GermanTest<T>;
TYPED_TEST_SUITE(NumberTextTest, TexturaTest::CharTypes);

TYPED_TEST(NumberTextTest, IntegerOutput)
{
    using T = TypeParam;
    EXPECT_EQ("-31", (Written<T>(-31)));
    // The sign goes before the radix prefix: 31 is 1 * 16 + 15, so -31 gives -0x1F and not 0x-1F.
    EXPECT_EQ("-0x1F", (Written<T>(-31, 16)));
    EXPECT_EQ("-1F", (Written<T>(-31, 16, false)));
    // Radixes without a C prefix are written as the radix in decimal and an r, a form the parser
    // reads back.
    EXPECT_EQ("2r101", (Written<T>(5, 2)));
    EXPECT_EQ("36rZ", (Written<T>(35u, 36)));
    EXPECT_EQ("017", (Written<T>(15, 8)));
    EXPECT_EQ("0", (Written<T>(0, 16))); // no prefix for 0
    // The smallest value of a signed type has no positive counterpart in that type, so negating it
    // before writing the digits would overflow.
    EXPECT_EQ("-2147483648", (Written<T>(INT_MIN)));
    EXPECT_EQ("-9223372036854775808", (Written<T>(LLONG_MIN)));
    EXPECT_EQ("18446744073709551615", (Written<T>(ULLONG_MAX)));
    EXPECT_EQ("0xFFFFFFFFFFFFFFFF", (Written<T>(ULLONG_MAX, 16)));
    EXPECT_EQ("-32768", (Written<T>(static_cast<short>(SHRT_MIN))));
    EXPECT_EQ("65535", (Written<T>(static_cast<unsigned short>(65535))));
    EXPECT_EQ("true", (Written<T>(true)));
    EXPECT_EQ("12", (Written<T>(12, 99))); // a radix outside 2..36 is taken as 10

    // The inserter never writes past its end.
    T small[4] = {T('#'), T('#'), T('#'), T('#')};
    // The inserter is told of three places out of four, and the fourth keeps its # as a guard.
    // -123456 needs seven characters, so the output is cut and the inserter stands at its end.
    StringInserterT<T> out(small, 3);
    out.Put(-123456);
    EXPECT_EQ(3, out.GetLength());
    EXPECT_EQ(T('#'), small[3]);
    EXPECT_TRUE(out.AtEnd());
}

TYPED_TEST(NumberTextTest, FloatOutput)
{
    using T = TypeParam;
    EXPECT_EQ("0.25", (Written<T>(0.25, 10, true, 2)));
    EXPECT_EQ("0", (Written<T>(0.25, 10, true, 0)));
    EXPECT_EQ("1.500000", (Written<T>(1.5)));
    EXPECT_EQ("-3.140000", (Written<T>(-3.14)));
    EXPECT_EQ("255.5", (Written<T>(255.5, 16, true, 1))); // the integer part is decimal whatever the radix
    // The sign of a negative zero is dropped on output, although the parser keeps it when reading
    // -0.
    EXPECT_EQ("0.0", (Written<T>(-0.0, 10, true, 1)));
    EXPECT_EQ("nan", (Written<T>(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ("inf", (Written<T>(std::numeric_limits<double>::infinity())));
    EXPECT_EQ("-inf", (Written<T>(-std::numeric_limits<float>::infinity())));
    // This is 2 to the power of 64, one more than an unsigned long long can hold, so the integer
    // part can't simply be cast to 64 bits.
    EXPECT_EQ("18446744073709551616.00", (Written<T>(18446744073709551616.0, 10, true, 2)));
    EXPECT_EQ("-100000000000000000000.0", (Written<T>(-1e20, 10, true, 1)));
    const std::string largest = Written<T>(std::numeric_limits<double>::max(), 10, true, 0);
    EXPECT_EQ(309u, largest.size());
    // Only the first 17 digits are compared; that many significant digits are enough to identify a
    // double.
    EXPECT_EQ("17976931348623157", largest.substr(0, 17));

    // Two floats in a row with one inserter both get their fraction digits.
    T buffer[32];
    StringInserterT<T> out(buffer, 32);
    out.SetPrecision(2);
    out.Put(0.5);
    out.Put(T(' '));
    out.Put(2.75f);
    EXPECT_EQ("0.50 2.75", Narrowed(buffer, out.GetLength()));
}

TYPED_TEST(NumberTextTest, IntegerParsing)
{
    using T = TypeParam;
    // Radix 0 lets the prefix decide. A prefix counts only if a valid digit follows, so 0xZ reads
    // as 0 and stops at the x, and 99r5 reads as 99 because 99 is no radix. An explicit radix of 1
    // fails without consuming anything, unlike output, which falls back to 10.
    struct Case
    {
        const char* text;
        int radix;
        bool ok;
        long long value;
        // A failure leaves leading spaces consumed but takes back a sign: "  x" stops at 2, "-" at
        // 0.
        int consumed; // characters read, or where a failed parse leaves the position
    } cases[] = {
        {"0x1F", 0, true, 31, 4},
        {"017", 0, true, 15, 3},
        {"2r101", 0, true, 5, 5},
        {"0", 0, true, 0, 1},
        {" - 12", 0, true, -12, 5},
        {"0x10", 10, true, 0, 1},
        {"0x10", 16, true, 16, 4},
        {"0xZ", 0, true, 0, 1},
        {"36rZz", 0, true, 35 * 36 + 35, 5},
        {"0", 8, true, 0, 1},
        {"0", 16, true, 0, 1},
        {"  x", 0, false, 0, 2},
        {"-", 0, false, 0, 0},
        {"", 0, false, 0, 0},
        {"12", 1, false, 0, 0},
        {"99r5", 0, true, 99, 2},
        {"-0x80000000", 0, true, INT_MIN, 11},
        {"4294967296", 10, true, 0, 10}, // wraps in int's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::basic_string<T> text = Widen<T>(c.text);
        StringIteratorT<T> it(text.data(), static_cast<int>(text.size()));
        // A start value that no row expects, so a successful parse that stored nothing would show
        // up.
        int value = -7;
        EXPECT_EQ(c.ok, it.GetInt(value, c.radix));
        if (c.ok) {
            EXPECT_EQ(c.value, value);
        }
        EXPECT_EQ(c.consumed, it.Ptr() - text.data());
    }
    const std::basic_string<T> minus = Widen<T>("-5");
    StringIteratorT<T> it(minus.data(), 2);
    unsigned value = 0;
    EXPECT_TRUE(it._GetInt(value, 0));
    // 2 to the power of 32 less 5 is 4294967291.
    EXPECT_EQ(4294967291u, value); // negated in the type's width
}

TYPED_TEST(NumberTextTest, WrittenIntegersReadBack)
{
    using T = TypeParam;
    std::mt19937_64 random(20240611);
    std::vector<long long> values = {0, 1, -1, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX, 35, -36};
    // Shifting by 0 to 63 bits spreads the values over short and long numbers; unshifted, nearly
    // all of them would have 18 or 19 digits.
    for (int i = 0; i < 300; ++i)
        values.push_back(static_cast<long long>(random()) >> (random() % 64));
    for (long long v : values) {
        for (int radix : {2, 8, 10, 16, 36}) {
            const std::basic_string<T> text = Widen<T>(Written<T>(v, radix));
            StringIteratorT<T> it(text.data(), static_cast<int>(text.size()));
            long long back = 0;
            // Radix 0 makes the parser find the radix from the prefix that Written puts there by
            // default, so the prefix is tested along with the digits.
            ASSERT_TRUE(it._GetInt(back, 0)) << v << " radix " << radix;
            EXPECT_EQ(v, back) << Written<T>(v, radix);
            EXPECT_TRUE(it.AtEnd());
            // Values that fit an int also take the way through StringT. ToInt is called with radix
            // 0 and must use up the whole text, so FromInt has to write the prefix too: 31 in
            // radix 16 as plain 1F would stop at the F.
            if (v >= INT_MIN && v <= INT_MAX) {
                StringT<T> s;
                s.FromInt(static_cast<int>(v), radix);
                int narrow = 0;
                EXPECT_TRUE(s.ToInt(narrow, 0, 0, true));
                EXPECT_EQ(v, narrow);
            }
        }
    }
}

TYPED_TEST(NumberTextTest, FloatParsing)
{
    using T = TypeParam;
    struct Case
    {
        const char* text;
        // Selects _GetFloatEx, which also takes a comma as decimal separator, consumes trailing
        // spaces and fails if other text such as an x follows. _GetFloat stops after the number
        // and leaves the rest.
        bool ex;
        bool ok;
        double value;
        int position;
    } cases[] = {
        {"-3.50", false, true, -3.5, 5},
        {".5", false, false, 0, 0},
        {" 7", false, true, 7, 2},
        {"2.5e3", false, true, 2.5, 3},
        {"3,25", false, true, 3, 1},
        {"3,25", true, true, 3.25, 4},
        {"3.25 x", true, false, 0, 5},
        {"3.25  ", true, true, 3.25, 6},
        {"-", false, false, 0, 0},
        {"100000000000000000000000", false, true, 1e23, 24}, // beyond 64 bits: goes on in double
        {"9999999999999999999.5", false, true, 9999999999999999999.5, 21}, // nineteen digits fit
        {"18446744073709551615", false, true, 18446744073709551615.0, 20}, // the largest that fits
        {"99999999999999999999", false, true, 1e20, 20},                   // the twentieth digit does not
        {" - 99,99 ", true, true, -99.99, 9},
        {"0099.9900x", false, true, 99.99, 9},
        {"7.", false, true, 7, 2},
        {"x", false, false, 0, 0},
        {"  x", false, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::basic_string<T> text = Widen<T>(c.text);
        StringIteratorT<T> it(text.data(), static_cast<int>(text.size()));
        double value = -99;
        EXPECT_EQ(c.ok, c.ex ? it._GetFloatEx(value) : it._GetFloat(value));
        // A failed _GetFloatEx is checked too, since it stores 0; "3.25 x" must not leave the 3.25
        // behind.
        if (c.ok || c.ex) {
            EXPECT_DOUBLE_EQ(c.value, value);
        }
        EXPECT_EQ(c.position, it.Ptr() - text.data());
    }
    // Sixty nines are about 1e60, while a float ends near 3.4e38.
    const std::basic_string<T> huge = Widen<T>(std::string(60, '9'));
    StringIteratorT<T> it(huge.data(), 60);
    float f = 0;
    EXPECT_TRUE(it._GetFloat(f)); // beyond float's range: infinity, not undefined behaviour
    EXPECT_TRUE(std::isinf(f));
}

// The float reading digit by digit, as it was first written: the stored keys of float
// terms in indexes are built from its results, so that the reading must give them bit
// for bit, and stop where it stops. The result, the value read and the position after.
template <class T>
bool ReferenceFloat(const T* text, int n, bool ex, double& value, int& position)
{
    const T* cur = text;
    const T* const end = text + n;
    const auto digit = [](T c) { return c >= T('0') && c <= T('9'); };
    const auto skipSpaces = [&] {
        while (cur < end && IsSpace(*cur))
            ++cur;
    };
    const T* start = cur;
    bool negative = false;
    // A text that starts with a digit skips the handling of spaces and sign. Otherwise the order
    // is spaces, one minus, spaces again, so " - 99" is a number but "+1" is not.
    if (cur >= end || !digit(*cur)) {
        skipSpaces();
        if (cur >= end) {
            position = static_cast<int>(cur - text);
            return false;
        }
        // The place a failure goes back to: behind the leading spaces but before the sign. For "
        // -x" that is position 1.
        start = cur;
        if (*cur == T('-')) {
            negative = true;
            ++cur;
        }
        skipSpaces();
    }
    const T* p = cur;
    if (p == end || !digit(*p)) {
        position = static_cast<int>(start - text);
        return false;
    }
    unsigned long long whole = 0;
    // Negative means that the digits still fit in whole. Once set, big stays zero or above, so the
    // loop never returns to integer arithmetic.
    double big = -1;
    for (; p != end && digit(*p); ++p) {
        const unsigned d = static_cast<unsigned>(*p - T('0'));
        // Tests for overflow before multiplying. With whole at 1844674407370955161 a 5 still fits,
        // since (18446744073709551615 - 5) / 10 is the same number; for a 6 the quotient is one
        // less and the reading moves to big. The digit at hand is not lost, because the else
        // branch below adds it.
        if (big < 0 && whole > (~0ULL - d) / 10)
            big = static_cast<double>(whole);
        if (big < 0)
            whole = whole * 10 + d;
        else
            big = big * 10 + d;
    }
    double result = big < 0 ? static_cast<double>(whole) : big;
    if (p != end && (*p == T('.') || (ex && *p == T(',')))) {
        // Each digit is divided and added on its own, so .25 is 2 / 10 + 5 / 100, rounded at every
        // step. Collecting the digits first and dividing once could give other last bits. Far
        // beyond 300 places scale becomes infinite and further digits add 0.
        double scale = 1;
        for (++p; p != end && digit(*p); ++p) {
            scale *= 10;
            result += (*p - T('0')) / scale;
        }
    }
    cur = p;
    position = static_cast<int>(cur - text);
    // The position is updated before the check, so a failure here stays behind the spaces, while
    // value is left as it was. A digit after the spaces is accepted: "12.5 7" gives 12.5 and stops
    // at the 7.
    if (ex) {
        skipSpaces();
        position = static_cast<int>(cur - text);
        if (cur < end && !digit(*cur))
            return false;
    }
    // Negating a zero result gives -0.0, which differs from 0.0 in its sign bit, so "-0" is a case
    // of its own.
    value = negative ? -result : result;
    return true;
}

// Comparing bit patterns tells -0.0 from 0.0, which == would call equal. Copying with memcpy
// avoids reading a double through a pointer of another type.
std::uint64_t Bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The text read at `offset` of `room` (the text behind other characters, which the
// reading may look at but not take) in both forms, against the reference.
template <class T>
::testing::AssertionResult ReadsAsTheReference(const std::string& room, std::size_t offset)
{
    const std::basic_string<T> wide = Widen<T>(room);
    const T* const text = wide.data() + offset;
    const int n = static_cast<int>(wide.size() - offset);
    for (const bool ex : {false, true}) {
        // The same start value as for the tested call below, so a failed _GetFloat must leave its
        // argument untouched to match.
        double expected = -99;
        int expectedPosition = 0;
        const bool expectedOk = ReferenceFloat(text, n, ex, expected, expectedPosition);
        if (ex && !expectedOk)
            expected = 0; // as _GetFloatEx leaves it
        // The iterator spans the whole room and is then moved to the text, so there are real
        // characters before the reading position. The reference sees only the text itself.
        StringIteratorT<T> it(wide.data(), static_cast<int>(wide.size()));
        it.Ptr(text);
        double value = -99;
        const bool ok = ex ? it._GetFloatEx(value) : it._GetFloat(value);
        const int position = static_cast<int>(it.Ptr() - text);
        if (ok != expectedOk || Bits(value) != Bits(expected) || position != expectedPosition)
            return ::testing::AssertionFailure()
                   << "\"" << room.substr(offset) << "\" ex " << ex << ": " << ok << " " << value << " at "
                   << position << ", the reference " << expectedOk << " " << expected << " at "
                   << expectedPosition;
    }
    return ::testing::AssertionSuccess();
}

TYPED_TEST(NumberTextTest, FloatParsingGivesTheDigitByDigitResultBitForBit)
{
    using T = TypeParam;
    // Enough zeros to take the reference's scale beyond the range of a double before the final
    // digit is reached.
    const std::string zeros(330, '0');
    // Many entries sit at limits: 9007199254740993 is 2 to the power of 53 plus 1, which no double
    // holds exactly, and 309 nines exceed the largest double. The text with an embedded NUL needs
    // its explicit length of 4, or it would end after 12.
    const std::string cases[] = {
        "", " ", "-", "- ", " - ", "-x", "0", "-0", "-0.0", "00", "0.", "0.0", "7", "0.1", "0.2", "0.3",
        "1e308", "1E-5", "+1", ".5", "-.5", " \t 12.5 ", "12.5 \t", "12.5 x", "12.5 7", "- 3.25",
        "3,25", "3.25,5", "1,5 ", "1.7976931348623157", "2.2250738585072014", "4.9406564584124654",
        "12498.750000", "0.000001", "0.123456789012345678901234567890", "1.00000000000000000000001",
        "9007199254740993", "9007199254740993.5", "1234567890123456", "12345678901234567",
        "1234567890123456789", "12345678901234567890", "18446744073709551615", "18446744073709551616",
        "99999999999999999999.99", "123456781234567812345678", std::string(309, '9'), std::string(400, '9'),
        "179769313486231570" + std::string(291, '0') + ".5", "0." + zeros + "5", "0." + std::string(307, '0') + "9",
        "0." + std::string(300, '9'), "1." + std::string(40, '0') + "1", "12345678", "1234567", "12345678.",
        "1234567.8", "12345678.87654321", "12345678.876543210", "1.2345678", "1.23456789", "1.0000000000000001",
        "0.99999999999999999", "5.00000000", "5.000000001", "0.00000000000000000001", "12/3", "12:3",
        "12.3/", "12.3:", std::string("12\0003", 4), "12\xC3\xA9", "12.5\xC3\xA9", "1.5\x7F", "1.5 \xC3",
    };
    for (const std::string& text : cases) {
        // Alone, behind other characters, and behind as many as make the text's room
        // hold eight characters and more.
        EXPECT_TRUE(ReadsAsTheReference<T>(text, 0));
        EXPECT_TRUE(ReadsAsTheReference<T>("x" + text, 1));
        EXPECT_TRUE(ReadsAsTheReference<T>("12345678" + text, 8));
    }
    // Every digit at each of the first forty places of a fraction, after whole parts of
    // each length up to twenty.
    for (int place = 1; place <= 40; ++place)
        for (char d = '0'; d <= '9'; ++d) {
            const std::string fraction = std::string(place - 1, '0') + d;
            EXPECT_TRUE(ReadsAsTheReference<T>("0." + fraction, 0));
            // The whole part has place % 21 sevens: 20 at place 20 and none at place 21, where the
            // text starts with the point and both readings must fail alike.
            EXPECT_TRUE(ReadsAsTheReference<T>(std::string(place % 21, '7') + "." + fraction + "3", 0));
        }
}

TYPED_TEST(NumberTextTest, FloatParsingGivesTheDigitByDigitResultForManyTexts)
{
    using T = TypeParam;
    // Texts of every form the reading meets, put together at random (the same texts on
    // every run): spaces, signs, whole parts and fractions of up to 26 digits, more
    // zeros and nines than chance gives, separators, and what may follow a number.
    std::mt19937_64 random(156);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            // A quarter of the digits are forced to 0 and a quarter to 9; the remaining half are
            // drawn from all ten.
            const std::size_t kind = pick(4);
            text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + pick(10));
        }
        return text;
    };
    // Three quarters of the lengths are 0 to 8 and the rest 0 to 26. Length 0 is wanted, as it
    // gives texts with no whole part or no fraction.
    const auto length = [&] { return pick(4) == 0 ? pick(27) : pick(9); };
    // Repeated entries make a choice more likely. The numbers given to pick in the loop are the
    // sizes of these arrays and must change with them.
    static const char* const kLeads[] = {"", "", "", "", " ", "-", "- ", " -", "\t"};
    static const char* const kSeparators[] = {".", ".", ".", ",", ""};
    static const char* const kTails[] = {"", "", "", " ", "  ", "x", "e5", "E-3", "\xC3\xA9", "/", ":", " 7", ".5", ",5", "\x7F"};
    static const char* const kRooms[] = {"", "", "1", "12345678", "x y"};
    for (int i = 0; i < 300000; ++i) {
        const std::string room = kRooms[pick(5)];
        std::string text = kLeads[pick(9)] + digits(length());
        if (pick(4) != 0)
            text += kSeparators[pick(5)] + digits(length());
        text += kTails[pick(15)];
        // ASSERT ends the test at the first mismatch rather than reporting up to 300000 of them.
        ASSERT_TRUE(ReadsAsTheReference<T>(room + text, room.size()));
    }
}

TYPED_TEST(NumberTextTest, BooleanParsing)
{
    using T = TypeParam;
    // Numbers count as well: 2 is true and 0x0 is false. Only the front has to match, so "nope"
    // reads as false, while "tru" and "t!" are refused. In rows that fail, value is not compared.
    struct Case
    {
        const char* text;
        bool ok, value;
    } cases[] = {
        {"Yes", true, true},    {"n", true, false},    {"nope", true, false}, {"2", true, true},
        {"0x0", true, false},   {" TRUE", true, true}, {"F", true, false},    {"maybe", false, false},
        {"t!", false, false},   {"   ", false, false}, {"", false, false},    {"true", true, true},
        {"false", true, false}, {"no", true, false},   {"tru", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::basic_string<T> text = Widen<T>(c.text);
        StringIteratorT<T> it(text.data(), static_cast<int>(text.size()));
        // Starts as the opposite of the expected value, so a parse that succeeds without storing
        // its result is caught.
        bool value = !c.value;
        EXPECT_EQ(c.ok, it.GetBool(value));
        if (c.ok) {
            EXPECT_EQ(c.value, value);
        }
    }
    // Float reading differs here: it leaves the position at the end of a text of spaces.
    const std::basic_string<T> spaces = Widen<T>("  ");
    StringIteratorT<T> it(spaces.data(), 2);
    bool value = false;
    EXPECT_FALSE(it.GetBool(value));
    EXPECT_EQ(spaces.data(), it.Ptr()); // an all-space rest goes back to where it started
    // A word as written and in another case is read alike and leaves what follows it.
    for (const char* word : {"true", "yes", "false", "no", "False", "YES"}) {
        SCOPED_TRACE(word);
        const std::basic_string<T> text = Widen<T>(std::string(word) + "ly!");
        StringIteratorT<T> at(text.data(), static_cast<int>(text.size()));
        ASSERT_TRUE(at.GetBool(value));
        EXPECT_EQ(text.data() + std::strlen(word), at.Ptr());
    }
}

TYPED_TEST(NumberTextTest, PeekingConsumesOnlyWhatMatches)
{
    using T = TypeParam;
    const std::basic_string<T> text = Widen<T>("--Yes!");
    const std::basic_string<T> yes = Widen<T>("yes"), bang = Widen<T>("!?");
    StringIteratorT<T> it(text.data(), static_cast<int>(text.size()));
    int run = -1;
    // A failed peek for a run still writes the count, turning the -1 into 0.
    EXPECT_FALSE(it.PeekFor(T('x'), run));
    EXPECT_EQ(0, run);
    EXPECT_TRUE(it.PeekFor(T('-'), run));
    EXPECT_EQ(2, run);
    EXPECT_FALSE(it.PeekFor(yes.data(), 3)); // case counts
    EXPECT_TRUE(it.PeekForIC(yes.data(), 3));
    // Two dashes and three letters. The failed case-sensitive peek consumed nothing, or the one
    // ignoring case could not have matched.
    EXPECT_EQ(5, it.Ptr() - text.data());
    EXPECT_FALSE(it.PeekFor(bang.data(), 2)); // fewer characters left than asked for
    EXPECT_TRUE(it.PeekFor(bang.data(), 0));  // nothing asked: nothing consumed
    EXPECT_TRUE(it.PeekFor(bang.data(), -3)); // nor for a negative count
    EXPECT_TRUE(it.PeekForIC(bang.data(), -3));
    EXPECT_EQ(5, it.Ptr() - text.data());
    EXPECT_TRUE(it.PeekFor(T('!')));
    EXPECT_TRUE(it.AtEnd());
    EXPECT_FALSE(it.PeekForIC(T('!')));
}

TYPED_TEST(NumberTextTest, StringMembers)
{
    using T = TypeParam;
    const auto text = [](const StringT<T>& s) { return Narrowed(s.c_str(), s.Length()); };
    EXPECT_EQ("0xFF", text(StringT<T>().FromInt(255, 16, true)));
    EXPECT_EQ("false", text(StringT<T>().FromBool(false)));
    EXPECT_EQ("-9223372036854775808", text(StringT<T>().FromInt(LLONG_MIN)));
    EXPECT_EQ("1.50", text(StringT<T>().FromFloat(1.5, 2)));
    EXPECT_EQ("nan", text(StringT<T>().FromFloat(std::nan(""))));
    // The 3 extra characters are the sign, the point and one fraction digit.
    EXPECT_EQ(309u + 3, text(StringT<T>().FromFloat(-std::numeric_limits<double>::max(), 1)).size());

    // FromInt writes into a block sized for 65 characters; a sharer keeps its text.
    StringT<T> s(Widen<T>("shared").c_str());
    const StringT<T> sharer = s;
    s.FromInt(7);
    EXPECT_EQ("7", text(s));
    EXPECT_EQ("shared", text(sharer));
    EXPECT_GE(s.CharsAllocated(), 66);

    int out = 0;
    EXPECT_TRUE(StringT<T>(Widen<T>(" 12 ").c_str()).ToInt(out, -1, 10, true));
    EXPECT_EQ(12, out);
    // A number followed by other text fails in the strict form, yet out holds 12 and not the
    // default of -1. The default appears when no number is found at all, as with "x" and the empty
    // string below.
    EXPECT_FALSE(StringT<T>(Widen<T>("12x").c_str()).ToInt(out, -1, 10, true));
    EXPECT_EQ(12, out);
    EXPECT_TRUE(StringT<T>(Widen<T>("12x").c_str()).ToInt(out, -1, 10, false));
    EXPECT_FALSE(StringT<T>(Widen<T>("x").c_str()).ToInt(out, -1, 10, true));
    EXPECT_EQ(-1, out);
    EXPECT_FALSE(StringT<T>().ToInt(out, -2));
    EXPECT_EQ(-2, out);
}

} // namespace
