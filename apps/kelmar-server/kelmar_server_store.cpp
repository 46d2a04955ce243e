#include "kelmar_server_store.h"

#include <kelmardb_localdatabase.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarUserBackend_UserServiceImpl.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Lexmoor_ConnectionString.h>
#include <Tablora_Command.h>
#include <Tablora_Connection.h>
#include <Tablora_ConnectionPool.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <ZEPT_Value.h>
#include <vosk_EventSource.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Transactions.h>

#include <platform/codepage.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <system_error>

namespace KelmarServer {
namespace {

using String = Textura::StringT<char16_t>;

String Wide(const std::string& text)
{
    const std::u16string wide = platform::FromUtf8(text);
    return String(wide.c_str());
}

bool Exists(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0;
}

[[noreturn]] void CannotOpen(const std::string& what)
{
    throw StartError(ecCannotOpenStore, "cannot open the store: " + what);
}

// One statement with its values bound by position.
void Run(const Holdwell::CoPtr<Tablora::DBConnection>& connection, const char16_t* text,
         std::initializer_list<std::pair<const char16_t*, String>> values)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(String(text));
    for (const auto& [name, value] : values)
        command->GetParams_()->CreateParam_(Textura::LightStringT<char16_t>(name), ZEPT::VariantValue(value));
    command->Execute();
}

// The caller of the founding save: nobody yet, in a session of the program's own.
class FoundingClient : public Holdwell::UnknownImplBase, public KelmarUser::IClientAgent
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    bool IsClientAdmin() const override { return false; }
    KelmarUser::StringW GetClientSessionID() const override
    {
        return KelmarUser::StringW(u"kelmar-server-setup");
    }
    KelmarUser::UserID GetClientUserID() const override { return KelmarUser::UserID(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Every thread gets the one connection of the founding.
class FoundingConnection : public Holdwell::UnknownImplBase, public Tablora::IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    Holdwell::CoPtr<Tablora::IConnection> connection;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override { return connection; }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// What the SQL user store asks its environment for: the client, the connection and
// an event source.
class FoundingEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    explicit FoundingEnvironment(const Holdwell::CoPtr<Tablora::IConnection>& connection)
        : m_pClient(new Holdwell::UnknownImplT<FoundingClient>),
          m_pConnection(new Holdwell::UnknownImplT<FoundingConnection>),
          m_pEvents(vosk::CreateEventSource(nullptr))
    {
        m_pConnection->connection = connection;
    }
    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        if (IsEqualGUID(iid, uuidT<KelmarUser::IClientAgent>::uuid()))
            return m_pClient->QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<Tablora::IConnectionProvider>::uuid()))
            return m_pConnection->QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
            return m_pEvents->QueryInterface(iid, service);
        return E_NOINTERFACE;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<FoundingClient> m_pClient;
    Holdwell::CoPtr<FoundingConnection> m_pConnection;
    Holdwell::CoPtr<IUnknown> m_pEvents;
};

// The administrator and the group ADMINISTRATOR, made through the SQL user store as
// the founding save of a store without users, on a connection of its own; then the
// key ranges of the settings documents of the server's working store.
void AddAdministrator(const String& connectionString, const Options& options, const std::string& password)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(connectionString);
    {
        const Holdwell::CoPtr<FoundingEnvironment> environment(
            new Holdwell::UnknownImplT<FoundingEnvironment>(
                Holdwell::CoPtr<Tablora::IConnection>(connection)));
        const Holdwell::CoPtr<KelmarUser::IUserService> users = KelmarUser::CreateUserService(
            environment.Get(), KelmarUserBackend::Create_UserServiceImpl(environment.Get()));
        const Holdwell::CoPtr<vosk::ISupportTransactions> transaction(users);
        transaction->BeginTransaction();
        const Holdwell::CoPtr<KelmarUser::IGroup> group =
            users->CreateGroup(KelmarUser::StringW(u"ADMINISTRATOR"), KelmarUser::StringW(u"Administrators"));
        group->AddUser(users->CreateUser(Wide(options.adminUser), KelmarUser::StringW(u"Administrator"),
                                         Wide(password)));
        transaction->CommitTransaction();
    }
    {
        Tablora::Transaction transaction(*connection, true);
        for (const auto& [type, low, high] :
             {std::tuple{u"RootProp", u"RootProp00000001", u"RootProp00099999"},
              std::tuple{u"PropSet", u"PropSet 00000001", u"PropSet 00099999"}})
            Run(connection,
                u"INSERT INTO {KEY_RANGES} (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) "
                u"VALUES (?, ?, ?, ?, ' ', 1, ' ')",
                {{u"USERID", String(u"Common")},
                 {u"BLOCKTYPE", String(type)},
                 {u"MINKEY", String(low)},
                 {u"MAXKEY", String(high)}});
        transaction.Commit();
    }
    connection->Close();
}

