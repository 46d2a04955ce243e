/*
 * Drives a timer from WM_TIMER messages sent to a hidden message window that each object creates
 * for itself. SetEnabled starts and kills the system timer, and each message reaches Fire, which
 * calls the sinks. One mutex guards the interval, the enabled flag and the sinks; it is entered
 * again by nested calls, so it has to be re-entrant.
 */
#include "Loomer_WinTimer.h"

#include "Loomer_Kernel.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>

#include <platform/syserror.h>

#include <atomic>

namespace Loomer {

namespace {

const char kSource[] = "source\\loomer_wintimer";
using Lock = Loomtrace::DbgMTLock<WinTimer>;

// Live window timers; a new timer's id is the count after counting it.
std::atomic<std::uint32_t> g_nTimers{0};

} // namespace

WinTimer::WinTimer() : m_nTimerID(++g_nTimers)
{
    m_hWindow = platform::CreateMessageWindow([this](platform::HWND, std::uint32_t message, platform::WPARAM,
                                                     platform::LPARAM) -> platform::LRESULT {
        if (message == platform::WM_TIMER)
            Fire();
        return 0;
    });
    if (!m_hWindow) {
        // The destructor does not run for an object whose constructor throws, so the count is
        // taken back here.
        --g_nTimers;
        Kernel::ThrowLastError(platform::err::InvalidWindowHandle);
    }
}

WinTimer::~WinTimer()
{
    try {
        SetEnabled(false);
    } catch (...) {
        // destroying a timer never raises
    }
    platform::DestroyWindow(m_hWindow);
    --g_nTimers;
}

HRESULT WinTimer::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITimer>(iid, this, object) ||
        Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<WinTimer>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void WinTimer::BindEvents(ITimerEventsPtr sink, bool bind)
{
    Lock lock(this, kSource, __LINE__);
    m_Sinks.Bind(sink, bind);
}

bool WinTimer::GetEnabled() const
{
    Lock lock(this, kSource, __LINE__);
    return m_bEnabled;
}

Chronel::TimeSpan WinTimer::GetInterval() const
{
    Lock lock(this, kSource, __LINE__);
    return m_Interval;
}

TimerHandler WinTimer::GetOnTimer() const
{
    Lock lock(this, kSource, __LINE__);
    return m_Sinks.m_Handler;
}

void WinTimer::SetOnTimer(const TimerHandler& handler)
{
    Lock lock(this, kSource, __LINE__);
    m_Sinks.m_Handler = handler;
}

// Killing the timer also drops a tick already queued or taken out.
void WinTimer::SetEnabled(bool enabled)
{
    Lock lock(this, kSource, __LINE__);
    if (enabled == m_bEnabled)
        return;
    if (!enabled) {
        platform::KillTimer(m_hWindow, m_nTimerID);
        m_bEnabled = false;
        return;
    }
    // Enabling without a positive interval is silently ignored and the timer stays disabled.
    if (m_Interval.GetAsTicks() <= 0)
        return;
    // Ticks are 100 ns, so 15,000,000 of them give 1500 ms; fractions of a millisecond are cut
    // off, and the cast below is reached only with a value capped at the maximum.
    const long long milliseconds = m_Interval.GetAsTicks() / 10000;
    const auto elapse = static_cast<std::uint32_t>(
        milliseconds > static_cast<long long>(platform::USER_TIMER_MAXIMUM) ? platform::USER_TIMER_MAXIMUM
                                                                            : milliseconds);
    if (platform::SetTimer(m_hWindow, m_nTimerID, elapse) == 0)
        Kernel::ThrowLastError(platform::err::InvalidWindowHandle);
    // Set only after SetTimer has succeeded, so a failure leaves the timer disabled.
    m_bEnabled = true;
}

void WinTimer::SetInterval(const Chronel::TimeSpan& interval)
{
    Lock lock(this, kSource, __LINE__);
    if (interval == m_Interval)
        return;
    // A running timer is stopped and started again, because the system timer keeps the period it
    // was given; the new period counts from now. With an interval of zero or less it stays
    // disabled.
    const bool enabled = m_bEnabled;
    SetEnabled(false);
    m_Interval = interval;
    SetEnabled(enabled);
}

void WinTimer::Breath() const
{
    Lock lock(this, kSource, __LINE__);
    platform::DispatchTimerTick(m_hWindow, m_nTimerID);
}

void WinTimer::Fire()
{
    ITimerPtr self(static_cast<ITimer*>(this), true); // alive through its handlers
    // The lock is held while the handlers run, so other threads calling this timer wait for them;
    // a handler can still disable the timer from its own thread.
    Lock lock(this, kSource, __LINE__);
    m_Sinks.Fire(this);
}

WinTimerPtr WinTimer::Self()
{
    return WinTimerPtr(this, true);
}

ITimerPtr CreateTimer()
{
    return ITimerPtr(static_cast<ITimer*>(new Holdwell::UnknownImplT<WinTimer>));
}

} // namespace Loomer
