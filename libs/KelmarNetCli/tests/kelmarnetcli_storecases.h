// The cases of the client's query and history requests that depend on the store's
// SQL, run against the real document server on loopback over an SQLite file and over
// a PostgreSQL database: whether history tables exist, the SQL data with the server's
// switch off and on, and the history of a deed listed, found, rebuilt and cleared
// through a client session's history service.
#pragma once

#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_request_tableexists.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_session.h>

#include <Askwell_Query.h>
#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace KelmarNetCliTest::StoreCases {

using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::DocKey;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;
using SessionPtr = Holdwell::AutoPtr<KelmarNetCli::Session>;
using StringArray = vosk::ArrayT<WStr>;

inline const DocKey kDeed(u"DOC     00000001");
inline const DocKey kOther(u"DOC     00000002");

inline std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

inline std::string IDOf(const Vexbind::COMID& id)
{
    return Narrow(id.GetString());
}

inline std::string Title(const KelmarDoc::PersistentDocumentPtr& document)
{
    KelmarDoc::FieldPtr field;
    return document->GetRootBlock()->FindChildField(u"TITLE", field, false) ? Narrow(field->GetValue())
                                                                            : "<none>";
}

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// A client session of the user, logged on.
// A definition set of one document type, "DOC" (key tag NUM, title tag TITLE of
// `titleSize` characters), whose title words go to the section TI ("Title") of the
// index "Main".
inline std::string TitledDeedDefinitions(int titleSize)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
           "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"" +
           std::to_string(titleSize) +
           "\"/></kx:Tags>\n"
           "  <kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
           "<kx:IndexSection ID=\"TI\" Delimiters=\" \"><kx:DisplayLabel Language=\"0x409\" Value=\"Title\"/>"
           "</kx:IndexSection></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
           "  <kx:Segments>\n"
           "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
           "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\">"
           "<kx:IndexEntry Section=\"TI\"/></kx:FieldDef></kx:FieldDefs>\n"
           "    </kx:Segment>\n"
           "  </kx:Segments>\n"
           "  <kx:DocumentDefs>\n"
           "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
           "Segment=\"DOC\"/></kx:DocumentDef>\n"
           "  </kx:DocumentDefs>\n"
           "</kx:DefinitionSet>\n";
}

// Registers the live index `id` of the server, in the file "<id>.kix" of its folder, as
// the host program does.
inline void RegisterLiveIndex(const LoopbackKelmarServer& server, const char16_t* id,
                              const char16_t* description)
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = server.Server().GetSession()->GetServices();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    services->GetService<KelmarNetSrv::IServerIndexService>()->SyncRemoteIndexDefinition(
        Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
            KelmarIdx::RemoteIndexProxy::Create(id, id, description, true)),
        Wide(server.FolderPath(Narrow(WStr(id)) + ".kix").string()));
}

inline SessionPtr LogOn(const LoopbackKelmarServer& server, const std::string& user,
                        const std::string& password, const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set)
{
    const SessionPtr session = KelmarNetCli::Session::CreateSession();
    session->SetDefinitionSet(set);
    KelmarDoc::ConnectionDef logon;
    logon.m_strName = Wide(user);
    logon.m_ConnString = server.ConnectionString(user, password);
    logon.m_strAuthenticationMethod = u"UserLogon";
    session->Logon(logon);
    EXPECT_TRUE(session->IsLoggedOn()) << user;
    return session;
}

inline KelmarNetCli::NetHistoryService& History(const SessionPtr& session)
{
    return dynamic_cast<KelmarNetCli::NetHistoryService&>(*session->GetHistoryService());
}

// The deed stored by the server's own session with the titles in order, each save
// after the first keeping the state before it; the snapshot of each earlier state
// then given its date, oldest first, where one is given.
inline void StoreDeed(LoopbackKelmarServer& server, const std::vector<std::string>& titles,
                      const std::vector<std::string>& dates, const DocKey& key = kDeed)
{
    {
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
        document->GetRootBlock()->CreateChildField(u"TITLE", Wide(titles[0]));
        document->Save(Markwell::XMLUTF8);
        for (std::size_t i = 1; i < titles.size(); ++i) {
            // The snapshots' dates apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", Wide(titles[i]));
            document->Save(Markwell::XMLUTF8);
        }
    }
    // In the order of the snapshots: each new date is earlier than those not yet set.
    for (std::size_t i = 0; i < dates.size(); ++i)
        server.Execute("UPDATE KNS_DEEDS_HIST SET SNAPSHOTDATE = '" + dates[i] +
                       "' WHERE ID = (SELECT ID FROM KNS_DEEDS_HIST WHERE DOCKEY = '" +
                       Narrow(key.GetText()) + "' ORDER BY SNAPSHOTDATE LIMIT 1 OFFSET " + std::to_string(i) +
                       ")");
}

