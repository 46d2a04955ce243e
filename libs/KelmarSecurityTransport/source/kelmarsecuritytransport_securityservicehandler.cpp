// The server half: each request is read, its store called once, and its results
// written after the call returned, so a failed call leaves the results untouched.
//
// Who may ask: every request needs a logged-on client (code 17 otherwise). A batch of
// changes is read whole before anything is written, then checked: every document it
// names needs the right to change its permissions when it is stored, and the right
// to save it as a new document when it is not; changed or deleted table lists need an
// administrator. A refusal raises code 18 with its reason, and the store sees nothing
// of the batch. The recomputations of effective permissions, which only rebuild data
// from stored lists, need the logon for the client's own user and an administrator
// for another.
//
// Reads are not refused, since the client's own access checks read the lists through
// them and must come to "no access", not to an error: a document's whole list goes to
// whoever may change it (an administrator, the owner, a holder of the right to change
// its permissions), a table's to an administrator, and anybody else gets the entries
// that bear on him alone (his own, his groups', everyone's), on which his rights come
// out as on the whole list. Owners and the format check are open.
//
// The handler takes no lock: the request table is complete when the constructor
// returns, and every request keeps its state in locals.
#include "KelmarSecurityTransport_SecurityService.h"

#include "KelmarSecurityTransport_Resources.h"
#include "kelmarsecuritytransport_sets.h"

#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Interfaces.h>
#include <ZEPT_Properties.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_SnapshotIterator.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace KelmarSecurityTransport {

using KelmarSecurity::DACLPtrC;
using KelmarSecurity::DocKey;
using KelmarUser::UserID;
using Private::StringW;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// The network codes of a refusal: no logged-on client (on which the network client
// closes its connection), and a logged-on client that lacks the right.
constexpr int kCodeUnauthorizedRequest = 17;
constexpr int kCodeAccessDenied = 18;

namespace {

using Private::As;
using Dataset = Holdwell::CoPtr<Askwell::IDataset>;

// A changed list of a batch row: "IsNew" (false when absent, although a fresh list
// starts as new), then the entries of "ACEs" when the row has the field (a later
// entry of one identifier replaces the earlier).
DACLPtrC ListOfRow(const Row& row)
{
    const Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
    dacl->SetNew(ZEPT::GetBoolProperty(row, u"IsNew", false));
    if (ZEPT::ContainsProperty(row, u"ACEs")) {
        const Dataset entries = As<Dataset>(ZEPT::GetProperty(row, u"ACEs"));
        for (; !entries->AtEnd(); entries->Next())
            dacl->AddACE(KelmarSecurity::CreateACE(entries->Peek()));
    }
    return DACLPtrC(dacl);
}

StringW TextOfRow(const Row& row, const char16_t* name)
{
    return As<StringW>(ZEPT::GetProperty(row, name));
}

} // namespace

// The row forms of a batch, each converted when its element is read.
struct Prop_2_Pair_DocKey_UserID_AdapterTraits
{
    static vosk::PairT<DocKey, UserID> Convert(const Row& row)
    {
        const UserID user(ZEPT::GetStringProperty(row, u"UserID", StringW()));
        return {DocKey(ZEPT::GetStringProperty(row, u"DocKey", StringW())), user};
    }
};

struct Prop_2_Pair_DocKey_DACL_AdapterTraits
{
    static vosk::PairT<DocKey, DACLPtrC> Convert(const Row& row)
    {
        const DACLPtrC dacl = ListOfRow(row);
        return {DocKey(ZEPT::GetStringProperty(row, u"DocKey", StringW())), dacl};
    }
};

struct Prop_2_Pair_TableName_DACL_AdapterTraits
{
    static vosk::PairT<StringW, DACLPtrC> Convert(const Row& row)
    {
        const DACLPtrC dacl = ListOfRow(row);
        return {ZEPT::GetStringProperty(row, u"TableName", StringW()), dacl};
    }
};

