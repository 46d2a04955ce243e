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

// Releases the acquisition of the matching Lock when the scope ends; without the
// tracer, in place, as the scoped lock releases.
struct ReleaseLockLevel
{
    Holdwell::ThreadMutex* mutex;
    const void* owner;
    ~ReleaseLockLevel()
    {
        if (!Loomtrace::IsThreadDebuggerEnabled())
            mutex->Release();
        else
            Loomtrace::DbgRelease(mutex, owner);
    }
};

// The calling thread's token: given once per thread from a counter, so that no two
// threads share one, whatever ids the system reuses. Never 0.
std::uint64_t ThisThreadToken()
{
    constinit static std::atomic<std::uint64_t> s_nLastToken{0};
    thread_local const std::uint64_t token = s_nLastToken.fetch_add(1, std::memory_order_relaxed) + 1;
    return token;
}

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
    ForEachReceiverInRounds(visit);
}

template <class... Visits>
void Broadcaster::ForEachReceiverInRounds(Visits... visits)
{
    bool only = false;
    if (Receiver* single = m_Receivers.Single(only); only) {
        // Without a copy: a visit that takes the receiver out ends the round.
        const auto round = [this, single](auto& visit) {
            if (m_Receivers.Contains(single))
                visit(single);
        };
        (round(visits), ...);
        return;
    }
    const std::vector<Receiver*> receivers = m_Receivers.Members();
    const auto round = [this, &receivers](auto& visit) {
        for (Receiver* receiver : receivers)
            if (m_Receivers.Contains(receiver))
                visit(receiver);
    };
    (round(visits), ...);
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
    return m_nLockCount > 0 || !m_Receivers.Empty() || !m_ReceiversToAdd.Empty() ||
           !m_ReceiversToRemove.Empty() || !OnBeforeBroadcast.IsEmpty() || !OnBroadcast.IsEmpty() ||
           !OnAfterBroadcast.IsEmpty();
}

bool Broadcaster::IsHeardBesidesBroadcastHandler() const
{
    if (!OnBeforeBroadcast.IsEmpty() || !OnAfterBroadcast.IsEmpty())
        return true;
    if (!m_bEngaged.load(std::memory_order_acquire))
        return false;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return !m_Receivers.Empty() || !m_ReceiversToAdd.Empty() || !m_ReceiversToRemove.Empty();
}

bool Broadcaster::IsLocked() const
{
    if (!m_bEngaged.load(std::memory_order_acquire))
        return false;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_nLockCount > 0;
}

bool Broadcaster::IsLockNoticed() const
{
    const bool handled = !OnBeforeBroadcast.IsEmpty() || !OnAfterBroadcast.IsEmpty();
    if (!m_bEngaged.load(std::memory_order_acquire))
        return handled;
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast || m_nLockCount > 0)
        return false;
    return handled || !m_Receivers.Empty() || !m_ReceiversToAdd.Empty() || !m_ReceiversToRemove.Empty();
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
    if (unbound && m_Receivers.Empty() && m_ReceiversToAdd.Empty() && m_ReceiversToRemove.Empty())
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
    // Most locks are taken with nobody to tell: a document's while it is indexed.
    if (m_Receivers.Empty() && OnBeforeBroadcast.IsEmpty())
        return;
    OnBeforeBroadcast(this);
    ForEachReceiver([this](Receiver* r) { r->DoBeforeBroadcast(this); });
}

void Broadcaster::DoBroadcast(const Message& message)
{
    OnBroadcast(this, message);
    ForEachReceiverInRounds(
        [&message](Receiver* r) {
            if (r->GetLockCount() == 0)
                r->DoBeforeReceive(message);
        },
        [&message](Receiver* r) { r->_Receive(message); },
        [&message](Receiver* r) {
            if (r->GetLockCount() == 0)
                r->DoAfterReceive(message);
        });
}

void Broadcaster::DoAfterBroadcast()
{
    FAULTER_ASSERT(!m_bPerformingBroadcast, kFile, __LINE__);
    // Nobody to tell and no receiver to bring in or out (see ActualizeReceivers).
    if (m_Receivers.Empty() && OnAfterBroadcast.IsEmpty() && m_ReceiversToAdd.Empty() &&
        m_ReceiversToRemove.Empty())
        return;
    ForEachReceiver([this](Receiver* r) { r->DoAfterBroadcast(this); });
    OnAfterBroadcast(this);
    ActualizeReceivers();
}

void Broadcaster::ActualizeReceivers()
{
    FAULTER_ASSERT(!m_bPerformingBroadcast, kFile, __LINE__);
    FAULTER_ASSERT(m_nLockCount == 0, kFile, __LINE__);
    // Most cycles bring no receiver in or out: a document's lock while it is indexed.
    if (m_ReceiversToAdd.Empty() && m_ReceiversToRemove.Empty())
        return;
    m_ReceiversToAdd.ForEach([this](Receiver* r) {
        m_Receivers.Insert(r);
        r->Link(this);
    });
    m_ReceiversToAdd.Clear();
    m_ReceiversToRemove.ForEach([this](Receiver* r) {
        m_Receivers.Erase(r);
        r->Unlink(this);
    });
    m_ReceiversToRemove.Clear();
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
        (deferred ? m_ReceiversToAdd : m_Receivers).Insert(receiver);
        receiver->Link(this);
    } else if (deferred) {
        if (m_Receivers.Contains(receiver))
            m_ReceiversToRemove.Insert(receiver);
    } else {
        // Also from the sets a failed cycle left behind, so that no set holds a
        // receiver that no longer knows this broadcaster.
        m_Receivers.Erase(receiver);
        m_ReceiversToAdd.Erase(receiver);
        m_ReceiversToRemove.Erase(receiver);
        receiver->Unlink(this);
    }
}

