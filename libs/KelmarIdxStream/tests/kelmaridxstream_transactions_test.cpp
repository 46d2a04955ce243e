#include "kelmaridxstream_TestContent.h"

#include "core/kelmaridxstream_indexjournal.h"

#include "Laddera_StreamListSupport.h"

#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefPtr.h>
#include <KelmarIdxStream_DocPointers.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Laddera_StreamLists.h>
#include <Loomtrace_ThreadDebugger.h>

#include <kelmar/testing/Eventually.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <tuple>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Transaction;
using TransactionPtr = Holdwell::RefPtr<Transaction>;

constexpr const char* kLists[] = {"Sections",     "Descriptors", "DescriptorsByID", "DescriptorsByDocInfoID",
                                  "DocPointers",  "BlockInfos",  "BlockInfosByID",  "DocInfos",
                                  "DocInfosByID", "Zones",       "ZonesByID"};

TransactionPtr Begin(const IndexPtr& index)
{
    return TransactionPtr(new Transaction(index));
}

Chronel::DateTime Stamp(int day)
{
    Chronel::DateTime stamp;
    stamp.Combine(2020, 1, day, 0, 0, 0, 0);
    return stamp;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.push_back(n);
    return numbers;
}

// Twenty documents and five terms in each, committed: the content of a family whose
// files the journal tests tear or lose.
void CommitTwentyDocuments(const IndexPtr& index, IndexContent& content)
{
    const TransactionPtr t = Begin(index);
    for (int n = 1; n <= 20; ++n)
        content.AddDocument(n);
    for (const char16_t* term : {u"Abtei", u"Burg", u"Chor", u"Dom", u"Erker"})
        content.AddTerm(term, Range(1, 20));
    t->Commit();
}

struct TransactionFixture : FamilyFixture
{
    IndexContent content{index.Get()};

    TransactionFixture() { Open(KelmarDoc::liomCreate); }
    void Reopen()
    {
        index->Close();
        Open(KelmarDoc::liomOpen);
    }
    // Documents 1 to 9, "Abtei" in all of them (beyond its record: a page chain),
    // "Burg" in 2, "Dom" (in "PL") in 3, committed.
    void Fill()
    {
        const TransactionPtr t = Begin(index);
        for (int n = 1; n <= 9; ++n)
            content.AddDocument(n);
        content.AddTerm(u"Abtei", Range(1, 9));
        content.AddTerm(u"Burg", {2});
        content.AddTerm(u"Dom", {3}, u"PL");
        t->Commit();
    }
    bool JournalExists() const { return std::filesystem::exists(File("IndexJournal")); }
};

// From how many bytes of the log a commit checkpoints, for one test: with `each`,
// every commit does (its log deleted by it, the files synced), else the usual bound.
struct CheckpointEach
{
    explicit CheckpointEach(bool each = true)
    {
        KelmarIdxStream::Private::SetCheckpointBytesForTests(each ? 1 : 0);
    }
    ~CheckpointEach() { KelmarIdxStream::Private::SetCheckpointBytesForTests(0); }
    CheckpointEach(const CheckpointEach&) = delete;
    CheckpointEach& operator=(const CheckpointEach&) = delete;
};

// The journal's sums are zlib's crc32 to the bit, which is what journals on disk
// hold: whatever the length (around the steps of 16, 64 and 256 bytes a fast sum
// takes), the alignment and the running sum it continues; a sum taken in two
// stretches is the sum taken at once.
TEST(IndexJournal, TheChecksumIsZlibsCrc32)
{
    std::string bytes(70000, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    const auto zlib = [](std::uint32_t running, const char* at, std::size_t count) {
        return static_cast<std::uint32_t>(
            ::crc32(running, reinterpret_cast<const Bytef*>(at), static_cast<uInt>(count)));
    };
    for (const std::size_t count :
         {0, 1, 7, 15, 16, 17, 31, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000, 65536, 69990})
        for (const std::size_t offset : {0, 1, 3, 9})
            for (const std::uint32_t running : {0u, 0xFFFFFFFFu, 0x9E3779B9u}) {
                const char* at = bytes.data() + offset;
                EXPECT_EQ(zlib(running, at, count), KelmarIdxStream::JournalCrc(running, at, count))
                    << count << " bytes at " << offset << " after " << running;
                const std::size_t part = count / 3;
                EXPECT_EQ(zlib(running, at, count),
                          KelmarIdxStream::JournalCrc(KelmarIdxStream::JournalCrc(running, at, part),
                                                      at + part, count - part))
                    << count << " bytes at " << offset << " in two";
            }
}

TEST(IndexTransactions, ANestedCommitWritesNothingAndTheOuterOneWritesEveryListAndTheHeader)
{
    TransactionFixture f;
    const auto before = f.Files();
    const TransactionPtr outer = Begin(f.index);
    const TransactionPtr inner = Begin(f.index);
    EXPECT_EQ(2, f.Impl().GetTransactionLevel());
    for (int n = 1; n <= 9; ++n)
        f.content.AddDocument(n);
    f.content.AddTerm(u"Abtei", Range(1, 9));
    f.Impl().UpdateTimeStamp(u"FONDS", Stamp(3));
    inner->Commit();
    EXPECT_TRUE(before == f.Files());
    EXPECT_EQ(1, f.Impl().GetTransactionLevel());
    outer->Commit();
    EXPECT_EQ(0, f.Impl().GetTransactionLevel());
    const auto after = f.Files();
    for (const char* list : kLists)
        EXPECT_TRUE(before.at(std::string("Archive.") + list) != after.at(std::string("Archive.") + list))
            << list;
    EXPECT_TRUE(before.at("Archive.IndexInfo") != after.at("Archive.IndexInfo"));
    EXPECT_EQ('\x01', after.at("Archive.IndexInfo")[0]);
    EXPECT_TRUE(f.JournalExists()); // the log, until the close checkpoints it
    EXPECT_TRUE(f.Impl().IsConsistent());

    const std::string digest = f.content.Digest();
    f.Reopen();
    EXPECT_FALSE(f.JournalExists());
    EXPECT_EQ(digest, f.content.Digest());
    EXPECT_EQ(Stamp(3), f.index->GetTimeStamp(u"FONDS"));
}

TEST(IndexTransactions, AnOutermostCommitOfNoChangeStillWritesTheHeaderAndTheSelFile)
{
    TransactionFixture f;
    const auto before = f.Files();
    f.Impl().UpdateTimeStamp(u"FONDS", Stamp(4));
    KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
    set->LoadFromString(String(u"(FOND) 1-5"), true);
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
    sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
    f.index->SetKeyRangeSets(vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0));
    EXPECT_TRUE(before == f.Files()); // nothing is written until the commit
    Begin(f.index)->Commit();
    const auto after = f.Files();
    EXPECT_EQ('\x01', after.at("Archive.IndexInfo")[0]);
    EXPECT_TRUE(before.at("Archive.IndexInfo") != after.at("Archive.IndexInfo"));
    EXPECT_TRUE(before.at("Archive.sel") != after.at("Archive.sel"));
    f.Reopen();
    EXPECT_EQ(Stamp(4), f.index->GetTimeStamp(u"FONDS"));
}

// The sets go to their file at every outermost commit; a file that holds them already
// stays the very file it was (no new one renamed over it), one that does not is
// replaced, and an empty list of sets leaves an empty file.
TEST(IndexTransactions, TheSelFileIsReplacedOnlyWhenItsSetsChange)
{
    TransactionFixture f;
    const std::filesystem::path sel = f.File("sel");
    const auto setSets = [&](std::initializer_list<const char16_t*> texts) {
        vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
        for (const char16_t* text : texts) {
            KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
            set->LoadFromString(String(text), true);
            sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
        }
        f.index->SetKeyRangeSets(vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0));
        Begin(f.index)->Commit();
    };
    const auto inode = [&] {
        struct stat info
        {};
        EXPECT_EQ(0, ::stat(sel.c_str(), &info));
        return info.st_ino;
    };
    setSets({u"(FOND) 1-5", u"(AKTE) 7"});
    const std::string held = KelmarTest::ReadFile(sel);
    const auto first = inode();
    Begin(f.index)->Commit();
    setSets({u"(FOND) 1-5", u"(AKTE) 7"});
    EXPECT_EQ(first, inode());
    EXPECT_EQ(held, KelmarTest::ReadFile(sel));

    setSets({u"(FOND) 1-5"});
    EXPECT_NE(first, inode());
    EXPECT_EQ(held.substr(0, held.find("\r\n") + 2), KelmarTest::ReadFile(sel));
    f.Reopen();
    EXPECT_TRUE(f.index->ContainsInKeyRangeSets(KelmarDef::BlockKey(u"FOND", u"3")));
    EXPECT_FALSE(f.index->ContainsInKeyRangeSets(KelmarDef::BlockKey(u"AKTE", u"7")));
    setSets({});
    EXPECT_EQ("", KelmarTest::ReadFile(sel));
}

TEST(IndexTransactions, ASecondCommitOrRollbackRaisesTheClosedTransactionErrors)
{
    TransactionFixture f;
    const TransactionPtr committed = Begin(f.index);
    committed->Commit();
    EXPECT_EQ("A transaction that is not open cannot be committed.",
              RaisedText([&] { committed->Commit(); }));
    const TransactionPtr rolledBack = Begin(f.index);
    rolledBack->Rollback();
    EXPECT_EQ("A transaction that is not open cannot be rolled back.",
              RaisedText([&] { rolledBack->Rollback(); }));
    EXPECT_EQ("A transaction that is not open cannot be committed.",
              RaisedText([&] { rolledBack->Commit(); }));
    EXPECT_EQ(0, f.Impl().GetTransactionLevel());
}

TEST(IndexTransactions, ATransactionReleasedUncommittedRollsBackListsAndReadsTheHeaderAgain)
{
    TransactionFixture f;
    f.Fill();
    f.Impl().UpdateTimeStamp(u"FONDS", Stamp(2));
    Begin(f.index)->Commit();
    const std::string digest = f.content.Digest();
    const auto files = f.Files();
    {
        const TransactionPtr t = Begin(f.index);
        f.content.AddDocument(10);
        f.content.AddTerm(u"Abtei", {10});
        f.content.AddTerm(u"Chor", {10});
        f.Impl().UpdateTimeStamp(u"FONDS", Stamp(9));
        f.Impl().UpdateTimeStamp(u"BAND", Stamp(9));
    }
    EXPECT_EQ(0, f.Impl().GetTransactionLevel());
    EXPECT_EQ(digest, f.content.Digest());
    EXPECT_TRUE(files == f.Files());
    EXPECT_EQ(Stamp(2), f.index->GetTimeStamp(u"FONDS"));
    EXPECT_EQ(Chronel::DateTime(), f.index->GetTimeStamp(u"BAND"));
}

TEST(IndexTransactions, ARollbackFailsWith1038WhenTheHeaderOnDiskSaysInconsistent)
{
    TransactionFixture f;
    const TransactionPtr t = Begin(f.index);
    std::string header = f.Header();
    header[0] = '\0';
    KelmarTest::WriteFile(f.File("IndexInfo"), header);
    EXPECT_EQ("Index is in inconsistent state. Please rebuild the index file.",
              RaisedText([&] { t->Rollback(); }));
}

TEST(IndexTransactions, APulseWritesEveryListAndKeepsTheTransactionOpen)
{
    TransactionFixture f;
    const auto before = f.Files();
    const TransactionPtr t = Begin(f.index);
    for (int n = 1; n <= 9; ++n)
        f.content.AddDocument(n);
    f.content.AddTerm(u"Abtei", Range(1, 9));
    t->Pulse();
    EXPECT_EQ(1, f.Impl().GetTransactionLevel());
    const auto pulsed = f.Files();
    for (const char* list : kLists)
        EXPECT_TRUE(before.at(std::string("Archive.") + list) != pulsed.at(std::string("Archive.") + list))
            << list;
    EXPECT_EQ('\x01', pulsed.at("Archive.IndexInfo")[0]);
    const std::string digest = f.content.Digest();
    f.content.AddDocument(10);
    t->Rollback(); // what came after the pulse
    EXPECT_EQ(digest, f.content.Digest());
    EXPECT_TRUE(pulsed == f.Files());
}

// Numbers below a bound drawn from a fixed seed: a test's writes are the same at
// every run.
struct Draws
{
    std::uint32_t seed;
    std::uint32_t operator()(std::uint32_t bound)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    }
};

// Both ways of a commit: bytes past the files' old ends journaled, or written first.
struct DirectBytes
{
    explicit DirectBytes(bool direct)
    {
        KelmarIdxStream::Private::SetCommitDirectBytesForTests(direct ? 1 : 0);
    }
    // From `bound` bytes past a file's old end on, that file's bytes go first.
    explicit DirectBytes(std::size_t bound) { KelmarIdxStream::Private::SetCommitDirectBytesForTests(bound); }
    ~DirectBytes() { KelmarIdxStream::Private::SetCommitDirectBytesForTests(0); }
    DirectBytes(const DirectBytes&) = delete;
    DirectBytes& operator=(const DirectBytes&) = delete;
};

