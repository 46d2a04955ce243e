/*
 * Evaluates the script's operators on Value operands and picks the subtype of each result.
 * Arithmetic ranks both operands, computes in the higher rank and lets FitInteger, CheckedDouble
 * or CheckedDate widen the result or raise an overflow. Logical works bitwise on 32-bit integers
 * and then narrows to a kind combined from both sides. Comparison maps the three-way result of
 * Compare to a Boolean. Objects are first replaced through Plain and the function calls itself
 * again, and Null is dealt with before the helpers that would reject it. No state is kept between
 * calls.
 */
#include "operators.h"

#include "convert.h"
#include "datetime.h"
#include "object.h"
#include "text.h"

#include <cmath>
#include <limits>

namespace platform::script {

namespace {

// The arithmetic ranks; Empty takes the other operand's rank.
enum Rank
{
    kNone = -1,
    kByte = 0,
    kInteger,
    kLong,
    kSingle,
    kDouble,
    kCurrency,
    kDate,
};

// String ranks as Double, so "2" * 3 is computed in floating point. Null and the other types not
// listed raise a type mismatch, which is why callers test for Null first.
Rank RankOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return kNone;
    case VarType::Byte:
        return kByte;
    case VarType::Boolean:
    case VarType::Integer:
        return kInteger;
    case VarType::Long:
        return kLong;
    case VarType::Single:
        return kSingle;
    case VarType::Double:
    case VarType::String:
        return kDouble;
    case VarType::Currency:
        return kCurrency;
    case VarType::Date:
        return kDate;
    default:
        Raise(kErrTypeMismatch);
    }
}

// Returns r in the smallest subtype that is not below the given rank. Byte 200 + Byte 100 is 300
// and becomes an Integer, Integer 32767 + 1 becomes a Long, and Long 2147483647 + 1 becomes a
// Double. A small Long result stays a Long, because the rank bars the narrower cases.
Value FitInteger(long long r, Rank rank)
{
    if (rank == kByte && r >= 0 && r <= 255)
        return Value::Byte(static_cast<std::uint8_t>(r));
    if (rank <= kInteger && r >= -32768 && r <= 32767)
        return Value::Integer(static_cast<std::int16_t>(r));
    if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
        return Value::Long(static_cast<std::int32_t>(r));
    return Value::Double(static_cast<double>(r));
}

Value CheckedDouble(double d)
{
    if (!std::isfinite(d))
        Raise(kErrOverflow);
    // Negative zero compares equal to 0, so this turns it into plain zero.
    return Value::Double(d == 0 ? 0.0 : d);
}

Value CheckedDate(double d)
{
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(d >= kMinDate && d <= kMaxDate))
        Raise(kErrOverflow);
    return Value::Date(d);
}

// Works on Currency as integers scaled by 10000, so addition and subtraction need no rescaling and
// stay exact. An operator other than Add or Sub is taken as a multiplication.
std::int64_t CurrencyOp(Op op, std::int64_t x, std::int64_t y)
{
    std::int64_t r;
    bool overflow = false;
    switch (op) {
    case Op::Add:
        overflow = __builtin_add_overflow(x, y, &r);
        break;
    case Op::Sub:
        overflow = __builtin_sub_overflow(x, y, &r);
        break;
    default: {
        // The product carries the scale twice and can exceed 64 bits, hence 128 bits and a
        // division by 10000. For 3 * 5000 the quotient is 1 and the remainder 5000, a tie with an
        // odd quotient, so the result is 2; for 5 * 5000 the quotient 2 is even and stays.
        __int128 p = static_cast<__int128>(x) * y;
        __int128 q = p / 10000, rem = p % 10000;
        // round half to even on the dropped digits
        __int128 twice = (rem < 0 ? -rem : rem) * 2;
        if (twice > 10000 || (twice == 10000 && (q & 1)))
            q += p < 0 ? -1 : 1;
        // The range is tested on the 128-bit value, since the cast below would drop the high bits
        // unnoticed.
        overflow =
            q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min();
        r = static_cast<std::int64_t>(q);
        break;
    }
    }
    if (overflow)
        Raise(kErrOverflow);
    return r;
}

