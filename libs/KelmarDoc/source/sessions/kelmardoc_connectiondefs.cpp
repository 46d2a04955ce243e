#include "kelmardoc_connectiondefs.h"

#include <Faulter_Errors.h>
#include <Hivemark_RegIterators.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Pathwise_TimeStamp.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_Resources.h>
#include <zunt_Match.h>

#include <platform/chartype.h>
#include <platform/registry.h>
#include <platform/resources.h>
#include <platform/user.h>

#include <utility>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using Hivemark::RegKey;

enum : unsigned
{
    IDS_ERR_INVALID_CONNECTION_NAME = 1901,
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_INVALID_CONNECTION_NAME,
     u"Der Verbindungsname %s kann nicht gespeichert werden: er ist leer oder enthält einen umgekehrten "
     u"Schrägstrich (\\).",
     u"The connection name %s cannot be stored: it is empty or holds a backslash (\\)."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr platform::REGSAM kKeyRead = platform::KEY_READ;
constexpr platform::REGSAM kKeyReadWrite = Hivemark::kKeyReadWrite;

const char16_t kConnections[] = u"Connections";

// Texts of the registry and of the definition compare exactly.
bool SameText(const LightString& a, const LightString& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

bool SameTextIgnoringCase(const LightString& a, const LightString& b)
{
    return platform::CompareStringOrdinal(a.c_str(), a.Length(), b.c_str(), b.Length(), true) ==
           platform::CSTR_EQUAL;
}

bool ContainsIgnoringCase(const LightString& text, const LightString& part)
{
    const std::u16string folded = platform::FoldCase(std::u16string_view(text.c_str(), text.Length()));
    const std::u16string foldedPart = platform::FoldCase(std::u16string_view(part.c_str(), part.Length()));
    return folded.find(foldedPart) != std::u16string::npos;
}

void TrimSpaces(String& text)
{
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
}

String ConnectionPath(const LightString& name)
{
    return String(kConnections) + u"\\" + name;
}

String ReadText(const RegKey& key, const char16_t* name)
{
    String value;
    key.GetValue(String(name), value, String());
    return value;
}

// The values of a sub-key that the filter takes, as session parameters; nothing
// when the sub-key does not exist.
void ReadSessionParams(const RegKey& key, const char16_t* subKey, ConnectionDef::SessionParams& params,
                       bool (*take)(const String& name, const String& value))
{
    if (!RegKey::Exists(key.HKey(), subKey))
        return;
    RegKey values(true);
    values.Open(key.HKey(), subKey, kKeyRead);
    Hivemark::TextArray names;
    values.GetValueNames(names);
    for (int i = 0; i < names.Count(); ++i) {
        const String value = ReadText(values, names[i].c_str());
        if (take(names[i], value))
            params.Set(names[i], value);
    }
}

// The keys that name a password: OLE DB's "Password" and ODBC's "PWD". Connection
// strings compare keys exactly, so every letter case is looked for.
bool IsPasswordKey(const LightString& key)
{
    return SameTextIgnoringCase(key, u"Password") || SameTextIgnoringCase(key, u"PWD");
}
bool IsUserIDKey(const LightString& key)
{
    return SameTextIgnoringCase(key, u"User ID") || SameTextIgnoringCase(key, u"UID");
}

// The string without every key the predicate names.
Lexmoor::ConnectionString Without(const Lexmoor::ConnectionString& connString,
                                  bool (*names)(const LightString&))
{
    Lexmoor::ConnectionString result;
    for (const auto& pair : connString.GetPairs()) {
        if (!names(pair.first))
            result.SetValue(pair.first, pair.second);
    }
    return result;
}

bool IsCredentialKey(const LightString& key)
{
    return IsPasswordKey(key) || IsUserIDKey(key);
}

// The value of the first key that the predicate names, in the string's order of
// preference: "Password" before "PWD".
String PasswordOf(const Lexmoor::ConnectionString& connString)
{
    for (const char16_t* wanted : {u"Password", u"PWD"}) {
        for (const auto& pair : connString.GetPairs()) {
            if (SameTextIgnoringCase(pair.first, wanted))
                return pair.second;
        }
    }
    return String();
}

bool IsFileDataSource(const Lexmoor::ConnectionString& connString)
{
    const String provider = connString.GetValueByKey(u"Provider");
    return ContainsIgnoringCase(provider, u"Microsoft.Jet") || ContainsIgnoringCase(provider, u"SQLite");
}

template <class Map>
void SwapMaps(Map& a, Map& b)
{
    Map kept(a);
    a = b;
    b = kept;
}

} // namespace

bool Is3Tier(const Lexmoor::ConnectionString& connString)
{
    return connString.ContainsKey(u"Host");
}

// ---- ConnectionDef ----------------------------------------------------------------------

ConnectionDef::ConnectionDef()
{
    SetDefaultLogDirName(String()); // the same empty folder: changes nothing
}

ConnectionDef::ConnectionDef(const ConnectionDef& other)
    : m_strName(other.m_strName), m_strDefinitionSetFileName(other.m_strDefinitionSetFileName),
      m_ConnString(other.m_ConnString), m_strAuthenticationMethod(other.m_strAuthenticationMethod),
      m_bDefault(other.m_bDefault), m_strDBOwner(other.m_strDBOwner), m_strDBSchema(other.m_strDBSchema),
      m_SessionParams(other.m_SessionParams), m_bDataLogEnabled(other.m_bDataLogEnabled),
      m_strDataLogFileName(other.m_strDataLogFileName), m_strDefaultLogDirName(other.m_strDefaultLogDirName),
      m_DataLogTimeStamp(other.m_DataLogTimeStamp),
      m_strSavedDirtyDocumentsPath(other.m_strSavedDirtyDocumentsPath),
      m_bIgnoreKeySuffixes(other.m_bIgnoreKeySuffixes), m_strUserID(other.m_strUserID),
      m_strPassword(other.m_strPassword), m_strProxyServer(other.m_strProxyServer),
      m_nProxyPort(other.m_nProxyPort)
{}

ConnectionDef::~ConnectionDef() = default;

ConnectionDef& ConnectionDef::operator=(const ConnectionDef& other)
{
    ConnectionDef copy(other);
    Swap(copy);
    return *this;
}

void ConnectionDef::Swap(ConnectionDef& other)
{
    m_strName.Swap(other.m_strName);
    m_strDefinitionSetFileName.Swap(other.m_strDefinitionSetFileName);
    SwapMaps(m_ConnString, other.m_ConnString);
    m_strAuthenticationMethod.Swap(other.m_strAuthenticationMethod);
    std::swap(m_bDefault, other.m_bDefault);
    m_strDBOwner.Swap(other.m_strDBOwner);
    m_strDBSchema.Swap(other.m_strDBSchema);
    SwapMaps(m_SessionParams, other.m_SessionParams);
    std::swap(m_bDataLogEnabled, other.m_bDataLogEnabled);
    m_strDataLogFileName.Swap(other.m_strDataLogFileName);
    m_strDefaultLogDirName.Swap(other.m_strDefaultLogDirName);
    std::swap(m_DataLogTimeStamp, other.m_DataLogTimeStamp);
    m_strSavedDirtyDocumentsPath.Swap(other.m_strSavedDirtyDocumentsPath);
    std::swap(m_bIgnoreKeySuffixes, other.m_bIgnoreKeySuffixes);
    m_strUserID.Swap(other.m_strUserID);
    m_strPassword.Swap(other.m_strPassword);
    m_strProxyServer.Swap(other.m_strProxyServer);
    std::swap(m_nProxyPort, other.m_nProxyPort);
}

void ConnectionDef::Empty()
{
    ConnectionDef fresh;
    Swap(fresh);
}

bool ConnectionDef::Equal(const ConnectionDef& other) const
{
    return SameText(m_strName, other.m_strName) &&
           SameText(m_strDefinitionSetFileName, other.m_strDefinitionSetFileName) &&
           m_ConnString == other.m_ConnString &&
           SameText(m_strAuthenticationMethod, other.m_strAuthenticationMethod) &&
           m_bDefault == other.m_bDefault && SameText(m_strDBOwner, other.m_strDBOwner) &&
           SameText(m_strDBSchema, other.m_strDBSchema) && Equal(m_SessionParams, other.m_SessionParams) &&
           m_bDataLogEnabled == other.m_bDataLogEnabled &&
           SameText(m_strDataLogFileName, other.m_strDataLogFileName) &&
           SameText(m_strDefaultLogDirName, other.m_strDefaultLogDirName) &&
           m_DataLogTimeStamp == other.m_DataLogTimeStamp &&
           SameText(m_strSavedDirtyDocumentsPath, other.m_strSavedDirtyDocumentsPath) &&
           SameText(m_strUserID, other.m_strUserID) && SameText(m_strPassword, other.m_strPassword) &&
           SameText(m_strProxyServer, other.m_strProxyServer) && m_nProxyPort == other.m_nProxyPort;
}

bool ConnectionDef::Equal(SessionParams a, SessionParams b) const
{
    if (a.GetCount() != b.GetCount())
        return false;
    auto x = a.GetFirst();
    auto y = b.GetFirst();
    for (; x.IsValid() && y.IsValid(); ++x, ++y) {
        if (!SameText(x.cref_At().first, y.cref_At().first) ||
            !SameText(x.cref_At().second, y.cref_At().second))
            return false;
    }
    return true;
}

void ConnectionDef::SetConnString(const Lexmoor::ConnectionString& connString)
{
    if (connString == m_ConnString)
        return;
    m_ConnString = connString;
    m_strUserID = connString.GetValueByKey(u"User ID");
    m_strPassword = PasswordOf(connString);
}

void ConnectionDef::SetConnStringNoPassword(const Lexmoor::ConnectionString& connString)
{
    if (connString != GetConnStringNoPassword())
        m_ConnString = connString;
}

void ConnectionDef::SetConnStringNoUserIDPassword(const Lexmoor::ConnectionString& connString)
{
    if (connString != GetConnStringNoUserIDPassword())
        m_ConnString = connString;
}

Lexmoor::ConnectionString ConnectionDef::GetConnStringNoPassword() const
{
    Lexmoor::ConnectionString result(m_ConnString);
    result.RemoveKey(u"Password");
    return result;
}

Lexmoor::ConnectionString ConnectionDef::GetConnStringNoUserIDPassword() const
{
    Lexmoor::ConnectionString result(m_ConnString);
    result.RemoveKey(u"User ID");
    result.RemoveKey(u"Password");
    return result;
}

void ConnectionDef::SetOSUserID()
{
    std::uint32_t length = 0;
    platform::GetUserNameW(nullptr, &length);
    String name;
    if (length > 0) {
        std::u16string buffer(length, u'\0');
        if (platform::GetUserNameW(buffer.data(), &length))
            name = String(buffer.c_str());
    }
    TrimSpaces(name);
    if (!name.IsEmpty())
        Textura::MakeUpper(name.str(), name.Length());
    m_strUserID = name;
}

void ConnectionDef::SetProxyServer(const String& server)
{
    m_strProxyServer = server;
    TrimSpaces(m_strProxyServer);
}

String ConnectionDef::GetDefaultDataLogFileName() const
{
    String name = m_strName;
    TrimSpaces(name);
    std::u16string text(name.c_str(), name.Length());
    for (char16_t& c : text) {
        if (Textura::IsSpace(c) ||
            std::u16string_view(u"\\/:*?\"<>|.,()").find(c) != std::u16string_view::npos)
            c = u'_';
    }
    text += u"_DataLog";
    // Runs of "_" become one, from the end of the text.
    for (std::size_t i = text.size(); i-- > 1;) {
        if (text[i] == u'_' && text[i - 1] == u'_')
            text.erase(i, 1);
    }
    return Pathwise::CombineFileNameExt(String(text.c_str(), static_cast<int>(text.size())), u"xml");
}

String ConnectionDef::GetDataLogFileName() const
{
    return m_strDataLogFileName.IsEmpty() ? GetDefaultDataLogFileName() : m_strDataLogFileName;
}

void ConnectionDef::SetDataLogFileName(const String& name)
{
    if (SameText(name, GetDataLogFileName()))
        return;
    if (SameText(name, GetDefaultDataLogFileName()))
        m_strDataLogFileName.Empty();
    else
        m_strDataLogFileName = name;
}

String ConnectionDef::GetEffectiveDataLogFileName() const
{
    const String name = Pathwise::AddTimeStampToFileName(GetDataLogFileName(), m_DataLogTimeStamp);
    if (Pathwise::GetFileDir(name).IsEmpty())
        return Pathwise::CombineDirFileName(m_strDefaultLogDirName, name);
    return name;
}

void ConnectionDef::SetDefaultLogDirName(const String& dir)
{
    if (SameText(dir, m_strDefaultLogDirName))
        return;
    if (dir.IsEmpty())
        m_strDefaultLogDirName = Pathwise::GetFileDir(Pathwise::GetModuleFileNameW(nullptr));
    else
        m_strDefaultLogDirName = dir;
}

void ConnectionDef::CacheConnectionOptions(Hivemark::HKEY parentKey)
{
    const String path = ConnectionPath(m_strName) + u"\\Options";
    if (!RegKey::Exists(parentKey, path))
        return;
    RegKey key(true);
    key.Open(parentKey, path, kKeyRead);
    key.CacheAllValues(m_CachedOptions);
}

void ConnectionDef::RestoreCachedOptions(Hivemark::HKEY parentKey) const
{
    RegKey key(true);
    key.Create(parentKey, ConnectionPath(m_strName) + u"\\Options", kKeyReadWrite);
    key.RestoreCachedValues(m_CachedOptions);
}

// ---- RegConnectionConfig ----------------------------------------------------------------

class RegConnectionConfigImpl : public Hivemark::RegKey
{
public:
    RegConnectionConfigImpl() : RegKey(true) {}
};

void Delete_RegConnectionConfigImpl::Delete(RegConnectionConfigImpl* p)
{
    delete p;
}

RegConnectionConfig::RegConnectionConfig(Hivemark::HKEY parentKey, const LightString& keyPath)
    : m_pKey(new RegConnectionConfigImpl)
{
    m_pKey->Create(parentKey, String(keyPath), kKeyReadWrite);
}

RegConnectionConfig::~RegConnectionConfig() = default;

void RegConnectionConfig::GetConnectionNames(Names& names, ConnectionTypeEnum type) const
{
    names.RemoveAll();
    if (!RegKey::Exists(m_pKey->HKey(), kConnections))
        return;
    RegKey connections(true);
    connections.Open(m_pKey->HKey(), kConnections, kKeyRead);
    if (type == ctAll) {
        connections.GetOrderedValues(names);
        return;
    }
    for (Hivemark::RegKeyIterator it(connections); it.OK();) {
        const String name = it.Get();
        RegKey connection(true);
        connection.Open(connections.HKey(), name, kKeyRead);
        const bool threeTier = Is3Tier(Lexmoor::ConnectionString(ReadText(connection, u"ConnString")));
        if (threeTier == (type == ct3TierOnly))
            names.Add(name);
    }
}

void RegConnectionConfig::SetConnectionNames(const Names& names) const
{
    RegKey connections(true);
    connections.Create(m_pKey->HKey(), kConnections, kKeyReadWrite);
    connections.SetOrderedValues(names);
    // A shorter list would otherwise read back with the old tail.
    for (int n = names.Count();; ++n) {
        const String number = String().FromInt(n);
        if (!connections.ValueExists(number))
            break;
        connections.DeleteValue(number);
    }
}

RegConnectionConfig::String RegConnectionConfig::GetDefaultConnectionName() const
{
    if (m_pKey->ValueExists(u"ActiveConnection")) {
        const String name = ReadText(*m_pKey, u"ActiveConnection");
        m_pKey->SetValue(u"DefaultConnection", name);
        m_pKey->DeleteValue(u"ActiveConnection");
        return name;
    }
    return ReadText(*m_pKey, u"DefaultConnection");
}

void RegConnectionConfig::SetDefaultConnectionName(const String& name) const
{
    m_pKey->SetValue(u"DefaultConnection", name);
}

void RegConnectionConfig::RemoveDefaultConnection()
{
    m_pKey->DeleteValue(u"DefaultConnection");
}

RegConnectionConfig::String RegConnectionConfig::GetSelectedConnectionName() const
{
    return m_strSelectedConnectionName.IsEmpty() ? GetDefaultConnectionName() : m_strSelectedConnectionName;
}

bool RegConnectionConfig::GetShowSelectionDialog() const
{
    bool show = false;
    m_pKey->GetValue(u"ShowSelectionDialog", show, false);
    return show;
}

void RegConnectionConfig::SetShowSelectionDialog(bool show)
{
    m_pKey->SetValue(u"ShowSelectionDialog", show ? 1u : 0u);
}

bool RegConnectionConfig::LoadConnectionDef(const LightString& name, ConnectionDef& def) const
{
    def.Empty();
    const String path = ConnectionPath(name);
    if (!RegKey::Exists(m_pKey->HKey(), path))
        return false;
    RegKey key(true);
    key.Open(m_pKey->HKey(), path, kKeyRead);
    if (!key.ValueExists(u"ConnString"))
        return false;

    ConnectionDef d;
    d.m_bDefault = SameText(name, GetDefaultConnectionName());
    d.m_strName = String(name);
    d.m_strDefinitionSetFileName = ReadText(key, u"DefinitionSetFileName");
    d.SetConnString(Lexmoor::ConnectionString(ReadText(key, u"ConnString")));
    d.SetUserID(ReadText(key, u"UserID")); // the stored user id wins over the string's

    if (!d.GetIs3Tier()) {
        d.m_strDBSchema = ReadText(key, u"DBSchema");
        d.m_strDBOwner = ReadText(key, u"DBOwner");
        ReadSessionParams(key, u"SessionParams", d.m_SessionParams,
                          [](const String& name, const String&) { return !name.IsEmpty(); });
    } else {
        d.SetProxyServer(ReadText(key, u"ProxyServer"));
        int port = 0;
        key.GetValue(u"ProxyPort", port, 0);
        d.SetProxyPort(port);
    }

    if (key.ValueExists(u"AuthenticationMethod"))
        d.m_strAuthenticationMethod = ReadText(key, u"AuthenticationMethod");
    if (SameTextIgnoringCase(d.m_strAuthenticationMethod, u"WindowsLogon"))
        d.SetOSUserID();

    key.GetValue(u"DataLogEnabled", d.m_bDataLogEnabled, false);
    d.SetDataLogFileName(ReadText(key, u"DataLogFileName"));
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    key.GetValue(u"DataLogTimeStamp", d.m_DataLogTimeStamp, now);
    d.m_strSavedDirtyDocumentsPath = ReadText(key, u"SavedDirtyDocumentsPath");
    key.GetValue(u"IgnoreKeySuffixes", d.m_bIgnoreKeySuffixes, false);

    def.Swap(d);
    return true;
}

void RegConnectionConfig::StoreConnectionDef(const ConnectionDef& def) const
{
    // A name with "\" would become nested keys, an empty one the list key itself; a
    // connection stored under such a name before stays usable.
    const String path = ConnectionPath(def.m_strName);
    const std::u16string_view name(def.m_strName.c_str(), static_cast<std::size_t>(def.m_strName.Length()));
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos) {
        bool stored = false;
        if (!def.m_strName.IsEmpty() && RegKey::Exists(m_pKey->HKey(), path)) {
            RegKey existing(true);
            existing.Open(m_pKey->HKey(), path, kKeyRead);
            stored = existing.ValueExists(u"ConnString");
        }
        if (!stored)
            Faulter::ThrowException(TEXTURA_RES_STR_W(IDS_ERR_INVALID_CONNECTION_NAME).c_str(),
                                    def.m_strName.SQuote());
    }

