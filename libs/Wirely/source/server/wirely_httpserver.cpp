#include "wirely_httpserver.h"

#include "wirely_resources.h"
#include "wirely_serverconnection.h"
#include "wirely_tcpserver.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomer_Sync.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Functions.h>
#include <Vexbind_CoInit.h>
#include <vosk_EventSource.h>
#include <vosk_HashLists.h>
#include <vosk_HashMaps.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace Wirely_HttpServer_Impl {

using namespace Wirely;
using Str = Textura::StringT<char>;
using Lock = Loomtrace::DbgThreadMutexLock;

constexpr const char* kUnit = "wirely_httpserver";
// A connection waiting for its next request looks at termination requests this often.
constexpr int kIdleSliceMs = 100;
// A response thread whose connection has ended waits this long for the next accepted
// connection before it ends, and at most this many wait at a time: a server under load
// then makes no thread per connection.
constexpr int kParkMs = 1000;
constexpr std::size_t kMaxParked = 16;
// A connection that finds the server full waits this long for a place before it gets
// the busy answer: a client that has read its answer may connect again before the
// thread that served it has left, and is no client beyond the cap.
constexpr auto kFullGrace = std::chrono::milliseconds(500);

class ResponseThread;
using ResponseThreadPtr = Holdwell::CoPtr<ResponseThread>;
using HandlerPtr = Holdwell::CoPtr<IHttpServerRequestHandler>;

// What the server and its response threads share. Every thread counts it, so a server
// released while threads still run leaves them a valid table, lock and idle event; the
// server's part (its listeners, the handler chain) is cut off at its release.
class ServerCore : public Holdwell::UnknownImplBase, public INetServerEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit ServerCore(const HttpServerLimits& limits) : m_Limits(limits) {}

    // The connection event, on the listener's accept thread under its lock.
    void OnAccept(Holdwell::CoPtr<INetSocket> socket) override;
    // Serves the connection on a response thread when the server takes requests and
    // has room; otherwise false (the socket untouched) or, with `refuse`, queued for
    // its refusal.
    bool Admit(Holdwell::CoPtr<INetSocket>& socket, bool refuse);
    // Waits until the server has room for one more connection (true), or until
    // `deadline`, the end of its listening or a termination request of `self`.
    bool AwaitRoom(std::chrono::steady_clock::time_point deadline, const ResponseThread& self);

    // Removes `thread` from the table; the idle event is signalled when it empties.
    void Leave(const ResponseThread& thread);
    // A thread whose connection has ended offers itself for the next one: false when
    // the server takes no more connections, is going, or has threads enough waiting.
    bool Park(ResponseThread& thread);
    // After the wait of a parked thread: true when a connection was handed to it (its
    // place in the table is taken already); otherwise it is no longer parked.
    bool Unpark(ResponseThread& thread);
    // The server starts or stops listening; parked threads end when it stops.
    void SetListening(bool listening);
    // A connection waiting for its refusal, with the answer it gets: code 0 is the
    // busy answer, any other the exception answer with the code and the message.
    struct Refused
    {
        Holdwell::CoPtr<INetSocket> socket;
        int code = 0;
        Str message;
        // Refused for a full server, at this time: it may be served after all.
        bool full = false;
        std::chrono::steady_clock::time_point at;
    };
    // The next connection waiting for its refusal, or none (an empty socket): then the
    // refusal thread `self` has left the table, in the same step, so that the next
    // refused connection starts a new one.
    Refused NextRefused(ResponseThread& self);
    // The connection the refusal thread `self` answers now, so that ShutAll reaches it;
    // one refused for a full server that has stopped taking requests meanwhile gets
    // the refusal answer.
    void AnswerRefused(ResponseThread& self, Refused& refused);

    // Calls every listener of the server, under the server lock; none once the server
    // is gone.
    void Deliver(const std::function<void(IHttpServerEvents&)>& call);
    // The handlers in chain order, each held for the walk.
    HttpHandlerResultEnum Dispatch(HttpRequest& request, HttpResponse& response);

    void AttachHandler(IHttpServerRequestHandler* handler, bool attach);
    void DetachServer();
    void TerminateAll();
    // Shuts the connection of every thread and drops the busy queue.
    void ShutAll();
    bool WaitIdle(std::uint32_t timeout) const { return m_Idle.WaitFor(timeout); }

    HttpServerLimits GetLimits()
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        return m_Limits;
    }
    void SetLimits(const HttpServerLimits& limits)
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_Limits = limits;
    }
    bool GetAcceptRequests()
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        return m_bAcceptRequests;
    }
    void SetAcceptRequests(bool accept)
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_bAcceptRequests = accept;
        if (!accept)
            ReleaseParked_();
    }
    void SetRefusalAnswer(int code, const Str& message)
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_nRefusalCode = code;
        m_sRefusalMessage = message;
    }
    void SetEventOwner(IUnknown* owner) { m_pEventOwner = owner; }
    Holdwell::ThreadMutex* GetLock() { return &m_Lock; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<INetServerEvents>(iid, this, object))
            return S_OK;
        return E_NOINTERFACE;
    }

