// The indexer's queue on its own: its order across the unload files, the duplicate
// rules, the jobs file, the services it reports to, its inserter and iterator, a
// reload that fails or finds its file gone, and many threads at once.
#include "kelmarnetsrv_indexqueuetesting.h"
#include "kelmarnetsrv_testing.h"

#include "requests/kelmarnetsrv_resources.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_indexqueue.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::IndexerThreadJob;
using KelmarNetSrv::jtIndexing;
using KelmarNetSrv::jtUnindexing;
using KelmarNetSrv::jtUnknown;
using DocKey = KelmarDef::DocKey;
namespace fs = std::filesystem;

// Eight characters of prefix and eight digits give a 16-character key, so 7 becomes "DOC
// 00000007". That is the same layout as kA and kB, and it holds for numbers from 0 to 99999999.
std::string Number(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "DOC     %08d", number);
    return text;
}

DocKey Key(const std::string& text)
{
    return DocKey(W(text));
}

// Two keys in their stored form.
const std::string kA = "A       00000001";
const std::string kB = "B       00000001";

// Answers "go on" a number of times, then "stop".
class StopAfter : public Holdwell::UnknownImplBase, public vosk::ITerminateRequested
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    // The argument is the number of "go on" answers. With 11, the first eleven calls return false
    // while the counter runs from 10 down to 0, and the twelfth takes it to -1 and returns true.
    explicit StopAfter(int asks) : m_nAsks(asks) {}
    // Counts down on each call, so how often the reader asks decides where it stops. Once the
    // counter is below zero, later calls keep answering "stop".
    bool TerminateRequested() const override { return --m_nAsks < 0; }

protected:
    // Offers ITerminateRequested and refuses what AnswerInterface does not match. The out pointer
    // is cleared on refusal, as COM requires, so a caller cannot go on with an old value.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ITerminateRequested>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Mutable because TerminateRequested is const in the interface but has to count its calls. It
    // is a plain int, which is enough while one thread asks.
    mutable int m_nAsks;
};

// A job as it came out of the queue, with the key turned into plain text so that it can be
// compared and printed after the job itself has been removed.
struct Taken
{
    KelmarNetSrv::IndexerThreadJobType type;
    std::string key;
};

