// Counts, positions, uploads and SQL data on the PostgreSQL test server that
// scripts/pg-fixture starts, in a database of the test's own.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_inforequests_testing.h"

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

// Fixture that builds a fresh database and a running server for each test. The constructor cannot
// fail a test with ASSERT, so when PostgreSQL is not available it returns early and leaves store
// empty; every test therefore checks store before using it.
class InfoRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    InfoRequestsOnPostgreSQL()
    {
        if (!database.Started())
            return;
        // This connection serves only to learn the connection string of the new database. It is
        // closed before InfoServer gets that string and works with the database itself.
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        // The row with 42 carries the hard cases for SqlDataAndTableExistence: a non-ASCII letter
        // in T and a NULL in E.
        store->database->ExecuteCommand(
            String(u"CREATE TABLE KNS_NUMBERS (N INTEGER, T VARCHAR(20), E VARCHAR(20))"));
        store->database->ExecuteCommand(String(u"INSERT INTO KNS_NUMBERS (N, T, E) VALUES (42, '\u00e4', "
                                               u"NULL), (43, 'b', 'x'), (44, 'c', 'y')"));
        store->server->SetSqlRequestsEnabled(true);
        store->StartAll();
    }

    // Must stay declared before store: members are destroyed in reverse order, so the server goes
    // away while the database object still exists.
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<InfoServer> store;
};