bool IsIntegerRank(Rank r)
{
    return r == kByte || r == kInteger || r == kLong;
}

// True counts as -1, so True + True is -2. The default gives Empty its value of 0 in integer
// arithmetic.
long long IntegerOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Byte:
        return v.ui1();
    case VarType::Boolean:
        return v.boolVal() ? -1 : 0;
    case VarType::Integer:
        return v.i2();
    case VarType::Long:
        return v.i4();
    default:
        return 0;
    }
}

} // namespace

Value Arithmetic(Op op, const Value& a0, const Value& b0, const Locale& locale)
{
    // Both sides pass through Plain even if just one is an object; the recursion ends once neither
    // result is an object.
    if (a0.IsObject() || b0.IsObject())
        return Arithmetic(op, Plain(a0), Plain(b0), locale);
    const Value& a = a0;
    const Value& b = b0;
    if (a.IsNull() || b.IsNull())
        return Value::Null();
    // Two texts are joined, so "2" + "3" is "23", and Empty next to a text returns that text
    // unchanged. A text with a number falls through to the numeric path, where "2" + 3 gives the
    // Double 5.
    if (op == Op::Add && (a.IsString() || b.IsString())) {
        if (a.IsString() && b.IsString())
            return Concatenate(a, b, locale);
        if (a.IsEmpty())
            return b;
        if (b.IsEmpty())
            return a;
    }

    // Both ranks are taken before any operator is handled, so an unsupported type raises a type
    // mismatch for each of them.
    Rank ra = RankOf(a), rb = RankOf(b);
    if (op == Op::Pow) {
        double r = std::pow(ToDouble(a, locale), ToDouble(b, locale));
        // NaN comes from calls without a real result, such as -8 raised to 0.5, and is an invalid
        // call; an infinite result is left to CheckedDouble as an overflow.
        if (std::isnan(r))
            Raise(kErrInvalidCall);
        return CheckedDouble(r);
    }
    if (op == Op::IntDiv || op == Op::Mod) {
        Rank r = std::max(ra, rb);
        if (r == kNone)
            r = kInteger;
        // Operands of a fractional, Currency, Date or String rank are converted to Long, and the
        // result is then at least a Long.
        if (!IsIntegerRank(r))
            r = kLong;
        if (a.type() == VarType::Boolean || b.type() == VarType::Boolean)
            r = std::max(r, kInteger);
        long long x = ToLong(a, locale), y = ToLong(b, locale);
        if (y == 0)
            Raise(kErrDivisionByZero);
        long long q = op == Op::Mod ? x % y : x / y;
        return FitInteger(q, r);
    }
    if (op == Op::Div) {
        double y = ToDouble(b, locale), x = ToDouble(a, locale);
        // 0 / 0 raises an overflow, while any other dividend over zero raises a division by zero.
        if (y == 0)
            Raise(x == 0 ? kErrOverflow : kErrDivisionByZero);
        // Currency survives a division only on the left of an integer or Empty operand; a text on
        // the right ranks as Double and gives a Double.
        if (ra == kCurrency && rb != kCurrency && rb != kDate && rb != kSingle && rb != kDouble)
            return Value::Currency(DoubleToCurrency(x / y));
        // The quotient is a Single when one side is Single and the other is Single, Integer,
        // Boolean, Byte or Empty. A quotient beyond the float range falls through to Double.
        bool single =
            (ra == kSingle || rb == kSingle) && ra <= kSingle && rb <= kSingle && ra != kLong && rb != kLong;
        double r = x / y;
        if (single && std::fabs(r) <= std::numeric_limits<float>::max())
            return Value::Single(static_cast<float>(r));
        return CheckedDouble(r);
    }

    // Add, Sub, Mul
    if (ra == kNone && rb == kNone)
        return Value::Integer(0);
    Rank r = std::max(ra, rb);
    // A float has 24 significant bits and cannot hold a Long such as 16777217, so this pair is
    // computed and returned as Double.
    if (r == kSingle && (ra == kLong || rb == kLong))
        r = kDouble;
    // Date is the highest rank, so a date plus a number stays a Date. A product becomes a plain
    // Double, and the difference of two dates is a Double number of days.
    if (r == kDate) {
        if (op == Op::Mul)
            r = kDouble;
        else if (op == Op::Sub && ra == kDate && rb == kDate)
            return CheckedDouble(a.date() - b.date());
    }
    switch (r) {
    case kByte:
    case kInteger:
    case kLong: {
        long long x = IntegerOf(a), y = IntegerOf(b);
        // The operands have at most 32 bits, so even their product fits in 64 bits and FitInteger
        // sees the exact value.
        long long res = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        return FitInteger(res, r);
    }
    case kSingle: {
        double x = ToDouble(a, locale), y = ToDouble(b, locale);
        double res = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        // The result is computed in double and narrowed only if a float can hold its magnitude;
        // otherwise it is promoted to Double.
        if (std::fabs(res) <= std::numeric_limits<float>::max())
            return Value::Single(static_cast<float>(res));
        return CheckedDouble(res);
    }
    case kCurrency:
        return Value::Currency(CurrencyOp(op, ToCurrency(a, locale), ToCurrency(b, locale)));
    case kDate: {
        double x = ToDouble(a, locale), y = ToDouble(b, locale);
        return CheckedDate(op == Op::Add ? x + y : x - y);
    }
    default: {
        double x = ToDouble(a, locale), y = ToDouble(b, locale);
        return CheckedDouble(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
    }
    }
}

Value Concatenate(const Value& a, const Value& b, const Locale& locale)
{
    // Null results only when both sides are Null; a single Null is left to ToStrOrEmpty.
    if (a.IsNull() && b.IsNull())
        return Value::Null();
    String left = ToStrOrEmpty(a, locale);
    String right = ToStrOrEmpty(b, locale);
    if (left.empty())
        return Value::Str(std::move(right));
    left.Append(right.view());
    return Value::Str(std::move(left));
}

Value Negate(const Value& a, const Locale& locale)
{
    switch (a.type()) {
    case VarType::Null:
        return Value::Null();
    case VarType::Empty:
        return Value::Integer(0);
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
        // Passing kInteger makes a negated Byte an Integer, and True becomes 1. Integer -32768
        // gives 32768, which is promoted to Long.
        return FitInteger(-IntegerOf(a), kInteger);
    case VarType::Long:
        // Widening comes before the negation because -(-2147483648) does not fit in 32 bits; the
        // result is then a Double.
        return FitInteger(-static_cast<long long>(a.i4()), kLong);
    case VarType::Single:
        return Value::Single(-a.r4());
    case VarType::Currency:
        // Subtracting from zero brings in the overflow check, which catches the lowest 64-bit
        // value.
        return Value::Currency(CurrencyOp(Op::Sub, 0, a.cy()));
    case VarType::Date:
        return CheckedDate(-a.date());
    case VarType::Object:
        return Negate(Plain(a), locale);
    default:
        return CheckedDouble(-ToDouble(a, locale));
    }
}

namespace {

enum LogicKind
{
    kLogicByte,
    kLogicBoolean,
    kLogicInteger,
    kLogicLong,
};

LogicKind LogicKindOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Byte:
        return kLogicByte;
    case VarType::Boolean:
        return kLogicBoolean;
    case VarType::Empty:
    case VarType::Integer:
        return kLogicInteger;
    default:
        return kLogicLong;
    }
}

