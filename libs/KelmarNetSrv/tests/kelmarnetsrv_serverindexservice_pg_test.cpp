// The recovery of the server's index service on the PostgreSQL test server that
// scripts/pg-fixture starts: the filter "CHDATE>? AND LOCKSTATE<>?" with its date and
// integer parameters counts and selects the documents to index.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <gtest/gtest.h>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

// Runs the index recovery twice against a database of its own on the PostgreSQL fixture. The
// constructor opens one connection to learn the connection string, closes it and hands the text to
// the store, which then starts its server on that database. When the fixture is not running the
// store stays empty, so a test has to check it before the first use.
class IndexServiceOnPostgreSQL : public ::testing::Test
{
protected:
    IndexServiceOnPostgreSQL()
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string text = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(text);
        store->Start();
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_index_"};
    // Declared after the database so that it is destroyed first: the store's server is gone before
    // the database it works on.
    std::optional<IndexServiceStore> store;
};

TEST_F(IndexServiceOnPostgreSQL, TheRecoveryIndexesTheReadableDocumentsAndThenFindsTheIndexUpToDate)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    store->Register("Main");
    for (int number = 1; number <= 5; ++number)
        store->Saved(number, u"river words");
    // Sets the state past the server. One of the five documents falls out of the filter, so the
    // recovery counts 5 - 1 = 4.
    store->database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET LOCKSTATE=2 WHERE DOCKEY='") +
                                    Key(5).GetText() + u"'");
    store->log.Take();
    store->Indexes()->RecoverIndexes();
    const Lines lines = store->log.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexed 4 documents"), lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(store->Holds("Main", 1));
    EXPECT_FALSE(store->Holds("Main", 5));
    store->Indexes()->RecoverIndexes();
    EXPECT_EQ(store->log.Take(), (Lines{"Calculating number of documents to index...",
                                        "There were no documents to index (index is up to date)"}));
}

} // namespace
} // namespace KelmarNetSrvTest
