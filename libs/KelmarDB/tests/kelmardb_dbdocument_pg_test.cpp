// The lock rows of the SQL document store on the PostgreSQL test server that
// scripts/pg-fixture starts: two sessions, each on a connection of its own. The
// master tables carry names of their own, since tests run side by side on one
// server.
#include "kelmardb_DocStoreTesting.h"

#include <fstream>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

Holdwell::CoPtr<Tablora::DBConnection> OpenServer()
{
    std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
    std::string text;
    std::getline(file, text);
    EXPECT_FALSE(text.empty()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(String(text.c_str()));
    return connection;
}

TEST(DocStoreOnPostgreSQL, ALockOfOneSessionHoldsAgainstTheOther)
{
    const Holdwell::CoPtr<Tablora::DBConnection> first = OpenServer();
    ASSERT_EQ(first->GetDriverType(), Tablora::dtPOSTGRESQL);
    RunScript(*first, "docstore.sql");
    const Holdwell::CoPtr<Tablora::DBConnection> second = OpenServer();
    CheckLocksAcrossSessions(first, second);
    for (const char16_t* table : {u"KDBDOC_DEEDS", u"KDBDOC_NOTES"})
        first->ExecuteCommand(String(u"DROP TABLE ") + table);
    second->Close();
    first->Close();
}

} // namespace
} // namespace KelmarDBTest
