// The stop of a started server with clients and tasks over real HTTP on loopback: what
// a stop leaves, overlapping stops, the linger stop, the termination flags, the
// free-space watch on the real disk, and the stop's bounded waits for a task that
// ignores termination, for an index recovery that never ends, and for running
// requests and tasks.
#include "kelmarnetsrv_tasktesting.h"

#include <Pathwise_Files.h>
#include <kelmar/testing/Raised.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::NetClientTokenPtr;
using KelmarNetSrv::Server;
using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the wall clock during a test cannot upset the time
// bounds checked with it.
double SecondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Whether a TCP client reaches the port on 127.0.0.1.
bool Connects(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // No request is sent. A completed TCP handshake is enough, so true shows that something
    // listens on the port, not that it answers.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Counts how often an event is raised. The count is atomic because a stop may run on another
// thread than the one that reads it. The bound event refers to this object, so a test unbinds it
// before its local counter goes out of scope.
class Counter
{
public:
    void Receive(Server*) { ++count; }
    Server::ServerEvent Event()
    {
        Server::ServerEvent event;
        event.Bind<Counter, &Counter::Receive>(this);
        return event;
    }
    std::atomic<int> count{0};
};

// What the linger stop's completion routine was told, and when.
class Completion
{
public:
    // Copies the user names into the test's own strings under the lock, so the accessors can be
    // called from the test thread while the routine runs on another one.
    void Receive(Server*, KelmarNetSrv::LingerStopStatus status, const vosk::ArrayT<String>& users)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = status;
        for (int i = 0; i < users.Count(); ++i)
            m_Users.push_back(U8(users[i]));
        m_When = Clock::now();
        // Notified while the lock is held: a waiting test cannot return from Wait, and then
        // destroy this object, before the notification is done.
        m_Changed.notify_all();
    }
    Server::LingerStopCompletion Routine()
    {
        Server::LingerStopCompletion routine;
        routine.Bind<Completion, &Completion::Receive>(this);
        return routine;
    }
    // Also returns at once when the routine was told before the wait began, since the predicate
    // looks at the stored status. False means that nothing came within 60 seconds.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_Status != 0; });
    }
    int Status()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Status;
    }
    Lines Users()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Users;
    }
    Clock::time_point When()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_When;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    // Zero stands for "not told yet". Wait and the tests that check for a pending linger stop rely
    // on it, so a real status must not be zero.
    int m_Status = 0;
    Lines m_Users;
    // Only meaningful once Wait has returned true.
    Clock::time_point m_When;
};

// Takes fractions, so that a test can ask for a time-out of 0.2 seconds.
Chronel::TimeSpan Seconds(double seconds)
{
    Chronel::TimeSpan span;
    span.SetAsSeconds(seconds);
    return span;
}

using StopTest = TaskServerTest;

// Fills each kind of state a run leaves behind (a listening port, sessions, definitions, a failed
// task's message, a client), stops the server, and checks that all of it has gone before a second
// run begins.
TEST_F(StopTest, AStopEndsTheRunAndLeavesNothingOfItAndTheServerStartsAgain)
{
    Counter stopped;
    server->OnStopped = stopped.Event();
    server->Stop();
    // Without a run there is nothing to end, so the event must not be raised.
    EXPECT_EQ(stopped.count.load(), 0) << "a stopped server does nothing";

    Start();
    const NetClientTokenPtr kim = Logon();
    // Released and planned before the task starts: the task takes its plan when it is constructed,
    // and with the release already given it goes straight on to raise "Broke." instead of waiting.
    tasks.Release();
    tasks.Plan({"Broke."});
    const std::string id = StartTask(kim);
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    Textura::StringT<char> message;
    // The failed task has left the registry by now, but its message can still be found by its id.
    // That is what the stop has to clear.
    ASSERT_TRUE(Manager()->FindTaskErrorMessage(Vexbind::COMID(W(id)), message));
    // These two checks show that there is something to remove; without them the checks for
    // emptiness after the stop would prove nothing.
    EXPECT_FALSE(Sessions().empty());
    EXPECT_GT(server->GetDefinitionSet()->GetDocumentDefCount(), 0);

    server->Stop();
    EXPECT_EQ(stopped.count.load(), 1);
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(Connects(port));
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(server->GetDefinitionSet()->GetDocumentDefCount(), 0);
    EXPECT_FALSE(Manager()->FindTaskErrorMessage(Vexbind::COMID(W(id)), message));
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    EXPECT_FALSE(server->GetRoutineCheckTimer_()->GetEnabled());
    EXPECT_FALSE(server->GetKeepAliveTimer_()->GetEnabled());

    Start();
    EXPECT_TRUE(server->IsRunning());
    // Start has read the port number anew, so this reaches the listener of the second run.
    EXPECT_TRUE(Connects(port));
    // The fixture's destructor stops the server once more, after the local counter is gone, so the
    // event must not point to it any longer.
    server->OnStopped = Server::ServerEvent();
}

