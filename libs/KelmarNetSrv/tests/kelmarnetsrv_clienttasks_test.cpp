// Client tasks in a started server over real HTTP: "TaskStatus" and "TaskTerminate"
// on running, ended, failed and unknown tasks, the error messages and their bound,
// the tasks belonging to their client, the client's bound of tasks and the end of its
// tasks with its logoff, and idle clients kept while their task runs.
#include "kelmarnetsrv_tasktesting.h"

#include <kelmar/testing/Raised.h>

#include <chrono>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::NetClientTokenPtr;

// Each test drives client tasks from two sides: over HTTP with status and terminate requests, and
// in the server itself through its task manager and registry. A started task stays running until
// the test releases the tasks, a terminate request reaches it or its client is removed, and a
// planned message makes it fail. Tasks end on threads of their own, so the tests first wait until
// a task has started, and later poll until its id is no longer registered, before they check the
// outcome. An id the client may not see answers just like an ended task.
TEST_F(TaskServerTest, ARunningTaskReportsItsProgressAndAnEndedOneMinusOne)
{
    Start();
    const NetClientTokenPtr kim = Logon();
    const std::string id = StartTask(kim);
    ASSERT_TRUE(tasks.WaitStarted(1));
    const Answer running = Status(kim, id);
    EXPECT_EQ(running.status, 200);
    EXPECT_EQ(Progress(running), kRunning);
    EXPECT_EQ(tasks.servedOwnClient.load(), 1) << "the task's thread serves the task's client";
    KelmarNetSrv::ClientTaskThreadPtr task;
    ASSERT_TRUE(Manager()->FindTask(Vexbind::COMID(W(id)), task));
    EXPECT_TRUE(Manager()->HasClientTasks(kim));
    // The test drops its own reference before the release, so that it holds nothing of the task
    // while it waits for the id to leave the registry.
    task = nullptr;

    tasks.Release();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    EXPECT_EQ(Progress(Status(kim, id)), kEnded);
    EXPECT_FALSE(Manager()->HasClientTasks(kim));
    EXPECT_EQ(Progress(Status(kim, "{00000000-0000-0000-0000-000000000000}")), kEnded);
}

TEST_F(TaskServerTest, AFailedTaskAnswersItsMessageOnEveryPollUntilFiftyNewerFailuresEvictIt)
{
    Start();
    const NetClientTokenPtr kim = Logon();
    // Released before any start, so each task here runs straight on to its planned failure.
    tasks.Release();
    tasks.Plan({"The first task broke."});
    const std::string first = StartTask(kim);
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(first); }));
    // Two polls show that reading the message does not use it up.
    for (int poll = 0; poll < 2; ++poll) {
        const Answer answer = Status(kim, first);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
        EXPECT_EQ(answer.body, "The first task broke.");
    }
    // With the first failure these make 51. Waiting for each task before starting the next keeps
    // the failures in order, so the first is the oldest and the one that is dropped; its id then
    // answers as ended instead of with status 500.
    for (int i = 0; i < 50; ++i) {
        tasks.Plan({"Task " + std::to_string(i) + " broke."});
        const std::string id = StartTask(kim);
        ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    }
    EXPECT_EQ(Progress(Status(kim, first)), kEnded);
}

TEST_F(TaskServerTest, TaskTerminateEndsARunningTaskAtItsStopPointAndAnswersTheEmptyEnvelope)
{
    Start();
    const NetClientTokenPtr kim = Logon();
    const std::string id = StartTask(kim);
    ASSERT_TRUE(tasks.WaitStarted(1));
    const Answer answer = Request(kim, "TaskTerminate", "<Task ID=\"" + id + "\"/>");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "<Response Result=\"Success\">\r\n</Response>");
    // Nothing releases the tasks in this test, so the end can only come from the terminate
    // request. The answer may arrive before the task is gone, hence the polling.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    EXPECT_EQ(tasks.endedWork.load(), 1);
    EXPECT_EQ(Progress(Status(kim, id)), kEnded);
    // Terminating an unknown id is no error: the answer equals the one for a running task.
    const Answer unknown =
        Request(kim, "TaskTerminate", "<Task ID=\"{11111111-2222-3333-4444-555555555555}\"/>");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, answer.body);
}

TEST_F(TaskServerTest, ATaskBodyNeedsTheTaskElementWithAnIdAsItsOutermostElement)
{
    Start();
    const NetClientTokenPtr kim = Logon();
    struct Case
    {
        const char* inside;
        std::string text; // the message, or the condition of the assertion
    };
    // A missing ID and an empty one fail on the same condition. In the third case the outer
    // element is valid by itself, and the nested one causes the refusal.
    const Case cases[] = {
        {"<Task/>", "!id.IsEmpty()"},
        {"<Task ID=\"\"/>", "!id.IsEmpty()"},
        {"<Task ID=\"X\"><Task ID=\"Y\"/></Task>", "Element 'Task' must be a root element."},
        {"<Job ID=\"X\"/>", "Unrecognized element 'Job'."},
    };
    for (const char* type : {"TaskStatus", "TaskTerminate"}) {
        for (const Case& c : cases) {
            const Answer answer = Request(kim, type, c.inside);
            EXPECT_EQ(answer.status, 500) << type << " " << c.inside;
            // A leading exclamation mark marks an asserted condition, which is cut out of the
            // longer assertion text before comparing; other messages must be the whole body.
            const bool assertion = c.text[0] == '!';
            EXPECT_EQ(assertion ? KelmarTest::AssertedCondition(answer.body) : answer.body, c.text)
                << type << " " << c.inside;
        }
    }
}

