// Pumping the calling thread's queue, waiting on it, and its timers.
#include "queue.h"

#include "platform/assert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace platform {

using msgloop::Clock;
using msgloop::CurrentQueue;
using msgloop::FindWindow;
using msgloop::Item;
using msgloop::Queue;

namespace {

constexpr const char* kFile = "platform_msgloop";

// The queue of a window (when `hwnd` is one) or the calling thread's; null when
// there is none.
std::shared_ptr<Queue> QueueOf(HWND hwnd, std::shared_ptr<msgloop::Window>* window = nullptr)
{
    if (!hwnd)
        return msgloop::CurrentQueueShared();
    auto found = FindWindow(hwnd);
    auto queue = found ? found->queue.lock() : nullptr;
    if (window)
        *window = std::move(found);
    return queue;
}

// A filter window must be one of the calling thread's.
bool IsCallersFilter(HWND hwnd, const Queue* caller)
{
    return !hwnd || QueueOf(hwnd).get() == caller;
}

std::atomic<GeneratedMessageSource> g_generated{nullptr};

// What a look takes besides the queued messages.
enum class Look
{
    Queued,        // posted messages and the quit message only
    WithTicks,     // and the timer ticks
    WithGenerated, // and the window layer's messages before the ticks
};

// Runs sent messages and posted callables until the look finds a message, the
// quit message or nothing.
Item Next(Queue& queue, const msgloop::Filter& filter, bool remove, bool stopAtQuit, Look look)
{
    const GeneratedMessageSource source = look == Look::WithGenerated ? g_generated.load() : nullptr;
    for (;;) {
        Item item = queue.Take(filter, remove, stopAtQuit, look != Look::Queued && !source);
        if (item.kind == Item::Sent) {
            msgloop::RunSent(item.sent);
        } else if (item.kind == Item::Task) {
            const auto task = std::move(item.task);
            task();
        } else if (item.kind != Item::None || !source) {
            return item;
        } else if (MSG msg; source(filter.hwnd, filter.min, filter.max, &msg)) {
            item.kind = Item::Message;
            item.msg = msg;
            return item;
        } else {
            return queue.TakeDueTick(filter, remove);
        }
    }
}

bool Peek(MSG* msg, const msgloop::Filter& filter, std::uint32_t removeMessage, Look look)
{
    PLATFORM_ASSERT(msg != nullptr, kFile);
    Queue* queue = CurrentQueue();
    if (!queue || !IsCallersFilter(filter.hwnd, queue))
        return false;
    const Item item = Next(*queue, filter, (removeMessage & PM_REMOVE) != 0, false, look);
    if (item.kind == Item::None)
        return false;
    *msg = item.msg;
    return true;
}

} // namespace

int GetMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax)
{
    PLATFORM_ASSERT(msg != nullptr, kFile);
    Queue* queue = CurrentQueue();
    if (!queue || !IsCallersFilter(hwnd, queue)) {
        SetLastError(err::InvalidWindowHandle);
        return -1;
    }
    const msgloop::Filter filter{hwnd, filterMin, filterMax};
    for (;;) {
        const Item item = Next(*queue, filter, true, false, Look::WithGenerated);
        if (item.kind != Item::None) {
            *msg = item.msg;
            return item.kind == Item::Quit ? 0 : 1;
        }
        queue->WaitForChange(filter, item.changes);
    }
}

bool PeekMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax,
                 std::uint32_t removeMessage)
{
    return Peek(msg, {hwnd, filterMin, filterMax}, removeMessage, Look::WithGenerated);
}

bool PeekQueuedMessage(MSG* msg, HWND hwnd, std::uint32_t filterMin, std::uint32_t filterMax,
                       std::uint32_t removeMessage)
{
    return Peek(msg, {hwnd, filterMin, filterMax}, removeMessage, Look::Queued);
}

LRESULT DispatchMessage(const MSG* msg)
{
    PLATFORM_ASSERT(msg != nullptr, kFile);
    std::shared_ptr<msgloop::Window> window;
    const auto queue = QueueOf(msg->hwnd, &window);
    if (!queue || queue.get() != CurrentQueue())
        return 0;
    if (msg->message == WM_TIMER) {
        TimerProc proc;
        if (!queue->FindTimer(msg->hwnd, msg->wParam, &proc))
            return 0;
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    if (!window || !window->proc)
        return 0;
    return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void SetGeneratedMessageSource(GeneratedMessageSource source)
{
    g_generated.store(source);
}

void PostQuitMessage(int exitCode)
{
    if (Queue* queue = CurrentQueue())
        queue->PostQuit(exitCode);
}

bool ProcessMessages()
{
    Queue* queue = CurrentQueue();
    if (!queue)
        return true;
    for (;;) {
        const Item item = Next(*queue, {}, true, true, Look::WithTicks);
        if (item.kind == Item::None)
            return true;
        if (item.kind == Item::Quit)
            return false;
        DispatchMessage(&item.msg);
    }
}

bool DispatchTimerTick(HWND hwnd, std::uintptr_t idEvent)
{
    Queue* queue = CurrentQueue();
    if (!queue || !IsCallersFilter(hwnd, queue))
        return false;
    MSG tick;
    if (!queue->TakeTick(hwnd, idEvent, &tick))
        return false;
    DispatchMessage(&tick);
    return true;
}

std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const int* descriptors,
                                        std::uint32_t milliseconds)
{
    Queue* queue = CurrentQueue();
    if (!queue || (count && !descriptors)) {
        SetLastError(err::InvalidParameter);
        return WAIT_FAILED;
    }
    std::vector<pollfd> fds(count + 1);
    for (std::uint32_t i = 0; i < count; ++i)
        fds[i] = pollfd{descriptors[i], POLLIN, 0};
    fds[count] = pollfd{queue->Descriptor(), POLLIN, 0};

    queue->SyncDescriptor();
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so that the wait never ends before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            return WAIT_FAILED;
        }
        for (std::uint32_t i = 0; i <= count; ++i) {
            if (fds[i].revents & POLLNVAL) {
                SetLastError(err::InvalidHandle);
                return WAIT_FAILED;
            }
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                return WAIT_OBJECT_0 + i;
        }
        if (deadline && Clock::now() >= *deadline)
            return WAIT_TIMEOUT;
    }
}

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t idEvent, std::uint32_t elapse, TimerProc proc)
{
    const auto interval =
        std::chrono::milliseconds(std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    std::shared_ptr<msgloop::Window> window;
    const auto queue = QueueOf(hwnd, &window);
    const std::uintptr_t id =
        queue ? queue->SetTimer(window.get(), hwnd, idEvent, interval, std::move(proc)) : 0;
    if (!id)
        SetLastError(hwnd ? err::InvalidWindowHandle : err::InvalidThreadId);
    return id;
}

bool KillTimer(HWND hwnd, std::uintptr_t idEvent)
{
    const auto queue = QueueOf(hwnd);
    if (!queue) {
        SetLastError(hwnd ? err::InvalidWindowHandle : err::InvalidThreadId);
        return false;
    }
    if (!queue->KillTimer(hwnd, idEvent)) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    return true;
}

int GetMessageQueueDescriptor()
{
    Queue* queue = CurrentQueue();
    if (!queue)
        return -1;
    queue->SyncDescriptor();
    return queue->Descriptor();
}

std::optional<std::chrono::steady_clock::time_point> GetNextTimerDeadline()
{
    Queue* queue = CurrentQueue();
    return queue ? queue->NextTimerDeadline() : std::nullopt;
}

} // namespace platform
