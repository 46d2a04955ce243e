// The thesaurus handler's requests through the request service on an SQLite file
// with the three thesaurus tables: the reads, the change-set saves, the removals and
// the edit locks of two client sessions, and the server's cache step.
#include "kelmardb_sqlscript.h"

#include <kelmardb_requesthandlers.h>

#include <kelmardoc_session.h>

#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <KelmarUser_Functions.h>
#include <Tablora_Command.h>
#include <Tablora_Connection.h>
#include <Tablora_DynamicRequests.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/UserStore.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace KelmarDBTest {
namespace {

using String = Textura::StringT<char16_t>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Row = std::vector<std::pair<const char16_t*, ZEPT::VariantValue>>;
using KelmarTest::RaisedText;

ZEPT::VariantValue T(const char16_t* text)
{
    return ZEPT::VariantValue(String(text));
}

ZEPT::VariantValue I(int value)
{
    return ZEPT::VariantValue(value);
}

Chronel::DateTime Date(double oleDate)
{
    Chronel::DateTime date;
    date.Copy(oleDate);
    return date;
}

Askwell::QueryValue Rows(std::initializer_list<Row> rows)
{
    const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
    for (const Row& row : rows) {
        const ZEPT::IEditPropertiesPtr properties = ZEPT::CreateEditProperties();
        for (const auto& property : row)
            properties->SetProperty(property.first, property.second);
        Holdwell::CoPtr<Askwell::IEditDataset>(set)->Add(Holdwell::CoPtrC<ZEPT::IProperties>(properties));
    }
    return Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(set));
}

Askwell::QueryValue Link(const char16_t* from, const char16_t* to, const char16_t* type)
{
    return Rows({{{u"IDFrom", T(from)}, {u"IDTo", T(to)}, {u"RelType", T(type)}}});
}

// The user service's back end with a set of live sessions and their users.
class SessionBackEnd : public KelmarTest::FakeBackEnd
{
public:
    bool SessionIDToUserName(const String& sessionID, String& userName) override
    {
        const auto found = live.find(std::u16string(sessionID.c_str()));
        if (found == live.end())
            return false;
        userName = String(found->second.c_str());
        return true;
    }
    std::map<std::u16string, std::u16string> live;
};

