// Both halves of the security service over dynamic requests, in process: the client
// store sends through Tablora's request service to the handler bound under
// "Kelmar/SecurityService", which answers with a recording store (the store's errors
// also over HTTP on loopback). Wire details of the client alone are read off the fake
// request service of the tests.
#include <KelmarSecurityTransport_SecurityService.h>

#include "../../KelmarSecurity/tests/KelmarSecurity_TestSupport.h"
#include "kelmarsecuritytransport_overhttp.h"
#include "kelmarsecuritytransport_testing.h"

#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <Tablora_DynamicRequests.h>
#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/InertDefinitions.h>
#include <kelmar/testing/Raised.h>
#include <vosk_SnapshotIterator.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KelmarSecurityTransportTest {
namespace {

using namespace KelmarSecurity;
using KelmarDef::AccessType;
using KelmarSecurityBackendTest::Describe;
using KelmarSecurityBackendTest::Group;
using KelmarSecurityBackendTest::List;
using KelmarSecurityBackendTest::Seq;
using KelmarTest::Raised;
using KelmarTest::RaisedCode;
using KelmarTest::RaisedText;
using KelmarTest::U8;
using KelmarUser::SIDSpec;
using KelmarUser::UserID;
using Strings = std::vector<std::string>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// The handler is bound under this URI, and the requests built by hand and the canned answers of
// the fake service use it too. The client store brings a URI of its own, so its calls arrive only
// while both are equal.
const char16_t kURI[] = u"Kelmar/SecurityService";
// The text is already in normal form, with the number at eight digits. "AKTE    1" turns into this
// same text when it is read as a DocKey, so the recorded calls and the owner lookup can compare
// plain strings.
const DocKey kStored(StringW(u"AKTE    00000001")); // owned by u1, list {everyone Read}
// The recording store has no owner for this key, so a rights check sees a new document. Its list
// is whatever the test put into the store, which is why the tests of list contents ask for this
// key and not for the stored one.
const DocKey kUnstored(StringW(u"AKTE    00000099"));

// Joins the texts with commas, so A, B and C give "A,B,C" and an exhausted iterator gives "". The
// comma depends on what has been written so far, so an empty first text leaves no mark.
template <class T, class F>
std::string Join(vosk::IteratorT_<T> it, F text)
{
    std::string out;
    for (; !it.AtEnd(); it.Next())
        out += (out.empty() ? "" : ",") + text(it.c_At());
    return out;
}
std::string Text(const StringW& s)
{
    return U8(s);
}

// Records every call as "Name(arguments)" and answers what the test set.
class RecordingStore : public Holdwell::UnknownImplBase, public ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Holds failed calls as well, and also what is asked of the store for rights checks. A test
    // that wants one operation alone filters the calls with Of or clears them first.
    Strings calls;
    // Reported as invalid whatever names were asked about: the store does not compare them with
    // the names it gets.
    std::vector<StringW> invalidTables;
    bool found = false;
    // The answer for tables, for a successful find and for any document but the stored one. It
    // starts without entries and marked new.
    DACLPtrC list = List({}, true);
    // Looked up by the normal text of the key. A key that is not here has the empty owner, which
    // is no error.
    std::map<std::u16string, std::u16string> owners{{u"AKTE    00000001", u"u1"}};
    int failCode = 0; // raised with "store failed" by every call when not 0

    void CheckDACLTablesFormat(vosk::IteratorT_<StringW> tableNames,
                               vosk::InserterT_<const StringW&> invalid) override
    {
        Call("CheckDACLTablesFormat(" + Join(tableNames, Text) + ")");
        for (const StringW& name : invalidTables)
            invalid.Add(name);
    }
    // When nothing is found the caller's pointer is left as it was. A null pointer at the client
    // after a failed find is therefore the client's doing, not the store's.
    bool FindDocumentDACL(const DocKey& key, DACLPtrC& dacl) override
    {
        Call("FindDocumentDACL(" + U8(key.GetText()) + ")");
        if (found)
            dacl = list;
        return found;
    }
    // The stored document has a fixed list, so the rights checks on it give the same result
    // whatever a test sets for the other keys.
    DACLPtrC GetDocumentDACL(const DocKey& key) override
    {
        Call("GetDocumentDACL(" + U8(key.GetText()) + ")");
        return key.GetText() == kStored.GetText() ? List({{SIDSpec::Everyone(), KelmarDef::Read}}, false)
                                                  : list;
    }
    UserID GetDocumentOwner(const DocKey& key) override
    {
        Call("GetDocumentOwner(" + U8(key.GetText()) + ")");
        const auto owner = owners.find(KelmarTest::Wide(key.GetText()));
        return UserID(owner == owners.end() ? StringW() : StringW(owner->second.c_str()));
    }
    DACLPtrC GetTableDACL(const StringW& tableName) override
    {
        Call("GetTableDACL(" + U8(tableName) + ")");
        return list;
    }
    void RebuildDocumentPermissionsForUser(const UserID& user) override
    {
        Call("RebuildDocumentPermissionsForUser(" + U8(user.Get()) + ")");
    }
    // The groups stand in brackets after a semicolon, so a call with no groups, "(u2;[])", can be
    // told from the overload that was given none to begin with, "(u2)".
    void RebuildDocumentPermissionsForUser(const UserID& user, vosk::IteratorT_<StringW> groups) override
    {
        Call("RebuildDocumentPermissionsForUser(" + U8(user.Get()) + ";[" + Join(groups, Text) + "])");
    }
    // An empty key is recorded as "[]", which here stands for every document.
    void UpdateEffectiveUserDocumentPermissions(const UserID& user, const DocKey& key) override
    {
        Call("UpdateEffectiveUserDocumentPermissions(" + U8(user.Get()) + ",[" + U8(key.GetText()) + "])");
    }
    // The six sequences are written in parameter order with five bars between them, so a batch
    // without content reads "UpdateSecurity(|||||)". In a copy the first key is the target and the
    // second the source: "AKTE 3>AKTE 1" copies the list of 1 onto 3.
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, UserID>> owners_,
                        vosk::IteratorT_<StringW> deletedDocuments, vosk::IteratorT_<StringW> deletedTables,
                        vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocuments,
                        vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTables,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>> copies) override
    {
        Call("UpdateSecurity(" +
             Join(owners_, [](const auto& p) { return U8(p.first.GetText()) + ":" + U8(p.second.Get()); }) +
             "|" + Join(deletedDocuments, Text) + "|" + Join(deletedTables, Text) + "|" +
             Join(dirtyDocuments,
                  [](const auto& p) { return U8(p.first.GetText()) + ":" + Describe(p.second); }) +
             "|" + Join(dirtyTables, [](const auto& p) { return U8(p.first) + ":" + Describe(p.second); }) +
             "|" + Join(copies, [](const auto& p) { return U8(p.first) + ">" + U8(p.second); }) + ")");
    }

    // The calls of one name.
    Strings Of(const std::string& name) const
    {
        Strings out;
        // A prefix test: rfind from position 0 can match only at the start. The parenthesis
        // belongs to the prefix, so a name does not also pick up calls of a longer name that
        // begins with it.
        for (const std::string& call : calls)
            if (call.rfind(name + "(", 0) == 0)
                out.push_back(call);
        return out;
    }