// The most bytes a physical write or a journal record takes, for one test.
struct PartBytes
{
    explicit PartBytes(std::size_t bytes) { KelmarIdxStream::Private::SetCommitPartBytesForTests(bytes); }
    ~PartBytes() { KelmarIdxStream::Private::SetCommitPartBytesForTests(0); }
    PartBytes(const PartBytes&) = delete;
    PartBytes& operator=(const PartBytes&) = delete;
};

// From how many bytes a journal record's stretch is written where it lies, for one
// test.
struct InPlaceBytes
{
    explicit InPlaceBytes(std::size_t bytes)
    {
        KelmarIdxStream::Private::SetCommitInPlaceBytesForTests(bytes);
    }
    ~InPlaceBytes() { KelmarIdxStream::Private::SetCommitInPlaceBytesForTests(0); }
    InPlaceBytes(const InPlaceBytes&) = delete;
    InPlaceBytes& operator=(const InPlaceBytes&) = delete;
};

// A commit whose journal cannot be created, through the way chosen: each commit
// begins its own log.
void ACommitWhoseJournalCannotBeWritten()
{
    const CheckpointEach each;
    TransactionFixture f;
    f.Fill();
    const std::string digest = f.content.Digest();
    const auto files = f.Files();
    {
        const TransactionPtr t = Begin(f.index);
        f.content.AddDocument(10);
        f.content.AddTerm(u"Abtei", {10});
        f.content.AddTerm(u"Chor", {10});
        // A folder in the journal's place: it cannot be created.
        std::filesystem::create_directory(f.File("IndexJournal"));
        EXPECT_NE("<nothing raised>", RaisedText([&] { t->Commit(); }));
        std::filesystem::remove(f.File("IndexJournal"));
    }
    EXPECT_TRUE(files == f.Files());
    EXPECT_EQ(digest, f.content.Digest());
    EXPECT_EQ(0, f.Impl().GetTransactionLevel());
    // The index goes on as before.
    const TransactionPtr t = Begin(f.index);
    f.content.AddDocument(11);
    t->Commit();
    f.Reopen();
    KelmarIdxStream::BlockInfoPtr found;
    EXPECT_TRUE(f.index->FindDocInfoByID(11, found));
    EXPECT_FALSE(f.index->FindDocInfoByID(10, found));
}

TEST(IndexTransactions, ACommitWhoseJournalCannotBeWrittenLeavesFilesAndListsAsBefore)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "bytes past the old ends first" : "bytes past the old ends journaled");
        const DirectBytes way(direct);
        ACommitWhoseJournalCannotBeWritten();
    }
}

// A commit that begins the log syncs the folder once, for its name and with it the
// deletion of the last log; the commits after it in the log sync no folder. A write
// outside a commit checkpoints the log and syncs what is left of its deletion
// first, as the close does, once. Checkpointed at every commit, each commit begins
// its own log.
TEST(IndexTransactions, TheLastJournalsDeletionIsSyncedByTheNextJournalAWriteOutsideACommitOrTheClose)
{
    struct Way
    {
        bool each;
        int syncs[7]; // after commit 1, commit 2, a write, a write, commit 5, reopen, close
    };
    for (const Way& way : {Way{false, {1, 1, 2, 2, 3, 4, 4}}, Way{true, {1, 2, 3, 3, 4, 5, 5}}}) {
        SCOPED_TRACE(way.each ? "checkpointed at every commit" : "the log kept");
        const CheckpointEach each(way.each);
        TransactionFixture f;
        const auto syncs = [] { return KelmarIdxStream::Private::GetJournalFolderSyncCount(); };
        const auto commit = [&](int n) {
            const TransactionPtr t = Begin(f.index);
            f.content.AddDocument(n);
            f.content.AddTerm(u"Abtei", {n});
            t->Commit();
            EXPECT_EQ(!way.each, f.JournalExists());
        };
        const int start = syncs();
        commit(1);
        EXPECT_EQ(start + way.syncs[0], syncs());
        commit(2);
        EXPECT_EQ(start + way.syncs[1], syncs());
        f.content.AddDocument(3);
        EXPECT_EQ(start + way.syncs[2], syncs());
        EXPECT_FALSE(f.JournalExists());
        f.content.AddDocument(4);
        EXPECT_EQ(start + way.syncs[3], syncs());
        commit(5);
        EXPECT_EQ(start + way.syncs[4], syncs());
        f.Reopen();
        EXPECT_EQ(start + way.syncs[5], syncs());
        EXPECT_FALSE(f.JournalExists());
        f.index->Close();
        EXPECT_EQ(start + way.syncs[6], syncs());
        f.Open(KelmarDoc::liomOpen);
        for (int n = 1; n <= 5; ++n) {
            KelmarIdxStream::BlockInfoPtr found;
            EXPECT_TRUE(f.index->FindDocInfoByID(n, found)) << n;
        }
    }
}

// A log, deleted by its checkpoint, stays open until the next log begins or the
// close, so that the system frees its blocks then: at most one is held at any time,
// and none once the family is closed. Kept, the log is the only one open.
TEST(IndexTransactions, ADeletedJournalIsLetGoByTheNextCommitOrTheClose)
{
    const auto heldJournals = [] {
        int held = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            held += !error && target.find(".IndexJournal (deleted)") != std::string::npos;
        }
        return held;
    };
    for (const bool each : {true, false}) {
        SCOPED_TRACE(each ? "checkpointed at every commit" : "the log kept");
        const CheckpointEach checkpoints(each);
        TransactionFixture f;
        for (int n = 1; n <= 3; ++n) {
            const TransactionPtr t = Begin(f.index);
            f.content.AddDocument(n);
            t->Commit();
            EXPECT_EQ(!each, f.JournalExists());
            EXPECT_EQ(each ? 1 : 0, heldJournals()) << n;
        }
        f.index->Close();
        EXPECT_FALSE(f.JournalExists());
        EXPECT_EQ(0, heldJournals());
    }
}

TEST(IndexTransactions, ADescriptorThatLostItsLastDocPointerLeavesWithItsSectionCount)
{
    TransactionFixture f;
    f.Fill();
    {
        const TransactionPtr t = Begin(f.index);
        for (const auto& [term, section] : {std::pair{u"Burg", u"TI"}, std::pair{u"Dom", u"PL"}}) {
            const DescriptorPtr descriptor = f.content.Find(term, section);
            ASSERT_FALSE(descriptor.IsNull());
            descriptor->RemoveDocument(descriptor == f.content.Find(u"Burg") ? 2 : 3);
            f.Impl().GetDescriptors().Insert(descriptor);
        }
        t->Commit();
    }
    const auto expect = [&] {
        EXPECT_TRUE(f.content.Find(u"Burg").IsNull());
        EXPECT_TRUE(f.content.Find(u"Dom", u"PL").IsNull());
        EXPECT_FALSE(f.content.Find(u"Abtei").IsNull());
        EXPECT_EQ(1, f.Impl().GetDescriptors().GetCount());
        EXPECT_EQ(1, f.Impl().GetSections().GetCount()); // "PL" lost its only descriptor
        EXPECT_EQ(1, f.content.Section(u"TI")->GetDescriptorCount());
        EXPECT_NO_THROW(f.Impl().GetDescriptors().CheckInvariants("Descriptors"));
    };
    expect();
    f.Reopen();
    expect();
}

// The steps of the commits while one lives: each with the name of its file after the
// family's base name ("Descriptors", "IndexJournal"), empty for the folder's sync and
// the journal's deletion.
class CommitSteps
{
public:
    using Step = KelmarIdxStream::Private::CommitStep;
    CommitSteps() { KelmarIdxStream::Private::SetCommitStepRecorderForTests(&Tell); }
    ~CommitSteps()
    {
        KelmarIdxStream::Private::SetCommitStepRecorderForTests(nullptr);
        Told().clear();
    }
    CommitSteps(const CommitSteps&) = delete;
    CommitSteps& operator=(const CommitSteps&) = delete;
    std::vector<std::pair<Step, std::string>> Taken() const
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        return Told();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::pair<Step, std::string>>& Told()
    {
        static std::vector<std::pair<Step, std::string>> told;
        return told;
    }
    static void Tell(Step step, const String& fileName)
    {
        std::string name = std::filesystem::path(Text(fileName)).filename().string();
        name = name.substr(name.find('.') + 1);
        const std::lock_guard<std::mutex> lock(Mutex());
        Told().emplace_back(step, std::move(name));
    }
};

// Appends a commit of records (file number, offset, bytes) to the log, ended as a
// commit ends it when `complete`.
// A commit's check of the bytes past a file's old size: file number, offset, count and
// the sum they have in the file.
using TailCheck = std::tuple<int, long long, long long, std::uint32_t>;