// Gives each test its own folder, services and TMPDIR. The queue's unload files land in that
// folder, where UnloadFiles can find them without meeting those of another test.
class IndexQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer from getenv may become invalid once setenv runs, so the value is copied into
        // m_OldTemp before TMPDIR is changed.
        const char* before = std::getenv("TMPDIR");
        if (before)
            m_OldTemp = before;
        // Kept apart from the text because a variable that was unset must be removed again in
        // TearDown, while one that was set to an empty string must be put back as empty.
        m_bHadTemp = before != nullptr;
        ::setenv("TMPDIR", temp.Root().c_str(), 1);
        // The expected log lines are in English, so the language is set here rather than left to
        // the machine or to a test that switched it.
        KelmarTest::SetResourceLanguage(u"ENU");
    }
    // The environment belongs to the whole process, so the old state has to return before the next
    // test or the temporary folder's name would outlive the folder.
    void TearDown() override
    {
        if (m_bHadTemp)
            ::setenv("TMPDIR", m_OldTemp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Queues made in one test share the same services. Lines and counts therefore pile up across
    // queues until TakeLines or TakeCounts is called, and a test using several queues has to drain
    // them in between.
    Holdwell::CoPtr<KelmarNetSrv::IIndexQueue> NewQueue()
    {
        return KelmarNetSrv::CreateIndexQueue(services.Get());
    }

    // The "IndexQueue" files in the temporary folder, by name.
    std::vector<fs::path> UnloadFiles() const
    {
        std::vector<fs::path> files;
        // rfind with position 0 can match only at the start of the name, so this is a "starts
        // with" test. Other files in the folder, such as jobs.xml, are passed over.
        for (const auto& entry : fs::directory_iterator(temp.Root()))
            if (entry.path().filename().string().rfind("IndexQueue", 0) == 0)
                files.push_back(entry.path());
        // Directory order is unspecified. The names differ only in a time stamp of fixed width, so
        // sorting by name puts the oldest unload file first, and tests rely on files[0] being that
        // one.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Empties the queue from the front by pairing each PeekJob with one RemoveJob. Peeking may
    // also read an unload file back and delete it, and each removal announces a new count, so
    // callers collect earlier counts first if they want them apart.
    static std::vector<Taken> TakeAll(KelmarNetSrv::IIndexQueue& queue)
    {
        std::vector<Taken> taken;
        KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
        DocKey key;
        while (queue.PeekJob(type, key)) {
            taken.push_back({type, U8(key.GetText())});
            queue.RemoveJob();
        }
        return taken;
    }

    // Both ends are included: 1 to 501 queues 501 jobs, with number 1 as the oldest.
    static void EnqueueNumbers(KelmarNetSrv::IIndexQueue& queue, int from, int to)
    {
        for (int number = from; number <= to; ++number)
            queue.Enqueue(jtIndexing, Key(Number(number)));
    }

    const platform::TemporaryRegistry registry;
    const KelmarTest::TemporaryFolder temp{"indexqueue"};
    // The pointer is const but the object is not, so tests can still switch the log or a service
    // on and off through it.
    const Holdwell::CoPtr<QueueServices> services{new Holdwell::UnknownImplT<QueueServices>()};

private:
    std::string m_OldTemp;
    bool m_bHadTemp = false;
};

// The keys of the "Job" elements of a jobs file, in file order, with their types.
std::vector<std::pair<std::string, std::string>> JobsOf(const fs::path& file)
{
    // A text scan instead of an XML parser, so the file's own order and wording are compared.
    // Values are taken as written, without decoding XML entities, which suits keys made of
    // letters, digits and spaces.
    const std::string text = KelmarTest::ReadFile(file);
    std::vector<std::pair<std::string, std::string>> jobs;
    // The blank after "Job" is part of the search text, so an element whose name merely begins
    // with "Job" does not match.
    for (std::size_t at = text.find("<Job "); at != std::string::npos; at = text.find("<Job ", at + 1)) {
        const std::size_t end = text.find('>', at);
        const std::string element = text.substr(at, end - at);
        const auto attribute = [&element](const std::string& name) {
            // Skips the name, the equals sign and the opening quote: for Type="jtIndexing" that is
            // 4 + 2 characters, leaving the position on the j. The attribute must be present in
            // this form, since a failed find is not handled.
            const std::size_t from = element.find(name + "=\"") + name.size() + 2;
            return element.substr(from, element.find('"', from) - from);
        };
        jobs.emplace_back(attribute("Value"), attribute("Type"));
    }
    return jobs;
}

std::vector<std::string> Keys(const std::vector<Taken>& taken)
{
    std::vector<std::string> keys;
    for (const Taken& job : taken)
        keys.push_back(job.key);
    return keys;
}

std::vector<std::string> Numbers(int from, int to)
{
    std::vector<std::string> keys;
    for (int number = from; number <= to; ++number)
        keys.push_back(Number(number));
    return keys;
}

// Both ends are included and the direction follows from them: Range(1, 3) is 1, 2, 3 and Range(3,
// 0) is 3, 2, 1, 0. Equal ends give one value. The falling form matches the counts announced while
// a queue is emptied.
std::vector<int> Range(int from, int to)
{
    std::vector<int> values;
    for (int value = from; from <= to ? value <= to : value >= to; value += from <= to ? 1 : -1)
        values.push_back(value);
    return values;
}

TEST_F(IndexQueue, ANewQueueIsEmptyAndAnswersOnlyItsInterface)
{
    const auto queue = NewQueue();
    EXPECT_EQ(queue->GetJobCount(), 0);
    EXPECT_TRUE(queue->IsEmpty());
    // Type and key start with real values, so the two checks after PeekJob show that a failed peek
    // resets both instead of leaving them alone.
    KelmarNetSrv::IndexerThreadJobType type = jtIndexing;
    DocKey key = Key("DOC     00000001");
    EXPECT_FALSE(queue->PeekJob(type, key));
    EXPECT_EQ(type, jtUnknown);
    EXPECT_TRUE(key.IsEmpty());
    // Removing from an empty queue is a broken precondition and raises the assertion text; it is
    // not silently ignored.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { queue->RemoveJob(); })),
              "!IsEmpty()");

    void* object = nullptr;
    EXPECT_EQ(queue->QueryInterface(uuidT<KelmarNetSrv::IIndexQueue>::uuid(), &object), S_OK);
    ASSERT_EQ(object, static_cast<void*>(queue.Get()));
    // A successful QueryInterface added a reference, which has to be released here because the raw
    // pointer does not do it.
    static_cast<KelmarNetSrv::IIndexQueue*>(object)->Release();
    // Any non-null value will do. It shows that the refusal below, E_NOINTERFACE, writes null into
    // the out pointer.
    object = &object;
    EXPECT_EQ(queue->QueryInterface(uuidT<vosk::ITerminateRequested>::uuid(), &object),
              static_cast<HRESULT>(0x80004002));
    EXPECT_EQ(object, nullptr);
    // Neither creating a queue, nor a peek that finds nothing, nor the refused removal announces a
    // count.
    EXPECT_TRUE(services->TakeCounts().empty());
}

TEST_F(IndexQueue, The501stJobUnloadsTheFirst500AndTheyComeBackFirst)
{
    const auto queue = NewQueue();
    EnqueueNumbers(*queue, 1, 500);
    // The clock is read on both sides of the one call that unloads, so the stamp in the file name
    // must lie between the two. Comparing as text works because stamps have a fixed 17 characters.
    Chronel::DateTime before;
    before.GetCurrentDateTime();
    queue->Enqueue(jtIndexing, Key(Number(501)));
    Chronel::DateTime after;
    after.GetCurrentDateTime();

    const std::vector<fs::path> files = UnloadFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    const std::string stamp = name.substr(std::string("IndexQueue").size());
    EXPECT_EQ(stamp.size(), 17u) << name;
    EXPECT_GE(stamp, U8(before.TimeStampW())) << name;
    EXPECT_LE(stamp, U8(after.TimeStampW())) << name;
    const auto jobs = JobsOf(files[0]);
    ASSERT_EQ(jobs.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        // The unload file holds the newest job first: index 0 is number 500 and index 499 is
        // number 1. Reading it back has to reverse this to hand out number 1 first.
        EXPECT_EQ(jobs[i].first, Number(500 - i));
        EXPECT_EQ(jobs[i].second, "jtIndexing");
    }
    EXPECT_EQ(queue->GetJobCount(), 501);
    // Moving 500 jobs to disk shows no dip in the announced counts. They run from 1 to 501 because
    // unloaded jobs still count as waiting.
    EXPECT_EQ(services->TakeCounts(), Range(1, 501));

    KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
    DocKey key;
    // This peek needs the oldest job, which is on disk, so it brings the file back into memory and
    // deletes it although nothing has been removed yet.
    ASSERT_TRUE(queue->PeekJob(type, key));
    EXPECT_EQ(U8(key.GetText()), Number(1));
    EXPECT_FALSE(fs::exists(files[0])) << "read back and deleted";
    // TakeAll starts with number 1 again: peeking twice without a removal hands out the same job.
    // The counts that follow begin at 500, after the first removal.
    EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(1, 501));
    EXPECT_EQ(services->TakeCounts(), Range(500, 0));
    EXPECT_TRUE(UnloadFiles().empty());
}

