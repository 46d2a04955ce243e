// Conversions between the numeric VARIANT types.
//
// Every value passes through `Number`: integers, currency and decimals as exact
// decimals, R4/R8/DATE as doubles. Rounding to fewer decimal places is always half
// to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), as OLE rounds.
#include "coerce.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace platform::oleaut {

namespace {

// 10^38 is the largest power of ten below 2^128, so any magnitude of up to 38 digits fits a u128.
constexpr int MaxDigits = 38;
constexpr double DateMin = -657434.0; // 100-01-01
constexpr double DateMax = 2958465.0; // 9999-12-31

// Both limits are exclusive: scaling up in Rescale must stay below 10^38, and a DECIMAL mantissa
// must stay below 2^96.
const u128 Limit = Pow10(MaxDigits);
const u128 DecimalLimit = u128{1} << 96;

// Integer range of a target type, as magnitudes on either side of zero.
struct Range
{
    u128 negative; // largest magnitude below zero
    u128 positive; // largest value above zero
    int bits;      // width, for two's-complement bits of "&H" text
    bool isSigned;
};

// False means vt is not an integer type and leaves range unset; NumberToValue then goes on to its
// own switch. VT_BOOL is not listed because it tests for zero instead of checking a range.
bool IntegerRange(VARTYPE vt, Range& range)
{
    switch (vt) {
    case VT_I1:
        range = {128, 127, 8, true};
        return true;
    case VT_UI1:
        range = {0, 255, 8, false};
        return true;
    case VT_I2:
        range = {32768, 32767, 16, true};
        return true;
    case VT_UI2:
        range = {0, 65535, 16, false};
        return true;
    case VT_I4:
    case VT_INT:
        range = {u128{1} << 31, (u128{1} << 31) - 1, 32, true};
        return true;
    case VT_UI4:
    case VT_UINT:
        range = {0, (u128{1} << 32) - 1, 32, false};
        return true;
    case VT_I8:
        range = {u128{1} << 63, (u128{1} << 63) - 1, 64, true};
        return true;
    case VT_UI8:
        range = {0, ~std::uint64_t{0}, 64, false};
        return true;
    default:
        return false;
    }
}

// The exact integer nearest to `number` (half to even).
HRESULT ToInteger(const Number& number, Exact& out)
{
    if (number.real) {
        // The bound keeps the cast to u128 below defined, and isfinite turns NaN and infinities
        // into an overflow.
        if (!std::isfinite(number.value) || std::fabs(number.value) >= 1e38)
            return DISP_E_OVERFLOW;
        // nearbyint follows the current rounding mode, which is half to even by default, matching
        // what Rescale does for exact values.
        const double rounded = std::nearbyint(number.value);
        out.negative = rounded < 0;
        out.magnitude = static_cast<u128>(std::fabs(rounded));
        out.scale = 0;
        return S_OK;
    }
    if (!Rescale(number.exact, 0, out))
        return DISP_E_OVERFLOW;
    return S_OK;
}

// Rounds first and checks the range afterwards, so 255.4 fits VT_UI1 while 255.5 rounds to 256 and
// overflows. Nothing is written to out before all checks have passed.
HRESULT StoreInteger(const Number& number, VARTYPE vt, const Range& range, VARIANT& out)
{
    Exact integer;
    HRESULT hr = ToInteger(number, integer);
    if (FAILED(hr))
        return hr;
    // An exact -0.3 rounds to magnitude 0 with its sign still set. Without this reset, magnitude -
    // 1 below would wrap around.
    if (integer.magnitude == 0)
        integer.negative = false;
    std::int64_t value;
    std::uint64_t bits;
    if (integer.negative) {
        // Unsigned types have a negative limit of 0, so whatever is still below zero after
        // rounding overflows.
        if (integer.magnitude > range.negative)
            return DISP_E_OVERFLOW;
        // Negating magnitude - 1 and then subtracting 1 reaches the minimum without signed
        // overflow: 2^63 becomes -(2^63 - 1) - 1.
        value = -static_cast<std::int64_t>(integer.magnitude - 1) - 1;
        bits = static_cast<std::uint64_t>(value);
    } else if (integer.magnitude <= range.positive) {
        // The test above this line is against the positive limit, which for signed types is one
        // less than the negative one.
        bits = static_cast<std::uint64_t>(integer.magnitude);
    } else if (number.bits && range.isSigned && integer.magnitude < (u128{1} << range.bits)) {
        // "&H" and "&O" text names a bit pattern: &HFFFF for VT_I2 is 65535, above 32767 but below
        // 2^16, so the bits are kept and read back as -1. Plain "65535" overflows.
        bits = static_cast<std::uint64_t>(integer.magnitude); // two's complement of the same width
    } else
        return DISP_E_OVERFLOW;
    // Stored through the unsigned union member of the target's width; the signed member shares
    // those bytes.
    switch (range.bits) {
    case 8:
        out.bVal = static_cast<BYTE>(bits);
        break;
    case 16:
        out.uiVal = static_cast<USHORT>(bits);
        break;
    case 32:
        out.ulVal = static_cast<ULONG>(bits);
        break;
    default:
        out.ullVal = bits;
        break;
    }
    out.vt = vt;
    return S_OK;
}

double ToDouble(const Number& number)
{
    return number.real ? number.value : ExactToDouble(number.exact);
}

// No rounding takes place, so 0.4 is not zero, and neither is NaN.
bool IsZero(const Number& number)
{
    return number.real ? number.value == 0 : number.exact.magnitude == 0;
}

} // namespace

