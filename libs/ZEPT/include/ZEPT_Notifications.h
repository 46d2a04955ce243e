// In-process change notifications. An announcing object embeds a Broadcaster; a
// listening object embeds a Receiver, registers one handler per message id and is
// linked to the broadcaster with RegisterReceiver. A broadcast hands a Message to
// every linked receiver at once, on the calling thread, with the broadcaster's mutex
// held throughout.
//
// Broadcaster states:
//
//   | state        | lock count | performing | registrations | broadcasts           |
//   |--------------|------------|------------|---------------|----------------------|
//   | idle         | 0          | no         | at once       | delivered at once    |
//   | locked       | > 0        | no         | deferred      | held back, last wins |
//   | broadcasting | >= 1       | yes        | deferred      | nested ones dropped  |
//
// A cycle opens with DoBeforeBroadcast (a direct broadcast, or the first Lock) and
// closes with DoAfterBroadcast, whose last step applies the deferred registrations
// (additions before removals). Lock holds the mutex until the matching UnLock or
// CancelAndUnLock, which must come from the same thread.
//
// Receivers are open, locked (messages held back, last wins; the last UnLock
// delivers it), or receiving (a message reaching the receiver from inside its own
// handler is dropped, and Lock/UnLock are ignored).
//
// No order among receivers is promised. A receiver destroyed while a broadcaster
// delivers waits for the delivery to end (the destructor takes each linked
// broadcaster's mutex); one destroyed from inside a delivery on the same thread is
// skipped for the rest of it. A class that overrides the receiver's hooks calls
// UnlinkAllBroadcasters in its own destructor, before its part is gone. A
// broadcaster and one of its receivers may not be destroyed at the same time on two
// threads.
#pragma once

#include "ZEPT_Value.h"

#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Closures.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ZEPT {

namespace Notifications {

// A new process-wide message id: 1 for the first call, then 2, 3, ... Ids are only
// meaningful inside the running process.
int GenerateMessageID();

// What a broadcast carries: an id, the main value (which may be empty) and further
// values in order. Senders build it on the stack; a copy is made only when a lock
// holds it back.
class Message : public Holdwell::RefCounted
{
public:
    Message(int id, const VariantValue& value) : id(id), value(value) {}
    Message(int id, const VariantValue& value, const VariantValueArray& values)
        : id(id), value(value), values(values)
    {}
    Message(const Message& other)
        : Holdwell::RefCounted(), id(other.id), value(other.value), values(other.values)
    {}
    Message& operator=(const Message&) = delete;
    virtual ~Message() = default;

    int id;
    VariantValue value;
    VariantValueArray values;
};

using MessagePtrC = Holdwell::RefPtrC<Message>;

class Broadcaster;
class Receiver;

namespace Private {

// A set of partners: two are held in place, and a hash set is made only when a third
// joins (all members then live in it). Most broadcasters have two receivers at most
// (a key field has the document's two), and most receivers one broadcaster, so that
// linking them allocates nothing.
template <class T>
class PartnerSet
{
public:
    bool Empty() const { return m_pMany ? m_pMany->empty() : !m_pIn[0] && !m_pIn[1]; }
    bool Contains(T* p) const
    {
        return m_pMany ? m_pMany->count(p) != 0 : p != nullptr && (m_pIn[0] == p || m_pIn[1] == p);
    }
    // Raises, changing nothing, when the hash set cannot be made or grow.
    void Insert(T* p)
    {
        if (m_pMany) {
            m_pMany->insert(p);
            return;
        }
        if (m_pIn[0] == p || m_pIn[1] == p)
            return;
        for (T*& in : m_pIn) {
            if (!in) {
                in = p;
                return;
            }
        }
        auto many = std::make_unique<std::unordered_set<T*>>();
        many->insert(m_pIn[0]);
        many->insert(m_pIn[1]);
        many->insert(p);
        m_pMany = std::move(many);
        m_pIn[0] = m_pIn[1] = nullptr;
    }
    void Erase(T* p)
    {
        if (m_pMany) {
            m_pMany->erase(p);
            return;
        }
        for (T*& in : m_pIn) {
            if (in == p)
                in = nullptr;
        }
    }
    void Clear()
    {
        m_pIn[0] = m_pIn[1] = nullptr;
        if (m_pMany)
            m_pMany->clear();
    }
    // A member, null for none.
    T* Any() const
    {
        if (!m_pMany)
            return m_pIn[0] ? m_pIn[0] : m_pIn[1];
        return m_pMany->empty() ? nullptr : *m_pMany->begin();
    }
    // The only member (null for none), and whether the set holds no other.
    T* Single(bool& only) const
    {
        only = !m_pMany && (!m_pIn[0] || !m_pIn[1]);
        return only ? Any() : nullptr;
    }
    template <class F>
    void ForEach(F f) const
    {
        if (m_pMany) {
            for (T* p : *m_pMany)
                f(p);
            return;
        }
        // A copy first: `f` may erase the member it is given.
        T* const in[2] = {m_pIn[0], m_pIn[1]};
        for (T* p : in) {
            if (p)
                f(p);
        }
    }
    std::vector<T*> Members() const
    {
        if (m_pMany)
            return std::vector<T*>(m_pMany->begin(), m_pMany->end());
        std::vector<T*> members;
        for (T* p : m_pIn) {
            if (p)
                members.push_back(p);
        }
        return members;
    }

private:
    T* m_pIn[2] = {nullptr, nullptr};
    std::unique_ptr<std::unordered_set<T*>> m_pMany;
};

} // namespace Private

using ReceiverSet = Private::PartnerSet<Receiver>;
using BroadcasterSet = Private::PartnerSet<Broadcaster>;
using MessageHandler = vosk::ClosureT<void(const Message&)>;

class Broadcaster
{
public:
    Broadcaster();
    // Drops the held-back message and unlinks every receiver (receivers are not told).
    virtual ~Broadcaster();
    Broadcaster(const Broadcaster&) = delete;
    Broadcaster& operator=(const Broadcaster&) = delete;

