// Connection definitions: how a session reaches its store, and the registry store
// that keeps named definitions below a key of the owner's choice.
//
// Registry layout below the configuration key (text values REG_SZ, flags and the
// port REG_DWORD):
//
//   | path                           | values                                          |
//   |--------------------------------|-------------------------------------------------|
//   | (configuration key)            | "DefaultConnection" (formerly "ActiveConnection"),|
//   |                                | "ShowSelectionDialog"                           |
//   | Connections                    | "0", "1", ... the ordered connection names      |
//   | Connections\<name>             | "DefinitionSetFileName", "ConnString" (never a  |
//   |                                | password), "UserID", "DBOwner", "DBSchema",     |
//   |                                | "ProxyServer", "ProxyPort", "AuthenticationMethod"|
//   |                                | (read only), "DataLogEnabled", "DataLogFileName",|
//   |                                | "DataLogTimeStamp", "IgnoreKeySuffixes",        |
//   |                                | "SavedDirtyDocumentsPath"                       |
//   | Connections\<name>\SessionParams | one value per session parameter               |
//   | Connections\<name>\Options     | options other parts of the program write        |
//
// The older single-connection layout that ImportLegacySettings reads lies below a
// second key: "Database" ("ConnString", "DBOwner", "DBSchema", the flags
// "EnableSessionLogging" and "LogFileTimeStamp", the sub-key "SessionParameters"),
// "DefinitionSet" ("URL") and the obsolete "PropertyDefinitionSet".
#pragma once

#include <Chronel_DateTime.h>
#include <Hivemark_RegKey.h>
#include <Holdwell_DPtr.h>
#include <Lexmoor_ConnectionString.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_OrderedMaps.h>

namespace KelmarDoc {

// A document-server connection (three-tier) has the key "Host", compared exactly.
bool Is3Tier(const Lexmoor::ConnectionString& connString);

// A plain value. Copies leave out the cached options: a copy starts without any, an
// assignment keeps the target's, Swap and Empty do not touch them.
class ConnectionDef
{
public:
    using String = Textura::StringT<char16_t>;
    using SessionParams = vosk::OrderedMapT<String, String>;

    ConnectionDef();
    ConnectionDef(const ConnectionDef& other);
    ~ConnectionDef();
    ConnectionDef& operator=(const ConnectionDef& other);
    void Swap(ConnectionDef& other);
    void Empty();

    // Every field but the ignore-key-suffixes flag and the cached options; texts
    // exactly, the connection strings with their own equality.
    bool Equal(const ConnectionDef& other) const;
    // The same pairs in the same order, compared exactly.
    bool Equal(SessionParams a, SessionParams b) const;

    // Takes user id ("User ID") and password from a changed string; the password key
    // is "Password", else ODBC's "PWD", each in any letter case.
    void SetConnString(const Lexmoor::ConnectionString& connString);
    // Store a string that holds no password (and no user id): the fields stay.
    void SetConnStringNoPassword(const Lexmoor::ConnectionString& connString);
    void SetConnStringNoUserIDPassword(const Lexmoor::ConnectionString& connString);
    // Without the key "Password" (and "User ID").
    Lexmoor::ConnectionString GetConnStringNoPassword() const;
    Lexmoor::ConnectionString GetConnStringNoUserIDPassword() const;
    bool GetIs3Tier() const { return Is3Tier(m_ConnString); }

    const String& GetUserID() const { return m_strUserID; }
    void SetUserID(const String& userID) { m_strUserID = userID; }
    const String& GetPassword() const { return m_strPassword; }
    void SetPassword(const String& password) { m_strPassword = password; }
    // The login name of the operating system's user, trimmed and in upper case.
    void SetOSUserID();

    const String& GetProxyServer() const { return m_strProxyServer; }
    // Trimmed of spaces at both ends.
    void SetProxyServer(const String& server);
    int GetProxyPort() const { return m_nProxyPort; }
    void SetProxyPort(int port) { m_nProxyPort = port; }

    // The set name, else the default name.
    String GetDataLogFileName() const;
    // Setting the default name empties the field, so that the name follows later
    // renamings of the connection.
    void SetDataLogFileName(const String& name);
    // The connection name with every character that a file name cannot hold, every
    // space, ".", "," and parenthesis as "_", then "_DataLog" and ".xml"; runs of "_"
    // become one.
    String GetDefaultDataLogFileName() const;
    // The data-log name with the time stamp, in the default log folder when it has
    // no folder of its own.
    String GetEffectiveDataLogFileName() const;
    // Empty: the folder of the running program.
    void SetDefaultLogDirName(const String& dir);

