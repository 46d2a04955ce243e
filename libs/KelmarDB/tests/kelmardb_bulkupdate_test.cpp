// Bulk updates on an SQLite file: the documents of the updater's selection reach its
// DoUpdate one by one, pooled ones preferred, with progress and stop requests.
#include "kelmardb_savetesting.h"

#include <kelmardoc_documentupdater.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// Writes down "update <key> <title>" and "progress <rows handled>"; with `retitle`
// each document is retitled and saved; asks to stop once `stopAfter` documents were
// updated.
class RecordingUpdater : public KelmarDoc::DocumentUpdaterBase
{
public:
    // The SQL text is the selection: its rows decide which documents a run visits and in what
    // order.
    explicit RecordingUpdater(const char16_t* sql)
        : DocumentUpdaterBase(
              Holdwell::AutoPtr<KelmarDoc::UpdateSpecBase>(new KelmarDoc::UpdateSpecBase(sql)))
    {
        // Both handlers are bound to this object before a run can start; without them a run would
        // leave no progress lines and could not be stopped by `stopAfter`.
        OnProgress.Bind<RecordingUpdater, &RecordingUpdater::Progressed>(this);
        OnTerminate.Bind<RecordingUpdater, &RecordingUpdater::Terminate>(this);
    }

    void DoUpdate(PersistentDocumentPtr document) override
    {
        // Logged before any retitling, so the line shows the title the document had when it was
        // handed over.
        log.push_back("update " + Text(document->GetKey().GetText()) + " " +
                      Text(document->GetRootBlock()->GetChildFieldValue(u"TITLE")));
        // The raw address is kept for identity checks and for counting, and is not dereferenced.
        // Each call adds an entry, so a document handed on twice counts twice.
        handed.push_back(document.Get());
        if (retitle) {
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", retitle);
            document->Save(Markwell::XMLUTF8);
        }
    }
    void Progressed(const DocumentUpdaterBase*, int step)
    {
        // `step` is an increment, so the running sum gives the rows handled so far: steps of 1, 1
        // and 1 log as 1, 2 and 3.
        position += step;
        log.push_back("progress " + std::to_string(position));
    }
    void Terminate(const DocumentUpdaterBase*, bool& stop)
    {
        // The default of -1 never asks to stop. With 2, the answer turns true once the second
        // document has been handed over, because 2 >= 2.
        stop = stopAfter >= 0 && static_cast<int>(handed.size()) >= stopAfter;
    }

    Strings log;
    std::vector<const void*> handed;
    const char16_t* retitle = nullptr;
    int stopAfter = -1;
    int position = 0;
};

class BulkUpdate : public ::testing::Test
{
protected:
    BulkUpdate()
    {
        // SQLite takes an empty file as a database without tables, so the script run below starts
        // from nothing.
        KelmarTest::WriteFile(path, "");
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        connection = Holdwell::CoPtr<Tablora::IConnection>(opened);
        RunScript(*connection, "savetables.sql");
        store = std::make_unique<SaveSession>(connection, SaveDefinitions(), u"U-KIM");
    }
    ~BulkUpdate() override
    {
        // The session goes first because it works on the connection; left to member destruction,
        // it would outlive Close().
        store = nullptr;
        connection->Close();
    }

    // SAVE <number> saved with the title.
    void Saved(int number, const char16_t* title) const
    {
        store->Make(u"SAVE", number, title)->Save(Markwell::XMLUTF8);
    }
    // The stored document of the number, loaded into the session's pool.
    PersistentDocumentPtr Pooled(int number) const
    {
        PersistentDocumentPtr document;
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed lookup is
        // recorded and the function still returns.
        EXPECT_TRUE(store->Service().FindDocumentByKey(
            store->Def(u"SAVE"), DocKey(u"SAVE", String(std::to_string(number).c_str())), document, {},
            false));
        return document;
    }
    // The default selection sorts by key, which is what lets the tests compare whole logs in a
    // fixed order.
    Holdwell::AutoPtr<RecordingUpdater>
    Updater(const char16_t* sql = u"SELECT * FROM {KDBSAVE_DOCS} ORDER BY DOCKEY")
    {
        return Holdwell::AutoPtr<RecordingUpdater>(new RecordingUpdater(sql));
    }
    void Run(const Holdwell::AutoPtr<RecordingUpdater>& updater) const
    {
        // The caller's pointer stays usable after the run; the tests read the log and the
        // addresses through it.
        store->Service().UpdateDocuments(store->Def(u"SAVE"),
                                         Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>(updater));
    }