class BackendAgent : public Holdwell::UnknownImplBase, public KelmarDoc::IBackendAgent
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IBackendAgent>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Records the names it is told to forget.
class RecordingThesService : public Holdwell::UnknownImplBase, public KelmarThes::IThesService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    void DiscardCache() override {}
    bool DiscardThesaurus(const String& name) override
    {
        discarded.emplace_back(name.c_str());
        return true;
    }
    vosk::IteratorT_<String> ExpandDescriptor(const String&, const String&) override { return {}; }
    void GetThesauriNames(const vosk::InserterT<const String&>&) override {}
    Holdwell::CoPtr<KelmarThes::IThesaurus> GetThesaurus(const String&) override { return {}; }
    void RemoveThesaurusByName(const String&) override {}
    bool ThesaurusWithNameExists(const String&) override { return false; }
    std::vector<std::u16string> discarded;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarThes::IThesService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class Thesaurus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        RunStatements(
            *connection,
            "CREATE TABLE KELMAR_THES (ID VARCHAR(255) PRIMARY KEY, NAME VARCHAR(255), CRDATE "
            "TIMESTAMP, CHDATE TIMESTAMP, ORDNUM INTEGER);\n"
            "CREATE TABLE KELMAR_THES_NODES (ID VARCHAR(255) PRIMARY KEY, THES_ID VARCHAR(255), DESCR "
            "VARCHAR(255), CRDATE TIMESTAMP, ORIG_ID VARCHAR(255), CHILD_COUNT INTEGER DEFAULT 0, "
            "PARENT_LINK_COUNT INTEGER DEFAULT 0, EXTERN_LINK_COUNT INTEGER DEFAULT 0, THES_COMMENT "
            "BLOB);\n"
            "CREATE TABLE KELMAR_THES_RELS (ID_FROM VARCHAR(255), ID_TO VARCHAR(255), REL_TYPE "
            "VARCHAR(255), ORDNUM INTEGER, PRIMARY KEY (ID_FROM, ID_TO, REL_TYPE));\n");
        connection->QueryDBSchema();
        environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                           Holdwell::CoPtr<Tablora::IConnectionProvider>(connection).Get());
        backEnd->live = {{u"s-anna", u"anna"}, {u"s-bob", u"bob"}};
        users = KelmarUser::CreateUserService(environment.Get(),
                                              Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(backEnd));
        environment->SetUserService(users);
        service = Tablora::CreateDynamicRequestService(environment.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            u"Kelmar/ThesService", KelmarDB::CreateDynamicRequestHandler_Thesaurus(environment.Get()));
        As(u"s-anna");
    }
    void TearDown() override
    {
        service = nullptr;
        environment->SetUserService({});
        users = nullptr;
        environment->ClearOffers();
        connection->Close();
    }

    void As(const char16_t* session) { environment->Agent().sessionID = session; }

    RequestPtr Make(const char16_t* name,
                    std::initializer_list<std::pair<const char16_t*, Askwell::QueryValue>> params)
    {
        const RequestPtr request = service->CreateRequest();
        request->SetURI(u"Kelmar/ThesService");
        request->SetName(name);
        for (const auto& param : params)
            request->SetParam(param.first, param.second);
        return request;
    }
    RequestPtr Run(const char16_t* name,
                   std::initializer_list<std::pair<const char16_t*, Askwell::QueryValue>> params)
    {
        const RequestPtr request = Make(name, params);
        request->Execute();
        return request;
    }
    void Lock(const char16_t* name, bool lock)
    {
        Run(u"SetThesLock", {{u"THES_NAME", T(name)}, {u"LOCK", ZEPT::VariantValue(lock)}});
    }

    // The first column of each row of the statement, joined by spaces.
    std::u16string Column(const char* sql) const
    {
        std::u16string out;
        const Holdwell::CoPtr<Tablora::IRecordset> rows = connection->OpenRecordset(
            String(std::u16string(sql, sql + std::char_traits<char>::length(sql)).c_str()), adOpenStatic,
            adLockReadOnly, adUseClient);
        for (; !rows->GetEOF(); rows->MoveNext())
            out +=
                (out.empty() ? u"" : u" ") + KelmarTest::Wide(Tablora::GetStringValue(rows->GetFields(), 0));
        return out;
    }
    // The IDs of a record-set result, in its order.
    static std::u16string Ids(const Askwell::QueryValue& value, const char16_t* column = u"ID")
    {
        std::u16string out;
        const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::ValueInterface<Askwell::IDataset>(value);
        for (; !rows->AtEnd(); rows->Next())
            out += (out.empty() ? u"" : u" ") +
                   KelmarTest::Wide(ZEPT::GetStringProperty(rows->Peek(), column, String()));
        return out;
    }

    static Row Node(const char16_t* id, const char16_t* thes, const char16_t* descr, bool isNew, int parents)
    {
        return {{u"ID", T(id)},
                {u"THES_ID", T(thes)},
                {u"DESCR", T(descr)},
                {u"IsNew", ZEPT::VariantValue(isNew)},
                {u"PARENT_LINK_COUNT", I(parents)},
                {u"ORIG_ID", T(u" ")}};
    }

    // "Orte" (T1): root R ("Welt") with children A ("Berlin") and B ("Aachen"), a
    // "SeeAlso" from A to B and a "Synonym" from B to A.
    void SaveOrte()
    {
        Run(u"SaveThesaurus",
            {{u"ID", T(u"T1")},
             {u"Name", T(u"Orte")},
             {u"SaveDate", ZEPT::VariantValue(Date(45000.5))},
             {u"IsNew", ZEPT::VariantValue(true)},
             {u"IsDirty", ZEPT::VariantValue(true)},
             {u"DeletedLinks", Link(u"X", u"Y", u"SeeAlso")},
             {u"DeletedThesNodes",
              Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(Askwell::CreateMemoryStringset()))},
             {u"DirtyThesNodes",
              Rows({Node(u"R", u"T1", u"Welt", true, 0), Node(u"A", u"T1", u"Berlin", true, 1),
                    Node(u"B", u"T1", u"Aachen", true, 1)})},
             {u"InsertedLinks",
              Rows({{{u"IDFrom", T(u"0")}, {u"IDTo", T(u"R")}, {u"RelType", T(u"ParentChild")}},
                    {{u"IDFrom", T(u"R")}, {u"IDTo", T(u"A")}, {u"RelType", T(u"ParentChild")}},
                    {{u"IDFrom", T(u"R")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"ParentChild")}},
                    {{u"IDFrom", T(u"A")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"SeeAlso")}},
                    {{u"IDFrom", T(u"B")}, {u"IDTo", T(u"A")}, {u"RelType", T(u"Synonym")}}})}});
    }
    std::u16string Tables() const
    {
        return Column("SELECT ID || ':' || NAME FROM KELMAR_THES ORDER BY ID") + u" | " +
               Column("SELECT ID || ':' || DESCR FROM KELMAR_THES_NODES ORDER BY ID") + u" | " +
               Column("SELECT ID_FROM || '>' || ID_TO || ':' || REL_TYPE FROM KELMAR_THES_RELS ORDER BY 1");
    }

    KelmarTest::TemporaryFolder folder{"kdb-thes"};
    std::filesystem::path path = folder.Path("thes.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<SessionBackEnd> backEnd{new Holdwell::UnknownImplT<SessionBackEnd>};
    Holdwell::CoPtr<KelmarUser::IUserService> users;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
};

