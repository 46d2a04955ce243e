// New local databases on SQLite: the statements the upload runs, its transaction,
// the empty database file, the connection string, and the fixture's whole schema
// made real through sqlite.xsl.
#include "kelmardb_localdatabase_schema.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/messagebox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace KelmarDB_MSAccessHelpers;
using KelmarDBTest::Ascii;
using KelmarDBTest::Rows;
using KelmarDBTest::Text;
using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;

// Test fixture: a test gets a temporary folder of its own and a path in it, but no file there. The
// test must create the database, or write an old file, before it opens the path.
class LocalDatabase : public ::testing::Test
{
protected:
    // The expected messages below are English texts, so the resource language is set before any
    // code can raise one.
    void SetUp() override { KelmarTest::SetResourceLanguage(u"ENU"); }

    // Makes a new connection on each call. A check therefore reads what the upload left in the
    // file, not what is still pending on the upload's own connection.
    Holdwell::CoPtr<Tablora::IConnection> Open(const std::filesystem::path& path)
    {
        const auto connection = Tablora::CreateConnection();
        connection->Open(GenerateConnectionString(u"admin", Text(path.string())));
        return connection;
    }

    // Must stay declared before `path`: members are initialised in declaration order, and the path
    // is built from this folder.
    KelmarTest::TemporaryFolder folder{"kelmardb-local"};
    std::filesystem::path path = folder.Path("store.db");
};

