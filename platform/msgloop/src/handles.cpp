// The handle tables (windows by handle, queues by thread id) and the calling
// thread's own queue.
#include "queue.h"

#include <unordered_map>

namespace platform::msgloop {
namespace {

struct Tables
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::unordered_map<std::uint32_t, std::weak_ptr<Queue>> threads;
    // Handles are never reused, so a stale one can never reach a newer window. They
    // hold the process id in bits 32-63 and below it the process's own window number,
    // which steps by 4 and starts high, like the handles of the original platform.
    std::uintptr_t nextHandle = (std::uintptr_t(CurrentProcessId()) << 32) | 0x10010;
};

// Never destroyed: threads still running while the process exits may end, and
// take their queues down, after static destructors have run.
Tables& GetTables()
{
    static Tables* tables = new Tables;
    return *tables;
}

// The thread's queue lives until the thread ends. The flag is trivially destructible
// so that it can still be read from other thread-local destructors afterwards.
thread_local bool t_queueEnded = false;

struct ThreadQueue
{
    std::shared_ptr<Queue> queue;

    ~ThreadQueue()
    {
        t_queueEnded = true;
        if (!queue)
            return;
        {
            Tables& tables = GetTables();
            std::lock_guard lock(tables.mutex);
            const auto it = tables.threads.find(queue->ThreadId());
            if (it != tables.threads.end() && it->second.lock() == queue)
                tables.threads.erase(it);
        }
        UnregisterWindows(queue->Shutdown());
    }
};

thread_local ThreadQueue t_queue;

} // namespace

std::shared_ptr<Queue> CurrentQueueShared()
{
    if (t_queueEnded)
        return nullptr;
    if (!t_queue.queue) {
        auto queue = std::make_shared<Queue>(GetCurrentThreadId());
        Tables& tables = GetTables();
        std::lock_guard lock(tables.mutex);
        // A thread id can be reused by a new thread once the old one has ended.
        tables.threads[queue->ThreadId()] = queue;
        t_queue.queue = std::move(queue);
    }
    return t_queue.queue;
}

Queue* CurrentQueue()
{
    if (t_queueEnded)
        return nullptr;
    return t_queue.queue ? t_queue.queue.get() : CurrentQueueShared().get();
}

std::shared_ptr<Queue> FindThreadQueue(std::uint32_t threadId)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    const auto it = tables.threads.find(threadId);
    return it == tables.threads.end() ? nullptr : it->second.lock();
}

std::shared_ptr<Window> FindWindow(HWND hwnd)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    const auto it = tables.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == tables.windows.end() ? nullptr : it->second;
}

HWND RegisterWindow(std::shared_ptr<Window> window)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    const std::uintptr_t handle = tables.nextHandle;
    tables.nextHandle = (handle & ~std::uintptr_t(0xFFFFFFFF)) | std::uint32_t(handle + 4);
    window->handle = reinterpret_cast<HWND>(handle);
    tables.windows.emplace(handle, std::move(window));
    return reinterpret_cast<HWND>(handle);
}

void UnregisterWindows(const std::vector<HWND>& handles)
{
    std::vector<std::shared_ptr<Window>> removed; // released outside the lock
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    for (HWND hwnd : handles) {
        const auto it = tables.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it != tables.windows.end()) {
            removed.push_back(std::move(it->second));
            tables.windows.erase(it);
        }
    }
}

} // namespace platform::msgloop

namespace platform {

} // namespace platform