std::uint32_t Crc(std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void AppendCommit(std::string& log, const std::vector<std::tuple<int, long long, std::string>>& records,
                  bool complete, const std::vector<TailCheck>& checks = {})
{
    const auto crc = [](std::string_view bytes) {
        const std::uint32_t value = Crc(bytes);
        return std::string(reinterpret_cast<const char*>(&value), 4);
    };
    const auto put = [](std::string& out, auto value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // The first commit's sum takes the log's head as well.
    const std::size_t start = log.size() == 8 ? 0 : log.size();
    for (const auto& [file, offset, bytes] : records) {
        std::string record;
        put(record, static_cast<std::uint8_t>(file));
        put(record, offset);
        put(record, static_cast<std::int32_t>(bytes.size()));
        record += bytes;
        log += record + crc(record);
    }
    for (const auto& [file, offset, count, sum] : checks) {
        std::string record;
        put(record, static_cast<std::uint8_t>(0xFE));
        put(record, static_cast<std::uint8_t>(file));
        put(record, offset);
        put(record, count);
        put(record, sum);
        log += record + crc(record);
    }
    if (complete) {
        put(log, static_cast<std::uint8_t>(0xFF));
        put(log, static_cast<std::int32_t>(records.size() + checks.size()));
        log += crc(std::string_view(log).substr(start));
    }
}

// A journal of one commit as it was written before the log.
std::string Journal(const std::vector<std::tuple<int, long long, std::string>>& records, bool complete)
{
    std::string journal = "KIJRNL01";
    AppendCommit(journal, records, complete);
    return journal;
}

TEST(IndexJournal, ValidationAndOpeningFinishACompleteJournalAndForgetAnIncompleteOne)
{
    struct Case
    {
        const char* name;
        bool complete;
        bool validAfter; // the journal sets the header's flag to 0
    };
    const Case cases[] = {{"complete", true, false}, {"cut before its end", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyFixture f;
        f.Create();
        KelmarTest::WriteFile(f.File("IndexJournal"), Journal({{1, 0, std::string(1, '\0')}}, c.complete));
        EXPECT_EQ(c.validAfter, KelmarIdxStream::ValidIndex(f.Base()));
        EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
        EXPECT_EQ(c.validAfter ? '\x01' : '\x00', f.Header()[0]);
    }
    // Opening finishes one too; deleting the family deletes it first.
    FamilyFixture f;
    f.Create();
    KelmarTest::WriteFile(f.File("IndexJournal"), Journal({{1, 0, std::string(1, '\0')}}, true));
    EXPECT_EQ("Index is in inconsistent state. Please rebuild the index file.",
              MessageOf(f.OpenFails(KelmarDoc::liomOpen)));
    EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
    f.index->Close();
    KelmarTest::WriteFile(f.File("IndexJournal"), "KIJRNL01");
    KelmarIdxStream::DeleteIndexFiles(f.Base());
    EXPECT_TRUE(f.Files().empty());
}

// A log of several commits is applied in their order, up to the first that is not
// whole: what follows that one, whole or not, is not applied. Each commit sets the
// header's flag, which a new family holds as 1; 0 makes the family invalid.
TEST(IndexJournal, ALogIsAppliedCommitByCommitUpToTheFirstThatIsNotWhole)
{
    struct Case
    {
        const char* name;
        std::string flags; // one commit each
        std::size_t whole; // the commits before the first that is cut or has a wrong sum
        bool cut;          // that one cut before its end, else its sum wrong
        bool validAfter;
    };
    const Case cases[] = {
        {"two whole, the last one valid", std::string("\0\1", 2), 2, true, true},
        {"two whole, the last one invalid", std::string("\1\0", 2), 2, true, false},
        {"the second cut before its end", std::string("\0\1", 2), 1, true, false},
        {"the second's sum wrong, a whole third after it", std::string("\0\1\1", 3), 1, false, false},
        {"the first cut before its end", std::string("\0", 1), 0, true, true},
        {"the first's sum wrong, a whole second after it", std::string("\0\0", 2), 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyFixture f;
        f.Create();
        std::string log = "KIJRNL02";
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            AppendCommit(log, {{1, 0, c.flags.substr(i, 1)}}, i != c.whole || !c.cut);
            if (i == c.whole && !c.cut)
                log.back() = static_cast<char>(log.back() ^ 0x55);
        }
        KelmarTest::WriteFile(f.File("IndexJournal"), log);
        EXPECT_EQ(c.validAfter, KelmarIdxStream::ValidIndex(f.Base()));
        EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
        EXPECT_EQ(c.validAfter ? '\x01' : '\x00', f.Header()[0]);
    }
}

// The last complete commit of a log is applied only where the files hold the bytes it
// checks (those it wrote past their old sizes before its end, synced beside the log):
// else the log is applied up to the commit before. The checks of a commit before the
// last are not read again (later commits may change those bytes). Each commit sets
// the header's flag, as above; the checks name the Sections file.
TEST(IndexJournal, ALogsLastCommitIsAppliedOnlyWhereTheFilesHoldTheBytesItChecks)
{
    enum Check
    {
        none,
        holds,
        wrongSum,
        pastTheEnd
    };
    struct Case
    {
        const char* name;
        std::string flags;
        std::vector<Check> checks; // one for each commit
        bool validAfter;
        char flag;
    };
    const Case cases[] = {
        {"the last one's check holds", std::string("\0\1", 2), {none, holds}, true, '\x01'},
        {"the last one's check holds, it sets 0", std::string("\1\0", 2), {none, holds}, false, '\x00'},
        {"the last one's sum differs", std::string("\0\1", 2), {none, wrongSum}, false, '\x00'},
        {"the last one checks past the file's end",
         std::string("\0\1", 2),
         {none, pastTheEnd},
         false,
         '\x00'},
        {"a check before the last one differs", std::string("\0\1", 2), {wrongSum, none}, true, '\x01'},
        {"the only commit's sum differs", std::string("\0", 1), {wrongSum}, true, '\x01'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyFixture f;
        f.Create();
        const std::string sections = KelmarTest::ReadFile(f.File("Sections"));
        ASSERT_GT(sections.size(), 4u);
        const auto length = static_cast<long long>(sections.size());
        std::string log = "KIJRNL02";
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            std::vector<TailCheck> checks;
            if (c.checks[i] == holds)
                checks.emplace_back(2, 2, length - 2, Crc(std::string_view(sections).substr(2)));
            else if (c.checks[i] == wrongSum)
                checks.emplace_back(2, 2, length - 2, Crc(std::string_view(sections).substr(2)) ^ 1);
            else if (c.checks[i] == pastTheEnd)
                checks.emplace_back(2, length - 2, 4, Crc(std::string_view(sections).substr(length - 2)));
            AppendCommit(log, {{1, 0, c.flags.substr(i, 1)}}, true, checks);
        }
        KelmarTest::WriteFile(f.File("IndexJournal"), log);
        const CommitSteps recorded;
        EXPECT_EQ(c.validAfter, KelmarIdxStream::ValidIndex(f.Base()));
        EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
        EXPECT_EQ(c.flag, f.Header()[0]);
        EXPECT_EQ(sections, KelmarTest::ReadFile(f.File("Sections")));
        // Applied, the bytes the last commit checks are synced before the log goes,
        // though no record of it names their file: they may have lain in the
        // system's cache alone.
        const auto steps = recorded.Taken();
        const auto deleted = std::find(steps.begin(), steps.end(),
                                       std::pair{CommitSteps::Step::JournalDeleted, std::string()});
        ASSERT_NE(steps.end(), deleted);
        EXPECT_EQ(c.checks.back() == holds,
                  std::find(steps.begin(), deleted,
                            std::pair{CommitSteps::Step::Synced, std::string("Sections")}) != deleted);
    }
}

// ---- crash safety ---------------------------------------------------------------------

// 200 occurrences in 20 new documents: ten terms in each, five of them known with
// page chains already, touching all twelve files.
void BigChange(const IndexContent& content)
{
    for (int n = 21; n <= 40; ++n)
        content.AddDocument(n);
    for (const char16_t* term :
         {u"Abtei", u"Burg", u"Chor", u"Dom", u"Erker", u"Fries", u"Gruft", u"Hof", u"Joch", u"Kreuz"})
        content.AddTerm(term, Range(21, 40));
}

void Copy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// Runs `change`, which sets a tear of its commit (SetCommitTearForTests), in a child
// process, as a crash leaves it; `completed` tells whether the change ran to its end
// untorn (the tear came after its last write). A child that ends otherwise fails the
// test.
void TearInChild(const std::function<void()>& change, bool& completed)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 2;
        try {
            change();
            status = 1; // never torn
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LE(WEXITSTATUS(status), 1);
    completed = WEXITSTATUS(status) == 1;
}

// A file of `size` bytes, the letters a to z over and over; answers its bytes.
std::string WriteLetters(const std::filesystem::path& path, std::size_t size)
{
    std::string letters(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        letters[i] = static_cast<char>('a' + i % 26);
    KelmarTest::WriteFile(path, letters);
    return letters;
}

// The capture's file: the one at `path`, opened for reading and writing.
void AttachExisting(KelmarIdxStream::JournalCore& core, const std::filesystem::path& path)
{
    core.Attach(Streams::FileBinaryReadWriteStream::Create(
        Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0, true));
}

// Writes while capturing, at random over a file and past its end, against a plain
// copy of the bytes: reads, at any time, see them over the file's bytes (zeros where
// nothing was ever written), the runs never touch one another, and the file stays
// untouched; reads of every length at random places between the writes see the
// same, short ones (a record's fields) and long ones, inside the file, across its
// end and past it. A capture whose tail goes to the file once it grew by 100 bytes
// keeps no run past the old size, puts the tail's bytes in the file, and cuts it
// back to what it was.
TEST(IndexJournal, CapturedWritesReadBackOverTheFileInRunsThatNeverTouch)
{
    for (const bool directTail : {false, true}) {
        SCOPED_TRACE(directTail ? "tail to the file" : "all in memory");
        const DirectBytes way(false);
        if (directTail)
            KelmarIdxStream::Private::SetCommitDirectBytesForTests(100);
        KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture"};
        const std::filesystem::path path = folder.Path("file");
        const std::string original = WriteLetters(path, 3000);
        KelmarIdxStream::JournalCore core;
        AttachExisting(core, path);
        core.BeginCapture(directTail);
        std::string model = original;
        Draws next{7};
        const auto readBack = [&](std::size_t from, std::size_t count) {
            std::string read(count, '?');
            core.SeekByte64(static_cast<long long>(from), Streams::dirBegin);
            EXPECT_EQ(static_cast<int>(count), core.ReadBytes(read.data(), static_cast<int>(count)));
            EXPECT_EQ(model.substr(from, count), read);
        };
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(step);
            // Short writes, long ones that swallow several runs, and some end to end.
            const auto at = static_cast<std::size_t>(next(3300));
            const auto count = static_cast<std::size_t>(step % 50 == 0 ? 1 + next(200) : 1 + next(24));
            const std::string bytes(count, static_cast<char>('A' + step % 26));
            core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
            ASSERT_EQ(static_cast<int>(count), core.WriteBytes(bytes.data(), static_cast<int>(count)));
            if (model.size() < at + count)
                model.resize(at + count, '\0');
            model.replace(at, count, bytes);
            long long previousEnd = -1;
            for (const auto& [offset, run] : core.Captured()) {
                ASSERT_GT(offset, previousEnd);
                previousEnd = offset + static_cast<long long>(run.size());
            }
            if (directTail && model.size() >= 3100) {
                ASSERT_LE(previousEnd, 3000);
            }
            ASSERT_EQ(static_cast<long long>(model.size()), core.SeekByte64(0, Streams::dirEnd));
            const auto readAt = static_cast<std::size_t>(next(static_cast<std::uint32_t>(model.size())));
            const auto length = static_cast<int>(step % 3 == 0 ? 1 + next(8) : 1 + next(1200));
            const std::size_t expected = std::min(model.size() - readAt, static_cast<std::size_t>(length));
            std::string piece(static_cast<std::size_t>(length), '?');
            core.SeekByte64(static_cast<long long>(readAt), Streams::dirBegin);
            ASSERT_EQ(static_cast<int>(expected), core.SoftReadBytes(piece.data(), length));
            ASSERT_EQ(model.substr(readAt, expected), piece.substr(0, expected))
                << length << " bytes at " << readAt;
            if (step % 37 == 0) {
                const auto from = static_cast<std::size_t>(next(static_cast<std::uint32_t>(model.size())));
                readBack(from, 1 + next(static_cast<std::uint32_t>(model.size() - from)));
            }
        }
        readBack(0, model.size());
        const long long inFile = core.WriteTail();
        readBack(0, model.size());
        EXPECT_EQ(directTail, core.WroteTail());
        if (directTail) {
            EXPECT_GT(inFile, 3000);
            EXPECT_EQ(model.substr(0, static_cast<std::size_t>(inFile)).substr(3000),
                      KelmarTest::ReadFile(path).substr(3000));
        }
        core.CutBack();
        core.EndCapture();
        EXPECT_EQ(original, KelmarTest::ReadFile(path));
    }
}

// Checks that the capture's runs, in ascending order and apart, hold the model's
// bytes, and that the capture reads back as the model; gives the runs' places and sizes.
std::vector<std::pair<long long, std::size_t>> ExpectRunsAndReadsOf(KelmarIdxStream::JournalCore& core,
                                                                    const std::string& model)
{
    std::vector<std::pair<long long, std::size_t>> runs;
    long long previousEnd = -1;
    for (const auto& [offset, run] : core.Captured()) {
        EXPECT_GT(offset, previousEnd);
        EXPECT_EQ(model.substr(static_cast<std::size_t>(offset), run.size()), run) << "run at " << offset;
        previousEnd = offset + static_cast<long long>(run.size());
        runs.emplace_back(offset, run.size());
    }
    std::string read(model.size(), '?');
    core.SeekByte64(0, Streams::dirBegin);
    EXPECT_EQ(static_cast<int>(read.size()), core.ReadBytes(read.data(), static_cast<int>(read.size())));
    EXPECT_EQ(model, read);
    return runs;
}

// Captures one after the other on one file, each with large writes (appended end to
// end, over runs, bridging two), whose runs take the room earlier captures' runs had:
// each capture's runs hold its own bytes over the file's, never an earlier capture's,
// and read back as written.
TEST(IndexJournal, LaterCapturesInTheRoomOfEarlierRunsHoldOnlyTheirOwnBytes)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-room"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original(300000, 'o');
    KelmarTest::WriteFile(path, original);
    KelmarIdxStream::JournalCore core;
    AttachExisting(core, path);
    Draws next{11};
    for (int capture = 0; capture < 6; ++capture) {
        SCOPED_TRACE(capture);
        core.BeginCapture();
        std::string model = original;
        const auto write = [&](std::size_t at, std::size_t count, char fill) {
            const std::string bytes(count, fill);
            core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
            ASSERT_EQ(static_cast<int>(count), core.WriteBytes(bytes.data(), static_cast<int>(count)));
            if (model.size() < at + count)
                model.resize(at + count, '\0');
            model.replace(at, count, bytes);
        };
        // A byte at the start, runs of records end to end after a gap, then the
        // stretch between them, as a list writes its flag, its records and its header.
        write(0, 1, 'f');
        std::size_t at = 25 + next(100);
        for (int run = 0; run < 8; ++run) {
            const std::size_t count = 17000 + next(40000);
            write(at, count, static_cast<char>('A' + (capture * 8 + run) % 26));
            at += count + (run % 3 == 0 ? 5000 + next(3000) : 0);
        }
        write(1, 24, 'h');
        for (int step = 0; step < 12; ++step)
            write(next(static_cast<std::uint32_t>(model.size())), 1 + next(70000),
                  static_cast<char>('a' + (capture + step) % 26));
        ExpectRunsAndReadsOf(core, model);
        core.EndCapture();
        EXPECT_EQ(original, KelmarTest::ReadFile(path));
    }
}

// Runs that grow in turn, each at its end, so that one of them always lies behind the
// other, with writes that bridge two of them and one that lies over a run from before
// its start: in two captures one after the other, every run holds the bytes written
// over the file's, and reads back as written.
TEST(IndexJournal, RunsThatGrowInTurnHoldTheirBytes)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-turns"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original = WriteLetters(path, 200000);
    KelmarIdxStream::JournalCore core;
    AttachExisting(core, path);
    struct Write
    {
        std::size_t at;
        std::size_t count;
    };
    // Two runs at 1000 and 100000 grow by 3000 bytes in turn past 64 KB; then one
    // write bridges the second and a third, one lies over the first from before it,
    // and one appends past the file's end.
    std::vector<Write> writes;
    for (std::size_t i = 0; i < 24; ++i)
        writes.push_back({(i % 2 == 0 ? 1000 : 100000) + (i / 2) * 3000, 3000});
    writes.push_back({190000, 5000});
    writes.push_back({130000, 61000});
    writes.push_back({900, 30000});
    writes.push_back({199000, 9000});
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        core.BeginCapture();
        std::string model = original;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const auto [at, count] = writes[i];
            const std::string bytes(count, static_cast<char>('A' + (i + capture) % 26));
            core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
            ASSERT_EQ(static_cast<int>(count), core.WriteBytes(bytes.data(), static_cast<int>(count)));
            if (model.size() < at + count)
                model.resize(at + count, '\0');
            model.replace(at, count, bytes);
        }
        const std::vector<std::pair<long long, std::size_t>> expected = {
            {900, 36100}, {100000, 95000}, {199000, 9000}};
        EXPECT_EQ(expected, ExpectRunsAndReadsOf(core, model));
        core.EndCapture();
    }
    EXPECT_EQ(original, KelmarTest::ReadFile(path));
}