// A text is first tried as a Boolean word, giving -1 or 0, and only then converted as a number.
std::int32_t LogicValue(const Value& v, const Locale& locale)
{
    if (v.IsString()) {
        bool b;
        if (BoolFromText(v.str().view(), locale, &b))
            return b ? -1 : 0;
    }
    return ToLong(v, locale);
}

Value MakeLogic(std::int32_t r, LogicKind kind)
{
    switch (kind) {
    case kLogicBoolean:
        return Value::Boolean(r != 0);
    case kLogicByte:
        return Value::Byte(static_cast<std::uint8_t>(r));
    case kLogicInteger:
        return Value::Integer(static_cast<std::int16_t>(r));
    default:
        return Value::Long(r);
    }
}

LogicKind Combine(LogicKind a, LogicKind b, const Value& va, const Value& vb)
{
    // Empty adopts the other side's kind, except that Empty with a Boolean gives an Integer: Empty
    // Or True is the Integer -1.
    if (va.IsEmpty() && !vb.IsEmpty())
        return b == kLogicBoolean ? kLogicInteger : b;
    if (vb.IsEmpty() && !va.IsEmpty())
        return a == kLogicBoolean ? kLogicInteger : a;
    if (a == b)
        return a;
    if (a == kLogicLong || b == kLogicLong)
        return kLogicLong;
    // What remains is a mix of Byte, Boolean and Integer without Long, for which Integer is wide
    // enough.
    return kLogicInteger;
}