// The result is exact up to n = 38; larger powers wrap around, so callers bound n before relying
// on it. Zero or a negative n gives 1.
u128 Pow10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Digits come out lowest first and are reversed at the end. The do-while makes zero yield "0"
// instead of an empty string.
std::string DecimalDigits(u128 magnitude)
{
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    return std::string(digits.rbegin(), digits.rend());
}

// Narrower than what NumberFromValue accepts: VT_EMPTY, VT_BOOL and VT_DATE convert too but do not
// count as numeric here.
bool IsNumericType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
        return true;
    default:
        return false;
    }
}

// Changes the number of decimal places while keeping the value, rounding half to even when places
// are lost. Only scaling up can fail, and out is then untouched. The result is built in a local,
// so in and out may be the same object.
bool Rescale(const Exact& in, int scale, Exact& out)
{
    Exact result = in;
    if (scale >= in.scale) {
        const u128 factor = Pow10(scale - in.scale);
        // The difference is tested first: above 38 the factor may have wrapped, even to zero, and
        // the division must not run with it.
        if (scale - in.scale > MaxDigits || (in.magnitude && in.magnitude >= Limit / factor))
            return false;
        result.magnitude = in.magnitude * factor;
    } else {
        const int drop = in.scale - scale;
        // The divisor would be at least 10^39, and half of that exceeds any u128, so the value
        // always rounds to zero.
        if (drop > MaxDigits) {
            result.magnitude = 0;
        } else {
            const u128 divisor = Pow10(drop);
            u128 quotient = in.magnitude / divisor;
            const u128 remainder = in.magnitude % divisor;
            // Powers of ten from 10 up are even, so half is exact. 25 at scale 1 gives quotient 2
            // and remainder 5, a tie that stays at the even 2; 35 gives 3 and 5, which goes up to
            // 4.
            const u128 half = divisor / 2;
            if (remainder > half || (remainder == half && (quotient & 1)))
                ++quotient;
            result.magnitude = quotient;
        }
    }
    result.scale = scale;
    out = result;
    return true;
}

double ExactToDouble(const Exact& value)
{
    double magnitude;
    // Both operands exact: one correctly rounded division.
    if (value.magnitude < (u128{1} << 53) && value.scale <= 22)
        magnitude = static_cast<double>(value.magnitude) / static_cast<double>(Pow10(value.scale));
    else {
        // Beyond those limits the value goes through text such as "123e-25", as from_chars rounds
        // only once.
        const std::string text = DecimalDigits(value.magnitude) + "e-" + std::to_string(value.scale);
        magnitude = 0;
        std::from_chars(text.data(), text.data() + text.size(), magnitude);
    }
    return value.negative ? -magnitude : magnitude;
}

// Going through 15 significant digits makes the double 0.1 the exact decimal 0.1 and not its long
// binary expansion. False means not finite or more than 38 integer digits.
bool ExactFromDouble(double value, Exact& out)
{
    if (!std::isfinite(value))
        return false;
    // "d.dddddddddddddde+XX": 15 significant digits.
    char text[32];
    // At most 22 characters are written, for a negative value with a three-digit exponent, so the
    // buffer always suffices.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    const char* p = text;
    Exact result;
    if (*p == '-') {
        result.negative = true;
        ++p;
    }
    u128 digits = 0;
    int count = 0;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.') {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++count;
        }
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    // value = digits * 10^shift; trailing zeros are no decimal places.
    int shift = exponent - (count - 1);
    if (digits == 0)
        shift = 0;
    // For 0.1 the text is "1.00000000000000e-01": 15 digits with shift -1 - 14 = -15. Stripping 14
    // zeros leaves digit 1 with shift -1, that is scale 1.
    while (digits && digits % 10 == 0) {
        digits /= 10;
        --count;
        ++shift;
    }
    if (shift >= 0) {
        // count + shift is the length of the integer, so 1e37 passes with 38 digits and 1e38
        // fails.
        if (shift > MaxDigits - count)
            return false;
        result.magnitude = digits * Pow10(shift);
        result.scale = 0;
        out = result;
        return true;
    }
    result.magnitude = digits;
    result.scale = -shift;
    // Very small values lose places instead of failing; 1e-40 becomes zero.
    if (result.scale > MaxDigits)
        return Rescale(result, MaxDigits, out);
    out = result;
    return true;
}

