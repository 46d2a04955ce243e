// The rows of DOC_REFERENCE_LINKS that one document's reference-key fields give, on
// an SQLite file, with a reference service that resolves the keys the test names.
#include "kelmardb_referencetesting.h"

namespace KelmarDBTest {
namespace {

// Checks which rows the reference fields of one document give for DOC_REFERENCE_LINKS, and under
// which statement. Each test has its own SQLite file with a ReferenceStore on the connection. A
// test shapes the link table with MakeTable, calls Compose and compares a map from statement text
// to the parameter rows. The store's reference service notes the keys it is asked for in "asked",
// which has to be cleared before a Compose whose questions are compared.
class ReferenceLinks : public ::testing::Test
{
protected:
    ReferenceLinks()
    {
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        connection = Holdwell::CoPtr<Tablora::IConnection>(opened);
        store = std::make_unique<ReferenceStore>(connection);
    }
    ~ReferenceLinks() override
    {
        // The store works on this connection, so it goes before the connection is closed.
        store = nullptr;
        connection->Close();
    }

    // Stays ahead of path, whose initializer uses it.
    KelmarTest::TemporaryFolder folder{"kelmardb-references"};
    std::filesystem::path path = folder.Path("links.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<ReferenceStore> store;
};

TEST_F(ReferenceLinks, EachResolvedReferenceFieldGivesOneRowOfOneStatement)
{
    CheckLinksAreStored(*store);
    store->references->asked.clear();
    store->MakeTable(kAllColumns);
    // One map entry means that all three rows share one statement. Four keys are asked for but "B
    // 404" resolves to nothing, and "B 2" counts twice because two fields hold it. SOURCE_KEY is
    // empty, hence the ", " at each row's end.
    const std::map<std::string, Strings> expected{
        {"INSERT INTO {DOC_REFERENCE_LINKS} (\"TARGET_DOCTYPE\", \"TARGET_DOCKEY\", \"TARGET_BLOCKKEY\", "
         "\"TARGET_FIELD\", \"TARGET_KEY\", \"SOURCE_DOCTYPE\", \"SOURCE_DOCKEY\", \"SOURCE_BLOCKKEY\", "
         "\"SOURCE_KEY\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"VERWEIS, VERWEIS 00000007, VERWEIS 00000007, QUELLE, B 1, BESTAND, BESTAND 00000001, "
          "BESTAND 00000001, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000007, G[0].GREF, B 2, BESTAND, BESTAND 00000002, "
          "UNIT    00000020, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000008, QUELLE, B 2, BESTAND, BESTAND 00000002, "
          "UNIT    00000020, "}}};
    EXPECT_EQ(store->Compose(), expected);
    // Empty fields are not asked for; every reference reaches the service with its
    // definition's reference.
    EXPECT_EQ(store->references->asked, (Strings{"B 1", "B 404", "B 2", "B 2"}));
}

TEST_F(ReferenceLinks, ATableLackingAColumnGetsRowsWithoutItAndNoTableNone)
{
    store->MakeTable(u"TARGET_DOCTYPE VARCHAR(8), TARGET_DOCKEY VARCHAR(40), TARGET_BLOCKKEY VARCHAR(40), "
                     u"TARGET_FIELD VARCHAR(80), TARGET_KEY VARCHAR(40), SOURCE_DOCTYPE VARCHAR(8), "
                     u"SOURCE_DOCKEY VARCHAR(40), SOURCE_KEY VARCHAR(40)");
    // Without SOURCE_BLOCKKEY the column, its placeholder and its value drop out together, leaving
    // eight of each.
    const std::map<std::string, Strings> expected{
        {"INSERT INTO {DOC_REFERENCE_LINKS} (\"TARGET_DOCTYPE\", \"TARGET_DOCKEY\", \"TARGET_BLOCKKEY\", "
         "\"TARGET_FIELD\", \"TARGET_KEY\", \"SOURCE_DOCTYPE\", \"SOURCE_DOCKEY\", \"SOURCE_KEY\") VALUES "
         "(?, ?, "
         "?, ?, ?, ?, ?, ?)",
         {"VERWEIS, VERWEIS 00000007, VERWEIS 00000007, QUELLE, B 1, BESTAND, BESTAND 00000001, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000007, G[0].GREF, B 2, BESTAND, BESTAND 00000002, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000008, QUELLE, B 2, BESTAND, BESTAND 00000002, "}}};
    EXPECT_EQ(store->Compose(), expected);

    store->MakeTable(nullptr);
    store->references->asked.clear();
    // With no table, the keys are not even resolved.
    EXPECT_EQ(store->Compose(), (std::map<std::string, Strings>{}));
    EXPECT_EQ(store->references->asked, Strings{});
}

} // namespace
} // namespace KelmarDBTest
