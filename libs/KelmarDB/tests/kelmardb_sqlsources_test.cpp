// Fields read back from their SQL sources and rows brought in step with them, on an
// SQLite file.
#include "kelmardb_sourcestesting.h"

#include <tuple>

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

// A detail table with a block-key column gives each block its own rows only; one
// without it gives its rows to every block of the document.
TEST_F(SqlSources, DetailRowsGoToTheirOwnBlockOrWithoutABlockKeyToEveryBlock)
{
    const char16_t* key = u"FOLDER  00000001";
    const PersistentDocumentPtr document = store->session->documents->CreateDocument();
    document->SetMayAddToDocumentPool(false);
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(store->Def(u"FOLDER")->GetRootBlockDef());
    root->CreateChildField(u"KEY", DocKey(key).GetCode());
    Holdwell::CoPtrC<KelmarDef::IBlockDef> itemDef;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(store->definitions)
                    ->FindBlockDef(u"FOLDER.ITEM", itemDef));
    const KelmarDoc::BlockPtr item = root->CreateChildBlock(itemDef);
    item->SetKey(KelmarDef::BlockKey(u"FOLDER", u"7"));
    for (const KelmarDoc::BlockPtr& block : {root, item}) {
        for (const char16_t* old : {u"old 1", u"old 2"}) {
            block->CreateChildField(u"PLACE", String(old));
            block->CreateChildField(u"ROOM", String(old));
        }
    }
    const std::string rootKey = Text(root->GetKey().GetText());
    store->AddPlace(key, rootKey, 2, u"Bonn");
    store->AddPlace(key, rootKey, 1, u"Aachen");
    for (const auto& [owner, number, name] : {std::tuple{key, 2, u"Hall"}, std::tuple{key, 1, u"Cellar"},
                                              std::tuple{u"FOLDER  00000002", 1, u"Attic"}})
        InsertRow(*connection, u"KDBS_ROOMS",
                  {{u"DOC_ID", ZEPT::VariantValue(String(owner))},
                   {u"NR", ZEPT::VariantValue(number)},
                   {u"NAME", ZEPT::VariantValue(String(name))}});

    KelmarDB::RefreshFromSqlSources(connection, store->Def(u"FOLDER"), DocKey(key), root);
    EXPECT_EQ(SourcesStore::Values(*root, u"PLACE"), (Strings{"Aachen", "Bonn"}));
    EXPECT_EQ(SourcesStore::Values(*item, u"PLACE"), Strings{}) << "every place row is the root block's";
    EXPECT_EQ(SourcesStore::Values(*root, u"ROOM"), (Strings{"Cellar", "Hall"}));
    EXPECT_EQ(SourcesStore::Values(*item, u"ROOM"), (Strings{"Cellar", "Hall"}));
}

} // namespace
} // namespace KelmarDBTest
