#include "Loomer_TestSupport.h"

#include <Loomer_Kernel.h>
#include <Loomer_Sync.h>
#include <Loomer_Threads.h>

#include <platform/syserror.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Loomer::Event;
using Loomer::Thread;
using Loomer::ThreadPtr;
using LoomerTest::Eventually;
using LoomerTest::RaisedText;

constexpr std::uint32_t kInfinite = 0xFFFFFFFF;
using Clock = std::chrono::steady_clock;

// A thread whose body runs a test's function.
class TestThread : public Thread
{
public:
    explicit TestThread(std::function<void(TestThread&)> body, std::atomic<int>* destroyed = nullptr)
        : Thread(true), m_Body(std::move(body)), m_pDestroyed(destroyed)
    {}
    using Thread::Sleep;

protected:
    ~TestThread() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    void Execute() override { m_Body(*this); }

private:
    std::function<void(TestThread&)> m_Body;
    std::atomic<int>* m_pDestroyed;
};

ThreadPtr MakeThread(std::function<void(TestThread&)> body, std::atomic<int>* destroyed = nullptr)
{
    return ThreadPtr(new Holdwell::UnknownImplT<TestThread>(std::move(body), destroyed));
}

class Threads : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_TRUE(Eventually([] { return !Loomer::IsAnyThreadRunning(); }));
    }
};

TEST_F(Threads, CreatedSuspendedRunsOnlyOnceResumedAndIsRegisteredWhileItRuns)
{
    Event started(false, true), finish(false, true);
    ThreadPtr thread = MakeThread([&](TestThread&) {
        started.Set();
        finish.WaitFor(kInfinite);
    });
    EXPECT_EQ(Loomer::stSuspended, thread->GetState());
    EXPECT_NE(0u, thread->GetID());
    EXPECT_EQ(0, thread->CompareID(thread->GetID()));
    EXPECT_FALSE(started.WaitFor(20));
    EXPECT_FALSE(Loomer::IsAnyThreadRunning());
    thread->Suspend(); // suspended already: nothing happens

    thread->Resume();
    EXPECT_EQ(Loomer::stRunning, thread->GetState());
    ASSERT_TRUE(started.WaitFor(kInfinite));
    EXPECT_TRUE(Loomer::IsAnyThreadRunning());
    EXPECT_TRUE(thread->IsWaiting());
    thread->Resume(); // running already: nothing happens
    finish.Set();
    EXPECT_TRUE(thread->WaitFor(kInfinite));
    EXPECT_TRUE(thread->IsTerminated());
    EXPECT_FALSE(thread->Terminate()); // finished: no request any more
    EXPECT_FALSE(thread->TerminateRequested());
    EXPECT_FALSE(thread->TerminateAndWait(kInfinite));
}

TEST_F(Threads, SuspendingARunningThreadAndKillingOneRaise)
{
    Event started(false, true), finish(false, true);
    ThreadPtr thread = MakeThread([&](TestThread&) {
        started.Set();
        finish.WaitFor(kInfinite);
    });
    thread->Resume();
    ASSERT_TRUE(started.WaitFor(kInfinite));
    EXPECT_EQ("The request is not supported.", RaisedText([&] { thread->Suspend(); }));
    EXPECT_EQ(Loomer::stRunning, thread->GetState());
    EXPECT_EQ("The request is not supported.", RaisedText([&] { thread->TerminateForcibly(1); }));
    EXPECT_EQ("The request is not supported.", RaisedText([&] { Loomer::TerminateAllThreads(0, true); }));
    EXPECT_TRUE(Loomer::IsAnyThreadRunning());
    finish.Set();
    EXPECT_TRUE(thread->WaitFor(kInfinite));
}

TEST_F(Threads, AnEscapingExceptionIsStoredAndTheThreadLeavesTheRegistry)
{
    ThreadPtr thread = MakeThread([](TestThread&) { Faulter::ThrowException("boom %d", 7); });
    thread->Resume();
    ASSERT_TRUE(thread->WaitFor(kInfinite));
    Faulter::ExceptionInfoPtr info = thread->GetExceptionInfo();
    ASSERT_TRUE(info);
    EXPECT_STREQ("boom 7", info->GetMessage());
    EXPECT_FALSE(thread->Terminate()); // finished
}

TEST_F(Threads, TerminateStartsANeverResumedThreadWhichSeesTheRequest)
{
    std::atomic<int> sawRequest{-1};
    ThreadPtr thread = MakeThread([&](TestThread& self) { sawRequest = self.TerminateRequested(); });
    EXPECT_TRUE(thread->TerminateAndWait(kInfinite));
    EXPECT_EQ(1, sawRequest);
}