protected:
    // COM wants the out pointer null when an interface is refused, so it is cleared before
    // E_NOINTERFACE is returned.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISecurityServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Records first and raises second, so a call that fails is still seen by the test. The
    // overrides run this before they write to an out parameter or an inserter, so a failing store
    // has delivered nothing.
    void Call(const std::string& call)
    {
        calls.push_back(call);
        if (failCode)
            Faulter::ThrowExceptionWithCode(failCode, "store failed");
    }
};

// One document type, "AKTE".
class Definitions : public KelmarTest::InertDefinitionSet
{
public:
    // The type is called "AKTE" and its table "AKTEN", so document keys and table names cannot be
    // mixed up unnoticed. The label is set for the language that GetLanguage returns, and the
    // refusal text for a document is expected to contain it ("Akte-document").
    Definitions()
    {
        m_root->SetID(StringW(u"AKTE"));
        m_root->SetDisplayLabel(1033, StringW(u"Akte"));
        m_def->SetSqlDest(StringW(u"AKTEN"));
        m_def->SetRootBlockDef(m_root);
    }
    using KelmarTest::InertDefinitionSet::FindDocumentDef;
    // An unknown type returns false and leaves the out pointer alone.
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        if (StringW(id) != StringW(u"AKTE"))
            return false;
        out = m_def;
        return true;
    }
    unsigned long GetLanguage() const override { return 1033; }

private:
    Holdwell::CoPtr<KelmarDef::IDocumentDef> m_def = KelmarDef::CreateDocumentDef(false);
    Holdwell::CoPtr<KelmarDef::IBlockDef> m_root = KelmarDef::CreateBlockDef(false);
};

// The users of UsersFixture (u1 owns the stored document, u3 is an administrator),
// the definitions, the facade over the recording store, Tablora's request service
// with the handler bound, and the client store over that service.
class Transport : public KelmarSecurityTest::UsersFixture
{
protected:
    // Client and handler share one environment, so the user a test sets on the agent is the caller
    // that the handler sees. The facade sits on the same recording store as the handler, so
    // questions asked through it end up in the same list of calls as the operations under test.
    Transport()
    {
        agent_->userID = u"u1";
        env_->SetUserService(users_);
        env_->Offer(uuidT<KelmarDef::IDefinitionSet>::uuid(), definitions_->GetUnknown_());
        const Holdwell::CoPtr<ISecurityServiceImpl> store(store_.Get(), true);
        facade_ = Create_SecurityService(env_.Get(), store);
        env_->Offer(uuidT<ISecurityService>::uuid(), facade_.Get());
        service_ = Tablora::CreateDynamicRequestService(env_.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service_)->BindHandler(
            kURI, KelmarSecurityTransport::CreateDynamicRequestHandler_SecurityService(env_.Get(), store));
        env_->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), service_.Get());
        client_ = KelmarSecurityTransport::Create_SecurityServiceImpl(env_.Get());
    }
    // The environment holds the request service and the facade through its offers, and both were
    // made with that environment. Dropping the fixture's own pointers is therefore not enough:
    // ClearOffers lets go of the environment's side, so the two cannot keep each other alive.
    ~Transport() override
    {
        client_ = nullptr;
        service_ = nullptr;
        facade_ = nullptr;
        env_->ClearOffers();
        env_->SetUserService(nullptr);
    }

    // A request to the handler, not yet executed.
    RequestPtr Request(const char16_t* name) const
    {
        const RequestPtr request = service_->CreateRequest();
        request->SetURI(kURI);
        request->SetName(name);
        return request;
    }
    // Goes to the handler without the client store, so a test can send names and parameter sets
    // that the client would not build. If Execute raises, the request is lost to the caller; a
    // test that wants to look at it afterwards takes Request and executes it itself.
    RequestPtr Run(const char16_t* name,
                   std::initializer_list<std::pair<const char16_t*, Askwell::QueryValue>> params = {}) const
    {
        const RequestPtr request = Request(name);
        for (const auto& param : params)
            request->SetParam(param.first, param.second);
        request->Execute();
        return request;
    }

    // Kept as the concrete type so that tests can set its answers and read its calls. It is the
    // same object that the facade and the handler use.
    Holdwell::CoPtr<RecordingStore> store_{new Holdwell::UnknownImplT<RecordingStore>};
    KelmarTest::ClientAgent* agent_ = &env_->Agent(); // until RemoveAgent
    Holdwell::CoPtr<Definitions> definitions_{new Holdwell::UnknownImplT<Definitions>};
    Holdwell::CoPtr<ISecurityService> facade_;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service_;
    Holdwell::CoPtr<ISecurityServiceImpl> client_;
};

// An empty vector gives a set without strings, which is a parameter that is present and empty, not
// one left out.
Askwell::QueryValue Strs(std::vector<StringW> strings)
{
    return Askwell::QueryValue(Askwell::CopyToStringset(Seq(std::move(strings))));
}
// A property that is not named stays absent, which the handler treats differently from one that is
// present with a null value.
Row Props(std::initializer_list<std::pair<const char16_t*, Askwell::QueryValue>> properties)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    for (const auto& property : properties)
        row->SetProperty(property.first, property.second);
    return Row(row);
}
// Both pointers are the same dataset, once to be filled and once to be passed on. No rows give an
// empty dataset, not a null value.
Askwell::QueryValue Rows(std::vector<Row> rows)
{
    const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(set);
    for (const Row& row : rows)
        edit->Add(row);
    return Askwell::QueryValue(set);
}
Askwell::QueryValue Str(const char16_t* text)
{
    return Askwell::QueryValue(StringW(text));
}
// ---- round trips -------------------------------------------------------------------------

