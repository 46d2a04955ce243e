// The save scenarios on the PostgreSQL test server that scripts/pg-fixture starts.
// The tables live in schema public, which the catalogue reads (it answers whether
// PERMISSION_LOG and the access-control tables exist); each case makes them afresh and
// drops them after.
#include "kelmaruserbackend_savecases.h"

#include <fstream>

#include <kelmar/testing/TreePaths.h>

namespace KelmarUserBackendTest {
namespace {

const char* const kDrop[] = {"USERS",
                             "GROUPS",
                             "USERS_GROUPS",
                             "TRUSTED_USERS",
                             "REPRESENTED_USERS",
                             "USERSESSIONS",
                             "DOCUMENT_PERMISSIONS2",
                             "TABLE_PERMISSIONS2",
                             "EFFECTIVE_USER_PERMISSION",
                             "PERMISSION_LOG"};

void DropTables(Tablora::DBConnection& connection)
{
    for (const char* table : kDrop)
        connection.ExecuteCommand(W(std::string("DROP TABLE IF EXISTS ") + table));
}

Holdwell::CoPtr<Tablora::DBConnection> OpenTestServer()
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
    std::string text;
    std::getline(file, text);
    if (text.empty())
        return {};
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(W(text));
    return connection;
}

TEST(PostgreSQLSave, Scenarios)
{
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.name);
        const Holdwell::CoPtr<Tablora::DBConnection> connection = OpenTestServer();
        ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
        ASSERT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
        DropTables(*connection);
        {
            StoreFixture fixture(connection);
            fixture.Create();
            fixture.Fill();
            RunSaveCase(c, fixture, [&](const std::string& sql) { return fixture.Select(sql); });
        }
        DropTables(*connection);
        connection->Close();
    }
}

} // namespace
} // namespace KelmarUserBackendTest
