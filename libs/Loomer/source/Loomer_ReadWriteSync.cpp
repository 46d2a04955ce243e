#include "Loomer_ReadWriteSync.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_DynamicMemTypedStreams.h>

#include "Loomer_Kernel.h"

#include <platform/syserror.h>
#include <platform/thread.h>

#include <chrono>
#include <optional>

namespace Loomer {

namespace {

const char kSource[] = "source\\loomer_readwritesync";

using StateLock = std::lock_guard<StateMutex>;

} // namespace

// ---- StateMutex ----

// A thread that finds the word held marks it as waited for, so that the holder wakes
// a sleeper when it leaves; a thread that took the word so marked keeps the mark,
// which may wake one thread more than needed but never leaves one asleep.
void StateMutex::LockContended_()
{
    while (m_state.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        m_state.wait(kHeldWithWaiters, std::memory_order_relaxed);
}

// ---- ReadWriteSync ----

ReadWriteSync::ReadWriteSync(std::uint32_t timeout) : m_nTimeout(timeout) {}

ReadWriteSync::~ReadWriteSync() = default;

int ReadWriteSync::AddRef()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int ReadWriteSync::Release()
{
    const int count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        m_nRefCount.store(0xFFFF, std::memory_order_relaxed);
        delete this;
    }
    return count;
}

std::uint32_t ReadWriteSync::GetTimeout() const
{
    const StateLock lock(m_StateMutex);
    return m_nTimeout;
}

void ReadWriteSync::SetTimeout(std::uint32_t timeout)
{
    const StateLock lock(m_StateMutex);
    m_nTimeout = timeout;
}

int ReadWriteSync::GetRequestCount() const
{
    const StateLock lock(m_StateMutex);
    return m_nQueued;
}

void ReadWriteSync::dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    const StateLock lock(m_StateMutex);
    stream->WriteString("ReadWriteSync {");
    stream->Indent();
    for (const Request* request = m_pHead; request; request = request->m_pBehind) {
        stream->WriteEndOfLine();
        request->dbg_WriteString(stream);
    }
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteString("}");
}

namespace {

template <class T>
Textura::StringT<char> DebugText(const T& object)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    object.dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory));
    return memory->GetString();
}

} // namespace

Textura::StringT<char> ReadWriteSync::_dbg_GetAsString() const
{
    return DebugText(*this);
}

void FakeReadWriteSync::dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    stream->WriteString("FakeReadWriteSync {}");
}

Textura::StringT<char> FakeReadWriteSync::_dbg_GetAsString() const
{
    return DebugText(*this);
}

// ---- Request ----

Request::Request(int clientId, RequestTypeEnum type) : m_nClientID(clientId), m_Type(type) {}

Request::~Request()
{
    try {
        RemoveFromQueue();
    } catch (...) {
        // a destructor never raises
    }
}

void Request::SetSync(ReadWriteSync* lock)
{
    if (m_pSync != nullptr)
        Faulter::ThrowAssertException("m_pSync == NULL", kSource, __LINE__);
    m_pSync = lock;
    if (m_pSync)
        AddToQueue();
}

void Request::AddToQueue()
{
    const StateLock lock(m_pSync->m_StateMutex);
    AddToQueue_();
}

void Request::RemoveFromQueue()
{
    // A request's place changes only through its own calls, so one that stands in no
    // queue (it left already, or was granted without queueing) takes no mutex: the
    // destructors of the request and of its base both come here.
    if (!m_pSync || !IsQueued())
        return;
    const StateLock lock(m_pSync->m_StateMutex);
    RemoveFromQueue_();
}

// The event only wakes the request; whether a reader proceeds is its flag, which
// changes under the state mutex. A request resets its event before every wait, so
// a wake-up that did not let it proceed never turns into a busy loop, and readers
// behind a reader that still waits never take it for one that proceeds.
void Request::AddToQueue_()
{
    if (ClientQueued_())
        return; // the client holds the lock already: granted without queueing
    m_pAhead = m_pSync->m_pTail;
    m_pBehind = nullptr;
    (m_pAhead ? m_pAhead->m_pBehind : m_pSync->m_pHead) = this;
    m_pSync->m_pTail = this;
    ++m_pSync->m_nQueued;
    m_bQueued = true;
    if (!ShouldWait()) {
        // Granted at once: the request stands last, so nobody behind it waits for its
        // event, and it needs none (a request that never waits makes no event).
        m_bProceeding = true;
        return;
    }
    m_Event.CreateEventA(Textura::LightStringT<char16_t>(), false, m_Type == rtRead);

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (m_pSync->m_nTimeout != platform::INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(m_pSync->m_nTimeout);

    while (ShouldWait()) {
        m_Event.Reset();
        std::uint32_t wait = platform::INFINITE;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
        }
        // The event stays set until a wait takes it, so a wake-up that comes between
        // letting the state go and waiting is not lost.
        m_pSync->m_StateMutex.unlock();
        const std::uint32_t result = Kernel::WaitForSingleObject(m_Event.GetHandle(), wait);
        const std::uint32_t error = platform::GetLastError();
        m_pSync->m_StateMutex.lock();
        if (result == platform::WAIT_FAILED) {
            RemoveFromQueue_();
            Kernel::ThrowSysError(error, platform::err::InvalidHandle);
        }
        if (result == platform::WAIT_TIMEOUT && ShouldWait()) {
            RemoveFromQueue_();
            Faulter::ThrowException("%s - timeout occurred", "Request::AddToQueue_");
        }
    }
    m_bProceeding = true;
    m_Event.Set();
    if (m_Type == rtRead) { // the reader just behind may join
        Request* next = m_pBehind;
        if (next && next->m_Type == rtRead && next->m_Event.GetHandle())
            next->m_Event.Set();
    }
}

