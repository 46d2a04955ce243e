// ReadWriteSync: the first-come, first-served reader/writer lock. Access is asked
// for by constructing a ReadRequest or WriteRequest on the lock: the constructor
// waits until access is granted (or raises when the lock's time-out passes), the
// destructor gives it back.
//
// Requests wait in one queue in arrival order. A writer proceeds when it is the
// oldest request; a reader proceeds when it is the oldest or the request just ahead
// of it is a reader that proceeds. So readers that arrive while others read join
// them, but a reader that arrives after a waiting writer waits for that writer. A
// client id that already has a request in the queue passes at once with any further
// request, so a thread that holds the lock can take it again either way.
#pragma once

#include "Loomer_Sync.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Lists.h>

#include <atomic>
#include <cstdint>

namespace Loomer {

enum RequestTypeEnum : std::int32_t
{
    rtRead = 0,
    rtWrite = 1,
};

class Request;

// The guard of a lock's queue. It is held for a few steps at a time and never taken
// again by the thread that holds it, so one word serves: taking and giving it back
// uncontended is one atomic operation each, and a thread that finds it held sleeps
// on the word until the holder leaves.
class StateMutex
{
public:
    StateMutex() = default;
    StateMutex(const StateMutex&) = delete;
    StateMutex& operator=(const StateMutex&) = delete;

    void lock()
    {
        int expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            LockContended_();
    }
    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            m_state.notify_one();
    }

private:
    enum : int
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2,
    };
    void LockContended_();

    std::atomic<int> m_state{kFree};
};

class ReadWriteSync
{
public:
    // `timeout`: the milliseconds a request may wait; INFINITE for no limit.
    explicit ReadWriteSync(std::uint32_t timeout);
    ReadWriteSync(const ReadWriteSync&) = delete;
    ReadWriteSync& operator=(const ReadWriteSync&) = delete;

    virtual int AddRef();
    virtual int Release();
    int GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

    std::uint32_t GetTimeout() const;
    void SetTimeout(std::uint32_t timeout);
    // Queued requests, waiting or proceeding.
    int GetRequestCount() const;

    // The queue, one request a line (the client id in the stream's radix form):
    //   ReadWriteSync {
    //     Request { ClientID=0x0000002A, RequestType=rtRead, processing }
    //   }
    void dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;
    Textura::StringT<char> _dbg_GetAsString() const;

protected:
    virtual ~ReadWriteSync();

private:
    friend class Request;
    template <class T>
    friend class ProcessMutexAccessor;

    std::atomic<std::int32_t> m_nRefCount{1};
    std::uint32_t m_nTimeout;
    // Guards everything below and the requests' queue state. It lives in this process
    // only and is held for a few steps at a time, so a thread mutex serves.
    mutable StateMutex m_StateMutex;
    // The queue, oldest first, linked through its requests. At most one request of a
    // client id stands in it (a further one passes at once).
    Request* m_pHead = nullptr;
    Request* m_pTail = nullptr;
    int m_nQueued = 0;
};

using ReadWriteSyncPtr = Holdwell::RefPtr<ReadWriteSync>;

// Holds the lock's state mutex for its lifetime.
template <class T>
class ProcessMutexAccessor
{
public:
    ProcessMutexAccessor(const T* object, const ProcessMutex& mutex) : m_pObject(object), m_Mutex(mutex)
    {
        m_Mutex.WaitFor(0xFFFFFFFF);
    }
    ~ProcessMutexAccessor() { const_cast<ProcessMutex&>(m_Mutex).ReleaseMutex(); }
    ProcessMutexAccessor(const ProcessMutexAccessor&) = delete;
    ProcessMutexAccessor& operator=(const ProcessMutexAccessor&) = delete;

private:
    const T* m_pObject;
    const ProcessMutex& m_Mutex;
};

class Request
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual RequestTypeEnum GetType() const = 0;
    virtual ~Request();

    // Binds the request to `lock` and waits until it may proceed (a null lock makes
    // a request that does nothing). Binding twice is a broken invariant.
    void SetSync(ReadWriteSync* lock);
    void AddToQueue();
    void RemoveFromQueue();

    // The request's line of the lock's debug text.
    void dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;

protected:
    // The type is kept here as well, since other threads look at it while the
    // derived part is being destroyed.
    Request(int clientId, RequestTypeEnum type);

private:
    friend class ReadWriteSync;

    // These expect the state mutex to be held.
    void AddToQueue_();
    void RemoveFromQueue_();
    bool ShouldWait() const;
    // Whether a request of this client stands in the queue.
    bool ClientQueued_() const;
    bool IsQueued() const { return m_bQueued; }

    ReadWriteSync* m_pSync = nullptr;
    int m_nClientID;
    RequestTypeEnum m_Type;
    // The place in the lock's queue; guarded by the state mutex, except that the
    // request itself may read m_bQueued, which only its own calls change.
    Request* m_pAhead = nullptr;
    Request* m_pBehind = nullptr;
    bool m_bQueued = false;
    Event m_Event;              // wakes the request while it waits
    bool m_bProceeding = false; // granted; guarded by the state mutex
};

class ReadRequest : public Request
{
public:
    ReadRequest(const ReadWriteSync* lock, int clientId);
    ~ReadRequest() override;
    int AddRef() override;
    int Release() override;
    RequestTypeEnum GetType() const override { return rtRead; }
    int GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_nRefCount{1};
};

class WriteRequest : public Request
{
public:
    WriteRequest(ReadWriteSync* lock, int clientId);
    ~WriteRequest() override;
    int AddRef() override;
    int Release() override;
    RequestTypeEnum GetType() const override { return rtWrite; }
    int GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_nRefCount{1};
};

// A lock type without locking, for code that is built either way.
class FakeReadWriteSync
{
public:
    virtual ~FakeReadWriteSync() = default;
    void dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const;
    Textura::StringT<char> _dbg_GetAsString() const;
};

// An interface through which a COM-style object offers a lock that is made on
// first use; QueryInterface, AddRef and Release are the outer object's.
struct IReadWriteSync : public IUnknown
{
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
    virtual ReadWriteSync* GetReadWriteSync() = 0;

protected:
    ~IReadWriteSync() = default;
};

struct AggregatedReadWriteSync
{
    struct DeleteTraits
    {
        static void Delete(IReadWriteSync* p) { AggregatedReadWriteSync::Delete(p); }
    };
    using Ptr = Holdwell::DPtr<IReadWriteSync, DeleteTraits>;

    static IReadWriteSync* Create(IUnknown* outer, std::uint32_t timeout);
    static void Delete(const IReadWriteSync* sync);
    // Exchanges the outer objects and the created locks of the two (the time-outs stay).
    static void Swap(Ptr& a, Ptr& b);
};

} // namespace Loomer

PLATFORM_DEFINE_UUID(Loomer::IReadWriteSync, 0xC4FEEEDC, 0x2199, 0x4CA1, 0x81, 0xF3, 0x0C, 0x7B, 0x9D, 0x37,
                     0x10, 0x93);