TEST_F(InfoRequestsOnPostgreSQL, CountsAndPositions)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    store->Store(1, u"Zollbuch");
    store->Store(2, u"Acta");
    store->Store(3, u"M\u00fcllerei");
    store->Store(4, u"Brief");
    // Two key ranges narrow each other: 1 to 4 and 2 to 3 give 2, neither the sum 6 nor the union
    // 4. Positions count from zero in title order, so Müllerei is at 2 and Zollbuch at 3, which
    // "zOLL" finds despite its case.
    const struct
    {
        std::string body;
        std::string value;
    } cases[] = {
        {"<DocumentInfo Type=\"documentcount\" DocumentDefID=\"DOC\"/>", "4"},
        {"<DocumentInfo Type=\"DocumentCount\"><KeyRange MinKey=\"DOC     00000001\" MaxKey=\"DOC     "
         "00000004\"/>"
         "<KeyRange MinKey=\"DOC     00000002\" MaxKey=\"DOC     00000003\"/></DocumentInfo>",
         "2"},
        {"<DocumentInfo Type=\"DocumentCount\" Table=\"KNS_DEEDS\"/>", "4"},
        {"<DocumentInfo Type=\"DocumentExists\" DocumentDefID=\"DOC\" Key=\"DOC     00000003\"/>", "true"},
        // Acta, Brief, Müllerei, Zollbuch.
        {"<DocumentInfo Type=\"DocumentIndex\" DocumentDefID=\"DOC\" DocKey=\"DOC     00000003\" "
         "OrderBy=\"DOCTITLE\"/>",
         "2"},
        // The fixture's database runs in the C.UTF-8 locale, whose UPPER leaves "ü" as it
        // is: the compare ignores the case of ASCII letters only.
        {"<DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"KNS_DEEDS\" Column=\"DOCTITLE\" "
         "ColumnPattern=\"zOLL\" OrderBy=\"DOCTITLE\" PrimaryKeyColumn=\"DOCKEY\"/>",
         "3"},
        {"<DocumentInfo Type=\"DocumentIndexByPartialCompare\" Table=\"KNS_DEEDS\" Column=\"DOCTITLE\" "
         "ColumnPattern=\"M\u00fcll\" OrderBy=\"DOCTITLE\" PrimaryKeyColumn=\"DOCKEY\"/>",
         "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->Info(store->admin, c.body), c.value) << c.body;
}

TEST_F(InfoRequestsOnPostgreSQL, UploadsInsertUpdateAndRespectAnotherUsersLock)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    const std::string templateKey = store->Store(1, u"Template deed");
    store->Store(150, u"Old charter");
    store->Store(160, u"Locked charter");
    // Sets the lock directly in the table, so that deed 160 belongs to another user's session
    // before kim uploads anything.
    store->database->ExecuteCommand(
        String(u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-CLERK' WHERE DOCKEY='DOC     00000160'"));
    const std::string xml = store->DocumentXml(templateKey);
    // Makes a deed out of the template's XML by swapping number and title. A key is "DOC", five
    // blanks and eight digits, so substr(8) yields "00000120" for 120, which replaces "00000001".
    const auto upload = [&](int number, const std::string& title) {
        const std::string key = DeedKey(number);
        const std::string deed = Replaced(Replaced(xml, "00000001", key.substr(8)), "Template deed", title);
        return "<UploadDocument DocKey=\"" + key + "\" Blob=\"" + Blob(deed) + "\"/>";
    };
    // No deed 120 exists yet, so its upload inserts; 150 is stored above, so its upload updates.
    // Both must end up locked by kim's session.
    for (const auto& [number, title] :
         {std::pair<int, std::string>{120, "New charter"}, {150, "Changed charter"}}) {
        const std::string key = DeedKey(number);
        EXPECT_EQ(store->Send(store->kim, "UploadDocument", upload(number, title)).body, kEmptyAnswer) << key;
        EXPECT_EQ(store->Row(u"DOCTITLE", key), title);
        EXPECT_EQ(store->Row(u"LOCKSTATE", key), "2");
        EXPECT_EQ(store->Row(u"LOCKSESSIONID", key), "U-KIM");
    }
    EXPECT_EQ(
        store->Failure(store->kim, "UploadDocument", upload(160, "Taken over")),
        std::make_pair(4, std::string("Document with key='DOC     00000160' is locked by user 'clerk'.")));
    // The number 250 is free, so the refusal comes from the key range and not from a lock or an
    // existing row.
    EXPECT_EQ(
        store->Failure(store->kim, "UploadDocument", upload(250, "Clerk's")).second,
        "Could not upload document 'DOC     00000250' to the server since it does not belong to allowed key "
        "range");
    EXPECT_EQ(store->Row(u"DOCTITLE", DeedKey(160)), "Locked charter");
    EXPECT_EQ(store->Row(u"LOCKSESSIONID", DeedKey(160)), "U-CLERK");
    // The list shows that 120 was added, 150 was not duplicated and the refused 250 left no row.
    EXPECT_EQ(store->Keys(), (Lines{templateKey, DeedKey(120), DeedKey(150), DeedKey(160)}));
}

TEST_F(InfoRequestsOnPostgreSQL, SqlDataAndTableExistence)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    const auto select = [](const std::string& count) {
        return "<Query RequestedRowCount=\"" + count +
               "\"><Select Table=\"KNS_NUMBERS\" Columns=\"N, T, E\"/></Query>";
    };
    // Asking for 5 rows yields the 3 that exist, while 2 cuts the answer short. A count of 0 does
    // not mean an empty answer: the row with 42 must be in it, its NULL sent as an empty Value.
    EXPECT_EQ(Count(store->Send(store->kim, "GetSQLData", select("5")).body, "<Row>"), 3);
    EXPECT_EQ(Count(store->Send(store->kim, "GetSQLData", select("2")).body, "<Row>"), 2);
    const std::string body = store->Send(store->kim, "GetSQLData", select("0")).body;
    for (const char* part : {"<Column Value=\"42\"/>", "<Column Value=\"\u00e4\"/>", "<Column Value=\"\"/>"})
        EXPECT_NE(body.find(part), std::string::npos) << part << body;
    // A statement other than a query is refused with code 3. The count after it proves that the
    // DELETE did not run, since all three rows remain.
    EXPECT_EQ(store
                  ->Failure(store->kim, "GetSQLData",
                            "<Query><SQL Statement=\"DELETE FROM {KNS_NUMBERS}\"/></Query>")
                  .first,
              3);
    EXPECT_EQ(Column(*store->database, u"SELECT N FROM KNS_NUMBERS").size(), 3u);
    EXPECT_EQ(
        AttributeOf(store->Send(store->kim, "TableExists", "<TableExists TableName=\"KNS_DEEDS\"/>").body,
                    "Value"),
        "true");
    // A missing table is an ordinary answer of "false", not a failure.
    EXPECT_EQ(AttributeOf(store->Send(store->kim, "TableExists", "<TableExists TableName=\"NO_SUCH\"/>").body,
                          "Value"),
              "false");
}

} // namespace
} // namespace KelmarNetSrvTest
