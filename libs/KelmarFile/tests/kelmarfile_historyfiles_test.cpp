// The snapshot files of documents saved through the file document service: what a
// save leaves, how names are read and listed, the records and the documents they
// hold, the clears, failures of the copy reaching the save, and what a file store
// does not provide. The stamps come from a fixed clock.
#include "kelmarfile_documenttesting.h"

#include <kelmarfile_filedocument.h>
#include <kelmarfile_filehistoryblobtable.h>

#include <kelmar/testing/Raised.h>

#include <functional>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
namespace fs = std::filesystem;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;
using Table = KelmarFile::FileHistoryBlobTable;

Chronel::DateTime Date(int year, int month, int day, int hour, int minute, int second, int milliseconds)
{
    Chronel::DateTime date;
    date.Combine(year, month, day, hour, minute, second, milliseconds);
    return date;
}

// The clock hook is a plain function, so its time is a global. The value lasts from one test to
// the next, so a test whose saves make snapshots sets it first; CreateHistoryBlobAt takes its
// stamp as an argument instead.
Chronel::DateTime g_Now;
Chronel::DateTime FixedClock()
{
    return g_Now;
}

// Store() writes a document's first version, which makes no snapshot; Save() changes a stored one,
// and the service then copies the previous version into the history under the stamp of the fixed
// clock. Tests that need several given stamps call the table directly. The base class brings the
// store, the logon and the helpers, and this class points them at the type "AKTE".
class HistoryFiles : public DocumentStore
{
protected:
    // The base constructor has already run with "DOC"; the change still takes effect because the
    // helpers read these members when they are called.
    HistoryFiles()
    {
        docType = u"AKTE";
        docTable = "AKTE";
        previousClock = Table::SetClockHook(&FixedClock);
    }
    ~HistoryFiles() override { Table::SetClockHook(previousClock); }

    KelmarFile::FileHistoryService& History() { return *session->GetHistoryService_(); }
    Holdwell::AutoPtr<Table> Tab() { return History().GetHistoryBlobTable(Def()); }
    // The document must have been stored before, since the result of Find() is used unchecked.
    // Taking it out of the pool afterwards keeps the next Find() from being handed this object.
    void Save(int number, const char16_t* title)
    {
        const DocPtr document = Find(number);
        Retitle(document, title);
        Docs().SaveDocument(document, Markwell::XMLUTF8);
        Docs().RemoveDocumentFromPool(document->GetKey());
    }
    // "AKTE    0000000<n>_<stamp of t>.xml"
    std::string SnapshotName(int number, const Chronel::DateTime& t)
    {
        return KelmarTest::U8(Key(number).GetText()) + "_" + KelmarTest::U8(t.TimeStampW()) + ".xml";
    }
    // Snapshots of document 7 at t1 < t2 < t3 and a stray "notes.xml".
    void MakeListing()
    {
        // Store() adds no snapshot, so the folder ends up with exactly four files. The stamps are
        // made out of order, and the stray ends in .xml, which gets it into the listings.
        Store(7, u"v1");
        for (const Chronel::DateTime& t : {t2, t3, t1})
            Tab()->CreateHistoryBlobAt(Key(7), t);
        KelmarTest::WriteFile(SnapshotFolder(7) + "/notes.xml", "<notes/>");
    }
    std::vector<std::string> Listed(bool newestFirst)
    {
        vosk::ArrayT<BlobPtr> blobs;
        vosk::ArrayInserterT<BlobPtr> to(&blobs);
        EXPECT_TRUE(Tab()->GetHistory(to, Key(7), newestFirst));
        std::vector<std::string> ids;
        for (int i = 0; i < blobs.Count(); ++i)
            ids.push_back(KelmarTest::U8(blobs[i]->GetID().GetString()));
        return ids;
    }
    // Leaves the session logged off, so a test calls it after everything that needs a logon. The
    // text returned is the session's own refusal.
    std::string LogonError()
    {
        session->GetConnectionService_()->Logoff();
        return RaisedText([&] { session->CheckIsLoggedOn(); });
    }

    Table::ClockHook previousClock = nullptr;
    // t2 is the last millisecond before midnight, and t3 has single-digit parts that must be
    // padded: it is written 20261219080509007.
    const Chronel::DateTime t1 = Date(2026, 12, 1, 7, 0, 0, 0), t2 = Date(2026, 12, 18, 23, 59, 59, 999),
                            t3 = Date(2026, 12, 19, 8, 5, 9, 7);
};

