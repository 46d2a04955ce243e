// The client half: one dynamic request per call. The caller's sequences are not
// copied: the string sets and data sets of the request read them while the request is
// written, one element at a time, so a sequence's error surfaces from Execute. No out
// value changes before Execute has returned.
#include "KelmarSecurityTransport_SecurityService.h"

#include "kelmarsecuritytransport_sets.h"

#include <Askwell_IteratorStringset.h>
#include <Askwell_Sets.h>
#include <Holdwell_ComObj.h>
#include <KelmarSecurity_ACL.h>
#include <ZEPT_Properties.h>
#include <vosk_ServiceEnvironment.h>

#include <string>
#include <utility>

namespace KelmarSecurityTransport {

// MakeRequest puts both names on each request it creates, so a change here affects all the calls
// at once. The namespace is joined from the base and a suffix that brings its own leading slash: a
// base of "urn:x" gives "urn:x/Kelmar/SecurityService/XMLSchema".
const Textura::StringT<char16_t> kSecurityServiceURI(u"Kelmar/SecurityService");
const Textura::StringT<char16_t> kSecurityServiceNamespace(
    (std::u16string(Askwell::g_ServiceNamespaceBase) + u"/Kelmar/SecurityService/XMLSchema").c_str());

namespace {

using namespace Private;
using KelmarSecurity::DACLPtrC;
using KelmarSecurity::DocKey;
using KelmarUser::UserID;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;
using Dataset = Holdwell::CoPtr<Askwell::IDataset>;

// The entries of a list and its new flag, as a changed list's row carries them.
void SetListColumns(ZEPT::IEditProperties& row, const DACLPtrC& dacl)
{
    // The list is dereferenced here, so a pair holding a null list must not reach the row traits.
    // The entries travel as a data set nested in the column "ACEs", whereas ReadList takes a
    // reply's entries from "DACL"; the two names are not interchangeable.
    row.SetProperty(u"IsNew", ZEPT::VariantValue(dacl->IsNew()));
    row.SetProperty(u"ACEs", ZEPT::VariantValue(KelmarSecurity::CopyEntriesToDataset(dacl)));
}

// Convert is the hook that the adapter in SetRowsParam applies to one element at a time. The
// column names are part of the message, so renaming one here alone breaks the agreement with the
// receiver.
struct OwnerRowTraits
{
    static Row Convert(const vosk::PairT<DocKey, UserID>& owner)
    {
        // Each element gets a row object of its own, so a reader that still holds an earlier row
        // does not see it overwritten by the next.
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"DocKey", ZEPT::VariantValue(owner.first.GetText()));
        row->SetProperty(u"UserID", ZEPT::VariantValue(owner.second.Get()));
        return Row(row);
    }
};

struct DocumentListRowTraits
{
    static Row Convert(const vosk::PairT<DocKey, DACLPtrC>& list)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"DocKey", ZEPT::VariantValue(list.first.GetText()));
        SetListColumns(*row, list.second);
        return Row(row);
    }
};

// Differs from the document rows only in its key: the table name is already a string and goes in
// as it is, while a DocKey is first turned into its text.
struct TableListRowTraits
{
    static Row Convert(const vosk::PairT<StringW, DACLPtrC>& list)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"TableName", ZEPT::VariantValue(list.first));
        SetListColumns(*row, list.second);
        return Row(row);
    }
};

// The order of the pair carries the meaning: the pair (A, B) becomes a row with Key = A and Value
// = B, so swapping the members reverses the copy.
struct CopyRowTraits
{
    static Row Convert(const vosk::PairT<StringW, StringW>& copy)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
        row->SetProperty(u"Key", ZEPT::VariantValue(copy.first));
        row->SetProperty(u"Value", ZEPT::VariantValue(copy.second));
        return Row(row);
    }
};

// A data set that turns each element of `items` into its row when it is read; left
// out of the request when the sequence is empty.
template <class Traits, class T>
void SetRowsParam(const RequestPtr& request, const char16_t* name, const vosk::IteratorT_<T>& items)
{
    // For an empty sequence the receiver finds no parameter of this name at all, not a data set
    // with zero rows.
    if (!items.HasCurrent())
        return;
    const vosk::IteratorAdapterT<vosk::IteratorT_<T>, Row, Traits> rows(items);
    request->SetParam(name, Askwell::QueryValue(Askwell::WrapAsDataset(rows)));
}

