// The system's number syntax: StringInserterT writes numbers and words into a
// caller's character range, StringIteratorT reads them back.
//
//   number  = ["-"] [radix] digit {digit}
//   radix   = "0x" (16) | "0" (8) | decimal "r" (that radix, 2 to 36)
//   digit   = "0"-"9" | "A"-"Z" | "a"-"z"  (values 0 to 35)
//   float   = ["-"] digit {digit} ["." {digit}]         (no exponent, no "+")
//
// What the inserter writes with its radix prefix the iterator reads back with
// radix 0 (automatic) to the same value, the most negative values included.
//
// The inserter never writes past its end: a number that does not fit is cut.
// Parsing never raises; a failed parse leaves the position where the number began.
#pragma once

#include "Textura_Functions.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Textura {

template <class T>
class StringInserterT
{
public:
    StringInserterT(T* begin, T* end) noexcept : m_pBegin(begin), m_pCur(begin), m_pEnd(end) {}
    StringInserterT(T* p, int count) noexcept : StringInserterT(p, p + (count > 0 ? count : 0)) {}

    void SetRadix(int radix) noexcept { m_nRadix = radix; }
    void SetShowRadix(bool show) noexcept { m_bShowRadix = show; }
    void SetPrecision(int precision) noexcept { m_nPrecision = precision; }
    int GetRadix() const noexcept { return m_nRadix; }
    bool GetShowRadix() const noexcept { return m_bShowRadix; }
    int GetPrecision() const noexcept { return m_nPrecision; }

    bool AtEnd() const noexcept { return m_pCur >= m_pEnd; }
    // The end of what was written.
    operator const T*() const noexcept { return m_pCur; }
    // The number of characters written.
    int GetLength() const noexcept { return static_cast<int>(m_pCur - m_pBegin); }
    // Starts writing at the beginning again.
    void Reset() noexcept { m_pCur = m_pBegin; }

    void Put(T c) noexcept
    {
        if (!AtEnd())
            *m_pCur++ = c;
    }
    void Put(const T* s, int n) noexcept;
    void Put(bool b) noexcept; // "true" or "false"
    void Put(short v) noexcept { PutSInt(v); }
    void Put(unsigned short v) noexcept { PutUInt(v, m_nRadix, m_bShowRadix); }
    void Put(int v) noexcept { PutSInt(v); }
    void Put(unsigned int v) noexcept { PutUInt(v, m_nRadix, m_bShowRadix); }
    void Put(long v) noexcept { PutSInt(v); }
    void Put(unsigned long v) noexcept { PutUInt(v, m_nRadix, m_bShowRadix); }
    void Put(long long v) noexcept { PutSInt(v); }
    void Put(unsigned long long v) noexcept { PutUInt(v, m_nRadix, m_bShowRadix); }
    void Put(float v) noexcept { PutFloat(v); }
    void Put(double v) noexcept { PutFloat(v); }

    // "0x" for 16, "0" for 8, nothing for 10, else the radix in decimal and "r".
    void PutRadix(int radix) noexcept;
    // 0 is "0" without prefix; otherwise the prefix (when asked for) and the digits,
    // upper-case letters from 10 on. A radix outside 2 to 36 is taken as 10.
    void PutUInt(unsigned long long value, int radix, bool showRadix) noexcept;
    // "-" before the prefix for a negative value, then its magnitude.
    void PutSInt(long long value) noexcept;
    // The integer part in decimal, then "." and `precision` truncated fraction digits
    // (none when the precision is below 1). NaN is "nan", the infinities "inf" and
    // "-inf"; magnitudes from 2^64 on are written with all their integer digits.
    void PutFloat(double value) noexcept;

private:
    T* m_pBegin;
    T* m_pCur;
    T* m_pEnd;
    int m_nRadix = 10;
    bool m_bShowRadix = true;
    int m_nPrecision = 6;
};

template <class T>
class StringIteratorT
{
public:
    StringIteratorT(const T* begin, const T* end) noexcept : m_pBegin(begin), m_pCur(begin), m_pEnd(end) {}
    StringIteratorT(const T* p, int count) noexcept : StringIteratorT(p, p + (count > 0 ? count : 0)) {}

    bool AtEnd() const noexcept { return m_pCur >= m_pEnd; }
    const T* Ptr() const noexcept { return m_pCur; }
    void Ptr(const T* p) noexcept { m_pCur = p; }
    const T* Begin() const noexcept { return m_pBegin; }
    const T* End() const noexcept { return m_pEnd; }
    void Next() noexcept
    {
        if (!AtEnd())
            ++m_pCur;
    }
    void SkipSpaces()
    {
        while (!AtEnd() && IsSpace(*m_pCur))
            ++m_pCur;
    }

    // Consumes c when it is the current character.
    bool PeekFor(T c) noexcept
    {
        if (AtEnd() || *m_pCur != c)
            return false;
        ++m_pCur;
        return true;
    }
    // Consumes a run of c; count is its length (0 when false).
    bool PeekFor(T c, int& count) noexcept;
    // Consumes the next characters when they compare equal to the n characters of s
    // (StrCompare; the IC forms StrCompareIC).
    bool PeekFor(const T* s, int n);
    bool PeekForIC(const T* s, int n);
    bool PeekForIC(T c);

