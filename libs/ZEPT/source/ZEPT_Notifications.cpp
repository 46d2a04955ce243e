#include "ZEPT_Notifications.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>

#include <atomic>
#include <memory>
#include <vector>

namespace ZEPT {

namespace Notifications {

namespace {

constexpr const char kFile[] = "source\\zept_notifications";

constinit std::atomic<int> g_nLastMessageID{0};

// Clears a flag, or lowers a count, when the scope ends, also by an exception.
struct ClearOnExit
{
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

// Releases the acquisition of the matching Lock when the scope ends.
struct ReleaseLockLevel
{
    Holdwell::ThreadMutex* mutex;
    const void* owner;
    ~ReleaseLockLevel() { Loomtrace::DbgRelease(mutex, owner); }
};

struct LowerOnExit
{
    int& count;
    ~LowerOnExit() { --count; }
};

} // namespace

int GenerateMessageID()
{
    return g_nLastMessageID.fetch_add(1, std::memory_order_relaxed) + 1;
}

// ---- Broadcaster ----------------------------------------------------------------------

Broadcaster::Broadcaster() = default;

Broadcaster::~Broadcaster()
{
    if (!m_bEngaged.load(std::memory_order_acquire))
        return;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_PendingMessage = nullptr;
    UnlinkAllReceivers();
}

template <class Visit>
void Broadcaster::ForEachReceiver(Visit visit)
{
    const std::vector<Receiver*> receivers(m_Receivers.begin(), m_Receivers.end());
    for (Receiver* receiver : receivers)
        if (m_Receivers.count(receiver) != 0)
            visit(receiver);
}

void Broadcaster::Broadcast(int id, const VariantValue& value)
{
    _Broadcast(Message(id, value));
}

bool Broadcaster::IsHeard_() const
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast)
        return false;
    return m_nLockCount > 0 || !m_Receivers.empty() || !m_ReceiversToAdd.empty() ||
           !m_ReceiversToRemove.empty() || !OnBeforeBroadcast.IsEmpty() || !OnBroadcast.IsEmpty() ||
           !OnAfterBroadcast.IsEmpty();
}

bool Broadcaster::IsLocked() const
{
    if (!m_bEngaged.load(std::memory_order_acquire))
        return false;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_nLockCount > 0;
}

void Broadcaster::_Broadcast(const Message& message)
{
    const bool unbound = OnBeforeBroadcast.IsEmpty() && OnBroadcast.IsEmpty() && OnAfterBroadcast.IsEmpty();
    if (unbound && !m_bEngaged.load(std::memory_order_acquire))
        return;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast)
        return;
    if (m_nLockCount > 0) {
        m_PendingMessage = MessagePtrC(new Message(message));
        return;
    }
    // Nothing to tell and nothing to bring in or out: the full round would only copy
    // the empty receiver set three times.
    if (unbound && m_Receivers.empty() && m_ReceiversToAdd.empty() && m_ReceiversToRemove.empty())
        return;
    DoBeforeBroadcast();
    {
        ++m_nLockCount;
        m_bPerformingBroadcast = true;
        const LowerOnExit lower{m_nLockCount};
        const ClearOnExit clear{m_bPerformingBroadcast};
        DoBroadcast(message);
    }
    DoAfterBroadcast();
}

void Broadcaster::DoBeforeBroadcast()
{
    OnBeforeBroadcast(this);
    ForEachReceiver([this](Receiver* r) { r->DoBeforeBroadcast(this); });
}

void Broadcaster::DoBroadcast(const Message& message)
{
    OnBroadcast(this, message);
    const std::vector<Receiver*> receivers(m_Receivers.begin(), m_Receivers.end());
    const auto present = [this](Receiver* r) { return m_Receivers.count(r) != 0; };
    for (Receiver* r : receivers)
        if (present(r) && r->GetLockCount() == 0)
            r->DoBeforeReceive(message);
    for (Receiver* r : receivers)
        if (present(r))
            r->_Receive(message);
    for (Receiver* r : receivers)
        if (present(r) && r->GetLockCount() == 0)
            r->DoAfterReceive(message);
}

