// The value model on its own: coercions, operators and comparisons with the
// subtypes, Empty and Null, in the two locales the system uses.
#include "convert.h"
#include "datetime.h"
#include "operators.h"

#include <gtest/gtest.h>

using namespace platform::script;

namespace {

// Checks the conversion, operator, comparison and date functions by calling them directly, without
// running a script. En and De supply the locale, Str gives a value's text, and ErrorOf turns a
// thrown ScriptError into its number. The larger groups of cases sit in tables that pair an input
// with its expected type, value or text, and a loop checks each row. Each test builds its own
// values and needs nothing from another.
const Locale& En()
{
    return LocaleFor(1033);
}
const Locale& De()
{
    return LocaleFor(1031);
}

std::u16string Str(const Value& v, const Locale& l = En())
{
    return ToStr(v, l).str();
}

// The result 0 means that f finished without a ScriptError, so an error that fails to appear shows
// up as a mismatch. Exceptions of other types pass through to the test framework.
int ErrorOf(auto&& f)
{
    try {
        f();
    } catch (const ScriptError& e) {
        return NumberFromHResult(e.code);
    }
    return 0;
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads 0.3. They also set the switch
// to exponent form: 123456789012345 has fifteen digits and stays plain, while 1e15 would need
// sixteen.
TEST(ScriptValue, DoubleTextUsesFifteenDigitsAndExponentForm)
{
    struct Case
    {
        double d;
        std::u16string en;
        std::u16string de;
    } cases[] = {
        {0.1 + 0.2, u"0.3", u"0,3"},
        {1.0 / 3, u"0.333333333333333", u"0,333333333333333"},
        {1e20, u"1E+20", u"1E+20"},
        {1.5e-5, u"1.5E-05", u"1,5E-05"},
        {123456789012345.0, u"123456789012345", u"123456789012345"},
        {1e15, u"1E+15", u"1E+15"},
        {-2.5, u"-2.5", u"-2,5"},
        {0.0001, u"0.0001", u"0,0001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(Value::Double(c.d)), c.en);
        EXPECT_EQ(Str(Value::Double(c.d), De()), c.de);
    }
    // Currency takes a count of ten-thousandths: 15000 is 1.5, and -1 is the smallest negative
    // step.
    EXPECT_EQ(Str(Value::Currency(15000)), u"1.5");
    EXPECT_EQ(Str(Value::Currency(-1)), u"-0.0001");
    EXPECT_EQ(Str(Value::Boolean(true), De()), u"Wahr");
    EXPECT_EQ(Str(Value::Single(0.1f)), u"0.1");
}

// Hexadecimal literals of up to four digits are signed 16-bit values, so &HFFFF is -1, while
// &H10000 needs more bits and stays 65536.
TEST(ScriptValue, NumberParsingFollowsLocale)
{
    struct Case
    {
        std::u16string text;
        bool ok;
        double en;
    } cases[] = {
        {u" 42 ", true, 42},   {u"-1.5", true, -1.5},     {u"1,000", true, 1000}, {u"&HFF", true, 255},
        {u"&HFFFF", true, -1}, {u"&H10000", true, 65536}, {u"&O17", true, 15},    {u"1e3", true, 1000},
        {u"2D2", true, 200},   {u".5", true, 0.5},        {u"", false, 0},        {u"abc", false, 0},
        {u"1e", false, 0},     {u"- 3", true, -3},        {u"1.2.3", false, 0},   {u"1e999", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so a parse that reports success without storing a number fails the
        // comparison below.
        double d = -99;
        EXPECT_EQ(ParseNumber(c.text, En(), &d), c.ok) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            EXPECT_EQ(d, c.en);
        }
    }
    double d;
    // In German the dot groups digits and the comma marks the decimals, the reverse of English.
    ASSERT_TRUE(ParseNumber(u"1.234,5", De(), &d));
    EXPECT_EQ(d, 1234.5);
}

// A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Text is parsed first and then
// rounded the same way.
TEST(ScriptValue, IntegerConversionsRoundHalfToEvenAndCheckRange)
{
    EXPECT_EQ(ToInteger(Value::Double(2.5), En()), 2);
    EXPECT_EQ(ToInteger(Value::Double(3.5), En()), 4);
    EXPECT_EQ(ToInteger(Value::Double(-2.5), En()), -2);
    EXPECT_EQ(ToLong(Value::Str(u"1.5"), En()), 2);
    EXPECT_EQ(ErrorOf([] { ToInteger(Value::Long(32768), En()); }), kErrOverflow);
    EXPECT_EQ(ErrorOf([] { ToByte(Value::Integer(-1), En()); }), kErrOverflow);
    EXPECT_EQ(ErrorOf([] { ToLong(Value::Null(), En()); }), kErrInvalidNull);
    EXPECT_EQ(ErrorOf([] { ToLong(Value::Str(u"x"), En()); }), kErrTypeMismatch);
    // The result is again in ten-thousandths: 1.23456 becomes 12345.6, which rounds to 12346.
    EXPECT_EQ(ToCurrency(Value::Double(1.23456), En()), 12346);
    EXPECT_EQ(ToCurrency(Value::Double(-1.23454), En()), -12345);
}

// A sum that outgrows its type widens, as 32767 + 1 becomes a Long. IntDiv and Mod round their
// operands first: 7.5 becomes 8, and 8 by 2 is 4; 5.5 becomes 6, and 6 Mod 3 is 0. Mod keeps the
// sign of the left operand.
TEST(ScriptValue, ArithmeticResultTypesAndPromotion)
{
    struct Case
    {
        Op op;
        Value a, b;
        VarType type;
        double value;
    } cases[] = {
        {Op::Add, Value(), Value(), VarType::Integer, 0},
        {Op::Add, Value::Integer(32767), Value::Integer(1), VarType::Long, 32768},
        {Op::Add, Value::Long(2147483647), Value::Integer(1), VarType::Double, 2147483648.0},
        {Op::Add, Value::Byte(200), Value::Byte(100), VarType::Integer, 300},
        {Op::Add, Value::Byte(2), Value(), VarType::Byte, 2},
        {Op::Add, Value::Boolean(true), Value::Boolean(true), VarType::Integer, -2},
        {Op::Add, Value::Str(u"5"), Value::Integer(2), VarType::Double, 7},
        {Op::Sub, Value::Str(u"5"), Value::Str(u"2"), VarType::Double, 3},
        {Op::Add, Value::Single(1.5f), Value::Long(1), VarType::Double, 2.5},
        {Op::Add, Value::Date(1), Value::Integer(1), VarType::Date, 2},
        {Op::Sub, Value::Date(5), Value::Date(2), VarType::Double, 3},
        {Op::Mul, Value::Currency(15000), Value::Integer(2), VarType::Currency, 3},
        {Op::Div, Value::Integer(1), Value::Integer(2), VarType::Double, 0.5},
        {Op::IntDiv, Value::Double(7.5), Value::Integer(2), VarType::Long, 4},
        {Op::IntDiv, Value::Integer(7), Value::Integer(2), VarType::Integer, 3},
        {Op::Mod, Value::Integer(-7), Value::Integer(3), VarType::Integer, -1},
        {Op::Mod, Value::Double(5.5), Value::Integer(3), VarType::Long, 0},
        {Op::Pow, Value::Integer(2), Value::Integer(10), VarType::Double, 1024},
    };
    for (const Case& c : cases) {
        Value r = Arithmetic(c.op, c.a, c.b, En());
        EXPECT_EQ(r.type(), c.type) << int(c.op) << " " << c.value;
        EXPECT_EQ(ToDouble(r, En()), c.value);
    }
    // Add joins two strings, whereas Sub in the table converts the same kind of operands to
    // numbers.
    EXPECT_EQ(Str(Arithmetic(Op::Add, Value::Str(u"5"), Value::Str(u"2"), En())), u"52");
    EXPECT_TRUE(Arithmetic(Op::Add, Value::Null(), Value::Integer(1), En()).IsNull());
    EXPECT_EQ(ErrorOf([] { Arithmetic(Op::Div, Value::Integer(1), Value::Integer(0), En()); }),
              kErrDivisionByZero);
    // Zero divided by zero raises overflow, unlike any other number divided by zero.
    EXPECT_EQ(ErrorOf([] { Arithmetic(Op::Div, Value::Integer(0), Value::Integer(0), En()); }), kErrOverflow);
    EXPECT_EQ(ErrorOf([] { Arithmetic(Op::Mod, Value::Integer(1), Value(), En()); }), kErrDivisionByZero);
    EXPECT_EQ(ErrorOf([] { Arithmetic(Op::Add, Value::Str(u"a"), Value::Integer(1), En()); }),
              kErrTypeMismatch);
    EXPECT_EQ(ErrorOf([] { Arithmetic(Op::Mul, Value::Double(1e308), Value::Integer(10), En()); }),
              kErrOverflow);
    // 32768 does not fit an Integer, so the negation has to widen.
    EXPECT_EQ(Negate(Value::Integer(-32768), En()).type(), VarType::Long);
}

TEST(ScriptValue, LogicalOperatorsWithNull)
{
    Value t = Value::Boolean(true), f = Value::Boolean(false), n = Value::Null();
    // Null stands for an unknown operand: the result is Null unless the other operand settles it,
    // as False does for And and True for Or.
    EXPECT_TRUE(Logical(Op::And, n, t, En()).IsNull());
    EXPECT_EQ(Logical(Op::And, n, f, En()).type(), VarType::Boolean);
    EXPECT_FALSE(Logical(Op::And, n, f, En()).boolVal());
    EXPECT_TRUE(Logical(Op::Or, n, t, En()).boolVal());
    EXPECT_TRUE(Logical(Op::Or, n, f, En()).IsNull());
    // Imp works as (Not a) Or b, so a False left side or a True right side decides the result
    // despite a Null.
    EXPECT_TRUE(Logical(Op::Imp, f, n, En()).boolVal());
    EXPECT_TRUE(Logical(Op::Imp, n, t, En()).boolVal());
    EXPECT_TRUE(Logical(Op::Imp, t, n, En()).IsNull());
    EXPECT_TRUE(Logical(Op::Xor, n, f, En()).IsNull());
    EXPECT_TRUE(LogicalNot(n, En()).IsNull());
    // Numbers combine bit by bit: 1100 And 1010 is 1000, which is 8.
    Value r = Logical(Op::And, Value::Integer(12), Value::Integer(10), En());
    EXPECT_EQ(r.type(), VarType::Integer);
    EXPECT_EQ(r.i2(), 8);
    // Empty acts as Integer 0, and flipping all its bits gives -1. A Byte stays eight bits wide,
    // so 1 becomes 254.
    EXPECT_EQ(LogicalNot(Value(), En()).i2(), -1);
    EXPECT_EQ(LogicalNot(Value::Byte(1), En()).ui1(), 254);
    EXPECT_EQ(Logical(Op::Or, Value::Double(2.5), Value::Integer(1), En()).type(), VarType::Long);
}

TEST(ScriptValue, ComparisonRules)
{
    EXPECT_EQ(Compare(Value(), Value::Integer(0), En()), 0);
    EXPECT_EQ(Compare(Value(), Value::Str(u""), En()), 0);
    // By default the character codes decide, and "a" (97) follows "B" (66). The last argument,
    // true, ignores case and reverses the answer.
    EXPECT_EQ(Compare(Value::Str(u"a"), Value::Str(u"B"), En()), 1);
    EXPECT_EQ(Compare(Value::Str(u"a"), Value::Str(u"B"), En(), LiteralSide::None, true), -1);
    // Without a literal a number sorts before a string, even "10". A literal number on the left
    // makes the comparison numeric, hence 0 in the next check.
    EXPECT_EQ(Compare(Value::Integer(10), Value::Str(u"10"), En()), -1);
    EXPECT_EQ(Compare(Value::Integer(10), Value::Str(u"10"), En(), LiteralSide::Left), 0);
    EXPECT_EQ(Compare(Value::Integer(10), Value::Str(u"9"), En(), LiteralSide::Right), -1);
    // Two Nulls do not compare as equal; the caller gets a separate marker.
    EXPECT_EQ(Compare(Value::Null(), Value::Null(), En()), kCompareNull);
    EXPECT_EQ(Compare(Value::Boolean(true), Value::Integer(-1), En()), 0);
    EXPECT_EQ(Compare(Value::Currency(10000), Value::Double(1.0), En()), 0);
}

TEST(ScriptValue, DatesSplitJoinParseAndFormat)
{
    double d;
    ASSERT_TRUE(MakeDate(2024, 2, 30, &d)); // rolls into March
    DateParts p;
    ASSERT_TRUE(SplitDate(d, p));
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 1);
    // Day zero is 30 December 1899, so dates before it are negative.
    ASSERT_TRUE(MakeDate(1899, 12, 30, &d));
    EXPECT_EQ(d, 0);
    // The whole part counts days back, but the fraction still runs forward from midnight: -1.25 is
    // 29 December at 06:00.
    ASSERT_TRUE(SplitDate(-1.25, p));
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    EXPECT_EQ(p.weekday, 6); // Friday

    ASSERT_TRUE(ParseDate(u"1/2/2003 3:04:05 PM", En(), false, &d));
    EXPECT_EQ(FormatDateGeneral(d, En()), u"1/2/2003 3:04:05 PM");
    EXPECT_EQ(FormatDateGeneral(d, De()), u"02.01.2003 15:04:05");
    // The locale sets the order of day and month, and passing true for the third argument makes
    // German text read month first.
    ASSERT_TRUE(ParseDate(u"1/2/2003", De(), false, &d));
    EXPECT_EQ(FormatDateGeneral(d, En()), u"2/1/2003");
    ASSERT_TRUE(ParseDate(u"1/2/2003", De(), true, &d));
    EXPECT_EQ(FormatDateGeneral(d, En()), u"1/2/2003");
    ASSERT_TRUE(ParseDate(u"13/1/2003", En(), false, &d)); // day first when the month cannot be 13
    EXPECT_EQ(FormatDateGeneral(d, En()), u"1/13/2003");
    ASSERT_TRUE(ParseDate(u"3. M\u00e4rz 2021", De(), false, &d));
    EXPECT_EQ(FormatDateGeneral(d, De()), u"03.03.2021");
    ASSERT_TRUE(ParseDate(u"2021-12-24", De(), false, &d));
    EXPECT_EQ(FormatDateGeneral(d, De()), u"24.12.2021");
    // Text with a time alone lands on day zero, and the formatter then leaves the date out.
    ASSERT_TRUE(ParseDate(u"14:30", En(), false, &d));
    EXPECT_EQ(FormatDateGeneral(d, En()), u"2:30:00 PM");
    EXPECT_EQ(FormatDateGeneral(0, En()), u"12:00:00 AM");
    // A bare number is no date, and parsing rejects 2/30/2003 although MakeDate rolls such a day
    // over.
    for (std::u16string bad : {u"", u"5", u"abc", u"2/30/2003", u"25:00", u"1/2/3/4"})
        EXPECT_FALSE(ParseDate(bad, En(), false, &d)) << std::string(bad.begin(), bad.end());
}

} // namespace