private:
    void Enter_(const ResponseThreadPtr& thread);
    void Refuse_(Holdwell::CoPtr<INetSocket> socket);
    // Under the server lock: every parked thread ends.
    void ReleaseParked_();

    // The server lock: the flag, the limits, the table, the busy queue, the parked
    // threads and their hand-overs, the idle event's transitions, the event owner and
    // every event delivery.
    Holdwell::ThreadMutex m_Lock;
    bool m_bAcceptRequests = false;
    HttpServerLimits m_Limits;
    vosk::HashMapT<std::uint32_t, ResponseThreadPtr> m_Threads;
    int m_nConnectionThreads = 0;               // entries serving a connection
    ResponseThread* m_pRefusalThread = nullptr; // in the table while set
    std::deque<Refused> m_Refused;
    // The answer of a connection refused while requests are not accepted (0: busy).
    int m_nRefusalCode = 0;
    Str m_sRefusalMessage;
    // Threads between connections, not in the table; the last parked is handed the next
    // connection. Only while listening.
    std::vector<ResponseThreadPtr> m_Parked;
    bool m_bListening = false;
    Loomer::Event m_Idle{true, true};  // signalled exactly while the table is empty
    IUnknown* m_pEventOwner = nullptr; // the server's event source; null once the server is gone

    // The handler lock: the chain. Plain pointers: owners detach before they let go.
    Holdwell::ThreadMutex m_HandlerLock;
    vosk::HashListT<IHttpServerRequestHandler*> m_Handlers;
};

using CorePtr = Holdwell::CoPtr<ServerCore>;

// An accepted connection and its requests, then, while the server is busy, the further
// connections handed to it one at a time (it is in the table while it serves one); or,
// without a connection of its own, the refusal thread, which gives the busy answer to
// the queued connections one by one.
class ResponseThread : public Loomer::Thread
{
public:
    ResponseThread(CorePtr core, Holdwell::CoPtr<ServerConnection> connection, const HttpServerLimits& limits)
        : Thread(true), m_pCore(std::move(core)), m_pConnection(std::move(connection)), m_Limits(limits)
    {}

    bool IsRefusal() const { return m_bRefusal; }
    void MakeRefusal() { m_bRefusal = true; }

    // A parked thread also wakes to see the request.
    bool Terminate() override
    {
        const bool running = Thread::Terminate();
        Wake();
        return running;
    }
    // Under the server lock: the next connection of a parked thread, and its wake-up.
    void HandOver(Holdwell::CoPtr<ServerConnection> connection, const HttpServerLimits& limits)
    {
        m_pNext = std::move(connection);
        m_NextLimits = limits;
        Wake();
    }
    // Under the server lock, by the thread itself: takes the handed connection.
    bool TakeHandedConnection()
    {
        if (!m_pNext)
            return false;
        m_pConnection = std::move(m_pNext);
        m_Limits = m_NextLimits;
        return true;
    }
    void Wake()
    {
        const std::lock_guard<std::mutex> lock(m_WakeLock);
        m_bWoken = true;
        m_Woken.notify_one();
    }
    // Under the server lock.
    void Shut()
    {
        if (m_pConnection)
            m_pConnection->Shut();
    }
    // Under the server lock, by the refusal thread itself.
    void SetConnection(Holdwell::CoPtr<ServerConnection> connection)
    {
        m_pConnection = std::move(connection);
    }

protected:
    void Execute() override;
    void DoAfterExecute() override
    {
        if (m_pConnection)
            m_pConnection->Close();
        Thread::DoAfterExecute();
    }

private:
    // One connection, while the thread is in the table.
    void ServeOne_();
    // The wait of a parked thread; true when a connection was handed to it.
    bool AwaitConnection_();
    void ServeConnection_();
    void ServeRefused_();
    void RequestLoop_();
    // Waits between requests of a repeated connection; false when the wait ended by a
    // termination request or the idle time-out.
    bool AwaitNextRequest_();
    bool ReadRequest_();
    void Send_(HttpResponse& response);
    void SendExceptionAnswer_(Faulter::ExceptionInfoPtr info);