TEST_F(Thesaurus, ANewThesaurusIsSavedAndReadLevelByLevel)
{
    SaveOrte();
    EXPECT_EQ(Tables(), u"T1:Orte | A:Berlin B:Aachen R:Welt | "
                        "0>R:ParentChild A>B:SeeAlso B>A:Synonym R>A:ParentChild R>B:ParentChild");
    const auto thes = std::pair<const char16_t*, Askwell::QueryValue>{u"THES_ID", T(u"T1")};
    EXPECT_EQ(Ids(Run(u"LoadRootNodes", {thes})->GetResult(u"Result")), u"R");
    EXPECT_EQ(Ids(Run(u"LoadChildNodes", {thes, {u"ID_FROM", T(u"R")}})->GetResult(u"Result")), u"B A");
    EXPECT_EQ(Ids(Run(u"LoadParentNodes", {thes, {u"ID_TO", T(u"R")}})->GetResult(u"Result")), u"");
    EXPECT_EQ(Ids(Run(u"LoadParentNodes", {thes, {u"ID_TO", T(u"A")}})->GetResult(u"Result")), u"R");
    EXPECT_EQ(Ids(Run(u"LoadSeeAlsoNodes", {thes, {u"ID_FROM", T(u"A")}})->GetResult(u"Result")), u"B");
    EXPECT_EQ(Ids(Run(u"LoadSynonymNodes", {thes, {u"ID_FROM", T(u"B")}})->GetResult(u"Result")), u"A");
    EXPECT_EQ(Ids(Run(u"LoadSynonymBackNodes", {thes, {u"ID_TO", T(u"A")}})->GetResult(u"Result")), u"B");
    EXPECT_EQ(Ids(Run(u"AppendNodesBySynonymTarget", {thes, {u"DESCR", T(u"Berlin")}})->GetResult(u"Result"),
                  u"SynID"),
              u"A");
    int count = 0;
    ZEPT::Convert(count, Run(u"GetRootNodeCount", {thes})->GetResult(u"Result"));
    EXPECT_EQ(count, 1);
    ZEPT::Convert(count, Run(u"GetTreeNodeCount", {thes})->GetResult(u"Result"));
    EXPECT_EQ(count, 2);

    bool found = false;
    const RequestPtr byName = Run(u"FindThesaurusByName", {{u"NAME", T(u"Orte")}});
    ZEPT::Convert(found, byName->GetResult(u"Result"));
    EXPECT_TRUE(found);
    const auto properties = Askwell::ValueInterface<ZEPT::IProperties>(byName->GetResult(u"Properties"));
    ASSERT_TRUE(properties);
    EXPECT_EQ(ZEPT::GetStringProperty(properties, u"ID", String()).Compare(String(u"T1")), 0);
    const RequestPtr missing = Run(u"FindThesaurusByName", {{u"NAME", T(u"orte")}});
    ZEPT::Convert(found, missing->GetResult(u"Result"));
    EXPECT_FALSE(found);
    EXPECT_TRUE(missing->GetResult(u"Properties").IsNull());

    // A second save renames A, deletes B with its links and leaves the thesaurus row.
    Run(u"SaveThesaurus",
        {{u"ID", T(u"T1")},
         {u"Name", T(u"Orte")},
         {u"SaveDate", ZEPT::VariantValue(Date(46000.5))},
         {u"IsNew", ZEPT::VariantValue(false)},
         {u"IsDirty", ZEPT::VariantValue(false)},
         {u"DeletedLinks", Rows({{{u"IDFrom", T(u"R")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"ParentChild")}},
                                 {{u"IDFrom", T(u"A")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"SeeAlso")}},
                                 {{u"IDFrom", T(u"B")}, {u"IDTo", T(u"A")}, {u"RelType", T(u"Synonym")}}})},
         {u"DeletedThesNodes",
          [] {
              const auto ids = Askwell::CreateMemoryStringset();
              Holdwell::CoPtr<Askwell::IEditStringset>(ids)->Add(String(u"B"));
              return Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(ids));
          }()},
         {u"DirtyThesNodes",
          Rows({{{u"ID", T(u"A")}, {u"DESCR", T(u"Bremen")}, {u"PARENT_LINK_COUNT", I(1)}}})}});
    EXPECT_EQ(Tables(), u"T1:Orte | A:Bremen R:Welt | 0>R:ParentChild R>A:ParentChild");
    Chronel::DateTime changed;
    ZEPT::Convert(changed, Run(u"GetThesaurusChangeDate", {{u"ID", T(u"T1")}})->GetResult(u"Result"));
    EXPECT_EQ(changed.GetValue(), Date(45000.5).GetValue());
}

