#include "convert.h"

#include "datetime.h"
#include "object.h"
#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform::script {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
}

// Reads the digits after the &H or &O prefix as a bit pattern, so the result can be negative:
// "FFFF" in hex has four digits and gives -1, while "0FFFF" has five and gives 65535. Empty text,
// a digit outside the radix or more than 32 bits returns false.
bool ParseRadix(std::u16string_view s, int radix, double* out)
{
    if (s.empty())
        return false;
    unsigned long long v = 0;
    for (char16_t c : s) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        if (d >= radix)
            return false;
        v = v * radix + d;
        // Checked after each digit, so `v` stays below 2^36 and cannot wrap however long the text
        // is.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // Texts of up to 16 bits are Integer patterns, longer ones Long patterns.
    if (v <= 0xFFFF && ((radix == 16 && s.size() <= 4) || (radix == 8 && v <= 0xFFFF)))
        *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    else
        *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

} // namespace

// Rewrites the text into the plain form std::from_chars reads, with '.' as the decimal point and
// no grouping, and converts that. With '.' as group and ',' as decimal sign, "1.234,5" becomes
// "1234.5". The whole text must be used up, apart from blanks around it; `out` is written only on
// success, and a negative zero is stored as plain 0.
bool ParseNumber(std::u16string_view s, const Locale& locale, double* out)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    s = s.substr(b, e - b);
    if (s.size() >= 2 && s[0] == u'&') {
        if (s[1] == u'H' || s[1] == u'h')
            return ParseRadix(s.substr(2), 16, out);
        if (s[1] == u'O' || s[1] == u'o')
            return ParseRadix(s.substr(2), 8, out);
        // A bare & means octal too: "&17" is 15.
        return ParseRadix(s.substr(1), 8, out);
    }
    std::string ascii;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        // Only a minus is copied, because from_chars accepts no leading plus. Blanks after the
        // sign are skipped, so "- 5" is -5.
        if (s[i] == u'-')
            ascii.push_back('-');
        ++i;
        while (i < s.size() && IsBlank(s[i]))
            ++i;
    }
    int digits = 0;
    while (i < s.size()) {
        char16_t c = s[i];
        if (c >= u'0' && c <= u'9') {
            ascii.push_back(static_cast<char>(c));
            ++digits;
        } else if (c == locale.group && digits > 0 && c != locale.decimal) {
            // grouping is accepted anywhere after the first digit, as OLE does
        } else {
            break;
        }
        ++i;
    }
    // Digits on either side of the decimal sign are enough: ".5" and "5." pass, while a lone "."
    // is stopped by the count below.
    if (i < s.size() && s[i] == locale.decimal) {
        ascii.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            ascii.push_back(static_cast<char>(s[i]));
            ++digits;
            ++i;
        }
    }
    if (digits == 0)
        return false;
    // D marks an exponent as well as E; both are written as 'e', the one letter from_chars knows.
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        ascii.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ascii.push_back(static_cast<char>(s[i++]));
        int expDigits = 0;
        // A seventh exponent digit is left unread, and the check for the end of the text then
        // rejects the number.
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && expDigits < 6) {
            ascii.push_back(static_cast<char>(s[i++]));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    double d = 0;
    auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow is no number the conversions can hold.
        std::size_t e = ascii.find('e');
        // from_chars reports both cases with the same code and leaves `d` alone, so the sign of
        // the exponent decides: "1e-400" gives 0, "1e400" returns false.
        if (e == std::string::npos || ascii[e + 1] != '-')
            return false;
        d = 0;
    } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
        return false;
    }
    if (!std::isfinite(d))
        return false;
    *out = d == 0 ? 0.0 : d;
    return true;
}

