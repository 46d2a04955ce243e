// Counting and clearing the history on the PostgreSQL test server that
// scripts/pg-fixture starts, in a database of the test's own: the cases of the SQLite
// tests.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_historytesting.h"

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

class HistoryRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    void StartStore()
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        store->StartWithHistory();
        cases.emplace(*store);
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<HistoryServer> store;
    std::optional<HistoryCases> cases;
};

TEST_F(HistoryRequestsOnPostgreSQL, CountTheSnapshots)
{
    StartStore();
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->CountTheSnapshots();
}

TEST_F(HistoryRequestsOnPostgreSQL, ClearAsAdministratorOnly)
{
    StartStore();
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->ClearAsAdministratorOnly();
}

} // namespace
} // namespace KelmarNetSrvTest
