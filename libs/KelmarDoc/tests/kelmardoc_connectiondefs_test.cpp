#include <kelmardoc_connectiondefs.h>

#include <Hivemark_RegIterators.h>
#include <Hivemark_RegKey.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>
#include <platform/user.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using KelmarDoc::ConnectionDef;
using KelmarDoc::RegConnectionConfig;
using KelmarTest::Narrow;
using String = Textura::StringT<char16_t>;
using Hivemark::RegKey;

const platform::HKEY kRoot = platform::HKEY_CURRENT_USER;
const char16_t kConfigPath[] = u"Software\\Kelmar\\Test";

std::string Text(const String& s)
{
    return Narrow(Textura::StringT<char>(s));
}

// The values of a key in creation order, as "name=text" for REG_SZ and "name:n" for
// REG_DWORD, then its sub-keys, each in the same form below a "[name]" line.
void DumpKey(platform::HKEY root, const String& path, const std::string& indent,
             std::vector<std::string>& out)
{
    RegKey key(true);
    key.Open(root, path, platform::KEY_READ);
    for (Hivemark::RegValueIterator it(key); it.OK();) {
        String name;
        Hivemark::ByteArray data;
        std::uint32_t type = 0;
        it.ReadData(name, data, type);
        if (type == platform::REG_DWORD) {
            std::uint32_t value = 0;
            std::memcpy(&value, data.GetData(), sizeof value);
            out.push_back(indent + Text(name) + ":" + std::to_string(value));
        } else {
            String text;
            key.GetValue(name, text, String());
            out.push_back(indent + Text(name) + "=" + Text(text));
        }
    }
    for (Hivemark::RegKeyIterator it(key); it.OK();) {
        const String sub = it.Get();
        out.push_back(indent + "[" + Text(sub) + "]");
        DumpKey(root, path + u"\\" + sub, indent + "  ", out);
    }
}

std::vector<std::string> Dump(const String& path)
{
    std::vector<std::string> out;
    DumpKey(kRoot, path, "", out);
    return out;
}

String Upper(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return String(text.c_str());
}

class ConnectionDefsTest : public ::testing::Test
{
protected:
    String ConnectionsPath(const char16_t* name = nullptr) const
    {
        String path = String(kConfigPath) + u"\\Connections";
        if (name)
            path += String(u"\\") + name;
        return path;
    }

    platform::TemporaryRegistry m_registry;
    KelmarTest::PinnedLocale m_locale{1031};
    RegConnectionConfig m_config{kRoot, kConfigPath};
};

Chronel::DateTime Moment()
{
    Chronel::DateTime time;
    time.Combine(2004, 3, 5, 14, 7, 9, 45);
    return time;
}

