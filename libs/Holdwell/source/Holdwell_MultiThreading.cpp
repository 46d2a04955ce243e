#include "Holdwell_MultiThreading.h"

#include <Faulter_Errors.h>

namespace Holdwell {

ThreadMutex::~ThreadMutex()
{
    // An acquisition is counted as soon as the lock is taken, so that one this thread
    // may know of (its own, or another thread's it has heard of through any
    // synchronisation) shows in the count: at 0 there is nothing to give back or wait
    // for, and the lock is not taken and given back for nothing (most mutexes of a
    // definition set's thousands of objects were never taken at all).
    if (!m_enabled || m_nLockCount.load(std::memory_order_acquire) == 0)
        return;
    try {
        SetEnabled(false);
    } catch (...) {
        // a destructor never throws
    }
}

// The count is written only by the holder of the lock, so that a plain load and
// store suffice; it is atomic for GetLockCount on other threads.
void ThreadMutex::Acquire_() volatile
{
    ThreadMutex& self = const_cast<ThreadMutex&>(*this);
    self.m_Lock.lock();
    self.m_nLockCount.store(self.m_nLockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void ThreadMutex::Release_() volatile
{
    ThreadMutex& self = const_cast<ThreadMutex&>(*this);
    const int count = self.m_nLockCount.load(std::memory_order_relaxed);
    // Nobody holds it: there is no acquisition to give back.
    if (count <= 0)
        Faulter::ThrowAssertException("m_pImpl != 0", "holdwell_multithreading", 70);
    self.m_nLockCount.store(count - 1, std::memory_order_relaxed);
    self.m_Lock.unlock();
}

void ThreadMutex::SetEnabled(bool enabled) volatile
{
    if (enabled == m_enabled)
        return;
    ThreadMutex& self = const_cast<ThreadMutex&>(*this);
    // Still enabled while the holders let go.
    if (!enabled)
        self.LetGo_();
    m_enabled = enabled;
}

void ThreadMutex::LetGo_()
{
    // The lock is recursive: taking it succeeds at once when this thread holds it, and
    // waits while another thread does, rather than unlocking that thread's lock from
    // here. Once this thread has it, the count is this thread's own earlier
    // acquisitions: another thread's end before this one gets the lock. Tried first:
    // a mutex let go as its owner dies is free or this thread's own, and a try orders it
    // after no other lock.
    if (!m_Lock.try_lock())
        m_Lock.lock();
    for (int n = m_nLockCount.load(std::memory_order_relaxed); n > 0; --n)
        m_Lock.unlock();
    m_nLockCount.store(0, std::memory_order_relaxed);
    m_Lock.unlock();
}

void ThreadMutex::HoldAsOften_(int count)
{
    for (int held = m_nLockCount.load(std::memory_order_relaxed); held < count; ++held)
        m_Lock.lock();
    for (int held = m_nLockCount.load(std::memory_order_relaxed); held > count; --held)
        m_Lock.unlock();
    m_nLockCount.store(count, std::memory_order_relaxed);
}

// The locks cannot move: each side takes its own lock as often as the other side's
// was held, and gives back what it held itself. Neither side is used by another
// thread meanwhile, so every acquisition either holds is the calling thread's.
void ThreadMutex::Swap(ThreadMutex& other)
{
    if (&other == this)
        return;
    const int count = GetLockCount();
    const int otherCount = other.GetLockCount();
    HoldAsOften_(otherCount);
    other.HoldAsOften_(count);
    const bool enabled = m_enabled;
    m_enabled = other.m_enabled;
    other.m_enabled = enabled;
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