    void Broadcast(int id, const VariantValue& value);
    void _Broadcast(const Message& message);

    // Whether a broadcast made now would reach anyone or be held back by a lock. A
    // sender may skip building a message nothing hears: most broadcasters (fields
    // being built, documents being read) never gain an audience.
    bool IsHeard() const
    {
        return (m_bEngaged.load(std::memory_order_acquire) || !OnBeforeBroadcast.IsEmpty() ||
                !OnBroadcast.IsEmpty() || !OnAfterBroadcast.IsEmpty()) &&
               IsHeard_();
    }

    // Whether a broadcast made now, or held back by a lock and delivered by its
    // unlock, would reach anyone besides the handler of the broadcast itself: a
    // receiver linked, joining or leaving, or a handler bound before or after
    // broadcasts. An owner whose handler of the broadcast only passes it on, and who
    // knows that nothing is bound there, may skip building a message nobody hears: a
    // receiver that joins while a lock holds a message back hears only later ones.
    bool IsHeardBesidesBroadcastHandler() const;

    // Whether a lock holds broadcasts back: of those made meanwhile only the last is
    // kept, for the unlock.
    bool IsLocked() const;
    // Whether a lock taken now and its unlock, with no message held back in between,
    // would be noticed: by a receiver linked, joining or leaving, or a handler bound
    // before or after broadcasts, unless a lock or a broadcast is under way already.
    // The handler of the broadcast itself hears nothing of such a lock.
    bool IsLockNoticed() const;

    // Links (true) or unlinks (false) a receiver; deferred while locked or broadcasting.
    void RegisterReceiver(Receiver* receiver, bool bRegister);

    // file and line name the caller for the lock tracer.
    void Lock(const char* file, int line);
    // The last level delivers the held-back message.
    void UnLock();
    // Closes a level and drops the held-back message.
    void CancelAndUnLock();
    // Drops the held-back message; the lock stays.
    void CancelBroadcast() const;
    // The message held back while locked (the last broadcast since the lock), or
    // none; a copy that stays valid whatever the broadcaster does next.
    MessagePtrC GetPendingMessage() const;

    void LockReceivers();
    void UnLockReceivers();
    void UnlinkAllReceivers();

    vosk::ClosureT<void(const Broadcaster*)> OnAfterBroadcast;
    vosk::ClosureT<void(const Broadcaster*)> OnBeforeBroadcast;
    vosk::ClosureT<void(const Broadcaster*, const Message&)> OnBroadcast;

private:
    friend class Receiver;

    bool IsHeard_() const;
    // Whether the calling thread holds the open lock levels, and with them the mutex;
    // never while the lock tracer, which records every acquisition, is on.
    bool HoldsLockLevels_() const;
    // CancelAndUnLock with the mutex held.
    void CancelAndUnLock_();
    void DoBeforeBroadcast();
    void DoBroadcast(const Message& message);
    void DoAfterBroadcast();
    void ActualizeReceivers();
    // Calls visit(r) for the receivers present when it starts, skipping each one that
    // has left m_Receivers meanwhile (destroyed by an earlier call).
    template <class Visit>
    void ForEachReceiver(Visit visit);
    // Calls each visit in turn for every receiver present when the round starts and
    // still present when its turn comes (see ForEachReceiver).
    template <class... Visits>
    void ForEachReceiverInRounds(Visits... visits);