// As an administrator, who gets every list whole.
TEST_F(Transport, EveryOperationRoundTripsWithEqualArgumentsAndResults)
{
    agent_->admin = true;
    agent_->userID = u"u3";
    // Describe writes an entry as type, name and access, with 1 for a group, 2 for everyone, 1 for
    // Read and 2 for Write, then the new flag. This list therefore reads "1:G1=2 2:=1 new". A find
    // brings it back as "old", because that reply does not carry the flag, while GetDocumentDACL
    // does.
    const DACLPtrC g1WriteEveryoneRead =
        List({{Group(u"G1"), KelmarDef::Write}, {SIDSpec::Everyone(), KelmarDef::Read}}, true);
    struct Case
    {
        const char* name;
        std::function<std::string()> call; // the client's call and what the caller got
        std::string received;              // the store's call
    };
    const Case cases[] = {
        {"check",
         [&] {
             store_->invalidTables = {StringW(u"B")};
             std::vector<StringW> invalid{StringW(u"kept")};
             vosk::ArrayT<StringW> out;
             out.Add(StringW(u"kept"));
             // The output already holds "kept", so the expected "kept;B;" shows that the client
             // appends the invalid names and does not replace what the caller had.
             client_->CheckDACLTablesFormat(Seq<StringW>({StringW(u"A"), StringW(u"B"), StringW(u"C")}),
                                            vosk::ArrayInserterT<StringW>(&out));
             std::string text;
             for (int i = 0; i < out.Count(); ++i)
                 text += U8(out[i]) + ";";
             return text;
         },
         "CheckDACLTablesFormat(A,B,C)"},
        {"check valid",
         [&] {
             store_->invalidTables.clear();
             vosk::ArrayT<StringW> out;
             client_->CheckDACLTablesFormat(Seq<StringW>({StringW(u"A")}),
                                            vosk::ArrayInserterT<StringW>(&out));
             return std::to_string(out.Count());
         },
         "CheckDACLTablesFormat(A)"},
        {"find",
         [&] {
             store_->found = true;
             store_->list = g1WriteEveryoneRead;
             DACLPtrC dacl;
             const bool found = client_->FindDocumentDACL(kStored, dacl);
             return std::to_string(found) + " " + Describe(dacl);
         },
         "FindDocumentDACL(AKTE    00000001)"},
        {"find nothing",
         [&] {
             // The pointer starts with a list in it, so "null" in the result can only come from
             // the client emptying it.
             store_->found = false;
             DACLPtrC dacl = g1WriteEveryoneRead;
             const bool found = client_->FindDocumentDACL(kUnstored, dacl);
             return std::to_string(found) + " " + (dacl ? Describe(dacl) : "null");
         },
         "FindDocumentDACL(AKTE    00000099)"},
        {"document list",
         [&] {
             store_->list = g1WriteEveryoneRead;
             const DACLPtrC dacl = client_->GetDocumentDACL(kUnstored);
             return std::to_string(dacl->IsEqual(g1WriteEveryoneRead)) + " " + Describe(dacl);
         },
         "GetDocumentDACL(AKTE    00000099)"},
        {"empty list",
         [&] {
             store_->list = List({}, false);
             return Describe(client_->GetDocumentDACL(kUnstored));
         },
         "GetDocumentDACL(AKTE    00000099)"},
        {"owner", [&] { return U8(client_->GetDocumentOwner(kStored).Get()); },
         "GetDocumentOwner(AKTE    00000001)"},
        {"table list",
         [&] {
             // The name is sent in small letters and must be recorded that way: neither half
             // changes the case of a table name.
             store_->list = List({{Group(u"G1"), KelmarDef::Full}}, false);
             return Describe(client_->GetTableDACL(StringW(u"akten")));
         },
         "GetTableDACL(akten)"},
        {"rebuild",
         [&] {
             client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u2")));
             return std::string();
         },
         "RebuildDocumentPermissionsForUser(u2)"},
        {"rebuild with groups",
         [&] {
             client_->RebuildDocumentPermissionsForUser(
                 UserID(StringW(u"u2")), Seq<StringW>({StringW(u"Readers"), StringW(u"Writers")}));
             return std::string();
         },
         "RebuildDocumentPermissionsForUser(u2;[Readers,Writers])"},
        {"rebuild with no groups",
         [&] {
             // An empty sequence of groups is a statement of its own and must arrive as "[]". If
             // it were dropped on the way, the store would get the overload without groups.
             client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u2")), Seq<StringW>());
             return std::string();
         },
         "RebuildDocumentPermissionsForUser(u2;[])"},
        {"effective",
         [&] {
             client_->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"u2")), kStored);
             return std::string();
         },
         "UpdateEffectiveUserDocumentPermissions(u2,[AKTE    00000001])"},
        {"effective, every document",
         [&] {
             client_->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"u2")), DocKey());
             return std::string();
         },
         "UpdateEffectiveUserDocumentPermissions(u2,[])"},
        {"batch",
         [&] {
             agent_->admin = true;
             agent_->userID = u"u3";
             // All six sequences are filled with different content, so a mix-up of two of them
             // shows in the recorded text. The second dirty document has a list without entries
             // and must arrive as "AKTE    00000099:old" and not drop out. The first list ends in
             // "new", which shows that the flag travels with each list.
             client_->UpdateSecurity(
                 Seq<vosk::PairT<DocKey, UserID>>({{kStored, UserID(StringW(u"u2"))}}),
                 Seq<StringW>({StringW(u"AKTE    00000002")}), Seq<StringW>({StringW(u"OLD")}),
                 Seq<vosk::PairT<DocKey, DACLPtrC>>(
                     {{kStored, g1WriteEveryoneRead}, {kUnstored, List({}, false)}}),
                 Seq<vosk::PairT<StringW, DACLPtrC>>(
                     {{StringW(u"AKTEN"), List({{Group(u"G1"), KelmarDef::Read}}, false)}}),
                 Seq<vosk::PairT<StringW, StringW>>(
                     {{StringW(u"AKTE    00000003"), StringW(u"AKTE    00000001")}}));
             return std::string();
         },
         "UpdateSecurity(AKTE    00000001:u2|AKTE    00000002|OLD|AKTE    00000001:1:G1=2 2:=1 new,AKTE    "
         "00000099:old|AKTEN:1:G1=1 old|AKTE    00000003>AKTE    00000001)"},
    };
    // Matched to the cases by position alone, so a case that is added, moved or removed needs the
    // same done here. The empty strings belong to operations without a result.
    const std::string expected[] = {"kept;B;",
                                    "0",
                                    "1 1:G1=2 2:=1 old",
                                    "0 null",
                                    "1 1:G1=2 2:=1 new",
                                    "old",
                                    "u1",
                                    "1:G1=3 old",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    ""};
    int i = 0;
    // The store's settings carry over from case to case, only the calls are cleared. A case whose
    // result depends on a setting therefore sets it inside its own call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_->calls.clear();
        EXPECT_EQ(c.call(), expected[i++]);
        // The name is the part before the first parenthesis, "UpdateSecurity" for the batch.
        // Comparing with a list of one also proves that the operation reached the store exactly
        // once; calls of other names, such as those of a rights check, do not count here.
        EXPECT_EQ(store_->Of(c.received.substr(0, c.received.find('('))), Strings{c.received});
    }
}

