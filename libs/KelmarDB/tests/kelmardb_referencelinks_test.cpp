// The rows of DOC_REFERENCE_LINKS that one document's reference-key fields give, on
// an SQLite file, with a reference service that resolves the keys the test names.
#include "kelmardb_cascadetesting.h"
#include "kelmardb_savetesting.h"

#include <map>

namespace KelmarDBTest {
namespace {

// Resolves the keys of `sources` to their document and block keys, recording each
// key it is asked for.
class ResolvingReferences : public RecordingReferences
{
public:
    bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference> reference, const String& key,
                             KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey) override
    {
        asked.push_back(Text(key) + (reference.IsNull() ? " without reference" : ""));
        const auto found = sources.find(Text(key));
        docKey = found == sources.end() ? KelmarDef::DocKey() : KelmarDef::DocKey(found->second.first);
        blockKey = found == sources.end() ? KelmarDef::BlockKey() : KelmarDef::BlockKey(found->second.second);
        return found != sources.end();
    }

    std::map<std::string, std::pair<String, String>> sources;
    Strings asked;
};

constexpr const char16_t* kAllColumns = u"TARGET_DOCTYPE VARCHAR(8), TARGET_DOCKEY VARCHAR(40), "
                                        u"TARGET_BLOCKKEY VARCHAR(40), TARGET_FIELD VARCHAR(80), "
                                        u"TARGET_KEY VARCHAR(40), SOURCE_DOCTYPE VARCHAR(8), "
                                        u"SOURCE_DOCKEY VARCHAR(40), SOURCE_BLOCKKEY VARCHAR(40), "
                                        u"SOURCE_KEY VARCHAR(40)";

class ReferenceLinks : public ::testing::Test
{
protected:
    ReferenceLinks()
    {
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        connection = Holdwell::CoPtr<Tablora::IConnection>(opened);
        definitions = ReadDefinitions("referencelinks_defs.xml");
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
        references->sources = {{"B 1", {u"BESTAND 00000001", u"BESTAND 00000001"}},
                               {"B 2", {u"BESTAND 00000002", u"UNIT    00000020"}}};
        session->environment->Offer(uuidT<KelmarDoc::IDocumentReferenceService>::uuid(),
                                    static_cast<KelmarDoc::IDocumentReferenceService*>(references.Get()));
    }
    ~ReferenceLinks() override
    {
        session = nullptr;
        connection->Close();
    }

    void MakeTable(const char16_t* columns) const
    {
        connection->ExecuteCommand(String(u"DROP TABLE IF EXISTS DOC_REFERENCE_LINKS"));
        if (columns)
            connection->ExecuteCommand(u"CREATE TABLE DOC_REFERENCE_LINKS (" + String(columns) + u")");
        connection->QueryDBSchema();
    }
    // VERWEIS 7 refers to "B 1" by QUELLE and to "B 2" by GREF of group G in its root block,
    // and to the unknown "B 404" by NUR; its part refers to "B 2" by QUELLE and has
    // an empty NUR.
    PersistentDocumentPtr Referring() const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(u"VERWEIS", def));
        const PersistentDocumentPtr document =
            session->documents->CreateDocument(def, DocKey(u"VERWEIS", u"7"));
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->CreateChildField(u"QUELLE", String(u"B 1"));
        root->CreateChildField(u"NUR", String(u"B 404"));
        root->CreateChildField(u"G", String())->CreateChildField(u"GREF", String(u"B 2"));
        Holdwell::CoPtrC<KelmarDef::IBlockDef> partDef;
        EXPECT_TRUE(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindBlockDef(u"VERWEIS.TEIL", partDef));
        const KelmarDoc::BlockPtr part = root->CreateChildBlock(partDef);
        part->SetKey(KelmarDef::BlockKey(u"VERWEIS", u"8"));
        part->CreateChildField(u"QUELLE", String(u"B 2"));
        part->CreateChildField(u"NUR", String());
        return document;
    }
    std::map<std::string, Strings> Compose() const
    {
        KelmarDB::QuerySet set;
        KelmarDB::ReferencesStatementComposer(session->GetServices(),
                                              Holdwell::AutoPtrC<KelmarDoc::Document>(Referring()))
            .AppendStatements(set);
        connection->ExecuteQuerySets(set);
        return Entries(set);
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-references"};
    std::filesystem::path path = folder.Path("links.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
    Holdwell::CoPtr<ResolvingReferences> references{new Holdwell::UnknownImplT<ResolvingReferences>};
};

TEST_F(ReferenceLinks, EachResolvedReferenceFieldGivesOneRowOfOneStatement)
{
    MakeTable(kAllColumns);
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
    EXPECT_EQ(Compose(), expected);
    // Empty fields are not asked for; every reference reaches the service with its
    // definition's reference.
    EXPECT_EQ(references->asked, (Strings{"B 1", "B 404", "B 2", "B 2"}));
    // The statement runs as composed.
    EXPECT_EQ(Rows(*connection, u"SELECT TARGET_FIELD, SOURCE_DOCKEY FROM DOC_REFERENCE_LINKS"),
              (Strings{"QUELLE|BESTAND 00000001", "G[0].GREF|BESTAND 00000002", "QUELLE|BESTAND 00000002"}));
}

TEST_F(ReferenceLinks, ATableLackingAColumnGetsRowsWithoutItAndNoTableNone)
{
    MakeTable(u"TARGET_DOCTYPE VARCHAR(8), TARGET_DOCKEY VARCHAR(40), TARGET_BLOCKKEY VARCHAR(40), "
              u"TARGET_FIELD VARCHAR(80), TARGET_KEY VARCHAR(40), SOURCE_DOCTYPE VARCHAR(8), "
              u"SOURCE_DOCKEY VARCHAR(40), SOURCE_KEY VARCHAR(40)");
    const std::map<std::string, Strings> expected{
        {"INSERT INTO {DOC_REFERENCE_LINKS} (\"TARGET_DOCTYPE\", \"TARGET_DOCKEY\", \"TARGET_BLOCKKEY\", "
         "\"TARGET_FIELD\", \"TARGET_KEY\", \"SOURCE_DOCTYPE\", \"SOURCE_DOCKEY\", \"SOURCE_KEY\") VALUES "
         "(?, ?, "
         "?, ?, ?, ?, ?, ?)",
         {"VERWEIS, VERWEIS 00000007, VERWEIS 00000007, QUELLE, B 1, BESTAND, BESTAND 00000001, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000007, G[0].GREF, B 2, BESTAND, BESTAND 00000002, ",
          "VERWEIS, VERWEIS 00000007, VERWEIS 00000008, QUELLE, B 2, BESTAND, BESTAND 00000002, "}}};
    EXPECT_EQ(Compose(), expected);

    MakeTable(nullptr);
    references->asked.clear();
    EXPECT_EQ(Compose(), (std::map<std::string, Strings>{}));
    EXPECT_EQ(references->asked, Strings{});
}

} // namespace
} // namespace KelmarDBTest