    const CorePtr m_pCore;
    Holdwell::CoPtr<ServerConnection> m_pConnection;
    HttpRequest m_Request;
    HttpServerLimits m_Limits;
    bool m_bRefusal = false;
    // Handed over while parked, under the server lock.
    Holdwell::CoPtr<ServerConnection> m_pNext;
    HttpServerLimits m_NextLimits;
    // The parked thread's wake-up, latched.
    std::mutex m_WakeLock;
    std::condition_variable m_Woken;
    bool m_bWoken = false;
};

// ---- the shared core ------------------------------------------------------------------

void ServerCore::OnAccept(Holdwell::CoPtr<INetSocket> socket)
{
    Admit(socket, true);
}

bool ServerCore::Admit(Holdwell::CoPtr<INetSocket>& socket, bool refuse)
{
    // The socket is switched to blocking mode by its thread (ServerConnection::Prepare),
    // so that the accept thread does no more than it must for each connection.
    HttpServerLimits limits;
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        const int cap = m_Limits.MaxConnections;
        if (!m_bAcceptRequests || (cap > 0 && m_nConnectionThreads >= cap)) {
            if (refuse)
                Refuse_(std::move(socket));
            return false;
        }
        ++m_nConnectionThreads; // the place is kept while the thread is made without the lock
        limits = m_Limits;
        if (!m_Parked.empty()) {
            // A thread waits for a connection: no thread to make.
            try {
                const Holdwell::CoPtr<ServerConnection> connection(
                    new Holdwell::UnknownImplT<ServerConnection>(std::move(socket), limits.HeaderTimeout,
                                                                 limits.IdleTimeout, limits.SendTimeout));
                const ResponseThreadPtr thread = std::move(m_Parked.back());
                m_Parked.pop_back();
                Enter_(thread);
                thread->HandOver(connection, limits);
            } catch (...) {
                --m_nConnectionThreads;
                throw;
            }
            return true;
        }
    }
    // Making a thread takes long enough that response threads would queue for the lock.
    ResponseThreadPtr thread;
    try {
        const Holdwell::CoPtr<ServerConnection> connection(new Holdwell::UnknownImplT<ServerConnection>(
            std::move(socket), limits.HeaderTimeout, limits.IdleTimeout, limits.SendTimeout));
        thread = ResponseThreadPtr(
            new Holdwell::UnknownImplT<ResponseThread>(CorePtr(this, true), connection, limits));
    } catch (...) {
        Lock lock(&m_Lock, kUnit, __LINE__);
        --m_nConnectionThreads;
        throw;
    }
    Lock lock(&m_Lock, kUnit, __LINE__);
    Enter_(thread);
    thread->Resume();
    return true;
}

