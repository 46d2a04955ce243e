// Hash traits of tables of objects with IDs (vosk_ObjectWithID.h), such as the tables
// of open index cursors: the objects' own IDs are the keys.
#pragma once

#include "vosk_ObjectWithID.h"

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

namespace vosk {

// Hash traits of a table of pointers P (Holdwell::CoPtr or CoPtrC of any interface)
// to objects that also answer IObjectWithID: an element hashes to its object's
// GetIDHashValue() and equals another whose object it compares equal to with
// CompareID. The table is searched with an ID text too, hashed with the string hash
// (the hash GetIDHashValue answers for the ID) and matched by the text form of
// CompareID. An object that does not answer IObjectWithID raises Holdwell's
// invalid-cast error.
template <class P>
struct HashTableTraits_ByObjectWithID
{
    using IDPtrC = Holdwell::CoPtrC<IObjectWithID>;

    static int HashValue(const P& p) { return IDOf(p)->GetIDHashValue(); }
    static int HashValue(const Textura::LightStringT<char16_t>& id) { return id.GetHashValue(); }
    static int HashValue(const Textura::StringT<char16_t>& id) { return id.GetHashValue(); }
    static bool Equal(const P& a, const P& b) { return IDOf(a)->CompareID(IDOf(b)) == 0; }
    static bool Equal(const P& a, const Textura::LightStringT<char16_t>& id)
    {
        return IDOf(a)->CompareID(id) == 0;
    }
    static bool Equal(const P& a, const Textura::StringT<char16_t>& id)
    {
        return IDOf(a)->CompareID(Textura::LightStringT<char16_t>(id)) == 0;
    }

private:
    static IDPtrC IDOf(const P& p) { return IDPtrC(p); }
};

} // namespace vosk
