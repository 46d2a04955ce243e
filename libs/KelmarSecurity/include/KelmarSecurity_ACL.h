// Access-control entries and lists: who may do what with one document or one
// document table.
//
// An entry (IACE) names a trustee (a user, a group or everyone: KelmarUser::SIDSpec)
// and the access type granted to it. A list (IDACL) holds at most one entry per
// trustee, and so at most one everyone entry; an entry's trustee must not change
// while the entry is in a list. Entries and lists take no locks: a list is built by
// one thread before it is shared, and a caller that wants to change a shared list
// changes a Clone.
//
// Data-set form, one row per entry:
//   | "SID_TYPE"    | int    | the trustee kind 0, 1 or 2  |
//   | "SID_VALUE"   | string | the trustee id              |
//   | "ACCESS_TYPE" | int    | the access type 0 to 3      |
//
// XML form: root "DACL" without attributes holding one "ACE" per entry with the
// attributes "SIDType" (text of the kind), "SIDTrusteeID" (left out for everyone,
// written even when empty otherwise) and "Permission" (text of the access type), in
// this order.
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarDef_Enums.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_SIDSpec.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace ZEPT {
struct IProperties;
}
namespace Askwell {
struct IDataset;
}
namespace Markwell {
class XMLWriteStream;
}
namespace vosk {
struct IXMLWriteStream;
}

