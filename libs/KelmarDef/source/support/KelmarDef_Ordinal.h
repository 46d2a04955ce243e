// Ordinal comparison of texts: UTF-16 code units as unsigned numbers over the
// common length, then the shorter text first; negative, 0 or positive.
#pragma once

#include <Textura_LightString.h>

#include <algorithm>

namespace KelmarDef {
namespace Private {

inline int OrdinalCompare(const char16_t* a, int n, const char16_t* b, int m)
{
    const int common = std::min(n, m);
    for (int i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return n == m ? 0 : (n < m ? -1 : 1);
}

inline int OrdinalCompare(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    return OrdinalCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

} // namespace Private
} // namespace KelmarDef
