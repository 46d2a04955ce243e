// The COM-style message part: process-wide message ids, messages, broadcasters and
// receivers, aggregated into the objects that send and receive.
//
// A broadcaster and a receiver are parts of an owner: their IUnknown operations go
// to the owner's (outer) IUnknown, and the owner answers IBroadcaster or IReceiver
// in its own QueryInterface by asking the part (QueryInterface_). Neither holds a
// reference to the other: a receiver leaves every broadcaster it is bound to when it
// is destroyed, and a broadcaster lets its receivers go when it is destroyed.
//
// A broadcast runs three phases over the receivers bound at its start, in binding
// order: every receiver's before hook, then every receiver's callback, then every
// after hook; it has reached every bound receiver when it returns. Bindings and
// deliveries share one process-wide re-entrant lock, so a receiver is never
// destroyed while a message is delivered to it; a receiver may broadcast, bind and
// unbind from inside its callback. Owners stop their receivers (unbind them or
// destroy the part) before they tear down what the callbacks use.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

#include <platform/com.h>

#include <vector>

namespace vosk {
namespace Messages_ {

// A new id on each call, unique within the process; never 0.
int GenerateMessageID_();

struct IMessage : public IUnknown
{
    virtual int GetID() const = 0;

protected:
    ~IMessage() = default;
};

using MessagePtr = Holdwell::CoPtr<IMessage>;

// A message that carries its id alone. It counts references but never deletes
// itself: it lives on the stack or inside its owner, and receivers that want to keep
// a message past the delivery make one of their own.
class CoMessage : public IMessage
{
public:
    explicit CoMessage(int id) : m_nID(id) {}
    CoMessage(const CoMessage& other) : IMessage(), m_nID(other.m_nID) {}
    virtual ~CoMessage() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    int GetID() const override { return m_nID; }

private:
    int m_nID;
};

struct IBroadcaster;

struct IReceiver : public IUnknown
{
    virtual void BeforeBroadcast(const MessagePtr& message) = 0;
    virtual void Receive(const MessagePtr& message) = 0;
    virtual void AfterBroadcast(const MessagePtr& message) = 0;
    // The broadcaster binds and unbinds the receiver through these two.
    virtual void Bound_(IBroadcaster* broadcaster, bool bound) = 0;

protected:
    ~IReceiver() = default;
};

struct IBroadcaster : public IUnknown
{
    // Binds (true) or unbinds (false); binding twice binds once.
    virtual void BindReceiver(const Holdwell::CoPtr<IReceiver>& receiver, bool bind) = 0;
    virtual void Broadcast(const MessagePtr& message) = 0;
    virtual void Broadcast_(int id) = 0;
    virtual void Broadcast_(const CoMessage& message) = 0;
    // Counted: broadcasts are dropped until every Disable has its Enable.
    virtual void DisableBroadcasts() = 0;
    virtual void EnableBroadcasts() = 0;
    // A receiver that is being destroyed leaves (no reference is taken).
    virtual void ReceiverGone_(IReceiver* receiver) = 0;

protected:
    ~IBroadcaster() = default;
};

class CoBroadcaster : public IBroadcaster
{
public:
    explicit CoBroadcaster(IUnknown* outer);
    virtual ~CoBroadcaster();
    CoBroadcaster(const CoBroadcaster&) = delete;
    CoBroadcaster& operator=(const CoBroadcaster&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_pOuter->QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_pOuter->AddRef(); }
    std::uint32_t Release() override { return m_pOuter->Release(); }
    // For the owner's QueryInterface: answers IBroadcaster.
    HRESULT QueryInterface_(REFIID iid, void** object);

    void BindReceiver(const Holdwell::CoPtr<IReceiver>& receiver, bool bind) override;
    void Broadcast(const MessagePtr& message) override;
    void Broadcast_(int id) override;
    void Broadcast_(const CoMessage& message) override;
    void DisableBroadcasts() override;
    void EnableBroadcasts() override;
    void ReceiverGone_(IReceiver* receiver) override;

    int GetReceiverCount() const;

protected:
    virtual void DoBeforeBroadcast(const MessagePtr& message);
    virtual void DoAfterBroadcast(const MessagePtr& message);

private:
    IUnknown* m_pOuter;
    std::vector<IReceiver*> m_Receivers; // not owned; each leaves when destroyed
    int m_nDisabled = 0;
};

// The broadcaster of an owner of class T (the owner's type names the part).
template <class T>
class CoBroadcasterT : public CoBroadcaster
{
public:
    explicit CoBroadcasterT(IUnknown* outer) : CoBroadcaster(outer) {}
};

class CoReceiver : public IReceiver
{
public:
    using Callback = void (*)(void* context, const MessagePtr& message);

    CoReceiver(IUnknown* outer, Callback callback, void* context);
    virtual ~CoReceiver();
    CoReceiver(const CoReceiver&) = delete;
    CoReceiver& operator=(const CoReceiver&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_pOuter->QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_pOuter->AddRef(); }
    std::uint32_t Release() override { return m_pOuter->Release(); }
    // For the owner's QueryInterface: answers IReceiver.
    HRESULT QueryInterface_(REFIID iid, void** object);

    // Hooks of the phases around the delivery; none at first.
    void SetBeforeBroadcast(Callback hook) { m_BeforeHook = hook; }
    void SetAfterBroadcast(Callback hook) { m_AfterHook = hook; }

    void BeforeBroadcast(const MessagePtr& message) override;
    void Receive(const MessagePtr& message) override;
    void AfterBroadcast(const MessagePtr& message) override;
    void Bound_(IBroadcaster* broadcaster, bool bound) override;

    int GetBroadcasterCount() const;

private:
    IUnknown* m_pOuter;
    Callback m_Callback;
    Callback m_BeforeHook = nullptr;
    Callback m_AfterHook = nullptr;
    void* m_pContext;
    std::vector<IBroadcaster*> m_Broadcasters; // not owned
};

// The receiver of an owner of class T; Thunk<&T::Method> makes the callback that
// hands each message to that member function of the owner:
//     CoReceiverT<Owner> m_Receiver{outer, &CoReceiverT<Owner>::Thunk<&Owner::OnMessage>, this};
template <class T>
class CoReceiverT : public CoReceiver
{
public:
    template <void (T::*M)(const MessagePtr& message)>
    static void Thunk(void* owner, const MessagePtr& message)
    {
        (static_cast<T*>(owner)->*M)(message);
    }
    CoReceiverT(IUnknown* outer, Callback callback, T* owner) : CoReceiver(outer, callback, owner) {}
};

} // namespace Messages_
} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::Messages_::IMessage, 0x6F0C2C1E, 0x3B0A, 0x4C56, 0x9E, 0x0B, 0x6A, 0x0F, 0x7D,
                     0x31, 0x52, 0x11);
PLATFORM_DEFINE_UUID(vosk::Messages_::IReceiver, 0x1C4F4B7A, 0x8E52, 0x4D3F, 0xA4, 0x61, 0x27, 0x95, 0x0B,
                     0x3E, 0xC8, 0x02);
PLATFORM_DEFINE_UUID(vosk::Messages_::IBroadcaster, 0x9A6E2D44, 0x51C3, 0x4B8E, 0x86, 0x7D, 0x13, 0xF2, 0x40,
                     0x5C, 0x9B, 0x37);
