#include "kelmar_server_store.h"

#include <kelmardb_localdatabase.h>
#include <kelmardoc_session.h>

#include <KelmarUser_Digest.h>
#include <Lexmoor_ConnectionString.h>
#include <Tablora_Command.h>
#include <Tablora_Connection.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <ZEPT_Value.h>

#include <platform/codepage.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>

#ifndef KELMARDB_STYLESHEETS
#error "kelmar_server_store.cpp needs KELMARDB_STYLESHEETS, the folder of the SQL store's stylesheets"
#endif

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

// The administrator, its group and the key ranges of the settings documents of the
// server's working store, in one transaction.
void AddAdministrator(const String& connectionString, const Options& options, const std::string& password)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(connectionString);
    {
        Tablora::Transaction transaction(*connection, true);
        std::string id = "U-";
        for (char c : options.adminUser)
            id += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        const String name = Wide(options.adminUser);
        const String digest = KelmarUser::EncryptUserNamePassword(name, Wide(password));
        Run(connection, u"INSERT INTO {USERS} (ID, NAME, DESCR, PASSWD) VALUES (?, ?, ?, ?)",
            {{u"ID", Wide(id)}, {u"NAME", name}, {u"DESCR", String(u"Administrator")}, {u"PASSWD", digest}});
        Run(connection, u"INSERT INTO {GROUPS} (ID, NAME, DESCR) VALUES (?, ?, ?)",
            {{u"ID", String(u"G-ADMIN")},
             {u"NAME", String(u"ADMINISTRATOR")},
             {u"DESCR", String(u"Administrators")}});
        Run(connection, u"INSERT INTO {USERS_GROUPS} (USERID, GROUPID) VALUES (?, ?)",
            {{u"USERID", Wide(id)}, {u"GROUPID", String(u"G-ADMIN")}});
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

String Schema(const Options& options, const char* stylesheet)
{
    if (!Exists(options.definitions))
        CannotOpen("the definition file '" + options.definitions + "' does not exist");
    try {
        const String xml = KelmarDB_MSAccessHelpers::GenerateXMLSchema(
            Wide(options.definitions), KelmarDoc::CreateStorageDefinitionSet(), String(u""));
        return KelmarDB_MSAccessHelpers::GenerateSQLSchema(
            xml, Wide(std::string(KELMARDB_STYLESHEETS) + "/" + stylesheet));
    } catch (const std::exception& error) {
        CannotOpen("the definition file '" + options.definitions + "': " + ErrorText(error));
    }
}

} // namespace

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

KelmarDoc::ConnectionDef ServerConnectionDef(const Options& options)
{
    KelmarDoc::ConnectionDef def;
    def.m_strName = u"kelmar-server";
    def.m_strDefinitionSetFileName = Wide(options.definitions);
    def.m_ConnString = Lexmoor::ConnectionString(StoreConnectionString(options));
    def.SetUserID(Wide(options.adminUser));
    return def;
}

} // namespace KelmarServer
