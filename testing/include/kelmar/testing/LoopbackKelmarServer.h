// The real document server for the tests and benchmarks of the network client:
// KelmarNetSrv's server on 127.0.0.1 (a port the system picks, or the one given) over
// an SQLite store in a temporary folder, with a small definition set of one document
// type, the server's own user "admin" (a member of ADMINISTRATOR) and the users the
// test names with their passwords. The fixture keeps a registry hive of its own, in
// which the password digest is pinned (MD5) and the resource language is English; a
// client in the same program computes its credential in that hive too.
//
// The program links KelmarNetSrv, KelmarDB and the client library KelmarNetCli, and
// defines KELMARDB_STYLESHEETS, the folder of the SQL store's stylesheets
// (libs/KelmarDB/data, by kelmar_tree_paths). The server answers every
// framework request on its response threads and counts them.
#pragma once

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_localdatabase.h>
#include <kelmardb_session.h>
#include <kelmardoc_connectiondefs.h>
#include <kelmarnetcli_credential.h>

#include <Hivemark_RegKey.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarUser_Digest.h>
#include <Lexmoor_ConnectionString.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/RawHttp.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#ifndef KELMARDB_STYLESHEETS
#error "LoopbackKelmarServer.h needs KELMARDB_STYLESHEETS, the folder of the SQL store's stylesheets"
#endif

namespace KelmarTest {

class LoopbackKelmarServer
{
public:
    using String = Textura::StringT<char16_t>;

    struct User
    {
        std::string id;
        std::string name;
        std::string password;
    };

    // The store and the server, not started. Users: "kim" (password "secret") unless
    // the test names others; the definition file's text the small set of one type
    // unless the test gives its own.
    // With a store connection text (a PostgreSQL database of the test's own, say) the
    // store is that database, its schema made by the dialect's stylesheet, instead of
    // the SQLite file.
    explicit LoopbackKelmarServer(std::vector<User> users = {{"U-KIM", "kim", "secret"}},
                                  bool allowMultipleLogons = false, const char* definitions = kDefinitions,
                                  const std::string& storeConnection = std::string())
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        PinDigest();
        WriteFile(m_Definitions, definitions);
        namespace Local = KelmarDB_MSAccessHelpers;
        const bool sqlite = storeConnection.empty();
        if (sqlite) {
            Local::CreateEmptyDatabase(Wide(m_Store.string()), u"system.mdw", u"admin");
            m_ConnString = Local::GenerateConnectionString(u"admin", Wide(m_Store.string()));
        } else {
            m_ConnString = Wide(storeConnection);
        }
        const String schema = Local::GenerateXMLSchema(Wide(m_Definitions.string()),
                                                       KelmarDoc::CreateStorageDefinitionSet(), u"");
        Local::UploadSqlSchema(m_ConnString, Local::GenerateSQLSchema(
                                                 schema, Wide(KelmarTest::TreePath(KELMARDB_STYLESHEETS) +
                                                              (sqlite ? "/sqlite.xsl" : "/postgresql.xsl"))));
        m_pDatabase = Tablora::DBConnection::Create(false);
        m_pDatabase->Open(m_ConnString);
        for (const char* row : kRows)
            Execute(row);
        for (const User& user : users)
            AddUser(user);

        m_pServer =
            Holdwell::CoPtr<CountingServer>(new Holdwell::UnknownImplT<CountingServer>(allowMultipleLogons));
        m_pServer->SetSession(m_pServer->CreateSession());
        m_pServer->SetBindAddress("127.0.0.1");
    }
    ~LoopbackKelmarServer()
    {
        Stop();
        m_pServer = nullptr;
        m_pDatabase->Close();
    }
    LoopbackKelmarServer(const LoopbackKelmarServer&) = delete;
    LoopbackKelmarServer& operator=(const LoopbackKelmarServer&) = delete;

