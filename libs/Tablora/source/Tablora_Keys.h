// The keys by which the data-access collections (errors, parameters) are asked for
// an item, and the case-insensitive text tests of the layer.
#pragma once

#include <Textura_LightString.h>

#include <platform/chartype.h>
#include <platform/variant.h>

namespace Tablora {
namespace Private {

// A 0-based position as the 4-byte integer VARIANT the collections take.
inline VARIANT IndexKey(int index)
{
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_I4;
    key.lVal = index;
    return key;
}

// A name as a BSTR VARIANT; the BSTR stays the caller's.
inline VARIANT NameKey(BSTR name)
{
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = name;
    return key;
}

// Whether `text` holds `part` at `at`, ignoring case (simple case folding).
inline bool HasAtIgnoringCase(const Textura::LightStringT<char16_t>& text, int at,
                              const Textura::LightStringT<char16_t>& part)
{
    if (at < 0 || at + part.Length() > text.Length())
        return false;
    return part.Length() == 0 || platform::CompareStringOrdinal(text.c_str() + at, part.Length(),
                                                                part.c_str(), part.Length(), true) == 2;
}

inline bool ContainsIgnoringCase(const Textura::LightStringT<char16_t>& text,
                                 const Textura::LightStringT<char16_t>& part)
{
    for (int at = 0; at + part.Length() <= text.Length(); ++at)
        if (HasAtIgnoringCase(text, at, part))
            return true;
    return false;
}

} // namespace Private
} // namespace Tablora