    // One digit whose value is below radix. Inline: number readers call it per digit.
    bool _GetDigit(int& digit, int radix) noexcept
    {
        if (AtEnd())
            return false;
        const int value = DigitValue(*m_pCur);
        if (value < 0 || value >= radix)
            return false;
        digit = value;
        ++m_pCur;
        return true;
    }
    // One or more digits; false, consuming nothing, for a radix outside 2 to 36 or
    // when no digit follows. Digits accumulate in V's width; overflow wraps.
    template <class V>
    bool _GetUInt(V& value, int radix) noexcept;
    // "0x", else "0", else a decimal number and "r". Consumes nothing without one.
    bool _GetRadix(int& radix) noexcept;
    // ["-"] number, after spaces. A radix prefix is read only when it names `radix`;
    // radix 0 takes the number's own prefix (radix 10 without one). The sign negates
    // in V's width, also for unsigned V.
    template <class V>
    bool _GetInt(V& value, int radix);
    bool GetInt(int& value, int radix) { return _GetInt(value, radix); }
    // Decimal ["-"] integer ["." fraction]; no exponent.
    template <class V>
    bool _GetFloat(V& value);
    // As _GetFloat, with "." or "," as separator; the number must end the text
    // (spaces may follow), else the result is false and value 0.
    template <class V>
    bool _GetFloatEx(V& value);
    // "true"/"yes"/"false"/"no" (ignoring case, as a prefix), a last single letter
    // t/y/f/n, or a number (0 is false).
    bool GetBool(bool& value);

private:
    // Skips spaces, an optional "-" and the spaces after it. False at the end of the
    // text; `start` is where the number begins (after the first spaces).
    bool StartNumber_(const T*& start, bool& negative);
    // Reads a decimal float; `ex` allows "," and asks the text to end.
    bool GetFloat_(double& value, bool ex);

    const T* m_pBegin;
    const T* m_pCur;
    const T* m_pEnd;
};

using StringInserterA = StringInserterT<char>;
using StringInserterW = StringInserterT<char16_t>;
using StringIteratorA = StringIteratorT<char>;
using StringIteratorW = StringIteratorT<char16_t>;

extern template class StringInserterT<char>;
extern template class StringInserterT<char16_t>;
extern template class StringIteratorT<char>;
extern template class StringIteratorT<char16_t>;

// ---- member templates ------------------------------------------------------------

template <class T>
template <class V>
bool StringIteratorT<T>::_GetUInt(V& value, int radix) noexcept
{
    static_assert(std::is_integral_v<V>);
    using U = std::make_unsigned_t<V>;
    if (radix < 2 || radix > 36)
        return false;
    int digit = 0;
    if (!_GetDigit(digit, radix))
        return false;
    U accumulated = static_cast<U>(digit);
    while (_GetDigit(digit, radix))
        accumulated = static_cast<U>(accumulated * static_cast<U>(radix) + static_cast<U>(digit));
    value = static_cast<V>(accumulated); // modular for signed V
    return true;
}

template <class T>
template <class V>
bool StringIteratorT<T>::_GetInt(V& value, int radix)
{
    static_assert(std::is_integral_v<V>);
    using U = std::make_unsigned_t<V>;
    const T* start = nullptr;
    bool negative = false;
    if (!StartNumber_(start, negative))
        return false;
    U magnitude = 0;
    bool read = false;
    const T* beforePrefix = m_pCur;
    int prefix = 0;
    // A prefix without digits after it ("0" alone, "0x" then no hex digit) is read
    // again without the prefix, so that "0" is the number 0 in every radix.
    if (radix != 0) {
        const bool prefixed = _GetRadix(prefix);
        if (prefixed && prefix != radix)
            m_pCur = beforePrefix;
        read = _GetUInt(magnitude, radix);
        if (!read && prefixed && prefix == radix) {
            m_pCur = beforePrefix;
            read = _GetUInt(magnitude, radix);
        }
    } else if (_GetRadix(prefix)) {
        read = _GetUInt(magnitude, prefix);
        if (!read) {
            m_pCur = beforePrefix;
            read = _GetUInt(magnitude, 10);
        }
    } else {
        read = _GetUInt(magnitude, 10);
    }
    if (!read) {
        m_pCur = start;
        return false;
    }
    if (negative)
        magnitude = static_cast<U>(U(0) - magnitude);
    value = static_cast<V>(magnitude);
    return true;
}

namespace Private {

// A double as V; values beyond V's range become its infinities (a plain conversion
// would be undefined there).
template <class V>
V NarrowFloat(double d) noexcept
{
    if (d > static_cast<double>(std::numeric_limits<V>::max()))
        return std::numeric_limits<V>::infinity();
    if (d < -static_cast<double>(std::numeric_limits<V>::max()))
        return -std::numeric_limits<V>::infinity();
    return static_cast<V>(d);
}

} // namespace Private

template <class T>
template <class V>
bool StringIteratorT<T>::_GetFloat(V& value)
{
    static_assert(std::is_floating_point_v<V>);
    double d = 0;
    if (!GetFloat_(d, false))
        return false;
    value = Private::NarrowFloat<V>(d);
    return true;
}

template <class T>
template <class V>
bool StringIteratorT<T>::_GetFloatEx(V& value)
{
    static_assert(std::is_floating_point_v<V>);
    double d = 0;
    const bool ok = GetFloat_(d, true);
    value = ok ? Private::NarrowFloat<V>(d) : V(0);
    return ok;
}

} // namespace Textura
