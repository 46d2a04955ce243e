// How the readers compare the names and fixed words of the wire: names exactly,
// unit for unit; "Success" ignoring ASCII case. Never a linguistic compare.
#pragma once

#include <Textura_Compare.h>
#include <Textura_LightString.h>

#include <cstddef>
#include <cstring>

namespace KelmarNetCli {

// Equal lengths first: most names a reader tries differ in length from the one it has.
inline bool SameName(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    const int n = a.Length();
    return n == b.Length() &&
           (n <= 0 || std::memcmp(a.c_str(), b.c_str(), static_cast<std::size_t>(n) * sizeof(char16_t)) == 0);
}

inline bool SameText(const Textura::LightStringT<char>& a, const Textura::LightStringT<char>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

inline bool SameWordIC(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    if (a.Length() != b.Length())
        return false;
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (int i = 0; i < a.Length(); ++i)
        if (fold(a.c_str()[i]) != fold(b.c_str()[i]))
            return false;
    return true;
}

} // namespace KelmarNetCli
