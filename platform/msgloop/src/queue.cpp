#include "queue.h"

#include <algorithm>
#include <cerrno>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace platform::msgloop {

std::uint32_t TickCount(Clock::time_point at)
{
    using std::chrono::milliseconds;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<milliseconds>(at.time_since_epoch()).count());
}

// The descriptor is a timerfd on CLOCK_MONOTONIC, the clock of steady_clock. It is
// armed at once while anything is queued and at the nearest deadline otherwise, so
// it is readable exactly while an unfiltered pump would find something. Arming it
// again clears an expiry that nobody read; nobody ever reads it.
Queue::Queue(std::uint32_t threadId) : threadId_(threadId)
{
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "timerfd_create");
}

Queue::~Queue()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Queue::Changed()
{
    ++changes_;
    Rearm();
    changed_.notify_all();
}

void Queue::Rearm(bool now)
{
    if (!alive_)
        return;
    Armed want = Armed::None;
    Clock::time_point at{};
    if (!sent_.empty() || !posted_.empty() || quit_) {
        want = Armed::Now;
    } else if (!timers_.empty()) {
        want = Armed::At;
        at = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                 return a.due < b.due;
             })->due;
    }
    if (want == armed_ && (want != Armed::At || at == armedAt_)) {
        deferred_ = false;
        return;
    }
    // What the owner thread queues for itself is delivered by its own pump before it
    // waits; the descriptor is armed for it only when the owner is about to wait
    // (SyncDescriptor), which spares two system calls for each such message.
    if (want == Armed::Now && !now && GetCurrentThreadId() == threadId_) {
        deferred_ = true;
        return;
    }
    deferred_ = false;
    itimerspec arm{};
    if (want != Armed::None) {
        // An absolute time in the past fires at once; {0, 0} would disarm.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        if (want == Armed::Now || ns <= 0) {
            arm.it_value.tv_nsec = 1;
        } else {
            arm.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            arm.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        }
    }
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &arm, nullptr);
    armed_ = want;
    armedAt_ = at;
}

void Queue::SyncDescriptor()
{
    std::lock_guard lock(mutex_);
    if (deferred_)
        Rearm(true);
}

bool Queue::Post(const Window* window, HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                 Placement placement)
{
    std::lock_guard lock(mutex_);
    if (!alive_ || (window && window->destroyed))
        return false;
    Posted posted{
        MSG{hwnd, message, wParam, lParam, TickCount(Clock::now())}, {}, placement == Placement::Input};
    if (placement == Placement::AheadOfInput) {
        const auto input =
            std::find_if(posted_.begin(), posted_.end(), [](const Posted& p) { return p.input; });
        posted_.insert(input, std::move(posted));
    } else {
        posted_.push_back(std::move(posted));
    }
    Changed();
    return true;
}

bool Queue::PostTask(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    if (!alive_)
        return false;
    posted_.push_back(Posted{MSG{nullptr, WM_NULL, 0, 0, TickCount(Clock::now())}, std::move(task)});
    Changed();
    return true;
}

bool Queue::Send(const Window& window, std::shared_ptr<SentMessage> sent)
{
    std::lock_guard lock(mutex_);
    if (!alive_ || window.destroyed)
        return false;
    sent->queuedAt = Clock::now();
    sent_.push_back(std::move(sent));
    Changed();
    return true;
}

bool Queue::Hung(Clock::duration limit)
{
    std::lock_guard lock(mutex_);
    return !sent_.empty() && Clock::now() - sent_.front()->queuedAt > limit;
}

bool Queue::Withdraw(const std::shared_ptr<SentMessage>& sent)
{
    std::lock_guard lock(mutex_);
    const auto it = std::find(sent_.begin(), sent_.end(), sent);
    if (it == sent_.end())
        return false;
    sent_.erase(it);
    Changed();
    return true;
}

void Queue::PostQuit(int exitCode)
{
    std::lock_guard lock(mutex_);
    quit_ = true;
    quitCode_ = exitCode;
    Changed();
}

