// Rows brought in step with their SQL sources on the PostgreSQL test server that
// scripts/pg-fixture starts.
#include "kelmardb_sourcestesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(SqlSourcesOnPostgreSQL, ARowOutOfStepIsRefreshedWrittenBackAndIndexed)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection =
        OpenTestServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
    ASSERT_FALSE(connection.IsNull()) << "the PostgreSQL fixture has not started";
    {
        SourcesStore store(connection);
        CheckSynchronisation(store);
    }
    connection->Close();
}

} // namespace
} // namespace KelmarDBTest
