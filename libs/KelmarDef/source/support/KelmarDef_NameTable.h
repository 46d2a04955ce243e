// The text forms of one enumeration: the one piece of code behind every fixed set of
// member names the library converts (the prefixed forms of KelmarDef_Enums.h and the
// bare names of the definition format).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_HashMaps.h>
#include <vosk_Iterators.h>

#include <initializer_list>

namespace KelmarDef {
namespace Private {

// The four maps of one enumeration: value to text and text to value, narrow and
// wide. The member values count from 0 in the order of the texts. Tables are
// namespace-scope constants, built once when the library loads and only read
// afterwards. Look-ups compare code units: no trimming, no case folding.
template <class E>
class NameTable
{
public:
    NameTable(std::initializer_list<const char*> texts)
    {
        int value = 0;
        for (const char* text : texts) {
            const Textura::StringT<char> narrow(text);
            const Textura::StringT<char16_t> wide(narrow.c_str(), narrow.Length());
            m_Narrow.Set(value, narrow);
            m_Wide.Set(value, wide);
            m_NarrowValues.Set(narrow, value);
            m_WideValues.Set(wide, value);
            ++value;
        }
    }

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
    template <class C, class Map>
    static bool ToEnum(const Map& map, const Textura::LightStringT<C>& text, E& out)
    {
        int value = 0;
        if (!map.Lookup(text, value))
            return false;
        out = static_cast<E>(value);
        return true;
    }
    bool ToEnum(const Textura::LightStringT<char>& text, E& out) const
    {
        return ToEnum(m_NarrowValues, text, out);
    }
    bool ToEnum(const Textura::LightStringT<char16_t>& text, E& out) const
    {
        return ToEnum(m_WideValues, text, out);
    }
    vosk::IteratorT_<Textura::StringT<char>> StringsA() const
    {
        return vosk::IteratorT_<Textura::StringT<char>>(
            vosk::HashMapKeyIteratorT<Textura::StringT<char>, int>(&m_NarrowValues));
    }
    vosk::IteratorT_<Textura::StringT<char16_t>> StringsW() const
    {
        return vosk::IteratorT_<Textura::StringT<char16_t>>(
            vosk::HashMapKeyIteratorT<Textura::StringT<char16_t>, int>(&m_WideValues));
    }

private:
    vosk::HashMapT<int, Textura::StringT<char>> m_Narrow;
    vosk::HashMapT<int, Textura::StringT<char16_t>> m_Wide;
    vosk::HashMapT<Textura::StringT<char>, int> m_NarrowValues;
    vosk::HashMapT<Textura::StringT<char16_t>, int> m_WideValues;
};

} // namespace Private
} // namespace KelmarDef
