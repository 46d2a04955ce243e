// "DeleteDocument" on the PostgreSQL test server that scripts/pg-fixture starts, in a
// database of the test's own: the row goes, a second delete and a foreign lock are
// refused with the store's texts.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_documenttesting.h"

#include <optional>

namespace KelmarNetSrvTest {
namespace {

class DocumentRequestsOnPostgreSQL : public ::testing::Test
{
protected:
    DocumentRequestsOnPostgreSQL()
    {
        if (!database.Started())
            return;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = U8(opened->GetConnectionString().ToString());
        opened->Close();
        store.emplace(connectionString);
        store->Start();
    }

    KelmarDBTest::OwnTestDatabase database{KELMAR_PG_FIXTURE, "kelmarnetsrv_"};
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
    const struct
    {
        std::string key;
        std::string body;
    } refusals[] = {
        {key, "Das Dokument mit dem Schl\xFCssel=DOC     00000007 kann nicht gel\xF6scht werden, weil es in der Datenbank nicht "
                  "existiert"},
        {locked, "Das Dokument mit dem Schl\xFCssel=DOC     00000008 kann nicht gel\xF6scht werden, weil es vom Benutzer U-ADMIN "
                  "gesperrt ist"},
    };
    for (const auto& r : refusals) {
        const Answer answer = store->Send(store->kim, "DeleteDocument", "<Document Key=\"" + r.key + "\"/>");
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, r.body);
    }
    EXPECT_EQ(store->Keys(), (Lines{locked}));
    const Answer read = store->Send(store->kim, "GetDocument", "<Document Key=\"" + locked + "\"/>");
    EXPECT_EQ(store->Fields(store->ReadBack(read.body)),
              (Lines{"NUM=00000008", "TITLE=Lease of the meadow"}));
}

} // namespace
} // namespace KelmarNetSrvTest
