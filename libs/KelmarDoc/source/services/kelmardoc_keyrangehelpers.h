// The comparisons of keys that key ranges, sets and the collector share, and the
// reading of stored keys.
#pragma once

#include "kelmardoc_keyrange.h"

#include <Textura_Compare.h>
#include <Textura_Functions.h>

#include <algorithm>

namespace KelmarDoc {
namespace Private {

// Whole keys, linguistically.
inline int CompareKeys(const BlockKey& a, const BlockKey& b)
{
    return a.Compare(b);
}

// The 8 characters of the number field, without copying them.
inline Textura::LightStringT<char16_t> NumberField(const BlockKey& key)
{
    const Textura::StringT<char16_t>& text = key.GetText();
    if (text.Length() <= 8)
        return Textura::LightStringT<char16_t>();
    return Textura::LightStringT<char16_t>(text.c_str() + 8, std::min(8, text.Length() - 8));
}

// The number fields, linguistically (StrCompare of the 8 characters).
inline int CompareNumbers(const BlockKey& a, const BlockKey& b)
{
    const Textura::LightStringT<char16_t> x = NumberField(a), y = NumberField(b);
    return Textura::StrCompare(x.c_str(), x.Length(), y.c_str(), y.Length());
}

// The type parts, linguistically.
inline bool SameType(const BlockKey& a, const BlockKey& b)
{
    const Textura::LightStringT<char16_t> x = a.GetType_(), y = b.GetType_();
    return Textura::StrCompare(x.c_str(), x.Length(), y.c_str(), y.Length()) == 0;
}

// The characters that end a code written without apostrophes.
inline bool EndsUnquotedCode(char16_t c)
{
    return Textura::IsSpace(c) || c == u',' || c == u'-' || c == u';';
}

// A stored key: empty, or a key text in its layout (16 to 48 characters that read
// back as themselves). Anything else raises the stored-key error.
BlockKey ReadStoredKey(Streams::BinaryReadStreamT<Streams::null_t>& stream);

} // namespace Private
} // namespace KelmarDoc