bool ServerCore::AwaitRoom(std::chrono::steady_clock::time_point deadline, const ResponseThread& self)
{
    for (;;) {
        {
            Lock lock(&m_Lock, kUnit, __LINE__);
            const int cap = m_Limits.MaxConnections;
            if (!m_bAcceptRequests || !m_bListening)
                return false;
            if (cap <= 0 || m_nConnectionThreads < cap)
                return true;
        }
        if (self.TerminateRequested() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ServerCore::Refuse_(Holdwell::CoPtr<INetSocket> socket)
{
    // The busy answer waits for the client's request; it runs on the refusal thread so
    // that a silent client never holds up the accept thread. A full queue closes the
    // connection at once (the socket's last reference goes here).
    if (static_cast<int>(m_Refused.size()) >= m_Limits.MaxBusyQueue)
        return;
    // Only a server that takes no requests at all answers with its refusal; a full
    // one is busy.
    if (!m_bAcceptRequests)
        m_Refused.push_back(Refused{std::move(socket), m_nRefusalCode, m_sRefusalMessage});
    else
        m_Refused.push_back(Refused{std::move(socket), 0, Str(), true, std::chrono::steady_clock::now()});
    if (m_pRefusalThread)
        return;
    const ResponseThreadPtr thread(
        new Holdwell::UnknownImplT<ResponseThread>(CorePtr(this, true), nullptr, m_Limits));
    thread->MakeRefusal();
    Enter_(thread);
    m_pRefusalThread = thread.Get();
    thread->Resume();
}

void ServerCore::Enter_(const ResponseThreadPtr& thread)
{
    m_Threads.Set(thread->GetID(), thread);
    if (m_Threads.GetCount() == 1)
        m_Idle.Reset();
}

bool ServerCore::Park(ResponseThread& thread)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (!m_bListening || !m_bAcceptRequests || !m_pEventOwner || m_Parked.size() >= kMaxParked ||
        thread.TerminateRequested())
        return false;
    m_Parked.emplace_back(&thread, true);
    return true;
}

bool ServerCore::Unpark(ResponseThread& thread)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (thread.TakeHandedConnection())
        return true;
    for (auto it = m_Parked.begin(); it != m_Parked.end(); ++it) {
        if (it->Get() == &thread) {
            m_Parked.erase(it);
            break;
        }
    }
    return false;
}

void ServerCore::SetListening(bool listening)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    m_bListening = listening;
    if (!listening)
        ReleaseParked_();
}

void ServerCore::ReleaseParked_()
{
    // A parked thread keeps itself alive while it runs: none goes with this reference.
    for (const ResponseThreadPtr& thread : m_Parked)
        thread->Wake();
    m_Parked.clear();
}

void ServerCore::Leave(const ResponseThread& thread)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (!m_Threads.Remove(thread.GetID()))
        return;
    if (&thread == m_pRefusalThread)
        m_pRefusalThread = nullptr;
    else if (!thread.IsRefusal())
        --m_nConnectionThreads;
    if (m_Threads.IsEmpty())
        m_Idle.Set();
}

ServerCore::Refused ServerCore::NextRefused(ResponseThread& self)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    self.SetConnection(nullptr);
    if (m_Refused.empty() || self.TerminateRequested()) {
        m_Refused.clear(); // asked to end: the waiting connections close unanswered
        Leave(self);
        return {};
    }
    Refused refused = std::move(m_Refused.front());
    m_Refused.pop_front();
    return refused;
}

void ServerCore::AnswerRefused(ResponseThread& self, Refused& refused)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (refused.full && !m_bAcceptRequests) {
        refused.code = m_nRefusalCode;
        refused.message = m_sRefusalMessage;
    }
    const int busy = m_Limits.BusyTimeout;
    self.SetConnection(Holdwell::CoPtr<ServerConnection>(
        new Holdwell::UnknownImplT<ServerConnection>(refused.socket, busy, busy, busy)));
}

void ServerCore::Deliver(const std::function<void(IHttpServerEvents&)>& call)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (m_pEventOwner)
        vosk::ForEachListener<IHttpServerEvents>(m_pEventOwner, call);
}

HttpHandlerResultEnum ServerCore::Dispatch(HttpRequest& request, HttpResponse& response)
{
    std::vector<HandlerPtr> chain;
    {
        Lock lock(&m_HandlerLock, kUnit, __LINE__);
        for (auto it = m_Handlers.GetFirst(); !it.AtEnd(); it.Next())
            chain.emplace_back(it.At(), true);
    }
    for (const HandlerPtr& handler : chain) {
        const HttpHandlerResultEnum result = handler->HandleRequest(request, response);
        if (result != httpNotHandled)
            return result;
    }
    return httpNotHandled;
}