// A list hands a run over in stretches, the file's bytes between them by their place:
// a write that goes on where the last one ended grows that run, also where it reaches
// into the next run, which it swallows; the kept bytes read back as the file's. A
// second capture starts knowing no run.
TEST(IndexJournal, WritesEndToEndAndKeptFileBytesGrowTheLastRun)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-stretches"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original = WriteLetters(path, 10000);
    KelmarIdxStream::JournalCore core;
    AttachExisting(core, path);
    struct Step
    {
        std::size_t at;
        std::size_t count;
        bool kept;
    };
    // 300 and 100 apart; 110 grows the run at 100 into the one at 300; then end to end
    // with the file's bytes; then a run of its own, kept bytes after it.
    const std::vector<Step> steps = {{300, 10, false},  {100, 10, false}, {110, 195, false},
                                     {305, 15, false},  {320, 30, true},  {350, 5, false},
                                     {5000, 10, false}, {5010, 20, true}, {5030, 1, false}};
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        core.BeginCapture();
        std::string model = original;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto [at, count, kept] = steps[i];
            if (kept) {
                core.KeepFileBytes(static_cast<long long>(at), static_cast<long long>(count));
            } else {
                const std::string bytes(count, static_cast<char>('a' + (i + capture) % 26));
                core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
                ASSERT_EQ(static_cast<int>(count), core.WriteBytes(bytes.data(), static_cast<int>(count)));
                model.replace(at, count, bytes);
            }
            EXPECT_EQ(static_cast<long long>(at + count), core.PosByte64());
        }
        const std::vector<std::pair<long long, std::size_t>> expected = {{100, 255}, {5000, 31}};
        EXPECT_EQ(expected, ExpectRunsAndReadsOf(core, model));
        core.EndCapture();
    }
    EXPECT_EQ(original, KelmarTest::ReadFile(path));
}

// Kept bytes and the write after them handed over in one call capture as the two
// calls one after the other: going on from the last run, where the write meets the
// next run, with no run before them, where the write reaches past the file's old end,
// and where the kept bytes are more than the last run has room for.
TEST(IndexJournal, KeptFileBytesThenAWriteCaptureAsTheTwoCalls)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-kept-then"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original = WriteLetters(path, 5000);
    struct Step
    {
        std::size_t at;
        std::size_t count;
        std::size_t then; // the bytes written past the kept ones; 0 for a plain write
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<long long, std::size_t>> runs;
    };
    const std::vector<Case> cases = {
        {"after the last run", {{100, 10, 0}, {110, 40, 8}, {158, 100, 16}}, {{100, 174}}},
        {"meets the next run", {{300, 10, 0}, {100, 10, 0}, {110, 182, 8}}, {{100, 210}}},
        {"no run before", {{200, 40, 8}}, {{200, 48}}},
        {"past the old end", {{4900, 10, 0}, {4910, 85, 10}}, {{4900, 105}}},
        {"more than the room", {{100, 10, 0}, {110, 2000, 8}, {2118, 30, 8}}, {{100, 2056}}},
    };
    for (const bool inOne : {false, true}) {
        KelmarIdxStream::JournalCore core;
        AttachExisting(core, path);
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + (inOne ? ", in one call" : ", in two"));
            core.BeginCapture();
            std::string model = original;
            for (std::size_t i = 0; i < each.steps.size(); ++i) {
                const auto [at, count, then] = each.steps[i];
                const std::size_t written = then > 0 ? then : count;
                const std::size_t writtenAt = then > 0 ? at + count : at;
                const std::string bytes(written, static_cast<char>('A' + i));
                if (model.size() < writtenAt + written)
                    model.resize(writtenAt + written, '\0');
                model.replace(writtenAt, written, bytes);
                if (then == 0) {
                    core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
                    ASSERT_EQ(static_cast<int>(count),
                              core.WriteBytes(bytes.data(), static_cast<int>(count)));
                } else if (inOne) {
                    core.KeepFileBytesThenWrite(static_cast<long long>(at), static_cast<long long>(count),
                                                bytes.data(), static_cast<int>(then));
                } else {
                    core.KeepFileBytes(static_cast<long long>(at), static_cast<long long>(count));
                    ASSERT_EQ(static_cast<int>(then), core.WriteBytes(bytes.data(), static_cast<int>(then)));
                }
                EXPECT_EQ(static_cast<long long>(writtenAt + written), core.PosByte64());
            }
            EXPECT_EQ(each.runs, ExpectRunsAndReadsOf(core, model));
            core.EndCapture();
        }
    }
    EXPECT_EQ(original, KelmarTest::ReadFile(path));
}

// A list lays its runs out in the room the capture lends (asked for twice, a read
// between) and hands them over from there: a run that grows the last one, one of its
// own, and runs that reach into or meet another, which are merged as any write is; a
// run laid out past what the capture's first block holds (the half laid out first
// moves with it to the next block), and a write that grows a run of the full block.
// The runs and the reads are those of the same bytes written.
TEST(IndexJournal, WritesFromLentRoomCaptureAsWritesOfTheSameBytes)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-room-lent"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original = WriteLetters(path, 120000);
    KelmarIdxStream::JournalCore core;
    AttachExisting(core, path);
    enum How
    {
        kWrite,
        kLent,
        kKept
    };
    struct Step
    {
        std::size_t at;
        std::size_t count;
        How how;
    };
    // 100 a run of its own; 110 grows it into the run at 300; 310 and 380 grow the last
    // run, the second after kept bytes; 5000 a run of its own, met by 4990's end.
    const std::vector<Step> steps = {{300, 10, kWrite},     {100, 10, kLent},  {110, 195, kLent},
                                     {310, 40, kLent},      {350, 30, kKept},  {380, 5, kLent},
                                     {5000, 10, kLent},     {4990, 10, kLent}, {7000, 1, kWrite},
                                     {20000, 90000, kLent}, {385, 5, kWrite}};
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        EXPECT_EQ(nullptr, core.Room(0, 10));
        core.BeginCapture();
        std::string model = original;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto [at, count, how] = steps[i];
            const auto position = static_cast<long long>(at);
            const std::string bytes(count, static_cast<char>('a' + (i + capture) % 26));
            if (how == kKept) {
                core.KeepFileBytes(position, static_cast<long long>(count));
                continue;
            }
            model.replace(at, count, bytes);
            if (how == kWrite) {
                core.SeekByte64(position, Streams::dirBegin);
                ASSERT_EQ(static_cast<int>(count), core.WriteBytes(bytes.data(), static_cast<int>(count)));
                continue;
            }
            const std::size_t half = count / 2;
            char* room = core.Room(position, half);
            ASSERT_NE(nullptr, room);
            std::memcpy(room, bytes.data(), half);
            char read[4];
            core.SeekByte64(0, Streams::dirBegin);
            ASSERT_EQ(4, core.ReadBytes(read, 4));
            room = core.Room(position, count);
            ASSERT_NE(nullptr, room);
            std::memcpy(room + half, bytes.data() + half, count - half);
            core.WriteFromRoom(position, count);
            EXPECT_EQ(position + static_cast<long long>(count), core.PosByte64());
        }
        const std::vector<std::pair<long long, std::size_t>> expected = {
            {100, 290}, {4990, 20}, {7000, 1}, {20000, 90000}};
        EXPECT_EQ(expected, ExpectRunsAndReadsOf(core, model));
        core.EndCapture();
    }
    EXPECT_EQ(original, KelmarTest::ReadFile(path));
}

// Writes past the last run written, in ascending order as a list's links come, with a
// run after them: one that ends a byte short of that run stays apart from it, one that
// ends where it begins or in it joins it, written or laid out in lent room alike; and
// after a run in between, the one after it is the one a write meets.
TEST(IndexJournal, WritesPastTheLastRunMeetTheRunAfterItOrStayApart)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-capture-past-last"};
    const std::filesystem::path path = folder.Path("file");
    const std::string original = WriteLetters(path, 5000);
    KelmarIdxStream::JournalCore core;
    AttachExisting(core, path);
    struct Write
    {
        std::size_t at;
        std::size_t count;
    };
    struct Case
    {
        const char* name;
        std::vector<Write> writes;
        std::vector<std::pair<long long, std::size_t>> runs;
    };
    // 1000 first, then 100 before it: the writes after 100 go on past the last run.
    const std::vector<Case> cases = {
        {"a byte short", {{1000, 10}, {100, 10}, {200, 799}}, {{100, 10}, {200, 799}, {1000, 10}}},
        {"ends where it begins", {{1000, 10}, {100, 10}, {200, 800}}, {{100, 10}, {200, 810}}},
        {"ends in it", {{1000, 10}, {100, 10}, {200, 805}}, {{100, 10}, {200, 810}}},
        {"grows into it", {{1000, 10}, {100, 10}, {110, 890}}, {{100, 910}}},
        {"a run between", {{1000, 10}, {100, 10}, {500, 10}, {600, 400}}, {{100, 10}, {500, 10}, {600, 410}}},
        {"after the last",
         {{1000, 10}, {100, 10}, {2000, 10}, {1500, 500}},
         {{100, 10}, {1000, 10}, {1500, 510}}},
    };
    for (const bool lent : {false, true}) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(each.name) + (lent ? ", lent" : ", written"));
            core.BeginCapture();
            std::string model = original;
            for (std::size_t i = 0; i < each.writes.size(); ++i) {
                const auto [at, count] = each.writes[i];
                const auto position = static_cast<long long>(at);
                const std::string bytes(count, static_cast<char>('A' + i));
                model.replace(at, count, bytes);
                if (lent && i > 0) {
                    char* room = core.Room(position, count);
                    ASSERT_NE(nullptr, room);
                    std::memcpy(room, bytes.data(), count);
                    core.WriteFromRoom(position, count);
                } else {
                    core.SeekByte64(position, Streams::dirBegin);
                    ASSERT_EQ(static_cast<int>(count),
                              core.WriteBytes(bytes.data(), static_cast<int>(count)));
                }
            }
            EXPECT_EQ(each.runs, ExpectRunsAndReadsOf(core, model));
            core.EndCapture();
        }
    }
    EXPECT_EQ(original, KelmarTest::ReadFile(path));
}