namespace KelmarSecurity {

enum OperationEnum
{
    opRead = 0,
    opWrite = 1,
};

struct IACE : public IUnknown
{
    // Read: any access but None; write: Write or Full. Another value is an assertion.
    virtual bool AllowsOperation(OperationEnum op) const = 0;
    // Kind, then access type, then (unless everyone) the trustee ids exactly.
    virtual int Compare(const Holdwell::CoPtrC<IACE>& other) const = 0;
    virtual int CompareTrusteeID(const Holdwell::CoPtrC<IACE>& other) const = 0;
    virtual Holdwell::CoPtr<IACE> CreateCopy() const = 0;
    virtual KelmarDef::AccessType GetAccessType() const = 0;
    virtual KelmarUser::SIDSpec GetSID() const = 0;
    virtual KelmarUser::SIDSpecTypeEnum GetSIDType() const = 0;
    virtual KelmarUser::TrusteeID GetTrusteeID() const = 0;
    virtual void SetAccessType(KelmarDef::AccessType access) = 0;
    virtual void SetSID(const KelmarUser::SIDSpec& sid) = 0;

protected:
    ~IACE() = default;
};

using ACEIterator = vosk::IteratorT_<Holdwell::CoPtr<IACE>>;

struct IDACL : public IUnknown
{
    // Replaces the entry of the same trustee; the entry object itself is held.
    virtual void AddACE(const Holdwell::CoPtr<IACE>& ace) = 0;
    virtual void AddACE(const KelmarUser::SIDSpec& sid, KelmarDef::AccessType access) = 0;
    // Copies of the entries, and this list's new flag.
    virtual Holdwell::CoPtr<IDACL> Clone() const = 0;
    // Copies of the other list's entries in place of this list's; the new flag stays.
    virtual void CopyFrom(const Holdwell::CoPtrC<IDACL>& other) = 0;
    // The entries of DACL XML in place of this list's; unchanged when reading fails.
    virtual void CopyFrom(const vosk::ArrayT<unsigned char>& xml) = 0;
    virtual void Empty() = 0;
    virtual bool FindACE(const KelmarUser::SIDSpec& sid, Holdwell::CoPtr<IACE>& ace) const = 0;
    virtual ACEIterator GetACEs() const = 0;
    virtual int GetCount() const = 0;
    virtual bool IsEmpty() const = 0;
    // The same trustees with entries that Compare equal; the new flags play no part.
    virtual bool IsEqual(const Holdwell::CoPtrC<IDACL>& other) const = 0;
    virtual bool IsNew() const = 0;
    // Copies of the other list's entries added; for a trustee in both the other wins.
    virtual void MergeEntries(const Holdwell::CoPtrC<IDACL>& other) = 0;
    virtual bool RemoveACE(const KelmarUser::SIDSpec& sid) = 0;
    virtual void SetNew(bool isNew) = 0;

protected:
    ~IDACL() = default;
};

Holdwell::CoPtr<IACE> CreateACE(const KelmarUser::SIDSpec& sid);
Holdwell::CoPtr<IACE> CreateACE(const KelmarUser::SIDSpec& sid, KelmarDef::AccessType access);
// From a data-set row; missing properties read as 0 and "". A kind outside 0–2 or an
// access type outside 0–3 is refused with the column named.
Holdwell::CoPtr<IACE> CreateACE(const Holdwell::CoPtrC<ZEPT::IProperties>& row);
Holdwell::CoPtr<IDACL> CreateDACL();

void ACE_WriteToXML(const Holdwell::CoPtrC<IACE>& ace, const Holdwell::CoPtr<vosk::IXMLWriteStream>& stream);
void ACE_WriteToXML(const Holdwell::CoPtrC<IACE>& ace, Markwell::XMLWriteStream& stream);
void DACL_WriteToXML(const Holdwell::CoPtrC<IDACL>& dacl,
                     const Holdwell::CoPtr<vosk::IXMLWriteStream>& stream);
void DACL_WriteToXML(const Holdwell::CoPtrC<IDACL>& dacl, Markwell::XMLWriteStream& stream);

// Empties the list, then merges the rows.
void DACL_ReadEntriesFromDataset(const Holdwell::CoPtr<IDACL>& dacl,
                                 const Holdwell::CoPtr<Askwell::IDataset>& rows);
// Adds an entry per row from the data set's current row to its end.
void DACL_MergeEntriesFromDataset(const Holdwell::CoPtr<IDACL>& dacl,
                                  const Holdwell::CoPtr<Askwell::IDataset>& rows);
Holdwell::CoPtr<Askwell::IDataset> CopyEntriesToDataset(const Holdwell::CoPtrC<IDACL>& dacl);

// 1 allowed, 0 denied, -1 when no entry concerns the user. The user acts as the user
// it represents; an unknown user is denied and an administrator allowed; the user's
// own entry decides alone; among its groups one allowing entry allows and a denying
// one hides the everyone entry.
int DACL_QueryOperation(const Holdwell::CoPtrC<IDACL>& dacl, const KelmarUser::UserServicePtrC& users,
                        const KelmarUser::UserID& userID, OperationEnum op);
// 1 or 0 from the everyone entry alone, -1 without it.
int DACL_QueryEveryoneOperation(const Holdwell::CoPtrC<IDACL>& dacl, OperationEnum op);
// The user's access type: unknown user None, administrator Full, own entry, else
// its groups' entries combined (Read | Write = Full), else everyone's; false (None)
// when nothing applies.
bool DACL_FindAccessType(const Holdwell::CoPtrC<IDACL>& dacl, const KelmarUser::UserServicePtrC& users,
                         const KelmarUser::UserID& userID, KelmarDef::AccessType& access);

// A new list, with the new flag of the given one, of copies of the entries that bear
// on the user: its own, those of the user under which it acts and of that user's
// groups, and everyone's. DACL_QueryOperation and DACL_FindAccessType answer for the
// user on it as on the whole list, so it is the share of a list that may be shown to
// a user who may not change the list.
Holdwell::CoPtr<IDACL> DACL_EntriesOfUser(const Holdwell::CoPtrC<IDACL>& dacl,
                                          const KelmarUser::UserServicePtrC& users,
                                          const KelmarUser::UserID& userID);

} // namespace KelmarSecurity

PLATFORM_DEFINE_UUID(KelmarSecurity::IACE, 0x5B2D8E41, 0x3C7A, 0x4F19, 0x9E, 0x06, 0x2A, 0x71, 0xC4, 0xD8,
                     0x93, 0x5F);
PLATFORM_DEFINE_UUID(KelmarSecurity::IDACL, 0x8E4F1A27, 0x6D3B, 0x4C85, 0xB1, 0x92, 0x47, 0x0E, 0xA5, 0x6C,
                     0x1D, 0x38);