void ServerCore::AttachHandler(IHttpServerRequestHandler* handler, bool attach)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    Lock handlerLock(&m_HandlerLock, kUnit, __LINE__);
    if (attach)
        m_Handlers.AddTail(handler);
    else
        m_Handlers.Remove(handler);
}

void ServerCore::DetachServer()
{
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_pEventOwner = nullptr;
        m_bListening = false;
        ReleaseParked_();
        Lock handlerLock(&m_HandlerLock, kUnit, __LINE__);
        m_Handlers.RemoveAll();
    }
    ShutAll();
}

void ServerCore::TerminateAll()
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    for (vosk::HashMapIteratorT<std::uint32_t, ResponseThreadPtr> it(&m_Threads); !it.AtEnd(); it.Next())
        it.cref_At().second->Terminate();
    ReleaseParked_();
}

void ServerCore::ShutAll()
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    m_Refused.clear();
    for (vosk::HashMapIteratorT<std::uint32_t, ResponseThreadPtr> it(&m_Threads); !it.AtEnd(); it.Next())
        it.cref_At().second->Shut();
}

// ---- response threads -----------------------------------------------------------------

void ResponseThread::Execute()
{
    if (m_bRefusal) {
        ServeRefused_();
        return;
    }
    for (;;) {
        ServeOne_();
        m_Request = HttpRequest(); // the next connection starts afresh
        {
            // A wake-up from before the thread parks concerns it no longer; a
            // termination request from before is seen by Park.
            const std::lock_guard<std::mutex> lock(m_WakeLock);
            m_bWoken = false;
        }
        // Parked before the connection closes, so that the client's next connection,
        // made once it sees the close, finds the thread waiting.
        const bool parked = m_pCore->Park(*this);
        try {
            const Holdwell::CoPtr<ServerConnection> connection = std::move(m_pConnection);
            connection->Close();
        } catch (...) {
            // Nothing may end a parked thread; a failed close has released the descriptor.
        }
        if (!parked || !AwaitConnection_())
            return;
    }
}

void ResponseThread::ServeOne_()
{
    // The thread leaves the table however the connection's run ends.
    struct LeaveTable
    {
        ResponseThread& thread;
        ~LeaveTable() { thread.m_pCore->Leave(thread); }
    } leave{*this};
    if (!TerminateRequested())
        ServeConnection_();
}

bool ResponseThread::AwaitConnection_()
{
    {
        std::unique_lock<std::mutex> lock(m_WakeLock);
        m_Woken.wait_for(lock, std::chrono::milliseconds(kParkMs), [this] { return m_bWoken; });
        m_bWoken = false;
    }
    return m_pCore->Unpark(*this);
}

void ResponseThread::ServeConnection_()
{
    const Vexbind::CoInit com(COINIT_APARTMENTTHREADED);
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall(
        [this] {
            m_pConnection->Prepare();
            RequestLoop_();
        },
        info);
    // A connection shut by the server has no one left to answer.
    if (!info || m_pConnection->IsShut())
        return;
    m_pCore->Deliver([&info](IHttpServerEvents& listener) { listener.OnException(info); });
    if (info)
        SendExceptionAnswer_(info);
}

void ResponseThread::ServeRefused_()
{
    for (;;) {
        ServerCore::Refused refused = m_pCore->NextRefused(*this);
        if (!refused.socket)
            return;
        // A place that comes free serves the connection after all; a new connection
        // may take it first, and the wait goes on.
        bool taken = false;
        while (!taken && refused.full && m_pCore->AwaitRoom(refused.at + kFullGrace, *this)) {
            Faulter::ExceptionInfoPtr failed;
            Faulter::SafeExecuteCall([&] { taken = m_pCore->Admit(refused.socket, false); }, failed);
            taken = taken || failed; // a failed set-up has closed it
        }
        if (taken)
            continue;
        m_pCore->AnswerRefused(*this, refused);
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall(
            [this, &refused] {
                m_pConnection->Prepare();
                if (!ReadRequest_())
                    return;
                HttpResponse response;
                if (refused.code != 0)
                    FillHttpResponseException(response, refused.code, refused.message);
                else
                    FillHttpResponseBusy(response);
                Send_(response);
            },
            info);
        m_pConnection->Close();
    }
}

