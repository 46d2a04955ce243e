// Saving, deleting and rolling back documents of the SQL store on an SQLite file:
// the statements and transactions of a save, the master row it writes, snapshots,
// failures that leave nothing half-written (a killed process included), locks, the
// steps after a save and a delete, and rollbacks to a snapshot.
#include "kelmardb_savetesting.h"

#include <kelmar/testing/ResourceLanguage.h>

#include <zlib.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;

// The fixture holds one connection to a file of its own and a session for U-KIM. Most tests save
// through the session and then read the tables with plain SQL on the same connection, so what is
// checked is the stored row and not the document in memory.
class SaveTest : public ::testing::Test
{
protected:
    SaveTest()
    {
        // The tests compare whole error messages, so the language of the texts must be fixed
        // before anything can raise one.
        KelmarTest::SetResourceLanguage(u"ENU");
        // SQLite takes an empty file for an empty database. The script then creates the tables,
        // and only after that is the session built on the connection.
        KelmarTest::WriteFile(path, "");
        connection = Open();
        RunScript(*connection, "savetables.sql");
        store = std::make_unique<SaveSession>(connection, SaveDefinitions(), u"U-KIM");
    }
    ~SaveTest() override
    {
        // The session uses the connection, so it goes first. Closing the connection here also
        // releases the file before the members are destroyed and the temporary folder with them.
        store = nullptr;
        connection->Close();
    }

    // Each call gives a further connection to the same file. A second session opened this way sees
    // only what the first has committed.
    Holdwell::CoPtr<Tablora::IConnection> Open() const
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        return Holdwell::CoPtr<Tablora::IConnection>(opened);
    }
    Strings Select(const char16_t* select) const { return Rows(*connection, select); }
    int Count(const char16_t* select) const { return CountRows(*connection, select); }

    // Must stay ahead of the path, which is initialised from it. As the first member it is also
    // the last to be destroyed.
    KelmarTest::TemporaryFolder folder{"kelmardb-save"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<SaveSession> store;
};

TEST_F(SaveTest, OnlyACleanDocumentRunsNothingAndOnlyDetailRowsNeedATransactionForANewOne)
{
    const PersistentDocumentPtr stored = store->Make(u"SAVE", 1, u"Stored");
    stored->Save(Markwell::XMLUTF8);
    // The save above has left its entries in both records. Without clearing them the clean
    // document would seem to have caused them.
    store->keyService->documents.clear();
    store->references->requests.clear();
    struct Case
    {
        const char* name;
        std::function<PersistentDocumentPtr()> document;
        // The statements expected in the log, in order. The mark [tx] stands before one that ran
        // inside a transaction.
        Strings statements;
    };
    for (const Case& c : std::vector<Case>{
             {"a clean stored document", [&] { return stored; }, {}},
             {"a new document without detail rows",
              [&] { return store->Make(u"SAVE", 2, u"Bare"); },
              {"INSERT INTO \"KDBSAVE_DOCS\""}},
             {"a new document with detail rows",
              [&] {
                  // One place belongs to the root and one to the part. Each is a detail row of its
                  // own, hence two inserts after that of the master row.
                  const PersistentDocumentPtr placed = store->Make(u"SAVE", 3, u"Placed", {u"Alpha"});
                  store->AddPart(*placed)->CreateChildField(u"PLACE", String(u"Beta"));
                  return placed;
              },
              {"[tx] INSERT INTO \"KDBSAVE_DOCS\"", "[tx] INSERT INTO \"KDBSAVE_PLACES\"",
               "[tx] INSERT INTO \"KDBSAVE_PLACES\""}},
         }) {
        SCOPED_TRACE(c.name);
        // The document is made before the log starts, so that the log holds the statements of the
        // save alone.
        const PersistentDocumentPtr document = c.document();
        const StatementLog log(*connection);
        const std::size_t hooks = store->references->requests.size();
        document->Save(Markwell::XMLUTF8);
        EXPECT_EQ(log.lines, c.statements);
        // The number of requests may stay the same only for the case without statements: a save
        // that writes nothing must not call the steps after a save either.
        EXPECT_EQ(store->references->requests.size() == hooks, c.statements.empty());
    }
    // Document 1 is missing because its second save had nothing to write.
    EXPECT_EQ(store->keyService->documents, (Strings{"SAVE    00000002", "SAVE    00000003"}));
}

