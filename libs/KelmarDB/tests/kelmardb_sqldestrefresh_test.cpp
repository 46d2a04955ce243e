// The refresh of SQL destinations on an SQLite file: documents saved while their
// definitions mapped only TITLE get SHELF and their place rows from a session whose
// definitions map all three, while everything else stored stays as it was.
#include "kelmardb_savetesting.h"

#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Progress.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;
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
        RunScript(*connection, "savetables.sql");
        before = std::make_unique<SaveSession>(connection, TitleOnly(), u"U-KIM");
        store = std::make_unique<SaveSession>(connection, SaveDefinitions(), u"U-KIM");
    }
    ~SqlDestRefresh() override
    {
        store = nullptr;
        before = nullptr;
        connection->Close();
    }

    // The save definitions as they were before SHELF and PLACE were mapped.
    KelmarDef::DefinitionSetPtr TitleOnly() const
    {
        std::string xml = KelmarTest::ReadFile(std::string(KELMAR_TEST_DATA) + "/save_defs.xml");
        for (const std::string mapping :
             {" SqlDest=\"SHELF\"", " SqlDest=\"KDBSAVE_PLACES.NAME\" DocKeyColumn=\"DOC_ID\""}) {
            const std::size_t at = xml.find(mapping);
            EXPECT_NE(at, std::string::npos) << mapping;
            xml.erase(at, mapping.size());
        }
        const std::filesystem::path file = folder.Path("titleonly_defs.xml");
        KelmarTest::WriteFile(file, xml);
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(String(file.string().c_str()), set);
        return set;
    }
    // Stored through the old definitions: SAVE <number> on shelf <number>0 with the
    // places.
    void Store(int number, std::initializer_list<const char16_t*> places) const
    {
        const PersistentDocumentPtr document = before->Make(u"SAVE", number, u"Deed", places);
        document->GetRootBlock()->CreateChildField(u"SHELF", String(std::to_string(number * 10).c_str()));
        document->Save(Markwell::XMLUTF8);
    }
    // What a refresh must not touch: the master rows but for the mapped columns,
    // their blobs and the history.
    Strings Kept() const
    {
        Strings kept = Rows(*connection, u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE, BLOBLEN, "
                                         u"BLOBENCODING, DOCTITLE, CRDATE, CHDATE, CREATORID, CHANGERID, "
                                         u"OWNERID, STATUS, SYNC FROM KDBSAVE_DOCS ORDER BY DOCKEY");
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            connection->OpenRecordset(String(u"SELECT BLOB FROM KDBSAVE_DOCS ORDER BY DOCKEY"), adOpenStatic,
                                      adLockReadOnly, adUseClient);
        for (; !rows->GetEOF(); rows->MoveNext())
            kept.push_back(HexBlob(Tablora::FieldsC(rows->GetFields()), u"BLOB"));
        for (const std::string& row : Rows(*connection, u"SELECT DOCKEY, BLOBLEN FROM KDBSAVE_DOCS_HIST"))
            kept.push_back("history " + row);
        return kept;
    }
    Strings Mapped() const
    {
        Strings mapped = Rows(*connection, u"SELECT DOCKEY, TITLE, SHELF FROM KDBSAVE_DOCS ORDER BY DOCKEY");
        for (const std::string& row : Places(*connection))
            mapped.push_back("place " + row);
        return mapped;
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-refresh"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<SaveSession> before;
    std::unique_ptr<SaveSession> store;
};

