// The ids of users, groups and trustees: wide texts, each its own type so that a
// user id cannot be passed where a group id is meant. Ids are compared exactly
// (code unit by code unit) and hashed with the string hash; names, unlike ids,
// compare ignoring case.
#pragma once

#include <Textura_Compare.h>
#include <Textura_String.h>
#include <zunt_OpaqueType.h>

namespace KelmarUser {

struct Attribute_UserID
{};
struct Attribute_GroupID
{};
struct Attribute_TrusteeID
{};

using UserID = zunt::OpaqueType<Textura::StringT<char16_t>, Attribute_UserID>;
using GroupID = zunt::OpaqueType<Textura::StringT<char16_t>, Attribute_GroupID>;
using TrusteeID = zunt::OpaqueType<Textura::StringT<char16_t>, Attribute_TrusteeID>;

// Three-way exact comparison of two ids of one kind.
template <class Tag>
int CompareIDs(const zunt::OpaqueType<Textura::StringT<char16_t>, Tag>& a,
               const zunt::OpaqueType<Textura::StringT<char16_t>, Tag>& b)
{
    const Textura::StringT<char16_t>& x = a.Get();
    const Textura::StringT<char16_t>& y = b.Get();
    return Textura::StrCompareBinary(x.c_str(), x.Length(), y.c_str(), y.Length());
}

// Hash traits for vosk's tables keyed by ids: the string hash, exact equality.
struct HashTableTraits_ID
{
    template <class Tag>
    static int HashValue(const zunt::OpaqueType<Textura::StringT<char16_t>, Tag>& id)
    {
        return id.Get().GetHashValue();
    }
    template <class Tag>
    static bool Equal(const zunt::OpaqueType<Textura::StringT<char16_t>, Tag>& a,
                      const zunt::OpaqueType<Textura::StringT<char16_t>, Tag>& b)
    {
        return CompareIDs(a, b) == 0;
    }
};

} // namespace KelmarUser
