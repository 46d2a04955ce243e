// The name attribute of hash tables of named objects: HashTableTraits_ByAttr<P,
// Attribute_Name<1>> keys an object by its GetName() ignoring case (hash of the
// upper-cased name, equality of the upper-cased names, both ordinal so that they
// agree); Attribute_Name<0> keys it by the exact name.
#pragma once

#include "vosk_HashTraits.h"
#include "vosk_Strings.h"

#include <Textura_String.h>

namespace vosk {

template <int bIgnoreCase>
struct Attribute_Name
{
    template <class P>
    static decltype(auto) Get(const P& p)
    {
        return p->GetName();
    }
};

template <class P, int bIgnoreCase>
struct HashTableTraits_ByAttr<P, Attribute_Name<bIgnoreCase>, HashTableTraits_Default<void>>
    : HashTableTraits_ByAttr<P, Attribute_Name<bIgnoreCase>,
                             HashTableTraits_String<Textura::StringT<char16_t>, bIgnoreCase != 0>>
{};

} // namespace vosk
