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

// Whether `text` holds `part` at `at`, ignoring case (simple case folding). Folding
// keeps every unit in its place and takes an ASCII letter to its small form, so
// two ASCII units are compared as they stand; only where either text has another
// unit is the whole range folded.
inline bool HasAtIgnoringCase(const Textura::LightStringT<char16_t>& text, int at,
                              const Textura::LightStringT<char16_t>& part)
{
    if (at < 0 || at + part.Length() > text.Length())
        return false;
    const char16_t* held = text.c_str() + at;
    const char16_t* sought = part.c_str();
    const auto small = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (int i = 0; i < part.Length(); ++i) {
        if (held[i] >= 0x80 || sought[i] >= 0x80)
            return platform::CompareStringOrdinal(held, part.Length(), sought, part.Length(), true) == 2;
        if (small(held[i]) != small(sought[i]))
            return false;
    }
    return true;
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
