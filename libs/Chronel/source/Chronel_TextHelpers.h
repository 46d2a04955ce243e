// Small pieces shared by the text forms of dates, date-times and spans.
#pragma once

#include <Textura_String.h>

#include <string>

namespace Chronel {
namespace Private {

// A decimal number padded on the left with zeros to `width` digits (after the
// sign, so -5 in width 3 is "-005").
template <class C>
void PutNumber(std::basic_string<C>& out, long long value, int width)
{
    C digits[24];
    int n = 0;
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<C>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out.push_back(C('-'));
    for (int pad = n; pad < width; ++pad)
        out.push_back(C('0'));
    while (n > 0)
        out.push_back(digits[--n]);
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