// "Key" (the receiving document) and "Value" (the source), as sent.
struct Prop_2_Pair_Key_Value_AdapterTraits
{
    static vosk::PairT<StringW, StringW> Convert(const Row& row)
    {
        const StringW value = TextOfRow(row, u"Value");
        return {TextOfRow(row, u"Key"), value};
    }
};

namespace {

using Request = Holdwell::CoPtrC<Askwell::IDynamicRequest>;

StringW StringParam(const Request& request, const char16_t* name)
{
    return As<StringW>(request->GetParam(name));
}
// A missing or blank key is the empty key.
DocKey KeyParam(const Request& request, const char16_t* name)
{
    return DocKey(StringParam(request, name));
}
// A key the request needs: a missing, empty or blank one is refused naming it.
DocKey RequiredKeyParam(const Request& request, const char16_t* name)
{
    const DocKey key(Askwell::RequiredTextParam(*request, name));
    if (key.IsEmpty())
        Askwell::ThrowMissingParam(*request, name);
    return key;
}
// A set the request needs: a missing one is refused naming it.
Holdwell::CoPtr<Askwell::IStringset> StringsetParam(const Request& request, const char16_t* name)
{
    return As<Holdwell::CoPtr<Askwell::IStringset>>(Askwell::RequiredParam(*request, name));
}
vosk::IteratorT_<StringW> Strings(const vosk::ArrayT<StringW>& strings)
{
    return vosk::IteratorT_<StringW>(vosk::ArrayIteratorT<StringW>(&strings));
}
// The strings of an optional string set, as sent.
std::vector<StringW> ReadStrings(const Request& request, const char16_t* name)
{
    std::vector<StringW> strings;
    if (!request->ContainsParam(name))
        return strings;
    for (vosk::IteratorT_<StringW> it = Askwell::WrapStringsetAsIterator(StringsetParam(request, name));
         !it.AtEnd(); it.Next())
        strings.push_back(it.c_At());
    return strings;
}
// The rows of an optional data set, each through the traits.
template <class Traits>
auto ReadRows(const Request& request, const char16_t* name)
{
    using Element = decltype(Traits::Convert(std::declval<const Row&>()));
    std::vector<Element> elements;
    if (!request->ContainsParam(name))
        return elements;
    const Askwell::RowIterator rows = Askwell::WrapDatasetAsIterator(As<Dataset>(request->GetParam(name)));
    for (vosk::IteratorAdapterT<Askwell::RowIterator, Element, Traits> it(rows); !it.AtEnd(); it.Next())
        elements.push_back(it.c_At());
    return elements;
}

} // namespace

class SecurityServiceHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    using Results = Holdwell::CoPtr<ZEPT::IEditProperties>;
    using Request = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
    using Context = Holdwell::CoPtr<IUnknown>;

    SecurityServiceHandler(vosk::IServiceEnvironment* environment,
                           Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> impl)
        : m_pEnvironment(environment), m_pImpl(std::move(impl))
    {
        Register<&SecurityServiceHandler::ExecuteRequest_CheckDACLTablesFormat>(u"CheckDACLTablesFormat");
        Register<&SecurityServiceHandler::ExecuteRequest_FindDocumentDACL>(u"FindDocumentDACL");
        Register<&SecurityServiceHandler::ExecuteRequest_GetDocumentDACL>(u"GetDocumentDACL");
        Register<&SecurityServiceHandler::ExecuteRequest_GetDocumentOwner>(u"GetDocumentOwner");
        Register<&SecurityServiceHandler::ExecuteRequest_GetTableDACL>(u"GetTableDACL");
        Register<&SecurityServiceHandler::ExecuteRequest_RebuildDocumentPermissionsForUser>(
            u"RebuildDocumentPermissionsForUser");
        Register<&SecurityServiceHandler::ExecuteRequest_UpdateEffectiveUserDocumentPermissions>(
            u"UpdateEffectiveUserDocumentPermissions");
        Register<&SecurityServiceHandler::ExecuteRequest_UpdateSecurity>(u"UpdateSecurity");
    }

    // Names are compared exactly (case counts). An unknown name is refused before the
    // caller is looked at; a known one needs a logged-on client.
    void HandleRequest(Results& results, Request request, Context context) override
    {
        const StringW name = request->GetName();
        Member member;
        if (!m_Requests.Lookup(name, member))
            Faulter::ThrowException("Could not handle request %s in the context of URI=%s",
                                    Textura::StringT<char>(name).SQuote(),
                                    Textura::StringT<char>(request->GetURI()).SQuote());
        RequireClient(name);
        member(results, request, context);
    }

    void ExecuteRequest_CheckDACLTablesFormat(Results& results, Request request, Context)
    {
        vosk::ArrayT<StringW> names;
        Askwell::AppendFromStringset(Private::ByValue(vosk::ArrayInserterT<StringW>(&names)),
                                     StringsetParam(request, u"TableNames"));
        vosk::ArrayT<StringW> invalid;
        m_pImpl->CheckDACLTablesFormat(Strings(names),
                                       Private::StringInserter(vosk::ArrayInserterT<StringW>(&invalid)));
        if (invalid.Count() == 0)
            return;
        const Results out = ZEPT::CreateEditProperties();
        out->SetProperty(u"InvalidTables", Askwell::QueryValue(Askwell::CopyToStringset(Strings(invalid))));
        results = out;
    }

    void ExecuteRequest_FindDocumentDACL(Results& results, Request request, Context)
    {
        const DocKey key = RequiredKeyParam(request, u"DocKey");
        DACLPtrC dacl;
        const bool found = m_pImpl->FindDocumentDACL(key, dacl);
        const Results out = ZEPT::CreateEditProperties();
        out->SetProperty(u"Result", ZEPT::VariantValue(found));
        if (found)
            out->SetProperty(u"DACL", ZEPT::VariantValue(KelmarSecurity::CopyEntriesToDataset(
                                          DocumentListShown(key, dacl))));
        results = out;
    }

    void ExecuteRequest_GetDocumentDACL(Results& results, Request request, Context)
    {
        const DocKey key = RequiredKeyParam(request, u"DocKey");
        results = ListResults(DocumentListShown(key, m_pImpl->GetDocumentDACL(key)));
    }

    void ExecuteRequest_GetDocumentOwner(Results& results, Request request, Context)
    {
        const UserID owner = m_pImpl->GetDocumentOwner(RequiredKeyParam(request, u"DocKey"));
        const Results out = ZEPT::CreateEditProperties();
        out->SetProperty(u"Result", ZEPT::VariantValue(owner.Get()));
        results = out;
    }

    void ExecuteRequest_GetTableDACL(Results& results, Request request, Context)
    {
        const DACLPtrC dacl = m_pImpl->GetTableDACL(Askwell::RequiredTextParam(*request, u"TableName"));
        results = ListResults(Agent()->IsClientAdmin() ? dacl : EntriesOfClient(dacl));
    }

    void ExecuteRequest_RebuildDocumentPermissionsForUser(Results&, Request request, Context)
    {
        const UserID user(Askwell::RequiredTextParam(*request, u"UserID"));
        RequireOwnUserOrAdministrator(user);
        if (!request->ContainsParam(u"Groups")) {
            m_pImpl->RebuildDocumentPermissionsForUser(user);
            return;
        }
        vosk::ArrayT<StringW> groups;
        Askwell::AppendFromStringset(Private::ByValue(vosk::ArrayInserterT<StringW>(&groups)),
                                     StringsetParam(request, u"Groups"));
        m_pImpl->RebuildDocumentPermissionsForUser(user, Strings(groups));
    }

    void ExecuteRequest_UpdateEffectiveUserDocumentPermissions(Results&, Request request, Context)
    {
        const UserID user(Askwell::RequiredTextParam(*request, u"UserID"));
        RequireOwnUserOrAdministrator(user);
        m_pImpl->UpdateEffectiveUserDocumentPermissions(user, KeyParam(request, u"DocKey"));
    }

    // The six sequences are read whole first, so that a row's conversion error and a
    // refusal both come before the store is called.
    void ExecuteRequest_UpdateSecurity(Results&, Request request, Context)
    {
        auto owners = ReadRows<Prop_2_Pair_DocKey_UserID_AdapterTraits>(request, u"ChangedDocumentOwners");
        std::vector<StringW> deletedDocuments = ReadStrings(request, u"DeletedDocumentDACLs");
        std::vector<StringW> deletedTables = ReadStrings(request, u"DeletedTableDACLs");
        auto dirtyDocuments = ReadRows<Prop_2_Pair_DocKey_DACL_AdapterTraits>(request, u"DirtyDocumentDACLs");
        auto dirtyTables = ReadRows<Prop_2_Pair_TableName_DACL_AdapterTraits>(request, u"DirtyTableDACLs");
        auto copies = ReadRows<Prop_2_Pair_Key_Value_AdapterTraits>(request, u"CopiedDocumentDACLs");

        if (!deletedTables.empty() || !dirtyTables.empty())
            RequireAdministrator(deletedTables.empty() ? dirtyTables.front().first : deletedTables.front());
        const UserID user = Agent()->GetClientUserID();
        std::set<std::u16string> checked;
        std::vector<DocKey> changed;
        const auto check = [&](const DocKey& key) {
            if (checked.insert(Textura::ToStdString(key.GetText())).second) {
                RequireDocumentRight(key, user);
                changed.push_back(key);
            }
        };
        for (const auto& owner : owners)
            check(owner.first);
        for (const StringW& key : deletedDocuments)
            check(DocKey(key));
        for (const auto& dirty : dirtyDocuments)
            check(dirty.first);
        for (const auto& copy : copies)
            check(DocKey(copy.first));

        const bool tablesChanged = !deletedTables.empty() || !dirtyTables.empty();
        m_pImpl->UpdateSecurity(vosk::MakeSnapshotIterator(std::move(owners)),
                                vosk::MakeSnapshotIterator(std::move(deletedDocuments)),
                                vosk::MakeSnapshotIterator(std::move(deletedTables)),
                                vosk::MakeSnapshotIterator(std::move(dirtyDocuments)),
                                vosk::MakeSnapshotIterator(std::move(dirtyTables)),
                                vosk::MakeSnapshotIterator(std::move(copies)));
        ForgetCachedLists_(changed, tablesChanged);
    }