// The rest of the run ends as in every stop; the one who stopped learns that the
// server's state was not written.
TEST_F(StopTest, AFailedSaveOfTheWorkingStoreEndsTheStopAndIsRaisedAfterIt)
{
    Start();
    Counter stopped;
    server->OnStopped = stopped.Event();
    const NetClientTokenPtr kim = Logon();
    // TaskServer's DoBeforeLogoff does the base class's work first and then raises, so the failure
    // arises in the middle of the stop, with the logoff and the rest still to come.
    server->failStoreSave = true;
    EXPECT_EQ(KelmarTest::RaisedText([&] { server->Stop(); }), "database or disk is full");
    EXPECT_EQ(stopped.count.load(), 1);
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(Connects(port));
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    // The failure is still switched on here. That this call raises nothing shows, together with
    // the count, that the sequence is not entered again.
    server->Stop();
    EXPECT_EQ(stopped.count.load(), 1) << "stopped once";

    // Cleared before the next run, because the fixture's destructor stops that run and an
    // exception leaving a destructor ends the process.
    server->failStoreSave = false;
    Start();
    EXPECT_TRUE(server->IsRunning());
    server->OnStopped = Server::ServerEvent();
}

// Whichever thread comes first, the event is raised once in each round: the count is 1, 2 and 3
// after the three rounds. A sequence run twice in the first round would already give 2.
TEST_F(StopTest, ConcurrencyTwoStopsFromTwoThreadsRunTheSequenceOnce)
{
    Counter stopped;
    server->OnStopped = stopped.Event();
    for (int round = 0; round < 3; ++round) {
        Start();
        std::thread other([&] { server->Stop(); });
        server->Stop();
        // Both calls must have returned before the state is read, as either of them may be the one
        // that does the work.
        other.join();
        EXPECT_FALSE(server->IsRunning());
        EXPECT_EQ(stopped.count.load(), round + 1);
    }
    server->OnStopped = Server::ServerEvent();
}