void ResponseThread::RequestLoop_()
{
    for (bool first = true;; first = false) {
        if (TerminateRequested())
            return;
        if (!first && !AwaitNextRequest_())
            return;
        if (!ReadRequest_())
            return;
        HttpResponse response;
        const HttpHandlerResultEnum result = m_pCore->Dispatch(m_Request, response);
        if (result == httpNotHandled)
            Faulter::ThrowException("Request not handled");
        Send_(response);
        if (result == httpHandled)
            return;
        FAULTER_ASSERT(result == httpHandledRepeat, kUnit, __LINE__);
    }
}

bool ResponseThread::AwaitNextRequest_()
{
    const int idle = m_Limits.IdleTimeout;
    for (int waited = 0; idle <= 0 || waited < idle; waited += kIdleSliceMs) {
        if (TerminateRequested())
            return false;
        if (m_pConnection->WaitForData(idle <= 0 ? kIdleSliceMs : std::min(kIdleSliceMs, idle - waited)))
            return !TerminateRequested();
    }
    return false;
}

bool ResponseThread::ReadRequest_()
{
    m_pConnection->BeginRequest();
    HttpMessageLimits limits;
    limits.maxBodyBytes = m_Limits.MaxBodySize;
    const Holdwell::CoPtr<INetSocket> socket(m_pConnection);
    if (!ReadHttpRequestFromSocket(m_Request, socket, limits))
        return false;
    m_Request.SetPeerAddress(m_pConnection->GetPeerAddress());
    if (!m_Request.DecompressBody(m_Limits.MaxBodySize)) {
        HttpResponse error;
        error.SetStatusCode(415);
        error.SetStatusExplanation("Unsupported Media Type");
        error.SetHeader("X-Content-Kind", "Http-Error-Response");
        error.SetBody(Str());
        Send_(error);
        return false;
    }
    m_pCore->Deliver([this](IHttpServerEvents& listener) { listener.OnRequestRead(m_Request); });
    return true;
}

void ResponseThread::Send_(HttpResponse& response)
{
    if (!response.ContainsHeader("X-Content-Kind"))
        response.SetHeader("X-Content-Kind", "Response");
    if (!response.ContainsHeader("Content-Type"))
        response.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    response.SetHeader("Accept-Encoding", "identity;deflate");
    response.SetHeader("X-Accept-Encoding", "identity;deflate");
    m_pCore->Deliver([&response](IHttpServerEvents& listener) { listener.OnResponseWrite(response); });
    const Str accepted = m_Request.GetHeader("X-Accept-Encoding");
    if (!accepted.IsEmpty() && Textura::ContainsIC(accepted.c_str(), accepted.Length(), "deflate", 7) &&
        (m_Limits.DeflateForLoopbackPeers || !m_pConnection->IsLoopbackPeer()))
        response.CompressBody();
    WriteHttpResponseToSocket(response, Holdwell::CoPtr<INetSocket>(m_pConnection));
}

void ResponseThread::SendExceptionAnswer_(Faulter::ExceptionInfoPtr info)
{
    int code = 0;
    if (const auto* coded = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get()))
        code = coded->GetErrorCode();
    HttpResponse response;
    FillHttpResponseException(response, code, Str(info->GetMessage(), info->GetMessageLength()));
    Send_(response);
}

// ---- the server -----------------------------------------------------------------------

class HttpServer : public Holdwell::UnknownImplBase, public IHttpServer, public INetServerEvents
{
public:
    explicit HttpServer(const HttpServerLimits& limits)
        : m_pCore(new Holdwell::UnknownImplT<ServerCore>(limits)),
          m_pEvents(vosk::CreateEventSource(GetUnknown_()))
    {
        m_pCore->SetEventOwner(m_pEvents.Get());
    }

