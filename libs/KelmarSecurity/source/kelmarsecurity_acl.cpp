#include "KelmarSecurity_ACL.h"

#include "KelmarSecurity_DACLReader.h"
#include "KelmarSecurity_Resources.h"

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_Compare.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <markwell_xmlwritestream.h>
#include <vosk_XMLWriteStream.h>

#include <unordered_map>
#include <vector>

namespace KelmarSecurity {

namespace {

constexpr const char* kFile = "source\\kelmarsecurity_acl";

using KelmarUser::SIDSpec;
using StringW = Textura::StringT<char16_t>;

int CompareText(const StringW& a, const StringW& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

class ACE : public Holdwell::UnknownImplBase, public IACE
{
public:
    ACE(const SIDSpec& sid, KelmarDef::AccessType access) : m_Access(access), m_SID(sid) {}

    bool AllowsOperation(OperationEnum op) const override
    {
        if (op == opRead)
            return m_Access != KelmarDef::None;
        if (op != opWrite)
            Faulter::ThrowAssertException("op == opWrite", kFile, __LINE__);
        return m_Access == KelmarDef::Write || m_Access == KelmarDef::Full;
    }
    int Compare(const Holdwell::CoPtrC<IACE>& other) const override
    {
        const int kinds = static_cast<int>(m_SID.GetType()) - static_cast<int>(other->GetSIDType());
        if (kinds != 0)
            return kinds;
        const int access = static_cast<int>(m_Access) - static_cast<int>(other->GetAccessType());
        if (access != 0)
            return access;
        if (other->GetSIDType() == KelmarUser::tEveryone)
            return 0;
        return CompareTrusteeID(other);
    }
    int CompareTrusteeID(const Holdwell::CoPtrC<IACE>& other) const override
    {
        return CompareText(m_SID.GetValue().Get(), other->GetTrusteeID().Get());
    }
    Holdwell::CoPtr<IACE> CreateCopy() const override { return CreateACE(m_SID, m_Access); }
    KelmarDef::AccessType GetAccessType() const override { return m_Access; }
    SIDSpec GetSID() const override { return m_SID; }
    KelmarUser::SIDSpecTypeEnum GetSIDType() const override { return m_SID.GetType(); }
    KelmarUser::TrusteeID GetTrusteeID() const override { return m_SID.GetValue(); }
    void SetAccessType(KelmarDef::AccessType access) override { m_Access = access; }
    void SetSID(const SIDSpec& sid) override { m_SID = sid; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IACE>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    KelmarDef::AccessType m_Access;
    SIDSpec m_SID;
};

// A trustee as its kind and a borrowed id: the look-up key of the access checks, which
// find entries without making a SIDSpec.
struct TrusteeRef
{
    KelmarUser::SIDSpecTypeEnum kind;
    const StringW& id;
};

struct SIDHash
{
    using is_transparent = void;
    std::size_t operator()(const SIDSpec& sid) const { return static_cast<std::size_t>(sid.GetHashValue()); }
    std::size_t operator()(const TrusteeRef& trustee) const
    {
        return static_cast<std::size_t>(
            SIDSpec::HashValue(trustee.kind, trustee.id.c_str(), trustee.id.Length()));
    }
};
struct SIDEqual
{
    using is_transparent = void;
    bool operator()(const SIDSpec& a, const SIDSpec& b) const { return SIDSpec::Compare(a, b) == 0; }
    bool operator()(const TrusteeRef& a, const SIDSpec& b) const
    {
        return a.kind == b.GetType() &&
               (a.kind == KelmarUser::tEveryone || CompareText(a.id, b.GetValue().Get()) == 0);
    }
    bool operator()(const SIDSpec& a, const TrusteeRef& b) const { return (*this)(b, a); }
};

using EntryMap = std::unordered_map<SIDSpec, Holdwell::CoPtr<IACE>, SIDHash, SIDEqual>;

class DACL : public Holdwell::UnknownImplBase, public IDACL
{
public:
    void AddACE(const Holdwell::CoPtr<IACE>& ace) override
    {
        if (!ace)
            Faulter::ThrowAssertException("!pACE.IsEmpty()", kFile, __LINE__);
        const SIDSpec sid = ace->GetSID();
        m_Entries.erase(sid);
        m_Entries.emplace(sid, ace);
    }
    void AddACE(const SIDSpec& sid, KelmarDef::AccessType access) override { AddACE(CreateACE(sid, access)); }
    Holdwell::CoPtr<IDACL> Clone() const override
    {
        const Holdwell::CoPtr<IDACL> copy = CreateDACL();
        copy->SetNew(m_bNew);
        copy->MergeEntries(Holdwell::CoPtrC<IDACL>(this, true));
        return copy;
    }
    void CopyFrom(const Holdwell::CoPtrC<IDACL>& other) override
    {
        if (other.Get() == this)
            return;
        EntryMap copies;
        for (ACEIterator it = other->GetACEs(); !it.AtEnd(); it.Next()) {
            const Holdwell::CoPtr<IACE> copy = it.c_At()->CreateCopy();
            copies[copy->GetSID()] = copy;
        }
        m_Entries.swap(copies);
    }
    void CopyFrom(const vosk::ArrayT<unsigned char>& xml) override
    {
        // Read into a list of its own first, so that a failed read changes nothing.
        const Holdwell::CoPtr<IDACL> read = CreateDACL();
        Holdwell::AutoPtr<DACLReader> reader(new Holdwell::AutoObjectBase<DACLReader>(false));
        reader->ReadFromByteArray(xml, read);
        m_Entries.swap(static_cast<DACL*>(read.Get())->m_Entries);
    }
    void Empty() override { m_Entries.clear(); }
    bool FindACE(const SIDSpec& sid, Holdwell::CoPtr<IACE>& ace) const override
    {
        const auto found = m_Entries.find(sid);
        ace = found == m_Entries.end() ? Holdwell::CoPtr<IACE>() : found->second;
        return found != m_Entries.end();
    }
    ACEIterator GetACEs() const override
    {
        std::vector<Holdwell::CoPtr<IACE>> entries;
        entries.reserve(m_Entries.size());
        for (const auto& entry : m_Entries)
            entries.push_back(entry.second);
        return ACEIterator(vosk::IteratorT_<Holdwell::CoPtr<IACE>>(
            Holdwell::RefPtr<vosk::IteratorT<Holdwell::CoPtr<IACE>>>(new EntryIterator(std::move(entries)))));
    }
    int GetCount() const override { return static_cast<int>(m_Entries.size()); }
    bool IsEmpty() const override { return m_Entries.empty(); }
    bool IsEqual(const Holdwell::CoPtrC<IDACL>& other) const override
    {
        if (other.Get() == this)
            return true;
        if (!other || other->GetCount() != GetCount())
            return false;
        for (const auto& entry : m_Entries) {
            Holdwell::CoPtr<IACE> theirs;
            if (!other->FindACE(entry.first, theirs) ||
                entry.second->Compare(Holdwell::CoPtrC<IACE>(theirs.Get(), true)) != 0)
                return false;
        }
        return true;
    }
    bool IsNew() const override { return m_bNew; }
    void MergeEntries(const Holdwell::CoPtrC<IDACL>& other) override
    {
        if (other.Get() == this)
            return;
        for (ACEIterator it = other->GetACEs(); !it.AtEnd(); it.Next())
            AddACE(it.c_At()->CreateCopy());
    }
    bool RemoveACE(const SIDSpec& sid) override { return m_Entries.erase(sid) != 0; }

    // The entry of a trustee without a reference to it, or null.
    IACE* Find_(const TrusteeRef& trustee) const
    {
        const auto found = m_Entries.find(trustee);
        return found == m_Entries.end() ? nullptr : found->second.Get();
    }
    void SetNew(bool isNew) override { m_bNew = isNew; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDACL>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The entries of one moment; a list changed during a walk does not disturb it.
    class EntryIterator : public vosk::Private::IteratorImplT<EntryIterator, Holdwell::CoPtr<IACE>>
    {
    public:
        explicit EntryIterator(std::vector<Holdwell::CoPtr<IACE>> entries)
            : m_pEntries(std::make_shared<const std::vector<Holdwell::CoPtr<IACE>>>(std::move(entries)))
        {}
        EntryIterator(const EntryIterator& other) : m_pEntries(other.m_pEntries), m_nIndex(other.m_nIndex) {}
        bool AtEnd() const override { return m_nIndex >= m_pEntries->size(); }
        bool AtLast() const override { return m_nIndex + 1 == m_pEntries->size(); }
        Holdwell::CoPtr<IACE> c_At() const override { return (*m_pEntries)[m_nIndex]; }
        void Next() override
        {
            if (!AtEnd())
                ++m_nIndex;
        }
        void Reset() override { m_nIndex = 0; }

    private:
        std::shared_ptr<const std::vector<Holdwell::CoPtr<IACE>>> m_pEntries;
        std::size_t m_nIndex = 0;
    };

    EntryMap m_Entries;
    bool m_bNew = true;
};

// The entries of one list by trustee: a list of this library's making is searched
// directly, another through FindACE. An entry found stays valid while the list is
// unchanged and this object lives.
class Entries
{
public:
    explicit Entries(const Holdwell::CoPtrC<IDACL>& dacl)
        : m_pDACL(dacl), m_pOwn(dynamic_cast<const DACL*>(dacl.Get()))
    {}
    const IACE* Find(KelmarUser::SIDSpecTypeEnum kind, const StringW& id)
    {
        if (m_pOwn)
            return m_pOwn->Find_(TrusteeRef{kind, id});
        m_pDACL->FindACE(SIDSpec(kind, KelmarUser::TrusteeID(id)), m_pHeld);
        return m_pHeld.Get();
    }

private:
    const Holdwell::CoPtrC<IDACL>& m_pDACL;
    const DACL* m_pOwn;
    Holdwell::CoPtr<IACE> m_pHeld;
};

// Walks the user under which another acts for DACL_QueryOperation: its own entry
// decides alone; among its groups one allowing entry allows, and a denying one denies
// unless another allows.
// The ids of the user under which another acts and of its groups.
class ActingIDs : public KelmarUser::IActingUserVisitor
{
public:
    bool User(const StringW& id, bool) override
    {
        user = id;
        return true;
    }
    bool Group(const StringW& groupID) override
    {
        groups.push_back(groupID);
        return true;
    }

    StringW user;
    std::vector<StringW> groups;
};

class OperationQuery : public KelmarUser::IActingUserVisitor
{
public:
    OperationQuery(const Holdwell::CoPtrC<IDACL>& dacl, OperationEnum op) : m_Entries(dacl), m_Op(op) {}
    bool User(const StringW& id, bool isAdmin) override
    {
        if (isAdmin) {
            m_nResult = 1;
            return false;
        }
        if (const IACE* ace = m_Entries.Find(KelmarUser::tUID, id)) {
            m_nResult = ace->AllowsOperation(m_Op) ? 1 : 0;
            return false;
        }
        return true;
    }
    bool Group(const StringW& groupID) override
    {
        const IACE* ace = m_Entries.Find(KelmarUser::tGID, groupID);
        if (!ace)
            return true;
        m_nResult = ace->AllowsOperation(m_Op) ? 1 : 0;
        return m_nResult == 0;
    }
    // 1 or 0 as decided, -1 when neither the user's nor its groups' entries decided.
    int Result() const { return m_nResult; }

private:
    Entries m_Entries;
    OperationEnum m_Op;
    int m_nResult = -1;
};

// Walks the user under which another acts for DACL_FindAccessType: its own entry
// decides alone, else its groups' entries combined.
class AccessTypeQuery : public KelmarUser::IActingUserVisitor
{
public:
    explicit AccessTypeQuery(const Holdwell::CoPtrC<IDACL>& dacl) : m_Entries(dacl) {}
    bool User(const StringW& id, bool isAdmin) override
    {
        if (isAdmin) {
            m_nAccess = KelmarDef::Full;
            return false;
        }
        if (const IACE* ace = m_Entries.Find(KelmarUser::tUID, id)) {
            m_nAccess = ace->GetAccessType();
            return false;
        }
        return true;
    }
    bool Group(const StringW& groupID) override
    {
        if (const IACE* ace = m_Entries.Find(KelmarUser::tGID, groupID))
            m_nAccess = (m_nAccess < 0 ? 0 : m_nAccess) | ace->GetAccessType();
        return true;
    }
    // The access type decided, -1 when neither the user's nor its groups' entries decided.
    int Result() const { return m_nAccess; }

private:
    Entries m_Entries;
    int m_nAccess = -1;
};

// Writes one entry through either writer: Begin(name), Attribute(name, value), End().
template <class Writer>
void WriteEntry(const Holdwell::CoPtrC<IACE>& ace, Writer& writer)
{
    writer.Begin(u"ACE");
    writer.Attribute(u"SIDType", KelmarUser::EnumToStringW(ace->GetSIDType()));
    if (ace->GetSIDType() != KelmarUser::tEveryone)
        writer.Attribute(u"SIDTrusteeID", ace->GetTrusteeID().Get());
    writer.Attribute(u"Permission", KelmarDef::EnumToStringW(ace->GetAccessType()));
    writer.End(u"ACE");
}

template <class Writer>
void WriteList(const Holdwell::CoPtrC<IDACL>& dacl, Writer& writer)
{
    writer.Begin(u"DACL");
    for (ACEIterator it = dacl->GetACEs(); !it.AtEnd(); it.Next())
        WriteEntry(Holdwell::CoPtrC<IACE>(it.c_At().Get(), true), writer);
    writer.End(u"DACL");
}

struct VoskWriter
{
    const Holdwell::CoPtr<vosk::IXMLWriteStream>& stream;
    void Begin(const char16_t* name) { stream->OpenElement(name); }
    void Attribute(const char16_t* name, const StringW& value) { stream->WriteAttribute(name, value); }
    void End(const char16_t*) { stream->CloseElement(); }
};

struct MarkwellWriter
{
    Markwell::XMLWriteStream& stream;
    void Begin(const char16_t* name) { stream.BeginWriteElement(name); }
    void Attribute(const char16_t* name, const StringW& value) { stream.WriteAttribute(name, value); }
    void End(const char16_t* name) { stream.EndWriteElement(name); }
};

} // namespace

Holdwell::CoPtr<IACE> CreateACE(const SIDSpec& sid)
{
    return CreateACE(sid, KelmarDef::None);
}

Holdwell::CoPtr<IACE> CreateACE(const SIDSpec& sid, KelmarDef::AccessType access)
{
    return Holdwell::CoPtr<IACE>(new Holdwell::UnknownImplT<ACE>(sid, access));
}

Holdwell::CoPtr<IACE> CreateACE(const Holdwell::CoPtrC<ZEPT::IProperties>& row)
{
    if (!row)
        Faulter::ThrowAssertException("!pProps.IsEmpty()", kFile, __LINE__);
    const int kind = ZEPT::GetIntProperty(row, u"SID_TYPE", 0);
    const int access = ZEPT::GetIntProperty(row, u"ACCESS_TYPE", 0);
    if (kind < KelmarUser::tUID || kind > KelmarUser::tEveryone)
        Private::ThrowBadColumn(u"SID_TYPE", kind);
    if (access < KelmarDef::None || access > KelmarDef::Full)
        Private::ThrowBadColumn(u"ACCESS_TYPE", access);
    const SIDSpec sid(static_cast<KelmarUser::SIDSpecTypeEnum>(kind),
                      KelmarUser::TrusteeID(ZEPT::GetStringProperty(row, u"SID_VALUE", StringW())));
    return CreateACE(sid, static_cast<KelmarDef::AccessType>(access));
}

Holdwell::CoPtr<IDACL> CreateDACL()
{
    return Holdwell::CoPtr<IDACL>(new Holdwell::UnknownImplT<DACL>);
}

void ACE_WriteToXML(const Holdwell::CoPtrC<IACE>& ace, const Holdwell::CoPtr<vosk::IXMLWriteStream>& stream)
{
    VoskWriter writer{stream};
    WriteEntry(ace, writer);
}

void ACE_WriteToXML(const Holdwell::CoPtrC<IACE>& ace, Markwell::XMLWriteStream& stream)
{
    MarkwellWriter writer{stream};
    WriteEntry(ace, writer);
}

void DACL_WriteToXML(const Holdwell::CoPtrC<IDACL>& dacl,
                     const Holdwell::CoPtr<vosk::IXMLWriteStream>& stream)
{
    VoskWriter writer{stream};
    WriteList(dacl, writer);
}

void DACL_WriteToXML(const Holdwell::CoPtrC<IDACL>& dacl, Markwell::XMLWriteStream& stream)
{
    MarkwellWriter writer{stream};
    WriteList(dacl, writer);
}

void DACL_ReadEntriesFromDataset(const Holdwell::CoPtr<IDACL>& dacl,
                                 const Holdwell::CoPtr<Askwell::IDataset>& rows)
{
    dacl->Empty();
    DACL_MergeEntriesFromDataset(dacl, rows);
}

void DACL_MergeEntriesFromDataset(const Holdwell::CoPtr<IDACL>& dacl,
                                  const Holdwell::CoPtr<Askwell::IDataset>& rows)
{
    for (; !rows->AtEnd(); rows->Next())
        dacl->AddACE(CreateACE(rows->Peek()));
}

Holdwell::CoPtr<Askwell::IDataset> CopyEntriesToDataset(const Holdwell::CoPtrC<IDACL>& dacl)
{
    const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(rows);
    for (ACEIterator it = dacl->GetACEs(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<IACE> ace = it.c_At();
        const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
        row->SetProperty(u"SID_TYPE", ZEPT::VariantValue(static_cast<int>(ace->GetSIDType())));
        row->SetProperty(u"SID_VALUE", ZEPT::VariantValue(ace->GetTrusteeID().Get()));
        row->SetProperty(u"ACCESS_TYPE", ZEPT::VariantValue(static_cast<int>(ace->GetAccessType())));
        edit->Add(Holdwell::CoPtrC<ZEPT::IProperties>(row));
    }
    return rows;
}

int DACL_QueryEveryoneOperation(const Holdwell::CoPtrC<IDACL>& dacl, OperationEnum op)
{
    Holdwell::CoPtr<IACE> ace;
    if (!dacl->FindACE(SIDSpec::Everyone(), ace))
        return -1;
    return ace->AllowsOperation(op) ? 1 : 0;
}

int DACL_QueryOperation(const Holdwell::CoPtrC<IDACL>& dacl, const KelmarUser::UserServicePtrC& users,
                        const KelmarUser::UserID& userID, OperationEnum op)
{
    OperationQuery query(dacl, op);
    if (!KelmarUser::VisitActingUser(users, userID, query))
        return 0;
    if (query.Result() >= 0)
        return query.Result();
    return DACL_QueryEveryoneOperation(dacl, op);
}

bool DACL_FindAccessType(const Holdwell::CoPtrC<IDACL>& dacl, const KelmarUser::UserServicePtrC& users,
                         const KelmarUser::UserID& userID, KelmarDef::AccessType& access)
{
    access = KelmarDef::None;
    AccessTypeQuery query(dacl);
    if (!KelmarUser::VisitActingUser(users, userID, query))
        return true;
    if (query.Result() >= 0) {
        access = static_cast<KelmarDef::AccessType>(query.Result());
        return true;
    }
    Holdwell::CoPtr<IACE> ace;
    if (dacl->FindACE(SIDSpec::Everyone(), ace)) {
        access = ace->GetAccessType();
        return true;
    }
    return false;
}

Holdwell::CoPtr<IDACL> DACL_EntriesOfUser(const Holdwell::CoPtrC<IDACL>& dacl,
                                          const KelmarUser::UserServicePtrC& users,
                                          const KelmarUser::UserID& userID)
{
    const Holdwell::CoPtr<IDACL> shown = CreateDACL();
    shown->SetNew(dacl->IsNew());
    ActingIDs acting;
    KelmarUser::VisitActingUser(users, userID, acting);
    std::vector<SIDSpec> trustees{SIDSpec::Everyone(), SIDSpec::UID(userID)};
    if (!acting.user.IsEmpty())
        trustees.push_back(SIDSpec::UID(KelmarUser::UserID(acting.user)));
    for (const StringW& group : acting.groups)
        trustees.push_back(SIDSpec::GID(KelmarUser::GroupID(group)));
    for (const SIDSpec& trustee : trustees) {
        Holdwell::CoPtr<IACE> ace;
        if (dacl->FindACE(trustee, ace))
            shown->AddACE(ace->CreateCopy());
    }
    return shown;
}

} // namespace KelmarSecurity
