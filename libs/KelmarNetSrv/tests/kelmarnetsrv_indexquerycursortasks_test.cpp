// The query-cursor tasks, driven through their operations with a logged-on client's
// token: against a live index of 25 deeds ("deed" in every title, "ten" in the first
// 10, "eight" in the first 8), and against a stand-in index service whose recovery
// lasts as long as the test wants.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"
#include "kelmarnetsrv_tasktesting.h"

#include <kelmarnetsrv_indexquerycursortasks.h>
#include <kelmarnetsrv_serverlimits.h>

#include <Tablora_ConnectionPool.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace KelmarNetSrvTest;
using KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread;
using KelmarNetSrv::OpenIndexQueryCursorTaskThread;

using OpenTask = Holdwell::CoPtr<OpenIndexQueryCursorTaskThread>;
using FetchTask = Holdwell::CoPtr<IndexQueryCursorFetchElementsTaskThread>;
using Hits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;

std::int64_t Current(KelmarNetSrv::ClientTaskThread& task, std::string* bounds = nullptr)
{
    std::int64_t minimum = -9, maximum = -9, current = -9;
    String message;
    task.GetProgress(minimum, maximum, current, message);
    if (bounds)
        *bounds = std::to_string(minimum) + " " + std::to_string(maximum);
    return current;
}

// The "Progress" element of a task-status answer.
std::string ProgressOf(const Answer& answer)
{
    const std::size_t at = answer.body.find("<Progress");
    return at == std::string::npos ? answer.body
                                   : answer.body.substr(at, answer.body.find("/>", at) + 2 - at);
}

OpenTask NewOpen(const KelmarNetSrv::NetClientTokenPtr& token, const char16_t* text)
{
    return OpenTask(new Holdwell::UnknownImplT<OpenIndexQueryCursorTaskThread>(
        token, String(u"Main"), String(text), KelmarIdx::ccCaseInsensitive));
}

// ---- the stand-in server: recovery and early termination --------------------------------

// Keeps the server's index recovery thread in its last step while `hold` is set.
struct RecoveryHold
{
    std::atomic<bool> hold{true};
    void Wait(KelmarNetSrv::Server*)
    {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

class QueryTasksWithoutIndex : public TaskServerTest
{
protected:
    void SetUp() override
    {
        server->OnAfterRecoveringIndexes.Bind<RecoveryHold, &RecoveryHold::Wait>(&recovery);
        Start();
        kim = Logon();
    }
    void TearDown() override { recovery.hold = false; }

    RecoveryHold recovery;
    KelmarNetSrv::NetClientTokenPtr kim;
};

TEST_F(QueryTasksWithoutIndex, ATaskStartedDuringARecoveryFailsAtOnce)
{
    ASSERT_TRUE(server->GetIndexRecovering());
    const std::string text =
        "Cannot perform search while the server is recovering index. Please wait until the "
        "end of the recovery process.";
    const OpenTask open = NewOpen(kim, u"Title[TI] = 'deed'");
    const FetchTask fetch(new Holdwell::UnknownImplT<IndexQueryCursorFetchElementsTaskThread>(
        kim, Holdwell::CoPtr<KelmarIdx::IQueryCursor>(), Holdwell::CoPtr<KelmarIdx::IIndex>(), 5));
    for (KelmarNetSrv::ClientTaskThread* task : {static_cast<KelmarNetSrv::ClientTaskThread*>(open.Get()),
                                                 static_cast<KelmarNetSrv::ClientTaskThread*>(fetch.Get())}) {
        const std::string id = U8(task->GetTaskID().GetString());
        task->Resume();
        ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
        const Answer answer = Status(kim, id);
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
        EXPECT_EQ(answer.body, text);
    }
    EXPECT_FALSE(open->GetResult());
}

TEST_F(QueryTasksWithoutIndex, ATaskTerminatedBeforeItRanEndsWithoutResultOrError)
{
    recovery.hold = false;
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !server->GetIndexRecovering(); }));
    const OpenTask open = NewOpen(kim, u"Title[TI] = 'deed'");
    const std::string id = U8(open->GetTaskID().GetString());
    open->Terminate();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    EXPECT_EQ(Progress(Status(kim, id)), kEnded);
    EXPECT_FALSE(open->GetResult());
    EXPECT_TRUE(open->GetCursor().IsNull());
    EXPECT_EQ(Current(*open), 0);
}