// A commit or pulse whose physical write of any number fails, as on a full disk:
// before its commit in the log is complete the files and the log are byte for byte
// as before (files that took bytes past their old ends cut back, the log cut back to
// the commit before, or gone where the change began it) and a commit's lists with
// them; after it, the next open finishes the change. Either way the family takes its
// next commit. Tails written during the change, and journal records and writes cut
// into parts, fail alike, in a log of its own or after the commit before.
TEST(IndexTransactions, ACommitOrPulseFailingAtAnyWriteLeavesTheStateBeforeOrAfterIt)
{
    struct Way
    {
        const char* name;
        bool pulse;
        bool direct;
        std::size_t partBytes;
        std::size_t inPlaceBytes = 0;
        bool checkpointEach = false;
    };
    const Way ways[] = {
        {"commit, bytes past the old ends journaled", false, false, 0},
        {"commit, bytes past the old ends first", false, true, 0},
        {"pulse, bytes past the old ends first", true, true, 0},
        {"commit in parts of 100 bytes", false, false, 100},
        {"pulse in parts of 100 bytes, bytes past the old ends first", true, true, 100},
        {"commit, stretches of 64 bytes and more written where they lie", false, false, 0, 64},
        {"commit in parts of 100 bytes written where they lie", false, false, 100, 64},
        {"commit in a log of its own, bytes past the old ends journaled", false, false, 0, 0, true},
        {"pulse in a log of its own, bytes past the old ends first", true, true, 0, 0, true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const CheckpointEach each(way.checkpointEach);
        const DirectBytes direct(way.direct);
        const PartBytes parts(way.partBytes);
        const InPlaceBytes inPlace(way.inPlaceBytes);
        const auto change = [&](TransactionFixture& f) {
            const TransactionPtr t = Begin(f.index);
            BigChange(f.content);
            way.pulse ? t->Pulse() : t->Commit();
        };
        std::string after;
        int writes = 0;
        {
            TransactionFixture f;
            f.Fill();
            const int first = KelmarIdxStream::Private::GetCommitWriteCount();
            change(f);
            writes = KelmarIdxStream::Private::GetCommitWriteCount() - first;
            after = f.content.Digest();
        }
        ASSERT_GT(writes, 12);
        int failedBefore = 0, failedAfter = 0;
        const int stride = std::max(1, writes / 24);
        for (int k = 1; k <= writes; k += stride) {
            SCOPED_TRACE(k);
            TransactionFixture f;
            f.Fill();
            const std::string before = f.content.Digest();
            const auto files = f.Files();
            const auto log = [&] {
                return f.JournalExists() ? KelmarTest::ReadFile(f.File("IndexJournal")) : std::string();
            };
            const std::string logBefore = log();
            KelmarIdxStream::Private::SetCommitFailForTests(KelmarIdxStream::Private::GetCommitWriteCount() +
                                                            k);
            bool failed = false;
            try {
                change(f);
            } catch (...) {
                failed = true;
            }
            KelmarIdxStream::Private::SetCommitFailForTests(0);
            if (!failed)
                continue; // the levels drawn this time took fewer writes
            std::string journal;
            if (log() == logBefore) {
                ++failedBefore;
                EXPECT_TRUE(files == f.Files());
                if (!way.pulse) {
                    EXPECT_EQ(before, f.content.Digest());
                }
            } else {
                ++failedAfter;
                journal = log();
            }
            f.Reopen();
            const std::string state = f.content.Digest();
            EXPECT_TRUE(state == before || state == after) << state;
            EXPECT_FALSE(f.JournalExists());
            if (!journal.empty()) {
                // Back once its commit is finished, as a crash leaves a journal whose
                // deletion had not reached the disk: applied again, it changes nothing.
                const auto finished = f.Files();
                KelmarTest::WriteFile(f.File("IndexJournal"), journal);
                f.Reopen();
                EXPECT_EQ(state, f.content.Digest());
                EXPECT_FALSE(f.JournalExists());
                EXPECT_TRUE(finished == f.Files());
            }
            {
                const TransactionPtr t = Begin(f.index);
                f.content.AddDocument(50);
                f.content.AddTerm(u"Zinne", {50});
                t->Commit();
            }
            f.Reopen();
            EXPECT_FALSE(f.content.Find(u"Zinne").IsNull());
            EXPECT_NO_THROW(f.Impl().GetDescriptors().CheckInvariants("Descriptors"));
        }
        EXPECT_GT(failedBefore, 0);
        EXPECT_GT(failedAfter, 0);
    }
}

TEST(IndexTransactions, ACommitOrPulseTornAtAnyWriteLeavesTheStateBeforeOrAfterIt)
{
    // The last way writes the journal's stretches of 64 bytes and more where they lie.
    for (const auto& [pulse, direct, inPlaceBytes] :
         {std::tuple{false, false, 0}, std::tuple{true, false, 0}, std::tuple{false, true, 0},
          std::tuple{true, true, 0}, std::tuple{false, false, 64}}) {
        SCOPED_TRACE(pulse ? "pulse" : "commit");
        SCOPED_TRACE(direct ? "bytes past the old ends first" : "bytes past the old ends journaled");
        SCOPED_TRACE(inPlaceBytes);
        const DirectBytes way(direct);
        const InPlaceBytes inPlace(static_cast<std::size_t>(inPlaceBytes));
        FamilyFixture f;
        IndexContent content{f.index.Get()};
        f.Open(KelmarDoc::liomCreate);
        CommitTwentyDocuments(f.index, content);
        const std::string before = content.Digest();
        f.index->Close();
        KelmarTest::TemporaryFolder originalFolder{"kelmaridxstream-original"};
        const std::filesystem::path original = originalFolder.Root();
        Copy(f.folder.Root(), original);
        KelmarTest::TemporaryFolder tornFolder{"kelmaridxstream-torn"};

        // The change once whole, counting its writes.
        f.Open(KelmarDoc::liomOpen);
        const int first = KelmarIdxStream::Private::GetCommitWriteCount();
        {
            const TransactionPtr t = Begin(f.index);
            BigChange(content);
            pulse ? t->Pulse() : t->Commit();
        }
        const int writes = KelmarIdxStream::Private::GetCommitWriteCount() - first;
        const std::string after = content.Digest();
        f.index->Close();
        ASSERT_NE(before, after);
        ASSERT_GT(writes, 12);

        // Node levels are drawn at random, so a run's write count varies a little:
        // tearing goes on until a child's change completes untorn.
        int seenBefore = 0, seenAfter = 0;
        bool completed = false;
        for (int k = 1; !completed && k <= 4 * writes; ++k) {
            SCOPED_TRACE(k);
            const std::filesystem::path copy = tornFolder.Path("family");
            std::filesystem::remove_all(copy);
            Copy(original, copy);
            const String base = Wide((copy / "Archive").string());
            const bool pulsed = pulse; // clang 14 captures no structured binding
            ASSERT_NO_FATAL_FAILURE(TearInChild(
                [&] {
                    const IndexPtr index = KelmarIdxStream::Index::Create(true);
                    index->OpenFile(base, KelmarDoc::liomOpen, f.definitions, String(kIndexID),
                                    String(u"Main"));
                    KelmarIdxStream::Private::SetCommitTearForTests(
                        KelmarIdxStream::Private::GetCommitWriteCount() + k);
                    const TransactionPtr t = Begin(index);
                    BigChange(IndexContent{index.Get()});
                    pulsed ? t->Pulse() : t->Commit();
                },
                completed));

            const IndexPtr index = KelmarIdxStream::Index::Create(true);
            ASSERT_NO_THROW(
                index->OpenFile(base, KelmarDoc::liomOpen, f.definitions, String(kIndexID), String(u"Main")));
            const IndexContent reopened{index.Get()};
            const std::string state = reopened.Digest();
            // Whatever a torn change left past the files' ends, the next commit
            // goes on from what the lists name.
            {
                const TransactionPtr t = Begin(index);
                reopened.AddDocument(50);
                reopened.AddTerm(u"Zinne", {50});
                t->Commit();
            }
            index->Close();
            ASSERT_NO_THROW(
                index->OpenFile(base, KelmarDoc::liomOpen, f.definitions, String(kIndexID), String(u"Main")));
            EXPECT_FALSE(IndexContent{index.Get()}.Find(u"Zinne").IsNull());
            index->Close();
            EXPECT_TRUE(state == before || state == after) << state;
            seenBefore += state == before;
            seenAfter += state == after;
            EXPECT_FALSE(std::filesystem::exists(copy / "Archive.IndexJournal"));
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(seenBefore, 0);
        EXPECT_GT(seenAfter, 0);
    }
}

// Commits in the log whose writes to the files never reached the disk, as a crash of
// the system leaves them: the files' bytes from the checkpoint before them, with what
// the commits wrote past those files' sizes (synced before each commit's end). The
// next open applies them all, in their order, and then the family takes commits as
// before.
TEST(IndexTransactions, CommitsInTheLogWhoseWritesToTheFilesWereLostAreAppliedAtTheNextOpen)
{
    FamilyFixture f;
    IndexContent content{f.index.Get()};
    f.Open(KelmarDoc::liomCreate);
    CommitTwentyDocuments(f.index, content);
    f.index->Close();
    const auto checkpointed = f.Files();
    ASSERT_EQ(0u, checkpointed.count("Archive.IndexJournal"));
    const std::filesystem::path digestFile = f.folder.Path("digest");

    // Three commits, the later ones changing what the earlier ones wrote, and the
    // process ends without closing the family.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            const IndexPtr index = KelmarIdxStream::Index::Create(true);
            index->OpenFile(f.Base(), KelmarDoc::liomOpen, f.definitions, String(kIndexID), String(u"Main"));
            const IndexContent changed{index.Get()};
            for (int round = 0; round < 3; ++round) {
                const TransactionPtr t = Begin(index);
                if (round == 1)
                    BigChange(changed);
                for (int n = 41 + 5 * round; n < 46 + 5 * round; ++n)
                    changed.AddDocument(n);
                changed.AddTerm(u"Abtei", Range(41 + 5 * round, 45 + 5 * round));
                changed.AddTerm(round == 2 ? u"Burg" : u"Zinne", Range(41, 45 + 5 * round));
                t->Commit();
            }
            KelmarTest::WriteFile(digestFile, changed.Digest());
            ::_exit(0); // the family open still
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = -1;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    const std::string committed = KelmarTest::ReadFile(digestFile);
    std::filesystem::remove(digestFile);
    ASSERT_TRUE(std::filesystem::exists(f.File("IndexJournal")));

    for (const auto& [name, before] : checkpointed) {
        const std::filesystem::path path = f.folder.Path(name);
        const std::string now = KelmarTest::ReadFile(path);
        KelmarTest::WriteFile(path, now.size() > before.size() ? before + now.substr(before.size()) : before);
    }
    {
        // The files alone, a copy of them without the log, lost the commits.
        KelmarTest::TemporaryFolder alone{"kelmaridxstream-alone"};
        Copy(f.folder.Root(), alone.Root());
        std::filesystem::remove(alone.Path("Archive.IndexJournal"));
        const IndexPtr index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(alone.Path("Archive").string()), KelmarDoc::liomOpen, f.definitions,
                        String(kIndexID), String(u"Main"));
        EXPECT_NE(committed, IndexContent{index.Get()}.Digest());
        index->Close();
    }

    f.Open(KelmarDoc::liomOpen);
    EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
    EXPECT_EQ(committed, content.Digest());
    EXPECT_NO_THROW(f.Impl().GetDescriptors().CheckInvariants("Descriptors"));
    {
        const TransactionPtr t = Begin(f.index);
        content.AddDocument(90);
        content.AddTerm(u"Joch", {90});
        t->Commit();
    }
    f.index->Close();
    f.Open(KelmarDoc::liomOpen);
    EXPECT_FALSE(content.Find(u"Joch").IsNull());
}

// The last commit in the log ended while what it wrote past the files' old sizes was
// being synced, and wrote nothing else to them before: a crash of the system then
// leaves the files as the commit before left them, with or without those bytes (the
// log is whole). The next open applies that commit where the files hold them all,
// and else only the commits before it.
TEST(IndexTransactions, TheLastCommitInTheLogIsAppliedOnlyWhereTheFilesHoldWhatItWrotePastTheirEnds)
{
    // How many of the files that the second commit grew lose those bytes.
    enum Lost
    {
        none,
        one,
        all
    };
    const std::pair<const char*, Lost> cases[] = {{"every file's bytes past its old end kept", none},
                                                  {"one file's bytes past its old end lost", one},
                                                  {"all of them lost", all}};
    const DirectBytes direct(true);
    for (const auto& [name, lost] : cases) {
        SCOPED_TRACE(name);
        FamilyFixture f;
        IndexContent content{f.index.Get()};
        f.Open(KelmarDoc::liomCreate);
        f.index->Close();
        const std::filesystem::path side = f.folder.Path("side");
        const std::filesystem::path digests[] = {f.folder.Path("digest1"), f.folder.Path("digest2")};

        // Two commits, each growing the files; the files as the first one left them are
        // copied aside, and the process ends without closing the family.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                const IndexPtr index = KelmarIdxStream::Index::Create(true);
                index->OpenFile(f.Base(), KelmarDoc::liomOpen, f.definitions, String(kIndexID),
                                String(u"Main"));
                const IndexContent changed{index.Get()};
                for (int round = 0; round < 2; ++round) {
                    const TransactionPtr t = Begin(index);
                    for (int n = 1 + 20 * round; n <= 20 + 20 * round; ++n)
                        changed.AddDocument(n);
                    for (const char16_t* term : {u"Abtei", u"Burg", u"Chor"})
                        changed.AddTerm(term, Range(1 + 20 * round, 20 + 20 * round));
                    t->Commit();
                    if (round == 0) {
                        Copy(f.folder.Root(), side);
                        std::filesystem::remove(side / "Archive.IndexJournal");
                    }
                    KelmarTest::WriteFile(digests[round], changed.Digest());
                }
                ::_exit(0);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = -1;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(0, WEXITSTATUS(status));
        const std::string first = KelmarTest::ReadFile(digests[0]);
        const std::string second = KelmarTest::ReadFile(digests[1]);
        for (const std::filesystem::path& digest : digests)
            std::filesystem::remove(digest);
        ASSERT_NE(first, second);
        ASSERT_TRUE(std::filesystem::exists(f.File("IndexJournal")));

        // The files as the first commit left them, with the second one's bytes past
        // their ends as the case keeps them.
        int grown = 0;
        for (const auto& entry : std::filesystem::directory_iterator(side)) {
            const std::string file = entry.path().filename().string();
            const std::string before = KelmarTest::ReadFile(entry.path());
            const std::string now = KelmarTest::ReadFile(f.folder.Path(file));
            const bool past = now.size() > before.size() && file != "Archive.IndexInfo";
            grown += past ? 1 : 0;
            const bool keep = past && (lost == none || (lost == one && grown > 1));
            KelmarTest::WriteFile(f.folder.Path(file), keep ? before + now.substr(before.size()) : before);
        }
        ASSERT_GT(grown, 1);
        std::filesystem::remove_all(side);

        f.Open(KelmarDoc::liomOpen);
        EXPECT_FALSE(std::filesystem::exists(f.File("IndexJournal")));
        EXPECT_EQ(lost == none ? second : first, content.Digest());
        EXPECT_NO_THROW(f.Impl().GetDescriptors().CheckInvariants("Descriptors"));
        {
            const TransactionPtr t = Begin(f.index);
            content.AddDocument(90);
            content.AddTerm(u"Joch", {90});
            t->Commit();
        }
        f.index->Close();
        f.Open(KelmarDoc::liomOpen);
        EXPECT_FALSE(content.Find(u"Joch").IsNull());
    }
}

// The steps of BigChange, committed or pulsed.
std::vector<std::pair<CommitSteps::Step, std::string>> StepsOfBigChange(TransactionFixture& f, bool pulse)
{
    const CommitSteps recorded;
    const TransactionPtr t = Begin(f.index);
    BigChange(f.content);
    pulse ? t->Pulse() : t->Commit();
    return recorded.Taken();
}

// What a commit or a pulse does to the disk, in its order, whichever way it takes:
// every file written before the log's last write is synced since, before the files
// are written again and so before the commit ends (beside the log, where the log
// checks those bytes);
// nothing is written to the files from then until the log (and the folder that
// names it, where the commit begins the log) is synced; every file written after
// that is synced before the log is deleted where the commit checkpoints, and none is
// synced where it does not; and no file is synced that was not written since its
// last sync.
TEST(IndexTransactions, ACommitSyncsEveryFileItWroteBeforeTheJournalIsCompleteOrDeleted)
{
    using Step = CommitSteps::Step;
    for (const auto& [pulse, direct, each] :
         {std::tuple{false, false, true}, std::tuple{false, true, true}, std::tuple{true, true, true},
          std::tuple{false, false, false}, std::tuple{true, true, false}}) {
        SCOPED_TRACE(pulse ? "pulse" : "commit");
        SCOPED_TRACE(direct ? "bytes past the old ends first" : "bytes past the old ends journaled");
        SCOPED_TRACE(each ? "checkpointed at every commit" : "the log kept");
        const CheckpointEach checkpoints(each);
        const DirectBytes way(direct);
        TransactionFixture f;
        f.Fill();
        const std::vector<std::pair<Step, std::string>> steps = StepsOfBigChange(f, pulse);
        const auto find = [&](std::size_t from, std::size_t to, Step step, const std::string& name) {
            for (std::size_t i = from; i < to; ++i)
                if (steps[i].first == step && steps[i].second == name)
                    return i;
            return to;
        };
        const auto last = [&](Step step, const std::string& name) {
            for (std::size_t i = steps.size(); i-- > 0;)
                if (steps[i].first == step && steps[i].second == name)
                    return i;
            return steps.size();
        };
        const std::size_t journalEnd = last(Step::Write, "IndexJournal");
        const std::size_t deleted = last(Step::JournalDeleted, "");
        ASSERT_LT(journalEnd, steps.size());
        ASSERT_EQ(each, deleted < steps.size());
        const std::size_t journalSynced = find(journalEnd, steps.size(), Step::Synced, "IndexJournal");
        const std::size_t folderSynced = find(journalEnd, steps.size(), Step::FolderSynced, "");
        ASSERT_LT(journalSynced, deleted);
        // The log began with the Fill's commit where it is kept.
        ASSERT_EQ(each, folderSynced < deleted);
        const std::size_t durable = each ? std::max(journalSynced, folderSynced) : journalSynced;
        std::size_t firstAfter = journalEnd + 1;
        while (firstAfter < steps.size() &&
               (steps[firstAfter].first != Step::Write || steps[firstAfter].second.empty() ||
                steps[firstAfter].second == "IndexJournal"))
            ++firstAfter;
        int before = 0, after = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto& [step, name] = steps[i];
            if (name.empty() || name == "IndexJournal")
                continue;
            SCOPED_TRACE(name);
            if (step == Step::Write) {
                EXPECT_FALSE(i > journalEnd && i < durable) << "written before the journal is durable";
                const std::size_t by = i < journalEnd ? firstAfter : deleted;
                if (by < steps.size() || i < journalEnd)
                    EXPECT_LT(find(i, by, Step::Synced, name), by) << "written at " << i << ", not synced";
                else
                    EXPECT_EQ(steps.size(), find(i, by, Step::Synced, name))
                        << "written at " << i << ", synced";
                ++(i < journalEnd ? before : after);
            } else if (step == Step::Synced) {
                std::size_t written = i;
                while (written-- > 0 && steps[written].second != name)
                    ;
                EXPECT_TRUE(written < i && steps[written].first == Step::Write)
                    << "synced at " << i << " unwritten";
            }
        }
        EXPECT_GT(after, 0);
        EXPECT_EQ(direct, before > 0);
    }
}

