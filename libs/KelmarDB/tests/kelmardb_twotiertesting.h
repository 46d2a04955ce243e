// What the tests of the two-tier session share: a new store made by the local-database
// functions from tests/data/docstore_defs.xml, its first administrator ("admin",
// password "secret", member of the new group "ADMINISTRATOR") made through the user
// service over the SQL user store, and the connection definition that logs him on
// with "UserLogon". The store lies on an SQLite file or in a database of the
// PostgreSQL test server.
#pragma once

#include "../../KelmarUserBackend/tests/kelmaruserbackend_storetesting.h"
#include "kelmardb_sqlscript.h"

#include <kelmardb_localdatabase.h>
#include <kelmardb_session.h>

#include <kelmardoc_session.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarUser_Digest.h>
#include <KelmarUser_Functions.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>
#include <vosk_Transactions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarDBTest {

using String = Textura::StringT<char16_t>;

inline KelmarDef::DefinitionSetPtr TwoTierDefinitions()
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(String((KelmarTest::TreePath(KELMAR_TEST_DATA) + "/docstore_defs.xml").c_str()), set);
    return set;
}

// The rows of a one-column query, as UTF-8.
inline std::vector<std::string> Column(Tablora::IConnection& connection, const char16_t* select)
{
    std::vector<std::string> rows;
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        connection.OpenRecordset(String(select), adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext())
        rows.push_back(KelmarTest::U8(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
    return rows;
}

// The tables of the definitions' schema (sqlite.xsl or postgresql.xsl) on the
// connection text, then the first administrator.
inline void MakeStore(const String& connectionString, const char* stylesheet)
{
    namespace Local = KelmarDB_MSAccessHelpers;
    const String schema = Local::GenerateXMLSchema(
        TwoTierDefinitions(), KelmarDoc::CreateStorageDefinitionSet(), u"docstore_defs.xml", u"");
    Local::UploadSqlSchema(
        connectionString,
        Local::GenerateSQLSchema(
            schema, String((KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/" + stylesheet).c_str())));

    // The first administrator through the user service over the SQL user store: the
    // one save a store without users accepts, from a caller who is nobody.
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(connectionString);
    {
        KelmarUserBackendTest::StoreFixture store(connection);
        store.Client("", "S-founding");
        const Holdwell::CoPtr<KelmarUser::IUserService> users =
            KelmarUser::CreateUserService(store.environment.Get(), store.store);
        const Holdwell::CoPtr<vosk::ISupportTransactions> transaction(users);
        transaction->BeginTransaction();
        users->CreateGroup(u"ADMINISTRATOR", u"")->AddUser(users->CreateUser(u"admin", u"", u"secret"));
        transaction->CommitTransaction();
    }
    connection->Close();
}

inline KelmarDoc::ConnectionDef AdminLogonDef(const String& connectionString)
{
    KelmarDoc::ConnectionDef def;
    def.m_strName = u"two-tier";
    def.m_ConnString = Lexmoor::ConnectionString(connectionString);
    def.SetUserID(u"admin");
    def.SetPassword(u"secret");
    def.m_strAuthenticationMethod = u"UserLogon";
    return def;
}

// The whole road on one store: logon, a saved document found again after the caches
// went, the client's session id while logged on and after the logoff. `database`
// is a connection of the test's own to the same store.
inline void CheckTwoTierRoad(const String& connectionString, Tablora::IConnection& database)
{
    const KelmarDoc::SessionPtr session = KelmarDB::DBSession::CreateSession();
    EXPECT_EQ(session->GetSessionType(), 0);
    const KelmarDef::DefinitionSetPtr definitions = TwoTierDefinitions();
    session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    EXPECT_EQ(KelmarTest::U8(session->GetClientSessionID()), "");
    session->Logon(AdminLogonDef(connectionString));
    ASSERT_TRUE(session->IsLoggedOn());

    const std::vector<std::string> rows = Column(database, u"SELECT ID FROM USERSESSIONS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(KelmarTest::U8(session->GetClientSessionID()), rows[0]);
    std::vector<std::string> admins = Column(database, u"SELECT ID FROM USERS WHERE NAME = 'admin'");
    ASSERT_EQ(admins.size(), 1u);
    EXPECT_EQ(KelmarTest::U8(session->GetClientUserID().Get()), admins[0]);
    EXPECT_TRUE(session->GetService<KelmarUser::IClientAgent>()->IsClientAdmin());

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    ASSERT_TRUE(session->GetDefinitionSet()->FindDocumentDef(u"DOC", deeds));
    const KelmarDef::DocKey key(u"DOC     00000042");
    {
        const KelmarDoc::PersistentDocumentPtr document = session->CreateDocument(deeds, key);
        document->GetRootBlock()->CreateChildField(u"TITLE", String(u"Charter of the mill"));
        document->Save(Markwell::XMLUTF8);
    }
    session->GetService<KelmarDoc::ISession>()->DiscardCache();
    KelmarDoc::PersistentDocumentPtr found;
    ASSERT_TRUE(session->FindDocumentByKey(deeds, key, found, {}));
    Textura::StringT<char> xml;
    found->WriteToXMLBlob(xml);
    EXPECT_NE(std::string(xml.c_str()).find("Charter of the mill"), std::string::npos);
    EXPECT_EQ(Column(database, u"SELECT DOCKEY FROM KDBDOC_DEEDS"),
              (std::vector<std::string>{"DOC     00000042"}));
    found = nullptr;

    session->Logoff();
    EXPECT_EQ(KelmarTest::U8(session->GetClientSessionID()), "");
    EXPECT_TRUE(Column(database, u"SELECT ID FROM USERSESSIONS").empty());
}

} // namespace KelmarDBTest