// Goes through the sources of the two flags in turn: no handler, the host's answer, a stop in
// progress, and the separate request to end only the index recovery.
TEST_F(StopTest, QueryTerminateIsTrueDuringAStopElseWhatTheHostSays)
{
    EXPECT_FALSE(server->DoQueryTerminateStatus());
    EXPECT_FALSE(server->DoQueryTerminateIndexRecoveryStatus());
    struct Host
    {
        bool answer = false;
        void Ask(Server*, bool& terminate) { terminate = answer; }
    } host;
    Server::QueryTerminateEvent ask;
    ask.Bind<Host, &Host::Ask>(&host);
    server->OnQueryTerminate = ask;
    EXPECT_FALSE(server->DoQueryTerminateStatus());
    host.answer = true;
    EXPECT_TRUE(server->DoQueryTerminateStatus());
    EXPECT_TRUE(server->DoQueryTerminateIndexRecoveryStatus());
    // Set back to false, so that a true seen during the stop below can only come from the stop
    // itself.
    host.answer = false;

    // Samples both flags from inside OnStopped, while the stop is still under way. Reading them
    // after Stop has returned would be too late, as they are cleared by then.
    struct During
    {
        bool terminate = false;
        bool recovery = false;
        void Stopped(Server* server)
        {
            terminate = server->DoQueryTerminateStatus();
            recovery = server->DoQueryTerminateIndexRecoveryStatus();
        }
    } during;
    server->OnStopped.Bind<During, &During::Stopped>(&during);
    Start();
    server->Stop();
    EXPECT_TRUE(during.terminate);
    EXPECT_TRUE(during.recovery);
    EXPECT_FALSE(server->DoQueryTerminateStatus()) << "cleared at the end of the stop";

    // Works in one direction only: the recovery is told to end, while other long operations go on.
    server->terminateIndexRecovery();
    EXPECT_TRUE(server->DoQueryTerminateIndexRecoveryStatus());
    EXPECT_FALSE(server->DoQueryTerminateStatus());
    server->OnStopped = Server::ServerEvent();
    server->OnQueryTerminate = Server::QueryTerminateEvent();
}

// The host asks for the connected users while the server stops: their names are read
// from the store, which the stop logs off meanwhile. Asking neither fails nor keeps the
// stopped server's store open.
TEST_F(StopTest, ConcurrencyAskingForTheConnectedUsersDuringAStopFailsNothingAndTheServerStops)
{
    // The rounds repeat the race, since a single one may miss the moment at which the store is
    // logged off.
    for (int round = 0; round < 10; ++round) {
        Start();
        const NetClientTokenPtr kim = Logon();
        std::atomic<bool> stopped{false};
        std::atomic<int> asked{0};
        // Written only by the host thread and read here only after the join, so it needs no lock.
        std::string failure;
        std::thread host([&] {
            while (!stopped && failure.empty()) {
                vosk::ArrayT<String> names;
                failure = KelmarTest::RaisedTextOr([&] { server->GetConnectedUsers(names); }, "");
                ++asked;
            }
        });
        // The stop begins only when at least one call has been made, so that the asking really
        // overlaps it.
        ASSERT_TRUE(KelmarTest::Eventually([&] { return asked > 0; }));
        server->Stop();
        // Set after Stop has returned, so the host keeps asking through the whole stop and a
        // little beyond it.
        stopped = true;
        host.join();
        EXPECT_EQ(failure, "") << "round " << round;
        EXPECT_FALSE(server->IsRunning()) << "round " << round;
    }
}

// ---- the linger stop ----------------------------------------------------------------------------

TEST_F(StopTest, ALingerStopWithoutClientsStopsAtOnce)
{
    Start();
    Completion completion;
    server->LingerStop(completion.Routine(), Seconds(60));
    // Read without waiting: with no client connected the routine is told before LingerStop
    // returns, and the 60 seconds play no part.
    EXPECT_EQ(completion.Status(), KelmarNetSrv::lssStopped);
    EXPECT_TRUE(completion.Users().empty());
    EXPECT_FALSE(server->IsRunning());
    // A missing completion routine is refused by an assertion, which is raised as an exception;
    // its condition is picked out of the text.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { server->LingerStopBegin(Server::LingerStopCompletion(), Seconds(1)); })),
              "completionRoutine != NULL");
}

