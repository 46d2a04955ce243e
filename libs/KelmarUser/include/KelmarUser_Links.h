// The links between users and groups, as the user service records them: plain
// values of two ids, equal when both ids are equal exactly.
//
//   | record               | first               | second              | columns | | UserGroupLink        |
//   user id             | group id            | USERID, GROUPID                         | | TrustedUserLink
//   | trusting user id    | trusted user id     | USERID, TRUSTED_USERID                  | |
//   RepresentedUserLink  | representing user id| represented user id | REPRESENTING_USERID,
//   REPRESENTED_USERID |
//
// Hash: h = rotl32(h ^ c, 5) over the first id's code units, then the second's,
// from 0; bit 31 cleared.
#pragma once

#include "KelmarUser_IDs.h"

#include <Textura_Compare.h>
#include <Textura_String.h>

#include <bit>
#include <cstdint>

namespace KelmarUser {

namespace Private {

template <class Tag>
struct LinkT
{
    Textura::StringT<char16_t> first;
    Textura::StringT<char16_t> second;

    int GetHashValue() const
    {
        std::uint32_t h = 0;
        for (const Textura::StringT<char16_t>* id : {&first, &second})
            for (int i = 0; i < id->Length(); ++i)
                h = std::rotl(h ^ static_cast<std::uint32_t>(id->c_str()[i]), 5);
        return static_cast<int>(h & 0x7FFFFFFFu);
    }
    friend bool operator==(const LinkT& a, const LinkT& b)
    {
        return Textura::StrCompareBinary(a.first.c_str(), a.first.Length(), b.first.c_str(),
                                         b.first.Length()) == 0 &&
               Textura::StrCompareBinary(a.second.c_str(), a.second.Length(), b.second.c_str(),
                                         b.second.Length()) == 0;
    }
};

struct UserGroupTag;
struct TrustedUserTag;
struct RepresentedUserTag;

template <class Link>
struct HashTableTraits_Link
{
    static int HashValue(const Link& link) { return link.GetHashValue(); }
    static bool Equal(const Link& a, const Link& b) { return a == b; }
};

} // namespace Private

using UserGroupLink = Private::LinkT<Private::UserGroupTag>;
using TrustedUserLink = Private::LinkT<Private::TrustedUserTag>;
using RepresentedUserLink = Private::LinkT<Private::RepresentedUserTag>;

using HashTableTraits_UserGroupLink = Private::HashTableTraits_Link<UserGroupLink>;
using HashTableTraits_TrustedUserLink = Private::HashTableTraits_Link<TrustedUserLink>;
using HashTableTraits_RepresentedUserLink = Private::HashTableTraits_Link<RepresentedUserLink>;

} // namespace KelmarUser