TEST_F(SqlDestRefresh, AddedDestinationsAreFilledAndNothingElseChanges)
{
    Store(1, {u"Alpha"});
    Store(2, {u"Beta"});
    Store(3, {});
    PersistentDocumentPtr first;
    ASSERT_TRUE(before->Service().FindDocumentByKey(before->Def(u"SAVE"), DocKey(u"SAVE    00000001"), first,
                                                    {}, false));
    first->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Again");
    first->Save(Markwell::XMLUTF8); // one snapshot in the history
    before->Service().SetDocumentLock(before->Def(u"SAVE"), DocKey(u"SAVE    00000002"),
                                      KelmarDoc::lsReadOnly);
    const Strings kept = Kept();
    EXPECT_EQ(Mapped(),
              (Strings{"SAVE    00000001|Again|0", "SAVE    00000002|Deed|0", "SAVE    00000003|Deed|0"}));
    ASSERT_EQ(Rows(*connection, u"SELECT LOCKSESSIONID, CHANGERID FROM KDBSAVE_DOCS WHERE LOCKSTATE = 1"),
              Strings{"U-KIM|U-KIM"});

    // The session holds SAVE 1 with an unsaved change.
    PersistentDocumentPtr held;
    ASSERT_TRUE(store->Service().FindDocumentByKey(store->Def(u"SAVE"), DocKey(u"SAVE    00000001"), held, {},
                                                   false));
    held->GetRootBlock()->SetChildFieldValue(u"SHELF", u"99");
    ASSERT_TRUE(held->IsDirty());
    const int pooled = store->Service().GetPooledObjectCount();

    const Holdwell::CoPtr<RecordingProgress> progress(new Holdwell::UnknownImplT<RecordingProgress>);
    store->Service().UpdateSqlDests(store->Def(u"SAVE"), Holdwell::CoPtr<vosk::IProgress>(progress));
    const Strings refreshed{"SAVE    00000001|Again|10", "SAVE    00000002|Deed|20",
                            "SAVE    00000003|Deed|30", "place SAVE    00000001|Alpha",
                            "place SAVE    00000002|Beta"};
    EXPECT_EQ(Mapped(), refreshed) << "from the stored content, not the held document's change";
    EXPECT_EQ(Kept(), kept);
    EXPECT_EQ(progress->log, (Strings{"range 0..3@0", "position 1", "position 2", "position 3"}));
    EXPECT_EQ(store->references->requests, (Strings{"StoreReferenceLinks DocKey=SAVE    00000001",
                                                    "StoreReferenceLinks DocKey=SAVE    00000002",
                                                    "StoreReferenceLinks DocKey=SAVE    00000003"}));

    // The held document is as it was, and still the pooled one; the documents read
    // for the refresh are not pooled.
    EXPECT_TRUE(held->IsDirty());
    EXPECT_FALSE(held->IsNew());
    EXPECT_EQ(Text(held->GetRootBlock()->GetChildFieldValue(u"SHELF")), "99");
    PersistentDocumentPtr found;
    ASSERT_TRUE(store->Service().FindDocumentInPool(DocKey(u"SAVE    00000001"), found));
    EXPECT_EQ(found.Get(), held.Get());
    EXPECT_FALSE(store->Service().FindDocumentInPool(DocKey(u"SAVE    00000002"), found));
    EXPECT_EQ(store->Service().GetPooledObjectCount(), pooled);

    // Again, without a progress receiver: the old rows go before the new ones come.
    store->Service().UpdateSqlDests(store->Def(u"SAVE"), {});
    EXPECT_EQ(Mapped(), refreshed);
    EXPECT_EQ(Kept(), kept);
}

TEST_F(SqlDestRefresh, ATypeWithoutDocumentsAndANewDocumentRefreshNothing)
{
    const Holdwell::CoPtr<RecordingProgress> progress(new Holdwell::UnknownImplT<RecordingProgress>);
    store->Service().UpdateSqlDests(store->Def(u"SAVE"), Holdwell::CoPtr<vosk::IProgress>(progress));
    EXPECT_EQ(progress->log, Strings{"range 0..0@0"});

    const PersistentDocumentPtr fresh = store->Make(u"SAVE", 5, u"New", {u"Gamma"});
    const StatementLog log(*connection);
    store->Service().UpdateSqlDests_(KelmarDoc::PersistentDocumentPtrC(fresh));
    EXPECT_EQ(log.lines, Strings{});
    EXPECT_TRUE(fresh->IsNew());
    EXPECT_EQ(store->references->requests, Strings{});
}

TEST_F(SqlDestRefresh, AFailingDocumentRollsBackAloneAndEndsTheRun)
{
    Store(1, {u"Alpha"});
    Store(2, {u"Beta"});
    Store(3, {u"refused"}); // the detail table refuses this place
    Store(4, {u"Delta"});
    const Strings kept = Kept();
    EXPECT_FALSE(RaisedText([&] { store->Service().UpdateSqlDests(store->Def(u"SAVE"), {}); }).empty());
    EXPECT_EQ(Mapped(), (Strings{"SAVE    00000001|Deed|10", "SAVE    00000002|Deed|20",
                                 "SAVE    00000003|Deed|0", "SAVE    00000004|Deed|0",
                                 "place SAVE    00000001|Alpha", "place SAVE    00000002|Beta"}));
    EXPECT_EQ(Kept(), kept);
    EXPECT_FALSE(connection->InTransaction());
}

} // namespace
} // namespace KelmarDBTest