    if (def.m_bDefault)
        SetDefaultConnectionName(def.m_strName);
    def.RestoreCachedOptions(m_pKey->HKey());

    RegKey key(true);
    key.Create(m_pKey->HKey(), path, kKeyReadWrite);
    key.SetValue(u"DefinitionSetFileName", def.m_strDefinitionSetFileName);
    key.SetValue(u"ConnString", Without(def.m_ConnString, &IsPasswordKey).ToString());
    key.SetValue(u"UserID", def.GetUserID());

    if (!def.GetIs3Tier()) {
        if (!def.m_strDBOwner.IsEmpty())
            key.SetValue(u"DBOwner", def.m_strDBOwner);
        if (!def.m_strDBSchema.IsEmpty())
            key.SetValue(u"DBSchema", def.m_strDBSchema);
        if (!def.m_SessionParams.IsEmpty()) {
            RegKey params(true);
            params.Create(key.HKey(), u"SessionParams", kKeyReadWrite);
            for (auto it = def.m_SessionParams.GetFirst(); it.IsValid(); ++it)
                params.SetValue(it.cref_At().first, it.cref_At().second);
        }
    } else {
        key.SetValue(u"ProxyServer", def.GetProxyServer());
        key.SetValue(u"ProxyPort", static_cast<unsigned int>(def.GetProxyPort()));
    }

