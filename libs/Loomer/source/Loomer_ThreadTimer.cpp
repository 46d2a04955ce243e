// The thread timer: its thread waits on the wake-up event for the time left to the
// next tick. Ticks keep the interval from start to start (the handlers' time counts
// into the next wait) and never follow each other closer than 10 ms. Only a wait
// that ran its full time ticks: a wake-up (a change of Enabled, the start handshake,
// a stop request) only makes the thread look at the timer again.
#include "Loomer_Sync.h"
#include "Loomer_Threads.h"
#include "Loomer_Timer.h"
#include "Loomer_TimerSinks.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomtrace_ThreadDebugger.h>

#include <platform/comapi.h>
#include <platform/thread.h>

#include <chrono>
#include <optional>

namespace Loomer {

namespace {

const char kSource[] = "source\\loomer_threadtimer";

using Clock = std::chrono::steady_clock;
constexpr auto kMinimumGap = std::chrono::milliseconds(10);

class ThreadTimer;

class ThreadTimerThread : public Thread
{
public:
    explicit ThreadTimerThread(ThreadTimer* timer) : Thread(true), m_pTimer(timer) {}
    bool Terminate() override;

protected:
    void Execute() override;

private:
    ThreadTimer* m_pTimer; // the timer owns this thread and ends it before it goes
};

class ThreadTimer : public Holdwell::UnknownImplBase, public ITimer, public IThreadTimer
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void BindEvents(ITimerEventsPtr sink, bool bind) override
    {
        Lock lock(this, kSource, __LINE__);
        m_Sinks.Bind(sink, bind);
    }
    CoInitTypeEnum GetCoInitType() const override
    {
        Lock lock(this, kSource, __LINE__);
        return m_CoInit;
    }
    void SetCoInitType(CoInitTypeEnum type) override
    {
        Lock lock(this, kSource, __LINE__);
        m_CoInit = type;
    }
    bool GetEnabled() const override
    {
        Lock lock(this, kSource, __LINE__);
        return m_bEnabled;
    }
    Chronel::TimeSpan GetInterval() const override
    {
        Lock lock(this, kSource, __LINE__);
        return m_Interval;
    }
    TimerHandler GetOnTimer() const override
    {
        Lock lock(this, kSource, __LINE__);
        return m_Sinks.m_Handler;
    }
    void SetOnTimer(const TimerHandler& handler) override
    {
        Lock lock(this, kSource, __LINE__);
        m_Sinks.m_Handler = handler;
    }
    void SetEnabled(bool enabled) override;
    void SetInterval(const Chronel::TimeSpan& interval) override
    {
        if (interval.GetAsTicks() <= 0)
            SetEnabled(false);
        Lock lock(this, kSource, __LINE__);
        m_Interval = interval; // read by the thread when it next computes its wait
    }

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    // The timer thread's side.
    void Run(ThreadTimerThread& thread);
    void Wake() { m_Wake.Set(); }

protected:
    ~ThreadTimer() override
    {
        try {
            SetEnabled(false);
            if (m_pThread)
                m_pThread->TerminateAndWait(platform::INFINITE);
        } catch (...) {
            // destroying a timer never raises
        }
    }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ITimer>(iid, this, object) ||
            Holdwell::AnswerInterface<IThreadTimer>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Lock = Loomtrace::DbgMTLock<ThreadTimer>;

    void Tick();

    CoInitTypeEnum m_CoInit = citNone;
    Chronel::TimeSpan m_Interval{10000000}; // 1 second
    bool m_bEnabled = false;
    TimerSinks m_Sinks;
    Holdwell::CoPtr<ThreadTimerThread> m_pThread;
    Event m_Wake{false, false}; // auto-reset
    mutable Holdwell::ThreadMutex m_Mutex{true};
    // Held by the timer thread while the handlers run, so that disabling from
    // another thread returns only once no tick is under way. Taken before m_Mutex.
    Holdwell::ThreadMutex m_TickMutex{true};
};

void ThreadTimer::SetEnabled(bool enabled)
{
    bool signal = false;
    bool stopped = false;
    {
        Lock lock(this, kSource, __LINE__);
        if (enabled == m_bEnabled)
            return;
        if (!enabled) {
            m_bEnabled = false;
            signal = stopped = true;
        } else if (m_Interval.GetAsTicks() > 0) {
            m_bEnabled = true;
            signal = true;
            if (!m_pThread) {
                m_pThread =
                    Holdwell::CoPtr<ThreadTimerThread>(new Holdwell::UnknownImplT<ThreadTimerThread>(this));
                m_pThread->Resume();
                m_Wake.WaitFor(platform::INFINITE); // the thread runs
            }
        }
    }
    if (signal)
        m_Wake.Set();
    if (stopped && m_pThread && m_pThread->GetID() != platform::GetCurrentThreadId()) {
        Loomtrace::DbgThreadMutexLock wait(&m_TickMutex, kSource, __LINE__); // a tick under way ends
    }
}

void ThreadTimer::Tick()
{
    Loomtrace::DbgThreadMutexLock ticking(&m_TickMutex, kSource, __LINE__);
    std::optional<TimerSinks> sinks; // a copy: the handlers may change the timer
    {
        Lock lock(this, kSource, __LINE__);
        if (!m_bEnabled)
            return;
        sinks.emplace(m_Sinks);
    }
    sinks->Fire(static_cast<ITimer*>(this));
}

void ThreadTimer::Run(ThreadTimerThread& thread)
{
    m_Wake.Set(); // the start handshake

    // A COM scope for the handlers, closed when the thread ends.
    struct ComScope
    {
        bool open = false;
        ~ComScope()
        {
            if (open)
                CoUninitialize();
        }
    } com;
    const CoInitTypeEnum initParam = GetCoInitType();
    if (initParam != citNone) {
        if (initParam != citApartmentThreaded && initParam != citMultiThreaded)
            Faulter::ThrowAssertException("initParam == citApartmentThreaded", kSource, __LINE__);
        com.open = SUCCEEDED(CoInitializeEx(
            nullptr, initParam == citApartmentThreaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED));
    }

    std::optional<Clock::time_point> last; // the start of the last tick
    while (!thread.TerminateRequested()) {
        bool enabled;
        Chronel::TimeSpan interval;
        {
            Lock lock(this, kSource, __LINE__);
            enabled = m_bEnabled;
            interval = m_Interval;
        }
        if (!enabled) {
            last.reset(); // a timer enabled again waits a whole interval
            m_Wake.WaitFor(platform::INFINITE);
            continue;
        }
        auto wait = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(interval.GetAsTicks() * 100));
        if (last) {
            const Clock::duration elapsed = Clock::now() - *last;
            wait = wait > elapsed + kMinimumGap ? wait - elapsed : Clock::duration(kMinimumGap);
        }
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        const bool woken = m_Wake.WaitFor(static_cast<std::uint32_t>(
            std::min<long long>(milliseconds, static_cast<long long>(platform::INFINITE) - 1)));
        if (thread.TerminateRequested())
            break;
        if (woken)
            continue;
        last = Clock::now();
        Tick();
    }
}

bool ThreadTimerThread::Terminate()
{
    const bool result = Thread::Terminate();
    m_pTimer->Wake();
    return result;
}

void ThreadTimerThread::Execute()
{
    m_pTimer->Run(*this);
}

} // namespace

IThreadTimerPtr CreateThreadTimer()
{
    return IThreadTimerPtr(static_cast<IThreadTimer*>(new Holdwell::UnknownImplT<ThreadTimer>));
}

} // namespace Loomer