Item Queue::Take(const Filter& filter, bool remove, bool stopAtQuit, bool ticks)
{
    std::lock_guard lock(mutex_);
    Item item;
    item.changes = changes_;
    if (!alive_)
        return item;

    if (!sent_.empty()) {
        item.kind = Item::Sent;
        item.sent = std::move(sent_.front());
        sent_.pop_front();
        Changed();
        return item;
    }

    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (it->task) {
            if (!filter.TakesEverything())
                continue;
            item.kind = Item::Task;
            item.task = std::move(it->task);
            posted_.erase(it);
            Changed();
            return item;
        }
        if (!filter.Passes(it->msg.hwnd, it->msg.message))
            continue;
        item.kind = Item::Message;
        item.msg = it->msg;
        if (remove) {
            posted_.erase(it);
            Changed();
        }
        return item;
    }

    if (quit_ && filter.PassesQuit()) {
        item.kind = Item::Quit;
        item.msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::intptr_t>(quitCode_)), 0,
                       TickCount(Clock::now())};
        if (remove && !stopAtQuit) {
            quit_ = false;
            Changed();
        }
        return item;
    }

    if (ticks)
        DueTick_(filter, remove, item);
    return item;
}

Item Queue::TakeDueTick(const Filter& filter, bool remove)
{
    std::lock_guard lock(mutex_);
    Item item;
    item.changes = changes_;
    if (alive_)
        DueTick_(filter, remove, item);
    return item;
}

void Queue::DueTick_(const Filter& filter, bool remove, Item& item)
{
    const auto now = Clock::now();
    if (Timer* timer = DueTimer_(filter, now)) {
        item.kind = Item::Message;
        item.msg = Tick_(*timer, now, remove);
        if (remove)
            Changed();
    }
}

void Queue::WaitForChange(const Filter& filter, std::uint64_t changes)
{
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> deadline;
    for (const Timer& timer : timers_) {
        if (filter.Passes(timer.hwnd, WM_TIMER) && (!deadline || timer.due < *deadline))
            deadline = timer.due;
    }
    const auto changed = [&] { return changes_ != changes || !alive_; };
    if (deadline)
        changed_.wait_until(lock, *deadline, changed);
    else
        changed_.wait(lock, changed);
}

bool Queue::WaitForReply(const std::shared_ptr<SentMessage>& sent, bool block,
                         std::optional<Clock::time_point> deadline)
{
    std::unique_lock lock(mutex_);
    while (!sent->done) {
        if (!block && alive_ && !sent_.empty()) {
            auto incoming = std::move(sent_.front());
            sent_.pop_front();
            Changed();
            lock.unlock();
            RunSent(incoming);
            lock.lock();
            continue;
        }
        if (!deadline) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, *deadline) == std::cv_status::timeout) {
            if (!sent->done && (block || sent_.empty()))
                return false;
        }
    }
    return true;
}

void Queue::Complete(SentMessage& sent, LRESULT result, std::uint32_t error)
{
    Queue& sender = *sent.sender;
    std::lock_guard lock(sender.mutex_);
    sent.result = result;
    sent.error = error;
    sent.done = true;
    sender.changed_.notify_all();
}

Queue::Timer* Queue::FindTimer_(HWND hwnd, std::uintptr_t idEvent)
{
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    return it == timers_.end() ? nullptr : &*it;
}

Queue::Timer* Queue::DueTimer_(const Filter& filter, Clock::time_point now)
{
    Timer* due = nullptr;
    for (Timer& timer : timers_) {
        if (timer.due <= now && filter.Passes(timer.hwnd, WM_TIMER) && (!due || timer.due < due->due))
            due = &timer;
    }
    return due;
}

