// The readings of raw value data shared by keys and value iterators (library
// internal).
#pragma once

#include "Hivemark_RegKey.h"

#include <Textura_NumberText.h>

#include <type_traits>

namespace Hivemark {
namespace Private {

// bytes / 2 UTF-16LE units, every trailing NUL removed.
Textura::StringT<char16_t> TextFromData(const ByteArray& data);
// The first four bytes little-endian; false for fewer.
bool DwordFromData(const ByteArray& data, std::uint32_t& value);
// "a\b" from "a" and "b" with exactly one backslash between non-empty parts.
Textura::StringT<char16_t> JoinKeyPath(const Textura::StringT<char16_t>& path,
                                       const Textura::StringT<char16_t>& name);
// Key and value names compare ordinally after simple case mapping.
bool SameNameIC(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b);

// The integer readers: automatic radix, the signed reader's bits for unsigned V.
template <class V>
bool ParseInteger(const Textura::StringT<char16_t>& text, V& value)
{
    using Signed = std::conditional_t<(sizeof(V) > 4), long long, int>;
    Signed parsed = 0;
    Textura::StringIteratorW it(text.c_str(), text.Length());
    if (!it._GetInt(parsed, 0))
        return false;
    value = static_cast<V>(parsed);
    return true;
}

template <class V>
bool ParseFloat(const Textura::StringT<char16_t>& text, V& value)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    return it._GetFloat(value);
}

} // namespace Private
} // namespace Hivemark