TEST_F(HistoryFiles, ASaveSnapshotsTheVersionBeforeItAndTwoInOneMillisecondBothStay)
{
    g_Now = Date(2026, 12, 19, 8, 5, 9, 7);
    Store(7, u"first");
    EXPECT_FALSE(fs::exists(SnapshotFolder(7))) << "the first save has no earlier version";
    // A snapshot must equal the bytes that were on disk before the save, so they are read ahead of
    // the save that replaces them.
    const std::string first = KelmarTest::ReadFile(FileOf(7));

    Save(7, u"second");
    const std::string firstSnapshot = "AKTE    00000007_20261219080509007.xml";
    EXPECT_EQ(Names(SnapshotFolder(7)), std::vector<std::string>{firstSnapshot});
    EXPECT_TRUE(fs::exists(root + "/history/AKTE_HIST/AKTE    00000007/" + firstSnapshot));
    EXPECT_EQ(KelmarTest::ReadFile(SnapshotFolder(7) + "/" + firstSnapshot), first);
    const std::string second = KelmarTest::ReadFile(FileOf(7));

    // The clock still stands at the stamp ending in 007, which the first snapshot occupies, so
    // this one becomes 008 and holds the second version, not the third.
    Save(7, u"third");
    EXPECT_EQ(Names(SnapshotFolder(7)),
              (std::vector<std::string>{firstSnapshot, "AKTE    00000007_20261219080509008.xml"}));
    EXPECT_EQ(KelmarTest::ReadFile(SnapshotFolder(7) + "/" + firstSnapshot), first);
    EXPECT_EQ(KelmarTest::ReadFile(SnapshotFolder(7) + "/AKTE    00000007_20261219080509008.xml"), second);
}

TEST_F(HistoryFiles, TheStampIsReadFromTheDigitsAfterTheLastUnderscore)
{
    // The names are only parsed; no such files are made. Seventeen digits form a stamp: sixteen
    // give the empty date, as does a name without an underscore, and of eighteen the last is
    // ignored, so an ending of 1239 reads as 123 milliseconds. The id is the whole name in each
    // case.
    const struct
    {
        const char16_t* name;
        Chronel::DateTime date;
    } cases[] = {
        {u"A123_20240131154502123.xml", Date(2024, 1, 31, 15, 45, 2, 123)},
        {u"A123_2024013115450212.xml", Chronel::DateTime()},
        {u"notes.xml", Chronel::DateTime()},
        {u"A123_202401311545021239.xml", Date(2024, 1, 31, 15, 45, 2, 123)},
    };
    for (const auto& c : cases) {
        const Holdwell::AutoPtr<KelmarFile::FileHistoryInfo> info = Tab()->GetHistoryInfoFromFileName(c.name);
        EXPECT_EQ(info->GetDate(), c.date) << KelmarTest::U8(String(c.name));
        EXPECT_EQ(KelmarTest::U8(info->GetID().GetString()), KelmarTest::U8(String(c.name)));
    }
}

TEST_F(HistoryFiles, SnapshotsListByStampWithAStrayFirstAndTheLastIsTheNewest)
{
    MakeListing();
    // The stray has no stamp, and its empty date sorts before t1. It is counted too, which makes
    // four.
    const std::vector<std::string> oldestFirst = {"notes.xml", SnapshotName(7, t1), SnapshotName(7, t2),
                                                  SnapshotName(7, t3)};
    EXPECT_EQ(Listed(false), oldestFirst);
    EXPECT_EQ(Listed(true), std::vector<std::string>(oldestFirst.rbegin(), oldestFirst.rend()));
    EXPECT_EQ(Tab()->CollectHistoryFiles(Key(7)).Count(), 4);

    Chronel::DateTime last;
    EXPECT_TRUE(Tab()->GetLastHistoryDate(Key(7), last));
    EXPECT_EQ(last, t3);
    BlobPtr blob;
    EXPECT_TRUE(Tab()->GetLastHistoryBlob(Key(7), blob));
    EXPECT_EQ(KelmarTest::U8(blob->GetID().GetString()), SnapshotName(7, t3));

    EXPECT_TRUE(Tab()->GetHistoryBlob(Key(7), t2, blob));
    EXPECT_EQ(KelmarTest::U8(blob->GetID().GetString()), SnapshotName(7, t2));
    // One millisecond after t2 is midnight of 19 December, where no snapshot lies. The lookup does
    // not settle for the nearest one and sets the out pointer to null.
    Chronel::DateTime near = t2;
    near.Add(Chronel::TimeSpan(Chronel::TimeSpan::kTicksPerMillisecond));
    EXPECT_FALSE(Tab()->GetHistoryBlob(Key(7), near, blob));
    EXPECT_TRUE(blob.IsNull());

    vosk::ArrayT<InfoPtr> infos;
    infos.Add(InfoPtr());
    vosk::ArrayInserterT<InfoPtr> to(&infos);
    EXPECT_FALSE(Tab()->GetHistory(to, DocKey(), false));
    EXPECT_EQ(infos.Count(), 0);

    EXPECT_EQ(Tab()->GetDocumentHistoryCount(Key(7)), 4);
    // The table is taken before LogonError() logs the session off, so the line after it tests the
    // count alone.
    const auto table = Tab();
    LogonError();
    EXPECT_EQ(table->GetDocumentHistoryCount(DocKey()), 0) << "no logon is needed for an empty key";
}