// The blobs of the key's history; the caller's collection held three stale entries.
inline std::vector<BlobPtr> Blobs(const SessionPtr& session, const DocKey& key, bool reverse,
                                  bool* result = nullptr)
{
    vosk::ArrayT<BlobPtr> blobs;
    for (int i = 0; i < 3; ++i)
        blobs.Add(BlobPtr(History(session).GetHistoryBlobTable(WStr(u"KNS_DEEDS"))->CreateHistoryBlob()));
    vosk::ArrayInserterT<BlobPtr> inserter(&blobs);
    const bool listed = session->GetHistoryService()->GetHistory(inserter, key, reverse);
    if (result)
        *result = listed;
    std::vector<BlobPtr> out;
    for (int i = 0; i < blobs.Count(); ++i)
        out.push_back(blobs[i]);
    return out;
}

inline int Count(const SessionPtr& session)
{
    return session->GetHistoryService()->GetDocumentHistoryCount(kDeed);
}

// ---- the cases ----------------------------------------------------------------------------

// The server started; kim a client session over the server's definitions.
inline void TheHistoryOfADeedIsListedFoundRebuiltAndCleared(LoopbackKelmarServer& server,
                                                            const SessionPtr& kim)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = kim->GetDefinitionSet();
    StoreDeed(server, {"first", "second", "third"}, {"2026-06-01 10:00:00.000", "2026-06-04 10:00:00.000"});
    // The snapshots keep no owner: the lists give the creator in its place.
    server.Execute("UPDATE KNS_DEEDS_HIST SET OWNERID = NULL");
    EXPECT_EQ(2, Count(kim));

    bool listed = false;
    const std::vector<BlobPtr> blobs = Blobs(kim, kDeed, false, &listed);
    EXPECT_TRUE(listed);
    ASSERT_EQ(2u, blobs.size());
    EXPECT_TRUE(blobs[0]->GetDate() < blobs[1]->GetDate());
    for (const BlobPtr& blob : blobs) {
        EXPECT_EQ(Narrow(blob->GetDocKey().GetText()), Narrow(kDeed.GetText()));
        EXPECT_EQ(Narrow(blob->GetOwnerID().Get()), Narrow(blob->GetCreatorID().Get()));
        EXPECT_FALSE(blob->GetCreatorID().Get().IsEmpty());
    }
    const std::vector<BlobPtr> reversed = Blobs(kim, kDeed, true);
    ASSERT_EQ(2u, reversed.size());
    EXPECT_EQ(IDOf(reversed[0]->GetID()), IDOf(blobs[1]->GetID()));
    EXPECT_EQ(IDOf(reversed[1]->GetID()), IDOf(blobs[0]->GetID()));

    vosk::ArrayT<InfoPtr> infos;
    vosk::ArrayInserterT<InfoPtr> infoInserter(&infos);
    EXPECT_TRUE(kim->GetHistoryService()->GetHistory(infoInserter, kDeed, false));
    ASSERT_EQ(2, infos.Count());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(IDOf(infos[i]->GetID()), IDOf(blobs[i]->GetID()));
        EXPECT_TRUE(infos[i]->GetDate() == blobs[i]->GetDate());
    }

    BlobPtr found;
    EXPECT_TRUE(kim->GetHistoryService()->GetHistoryBlob(kDeed, blobs[0]->GetDate(), found));
    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(IDOf(found->GetID()), IDOf(blobs[0]->GetID()));

    // The current deed in kim's pool; the rebuilt first state beside it.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", def));
    KelmarDoc::PersistentDocumentPtr current;
    ASSERT_TRUE(kim->GetDocumentService()->FindDocumentByKey(def, kDeed, current, {}, false));
    const KelmarDoc::PersistentDocumentPtr first =
        kim->GetHistoryService()->GetDocumentFromHistoryBlob(blobs[0]);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ("first", Title(first));
    EXPECT_FALSE(first->IsNew());
    KelmarDoc::PersistentDocumentPtr pooled;
    ASSERT_TRUE(kim->GetDocumentService()->FindDocumentInPool(kDeed, pooled));
    EXPECT_EQ(pooled.Get(), current.Get());
    EXPECT_NE(pooled.Get(), first.Get());
    EXPECT_EQ("third", Title(pooled));
    EXPECT_TRUE(first->GetCreationDate() == blobs[0]->GetCreationDate());
    EXPECT_TRUE(first->GetChangeDate() == blobs[0]->GetChangeDate());
    EXPECT_EQ(Narrow(first->GetCreatorID().Get()), Narrow(blobs[0]->GetCreatorID().Get()));
    EXPECT_EQ(Narrow(first->GetChangerID().Get()), Narrow(blobs[0]->GetChangerID().Get()));
    EXPECT_EQ(Narrow(first->GetOwnerID().Get()), Narrow(blobs[0]->GetOwnerID().Get()));
    EXPECT_EQ(first->GetDocumentStatus(), blobs[0]->GetDocumentStatus());

    EXPECT_TRUE(kim->GetHistoryService()
                    ->GetDocumentFromHistoryBlob(def, Vexbind::COMID(u"6F9619FF-8B86-D011-B42D-00C04FC96401"))
                    .IsNull());

    // Only administrators clear: kim's clear is refused, clears nothing, keeps kim on.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { kim->GetHistoryService()->ClearHistory(WStr()); }, error);
    const auto* client = dynamic_cast<const KelmarNetCli::ClientErrorInfo*>(error.Get());
    ASSERT_NE(nullptr, client) << Message(error);
    EXPECT_EQ(18, client->GetErrorCode());
    EXPECT_TRUE(kim->IsLoggedOn());
    EXPECT_EQ(2, Count(kim));

    // The server's own administrator logs on with a password of its own.
    server.Execute("UPDATE USERS SET PASSWD = '" +
                   Narrow(KelmarUser::EncryptUserNamePassword(u"admin", u"admin")) +
                   "' WHERE ID = 'U-ADMIN'");
    const SessionPtr admin = LogOn(server, "admin", "admin", definitions);
    Chronel::DateTime between;
    between.Combine(2026, 6, 2, 0, 0, 0, 0);
    admin->GetHistoryService()->ClearHistoryBeforeDate(between, WStr(u"KNS_DEEDS"));
    EXPECT_EQ(1, Count(kim));
    admin->GetHistoryService()->ClearHistory(WStr());
    EXPECT_EQ(0, Count(kim));

    // A document without history: the caller's collection emptied, false.
    bool none = true;
    EXPECT_TRUE(Blobs(kim, kOther, false, &none).empty());
    EXPECT_FALSE(none);
}