// Writes `value` with exactly `digits` decimals (0 or more), rounding the decimal text and not the
// binary value. The number is first cut to 15 significant digits, so 2.345 is a true tie although
// its double is not exact: with two decimals it gives "2.34" when `halfEven` is set and "2.35"
// otherwise.
std::string FixedDigits(double value, int digits, bool halfEven)
{
    bool negative = value < 0;
    std::string intPart = "0", fraction(static_cast<std::size_t>(digits), '0');
    if (value != 0 && std::isfinite(value)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
        std::string mantissa;
        mantissa.push_back(buf[0]);
        // Leaves out buf[1], the decimal point, so `mantissa` is 15 bare digits.
        mantissa.append(buf + 2, 14);
        int exponent = std::atoi(std::strchr(buf, 'e') + 1);
        // All digits of the value with the decimal point after `point` of them.
        std::string all = mantissa;
        int point = exponent + 1;
        // Pads with zeros until the point falls inside the digits or at their edge. 0.00123 has
        // exponent -3, so `point` is -2: two zeros go in front and the point moves to 0. 1e20
        // needs 21 digits before the point, so six zeros are appended.
        if (point <= 0) {
            all.insert(0, static_cast<std::size_t>(-point), '0');
            point = 0;
        } else if (point > static_cast<int>(all.size())) {
            all.append(static_cast<std::size_t>(point) - all.size(), '0');
        }
        std::size_t keep = static_cast<std::size_t>(point + digits);
        // Makes sure there is a digit after the kept ones, since all[keep] is read below.
        if (all.size() < keep + 1)
            all.append(keep + 1 - all.size(), '0');
        std::string kept = all.substr(0, keep);
        char next = all[keep];
        bool rest = all.find_first_not_of('0', keep + 1) != std::string::npos;
        // With nothing kept, as for 0.5 without decimals, the last digit counts as even:
        // `halfEven` gives "0", the other way "1".
        bool lastOdd = !kept.empty() && ((kept.back() - '0') & 1);
        bool up = halfEven ? (next > '5' || (next == '5' && (rest || lastOdd))) : next >= '5';
        if (up) {
            std::size_t i = kept.size();
            // Carries through trailing nines. When all kept digits are nines a new 1 goes in front
            // and the point moves with it: 9.99 with one decimal keeps "99", which becomes "100"
            // and reads "10.0".
            while (i > 0 && kept[i - 1] == '9')
                kept[--i] = '0';
            if (i == 0) {
                kept.insert(0, 1, '1');
                ++point;
            } else {
                ++kept[i - 1];
            }
        }
        intPart = kept.substr(0, static_cast<std::size_t>(point));
        fraction = kept.substr(static_cast<std::size_t>(point));
        // A value below 1 has no digits before the point here, and the empty part becomes "0".
        std::size_t nz = intPart.find_first_not_of('0');
        intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    }
    // The sign depends on the rounded digits, so -0.001 with two decimals is "0.00" and not
    // "-0.00".
    bool zero = intPart == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += intPart;
    if (digits > 0) {
        out += '.';
        out += fraction;
    }
    return out;
}

// Repeats until the value is no object, because a default value can be an object itself.
Value Plain(const Value& v)
{
    if (v.IsObject())
        return Plain(DefaultValue(v.obj()));
    return v;
}

// Currency is a 64-bit integer counting ten-thousandths: 12500 is 1.25.
double CurrencyToDouble(std::int64_t cy)
{
    return static_cast<double>(cy) / 10000.0;
}

std::int64_t DoubleToCurrency(double d)
{
    double scaled = std::nearbyint(d * 10000.0);
    // The comparison is negated so that NaN raises the error too. The upper bound is 2^63 as a
    // double, one more than the type holds, hence the strict less-than.
    if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
        Raise(kErrOverflow);
    return static_cast<std::int64_t>(scaled);
}

// Rounds under the current floating-point mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4. The range is tested after rounding, so 2147483647.5 overflows; NaN fails the negated test as
// well.
std::int32_t RoundToLong(double d)
{
    double r = std::nearbyint(d);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        Raise(kErrOverflow);
    return static_cast<std::int32_t>(r);
}

// The common way to a number for the other conversions. Empty counts as 0 and True as -1; Null,
// unreadable text and types without a case raise an error. A Date gives its serial number
// unchanged.
double ToDouble(const Value& v, const Locale& locale)
{
    switch (v.type()) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
        Raise(kErrInvalidNull);
    case VarType::Boolean:
        return v.boolVal() ? -1 : 0;
    case VarType::Byte:
        return v.ui1();
    case VarType::Integer:
        return v.i2();
    case VarType::Long:
        return v.i4();
    case VarType::Single:
        return v.r4();
    case VarType::Double:
    case VarType::Date:
        return v.r8();
    case VarType::Currency:
        return CurrencyToDouble(v.cy());
    case VarType::String: {
        double d;
        if (ParseNumber(v.str().view(), locale, &d))
            return d;
        Raise(kErrTypeMismatch);
    }
    case VarType::Object:
        return ToDouble(DefaultValue(v.obj()), locale);
    default:
        Raise(kErrTypeMismatch);
    }
}

float ToSingle(const Value& v, const Locale& locale)
{
    double d = ToDouble(v, locale);
    // Must come before the cast, whose result is undefined for a finite value outside the range of
    // float.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        Raise(kErrOverflow);
    return static_cast<float>(d);
}