// The installation's stylesheet that turns the definitions into the store's schema.
std::string Stylesheet(const char* name)
{
    const std::string path = InstallationDataFolder() + "/stylesheets/" + name;
    if (!Exists(path))
        CannotOpen("the installation's stylesheet '" + path + "' does not exist");
    return path;
}

String Schema(const Options& options, const char* stylesheet)
{
    try {
        const String xml = KelmarDB_MSAccessHelpers::GenerateXMLSchema(
            Wide(options.definitions), KelmarDoc::CreateStorageDefinitionSet(), String(u""));
        return KelmarDB_MSAccessHelpers::GenerateSQLSchema(xml, Wide(Stylesheet(stylesheet)));
    } catch (const std::exception& error) {
        CannotOpen("the definition file '" + options.definitions + "': " + ErrorText(error));
    }
}

} // namespace

void CheckDefinitionFile(const Options& options)
{
    const std::string& file = options.definitions;
    if (!Exists(file))
        CannotOpen("the definition file '" + file + "' does not exist");
    int documentTypes = 0;
    try {
        // Read as the server reads it at its start.
        const KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(true);
        definitions->SetLanguage(LCID_KELMAR_DEFAULT);
        definitions->ReadFromURL(Wide(file));
        documentTypes = definitions->GetDocumentDefCount();
    } catch (const std::exception& error) {
        CannotOpen("the definition file '" + file + "': " + ErrorText(error));
    }
    // Well-formed XML of another kind reads as an empty set.
    if (documentTypes == 0)
        CannotOpen("the definition file '" + file + "' defines no document type");
}