TEST_F(Threads, AStopRequestEndsALongSleepWithinItsSlice)
{
    Event sleeping(false, true);
    ThreadPtr thread = MakeThread([&](TestThread& self) {
        sleeping.Set();
        self.Sleep(10000);
    });
    thread->Resume();
    ASSERT_TRUE(sleeping.WaitFor(kInfinite));
    const Clock::time_point asked = Clock::now();
    EXPECT_TRUE(thread->TerminateAndWait(kInfinite));
    // One slice of 100 ms; the bound leaves room for a loaded machine.
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000));
}

TEST_F(Threads, SleepWithoutARequestLastsItsTime)
{
    std::atomic<long long> slept{0};
    ThreadPtr thread = MakeThread([&](TestThread& self) {
        for (std::uint32_t ms : {250u, 50u, 0u}) {
            const Clock::time_point start = Clock::now();
            self.Sleep(ms);
            if (Clock::now() - start < std::chrono::milliseconds(ms))
                slept = -1;
        }
    });
    thread->Resume();
    ASSERT_TRUE(thread->WaitFor(kInfinite));
    EXPECT_EQ(0, slept);
}

TEST_F(Threads, TerminateAllThreadsAsksEveryThreadAndCanWait)
{
    std::vector<ThreadPtr> threads;
    std::atomic<int> ended{0};
    for (int i = 0; i < 3; ++i) {
        threads.push_back(MakeThread([&](TestThread& self) {
            self.Sleep(10000);
            ++ended;
        }));
        threads.back()->Resume();
    }
    ASSERT_TRUE(Eventually([] { return Loomer::IsAnyThreadRunning(); }));
    Loomer::TerminateAllThreads(kInfinite, false);
    EXPECT_FALSE(Loomer::IsAnyThreadRunning());
    EXPECT_EQ(3, ended);
}

TEST_F(Threads, TheCreatorMayLetGoAndTheThreadIsDestroyedOnItsOwnThread)
{
    std::atomic<int> destroyed{0};
    Event finish(false, true);
    {
        ThreadPtr thread = MakeThread([&](TestThread&) { finish.WaitFor(kInfinite); }, &destroyed);
        thread->Resume();
    }
    EXPECT_EQ(0, destroyed);
    finish.Set();
    EXPECT_TRUE(Eventually([&] { return destroyed == 1; }));

    { // never resumed: goes with its creator's reference and never runs
        bool ran = false;
        MakeThread([&](TestThread&) { ran = true; }, &destroyed);
        EXPECT_EQ(2, destroyed);
        EXPECT_FALSE(ran);
    }
}

TEST_F(Threads, PrioritiesReadBackAsSet)
{
    ThreadPtr thread = MakeThread([](TestThread&) {});
    for (Loomer::ThreadPriorityEnum priority :
         {Loomer::tpIdle, Loomer::tpLowest, Loomer::tpBelowNormal, Loomer::tpNormal, Loomer::tpAboveNormal,
          Loomer::tpHighest, Loomer::tpTimeCritical}) {
        thread->SetPriority(priority);
        EXPECT_EQ(priority, thread->GetPriority());
    }
    ASSERT_TRUE(Loomer::Kernel::SetThreadPriority(thread->GetHandle(), 7)); // set outside the table
    EXPECT_EQ(Loomer::tpNormal, thread->GetPriority());
    thread->Terminate();
    EXPECT_TRUE(thread->WaitFor(kInfinite));
}

TEST_F(Threads, ResumingAndTerminatingAllAtOnceNeverBlockEachOther)
{
    std::atomic<bool> stop{false};
    std::thread terminator([&] {
        while (!stop)
            Loomer::TerminateAllThreads(0, false);
    });
    for (int i = 0; i < 200; ++i) {
        ThreadPtr thread = MakeThread([](TestThread& self) { self.Sleep(1); });
        thread->Resume();
    }
    stop = true;
    terminator.join();
}