// Duplicates are looked for among the jobs still in the input, not in unload files or jobs already
// handed out. The three cases place the old job in the input, in a file, and in an input that is
// just about to be unloaded.
TEST_F(IndexQueue, AKeyQueuedAgainIsReplacedOnlyWhileItWaitsInTheInput)
{
    struct Case
    {
        const char* name;
        std::function<void(KelmarNetSrv::IIndexQueue&)> fill;
        int count;
        std::function<void(const std::vector<Taken>&)> check;
    };
    const Case cases[] = {
        {"the other type replaces the job and makes it the newest",
         [](KelmarNetSrv::IIndexQueue& queue) {
             queue.Enqueue(jtIndexing, Key(kA));
             queue.Enqueue(jtIndexing, Key(kB));
             // The old job for A is dropped and the new one goes to the end, so A, B, A leaves B,
             // A and a count of 2 instead of 3.
             queue.Enqueue(jtUnindexing, Key(kA));
         },
         2,
         [](const std::vector<Taken>& taken) {
             ASSERT_EQ(taken.size(), 2u);
             EXPECT_EQ(taken[0].key, kB);
             EXPECT_EQ(taken[0].type, jtIndexing);
             EXPECT_EQ(taken[1].key, kA);
             EXPECT_EQ(taken[1].type, jtUnindexing);
         }},
        {"a key already unloaded is queued a second time",
         [](KelmarNetSrv::IIndexQueue& queue) {
             // Number 501 pushes 1 to 500 into a file, where the second job for number 1 does not
             // find the first. Both stay, giving 502 jobs.
             EnqueueNumbers(queue, 1, 501);
             queue.Enqueue(jtIndexing, Key(Number(1)));
         },
         502,
         [](const std::vector<Taken>& taken) {
             std::vector<std::string> expected = Numbers(1, 501);
             expected.push_back(Number(1));
             EXPECT_EQ(Keys(taken), expected);
         }},
        {"a key among 500 waiting jobs comes after they are unloaded",
         [](KelmarNetSrv::IIndexQueue& queue) {
             EnqueueNumbers(queue, 1, 500);
             // The input is full, so it is unloaded before the duplicate check. The old number 7
             // goes to the file as an indexing job and the new one starts the next input, giving
             // 501 jobs instead of 500.
             queue.Enqueue(jtUnindexing, Key(Number(7)));
         },
         501,
         [](const std::vector<Taken>& taken) {
             std::vector<std::string> expected = Numbers(1, 500);
             expected.push_back(Number(7));
             EXPECT_EQ(Keys(taken), expected);
             ASSERT_EQ(taken.size(), 501u);
             EXPECT_EQ(taken[6].type, jtIndexing) << "the old job from the file";
             EXPECT_EQ(taken[500].type, jtUnindexing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto queue = NewQueue();
        c.fill(*queue);
        EXPECT_EQ(queue->GetJobCount(), c.count);
        // Only the first case is short enough to spell out its lines. A replaced job is logged
        // like a new one, so there are three lines for two waiting jobs.
        if (c.count == 2) {
            EXPECT_EQ(services->TakeLines(), (Lines{"Document queued for indexing:  '" + kA + "'",
                                                    "Document queued for indexing:  '" + kB + "'",
                                                    "Document queued for unindexing:  '" + kA + "'"}));
        }
        // An ASSERT inside a check leaves just that lambda, so the draining below still runs and
        // the next case starts clean.
        c.check(TakeAll(*queue));
        EXPECT_EQ(queue->GetJobCount(), 0);
        EXPECT_TRUE(UnloadFiles().empty());
        services->TakeLines();
        services->TakeCounts();
    }
}

// A job handed out by PeekJob is the one RemoveJob takes, even when its key is queued
// again while it is being worked on: the new job waits as a job of its own.
TEST_F(IndexQueue, TheJobHandedOutIsTheOneRemovedWhenItsKeyComesAgain)
{
    const auto queue = NewQueue();
    queue->Enqueue(jtIndexing, Key(kA));
    queue->Enqueue(jtIndexing, Key(kB));
    KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
    DocKey key;
    ASSERT_TRUE(queue->PeekJob(type, key));
    EXPECT_EQ(U8(key.GetText()), kA);
    // A is out with the taker by now, so this must not replace it. If it did, RemoveJob would take
    // away the new unindexing request and the document would stay indexed.
    queue->Enqueue(jtUnindexing, Key(kA));
    EXPECT_EQ(queue->GetJobCount(), 3);
    queue->RemoveJob();
    const std::vector<Taken> rest = TakeAll(*queue);
    ASSERT_EQ(Keys(rest), (std::vector<std::string>{kB, kA}));
    EXPECT_EQ(rest[1].type, jtUnindexing);
    // The counts in order: 1 and 2 for A and B, 3 for the second A, 2 for RemoveJob, then 1 and 0
    // from TakeAll.
    EXPECT_EQ(services->TakeCounts(), (std::vector<int>{1, 2, 3, 2, 1, 0}));
}

TEST_F(IndexQueue, WriteJobsMovesEveryJobIntoTheFileAndReadJobsBringsThemBack)
{
    const std::string jobsFile = temp.Path("jobs.xml").string();
    {
        SCOPED_TRACE("an empty queue deletes the file");
        KelmarTest::WriteFile(jobsFile, "old");
        // With nothing to write, an older jobs file is removed so that its jobs cannot be read in
        // again later. This path logs no line and announces no count.
        NewQueue()->WriteJobs(W(jobsFile));
        EXPECT_FALSE(fs::exists(jobsFile));
        EXPECT_TRUE(services->TakeLines().empty());
        EXPECT_TRUE(services->TakeCounts().empty());
    }
    {
        SCOPED_TRACE("1,200 jobs over two unload files");
        const auto queue = NewQueue();
        EnqueueNumbers(*queue, 1, 1200);
        // Jobs 501 and 1001 each trigger an unload, leaving 1 to 500 and 501 to 1000 on disk and
        // the last 200 in memory.
        EXPECT_EQ(UnloadFiles().size(), 2u);
        services->TakeLines();
        services->TakeCounts();
        queue->WriteJobs(W(jobsFile));
        std::vector<std::string> written;
        for (const auto& job : JobsOf(jobsFile))
            written.push_back(job.first);
        // Unlike an unload file, the jobs file is written oldest first, across both unload files
        // and the jobs in memory.
        EXPECT_EQ(written, Numbers(1, 1200));
        EXPECT_TRUE(UnloadFiles().empty());
        EXPECT_EQ(queue->GetJobCount(), 0);
        // Writing empties the queue job by job and announces each step, from 1199 down to 0.
        EXPECT_EQ(services->TakeCounts(), Range(1199, 0));
        EXPECT_EQ(services->TakeLines(), (Lines{"Writing indexer thread jobs to '" + jobsFile + "'...",
                                                "Writing thread indexer jobs finished."}));
    }
    {
        SCOPED_TRACE("read into a new queue");
        const auto queue = NewQueue();
        // Works on the file left by the block above. An empty pointer is accepted for the
        // terminate request and means that reading is not interrupted.
        queue->ReadJobs(W(jobsFile), Holdwell::CoPtrC<vosk::ITerminateRequested>());
        EXPECT_EQ(UnloadFiles().size(), 2u) << "unloaded while reading";
        EXPECT_EQ(queue->GetJobCount(), 1200);
        const Lines lines = services->TakeLines();
        // One opening line, 1200 lines for the jobs and one closing line.
        ASSERT_EQ(lines.size(), 1202u);
        EXPECT_EQ(lines.front(), "Reading indexer jobs from '" + jobsFile + "'...");
        EXPECT_EQ(lines[1], "Document queued for indexing:  '" + Number(1) + "'");
        EXPECT_EQ(lines.back(), "Reading indexer jobs finished.");
        EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(1, 1200));
        EXPECT_TRUE(fs::exists(jobsFile)) << "the jobs file stays";
    }
}

TEST_F(IndexQueue, ReadJobsQueuesAnUnknownTypeAsUnindexingAndStopsWhenAsked)
{
    const std::string jobsFile = temp.Path("jobs.xml").string();
    {
        SCOPED_TRACE("jtUnknown");
        KelmarNetSrv::IndexerThreadJobs::XMLPersistency::WriteJobsToFile(
            W(jobsFile), {IndexerThreadJob(jtUnknown, Key(kA))});
        const auto queue = NewQueue();
        queue->ReadJobs(W(jobsFile), Holdwell::CoPtrC<vosk::ITerminateRequested>());
        EXPECT_EQ(services->TakeLines(),
                  (Lines{"Reading indexer jobs from '" + jobsFile + "'...",
                         "Document queued for unindexing:  '" + kA + "'", "Reading indexer jobs finished."}));
        const std::vector<Taken> taken = TakeAll(*queue);
        ASSERT_EQ(taken.size(), 1u);
        // Only the log line treats the job as unindexing. The queue keeps jtUnknown and hands it
        // out unchanged.
        EXPECT_EQ(taken[0].type, jtUnknown);
    }
    {
        SCOPED_TRACE("a terminate request after the tenth job");
        KelmarNetSrv::IndexerThreadJobs::XMLPersistency::Jobs jobs;
        for (int number = 1; number <= 20; ++number)
            jobs.emplace_back(jtIndexing, Key(Number(number)));
        KelmarNetSrv::IndexerThreadJobs::XMLPersistency::WriteJobsToFile(W(jobsFile), jobs);
        const auto queue = NewQueue();
        // One answer for the root element, one for each of ten jobs.
        const Holdwell::CoPtrC<vosk::ITerminateRequested> stop(new Holdwell::UnknownImplT<StopAfter>(11));
        // The twelfth question comes at the eleventh job and is answered with "stop", which ends
        // the reading with an exception before that job is queued. The ten jobs already read stay
        // in the queue.
        EXPECT_ANY_THROW(queue->ReadJobs(W(jobsFile), stop));
        EXPECT_EQ(queue->GetJobCount(), 10);
        const Lines lines = services->TakeLines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines.back(), "Document queued for indexing:  '" + Number(10) + "'")
            << "no completion line";
        EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(1, 10));
    }
}