std::int32_t AllOnes(LogicKind kind)
{
    return kind == kLogicByte ? 0xFF : -1;
}

} // namespace

Value LogicalNot(const Value& a, const Locale& locale)
{
    if (a.IsObject())
        return LogicalNot(Plain(a), locale);
    if (a.IsNull())
        return Value::Null();
    LogicKind kind = LogicKindOf(a);
    // The mask keeps a Byte in its eight bits: Not 5 is 250 for a Byte and -6 for an Integer.
    return MakeLogic(~LogicValue(a, locale) & AllOnes(kind), kind);
}

Value Logical(Op op, const Value& a0, const Value& b0, const Locale& locale)
{
    if (a0.IsObject() || b0.IsObject())
        return Logical(op, Plain(a0), Plain(b0), locale);
    const Value& a = a0;
    const Value& b = b0;
    // A Null side counts as unknown, and a result is given only if the known side settles it. Null
    // And False is False, and Null Or True is True, whereas Null And True stays Null.
    if (a.IsNull() || b.IsNull()) {
        if (a.IsNull() && b.IsNull())
            return Value::Null();
        const Value& other = a.IsNull() ? b : a;
        LogicKind kind = LogicKindOf(other);
        std::int32_t x = LogicValue(other, locale) & AllOnes(kind);
        bool otherLeft = !a.IsNull();
        switch (op) {
        case Op::And:
            return x == 0 ? MakeLogic(0, kind) : Value::Null();
        case Op::Or:
            return x == AllOnes(kind) ? MakeLogic(x, kind) : Value::Null();
        case Op::Imp:
            // Imp is not symmetric: a known left side settles it when it is 0, a known right side
            // when it has all bits set.
            if (otherLeft)
                return x == 0 ? MakeLogic(AllOnes(kind), kind) : Value::Null();
            return x == AllOnes(kind) ? MakeLogic(x, kind) : Value::Null();
        default:
            return Value::Null();
        }
    }
    LogicKind kind = Combine(LogicKindOf(a), LogicKindOf(b), a, b);
    std::int32_t x = LogicValue(a, locale), y = LogicValue(b, locale);
    std::int32_t r;
    switch (op) {
    case Op::And:
        r = x & y;
        break;
    case Op::Or:
        r = x | y;
        break;
    case Op::Xor:
        r = x ^ y;
        break;
    case Op::Eqv:
        r = ~(x ^ y);
        break;
    default:
        r = ~x | y;
        break;
    }
    return MakeLogic(r & AllOnes(kind), kind);
}

namespace {

enum CompareKind
{
    kCmpEmpty,
    kCmpNumber,
    kCmpString,
};

CompareKind CompareKindOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return kCmpEmpty;
    case VarType::String:
        return kCmpString;
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
        return kCmpNumber;
    default:
        Raise(kErrTypeMismatch);
    }
}