std::int32_t ToLong(const Value& v, const Locale& locale)
{
    switch (v.type()) {
    case VarType::Empty:
        return 0;
    case VarType::Boolean:
        return v.boolVal() ? -1 : 0;
    case VarType::Byte:
        return v.ui1();
    case VarType::Integer:
        return v.i2();
    case VarType::Long:
        return v.i4();
    default:
        return RoundToLong(ToDouble(v, locale));
    }
}

// The range is checked on the rounded value: 32767.4 fits, 32767.5 rounds to 32768 and overflows.
std::int16_t ToInteger(const Value& v, const Locale& locale)
{
    std::int32_t l = ToLong(v, locale);
    if (l < -32768 || l > 32767)
        Raise(kErrOverflow);
    return static_cast<std::int16_t>(l);
}

// Booleans are handled before ToLong, which would give -1 for True and end in the overflow below.
std::uint8_t ToByte(const Value& v, const Locale& locale)
{
    // True is all bits set: 255 as a Byte.
    if (v.type() == VarType::Boolean)
        return v.boolVal() ? 0xFF : 0;
    std::int32_t l = ToLong(v, locale);
    if (l < 0 || l > 255)
        Raise(kErrOverflow);
    return static_cast<std::uint8_t>(l);
}

// Whole numbers are scaled in 64-bit integers, where the largest Long times 10000 easily fits, so
// they stay exact; other types are rounded to four decimals by way of a double.
std::int64_t ToCurrency(const Value& v, const Locale& locale)
{
    if (v.type() == VarType::Currency)
        return v.cy();
    if (v.type() == VarType::Long || v.type() == VarType::Integer || v.type() == VarType::Byte)
        return std::int64_t(ToLong(v, locale)) * 10000;
    return DoubleToCurrency(ToDouble(v, locale));
}

double ToDate(const Value& v, const Locale& locale)
{
    double d;
    switch (v.type()) {
    case VarType::Date:
        return v.date();
    case VarType::String:
        // Text is tried as a date first and as a serial number second. A number outside the date
        // range is a type mismatch when it comes from text, but an overflow when it comes from a
        // numeric value.
        if (ParseDate(v.str().view(), locale, false, &d))
            return d;
        if (ParseNumber(v.str().view(), locale, &d) && d >= kMinDate && d <= kMaxDate)
            return d;
        Raise(kErrTypeMismatch);
    case VarType::Object:
        return ToDate(DefaultValue(v.obj()), locale);
    default:
        d = ToDouble(v, locale);
        if (!(d >= kMinDate && d <= kMaxDate))
            Raise(kErrOverflow);
        return d;
    }
}

// The return value tells whether the text was recognised, `out` which value it names. The English
// words are accepted under every locale, next to the locale's own.
bool BoolFromText(std::u16string_view s, const Locale& locale, bool* out)
{
    if (EqualsNoCase(s, u"True") || EqualsNoCase(s, u"#TRUE#") || EqualsNoCase(s, locale.trueText)) {
        *out = true;
        return true;
    }
    if (EqualsNoCase(s, u"False") || EqualsNoCase(s, u"#FALSE#") || EqualsNoCase(s, locale.falseText)) {
        *out = false;
        return true;
    }
    return false;
}

bool ToBool(const Value& v, const Locale& locale)
{
    switch (v.type()) {
    case VarType::Boolean:
        return v.boolVal();
    case VarType::String: {
        std::u16string_view s = v.str().view();
        bool b;
        if (BoolFromText(s, locale, &b))
            return b;
        double d;
        if (ParseNumber(s, locale, &d))
            return d != 0;
        Raise(kErrTypeMismatch);
    }
    case VarType::Object:
        return ToBool(DefaultValue(v.obj()), locale);
    case VarType::Currency:
        return v.cy() != 0;
    default:
        return ToDouble(v, locale) != 0;
    }
}

// `precision` counts significant digits, and the general format drops trailing zeros and turns to
// an exponent for very large or small values. The early return also keeps a negative zero from
// showing its sign.
std::u16string DoubleToText(double d, int precision, const Locale& locale)
{
    if (d == 0)
        return u"0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    std::u16string out;
    const char* p = buf;
    // to_chars writes "1e+20"; the exponent is written "1E+20" with at least two digits.
    for (; p < r.ptr; ++p) {
        char c = *p;
        if (c == 'e') {
            out.push_back(u'E');
            ++p;
            // The sign that to_chars puts after the 'e' is copied first, so only digits are
            // counted next.
            out.push_back(static_cast<char16_t>(*p++));
            std::size_t expDigits = static_cast<std::size_t>(r.ptr - p);
            if (expDigits < 2)
                out.push_back(u'0');
            for (; p < r.ptr; ++p)
                out.push_back(static_cast<char16_t>(*p));
            break;
        }
        out.push_back(c == '.' ? locale.decimal : static_cast<char16_t>(c));
    }
    return out;
}