void Broadcaster::DoAfterBroadcast()
{
    FAULTER_ASSERT(!m_bPerformingBroadcast, kFile, __LINE__);
    ForEachReceiver([this](Receiver* r) { r->DoAfterBroadcast(this); });
    OnAfterBroadcast(this);
    ActualizeReceivers();
}

void Broadcaster::ActualizeReceivers()
{
    FAULTER_ASSERT(!m_bPerformingBroadcast, kFile, __LINE__);
    FAULTER_ASSERT(m_nLockCount == 0, kFile, __LINE__);
    for (Receiver* r : m_ReceiversToAdd) {
        m_Receivers.insert(r);
        r->Link(this);
    }
    m_ReceiversToAdd.clear();
    for (Receiver* r : m_ReceiversToRemove) {
        m_Receivers.erase(r);
        r->Unlink(this);
    }
    m_ReceiversToRemove.clear();
}

void Broadcaster::RegisterReceiver(Receiver* receiver, bool bRegister)
{
    if (bRegister)
        m_bEngaged.store(true, std::memory_order_release);
    else if (!m_bEngaged.load(std::memory_order_acquire))
        return; // never linked to anyone
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const bool deferred = m_bPerformingBroadcast || m_nLockCount != 0;
    if (bRegister) {
        (deferred ? m_ReceiversToAdd : m_Receivers).insert(receiver);
        receiver->Link(this);
    } else if (deferred) {
        if (m_Receivers.count(receiver) != 0)
            m_ReceiversToRemove.insert(receiver);
    } else {
        // Also from the sets a failed cycle left behind, so that no set holds a
        // receiver that no longer knows this broadcaster.
        m_Receivers.erase(receiver);
        m_ReceiversToAdd.erase(receiver);
        m_ReceiversToRemove.erase(receiver);
        receiver->Unlink(this);
    }
}

void Broadcaster::Lock(const char* file, int line)
{
    m_bEngaged.store(true, std::memory_order_release);
    Loomtrace::DbgAcquire(&m_Mutex, this, file, line);
    if (m_bPerformingBroadcast) {
        Loomtrace::DbgRelease(&m_Mutex, this);
        return;
    }
    if (++m_nLockCount == 1) {
        try {
            DoBeforeBroadcast();
        } catch (...) { // the level never opened: the caller will not unlock it
            --m_nLockCount;
            Loomtrace::DbgRelease(&m_Mutex, this);
            throw;
        }
    }
}

void Broadcaster::UnLock()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast || m_nLockCount <= 0)
        return;
    const ReleaseLockLevel release{&m_Mutex, this};
    if (--m_nLockCount != 0)
        return;
    if (!m_PendingMessage.IsNull()) {
        const MessagePtrC message = m_PendingMessage;
        m_PendingMessage = nullptr;
        m_bPerformingBroadcast = true;
        const ClearOnExit clear{m_bPerformingBroadcast};
        DoBroadcast(*message);
    }
    DoAfterBroadcast();
}

void Broadcaster::CancelAndUnLock()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast || m_nLockCount <= 0)
        return;
    const ReleaseLockLevel release{&m_Mutex, this};
    m_PendingMessage = nullptr;
    if (--m_nLockCount == 0)
        DoAfterBroadcast();
}

void Broadcaster::CancelBroadcast() const
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_PendingMessage = nullptr;
}

MessagePtrC Broadcaster::GetPendingMessage() const
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_PendingMessage;
}

void Broadcaster::LockReceivers()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    ForEachReceiver([](Receiver* r) { r->Lock(); });
}

void Broadcaster::UnLockReceivers()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    ForEachReceiver([](Receiver* r) { r->UnLock(); });
}

void Broadcaster::UnlinkAllReceivers()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    FAULTER_ASSERT(!m_bPerformingBroadcast, kFile, __LINE__);
    for (HashTable_Receivers* set : {&m_Receivers, &m_ReceiversToAdd, &m_ReceiversToRemove}) {
        for (Receiver* r : *set)
            r->Unlink(this);
        set->clear();
    }
}

// ---- LazyBroadcaster ------------------------------------------------------------------