inline KelmarNetCli::NetConnectionPtr OpenKim(const LoopbackKelmarServer& server)
{
    const KelmarNetCli::NetConnectionPtr kim = KelmarNetCli::CreateNetConnection();
    kim->Open(server.ConnectionString("kim", "secret"), u"UserLogon");
    return kim;
}

inline bool Exists(const KelmarNetCli::NetConnectionPtr& connection, const char16_t* table)
{
    const auto request =
        MakeKind<KelmarNetCli::Requests::TableExists::Request>(connection.Get(), WStr(table));
    EXPECT_TRUE(request->Execute(true));
    return request->GetResult();
}

inline KelmarNetCli::Requests::SQLData::RequestPtr Keys(const KelmarNetCli::NetConnectionPtr& connection,
                                                        int rows, const char16_t* orderBy = u"DOCKEY")
{
    return MakeKind<KelmarNetCli::Requests::SQLData::Request>(
        connection.Get(),
        Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
            u"DOCKEY", u"KNS_DEEDS", Holdwell::CoPtrC<Askwell::IFilter>(), orderBy, false)),
        rows);
}

// The server started.
inline void TheHistoryTableOfTheDeedsExists(const LoopbackKelmarServer& server)
{
    const KelmarNetCli::NetConnectionPtr kim = OpenKim(server);
    EXPECT_TRUE(Exists(kim, u"KNS_DEEDS_HIST"));
    EXPECT_FALSE(Exists(kim, u"NOPE_HIST"));
    kim->Close(KelmarNetCli::crNormal);
}