// The queue is as long as the threads that wait on the lock, so a walk through it
// costs less than keeping a set of its clients beside it.
bool Request::ClientQueued_() const
{
    for (const Request* request = m_pSync->m_pHead; request; request = request->m_pBehind) {
        if (request->m_nClientID == m_nClientID)
            return true;
    }
    return false;
}

bool Request::ShouldWait() const
{
    if (!IsQueued() || !m_pAhead)
        return false;
    if (m_Type == rtWrite)
        return true;
    return !(m_pAhead->m_Type == rtRead && m_pAhead->m_bProceeding);
}

// A leaving request wakes the one behind it when that one may now be able to
// proceed: always behind a writer; behind a reader, a writer, or any request when
// the reader itself was still waiting (it timed out), since then the request
// behind it was waiting for it.
void Request::RemoveFromQueue_()
{
    if (!IsQueued())
        return;
    Request* wake = nullptr;
    if (Request* behind = m_pBehind) {
        if (m_Type == rtWrite || behind->m_Type == rtWrite || !m_bProceeding)
            wake = behind;
    }
    (m_pAhead ? m_pAhead->m_pBehind : m_pSync->m_pHead) = m_pBehind;
    (m_pBehind ? m_pBehind->m_pAhead : m_pSync->m_pTail) = m_pAhead;
    --m_pSync->m_nQueued;
    m_pAhead = m_pBehind = nullptr;
    m_bQueued = false;
    m_bProceeding = false;
    if (wake && wake->m_Event.GetHandle())
        wake->m_Event.Set();
}

void Request::dbg_WriteString(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) const
{
    stream->WriteString("Request {");
    stream->WriteString(" ClientID=");
    const int radix = stream->SetRadix(16);
    const int width = stream->SetWidth(8);
    const char fill = stream->SetFillChar('0');
    stream->WriteNumber(m_nClientID);
    stream->SetRadix(radix);
    stream->SetWidth(width);
    stream->SetFillChar(fill);
    stream->WriteString(", RequestType=");
    stream->WriteString(m_Type == rtRead ? "rtRead" : "rtWrite");
    stream->WriteString(m_bProceeding ? ", processing" : ", waiting");
    stream->WriteString(" }");
}

// ---- ReadRequest and WriteRequest ----

namespace {

template <class R>
int ReleaseRequest(R* request, std::atomic<std::int32_t>& count)
{
    const int left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        count.store(0xFFFF, std::memory_order_relaxed);
        delete request;
    }
    return left;
}

} // namespace

ReadRequest::ReadRequest(const ReadWriteSync* lock, int clientId) : Request(clientId, rtRead)
{
    SetSync(const_cast<ReadWriteSync*>(lock));
}

ReadRequest::~ReadRequest()
{
    try {
        RemoveFromQueue();
    } catch (...) {
        // a destructor never raises
    }
}

int ReadRequest::AddRef()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int ReadRequest::Release()
{
    return ReleaseRequest(this, m_nRefCount);
}

WriteRequest::WriteRequest(ReadWriteSync* lock, int clientId) : Request(clientId, rtWrite)
{
    SetSync(lock);
}

WriteRequest::~WriteRequest()
{
    try {
        RemoveFromQueue();
    } catch (...) {
        // a destructor never raises
    }
}

int WriteRequest::AddRef()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int WriteRequest::Release()
{
    return ReleaseRequest(this, m_nRefCount);
}

// ---- AggregatedReadWriteSync ----

namespace {

class AggregatedSync : public IReadWriteSync
{
public:
    AggregatedSync(IUnknown* outer, std::uint32_t timeout) : m_Outer(outer), m_nTimeout(timeout) {}
    virtual ~AggregatedSync() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_Outer.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_Outer.AddRef(); }
    std::uint32_t Release() override { return m_Outer.Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        return QueryInterface_(iid, object);
    }

    ReadWriteSync* GetReadWriteSync() override
    {
        Loomtrace::DbgMTLock<AggregatedSync> lock(this, kSource, __LINE__);
        if (!m_pSync)
            m_pSync = ReadWriteSyncPtr(new ReadWriteSync(m_nTimeout));
        return m_pSync.Get();
    }

    virtual HRESULT QueryInterface_(REFIID iid, void** object)
    {
        if (IsEqualGUID(iid, uuidT<IReadWriteSync>::uuid())) {
            AddRef();
            *object = static_cast<IReadWriteSync*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    static void Swap(AggregatedSync& a, AggregatedSync& b)
    {
        Loomtrace::DbgMTLock<AggregatedSync> lock(&a, kSource, __LINE__);
        Holdwell::AggregatedUnknown outer(a.m_Outer.GetUnknown_());
        a.m_Outer = Holdwell::AggregatedUnknown(b.m_Outer.GetUnknown_());
        b.m_Outer = outer;
        a.m_pSync.Swap(b.m_pSync);
    }

private:
    Holdwell::AggregatedUnknown m_Outer;
    std::uint32_t m_nTimeout;
    mutable Holdwell::ThreadMutex m_Mutex{true};
    ReadWriteSyncPtr m_pSync;
};

} // namespace

IReadWriteSync* AggregatedReadWriteSync::Create(IUnknown* outer, std::uint32_t timeout)
{
    return new AggregatedSync(outer, timeout);
}

void AggregatedReadWriteSync::Delete(const IReadWriteSync* sync)
{
    delete static_cast<const AggregatedSync*>(sync);
}

void AggregatedReadWriteSync::Swap(Ptr& a, Ptr& b)
{
    AggregatedSync::Swap(*static_cast<AggregatedSync*>(a.Get()), *static_cast<AggregatedSync*>(b.Get()));
}

} // namespace Loomer