Broadcaster& LazyBroadcaster::Make_()
{
    auto made = std::make_unique<Broadcaster>();
    Broadcaster* first = nullptr;
    if (m_pMade.compare_exchange_strong(first, made.get(), std::memory_order_acq_rel))
        return *made.release();
    return *first; // another thread made it meanwhile
}

// ---- Receiver -------------------------------------------------------------------------

Receiver::Receiver() = default;

Receiver::~Receiver()
{
    UnlinkAllBroadcasters();
}

void Receiver::Link(Broadcaster* broadcaster)
{
    const std::lock_guard<std::mutex> guard(m_LinksMutex);
    m_Broadcasters.insert(broadcaster);
}

void Receiver::Unlink(Broadcaster* broadcaster)
{
    const std::lock_guard<std::mutex> guard(m_LinksMutex);
    m_Broadcasters.erase(broadcaster);
}

void Receiver::UnlinkAllBroadcasters()
{
    for (;;) {
        Broadcaster* broadcaster;
        {
            const std::lock_guard<std::mutex> guard(m_LinksMutex);
            if (m_Broadcasters.empty())
                return;
            broadcaster = *m_Broadcasters.begin();
        }
        // Waits for a delivery on another thread to end; the links mutex is not held
        // meanwhile, since the broadcaster takes it inside its own.
        Loomtrace::DbgThreadMutexLock lock(&broadcaster->m_Mutex, kFile, __LINE__);
        broadcaster->m_Receivers.erase(this);
        broadcaster->m_ReceiversToAdd.erase(this);
        broadcaster->m_ReceiversToRemove.erase(this);
        Unlink(broadcaster);
    }
}

void Receiver::RegisterMessageHandler(int id, const MessageHandler& handler, bool bRegister)
{
    if (!bRegister) {
        m_Handlers.erase(id);
        return;
    }
    if (!m_Handlers.emplace(id, handler).second)
        Faulter::ThrowException(
            u"Could not register event handler for message %d,\r\nthis message is already "
            u"associated with another event handler",
            id);
}

void Receiver::Lock()
{
    if (!m_bReceiving)
        ++m_nLockCount;
}

void Receiver::UnLock()
{
    if (m_nLockCount == 0 || m_bReceiving)
        return;
    const LowerOnExit lower{m_nLockCount};
    if (m_nLockCount == 1 && !m_PendingMessage.IsNull()) {
        const MessagePtrC message = m_PendingMessage;
        m_PendingMessage = nullptr;
        DoBeforeReceive(*message);
        ReceiveNow(*message);
        DoAfterReceive(*message);
    }
}

void Receiver::CancelAndUnLock()
{
    if (m_bReceiving || m_nLockCount == 0)
        return;
    --m_nLockCount;
    m_PendingMessage = nullptr;
}

void Receiver::CancelReceive() const
{
    m_PendingMessage = nullptr;
}

void Receiver::_Receive(const Message& message) const
{
    if (m_bReceiving)
        return;
    if (m_nLockCount != 0) {
        m_PendingMessage = MessagePtrC(new Message(message));
        return;
    }
    ReceiveNow(message);
}

void Receiver::ReceiveNow(const Message& message) const
{
    m_bReceiving = true;
    const ClearOnExit clear{m_bReceiving};
    DoReceive(message);
}

void Receiver::DoAfterBroadcast(Broadcaster* broadcaster)
{
    OnAfterBroadcast(broadcaster);
}

void Receiver::DoAfterReceive(const Message& message)
{
    OnAfterReceive(this, message);
}

void Receiver::DoBeforeBroadcast(Broadcaster* broadcaster)
{
    OnBeforeBroadcast(broadcaster);
}

void Receiver::DoBeforeReceive(const Message& message)
{
    OnBeforeReceive(this, message);
}

void Receiver::DoReceive(const Message& message) const
{
    const auto found = m_Handlers.find(message.id);
    if (found == m_Handlers.end())
        return;
    const MessageHandler handler = found->second; // the handler may unregister itself
    handler(message);
}

} // namespace Notifications

int MID_ZEPT_UPDATABLEOBJECT_CHANGE = Notifications::GenerateMessageID();

} // namespace ZEPT