// The creator is told the id without waiting for the new thread to run, so the id must
// still be that thread's own when the thread ends at once, and when creators race.
TEST_F(Threads, ConcurrencyEachThreadRunsUnderTheIdItsCreatorWasGiven)
{
    constexpr int kCreators = 4;
    constexpr int kEach = 50;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> creators;
    for (int c = 0; c < kCreators; ++c) {
        creators.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i) {
                // Straight from the kernel layer, started at once or at the gate.
                auto seen = std::make_shared<std::atomic<std::uint32_t>>(0);
                std::uint32_t told = 0;
                const std::uint32_t flags = (i + c) % 2 ? Loomer::Kernel::CREATE_SUSPENDED : 0;
                Loomer::HANDLE handle = Loomer::Kernel::CreateThread(
                    [seen] {
                        *seen = Loomer::_GetCurrentThreadId();
                        return 0u;
                    },
                    flags, &told);
                if (!handle) {
                    ++mismatches;
                    continue;
                }
                if (flags)
                    Loomer::Kernel::ResumeThread(handle);
                Loomer::Kernel::WaitForSingleObject(handle, kInfinite);
                Loomer::Kernel::CloseHandle(handle);
                if (told == 0 || *seen != told)
                    ++mismatches;

                // Through the thread class.
                std::atomic<std::uint32_t> inside{0};
                ThreadPtr thread = MakeThread([&](TestThread&) { inside = Loomer::_GetCurrentThreadId(); });
                const std::uint32_t id = thread->GetID();
                thread->Resume();
                thread->WaitFor(kInfinite);
                if (inside != id)
                    ++mismatches;
            }
        });
    }
    for (std::thread& creator : creators)
        creator.join();
    EXPECT_EQ(0, mismatches);
}

std::atomic<int> g_nCreated{0};

Loomer::HANDLE CountingCreateThread(void* security, std::uint32_t stackSize,
                                    Loomer::ThreadProcedure procedure, void* argument, std::uint32_t flags,
                                    std::uint32_t* threadId)
{
    ++g_nCreated;
    return Loomer::DefaultCreateThreadFunc(security, stackSize, procedure, argument, flags, threadId);
}

TEST_F(Threads, ThreadsStartThroughTheCurrentCreateFunction)
{
    const Loomer::CreateThreadFunc previous = Loomer::SetCreateThreadFunc(&CountingCreateThread);
    EXPECT_EQ(Loomer::DefaultCreateThreadFunc, previous);
    ThreadPtr thread = MakeThread([](TestThread&) {});
    EXPECT_EQ(1, g_nCreated);
    EXPECT_EQ(&CountingCreateThread, Loomer::SetCreateThreadFunc(previous));
    EXPECT_TRUE(thread->TerminateAndWait(kInfinite));
}

std::uint32_t ReturnsThree(void*)
{
    return 3;
}

std::uint32_t Fails(void*)
{
    throw std::runtime_error("worker failed");
}

TEST_F(Threads, AThreadHandleReadsStillActiveUntilItsProcedureEndsThenTheResult)
{
    struct Row
    {
        Loomer::ThreadProcedure procedure;
        std::uint32_t exitCode;
    };
    // An exception leaves the result the default function started from.
    const Row rows[] = {{&ReturnsThree, 3}, {&Fails, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exitCode);
        // The procedure's argument is a thread object, as for every thread the default
        // function starts; this one's own thread is never resumed.
        ThreadPtr owner = MakeThread([](TestThread&) {});
        std::uint32_t id = 0;
        const Loomer::HANDLE handle = Loomer::DefaultCreateThreadFunc(nullptr, 0, row.procedure, owner.Get(),
                                                                      Loomer::Kernel::CREATE_SUSPENDED, &id);
        ASSERT_NE(nullptr, handle);
        std::uint32_t code = 0;
        ASSERT_TRUE(Loomer::GetExitCodeThread(handle, &code));
        EXPECT_EQ(Loomer::STILL_ACTIVE, code) << "at the start gate";
        Loomer::Kernel::ResumeThread(handle);
        EXPECT_EQ(platform::WAIT_OBJECT_0, Loomer::WaitForSingleObject(handle, kInfinite));
        ASSERT_TRUE(Loomer::GetExitCodeThread(handle, &code));
        EXPECT_EQ(row.exitCode, code);
        EXPECT_TRUE(Loomer::CloseHandle(handle));

        platform::SetLastError(0);
        EXPECT_FALSE(Loomer::GetExitCodeThread(handle, &code)) << "a closed handle";
        EXPECT_EQ(6u, platform::GetLastError());
    }
}

TEST_F(Threads, SetStateMapsToTheOperations)
{
    ThreadPtr thread = MakeThread([](TestThread& self) {
        while (!self.TerminateRequested())
            self.Sleep(10);
    });
    thread->SetState(Loomer::stRunning);
    EXPECT_EQ(Loomer::stRunning, thread->GetState());
    thread->SetState(Loomer::stTerminated);
    EXPECT_TRUE(thread->WaitFor(kInfinite));
    EXPECT_EQ(
        LoomerTest::AssertionText("newValue == stTerminated", "source\\loomer_threads", 0).substr(0, 50),
        RaisedText([&] { thread->SetState(static_cast<Loomer::ThreadStateEnum>(7)); }).substr(0, 50));
}

} // namespace