TEST_F(HistoryFiles, ARecordOfAFileHoldsNameStampAndKeyAndReadsTheFirstVersion)
{
    g_Now = t3;
    Store(7, u"first");
    Save(7, u"second");
    BlobPtr found;
    ASSERT_TRUE(Tab()->GetLastHistoryBlob(Key(7), found));
    Holdwell::AutoPtr<KelmarFile::FileHistoryBlob> blob;
    blob = found;
    EXPECT_EQ(KelmarTest::U8(blob->GetID().GetString()), "AKTE    00000007_20261219080509007.xml");
    EXPECT_EQ(blob->GetDate(), t3);
    EXPECT_EQ(blob->GetDocKey(), Key(7));
    // The record is built from a file name and a key. What neither contains stays zero or empty,
    // and yet the record as a whole does not count as empty.
    EXPECT_EQ(blob->GetBlobLength(), 0);
    EXPECT_EQ(blob->GetBlobEncoding(), 0);
    EXPECT_EQ(static_cast<int>(blob->GetDocumentStatus()), 0);
    EXPECT_TRUE(blob->GetDocumentTitle().IsEmpty());
    EXPECT_TRUE(blob->GetCreationDate().IsEmpty());
    EXPECT_TRUE(blob->GetOwnerID().Get().IsEmpty());
    EXPECT_FALSE(blob->IsEmpty());
    EXPECT_EQ(&blob->GetHistoryBlobTable(), Tab().Get());
    EXPECT_EQ(blob->GetSession().Get(), session.Get());

    vosk::ArrayT<unsigned char> bytes;
    EXPECT_EQ(RaisedText([&] { blob->GetBytes(bytes); }),
              "Cannot find document history record with ID='AKTE    00000007_20261219080509007.xml'");

    // The old version has the same key as the stored one. It must stay out of the document pool,
    // or Find(7) below could return "first" instead of "second".
    const DocPtr document = blob->GetDocument();
    ASSERT_FALSE(document.IsNull());
    EXPECT_EQ(Title(*document), "first");
    EXPECT_EQ(document->GetKey(), Key(7));
    EXPECT_FALSE(document->IsNew());
    EXPECT_FALSE(document->GetMayAddToDocumentPool());
    EXPECT_EQ(Title(*Find(7)), "second") << "the pooled document is the stored version";

    // The record does not hold the document: GetDocument() goes to the file again, and a file that
    // is gone gives null, not an error.
    fs::remove(SnapshotFolder(7) + "/AKTE    00000007_20261219080509007.xml");
    EXPECT_TRUE(blob->GetDocument().IsNull());

    blob->Empty();
    EXPECT_TRUE(blob->IsEmpty());
    EXPECT_TRUE(blob->GetID().IsEmpty());
}