    // Listens on `port` (0: one the system picks; after a stop, Port() starts it again
    // on the same one).
    void Start(int port = 0)
    {
        KelmarDoc::ConnectionDef def;
        def.m_strName = u"loopback";
        def.m_strDefinitionSetFileName = Wide(m_Definitions.string());
        def.m_ConnString = Lexmoor::ConnectionString(m_ConnString);
        def.SetUserID(u"admin");
        if (!m_DataLog.empty()) {
            def.m_bDataLogEnabled = true;
            def.m_strDataLogFileName = Wide(m_DataLog.string());
        }
        m_pServer->Start(port, def);
        m_nPort = m_pServer->_GetPortNumber();
    }
    void Stop() { m_pServer->Stop(); }
    // The server journals what it stores into the data log "logs/server.xml" of its
    // folder from its next start on.
    void EnableDataLog()
    {
        std::filesystem::create_directories(m_Folder.Path("logs"));
        m_DataLog = m_Folder.Path("logs") / "server.xml";
    }
    // A folder of the fixture's own, removed with it.
    std::filesystem::path FolderPath(const std::string& name) const { return m_Folder.Path(name); }

    KelmarNetSrv::Server& Server() const { return *m_pServer.Get(); }
    // The store's own connection text and the definition file, for a two-tier session
    // of the test's own on the same store.
    const String& StoreConnectionString() const { return m_ConnString; }
    const std::filesystem::path& DefinitionFile() const { return m_Definitions; }
    // The definitions of that file, read anew.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> ReadDefinitions() const
    {
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromURL(Wide(m_Definitions.string()), set);
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
    }
    // A two-tier session of `user` on the store, over `definitions`, logged on.
    Holdwell::AutoPtr<KelmarDoc::Session>
    StoreSession(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions, const char16_t* user,
                 const char16_t* password) const
    {
        const Holdwell::AutoPtr<KelmarDoc::Session> session = KelmarDB::DBSession::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef def;
        def.m_strName = u"store";
        def.m_ConnString = Lexmoor::ConnectionString(m_ConnString);
        def.SetUserID(user);
        def.SetPassword(password);
        def.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(def);
        return session;
    }
    // The definition file's text of the one type, for a test that names its store.
    static const char* DefaultDefinitions() { return kDefinitions; }
    // The last port the server listened on.
    int Port() const { return m_nPort; }
    std::u16string Url() const
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(m_nPort);
        return std::u16string(url.begin(), url.end());
    }
    // The framework requests the server has read (logons included).
    int RequestCount() const { return m_pServer->requests.load(); }

    // The logon's "Password" as a client passes it: the coder's Base64 text, with its
    // header, of the digest of user name and password.
    static std::string Credential(const std::string& user, const std::string& password)
    {
        const String credential = KelmarNetCli::CreateLogonCredential(Wide(user), Wide(password));
        return std::string(credential.c_str(), credential.c_str() + credential.Length());
    }
    // "Host=<url>;User ID=<user>;Password=<credential>" and `more`.
    Lexmoor::ConnectionString ConnectionString(const std::string& user, const std::string& password,
                                               const std::string& more = "") const
    {
        const std::u16string url = Url();
        return Lexmoor::ConnectionString(
            String(u"Host=") + String(url.c_str()) +
            Wide(";User ID=" + user + ";Password=" + Credential(user, password) + more));
    }

    // A request of `type` without body sent straight to the server with the session id.
    RawHttp::Answer Send(const std::string& type, const std::string& sessionID) const
    {
        RawHttp::Headers headers = RawHttp::Framework();
        headers.emplace_back("X-Kelmar-Session-ID", sessionID);
        const std::string version = ServerVersion();
        if (!version.empty())
            headers.emplace_back("X-ClientVersion", version);
        return RawHttp::Post(m_nPort, "", headers, RawHttp::Envelope(type));
    }
    // The version the server answers with (the program's own).
    std::string ServerVersion() const
    {
        const Textura::StringT<char> version = m_pServer->GetProductVersion_();
        return std::string(version.c_str() ? version.c_str() : "",
                           static_cast<std::size_t>(version.Length()));
    }
    // The user ids of the clients' "USERSESSIONS" rows (the server's own left out).
    std::vector<std::string> ClientRows() const
    {
        std::vector<std::string> rows;
        const Holdwell::CoPtr<Tablora::IRecordset> set = m_pDatabase->OpenRecordset(
            String(u"SELECT USERID FROM USERSESSIONS WHERE USERID <> 'U-ADMIN' ORDER BY ID"), adOpenStatic,
            adLockReadOnly, adUseClient);
        for (; !set->GetEOF(); set->MoveNext())
            rows.push_back(Narrow(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
        return rows;
    }
    // A statement run on the store's own connection.
    void Execute(const std::string& command) { m_pDatabase->ExecuteCommand(Wide(command)); }
    // The rows of a query on that connection, their columns joined by "|".
    std::vector<std::string> Rows(const std::string& select) const
    {
        std::vector<std::string> rows;
        const Holdwell::CoPtr<Tablora::IRecordset> set =
            m_pDatabase->OpenRecordset(Wide(select), adOpenStatic, adLockReadOnly, adUseClient);
        for (; !set->GetEOF(); set->MoveNext()) {
            const Tablora::FieldsC fields(set->GetFields());
            std::string row;
            for (int i = 0; i < fields->GetCount(); ++i)
                row += (i ? "|" : "") + Narrow(Tablora::GetStringValue(fields, i));
            rows.push_back(row);
        }
        return rows;
    }
    void AddUser(const User& user)
    {
        const String digest = KelmarUser::EncryptUserNamePassword(Wide(user.name), Wide(user.password));
        Execute("INSERT INTO USERS (ID, NAME, DESCR, PASSWD) VALUES ('" + user.id + "', '" + user.name +
                "', '" + user.name + "', '" + Narrow(digest) + "')");
    }

private:
    // Counts the framework requests it reads.
    class CountingServer : public KelmarNetSrv::Server
    {
    public:
        using KelmarNetSrv::Server::Server;
        Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader>
        CreateXMLRequestReader(const Wirely::HttpRequest& request) override
        {
            requests.fetch_add(1);
            return KelmarNetSrv::Server::CreateXMLRequestReader(request);
        }
        std::atomic<int> requests{0};
    };

    static constexpr const char* kDefinitions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
        "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
        "  <kx:Segments>\n"
        "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
        "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
        "    </kx:Segment>\n"
        "  </kx:Segments>\n"
        "  <kx:DocumentDefs>\n"
        "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
        "Segment=\"DOC\"/></kx:DocumentDef>\n"
        "  </kx:DocumentDefs>\n"
        "</kx:DefinitionSet>\n";
    // The server's own user and the key ranges of the settings documents of its
    // working store.
    static constexpr const char* kRows[] = {
        "INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-ADMIN', 'admin', 'Administrator')",
        "INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('G-ADMIN', 'ADMINISTRATOR', 'Administrators')",
        "INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-ADMIN', 'G-ADMIN')",
        "INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
        "('Common', 'RootProp', 'RootProp00000001', 'RootProp00099999', ' ', 1, ' ')",
        "INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) VALUES "
        "('Common', 'PropSet', 'PropSet 00000001', 'PropSet 00099999', ' ', 1, ' ')",
    };

    static String Wide(const std::string& text)
    {
        return String(std::u16string(text.begin(), text.end()).c_str());
    }
    static std::string Narrow(const String& text)
    {
        std::string out;
        for (int i = 0; i < text.Length(); ++i)
            out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        return out;
    }
    static void PinDigest()
    {
        Hivemark::RegKey key(true);
        key.Create(platform::HKEY_CURRENT_USER, String(u"SOFTWARE\\Orvane\\libs\\KelmarUser"),
                   Hivemark::kKeyReadWrite);
        key.SetValue(String(u"EncryptionMethod"), String(u"MD5"));
    }

    // Declared in the order of making: the hive first, the server last.
    platform::TemporaryRegistry m_Registry;
    TemporaryFolder m_Folder{"kelmar-loopback"};
    std::filesystem::path m_Store = m_Folder.Path("store.db");
    std::filesystem::path m_Definitions = m_Folder.Path("defs.xml");
    std::filesystem::path m_DataLog;
    String m_ConnString;
    Holdwell::CoPtr<Tablora::DBConnection> m_pDatabase;
    Holdwell::CoPtr<CountingServer> m_pServer;
    int m_nPort = -1;
};

} // namespace KelmarTest
