#include "vosk_Messages.h"
#include "vosk_Assert.h"
#include "vosk_ObjectWithID.h"
#include "vosk_Updatable.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace vosk {
namespace Messages_ {

namespace {

std::atomic<int> g_nextMessageID{0};

// Guards every binding and every delivery (see the header).
std::recursive_mutex& Graph()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

int GenerateMessageID_()
{
    return ++g_nextMessageID;
}

HRESULT CoMessage::QueryInterface(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, uuidT<IMessage>::uuid())) {
        *object = static_cast<IMessage*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- broadcaster -------------------------------------------------------------------

CoBroadcaster::CoBroadcaster(IUnknown* outer) : m_pOuter(outer) {}

CoBroadcaster::~CoBroadcaster()
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    for (IReceiver* receiver : m_Receivers)
        receiver->Bound_(this, false);
    m_Receivers.clear();
}

HRESULT CoBroadcaster::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IBroadcaster>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void CoBroadcaster::BindReceiver(const Holdwell::CoPtr<IReceiver>& receiver, bool bind)
{
    if (receiver.IsNull())
        return;
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    IReceiver* r = receiver.Get();
    const auto at = std::find(m_Receivers.begin(), m_Receivers.end(), r);
    if (bind && at == m_Receivers.end()) {
        m_Receivers.push_back(r);
        r->Bound_(this, true);
    } else if (!bind && at != m_Receivers.end()) {
        m_Receivers.erase(at);
        r->Bound_(this, false);
    }
}

void CoBroadcaster::Broadcast(const MessagePtr& message)
{
    if (message.IsNull())
        return;
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    if (m_nDisabled > 0)
        return;
    DoBeforeBroadcast(message);
    // The receivers bound at the start; one unbound on the way is skipped.
    const std::vector<IReceiver*> receivers = m_Receivers;
    auto bound = [this](IReceiver* r) {
        return std::find(m_Receivers.begin(), m_Receivers.end(), r) != m_Receivers.end();
    };
    for (IReceiver* r : receivers) {
        if (bound(r))
            r->Receive(message);
    }
    DoAfterBroadcast(message);
}

void CoBroadcaster::Broadcast_(int id)
{
    CoMessage message(id);
    Broadcast_(message);
}

void CoBroadcaster::Broadcast_(const CoMessage& message)
{
    CoMessage copy(message);
    Broadcast(MessagePtr(&copy, true));
}

void CoBroadcaster::DisableBroadcasts()
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    ++m_nDisabled;
}

void CoBroadcaster::EnableBroadcasts()
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    if (m_nDisabled > 0)
        --m_nDisabled;
}

void CoBroadcaster::ReceiverGone_(IReceiver* receiver)
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    const auto at = std::find(m_Receivers.begin(), m_Receivers.end(), receiver);
    if (at != m_Receivers.end())
        m_Receivers.erase(at);
}

int CoBroadcaster::GetReceiverCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    return static_cast<int>(m_Receivers.size());
}

void CoBroadcaster::DoBeforeBroadcast(const MessagePtr& message)
{
    const std::vector<IReceiver*> receivers = m_Receivers;
    for (IReceiver* r : receivers)
        r->BeforeBroadcast(message);
}

void CoBroadcaster::DoAfterBroadcast(const MessagePtr& message)
{
    const std::vector<IReceiver*> receivers = m_Receivers;
    for (IReceiver* r : receivers) {
        if (std::find(m_Receivers.begin(), m_Receivers.end(), r) != m_Receivers.end())
            r->AfterBroadcast(message);
    }
}

// ---- receiver ----------------------------------------------------------------------

CoReceiver::CoReceiver(IUnknown* outer, Callback callback, void* context)
    : m_pOuter(outer), m_Callback(callback), m_pContext(context)
{}

CoReceiver::~CoReceiver()
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    for (IBroadcaster* broadcaster : m_Broadcasters)
        broadcaster->ReceiverGone_(this);
    m_Broadcasters.clear();
}

HRESULT CoReceiver::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IReceiver>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void CoReceiver::BeforeBroadcast(const MessagePtr& message)
{
    if (m_BeforeHook)
        m_BeforeHook(m_pContext, message);
}

void CoReceiver::Receive(const MessagePtr& message)
{
    if (m_Callback)
        m_Callback(m_pContext, message);
}

void CoReceiver::AfterBroadcast(const MessagePtr& message)
{
    if (m_AfterHook)
        m_AfterHook(m_pContext, message);
}

void CoReceiver::Bound_(IBroadcaster* broadcaster, bool bound)
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    const auto at = std::find(m_Broadcasters.begin(), m_Broadcasters.end(), broadcaster);
    if (bound && at == m_Broadcasters.end())
        m_Broadcasters.push_back(broadcaster);
    else if (!bound && at != m_Broadcasters.end())
        m_Broadcasters.erase(at);
}

int CoReceiver::GetBroadcasterCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(Graph());
    return static_cast<int>(m_Broadcasters.size());
}

} // namespace Messages_

// ---- updatable part ----------------------------------------------------------------

HRESULT UpdatablePart::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IUpdatable>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void UpdatablePart::BeginUpdate()
{
    if (++m_nCount == 1)
        OnBeforeChange();
}

void UpdatablePart::Changed()
{
    if (m_nCount > 0) {
        m_bChanged = true;
        return;
    }
    // Counted up during the call, so that a Changed from inside the hook is noted
    // rather than run again.
    ++m_nCount;
    struct Down
    {
        int& count;
        ~Down() { --count; }
    } down{m_nCount};
    OnChanged();
}

void UpdatablePart::EndUpdate()
{
    if (m_nCount == 0)
        return;
    if (m_nCount == 1)
        OnAfterChange();
    if (--m_nCount == 0 && m_bChanged) {
        m_bChanged = false;
        Changed();
    }
}

std::unique_ptr<UpdatablePart> CreateUpdatable(IUnknown* outer)
{
    return std::make_unique<UpdatablePart>(outer);
}

UpdatableLock::UpdatableLock(IUpdatable* pUpdatable, int nMode)
    : m_nMode(nMode), m_nUncaught(std::uncaught_exceptions())
{
    VOSK_ASSERT(nMode >= 0 && nMode <= 2, "nMode >= 0 && nMode <= 2", "vosk_Updatable", __LINE__);
    VOSK_ASSERT(pUpdatable != nullptr, "pUpdatable != NULL", "vosk_Updatable", __LINE__);
    m_pUpdatable = Holdwell::CoPtr<IUpdatable>(pUpdatable, true);
    m_pUpdatable->BeginUpdate();
}

UpdatableLock::~UpdatableLock() noexcept(false)
{
    // The reference goes with the member, after EndUpdate, on every path.
    const auto end = [this] {
        if (m_nMode == 1)
            m_pUpdatable->Changed();
        else if (m_nMode == 2)
            m_pUpdatable->DiscardChange();
        m_pUpdatable->EndUpdate();
    };
    if (std::uncaught_exceptions() > m_nUncaught) {
        // Raising now would end the program; the failure in flight is the one to report.
        try {
            end();
        } catch (...) {
        }
        return;
    }
    end();
}

} // namespace vosk