// ---- what the client sends ---------------------------------------------------------------

// The client store over the fake request service, which keeps a copy of each
// request's parameters.
class Wire : public ::testing::Test
{
protected:
    // No handler is bound here. Replies are what a test put in with Answer, so what is observed is
    // the work of the client store alone.
    Wire()
    {
        env_->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), service_->GetUnknown_());
        client_ = KelmarSecurityTransport::Create_SecurityServiceImpl(env_.Get());
    }
    ~Wire() override
    {
        client_ = nullptr;
        env_->ClearOffers();
    }

    // Needs at least one request to have gone out, and refers to the newest, so it has to be read
    // before the next client call.
    const KelmarTest::FakeRequestService::Executed& Last() const { return service_->GetExecuted().back(); }
    // Keeps the order in which the property set is walked, and the tests compare that order too. A
    // request without a parameter set gives no names.
    Strings ParamNames() const
    {
        Strings names;
        if (Last().params)
            for (ZEPT::Iterator_Pair_Prop it = Last().params->PropertiesBegin(); !it.AtEnd(); it.Next())
                names.push_back(U8(it.c_At().first));
        return names;
    }
    // The interface must fit the kind of the parameter: a string set for plain strings such as the
    // groups, a dataset for rows such as the dirty lists.
    template <class I>
    Holdwell::CoPtr<I> Param(const char16_t* name) const
    {
        return Askwell::ValueInterface<I>(
            ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(Last().params), name));
    }
    void Answer(const char16_t* name,
                std::initializer_list<std::pair<const char16_t*, Askwell::QueryValue>> results)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> set = ZEPT::CreateEditProperties();
        for (const auto& result : results)
            set->SetProperty(result.first, result.second);
        service_->SetResults(kURI, name, set);
    }

    // Declared first, so it is set up before the environment and the service and goes away after
    // them.
    platform::TemporaryRegistry registry_;
    Holdwell::CoPtr<KelmarTest::Environment> env_{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<KelmarTest::FakeRequestService> service_ = KelmarTest::FakeRequestService::Create();
    Holdwell::CoPtr<ISecurityServiceImpl> client_;
};

TEST_F(Wire, EveryRequestGoesToTheServiceURIWithItsNamespaceAndOnlyTheParametersItNeeds)
{
    // Empty sequences are left out of the request altogether. The handler reads an absent one as
    // empty, so the store still gets six empty sequences.
    client_->UpdateSecurity({}, {}, {}, {}, {}, {});
    EXPECT_EQ(KelmarTest::Wide(StringW(Last().uri.c_str())), u"Kelmar/SecurityService");
    EXPECT_EQ(Last().ns, u"http://www.kelmar.org/Kelmar/SecurityService/XMLSchema");
    EXPECT_EQ(Last().name, u"UpdateSecurity");
    EXPECT_EQ(ParamNames(), Strings{});

    // The empty key is not sent as an empty string but left out, and the handler takes its absence
    // to mean every document.
    client_->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"u2")), DocKey());
    EXPECT_EQ(ParamNames(), Strings{"UserID"});

    // Unlike the sequences of a batch, empty groups are sent, since here their presence carries
    // meaning: it selects the overload that takes groups. The call without groups further down
    // sends the user alone.
    client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u2")), Seq<StringW>());
    EXPECT_EQ(ParamNames(), (Strings{"UserID", "Groups"}));
    ASSERT_TRUE(Param<Askwell::IStringset>(u"Groups"));
    EXPECT_TRUE(Param<Askwell::IStringset>(u"Groups")->AtEnd());

    client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u2")));
    EXPECT_EQ(ParamNames(), Strings{"UserID"});
}

TEST_F(Wire, ADirtyListWithoutEntriesTravelsAsARowWhoseACEsHasNoRows)
{
    // A dirty list without entries is still a change to that document. If rows were written for
    // entries only, the document would vanish from the batch, so the row must exist and its
    // entries must be an empty dataset and not null.
    client_->UpdateSecurity({}, {}, {}, Seq<vosk::PairT<DocKey, DACLPtrC>>({{kStored, List({}, true)}}), {},
                            {});
    EXPECT_EQ(ParamNames(), Strings{"DirtyDocumentDACLs"});
    const Holdwell::CoPtr<Askwell::IDataset> rows = Param<Askwell::IDataset>(u"DirtyDocumentDACLs");
    ASSERT_FALSE(rows->AtEnd());
    const Row row = rows->Peek();
    EXPECT_EQ(ZEPT::GetStringProperty(row, u"DocKey", StringW()), kStored.GetText());
    EXPECT_TRUE(ZEPT::GetBoolProperty(row, u"IsNew", false));
    const Holdwell::CoPtr<Askwell::IDataset> entries =
        Askwell::ValueInterface<Askwell::IDataset>(ZEPT::GetProperty(row, u"ACEs"));
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->AtEnd());
    // Steps past the one row to show that no second one follows.
    rows->Next();
    EXPECT_TRUE(rows->AtEnd());
}