// A service is switched off and on again during the life of one queue, and the queue notices both.
// Together the blocks also show the order inside Enqueue: the job is stored, the count is
// announced, and the log line comes last.
TEST_F(IndexQueue, TheServicesAreLookedUpAtEveryUse)
{
    {
        SCOPED_TRACE("the detail log off");
        services->logEnabled = false;
        const auto queue = NewQueue();
        queue->Enqueue(jtIndexing, Key(kA));
        TakeAll(*queue);
        EXPECT_TRUE(services->TakeLines().empty());
        EXPECT_EQ(services->TakeCounts(), (std::vector<int>{1, 0}));
        services->logEnabled = true;
    }
    {
        SCOPED_TRACE("no server log: the job is queued before the line fails");
        services->hasLog = false;
        const auto queue = NewQueue();
        EXPECT_NE(KelmarTest::RaisedText([&] {
                      queue->Enqueue(jtIndexing, Key(kA));
                  }).find("KelmarNetSrv::IServerLog"),
                  std::string::npos);
        EXPECT_EQ(queue->GetJobCount(), 1);
        // The count was announced although the line failed, so the announcement comes before the
        // log.
        EXPECT_EQ(services->TakeCounts(), (std::vector<int>{1}));
        services->hasLog = true;
        EXPECT_EQ(Keys(TakeAll(*queue)), (std::vector<std::string>{kA}));
        services->TakeCounts();
    }
    {
        SCOPED_TRACE("no indexer-thread service: the announcement fails");
        services->hasThreadService = false;
        const auto queue = NewQueue();
        EXPECT_NE(KelmarTest::RaisedText([&] {
                      queue->Enqueue(jtIndexing, Key(kA));
                  }).find("KelmarNetSrv::IIndexerThreadService"),
                  std::string::npos);
        EXPECT_TRUE(services->TakeLines().empty()) << "raised before the line";
        // The service has to be back before TakeAll, because each RemoveJob announces a count too.
        services->hasThreadService = true;
        EXPECT_EQ(queue->GetJobCount(), 1);
        EXPECT_EQ(Keys(TakeAll(*queue)), (std::vector<std::string>{kA}));
    }
}