// Once one list's file has taken its bytes past its old end during a commit, the
// lists that commit before the descriptors send theirs there too before the
// descriptors write anything, so that they are synced beside the descriptors' commit;
// the change reads back whole, and a failure at any of those writes leaves the files
// as they were.
TEST(IndexTransactions, OnceOneFileTookItsTailTheOtherEarlyListsWriteTheirsBeforeTheDescriptors)
{
    using Step = CommitSteps::Step;
    // Each commit in a log of its own: a failed one leaves none.
    const CheckpointEach each;
    const char* const early[] = {"DescriptorsByDocInfoID", "BlockInfos", "BlockInfosByID", "DocInfos",
                                 "DocInfosByID",           "Zones",      "ZonesByID",      "DescriptorsByID"};
    // The bound lies above the second largest growth of those lists and at the largest.
    std::map<std::string, std::size_t> growth;
    {
        TransactionFixture f;
        f.Fill();
        const auto before = f.Files();
        const TransactionPtr t = Begin(f.index);
        BigChange(f.content);
        t->Commit();
        const auto after = f.Files();
        for (const char* list : early) {
            const std::string name = std::string("Archive.") + list;
            growth[list] = after.at(name).size() - std::min(after.at(name).size(), before.at(name).size());
        }
    }
    std::vector<std::size_t> sizes;
    for (const auto& [list, bytes] : growth)
        sizes.push_back(bytes);
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_GT(sizes[1], 0u);
    ASSERT_GT(sizes[0], sizes[1]);
    const DirectBytes way(sizes[1] + 1);

    TransactionFixture f;
    f.Fill();
    const std::vector<std::pair<Step, std::string>> steps = StepsOfBigChange(f, false);
    const auto firstWrite = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), std::pair{Step::Write, name}) -
                                        steps.begin());
    };
    const std::size_t descriptors = firstWrite("Descriptors");
    ASSERT_LT(descriptors, steps.size());
    for (const char* list : early) {
        if (growth[list] == 0)
            continue;
        SCOPED_TRACE(list);
        EXPECT_LT(firstWrite(list), descriptors);
    }
    const std::string after = f.content.Digest();
    f.Reopen();
    EXPECT_EQ(after, f.content.Digest());

    // The writes before the descriptors' and the journal's.
    const std::size_t beforeThem = std::min(descriptors, firstWrite("IndexJournal"));
    const auto writes = std::count_if(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(beforeThem),
                                      [](const auto& taken) { return taken.first == Step::Write; });
    ASSERT_GT(writes, 0);
    for (int k = 1; k <= writes; ++k) {
        SCOPED_TRACE(k);
        TransactionFixture g;
        g.Fill();
        const std::string before = g.content.Digest();
        const auto files = g.Files();
        KelmarIdxStream::Private::SetCommitFailForTests(KelmarIdxStream::Private::GetCommitWriteCount() + k);
        {
            const TransactionPtr t = Begin(g.index);
            BigChange(g.content);
            EXPECT_NE("<nothing raised>", RaisedText([&] { t->Commit(); }));
        }
        KelmarIdxStream::Private::SetCommitFailForTests(0);
        EXPECT_FALSE(g.JournalExists());
        EXPECT_TRUE(files == g.Files());
        EXPECT_EQ(before, g.content.Digest());
    }
}

// A list's file of 40,000 letters ("Family.<suffix>", `fileNumber` in the journal),
// changed while captured by `change` (through the file's core, the model changed the
// same way), then completed: how many writes the commit made to it. The file ends as
// the model, a plain copy written the same way.
long InPlaceWritesOf(const std::string& suffix, int fileNumber,
                     const std::function<void(KelmarIdxStream::JournalCore&, std::string&)>& change)
{
    using Step = CommitSteps::Step;
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-inplace"};
    const std::filesystem::path path = folder.Path("Family." + suffix);
    std::string model = WriteLetters(path, 40000);
    std::vector<std::pair<Step, std::string>> steps;
    {
        KelmarIdxStream::IndexJournal journal;
        journal.Reset(Wide(folder.Path("Family").string()));
        const KelmarIdxStream::JournaledFilePtr file =
            KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
                Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0, true));
        journal.Add(fileNumber, file);
        const CommitSteps recorded;
        journal.Begin();
        change(*file->GetCore(), model);
        journal.Complete();
        steps = recorded.Taken();
    }
    EXPECT_EQ(model, KelmarTest::ReadFile(path));
    return std::count(steps.begin(), steps.end(), std::pair{Step::Write, suffix});
}

// Writes the bytes at `at` through the core and over the model.
void WriteOver(KelmarIdxStream::JournalCore& core, std::string& model, std::size_t at,
               const std::string& bytes)
{
    core.SeekByte64(static_cast<long long>(at), Streams::dirBegin);
    ASSERT_EQ(static_cast<int>(bytes.size()), core.WriteBytes(bytes.data(), static_cast<int>(bytes.size())));
    model.replace(at, bytes.size(), bytes);
}

// A commit writes its changes to a list's file in place with one write for stretches
// less than a page apart, also where they lie in runs of their own (each write of a
// few bytes somewhere else in the file makes one), the file's bytes between them
// kept; changes a page and more apart go in writes of their own. The file ends as a
// plain copy written the same way.
TEST(IndexJournal, ChangesLessThanAPageApartGoInOneWriteWithTheFileBytesBetween)
{
    EXPECT_EQ(3,
              InPlaceWritesOf("DocPointers", 6, [](KelmarIdxStream::JournalCore& core, std::string& model) {
                  // Eight bytes every 300 in the first 6,000 (runs apart, none a page from
                  // the next), then two lone changes far apart, the last one at the file's end.
                  std::vector<std::size_t> changes;
                  for (std::size_t at = 100; at < 6000; at += 300)
                      changes.push_back(at);
                  changes.push_back(20000);
                  changes.push_back(model.size() - 8);
                  for (const std::size_t at : changes)
                      WriteOver(core, model, at, std::string(8, static_cast<char>('A' + at % 26)));
                  ASSERT_GT(core.Captured().size(), 20u);
              }));
}

// Once a write joins stretches of two runs, it takes no more than 16 KiB: the rest of
// the second run, changed every KiB over 30 KiB, goes in a write of its own from
// where it lies. The file ends as a plain copy written the same way.
TEST(IndexJournal, AWriteThatJoinsTwoRunsStopsAt16KiBAndTheRunGoesOnInAWriteOfItsOwn)
{
    EXPECT_EQ(2,
              InPlaceWritesOf("Descriptors", 3, [](KelmarIdxStream::JournalCore& core, std::string& model) {
                  WriteOver(core, model, 100, std::string(8, 'A'));
                  std::string run = model.substr(300, 30 << 10);
                  for (std::size_t at = 0; at < run.size(); at += 1024)
                      run[at] = 'B';
                  WriteOver(core, model, 300, run);
                  ASSERT_EQ(2u, core.Captured().size());
              }));
}

// The stretches (offset, count) of the log's records for the file numbered
// `fileNumber`, in their order.
std::vector<std::pair<long long, std::int32_t>> LoggedStretches(const std::filesystem::path& log,
                                                                int fileNumber)
{
    const std::string bytes = KelmarTest::ReadFile(log);
    std::vector<std::pair<long long, std::int32_t>> stretches;
    for (std::size_t at = 8; at + 13 <= bytes.size();) {
        const auto file = static_cast<unsigned char>(bytes[at]);
        if (file == 0xFF)
            break;
        if (file == 0xFE) {
            at += 26;
            continue;
        }
        long long offset = 0;
        std::int32_t count = 0;
        std::memcpy(&offset, bytes.data() + at + 1, 8);
        std::memcpy(&count, bytes.data() + at + 9, 4);
        if (file == fileNumber)
            stretches.emplace_back(offset, count);
        at += 13 + static_cast<std::size_t>(count) + 4;
    }
    return stretches;
}