    key.SetValue(u"DataLogEnabled", def.m_bDataLogEnabled ? 1u : 0u);
    key.SetValue(u"DataLogFileName", def.GetDataLogFileName());
    key.SetValue(u"DataLogTimeStamp", def.m_DataLogTimeStamp);
    if (def.m_bIgnoreKeySuffixes)
        key.SetValue(u"IgnoreKeySuffixes", 1u);
    else
        key.DeleteValue(u"IgnoreKeySuffixes");
    if (!def.m_strSavedDirtyDocumentsPath.IsEmpty())
        key.SetValue(u"SavedDirtyDocumentsPath", def.m_strSavedDirtyDocumentsPath);
    else
        key.DeleteValue(u"SavedDirtyDocumentsPath");
}

RegConnectionConfig::String
RegConnectionConfig::GenerateUniqueConnectionName(const Lexmoor::ConnectionString& connString) const
{
    String base;
    if (Is3Tier(connString)) {
        base = connString.GetValueByKey(u"Host");
    } else if (connString.ContainsKey(u"Data Source")) {
        base = connString.GetValueByKey(u"Data Source");
        if (IsFileDataSource(connString))
            base = Pathwise::GetFileName(base);
    } else {
        // Credentials would stand in the key name.
        base = Without(connString, &IsCredentialKey).ToString();
    }
    base.ReplaceAllOccurrences(u'\\', u'_');

    // An empty base has no bare candidate: a name is never empty.
    for (int n = base.IsEmpty() ? 1 : 0;; ++n) {
        String candidate = base;
        if (n > 0) {
            if (!candidate.IsEmpty())
                candidate += u" ";
            candidate += u"(" + String().FromInt(n) + u")";
        }
        if (!RegKey::Exists(m_pKey->HKey(), ConnectionPath(candidate)))
            return candidate;
    }
}

