// Hidden windows, posting and sending.
#include "queue.h"

#include <atomic>
#include <exception>
#include <pthread.h>
#include <unistd.h>

namespace platform {

using msgloop::Clock;
using msgloop::CurrentQueue;
using msgloop::FindWindow;
using msgloop::Queue;
using msgloop::SentMessage;

namespace {

bool Fail(std::uint32_t error)
{
    SetLastError(error);
    return false;
}

// The window's queue when the calling thread owns it.
bool OwnedByCaller(const msgloop::Window& window)
{
    const Queue* caller = CurrentQueue();
    return caller && window.queue.lock().get() == caller;
}

constexpr auto kHungAfter = std::chrono::seconds(5);

std::atomic<const ForeignWindowHooks*> g_foreign{nullptr};

// Zero until first asked for. Set again in a forked child by the handler registered
// before the first store, so a non-zero value is never a parent's id.
std::atomic<std::uint32_t> g_processId{0};

void ReadProcessId()
{
    g_processId.store(std::uint32_t(::getpid()), std::memory_order_relaxed);
}

// The common part of SendMessage and SendMessageTimeout; true when the procedure ran.
bool Send(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam, bool block, bool abortIfHung,
          std::optional<Clock::time_point> deadline, LRESULT* result)
{
    const auto window = FindWindow(hwnd);
    const auto target = window ? window->queue.lock() : nullptr;
    if (!target)
        return Fail(err::InvalidWindowHandle);
    // Most sends go to the caller's own windows: those need no shared reference
    // to the caller's queue, which lives as long as the calling thread.
    if (target.get() == msgloop::CurrentQueue()) {
        *result = window->proc ? window->proc(hwnd, message, wParam, lParam) : 0;
        return true;
    }
    const auto self = msgloop::CurrentQueueShared();
    if (!self)
        return Fail(err::InvalidThreadId);
    if (abortIfHung && target->Hung(kHungAfter))
        return Fail(err::Timeout);

    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    if (!target->Send(*window, sent))
        return Fail(err::InvalidWindowHandle);

    bool answered = false;
    try {
        answered = self->WaitForReply(sent, block, deadline);
    } catch (...) {
        // A message sent to this thread meanwhile threw: ours must not run later
        // for a caller that has gone.
        target->Withdraw(sent);
        throw;
    }
    if (!answered) {
        target->Withdraw(sent);
        return Fail(err::Timeout);
    }
    // done, result and error were written under our queue's mutex, which
    // WaitForReply held when it saw done.
    if (sent->error)
        return Fail(sent->error);
    *result = sent->result;
    return true;
}

} // namespace

namespace msgloop {

void RunSent(const std::shared_ptr<SentMessage>& sent)
{
    const auto window = FindWindow(sent->hwnd);
    if (!window || !OwnedByCaller(*window)) {
        Queue::Complete(*sent, 0, err::InvalidWindowHandle);
        return;
    }
    LRESULT result = 0;
    try {
        if (window->proc)
            result = window->proc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    } catch (...) {
        Queue::Complete(*sent, 0, err::OperationAborted);
        throw;
    }
    Queue::Complete(*sent, result, 0);
}

} // namespace msgloop

HWND CreateMessageWindow(WindowProc proc)
{
    const auto queue = msgloop::CurrentQueueShared();
    if (!queue) {
        Fail(err::InvalidThreadId);
        return nullptr;
    }
    auto window = std::make_shared<msgloop::Window>();
    window->threadId = queue->ThreadId();
    window->queue = queue;
    window->proc = std::move(proc);
    const HWND hwnd = msgloop::RegisterWindow(std::move(window));
    queue->AddWindow(hwnd);
    return hwnd;
}

HWND CreateLayerWindow(WindowProc proc, std::function<bool(HWND hwnd)> destroy)
{
    const HWND hwnd = CreateMessageWindow(std::move(proc));
    if (const auto window = hwnd ? FindWindow(hwnd) : nullptr)
        window->destroy = std::move(destroy);
    return hwnd;
}

bool DiscardWindow(HWND hwnd)
{
    const auto window = FindWindow(hwnd);
    if (!window)
        return Fail(err::InvalidWindowHandle);
    const auto queue = window->queue.lock();
    if (!queue || queue.get() != CurrentQueue())
        return Fail(err::AccessDenied);
    window->destroying = true;
    const auto waiting = queue->Detach(*window);
    msgloop::UnregisterWindows({hwnd});
    for (const auto& sent : waiting)
        Queue::Complete(*sent, 0, err::InvalidWindowHandle);
    return true;
}

bool DestroyWindow(HWND hwnd)
{
    const auto window = FindWindow(hwnd);
    if (!window)
        return Fail(err::InvalidWindowHandle);
    const auto queue = window->queue.lock();
    if (!queue || queue.get() != CurrentQueue())
        return Fail(err::AccessDenied);
    if (window->destroying)
        return true;
    window->destroying = true;
    if (window->destroy) {
        const auto destroy = window->destroy;
        return destroy(hwnd);
    }

    std::exception_ptr error;
    if (window->proc) {
        try {
            window->proc(hwnd, WM_DESTROY, 0, 0);
        } catch (...) {
            error = std::current_exception();
        }
    }
    const auto waiting = queue->Detach(*window);
    msgloop::UnregisterWindows({hwnd});
    for (const auto& sent : waiting)
        Queue::Complete(*sent, 0, err::InvalidWindowHandle);
    if (error)
        std::rethrow_exception(error);
    return true;
}

std::uint32_t HandleProcessId(HWND hwnd)
{
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
}

std::uint32_t CurrentProcessId()
{
    std::uint32_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const bool registered = [] {
            ::pthread_atfork(nullptr, nullptr, &ReadProcessId);
            return true;
        }();
        (void)registered;
        ReadProcessId();
        pid = g_processId.load(std::memory_order_relaxed);
    }
    return pid;
}