// A commit journals of a run over a file's bytes the stretches that differ from
// them, two stretches one where fewer than 32 equal bytes part them (also where the
// equal bytes between changes lie across the steps in which the run is compared), and
// neither equal bytes around them nor a stretch where nothing changed; a stretch
// that goes on over many changes, and one at either end of the run, ends where its
// last change does. The file ends as a plain copy written the same way.
TEST(IndexJournal, TheLogHoldsTheChangedStretchesOfARunJoinedAcrossFewerThan32EqualBytes)
{
    using Stretches = std::vector<std::pair<long long, std::int32_t>>;
    std::vector<std::size_t> every20;
    for (std::size_t at = 300; at <= 500; at += 20)
        every20.push_back(at);
    const struct
    {
        std::vector<std::size_t> changed;
        Stretches logged;
    } cases[] = {
        {{}, {}},
        {{100, 101, 102, 103, 104, 136, 137, 138, 139}, {{100, 40}}},
        {{100, 133}, {{100, 1}, {133, 1}}},
        {{100, 132}, {{100, 33}}},
        {every20, {{300, 201}}},
        {{0, 970, 999}, {{0, 1}, {970, 30}}},
        {{60, 61, 62, 63, 64, 65, 66, 90, 120, 125, 150, 180, 187, 210, 240, 254, 300},
         {{60, 195}, {300, 1}}},
        // One change past long equal stretches: in each 64 bytes of a 256-byte step,
        // on either side of a step's end, and in the run's last bytes.
        {{520}, {{520, 1}}},
        {{600}, {{600, 1}}},
        {{700}, {{700, 1}}},
        {{760}, {{760, 1}}},
        {{767, 768}, {{767, 2}}},
        {{999}, {{999, 1}}},
        // Changes in one 64 bytes that are compared together, 39, 32 and 31 equal bytes
        // apart, and three of them, where only the second pair parts.
        {{200, 240}, {{200, 1}, {240, 1}}},
        {{200, 233}, {{200, 1}, {233, 1}}},
        {{200, 232}, {{200, 33}}},
        {{195, 210, 250}, {{195, 16}, {250, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed.size());
        KelmarTest::TemporaryFolder folder{"kelmaridxstream-stretches"};
        const std::filesystem::path path = folder.Path("Family.Descriptors");
        std::string model = WriteLetters(path, 4000);
        Stretches logged;
        {
            KelmarIdxStream::IndexJournal journal;
            journal.Reset(Wide(folder.Path("Family").string()));
            const KelmarIdxStream::JournaledFilePtr file =
                KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
                    Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0,
                    true));
            journal.Add(3, file);
            journal.Begin();
            std::string run = model.substr(0, 1000);
            for (const std::size_t at : c.changed)
                run[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(run[at])));
            WriteOver(*file->GetCore(), model, 0, run);
            journal.Complete();
            logged = LoggedStretches(folder.Path("Family.IndexJournal"), 3);
        }
        EXPECT_EQ(c.logged, logged);
        EXPECT_EQ(model, KelmarTest::ReadFile(path));
    }
}

// A commit where one file took its tail during the capture and another holds a few
// bytes past its old size: the first file's tail is synced beside the log, the
// second's goes in the log and reaches its file only after it, unsynced. Torn at any
// write, the commit leaves, once the log is finished, both files as they were (with
// at most unreachable bytes past their old ends) or both as it made them.
TEST(IndexJournal, ACommitThatJournalsOneFilesTailAndWritesAnothersFirstIsWholeOrNotAtAll)
{
    using Step = CommitSteps::Step;
    const DirectBytes way(std::size_t{1000});
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-mixedtails"};
    const std::filesystem::path original = folder.Path("original");
    std::filesystem::create_directories(original);
    const std::string letters = WriteLetters(original / "Family.Descriptors", 4000);
    WriteLetters(original / "Family.DescriptorsByDocInfoID", 4000);
    std::string descriptors = letters;
    std::string byDocInfo = letters;
    std::vector<std::pair<Step, std::string>> steps;
    // The commit, in `root`: a change in place and 200 bytes past the end of the
    // descriptors, 1,500 past the end of the other file; the steps recorded up to its
    // end, where asked for.
    const auto commit = [&](const std::filesystem::path& root, const CommitSteps* recorded) {
        KelmarIdxStream::IndexJournal journal;
        journal.Reset(Wide((root / "Family").string()));
        const auto open = [&](const char* suffix) {
            return KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
                Wide((root / (std::string("Family.") + suffix)).string()), Streams::amRead | Streams::amWrite,
                Streams::crOpenExisting, 0, true));
        };
        const KelmarIdxStream::JournaledFilePtr first = open("Descriptors");
        const KelmarIdxStream::JournaledFilePtr second = open("DescriptorsByDocInfoID");
        journal.Add(3, first);
        journal.Add(5, second);
        journal.Begin();
        std::string model = letters;
        WriteOver(*second->GetCore(), model, 4000, std::string(1500, 'T'));
        byDocInfo = model;
        model = letters;
        WriteOver(*first->GetCore(), model, 1000, "CHANGED");
        WriteOver(*first->GetCore(), model, 4000, std::string(200, 'N'));
        descriptors = model;
        journal.Complete();
        if (recorded)
            steps = recorded->Taken();
    };
    {
        const std::filesystem::path whole = folder.Path("whole");
        Copy(original, whole);
        const CommitSteps recorded;
        commit(whole, &recorded);
        EXPECT_EQ(descriptors, KelmarTest::ReadFile(whole / "Family.Descriptors"));
        EXPECT_EQ(byDocInfo, KelmarTest::ReadFile(whole / "Family.DescriptorsByDocInfoID"));
    }
    const auto at = [&](Step step, const std::string& name) {
        return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), std::pair{step, name}) -
                                        steps.begin());
    };
    const std::size_t logSynced = at(Step::Synced, "IndexJournal");
    ASSERT_LT(logSynced, steps.size());
    EXPECT_LT(at(Step::Synced, "DescriptorsByDocInfoID"), steps.size());
    EXPECT_GT(at(Step::Write, "Descriptors"), logSynced);
    EXPECT_EQ(steps.size(), at(Step::Synced, "Descriptors"));

    int seenBefore = 0, seenAfter = 0;
    bool completed = false;
    for (int k = 1; !completed && k <= 40; ++k) {
        SCOPED_TRACE(k);
        const std::filesystem::path torn = folder.Path("torn");
        std::filesystem::remove_all(torn);
        Copy(original, torn);
        ASSERT_NO_FATAL_FAILURE(TearInChild(
            [&] {
                KelmarIdxStream::Private::SetCommitTearForTests(KelmarIdxStream::Private::GetCommitWriteCount() +
                                                                k);
                commit(torn, nullptr);
            },
            completed));
        KelmarIdxStream::FinishIndexJournal(Wide((torn / "Family").string()));
        const std::string first = KelmarTest::ReadFile(torn / "Family.Descriptors");
        const std::string second = KelmarTest::ReadFile(torn / "Family.DescriptorsByDocInfoID");
        const bool after = first == descriptors && second == byDocInfo;
        const bool before = first.substr(0, 4000) == letters && second.substr(0, 4000) == letters;
        EXPECT_TRUE(before || after);
        seenBefore += before;
        seenAfter += after;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(seenBefore, 0);
    EXPECT_GT(seenAfter, 0);
}

// A list's commit through the capture of its file: records less than a page apart
// go to the capture as one run, the file's bytes between them laid out in the room
// the capture lends, records farther apart as runs of their own. Once the journal is
// complete the file holds the new records and every other byte as it was (a record
// written again with its own bytes changes nothing), and a list opened on it anew
// reads every element.
TEST(IndexJournal, AListsCommitThroughTheCaptureHandsNearbyRecordsOverAsOneRun)
{
    using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
    using IDList = Laddera::SkipListT<ByID>;
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-listcapture"};
    const std::filesystem::path path = folder.Path("Family.Descriptors");
    const auto value = [](const std::string& word, int id) {
        const std::string text =
            word + " " + std::to_string(id) + std::string(static_cast<std::size_t>(id % 7), '*');
        return vosk::BinaryKey(text.data(), static_cast<int>(text.size()));
    };
    const auto open = [&] {
        return Streams::FileBinaryReadWriteStream::Create(
            Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true);
    };
    const auto levelOne = [] { return std::int32_t{2147483647}; };
    {
        ByID traits;
        IDList list(&traits);
        list.SetLevelSource(levelOne);
        list.SetStream(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(open()));
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 1; id <= 20; ++id)
            list.Insert(id, value("value", id));
        t.Commit();
    }
    const std::string before = KelmarTest::ReadFile(path);
    // Level 1 everywhere: ID k's record lies at 901 + 256 (k - 1).
    const auto at = [](int id) { return 901LL + 256LL * (id - 1); };
    const struct
    {
        std::string word;
        std::vector<int> ids;
        std::vector<std::pair<long long, std::size_t>> runs;
    } cases[] = {
        {"VALUE", {5, 7}, {{at(5), 768}}},
        {"VALUE", {5, 19}, {{at(5), 3840}}},
        {"VALUE", {1, 20}, {{at(1), 256}, {at(20), 256}}},
        {"value", {9, 10}, {{at(9), 512}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs.front().first);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << before;
        }
        {
            KelmarIdxStream::IndexJournal journal;
            journal.Reset(Wide(folder.Path("Family").string()));
            const KelmarIdxStream::JournaledFilePtr file = KelmarIdxStream::JournaledFile::Create(open());
            journal.Add(3, file);
            ByID traits;
            IDList list(&traits);
            list.SetLevelSource(levelOne);
            list.SetStream(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(file));
            journal.Begin();
            {
                Laddera::TransactionT<ByID> t(&list);
                for (const int id : c.ids)
                    list.Insert(id, value(c.word, id));
                t.Commit();
            }
            std::vector<std::pair<long long, std::size_t>> runs;
            for (const auto& [offset, bytes] : file->GetCore()->Runs())
                if (offset >= 901)
                    runs.emplace_back(offset, bytes.size());
            EXPECT_EQ(c.runs, runs);
            journal.Complete();
            list.SetStream(nullptr);
        }
        const std::string after = KelmarTest::ReadFile(path);
        ASSERT_EQ(before.size(), after.size());
        std::string expected = before.substr(901);
        for (const int id : c.ids) {
            const auto from = static_cast<std::size_t>(at(id) - 901);
            expected.replace(from, 256, after.substr(from + 901, 256));
        }
        EXPECT_EQ(expected, after.substr(901));
        if (c.word == "value") {
            EXPECT_EQ(before.substr(901), after.substr(901));
        }
        ByID traits;
        IDList list(&traits);
        list.SetStream(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(open()));
        std::vector<vosk::BinaryKey> all;
        list.GetFirst().GetAll(all);
        ASSERT_EQ(20u, all.size());
        for (int id = 1; id <= 20; ++id) {
            const bool changed = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(value(changed ? c.word : std::string("value"), id),
                      all[static_cast<std::size_t>(id - 1)]);
        }
    }
}

// The links of a stream list commit go to the capture as one run where they lie a
// short way apart (the file's bytes between them handed over by their place), and
// one far from the others in a run of its own; the file ends as the same commit
// leaves it written straight through. Four lists of one doc pointer each, their
// pages end to end from offset 17, the last behind a page of 200 (4,420 bytes).
TEST(IndexJournal, AStreamListsCommitThroughTheCaptureHandsNearbyLinksOverAsOneRun)
{
    using Traits = LadderaTest::SignTraits;
    using DocPointer = KelmarIdxStream::DocPointer;
    using Storage = ZEPT::StreamListStorageT<DocPointer, Traits>;
    using List = ZEPT::StreamListT<DocPointer, Traits>;
    using Update = ZEPT::StreamListUpdateT<DocPointer, Traits>;
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-linkcapture"};
    const std::filesystem::path path = folder.Path("Family.DocPointers");
    const auto open = [&](const std::filesystem::path& at) {
        return Streams::FileBinaryReadWriteStream::Create(
            Wide(at.string()), Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true);
    };
    const auto append = [](List& list, int doc, int count) {
        Update update(&list, "test", __LINE__);
        for (int i = 0; i < count; ++i)
            update.Add(DocPointer(1, doc, 1, 1, i, true));
    };
    // The lists' values as their owners keep them.
    std::vector<std::tuple<std::int32_t, long long, long long>> kept;
    {
        Traits traits;
        Storage storage(&traits);
        storage.Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(open(path)));
        for (const int count : {1, 1, 1, 200, 1}) {
            List list(&storage);
            append(list, 1, count);
            kept.emplace_back(list.GetCount(), list.GetFirstPage(), list.GetLastPage());
        }
        storage.Attach(nullptr);
    }
    kept.erase(kept.begin() + 3);
    const std::string before = KelmarTest::ReadFile(path);
    // The same commit on a copy, with and without the journal.
    const auto commit = [&](const std::filesystem::path& at, bool journaled) {
        {
            std::ofstream out(at, std::ios::binary | std::ios::trunc);
            out << before;
        }
        KelmarIdxStream::IndexJournal journal;
        journal.Reset(Wide(folder.Path(journaled ? "Family" : "Plain").string()));
        const KelmarIdxStream::JournaledFilePtr file = KelmarIdxStream::JournaledFile::Create(open(at));
        if (journaled)
            journal.Add(5, file);
        Traits traits;
        Storage storage(&traits);
        storage.Attach(Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(file));
        if (journaled)
            journal.Begin();
        storage.BeginTransaction();
        std::vector<List> lists;
        for (const auto& [count, first, last] : kept) {
            lists.emplace_back(&storage);
            lists.back().Restore(count, first, last);
            append(lists.back(), 2, 1);
        }
        storage.CommitTransaction();
        std::vector<std::pair<long long, std::size_t>> runs;
        if (journaled) {
            for (const auto& [offset, bytes] : file->GetCore()->Runs())
                if (offset >= 17 && offset < static_cast<long long>(before.size()))
                    runs.emplace_back(offset, bytes.size());
            journal.Complete();
        }
        storage.Attach(nullptr);
        return runs;
    };
    const long long far = std::get<2>(kept[3]);
    const std::vector<std::pair<long long, std::size_t>> runs{{17 + 8, 2 * 42 + 8}, {far + 8, 8}};
    EXPECT_EQ(runs, commit(path, true));
    const std::filesystem::path plain = folder.Path("Plain.DocPointers");
    EXPECT_TRUE(commit(plain, false).empty());
    const std::string journaled = KelmarTest::ReadFile(path);
    const std::string written = KelmarTest::ReadFile(plain);
    ASSERT_EQ(written.size(), journaled.size());
    EXPECT_EQ(written.substr(0, 1) + written.substr(9), journaled.substr(0, 1) + journaled.substr(9));
}

