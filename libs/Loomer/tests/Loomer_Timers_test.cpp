#include "Loomer_TestSupport.h"

#include <Loomer_Timer.h>
#include <Loomer_WinTimer.h>

#include <Holdwell_ComObj.h>
#include <Loomtrace_ThreadDebugger.h>

#include <platform/comapi.h>
#include <platform/msgloop.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using LoomerTest::RaisedText;
using LoomerTest::Eventually;
using Clock = std::chrono::steady_clock;

Chronel::TimeSpan Ms(double milliseconds)
{
    Chronel::TimeSpan span;
    span.SetAsMilliSeconds(milliseconds);
    return span;
}

// Records the start and end of every tick; a tick may take some time, disable the
// timer at a given count or raise.
class Recorder
{
public:
    void OnTick(Loomer::ITimer* timer)
    {
        const Clock::time_point start = Clock::now();
        if (busy.count() > 0)
            std::this_thread::sleep_for(busy);
        std::lock_guard<std::mutex> guard(lock);
        starts.push_back(start);
        ends.push_back(Clock::now());
        order.push_back('h');
        if (static_cast<int>(starts.size()) == disableAt)
            timer->SetEnabled(false);
        if (raise)
            Faulter::ThrowException("tick failed");
    }
    Loomer::TimerHandler Handler()
    {
        Loomer::TimerHandler handler;
        handler.Bind<Recorder, &Recorder::OnTick>(this);
        return handler;
    }
    int Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(starts.size());
    }

    std::mutex lock;
    std::vector<Clock::time_point> starts, ends;
    std::string order;
    std::chrono::milliseconds busy{0};
    int disableAt = -1;
    bool raise = false;
};

class Sink : public Holdwell::UnknownImplBase, public Loomer::ITimerEvents
{
public:
    explicit Sink(Recorder& recorder) : m_Recorder(recorder) {}
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::Release;
    void TimerFired(Loomer::ITimer*) override
    {
        std::lock_guard<std::mutex> guard(m_Recorder.lock);
        m_Recorder.order.push_back('s');
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Loomer::ITimerEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Recorder& m_Recorder;
};

Loomer::ITimerEventsPtr MakeSink(Recorder& recorder)
{
    return Loomer::ITimerEventsPtr(
        static_cast<Loomer::ITimerEvents*>(new Holdwell::UnknownImplT<Sink>(recorder)));
}

// A thread timer that ticks into `recorder` every `milliseconds`.
Loomer::IThreadTimerPtr StartThreadTimer(Recorder& recorder, double milliseconds)
{
    Loomer::IThreadTimerPtr timer = Loomer::CreateThreadTimer();
    timer->SetOnTimer(recorder.Handler());
    timer->SetInterval(Ms(milliseconds));
    timer->SetEnabled(true);
    return timer;
}

TEST(Timers, NewTimersAreDisabledWithAnIntervalOfOneSecondAndNeedAnInterval)
{
    Loomer::IThreadTimerPtr threadTimer = Loomer::CreateThreadTimer();
    Loomer::ITimerPtr winTimer = Loomer::CreateTimer();
    EXPECT_FALSE(threadTimer->GetEnabled());
    EXPECT_FALSE(winTimer->GetEnabled());
    EXPECT_EQ(10000000, threadTimer->GetInterval().GetAsTicks());
    EXPECT_EQ(10000000, winTimer->GetInterval().GetAsTicks());
    EXPECT_EQ(Loomer::citNone, threadTimer->GetCoInitType());

    threadTimer->SetInterval(Chronel::TimeSpan());
    winTimer->SetInterval(Chronel::TimeSpan());
    threadTimer->SetEnabled(true);
    winTimer->SetEnabled(true);
    EXPECT_FALSE(threadTimer->GetEnabled());
    EXPECT_FALSE(winTimer->GetEnabled());

    threadTimer->SetInterval(Ms(50));
    threadTimer->SetEnabled(true);
    EXPECT_TRUE(threadTimer->GetEnabled());
    threadTimer->SetInterval(Chronel::TimeSpan()); // stops a running timer
    EXPECT_FALSE(threadTimer->GetEnabled());
}

TEST(ThreadTimer, KeepsItsIntervalFromStartToStart)
{
    Recorder recorder;
    recorder.busy = std::chrono::milliseconds(30);
    const Clock::time_point enabled = Clock::now();
    Loomer::IThreadTimerPtr timer = StartThreadTimer(recorder, 100);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 6; }));
    timer->SetEnabled(false);
    // The wake-ups of enabling are no ticks: the first one waits a whole interval.
    EXPECT_GE(recorder.starts[0] - enabled, std::chrono::milliseconds(100));
    Clock::duration shortest = Clock::duration::max();
    for (std::size_t i = 1; i < 6; ++i) {
        const Clock::duration gap = recorder.starts[i] - recorder.starts[i - 1];
        // measured inside the handler, a little after the timer's own start mark
        EXPECT_GE(gap, std::chrono::milliseconds(90));
        shortest = std::min(shortest, gap);
    }
    // The handler's 30 ms are part of the interval, not added to it: on an idle
    // machine every gap is about 100 ms; one of five is enough here.
    EXPECT_LT(shortest, std::chrono::milliseconds(125));
}