// The server started with its SQL switch off.
inline void SqlDataIsRefusedWhileTheSwitchIsOff(const LoopbackKelmarServer& server)
{
    const KelmarNetCli::NetConnectionPtr kim = OpenKim(server);
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { Keys(kim, 0)->Execute(true); }, error);
    const auto* client = dynamic_cast<const KelmarNetCli::ClientErrorInfo*>(error.Get());
    ASSERT_NE(nullptr, client) << Message(error);
    EXPECT_EQ(18, client->GetErrorCode());
    EXPECT_NE(Message(error).find(
                  "SQL statements of clients are not enabled on this server: request 'GetSQLData'."),
              std::string::npos)
        << Message(error);
    EXPECT_TRUE(kim->IsOpen());
    kim->Close(KelmarNetCli::crNormal);
}

// Three deeds, stored in the reverse order of their keys, and kim's connection.
inline KelmarNetCli::NetConnectionPtr ThreeDeeds(LoopbackKelmarServer& server)
{
    for (const char16_t* key : {u"DOC     00000003", u"DOC     00000001", u"DOC     00000002"})
        StoreDeed(server, {"Deed"}, {}, DocKey(key));
    return OpenKim(server);
}

inline std::string Joined(const StringArray& values)
{
    std::string joined;
    for (int i = 0; i < values.Count(); ++i)
        joined += (i ? "," : "") + Narrow(values[i]);
    return joined;
}

// The server started with its SQL switch on: the row count asked for, or every row.
inline void ASelectOverTheDeedsGivesItsRows(LoopbackKelmarServer& server)
{
    const KelmarNetCli::NetConnectionPtr kim = ThreeDeeds(server);
    const KelmarNetCli::Requests::SQLData::RequestPtr first = Keys(kim, 1);
    ASSERT_TRUE(first->Execute(true));
    KelmarNetCli::Requests::SQLData::Request::Table table;
    StringArray names;
    first->GetData(table, names);
    EXPECT_EQ(1, table.GetRowCount());
    EXPECT_EQ(1, table.GetColCount());
    // The column as the database names it (PostgreSQL folds it to lower case).
    ASSERT_EQ(1, names.Count());
    EXPECT_EQ("DOCKEY", Narrow(names[0].UpperCase()));

    const KelmarNetCli::Requests::SQLData::RequestPtr all = Keys(kim, 0);
    ASSERT_TRUE(all->Execute(true));
    StringArray keys;
    all->GetFirstColumn(keys);
    ASSERT_EQ(3, keys.Count());
    for (const char* key : {"DOC     00000001", "DOC     00000002", "DOC     00000003"})
        EXPECT_NE(Joined(keys).find(key), std::string::npos) << Joined(keys);
    kim->Close(KelmarNetCli::crNormal);
}

// The server started with its SQL switch on: the rows come in the query's order, also
// where it is neither the order of storing nor that of the key's index.
inline void TheRowsComeInTheOrderOfTheQuery(LoopbackKelmarServer& server)
{
    const KelmarNetCli::NetConnectionPtr kim = ThreeDeeds(server);
    const KelmarNetCli::Requests::SQLData::RequestPtr first = Keys(kim, 1);
    ASSERT_TRUE(first->Execute(true));
    WStr value;
    first->GetFirstValue(value);
    EXPECT_EQ("DOC     00000001", Narrow(value));
    const KelmarNetCli::Requests::SQLData::RequestPtr all = Keys(kim, 0);
    ASSERT_TRUE(all->Execute(true));
    StringArray keys;
    all->GetFirstColumn(keys);
    EXPECT_EQ("DOC     00000001,DOC     00000002,DOC     00000003", Joined(keys));
    const KelmarNetCli::Requests::SQLData::RequestPtr descending = Keys(kim, 0, u"DOCKEY DESC");
    ASSERT_TRUE(descending->Execute(true));
    descending->GetFirstColumn(keys);
    EXPECT_EQ("DOC     00000003,DOC     00000002,DOC     00000001", Joined(keys));
    kim->Close(KelmarNetCli::crNormal);
}

} // namespace KelmarNetCliTest::StoreCases
