// Security identifiers: the trustee of an access-control entry, one user, one group
// or everyone. A plain value: copied, hashed and compared, never shared.
//
// Kinds and their fixed forms (the access-control XML writes the text, the SQL
// tables store the number):
//
//   | kind       | number | text        |
//   |------------|--------|-------------|
//   | tUID       | 0      | "tUID"      |
//   | tGID       | 1      | "tGID"      |
//   | tEveryone  | 2      | "tEveryone" |
//
// The value of an everyone identifier plays no part in hashing or comparison.
#pragma once

#include "KelmarUser_IDs.h"

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

#include <cstdint>

namespace KelmarUser {

enum SIDSpecTypeEnum : std::int32_t
{
    tUID = 0,
    tGID = 1,
    tEveryone = 2,
};

class SIDSpec
{
public:
    SIDSpec(SIDSpecTypeEnum kind, const TrusteeID& value) : m_Type(kind), m_Value(value) {}

    static SIDSpec UID(const UserID& id) { return SIDSpec(tUID, TrusteeID(id.Get())); }
    static SIDSpec GID(const GroupID& id) { return SIDSpec(tGID, TrusteeID(id.Get())); }
    static SIDSpec Everyone() { return SIDSpec(tEveryone, TrusteeID()); }

    SIDSpecTypeEnum GetType() const { return m_Type; }
    const TrusteeID& GetValue() const { return m_Value; }

    // h = rotl32(h ^ c, 5) over the value's code units (not for everyone), then once
    // more with the kind's number; bit 31 cleared. A user and a group of one id text
    // hash apart; every everyone identifier hashes alike.
    int GetHashValue() const;
    // The same hash of an identifier given as its kind and the code units of its value.
    static int HashValue(SIDSpecTypeEnum kind, const char16_t* value, int length);

    // Kind first (users, groups, everyone), then the values exactly; every everyone
    // identifier is equal to every other.
    static int Compare(const SIDSpec& a, const SIDSpec& b);

    friend bool operator==(const SIDSpec& a, const SIDSpec& b) { return Compare(a, b) == 0; }
    friend bool operator<(const SIDSpec& a, const SIDSpec& b) { return Compare(a, b) < 0; }

private:
    SIDSpecTypeEnum m_Type;
    TrusteeID m_Value;
};

// The key tag with which access-control lists hash their entries by trustee. It is
// both the attribute (an entry pointer answers its SIDSpec through GetSID()) and
// the traits of the SIDSpec values, so a table of entries is
// vosk::HashTableTraits_ByAttr<P, Attribute_SIDSpec, Attribute_SIDSpec>, and a table
// of SIDSpecs takes it as its traits directly.
struct Attribute_SIDSpec
{
    template <class P>
    static SIDSpec Get(const P& p)
    {
        return p->GetSID();
    }
    static int HashValue(const SIDSpec& sid) { return sid.GetHashValue(); }
    static bool Equal(const SIDSpec& a, const SIDSpec& b) { return SIDSpec::Compare(a, b) == 0; }
};

// The text forms, looked up exactly (letter case counts). A number that is no kind
// gives the empty text; a text that is no form answers false and leaves `out` alone.
Textura::StringT<char> EnumToStringA(SIDSpecTypeEnum kind);
Textura::StringT<char16_t> EnumToStringW(SIDSpecTypeEnum kind);
bool StringAToEnum(const Textura::LightStringT<char>& text, SIDSpecTypeEnum& out);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, SIDSpecTypeEnum& out);
vosk::IteratorT_<Textura::StringT<char>> SIDSpecTypeEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char16_t>> SIDSpecTypeEnum_GetEnumStringsW();

} // namespace KelmarUser