TEST_F(StopTest, ConcurrencyALingerStopEndsHalfASecondAfterTheLastClientHasGone)
{
    Start();
    const NetClientTokenPtr kim = Logon(u"U-KIM");
    const NetClientTokenPtr clerk = Logon(u"U-CLERK");
    Completion completion;
    // The time-out is far longer than the test, so the end can only come from the clients leaving.
    server->LingerStop(completion.Routine(), Seconds(60));
    EXPECT_TRUE(server->IsShuttingDown());
    EXPECT_TRUE(server->IsRunning());
    // Longer than the half second of grace, which shows that the grace does not run while clients
    // are connected.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(completion.Status(), 0);
    server->RemoveClientToken(kim, false);
    server->RemoveClientToken(clerk, false);
    // Taken after the last removal has returned, so slightly less than half a second may be
    // measured. The lower bound of 0.4 allows for that.
    const Clock::time_point gone = Clock::now();
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.Status(), KelmarNetSrv::lssStopped);
    EXPECT_TRUE(completion.Users().empty());
    const double after = std::chrono::duration<double>(completion.When() - gone).count();
    EXPECT_GE(after, 0.4);
    EXPECT_LE(after, 3.0) << "half a second, with room for a loaded machine";
    // Polled, because the routine may be told before the server has finished stopping.
    EXPECT_TRUE(KelmarTest::Eventually([&] { return !server->IsRunning(); }));
}

// A time-out does not stop the server. It reports who is still there and leaves the server running
// but refusing requests, until the host either cancels or stops it.
TEST_F(StopTest, ConcurrencyALingerStopThatTimesOutReportsTheClientsAndRefusesUntilCancelled)
{
    Start();
    const NetClientTokenPtr kim = Logon(u"U-KIM");
    Completion completion;
    server->LingerStop(completion.Routine(), Seconds(1));
    EXPECT_EQ(Request(kim, "KeepAlive").Header("X-Exception-Code"), "21");
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.Status(), KelmarNetSrv::lssClientsConnected);
    // The routine gets user names, not ids: the client was registered as U-KIM.
    EXPECT_EQ(completion.Users(), (Lines{"kim"}));
    EXPECT_TRUE(server->IsRunning());
    EXPECT_TRUE(server->IsShuttingDown());
    EXPECT_EQ(Request(kim, "KeepAlive").Header("X-Exception-Code"), "21");

    server->CancelLingerStop();
    EXPECT_FALSE(server->IsShuttingDown());
    EXPECT_EQ(Request(kim, "KeepAlive").status, 200);
    EXPECT_TRUE(server->IsRunning());
}

// The last client leaves while the linger stop's time-out ends it: whichever comes
// first, the routine is told once, the logoff neither fails nor keeps the stopped
// server's store open, and no timer is left armed. The logoff's log line looks its
// user up while the end's stop logs the store off.
TEST_F(StopTest, ConcurrencyALastLogoffAtTheEndOfTheLingerTimeOutHangsNothing)
{
    for (int round = 0; round < 10; ++round) {
        Start();
        const NetClientTokenPtr kim = Logon();
        Completion completion;
        server->LingerStop(completion.Routine(), Seconds(0.2));
        // Sleeps 190, 192 and so on up to 208 ms against a time-out of 200 ms, so the logoffs fall
        // on both sides of the moment the timer is due.
        std::this_thread::sleep_for(std::chrono::microseconds(190000 + round * 2000));
        EXPECT_NO_THROW(server->RemoveClientToken(kim, false)) << "round " << round;
        ASSERT_TRUE(completion.Wait()) << "round " << round;
        const int status = completion.Status();
        const char* told = status == KelmarNetSrv::lssStopped            ? "lssStopped"
                           : status == KelmarNetSrv::lssClientsConnected ? "lssClientsConnected"
                                                                         : "an unknown status";
        // With this outcome the server still runs and still refuses requests, so the round has to
        // cancel and stop it itself. With the other outcome the linger stop ends the run.
        if (status == KelmarNetSrv::lssClientsConnected) {
            EXPECT_EQ(completion.Users(), (Lines{"kim"}));
            server->CancelLingerStop();
            server->Stop();
        }
        ASSERT_TRUE(KelmarTest::Eventually([&] { return !server->IsRunning(); }))
            << "round " << round << ", told " << told;
        // Looked at only after the run has ended, whichever way it ended. An armed timer here
        // would have outlasted the run that set it.
        EXPECT_FALSE(server->GetLingerStopTimer_()->GetEnabled()) << "round " << round << ", told " << told;
    }
}