TEST_F(HistoryFiles, ARecordWhoseTableIsGoneRaisesTheNullDataError)
{
    // Declared outside the block so that it outlives the table. A record does not keep its table
    // alive, and asking it for the session afterwards raises an error.
    Holdwell::AutoPtr<KelmarFile::FileHistoryBlob> blob;
    {
        const Holdwell::AutoPtr<Table> table = Table::Create(&History(), String(u"GONE"));
        EXPECT_EQ(History().GetHistoryBlobTable(String(u"GONE")).Get(), table.Get());
        table->SetHistoryService(&History());
        EXPECT_EQ(History().GetHistoryBlobTable(String(u"GONE")).Get(), table.Get());
        // Locals are destroyed in reverse order, so this service goes before the table does. The
        // table has been detached with nullptr by then.
        const Holdwell::AutoPtr<KelmarFile::FileHistoryService> other(
            new KelmarFile::FileHistoryService(session.Get()));
        table->SetHistoryService(other.Get());
        EXPECT_EQ(other->GetHistoryBlobTable(String(u"GONE")).Get(), table.Get());
        EXPECT_NE(History().GetHistoryBlobTable(String(u"GONE")).Get(), table.Get())
            << "the table left the first service's registry";
        table->SetHistoryService(nullptr);
        EXPECT_NE(other->GetHistoryBlobTable(String(u"GONE")).Get(), table.Get());
        blob = table->GetHistoryBlobFromFileName(String(u"x.xml"), Key(7));
    }
    EXPECT_NE(RaisedText([&] { blob->GetSession(); }).find("Attempt to dereference null pointer"),
              std::string::npos);
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarFile::FileHistoryBlob record(nullptr); })),
              "m_pTable != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([] { Table::Create(nullptr, String(u"X")); })),
              "pService != NULL");
}

TEST_F(HistoryFiles, ClearsByKeyAndForTheWholeTypeDeleteWhatTheyName)
{
    MakeListing();
    // t2 itself stays. Besides t1 the stray goes as well, because its empty date lies before the
    // limit.
    Tab()->ClearHistoryBeforeDate(Key(7), t2);
    EXPECT_EQ(Names(SnapshotFolder(7)), (std::vector<std::string>{SnapshotName(7, t2), SnapshotName(7, t3)}));

    Store(8, u"other");
    for (const Chronel::DateTime& t : {t1, t3})
        Tab()->CreateHistoryBlobAt(Key(8), t);
    // The type-wide form applies the limit in both document folders: 7 loses t2 and 8 loses t1,
    // leaving t3 in each.
    History().ClearHistoryBeforeDate(t3, String(u"AKTE"));
    EXPECT_EQ(Names(SnapshotFolder(7)), std::vector<std::string>{SnapshotName(7, t3)});
    EXPECT_EQ(Names(SnapshotFolder(8)), std::vector<std::string>{SnapshotName(8, t3)});

    // A table that the definitions spell in mixed case keeps its history in "Notes_HIST".
    const DocKey note(String(u"Note"), String(u"00000001"));
    Docs().SaveDocument(Docs().CreateDocument(Def(u"Note"), note), Markwell::XMLUTF8);
    History().GetHistoryBlobTable(Def(u"Note"))->CreateHistoryBlobAt(note, t1);
    const std::string noteFolder = root + "/history/Notes_HIST/" + KelmarTest::U8(note.GetText());
    ASSERT_EQ(Names(noteFolder).size(), 1u);
    // A link among the document folders leads outside the store: not followed.
    const std::string outside = folder.Path("outside").string();
    fs::create_directories(outside);
    KelmarTest::WriteFile(outside + "/kept.xml", "<kept/>");
    fs::create_directory_symlink(outside, root + "/history/AKTE_HIST/elsewhere");

    // With no type named, the clear reaches both AKTE_HIST and Notes_HIST. The document folders
    // go, while AKTE_HIST itself and the stored documents stay.
    History().ClearHistory(String());
    EXPECT_FALSE(fs::exists(SnapshotFolder(7)));
    EXPECT_FALSE(fs::exists(SnapshotFolder(8)));
    EXPECT_FALSE(fs::exists(noteFolder));
    EXPECT_EQ(Names(outside), std::vector<std::string>{"kept.xml"});
    EXPECT_TRUE(fs::exists(root + "/history/AKTE_HIST"));
    EXPECT_TRUE(fs::exists(FileOf(7)) && fs::exists(FileOf(8)));
}

