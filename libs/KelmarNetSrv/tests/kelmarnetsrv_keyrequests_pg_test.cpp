// The key ranges, key bounds and counts on the PostgreSQL test server that
// scripts/pg-fixture starts, in a database of the test's own: the cases of the SQLite
// tests on deeds 3, 7 and 12.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_keytesting.h"

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

class KeyRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        store->StartWithDeeds();
        cases.emplace(*store);
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<KeyServer> store;
    std::optional<KeyCases> cases;
};

TEST_F(KeyRequestsOnPostgreSQL, MaxAndMinKeys)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->MaxAndMinKeys();
}

TEST_F(KeyRequestsOnPostgreSQL, KeyRangesInTurn)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->KeyRangesInTurn();
}

TEST_F(KeyRequestsOnPostgreSQL, MergeNeverMovesACurrentKeyBack)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->MergeNeverMovesACurrentKeyBack();
}

TEST_F(KeyRequestsOnPostgreSQL, CountsAsSqlCounts)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->CountsAsSqlCounts();
}

} // namespace
} // namespace KelmarNetSrvTest