TEST_F(IndexQueue, TheInserterAndTheIteratorWorkOnTheQueueItself)
{
    const auto owner = NewQueue();
    // Inserter and iterator take the concrete class, not the interface. The owner pointer must
    // stay in scope, as the cast result holds no reference of its own.
    auto* queue = dynamic_cast<KelmarNetSrv::IndexQueue*>(owner.Get());
    ASSERT_NE(queue, nullptr);
    const Holdwell::RefPtr<KelmarNetSrv::EnqueueInserter> inserter(new KelmarNetSrv::EnqueueInserter(queue));
    const Holdwell::RefPtr<KelmarNetSrv::FetchIterator> iterator(new KelmarNetSrv::FetchIterator(queue));
    // What to do and what must hold afterwards. The steps run in order on one queue, so each
    // builds on the state the one before it left.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        int count;
        bool atEnd;
        bool atLast;
        // Null when the queue is empty; the loop then leaves c_At alone, since there is no front
        // job to look at.
        const char* front;
    };
    // Traced through: A makes the count 1, B through the clone makes it 2, and Empty and Reset
    // leave it there. Next removes A and leaves B, and the cloned iterator removes B. The clones
    // hold no jobs of their own.
    const Step steps[] = {
        {"a new queue", [] {}, 0, true, false, nullptr},
        {"insert", [&] { inserter->Add(IndexerThreadJob(jtIndexing, Key(kA))); }, 1, false, true,
         "A       00000001"},
        {"a clone inserts into the same queue",
         [&] { inserter->CreateInserterClone()->Add(IndexerThreadJob(jtIndexing, Key(kB))); }, 2, false,
         false, "A       00000001"},
        {"clear leaves the jobs", [&] { inserter->Empty(); }, 2, false, false, "A       00000001"},
        {"reset changes nothing", [&] { iterator->Reset(); }, 2, false, false, "A       00000001"},
        {"next removes the front", [&] { iterator->Next(); }, 1, false, true, "B       00000001"},
        {"a clone takes from the same queue", [&] { iterator->CreateIteratorClone()->Next(); }, 0, true,
         false, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(queue->GetJobCount(), step.count);
        EXPECT_EQ(inserter->Count(), step.count);
        EXPECT_EQ(iterator->AtEnd(), step.atEnd);
        EXPECT_EQ(iterator->AtLast(), step.atLast);
        if (step.front) {
            EXPECT_EQ(U8(iterator->c_At().GetKey().GetText()), step.front);
        }
    }
}

