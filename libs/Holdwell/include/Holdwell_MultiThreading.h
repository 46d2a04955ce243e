// ThreadMutex: the recursive lock every shared object embeds, switchable on and off;
// FakeMutex: its no-op twin for single-threaded instances of containers and caches;
// and their scoped lock guards.
#pragma once

#include <platform/com.h>

#include <atomic>
#include <mutex>

namespace Holdwell {

// Disabled, every operation is a no-op and the lock count stays 0. Enabled, it holds
// the lock count and a recursive lock: the owning thread may acquire it again, and
// each Acquire() needs its Release(). The lock count changes only while the lock is
// held. Enabling, disabling and Swap must not race with other threads using the
// mutex.
//
// The lock lives inside the mutex, not on the heap: objects that embed one (every
// broadcaster, document and service) are made and freed by the thousand, and a lock
// made at first use cost each of them an allocation and a free. A disabled mutex
// keeps its lock unused, with a lock count of 0.
class ThreadMutex
{
public:
    explicit ThreadMutex(bool enabled = true) : m_enabled(enabled) {}
    // Releases the acquisitions the destroying thread still holds; a lock held by
    // another thread (that the destroying thread knows of) is waited for, never
    // released from here. A mutex nobody holds is not touched. Never throws.
    ~ThreadMutex();
    ThreadMutex(const ThreadMutex&) = delete;
    ThreadMutex& operator=(const ThreadMutex&) = delete;

    // Disabled, they return at once, without a call: most mutexes of single-threaded
    // objects are disabled and are taken many times for each object.
    void Acquire() volatile
    {
        if (m_enabled)
            Acquire_();
    }
    void Release() volatile
    {
        if (m_enabled)
            Release_();
    }
    int GetLockCount() const volatile { return m_enabled ? m_nLockCount.load(std::memory_order_relaxed) : 0; }
    bool IsEnabled() const volatile { return m_enabled; }
    // No change when the state is already the one asked for. Disabling a mutex the
    // calling thread still holds releases those acquisitions first.
    void SetEnabled(bool enabled) volatile;
    // Exchanges the states and lock counts of the two mutexes; an acquisition the
    // calling thread holds moves over with its count.
    void Swap(ThreadMutex& other);

private:
    void Acquire_() volatile;
    void Release_() volatile;
    // Brings this thread's acquisitions of the lock to `count`, whatever the state.
    void HoldAsOften_(int count);
    // Releases this thread's acquisitions, or waits for another thread's to end:
    // afterwards nobody holds the lock.
    void LetGo_();

    std::recursive_mutex m_Lock;
    // Read by any thread (GetLockCount), written only by the holder of m_Lock.
    std::atomic<int> m_nLockCount{0};
    bool m_enabled;
};

class FakeMutex
{
public:
    explicit FakeMutex(bool enabled = true) : m_enabled(enabled) {}
    void Acquire() const volatile {}
    void Release() const volatile {}
    int GetLockCount() const volatile { return 0; }
    bool IsEnabled() const volatile { return m_enabled; }
    void SetEnabled(bool enabled) volatile { m_enabled = enabled; }
    void Swap(FakeMutex& other)
    {
        const bool enabled = m_enabled;
        m_enabled = other.m_enabled;
        other.m_enabled = enabled;
    }

private:
    bool m_enabled;
};

// Holds the mutex for the life of the guard. File and line name the place that
// locks; they are for the tracing guard of the thread library and unused here.
class ThreadMutexLock
{
public:
    ThreadMutexLock(volatile ThreadMutex* mutex, const char* file, int line);
    ~ThreadMutexLock();
    ThreadMutexLock(const ThreadMutexLock&) = delete;
    ThreadMutexLock& operator=(const ThreadMutexLock&) = delete;

private:
    volatile ThreadMutex* m_pMutex;
};

class FakeMutexLock
{
public:
    FakeMutexLock(const volatile FakeMutex&, const char*, int) {}
    FakeMutexLock(const FakeMutexLock&) = delete;
    FakeMutexLock& operator=(const FakeMutexLock&) = delete;
};

// Objects that lock themselves expose their mutex through this interface, so that a
// lock guard can be built from any counted interface pointer to them.
struct IGetThreadMutex : public IUnknown
{
    virtual ThreadMutex* GetThreadMutex() const = 0;

protected:
    ~IGetThreadMutex() = default;
};

} // namespace Holdwell

PLATFORM_DEFINE_UUID(Holdwell::IGetThreadMutex, 0xB0963064, 0x51DB, 0x4F12, 0x97, 0xD1, 0xBE, 0xF7, 0x0B,
                     0x75, 0x38, 0x20);