// ---- the free-space watch -----------------------------------------------------------------------

class FreeSpaceTest : public TaskServerTest
{
protected:
    FreeSpaceTest()
    {
        // The current folder is a working folder: the test's own, on the same disk.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        server->index = Holdwell::CoPtr<IndexStandIn>(new Holdwell::UnknownImplT<IndexStandIn>);
        server->index->AddFolder(indexes.string());
    }
    // Runs before the base fixture is taken down, so the process has already left the test's
    // folder by then.
    ~FreeSpaceTest() override { std::filesystem::current_path(m_Previous); }

    // Blocks available to unprivileged users times the fragment size: 1000 blocks of 4096 bytes
    // give 4096000. The cast makes the product 64 bits wide. If the call fails, the expectation
    // reports it and the zeroed structure yields 0.
    static std::uint64_t FreeBytes(const std::filesystem::path& path)
    {
        struct statvfs info
        {};
        EXPECT_EQ(::statvfs(path.c_str(), &info), 0);
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }
    // Cuts off to whole units, as the expected log text has them: 1572864 bytes give "1".
    static std::string MiB(std::uint64_t bytes) { return std::to_string(bytes / 1048576); }

    std::filesystem::path indexes = folder.Path("indexes/global");
    // The margin kept between a threshold and the real free space. Other programs use the same
    // disk during a test, and a smaller margin could be crossed by what they write or delete.
    static constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

private:
    std::filesystem::path m_Previous;
};

// Moves the threshold instead of the disk's contents. With 50 GiB free, a threshold of 51 GiB
// makes the folder short of space and one of 49 GiB makes it sufficient again.
TEST_F(FreeSpaceTest, AFolderIsWarnedAboutOnceUntilItHasSpaceAgainAndAMissingIndexFolderIsMade)
{
    Start();
    ASSERT_FALSE(std::filesystem::exists(indexes));
    const std::uint64_t free = FreeBytes(folder.Path(""));
    // Free space cannot be below zero, so the critical case, which would stop the server, is ruled
    // out here.
    server->m_CriticalFreeSpace = 0;
    server->m_WarningFreeSpace = free + kGiB;
    const std::string warning = "Warning: the drive containing folder '" + indexes.string() +
                                "' has less than " + MiB(free + kGiB) + " megabytes of free space.";
    server->ProcessLowSpaceSituation();
    EXPECT_TRUE(std::filesystem::is_directory(indexes));
    const Lines first = log.Take();
    EXPECT_EQ(std::count(first.begin(), first.end(), warning), 1);
    EXPECT_EQ(first.size(), 2u) << "the index folder and the current folder";
    server->ProcessLowSpaceSituation();
    EXPECT_TRUE(log.Take().empty()) << "once";

    // The values are unsigned: with less than 1 GiB free the subtraction would wrap round to a
    // huge threshold and warn again, so zero is used instead.
    server->m_WarningFreeSpace = free > kGiB ? free - kGiB : 0;
    // This silent pass is needed: seeing enough space is what makes the folder due for a warning
    // at the next shortage.
    server->ProcessLowSpaceSituation();
    EXPECT_TRUE(log.Take().empty());
    server->m_WarningFreeSpace = free + kGiB;
    server->ProcessLowSpaceSituation();
    const Lines again = log.Take();
    EXPECT_EQ(std::count(again.begin(), again.end(), warning), 1) << "again after space came back";
    EXPECT_TRUE(server->IsRunning());
}

