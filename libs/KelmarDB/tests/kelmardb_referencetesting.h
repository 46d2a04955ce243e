// What the tests of reference links share on SQLite and on the PostgreSQL test
// server: the definitions of tests/data/referencelinks_defs.xml, the document-store
// session with a reference service that resolves the keys it is given, the table
// DOC_REFERENCE_LINKS as a test makes it, and one referring document.
#pragma once

#include "kelmardb_cascadetesting.h"
#include "kelmardb_savetesting.h"

#include <map>

namespace KelmarDBTest {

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

inline constexpr const char16_t* kAllColumns = u"TARGET_DOCTYPE VARCHAR(8), TARGET_DOCKEY VARCHAR(40), "
                                               u"TARGET_BLOCKKEY VARCHAR(40), TARGET_FIELD VARCHAR(80), "
                                               u"TARGET_KEY VARCHAR(40), SOURCE_DOCTYPE VARCHAR(8), "
                                               u"SOURCE_DOCKEY VARCHAR(40), SOURCE_BLOCKKEY VARCHAR(40), "
                                               u"SOURCE_KEY VARCHAR(40)";

class ReferenceStore
{
public:
    explicit ReferenceStore(const Holdwell::CoPtr<Tablora::IConnection>& held) : connection(held)
    {
        definitions = ReadDefinitions("referencelinks_defs.xml");
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
        references->sources = {{"B 1", {u"BESTAND 00000001", u"BESTAND 00000001"}},
                               {"B 2", {u"BESTAND 00000002", u"UNIT    00000020"}}};
        session->environment->Offer(uuidT<KelmarDoc::IDocumentReferenceService>::uuid(),
                                    static_cast<KelmarDoc::IDocumentReferenceService*>(references.Get()));
    }
    ~ReferenceStore() { session = nullptr; }
    ReferenceStore(const ReferenceStore&) = delete;
    ReferenceStore& operator=(const ReferenceStore&) = delete;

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

    Holdwell::CoPtr<Tablora::IConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
    Holdwell::CoPtr<ResolvingReferences> references{new Holdwell::UnknownImplT<ResolvingReferences>};
};

// The rows composed for the referring document reach the table: one per resolved
// reference, the nested one and the part's included.
inline void CheckLinksAreStored(ReferenceStore& store)
{
    store.MakeTable(kAllColumns);
    const std::map<std::string, Strings> entries = store.Compose();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.size(), 3u);
    EXPECT_EQ(
        Rows(*store.connection, u"SELECT TARGET_DOCKEY, TARGET_BLOCKKEY, TARGET_FIELD, TARGET_KEY, "
                                u"SOURCE_DOCTYPE, SOURCE_DOCKEY, SOURCE_BLOCKKEY FROM DOC_REFERENCE_LINKS "
                                u"ORDER BY TARGET_BLOCKKEY, TARGET_FIELD DESC"),
        (Strings{"VERWEIS 00000007|VERWEIS 00000007|QUELLE|B 1|BESTAND|BESTAND 00000001|BESTAND 00000001",
                 "VERWEIS 00000007|VERWEIS 00000007|G[0].GREF|B 2|BESTAND|BESTAND 00000002|UNIT    00000020",
                 "VERWEIS 00000007|VERWEIS 00000008|QUELLE|B 2|BESTAND|BESTAND 00000002|UNIT    00000020"}));
}

} // namespace KelmarDBTest