    mutable Holdwell::ThreadMutex m_Mutex{true};
    ReceiverSet m_Receivers;
    ReceiverSet m_ReceiversToAdd;
    ReceiverSet m_ReceiversToRemove;
    int m_nLockCount = 0;
    // The token of the thread whose lock levels are open (one per thread's lifetime,
    // never 0), 0 while none is: a level holds the mutex, so that one thread holds
    // them all. A thread that ended with levels open leaves its token, which no later
    // thread is given, also one that gets its id. Written under the mutex; read
    // without it only by a thread asking whether it is that one, which no other
    // thread's writing can make true or false.
    std::atomic<std::uint64_t> m_LockHolder{0};
    bool m_bPerformingBroadcast = false;
    mutable MessagePtrC m_PendingMessage;
    // Set for good by the first registration or lock, before it takes the mutex.
    // Until then no receiver is known and no message held, so a broadcast with no
    // event bound, and the destructor, need neither the mutex nor its lazily made
    // lock. Read without the mutex: a broadcast that sees it unset on one thread
    // counts as made before the registration or lock under way on another.
    std::atomic<bool> m_bEngaged{false};
};

// A broadcaster made on first demand (a receiver joining, a lock), for objects that
// are many and seldom heard: until it is made nothing hears the object, and the
// object carries one pointer instead of a broadcaster. Made at most once, from any
// thread; it lives until the holder goes.
class LazyBroadcaster
{
public:
    LazyBroadcaster() = default;
    ~LazyBroadcaster() { delete Get(); }
    LazyBroadcaster(const LazyBroadcaster&) = delete;
    LazyBroadcaster& operator=(const LazyBroadcaster&) = delete;

    // The broadcaster if made, else none.
    Broadcaster* Get() const { return m_pMade.load(std::memory_order_acquire); }
    Broadcaster& Make()
    {
        Broadcaster* made = Get();
        return made ? *made : Make_();
    }
    bool IsHeard() const
    {
        const Broadcaster* made = Get();
        return made && made->IsHeard();
    }

private:
    Broadcaster& Make_();

    std::atomic<Broadcaster*> m_pMade{nullptr};
};

class Receiver
{
public:
    Receiver();
    virtual ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // true adds the handler for id (an id that has one raises); false removes it.
    void RegisterMessageHandler(int id, const MessageHandler& handler, bool bRegister);

    void Lock();
    void UnLock();
    void CancelAndUnLock();
    void CancelReceive() const;
    int GetLockCount() const { return m_nLockCount; }

    void _Receive(const Message& message) const;
    void UnlinkAllBroadcasters();

    vosk::ClosureT<void(const Broadcaster*)> OnAfterBroadcast;
    vosk::ClosureT<void(Receiver*, const Message&)> OnAfterReceive;
    vosk::ClosureT<void(const Broadcaster*)> OnBeforeBroadcast;
    vosk::ClosureT<void(Receiver*, const Message&)> OnBeforeReceive;

protected:
    virtual void DoAfterBroadcast(Broadcaster* broadcaster);
    virtual void DoAfterReceive(const Message& message);
    virtual void DoBeforeBroadcast(Broadcaster* broadcaster);
    virtual void DoBeforeReceive(const Message& message);
    virtual void DoReceive(const Message& message) const;

private:
    friend class Broadcaster;

    void Link(Broadcaster* broadcaster);
    void Unlink(Broadcaster* broadcaster);
    // Runs DoReceive with the receiving flag set, clearing it also when it raises.
    void ReceiveNow(const Message& message) const;

    using HandlerEntry = std::pair<int, MessageHandler>;
    // The place of the handler registered for id among the few and then the rest,
    // else -1.
    int FindHandler(int id) const;

    // A receiver handles a few messages: they are looked for one after the other, in
    // the order they were registered. The first kFewHandlers lie in the receiver
    // itself, so that registering as many (a document's receivers take one or two)
    // asks the heap for nothing; the rest lie in a vector. The rest is empty unless
    // the few are full.
    static constexpr int kFewHandlers = 2;
    HandlerEntry m_FewHandlers[kFewHandlers];
    int m_nFewHandlers = 0;
    std::vector<HandlerEntry> m_MoreHandlers;
    BroadcasterSet m_Broadcasters;
    std::mutex m_LinksMutex; // guards m_Broadcasters; always the innermost lock
    mutable int m_nLockCount = 0;
    mutable bool m_bReceiving = false;
    mutable MessagePtrC m_PendingMessage;
};

} // namespace Notifications

// The message of an updatable object's change, set when this library loads.
extern int MID_ZEPT_UPDATABLEOBJECT_CHANGE;

} // namespace ZEPT
