// WinTimer: a timer on the creating thread's message queue (platform/msgloop). Its
// hidden window receives the ticks, so it ticks only while that thread pumps, one
// pending tick at most however long the thread did not pump; the handlers run on
// that thread while the timer's mutex is held. An exception a handler raises
// leaves through the pump that delivered the tick.
#pragma once

#include "Loomer_Timer.h"
#include "Loomer_TimerSinks.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>

#include <platform/msgloop.h>

namespace Loomer {

class WinTimer;
using WinTimerPtr = Holdwell::CoPtr<WinTimer>;

class WinTimer : public Holdwell::UnknownImplBase, public ITimer, public Holdwell::IGetThreadMutex
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    WinTimer();

    void BindEvents(ITimerEventsPtr sink, bool bind) override;
    bool GetEnabled() const override;
    Chronel::TimeSpan GetInterval() const override;
    TimerHandler GetOnTimer() const override;
    // The interval goes to the queue in whole milliseconds (truncated); the queue
    // raises intervals below 10 ms to 10.
    void SetEnabled(bool enabled) override;
    // A changed interval restarts a running timer; the same one changes nothing.
    void SetInterval(const Chronel::TimeSpan& interval) override;
    void SetOnTimer(const TimerHandler& handler) override;
    Holdwell::ThreadMutex* GetThreadMutex() const override { return &m_Mutex; }

    // Delivers this timer's pending tick and nothing else, for a thread busy
    // outside its message loop.
    void Breath() const;
    // One tick: the handler, then every sink.
    void Fire();
    WinTimerPtr Self();
    std::uint32_t GetTimerID() const { return m_nTimerID; }

protected:
    ~WinTimer() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    mutable Holdwell::ThreadMutex m_Mutex{true};
    std::uint32_t m_nTimerID;
    Chronel::TimeSpan m_Interval{10000000}; // 1 second
    bool m_bEnabled = false;
    TimerSinks m_Sinks;
    platform::HWND m_hWindow = nullptr;
};

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::WinTimer, 0xCE271146, 0x03F7, 0x44A0, 0xB3, 0x4F, 0x37, 0x88, 0x55, 0x8F, 0x1B,
                     0xAD);