// ---- the live index -------------------------------------------------------------------------

class QueryTasks : public ::testing::Test, public IndexServiceStore
{
protected:
    QueryTasks() : IndexServiceStore(std::string(), "", "Title") {}
    void SetUp() override { StartIndexed(KelmarNetSrv::ServerLimits()); }

    void StartIndexed(const KelmarNetSrv::ServerLimits& limits)
    {
        server->SetServerLimits(limits);
        Start();
        Register("Main", true, "Main index");
        Indexes()->StartIndexerThread();
        for (int number = 1; number <= 25; ++number)
            Saved(number, number <= 8 ? u"deed ten eight" : number <= 10 ? u"deed ten" : u"deed");
        for (int number = 1; number <= 25; ++number)
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
    }
    // Resumed and waited for until its result is ready.
    template <class Task>
    void Run(const Task& task) const
    {
        task->Resume();
        ASSERT_TRUE(KelmarTest::Eventually([&] { return Current(*task) == 2; }));
    }
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> Query(const char16_t* text) const
    {
        const OpenTask open = NewOpen(kim.token, text);
        Run(open);
        const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor = open->GetCursor();
        open->Terminate();
        return cursor;
    }
    FetchTask Fetch(const Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor, int count) const
    {
        const FetchTask task(new Holdwell::UnknownImplT<IndexQueryCursorFetchElementsTaskThread>(
            kim.token, cursor, kim.token->OpenIndex(u"Main"), count));
        Run(task);
        return task;
    }
    static int Take(const FetchTask& task, int count, KelmarIdx::TruncateStatusEnum* status = nullptr)
    {
        Hits hits;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
        const KelmarIdx::TruncateStatusEnum truncated = task->TakeElements(inserter, count);
        if (status)
            *status = truncated;
        return hits.Count();
    }
    Answer TaskStatus(const std::string& id) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", kim.sessionID);
        return Post(port, "", headers, Envelope("TaskStatus", "<Task ID=\"" + id + "\"/>", std::string()));
    }

    int port = -1;
    LoggedOnClient kim;
};

TEST_F(QueryTasks, AQueryTheLanguageRejectsFailsTheTaskAndRegistersNoCursor)
{
    const OpenTask open = NewOpen(kim.token, u"Title[TI] = 'ten' AND");
    const std::string id = U8(open->GetTaskID().GetString());
    open->Resume();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return TaskStatus(id).status != 200; }));
    const Answer answer = TaskStatus(id);
    EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
    EXPECT_EQ(answer.body, "DocAND expression is not complete: right part is missing");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 0);
    EXPECT_FALSE(open->GetResult());
}

TEST_F(QueryTasks, FetchedHitsAreHandedOutInPortionsFromMemory)
{
    const FetchTask ten = Fetch(Query(u"Title[TI] = 'ten'"), 10);
    struct Step
    {
        int count;
        int taken;
        bool atEnd;
    };
    for (const Step& step : {Step{4, 4, false}, Step{4, 4, false}, Step{4, 2, true}, Step{4, 0, true}}) {
        EXPECT_EQ(Take(ten, step.count), step.taken) << step.count;
        EXPECT_EQ(ten->IsAtEnd(), step.atEnd) << step.count;
    }

    const FetchTask again = Fetch(Query(u"Title[TI] = 'ten'"), 50);
    KelmarIdx::TruncateStatusEnum status = KelmarIdx::tsTruncated;
    EXPECT_EQ(Take(again, -1, &status), 0) << "a negative count hands out none";
    EXPECT_EQ(status, KelmarIdx::tsAllRequestedRange) << "the cursor had fewer than asked, all of them";
    EXPECT_EQ(Take(again, 3), 3);
    EXPECT_EQ(Take(again, 0), 7) << "0 hands out all that remain";
    EXPECT_TRUE(again->IsAtEnd());
}

TEST_F(QueryTasks, AFetchTaskOfCountZeroHoldsEveryRemainingHitAndOfANegativeCountNone)
{
    const FetchTask all = Fetch(Query(u"Title[TI] = 'deed'"), 0);
    for (const int taken : {10, 10, 5}) {
        EXPECT_FALSE(all->IsAtEnd());
        EXPECT_EQ(Take(all, 10), taken);
    }
    EXPECT_TRUE(all->IsAtEnd());

    const FetchTask none = Fetch(Query(u"Title[TI] = 'deed'"), -1);
    EXPECT_EQ(Take(none, 0), 0);
    EXPECT_TRUE(none->IsAtEnd());
}