TEST_F(Thesaurus, AllDataFillsThePassedSetWithTheRootLinksButNotLinksIntoOtherThesauri)
{
    SaveOrte();
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('Z', 'T2', 'z')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_RELS (ID_FROM, ID_TO, REL_TYPE) VALUES ('A', 'Z', 'SeeAlso')"));
    // The handler itself, with a result set the caller passes.
    const auto handler = KelmarDB::CreateDynamicRequestHandler_Thesaurus(environment.Get());
    const ZEPT::IEditPropertiesPtr passed = ZEPT::CreateEditProperties();
    passed->SetProperty(u"Kept", T(u"yes"));
    Holdwell::CoPtr<ZEPT::IEditProperties> results(passed);
    handler->HandleRequest(
        results,
        Holdwell::CoPtrC<Askwell::IDynamicRequest>(Make(u"GetAllThesData", {{u"THES_ID", T(u"T1")}})),
        Holdwell::CoPtr<IUnknown>(connection));
    ASSERT_EQ(results.Get(), passed.Get());
    EXPECT_FALSE(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"Kept").IsNull());
    EXPECT_EQ(Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"Nodes")).size(), 5u);
    EXPECT_EQ(
        Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"NodeLinks"), u"ID_FROM").size(),
        std::u16string(u"0 R R A B").size());
    EXPECT_EQ(Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"NodeLinks"), u"ID_TO")
                  .find(u'Z'),
              std::u16string::npos);

    // A read replaces a passed set.
    Holdwell::CoPtr<ZEPT::IEditProperties> replaced(passed);
    handler->HandleRequest(replaced,
                           Holdwell::CoPtrC<Askwell::IDynamicRequest>(Make(u"GetThesauriNames", {})),
                           Holdwell::CoPtr<IUnknown>(connection));
    EXPECT_NE(replaced.Get(), passed.Get());

    EXPECT_NE(RaisedText([&] { Run(u"GetAllThesData", {}); }).find("!thesID.IsEmpty()"), std::string::npos);
}

TEST_F(Thesaurus, NamesOfEmptyTablesAreAnEmptyStringSet)
{
    const auto names =
        Askwell::ValueInterface<Askwell::IStringset>(Run(u"GetThesauriNames", {})->GetResult(u"Result"));
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->AtEnd());
}

