// What the tests of SQL sources share: the tables of tests/data/sources.sql and the
// definitions of tests/data/sources_defs.xml on a connection the test opened (SQLite
// or the PostgreSQL test server), a recording indexing service, and the
// synchronisation walk that both dialects go through.
#pragma once

#include "kelmardb_DocStoreTesting.h"

#include <kelmardb_sqlsources.h>

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_field.h>

#include <Tablora_FieldValues.h>

namespace KelmarDBTest {

// The keys it was asked to index.
class RecordingIndexing : public Holdwell::UnknownImplBase, public KelmarDB::IAsyncIndexingService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AsyncIndexDocument(const DocKey& key) override { indexed.push_back(Text(key.GetText())); }
    void AsyncUnindexDocument(const DocKey&) override {}

    Strings indexed;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDB::IAsyncIndexingService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class SourcesStore
{
public:
    explicit SourcesStore(const Holdwell::CoPtr<Tablora::IConnection>& held) : connection(held)
    {
        RunScript(*connection, "sources.sql");
        definitions = LoadDefinitions("sources_defs.xml");
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
    }
    ~SourcesStore()
    {
        session = nullptr;
        for (const char16_t* table :
             {u"KDBS_UNITS", u"KDBS_PLAIN", u"KDBS_PLACES", u"KDBS_FOLDERS", u"KDBS_ROOMS"})
            connection->ExecuteCommand(String(u"DROP TABLE ") + table);
    }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* type) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(type, def));
        return def;
    }
    // A unit with an old shelf and two old places.
    PersistentDocumentPtr MakeUnit(const char16_t* type, const char16_t* key)
    {
        const PersistentDocumentPtr document = session->documents->CreateDocument();
        document->SetMayAddToDocumentPool(false);
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(Def(type)->GetRootBlockDef());
        root->CreateChildField(u"KEY", DocKey(key).GetCode());
        root->CreateChildField(u"SHELF", String(u"old shelf"));
        if (String(type) == u"UNIT") {
            root->CreateChildField(u"TITLE", String(u"Deed"));
            root->CreateChildField(u"PLACE", String(u"old 1"));
            root->CreateChildField(u"PLACE", String(u"old 2"));
        }
        return document;
    }
    // The same stored with the sync flag given; its root block's key.
    std::string StoreUnit(const char16_t* type, const char16_t* key, int sync)
    {
        const PersistentDocumentPtr document = MakeUnit(type, key);
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        InsertRow(*connection, Def(type)->GetSqlDest(),
                  {{u"DOCKEY", ZEPT::VariantValue(String(key))},
                   {u"LOCKSTATE", ZEPT::VariantValue(0)},
                   {u"BLOB", Blob(*document, Markwell::XMLUTF16, true)},
                   {u"SYNC", ZEPT::VariantValue(sync)},
                   {u"SHELF", ZEPT::VariantValue(String(u"B 12"))}});
        if (String(type) == u"UNIT")
            connection->ExecuteCommand(u"UPDATE KDBS_UNITS SET SHELF2='  C 7  ' WHERE DOCKEY='" +
                                       String(key) + u"'");
        return Text(root->GetKey().GetText());
    }
    void AddPlace(const char16_t* key, const std::string& block, int number, const char16_t* name) const
    {
        InsertRow(*connection, u"KDBS_PLACES",
                  {{u"DOC_ID", ZEPT::VariantValue(String(key))},
                   {u"BLOCK_ID", ZEPT::VariantValue(String(block.c_str()))},
                   {u"NR", ZEPT::VariantValue(number)},
                   {u"NAME", ZEPT::VariantValue(String(name))}});
    }
    // The stored row's record as an editable set.
    ZEPT::IEditPropertiesPtr Row(const char16_t* table, const char16_t* key) const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command =
            Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        command->SetTemplateCommandText(String(u"SELECT * FROM {") + table + u"} WHERE DOCKEY=?");
        command->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(String(key)));
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        return ZEPT::CopyProperties(ZEPT::IPropertiesPtrC(rows->GetFields()));
    }
    static Strings Values(const KelmarDoc::Block& block, const char16_t* tag)
    {
        Strings values;
        KelmarDoc::FieldPtrC field;
        for (int i = 0; block.FindChildField(KelmarDoc::FieldLocus(String(tag), i), field); ++i)
            values.push_back(Text(field->GetValue()));
        return values;
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
};

