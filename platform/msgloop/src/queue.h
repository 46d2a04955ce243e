// The message queue of one thread, its windows and the handle tables.
//
// Locks: the handle tables have one mutex, each queue its own. No code holds two of
// them at once, and none holds one while it runs a handler: look-ups copy a shared
// pointer out of the table and then lock the queue it names.
#pragma once

#include "platform/msgloop.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::msgloop {

using Clock = std::chrono::steady_clock;

// The steady clock in milliseconds, low 32 bits (the `time` of a MSG).
std::uint32_t TickCount(Clock::time_point at);

class Queue;

struct Window
{
    HWND handle = nullptr;
    std::uint32_t threadId = 0;
    std::weak_ptr<Queue> queue;
    WindowProc proc;
    std::function<bool(HWND)> destroy; // the window layer's own destruction, when set
    bool destroying = false; // owner thread only: WM_DESTROY is running
    bool destroyed = false;  // under the owner queue's mutex
};

// A message sent from another thread. The sender waits on its own queue until the
// owner has run it or it has been given up.
struct SentMessage
{
    HWND hwnd = nullptr;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<Queue> sender;
    Clock::time_point queuedAt{};
    // Under the sender queue's mutex.
    bool done = false;
    LRESULT result = 0;
    std::uint32_t error = 0;
};

struct Filter
{
    HWND hwnd = nullptr;
    std::uint32_t min = 0;
    std::uint32_t max = 0;

    bool TakesEverything() const { return !hwnd && !min && !max; }
    bool Passes(HWND target, std::uint32_t message) const
    {
        return (!hwnd || hwnd == target) && ((!min && !max) || (min <= message && message <= max));
    }
    // The quit message belongs to no window; posted callables pass only a filter
    // that takes everything.
    bool PassesQuit() const { return !hwnd && ((!min && !max) || (min <= WM_QUIT && WM_QUIT <= max)); }
};

// What a look into the queue found. Sent messages and callables have been taken
// out; a message or tick only when the look removes.
struct Item
{
    enum Kind
    {
        None,
        Sent,
        Task,
        Message,
        Quit
    } kind = None;
    std::shared_ptr<SentMessage> sent;
    std::function<void()> task;
    MSG msg;
    std::uint64_t changes = 0; // the queue's change count when it was looked at
};

class Queue : public std::enable_shared_from_this<Queue>
{
public:
    explicit Queue(std::uint32_t threadId);
    ~Queue();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    std::uint32_t ThreadId() const { return threadId_; }
    int Descriptor() const { return fd_; }

    // Where a posted message goes: at the end, at the end marked as input, or just
    // before the first input message still queued (at the end without one).
    enum class Placement
    {
        End,
        Input,
        AheadOfInput
    };
    // Fail (false) once the queue is shut down or the window destroyed.
    bool Post(const Window* window, HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam,
              Placement placement = Placement::End);
    bool PostTask(std::function<void()> task);
    bool Send(const Window& window, std::shared_ptr<SentMessage> sent);
    // Whether a message sent to the queue has waited longer than `limit` for the
    // owner to take it: the owner has not pumped for that long.
    bool Hung(Clock::duration limit);
    // Takes a sent message back that the owner has not started; false when it has.
    bool Withdraw(const std::shared_ptr<SentMessage>& sent);
    void PostQuit(int exitCode);

    // The next item passing the filter. `stopAtQuit` leaves the quit message queued;
    // without `ticks` the timers are left for TakeDueTick.
    Item Take(const Filter& filter, bool remove, bool stopAtQuit, bool ticks = true);
    // The tick of the due timer passing the filter with the earliest deadline.
    Item TakeDueTick(const Filter& filter, bool remove);
    // Waits until the queue changes after the look that gave `changes`, or until the
    // nearest timer passing the filter is due.
    void WaitForChange(const Filter& filter, std::uint64_t changes);
    // The sender's wait: until `sent` is done, or `deadline`. Runs messages sent to
    // this queue meanwhile unless `block`. False on time-out.
    bool WaitForReply(const std::shared_ptr<SentMessage>& sent, bool block,
                      std::optional<Clock::time_point> deadline);

    // Arms the descriptor for what the owner thread queued itself (which arms it only
    // when the owner is about to wait: see Rearm).
    void SyncDescriptor();

    std::uintptr_t SetTimer(const Window* window, HWND hwnd, std::uintptr_t idEvent, Clock::duration interval,
                            TimerProc proc);
    bool KillTimer(HWND hwnd, std::uintptr_t idEvent);
    // The tick of one timer when it is due, taken out.
    bool TakeTick(HWND hwnd, std::uintptr_t idEvent, MSG* msg);
    // Whether the timer exists; its procedure (possibly empty) goes to `proc`.
    bool FindTimer(HWND hwnd, std::uintptr_t idEvent, TimerProc* proc);
    std::optional<Clock::time_point> NextTimerDeadline();

    // Marks the window destroyed and drops its messages and timers; the messages
    // other threads are waiting to send it are given back for releasing.
    std::vector<std::shared_ptr<SentMessage>> Detach(Window& window);
    void AddWindow(HWND hwnd);
    // The thread is ending: everything is dropped, the windows handed back for
    // removal from the handle table, waiting senders released.
    std::vector<HWND> Shutdown();

    // Ends the sender's wait on a sent message.
    static void Complete(SentMessage& sent, LRESULT result, std::uint32_t error);

private:
    struct Posted
    {
        MSG msg;
        std::function<void()> task; // set for a posted callable
        bool input = false;         // a key or mouse message of the window layer
    };
    struct Timer
    {
        HWND hwnd = nullptr;
        std::uintptr_t id = 0;
        Clock::duration interval{};
        Clock::time_point due{};
        TimerProc proc;
    };

    // Everything below under mutex_.
    void Changed();
    void Rearm(bool now = false);
    Timer* FindTimer_(HWND hwnd, std::uintptr_t idEvent);
    Timer* DueTimer_(const Filter& filter, Clock::time_point now);
    static MSG Tick_(Timer& timer, Clock::time_point now, bool remove);
    void DueTick_(const Filter& filter, bool remove, Item& item);

    const std::uint32_t threadId_;
    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t changes_ = 0;
    bool alive_ = true;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    std::deque<Posted> posted_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::vector<Timer> timers_;
    std::uintptr_t nextThreadTimerId_ = 1;
    std::vector<HWND> windows_;
    // What the descriptor is armed for: none, at once, or a timer's deadline.
    enum class Armed
    {
        None,
        Now,
        At
    } armed_ = Armed::None;
    Clock::time_point armedAt_{};
    bool deferred_ = false; // the owner queued something; armed when it is about to wait
};

// Runs a message another thread sent, on the window's owner thread, and releases
// the sender; an exception of the procedure releases it with error 995 and leaves.
void RunSent(const std::shared_ptr<SentMessage>& sent);

// The calling thread's queue, made on first use; null once the thread's queue has
// been shut down (during thread exit).
Queue* CurrentQueue();
std::shared_ptr<Queue> CurrentQueueShared();
// The queue of a thread, when it has one.
std::shared_ptr<Queue> FindThreadQueue(std::uint32_t threadId);

// The handle table. Lookups give null for invalid or destroyed windows.
std::shared_ptr<Window> FindWindow(HWND hwnd);
HWND RegisterWindow(std::shared_ptr<Window> window);
void UnregisterWindows(const std::vector<HWND>& handles);

} // namespace platform::msgloop
