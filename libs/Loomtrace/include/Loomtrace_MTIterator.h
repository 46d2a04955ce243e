// Iterators that keep their source locked: an operation takes its object's mutex
// with a SharedThreadMutexLock made on the heap and returns an MTIteratorT_ that
// shares it. Every copy and clone of the iterator shares the one lock; the mutex is
// released with the last of them, so the object stays locked for as long as the
// caller holds the iterator (callers release such iterators before they wait for
// anything).
//
// The lock belongs to the thread that took it. Its last share released on another
// thread does not touch the mutex (which that thread does not own): ReleaseLock
// raises the assertion "lock released on its own thread" there, and a destructor,
// which cannot raise, reports it as a silent assertion. The mutex then stays held by
// its thread.
#pragma once

#include "Loomtrace_ThreadDebugger.h"

#include <Faulter_Errors.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Iterators.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>

namespace Loomtrace {

class SharedThreadMutexLock
{
public:
    // Takes the mutex; the count starts at 1, the creator's reference.
    SharedThreadMutexLock(Holdwell::ThreadMutex* mutex, const char* file, int line)
        : m_Owner(std::this_thread::get_id())
    {
        new (&m_Lock) DbgThreadMutexLock(mutex, file, line);
    }
    SharedThreadMutexLock(const SharedThreadMutexLock&) = delete;
    SharedThreadMutexLock& operator=(const SharedThreadMutexLock&) = delete;

    static Holdwell::RefPtr<SharedThreadMutexLock> Create(Holdwell::ThreadMutex* mutex, const char* file,
                                                          int line)
    {
        return Holdwell::RefPtr<SharedThreadMutexLock>(new SharedThreadMutexLock(mutex, file, line));
    }

    int AddRef() { return m_nCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The last release on a foreign thread leaves the mutex held and reports a silent
    // assertion (a release may run in a destructor, which cannot raise).
    int Release()
    {
        const int count = m_nCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            if (!IsOwnThread() && !m_bAbandoned) {
                m_bAbandoned = true;
                Faulter::SilentAssert(kOwnThread, "Loomtrace_MTIterator", __LINE__);
            }
            delete this;
        }
        return count;
    }
    int GetRefCount() const { return m_nCount.load(std::memory_order_relaxed); }
    bool IsOwnThread() const { return std::this_thread::get_id() == m_Owner; }

    // Drops the reference in `lock`; when it is the last one and this is not the
    // thread that took the lock, raises the assertion (the mutex stays held).
    static void ReleaseChecked(Holdwell::RefPtr<SharedThreadMutexLock>& lock)
    {
        SharedThreadMutexLock* held = lock.Get();
        if (!held)
            return;
        const bool foreign = held->GetRefCount() == 1 && !held->IsOwnThread();
        if (foreign)
            held->m_bAbandoned = true;
        lock = nullptr;
        if (foreign)
            Faulter::ThrowAssertException(kOwnThread, "Loomtrace_MTIterator", __LINE__);
    }

private:
    static constexpr const char* kOwnThread = "lock released on its own thread";

    ~SharedThreadMutexLock()
    {
        if (!m_bAbandoned)
            m_Lock.~DbgThreadMutexLock();
    }

    // Constructed in place and destroyed only on the owning thread, so that an
    // abandoned lock never releases a mutex its thread does not hold.
    union
    {
        DbgThreadMutexLock m_Lock;
    };
    std::thread::id m_Owner;
    std::atomic<int> m_nCount{1};
    bool m_bAbandoned = false;
};

template <class T>
class MTIteratorT_ : public vosk::Private::IteratorImplT<MTIteratorT_<T>, T>
{
public:
    // An empty iterator: over nothing, holding no lock.
    MTIteratorT_() = default;
    // Shares `lock` with `it`; an empty `it` holds no lock, which is released at once
    // when this was its last share.
    MTIteratorT_(Holdwell::RefPtr<SharedThreadMutexLock> lock, const vosk::IteratorT_<T>& it)
        : m_It(it), m_pLock(it.IsEmpty() ? Holdwell::RefPtr<SharedThreadMutexLock>() : std::move(lock))
    {}
    MTIteratorT_(const MTIteratorT_&) = default;
    MTIteratorT_(MTIteratorT_&&) = default;
    MTIteratorT_& operator=(const MTIteratorT_&) = default;
    MTIteratorT_& operator=(MTIteratorT_&&) = default;
    ~MTIteratorT_() override = default;

    bool IsEmpty() const noexcept { return m_It.IsEmpty(); }
    bool HasCurrent() const { return m_It.HasCurrent(); }
    bool HoldsLock() const noexcept { return !m_pLock.IsNull(); }

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    T c_At() const override { return m_It.c_At(); }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It.Reset(); }
    T operator*() const { return m_It.c_At(); }
    MTIteratorT_& operator++()
    {
        m_It.Next();
        return *this;
    }

    // Ends this copy: it becomes empty and gives up its share of the lock, raising the
    // assertion when that was the last share and this thread did not take the lock.
    void ReleaseLock()
    {
        m_It = vosk::IteratorT_<T>();
        SharedThreadMutexLock::ReleaseChecked(m_pLock);
    }

    // A handle on a clone of this iterator, sharing the lock.
    vosk::IteratorT_<T> AsIterator() const { return vosk::IteratorT_<T>(*this); }

private:
    vosk::IteratorT_<T> m_It;
    Holdwell::RefPtr<SharedThreadMutexLock> m_pLock;
};

} // namespace Loomtrace