TEST_F(Wire, RepliesAreReadAsTheOperationNeedsThem)
{
    // "Result" false empties the pointer, whatever else the reply carries.
    Answer(u"FindDocumentDACL",
           {{u"Result", Askwell::QueryValue(false)},
            {u"DACL",
             Askwell::QueryValue(CopyEntriesToDataset(List({{Group(u"G1"), KelmarDef::Read}}, false)))}});
    // Starts non-null, so the null afterwards is the client's work. The canned reply even carries
    // a usable list, which must lose against the false result.
    DACLPtrC dacl = List({}, true);
    EXPECT_FALSE(client_->FindDocumentDACL(kStored, dacl));
    EXPECT_TRUE(dacl.IsNull());

    // No "Result": the empty owner; no "IsNew": the null conversion.
    EXPECT_EQ(U8(client_->GetDocumentOwner(kStored).Get()), "");
    Answer(u"GetDocumentDACL", {{u"DACL", Askwell::QueryValue(CopyEntriesToDataset(List({}, false)))}});
    // Only the start of the text is compared, because the name of the type follows it. The client
    // is strict about the flag in a reply, whereas the handler reads a dirty row without it as not
    // new.
    EXPECT_EQ(RaisedText([&] {
                  client_->GetDocumentDACL(kStored);
              }).rfind("Could not convert null variant to type ", 0),
              0u);
}

// Making the client store needs no request service. It is looked up when an operation runs, so an
// environment without one fails at the first call and not at creation.
TEST(WithoutRequestService, TheTransportIsMadeAndTheFirstOperationRaisesTheUnsupportedService)
{
    const Holdwell::CoPtr<KelmarTest::Environment> env(new Holdwell::UnknownImplT<KelmarTest::Environment>);
    const Holdwell::CoPtr<ISecurityServiceImpl> client =
        KelmarSecurityTransport::Create_SecurityServiceImpl(env.Get());
    ASSERT_TRUE(client);
    EXPECT_EQ(RaisedText([&] { client->GetDocumentOwner(kStored); }),
              "Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.");
}

// ---- the handler --------------------------------------------------------------------------