HRESULT NumberFromValue(const VARIANT& value, Number& out)
{
    Number number;
    auto setSigned = [&number](std::int64_t v) {
        number.exact.negative = v < 0;
        // Adding 1 before negating keeps the smallest 64-bit value from overflowing.
        number.exact.magnitude = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
    };
    switch (value.vt) {
    case VT_EMPTY:
        break;
    case VT_I1:
        setSigned(static_cast<signed char>(value.cVal));
        break;
    case VT_I2:
    // VARIANT_TRUE is stored as -1 and so counts as the number -1.
    case VT_BOOL:
        setSigned(value.iVal);
        break;
    case VT_I4:
    case VT_INT:
        setSigned(value.lVal);
        break;
    case VT_I8:
        setSigned(value.llVal);
        break;
    case VT_UI1:
        number.exact.magnitude = value.bVal;
        break;
    case VT_UI2:
        number.exact.magnitude = value.uiVal;
        break;
    case VT_UI4:
    case VT_UINT:
        number.exact.magnitude = value.ulVal;
        break;
    case VT_UI8:
        number.exact.magnitude = value.ullVal;
        break;
    case VT_R4:
        number.real = true;
        number.value = value.fltVal;
        break;
    case VT_R8:
    case VT_DATE:
        number.real = true;
        number.value = value.dblVal;
        break;
    case VT_CY:
        setSigned(value.cyVal.int64);
        // Currency is an integer count of ten-thousandths: 12345 means 1.2345.
        number.exact.scale = 4;
        break;
    case VT_DECIMAL:
        // A DECIMAL comes from the caller, so a scale or sign byte outside the format is refused
        // before it reaches the arithmetic.
        if (value.decVal.scale > DECIMAL_MAX_SCALE || (value.decVal.sign & ~DECIMAL_NEG))
            return E_INVALIDARG;
        number.exact.magnitude = u128{value.decVal.Hi32} << 64 | value.decVal.Lo64;
        number.exact.scale = value.decVal.scale;
        number.exact.negative = value.decVal.sign != 0;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out = number;
    return S_OK;
}

// The counterpart of NumberFromValue. Each failure returns before out is written, and vt is set
// last. The old content of out is overwritten without being freed, so the caller must have dealt
// with it.
HRESULT NumberToValue(const Number& number, VARTYPE vt, VARIANT& out)
{
    Range range;
    if (IntegerRange(vt, range))
        return StoreInteger(number, vt, range, out);
    switch (vt) {
    case VT_BOOL:
        out.boolVal = IsZero(number) ? VARIANT_FALSE : VARIANT_TRUE;
        break;
    case VT_R4: {
        const double value = ToDouble(number);
        // Checked before the cast: a double beyond the float range has no float value.
        if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(value);
        break;
    }
    case VT_R8:
        out.dblVal = ToDouble(number);
        break;
    case VT_DATE: {
        const double value = ToDouble(number);
        // The open bounds one day outside the limits leave room for the time of day: 2958465.75 is
        // 18:00 on the last day. The negated test also refuses NaN.
        if (!(value > DateMin - 1 && value < DateMax + 1))
            return DISP_E_OVERFLOW;
        out.date = value;
        break;
    }
    case VT_CY: {
        Exact scaled;
        if (number.real) {
            const double rounded = std::nearbyint(number.value * 10000);
            // The upper bound is exclusive because 2^63 is a double but no int64; 2^63 - 1 has no
            // double of its own. NaN fails the test too.
            if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
                return DISP_E_OVERFLOW;
            out.cyVal.int64 = static_cast<std::int64_t>(rounded);
            break;
        }
        if (!Rescale(number.exact, 4, scaled))
            return DISP_E_OVERFLOW;
        const u128 limit = scaled.negative ? u128{1} << 63 : (u128{1} << 63) - 1;
        if (scaled.magnitude > limit)
            return DISP_E_OVERFLOW;
        out.cyVal.int64 = scaled.negative ? -static_cast<std::int64_t>(scaled.magnitude - 1) - 1
                                          : static_cast<std::int64_t>(scaled.magnitude);
        break;
    }
    case VT_DECIMAL: {
        Exact value;
        if (number.real) {
            if (!ExactFromDouble(number.value, value))
                return DISP_E_OVERFLOW;
        } else
            value = number.exact;
        if (value.scale > DECIMAL_MAX_SCALE && !Rescale(value, DECIMAL_MAX_SCALE, value))
            return DISP_E_OVERFLOW;
        // Give up decimal places until the mantissa fits 96 bits.
        while (value.magnitude >= DecimalLimit && value.scale > 0)
            Rescale(value, value.scale - 1, value);
        if (value.magnitude >= DecimalLimit)
            return DISP_E_OVERFLOW;
        DECIMAL& dec = out.decVal;
        dec.scale = static_cast<BYTE>(value.scale);
        // Zero is stored without a sign, even when a negative value was rounded down to it.
        dec.sign = value.negative && value.magnitude ? DECIMAL_NEG : 0;
        dec.Hi32 = static_cast<ULONG>(value.magnitude >> 64);
        dec.Lo64 = static_cast<ULONGLONG>(value.magnitude);
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = vt;
    return S_OK;
}

} // namespace platform::oleaut