// The content inflated with zlib itself.
std::string Inflate(const std::string& hex)
{
    // Two hex digits make one byte, so "78" becomes 0x78. A single digit left over at the end is
    // ignored.
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    // Content that inflates to more than one MiB does not fit, and is then reported like content
    // that is not deflated at all.
    std::string out(1 << 20, '\0');
    uLongf length = out.size();
    // The length goes in as the room in the buffer and comes out as the number of bytes written,
    // to which the text is cut afterwards.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) != Z_OK)
        return "<not deflated>";
    out.resize(length);
    return out;
}

TEST_F(SaveTest, TheMasterRowOfANewDocumentHoldsItsContentAndStandardColumns)
{
    // The root and the added part are the two blocks that BLOCKCOUNT gives. The root has key 4,
    // the part 7, and these are the lowest and the highest block key.
    const PersistentDocumentPtr document = store->Make(u"SAVE", 4, u"A rather long title", {u"Alpha"});
    store->AddPart(*document);
    document->GetRootBlock()->CreateChildField(u"SHELF", String(u"12"));
    document->Save(Markwell::XMLUTF8);

    // DOCTITLE keeps the first 12 characters of the title, "A rather lon", while TITLE has all of
    // it. BLOBENCODING is 1 for a save as UTF-8; the UTF-16 save of a BARE document further down
    // gives 0.
    EXPECT_EQ(
        Select(u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE, BLOBENCODING, DOCTITLE, BLOCKCOUNT, "
               u"MINBLOCKKEY, MAXBLOCKKEY, CREATORID, CHANGERID, OWNERID, STATUS, SYNC, TITLE, SHELF FROM "
               u"KDBSAVE_DOCS"),
        (Strings{"SAVE    00000004|0| |NULL|1|A rather lon|2|SAVE    00000004|SAVE    00000007|U-KIM|U-KIM|"
                 "U-KIM|0|1|A rather long title|12"}));
    // BLOBLEN is the length of the stored bytes, which are deflated, and not that of the text. The
    // dates differ from run to run, so it is enough that they are set.
    EXPECT_EQ(
        Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS WHERE BLOBLEN = LENGTH(BLOB) AND CRDATE IS NOT NULL AND "
              u"CHDATE IS NOT NULL"),
        1);
    const Holdwell::CoPtr<Tablora::IRecordset> rows = connection->OpenRecordset(
        String(u"SELECT BLOB FROM KDBSAVE_DOCS"), adOpenStatic, adLockReadOnly, adUseClient);
    Textura::StringT<char> xml;
    document->WriteToXMLBlob(xml);
    const std::string inflated = Inflate(HexBlob(Tablora::FieldsC(rows->GetFields()), u"BLOB"));
    // The content stamp aside, which records when the text was written.
    const std::string expected(xml.c_str());
    // If the element were missing, the substr below would throw instead of giving a readable
    // failure.
    ASSERT_NE(inflated.find("<kx:Document "), std::string::npos);
    EXPECT_EQ(inflated.substr(inflated.find("<kx:Document ")),
              expected.substr(expected.find("<kx:Document ")));
}

// A thread's saves give one user's ID again and again: each row still holds the IDs
// of its own document, whether the saves before gave the same ones, others, or more
// of them than a thread keeps.
TEST_F(SaveTest, EachMasterRowHoldsTheOwnerOfItsOwnDocument)
{
    // Six different owners in nine saves: U-ANN returns first after one other owner and again
    // after five, U-BOB after six saves of others.
    const std::vector<const char16_t*> owners{u"U-ANN", u"U-BOB", u"U-ANN", u"U-CY", u"U-DEE",
                                              u"U-EVE", u"U-FAY", u"U-ANN", u"U-BOB"};
    Strings expected;
    int number = 0;
    for (const char16_t* owner : owners) {
        // The numbers rise with the saves, so sorting by key returns the rows in the order of the
        // list.
        const PersistentDocumentPtr document = store->Make(u"SAVE", ++number, u"Owned");
        document->SetOwnerID(KelmarUser::UserID(String(owner)), false);
        document->Save(Markwell::XMLUTF8);
        // Only the owner was changed. The creator and the changer remain the user of the session.
        expected.push_back(Text(owner) + "|U-KIM|U-KIM");
    }
    EXPECT_EQ(Select(u"SELECT OWNERID, CREATORID, CHANGERID FROM KDBSAVE_DOCS ORDER BY DOCKEY"), expected);
}

