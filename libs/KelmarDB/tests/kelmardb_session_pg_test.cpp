// The two-tier session on the PostgreSQL test server that scripts/pg-fixture starts,
// in a database of this test's own made through postgresql.xsl: the same road as on
// SQLite, from the first administrator to a saved document and the logoff.
#include "kelmardb_twotiertesting.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace KelmarDBTest {
namespace {

TEST(TwoTierSessionOnPostgreSQL, TheFirstAdministratorLogsOnSavesAndFindsADocumentAndLogsOff)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
    std::string server;
    std::getline(file, server);
    ASSERT_FALSE(server.empty()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::IConnection> admin = Tablora::CreateConnection();
    admin->Open(String(server.c_str()));
    admin->ExecuteCommand(String(u"DROP DATABASE IF EXISTS kelmardb_twotier"));
    admin->ExecuteCommand(String(u"CREATE DATABASE kelmardb_twotier"));
    const std::size_t at = server.find("Database=postgres;");
    ASSERT_NE(std::string::npos, at);
    std::string own = server;
    own.replace(at, 18, "Database=kelmardb_twotier;");
    {
        MakeStore(String(own.c_str()), "postgresql.xsl");
        const Holdwell::CoPtr<Tablora::DBConnection> database = Tablora::DBConnection::Create(false);
        database->Open(String(own.c_str()));
        CheckTwoTierRoad(String(own.c_str()), *database);
        database->Close();
    }
    admin->ExecuteCommand(String(u"DROP DATABASE kelmardb_twotier"));
}

} // namespace
} // namespace KelmarDBTest