int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Two Currency values are compared as scaled integers, since a double cannot tell apart neighbours
// beyond 53 bits.
int CompareNumbers(const Value& a, const Value& b, const Locale& locale)
{
    if (a.type() == VarType::Currency && b.type() == VarType::Currency)
        return a.cy() < b.cy() ? -1 : (a.cy() > b.cy() ? 1 : 0);
    double x = ToDouble(a, locale), y = ToDouble(b, locale);
    if (a.type() == VarType::Single || b.type() == VarType::Single) {
        // a Single compares at its own precision
        if (a.type() == VarType::Single && b.type() != VarType::Single)
            y = static_cast<float>(y);
        else if (b.type() == VarType::Single && a.type() != VarType::Single)
            x = static_cast<float>(x);
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

int Compare(const Value& a0, const Value& b0, const Locale& locale, LiteralSide literal, bool ignoreCase)
{
    if (a0.IsObject() || b0.IsObject())
        return Compare(Plain(a0), Plain(b0), locale, literal, ignoreCase);
    const Value& a = a0;
    const Value& b = b0;
    if (a.IsNull() || b.IsNull())
        return kCompareNull;
    CompareKind ka = CompareKindOf(a), kb = CompareKindOf(b);
    if (ka == kCmpEmpty && kb == kCmpEmpty)
        return 0;
    if (ka == kCmpString && kb == kCmpString)
        return CompareText(a.str().view(), b.str().view(), ignoreCase);
    // Empty acts as "" against a text and as 0 against a number. The sign is flipped here because
    // the number is on the right: Empty against 5 gives -1.
    if (ka == kCmpEmpty)
        return kb == kCmpString ? CompareText(u"", b.str().view(), ignoreCase) : -Sign(ToDouble(b, locale));
    if (kb == kCmpEmpty)
        return ka == kCmpString ? CompareText(a.str().view(), u"", ignoreCase) : Sign(ToDouble(a, locale));
    if (ka == kCmpNumber && kb == kCmpNumber)
        return CompareNumbers(a, b, locale);
    // A number and a text.
    bool textLeft = ka == kCmpString;
    const Value& text = textLeft ? a : b;
    const Value& number = textLeft ? b : a;
    bool numberIsLiteral =
        (literal == LiteralSide::Left && !textLeft) || (literal == LiteralSide::Right && textLeft);
    bool textIsLiteral = literal != LiteralSide::None && !numberIsLiteral;
    if (numberIsLiteral) {
        double d;
        // If the text is no number, control drops to the last line, where a text is greater than
        // any number. Otherwise c orders text against number, so it is negated when the number is
        // on the left: literal 9 against "10" gives -1.
        if (ParseNumber(text.str().view(), locale, &d)) {
            int c = CompareNumbers(Value::Double(d), number, locale);
            return textLeft ? c : -c;
        }
    } else if (textIsLiteral) {
        String s = ToStr(number, locale);
        int c = CompareText(text.str().view(), s.view(), ignoreCase);
        return textLeft ? c : -c;
    }
    return textLeft ? 1 : -1;
}

Value Comparison(Op op, const Value& a, const Value& b, const Locale& locale, LiteralSide literal)
{
    int c = Compare(a, b, locale, literal);
    // This test must come before the switch, because kCompareNull is 2 and would pass for
    // "greater".
    if (c == kCompareNull)
        return Value::Null();
    switch (op) {
    case Op::Eq:
        return Value::Boolean(c == 0);
    case Op::Ne:
        return Value::Boolean(c != 0);
    case Op::Lt:
        return Value::Boolean(c < 0);
    case Op::Gt:
        return Value::Boolean(c > 0);
    case Op::Le:
        return Value::Boolean(c <= 0);
    default:
        return Value::Boolean(c >= 0);
    }
}

bool SameObject(const Value& a, const Value& b)
{
    if (!a.IsObject() || !b.IsObject())
        Raise(kErrObjectRequired);
    if (a.obj() == b.obj())
        return true;
    // Equal pointers, including two null ones, were settled above, so one null here means
    // different objects, and Identity is called only on non-null pointers. Distinct pointers may
    // still share an identity.
    if (!a.obj() || !b.obj())
        return false;
    return a.obj()->Identity() == b.obj()->Identity();
}

} // namespace platform::script