TEST_F(SaveTest, ATableWithoutOptionalColumnsSavesWithoutThemAndOneWithoutBlobWritesNothing)
{
    store->Make(u"BARE", 1, u"Bare")->Save(Markwell::XMLUTF16);
    EXPECT_EQ(Select(u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, BLOBENCODING FROM KDBSAVE_BARE"),
              (Strings{"BARE    00000001|0| |0"}));
    // A table may lack the optional columns but not BLOB. The refusal leaves no row behind, and
    // the document stays new, as nothing was stored.
    const PersistentDocumentPtr refused = store->Make(u"NOBLOB", 1, u"No blob");
    EXPECT_EQ(RaisedText([&] { refused->Save(Markwell::XMLUTF8); }),
              "Table 'KDBSAVE_NOBLOB' does not support column 'BLOB'");
    EXPECT_EQ(Select(u"SELECT COUNT(*) FROM KDBSAVE_NOBLOB"), Strings{"0"});
    EXPECT_TRUE(refused->IsNew());
}

TEST_F(SaveTest, EachSaveOfAStoredDocumentSnapshotsTheVersionBeforeAndReplacesItsDetailRows)
{
    const PersistentDocumentPtr document = store->Make(u"SAVE", 1, u"First", {u"Alpha"});
    document->Save(Markwell::XMLUTF8);
    // Read before the second save overwrites the row, to compare with the snapshot taken of it.
    const Strings first = Select(u"SELECT BLOBLEN, DOCTITLE FROM KDBSAVE_DOCS");
    document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Second");
    RemovePlace(*document, u"Alpha");
    document->GetRootBlock()->CreateChildField(u"PLACE", String(u"Beta"));
    document->Save(Markwell::XMLUTF8);
    document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Third");
    // The places are not touched between the second and the third save, yet Beta is stored once:
    // detail rows are replaced, not added to.
    document->Save(Markwell::XMLUTF8);

    // Three saves make two snapshots, since the first had no earlier version to keep.
    EXPECT_EQ(Select(u"SELECT DOCTITLE FROM KDBSAVE_DOCS_HIST ORDER BY SNAPSHOTDATE"),
              (Strings{"First", "Second"}));
    EXPECT_EQ(Select(u"SELECT H.BLOBLEN, H.DOCTITLE FROM KDBSAVE_DOCS_HIST H ORDER BY SNAPSHOTDATE LIMIT 1"),
              first);
    EXPECT_EQ(Places(*connection), (Strings{"SAVE    00000001|Beta"}));
    EXPECT_EQ(Select(u"SELECT TITLE FROM KDBSAVE_DOCS"), Strings{"Third"});
}

// A row whose BLOBLEN is 0 or NULL holds no stored version: the save and the delete
// that read its lock take no snapshot of it, while they still write.
TEST_F(SaveTest, ARowWithoutStoredContentIsSavedAndDeletedWithoutASnapshot)
{
    int number = 0;
    for (const char16_t* length : {u"0", u"NULL"}) {
        SCOPED_TRACE(Text(length));
        const PersistentDocumentPtr document = store->Make(u"SAVE", ++number, u"Emptied");
        document->Save(Markwell::XMLUTF8);
        // There is no WHERE because the table holds one row: each round deletes its document at
        // the end, and the next starts with a new number.
        const String empty = String(u"UPDATE KDBSAVE_DOCS SET BLOBLEN=") + length;
        connection->ExecuteCommand(empty);
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Changed");
        document->Save(Markwell::XMLUTF8);
        EXPECT_EQ(Select(u"SELECT TITLE FROM KDBSAVE_DOCS"), Strings{"Changed"});
        // The save has just written content and its length again, so the row must be emptied once
        // more before the delete.
        connection->ExecuteCommand(empty);
        store->Service().DeleteDocument(store->Def(u"SAVE"), document->GetKey());
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS"), 0);
        EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS_HIST"), 0);
    }
}

TEST_F(SaveTest, SavesAfterTheMasterTableGainedAColumnWriteIt)
{
    // Inserts and updates ran before the change, so that statements of the old
    // columns could be at hand afterwards.
    const PersistentDocumentPtr first = store->Make(u"SAVE", 1, u"First");
    first->Save(Markwell::XMLUTF8);
    first->GetRootBlock()->SetChildFieldValue(u"TITLE", u"First again");
    first->Save(Markwell::XMLUTF8);
    // SQLite fills a column added without a default with NULL. The 0 expected below in both rows
    // therefore proves that the insert and the update each wrote it.
    connection->ExecuteCommand(String(u"ALTER TABLE KDBSAVE_DOCS ADD COLUMN EXTRA INTEGER"));
    // The catalogue keeps what it has read of a table until it is invalidated. Only then can a
    // save learn of the new column.
    connection->GetTableDefs()->Invalidate();

    store->Make(u"SAVE", 2, u"Second")->Save(Markwell::XMLUTF8);
    first->GetRootBlock()->SetChildFieldValue(u"TITLE", u"First once more");
    first->Save(Markwell::XMLUTF8);
    EXPECT_EQ(Select(u"SELECT DOCKEY, EXTRA, TITLE FROM KDBSAVE_DOCS ORDER BY DOCKEY"),
              (Strings{"SAVE    00000001|0|First once more", "SAVE    00000002|0|Second"}));
}

// The standard columns a master or detail table lacked are written once the
// catalogue has read it again, and one it lost is no longer asked for.
TEST_F(SaveTest, SavesAfterTheCatalogueReadStandardColumnsAgainWriteThoseTheTableHasNow)
{
    store->Make(u"SAVE", 1, u"Before", {u"Alpha"})->Save(Markwell::XMLUTF8);
    connection->ExecuteCommand(String(u"ALTER TABLE KDBSAVE_PLACES ADD COLUMN DOCTITLE VARCHAR(12)"));
    connection->GetTableDefs()->Invalidate();
    store->Make(u"SAVE", 2, u"After", {u"Beta"})->Save(Markwell::XMLUTF8);
    // Alpha was stored before the column existed and is not saved again, so its value stays NULL.
    // Only the row of the second document carries the title.
    EXPECT_EQ(Select(u"SELECT NAME, DOCTITLE FROM KDBSAVE_PLACES ORDER BY NAME"),
              (Strings{"Alpha|NULL", "Beta|After"}));

    store->Make(u"BARE", 1, u"Bare")->Save(Markwell::XMLUTF8);
    connection->ExecuteCommand(String(u"ALTER TABLE KDBSAVE_BARE ADD COLUMN DOCTITLE VARCHAR(12)"));
    connection->ExecuteCommand(String(u"ALTER TABLE KDBSAVE_BARE ADD COLUMN SYNC INTEGER"));
    connection->GetTableDefs()->Invalidate();
    store->Make(u"BARE", 2, u"Bare again")->Save(Markwell::XMLUTF8);
    EXPECT_EQ(Select(u"SELECT DOCKEY, DOCTITLE, SYNC FROM KDBSAVE_BARE ORDER BY DOCKEY"),
              (Strings{"BARE    00000001|NULL|NULL", "BARE    00000002|Bare again|1"}));

    // A save that still named SYNC would now fail with an error from the database.
    connection->ExecuteCommand(String(u"ALTER TABLE KDBSAVE_BARE DROP COLUMN SYNC"));
    connection->GetTableDefs()->Invalidate();
    store->Make(u"BARE", 3, u"Bare thrice")->Save(Markwell::XMLUTF8);
    EXPECT_EQ(Select(u"SELECT DOCKEY, DOCTITLE FROM KDBSAVE_BARE WHERE DOCKEY LIKE '%3'"),
              (Strings{"BARE    00000003|Bare thrice"}));
}

TEST_F(SaveTest, FailedSavesChangeNothing)
{
    // The PostgreSQL test runs the same check, so both databases are held to the same result.
    CheckFailedSavesChangeNothing(connection);
}

TEST_F(SaveTest, ANewDocumentOfAStoredKeyIsRefusedWithTheStoresText)
{
    CheckANewDocumentOfAStoredKeyIsRefusedWithTheStoresText(connection);
}

TEST_F(SaveTest, ASaveKilledBetweenTheMasterRowAndTheDetailRowsChangesNothing)
{
    // The check gets a function that opens further connections to the same file beside the one it
    // is given.
    CheckKilledSaveChangesNothing(connection, [&] { return Open(); });
}

TEST_F(SaveTest, ADocumentSavedThroughOneSessionIsFoundByAnother)
{
    CheckSavedDocumentIsSeenByAnotherSession(connection, Open());
}

TEST_F(SaveTest, ALockInTheRowIsWeighedAndKeptBySavesAndDeletes)
{
    const PersistentDocumentPtr document = store->Make(u"SAVE", 1, u"Locked");
    document->Save(Markwell::XMLUTF8);
    const DocKey key = document->GetKey();
    // Anna works through a connection of her own, so she learns of Kim's lock from the row and not
    // from shared memory.
    SaveSession anna(Open(), SaveDefinitions(), u"U-ANNA");
    // Anna's record of the free document, cached before Kim locks it.
    KelmarDoc::DocumentLockInfo cached;
    // With this call her session may hold on to a record that says "free". Her save and her delete
    // must still be refused, so neither may rely on it.
    ASSERT_TRUE(anna.Service().FindDocumentLockInfo(anna.Def(u"SAVE"), key, cached));
    ASSERT_EQ(cached.GetLockState(), KelmarDoc::lsFree);
    store->Service().SetDocumentLock(store->Def(u"SAVE"), key, KelmarDoc::lsReadOnly);

    PersistentDocumentPtr annas;
    ASSERT_TRUE(anna.Service().FindDocumentByKey(anna.Def(u"SAVE"), key, annas, {}, false));
    annas->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Anna's");
    EXPECT_EQ(RaisedText([&] { annas->Save(Markwell::XMLUTF8); }),
              "Document with key='SAVE    00000001' is locked by user 'KIM'.");
    EXPECT_EQ(RaisedText([&] { anna.Service().DeleteDocument(anna.Def(u"SAVE"), key); }),
              "Could not delete document with Key=SAVE    00000001, because it is locked by user U-KIM");

    // The lock does not stop its holder, and the save leaves it in place: the row still shows
    // state 1 and U-KIM afterwards.
    document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Kim's");
    document->Save(Markwell::XMLUTF8);
    EXPECT_EQ(Select(u"SELECT LOCKSTATE, LOCKSESSIONID, TITLE FROM KDBSAVE_DOCS"), Strings{"1|U-KIM|Kim's"});

    // The lock of Kim still stands here, and the delete by U-ADMIN goes through all the same.
    SaveSession admin(Open(), SaveDefinitions(), u"U-ADMIN");
    admin.Service().DeleteDocument(admin.Def(u"SAVE"), key);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS"), 0);
}

TEST_F(SaveTest, AfterASaveTheKeysAndReferencesAreHandedOnUnlessTheSessionMakesItsKeys)
{
    // The handler makes no key. Its being bound is what tells the session that keys are made
    // elsewhere.
    struct KeyMaker
    {
        void Make(Holdwell::CoPtrC<KelmarDef::IBlockDef>, KelmarDef::BlockKey&) {}
    } maker;
    // The rounds use different numbers, 1 and 9, as both documents stay in the table. All three
    // records are cleared first so that each round sees its own entries.
    for (const bool ownKeys : {false, true}) {
        SCOPED_TRACE(ownKeys ? "the session makes its keys" : "the services keep the books");
        store->keyService->documents.clear();
        store->session->keys->used.clear();
        store->references->requests.clear();
        const PersistentDocumentPtr document = store->Make(u"SAVE", ownKeys ? 9 : 1, u"Keys");
        store->AddPart(*document);
        if (ownKeys)
            store->session->m_OnGenerateKey.Bind<KeyMaker, &KeyMaker::Make>(&maker);
        document->Save(Markwell::XMLUTF8);
        const std::string key = Text(document->GetKey().GetText());
        EXPECT_EQ(store->keyService->documents, ownKeys ? Strings{} : Strings{key});
        // From the largest key down: the root's 1 below the part's 7, above it its 9.
        EXPECT_EQ(store->session->keys->used,
                  ownKeys ? Strings{} : (Strings{"SAVE    00000007", "SAVE    00000001"}));
        // The reference requests come in this order in both rounds. Who makes the keys matters
        // only to the two key records.
        EXPECT_EQ(store->references->requests,
                  (Strings{"StoreReferenceLinks DocKey=" + key, "DiscardCacheForSource Key=" + key}));
        // The binding points at a local object, while the session lives until the fixture is
        // destroyed. The document below also needs the session without it.
        store->session->m_OnGenerateKey.Clear();
    }

    // A failure after the commit reaches the caller; the document is stored and no
    // longer new, so the next save updates it.
    store->references->refuse = true;
    const PersistentDocumentPtr document = store->Make(u"SAVE", 3, u"Committed");
    // The links are requested after the commit, so the error comes from a save whose row is
    // already stored. The checks below rely on that: the document is no longer new and is still in
    // the pool.
    EXPECT_EQ(RaisedText([&] { document->Save(Markwell::XMLUTF8); }), "links refused");
    store->references->refuse = false;
    EXPECT_FALSE(document->IsNew());
    PersistentDocumentPtr pooled;
    EXPECT_TRUE(store->Service().FindDocumentInPool(document->GetKey(), pooled));
    document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Again");
    document->Save(Markwell::XMLUTF8);
    EXPECT_EQ(Select(u"SELECT TITLE FROM KDBSAVE_DOCS WHERE DOCKEY='SAVE    00000003'"), Strings{"Again"});
}

TEST_F(SaveTest, DeletingRemovesTheRowsAfterASnapshotAndForgetsThePooledDocument)
{
    const KelmarDef::DocKey missing(u"SAVE    00000077");
    // Never stored: nothing runs, the pool forgets it.
    {
        // Made but not saved, so this document exists in the pool alone. Deleting it succeeds
        // without a statement.
        const PersistentDocumentPtr fresh = store->Make(u"SAVE", 5, u"Fresh");
        const StatementLog log(*connection);
        store->Service().DeleteDocument(store->Def(u"SAVE"), fresh->GetKey());
        EXPECT_EQ(log.lines, Strings{});
        PersistentDocumentPtr pooled;
        EXPECT_FALSE(store->Service().FindDocumentInPool(fresh->GetKey(), pooled));
    }
    // This key is neither in the pool nor in the table, and that is an error, unlike the document
    // above that was only never saved.
    EXPECT_EQ(RaisedText([&] { store->Service().DeleteDocument(store->Def(u"SAVE"), missing); }),
              "Could not delete document with Key=SAVE    00000077, because it does not exist in database");
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS_HIST"), 0);

    const PersistentDocumentPtr document = store->Make(u"SAVE", 1, u"Doomed", {u"Alpha", u"Beta"});
    document->Save(Markwell::XMLUTF8);
    // Removes the requests of the save, so that the comparison at the end sees those of the delete
    // alone.
    store->references->requests.clear();
    // Anna may only read it.
    store->security->readOnly = {u"U-ANNA"};
    store->session->SetUser(u"U-ANNA");
    KelmarSecurity::AccessInfo refusal;
    // Asks the rights check for its reason first. The delete must fail with exactly that text, so
    // the test need not spell it out.
    EXPECT_FALSE(KelmarSecurity::CanDeleteDocument(store->session->GetServices().Get(), document->GetKey(),
                                                   false, KelmarUser::UserID(u"U-ANNA"), &refusal));
    EXPECT_EQ(RaisedText([&] { store->Service().DeleteDocument(store->Def(u"SAVE"), document->GetKey()); }),
              Text(refusal.GetReason()));
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS"), 1);
    store->session->SetUser(u"U-KIM");

    store->Service().DeleteDocument(store->Def(u"SAVE"), document->GetKey());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS"), 0);
    EXPECT_EQ(Places(*connection), Strings{});
    // The snapshot is the only trace left of the document and holds the version that was deleted.
    EXPECT_EQ(Select(u"SELECT DOCKEY, DOCTITLE FROM KDBSAVE_DOCS_HIST"), Strings{"SAVE    00000001|Doomed"});
    PersistentDocumentPtr pooled;
    EXPECT_FALSE(store->Service().FindDocumentInPool(document->GetKey(), pooled));
    // A delete requests new links for the key but, unlike a save, no discarding of the cache.
    EXPECT_EQ(store->references->requests, Strings{"StoreReferenceLinks DocKey=SAVE    00000001"});
}

// A rollback is a change of its own: it takes the current date as its change date.
std::string WithoutChangeDate(std::string xml)
{
    // The searched text has 13 characters, so the search for the closing quote starts at the first
    // one of the value. The erased piece runs from the leading blank through that quote: <a
    // ChangeDate="x" b> becomes <a b>. Text without the attribute is returned as it is, and only
    // the first one is removed.
    const std::size_t at = xml.find(" ChangeDate=\"");
    if (at != std::string::npos)
        xml.erase(at, xml.find('"', at + 13) + 1 - at);
    return xml;
}

TEST_F(SaveTest, ARollbackWritesTheSnapshotsVersionBack)
{
    const PersistentDocumentPtr document = store->Make(u"SAVE", 1, u"First", {u"Alpha"});
    document->Save(Markwell::XMLUTF8);
    // Taken as text now, because the same document object is changed in the loop and later by the
    // rollback itself.
    const std::string first = Xml(*document);
    // Alpha goes in the first round, so the third version has the places Second and Third. The
    // first version, which the rollback must restore, has Alpha alone.
    for (const char16_t* title : {u"Second", u"Third"}) {
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(title));
        RemovePlace(*document, u"Alpha");
        document->GetRootBlock()->CreateChildField(u"PLACE", String(title));
        document->Save(Markwell::XMLUTF8);
    }
    const std::vector<Vexbind::COMID> ids =
        SnapshotIDs(connection, u"KDBSAVE_DOCS_HIST", document->GetKey().GetText().c_str());
    // The IDs are used by index below: the first belongs to the version titled First, the second
    // to Second.
    ASSERT_EQ(ids.size(), 2u);

    store->History().RollbackDocument(document->GetKey(), ids[0]);
    EXPECT_EQ(Select(u"SELECT DOCTITLE, TITLE FROM KDBSAVE_DOCS"), Strings{"First|First"});
    EXPECT_EQ(Places(*connection), Strings{"SAVE    00000001|Alpha"});
    // The rollback itself takes a snapshot of the version it replaces, Third, which makes three
    // out of two. It can therefore be undone in the same way.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS_HIST"), 3);
    EXPECT_EQ(Select(u"SELECT DOCTITLE FROM KDBSAVE_DOCS_HIST ORDER BY SNAPSHOTDATE DESC LIMIT 1"),
              Strings{"Third"});
    // The pooled document shows the version rolled back to.
    EXPECT_EQ(WithoutChangeDate(Xml(*document)), WithoutChangeDate(first));

    // A deleted document comes back.
    store->Service().DeleteDocument(store->Def(u"SAVE"), document->GetKey());
    // There is no master row to update now, so the rollback has to insert the row and its places
    // again.
    store->History().RollbackDocument(document->GetKey(), ids[1]);
    EXPECT_EQ(Select(u"SELECT DOCTITLE, TITLE FROM KDBSAVE_DOCS"), Strings{"Second|Second"});
    EXPECT_EQ(Places(*connection), Strings{"SAVE    00000001|Second"});

    const Strings before = StoredState(*connection);
    const Vexbind::COMID unknown = Vexbind::COMID::Generate();
    // The ID has just been generated and belongs to no snapshot.
    EXPECT_EQ(RaisedText([&] { store->History().RollbackDocument(document->GetKey(), unknown); }),
              "Cannot rollback document because document historyBlob with ID=" + Text(unknown.GetString()) +
                  " does not exist");
    const PersistentDocumentPtr other = store->Make(u"SAVE", 2, u"Other");
    // This snapshot exists but is of document 1. It must not be written under key 2, and the
    // comparison of the stored state shows that neither failure changed a row.
    EXPECT_EQ(RaisedText([&] { store->History().RollbackDocument(other->GetKey(), ids[0]); }),
              "Cannot rollback document with Key=SAVE    00000002 to historyBlob with ID=" +
                  Text(ids[0].GetString()) + " of document with Key=SAVE    00000001");
    EXPECT_EQ(StoredState(*connection), before);
}