TEST_F(FreeSpaceTest, ACriticalShortageStopsTheServerAtTheCheckThatSeesIt)
{
    Start();
    const std::uint64_t free = FreeBytes(folder.Path(""));
    server->m_CriticalFreeSpace = free + kGiB;
    // The check runs on this thread, and the server has stopped by the time it returns, so nothing
    // is waited for.
    server->DoRoutineCheck();
    EXPECT_FALSE(server->IsRunning());
    const Lines lines = log.Take();
    ASSERT_FALSE(lines.empty());
    // Only the text before and after the path is compared, so the test does not depend on which
    // watched folder is reported first.
    EXPECT_EQ(lines.front().substr(0, lines.front().find('\'')), "Critical: the drive containing folder ");
    EXPECT_NE(lines.front().find("' has less than " + MiB(free + kGiB) +
                                 " megabytes of free space. \r\nServer now will stop."),
              std::string::npos);
}

// ---- the stop's bounded waits (mends) -----------------------------------------------------------

TEST_F(StopTest, ConcurrencyAStopLeavesATaskThatIgnoresTerminationToEndOnItsOwn)
{
    KelmarNetSrv::ServerLimits limits;
    limits.StopTimeoutMilliseconds = 500;
    server->SetServerLimits(limits);
    Start();
    const NetClientTokenPtr kim = Logon();
    // No failure, but the task runs on for 2000 ms after it was asked to end, four times what the
    // stop allows.
    tasks.Plan({"", 2000});
    const std::string id = StartTask(kim);
    // The task must be inside its work before the stop; otherwise there might be nothing yet for
    // the stop to wait for.
    ASSERT_TRUE(tasks.WaitStarted(1));
    const Clock::time_point begin = Clock::now();
    server->Stop();
    const double took = SecondsSince(begin);
    // The lower bound shows that the stop did wait for the task, the upper one that it gave up: it
    // returns after about 0.5 seconds, while the task sleeps until about 2.
    EXPECT_GE(took, 0.4);
    EXPECT_LT(took, 1.9) << "not the task's two seconds";
    const Lines lines = log.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 client tasks did not end within 500 ms of the stop."),
              lines.end());
    EXPECT_TRUE(Registered(id)) << "still running, still registered";

    // The new run begins while the old task is still in its sleep, and the task must be able to
    // leave the registry during that run.
    Start();
    EXPECT_TRUE(server->IsRunning());
    EXPECT_TRUE(KelmarTest::Eventually([&] { return !Registered(id); }));
    EXPECT_EQ(tasks.endedWork.load(), 1) << "it ended its work itself";
}

TEST_F(StopTest, ConcurrencyAStopDoesNotWaitForAnIndexRecoveryBeyondItsTimeOut)
{
    KelmarNetSrv::ServerLimits limits;
    limits.StopTimeoutMilliseconds = 500;
    server->SetServerLimits(limits);
    server->index = Holdwell::CoPtr<IndexStandIn>(new Holdwell::UnknownImplT<IndexStandIn>);
    Start();
    // Nothing clears this flag, so the recovery never ends by itself and only the time-out lets
    // the stop go on. Hence the loose upper bound below: returning at all is the point.
    server->index->recovering = true;
    const Clock::time_point begin = Clock::now();
    server->Stop();
    const double took = SecondsSince(begin);
    EXPECT_GE(took, 0.4);
    EXPECT_LT(took, 10.0);
    EXPECT_FALSE(server->IsRunning());
    const Lines lines = log.Take();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "The index recovery did not end within 500 ms of the stop."),
        lines.end());
}

