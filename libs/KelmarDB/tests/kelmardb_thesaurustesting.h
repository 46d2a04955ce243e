// What the thesaurus handler's tests share: a store with the three thesaurus tables,
// the handler bound on a request service of an environment with two client sessions,
// and the round trip of the KelmarThes model through it.
#pragma once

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
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace KelmarDBTest {

using String = Textura::StringT<char16_t>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Row = std::vector<std::pair<const char16_t*, ZEPT::VariantValue>>;
using KelmarTest::RaisedText;

inline ZEPT::VariantValue T(const char16_t* text)
{
    return ZEPT::VariantValue(String(text));
}

inline ZEPT::VariantValue I(int value)
{
    return ZEPT::VariantValue(value);
}

inline Chronel::DateTime Date(double oleDate)
{
    Chronel::DateTime date;
    date.Copy(oleDate);
    return date;
}

inline Askwell::QueryValue Rows(std::initializer_list<Row> rows)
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

inline Askwell::QueryValue Link(const char16_t* from, const char16_t* to, const char16_t* type)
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

// The descriptors of the nodes an inserter receives, sorted and joined by spaces.
inline std::u16string Descriptors(const std::function<void(const KelmarThes::NodeInserter&)>& list)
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

class Thesaurus : public ::testing::Test
{
protected:
    // The resource language a test sets stays its own (test programs run side by side).
    platform::TemporaryRegistry registry;

    void SetUp() override
    {
        connection = OpenStore();
        RunStatements(
            *connection,
            "CREATE TABLE KELMAR_THES (ID VARCHAR(255) PRIMARY KEY, NAME VARCHAR(255), CRDATE "
            "TIMESTAMP, CHDATE TIMESTAMP, ORDNUM INTEGER);\n"
            "CREATE TABLE KELMAR_THES_NODES (ID VARCHAR(255) PRIMARY KEY, THES_ID VARCHAR(255), DESCR "
            "VARCHAR(255), CRDATE TIMESTAMP, ORIG_ID VARCHAR(255), CHILD_COUNT INTEGER DEFAULT 0, "
            "PARENT_LINK_COUNT INTEGER DEFAULT 0, EXTERN_LINK_COUNT INTEGER DEFAULT 0, THES_COMMENT "
            "BYTEA);\n"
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

    virtual Holdwell::CoPtr<Tablora::IConnection> OpenStore()
    {
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::IConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        return opened;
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

    // The thesaurus model saves "Orte" of three levels through the handler; a fresh
    // model loads it back level by level, renames a node and deletes another.
    void ModelRoundTrip()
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
        EXPECT_EQ(Column("SELECT REL_TYPE FROM KELMAR_THES_RELS ORDER BY REL_TYPE"),
                  u"ParentChild ParentChild");
    }

    KelmarTest::TemporaryFolder folder{"kdb-thes"};
    std::filesystem::path path = folder.Path("thes.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<SessionBackEnd> backEnd{new Holdwell::UnknownImplT<SessionBackEnd>};
    Holdwell::CoPtr<KelmarUser::IUserService> users;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
};

} // namespace KelmarDBTest