TEST(ThreadTimer, HandlersLongerThanTheIntervalLeaveTenMillisecondsBetweenTicks)
{
    Recorder recorder;
    recorder.busy = std::chrono::milliseconds(40);
    Loomer::IThreadTimerPtr timer = StartThreadTimer(recorder, 20);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 4; }));
    timer->SetEnabled(false);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_GE(recorder.starts[i] - recorder.ends[i - 1], std::chrono::milliseconds(9)) << i;
}

TEST(ThreadTimer, NeverTicksAfterItIsDisabled)
{
    Recorder recorder;
    Loomer::IThreadTimerPtr timer = StartThreadTimer(recorder, 10);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 2; }));
    timer->SetEnabled(false); // returns once a tick under way has ended
    const int count = recorder.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count, recorder.Count());

    Recorder own;
    own.disableAt = 3; // disabled from its own handler
    timer->SetOnTimer(own.Handler());
    timer->SetEnabled(true);
    ASSERT_TRUE(Eventually([&] { return own.Count() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, own.Count());
    EXPECT_FALSE(timer->GetEnabled());
}

TEST(ThreadTimer, CallsTheHandlerThenEachSinkOnce)
{
    Recorder recorder;
    recorder.disableAt = 1;
    Loomer::ITimerEventsPtr sink = MakeSink(recorder), other = MakeSink(recorder);
    Loomer::IThreadTimerPtr timer = Loomer::CreateThreadTimer();
    timer->SetOnTimer(recorder.Handler());
    timer->BindEvents(sink, true);
    timer->BindEvents(sink, true); // kept once
    timer->BindEvents(other, true);
    timer->BindEvents(other, false);
    timer->BindEvents(other, false); // never bound now: nothing
    timer->SetInterval(Ms(10));
    timer->SetEnabled(true);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(recorder.lock);
        return recorder.order.size() >= 2;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_EQ("hs", recorder.order);
}

TEST(ThreadTimer, OpensTheCOMScopeItIsAskedFor)
{
    for (auto [type, expected] :
         {std::pair{Loomer::citApartmentThreaded, RPC_E_CHANGED_MODE},
          std::pair{Loomer::citMultiThreaded, S_FALSE}, std::pair{Loomer::citNone, S_OK}}) {
        std::atomic<HRESULT> answer{E_FAIL};
        struct Probe
        {
            std::atomic<HRESULT>* answer;
            void OnTick(Loomer::ITimer* timer)
            {
                const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                if (SUCCEEDED(hr))
                    CoUninitialize();
                timer->SetEnabled(false);
                *answer = hr;
            }
        } probe{&answer};
        Loomer::TimerHandler handler;
        handler.Bind<Probe, &Probe::OnTick>(&probe);
        Loomer::IThreadTimerPtr timer = Loomer::CreateThreadTimer();
        timer->SetCoInitType(type);
        timer->SetOnTimer(handler);
        timer->SetInterval(Ms(10));
        timer->SetEnabled(true);
        ASSERT_TRUE(Eventually([&] { return answer != E_FAIL; }));
        EXPECT_EQ(expected, answer.load()) << type;
    }
}

TEST(ThreadTimer, AHandlerExceptionEndsTheTicks)
{
    Recorder recorder;
    recorder.raise = true;
    Loomer::IThreadTimerPtr timer = StartThreadTimer(recorder, 10);
    ASSERT_TRUE(Eventually([&] { return recorder.Count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1, recorder.Count());
}

// ---- window timers ----

// A window timer of the calling thread that ticks into `recorder` every 10 ms.
Loomer::ITimerPtr StartWinTimer(Recorder& recorder)
{
    Loomer::ITimerPtr timer = Loomer::CreateTimer();
    timer->SetOnTimer(recorder.Handler());
    timer->SetInterval(Ms(10));
    timer->SetEnabled(true);
    return timer;
}

// Waits until the calling thread's nearest timer is due, without pumping.
void WaitUntilDue()
{
    ASSERT_TRUE(Eventually([] {
        auto deadline = platform::GetNextTimerDeadline();
        return deadline && *deadline <= Clock::now();
    }));
}

TEST(WinTimer, TicksOnlyWhileItsThreadPumpsAndOnceHoweverLongItWaited)
{
    Recorder recorder;
    Loomer::ITimerPtr timer = StartWinTimer(recorder);
    WaitUntilDue();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // several intervals
    EXPECT_EQ(0, recorder.Count());
    platform::ProcessMessages();
    EXPECT_EQ(1, recorder.Count());

    WaitUntilDue();
    timer->SetEnabled(false); // a pending tick goes with it
    platform::ProcessMessages();
    EXPECT_EQ(1, recorder.Count());
}

TEST(WinTimer, BreathDeliversOnlyItsOwnTicks)
{
    Recorder first, second;
    Loomer::ITimerPtr a = Loomer::CreateTimer(), b = Loomer::CreateTimer();
    Loomer::WinTimerPtr winA(a), winB(b);
    EXPECT_EQ(winA->GetTimerID() + 1, winB->GetTimerID());
    a->SetOnTimer(first.Handler());
    b->SetOnTimer(second.Handler());
    for (auto* timer : {&a, &b}) {
        (*timer)->SetInterval(Ms(10));
        (*timer)->SetEnabled(true);
    }
    ASSERT_TRUE(Eventually([] {
        auto deadline = platform::GetNextTimerDeadline();
        return deadline && *deadline + std::chrono::milliseconds(20) <= Clock::now();
    })); // both due
    winA->Breath();
    EXPECT_EQ(1, first.Count());
    EXPECT_EQ(0, second.Count());
    platform::ProcessMessages();
    EXPECT_EQ(1, second.Count());
}

TEST(WinTimer, ItsMutexIsTakenThroughItsInterface)
{
    Loomer::ITimerPtr timer = Loomer::CreateTimer();
    Loomer::WinTimerPtr win(timer);
    {
        Loomtrace::DbgThreadMutexLock lock(timer.Get(), "source\\test", __LINE__);
        EXPECT_EQ(1, win->GetThreadMutex()->GetLockCount());
    }
    EXPECT_EQ(0, win->GetThreadMutex()->GetLockCount());
}

TEST(WinTimer, AHandlerExceptionLeavesThroughThePump)
{
    Recorder recorder;
    recorder.raise = true;
    Loomer::ITimerPtr timer = StartWinTimer(recorder);
    WaitUntilDue();
    EXPECT_EQ("tick failed", RaisedText([] { platform::ProcessMessages(); }));
    recorder.raise = false;
    const int before = recorder.Count();
    WaitUntilDue();
    platform::ProcessMessages(); // the timer goes on (a loaded machine may let more than one tick fall due)
    EXPECT_GT(recorder.Count(), before);
}

TEST(WinTimer, ChangingTheIntervalRestartsItAndTheSameIntervalChangesNothing)
{
    Recorder recorder;
    Loomer::ITimerPtr timer = StartWinTimer(recorder);
    WaitUntilDue();
    timer->SetInterval(Ms(10)); // the pending tick stays
    platform::ProcessMessages();
    EXPECT_EQ(1, recorder.Count());
    WaitUntilDue();
    timer->SetInterval(Ms(60000)); // restarted: nothing due now
    platform::ProcessMessages();
    EXPECT_EQ(1, recorder.Count());
    EXPECT_TRUE(timer->GetEnabled());
}

} // namespace
