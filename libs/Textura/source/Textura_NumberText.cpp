#include "Textura_NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Textura {
namespace {

template <class T>
bool IsDecimalDigit(T c)
{
    return c >= T('0') && c <= T('9');
}

constexpr double kTwoTo64 = 18446744073709551616.0;

// The characters ahead that PeekFor compares with n characters: min(remaining, n),
// never negative, so that a match never moves the position back.
template <class T>
int Ahead(const T* cur, const T* end, int n)
{
    return static_cast<int>(std::clamp<std::ptrdiff_t>(n, 0, end - cur));
}

// Powers of ten, each exact as a double (up to 10^22).
constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
constexpr unsigned long long kWholePowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                    100000, 1000000, 10000000, 100000000};

// The fraction digits read eight at a time: the first sixteen places.
constexpr int kTablePlaces = 16;

// What a digit adds at each place of a fraction, digit / 10^place with place from 1:
// the very quotient the division gives at run time (both are the double nearest to
// it), 0 for the digit 0, whose sum is left as it is.
struct FractionTable
{
    double values[kTablePlaces][10];
};

constexpr FractionTable MakeFractionTable()
{
    FractionTable table{};
    for (int place = 0; place < kTablePlaces; ++place)
        for (int digit = 0; digit < 10; ++digit)
            table.values[place][digit] = digit / kPowersOfTen[place + 1];
    return table;
}

constexpr FractionTable kFractionTable = MakeFractionTable();

