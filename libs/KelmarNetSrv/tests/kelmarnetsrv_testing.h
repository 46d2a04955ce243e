// What the server tests share: a new SQLite store whose schema the SQL store makes from
// tests/data/kelmarnetsrv_defs.xml (copied into the test's folder, so that a test can
// change it), with two users ("admin", member of ADMINISTRATOR, and "clerk"); the
// connection definition that names the copy and the store; and a receiver of the
// server log that keeps the lines in order.
#pragma once

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverconnectionservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_localdatabase.h>

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_session.h>

#include <KelmarDef_Enums.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>
#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace KelmarNetSrvTest {

using String = Textura::StringT<char16_t>;
using Lines = std::vector<std::string>;

inline String W(const std::string& text)
{
    return String(text.c_str());
}

inline std::string U8(const Textura::LightStringT<char16_t>& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

inline std::string U8(const String& text)
{
    return U8(Textura::LightStringT<char16_t>(text.c_str(), text.Length()));
}

// Keeps the server's log lines, from whatever thread they come.
class LogReceiver
{
public:
    void Receive(KelmarNetSrv::Server*, const Textura::LightStringT<char16_t>& text)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (!keepIndexerLifecycle && IsIndexerLifecycleLine(U8(text)))
            return;
        m_Lines.push_back(U8(text));
    }
    Lines Peek() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    Lines Take()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        Lines taken;
        taken.swap(m_Lines);
        return taken;
    }
    // The lines of the indexer thread's start and stop that every server without
    // live indexes writes; left out unless asked for.
    static bool IsIndexerLifecycleLine(const std::string& line)
    {
        return line == "Starting indexer thread..." ||
               line == "There are no live global indexes defined. Indexer thread has not been started." ||
               line == "Stopping indexer thread..." || line == "Indexer thread has been stopped.";
    }
    bool keepIndexerLifecycle = false;
    void Attach(KelmarNetSrv::Server& server)
    {
        KelmarNetSrv::Server::LogEvent receiver;
        receiver.Bind<LogReceiver, &LogReceiver::Receive>(this);
        server.SetOnLogMessage_(receiver);
    }

private:
    mutable std::mutex m_Mutex;
    Lines m_Lines;
};

// The rows of a one-column query, as text.
inline Lines Column(Tablora::IConnection& connection, const char16_t* select)
{
    Lines rows;
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        connection.OpenRecordset(String(select), adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext())
        rows.push_back(U8(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
    return rows;
}

// The two users, their rows as the user store reads them, and the common key ranges
// of the settings documents (the working store is one).
inline void AddUsers(Tablora::IConnection& connection)
{
    const char16_t* const rows[] = {
        u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-ADMIN', 'admin', 'Administrator')",
        u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-CLERK', 'clerk', 'Clerk')",
        u"INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('G-ADMIN', 'ADMINISTRATOR', 'Administrators')",
        u"INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-ADMIN', 'G-ADMIN')",
        u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
        u"('Common', 'RootProp', 'RootProp00000001', 'RootProp00099999', ' ', 1, ' ')",
        u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
        u"('Common', 'PropSet', 'PropSet 00000001', 'PropSet 00099999', ' ', 1, ' ')",
    };
    for (const char16_t* row : rows)
        connection.ExecuteCommand(String(row));
}

class ServerStore
{
public:
    // On an SQLite file of the test's folder, or on the database of `connectionString`
    // (PostgreSQL); the definitions are those of the file of tests/data named.
    explicit ServerStore(const std::string& connectionString = std::string(),
                         const std::string& definitionsFile = "kelmarnetsrv_defs.xml")
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        std::filesystem::copy_file(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + definitionsFile,
                                   definitions);
        namespace Local = KelmarDB_MSAccessHelpers;
        const bool sqlite = connectionString.empty();
        if (sqlite) {
            Local::CreateEmptyDatabase(W(store.string()), u"system.mdw", u"admin");
            m_ConnString = Local::GenerateConnectionString(u"admin", W(store.string()));
        } else {
            m_ConnString = W(connectionString);
        }
        const String schema =
            Local::GenerateXMLSchema(W(definitions.string()), KelmarDoc::CreateStorageDefinitionSet(), u"");
        const std::string stylesheet = sqlite ? "/sqlite.xsl" : "/postgresql.xsl";
        Local::UploadSqlSchema(
            m_ConnString,
            Local::GenerateSQLSchema(schema, W(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + stylesheet)));
        database = Tablora::DBConnection::Create(false);
        database->Open(m_ConnString);
        AddUsers(*database);
    }
    ~ServerStore() { database->Close(); }

    String ConnString() const { return m_ConnString; }
    KelmarDoc::ConnectionDef LogonDef(const char16_t* user = u"admin") const
    {
        KelmarDoc::ConnectionDef def;
        def.m_strName = u"server";
        def.m_strDefinitionSetFileName = W(definitions.string());
        def.m_ConnString = Lexmoor::ConnectionString(ConnString());
        def.SetUserID(user);
        return def;
    }
    Lines Sessions() { return Column(*database, u"SELECT USERID FROM USERSESSIONS"); }
    // The user's own entry in the document's permission list.
    void Permit(const std::string& key, const char16_t* userID, KelmarDef::AccessType access) const
    {
        database->ExecuteCommand(
            String(u"INSERT INTO DOCUMENT_PERMISSIONS2 (DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE) "
                   u"VALUES ('") +
            W(key) + u"', 0, '" + String(userID) + u"', " + W(std::to_string(access)) + u")");
    }

    // The program's settings, its resource language among them, stay the test's own:
    // test programs run side by side, and one that reads another's German fails.
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmarnetsrv"};
    std::filesystem::path store = folder.Path("store.db");
    std::filesystem::path definitions = folder.Path("defs.xml");
    Holdwell::CoPtr<Tablora::DBConnection> database;

private:
    String m_ConnString;
};

} // namespace KelmarNetSrvTest