std::string ErrorText(const std::exception& error)
{
    std::string text;
    for (const char* p = error.what(); p && *p; ++p) {
        if (*p == '\r')
            continue;
        if (*p == '\n') {
            if (!text.empty() && text.back() != ' ')
                text += ' ';
            continue;
        }
        // The system's narrow texts are in the ANSI code page.
        const unsigned char c = static_cast<unsigned char>(*p);
        text += c < 0x80 ? std::string(1, *p) : platform::ToUtf8(std::u16string(1, platform::AnsiToWide(c)));
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return MaskPasswords(text);
}

std::optional<std::string> ReadAdminPassword(const Options& options)
{
    if (!options.adminPasswordFile.empty()) {
        const std::string& file = options.adminPasswordFile;
        struct stat info
        {};
        if (::stat(file.c_str(), &info) != 0)
            throw StartError(ecBadArguments, "cannot read the password file '" + file + "'");
        if (info.st_mode & (S_IRWXG | S_IRWXO))
            throw StartError(ecBadArguments,
                             "the password file '" + file + "' may be readable by others; make it mode 0600");
        std::ifstream in(file);
        std::string line;
        if (!in || !std::getline(in, line) || line.empty())
            throw StartError(ecBadArguments, "the password file '" + file + "' holds no password");
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    if (const char* password = std::getenv("KELMAR_ADMIN_PASSWORD"); password && *password)
        return std::string(password);
    return std::nullopt;
}

Textura::StringT<char16_t> StoreConnectionString(const Options& options)
{
    if (options.storeKind == skSQLite)
        return KelmarDB_MSAccessHelpers::GenerateConnectionString(Wide(options.adminUser),
                                                                  Wide(options.store));
    return Wide(options.store);
}

bool StoreExists(const Options& options)
{
    if (options.storeKind == skSQLite)
        return Exists(options.store);
    try {
        const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
        connection->Open(StoreConnectionString(options));
        const bool exists = connection->GetTableDefs()->TableExists(String(u"USERS"));
        connection->Close();
        return exists;
    } catch (const StartError&) {
        throw;
    } catch (const std::exception& error) {
        CannotOpen(ErrorText(error));
    }
}

void CreateStore(const Options& options, const std::string& password)
{
    namespace Local = KelmarDB_MSAccessHelpers;
    if (options.storeKind == skSQLite) {
        const String script = Schema(options, "sqlite.xsl");
        const std::string building = options.store + ".new";
        std::remove(building.c_str());
        try {
            Local::CreateEmptyDatabase(Wide(building), String(u"system.mdw"), Wide(options.adminUser));
            const String connection =
                Local::GenerateConnectionString(Wide(options.adminUser), Wide(building));
            Local::UploadSqlSchema(connection, script);
            AddAdministrator(connection, options, password);
        } catch (const std::exception& error) {
            std::remove(building.c_str());
            CannotOpen("'" + options.store + "': " + ErrorText(error));
        }
        if (std::rename(building.c_str(), options.store.c_str()) != 0) {
            std::remove(building.c_str());
            CannotOpen("cannot move the new store to '" + options.store + "'");
        }
        return;
    }
    const String script = Schema(options, "postgresql.xsl");
    try {
        Local::UploadSqlSchema(StoreConnectionString(options), script);
        AddAdministrator(StoreConnectionString(options), options, password);
    } catch (const std::exception& error) {
        CannotOpen(ErrorText(error));
    }
}

std::string InstallationDataFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path().parent_path() / "share" / "kelmar").string();
}

bool ProvideDefinitions(const Options& options)
{
    if (options.definitionsGiven || Exists(options.definitions))
        return false;
    const std::string installed = InstallationDataFolder() + "/definitions/archive.xml";
    const std::string building = options.definitions + ".new";
    std::error_code error;
    std::filesystem::copy_file(installed, building, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::rename(building, options.definitions, error);
    if (error) {
        std::filesystem::remove(building);
        CannotOpen("the installation's definition file '" + installed + "' cannot be copied to '" +
                   options.definitions + "': " + error.message());
    }
    return true;
}

std::string RegisterDefaultIndex(KelmarNetSrv::Server& server, const Options& options)
{
    vosk::IteratorT_<Holdwell::AutoPtrC<KelmarDef::IndexDef>> indexDefs =
        server.GetDefinitionSet()->GetIndexDefsIterator();
    if (indexDefs.AtEnd())
        return std::string();
    const String id = (*indexDefs)->GetID();
    const std::string folder = options.dataFolder + "/indexes";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw StartError(ecBadDataFolder, "data folder '" + options.dataFolder + "' is not writable");
    const std::string name =
        platform::ToUtf8(std::u16string(id.c_str(), static_cast<std::size_t>(id.Length())));
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = server.GetSession()->GetServices();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    services->GetService<KelmarNetSrv::IServerIndexService>()->SyncRemoteIndexDefinition(
        Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
            KelmarIdx::RemoteIndexProxy::Create(id, id, String(), true)),
        Wide(folder + "/" + name + ".kix"));
    // The server started its indexer only for the live indexes it had then: none.
    services->GetService<KelmarNetSrv::IIndexerThreadService>()->RestartIndexerThread();
    return name;
}

KelmarDoc::ConnectionDef ServerConnectionDef(const Options& options)
{
    KelmarDoc::ConnectionDef def;
    def.m_strName = u"kelmar-server";
    def.m_strDefinitionSetFileName = Wide(options.definitions);
    def.m_ConnString = Lexmoor::ConnectionString(StoreConnectionString(options));
    def.SetUserID(Wide(options.adminUser));
    def.m_bDataLogEnabled = options.dataLog;
    def.m_strDataLogFileName = Wide(DataLogFolder(options) + "/kelmar-server_DataLog.xml");
    return def;
}

} // namespace KelmarServer