// Unlike SetRowsParam, this sends the parameter even for an empty sequence, which the overload
// with groups depends on. A caller that wants an empty set left out has to test HasCurrent first,
// as UpdateSecurity does. The iterator is moved into the string set, so the caller must not read
// it afterwards.
void SetStringsParam(const RequestPtr& request, const char16_t* name, vosk::IteratorT_<StringW> strings)
{
    request->SetParam(name,
                      Askwell::QueryValue(Askwell::IteratorStringsetT<StringW>::Create(std::move(strings))));
}

// A list of a reply: its entries from "DACL", its flag as given.
DACLPtrC ReadList(const RequestPtr& request, bool isNew)
{
    // Reads results, so it may run only after Execute. The list is filled while still editable and
    // handed out as a const pointer. An empty "DACL" value raises the null conversion error
    // instead of giving a list without entries.
    const Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
    dacl->SetNew(isNew);
    KelmarSecurity::DACL_ReadEntriesFromDataset(dacl, As<Dataset>(request->GetResult(u"DACL")));
    return DACLPtrC(dacl);
}

} // namespace

// Keeps nothing but the environment.
class SecurityServiceImpl : public Holdwell::UnknownImplBase, public KelmarSecurity::ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The environment is held as a plain pointer and must outlive this object. A counted reference
    // would close a circle, because the environment already owns the facade that holds this
    // object.
    explicit SecurityServiceImpl(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    void CheckDACLTablesFormat(vosk::IteratorT_<StringW> tableNames, StringInserter invalidTables) override
    {
        const RequestPtr request = MakeRequest(u"CheckDACLTablesFormat");
        SetStringsParam(request, u"TableNames", std::move(tableNames));
        request->Execute();
        // A null result means that no table was reported, and the inserter is then left untouched.
        // The test has to come before the conversion, since As raises an error for a null string
        // set.
        const Askwell::QueryValue invalid = request->GetResult(u"InvalidTables");
        if (invalid.IsNull())
            return;
        Askwell::AppendFromStringset(ByValue(invalidTables),
                                     As<Holdwell::CoPtr<Askwell::IStringset>>(invalid));
    }

    bool FindDocumentDACL(const DocKey& key, DACLPtrC& dacl) override
    {
        const RequestPtr request = MakeRequest(u"FindDocumentDACL");
        request->SetParam(u"DocKey", Askwell::QueryValue(key.GetText()));
        request->Execute();
        // "Result" decides whether there is a list to read, so "DACL" is touched only when it is
        // true.
        if (!As<bool>(request->GetResult(u"Result"))) {
            // Clears whatever the caller had in the variable, so that an old list cannot be taken
            // for the answer.
            dacl = DACLPtrC();
            return false;
        }
        // A list that was found is marked as not new without asking the reply for "IsNew". If
        // reading fails, the assignment does not happen and the caller's list stays as it was.
        dacl = ReadList(request, false);
        return true;
    }

    DACLPtrC GetDocumentDACL(const DocKey& key) override
    {
        const RequestPtr request = MakeRequest(u"GetDocumentDACL");
        request->SetParam(u"DocKey", Askwell::QueryValue(key.GetText()));
        request->Execute();
        // There is no "not found" answer here as in FindDocumentDACL: the reply must hold both
        // "IsNew" and "DACL", and a null in either raises the conversion error.
        return ReadList(request, As<bool>(request->GetResult(u"IsNew")));
    }

    UserID GetDocumentOwner(const DocKey& key) override
    {
        const RequestPtr request = MakeRequest(u"GetDocumentOwner");
        request->SetParam(u"DocKey", Askwell::QueryValue(key.GetText()));
        request->Execute();
        // A null "Result" raises no error, because As turns it into the empty string; the caller
        // then gets a UserID built from that.
        return UserID(As<StringW>(request->GetResult(u"Result")));
    }

    DACLPtrC GetTableDACL(const StringW& tableName) override
    {
        const RequestPtr request = MakeRequest(u"GetTableDACL");
        request->SetParam(u"TableName", Askwell::QueryValue(tableName));
        request->Execute();
        return ReadList(request, As<bool>(request->GetResult(u"IsNew")));
    }

    void RebuildDocumentPermissionsForUser(const UserID& user) override
    {
        // The overload with groups sends the same request name, so only the absence of "Groups"
        // tells the two apart.
        const RequestPtr request = MakeRequest(u"RebuildDocumentPermissionsForUser");
        request->SetParam(u"UserID", Askwell::QueryValue(user.Get()));
        request->Execute();
    }

    // "Groups" is sent also without groups: it selects the store's form with groups.
    void RebuildDocumentPermissionsForUser(const UserID& user, vosk::IteratorT_<StringW> groups) override
    {
        const RequestPtr request = MakeRequest(u"RebuildDocumentPermissionsForUser");
        request->SetParam(u"UserID", Askwell::QueryValue(user.Get()));
        SetStringsParam(request, u"Groups", std::move(groups));
        request->Execute();
    }

    void UpdateEffectiveUserDocumentPermissions(const UserID& user, const DocKey& key) override
    {
        const RequestPtr request = MakeRequest(u"UpdateEffectiveUserDocumentPermissions");
        request->SetParam(u"UserID", Askwell::QueryValue(user.Get()));
        // An empty key is expressed by leaving "DocKey" out, not by sending empty text.
        if (!key.IsEmpty())
            request->SetParam(u"DocKey", Askwell::QueryValue(key.GetText()));
        request->Execute();
    }

    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, UserID>> changedOwners,
                        vosk::IteratorT_<StringW> deletedDocumentDACLs,
                        vosk::IteratorT_<StringW> deletedTableDACLs,
                        vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocumentDACLs,
                        vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTableDACLs,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>> copiedDocumentDACLs) override
    {
        // All six kinds of change go in one request, and those without elements are omitted. Two
        // changed owners and one deleted table list give "ChangedDocumentOwners" with two rows and
        // "DeletedTableDACLs" with one string, and nothing else. With six empty sequences the
        // request is still executed, without parameters.
        const RequestPtr request = MakeRequest(u"UpdateSecurity");
        SetRowsParam<OwnerRowTraits>(request, u"ChangedDocumentOwners", changedOwners);
        // The test must precede the move, and it is needed here because SetStringsParam would send
        // an empty set.
        if (deletedDocumentDACLs.HasCurrent())
            SetStringsParam(request, u"DeletedDocumentDACLs", std::move(deletedDocumentDACLs));
        if (deletedTableDACLs.HasCurrent())
            SetStringsParam(request, u"DeletedTableDACLs", std::move(deletedTableDACLs));
        SetRowsParam<DocumentListRowTraits>(request, u"DirtyDocumentDACLs", dirtyDocumentDACLs);
        SetRowsParam<TableListRowTraits>(request, u"DirtyTableDACLs", dirtyTableDACLs);
        SetRowsParam<CopyRowTraits>(request, u"CopiedDocumentDACLs", copiedDocumentDACLs);
        request->Execute();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarSecurity::ISecurityServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The service is asked anew for every call and not kept.
    RequestPtr MakeRequest(const char16_t* name) const
    {
        // A fresh request per call keeps the parameters and results of one call out of the next.
        const RequestPtr request =
            m_pEnvironment->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
        request->SetURI(kSecurityServiceURI);
        request->SetNamespace(kSecurityServiceNamespace);
        request->SetName(name);
        return request;
    }

    vosk::IServiceEnvironment* m_pEnvironment; // owns the facade that holds this object
};

Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>
Create_SecurityServiceImpl(vosk::IServiceEnvironment* environment)
{
    // The class has two bases, so the cast names the one through which the object is seen as
    // IUnknown. The counted pointer takes hold of the object at once, before the step to the
    // service interface.
    const Holdwell::CoPtr<IUnknown> object(static_cast<Holdwell::UnknownImplBase*>(
        new Holdwell::UnknownImplT<SecurityServiceImpl>(environment)));
    return Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(object);
}

} // namespace KelmarSecurityTransport