TEST_F(Transport, TheRequestsTheHandlerRefusesOrReadsWithoutTheirParameters)
{
    // An administrator, so that no refusal for lack of rights hides what the handler does with the
    // parameters.
    agent_->admin = true;
    agent_->userID = u"u3";
    struct Case
    {
        const char* name;
        std::function<RequestPtr()> run;
        std::string raised; // the start of the error, or "" for none
        Strings received;
    };
    // Without entries the row still counts and yields an empty list, here "AKTE    00000007:new".
    // The short key is brought to its normal form on the way.
    const Row noACEs = Props({{u"DocKey", Str(u"AKTE    7")}, {u"IsNew", Askwell::QueryValue(true)}});
    // Without the flag the list is taken as not new and recorded as "AKTE    00000008:old".
    const Row noIsNew = Props({{u"DocKey", Str(u"AKTE    8")}, {u"ACEs", Rows({})}});
    // Names the same group twice, first with access 1 and then with 3. The list holds one entry
    // per group, so the store gets "1:G1=3", the value of the second row.
    const Row twice = Props({{u"DocKey", Str(u"AKTE    9")},
                             {u"ACEs", Rows({Props({{u"SID_TYPE", Askwell::QueryValue(1)},
                                                    {u"SID_VALUE", Str(u"G1")},
                                                    {u"ACCESS_TYPE", Askwell::QueryValue(1)}}),
                                             Props({{u"SID_TYPE", Askwell::QueryValue(1)},
                                                    {u"SID_VALUE", Str(u"G1")},
                                                    {u"ACCESS_TYPE", Askwell::QueryValue(3)}})})}});
    // Entries that are present but null are not the same as entries left out: they raise a
    // conversion error and the store gets no batch at all.
    const Row nullACEs = Props({{u"DocKey", Str(u"AKTE    9")}, {u"ACEs", Askwell::QueryValue()}});
    const Case cases[] = {
        {"case counts",
         [&] { return Run(u"updatesecurity"); },
         "Could not handle request 'updatesecurity' in the context of URI='Kelmar/SecurityService'",
         {}},
        {"no table names",
         [&] { return Run(u"CheckDACLTablesFormat"); },
         "Request 'CheckDACLTablesFormat' of 'Kelmar/SecurityService' needs the parameter 'TableNames'.",
         {}},
        // A key, a table or a user left out (or sent empty, or blank as a key) is
        // refused naming it, before the store is asked anything.
        {"blank key",
         [&] {
             return Run(u"GetDocumentOwner", {{u"DocKey", Str(u"   ")}});
         },
         "Request 'GetDocumentOwner' of 'Kelmar/SecurityService' needs the parameter 'DocKey'.",
         {}},
        {"no key",
         [&] { return Run(u"GetDocumentDACL"); },
         "Request 'GetDocumentDACL' of 'Kelmar/SecurityService' needs the parameter 'DocKey'.",
         {}},
        {"empty key",
         [&] {
             return Run(u"FindDocumentDACL", {{u"DocKey", Str(u"")}});
         },
         "Request 'FindDocumentDACL' of 'Kelmar/SecurityService' needs the parameter 'DocKey'.",
         {}},
        {"no table",
         [&] { return Run(u"GetTableDACL"); },
         "Request 'GetTableDACL' of 'Kelmar/SecurityService' needs the parameter 'TableName'.",
         {}},
        {"no user",
         [&] {
             return Run(u"RebuildDocumentPermissionsForUser", {{u"Groups", Strs({})}});
         },
         "Request 'RebuildDocumentPermissionsForUser' of 'Kelmar/SecurityService' needs the parameter "
         "'UserID'.",
         {}},
        {"empty user",
         [&] {
             return Run(u"UpdateEffectiveUserDocumentPermissions",
                        {{u"UserID", Str(u"")}, {u"DocKey", Str(u"AKTE    2")}});
         },
         "Request 'UpdateEffectiveUserDocumentPermissions' of 'Kelmar/SecurityService' needs the parameter "
         "'UserID'.",
         {}},
        // The key of a recomputation is optional: none means every document.
        {"user alone",
         [&] {
             return Run(u"UpdateEffectiveUserDocumentPermissions", {{u"UserID", Str(u"u2")}});
         },
         "",
         {"UpdateEffectiveUserDocumentPermissions(u2,[])"}},
        {"list rows",
         [&] {
             return Run(u"UpdateSecurity", {{u"DirtyDocumentDACLs", Rows({noACEs, noIsNew, twice})}});
         },
         "",
         {"UpdateSecurity(|||AKTE    00000007:new,AKTE    00000008:old,AKTE    00000009:1:G1=3 old||)"}},
        {"null entries",
         [&] {
             return Run(u"UpdateSecurity", {{u"DirtyDocumentDACLs", Rows({nullACEs})}});
         },
         "Could not convert null variant to type ",
         {}},
        {"strings as sent",
         [&] {
             // Deleted keys and copy pairs are plain strings on the wire and reach the store as
             // written, "doc 1" and "AKTE 3", with no padding. Only keys read as a DocKey, like
             // those of the dirty rows, are normalised.
             return Run(u"UpdateSecurity",
                        {{u"DeletedDocumentDACLs", Strs({StringW(u"doc 1")})},
                         {u"CopiedDocumentDACLs",
                          Rows({Props({{u"Key", Str(u"AKTE 3")}, {u"Value", Str(u"AKTE 1")}})})}});
         },
         "",
         {"UpdateSecurity(|doc 1||||AKTE 3>AKTE 1)"}},
        {"no list",
         [&] {
             // The store is asked and answers with a null list, so the error arises after the
             // recorded call. The null stays set for the case that follows, which names no
             // document and needs no list.
             store_->list = DACLPtrC();
             return Run(u"GetDocumentDACL", {{u"DocKey", Str(u"AKTE    2")}});
         },
         "Attempt to dereference null pointer ",
         {"GetDocumentDACL(AKTE    00000002)"}},
        {"six empty sequences", [&] { return Run(u"UpdateSecurity"); }, "", {"UpdateSecurity(|||||)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_->calls.clear();
        RequestPtr request;
        // Gives the error's text, or the empty string when nothing was raised, so that one
        // variable covers both outcomes.
        const std::string raised = KelmarTest::RaisedTextOr([&] { request = c.run(); }, "");
        EXPECT_EQ(raised.substr(0, c.raised.size()), c.raised) << raised;
        // The comparison before it looks only at as many characters as are expected, and with ""
        // expected it passes for any error. This one catches an error where none should be, and a
        // missing one where one should.
        EXPECT_EQ(raised.empty(), c.raised.empty()) << raised;
        Strings received;
        // Leaves out the owner and list queries, which can also come from rights checks, except in
        // the two cases that are about them. Those are picked by their names, so renaming a case
        // changes what is kept. The names are compared as std::string, since two char pointers
        // would compare addresses.
        for (const std::string& call : store_->calls)
            if (call.rfind("GetDocumentOwner", 0) != 0 || std::string(c.name) == "blank key")
                if (call.rfind("GetDocumentDACL", 0) != 0 || std::string(c.name) == "no list")
                    received.push_back(call);
        EXPECT_EQ(received, c.received);
    }
}

TEST_F(Transport, ResultsAreWrittenOnlyAfterTheStoreAnsweredAndTheListResultsInOrder)
{
    store_->list = List({{Group(u"G1"), KelmarDef::Write}}, true);
    const RequestPtr request = Run(u"GetTableDACL", {{u"TableName", Str(u"AKTEN")}});
    Strings names;
    for (ZEPT::Iterator_Pair_Prop it = request->GetResults()->PropertiesBegin(); !it.AtEnd(); it.Next())
        names.push_back(U8(it.c_At().first));
    // The flag has to come before the list, and the comparison is by order.
    EXPECT_EQ(names, (Strings{"IsNew", "DACL"}));

    store_->invalidTables.clear();
    // With nothing to report, the reply has no result set at all, not one with an empty entry. The
    // client turns that into no names added.
    EXPECT_TRUE(
        Run(u"CheckDACLTablesFormat", {{u"TableNames", Strs({StringW(u"A")})}})->GetResults().IsNull());

    store_->failCode = 5;
    // Built and executed in two steps so that the request is still at hand after the error. Its
    // results must then be null: nothing is written before the store has answered.
    const RequestPtr failing = Request(u"GetTableDACL");
    failing->SetParam(u"TableName", Str(u"AKTEN"));
    EXPECT_EQ(RaisedCode([&] { failing->Execute(); }), 5);
    EXPECT_TRUE(failing->GetResults().IsNull());
}

TEST_F(Transport, AnErrorOfTheStoreReachesTheCallerWithItsCodeAndTextAndChangesNoOutValue)
{
    // The same request service also served over HTTP on loopback, to a client of its own.
    const Holdwell::CoPtr<KelmarTest::Environment> remote(
        new Holdwell::UnknownImplT<KelmarTest::Environment>);
    // Serves the very service that the in-process client uses, so both paths end at the same
    // handler and recording store. Only the client's environment is separate.
    const OverHttp http(service_, *remote);
    const Holdwell::CoPtr<ISecurityServiceImpl> overHttp =
        KelmarSecurityTransport::Create_SecurityServiceImpl(remote.Get());

    store_->failCode = 5;
    for (const auto& [wire, client] : {std::pair{"in process", client_}, std::pair{"over HTTP", overHttp}}) {
        SCOPED_TRACE(wire);
        store_->calls.clear();
        // Kept to compare the pointer afterwards: the caller's list must be the same object, not
        // merely an equal one.
        const DACLPtrC held = List({{Group(u"G1"), KelmarDef::Read}}, false);
        DACLPtrC dacl = held;
        // The binding is named in the capture because a structured binding cannot be captured by a
        // default capture before C++20.
        const Faulter::ExceptionInfoPtr error =
            Raised([&, &client = client] { client->FindDocumentDACL(kStored, dacl); });
        EXPECT_EQ(KelmarTest::CodeOf(error), 5);
        EXPECT_EQ(RaisedText([&, &client = client] { client->FindDocumentDACL(kStored, dacl); }),
                  "store failed");
        EXPECT_EQ(dacl.Get(), held.Get());
        // The store has a name to report but raises before it adds it, so the caller's array must
        // keep its single "kept".
        store_->invalidTables = {StringW(u"B")};
        vosk::ArrayT<StringW> invalid;
        invalid.Add(StringW(u"kept"));
        EXPECT_EQ(RaisedCode([&, &client = client] {
                      client->CheckDACLTablesFormat(Seq<StringW>({StringW(u"A"), StringW(u"B")}),
                                                    vosk::ArrayInserterT<StringW>(&invalid));
                  }),
                  5);
        EXPECT_EQ(invalid.Count(), 1);
        EXPECT_EQ(U8(invalid[0]), "kept");
        // Two finds, because the request ran once for the code and once for the text. No owner
        // query follows them: the error ends the request at the store's own call.
        EXPECT_EQ(store_->calls,
                  (Strings{"FindDocumentDACL(" + U8(kStored.GetText()) + ")",
                           "FindDocumentDACL(" + U8(kStored.GetText()) + ")", "CheckDACLTablesFormat(A,B)"}));
    }
}

// ---- who may ask ---------------------------------------------------------------------------

TEST_F(Transport, WithoutALoggedOnClientEveryRequestIsRefusedWithCode17)
{
    // The order matters: the first pass empties the user through the agent pointer, which is valid
    // only until the second pass removes the agent.
    for (const bool withAgent : {true, false}) {
        SCOPED_TRACE(withAgent);
        if (withAgent)
            agent_->userID = StringW();
        else
            env_->RemoveAgent();
        store_->calls.clear();
        for (const char16_t* name :
             {u"CheckDACLTablesFormat", u"FindDocumentDACL", u"GetDocumentDACL", u"GetDocumentOwner",
              u"GetTableDACL", u"RebuildDocumentPermissionsForUser",
              u"UpdateEffectiveUserDocumentPermissions", u"UpdateSecurity"}) {
            // The requests carry no parameters, yet the error is the one for the missing logon and
            // not for a missing parameter. The logon is thus checked first, and the store is not
            // asked anything.
            const RequestPtr request = Request(name);
            const Faulter::ExceptionInfoPtr error = Raised([&] { request->Execute(); });
            EXPECT_EQ(KelmarTest::CodeOf(error), 17);
            EXPECT_EQ(RaisedText([&] { request->Execute(); }),
                      "Request '" + U8(StringW(name)) +
                          "' of Kelmar/SecurityService needs a logged-on client.");
        }
        EXPECT_EQ(store_->calls, Strings{});
    }
}

TEST_F(Transport, ABatchPassesOnlyWhenTheCallerMayChangeEveryListAndOwnerItNames)
{
    using Owners = std::vector<vosk::PairT<DocKey, UserID>>;
    struct Case
    {
        const char* name;
        const char16_t* user;
        bool admin;
        std::function<void()> batch;
        int code; // 0: passes
    };
    // Returns the batch to be run later from the table of cases. The inner lambda copies the key,
    // since the reference parameter is gone by then.
    const auto ownerOf = [&](const DocKey& key) {
        return [this, key] {
            client_->UpdateSecurity(Seq(Owners{{key, UserID(StringW(u"u2"))}}), {}, {}, {}, {}, {});
        };
    };
    const auto deleted = [&](const DocKey& key) {
        return [this, key] { client_->UpdateSecurity({}, Seq<StringW>({key.GetText()}), {}, {}, {}, {}); };
    };
    // The document being written is the first of the pair; the source is a document without an
    // owner. The key may come in short form: "AKTE    1" must be checked as the stored document of
    // u1, or a copy could get past the check under another spelling.
    const auto copiedTo = [&](const char16_t* key) {
        return [this, key] {
            client_->UpdateSecurity(
                {}, {}, {}, {}, {},
                Seq<vosk::PairT<StringW, StringW>>({{StringW(key), kUnstored.GetText()}}));
        };
    };
    const auto dirty = [&](const DocKey& key) {
        return [this, key] {
            client_->UpdateSecurity({}, {}, {}, Seq<vosk::PairT<DocKey, DACLPtrC>>({{key, List({}, false)}}),
                                    {}, {});
        };
    };
    // Setting and deleting a table's list are two different parameters of the batch, and both need
    // an administrator.
    const auto table = [&](bool remove) {
        return [this, remove] {
            if (remove)
                client_->UpdateSecurity({}, {}, Seq<StringW>({StringW(u"AKTEN")}), {}, {}, {});
            else
                client_->UpdateSecurity(
                    {}, {}, {}, {},
                    Seq<vosk::PairT<StringW, DACLPtrC>>({{StringW(u"AKTEN"), List({}, false)}}), {});
        };
    };
    // For documents u3 passes with the agent's flag off, so there the administrator is known from
    // the user service; the table case sets the flag as well. A document without an owner is open
    // to u2 but not to a user unknown to the service.
    const Case cases[] = {
        {"owner changes the owner", u"u1", false, ownerOf(kStored), 0},
        {"another user changes the owner", u"u2", false, ownerOf(kStored), 18},
        {"another user deletes the list", u"u2", false, deleted(kStored), 18},
        {"another user sets the list", u"u2", false, dirty(kStored), 18},
        {"a copy onto the document (key normalised)", u"u2", false, copiedTo(u"AKTE    1"), 18},
        {"an administrator", u"u3", false, ownerOf(kStored), 0},
        {"a new document", u"u2", false, dirty(kUnstored), 0},
        {"an unknown user on a new document", u"nobody", false, dirty(kUnstored), 18},
        {"a table list", u"u2", false, table(false), 18},
        {"a deleted table list", u"u2", false, table(true), 18},
        {"a table list of an administrator", u"u3", true, table(false), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent_->userID = c.user;
        agent_->admin = c.admin;
        store_->calls.clear();
        // A batch that passes raises nothing, so code 0 is thrown after it. The result is then
        // always a code: 0 for passed, 18 for refused.
        EXPECT_EQ(KelmarTest::RaisedCode([&] {
                      c.batch();
                      Faulter::ThrowExceptionWithCode(0, "passed");
                  }),
                  c.code);
        // A refused batch must not reach the store at all, not even in part. Only this call is
        // counted, because the check may itself ask the store for owners and lists.
        EXPECT_EQ(store_->Of("UpdateSecurity").size(), c.code ? 0u : 1u);
    }
    // Ties the number in the table to the named constant, so a change of the constant shows up
    // here.
    EXPECT_EQ(KelmarNet::ERROR_CODE_ACCESS_DENIED, 18);

    agent_->userID = u"u2";
    agent_->admin = false;
    EXPECT_EQ(RaisedText(ownerOf(kStored)),
              "User 'bert' has no permissions to write into Akte-document with key "
              "'AKTE    00000001'.");
    EXPECT_EQ(RaisedText(table(false)),
              "Only an administrator may change the access permissions of table 'AKTEN'.");
}

// Reads pass for any logged-on client, and so do the recomputations for its own user;
// those of another user need an administrator, and the store hears nothing of them.
TEST_F(Transport, ReadsPassForAnyLoggedOnClientAndRecomputationsOfAnotherUserNeedAnAdministrator)
{
    agent_->userID = u"u2";
    client_->GetDocumentOwner(kStored);
    client_->GetTableDACL(StringW(u"AKTEN"));
    client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u2")));
    client_->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"u2")), kStored);
    // Compares all calls and not only those of one name, so it also shows that these four
    // operations ask the store nothing more.
    EXPECT_EQ(store_->calls, (Strings{"GetDocumentOwner(AKTE    00000001)", "GetTableDACL(AKTEN)",
                                      "RebuildDocumentPermissionsForUser(u2)",
                                      "UpdateEffectiveUserDocumentPermissions(u2,[AKTE    00000001])"}));
    // Both overloads of the rebuild and the recomputation for every document, each for a user
    // other than the caller. The same three are run again as an administrator below.
    const std::function<void()> others[] = {
        [&] { client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u1"))); },
        [&] { client_->RebuildDocumentPermissionsForUser(UserID(StringW(u"u1")), Seq<StringW>()); },
        [&] { client_->UpdateEffectiveUserDocumentPermissions(UserID(StringW(u"u1")), DocKey()); },
    };
    store_->calls.clear();
    for (const auto& other : others) {
        const Faulter::ExceptionInfoPtr raised = Raised(other);
        // Stops the test if nothing was raised, since the message is read through this pointer
        // next.
        ASSERT_FALSE(raised.IsNull());
        EXPECT_EQ(std::string(raised->GetMessage()),
                  "Only an administrator may recompute the document permissions of user 'u1'.");
        EXPECT_EQ(KelmarTest::CodeOf(raised), 18);
    }
    EXPECT_EQ(store_->calls, Strings{});
    agent_->admin = true;
    agent_->userID = u"u3";
    for (const auto& other : others)
        other();
    EXPECT_EQ(store_->calls.size(), 3u);
}

// A document's whole list goes to whoever may change it: an administrator, the owner
// and a holder of the write right, which changes permissions too; anybody else, the
// client's own access checks among them, sees the entries that bear on him alone, and
// a table's list is whole for an administrator only.
TEST_F(Transport, AListIsWholeForWhoMayChangeItAndOthersSeeTheirOwnEntries)
{
    // Not the stored document, because the store answers that one with its fixed list and would
    // ignore the one set below.
    const DocKey key(StringW(u"AKTE    00000002"));
    store_->owners[u"AKTE    00000002"] = u"u1";
    store_->found = true;
    // Marked not new on purpose: a find brings its list back as "old", so the same expected text
    // serves for both ways of reading the document.
    store_->list = List({{SIDSpec::UID(UserID(StringW(u"u1"))), KelmarDef::Full},
                         {SIDSpec::UID(UserID(StringW(u"u6"))), KelmarDef::Write},
                         {SIDSpec::UID(UserID(StringW(u"u4"))), KelmarDef::None},
                         {Group(u"g1"), KelmarDef::Read},
                         {SIDSpec::Everyone(), KelmarDef::Read}},
                        false);
    const std::string whole = Describe(store_->list);
    // u6 holds Write, so he gets the document's list whole, but of the table's list only his own
    // entry and everyone's: "0:u6=2 2:=1 old". u1 is treated the same way for the table, where
    // owning the document does not help. For u5 the entry of u4 counts too, so the choice goes by
    // more than the caller's own ID.
    const struct
    {
        const char16_t* user;
        bool admin;
        std::string document;
        std::string table;
    } cases[] = {
        {u"u3", true, whole, whole},
        {u"u1", false, whole, "0:u1=3 2:=1 old"},
        {u"u6", false, whole, "0:u6=2 2:=1 old"},
        {u"u2", false, "1:g1=1 2:=1 old", "1:g1=1 2:=1 old"},
        {u"u5", false, "0:u4=0 1:g1=1 2:=1 old", "0:u4=0 1:g1=1 2:=1 old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(StringW(c.user)));
        agent_->userID = c.user;
        agent_->admin = c.admin;
        // The facade lives through all the cases, so what it remembers from the previous user is
        // dropped before the next one asks.
        facade_->DiscardCache();
        EXPECT_EQ(Describe(client_->GetDocumentDACL(key)), c.document);
        DACLPtrC found;
        ASSERT_TRUE(client_->FindDocumentDACL(key, found));
        EXPECT_EQ(Describe(found), c.document);
        EXPECT_EQ(Describe(client_->GetTableDACL(StringW(u"AKTEN"))), c.table);
    }
    // u4 reads through the client's facade what the whole list gives him: no access,
    // and no error.
    agent_->userID = u"u4";
    agent_->admin = false;
    // A second facade, this one over the client store, so its access checks work on the shortened
    // list that the handler sends to u4.
    const Holdwell::CoPtr<ISecurityService> client = Create_SecurityService(env_.Get(), client_);
    const KelmarUser::UserServicePtrC users(users_);
    const UserID u4(StringW(u"u4"));
    // The None entry of u4 decides against everyone's Read. The handler must therefore send him
    // this entry as well: without it, his own check could find the Read for everyone and grant
    // access.
    EXPECT_EQ(DACL_QueryOperation(client->GetDocumentDACL(key), users, u4, opRead), 0);
    // The same question on the whole list, which must give the same answer: shortening a list may
    // hide entries but not change what the user may do.
    EXPECT_EQ(DACL_QueryOperation(store_->list, users, u4, opRead), 0);
}

} // namespace
} // namespace KelmarSecurityTransportTest
