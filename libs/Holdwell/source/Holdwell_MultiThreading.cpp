#include "Holdwell_MultiThreading.h"

#include <Faulter_Errors.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

namespace Holdwell {

// The owner is recorded so that the destructor and SetEnabled(false) can tell the
// calling thread's own acquisitions from a lock another thread holds.
struct ThreadMutex::Impl
{
    std::recursive_mutex lock;
    std::atomic<int> count{0};
    std::atomic<std::thread::id> owner{};

    bool HeldByThisThread() const
    {
        return owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
};

namespace {

// The implementation is made at the first acquisition (most objects that embed an
// enabled mutex are never locked), so two threads may race to make it: the pointer
// is read and published atomically, and the loser deletes its copy.
template <class P>
std::atomic_ref<P> Shared(P volatile& pointer)
{
    return std::atomic_ref<P>(const_cast<P&>(pointer));
}

} // namespace

ThreadMutex::ThreadMutex(bool enabled)
{
    if (enabled)
        SetEnabled(true);
}

ThreadMutex::~ThreadMutex()
{
    try {
        if (m_enabled)
            SetEnabled(false);
    } catch (...) {
        // a destructor never throws
    }
}

void ThreadMutex::Acquire() volatile
{
    if (!m_enabled)
        return;
    Impl* impl = Shared(m_pImpl).load(std::memory_order_acquire);
    if (!impl) {
        Impl* made = new Impl;
        if (Shared(m_pImpl).compare_exchange_strong(impl, made, std::memory_order_acq_rel))
            impl = made;
        else
            delete made; // another thread's is in place: `impl` holds it now
    }
    impl->lock.lock();
    if (impl->count.fetch_add(1, std::memory_order_relaxed) == 0)
        impl->owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void ThreadMutex::Release() volatile
{
    if (!m_enabled)
        return;
    Impl* impl = Shared(m_pImpl).load(std::memory_order_acquire);
    FAULTER_ASSERT(impl != 0, "holdwell_multithreading", 70);
    if (impl->count.fetch_sub(1, std::memory_order_relaxed) == 1)
        impl->owner.store(std::thread::id(), std::memory_order_release);
    impl->lock.unlock();
}

int ThreadMutex::GetLockCount() const volatile
{
    if (!m_enabled)
        return 0;
    const Impl* impl = Shared(const_cast<Impl* volatile&>(m_pImpl)).load(std::memory_order_acquire);
    return impl ? impl->count.load(std::memory_order_relaxed) : 0;
}

void ThreadMutex::SetEnabled(bool enabled) volatile
{
    if (enabled == m_enabled)
        return;
    if (enabled) {
        FAULTER_ASSERT(m_pImpl == 0, "holdwell_multithreading", 95);
        m_enabled = true;
        return;
    }
    Impl* impl = Shared(m_pImpl).load(std::memory_order_acquire);
    if (!impl) { // never acquired
        m_enabled = false;
        return;
    }
    // Still enabled while the holders let go: their Release must reach the lock.
    if (impl->HeldByThisThread()) {
        while (impl->count.load(std::memory_order_relaxed) > 0)
            Release();
    } else {
        // Another thread may hold it: wait for it to let go rather than unlock a lock
        // this thread does not own.
        impl->lock.lock();
        impl->lock.unlock();
    }
    m_enabled = false;
    Shared(m_pImpl).store(nullptr, std::memory_order_release);
    delete impl;
}

void ThreadMutex::Swap(ThreadMutex& other)
{
    const bool enabled = m_enabled;
    Impl* impl = m_pImpl;
    m_enabled = other.m_enabled;
    m_pImpl = other.m_pImpl;
    other.m_enabled = enabled;
    other.m_pImpl = impl;
}

ThreadMutexLock::ThreadMutexLock(volatile ThreadMutex* mutex, const char*, int) : m_pMutex(mutex)
{
    FAULTER_ASSERT(m_pMutex != NULL, "Holdwell_MultiThreading", 83);
    m_pMutex->Acquire();
}

ThreadMutexLock::~ThreadMutexLock()
{
    if (m_pMutex)
        m_pMutex->Release();
}

} // namespace Holdwell