// A reload that fails changes nothing: the jobs read before the failure do not come
// twice, and the count reaches 0 exactly when the last job is taken.
TEST_F(IndexQueue, AFailedReloadLeavesTheQueueAsItWas)
{
    const auto queue = NewQueue();
    EnqueueNumbers(*queue, 1, 501);
    const std::vector<fs::path> files = UnloadFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string whole = KelmarTest::ReadFile(files[0]);
    // Moves past one whole Job element per round, so the cut file has 200 complete jobs and then
    // ends without its closing tag. The reader fails after it has already seen good jobs, which is
    // the case that could leave half a reload behind.
    std::size_t cut = 0;
    for (int job = 0; job < 200; ++job)
        cut = whole.find("/>", whole.find("<Job ", cut)) + 2;
    KelmarTest::WriteFile(files[0], whole.substr(0, cut));
    services->TakeCounts();
    // The second call would show jobs kept from the first failure, as a wrong count or a deleted
    // file.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
        DocKey key;
        EXPECT_FALSE(KelmarTest::RaisedText([&] { queue->PeekJob(type, key); }).empty());
        EXPECT_EQ(queue->GetJobCount(), 501);
        EXPECT_FALSE(queue->IsEmpty());
        EXPECT_TRUE(fs::exists(files[0]));
    }
    // With the file whole again the same queue carries on. Jobs left over from the failed reads
    // would appear twice in the keys, and counts announced by them would break the row from 500 to
    // 0.
    KelmarTest::WriteFile(files[0], whole);
    EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(1, 501));
    const std::vector<int> counts = services->TakeCounts();
    EXPECT_EQ(counts, Range(500, 0));
}