TEST_F(SaveTest, AFailedRollbackChangesNothing)
{
    CheckFailedRollbackChangesNothing(connection);
}

// A session that grants new documents less than full access, or more, writes even a
// single INSERT in a transaction of its own; only Full leaves it to run alone.
TEST_F(SaveTest, ANewDocumentWithoutDetailRowsIsInsertedInATransactionUnlessItsDefaultAccessIsFull)
{
    int number = 0;
    // Only the first entry names std::pair. The others are bare braces and take their type from
    // it, so it must stay spelled out.
    for (const auto& [access, statement] : {std::pair{KelmarDoc::arNone, "[tx] INSERT INTO \"KDBSAVE_DOCS\""},
                                            {KelmarDoc::arRead, "[tx] INSERT INTO \"KDBSAVE_DOCS\""},
                                            {KelmarDoc::arWrite, "[tx] INSERT INTO \"KDBSAVE_DOCS\""},
                                            {KelmarDoc::arFull, "INSERT INTO \"KDBSAVE_DOCS\""},
                                            {KelmarDoc::arAny, "[tx] INSERT INTO \"KDBSAVE_DOCS\""}}) {
        SCOPED_TRACE(access);
        store->session->defaultAccess = access;
        const PersistentDocumentPtr document = store->Make(u"SAVE", ++number, u"Bare");
        const StatementLog log(*connection);
        document->Save(Markwell::XMLUTF8);
        EXPECT_EQ(log.lines, Strings{statement});
        EXPECT_FALSE(document->IsNew());
        // The log cannot show a transaction that was left open, so the connection is asked as
        // well.
        EXPECT_FALSE(connection->InTransaction()) << "committed";
    }
    // Five saves, five rows: the kind of transaction makes no difference to what is stored.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM KDBSAVE_DOCS"), number);
}

