// Client texts that reach past the rights, on a database of its own on the
// PostgreSQL test server that scripts/pg-fixture starts.
#include "kelmardb_hostiletesting.h"
#include "kelmardb_pgdatabase.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(HostileTextsOnPostgreSQL, HostileClientTextsAreRefusedAndResultNamesAreTheStores)
{
    OwnTestDatabase database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbhostile_");
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::IConnection> connection = database.Open();
    ASSERT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
    const QueryStore store(connection);
    CheckHostileTexts(store);
}

} // namespace
} // namespace KelmarDBTest
