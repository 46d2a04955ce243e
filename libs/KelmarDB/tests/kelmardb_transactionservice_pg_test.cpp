// The transaction service on the PostgreSQL test server: the same counted levels and
// savepoints as on SQLite.
#include "kelmardb_pgdatabase.h"
#include "kelmardb_requesttesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(TransactionServiceOnPostgreSQL, LevelsAreCountedAndTheInnerOnesAreSavepoints)
{
    OwnTestDatabase database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbtxn_");
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Tablora::IConnection> connection = database.Open();
    connection->ExecuteCommand(String(u"CREATE TABLE KDB_TXN (ID INTEGER)"));
    CheckTransactionRequests(connection, [&] { return database.Open(); });
}

} // namespace
} // namespace KelmarDBTest
