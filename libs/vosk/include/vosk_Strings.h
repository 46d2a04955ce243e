// Hash traits for the system's strings, and the library's named ordered maps over
// them. Strings are looked up with strings, views or zero-terminated texts alike.
//
// Whether case counts or not, equality is ordinal (code unit for code unit, after
// simple case folding when case is ignored), never linguistic: texts that a table
// calls equal always hash alike, so it never holds two of them. The folding is the one
// by which Textura::StrCompareIC ignores case, so texts that differ only in case are
// one key exactly when StrCompareIC calls them equal ("ß" and "ẞ" are, "Straße" and
// "STRASSE" are not).
#pragma once

#include "vosk_HashTraits.h"
#include "vosk_OrderedMaps.h"

#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <cstring>
#include <memory>

namespace vosk {

namespace Private {

// A view of any text key of character type T.
template <class T, class K>
Textura::LightStringT<T> TextView(const K& key)
{
    return Textura::LightStringT<T>(key);
}

// A case-folded copy of a text, on the stack when it is short.
template <class T>
class FoldedCopyT
{
public:
    explicit FoldedCopyT(const Textura::LightStringT<T>& text) : m_nLength(text.Length())
    {
        T* chars = m_small;
        if (m_nLength > kSmall) {
            m_large = std::make_unique<T[]>(static_cast<std::size_t>(m_nLength));
            chars = m_large.get();
        }
        if (m_nLength > 0)
            std::memcpy(chars, text.c_str(), m_nLength * sizeof(T));
        Textura::MakeFolded(chars, m_nLength);
        m_pChars = chars;
    }
    FoldedCopyT(const FoldedCopyT&) = delete;
    FoldedCopyT& operator=(const FoldedCopyT&) = delete;

    const T* Chars() const { return m_pChars; }
    int Length() const { return m_nLength; }

private:
    static constexpr int kSmall = 64;
    T m_small[kSmall];
    std::unique_ptr<T[]> m_large;
    const T* m_pChars = nullptr;
    int m_nLength;
};

template <class T>
bool SameUnits(const T* a, int n, const T* b, int m)
{
    return n == m && (n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0);
}

} // namespace Private

// S is the string type (Textura::StringT of char or char16_t). With bIgnoreCase the
// hash is that of the case-folded text (Textura::_HashValueIC), and two texts are
// equal when their folded forms are.
template <class S, bool bIgnoreCase = false>
struct HashTableTraits_String
{
    using Char = typename S::CharType;

    template <class K>
    static int HashValue(const K& key)
    {
        if constexpr (!bIgnoreCase && Private::HasHashValue<K>) {
            return key.GetHashValue(); // a string keeps its hash
        } else {
            const Textura::LightStringT<Char> text = Private::TextView<Char>(key);
            if constexpr (!bIgnoreCase) {
                return text.GetHashValue();
            } else {
                return Textura::_HashValueIC(text.c_str(), text.Length());
            }
        }
    }

    template <class E, class K>
    static bool Equal(const E& element, const K& key)
    {
        const Textura::LightStringT<Char> a = Private::TextView<Char>(element);
        const Textura::LightStringT<Char> b = Private::TextView<Char>(key);
        if (a.Length() != b.Length())
            return false;
        if (Private::SameUnits(a.c_str(), a.Length(), b.c_str(), b.Length()))
            return true;
        if constexpr (!bIgnoreCase) {
            return false;
        } else {
            // ASCII folds to its lower case alone and nothing else folds into it, so two
            // ASCII texts are compared in place; any other unit takes the folded copies.
            const Char* pa = a.c_str();
            const Char* pb = b.c_str();
            int i = 0;
            for (; i < a.Length(); ++i) {
                const auto ca = static_cast<unsigned>(pa[i]), cb = static_cast<unsigned>(pb[i]);
                if (ca >= 0x80 || cb >= 0x80)
                    break;
                if ((ca - 'A' < 26u ? ca + 32 : ca) != (cb - 'A' < 26u ? cb + 32 : cb))
                    return false; // folding keeps every unit in its place
            }
            if (i == a.Length())
                return true;
            const Private::FoldedCopyT<Char> foldedA(a), foldedB(b);
            return Private::SameUnits(foldedA.Chars(), foldedA.Length(), foldedB.Chars(), foldedB.Length());
        }
    }
};

namespace Private {
struct NameAttribute
{
    template <class P>
    static decltype(auto) Get(const P& p)
    {
        return p->GetName();
    }
};
} // namespace Private

// Pointers to objects with a name (GetName()), compared by the name with or without
// regard to case.
template <class P, bool bIgnoreCase = false, class S = Textura::StringT<char16_t>>
using HashTableTraits_ByName =
    HashTableTraits_ByAttr<P, Private::NameAttribute, HashTableTraits_String<S, bIgnoreCase>>;

namespace Private {
struct StringIDAttribute
{
    template <class P>
    static decltype(auto) Get(const P& p)
    {
        return p->GetID();
    }
};
} // namespace Private

// Pointers to objects with a string ID (GetID()), hashed by the ID's hash value and
// compared code unit for code unit, case counting; searched with a pointer or an ID.
template <class P, class S = Textura::StringT<char16_t>>
using HashTableTraits_ByStringID =
    HashTableTraits_ByAttr<P, Private::StringIDAttribute, HashTableTraits_String<S, false>>;

// The library's named ordered maps: narrow keys and values with case counting or
// not, wide keys and values.
using OrderedMap_StringA = OrderedMapT<Textura::StringA, Textura::StringA, HashTableTraits_Default<char>>;
using OrderedMap_StringA_IC =
    OrderedMapT<Textura::StringA, Textura::StringA, HashTableTraits_String<Textura::StringA, true>>;
using OrderedMap_StringW = OrderedMapT<Textura::StringW, Textura::StringW, HashTableTraits_Default<char16_t>>;

using OrderedMapIterator_StringA =
    OrderedMapIteratorT<Textura::StringA, Textura::StringA, HashTableTraits_Default<char>>;
using OrderedMapIterator_StringA_IC =
    OrderedMapIteratorT<Textura::StringA, Textura::StringA, HashTableTraits_String<Textura::StringA, true>>;
using OrderedMapIterator_StringW =
    OrderedMapIteratorT<Textura::StringW, Textura::StringW, HashTableTraits_Default<char16_t>>;

using OrderedMapInserter_StringA =
    OrderedMapInserterT<Textura::StringA, Textura::StringA, HashTableTraits_Default<char>>;
using OrderedMapInserter_StringA_IC =
    OrderedMapInserterT<Textura::StringA, Textura::StringA, HashTableTraits_String<Textura::StringA, true>>;
using OrderedMapInserter_StringW =
    OrderedMapInserterT<Textura::StringW, Textura::StringW, HashTableTraits_Default<char16_t>>;

} // namespace vosk