TEST_F(IndexQueue, AnUnloadFileThatIsGoneIsDroppedWithItsJobs)
{
    const auto queue = NewQueue();
    EnqueueNumbers(*queue, 1, 1001);
    const std::vector<fs::path> files = UnloadFiles();
    ASSERT_EQ(files.size(), 2u);
    // Number 1001 is in memory, 1 to 500 were in this older file and 501 to 1000 are in the other
    // one.
    fs::remove(files[0]);
    services->TakeLines();
    services->TakeCounts();
    KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
    DocKey key;
    ASSERT_TRUE(queue->PeekJob(type, key));
    EXPECT_EQ(U8(key.GetText()), Number(501)) << "the next file's first job";
    EXPECT_EQ(services->TakeLines(), (Lines{"Index queue file '" + files[0].string() +
                                            "' is missing; 500 waiting jobs are dropped."}));
    // The loss is announced once, as 1001 - 500 = 501, and not job by job. A peek that loses
    // nothing announces no count.
    EXPECT_EQ(services->TakeCounts(), (std::vector<int>{501}));
    EXPECT_EQ(queue->GetJobCount(), 501);
    EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(501, 1001));
    EXPECT_EQ(services->TakeCounts().back(), 0);
}

// An unload file that cannot be written leaves the input as it was and the new job
// out; the next job unloads them once the folder can take the file.
TEST_F(IndexQueue, AnUnloadThatCannotBeWrittenChangesNothing)
{
    const auto queue = NewQueue();
    EnqueueNumbers(*queue, 1, 500);
    services->TakeCounts();
    services->TakeLines();
    const fs::path notAFolder = temp.Path("not-a-folder");
    KelmarTest::WriteFile(notAFolder, "");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    // A file cannot be created below a path that is itself a plain file, so the unload started by
    // job 501 fails and Enqueue passes the error on.
    EXPECT_FALSE(KelmarTest::RaisedText([&] { queue->Enqueue(jtIndexing, Key(Number(501))); }).empty());
    ::setenv("TMPDIR", temp.Root().c_str(), 1);
    EXPECT_EQ(queue->GetJobCount(), 500);
    EXPECT_TRUE(services->TakeCounts().empty());
    EXPECT_TRUE(services->TakeLines().empty());
    EXPECT_TRUE(UnloadFiles().empty());
    // The same queue succeeds now, so it looks up the temporary folder at each unload and does not
    // keep the one it started with.
    queue->Enqueue(jtIndexing, Key(Number(501)));
    EXPECT_EQ(UnloadFiles().size(), 1u);
    EXPECT_EQ(Keys(TakeAll(*queue)), Numbers(1, 501));
}

