// The refresh of SQL destinations on an SQLite file: documents saved while their
// definitions mapped only TITLE get SHELF and their place rows from a session whose
// definitions map all three, while everything else stored stays as it was.
#include "kelmardb_refreshtesting.h"

namespace KelmarDBTest {
namespace {

using KelmarTest::RecordingProgress;

class SqlDestRefresh : public ::testing::Test
{
protected:
    SqlDestRefresh()
    {
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        connection = Holdwell::CoPtr<Tablora::IConnection>(opened);
        s = std::make_unique<RefreshStore>(connection, folder.Path(""));
    }
    ~SqlDestRefresh() override
    {
        s = nullptr;
        connection->Close();
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-refresh"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<RefreshStore> s;
};

TEST_F(SqlDestRefresh, AddedDestinationsAreFilledAndNothingElseChanges)
{
    CheckRefreshFillsAddedDestinations(*s);
}

TEST_F(SqlDestRefresh, ATypeWithoutDocumentsAndANewDocumentRefreshNothing)
{
    const Holdwell::CoPtr<RecordingProgress> progress(new Holdwell::UnknownImplT<RecordingProgress>);
    s->store->Service().UpdateSqlDests(s->store->Def(u"SAVE"), Holdwell::CoPtr<vosk::IProgress>(progress));
    EXPECT_EQ(progress->log, Strings{"range 0..0@0"});

    const PersistentDocumentPtr fresh = s->store->Make(u"SAVE", 5, u"New", {u"Gamma"});
    const StatementLog log(*connection);
    s->store->Service().UpdateSqlDests_(KelmarDoc::PersistentDocumentPtrC(fresh));
    EXPECT_EQ(log.lines, Strings{});
    EXPECT_TRUE(fresh->IsNew());
    EXPECT_EQ(s->store->references->requests, Strings{});
}

TEST_F(SqlDestRefresh, AFailingDocumentRollsBackAloneAndEndsTheRun)
{
    CheckFailingDocumentRollsBackAlone(*s);
}

} // namespace
} // namespace KelmarDBTest