TEST_F(Thesaurus, AFailingNodeInsertLeavesEveryTableAsItWas)
{
    SaveOrte();
    const std::u16string before = Tables();
    EXPECT_FALSE(RaisedText([&] {
                     Run(u"SaveThesaurus",
                         {{u"ID", T(u"T1")},
                          {u"Name", T(u"Städte")},
                          {u"IsDirty", ZEPT::VariantValue(true)},
                          {u"DeletedLinks", Link(u"A", u"B", u"SeeAlso")},
                          {u"DirtyThesNodes", Rows({Node(u"N", u"T1", u"Neu", true, 0),
                                                    Node(u"A", u"T1", u"Doppelt", true, 0)})},
                          {u"InsertedLinks", Link(u"R", u"N", u"ParentChild")}});
                 }).empty());
    EXPECT_EQ(Tables(), before);
}

TEST_F(Thesaurus, RemovalDeletesEveryThesaurusOfTheNameAndEveryLinkIntoIt)
{
    SaveOrte();
    connection->ExecuteCommand(String(u"INSERT INTO KELMAR_THES (ID, NAME) VALUES ('T3', 'Orte')"));
    connection->ExecuteCommand(String(u"INSERT INTO KELMAR_THES (ID, NAME) VALUES ('T2', 'Namen')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('C', 'T3', 'c')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('P', 'T2', 'p')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('Q', 'T2', 'q')"));
    for (const char16_t* link :
         {u"('P', 'A', 'SeeAlso')", u"('P', 'Q', 'SeeAlso')", u"('0', 'P', 'ParentChild')"})
        connection->ExecuteCommand(
            String(u"INSERT INTO KELMAR_THES_RELS (ID_FROM, ID_TO, REL_TYPE) VALUES ") + String(link));
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Unbekannt")}});
    const std::u16string before = Tables();
    EXPECT_NE(before.find(u"T3:Orte"), std::u16string::npos);
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Orte")}});
    EXPECT_EQ(Tables(), u"T2:Namen | P:p Q:q | 0>P:ParentChild P>Q:SeeAlso");
}

TEST_F(Thesaurus, LocksOfTwoSessions)
{
    Lock(u"Orte", true);
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }), "Thesaurus 'Orte' already locked by yourself");
    As(u"s-bob");
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }),
              "'Orte' kann nicht gesperrt werden, weil es bereits durch Benutzer 'anna' gesperrt ist.");
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }),
              "'Orte' cannot be locked because it is already locked by user 'anna'.");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", false); }),
              "Could not unlock 'Orte' because it's locked in another session by 'anna' user");
    Lock(u"orte", true);
    Lock(u"Frei", false);

    // A change by another session while the lock is held stores nothing.
    EXPECT_EQ(RaisedText([&] { SaveOrte(); }),
              "Thesaurus 'Orte' cannot be changed because it is locked in another session by 'anna' user");
    EXPECT_EQ(RaisedText([&] {
                  Run(u"RemoveThesaurusByName", {{u"Name", T(u"Orte")}});
              }),
              "Thesaurus 'Orte' cannot be changed because it is locked in another session by 'anna' user");
    EXPECT_EQ(Column("SELECT ID FROM KELMAR_THES"), u"");
    As(u"s-anna");
    SaveOrte();

    // The lock of an ended session is dropped and granted.
    backEnd->live.erase(u"s-anna");
    As(u"s-bob");
    Lock(u"Orte", true);
    Lock(u"Orte", false);
}

TEST_F(Thesaurus, OnTheServerAChangeDiscardsTheThesaurusByItsNewAndOldName)
{
    SaveOrte();
    const Holdwell::CoPtr<RecordingThesService> thesService(new Holdwell::UnknownImplT<RecordingThesService>);
    const Holdwell::CoPtr<BackendAgent> agent(new Holdwell::UnknownImplT<BackendAgent>);
    environment->Offer(uuidT<KelmarThes::IThesService>::uuid(),
                       static_cast<KelmarThes::IThesService*>(thesService.Get()));
    Run(u"SaveThesaurus",
        {{u"ID", T(u"T1")}, {u"Name", T(u"Orte2")}, {u"IsDirty", ZEPT::VariantValue(true)}});
    EXPECT_TRUE(thesService->discarded.empty()); // a two-tier environment discards nothing
    environment->Offer(uuidT<KelmarDoc::IBackendAgent>::uuid(),
                       static_cast<KelmarDoc::IBackendAgent*>(agent.Get()));
    Run(u"SaveThesaurus", {{u"ID", T(u"T1")},
                           {u"Name", T(u"Städte")},
                           {u"IsDirty", ZEPT::VariantValue(true)},
                           {u"SaveDate", ZEPT::VariantValue(Date(46000.5))}});
    EXPECT_EQ(thesService->discarded, (std::vector<std::u16string>{u"Städte", u"Orte2"}));
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Städte")}});
    EXPECT_EQ(thesService->discarded.back(), u"Städte");
    EXPECT_EQ(Column("SELECT ID FROM KELMAR_THES"), u"");
}

