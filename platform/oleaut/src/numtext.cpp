// Numbers and booleans to and from text.
//
// Accepted number text (separators from the locale):
//   blanks* ( "&H" hex-digits | "&O" octal-digits
//           | [sign | "("] [currency] [sign] digits-with-thousands [decimal digits]
//             [("e"|"E") [sign] digits] [currency] [sign | ")"] ) blanks*
// The thousands separator may stand between any two digits of the integer part.
#include "coerce.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace platform::oleaut {

namespace {

// As many digits as a u128 surely holds, so gathering them one by one in DigitsToExact cannot
// wrap.
constexpr std::size_t MaxExactDigits = 38;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Significant digits (no leading zeros) times 10^exponent.
struct Digits
{
    // "0012.50" is kept as "1250" with exponent -2. Zero has no digits at all, so an empty string
    // is a valid value here.
    std::string digits;
    long long exponent = 0;
    bool negative = false;
};

// A forward-only cursor over text that need not end in a null. Peek gives 0 at the end, but the
// text may hold a real 0, so AtEnd is what decides. Next does not check the end; callers look
// first.
class Scanner
{
public:
    Scanner(const char16_t* text, std::size_t length) : m_text(text), m_end(text + length) {}

    bool AtEnd() const { return m_text == m_end; }
    char16_t Peek() const { return m_text < m_end ? *m_text : 0; }
    void Next() { ++m_text; }
    bool Take(char16_t c)
    {
        if (Peek() != c || AtEnd())
            return false;
        ++m_text;
        return true;
    }
    // Takes `word` where the text continues with it; never an empty word.
    bool TakeText(std::u16string_view word)
    {
        // An empty word would match anywhere without advancing: with an empty thousands separator,
        // ParseDecimal would take one after the last digit and refuse the number.
        if (word.empty() || static_cast<std::size_t>(m_end - m_text) < word.size() ||
            std::u16string_view(m_text, word.size()) != word)
            return false;
        m_text += word.size();
        return true;
    }
    void SkipBlanks()
    {
        while (m_text < m_end && IsBlank(*m_text))
            ++m_text;
    }

private:
    const char16_t* m_text;
    const char16_t* m_end;
};

// Reads what follows "&H" or "&O", up to 64 bits. No sign, currency or separator is accepted, only
// trailing blanks.
bool ParseRadix(Scanner& in, unsigned radix, Number& out)
{
    u128 value = 0;
    int count = 0;
    for (;; ++count) {
        const char16_t c = in.Peek();
        unsigned digit;
        if (IsDigit(c))
            digit = c - u'0';
        else if (radix == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (radix == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // In "&O18" the 8 ends the digits, and the end test after the loop then refuses the text.
        if (in.AtEnd() || digit >= radix)
            break;
        in.Next();
        value = value * radix + digit;
        // Checked after each digit, so value is below 2^64 before the next multiplication and the
        // u128 cannot wrap. Leading zeros cost nothing.
        if (value >> 64)
            return false; // beyond 64 bits: no type holds it
    }
    in.SkipBlanks();
    if (count == 0 || !in.AtEnd())
        return false;
    out = Number{};
    out.exact.magnitude = value;
    // Marks the value as a bit pattern, which lets StoreInteger accept it for a signed type of the
    // same width.
    out.bits = true;
    return true;
}

// Only splits the text into digits, exponent and sign; the value is worked out later by
// DigitsToExact or DigitsToReal. One sign is allowed in all, before or after the currency or at
// the end, and parentheses count as a minus. So "-5", "5-" and "(5)" are all -5, while "(-5)" is
// refused.
bool ParseDecimal(Scanner& in, const VarLocale& locale, Digits& out)
{
    bool sign = false;
    bool parens = false;
    auto takeSign = [&] {
        if (sign)
            return;
        if (in.Take(u'-'))
            sign = out.negative = true;
        else if (in.Take(u'+'))
            sign = true;
    };
    if (in.Take(u'('))
        sign = parens = out.negative = true;
    takeSign();
    in.SkipBlanks();
    if (in.TakeText(locale.currency))
        in.SkipBlanks();
    takeSign();

    // Counts leading zeros too, which are not stored. That is how "0" is told from text without
    // any digit.
    std::size_t mantissaDigits = 0;
    bool lastWasDigit = false;
    for (;;) {
        const char16_t c = in.Peek();
        if (!in.AtEnd() && IsDigit(c)) {
            if (!out.digits.empty() || c != u'0')
                out.digits.push_back(static_cast<char>(c));
            ++mantissaDigits;
            lastWasDigit = true;
            in.Next();
        } else if (lastWasDigit && in.TakeText(locale.thousands)) {
            lastWasDigit = false;
            if (!IsDigit(in.Peek()) || in.AtEnd())
                return false; // a separator must stand between digits
        } else
            break;
    }
    // Each fraction digit lowers the exponent, stored or not: with a point as decimal sign, "0.05"
    // becomes "5" with exponent -2. Both "5." and ".5" are accepted.
    if (in.TakeText(locale.decimal)) {
        while (!in.AtEnd() && IsDigit(in.Peek())) {
            const char16_t c = in.Peek();
            if (!out.digits.empty() || c != u'0')
                out.digits.push_back(static_cast<char>(c));
            --out.exponent;
            ++mantissaDigits;
            in.Next();
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (!in.AtEnd() && (in.Peek() == u'e' || in.Peek() == u'E')) {
        in.Next();
        bool negative = false;
        if (in.Take(u'-'))
            negative = true;
        else
            in.Take(u'+');
        long long exponent = 0;
        int count = 0;
        for (; !in.AtEnd() && IsDigit(in.Peek()); ++count, in.Next())
            if (exponent < 1000000)
                exponent = exponent * 10 + (in.Peek() - u'0');
        if (count == 0)
            return false;
        out.exponent += negative ? -exponent : exponent;
    }
    in.SkipBlanks();
    if (in.TakeText(locale.currency))
        in.SkipBlanks();
    // A trailing sign is read only if none came before; in "-5-" the last character stays unread
    // and the final test refuses the text.
    if (!sign) {
        if (in.Take(u'-'))
            out.negative = true;
        else
            in.Take(u'+');
        in.SkipBlanks();
    }
    if (parens) {
        if (!in.Take(u')'))
            return false;
        in.SkipBlanks();
    }
    return in.AtEnd();
}

// The double nearest to the digits (correctly rounded by from_chars).
HRESULT DigitsToReal(const Digits& d, double& out)
{
    if (d.digits.empty()) {
        out = 0;
        return S_OK;
    }
    // The position of the leading digit: the value is below 10^magnitude and at least a tenth of
    // it. The cut-offs lie outside the double range at both ends, so extreme exponents are settled
    // without parsing.
    const long long magnitude = static_cast<long long>(d.digits.size()) + d.exponent;
    if (magnitude > 310)
        return DISP_E_OVERFLOW;
    if (magnitude < -330) {
        out = 0;
        return S_OK;
    }
    std::string text = d.digits;
    text += 'e';
    text += std::to_string(d.exponent);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports too large and too small alike, and the magnitude tells them apart: 2e308
    // has 309 and overflows, 1e-330 has -329 and becomes zero.
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude > 0)
            return DISP_E_OVERFLOW;
        value = 0;
    }
    out = value;
    return S_OK;
}

// The digits as an exact decimal when they fit 38 digits at a scale of 0..38,
// rounding away digits beyond that.
bool DigitsToExact(const Digits& d, Exact& out)
{
    Exact result;
    result.negative = d.negative;
    std::size_t keep = d.digits.size();
    long long exponent = d.exponent;
    if (keep > MaxExactDigits) {
        // Dropping digits from the end raises the exponent by as many places, which keeps the
        // value's size.
        exponent += static_cast<long long>(keep - MaxExactDigits);
        keep = MaxExactDigits;
    }
    // More than 38 integer digits cannot be exact, as with "1e38", which needs 39. The caller then
    // falls back to a double.
    if (exponent > 0 && static_cast<long long>(keep) + exponent > static_cast<long long>(MaxExactDigits))
        return false;
    u128 magnitude = 0;
    for (std::size_t i = 0; i < keep; ++i)
        magnitude = magnitude * 10 + static_cast<unsigned>(d.digits[i] - '0');
    if (keep < d.digits.size()) {
        // Half to even over the dropped digits.
        const char first = d.digits[keep];
        const bool rest = d.digits.find_first_not_of('0', keep + 1) != std::string::npos;
        // A 5 followed only by zeros is a tie and goes to the even neighbour; any other digit
        // after it makes the value more than half.
        if (first > '5' || (first == '5' && (rest || (magnitude & 1))))
            ++magnitude;
        if (magnitude == Pow10(static_cast<int>(MaxExactDigits))) { // 99...9 rounded up
            // The magnitude is now exactly 10^38, so the division loses nothing and brings it back
            // to 38 digits.
            magnitude /= 10;
            ++exponent;
        }
    }
    if (exponent >= 0) {
        for (long long i = 0; i < exponent; ++i)
            magnitude *= 10;
        result.magnitude = magnitude;
        result.scale = 0;
        out = result;
        return true;
    }
    result.magnitude = magnitude;
    if (-exponent > static_cast<long long>(MaxExactDigits)) {
        result.scale = static_cast<int>(MaxExactDigits);
        // Shift the surplus places off, rounding.
        Exact wide = result;
        // The surplus places are treated as a scale of their own and rounded off. For "75e-40" the
        // surplus is 2, 0.75 rounds to 1, and the result is 1 at scale 38.
        const long long surplus = -exponent - static_cast<long long>(MaxExactDigits);
        // With more than 38 surplus places the value is at most a tenth of the last place, so it
        // is zero; the test also keeps the cast to int in range.
        if (surplus > static_cast<long long>(MaxExactDigits))
            wide.magnitude = 0;
        else {
            wide.scale = static_cast<int>(surplus);
            Rescale(wide, 0, wide);
        }
        result.magnitude = wide.magnitude;
    } else
        result.scale = static_cast<int>(-exponent);
    out = result;
    return true;
}

} // namespace

// With real set the result is always a double. Otherwise an exact decimal is tried first, and a
// double serves for values such as "1e300". Malformed text gives DISP_E_TYPEMISMATCH, and a value
// beyond the double range DISP_E_OVERFLOW; out is written only on success.
HRESULT NumberFromText(const char16_t* text, std::size_t length, const VarLocale& locale, bool real,
                       Number& out)
{
    if (!text)
        return DISP_E_TYPEMISMATCH;
    Scanner in(text, length);
    in.SkipBlanks();
    // Once "&" has been read there is no way back to decimal: a wrong letter or digit after it is
    // a mismatch.
    if (in.Take(u'&')) {
        Number number;
        bool ok = false;
        if (in.Take(u'H') || in.Take(u'h'))
            ok = ParseRadix(in, 16, number);
        else if (in.Take(u'O') || in.Take(u'o'))
            ok = ParseRadix(in, 8, number);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
        if (real) {
            number.real = true;
            number.value = static_cast<double>(number.exact.magnitude);
        }
        out = number;
        return S_OK;
    }
    Digits digits;
    if (!ParseDecimal(in, locale, digits))
        return DISP_E_TYPEMISMATCH;
    Number number;
    // DigitsToExact writes its result only when it succeeds, so number is still in its initial
    // state for the fallback.
    if (!real && DigitsToExact(digits, number.exact)) {
        out = number;
        return S_OK;
    }
    number.real = true;
    const HRESULT hr = DigitsToReal(digits, number.value);
    if (FAILED(hr))
        return hr;
    // DigitsToReal ignores the sign, so it is applied here.
    if (digits.negative)
        number.value = -number.value;
    out = number;
    return S_OK;
}

// digits is the number of significant digits and matters for doubles only; exact values are
// written from their own digits and scale.
std::u16string NumberToText(const Number& number, const VarLocale& locale, int digits)
{
    std::u16string text;
    if (number.real) {
        const double value = number.value;
        if (std::isnan(value))
            return u"NaN";
        if (std::isinf(value))
            return value < 0 ? u"-Infinity" : u"Infinity";
        // Also catches negative zero, which to_chars would write as "-0".
        if (value == 0)
            return u"0";
        char buffer[40];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
        for (const char* p = buffer; p < written.ptr; ++p) {
            // to_chars knows no locale, so its point is replaced here and the exponent letter put
            // in upper case: 1e+20 becomes "1E+20".
            if (*p == '.')
                text += locale.decimal;
            else
                text.push_back(*p == 'e' ? u'E' : static_cast<char16_t>(*p));
        }
        return text;
    }
    const Exact& exact = number.exact;
    const std::string decimal = DecimalDigits(exact.magnitude);
    const int n = static_cast<int>(decimal.size());
    // digitAt(i) is the digit of 10^i.
    auto digitAt = [&decimal, n](int i) { return decimal[static_cast<std::size_t>(n - 1 - i)]; };
    // Trailing zeros of the fraction are dropped.
    int skip = 0;
    while (skip < exact.scale && skip < n && digitAt(skip) == '0')
        ++skip;
    const int fraction = exact.scale - skip;
    if (exact.negative && exact.magnitude)
        text.push_back(u'-');
    const int integerDigits = n - exact.scale;
    if (integerDigits <= 0)
        text.push_back(u'0');
    for (int i = n - 1; i >= exact.scale; --i)
        text.push_back(static_cast<char16_t>(digitAt(i)));
    if (fraction > 0) {
        text += locale.decimal;
        // Places above the highest digit are filled with zeros. For 5 at scale 3, n is 1, so
        // positions 2 and 1 give "0" and position 0 gives "5", making 0.005.
        for (int i = exact.scale - 1; i >= skip; --i)
            text.push_back(i < n ? static_cast<char16_t>(digitAt(i)) : u'0');
    }
    return text;
}

// Tries words before numbers. English words and the "#TRUE#" forms count under any locale, the
// locale's own words only with localWords set.
HRESULT BoolFromText(const char16_t* text, std::size_t length, const VarLocale& locale, bool localWords,
                     VARIANT_BOOL& out)
{
    if (!text)
        return DISP_E_TYPEMISMATCH;
    std::size_t begin = 0;
    std::size_t end = length;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    // The words are compared with the blanks trimmed; NumberFromText gets the whole text, as it
    // skips blanks itself.
    const std::u16string_view word(text + begin, end - begin);
    auto is = [&](const char16_t* candidate) { return EqualIgnoringCase(word, candidate); };
    const VarLocale& english = EnglishVarLocale();
    if (is(english.trueWord) || is(u"#TRUE#") || (localWords && is(locale.trueWord))) {
        out = VARIANT_TRUE;
        return S_OK;
    }
    if (is(english.falseWord) || is(u"#FALSE#") || (localWords && is(locale.falseWord))) {
        out = VARIANT_FALSE;
        return S_OK;
    }
    Number number;
    // Asking for a double means value is filled in whatever the notation, so the test against zero
    // covers "&H0" as well.
    const HRESULT hr = NumberFromText(text, length, locale, true, number);
    // A number too large for a double is reported as a mismatch too, not as an overflow.
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    out = number.value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The caller owns the string and frees it with SysFreeString. Passing the length gives empty text
// an empty BSTR, so null means that memory ran out.
HRESULT MakeBstr(const std::u16string& text, BSTR& out)
{
    out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return out ? S_OK : E_OUTOFMEMORY;
}

} // namespace platform::oleaut