// A commit whose runs span megabytes journals every change of every run, and the
// files end as plain copies written the same way, with the bytes past the old ends
// journaled or written first (then checked by their sums in the log's end). Two
// lists' files of 1.4 MB, rewritten in runs of 100 KB (the last reaching past the old
// end) with a change every 700 bytes; then the files get their old bytes back, as a
// crash would leave them before their writes reached the disk, and the log applied
// alone, its checks holding, gives the committed bytes.
TEST(IndexJournal, ALogOfMegabytesHoldsEveryChangeAndChecksTheBytesPastTheOldEnds)
{
    const std::vector<std::pair<std::string, int>> lists = {{"Descriptors", 3}, {"DocPointers", 6}};
    constexpr std::size_t kSize = 1400000;
    for (const bool tailFirst : {false, true}) {
        SCOPED_TRACE(tailFirst);
        KelmarTest::TemporaryFolder folder{"kelmaridxstream-grouped-compare"};
        const DirectBytes way(tailFirst);
        std::vector<std::string> originals;
        std::vector<std::string> models;
        {
            KelmarIdxStream::IndexJournal journal;
            journal.Reset(Wide(folder.Path("Family").string()));
            std::vector<KelmarIdxStream::JournaledFilePtr> files;
            for (const auto& [suffix, number] : lists) {
                const std::filesystem::path path = folder.Path("Family." + suffix);
                originals.push_back(WriteLetters(path, kSize));
                files.push_back(KelmarIdxStream::JournaledFile::Create(
                    Streams::FileBinaryReadWriteStream::Create(Wide(path.string()),
                                                               Streams::amRead | Streams::amWrite,
                                                               Streams::crOpenExisting, 0, true)));
                journal.Add(number, files.back());
            }
            journal.Begin();
            for (std::size_t f = 0; f < files.size(); ++f) {
                std::string model = originals[f];
                for (std::size_t at = 1000; at <= kSize - 40000; at += 150000) {
                    std::string run = model.substr(at, 100000);
                    run.resize(100000, '#');
                    for (std::size_t i = f * 7; i < run.size(); i += 700)
                        run[i] = static_cast<char>('A' + (at / 150000 + i) % 26);
                    model.resize(std::max(model.size(), at + run.size()));
                    WriteOver(*files[f]->GetCore(), model, at, run);
                }
                ASSERT_GT(model.size(), kSize);
                models.push_back(model);
            }
            journal.Complete();
            for (std::size_t f = 0; f < files.size(); ++f) {
                SCOPED_TRACE(lists[f].first);
                EXPECT_EQ(models[f], KelmarTest::ReadFile(folder.Path("Family." + lists[f].first)));
                std::string lost = models[f];
                lost.replace(0, kSize, originals[f]);
                KelmarTest::WriteFile(folder.Path("Family." + lists[f].first), lost);
            }
            EXPECT_TRUE(KelmarIdxStream::FinishIndexJournal(Wide(folder.Path("Family").string())));
        }
        for (std::size_t f = 0; f < lists.size(); ++f) {
            SCOPED_TRACE(lists[f].first);
            EXPECT_EQ(models[f], KelmarTest::ReadFile(folder.Path("Family." + lists[f].first)));
        }
    }
}

// A child of fork that inherits a file with bytes being written ahead has none of the
// thread writing them: letting the file go, or a capture that would wait for those
// bytes, ends at once there, the capture failing (what the thread had not written
// may never reach the file). The parent's writes ahead reach the file as given.
TEST(IndexJournal, AChildOfForkLetsGoOfTheBytesWrittenAheadWithoutWaitingForThem)
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-ahead"};
    const std::filesystem::path path = folder.Path("Family.Descriptors");
    const std::string model = WriteLetters(path, 4000);
    KelmarIdxStream::JournaledFilePtr file =
        KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
            Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0, true));
    KelmarIdxStream::JournalCore& core = *file->GetCore();
    ASSERT_TRUE(core.MayWriteAhead());
    // Enough that the thread is still at work, or waits for more, at the fork.
    constexpr std::size_t kBlock = 1 << 20;
    for (std::size_t i = 0; i < 4; ++i)
        core.WriteAhead(static_cast<long long>(model.size() + i * kBlock), std::string(kBlock, char('a' + i)));
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 0;
            if (capture) {
                try {
                    core.BeginCapture(true);
                    code = 2;
                    try {
                        core.RaiseAheadFailure();
                    } catch (...) {
                        code = 0;
                    }
                    core.EndCapture();
                } catch (...) {
                    code = 3;
                }
            }
            file = KelmarIdxStream::JournaledFilePtr();
            ::_exit(code);
        }
        int status = -1;
        if (!KelmarTest::Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child hangs";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    core.BeginCapture(true);
    EXPECT_NO_THROW(core.RaiseAheadFailure());
    core.EndCapture();
    std::string expected = model;
    for (std::size_t i = 0; i < 4; ++i)
        expected += std::string(kBlock, char('a' + i));
    EXPECT_EQ(expected, KelmarTest::ReadFile(path));
}

// Bytes written ahead reach the file as given at any offsets and lengths: their whole
// blocks go past the page cache where the file system lets them (tmpfs does not),
// the bytes that begin or end a write within a block through the cache, those that
// end one held for the next write where it waits and goes on from there. A write
// that leaves a gap, or none waiting, has the held bytes go first. The writes come
// all at once, and one at a time, each reaching the file before the next.
TEST(IndexJournal, BytesWrittenAheadReachTheFileAsGivenAtAnyOffsetAndLength)
{
    // By their offsets past the file's end: within a block, one byte, many MB across
    // blocks, a block that begins off a block's start, the rest of it, then one past
    // a gap.
    constexpr std::size_t kMB = 1 << 20;
    const std::pair<std::size_t, std::size_t> writes[] = {
        {0, 3000},
        {3000, 1},
        {3001, 5 * kMB},
        {3001 + 5 * kMB, 4096},
        {7097 + 5 * kMB, 10000},
        {6 * kMB + 123, 70000},
    };
    std::vector<std::filesystem::path> roots{std::filesystem::temp_directory_path()};
    if (std::filesystem::is_directory("/dev/shm"))
        roots.emplace_back("/dev/shm");
    // The bytes of each write given alone, or after a lead that aligns them where the
    // thread writes whole blocks past the cache (which then go from where they lie),
    // or after one that leaves them a byte off (which are copied).
    enum class Lead
    {
        None,
        Aligned,
        Off
    };
    for (const std::filesystem::path& root : roots) {
        for (const auto& [oneAtATime, lead] :
             {std::pair{false, Lead::None}, std::pair{true, Lead::None}, std::pair{false, Lead::Aligned},
              std::pair{true, Lead::Aligned}, std::pair{false, Lead::Off}}) {
            SCOPED_TRACE(root.string() + (oneAtATime ? ", one at a time" : ", all at once"));
            SCOPED_TRACE(static_cast<int>(lead));
            const KelmarTest::TemporaryFolder folder{"kelmaridxstream-aheadblocks", root};
            const std::filesystem::path path = folder.Path("Family.DescriptorsByDocInfoID");
            std::string model = WriteLetters(path, 4001);
            const std::size_t end = model.size();
            {
                KelmarIdxStream::JournaledFilePtr file =
                    KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
                        Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0,
                        true));
                KelmarIdxStream::JournalCore& core = *file->GetCore();
                int n = 0;
                for (const auto& [offset, length] : writes) {
                    const std::size_t at = end + offset;
                    constexpr std::size_t kAlign = KelmarIdxStream::JournalCore::kAheadAlignment;
                    std::string bytes;
                    bytes.reserve(length + kAlign);
                    std::size_t skip = 0;
                    if (lead != Lead::None) {
                        skip = (at - reinterpret_cast<std::uintptr_t>(bytes.data())) % kAlign;
                        if (lead == Lead::Off)
                            skip = (skip + 1) % kAlign;
                    }
                    bytes.assign(skip, '#');
                    for (std::size_t i = 0; i < length; ++i)
                        bytes.push_back(static_cast<char>('A' + (n + i / 1000) % 26));
                    model.resize(std::max(model.size(), at + length), '\0');
                    model.replace(at, length, bytes, skip, length);
                    ASSERT_TRUE(core.WaitToWriteAhead());
                    core.WriteAhead(static_cast<long long>(at), std::move(bytes), skip);
                    if (oneAtATime) {
                        // (A lambda of clang 14 takes no structured binding.)
                        const std::size_t written = at + length;
                        ASSERT_TRUE(KelmarTest::Eventually(
                            [&] { return std::filesystem::file_size(path) >= written; }));
                    }
                    ++n;
                }
                core.BeginCapture(true);
                EXPECT_NO_THROW(core.RaiseAheadFailure());
                core.EndCapture();
            }
            EXPECT_EQ(model, KelmarTest::ReadFile(path));
        }
    }
}

// Commits that write many megabytes past a file's old end, in runs of every length
// (short ones gathered end to end, long ones, some over bytes the tail holds
// already), have the disk start on them while they go on: the file ends as a plain
// copy written the same way, after each of them.
TEST(IndexJournal, ATailOfManyMegabytesReachesTheFileAsWritten)
{
    const DirectBytes way(true);
    KelmarTest::TemporaryFolder folder{"kelmaridxstream-longtail"};
    const std::filesystem::path path = folder.Path("Family.Descriptors");
    std::string model = WriteLetters(path, 5000);
    KelmarIdxStream::IndexJournal journal;
    journal.Reset(Wide(folder.Path("Family").string()));
    const KelmarIdxStream::JournaledFilePtr file =
        KelmarIdxStream::JournaledFile::Create(Streams::FileBinaryReadWriteStream::Create(
            Wide(path.string()), Streams::amRead | Streams::amWrite, Streams::crOpenExisting, 0, true));
    journal.Add(3, file);
    KelmarIdxStream::JournalCore& core = *file->GetCore();
    Draws next{11};
    for (int commit = 0; commit < 2; ++commit) {
        SCOPED_TRACE(commit);
        journal.Begin();
        const std::size_t oldEnd = model.size();
        for (int step = 0; model.size() < oldEnd + (9u << 20); ++step) {
            const std::size_t count = step % 7 == 0 ? 64000 + next(200000) : 1 + next(3000);
            const std::size_t back = next(4096);
            const std::size_t at = step % 11 == 5 && model.size() >= oldEnd + count + back
                                       ? model.size() - count - back
                                       : model.size();
            WriteOver(core, model, at, std::string(count, static_cast<char>('A' + step % 26)));
        }
        journal.Complete();
        EXPECT_EQ(model, KelmarTest::ReadFile(path));
    }
}

// A family built twice from the same documents and terms holds the same files: the
// lists draw their levels from their files alone. Masked is what names the moment
// of the build: in the head of every list file, the time of its last commit (8
// bytes from offset 1). The family's ID is the test's own, the same both times, and
// a new family's header holds no time.
TEST(IndexFamilies, BuiltTwiceAlikeHoldTheSameFiles)
{
    const auto build = [] {
        FamilyFixture f;
        f.Open(KelmarDoc::liomCreate);
        IndexContent content{f.index.Get()};
        {
            const TransactionPtr t = Begin(f.index);
            for (int n = 1; n <= 1000; ++n)
                content.AddDocument(n);
            const char16_t* terms[] = {u"Abtei", u"Burg", u"Chor", u"Dom", u"Erker"};
            for (int i = 0; i < 5; ++i) {
                std::vector<int> documents;
                for (int n = 1 + i; n <= 1000; n += 1 + i)
                    documents.push_back(n);
                content.AddTerm(terms[i], documents);
            }
            t->Commit();
        }
        f.index->Close();
        std::map<std::string, std::string> files = f.Files();
        for (const char* list : kLists) {
            std::string& bytes = files.at(std::string("Archive.") + list);
            EXPECT_GT(bytes.size(), 9u) << list;
            bytes.replace(1, 8, 8, '\0');
        }
        return files;
    };
    const std::map<std::string, std::string> first = build();
    const std::map<std::string, std::string> second = build();
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_EQ(1u, second.count(name)) << name;
        EXPECT_TRUE(bytes == second.at(name)) << name;
    }
}

} // namespace
} // namespace KelmarIdxStreamTest
