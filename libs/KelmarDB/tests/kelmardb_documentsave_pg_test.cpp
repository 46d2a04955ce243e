// Saving and rolling back on the PostgreSQL server that scripts/pg-fixture starts:
// failed saves, a new document of a stored key, a save killed half way and a failed
// rollback leave every row as it was, and a document saved through one session is
// found by another.
#include "kelmardb_pgdatabase.h"
#include "kelmardb_savetesting.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

// Each test in a database of its own, as ctest runs them side by side.
class SaveOnPostgreSQL : public ::testing::Test
{
protected:
    SaveOnPostgreSQL()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        if (database.Started())
            connection = Open();
    }

    Holdwell::CoPtr<Tablora::IConnection> Open() { return database.Open(); }

    OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbsave_"};
    Holdwell::CoPtr<Tablora::IConnection> connection;
};

TEST_F(SaveOnPostgreSQL, FailedSavesChangeNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckFailedSavesChangeNothing(connection);
}

TEST_F(SaveOnPostgreSQL, ANewDocumentOfAStoredKeyIsRefusedWithTheStoresText)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckANewDocumentOfAStoredKeyIsRefusedWithTheStoresText(connection);
}

TEST_F(SaveOnPostgreSQL, ASaveKilledBetweenTheMasterRowAndTheDetailRowsChangesNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckKilledSaveChangesNothing(connection, [&] { return Open(); });
}

TEST_F(SaveOnPostgreSQL, AFailedRollbackChangesNothing)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckFailedRollbackChangesNothing(connection);
}

TEST_F(SaveOnPostgreSQL, ADocumentSavedThroughOneSessionIsFoundByAnother)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckSavedDocumentIsSeenByAnotherSession(connection, Open());
}

} // namespace
} // namespace KelmarDBTest