TEST_F(LocalDatabase, TheStatementsTheUploadRuns)
{
    // The table name after CREATE TABLE, DROP TABLE or an index's ON gets braces; ALTER TABLE and
    // INSERT pass as written. In "DROP INDEX IX1 ON documents;" only documents is wrapped, not
    // IX1. "CREATE TABLE;" has no name to wrap and comes back without braces.
    const struct
    {
        const char* script;
        // The statements in script order, without their closing semicolons. Pieces that hold
        // nothing but blanks are dropped, so " ;  ; \n" gives an empty list.
        std::vector<std::string> run;
    } cases[] = {
        {"CREATE TABLE  USERS (ID INTEGER);", {"CREATE TABLE {USERS} (ID INTEGER)"}},
        {"create index IX1 on documents (ID);", {"create index IX1 on {documents} (ID)"}},
        {"CREATE UNIQUE INDEX IX2 ON documents (ID);", {"CREATE UNIQUE INDEX IX2 ON {documents} (ID)"}},
        {"DROP INDEX IX1 ON documents;drop table T;", {"DROP INDEX IX1 ON {documents}", "drop table {T}"}},
        {"ALTER TABLE documents  ADD X INT;", {"ALTER TABLE documents  ADD X INT"}},
        {"CREATE TABLE T(A INT);", {"CREATE TABLE {T}(A INT)"}},
        {"CREATE TABLE;", {"CREATE TABLE"}},
        // Literals and quoted names are text; blanks inside them stay.
        {"insert into T (A) values ('a;b--c');", {"insert into T (A) values ('a;b--c')"}},
        {"CREATE TABLE T (\"x;--\" TEXT DEFAULT 'a  b');",
         {"CREATE TABLE {T} (\"x;--\" TEXT DEFAULT 'a  b')"}},
        // A comment ends at a line feed or a carriage return; line ends are blanks.
        {"-- made by hand\nCREATE TABLE A (X INT);\r\n-- two\r\nDROP TABLE\nB;",
         {"CREATE TABLE {A} (X INT)", "DROP TABLE {B}"}},
        {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {" ;  ; \n", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> run;
        for (const auto& statement : SplitSqlScript(Text(c.script)))
            run.push_back(Ascii(statement));
        EXPECT_EQ(c.run, run) << c.script;
    }
}

TEST_F(LocalDatabase, AnUploadRunsEveryStatementOrNone)
{
    // The upload works on an existing database, so the empty file is made first.
    CreateEmptyDatabase(Text(path.string()), u"system.mdw", u"admin");
    const String connection = GenerateConnectionString(u"admin", Text(path.string()));
    // The last statement has no semicolon and must still run. The literal 'a;b--c' holds both a
    // separator and a comment mark, and has to reach the table whole.
    UploadSqlSchema(connection, Text("CREATE TABLE T (A VARCHAR(20));\n"
                                     "insert into T (A) values ('a;b--c');\n-- a comment\n"
                                     "insert into T (A) values ('x')"));
    EXPECT_EQ((std::vector<std::string>{"a;b--c", "x"}), Rows(Open(path), "SELECT A FROM T ORDER BY A"));

    // The first two statements are valid and the third names a table that does not exist. It comes
    // last so that there is work to undo: the row 'y' and the table U.
    const std::string message = RaisedText([&] {
        UploadSqlSchema(connection, Text("insert into T (A) values ('y');\r\n"
                                         "CREATE TABLE U (B INTEGER);\r\n"
                                         "insert into  NOWHERE (A) values (1);"));
    });
    // Position 0 means the message starts with this text. It quotes the failed statement with its
    // double blank but without the semicolon. What follows comes from the database, so only the
    // table name is looked for there.
    EXPECT_EQ(0u, message.find("The following sql command has been failed:\r\n"
                               "insert into  NOWHERE (A) values (1)\r\n\r\nOriginal error message:\r\n"))
        << message;
    EXPECT_NE(std::string::npos, message.find("NOWHERE")) << message;
    // A missing 'y' shows that the insert was rolled back, and the next check shows the same for
    // CREATE TABLE, which SQLite also runs inside a transaction.
    EXPECT_EQ((std::vector<std::string>{"a;b--c", "x"}), Rows(Open(path), "SELECT A FROM T ORDER BY A"));
    EXPECT_TRUE(Rows(Open(path), "SELECT name FROM sqlite_schema WHERE name = 'U'").empty());
}

TEST_F(LocalDatabase, AnEmptyDatabaseReplacesAnOldFileOnlyOnceItExists)
{
    // Recognisable content that is no database, so a refused call can be shown to have left the
    // file alone.
    KelmarTest::WriteFile(path, "not a database");
    // The empty second argument is refused before the existing file is touched.
    EXPECT_EQ("MsAccess MDW is not defined",
              RaisedText([&] { CreateEmptyDatabase(Text(path.string()), u"", u"admin"); }));
    EXPECT_EQ("not a database", KelmarTest::ReadFile(path));

    CreateEmptyDatabase(Text(path.string()), u"system.mdw", u"admin");
    EXPECT_TRUE(Rows(Open(path), "SELECT name FROM sqlite_schema").empty());
    // Compared for equality, so any right for group or others fails the test as well as a missing
    // owner right.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(path).permissions());
    // Only the database is left in the folder.
    int files = 0;
    // Counts every entry of the folder; a working file or journal left behind would make it 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        ++files;
    EXPECT_EQ(1, files);

    // A folder that cannot take the new file keeps the old one.
    const auto locked = folder.Path("locked");
    std::filesystem::create_directory(locked);
    KelmarTest::WriteFile(locked / "store.db", "old");
    // Without the write right on the folder no entry can be added or replaced in it, while the old
    // file can still be read for the comparison.
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root is not held back by permission bits, so the call would not fail and the check is left
    // out.
    if (::geteuid() != 0) {
        EXPECT_FALSE(RaisedText([&] {
                         CreateEmptyDatabase(Text((locked / "store.db").string()), u"system.mdw", u"admin");
                     }).empty());
        EXPECT_EQ("old", KelmarTest::ReadFile(locked / "store.db"));
    }
}

TEST_F(LocalDatabase, AFileNameWithSeparatorsAndQuotesOpensTheRightFile)
{
    // The name holds a quote, a semicolon and a complete "Data Source=" pair. Put into the
    // connection string unquoted, it would end the value early or name a second file.
    const auto odd = folder.Path("o'brien;Data Source=other.db");
    const String connection = GenerateConnectionString(u"ad;min'", Text(odd.string()));
    // Parsing the string again must give both values back unchanged, whatever separators they
    // hold.
    EXPECT_EQ(Lexmoor::ConnectionString(connection).GetValueByKey(u"Data Source"), Text(odd.string()));
    EXPECT_EQ(Lexmoor::ConnectionString(connection).GetValueByKey(u"User ID"), u"ad;min'");
    CreateEmptyDatabase(Text(odd.string()), u"system.mdw", u"ad;min'");
    UploadSqlSchema(connection, Text("CREATE TABLE MARK (A INTEGER);"));
    EXPECT_TRUE(std::filesystem::exists(odd));
    // These two names are what pieces of the odd name would give if it were cut at the inner pair
    // or at the quote.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("other.db")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("o")));
    EXPECT_EQ((std::vector<std::string>{"MARK"}), Rows(Open(odd), "SELECT name FROM sqlite_schema"));

    const KelmarDoc::ConnectionDef def = CreateConnection(u"Local", connection, u"defs.xml");
    EXPECT_EQ(u"Local", KelmarTest::Wide(def.m_strName));
    EXPECT_EQ(def.m_ConnString.GetValueByKey(u"Data Source"), Text(odd.string()));
    EXPECT_FALSE(def.m_bDataLogEnabled);
    EXPECT_EQ(u"defs.xml", KelmarTest::Wide(def.m_strDefinitionSetFileName));
}

TEST_F(LocalDatabase, OnlyXmlDefinitionFilesMakeASchema)
{
    // The extension is in capitals on purpose: the check for XML files must not depend on case.
    const auto defs = folder.Path("defs.XML");
    std::filesystem::copy_file(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/schemagen_defs.xml", defs);
    const String schema =
        GenerateXMLSchema(Text(defs.string()), KelmarDBTest::LoadFixtureSet("schemagen_storage.xml"), u"");
    EXPECT_NE(std::string::npos, Ascii(schema).find("<Table Name=\"DOCS\" Type=\"Document\">"));
    EXPECT_EQ(
        "Obsolete definition file format detected (defs.def).\r\nPlease convert this definition file to "
        "Kelmar4 XML-format before using.",
        RaisedText([&] {
            // The test creates no such file, so the refusal has to come from the name's extension.
            GenerateXMLSchema(u"defs.def", KelmarDBTest::LoadFixtureSet("schemagen_storage.xml"), u"");
        }));
}

TEST_F(LocalDatabase, TheFixturesSchemaThroughSqliteXsl)
{
    // The extra columns reach the schema as a second definition file beside the fixture's own.
    const auto extra = folder.Path("extra.xml");
    KelmarTest::WriteFile(extra, KelmarDBTest::kExtraColumns);
    const String schema = KelmarDBTest::FixtureSchema(extra.string());
    // The stylesheet turns the XML schema into one SQL script, which the upload then splits and
    // runs like any other.
    const String script =
        GenerateSQLSchema(schema, Text(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/sqlite.xsl"));
    CreateEmptyDatabase(Text(path.string()), u"system.mdw", u"admin");
    UploadSqlSchema(GenerateConnectionString(u"admin", Text(path.string())), script);

    // Exactly the generated tables and, per table, its indexes.
    const std::vector<std::string> expected = KelmarDBTest::SchemaObjects(Ascii(schema));
    const auto connection = Open(path);
    // SQLite adds objects of its own, such as automatic indexes, under names starting with
    // sqlite_, and these are left out. Sorting by type puts indexes before tables, the order the
    // expected list must have too.
    EXPECT_EQ(expected,
              Rows(connection, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' "
                               "ORDER BY type, name"));
    // Each row reads name|type|notnull|pk. "ID|VARCHAR(36)|1|1" is a required column and the first
    // of the primary key; "ADMINLOGON|BOOLEAN|0|0" may be null and is no key.
    EXPECT_EQ((std::vector<std::string>{"ID|VARCHAR(36)|1|1", "USERID|VARCHAR(36)|1|0",
                                        "LASTUPDATE|DATETIME|1|0", "ADMINLOGON|BOOLEAN|0|0"}),
              Rows(connection, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('USERSESSIONS')"));

    Holdwell::CoPtr<Tablora::DBConnection> catalogued = Tablora::DBConnection::Create(true);
    catalogued->Open(GenerateConnectionString(u"admin", Text(path.string())));
    // Has to run before the table definitions are asked for below.
    catalogued->QueryDBSchema();
    EXPECT_TRUE(catalogued->GetTableDefs()->TableExists(u"USERSESSIONS"));
    // SQLite does not enforce lengths, so 50 can only come from the type the column was declared
    // with.
    EXPECT_EQ(50, catalogued->GetTableDefs()->GetColumnSize(u"USERS", u"NAME"));

    // The insert gives no NAME, so O'Brien must come from the column's default. Its quote has to
    // survive the XML, the stylesheet and the splitting of the script. Reading through the other
    // connection shows that the row is stored.
    catalogued->ExecuteCommand(Text("INSERT INTO PEOPLE (ID) VALUES (1)"));
    EXPECT_EQ((std::vector<std::string>{"O'Brien"}), Rows(connection, "SELECT NAME FROM PEOPLE"));
}

} // namespace
