// The lock tracer: every shared object takes its Holdwell::ThreadMutex through the
// scoped locks below, which name the source file and line of the acquisition.
//
// The tracer has one process-wide switch, off at load, and nothing in the system
// turns it on. Off, a scoped lock costs one relaxed load of the switch on top of the
// mutex itself. On, every acquisition and release is recorded per thread and per
// mutex, and a thread whose wait would close a cycle of waiting threads does not
// wait: it raises "Deadlock detected.\r\n\r\n" followed by an XML report of every
// thread that holds traced mutexes (see GetThreadLocksXML).
//
// The tracer's own lock is always the innermost lock of a thread: it is held only
// inside the bookkeeping, never while a traced mutex is awaited.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <atomic>

namespace Loomtrace {

// The switch. Read on every acquisition and release; a mutex taken while it was on
// and released while it was off stays recorded as held.
extern std::atomic<bool>& bThreadDebuggerEnabled;
void SetThreadDebuggerEnabled(bool enabled);

inline bool IsThreadDebuggerEnabled()
{
    return bThreadDebuggerEnabled.load(std::memory_order_relaxed);
}

// Acquires `mutex` for the scoped lock at `owner` (its address is the lock's
// identity in the records). A null mutex or owner does nothing at all. With the
// switch on, a wait that would deadlock raises instead and the mutex is not taken.
void DbgAcquire(Holdwell::ThreadMutex* mutex, const void* owner, const char* file, int line);
// Releases what DbgAcquire took; the records are cleared before the mutex is free.
void DbgRelease(Holdwell::ThreadMutex* mutex, const void* owner);

struct IThreadDebugger : public IUnknown
{
    virtual void AfterAcquire(const void* mutex, const void* owner, const char* file, int line) = 0;
    virtual void BeforeAcquire(const void* mutex, const char* file, int line) = 0;
    // The report of the threads that hold traced mutexes, without a pending deadlock.
    virtual Textura::StringT<char> GetThreadLocksXML() const = 0;
    virtual void BeforeRelease(const void* mutex, const void* owner) = 0;

protected:
    ~IThreadDebugger() = default;
};

using IThreadDebuggerPtr = Holdwell::CoPtr<IThreadDebugger>;

// The tracer object, made on first use and kept until the library unloads.
IThreadDebuggerPtr GetThreadDebugger();

// The scoped lock of a mutex. The fast path (switch off) is inline so that a traced
// lock costs a plain one plus the load of the switch.
class DbgThreadMutexLock
{
public:
    DbgThreadMutexLock(Holdwell::ThreadMutex* mutex, const char* file, int line) : m_pMutex(mutex)
    {
        if (m_pMutex && !IsThreadDebuggerEnabled())
            m_pMutex->Acquire();
        else
            DbgAcquire(m_pMutex, this, file, line);
    }
    // Takes the mutex of an object that answers Holdwell::IGetThreadMutex.
    DbgThreadMutexLock(IUnknown* object, const char* file, int line)
        : DbgThreadMutexLock(MutexOf(object), file, line)
    {}
    ~DbgThreadMutexLock()
    {
        if (m_pMutex && !IsThreadDebuggerEnabled())
            m_pMutex->Release();
        else
            DbgRelease(m_pMutex, this);
    }
    DbgThreadMutexLock(const DbgThreadMutexLock&) = delete;
    DbgThreadMutexLock& operator=(const DbgThreadMutexLock&) = delete;

private:
    static Holdwell::ThreadMutex* MutexOf(IUnknown* object)
    {
        if (!object)
            return nullptr;
        Holdwell::CoPtr<Holdwell::IGetThreadMutex> getter(Holdwell::CoPtr<IUnknown>(object, true));
        return getter->GetThreadMutex();
    }

    Holdwell::ThreadMutex* m_pMutex;
};

// The scoped lock of an object with a GetThreadMutex() accessor.
template <class T>
class DbgMTLock
{
public:
    DbgMTLock(T* object, const char* file, int line) : m_Lock(MutexOf(object), file, line) {}
    DbgMTLock(const T* object, const char* file, int line) : m_Lock(MutexOf(object), file, line) {}

private:
    static Holdwell::ThreadMutex* MutexOf(const T* object)
    {
        return object ? const_cast<T*>(object)->GetThreadMutex() : nullptr;
    }

    DbgThreadMutexLock m_Lock;
};

// The scoped lock of a guarded object: takes `mutex` exactly as DbgThreadMutexLock
// does and reaches the object through -> and * while the accessor lives. Copies and
// moves are refused, so the object is never reached after the lock went.
template <class T>
class DbgThreadMutexAccessor
{
public:
    DbgThreadMutexAccessor(T& object, Holdwell::ThreadMutex* mutex, const char* file, int line)
        : m_Lock(mutex, file, line), m_Object(object)
    {}
    DbgThreadMutexAccessor(const DbgThreadMutexAccessor&) = delete;
    DbgThreadMutexAccessor& operator=(const DbgThreadMutexAccessor&) = delete;

    T* operator->() const { return &m_Object; }
    T& operator*() const { return m_Object; }

private:
    DbgThreadMutexLock m_Lock;
    T& m_Object;
};

} // namespace Loomtrace

PLATFORM_DEFINE_UUID(Loomtrace::IThreadDebugger, 0x81C47678, 0x3B00, 0x4543, 0x84, 0x61, 0xCC, 0x0D, 0x1C,
                     0x6A, 0x8F, 0x1B);
