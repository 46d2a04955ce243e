// The batch requests over a key range on the PostgreSQL test server that
// scripts/pg-fixture starts, in a database of the test's own: the cases of the SQLite
// tests on 20 deeds.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_batchtesting.h"

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

class BatchRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    void StartStore(bool sqlRequests = false)
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        store->StartWithDeeds(sqlRequests);
        cases.emplace(*store);
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<BatchServer> store;
    std::optional<BatchCases> cases;
};

TEST_F(BatchRequestsOnPostgreSQL, LockTheRangeButAnotherClientsEditDocument)
{
    StartStore();
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->LockTheRangeButAnotherClientsEditDocument();
}

TEST_F(BatchRequestsOnPostgreSQL, ForceAStatusAndQueueTheDeeds)
{
    StartStore();
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->ForceAStatusAndQueueTheDeeds();
}

TEST_F(BatchRequestsOnPostgreSQL, AClientChangesOnlyTheDeedsItMayWriteAndNoSqlPassesWhileTheSwitchIsOff)
{
    StartStore();
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->AClientChangesOnlyTheDeedsItMayWriteAndNoSqlPassesWhileTheSwitchIsOff();
}

TEST_F(BatchRequestsOnPostgreSQL, CheckSqlConditionsWhileTheSwitchIsOn)
{
    StartStore(true);
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->CheckSqlConditionsWhileTheSwitchIsOn();
}

} // namespace
} // namespace KelmarNetSrvTest
