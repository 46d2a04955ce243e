// The history service and its blob tables of a file session on a store in a
// temporary folder.
#include "kelmarfile_TestSession.h"

#include <kelmarfile_filehistoryblobtable.h>

#include <Pathwise_Files.h>
#include <vosk_Arrays.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;

// The type is padded with blanks to eight characters, so "DOC" takes five, and the number follows
// in eight digits. The same text names the document file and the history folder.
constexpr const char16_t* kKey = u"DOC     00000001";

Chronel::DateTime Date(int year, int month, int day, int hour, int minute, int second, int milliseconds)
{
    Chronel::DateTime date;
    date.Combine(year, month, day, hour, minute, second, milliseconds);
    return date;
}

// The fixture writes the document file itself, as raw text, because a snapshot is a copy of that
// file's bytes and needs no document service here. Tests can look at the result from two sides: on
// disk with Snapshots() and through the service with Listed().
class History : public ::testing::Test
{
protected:
    History()
    {
        session->GetConnectionService_()->Logon(StorageDefinition(root));
        std::filesystem::create_directories(root + "/docs/DOCS");
        KelmarTest::WriteFile(DocumentFile(), content);
    }

    std::string DocumentFile() const { return root + "/docs/DOCS/DOC     00000001.xml"; }
    std::string HistoryFolder() const { return root + "/history/DOCS_HIST/DOC     00000001"; }
    KelmarFile::FileHistoryService& Service() { return *session->GetHistoryService_(); }
    KelmarFile::FileHistoryBlobTable& Table() { return *Service().GetHistoryBlobTable(String(u"DOCS")); }
    // Directory order is unspecified, hence the sort. The iterator throws when the folder is
    // missing, so a snapshot must have been made first.
    std::vector<std::string> Snapshots() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HistoryFolder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The ids are not sorted here, so a test sees the order that the service itself delivers.
    std::vector<std::string> Listed(bool newestFirst)
    {
        vosk::ArrayT<InfoPtr> infos;
        vosk::ArrayInserterT<InfoPtr> to(&infos);
        Service().GetHistory(to, key, newestFirst);
        std::vector<std::string> ids;
        for (int i = 0; i < infos.Count(); ++i)
            ids.push_back(KelmarTest::U8(infos[i]->GetID().GetString()));
        return ids;
    }

    KelmarTest::TemporaryFolder folder{"kelmarfile-history"};
    std::string root = folder.Path("store").string();
    std::string content = "<?xml version=\"1.0\"?>\n<Document/>\n";
    KelmarDef::DocKey key{kKey};
    Holdwell::AutoPtr<KelmarFile::FileSession> session = MakeFileSession();
};

TEST_F(History, TheFolderOfAKeyKeepsItsBlanksAndNeedsALogon)
{
    EXPECT_EQ(KelmarTest::U8(key.GetText()), "DOC     00000001");
    EXPECT_EQ(KelmarTest::U8(Service().GetHistoryFolder(key)), HistoryFolder());
    session->GetConnectionService_()->Logoff();
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().GetHistoryFolder(key); })),
              "connService->IsLoggedOn()");
}

TEST_F(History, ASnapshotIsNamedByItsStampAndASecondInTheSameMillisecondTakesTheNext)
{
    const Chronel::DateTime at = Date(2024, 1, 31, 15, 45, 2, 123);
    Table().CreateHistoryBlobAt(key, at);
    EXPECT_EQ(Snapshots(), std::vector<std::string>{"DOC     00000001_20240131154502123.xml"});
    EXPECT_EQ(KelmarTest::ReadFile(HistoryFolder() + "/DOC     00000001_20240131154502123.xml"), content);

    // New text tells the two copies apart. The stamp ending in 123 is taken, so the second
    // snapshot moves on to 124.
    KelmarTest::WriteFile(DocumentFile(), "second");
    Table().CreateHistoryBlobAt(key, at);
    EXPECT_EQ(Snapshots(), (std::vector<std::string>{"DOC     00000001_20240131154502123.xml",
                                                     "DOC     00000001_20240131154502124.xml"}));
    EXPECT_EQ(KelmarTest::ReadFile(HistoryFolder() + "/DOC     00000001_20240131154502123.xml"), content);
    EXPECT_EQ(KelmarTest::ReadFile(HistoryFolder() + "/DOC     00000001_20240131154502124.xml"), "second");

    BlobPtr found;
    EXPECT_TRUE(Service().GetHistoryBlob(key, at, found));
    EXPECT_EQ(found->GetDate(), at);
    EXPECT_FALSE(found->IsEmpty());
    EXPECT_EQ(found->GetBlobLength(), 0);
    // The lookup wants the exact millisecond: 124 exists by now, 125 does not. A miss also clears
    // the out pointer, which still held the record found above.
    EXPECT_FALSE(Service().GetHistoryBlob(key, Date(2024, 1, 31, 15, 45, 2, 125), found));
    EXPECT_TRUE(found.IsNull());
}