void Broadcaster::Lock(const char* file, int line)
{
    m_bEngaged.store(true, std::memory_order_release);
    if (!Loomtrace::IsThreadDebuggerEnabled())
        m_Mutex.Acquire();
    else
        Loomtrace::DbgAcquire(&m_Mutex, this, file, line);
    if (m_bPerformingBroadcast) {
        Loomtrace::DbgRelease(&m_Mutex, this);
        return;
    }
    if (++m_nLockCount == 1) {
        m_LockHolder.store(ThisThreadToken(), std::memory_order_relaxed);
        try {
            DoBeforeBroadcast();
        } catch (...) { // the level never opened: the caller will not unlock it
            --m_nLockCount;
            m_LockHolder.store(0, std::memory_order_relaxed);
            Loomtrace::DbgRelease(&m_Mutex, this);
            throw;
        }
    }
}

bool Broadcaster::HoldsLockLevels_() const
{
    return !Loomtrace::IsThreadDebuggerEnabled() &&
           m_LockHolder.load(std::memory_order_relaxed) == ThisThreadToken();
}

void Broadcaster::UnLock()
{
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_bPerformingBroadcast || m_nLockCount <= 0)
        return;
    const ReleaseLockLevel release{&m_Mutex, this};
    if (--m_nLockCount != 0)
        return;
    m_LockHolder.store(0, std::memory_order_relaxed);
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
    // The holder of the levels (most callers: a document's lock while it is indexed)
    // need not take the mutex again; any other thread waits for it.
    if (HoldsLockLevels_()) {
        CancelAndUnLock_();
        return;
    }
    Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    CancelAndUnLock_();
}

void Broadcaster::CancelAndUnLock_()
{
    if (m_bPerformingBroadcast || m_nLockCount <= 0)
        return;
    const ReleaseLockLevel release{&m_Mutex, this};
    m_PendingMessage = nullptr;
    if (--m_nLockCount == 0) {
        m_LockHolder.store(0, std::memory_order_relaxed);
        DoAfterBroadcast();
    }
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
    for (ReceiverSet* set : {&m_Receivers, &m_ReceiversToAdd, &m_ReceiversToRemove}) {
        set->ForEach([this](Receiver* r) { r->Unlink(this); });
        set->Clear();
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
    m_Broadcasters.Insert(broadcaster);
}

void Receiver::Unlink(Broadcaster* broadcaster)
{
    const std::lock_guard<std::mutex> guard(m_LinksMutex);
    m_Broadcasters.Erase(broadcaster);
}

void Receiver::UnlinkAllBroadcasters()
{
    for (;;) {
        Broadcaster* broadcaster;
        {
            const std::lock_guard<std::mutex> guard(m_LinksMutex);
            broadcaster = m_Broadcasters.Any();
            if (!broadcaster)
                return;
        }
        // Waits for a delivery on another thread to end; the links mutex is not held
        // meanwhile, since the broadcaster takes it inside its own.
        Loomtrace::DbgThreadMutexLock lock(&broadcaster->m_Mutex, kFile, __LINE__);
        broadcaster->m_Receivers.Erase(this);
        broadcaster->m_ReceiversToAdd.Erase(this);
        broadcaster->m_ReceiversToRemove.Erase(this);
        Unlink(broadcaster);
    }
}

int Receiver::FindHandler(int id) const
{
    for (int i = 0; i < m_nFewHandlers; ++i)
        if (m_FewHandlers[i].first == id)
            return i;
    for (std::size_t i = 0; i < m_MoreHandlers.size(); ++i)
        if (m_MoreHandlers[i].first == id)
            return kFewHandlers + static_cast<int>(i);
    return -1;
}

void Receiver::RegisterMessageHandler(int id, const MessageHandler& handler, bool bRegister)
{
    const int found = FindHandler(id);
    if (!bRegister) {
        if (found < 0)
            return;
        if (found >= kFewHandlers) {
            m_MoreHandlers.erase(m_MoreHandlers.begin() + (found - kFewHandlers));
            return;
        }
        // The few and then the rest stay in the order of registration: those after it
        // move up one, and the first of the rest joins the few.
        for (int i = found + 1; i < m_nFewHandlers; ++i)
            m_FewHandlers[i - 1] = m_FewHandlers[i];
        if (m_MoreHandlers.empty()) {
            m_FewHandlers[--m_nFewHandlers] = HandlerEntry();
        } else {
            m_FewHandlers[m_nFewHandlers - 1] = m_MoreHandlers.front();
            m_MoreHandlers.erase(m_MoreHandlers.begin());
        }
        return;
    }
    if (found < 0) {
        if (m_nFewHandlers < kFewHandlers)
            m_FewHandlers[m_nFewHandlers++] = HandlerEntry(id, handler);
        else
            m_MoreHandlers.emplace_back(id, handler);
        return;
    }
    Faulter::ThrowException(u"Could not register event handler for message %d,\r\nthis message is already "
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
    const int found = FindHandler(message.id);
    if (found < 0)
        return;
    // A copy: the handler may unregister itself.
    const MessageHandler handler =
        found < kFewHandlers ? m_FewHandlers[found].second : m_MoreHandlers[found - kFewHandlers].second;
    handler(message);
}

} // namespace Notifications

int MID_ZEPT_UPDATABLEOBJECT_CHANGE = Notifications::GenerateMessageID();

} // namespace ZEPT
