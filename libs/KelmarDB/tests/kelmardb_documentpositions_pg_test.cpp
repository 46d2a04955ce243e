// Positions of documents and of typed-in texts, status and counts on the PostgreSQL
// test server that scripts/pg-fixture starts, in a database of their own, each
// checked against what the server answers for the same rows.
#include "kelmardb_pgdatabase.h"
#include "kelmardb_positiontesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

class PositionsOnPostgreSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
        store = std::make_unique<QueryStore>(database.Open());
    }
    void TearDown() override { store = nullptr; }

    OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbpos_"};
    std::unique_ptr<QueryStore> store;
};

TEST_F(PositionsOnPostgreSQL, ADocumentsPositionIsItsRowInTheServersOrder)
{
    CheckDocumentPositions(*store);
}

TEST_F(PositionsOnPostgreSQL, ATypedTextFindsItsFirstMatchOrItsInsertionPoint)
{
    CheckTypedTextPositions(*store);
}

TEST_F(PositionsOnPostgreSQL, StatusAndCountWithoutLoadingDocuments)
{
    CheckStatusAndCount(*store);
}

} // namespace
} // namespace KelmarDBTest