// The descriptors of the nodes an inserter receives, sorted and joined by spaces.
std::u16string Descriptors(const std::function<void(const KelmarThes::NodeInserter&)>& list)
{
    vosk::ArrayT<KelmarThes::IThesNodePtr> nodes;
    list(vosk::ArrayInserterT<KelmarThes::IThesNodePtr>(&nodes));
    std::set<std::u16string> sorted;
    for (int i = 0; i < nodes.Count(); ++i)
        sorted.insert(KelmarTest::Wide(nodes[i]->GetDescriptor()));
    std::u16string out;
    for (const std::u16string& text : sorted)
        out += (out.empty() ? u"" : u" ") + text;
    return out;
}

TEST_F(Thesaurus, TheModelSavesAThesaurusThatAFreshModelLoadsLevelByLevel)
{
    environment->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), service.Get());
    String weltID, berlinID, aachenID;
    {
        const auto model = KelmarThes::CreateThesService(environment.Get());
        const auto thes = model->GetThesaurus(u"Orte");
        thes->Lock();
        const auto welt = thes->CreateNode(u"Welt", String());
        thes->AddRoot(welt);
        const auto berlin = thes->CreateNode(u"Berlin", String());
        const auto aachen = thes->CreateNode(u"Aachen", String());
        welt->AddChild(berlin);
        welt->AddChild(aachen);
        berlin->AddSeeAlso(aachen);
        aachen->AddSynonym(berlin);
        thes->Save();
        thes->Unlock();
        weltID = welt->GetID();
        berlinID = berlin->GetID();
        aachenID = aachen->GetID();
    }
    {
        const auto fresh = KelmarThes::CreateThesService(environment.Get());
        const auto thes = fresh->GetThesaurus(u"Orte");
        EXPECT_FALSE(thes->IsNew());
        EXPECT_EQ(thes->GetRootNodeCount(), 1);
        // The model counts the root link from "0" as the root's parent link.
        EXPECT_EQ(thes->GetTreeNodeCount(), 3);
        KelmarThes::IThesNodePtr welt, berlin, aachen;
        ASSERT_TRUE(thes->FindNodeByID(weltID, welt));
        ASSERT_TRUE(thes->FindNodeByID(berlinID, berlin));
        ASSERT_TRUE(thes->FindNodeByID(aachenID, aachen));
        EXPECT_EQ(welt->GetChildCount(), 2);
        EXPECT_EQ(Descriptors([&](const auto& out) { welt->GetChildNodes(out); }), u"Aachen Berlin");
        EXPECT_EQ(Descriptors([&](const auto& out) { berlin->GetParentNodes(out); }), u"Welt");
        EXPECT_EQ(Descriptors([&](const auto& out) { berlin->GetSeeAlsoNodes(out); }), u"Aachen");
        EXPECT_EQ(Descriptors([&](const auto& out) { aachen->GetSynonymNodes(out); }), u"Berlin");

        // A second save renames one node and deletes another with its links.
        thes->Lock();
        berlin->SetDescriptor(u"Bremen");
        EXPECT_TRUE(aachen->Delete());
        thes->Save();
        thes->Unlock();
    }
    EXPECT_EQ(Column("SELECT DESCR FROM KELMAR_THES_NODES ORDER BY DESCR"), u"Bremen Welt");
    EXPECT_EQ(Column("SELECT REL_TYPE FROM KELMAR_THES_RELS ORDER BY REL_TYPE"), u"ParentChild ParentChild");
}

} // namespace
} // namespace KelmarDBTest
