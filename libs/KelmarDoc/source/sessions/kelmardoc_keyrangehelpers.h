// The comparisons of keys that key ranges, sets and the collector share, and the
// reading of stored keys.
#pragma once

#include "kelmardoc_keyrange.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>

#include <algorithm>
#include <string>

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

inline bool IsDigitField(const Textura::LightStringT<char16_t>& field)
{
    if (field.Length() != 8)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (field.c_str()[i] < u'0' || field.c_str()[i] > u'9')
            return false;
    }
    return true;
}

inline constexpr long long kLargestKeyNumber = 99999999;

// The value of a number field of 8 digits; false for any other field.
inline bool DigitValue(const BlockKey& key, long long& value)
{
    const Textura::LightStringT<char16_t> field = NumberField(key);
    if (!IsDigitField(field))
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value = value * 10 + (field.c_str()[i] - u'0');
    return true;
}

// The number fields, linguistically (StrCompare of the 8 characters). Two fields of
// 8 digits order by their units in every collation, so they are compared directly.
inline int CompareNumbers(const BlockKey& a, const BlockKey& b)
{
    const Textura::LightStringT<char16_t> x = NumberField(a), y = NumberField(b);
    if (IsDigitField(x) && IsDigitField(y)) {
        for (int i = 0; i < 8; ++i) {
            if (x.c_str()[i] != y.c_str()[i])
                return x.c_str()[i] < y.c_str()[i] ? -1 : 1;
        }
        return 0;
    }
    return Textura::StrCompare(x.c_str(), x.Length(), y.c_str(), y.Length());
}

// The type parts, linguistically; equal units are equal without the collation.
inline bool SameType(const BlockKey& a, const BlockKey& b)
{
    const Textura::LightStringT<char16_t> x = a.GetType_(), y = b.GetType_();
    if (x.Length() == y.Length() &&
        (x.Length() == 0 || std::char_traits<char16_t>::compare(x.c_str(), y.c_str(),
                                                                static_cast<std::size_t>(x.Length())) == 0))
        return true;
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

// A broken precondition: the assertion with its condition text, the unit and the line.
#define KELMARDOC_ASSERT(cond, text, file)                                                                   \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, file, __LINE__);                                           \
    } while (0)