TEST_F(IndexQueue, TheLogTextsInBothLanguages)
{
    namespace P = KelmarNetSrv::Private;
    // Texts that end in a blank are followed by the file name or key, which the queue adds in
    // quotes. The text for a missing file takes the file first and the count second, and a
    // translation has to keep that order.
    const struct
    {
        unsigned id;
        const char* english;
        const char* german;
    } cases[] = {
        {P::IDS_READ_INDEX_JOBS, "Reading indexer jobs from ", "Indexer-Auftr?ge werden gelesen aus "},
        {P::IDS_READ_INDEX_JOBS_COMPLETE, "Reading indexer jobs finished.",
         "Lesen der Indexer-Auftr?ge beendet."},
        {P::IDS_WRITE_INDEX_JOBS, "Writing indexer thread jobs to ",
         "Indexer-Auftr?ge werden geschrieben nach "},
        {P::IDS_WRITE_INDEX_JOBS_COMPLETE, "Writing thread indexer jobs finished.",
         "Schreiben der Indexer-Auftr?ge beendet."},
        {P::IDS_DOC_QUEUED_FOR_INDEX,
         "Document queued for indexing:  ", "Dokument zur Indexierung eingereiht:  "},
        {P::IDS_DOC_QUEUED_FOR_UNINDEX,
         "Document queued for unindexing:  ", "Dokument zur Entfernung aus dem Index eingereiht:  "},
        {P::IDS_INDEX_QUEUE_FILE_MISSING, "Index queue file %s is missing; %s waiting jobs are dropped.",
         "Die Datei %s der Indexwarteschlange fehlt; %s wartende Auftr?ge werden verworfen."},
    };
    for (const auto& c : cases) {
        KelmarTest::SetResourceLanguage(u"ENU");
        EXPECT_EQ(U8(P::LoadStringW(c.id, "id")), c.english);
        KelmarTest::SetResourceLanguage(u"DEU");
        EXPECT_EQ(U8(P::LoadStringW(c.id, "id")), c.german);
    }
    KelmarTest::SetResourceLanguage(u"ENU");
}

// Order between the threads is not fixed, so the test compares the number of jobs and their keys,
// not their sequence. There is one taker because PeekJob and RemoveJob are two separate calls.
TEST_F(IndexQueue, ConcurrencyEightProducersAndOneTakerLoseNoJob)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5000;
    services->logEnabled = false;
    const auto queue = NewQueue();
    std::atomic<int> producing{kThreads};
    std::vector<std::thread> producers;
    for (int thread = 0; thread < kThreads; ++thread)
        producers.emplace_back([&, thread] {
            // Each thread has its own range: thread 0 queues 1 to 5000 and thread 7 queues 35001
            // to 40000. No key comes twice, so the duplicate rule cannot reduce the total.
            for (int number = 1; number <= kPerThread; ++number)
                queue->Enqueue(jtIndexing, Key(Number(thread * kPerThread + number)));
            --producing;
        });
    // A multiset keeps repeated keys. Its size reveals lost jobs, and comparing it with the set
    // below reveals a job handed out twice.
    std::multiset<std::string> taken;
    KelmarNetSrv::IndexerThreadJobType type = jtUnknown;
    DocKey key;
    for (;;) {
        // Must be read before PeekJob. Asked afterwards, a producer could queue its last job and
        // finish between the empty peek and the question, and the loop would end with that job
        // still waiting.
        const bool done = producing.load() == 0;
        if (queue->PeekJob(type, key)) {
            taken.insert(U8(key.GetText()));
            queue->RemoveJob();
        } else if (done) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kPerThread));
    const std::set<std::string> distinct(taken.begin(), taken.end());
    EXPECT_EQ(distinct.size(), taken.size()) << "every key once";
    EXPECT_EQ(services->TakeCounts().back(), 0);
    EXPECT_TRUE(UnloadFiles().empty());
}

} // namespace
} // namespace KelmarNetSrvTest