protected:
    ~SecurityServiceHandler() override = default;

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Member = vosk::ClosureT<void(Results&, Request, Context)>;

    // The write went to the store past the environment's own security service, whose
    // caches every later check of every client reads: the lists it changed are
    // forgotten there. A document's list holds its table's entries, so a changed
    // table's list empties the whole cache.
    void ForgetCachedLists_(const std::vector<DocKey>& documents, bool tablesChanged) const
    {
        const Holdwell::CoPtr<KelmarSecurity::ISecurityService> service =
            m_pEnvironment->FindService<KelmarSecurity::ISecurityService>();
        if (service.IsNull())
            return;
        if (tablesChanged) {
            service->DiscardCache();
            return;
        }
        for (const DocKey& key : documents)
            service->DiscardCachedDocumentDACL(key);
    }

    template <void (SecurityServiceHandler::*Method)(Results&, Request, Context)>
    void Register(const char16_t* name)
    {
        Member member;
        member.template Bind<SecurityServiceHandler, Method>(this);
        m_Requests.Set(StringW(name), member);
    }

    // "IsNew", then "DACL"; a missing list raises the null-pointer error first.
    static Results ListResults(const DACLPtrC& dacl)
    {
        const bool isNew = dacl->IsNew();
        const Results out = ZEPT::CreateEditProperties();
        out->SetProperty(u"IsNew", ZEPT::VariantValue(isNew));
        out->SetProperty(u"DACL", ZEPT::VariantValue(KelmarSecurity::CopyEntriesToDataset(dacl)));
        return out;
    }

    // ---- the caller's rights ----------------------------------------------------------

    Holdwell::CoPtr<KelmarUser::IClientAgent> Agent() const
    {
        return m_pEnvironment->FindService<KelmarUser::IClientAgent>();
    }

    void RequireClient(const StringW& name) const
    {
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
        if (agent && !agent->GetClientUserID().Get().IsEmpty())
            return;
        Refuse(kCodeUnauthorizedRequest,
               Format(Private::LoadStringW(Private::IDS_NEEDS_LOGGED_ON_CLIENT, "IDS_NEEDS_LOGGED_ON_CLIENT"),
                      name.SQuote()));
    }

    void RequireAdministrator(const StringW& tableName) const
    {
        if (Agent()->IsClientAdmin())
            return;
        Refuse(kCodeAccessDenied, Format(Private::LoadStringW(Private::IDS_TABLE_NEEDS_ADMINISTRATOR,
                                                              "IDS_TABLE_NEEDS_ADMINISTRATOR"),
                                         tableName.SQuote()));
    }

    KelmarUser::UserServicePtrC Users() const
    {
        return KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>());
    }

    DACLPtrC EntriesOfClient(const DACLPtrC& dacl) const
    {
        return DACLPtrC(KelmarSecurity::DACL_EntriesOfUser(dacl, Users(), Agent()->GetClientUserID()));
    }

    // A missing list stays missing: the results raise the null-pointer error for it.
    DACLPtrC DocumentListShown(const DocKey& key, const DACLPtrC& dacl) const
    {
        if (dacl.IsNull())
            return dacl;
        // The list of a document not stored yet is the table's default, which only an
        // administrator changes.
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
        const bool whole = agent->IsClientAdmin() ||
                           KelmarSecurity::CanChangeDocumentPermissions(m_pEnvironment, key, false,
                                                                        agent->GetClientUserID(), nullptr);
        return whole ? dacl : EntriesOfClient(dacl);
    }

    void RequireOwnUserOrAdministrator(const UserID& user) const
    {
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent = Agent();
        if (KelmarUser::CompareIDs(user, agent->GetClientUserID()) == 0 || agent->IsClientAdmin())
            return;
        Refuse(kCodeAccessDenied, Format(Private::LoadStringW(Private::IDS_OTHER_USER_NEEDS_ADMINISTRATOR,
                                                              "IDS_OTHER_USER_NEEDS_ADMINISTRATOR"),
                                         user.Get().SQuote()));
    }

    // Whether the document is stored is asked of the store itself, not of a cache: a
    // document that another client saved meanwhile is no new document.
    void RequireDocumentRight(const DocKey& key, const UserID& user) const
    {
        KelmarSecurity::AccessInfo info;
        const bool stored = !key.IsEmpty() && !m_pImpl->GetDocumentOwner(key).Get().IsEmpty();
        const bool allowed =
            stored || key.IsEmpty()
                ? KelmarSecurity::CanChangeDocumentPermissions(m_pEnvironment, key, false, user, &info)
                : KelmarSecurity::CanSaveDocument(m_pEnvironment, key, true, user, &info);
        if (allowed)
            return;
        StringW reason = info.GetReason();
        if (reason.IsEmpty())
            reason = Format(
                Private::LoadStringW(Private::IDS_CANNOT_CHANGE_PERMISSIONS, "IDS_CANNOT_CHANGE_PERMISSIONS"),
                user.Get().SQuote(), key.GetText().SQuote());
        Refuse(kCodeAccessDenied, reason);
    }

    template <class... A>
    static StringW Format(const StringW& format, const A&... args)
    {
        StringW text;
        text.Format(format.c_str(), args...);
        return text;
    }

    [[noreturn]] static void Refuse(int code, const StringW& text)
    {
        Faulter::ThrowExceptionWithCode_(code, text.c_str(), text.Length());
    }

    vosk::IServiceEnvironment* m_pEnvironment; // not owned; outlives the handler
    Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> m_pImpl;
    vosk::HashMapT<StringW, Member, vosk::HashTableTraits_Default<char16_t>> m_Requests;
};

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_SecurityService(vosk::IServiceEnvironment* environment,
                                            Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> impl)
{
    const Holdwell::CoPtr<IUnknown> handler(static_cast<Holdwell::UnknownImplBase*>(
        new Holdwell::UnknownImplT<SecurityServiceHandler>(environment, std::move(impl))));
    return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(handler);
}

} // namespace KelmarSecurityTransport