TEST_F(TaskServerTest, WaitingForAllTasksReturnsAtOnceWithoutTasks)
{
    const auto begin = std::chrono::steady_clock::now();
    Manager()->WaitForAllTasks(60000);
    // Generous enough for a slow machine, yet a call that sat out its full time limit would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(Manager()->GetTaskCount(), 0);
}

// Mend: a task and its error message belong to the client that started it.
TEST_F(TaskServerTest, AnotherClientsTaskIsAnUnknownIdToAClient)
{
    Start();
    const NetClientTokenPtr a = Logon(u"U-KIM");
    const NetClientTokenPtr b = Logon(u"U-CLERK");
    const std::string id = StartTask(a);
    ASSERT_TRUE(tasks.WaitStarted(1));
    // To B the running task looks ended, and its terminate request succeeds without touching the
    // task, as A's next poll shows.
    EXPECT_EQ(Progress(Status(b, id)), kEnded);
    EXPECT_EQ(Request(b, "TaskTerminate", "<Task ID=\"" + id + "\"/>").status, 200);
    EXPECT_EQ(Progress(Status(a, id)), kRunning) << "still running";
    EXPECT_TRUE(Registered(id));

    tasks.Plan({"Secret of A."});
    const std::string failing = StartTask(a);
    ASSERT_TRUE(tasks.WaitStarted(2));
    // The task ends early on request and still fails with its planned message, which only A gets
    // to read.
    EXPECT_EQ(Request(a, "TaskTerminate", "<Task ID=\"" + failing + "\"/>").status, 200);
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(failing); }));
    EXPECT_EQ(Progress(Status(b, failing)), kEnded);
    EXPECT_EQ(Status(a, failing).body, "Secret of A.");
}

// Mend: a client has a bounded number of tasks, and its tasks end with its logoff.
TEST_F(TaskServerTest, AClientsTasksAreBoundedAndAskedToEndWhenItLeaves)
{
    KelmarNetSrv::ServerLimits limits;
    limits.MaxClientTasksPerClient = 2;
    server->SetServerLimits(limits);
    Start();
    const NetClientTokenPtr a = Logon(u"U-KIM");
    const NetClientTokenPtr b = Logon(u"U-CLERK");
    const std::string first = StartTask(a);
    const std::string second = StartTask(a);
    ASSERT_TRUE(tasks.WaitStarted(2));
    const Answer refused = Request(a, "TestStartTask");
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.Header("X-Exception-Code"), "3");
    EXPECT_EQ(refused.body, "Client has 2 running tasks; wait for one to end before starting another.");
    EXPECT_EQ(Manager()->GetTaskCount(), 2) << "the refused task left nothing registered";
    // The bound counts per client: A is full with 2 tasks, yet B can start the third task in the
    // server.
    const std::string others = StartTask(b);
    ASSERT_TRUE(tasks.WaitStarted(3));

    // A's tasks are still unreleased, so their end follows from removing the client; B's task must
    // run on.
    server->RemoveClientToken(a, false);
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(first) && !Registered(second); }));
    EXPECT_TRUE(Registered(others));
    EXPECT_EQ(Progress(Status(b, others)), kRunning);
}

TEST_F(TaskServerTest, ConcurrencyAnIdleClientStaysWhileItsTaskRunsAndGoesOnceItEnded)
{
    Chronel::TimeSpan interval;
    interval.SetAsMilliSeconds(20); // idle after 6 * 3 * 20 ms
    server->SetKeepAliveInterval(interval);
    Start();
    const NetClientTokenPtr kim = Logon();
    const std::string id = StartTask(kim);
    ASSERT_TRUE(tasks.WaitStarted(1));
    Chronel::TimeSpan limit;
    limit.SetAsMilliSeconds(360);
    // The token is asked directly and no request is sent, so the client really stays idle past 6 *
    // 3 * 20 = 360 ms.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return kim->IdleTimeExceeds(limit); }));
    // Several ticks of the keep-alive timer have looked at the idle client by now.
    server->RemoveOrphanClientTokens();
    KelmarNetSrv::NetClientTokenPtr found;
    EXPECT_TRUE(server->FindClientTokenBySessionID(kim->GetSessionID(), found));
    found = nullptr;

    tasks.Release();
    // The test does not call for the removal again, so the server's own timer has to do it. Each
    // poll's token is local to the lambda, so no reference is carried from one poll to the next.
    EXPECT_TRUE(KelmarTest::Eventually([&] {
        KelmarNetSrv::NetClientTokenPtr token;
        return !server->FindClientTokenBySessionID(kim->GetSessionID(), token);
    }));
    EXPECT_EQ(server->GetClientTokenCount(), 0);
}

} // namespace
} // namespace KelmarNetSrvTest
