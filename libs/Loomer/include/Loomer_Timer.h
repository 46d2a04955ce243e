// Timers behind one interface: CreateThreadTimer makes one that ticks on a thread
// of its own, CreateTimer one that ticks on the creating thread's message queue.
// A timer holds an interval (1 second at first), an Enabled flag (false at first),
// an optional handler and any number of event sinks; each tick calls the handler
// and then every sink.
#pragma once

#include <Chronel_TimeSpan.h>
#include <Holdwell_CoPtr.h>
#include <vosk_Closures.h>

#include <platform/com.h>

namespace Loomer {

struct ITimer;

using TimerHandler = vosk::ClosureT<void(ITimer*)>;

struct ITimerEvents : public IUnknown
{
    virtual void TimerFired(ITimer* timer) = 0;

protected:
    ~ITimerEvents() = default;
};

using ITimerEventsPtr = Holdwell::CoPtr<ITimerEvents>;

struct ITimer : public IUnknown
{
    // Binding a sink twice keeps it once; unbinding one never bound does nothing.
    virtual void BindEvents(ITimerEventsPtr sink, bool bind) = 0;
    virtual bool GetEnabled() const = 0;
    virtual Chronel::TimeSpan GetInterval() const = 0;
    virtual TimerHandler GetOnTimer() const = 0;
    // Enabling with an interval that is not above zero leaves the timer stopped.
    virtual void SetEnabled(bool enabled) = 0;
    // A zero interval stops the timer.
    virtual void SetInterval(const Chronel::TimeSpan& interval) = 0;
    virtual void SetOnTimer(const TimerHandler& handler) = 0;

protected:
    ~ITimer() = default;
};

using ITimerPtr = Holdwell::CoPtr<ITimer>;

enum CoInitTypeEnum : std::int32_t
{
    citNone = 0,              // the timer thread does not initialise COM
    citApartmentThreaded = 1, // CoInitializeEx with COINIT_APARTMENTTHREADED
    citMultiThreaded = 2,     // CoInitializeEx with COINIT_MULTITHREADED
};

struct IThreadTimer : public IUnknown
{
    virtual void BindEvents(ITimerEventsPtr sink, bool bind) = 0;
    virtual CoInitTypeEnum GetCoInitType() const = 0;
    virtual bool GetEnabled() const = 0;
    virtual Chronel::TimeSpan GetInterval() const = 0;
    virtual TimerHandler GetOnTimer() const = 0;
    // Takes effect when the timer thread starts (at the first enabling).
    virtual void SetCoInitType(CoInitTypeEnum type) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetInterval(const Chronel::TimeSpan& interval) = 0;
    virtual void SetOnTimer(const TimerHandler& handler) = 0;

protected:
    ~IThreadTimer() = default;
};

using IThreadTimerPtr = Holdwell::CoPtr<IThreadTimer>;

// A timer on a thread of its own; the caller holds the only reference. Its handlers
// run on that thread without the timer's lock, so they may change the timer, but
// it must not be destroyed from them. Disabling it from another thread returns only
// once a tick under way has ended, so no handler runs after that; a handler must
// therefore not wait for a thread that disables its timer.
IThreadTimerPtr CreateThreadTimer();
// A timer on the calling thread's message queue: it ticks only while that thread
// pumps, and must be destroyed on it.
ITimerPtr CreateTimer();

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::ITimer, 0x53C96C2C, 0x5D93, 0x4225, 0x9B, 0x87, 0x5F, 0x37, 0x8C, 0x92, 0xDE,
                     0x1C);
PLATFORM_DEFINE_UUID(Loomer::IThreadTimer, 0xD2843ADD, 0x5669, 0x4208, 0xB8, 0x47, 0xD6, 0x16, 0xFF, 0xF1,
                     0x93, 0xB5);
PLATFORM_DEFINE_UUID(Loomer::ITimerEvents, 0x3F470DC4, 0x3BD1, 0x4452, 0x88, 0x86, 0xFC, 0xAC, 0x83, 0x7B,
                     0x7F, 0x33);