// The narrow digits at p, up to eight of them: their count, and their values in the
// bytes of `digits` from the lowest, the first digit there (the bytes after them hold
// anything). Reads the eight bytes at p, or the text's last eight when fewer are left
// (all of them inside the text from begin to end); -1 for a text shorter than eight.
inline int DigitRun(const char* p, const char* begin, const char* end, std::uint64_t& digits)
{
    static_assert(std::endian::native == std::endian::little);
    const std::ptrdiff_t left = end - p;
    std::uint64_t word = 0;
    if (left >= 8) {
        std::memcpy(&word, p, sizeof word);
    } else if (end - begin >= 8 && left > 0) {
        std::memcpy(&word, end - 8, sizeof word);
        word >>= 8 * (8 - left); // the bytes past the end are 0, no digit
    } else {
        return left <= 0 ? 0 : -1;
    }
    // A byte below "0" turns its top bit on when "0" is taken away, one above "9" when
    // 0x46 is added; what either carries reaches only the bytes after it.
    digits = word - 0x3030303030303030ull;
    const std::uint64_t other = (digits | (word + 0x4646464646464646ull)) & 0x8080808080808080ull;
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The number of the first `count` digits (1 to 8) of DigitRun.
inline unsigned long long DigitRunValue(std::uint64_t digits, int count)
{
    // The digits in the highest bytes, behind leading zeros; then pairs, fours, eight.
    std::uint64_t x = digits << (8 * (8 - count));
    x = (x * 2561) >> 8 & 0x00FF00FF00FF00FFull;
    x = (x * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
    return (x * 42949672960001ull) >> 32;
}

// The places up to the last digit that is not 0 among the first `count` digits (1 to
// 8) of DigitRun.
inline int PlacesToLastNonZero(std::uint64_t digits, int count)
{
    const std::uint64_t first = digits & (~0ull >> (64 - 8 * count));
    const std::uint64_t nonZero = (first + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull;
    return nonZero == 0 ? 0 : (63 - std::countl_zero(nonZero)) / 8 + 1;
}

} // namespace

// ---- inserter -------------------------------------------------------------------------

template <class T>
void StringInserterT<T>::Put(const T* s, int n) noexcept
{
    for (int i = 0; s && i < n && !AtEnd(); ++i)
        *m_pCur++ = s[i];
}

template <class T>
void StringInserterT<T>::Put(bool b) noexcept
{
    static constexpr T kTrue[] = {'t', 'r', 'u', 'e'};
    static constexpr T kFalse[] = {'f', 'a', 'l', 's', 'e'};
    if (b)
        Put(kTrue, 4);
    else
        Put(kFalse, 5);
}

template <class T>
void StringInserterT<T>::PutRadix(int radix) noexcept
{
    if (radix == 16) {
        Put(T('0'));
        Put(T('x'));
    } else if (radix == 8) {
        Put(T('0'));
    } else if (radix != 10) {
        PutUInt(static_cast<unsigned>(radix < 0 ? -static_cast<long long>(radix) : radix), 10, false);
        Put(T('r'));
    }
}

template <class T>
void StringInserterT<T>::PutUInt(unsigned long long value, int radix, bool showRadix) noexcept
{
    if (AtEnd())
        return;
    if (value == 0) {
        Put(T('0'));
        return;
    }
    if (radix < 2 || radix > 36)
        radix = 10;
    if (showRadix)
        PutRadix(radix);
    const auto base = static_cast<unsigned long long>(radix);
    // The largest power of the radix not above the value, without overflowing.
    unsigned long long power = 1;
    while (power <= value / base)
        power *= base;
    for (; power > 0; power /= base) {
        const auto digit = static_cast<int>(value / power);
        value %= power;
        Put(static_cast<T>(digit < 10 ? '0' + digit : 'A' + digit - 10));
    }
}

template <class T>
void StringInserterT<T>::PutSInt(long long value) noexcept
{
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) {
        Put(T('-'));
        magnitude = 0 - magnitude; // the full magnitude, the most negative value included
    }
    PutUInt(magnitude, m_nRadix, m_bShowRadix);
}

template <class T>
void StringInserterT<T>::PutFloat(double value) noexcept
{
    if (std::isnan(value)) {
        static constexpr T kNan[] = {'n', 'a', 'n'};
        Put(kNan, 3);
        return;
    }
    if (!(value >= 0)) {
        Put(T('-'));
        value = -value;
    }
    if (std::isinf(value)) {
        static constexpr T kInf[] = {'i', 'n', 'f'};
        Put(kInf, 3);
        return;
    }
    double fraction = 0;
    if (value < kTwoTo64) {
        const auto whole = static_cast<unsigned long long>(value);
        PutUInt(whole, 10, false);
        fraction = value - static_cast<double>(whole);
    } else {
        // Every double this large is a whole number: its exact decimal digits.
        char digits[320];
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
        for (const char* p = digits; p < result.ptr; ++p)
            Put(static_cast<T>(*p));
    }
    if (m_nPrecision < 1)
        return;
    Put(T('.'));
    for (int i = 0; i < m_nPrecision && !AtEnd(); ++i) {
        // Truncated digits; the x100 / 10 step keeps 0.3 x 10 = 2.999... from
        // becoming a 2. Rounding error may push the rest a little outside [0, 1).
        int digit = static_cast<int>(fraction * 100) / 10;
        digit = digit < 0 ? 0 : (digit > 9 ? 9 : digit);
        fraction = fraction * 10 - digit;
        fraction = fraction < 0 ? 0 : (fraction >= 1 ? 0.999999999 : fraction);
        Put(static_cast<T>('0' + digit));
    }
}

// ---- iterator -------------------------------------------------------------------------

template <class T>
bool StringIteratorT<T>::PeekFor(T c, int& count) noexcept
{
    count = 0;
    while (PeekFor(c))
        ++count;
    return count > 0;
}

template <class T>
bool StringIteratorT<T>::PeekFor(const T* s, int n)
{
    const int k = Ahead(m_pCur, m_pEnd, n);
    if (StrCompare(m_pCur, k, s, n) != 0)
        return false;
    m_pCur += k; // only what was compared, never past the end
    return true;
}

template <class T>
bool StringIteratorT<T>::PeekForIC(const T* s, int n)
{
    const int k = Ahead(m_pCur, m_pEnd, n);
    if (StrCompareIC(m_pCur, k, s, n) != 0)
        return false;
    m_pCur += k;
    return true;
}

template <class T>
bool StringIteratorT<T>::PeekForIC(T c)
{
    if (AtEnd() || (*m_pCur != c && StrCompareIC(m_pCur, 1, &c, 1) != 0))
        return false;
    ++m_pCur;
    return true;
}

template <class T>
bool StringIteratorT<T>::_GetRadix(int& radix) noexcept
{
    const T* start = m_pCur;
    if (PeekFor(T('0'))) {
        radix = PeekFor(T('x')) ? 16 : 8;
        return true;
    }
    // A decimal radix and "r"; large numbers saturate (no radix above 36 is valid).
    int value = 0;
    bool any = false;
    while (!AtEnd() && IsDecimalDigit(*m_pCur)) {
        value = std::min(value * 10 + (*m_pCur - T('0')), 1000);
        any = true;
        ++m_pCur;
    }
    if (any && PeekFor(T('r'))) {
        radix = value;
        return true;
    }
    m_pCur = start;
    return false;
}

template <class T>
bool StringIteratorT<T>::StartNumber_(const T*& start, bool& negative)
{
    SkipSpaces();
    if (AtEnd())
        return false;
    start = m_pCur;
    negative = PeekFor(T('-'));
    SkipSpaces();
    return true;
}

template <class T>
bool StringIteratorT<T>::GetFloat_(double& value, bool ex)
{
    const T* start = m_pCur;
    bool negative = false;
    // A number that begins with its first digit has no spaces or sign to pass.
    if ((AtEnd() || !IsDecimalDigit(*m_pCur)) && !StartNumber_(start, negative))
        return false;
    const T* p = m_pCur;
    const T* const end = m_pEnd;
    if (p == end || !IsDecimalDigit(*p)) {
        m_pCur = start;
        return false;
    }
    // The integer part counts in 64 bits while it fits, then goes on in double. The
    // arithmetic is kept step for step: the keys of float terms in stored indexes are
    // built from its results.
    unsigned long long whole = 0;
    // The first nineteen digits cannot overflow 64 bits: they count without the test
    // (a number's whole part, as a rule), and any after them as before. Narrow digits
    // count eight at a time first, up to sixteen, to the same number; fewer than eight
    // end the digits.
    const T* const safe = end - p > 19 ? p + 19 : end;
    bool moreDigits = true;
    if constexpr (std::is_same_v<T, char>) {
        std::uint64_t digits = 0;
        for (int run = 0; run < 2 && moreDigits; ++run) {
            const int count = DigitRun(p, m_pBegin, end, digits);
            if (count <= 0) {
                moreDigits = count < 0;
                break;
            }
            whole = whole * kWholePowersOfTen[count] + DigitRunValue(digits, count);
            p += count;
            moreDigits = count == 8;
        }
    }
    double result = 0;
    if (moreDigits) {
        double big = -1;
        for (; p != safe && IsDecimalDigit(*p); ++p)
            whole = whole * 10 + static_cast<unsigned>(*p - T('0'));
        for (; p != end && IsDecimalDigit(*p); ++p) {
            const unsigned digit = static_cast<unsigned>(*p - T('0'));
            if (big < 0 && whole > (~0ULL - digit) / 10)
                big = static_cast<double>(whole);
            if (big < 0)
                whole = whole * 10 + digit;
            else
                big = big * 10 + digit;
        }
        result = big < 0 ? static_cast<double>(whole) : big;
    } else {
        result = static_cast<double>(whole);
    }
    if (p != end && (*p == T('.') || (ex && *p == T(',')))) {
        // A zero digit adds +0, which leaves the sum (never negative, never NaN) as it
        // is: its division is left out, as the zeros that fill a written fraction are.
        // Narrow digits of the first places are added eight at a time first, each the
        // quotient of its place (kFractionTable), in their order, up to the last that is
        // not 0; the scale of the places after them is then as exact as before.
        ++p;
        int place = 0;
        moreDigits = true;
        if constexpr (std::is_same_v<T, char>) {
            std::uint64_t digits = 0;
            while (place + 8 <= kTablePlaces && moreDigits) {
                const int count = DigitRun(p, m_pBegin, end, digits);
                if (count < 0)
                    break;
                const int places = count == 0 ? 0 : PlacesToLastNonZero(digits, count);
                for (int i = 0; i < places; ++i)
                    result += kFractionTable.values[place + i][digits >> (8 * i) & 0xFF];
                place += count;
                p += count;
                moreDigits = count == 8;
            }
        }
        if (moreDigits) {
            double scale = kPowersOfTen[place];
            for (; p != end && IsDecimalDigit(*p); ++p) {
                scale *= 10;
                if (*p != T('0'))
                    result += (*p - T('0')) / scale;
            }
        }
    }
    m_pCur = p;
    if (ex) {
        SkipSpaces();
        if (!AtEnd() && !IsDecimalDigit(*m_pCur)) {
            value = 0;
            return false;
        }
    }
    value = negative ? -result : result;
    return true;
}

template <class T>
bool StringIteratorT<T>::GetBool(bool& value)
{
    const T* start = m_pCur;
    SkipSpaces();
    if (AtEnd()) {
        m_pCur = start;
        return false;
    }
    static constexpr T kTrue[] = {'t', 'r', 'u', 'e'};
    static constexpr T kYes[] = {'y', 'e', 's'};
    static constexpr T kFalse[] = {'f', 'a', 'l', 's', 'e'};
    static constexpr T kNo[] = {'n', 'o'};
    static constexpr struct
    {
        const T* word;
        int length;
        bool value;
    } kWords[] = {{kTrue, 4, true}, {kYes, 3, true}, {kFalse, 5, false}, {kNo, 2, false}};
    // The words as written first, without the case-blind compare: their first letters
    // differ whatever the case, so at most one word can match and the answer is the same.
    for (const auto& word : kWords) {
        if (m_pEnd - m_pCur >= word.length && std::equal(word.word, word.word + word.length, m_pCur)) {
            m_pCur += word.length;
            value = word.value;
            return true;
        }
    }
    for (const auto& word : kWords) {
        if (PeekForIC(word.word, word.length)) {
            value = word.value;
            return true;
        }
    }
    static constexpr struct
    {
        T letter;
        bool value;
    } kLetters[] = {{T('t'), true}, {T('f'), false}, {T('y'), true}, {T('n'), false}};
    if (m_pEnd - m_pCur == 1) {
        for (const auto& letter : kLetters) {
            if (PeekForIC(letter.letter)) {
                value = letter.value;
                return true;
            }
        }
    }
    int number = 0;
    if (!GetInt(number, 0))
        return false;
    value = number != 0;
    return true;
}

template class StringInserterT<char>;
template class StringInserterT<char16_t>;
template class StringIteratorT<char>;
template class StringIteratorT<char16_t>;

} // namespace Textura
