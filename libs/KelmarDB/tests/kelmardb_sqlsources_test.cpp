// Fields read back from their SQL sources and rows brought in step with them, on an
// SQLite file.
#include "kelmardb_sourcestesting.h"

namespace KelmarDBTest {
namespace {

class SqlSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        store = std::make_unique<SourcesStore>(connection);
    }
    void TearDown() override
    {
        store = nullptr;
        connection->Close();
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-sqlsources"};
    std::filesystem::path path = folder.Path("sources.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    std::unique_ptr<SourcesStore> store;
};

TEST_F(SqlSources, ARowOutOfStepIsRefreshedWrittenBackAndIndexed)
{
    CheckSynchronisation(*store);
}

TEST_F(SqlSources, ATableWithoutTitleIsWrittenWithoutItAndProxiesNeverCarryTheAddedBlob)
{
    store->StoreUnit(u"PLAIN", u"PLAIN   00000001", 0);
    Statements statements;
    statements.Attach(*connection);
    const ZEPT::IEditPropertiesPtr row = store->Row(u"KDBS_PLAIN", u"PLAIN   00000001");
    statements.Take();
    KelmarDB::SynchronizeBlobToSqlSource(store->session->GetServices().Get(), row, store->Def(u"PLAIN"));
    const Strings run = statements.Take();
    connection->SetOnExecuteSQL(Tablora::OnExecuteSQLHandler());
    ASSERT_FALSE(run.empty());
    EXPECT_NE(run.back().find("SET BLOB=?, SYNC=1 WHERE DOCKEY=?"), std::string::npos) << run.back();
    EXPECT_EQ(ZEPT::GetIntProperty(ZEPT::IPropertiesPtrC(store->Row(u"KDBS_PLAIN", u"PLAIN   00000001")),
                                   u"SYNC", 0),
              1);

    // The command adds the blob to the columns asked for; the proxies leave it out.
    store->StoreUnit(u"UNIT", u"UNIT    00000002", 0);
    struct Proxies : KelmarDoc::DocumentProxyInserter
    {
        void Add(Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy, DocumentInfoPtr) override
        {
            all.push_back(proxy);
        }
        void Alloc(int) override {}
        void Reset() override {}
        std::vector<Holdwell::CoPtr<KelmarDoc::IDocumentProxy>> all;
    } proxies;
    KelmarDoc::DocumentProxyFactory factory;
    store->session->documents->SelectDocuments(
        proxies, factory,
        KelmarDoc::DocumentSelectQuery(u"DOCKEY, SHELF", store->Def(u"UNIT"), nullptr, u"", KelmarDoc::arAny,
                                       KelmarDoc::dacIgnoreLockState, false),
        {});
    ASSERT_EQ(proxies.all.size(), 1u);
    EXPECT_FALSE(proxies.all[0]->ContainsProperty(u"BLOB"));
    EXPECT_TRUE(proxies.all[0]->ContainsProperty(u"SHELF"));
    EXPECT_EQ(ZEPT::GetIntProperty(ZEPT::IPropertiesPtrC(store->Row(u"KDBS_UNITS", u"UNIT    00000002")),
                                   u"SYNC", 0),
              1);
}

} // namespace
} // namespace KelmarDBTest