bool IsOtherProcessHandle(HWND hwnd)
{
    const std::uint32_t pid = hwnd ? HandleProcessId(hwnd) : 0;
    return pid != 0 && pid != CurrentProcessId() && reinterpret_cast<std::intptr_t>(hwnd) > 0;
}

void SetForeignWindowHooks(const ForeignWindowHooks* hooks)
{
    g_foreign.store(hooks);
}

bool IsWindow(HWND hwnd)
{
    if (IsOtherProcessHandle(hwnd)) {
        const ForeignWindowHooks* hooks = g_foreign.load();
        return hooks && hooks->isWindow(hwnd);
    }
    return FindWindow(hwnd) != nullptr;
}

std::uint32_t GetWindowThreadProcessId(HWND hwnd, std::uint32_t* processId)
{
    if (IsOtherProcessHandle(hwnd)) {
        const ForeignWindowHooks* hooks = g_foreign.load();
        const std::uint32_t thread = hooks ? hooks->threadId(hwnd) : 0;
        if (!thread)
            Fail(err::InvalidWindowHandle);
        else if (processId)
            *processId = HandleProcessId(hwnd);
        return thread;
    }
    const auto window = FindWindow(hwnd);
    if (!window) {
        Fail(err::InvalidWindowHandle);
        return 0;
    }
    if (processId)
        *processId = CurrentProcessId();
    return window->threadId;
}

namespace {

bool Post(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam, Queue::Placement placement)
{
    if (!hwnd) {
        Queue* queue = CurrentQueue();
        return queue && queue->Post(nullptr, nullptr, message, wParam, lParam, placement)
                   ? true
                   : Fail(err::InvalidThreadId);
    }
    const auto window = FindWindow(hwnd);
    const auto queue = window ? window->queue.lock() : nullptr;
    if (!queue || !queue->Post(window.get(), hwnd, message, wParam, lParam, placement))
        return Fail(err::InvalidWindowHandle);
    return true;
}

} // namespace

bool PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return Post(hwnd, message, wParam, lParam, Queue::Placement::End);
}

bool PostInputMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return Post(hwnd, message, wParam, lParam, Queue::Placement::Input);
}

bool PostMessageAheadOfInput(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return Post(hwnd, message, wParam, lParam, Queue::Placement::AheadOfInput);
}

bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const auto queue = msgloop::FindThreadQueue(threadId);
    if (!queue || !queue->Post(nullptr, nullptr, message, wParam, lParam))
        return Fail(err::InvalidThreadId);
    return true;
}

bool PostThreadTask(std::uint32_t threadId, std::function<void()> task)
{
    if (!task)
        return Fail(err::InvalidParameter);
    const auto queue = msgloop::FindThreadQueue(threadId);
    if (!queue || !queue->PostTask(std::move(task)))
        return Fail(err::InvalidThreadId);
    return true;
}

LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!Send(hwnd, message, wParam, lParam, false, false, std::nullopt, &result))
        return 0;
    SetLastError(err::Success);
    return result;
}

bool SendMessageTimeout(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam, std::uint32_t flags,
                        std::uint32_t milliseconds, LRESULT* result)
{
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    LRESULT answer = 0;
    if (!Send(hwnd, message, wParam, lParam, (flags & SMTO_BLOCK) != 0, (flags & SMTO_ABORTIFHUNG) != 0,
              deadline, &answer))
        return false;
    if (result)
        *result = answer;
    SetLastError(err::Success);
    return true;
}

} // namespace platform
