// The fixed text forms of an enumeration: the tables behind the EnumToString and
// StringToEnum functions that libraries export for the enumerations they send as
// text (files, requests, the data log).
#pragma once

#include "vosk_HashMaps.h"
#include "vosk_Iterators.h"

#include <Textura_LightString.h>
#include <Textura_String.h>

#include <initializer_list>

namespace vosk {

// The four maps of one enumeration: value to text and text to value, narrow and
// wide. The member values count from 0 in the order of the texts, or are given
// with each text for an enumeration whose values have gaps. Tables are
// namespace-scope constants, built once when the library loads and only read
// afterwards. Look-ups compare code units: no trimming, no case folding.
template <class E>
class EnumNameTableT
{
public:
    EnumNameTableT(std::initializer_list<const char*> texts)
    {
        int value = 0;
        for (const char* text : texts)
            Add(value++, text);
    }
    struct Member
    {
        E value;
        const char* text;
    };
    EnumNameTableT(std::initializer_list<Member> members)
    {
        for (const Member& member : members)
            Add(static_cast<int>(member.value), member.text);
    }

    // Empty for a value that is no member.
    Textura::StringT<char> ToStringA(E value) const
    {
        Textura::StringT<char> text;
        m_Narrow.Lookup(static_cast<int>(value), text);
        return text;
    }
    Textura::StringT<char16_t> ToStringW(E value) const
    {
        Textura::StringT<char16_t> text;
        m_Wide.Lookup(static_cast<int>(value), text);
        return text;
    }
    // False, `out` unchanged, for a text that is no member's.
    bool ToEnum(const Textura::LightStringT<char>& text, E& out) const
    {
        return ToEnum(m_NarrowValues, text, out);
    }
    bool ToEnum(const Textura::LightStringT<char16_t>& text, E& out) const
    {
        return ToEnum(m_WideValues, text, out);
    }
    // Each text once, in the maps' order.
    IteratorT_<Textura::StringT<char>> StringsA() const
    {
        return IteratorT_<Textura::StringT<char>>(
            HashMapKeyIteratorT<Textura::StringT<char>, int>(&m_NarrowValues));
    }
    IteratorT_<Textura::StringT<char16_t>> StringsW() const
    {
        return IteratorT_<Textura::StringT<char16_t>>(
            HashMapKeyIteratorT<Textura::StringT<char16_t>, int>(&m_WideValues));
    }

private:
    void Add(int value, const char* text)
    {
        const Textura::StringT<char> narrow(text);
        const Textura::StringT<char16_t> wide(narrow.c_str(), narrow.Length());
        m_Narrow.Set(value, narrow);
        m_Wide.Set(value, wide);
        m_NarrowValues.Set(narrow, value);
        m_WideValues.Set(wide, value);
    }

    template <class C, class Map>
    static bool ToEnum(const Map& map, const Textura::LightStringT<C>& text, E& out)
    {
        int value = 0;
        if (!map.Lookup(text, value))
            return false;
        out = static_cast<E>(value);
        return true;
    }

    HashMapT<int, Textura::StringT<char>> m_Narrow;
    HashMapT<int, Textura::StringT<char16_t>> m_Wide;
    HashMapT<Textura::StringT<char>, int> m_NarrowValues;
    HashMapT<Textura::StringT<char16_t>, int> m_WideValues;
};

} // namespace vosk

// Defines, in the namespace where it stands, the text functions a library exports for
// the enumeration E over its table `table`: EnumToStringA/W, StringAToEnum,
// StringWToEnum and E_GetEnumStringsA/W.
#define VOSK_DEFINE_ENUM_TEXTS(E, table)                                                                     \
    Textura::StringT<char> EnumToStringA(E value)                                                            \
    {                                                                                                        \
        return table.ToStringA(value);                                                                       \
    }                                                                                                        \
    Textura::StringT<char16_t> EnumToStringW(E value)                                                        \
    {                                                                                                        \
        return table.ToStringW(value);                                                                       \
    }                                                                                                        \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out)                                      \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out)                                  \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA()                                           \
    {                                                                                                        \
        return table.StringsA();                                                                             \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW()                                       \
    {                                                                                                        \
        return table.StringsW();                                                                             \
    }