    // Copies the values of "Connections\<name>\Options" below the key, when it exists.
    void CacheConnectionOptions(Hivemark::HKEY parentKey);
    // Writes the copy to "Connections\<name>\Options" below the key.
    void RestoreCachedOptions(Hivemark::HKEY parentKey) const;

    String m_strName;
    String m_strDefinitionSetFileName;
    Lexmoor::ConnectionString m_ConnString;
    String m_strAuthenticationMethod; // "WindowsLogon": the user id is the system's user
    bool m_bDefault = false;
    String m_strDBOwner;           // two-tier
    String m_strDBSchema;          // two-tier
    SessionParams m_SessionParams; // two-tier
    bool m_bDataLogEnabled = false;
    String m_strDataLogFileName; // empty: the default name
    String m_strDefaultLogDirName;
    Chronel::DateTime m_DataLogTimeStamp;
    String m_strSavedDirtyDocumentsPath;
    bool m_bIgnoreKeySuffixes = false;
    Hivemark::CachedKey m_CachedOptions;
    String m_strUserID;
    String m_strPassword;    // never written to the registry
    String m_strProxyServer; // three-tier
    int m_nProxyPort = 0;    // three-tier
};

class RegConnectionConfigImpl;
struct Delete_RegConnectionConfigImpl
{
    static void Delete(RegConnectionConfigImpl* p);
};

// Named connection definitions, the default connection and the start-up flag below
// a configuration key, which stays open for the object's life.
class RegConnectionConfig
{
public:
    using String = Textura::StringT<char16_t>;
    using Names = vosk::ArrayT<String>;

    enum ConnectionTypeEnum
    {
        ct2TierOnly = 0,
        ct3TierOnly = 1,
        ctAll = 2,
    };

    // Opens the configuration key below the parent, creating it when missing.
    RegConnectionConfig(Hivemark::HKEY parentKey, const Textura::LightStringT<char16_t>& keyPath);
    ~RegConnectionConfig();
    RegConnectionConfig(const RegConnectionConfig&) = delete;
    RegConnectionConfig& operator=(const RegConnectionConfig&) = delete;

    // ctAll: the ordered list; the other types: the stored connections of that kind,
    // in the registry's order of sub-keys.
    void GetConnectionNames(Names& names, ConnectionTypeEnum type) const;
    // Replaces the ordered list (numbered values beyond the new list are deleted).
    void SetConnectionNames(const Names& names) const;

    // Moves an older "ActiveConnection" to "DefaultConnection" when it is read.
    String GetDefaultConnectionName() const;
    void SetDefaultConnectionName(const String& name) const;
    void RemoveDefaultConnection();

    // The connection chosen for this run (not stored), else the default one.
    String GetSelectedConnectionName() const;
    void SetSelectedConnectionName(const String& name) { m_strSelectedConnectionName = name; }

    bool GetShowSelectionDialog() const;
    void SetShowSelectionDialog(bool show);

    // False, with `def` emptied, for a missing connection or one without
    // "ConnString". The caller's cached options stay in `def`.
    bool LoadConnectionDef(const Textura::LightStringT<char16_t>& name, ConnectionDef& def) const;
    // Writes the definition (never its password). A name that is empty or holds "\"
    // is refused unless a connection of that name is already stored.
    void StoreConnectionDef(const ConnectionDef& def) const;

    // A name from the connection string that no stored connection has yet: the host,
    // the data source (a file's name alone for Jet and SQLite), else the string
    // without credentials; "\" becomes "_"; " (1)", " (2)" ... when taken.
    String GenerateUniqueConnectionName(const Lexmoor::ConnectionString& connString) const;

    void CacheConnectionOptions(ConnectionDef& def);
    void RemoveAllConnections();
    // Moves the settings of the older single-connection layout below `legacyKey`
    // into this store.
    void ImportLegacySettings(Hivemark::HKEY legacyKey);

private:
    Holdwell::DPtr<RegConnectionConfigImpl, Delete_RegConnectionConfigImpl> m_pKey;
    String m_strSelectedConnectionName;
};

} // namespace KelmarDoc