TEST_F(History, NoDocumentFileMakesNoSnapshot)
{
    std::filesystem::remove(DocumentFile());
    // Without a document file the call makes not even the folder, and counting in a missing folder
    // gives 0.
    Table().CreateHistoryBlob(key);
    EXPECT_FALSE(std::filesystem::exists(HistoryFolder()));
    EXPECT_EQ(Service().GetDocumentHistoryCount(key), 0);
}

TEST_F(History, SnapshotsListByStampCountOnlyXMLAndClearByDateOrAll)
{
    const Chronel::DateTime t1 = Date(2024, 3, 2, 9, 0, 0, 0), t2 = Date(2024, 3, 2, 9, 0, 0, 500),
                            t3 = Date(2025, 1, 1, 0, 0, 0, 0);
    // Made in the order t2, t3, t1, so a listing in order of creation would fail the comparison.
    for (const Chronel::DateTime& t : {t2, t3, t1})
        Table().CreateHistoryBlobAt(key, t);
    KelmarTest::WriteFile(HistoryFolder() + "/notes.txt", "not a snapshot");
    KelmarTest::WriteFile(HistoryFolder() + "/~0123456789abcdef.tmp", "a copy cut short");
    const std::vector<std::string> oldestFirst = {"DOC     00000001_20240302090000000.xml",
                                                  "DOC     00000001_20240302090000500.xml",
                                                  "DOC     00000001_20250101000000000.xml"};
    EXPECT_EQ(Listed(false), oldestFirst);
    EXPECT_EQ(Listed(true), std::vector<std::string>(oldestFirst.rbegin(), oldestFirst.rend()));
    EXPECT_EQ(Service().GetDocumentHistoryCount(key), 3);

    // The limit is exclusive: t1, half a second earlier, goes, while the snapshot stamped t2
    // itself stays.
    Service().ClearHistoryBeforeDate(key, t2);
    EXPECT_EQ(Listed(false), std::vector<std::string>(oldestFirst.begin() + 1, oldestFirst.end()));
    // The type-wide form clears every document folder of the type; other files stay.
    Service().ClearHistory(String(u"DOCS"));
    EXPECT_EQ(Service().GetDocumentHistoryCount(key), 0);
    EXPECT_TRUE(std::filesystem::exists(HistoryFolder() + "/notes.txt"));

    // With both strays gone the folder is empty, and the clear by key then removes it.
    std::filesystem::remove(HistoryFolder() + "/notes.txt");
    std::filesystem::remove(HistoryFolder() + "/~0123456789abcdef.tmp");
    Service().ClearHistory(key);
    EXPECT_FALSE(std::filesystem::exists(HistoryFolder()));
    EXPECT_TRUE(std::filesystem::exists(root + "/history/DOCS_HIST"));
    vosk::ArrayT<InfoPtr> infos;
    // This null entry must be gone afterwards: for an empty key the call returns false but still
    // empties the target.
    infos.Add(InfoPtr());
    vosk::ArrayInserterT<InfoPtr> to(&infos);
    EXPECT_FALSE(Table().GetHistory(to, KelmarDef::DocKey(), false));
    EXPECT_EQ(infos.Count(), 0);
}

TEST_F(History, AnUpperCaseNameIsServedFromTheCacheAndALowerCaseOneIsNot)
{
    // The tables are held in variables because addresses can be compared only while both objects
    // live; a released table's address could be used again.
    const auto upper = Service().GetHistoryBlobTable(String(u"NOTES"));
    EXPECT_EQ(Service().GetHistoryBlobTable(String(u"NOTES")).Get(), upper.Get());
    // The lookup goes by the spelling given: "Notes" misses the entry "NOTES" and yields a new
    // table on both calls, although the table reports its name in upper case.
    const auto mixed = Service().GetHistoryBlobTable(String(u"Notes"));
    EXPECT_NE(mixed.Get(), upper.Get());
    EXPECT_EQ(KelmarTest::U8(mixed->GetName()), "NOTES");
    EXPECT_EQ(KelmarTest::U8(mixed->GetHistTableName()), "NOTES_HIST");
    EXPECT_NE(Service().GetHistoryBlobTable(String(u"Notes")).Get(), mixed.Get());
    EXPECT_EQ(Service().GetHistoryBlobTable(String(u"NOTES")).Get(), upper.Get());
    EXPECT_TRUE(Service()
                    .GetDocumentFromHistoryBlob(
                        Holdwell::CoPtrC<KelmarDef::IDocumentDef>(Service().GetDocumentDefFromKey(key)),
                        Vexbind::COMID(String(u"x.xml")))
                    .IsNull());
}

