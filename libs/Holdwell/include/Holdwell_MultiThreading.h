// ThreadMutex: the recursive lock every shared object embeds, switchable on and off;
// FakeMutex: its no-op twin for single-threaded instances of containers and caches;
// and their scoped lock guards.
#pragma once

#include <platform/com.h>

namespace Holdwell {

// Disabled, every operation is a no-op and the lock count stays 0. Enabled, it holds
// an implementation with the lock count and a recursive lock: the owning thread may
// acquire it again, and each Acquire() needs its Release(). The lock count changes
// only while the lock is held. Enabling, disabling and Swap must not race with other
// threads using the mutex.
class ThreadMutex
{
public:
    explicit ThreadMutex(bool enabled = true);
    // Releases the acquisitions the destroying thread still holds; a lock held by
    // another thread is waited for, never released from here. Never throws.
    ~ThreadMutex();
    ThreadMutex(const ThreadMutex&) = delete;
    ThreadMutex& operator=(const ThreadMutex&) = delete;

    void Acquire() volatile;
    void Release() volatile;
    int GetLockCount() const volatile;
    bool IsEnabled() const volatile { return m_enabled; }
    // No change when the state is already the one asked for. Disabling a mutex the
    // calling thread still holds releases those acquisitions first.
    void SetEnabled(bool enabled) volatile;
    // Exchanges the states, lock counts and locks of the two mutexes.
    void Swap(ThreadMutex& other);

private:
    struct Impl;
    bool m_enabled = false;
    Impl* m_pImpl = nullptr;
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
