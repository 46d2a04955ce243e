// Hash traits: what an element of a hash table hashes to and when two elements (or
// an element and a lookup key) are the same entry. A traits class has no data and two
// static operations, overloaded for every key type a table is searched with:
//
//   int  HashValue(key)          0 or greater, equal for equal keys
//   bool Equal(element, key)     the stored element and the key are the same entry
//
// Insertion hashes and compares with the element itself as the key.
#pragma once

#include "vosk_Pairs.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vosk {

// The integral hashes of the default traits, from the compiled part of the library:
// 0 or greater, depending on the argument alone.
template <class T>
struct HashTraits;

namespace Private {

// A 32-bit finaliser: every input bit affects every output bit, so that keys that
// differ only in high bits (addresses, shifted ids) still spread over the buckets.
// Inline: every lookup of an integer key runs it.
inline unsigned int Mix(unsigned int x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace Private

template <>
struct HashTraits<unsigned int>
{
    static int HashValue(unsigned int value) { return static_cast<int>(Private::Mix(value) & 0x7FFFFFFFu); }
};

template <>
struct HashTraits<unsigned short>
{
    static int HashValue(unsigned short value) { return static_cast<int>(Private::Mix(value) & 0x7FFFFFFFu); }
};

namespace Private {

template <class K>
concept HasHashValue = requires(const K& key)
{
    {
        key.GetHashValue()
        } -> std::convertible_to<int>;
};

// Smart pointers: anything whose Get() yields a plain pointer.
template <class K>
concept HasPointer = requires(const K& key)
{
    {
        key.Get()
        } -> std::convertible_to<const volatile void*>;
};

inline int FoldedHashValue(std::uint64_t value)
{
    return HashTraits<unsigned int>::HashValue(static_cast<unsigned int>(value ^ (value >> 32)));
}

// Characters hash as 16-bit units, other integers and enumerations as 32-bit values
// (wider ones folded), pointers and smart pointers by their address, other classes
// by their own GetHashValue().
template <class K>
int DefaultHashValue(const K& key)
{
    if constexpr (std::is_same_v<K, char> || std::is_same_v<K, signed char> ||
                  std::is_same_v<K, unsigned char> || std::is_same_v<K, char8_t>)
        return HashTraits<unsigned short>::HashValue(static_cast<unsigned char>(key));
    else if constexpr (std::is_same_v<K, char16_t>)
        return HashTraits<unsigned short>::HashValue(static_cast<unsigned short>(key));
    else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
        if constexpr (sizeof(K) <= sizeof(unsigned int))
            return HashTraits<unsigned int>::HashValue(static_cast<unsigned int>(key));
        else
            return FoldedHashValue(static_cast<std::uint64_t>(key));
    } else if constexpr (std::is_pointer_v<K>)
        return FoldedHashValue(reinterpret_cast<std::uintptr_t>(key));
    else if constexpr (std::is_same_v<K, std::nullptr_t>)
        return FoldedHashValue(0);
    else if constexpr (HasHashValue<K>)
        return key.GetHashValue();
    else if constexpr (HasPointer<K>)
        return FoldedHashValue(reinterpret_cast<std::uintptr_t>(key.Get()));
    else {
        static_assert(HasHashValue<K>, "a key class needs GetHashValue() or traits of its own");
        return 0;
    }
}

// Texts (the strings and their views): characters of one type and a length.
template <class K>
concept Text = requires(const K& text)
{
    typename K::CharType;
    {
        text.c_str()
        } -> std::convertible_to<const typename K::CharType*>;
    {
        text.Length()
        } -> std::convertible_to<int>;
};

// Texts are equal when their code units are (their own == is linguistic, which
// could call texts of different hashes equal); other values by their ==.
template <class E, class K>
bool DefaultEqual(const E& element, const K& key)
{
    if constexpr (Text<E> && Text<K>) {
        static_assert(std::is_same_v<typename E::CharType, typename K::CharType>, "texts of one width");
        const int n = element.Length();
        return n == key.Length() &&
               (n == 0 || std::memcmp(element.c_str(), key.c_str(), n * sizeof(typename E::CharType)) == 0);
    } else {
        return element == key;
    }
}

} // namespace Private

// The default traits. The argument names the family (an integer type, a character
// type for strings and characters of that type, a class with its own hash) but the
// work is chosen by the key's type, so one traits class serves elements and the
// lookup keys that stand for them: a string table is searched with strings or
// views alike. Libraries specialise it for their own classes.
template <class T>
struct HashTableTraits_Default
{
    template <class K>
    static int HashValue(const K& key)
    {
        // A character pointer here would hash as an address, not as the text it starts.
        static_assert(!((std::is_same_v<T, char> || std::is_same_v<T, char16_t>)&&(std::is_pointer_v<K> ||
                                                                                   std::is_array_v<K>)),
                      "look texts up through a string or a view");
        return Private::DefaultHashValue(key);
    }
    template <class E, class K>
    static bool Equal(const E& element, const K& key)
    {
        return Private::DefaultEqual(element, key);
    }
};

// Pointers compared by an attribute: Attr::Get(p) selects it, ValueTraits hash and
// compare it. A table of such pointers is searched with a pointer or a value.
template <class P, class Attr, class ValueTraits = HashTableTraits_Default<void>>
struct HashTableTraits_ByAttr
{
    static int HashValue(const P& p) { return ValueTraits::HashValue(Attr::Get(p)); }
    template <class K>
    static int HashValue(const K& value)
    {
        return ValueTraits::HashValue(value);
    }
    static bool Equal(const P& a, const P& b) { return ValueTraits::Equal(Attr::Get(a), Attr::Get(b)); }
    template <class K>
    static bool Equal(const P& a, const K& value)
    {
        return ValueTraits::Equal(Attr::Get(a), value);
    }
};

// The key attribute: an object's key (GetKey()). For hash traits, Get(p) is the
// key of the pointee; AttributeGet<T, Attribute_Key>::Get(object) answers the key's
// text (GetText()), for containers keyed by the text of a key.
struct Attribute_Key
{
    template <class P>
    static decltype(auto) Get(const P& p)
    {
        return p->GetKey();
    }
};

// What an attribute reads from an object of class T; specialised per attribute.
template <class T, class Attr>
struct AttributeGet;

template <class T>
struct AttributeGet<T, Attribute_Key>
{
    static auto Get(const T& object)
    {
        auto text = object.GetKey().GetText(); // a copy: GetKey() may answer a temporary
        return text;
    }
};

// Owning pointers to objects with a key (GetKey()): hashed and compared by the
// pointees' keys, and searched with a key as well.
template <class P, class KeyTraits = HashTableTraits_Default<void>>
using HashTableTraits_ByKey = HashTableTraits_ByAttr<P, Attribute_Key, KeyTraits>;

// Pairs hashed and compared by `first` through TK; `second` plays no part. A lookup
// key is anything TK accepts for `first`.
template <class Pair, class TK>
struct HashTableTraits_Pair_Delegate
{
    static int HashValue(const Pair& pair) { return TK::HashValue(pair.first); }
    template <class K>
    static int HashValue(const K& key)
    {
        return TK::HashValue(key);
    }
    static bool Equal(const Pair& a, const Pair& b) { return TK::Equal(a.first, b.first); }
    template <class K>
    static bool Equal(const Pair& a, const K& key)
    {
        return TK::Equal(a.first, key);
    }
};

} // namespace vosk