// Saving and deleting a stored document of another user's take the access the
// user's entry grants: Write suffices for both, Read and None for neither, and the
// refusal's reason is the error; nothing is written then.
TEST_F(SaveTest, AUsersAccessBelowFullDecidesItsSavesAndDeletes)
{
    // The access that Anna's entry grants, and whether it lets her both save and delete.
    const struct
    {
        KelmarDef::AccessType access;
        bool allowed;
    } cases[] = {{KelmarDef::None, false},
                 {KelmarDef::Read, false},
                 {KelmarDef::Write, true},
                 {KelmarDef::Full, true}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.access);
        const PersistentDocumentPtr document = store->Make(u"SAVE", ++number, u"Kim's", {u"Alpha"});
        document->Save(Markwell::XMLUTF8);
        const DocKey key = document->GetKey();
        // A new session in each round, with nothing cached from the round before and the entry for
        // its own case.
        SaveSession anna(Open(), SaveDefinitions(), u"U-ANNA");
        anna.security->granted = {{u"U-ANNA", c.access}};
        const KelmarUser::UserID annaID(u"U-ANNA");
        KelmarSecurity::AccessInfo saveRefusal, deleteRefusal;
        // The rights checks are asked directly first. They must agree with what the save and the
        // delete do, and they supply the reasons expected as error texts.
        EXPECT_EQ(KelmarSecurity::CanSaveDocument(anna.session->GetServices().Get(), key, false, annaID,
                                                  &saveRefusal),
                  c.allowed);
        EXPECT_EQ(KelmarSecurity::CanDeleteDocument(anna.session->GetServices().Get(), key, false, annaID,
                                                    &deleteRefusal),
                  c.allowed);

        PersistentDocumentPtr annas;
        // Loading succeeds even when the entry grants None. The access is weighed at the save and
        // the delete.
        ASSERT_TRUE(anna.Service().FindDocumentByKey(anna.Def(u"SAVE"), key, annas, {}, false));
        annas->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Anna's");
        // Anna has changed the document only in memory so far, so this is the state to which a
        // refused save and delete are compared.
        const Strings before = StoredState(*connection);
        if (c.allowed) {
            annas->Save(Markwell::XMLUTF8);
            EXPECT_EQ(
                Select((u"SELECT TITLE, CHANGERID FROM KDBSAVE_DOCS WHERE DOCKEY='" + key.GetText() + u"'")
                           .c_str()),
                Strings{"Anna's|U-ANNA"});
            anna.Service().DeleteDocument(anna.Def(u"SAVE"), key);
            EXPECT_EQ(
                Count((u"SELECT COUNT(*) FROM KDBSAVE_DOCS WHERE DOCKEY='" + key.GetText() + u"'").c_str()),
                0);
            // This reads the places of all documents, not just of this one, so it relies on every
            // earlier round having removed its own.
            EXPECT_EQ(Places(*connection), Strings{});
        } else {
            EXPECT_EQ(RaisedText([&] { annas->Save(Markwell::XMLUTF8); }), Text(saveRefusal.GetReason()));
            EXPECT_EQ(RaisedText([&] { anna.Service().DeleteDocument(anna.Def(u"SAVE"), key); }),
                      Text(deleteRefusal.GetReason()));
            EXPECT_EQ(StoredState(*connection), before);
            // Kim removes the document that Anna could not. Otherwise its place Alpha would still
            // be there when a later round expects the table of places to be empty.
            store->Service().DeleteDocument(store->Def(u"SAVE"), key);
        }
    }
}

} // namespace
} // namespace KelmarDBTest
