// "DeleteDocument" on the PostgreSQL test server that scripts/pg-fixture starts, in a
// database of the test's own: the row goes, a second delete and a foreign lock are
// refused with the store's texts.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_deletetesting.h"
#include "kelmarnetsrv_documenttesting.h"

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

// Runs delete requests against databases of the tests' own on a PostgreSQL server. Each fixture's
// constructor opens the database once to learn its connection string, hands that to a
// DocumentServer and starts it. If the database server did not start, the constructor returns
// early and `store` stays empty, so a test body has to assert on `store` before it touches
// anything else.
class DocumentRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    DocumentRequestsOnPostgreSQL()
    {
        if (!database.Started())
            return;
        // Opened just to read the connection string; it is closed again before the store connects
        // with that string.
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        store->Start();
    }

    // Declared before `store`, so it is destroyed after it: the server is stopped while the
    // database object still exists.
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<DocumentServer> store;
};

TEST_F(DocumentRequestsOnPostgreSQL, ADeletedRowIsGoneAndTheStoresRefusalsReachTheClient)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    const std::string key = store->Store(7, u"Charter of the mill");
    const std::string locked = store->Store(8, u"Lease of the meadow");
    store->Lock(locked);
    const std::string empty = "<Response Result=\"Success\">\r\n</Response>";
    EXPECT_EQ(store->Send(store->kim, "DeleteDocument", "<Document Key=\"" + key + "\"/>").body, empty);
    EXPECT_EQ(store->Keys(), (Lines{locked}));
    // The first key was deleted just above, so it now counts as not stored. The second still has
    // its row but is locked by U-ADMIN, and kim is a different user.
    const struct
    {
        std::string key;
        std::string body;
    } refusals[] = {
        {key, NotStoredText("DOC     00000007")},
        {locked, LockedText("DOC     00000008", "U-ADMIN")},
    };
    for (const auto& r : refusals) {
        const Answer answer = store->Send(store->kim, "DeleteDocument", "<Document Key=\"" + r.key + "\"/>");
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, r.body);
    }
    EXPECT_EQ(store->Keys(), (Lines{locked}));
    // The lock refuses the delete but not the read, and the refused delete left the row's fields
    // as they were.
    const Answer read = store->Send(store->kim, "GetDocument", "<Document Key=\"" + locked + "\"/>");
    EXPECT_EQ(store->Fields(store->ReadBack(read.body)),
              (Lines{"NUM=00000008", "TITLE=Lease of the meadow"}));
}

// The deletes of the SQLite tests on deeds with two detail tables.
class DeleteRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    DeleteRequestsOnPostgreSQL()
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString, "kelmarnetsrv_sqldest_defs.xml");
        store->Start();
        // Comes last because it takes the started store; `cases` is declared after `store` and so
        // is destroyed first.
        cases.emplace(*store);
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<DocumentServer> store;
    std::optional<DeleteCases> cases;
};

TEST_F(DeleteRequestsOnPostgreSQL, RefusalsLocksAndDetailRows)
{
    // The constructor fills `cases` right after `store`, so this check covers both.
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->RefusalsLocksAndDetailRows();
}

TEST_F(DeleteRequestsOnPostgreSQL, AFailedDetailDeleteChangesNothing)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    // The two statements make a delete in the detail table KNS_WITNESSES fail: the trigger raises
    // an exception before the row goes. The function has to come first, as the trigger refers to
    // it.
    cases->AFailedDetailDeleteChangesNothing(
        {u"CREATE FUNCTION KEEP_WITNESSES() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ "
         u"LANGUAGE plpgsql",
         u"CREATE TRIGGER KEEP_WITNESSES BEFORE DELETE ON KNS_WITNESSES FOR EACH ROW EXECUTE FUNCTION "
         u"KEEP_WITNESSES()"});
}

TEST_F(DeleteRequestsOnPostgreSQL, TheLockIsTheRowsAndNoRecordOutlivesTheDelete)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    cases->TheLockIsTheRowsAndNoRecordOutlivesTheDelete();
}

} // namespace
} // namespace KelmarNetSrvTest