void RegConnectionConfig::CacheConnectionOptions(ConnectionDef& def)
{
    def.CacheConnectionOptions(m_pKey->HKey());
}

void RegConnectionConfig::RemoveAllConnections()
{
    RemoveDefaultConnection();
    RegKey::Delete(m_pKey->HKey(), kConnections);
}

void RegConnectionConfig::ImportLegacySettings(Hivemark::HKEY legacyKey)
{
    if (RegKey::Exists(legacyKey, u"Database")) {
        ConnectionDef def;
        bool sessionLogging = true;
        bool logFileTimeStamp = true;
        {
            RegKey database(true);
            database.Open(legacyKey, u"Database", kKeyRead);
            def.SetConnString(Lexmoor::ConnectionString(ReadText(database, u"ConnString")));
            if (!def.GetIs3Tier()) {
                def.m_strDBOwner = ReadText(database, u"DBOwner");
                def.m_strDBSchema = ReadText(database, u"DBSchema");
                ReadSessionParams(database, u"SessionParameters", def.m_SessionParams,
                                  [](const String&, const String& value) { return !value.IsEmpty(); });
            }
            database.GetValue(u"EnableSessionLogging", sessionLogging, true);
            database.GetValue(u"LogFileTimeStamp", logFileTimeStamp, true);
        }
        def.m_strName = GenerateUniqueConnectionName(def.m_ConnString);
        StoreConnectionDef(def);

        Names names;
        GetConnectionNames(names, ctAll);
        names.Add(def.m_strName);
        SetConnectionNames(names);
        SetDefaultConnectionName(def.m_strName);

        RegKey logging(true);
        logging.Create(legacyKey, u"SessionLogging", kKeyReadWrite);
        logging.SetValue(u"Enabled", sessionLogging ? 1u : 0u);
        logging.SetValue(u"LogFileTimeStamp", logFileTimeStamp ? 1u : 0u);
        RegKey::Delete(legacyKey, u"Database");
    }

    if (RegKey::Exists(legacyKey, u"DefinitionSet")) {
        String url;
        {
            RegKey definitionSet(true);
            definitionSet.Open(legacyKey, u"DefinitionSet", kKeyRead);
            url = ReadText(definitionSet, u"URL");
        }
        if (!url.IsEmpty()) {
            Names names;
            GetConnectionNames(names, ctAll);
            for (int i = 0; i < names.Count(); ++i) {
                ConnectionDef def;
                if (LoadConnectionDef(names[i], def) && def.m_strDefinitionSetFileName.IsEmpty()) {
                    def.m_strDefinitionSetFileName = url;
                    StoreConnectionDef(def);
                }
            }
        }
        RegKey::Delete(legacyKey, u"DefinitionSet");
    }

    if (RegKey::Exists(legacyKey, u"PropertyDefinitionSet"))
        RegKey::Delete(legacyKey, u"PropertyDefinitionSet");
}

} // namespace KelmarDoc
