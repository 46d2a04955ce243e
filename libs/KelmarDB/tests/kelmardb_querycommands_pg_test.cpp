// Paging and anchors of document selections on the PostgreSQL test server that
// scripts/pg-fixture starts.
#include "kelmardb_querytesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(QueryCommandsOnPostgreSQL, PagesVisitEveryDocumentOnceInTheDatabasesOrder)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection =
        OpenTestServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
    ASSERT_FALSE(connection.IsNull()) << "the PostgreSQL fixture has not started";
    ASSERT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
    {
        const QueryStore store(connection);
        CheckPaging(store);
    }
    connection->Close();
}

} // namespace
} // namespace KelmarDBTest