// ---- the bounds -------------------------------------------------------------------------------

class BoundedQueryTasks : public QueryTasks
{
protected:
    void SetUp() override
    {
        KelmarNetSrv::ServerLimits limits;
        limits.MaxHitsPerFetch = 5;
        limits.MaxIndexCursorsPerClient = 2;
        limits.MaxDatabaseConnections = 2;
        limits.ConnectionWaitMilliseconds = 3000;
        StartIndexed(limits);
    }
};

TEST_F(BoundedQueryTasks, AnOpenTaskRegistersItsCursorAndWaitsWithItUntilTerminated)
{
    // Both connections of the pool are taken (the test thread's and this one's): the
    // task stops at its reservation, after it has begun.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        const Tablora::ReserveConnectionForThread reservation(
            server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(KelmarTest::Eventually([&] { return held.load(); }));
    const OpenTask open = NewOpen(kim.token, u"Title[TI] = 'ten'");
    std::string bounds;
    EXPECT_EQ(Current(*open, &bounds), 0);
    EXPECT_EQ(bounds, "0 2");
    open->Resume();
    EXPECT_TRUE(KelmarTest::Eventually([&] { return Current(*open) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Current(*open), 1);
    EXPECT_FALSE(open->GetResult()) << "nothing before the result is ready";
    EXPECT_TRUE(open->GetCursor().IsNull());
    release = true;
    holder.join();

    EXPECT_TRUE(KelmarTest::Eventually([&] { return Current(*open) == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(Current(*open), 2) << "it waits";
    EXPECT_TRUE(open->GetResult());
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor = open->GetCursor();
    ASSERT_FALSE(cursor.IsNull());
    EXPECT_EQ(kim.token->GetIndexQueryCursor(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID()).Get(),
              cursor.Get());
    const std::string id = U8(open->GetTaskID().GetString());
    EXPECT_NE(ProgressOf(TaskStatus(id)).find("Current=\"2\""), std::string::npos);
    open->Terminate();
    EXPECT_TRUE(KelmarTest::Eventually([&] { return ProgressOf(TaskStatus(id)) == kEnded; }));
}

TEST_F(BoundedQueryTasks, AFetchTaskTakesAtMostTheBoundAndSaysItWasTruncated)
{
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> eight = Query(u"Title[TI] = 'eight'");
    KelmarIdx::TruncateStatusEnum status = KelmarIdx::tsAllRequestedRange;
    const FetchTask first = Fetch(eight, 8);
    EXPECT_EQ(Take(first, 0, &status), 5);
    EXPECT_EQ(status, KelmarIdx::tsTruncated);
    const FetchTask second = Fetch(eight, 8);
    EXPECT_EQ(Take(second, 0, &status), 3);
    EXPECT_EQ(status, KelmarIdx::tsAllRequestedRange);
}

TEST_F(BoundedQueryTasks, AnOpenTaskCountsAgainstTheClientsCursorBound)
{
    Query(u"Title[TI] = 'ten'");
    Query(u"Title[TI] = 'eight'");
    const OpenTask third = NewOpen(kim.token, u"Title[TI] = 'deed'");
    const std::string id = U8(third->GetTaskID().GetString());
    third->Resume();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return TaskStatus(id).status != 200; }));
    EXPECT_EQ(TaskStatus(id).body, "Client holds 2 index cursors; close cursors before opening more.");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 2);
}

TEST_F(BoundedQueryTasks, WaitingOpenTasksHoldNoConnectionOfThePool)
{
    // The pool's two connections are free for the tasks and the requests.
    reservation.reset();
    std::vector<OpenTask> waiting;
    for (const char16_t* text : {u"Title[TI] = 'ten'", u"Title[TI] = 'eight'"})
        waiting.push_back(NewOpen(kim.token, text));
    const KelmarNetSrv::NetClientTokenPtr other = LogOn(*server, u"U-WOLF").token;
    waiting.push_back(NewOpen(other, u"Title[TI] = 'deed'"));
    for (const OpenTask& task : waiting)
        Run(task);
    for (int i = 0; i < 3; ++i) {
        const Answer answer = TaskStatus(U8(waiting[0]->GetTaskID().GetString()));
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
}

} // namespace