TEST_F(ConnectionDefsTest, StoredDefinitionsHoldExactlyTheirValuesAndLoadBackEqual)
{
    struct Case
    {
        const char* what;
        std::function<void(ConnectionDef&)> fill;
        std::vector<std::string> values;
    };
    const std::string stamp = Text(Moment().ToStringW(1024));
    const Case cases[] = {
        {"two-tier",
         [](ConnectionDef& d) {
             d.m_strName = u"Local";
             d.m_strDefinitionSetFileName = u"/defs/archive.xml";
             d.SetConnString(
                 Lexmoor::ConnectionString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/db/a.mdb"));
             d.SetUserID(u"ANNA");
             d.m_strDBOwner = u"dbo";
             d.m_SessionParams.Set(u"DATEFORMAT", u"dmy");
             d.m_SessionParams.Set(u"ARITHABORT", u"ON");
             d.m_bDataLogEnabled = true;
             d.m_DataLogTimeStamp = Moment();
             d.m_strSavedDirtyDocumentsPath = u"/tmp/unsaved";
         },
         {"DefinitionSetFileName=/defs/archive.xml",
          "ConnString=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/db/a.mdb", "UserID=ANNA", "DBOwner=dbo",
          "DataLogEnabled:1", "DataLogFileName=Local_DataLog.xml", "DataLogTimeStamp=" + stamp,
          "SavedDirtyDocumentsPath=/tmp/unsaved", "[Options]", "[SessionParams]", "  DATEFORMAT=dmy",
          "  ARITHABORT=ON"}},
        {"three-tier",
         [](ConnectionDef& d) {
             d.m_strName = u"Server";
             d.SetConnString(Lexmoor::ConnectionString(u"Host=archive.example:520"));
             d.SetUserID(u"BEN");
             d.SetProxyServer(u"proxy.example");
             d.SetProxyPort(8080);
             d.SetDataLogFileName(u"/logs/custom.xml");
             d.m_DataLogTimeStamp = Moment();
         },
         {"DefinitionSetFileName=", "ConnString=Host=archive.example:520", "UserID=BEN",
          "ProxyServer=proxy.example", "ProxyPort:8080", "DataLogEnabled:0",
          "DataLogFileName=/logs/custom.xml", "DataLogTimeStamp=" + stamp, "[Options]"}},
    };
    for (const Case& c : cases) {
        ConnectionDef def;
        c.fill(def);
        m_config.StoreConnectionDef(def);
        EXPECT_EQ(c.values, Dump(ConnectionsPath(def.m_strName.c_str()))) << c.what;

        ConnectionDef loaded;
        ASSERT_TRUE(m_config.LoadConnectionDef(def.m_strName, loaded)) << c.what;
        EXPECT_TRUE(loaded.Equal(def)) << c.what;
    }
}

TEST_F(ConnectionDefsTest, FlagsAndPathsAreWrittenOrDeletedAndTheDefaultNameIsNotKept)
{
    ConnectionDef def;
    def.m_strName = u"My DB";
    def.SetConnString(Lexmoor::ConnectionString(u"Provider=SQLite;Data Source=/db/my.db"));
    def.m_bIgnoreKeySuffixes = true;
    def.m_strSavedDirtyDocumentsPath = u"/tmp/unsaved";
    m_config.StoreConnectionDef(def);
    RegKey key(true);
    key.Open(kRoot, ConnectionsPath(u"My DB"), platform::KEY_READ);
    EXPECT_TRUE(key.ValueExists(u"IgnoreKeySuffixes"));
    ConnectionDef loaded;
    ASSERT_TRUE(m_config.LoadConnectionDef(u"My DB", loaded));
    EXPECT_TRUE(loaded.m_bIgnoreKeySuffixes);
    EXPECT_TRUE(loaded.m_strDataLogFileName.IsEmpty()); // the default name was written
    EXPECT_EQ("My_DB_DataLog.xml", Text(loaded.GetDataLogFileName()));

    def.m_bIgnoreKeySuffixes = false;
    def.m_strSavedDirtyDocumentsPath.Empty();
    m_config.StoreConnectionDef(def);
    EXPECT_FALSE(key.ValueExists(u"IgnoreKeySuffixes"));
    EXPECT_FALSE(key.ValueExists(u"SavedDirtyDocumentsPath"));
}

TEST_F(ConnectionDefsTest, NoPasswordReachesTheRegistryInAnySpelling)
{
    struct Case
    {
        const char16_t* connString;
        const char* password; // what the definition holds in memory
        const char* stored;
    };
    const Case cases[] = {
        {u"Provider=SQLOLEDB;User ID=anna;Password=secret;Data Source=srv", "secret",
         "Provider=SQLOLEDB;User ID=anna;Data Source=srv"},
        {u"DSN=archive;UID=anna;PWD=secret", "secret", "DSN=archive;UID=anna"},
        {u"DSN=archive;pwd=one;password=two", "two", "DSN=archive"},
        {u"DSN=archive;PaSsWoRd=secret", "secret", "DSN=archive"},
    };
    for (const Case& c : cases) {
        ConnectionDef def;
        def.m_strName = u"Secret";
        def.SetConnString(Lexmoor::ConnectionString(c.connString));
        EXPECT_EQ(c.password, Text(def.GetPassword())) << c.stored;
        m_config.StoreConnectionDef(def);
        RegKey key(true);
        key.Open(kRoot, ConnectionsPath(u"Secret"), platform::KEY_READ);
        String stored;
        key.GetValue(u"ConnString", stored, String());
        EXPECT_EQ(c.stored, Text(stored));

        ConnectionDef loaded;
        ASSERT_TRUE(m_config.LoadConnectionDef(u"Secret", loaded));
        EXPECT_TRUE(loaded.GetPassword().IsEmpty()) << c.stored;
    }
    // The other forms keep their meaning: only "Password" leaves them.
    ConnectionDef def;
    def.SetConnString(Lexmoor::ConnectionString(u"User ID=anna;Password=a;PWD=b"));
    EXPECT_EQ("User ID=anna;PWD=b", Text(def.GetConnStringNoPassword().ToString()));
    EXPECT_EQ("PWD=b", Text(def.GetConnStringNoUserIDPassword().ToString()));
}

TEST(ConnectionDef, DefaultDataLogFileNames)
{
    const struct
    {
        const char16_t* name;
        const char* file;
    } cases[] = {
        {u"My DB (test)", "My_DB_test_DataLog.xml"},
        {u"archiv.mdb", "archiv_mdb_DataLog.xml"},
        {u"a\\b/c:d*e?f\"g<h>i|j.k,l(m)n o\tp", "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_DataLog.xml"},
        {u"  padded  ", "padded_DataLog.xml"},
        {u"x___y__", "x_y_DataLog.xml"},
        {u"", "_DataLog.xml"},
    };
    for (const auto& c : cases) {
        ConnectionDef def;
        def.m_strName = c.name;
        EXPECT_EQ(c.file, Text(def.GetDefaultDataLogFileName())) << c.file;
    }
}

TEST_F(ConnectionDefsTest, UniqueNamesComeFromTheStringAndCountUp)
{
    for (const char16_t* source : {u"C:\\db\\a.mdb", u"/db/a.mdb"}) {
        m_config.RemoveAllConnections();
        const Lexmoor::ConnectionString jet(String(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                            source);
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            ConnectionDef def;
            def.m_strName = m_config.GenerateUniqueConnectionName(jet);
            def.SetConnString(jet);
            m_config.StoreConnectionDef(def);
            names.push_back(Text(def.m_strName));
        }
        EXPECT_EQ((std::vector<std::string>{"a.mdb", "a.mdb (1)", "a.mdb (2)"}), names);
    }
    const struct
    {
        const char16_t* connString;
        const char* name;
    } cases[] = {
        {u"Provider=SQLite;Data Source=/data/store.db", "store.db"},
        {u"Host=archive.example:520", "archive.example:520"},
        {u"Provider=SQLOLEDB;Data Source=SERVER\\INSTANCE", "SERVER_INSTANCE"},
        {u"DSN=x;UID=anna;User ID=anna;PWD=secret;password=secret", "DSN=x"},
        {u"", "(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name,
                  Text(m_config.GenerateUniqueConnectionName(Lexmoor::ConnectionString(c.connString))));
}

TEST(ConnectionDef, ThreeTierIsAnyHostKey)
{
    EXPECT_TRUE(KelmarDoc::Is3Tier(Lexmoor::ConnectionString(u"Host=srv:520")));
    EXPECT_TRUE(KelmarDoc::Is3Tier(Lexmoor::ConnectionString(u"User ID=a;Host=")));
    EXPECT_FALSE(
        KelmarDoc::Is3Tier(Lexmoor::ConnectionString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb")));
}

TEST_F(ConnectionDefsTest, AnUnstorableNameIsRefusedUnlessItIsStoredAlready)
{
    for (const char16_t* name : {u"", u"a\\b"}) {
        ConnectionDef def;
        def.m_strName = name;
        def.m_bDefault = true;
        def.SetConnString(Lexmoor::ConnectionString(u"DSN=x"));
        EXPECT_EQ("The connection name '" + Text(name) +
                      "' cannot be stored: it is empty or holds a backslash (\\).",
                  KelmarTest::RaisedText([&] { m_config.StoreConnectionDef(def); }));
    }
    EXPECT_FALSE(RegKey::Exists(kRoot, ConnectionsPath()));
    EXPECT_TRUE(m_config.GetDefaultConnectionName().IsEmpty());

    // Stored before the check existed: it keeps loading and saving.
    RegKey old(true);
    old.Create(kRoot, ConnectionsPath(u"a\\b"), platform::KEY_ALL_ACCESS);
    old.SetValue(u"ConnString", String(u"DSN=old"));
    ConnectionDef def;
    ASSERT_TRUE(m_config.LoadConnectionDef(u"a\\b", def));
    def.m_strDBOwner = u"dbo";
    m_config.StoreConnectionDef(def);
    String owner;
    old.GetValue(u"DBOwner", owner, String());
    EXPECT_EQ("dbo", Text(owner));
}

TEST_F(ConnectionDefsTest, TheDefaultConnectionMovesFromItsOlderName)
{
    RegKey config(true);
    config.Open(kRoot, kConfigPath, platform::KEY_ALL_ACCESS);
    config.SetValue(u"ActiveConnection", String(u"Old"));
    EXPECT_EQ("Old", Text(m_config.GetDefaultConnectionName()));
    EXPECT_EQ((std::vector<std::string>{"DefaultConnection=Old"}), Dump(kConfigPath));
    EXPECT_EQ("Old", Text(m_config.GetSelectedConnectionName()));
    m_config.SetSelectedConnectionName(u"Chosen");
    EXPECT_EQ("Chosen", Text(m_config.GetSelectedConnectionName()));

    EXPECT_FALSE(m_config.GetShowSelectionDialog());
    m_config.SetShowSelectionDialog(true);
    EXPECT_TRUE(m_config.GetShowSelectionDialog());
}

TEST_F(ConnectionDefsTest, NamesListTheOrderedListOrTheStoredConnectionsOfAKind)
{
    for (const auto& [name, connString] :
         {std::pair{u"Local", u"Provider=SQLite;Data Source=/db/a.db"}, std::pair{u"Server", u"Host=srv"}}) {
        ConnectionDef def;
        def.m_strName = name;
        def.SetConnString(Lexmoor::ConnectionString(connString));
        m_config.StoreConnectionDef(def);
    }
    RegConnectionConfig::Names names;
    names.Add(u"Server");
    names.Add(u"Gone");
    names.Add(u"Local");
    m_config.SetConnectionNames(names);
    names.RemoveAll();
    names.Add(u"Server");
    names.Add(u"Local");
    m_config.SetConnectionNames(names); // the shorter list leaves no old tail

    const auto list = [&](RegConnectionConfig::ConnectionTypeEnum type) {
        RegConnectionConfig::Names found;
        m_config.GetConnectionNames(found, type);
        std::vector<std::string> out;
        for (int i = 0; i < found.Count(); ++i)
            out.push_back(Text(found[i]));
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"Server", "Local"}), list(RegConnectionConfig::ctAll));
    EXPECT_EQ(std::vector<std::string>{"Local"}, list(RegConnectionConfig::ct2TierOnly));
    EXPECT_EQ(std::vector<std::string>{"Server"}, list(RegConnectionConfig::ct3TierOnly));
}

TEST_F(ConnectionDefsTest, CachedOptionsFollowARename)
{
    ConnectionDef def;
    def.m_strName = u"Before";
    def.SetConnString(Lexmoor::ConnectionString(u"DSN=x"));
    m_config.StoreConnectionDef(def);
    RegKey options(true);
    options.Create(kRoot, ConnectionsPath(u"Before\\Options"), platform::KEY_ALL_ACCESS);
    options.SetValue(u"Layout", String(u"wide"));
    options.SetValue(u"Columns", 7u);

    m_config.CacheConnectionOptions(def);
    def.m_strName = u"After";
    m_config.StoreConnectionDef(def);
    EXPECT_EQ((std::vector<std::string>{"Layout=wide", "Columns:7"}),
              Dump(ConnectionsPath(u"After\\Options")));

    // Copies start without them; an assignment keeps the target's.
    ConnectionDef copy(def);
    EXPECT_EQ(0, copy.m_CachedOptions.Count());
    ConnectionDef target;
    target.m_CachedOptions = def.m_CachedOptions;
    ConnectionDef plain;
    plain.m_strName = u"Plain";
    target = plain;
    EXPECT_EQ("Plain", Text(target.m_strName));
    EXPECT_EQ(2, target.m_CachedOptions.Count());
}

TEST_F(ConnectionDefsTest, WindowsLogonInAnyCaseTakesTheSystemsUser)
{
    ConnectionDef def;
    def.m_strName = u"Logon";
    def.SetConnString(Lexmoor::ConnectionString(u"DSN=x"));
    def.SetUserID(u"stored");
    m_config.StoreConnectionDef(def);
    RegKey key(true);
    key.Open(kRoot, ConnectionsPath(u"Logon"), platform::KEY_ALL_ACCESS);
    key.SetValue(u"AuthenticationMethod", String(u"windowslogon"));

    ConnectionDef loaded;
    ASSERT_TRUE(m_config.LoadConnectionDef(u"Logon", loaded));
    const String expected = Upper(platform::UserName());
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(Text(expected), Text(loaded.GetUserID()));
    EXPECT_EQ("windowslogon", Text(loaded.m_strAuthenticationMethod));
}

TEST_F(ConnectionDefsTest, LegacySettingsBecomeOneDefaultConnection)
{
    const String legacyPath = u"Software\\Kelmar\\Legacy";
    {
        RegKey database(true);
        database.Create(kRoot, legacyPath + u"\\Database", platform::KEY_ALL_ACCESS);
        database.SetValue(u"ConnString",
                          String(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db\\old.mdb;"
                                 u"Password=secret"));
        database.SetValue(u"DBOwner", String(u"dbo"));
        database.SetValue(u"EnableSessionLogging", 0u);
        RegKey params(true);
        params.Create(database.HKey(), u"SessionParameters", platform::KEY_ALL_ACCESS);
        params.SetValue(u"DATEFORMAT", String(u"dmy"));
        params.SetValue(u"EMPTY", String());
        RegKey definitionSet(true);
        definitionSet.Create(kRoot, legacyPath + u"\\DefinitionSet", platform::KEY_ALL_ACCESS);
        definitionSet.SetValue(u"URL", String(u"/defs/old.xml"));
        RegKey obsolete(true);
        obsolete.Create(kRoot, legacyPath + u"\\PropertyDefinitionSet", platform::KEY_ALL_ACCESS);
    }
    RegKey legacy(true);
    legacy.Open(kRoot, legacyPath, platform::KEY_ALL_ACCESS);
    m_config.ImportLegacySettings(legacy.HKey());

    EXPECT_EQ((std::vector<std::string>{"[SessionLogging]", "  Enabled:0", "  LogFileTimeStamp:1"}),
              Dump(legacyPath));
    std::vector<std::string> tree = Dump(kConfigPath);
    // The time stamp of a definition that never had one.
    const std::string stamp = Text(Chronel::DateTime().ToStringW(1024));
    EXPECT_EQ((std::vector<std::string>{
                  "DefaultConnection=old.mdb", "[Connections]", "  0=old.mdb", "  [old.mdb]",
                  "    DefinitionSetFileName=/defs/old.xml",
                  "    ConnString=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db\\old.mdb",
                  "    UserID=", "    DBOwner=dbo", "    DataLogEnabled:0",
                  "    DataLogFileName=old_mdb_DataLog.xml", "    DataLogTimeStamp=" + stamp, "    [Options]",
                  "    [SessionParams]", "      DATEFORMAT=dmy"}),
              tree);
}

TEST(ConnectionDef, EqualIgnoresOnlyTheSuffixFlagAndTheCachedOptions)
{
    ConnectionDef base;
    base.m_strName = u"A";
    base.SetConnString(Lexmoor::ConnectionString(u"DSN=x"));
    base.m_SessionParams.Set(u"P", u"1");
    const std::function<void(ConnectionDef&)> changes[] = {
        [](ConnectionDef& d) { d.m_strName = u"B"; },
        [](ConnectionDef& d) { d.m_strDefinitionSetFileName = u"f"; },
        [](ConnectionDef& d) { d.m_ConnString = Lexmoor::ConnectionString(u"DSN=y"); },
        [](ConnectionDef& d) { d.m_strAuthenticationMethod = u"WindowsLogon"; },
        [](ConnectionDef& d) { d.m_bDefault = true; },
        [](ConnectionDef& d) { d.m_strDBOwner = u"o"; },
        [](ConnectionDef& d) { d.m_strDBSchema = u"s"; },
        [](ConnectionDef& d) { d.m_SessionParams.Set(u"P", u"2"); },
        [](ConnectionDef& d) { d.m_bDataLogEnabled = true; },
        [](ConnectionDef& d) { d.m_strDataLogFileName = u"x.xml"; },
        [](ConnectionDef& d) { d.m_strDefaultLogDirName = u"/logs"; },
        [](ConnectionDef& d) { d.m_DataLogTimeStamp = Moment(); },
        [](ConnectionDef& d) { d.m_strSavedDirtyDocumentsPath = u"/p"; },
        [](ConnectionDef& d) { d.SetUserID(u"u"); },
        [](ConnectionDef& d) { d.SetPassword(u"p"); },
        [](ConnectionDef& d) { d.SetProxyServer(u"proxy"); },
        [](ConnectionDef& d) { d.SetProxyPort(1); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        ConnectionDef changed(base);
        changes[i](changed);
        EXPECT_FALSE(changed.Equal(base)) << "change " << i;
    }
    ConnectionDef same(base);
    same.m_bIgnoreKeySuffixes = true;
    same.m_CachedOptions.Add(Hivemark::CachedKeyValue{u"Name", {}, platform::REG_SZ});
    EXPECT_TRUE(same.Equal(base));

    ConnectionDef proxy;
    proxy.SetProxyServer(u"  proxy.example  ");
    EXPECT_EQ("proxy.example", Text(proxy.GetProxyServer()));
}

} // namespace