TEST_F(StopTest, ConcurrencyAStopDuringRunningRequestsAndTasksEndsThemAndTheServerStartsAgain)
{
    KelmarNetSrv::ServerLimits limits;
    // Ample time for requests and tasks that react to termination, so they end by themselves and
    // are not left behind.
    limits.StopTimeoutMilliseconds = 10000;
    server->SetServerLimits(limits);
    Start();
    const NetClientTokenPtr kim = Logon();
    const NetClientTokenPtr clerk = Logon(u"U-CLERK");
    // Three tasks for clerk (0, 2 and 4) and two for kim, so more than one client has work
    // running.
    for (int i = 0; i < 5; ++i)
        StartTask(i % 2 ? kim : clerk);
    ASSERT_TRUE(tasks.WaitStarted(5));
    // These counters are shared by the whole process, so what an earlier test may have left in
    // them is reset.
    g_SlowRunning = 0;
    g_SlowEnded = 0;
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i)
        clients.emplace_back([&, i] {
            Request(i % 2 ? kim : clerk, "TestSlow");
            ++answered;
        });
    // All twenty must be running at once before the stop. Each loops until the server's
    // termination flag turns true, which here only the stop brings about.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return g_SlowRunning.load() == 20; }));
    const Clock::time_point begin = Clock::now();
    server->Stop();
    EXPECT_LT(SecondsSince(begin), 10.0);
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(g_SlowEnded.load(), 20) << "every request ended before the stop went on";
    EXPECT_EQ(Manager()->GetTaskCount(), 0) << "every task ended";
    // Joined before the answers are counted, because a client thread may still be reading its
    // answer when Stop has returned. The count covers returned requests, whatever their status.
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered.load(), 20);

    Start();
    EXPECT_TRUE(server->IsRunning());
    // The stop removed the earlier clients, so a new one is registered for the second run.
    const NetClientTokenPtr again = Logon();
    EXPECT_EQ(Request(again, "KeepAlive").status, 200);
}

// While a stop runs, a request that still reaches the server (the stop waits for an
// index recovery) and a new connection the HTTP server no longer takes (the stop
// waits for a task) are both told that the server is shutting down, never that it
// is full.
TEST_F(StopTest, ConcurrencyRequestsDuringAStopAreToldTheServerIsShuttingDown)
{
    KelmarNetSrv::ServerLimits limits;
    limits.StopTimeoutMilliseconds = 20000;
    server->SetServerLimits(limits);
    server->index = Holdwell::CoPtr<IndexStandIn>(new Holdwell::UnknownImplT<IndexStandIn>);
    Start();
    const NetClientTokenPtr kim = Logon();
    // Long enough for the request below on a loaded machine; the stop waits for it.
    tasks.Plan({"", 5000});
    StartTask(kim);
    ASSERT_TRUE(tasks.WaitStarted(1));
    // Holds the stop at its wait for the recovery until the test lets it go, which gives the first
    // request a stage of its own.
    server->index->recovering = true;
    // On its own thread, as Stop blocks through both waits while this thread sends the requests.
    std::thread stop([&] { server->Stop(); });
    // The same answer is expected at both stages, though different parts of the server give it, so
    // a client need not tell them apart.
    const auto expectShuttingDown = [&](const char* when) {
        const Answer answer = Request(kim, "KeepAlive");
        EXPECT_EQ(answer.status, 500) << when;
        EXPECT_EQ(answer.Header("X-Content-Kind"), "Http-Response-Exception") << when;
        EXPECT_EQ(answer.Header("X-Exception-Code"), "21") << when << " " << answer.body;
        EXPECT_EQ(answer.body, "Kelmar-Server is shutting down.\r\nPlease save your data and close Kelmar")
            << when;
    };
    // The flag shows that the stop has begun. A request sent earlier could still be answered
    // normally.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return server->DoQueryTerminateStatus(); }));
    expectShuttingDown("waiting for the recovery");
    // Lets the stop go on to close the HTTP side and then wait for the task, which runs for five
    // more seconds once it is asked to end. The second request has to fall within that time.
    server->index->recovering = false;
    // The stop turns the timers off right after the HTTP server stopped taking requests.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return !server->GetRoutineCheckTimer_()->GetEnabled(); }));
    expectShuttingDown("waiting for the task");
    stop.join();
    EXPECT_FALSE(server->IsRunning());
}

} // namespace
} // namespace KelmarNetSrvTest