    void AttachRequestHandler(HandlerPtr handler, bool attach) override
    {
        m_pCore->AttachHandler(handler.Get(), attach);
    }
    bool GetAcceptRequests() override { return m_pCore->GetAcceptRequests(); }
    void SetAcceptRequests(bool accept) override { m_pCore->SetAcceptRequests(accept); }
    void SetRefusalAnswer(int code, const Str& message) override { m_pCore->SetRefusalAnswer(code, message); }

    // The listener is called without the server lock: its accept thread takes the
    // server lock under the listener's own lock.
    int GetPort() override
    {
        const Holdwell::CoPtr<INetServer> listener = Listener_();
        return listener ? listener->GetPort() : -1;
    }
    bool IsRunning() override
    {
        const Holdwell::CoPtr<INetServer> listener = Listener_();
        return listener && listener->IsStarted();
    }
    int GetBoundPort() override
    {
        const Holdwell::CoPtr<INetServer> listener = Listener_();
        return listener ? listener->GetBoundPort() : -1;
    }

    void Start(int port, const Str& bindAddress) override
    {
        Stop();
        const Holdwell::CoPtr<INetServer> listener = CreateNetServer(port, bindAddress);
        listener->AttachEvents(Sink_(), true);
        listener->Start();
        Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
        m_pListener = listener;
        m_pCore->SetAcceptRequests(true);
        m_pCore->SetListening(true);
    }

    void Stop() override
    {
        Holdwell::CoPtr<INetServer> listener;
        {
            Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
            listener = std::move(m_pListener);
        }
        if (!listener)
            return;
        listener->AttachEvents(Sink_(), false);
        listener->Stop();
        m_pCore->SetListening(false);
    }

    void TerminateResponseThreads() override { m_pCore->TerminateAll(); }

    void WaitForResponseThreads(std::uint32_t timeout) override
    {
        if (!m_pCore->WaitIdle(timeout))
            m_pCore->ShutAll();
    }

    HttpServerLimits GetLimits() override { return m_pCore->GetLimits(); }
    void SetLimits(const HttpServerLimits& limits) override
    {
        Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
        if (m_pListener)
            Faulter::ThrowException("The limits of a running HTTP server cannot be changed");
        m_pCore->SetLimits(limits);
    }

    void OnAccept(Holdwell::CoPtr<INetSocket> socket) override { m_pCore->OnAccept(std::move(socket)); }

protected:
    ~HttpServer() override
    {
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall([this] { Stop(); }, ignored);
        m_pCore->DetachServer();
    }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHttpServer>(iid, this, object) ||
            Holdwell::AnswerInterface<INetServerEvents>(iid, this, object))
            return S_OK;
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    Holdwell::CoPtr<INetServer> Listener_()
    {
        Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
        return m_pListener;
    }
    Holdwell::CoPtr<INetServerEvents> Sink_()
    {
        return Holdwell::CoPtr<INetServerEvents>(m_pCore.Get(), true);
    }

    const CorePtr m_pCore;
    Holdwell::CoPtr<IUnknown> m_pEvents;
    Holdwell::CoPtr<INetServer> m_pListener; // under the server lock
};

} // namespace Wirely_HttpServer_Impl

namespace Wirely {

Holdwell::CoPtr<IHttpServer> CreateHttpServer(const HttpServerLimits& limits)
{
    return Holdwell::CoPtr<IHttpServer>(
        new Holdwell::UnknownImplT<Wirely_HttpServer_Impl::HttpServer>(limits));
}

void FillHttpResponseException(HttpResponse& response, int code, const Textura::StringT<char>& message)
{
    response.SetStatusCode(500);
    response.SetStatusExplanation("Internal Server Error");
    response.SetHeader("X-Content-Kind", "Http-Response-Exception");
    if (code != 0) {
        Textura::StringT<char> text;
        text.Format("%d", code);
        response.SetHeader("X-Exception-Code", text);
    }
    response.SetBody(message);
}

void FillHttpResponseBusy(HttpResponse& response)
{
    FillHttpResponseException(response, WIRELY_ERR_SERVERBUSY,
                              Private::LoadStringA(WIRELY_RESSTR_BASE + WIRELY_ERR_SERVERBUSY,
                                                   "WIRELY_RESSTR_BASE + WIRELY_ERR_SERVERBUSY"));
}

} // namespace Wirely