// Taking a tick out schedules the next one a whole interval after the last
// deadline; when whole intervals went by unpumped, a full interval from now. So one
// tick stands for any number of missed ones.
MSG Queue::Tick_(Timer& timer, Clock::time_point now, bool remove)
{
    const MSG msg{timer.hwnd, WM_TIMER, timer.id, 0, TickCount(now)};
    if (remove) {
        timer.due += timer.interval;
        if (timer.due <= now)
            timer.due = now + timer.interval;
    }
    return msg;
}

std::uintptr_t Queue::SetTimer(const Window* window, HWND hwnd, std::uintptr_t idEvent,
                               Clock::duration interval, TimerProc proc)
{
    std::lock_guard lock(mutex_);
    if (!alive_ || (window && window->destroyed))
        return 0;
    Timer* timer = (hwnd || idEvent) ? FindTimer_(hwnd, idEvent) : nullptr;
    if (!timer) {
        if (!hwnd) {
            while (nextThreadTimerId_ == 0 || FindTimer_(nullptr, nextThreadTimerId_))
                ++nextThreadTimerId_;
            idEvent = nextThreadTimerId_++;
        }
        timer = &timers_.emplace_back();
        timer->hwnd = hwnd;
        timer->id = idEvent;
    }
    timer->interval = interval;
    timer->due = Clock::now() + interval;
    timer->proc = std::move(proc);
    Changed();
    return idEvent ? idEvent : 1;
}

bool Queue::KillTimer(HWND hwnd, std::uintptr_t idEvent)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindTimer_(hwnd, idEvent);
    if (!timer)
        return false;
    timers_.erase(timers_.begin() + (timer - timers_.data()));
    Changed();
    return true;
}

bool Queue::TakeTick(HWND hwnd, std::uintptr_t idEvent, MSG* msg)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindTimer_(hwnd, idEvent);
    const auto now = Clock::now();
    if (!timer || timer->due > now)
        return false;
    *msg = Tick_(*timer, now, true);
    Changed();
    return true;
}

bool Queue::FindTimer(HWND hwnd, std::uintptr_t idEvent, TimerProc* proc)
{
    std::lock_guard lock(mutex_);
    const Timer* timer = FindTimer_(hwnd, idEvent);
    if (!timer)
        return false;
    *proc = timer->proc;
    return true;
}

std::optional<Clock::time_point> Queue::NextTimerDeadline()
{
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> deadline;
    for (const Timer& timer : timers_) {
        if (!deadline || timer.due < *deadline)
            deadline = timer.due;
    }
    return deadline;
}

void Queue::AddWindow(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    windows_.push_back(hwnd);
}

std::vector<std::shared_ptr<SentMessage>> Queue::Detach(Window& window)
{
    std::vector<std::shared_ptr<SentMessage>> waiting;
    std::lock_guard lock(mutex_);
    const HWND hwnd = window.handle;
    window.destroyed = true;
    std::erase_if(posted_, [&](const Posted& p) { return p.msg.hwnd == hwnd; });
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
    std::erase(windows_, hwnd);
    for (auto it = sent_.begin(); it != sent_.end();) {
        if ((*it)->hwnd == hwnd) {
            waiting.push_back(std::move(*it));
            it = sent_.erase(it);
        } else {
            ++it;
        }
    }
    Changed();
    return waiting;
}

std::vector<HWND> Queue::Shutdown()
{
    std::deque<std::shared_ptr<SentMessage>> waiting;
    std::deque<Posted> posted;
    std::vector<Timer> timers;
    std::vector<HWND> windows;
    {
        std::lock_guard lock(mutex_);
        alive_ = false;
        quit_ = false;
        waiting.swap(sent_);
        posted.swap(posted_);
        timers.swap(timers_);
        windows.swap(windows_);
        ::close(fd_);
        fd_ = -1;
        ++changes_;
        changed_.notify_all();
    }
    for (const auto& sent : waiting)
        Complete(*sent, 0, err::InvalidWindowHandle);
    // Posted callables and timer procedures are destroyed here, outside the lock.
    return windows;
}

} // namespace platform::msgloop