TEST_F(HistoryFiles, ASessionThatIsNotLoggedOnIsRefusedByEveryOperationThatReadsOrWrites)
{
    // Fetched while logged on, so that a refusal below comes from the operation and not from
    // getting the table.
    const auto table = Tab();
    const std::string expected = LogonError();
    // With an empty text the comparisons in the loop would pass for operations that raise nothing.
    ASSERT_FALSE(expected.empty());
    BlobPtr blob;
    Chronel::DateTime date;
    vosk::ArrayT<BlobPtr> blobs;
    vosk::ArrayInserterT<BlobPtr> to(&blobs);
    const std::function<void()> operations[] = {
        [&] { table->CreateHistoryBlob(Key(7)); },          [&] { table->GetHistory(to, Key(7), false); },
        [&] { table->GetHistoryBlob(Key(7), t1, blob); },   [&] { table->GetLastHistoryDate(Key(7), date); },
        [&] { table->GetLastHistoryBlob(Key(7), blob); },   [&] { table->ClearHistory(Key(7)); },
        [&] { table->ClearHistoryBeforeDate(Key(7), t1); },
    };
    for (std::size_t i = 0; i < std::size(operations); ++i)
        EXPECT_EQ(RaisedText(operations[i]), expected) << "operation " << i;
}

TEST_F(HistoryFiles, ASnapshotThatCannotBeMadeStopsTheSaveAndTheStoredVersionStays)
{
    g_Now = t3;
    const std::string tableFolder = root + "/history/AKTE_HIST";
    // The order counts: the first case puts a file where the second needs the table's folder, so
    // its mend() has to remove it. The link of the second may stay, as nothing is saved after it.
    const struct
    {
        int number;
        std::function<void()> spoil, mend;
        const char* error;
    } cases[] = {
        // The table's folder is a file: the document's history folder cannot be made.
        {8, [&] { KelmarTest::WriteFile(tableFolder, "x"); }, [&] { fs::remove(tableFolder); },
         "Could not create folder"},
        // No file can be made in /proc, not even by root.
        {7,
         [&] {
             fs::create_directories(tableFolder);
             // The link takes the place of the document's history folder, so the folder step finds
             // it present and the failure comes from the copy.
             fs::create_directory_symlink("/proc", SnapshotFolder(7));
         },
         [] {}, "Could not copy file"},
    };
    for (const auto& c : cases) {
        Store(c.number, u"first");
        const std::string first = KelmarTest::ReadFile(FileOf(c.number));
        c.spoil();
        // The exception leaves Save() before it takes the document from the pool. The cases use
        // different numbers, so that changed document does not reach the next one.
        const std::string raised = RaisedText([&] { Save(c.number, u"second"); });
        EXPECT_NE(raised.find(c.error), std::string::npos) << raised;
        EXPECT_NE(raised.find(SnapshotFolder(c.number)), std::string::npos) << raised;
        // Unchanged bytes show that a failing snapshot stops the save before the stored file is
        // replaced.
        EXPECT_EQ(KelmarTest::ReadFile(FileOf(c.number)), first);
        c.mend();
    }
    EXPECT_EQ(Names(root + "/docs/AKTE"),
              (std::vector<std::string>{"AKTE    00000007.xml", "AKTE    00000008.xml"}))
        << "no temporary is left";
}

TEST_F(HistoryFiles, WhatAFileStoreDoesNotProvideSaysSoOrFindsNothing)
{
    MakeListing();
    const std::vector<std::string> before = Listing(root);
    // The id names a snapshot that does exist, so the misses below are not due to an absent file.
    const Vexbind::COMID id(String(SnapshotName(7, t1).c_str()));
    EXPECT_EQ(RaisedText([&] { Tab()->RollbackDocument(Key(7), id); }),
              "FileHistoryBlobTable::RollbackDocument is not implemented");
    EXPECT_EQ(Listing(root), before);

    // Filled beforehand, like `key`, to show that a miss leaves both out values as they were. The
    // lookup by date differs: it sets its out pointer to null.
    Holdwell::AutoPtr<KelmarFile::FileHistoryBlob> blob =
        Tab()->GetHistoryBlobFromFileName(String(u"x.xml"), Key(7));
    EXPECT_FALSE(Tab()->FindHistoryBlobByID(id, blob));
    EXPECT_FALSE(blob.IsNull()) << "an enabled table leaves the out value";
    DocKey key = Key(7);
    EXPECT_FALSE(Tab()->HistoryBlobIDToDocKey(id, key));
    EXPECT_EQ(key, Key(7));
    EXPECT_FALSE(Tab()->HistoryBlobExists(id));
    vosk::ArrayT<unsigned char> bytes;
    EXPECT_FALSE(Tab()->GetHistoryBlobBytes(id, bytes));
    EXPECT_TRUE(Tab()->GetDocumentFromHistoryBlob(id).IsNull());
}

} // namespace
} // namespace KelmarFileTest