    // Declared before `path`, whose initializer uses it, and therefore destroyed after the other
    // members.
    KelmarTest::TemporaryFolder folder{"kelmardb-bulkupdate"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<SaveSession> store;
};

TEST_F(BulkUpdate, EachRowIsHandedOnOnceWithProgressPreferringThePooledDocument)
{
    Saved(1, u"one");
    const PersistentDocumentPtr first = Pooled(1); // held elsewhere, clean
    // Written straight into the table, since the point is a stored text that is not well-formed
    // XML: `unclosed` has no end tag.
    InsertRow(*connection, u"KDBSAVE_DOCS",
              {{u"DOCKEY", ZEPT::VariantValue(String(u"SAVE    00000002"))},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"BLOBENCODING", ZEPT::VariantValue(1)},
               {u"BLOB", Bytes("<Document><unclosed></Document>")}});
    Saved(3, u"three");
    const PersistentDocumentPtr third = Pooled(3);
    // Not saved, so the row still holds "three"; "edited" in the log can come only from the pooled
    // document.
    third->GetRootBlock()->SetChildFieldValue(u"TITLE", u"edited");
    Saved(4, u"four");

    const Holdwell::AutoPtr<RecordingUpdater> updater = Updater();
    Run(updater);
    // The row that does not read counts but is not handed on; the documents the
    // session holds, one with an unsaved change, are handed on as they are.
    EXPECT_EQ(updater->log, (Strings{"update SAVE    00000001 one", "progress 1", "progress 2",
                                     "update SAVE    00000003 edited", "progress 3",
                                     "update SAVE    00000004 four", "progress 4"}));
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(updater->handed.size(), 3u);
    EXPECT_EQ(updater->handed[0], first.Get());
    EXPECT_EQ(updater->handed[1], third.Get());
}

TEST_F(BulkUpdate, AStopRequestEndsTheRunBeforeTheNextRow)
{
    for (int number = 1; number <= 4; ++number)
        Saved(number, u"old");
    const Holdwell::AutoPtr<RecordingUpdater> stopped = Updater();
    // Two of four rows remain when the stop is asked for, so an ignored request would show up as
    // further log lines. Progress for the second row is still reported.
    stopped->stopAfter = 2;
    Run(stopped);
    EXPECT_EQ(stopped->log, (Strings{"update SAVE    00000001 old", "progress 1",
                                     "update SAVE    00000002 old", "progress 2"}));

    // A selection without rows gives neither an update nor a progress line.
    const Holdwell::AutoPtr<RecordingUpdater> none = Updater(u"SELECT * FROM {KDBSAVE_DOCS} WHERE 1 = 0");
    Run(none);
    EXPECT_EQ(none->log, Strings{});

    // An empty updater pointer is refused by an assertion, whose condition text is compared.
    EXPECT_EQ(
        AssertedCondition(RaisedText([&] { store->Service().UpdateDocuments(store->Def(u"SAVE"), {}); })),
        "!pUpdater.IsEmpty()");
}

TEST_F(BulkUpdate, AnUpdaterThatSavesVisitsEveryDocumentOnce)
{
    for (int number = 1; number <= 4; ++number)
        Saved(number, u"old");
    // Each save writes to the table the selection reads from. The title is not part of the sort
    // key, so retitling does not move a row within the order.
    const Holdwell::AutoPtr<RecordingUpdater> renaming = Updater();
    renaming->retitle = u"new";
    Run(renaming);
    EXPECT_EQ(renaming->handed.size(), 4u);
    // Read back by SQL rather than through the session, so the titles are those stored and not
    // those of pooled documents.
    EXPECT_EQ(Rows(*connection, u"SELECT DOCKEY, TITLE FROM KDBSAVE_DOCS ORDER BY DOCKEY"),
              (Strings{"SAVE    00000001|new", "SAVE    00000002|new", "SAVE    00000003|new",
                       "SAVE    00000004|new"}));
}

} // namespace
} // namespace KelmarDBTest