std::u16string CurrencyToText(std::int64_t cy, const Locale& locale)
{
    bool negative = cy < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    unsigned long long u =
        negative ? 0ull - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
    unsigned long long whole = u / 10000, frac = u % 10000;
    std::u16string out;
    if (negative)
        out.push_back(u'-');
    std::string w = std::to_string(whole);
    out.append(w.begin(), w.end());
    if (frac) {
        char f[8];
        // Padded to four digits before trailing zeros go: a fraction of 500 is "0500", then "05",
        // so 10500 reads "1.05".
        std::snprintf(f, sizeof f, "%04llu", frac);
        std::string fs(f);
        while (!fs.empty() && fs.back() == '0')
            fs.pop_back();
        out.push_back(locale.decimal);
        out.append(fs.begin(), fs.end());
    }
    return out;
}

// Single is written with 7 significant digits and Double with 15, which hides binary noise: 0.1 +
// 0.2 reads "0.3". Empty gives an empty string, Null an error.
String ToStr(const Value& v, const Locale& locale)
{
    switch (v.type()) {
    case VarType::Empty:
        return String();
    case VarType::Null:
        Raise(kErrInvalidNull);
    case VarType::String:
        return v.str();
    case VarType::Boolean:
        return String(v.boolVal() ? locale.trueText : locale.falseText);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: {
        std::string s = std::to_string(ToLong(v, locale));
        return String(std::u16string(s.begin(), s.end()));
    }
    case VarType::Single:
        return String(DoubleToText(v.r4(), 7, locale));
    case VarType::Double:
        return String(DoubleToText(v.r8(), 15, locale));
    case VarType::Currency:
        return String(CurrencyToText(v.cy(), locale));
    case VarType::Date:
        return String(FormatDateGeneral(v.date(), locale));
    case VarType::Object:
        return ToStr(DefaultValue(v.obj()), locale);
    default:
        Raise(kErrTypeMismatch);
    }
}

// Differs from ToStr for a Null value alone; an object whose default value is Null still raises
// the error.
String ToStrOrEmpty(const Value& v, const Locale& locale)
{
    return v.IsNull() ? String() : ToStr(v, locale);
}

// Targets without a case, such as Object, Array or Null, are a type mismatch whatever the value
// is.
Value ConvertTo(const Value& v, VarType type, const Locale& locale)
{
    switch (type) {
    case VarType::Boolean:
        return Value::Boolean(ToBool(v, locale));
    case VarType::Byte:
        return Value::Byte(ToByte(v, locale));
    case VarType::Integer:
        return Value::Integer(ToInteger(v, locale));
    case VarType::Long:
        return Value::Long(ToLong(v, locale));
    case VarType::Single:
        return Value::Single(ToSingle(v, locale));
    case VarType::Double:
        return Value::Double(ToDouble(v, locale));
    case VarType::Currency:
        return Value::Currency(ToCurrency(v, locale));
    case VarType::Date:
        return Value::Date(ToDate(v, locale));
    case VarType::String:
        return Value::Str(ToStr(v, locale));
    default:
        Raise(kErrTypeMismatch);
    }
}

// Names the value as it stands: an object is asked for its own type name and its default value is
// not read. A null object pointer is "Nothing", and an array is "Variant()" whatever it holds.
std::u16string TypeNameOf(const Value& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return u"Empty";
    case VarType::Null:
        return u"Null";
    case VarType::Integer:
        return u"Integer";
    case VarType::Long:
        return u"Long";
    case VarType::Single:
        return u"Single";
    case VarType::Double:
        return u"Double";
    case VarType::Currency:
        return u"Currency";
    case VarType::Date:
        return u"Date";
    case VarType::String:
        return u"String";
    case VarType::Boolean:
        return u"Boolean";
    case VarType::Byte:
        return u"Byte";
    case VarType::Error:
        return u"Error";
    case VarType::Array:
        return u"Variant()";
    case VarType::Object:
        return v.obj() ? v.obj()->TypeName() : u"Nothing";
    default:
        return u"Unknown";
    }
}

} // namespace platform::script
