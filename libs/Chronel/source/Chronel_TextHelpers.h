// Small pieces shared by the text forms of dates, date-times and spans.
#pragma once

#include <Textura_String.h>

#include <string>

namespace Chronel {
namespace Private {

// The decimal digits of value, at least `width` of them (zeros on the left), at p;
// the end of them.
template <class C>
C* PutDigits(C* p, unsigned long long value, int width)
{
    C digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<C>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = n; pad < width; ++pad)
        *p++ = C('0');
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// A decimal number padded on the left with zeros to `width` digits (after the
// sign, so -5 in width 3 is "-005").
template <class C>
void PutNumber(std::basic_string<C>& out, long long value, int width)
{
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    if (value < 0)
        out.push_back(C('-'));
    C digits[24];
    const int n = static_cast<int>(PutDigits(digits, magnitude, 0) - digits);
    if (width > n)
        out.append(static_cast<std::size_t>(width - n), C('0'));
    out.append(digits, static_cast<std::size_t>(n));
}

template <class C>
void PutText(std::basic_string<C>& out, const Textura::StringT<C>& text)
{
    out.append(text.c_str(), static_cast<std::size_t>(text.Length()));
}

template <class C>
Textura::StringT<C> ToString(const std::basic_string<C>& text)
{
    return Textura::StringT<C>(text.data(), static_cast<int>(text.size()));
}

} // namespace Private
} // namespace Chronel
