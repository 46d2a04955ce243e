// The fixture's schema through postgresql.xsl on the server that scripts/pg-fixture
// starts, in a database of this test's own, so that its tables in schema public meet
// no other test's.
#include "kelmardb_localdatabase_schema.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <platform/codepage.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace KelmarDB_MSAccessHelpers;
using KelmarDBTest::Ascii;
using KelmarDBTest::Rows;
using KelmarDBTest::Text;

// Returns the first line of the fixture's connection file. If the file cannot be read the text
// stays empty, which both tests take as a server that has not started.
std::string FixtureConnection()
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
    std::string text;
    std::getline(file, text);
    return text;
}

TEST(LocalDatabasePostgreSQL, TheFixturesSchemaMakesTheSameTables)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    const std::string server = FixtureConnection();
    ASSERT_FALSE(server.empty()) << "the PostgreSQL fixture has not started";
    // This connection stays on the server's own database, because PostgreSQL cannot drop the
    // database a session is connected to.
    const auto admin = Tablora::CreateConnection();
    admin->Open(Text(server));
    // Clears what a run that ended early may have left; otherwise CREATE DATABASE would fail.
    admin->ExecuteCommand(Text("DROP DATABASE IF EXISTS kelmardb_schemagen"));
    admin->ExecuteCommand(Text("CREATE DATABASE kelmardb_schemagen"));
    const std::size_t at = server.find("Database=postgres;");
    ASSERT_NE(std::string::npos, at);
    std::string own = server;
    // 18 is the length of "Database=postgres;", semicolon included, so the rest of the connection
    // text stays as it is.
    own.replace(at, 18, "Database=kelmardb_schemagen;");

    KelmarTest::TemporaryFolder folder("kelmardb-pg");
    const auto extra = folder.Path("extra.xml");
    // The schema generator takes the extra table from a file, so the text is written to a folder
    // that lives as long as the test.
    KelmarTest::WriteFile(extra, KelmarDBTest::kExtraColumns);
    const Textura::StringT<char16_t> schema = KelmarDBTest::FixtureSchema(extra.string());
    UploadSqlSchema(Text(own), GenerateSQLSchema(schema, Text(KelmarTest::TreePath(KELMARDB_STYLESHEETS) +
                                                              "/postgresql.xsl")));

    std::vector<std::string> expected;
    for (const std::string& object : KelmarDBTest::SchemaObjects(Ascii(schema))) {
        // Index entries are skipped; 6 is the length of "table|", so "table|PEOPLE" ends up as
        // "people".
        if (object.compare(0, 6, "table|") != 0)
            continue;
        std::string table = object.substr(6);
        for (char& c : table)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expected.push_back(table);
    }
    // Sorted again because lower case changes the order: "_" comes after the capitals but before
    // the small letters, so AAB, A_B turns into a_b, aab.
    std::sort(expected.begin(), expected.end());
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
    connection->Open(Text(own));
    // The "C" collation orders by bytes, as std::sort does; a language's collation could place
    // underscores differently and fail the comparison.
    EXPECT_EQ(expected, Rows(Holdwell::CoPtr<Tablora::IConnection>(connection),
                             "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                             "ORDER BY table_name COLLATE \"C\""));
    // Loads the table definitions that the next two checks ask. They ask in upper case, although
    // the catalogue lists the tables in lower case.
    connection->QueryDBSchema();
    EXPECT_TRUE(connection->GetTableDefs()->TableExists(u"USERSESSIONS"));
    EXPECT_EQ(50, connection->GetTableDefs()->GetColumnSize(u"USERS", u"NAME"));
    // Only ID is given, so NAME takes its default. Reading back O'Brien shows that the quote
    // survived the way from the XML attribute through the generated SQL.
    connection->ExecuteCommand(connection->PrepareCommandText(Text("INSERT INTO {PEOPLE} (ID) VALUES (1)")));
    EXPECT_EQ((std::vector<std::string>{"O'Brien"}),
              Rows(Holdwell::CoPtr<Tablora::IConnection>(connection), "SELECT name FROM public.people"));
    // Has to close before the drop, since PostgreSQL refuses to drop a database that still has
    // sessions.
    connection->Close();
    admin->ExecuteCommand(Text("DROP DATABASE kelmardb_schemagen"));
}

// Each script of tables whose index names differ only near their ends makes all its
// indexes: no two of the shortened names meet. The tables live beside the other
// tests' in the fixture's own database, so that the test needs no right beyond
// making tables there; their names are this test's alone.
TEST(LocalDatabasePostgreSQL, CloseLongTableNamesGiveIndexesOfTheirOwn)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    const std::string server = FixtureConnection();
    ASSERT_FALSE(server.empty()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
    connection->Open(Text(server));
    // The same connection under the interface type that Rows takes, not a second session.
    const Holdwell::CoPtr<Tablora::IConnection> rows(connection);
    // IF EXISTS lets this run both before a script, when the tables may be missing, and after it.
    const auto dropAll = [&](const std::vector<std::string>& tables) {
        for (const std::string& table : tables) {
            const std::u16string drop = u"DROP TABLE IF EXISTS {" + platform::FromUtf8(table) + u"}";
            connection->ExecuteCommand(connection->PrepareCommandText(
                Textura::StringT<char16_t>(drop.c_str(), static_cast<int>(drop.size()))));
        }
    };
    for (const std::vector<std::string>& tables : KelmarDBTest::kCloseTableNames) {
        dropAll(tables);
        const Textura::StringT<char16_t> script =
            GenerateSQLSchema(KelmarDBTest::OneIndexTables(tables),
                              Text(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/postgresql.xsl"));
        // The names are taken from the script itself, so the test does not repeat the rule by
        // which long names are shortened.
        std::vector<std::string> expected = KelmarDBTest::CreatedIndexNames(script);
        // One index for each table. A mismatch ends the test here, before any of the script's
        // tables have been made.
        ASSERT_EQ(tables.size(), expected.size());
        for (std::string& name : expected)
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::sort(expected.begin(), expected.end());
        // If two shortened names met, the second CREATE INDEX would fail and the upload would
        // throw. The check does not end the test, so the tables are still dropped below.
        EXPECT_NO_THROW(UploadSqlSchema(Text(server), script)) << tables[0];
        // In LIKE a bare underscore matches any character, hence the escapes. The pattern keeps
        // out the indexes of other tests in this shared database.
        EXPECT_EQ(expected,
                  Rows(rows, "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                             "AND indexname LIKE 'ix\\_archivalien\\_%' ORDER BY indexname COLLATE \"C\""))
            << tables[0];
        // Dropping the tables takes their indexes along; otherwise the next script's query would
        // list them too.
        dropAll(tables);
    }
    connection->Close();
}

} // namespace