TEST_F(History, KeysAndTablesThatCannotNameAStorePathFailBeforeAnyFileIsTouched)
{
    Table().CreateHistoryBlob(key);
    const std::vector<std::string> before = Listing(root);
    // Keys format their number part: the text keeps the climb.
    const KelmarDef::DocKey bad(String(u"DOC     ../x"));
    // The number part "../x" is filled up with zeros to eight characters, which leaves the slash
    // in place. The expected message quotes this text, hence the ASSERT.
    ASSERT_EQ(KelmarTest::U8(bad.GetText()), "DOC     0000../x");
    const std::string message = "Document key 'DOC     0000../x' cannot name a file or folder of the store.";
    EXPECT_EQ(RaisedText([&] { Service().ClearHistory(bad); }), message);
    EXPECT_EQ(RaisedText([&] { Table().CreateHistoryBlob(bad); }), message);
    EXPECT_EQ(RaisedText([&] { Service().GetDocumentHistoryCount(bad); }), message);
    EXPECT_EQ(Listing(root), before);
}

// Stops a child process at one write step of a snapshot's copy.
int g_StopAtStep = 0;
void StopAt(int step)
{
    if (step == g_StopAtStep)
        ::raise(SIGKILL);
}

// Each round forks a child that makes one snapshot and kills itself at step `stop` of the copy:
// round 1 dies at the first step, round 2 at the second, until `stop` exceeds the number of steps
// and the child exits normally. What the dead children wrote stays on disk and is examined at the
// end.
TEST_F(History, ASnapshotCutShortAtAnyStepLeavesOnlyCompleteSnapshots)
{
    // Several blocks of the copy.
    content.assign(300000, 'x');
    KelmarTest::WriteFile(DocumentFile(), content);
    bool finished = false;
    int stops = 0;
    // The bound ends the loop if no child gets through; `finished` is then still false and the
    // check after the loop fails.
    for (int stop = 1; !finished && stop < 64; ++stop) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_StopAtStep = 0;
            int seen = 0;
            // The n-th step the copy reports, whatever its kind.
            static int s_target;
            // The hook captures nothing and so reaches its counter and target through statics.
            // They are set in the child's copy of the memory; the parent's stay untouched.
            static int* s_seen;
            s_target = stop;
            s_seen = &seen;
            // SIGKILL cannot be handled, so no cleanup runs and the files stay as the copy had
            // left them at that step.
            Pathwise::SetCopyStepHook([](int) {
                if (++*s_seen == s_target)
                    ::raise(SIGKILL);
            });
            // The round number serves as the milliseconds, so rounds do not compete for a name:
            // round 3 uses the stamp 20240501120000003. The _exit that follows keeps the child out
            // of the fixture's teardown and the remaining tests.
            Table().CreateHistoryBlobAt(key, Date(2024, 5, 1, 12, 0, 0, stop));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status);
        stops += WIFSIGNALED(status) ? 1 : 0;
    }
    EXPECT_TRUE(finished);
    // If the hook were not called, the first child would finish at once and nothing would have
    // been interrupted.
    EXPECT_GE(stops, 8) << "the copy reports its steps";
    int complete = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HistoryFolder())) {
        const std::string name = entry.path().filename().string();
        // Leftovers under other names are passed over. The length is tested first because size() -
        // 4 would wrap around for a shorter name.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
            EXPECT_EQ(KelmarTest::ReadFile(entry.path().string()), content) << name;
            ++complete;
        }
    }
    EXPECT_EQ(complete, Service().GetDocumentHistoryCount(key));
    // The last child ran to its end, so at least its snapshot must be there.
    EXPECT_GE(complete, 1);
    (void)StopAt;
}

} // namespace
} // namespace KelmarFileTest