// The detail rows of the block in the order of their number, trimmed (a blank is
// the empty value); rows of another block are not this block's; of two master
// columns of one field the later is read back.
inline void CheckSynchronisation(SourcesStore& store)
{
    const Holdwell::CoPtr<Tablora::IConnection>& connection = store.connection;
    const Holdwell::AutoPtr<DocSession>& session = store.session;
    const auto Def = [&](const char16_t* type) { return store.Def(type); };
    const char16_t* key = u"UNIT    00000001";
    const std::string block = store.StoreUnit(u"UNIT", key, 0);
    store.AddPlace(key, block, 2, u"Bonn");
    store.AddPlace(key, block, 1, u"Aachen");
    store.AddPlace(key, block, 3, u"  Celle  ");
    store.AddPlace(key, "UNIT    00000099", 1, u"Dresden");
    store.AddPlace(key, block, 4, u" ");
    const Holdwell::CoPtr<RecordingIndexing> indexing(new Holdwell::UnknownImplT<RecordingIndexing>);
    session->environment->Offer(uuidT<KelmarDB::IAsyncIndexingService>::uuid(),
                                static_cast<KelmarDB::IAsyncIndexingService*>(indexing.Get()));

    KelmarDoc::DocumentArrayInserter::DocumentArray documents;
    KelmarDoc::DocumentArrayInserter inserter(documents, false);
    session->documents->SelectDocuments(inserter,
                                        KelmarDoc::DocumentSelectQuery(u"", Def(u"UNIT"), nullptr, u"",
                                                                       KelmarDoc::arAny,
                                                                       KelmarDoc::dacIgnoreLockState, false),
                                        {});
    ASSERT_EQ(documents.Count(), 1);
    const KelmarDoc::Block& root = *documents[0]->GetRootBlock();
    // The blank row is an empty repetition, which the stored form leaves out.
    EXPECT_EQ(SourcesStore::Values(root, u"PLACE"), (Strings{"Aachen", "Bonn", "Celle"}));
    EXPECT_EQ(SourcesStore::Values(root, u"SHELF"), Strings{"C 7"});
    EXPECT_EQ(SourcesStore::Values(root, u"GONE"), Strings{}) << "a column no table has is not read";
    EXPECT_EQ(indexing->indexed, Strings{Text(key)});

    // The row is in step now: its flag, title and blob say so, and it is left alone.
    const ZEPT::IEditPropertiesPtr row = store.Row(u"KDBS_UNITS", key);
    const ZEPT::IPropertiesPtrC view(row);
    EXPECT_EQ(ZEPT::GetIntProperty(view, u"SYNC", 0), 1);
    EXPECT_EQ(Text(ZEPT::GetStringProperty(view, u"DOCTITLE", String())), "Deed");
    const PersistentDocumentPtr stored = session->documents->CreateDocument();
    stored->SetMayAddToDocumentPool(false);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = session->documents->CreateXMLDocReader();
    reader->SetWorkWithPoolAllowed(false);
    ASSERT_TRUE(dynamic_cast<KelmarDB::DBDocument&>(*stored).ReadFromFields(
        view, reader, Def(u"UNIT")->GetDefinitionSet()));
    EXPECT_EQ(SourcesStore::Values(*stored->GetRootBlock(), u"PLACE"), (Strings{"Aachen", "Bonn", "Celle"}));
    const PersistentDocumentPtr fresh = store.MakeUnit(u"UNIT", key);
    KelmarDB::RefreshFromSqlSources(connection, Def(u"UNIT"), DocKey(key), fresh->GetRootBlock());
    EXPECT_EQ(SourcesStore::Values(*fresh->GetRootBlock(), u"PLACE"),
              (Strings{"Aachen", "Bonn", "Celle", ""}));

    Statements statements;
    statements.Attach(*connection);
    KelmarDB::SynchronizeBlobToSqlSource(session->GetServices().Get(), row, Def(u"UNIT"));
    EXPECT_EQ(statements.Take(), Strings{});
    connection->SetOnExecuteSQL(Tablora::OnExecuteSQLHandler());
    EXPECT_EQ(indexing->indexed.size(), 1u);
    session->environment->ClearOffers();
}

} // namespace KelmarDBTest
