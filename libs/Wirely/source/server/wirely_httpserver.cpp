#include "wirely_httpserver.h"

#include "messages/wirely_httprequestreader.h"
#include "sockets/wirely_tcpsocket.h"
#include "wirely_headreader.h"
#include "wirely_resources.h"
#include "wirely_serverbounds.h"
#include "wirely_serverconnection.h"
#include "wirely_setupfaults.h"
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Wirely_HttpServer_Impl {

using namespace Wirely;
using Str = Textura::StringT<char>;
using Lock = Loomtrace::DbgThreadMutexLock;

constexpr const char* kUnit = "wirely_httpserver";
// A connection waiting for its next request looks at termination requests this often.
constexpr int kIdleSliceMs = 100;
// A response thread of the pool waits this long for a connection before it ends: a
// server under load makes no thread per connection, and an idle one keeps none for long.
constexpr int kPoolIdleMs = 5000;
// At most this many idle threads of the pool wait in accept on the listening socket, and
// serve what they take there themselves: the system wakes one of them for each
// connection, and no thread of the server wakes another. They wait without end (a
// thread waiting in accept costs nothing until a connection comes); the others idle as
// kPoolIdleMs says. Enough that a thread done with its connection nearly always finds
// a place and goes back to accept by itself: when the last one in accept takes a
// connection an idle thread is woken for its place, and that wake-up cost the server
// more than the rest of the accept path (with two places it came for nearly every
// connection of eight clients). Not more than needed: the system wakes the one that
// has waited longest, so that many would take turns and each come cold to its
// connection; the places are two more than the connections in service (see
// AcceptPlaces_), up to this many.
constexpr int kPoolAcceptors = 8;
// How long a server with at most kPoolLookServed other connections in service looks for
// the next one before its thread sleeps in accept (see AcceptInPool_): one client's
// next connection may be in service on another thread already when this one comes
// back. After kPoolLookMisses looks in a row that found nothing, one in 16: a server
// whose connections come further apart than the look lasts looks only now and then,
// whether they come closer again.
constexpr auto kPoolLook = std::chrono::microseconds(40);
constexpr int kPoolLookServed = 1;
constexpr unsigned kPoolLookMisses = 4;
// How long a thread that accepted a connection waits for the first bytes of its head;
// while other connections wait to be accepted, at most this many threads at once.
constexpr int kHeadMomentMs = 1;
constexpr int kHeadMomentsWhilePending = 2;
// A connection that finds the server full waits this long for a place before it gets
// the busy answer: a client that has read its answer may connect again before the
// thread that served it has left, and is no client beyond the cap.
constexpr auto kFullGrace = std::chrono::milliseconds(500);
// The body the busy answer reads before it answers; a longer one is left unread.
constexpr std::int64_t kRefusedBodyBytes = 64 * 1024;
// The first room a deflated body is inflated into, as a multiple of its length (at
// least kFirstInflateRoom); a body that needs more is inflated again into four times
// the room, up to its bound, so that the room is reserved before it is used.
constexpr std::int64_t kInflateRatio = 16;
constexpr std::int64_t kFirstInflateRoom = 64 * 1024;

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

    explicit ServerCore(const HttpServerLimits& limits)
        : m_Limits(limits), m_pAddresses(std::make_shared<AddressTable>()),
          m_pBudget(std::make_shared<BodyBudget>()),
          m_HeadReader([this](PendingHead&& head) { HeadComplete(std::move(head)); })
    {}

    // The connection event, on the pool thread that accepted it (`self`, which then
    // serves the connection itself when it is ready: true) or on a listener's accept
    // thread under its lock. Raises nothing: a connection that cannot be set up is
    // closed, and the accept loop goes on (after a pause while set-ups keep failing).
    void OnAccept(Holdwell::CoPtr<INetSocket> socket) override
    {
        OnAccept_(std::move(socket), nullptr, nullptr);
    }
    // `listening`: the socket `self` accepted on.
    bool OnAccept_(Holdwell::CoPtr<INetSocket> socket, ResponseThread* self, INetServerSocket* listening);
    // A connection whose head has come (or whose head's deadline has passed), on the
    // accepting thread or the head reader's; raises nothing.
    bool HeadComplete(PendingHead&& head, ResponseThread* self = nullptr);
    // The one hand-over of a connection whose head has come: it is served by a response
    // thread of the pool when the server takes requests and has room (by `self` when
    // given, without a hand-over); otherwise false (the head untouched) or, with
    // `refuse`, queued for its refusal.
    bool Admit(PendingHead& head, bool refuse, ResponseThread* self = nullptr);
    // Waits until the server has room for one more connection (true), or until
    // `deadline`, the end of its listening or a termination request of `self`.
    bool AwaitRoom(std::chrono::steady_clock::time_point deadline, const ResponseThread& self);
    // Before the listener starts: the head reader runs, and the accept path has its
    // copy of the limits, read without the lock: the listener's thread starts after
    // this, and the limits do not change while a listener runs. Each connection takes
    // the copy along, so that heads still pending from an earlier listener keep theirs.
    void PrepareAccepting()
    {
        m_HeadReader.Start();
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_pAcceptLimits = std::make_shared<const HttpServerLimits>(m_Limits);
    }

    // Removes `thread` from the table.
    void Leave(const ResponseThread& thread);
    // The pool's side of a response thread: the next connection it serves, after the
    // one it served (`served`), whose place it gives up in the same step. Waits up to
    // kPoolIdleMs for one; false when none came, or the thread is to end (a termination
    // request, a server that takes no more connections or is gone).
    bool NextConnection(ResponseThread& thread, bool served);
    // Without the pool lock: a thread of the pool comes to wait in accept when none does
    // (an idle one woken, or a new one), so that connections never wait for a thread
    // that serves; also after a thread has left the pool.
    void EnsureAcceptor();
    // The thread has answered its connection, which it closes next: its place is free
    // (the connection stays busy until NextConnection lets go of it).
    void Answered(ResponseThread& thread);
    // Idle threads of the pool look again whether they are to end.
    void WakePool()
    {
        {
            const std::lock_guard<std::mutex> pool(m_PoolLock);
        }
        m_ConnectionCame.notify_all();
    }
    // The server starts listening on `socket`, on which threads of the pool accept, or
    // stops (`socket` unused); idle threads of the pool end when it stops.
    void SetListening(bool listening, Holdwell::CoPtr<INetServerSocket> socket = {});
    // A connection waiting for its refusal, with the answer it gets: code 0 is the
    // busy answer, any other the exception answer with the code and the message.
    struct Refused
    {
        PendingHead head;
        int code = 0;
        Str message;
        // Refused for a full server, at this time: it may be served after all.
        bool full = false;
        std::chrono::steady_clock::time_point at;
    };
    // The next connection waiting for its refusal, or none (false): then the refusal
    // thread `self` has left the table, in the same step, so that the next refused
    // connection starts a new one.
    bool NextRefused(ResponseThread& self, Refused& refused);
    // The connection the refusal thread `self` answers now, so that ShutAll reaches it;
    // one refused for a full server that has stopped taking requests meanwhile gets
    // the refusal answer.
    void AnswerRefused(ResponseThread& self, Refused& refused);

    // Calls every listener of the server, under the server lock; none once the server
    // is gone. Without a listener of requests it costs no lock (see ListenersChanged).
    void Deliver(const std::function<void(IHttpServerEvents&)>& call);
    // After a listener came or went: whether any listener takes the request events.
    void ListenersChanged();
    // The handlers in chain order into `chain`, each held for the request it serves.
    void TakeChain(std::vector<HandlerPtr>& chain);
    // Walks `chain` (taken by TakeChain).
    static HttpHandlerResultEnum Dispatch(const std::vector<HandlerPtr>& chain, HttpRequest& request,
                                          HttpResponse& response);
    // The least bound the handlers of `chain` set on the body of `head`; -1: none.
    static std::int64_t JudgeBody(const std::vector<HandlerPtr>& chain, const HttpRequest& head);
    const std::shared_ptr<BodyBudget>& GetBudget() const { return m_pBudget; }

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
        PoolOpenChanged_();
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
    bool Accept_(Holdwell::CoPtr<INetSocket> socket, ResponseThread* self, INetServerSocket* listening);
    // Under the pool lock `pool`, on the pool thread `thread`: waits in accept on the
    // listening socket, without the lock, and sets up what it takes; true when the
    // thread is to serve it. Returns under the lock, but true without it.
    bool AcceptInPool_(ResponseThread& thread, std::unique_lock<std::mutex>& pool);
    // EnsureAcceptor's two steps: under the pool lock what it takes (an idle thread
    // woken, a thread started, or nothing), and then, without the lock, the step.
    enum AcceptorStepEnum
    {
        asNone,
        asWake,
        asStart,
    };
    AcceptorStepEnum AcceptorStep_() const;
    // Under the pool lock: how many threads may wait in accept now.
    int AcceptPlaces_() const { return std::clamp(m_nServed + 2, 2, kPoolAcceptors); }
    void TakeAcceptorStep_(AcceptorStepEnum step);

    void Enter_(const ResponseThreadPtr& thread);
    void Refuse_(PendingHead& head);
    // A new response thread of the pool, for the connections queued; `acceptor`: made
    // to wait in accept (see m_nStarting).
    void AddPoolThread_(bool acceptor = false);
    // Under the server lock: the pool takes connections while the server listens,
    // accepts requests and lives; idle threads end when it no longer does.
    void PoolOpenChanged_();
    // Under the pool lock: connections queued or served, and the refusal thread, come
    // (+1) and go (-1); the idle event follows them.
    void Busy_(int change);
    // Under the pool lock: the connections handed over and not yet taken leave the
    // queue and its counts; they close when the result goes.
    struct Handed
    {
        Holdwell::CoPtr<ServerConnection> connection;
        std::shared_ptr<const HttpServerLimits> limits;
    };
    std::deque<Handed> DropHanded_();
    // Tells the listeners, at most once an interval for each kind.
    void Report_(const std::string& kind, const std::string& text);

    // The server lock: the flag, the limits, the table, the busy queue, the event owner
    // and every event delivery. Taken before the pool lock, never after it.
    Holdwell::ThreadMutex m_Lock;
    std::atomic<bool> m_bAcceptRequests{false}; // also read on the accept path, without the lock
    HttpServerLimits m_Limits;
    std::shared_ptr<const HttpServerLimits> m_pAcceptLimits; // the accept path's, see PrepareAccepting
    // Every response thread that runs: the pool's and the refusal thread.
    vosk::HashMapT<std::uint32_t, ResponseThreadPtr> m_Threads;
    ResponseThread* m_pRefusalThread = nullptr; // in the table while set
    std::deque<Refused> m_Refused;
    // The answer of a connection refused while requests are not accepted (0: busy).
    int m_nRefusalCode = 0;
    Str m_sRefusalMessage;
    bool m_bListening = false;
    IUnknown* m_pEventOwner = nullptr;            // the server's event source; null once the server is gone
    std::atomic<bool> m_bRequestListeners{false}; // a listener takes IHttpServerEvents

    // The pool lock: the connections handed over and not yet taken, the counts below,
    // each pool thread's connection, and the idle event's transitions. A hand-over and a
    // thread's step to its next connection take it once each, and no server lock: the
    // response threads of many clients would queue for that.
    std::mutex m_PoolLock;
    std::condition_variable m_ConnectionCame; // for the idle threads of the pool
    std::deque<Handed> m_Handed;
    int m_nServed = 0;          // connections handed over and not yet answered: MaxConnections bounds them
    int m_nIdle = 0;            // pool threads waiting for a connection
    bool m_bLooking = false;    // a thread of the pool looks for the next connection (AcceptInPool_)
    unsigned m_nLookMisses = 0; // looks in a row that found no connection
    int m_nAnswered = 0;        // pool threads closing an answered connection, back in a moment
    // While the server listens: the listening socket, on which up to kPoolAcceptors
    // threads of the pool wait in accept (m_nAcceptors).
    Holdwell::CoPtr<INetServerSocket> m_pListenSocket;
    // Changed under the pool lock; read without it where a moment's count will do.
    std::atomic<int> m_nAcceptors{0};
    // Threads waiting their moment for a head (Accept_) while connections were pending.
    std::atomic<int> m_nHeadMoments{0};
    int m_nStarting = 0;      // threads made to accept that have not yet come to the pool
    int m_nBusy = 0;          // connections handed over and not yet let go of, and the refusal thread
    bool m_bPoolOpen = false; // a copy of PoolOpenChanged_'s condition
    // Counts the pool's closings: an idle thread ends at a closing even when the pool
    // opens again before it wakes, as no thread waits across one.
    std::uint64_t m_nPoolClosings = 0;
    Loomer::Event m_Idle{true, true}; // signalled exactly while m_nBusy is 0

    // The handler lock: the chain. Plain pointers: owners detach before they let go.
    Holdwell::ThreadMutex m_HandlerLock;
    vosk::HashListT<IHttpServerRequestHandler*> m_Handlers;

    // Each has a lock of its own.
    const std::shared_ptr<AddressTable> m_pAddresses;
    const std::shared_ptr<BodyBudget> m_pBudget;
    SetupFaults m_Faults;
    HeadReader m_HeadReader; // last: it calls into the members above until it stops
};

using CorePtr = Holdwell::CoPtr<ServerCore>;

// A thread of the pool, which serves the connections handed over one at a time, each
// with its requests; or, without a connection of its own, the refusal thread, which
// gives the busy answer to the queued connections one by one.
class ResponseThread : public Loomer::Thread
{
public:
    ResponseThread(CorePtr core, const HttpServerLimits& limits)
        : Thread(true), m_pCore(std::move(core)), m_Limits(limits), m_Reservation(m_pCore->GetBudget())
    {}

    bool IsRefusal() const { return m_bRefusal; }
    void MakeRefusal() { m_bRefusal = true; }
    // Before it runs: the thread counts in the pool's threads on their way to accept
    // until it comes to the pool; then, under the pool lock, EndStarting says so once.
    void MakeStarting() { m_bStarting = true; }
    bool EndStarting() { return std::exchange(m_bStarting, false); }

    // An idle thread of the pool also wakes to see the request.
    bool Terminate() override
    {
        const bool running = Thread::Terminate();
        m_pCore->WakePool();
        return running;
    }
    // Under the pool lock (a pool thread's connection) or the server lock (the refusal
    // thread's).
    void Shut()
    {
        if (m_pConnection)
            m_pConnection->Shut();
    }
    // Under the pool lock, by the pool: the connection the thread serves next, and the
    // one it has closed.
    void Take(Holdwell::CoPtr<ServerConnection> connection, const HttpServerLimits& limits)
    {
        m_pConnection = std::move(connection);
        m_Limits = limits;
    }
    Holdwell::CoPtr<ServerConnection> Give() { return std::move(m_pConnection); }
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
    void ServeConnection_();
    void ServeRefused_();
    void RequestLoop_();
    // Waits between requests of a repeated connection; false when the wait ended by a
    // termination request or the idle time-out.
    bool AwaitNextRequest_();
    // Reads the next request, its body bound and inflated within the server's limits;
    // false when none came or it was answered already (and the connection ends). The
    // busy path (`busy`) reads the head and at most a small body.
    bool ReadRequest_(bool busy = false);
    // The largest body the request read may have: the limits' and the chain's bound.
    std::int64_t BodyBound_();
    // The most the body of `length` bytes may take, in ms (0: no bound).
    int BodyTimeout_(std::int64_t length) const;
    enum InflateResultEnum
    {
        irDone,
        irUnsupported, // another encoding than deflate
        irNoRoom,      // the bodies of all connections leave no room for it
    };
    // Inflates a deflated body into at most `bound` bytes, each room reserved before
    // it is used.
    InflateResultEnum Inflate_(std::int64_t bound);
    // The previous request and the body bytes it holds go.
    void ForgetRequest_();
    // `closing`: the connection closes right after the answer (every answer but one to
    // a request of a repeated connection), whose end of stream then goes out with it.
    void Send_(HttpResponse& response, bool closing);
    void SendErrorAnswer_(int status, const char* explanation);
    void SendBusyAnswer_();
    void SendExceptionAnswer_(Faulter::ExceptionInfoPtr info);

    const CorePtr m_pCore;
    Holdwell::CoPtr<ServerConnection> m_pConnection;
    HttpRequest m_Request;
    HttpServerLimits m_Limits;
    BodyReservation m_Reservation; // what the body of m_Request holds of the server's budget
    // The chain that judges m_Request's body and then serves it; its storage is kept.
    std::vector<HandlerPtr> m_Chain;
    // The request reader's storage for the bytes it holds (at most its receive step),
    // kept from request to request.
    std::string m_ReadRoom;
    bool m_bRefusal = false;
    bool m_bStarting = false; // see MakeStarting
};

// ---- the shared core ------------------------------------------------------------------

namespace {

std::string MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    return std::string(info->GetMessage(), static_cast<std::size_t>(info->GetMessageLength()));
}

// The peer's IPv4 address in host byte order; 0 when unknown.
std::uint32_t PeerAddress(int handle)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET)
        return 0;
    return ntohl(peer.sin_addr.s_addr);
}

std::string AddressText(std::uint32_t address)
{
    in_addr in{};
    in.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace

bool ServerCore::OnAccept_(Holdwell::CoPtr<INetSocket> socket, ResponseThread* self,
                           INetServerSocket* listening)
{
    bool taken = false;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { taken = Accept_(std::move(socket), self, listening); }, info);
    if (info) {
        m_Faults.Failed();
        Report_("accept", "The HTTP server could not take a connection and closed it: " + MessageOf(info));
    }
    // A failure that every connection meets (no memory, no threads) would otherwise
    // keep this thread accepting and closing at full speed.
    const std::chrono::milliseconds pause = m_Faults.Pause();
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
    return taken;
}

bool ServerCore::Accept_(Holdwell::CoPtr<INetSocket> socket, ResponseThread* self,
                         INetServerSocket* listening)
{
    PendingHead head;
    head.limits = m_pAcceptLimits;
    const HttpServerLimits& limits = *head.limits;
    const auto* tcp = dynamic_cast<const TcpSocket*>(socket.Get());
    // A busy server answers soon or lets go: only the busy answer waits for the head.
    int headTimeout = limits.HeaderTimeout;
    if (!m_bAcceptRequests && limits.BusyTimeout > 0)
        headTimeout = headTimeout > 0 ? std::min(headTimeout, limits.BusyTimeout) : limits.BusyTimeout;
    if (headTimeout > 0)
        head.deadline = ServerConnection::Clock::now() + std::chrono::milliseconds(headTimeout);
    head.handle = tcp ? tcp->GetHandle() : -1;
    head.address = tcp && tcp->GetAcceptedPeer() != 0 ? tcp->GetAcceptedPeer() : PeerAddress(head.handle);
    head.socket = std::move(socket);
    // A client sends its head right after connecting: most heads are here already, and
    // go to a response thread from here, without a turn through the reader.
    HeadStateEnum state = head.handle >= 0 ? ReadPendingHead(head) : hsComplete;
    // A pool thread that accepts may come before the client's head, which the client
    // sends right after it connects: the thread waits a moment for its first bytes
    // rather than hand it to the reader, whose hand-over back to a thread costs more.
    // While other connections wait to be accepted, only when another thread waits in
    // accept to take them, and by few threads at once: clients that connect and stay
    // silent then cost no more than they did.
    if (self && listening && state == hsWaiting && head.received.empty()) {
        bool wait = !listening->IsConnectionPending();
        bool counted = false; // in m_nHeadMoments while it waits
        if (!wait && m_nAcceptors.load(std::memory_order_relaxed) > 0) {
            counted = true;
            wait = m_nHeadMoments.fetch_add(1, std::memory_order_relaxed) < kHeadMomentsWhilePending;
        }
        if (wait) {
            pollfd ready{head.handle, POLLIN, 0};
            if (::poll(&ready, 1, kHeadMomentMs) > 0)
                state = ReadPendingHead(head);
        }
        if (counted)
            m_nHeadMoments.fetch_sub(1, std::memory_order_relaxed);
    }
    if (state == hsGone)
        return false;
    AddressTable::RefusalEnum refusal = AddressTable::arNone;
    head.slot = m_pAddresses->Enter(head.address, state == hsWaiting, limits.MaxHeadsPerAddress,
                                    limits.MaxConnectionsPerAddress, refusal);
    // A refused connection closes with its last reference, when this call ends.
    if (refusal == AddressTable::arHeads) {
        Report_("address-heads", "The HTTP server closed a connection from " + AddressText(head.address) +
                                     " at once: the address has " +
                                     std::to_string(limits.MaxHeadsPerAddress) +
                                     " connections still sending their request heads");
        return false;
    }
    if (refusal == AddressTable::arConnections) {
        Report_("address-connections", "The HTTP server closed a connection from " +
                                           AddressText(head.address) + " at once: the address has " +
                                           std::to_string(limits.MaxConnectionsPerAddress) + " connections");
        return false;
    }
    if (state == hsComplete)
        return HeadComplete(std::move(head), self);
    // The bound is checked in the same step as the head joins: connections are set up
    // on several threads at once.
    const std::uint32_t address = head.address;
    if (!m_HeadReader.Add(std::move(head), limits.MaxHeads)) {
        Report_("heads", "The HTTP server closed a connection from " + AddressText(address) +
                             " at once: " + std::to_string(limits.MaxHeads) +
                             " connections are still sending their request heads");
        return false;
    }
    m_Faults.Succeeded();
    return false;
}

bool ServerCore::HeadComplete(PendingHead&& head, ResponseThread* self)
{
    PendingHead taken = std::move(head);
    taken.slot.HeadDone();
    bool served = false;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { served = Admit(taken, true, self); }, info);
    if (!info) {
        m_Faults.Succeeded();
        return served && self;
    }
    m_Faults.Failed();
    Report_("set-up", "The HTTP server could not set up a connection and closed it: " + MessageOf(info));
    return false;
}

bool ServerCore::Admit(PendingHead& head, bool refuse, ResponseThread* self)
{
    // The socket is switched to blocking mode by its thread (ServerConnection::Prepare),
    // so that this thread does no more than it must for each connection.
    const std::shared_ptr<const HttpServerLimits> limits = head.limits;
    const int cap = limits->MaxConnections;
    bool room = false;
    {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        if (m_bAcceptRequests && (cap <= 0 || m_nServed < cap)) {
            room = true;
            ++m_nServed; // the place is kept while the connection is made without the lock
            Busy_(1);
        }
    }
    if (!room) {
        if (refuse) {
            Lock lock(&m_Lock, kUnit, __LINE__);
            Refuse_(head);
        }
        return false;
    }
    Holdwell::CoPtr<ServerConnection> connection;
    try {
        connection = Holdwell::CoPtr<ServerConnection>(new Holdwell::UnknownImplT<ServerConnection>(
            std::move(head.socket), limits->HeaderTimeout, limits->IdleTimeout, limits->SendTimeout));
        connection->TakeHead(std::move(head.received), head.deadline, head.address, std::move(head.slot));
    } catch (...) {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        --m_nServed;
        Busy_(-1);
        throw;
    }
    if (self) {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        self->Take(std::move(connection), *limits);
        return true;
    }
    bool wake = false;
    bool grow = false;
    {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        m_Handed.push_back(Handed{connection, limits});
        // A thread comes for each: one waiting, or one closing its last connection.
        grow = m_Handed.size() > static_cast<std::size_t>(m_nIdle + m_nAnswered);
        wake = m_nIdle > 0;
    }
    // Woken outside the lock, the thread does not wait for it again at once.
    if (wake)
        m_ConnectionCame.notify_one();
    if (!grow)
        return true;
    try {
        AddPoolThread_();
    } catch (...) {
        // No thread came: the connection goes, unless a thread of the pool took it.
        Holdwell::CoPtr<ServerConnection> dropped;
        {
            const std::lock_guard<std::mutex> pool(m_PoolLock);
            for (auto it = m_Handed.begin(); it != m_Handed.end(); ++it) {
                if (it->connection == connection) {
                    dropped = std::move(it->connection);
                    m_Handed.erase(it);
                    --m_nServed;
                    Busy_(-1);
                    break;
                }
            }
        }
        if (dropped)
            throw;
    }
    return true;
}

void ServerCore::AddPoolThread_(bool acceptor)
{
    const ResponseThreadPtr thread(
        new Holdwell::UnknownImplT<ResponseThread>(CorePtr(this, true), HttpServerLimits()));
    Lock lock(&m_Lock, kUnit, __LINE__);
    Enter_(thread);
    if (acceptor) {
        thread->MakeStarting();
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        ++m_nStarting;
    }
    try {
        thread->Resume();
    } catch (...) {
        if (acceptor) {
            const std::lock_guard<std::mutex> pool(m_PoolLock);
            --m_nStarting;
        }
        Leave(*thread);
        throw;
    }
}

bool ServerCore::AwaitRoom(std::chrono::steady_clock::time_point deadline, const ResponseThread& self)
{
    for (;;) {
        {
            Lock lock(&m_Lock, kUnit, __LINE__);
            const int cap = m_Limits.MaxConnections;
            if (!m_bAcceptRequests || !m_bListening)
                return false;
            const std::lock_guard<std::mutex> pool(m_PoolLock);
            if (cap <= 0 || m_nServed < cap)
                return true;
        }
        if (self.TerminateRequested() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ServerCore::Report_(const std::string& kind, const std::string& text)
{
    const std::string line = m_Faults.Report(kind, text);
    if (line.empty())
        return;
    const Str message(line.c_str(), static_cast<int>(line.size()));
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (m_pEventOwner)
        vosk::ForEachListener<IHttpServerFaultEvents>(
            m_pEventOwner,
            [&message](IHttpServerFaultEvents& listener) { listener.OnConnectionFault(message); });
}

void ServerCore::Refuse_(PendingHead& head)
{
    // The refusal waits for the client's request; it runs on the refusal thread so that
    // a silent client never holds up the thread that hands connections over. A full
    // queue closes the connection at once (its last reference goes with `head`).
    if (static_cast<int>(m_Refused.size()) >= m_Limits.MaxBusyQueue)
        return;
    // Only a server that takes no requests at all answers with its refusal; a full
    // one is busy.
    if (!m_bAcceptRequests)
        m_Refused.push_back(Refused{std::move(head), m_nRefusalCode, m_sRefusalMessage});
    else
        m_Refused.push_back(Refused{std::move(head), 0, Str(), true, std::chrono::steady_clock::now()});
    if (m_pRefusalThread)
        return;
    ResponseThreadPtr thread;
    try {
        thread = ResponseThreadPtr(new Holdwell::UnknownImplT<ResponseThread>(CorePtr(this, true), m_Limits));
        thread->MakeRefusal();
        Enter_(thread);
        m_pRefusalThread = thread.Get();
        {
            const std::lock_guard<std::mutex> pool(m_PoolLock);
            Busy_(1);
        }
        thread->Resume();
    } catch (...) {
        if (thread)
            Leave(*thread);
        m_Refused.pop_back();
        throw;
    }
}

void ServerCore::Enter_(const ResponseThreadPtr& thread)
{
    m_Threads.Set(thread->GetID(), thread);
}

void ServerCore::Busy_(int change)
{
    const bool was = m_nBusy > 0;
    m_nBusy += change;
    if (m_nBusy == 0)
        m_Idle.Set();
    else if (!was)
        m_Idle.Reset();
}

bool ServerCore::NextConnection(ResponseThread& thread, bool served)
{
    std::unique_lock<std::mutex> pool(m_PoolLock);
    if (thread.EndStarting())
        --m_nStarting;
    if (served) {
        // The connection counts as busy until its object is gone, outside the lock:
        // whoever waits for the idle server finds every connection ended.
        Holdwell::CoPtr<ServerConnection> closed = thread.Give();
        pool.unlock();
        closed = nullptr;
        pool.lock();
        --m_nAnswered;
        Busy_(-1);
    }
    // Set at the first wait: a thread that goes to accept at once reads no clock.
    std::chrono::steady_clock::time_point deadline{};
    const std::uint64_t closings = m_nPoolClosings;
    for (;;) {
        if (thread.TerminateRequested())
            return false;
        // A connection handed over is served even when the server has stopped taking
        // new ones since: it was taken before.
        if (!m_Handed.empty()) {
            Handed next = std::move(m_Handed.front());
            m_Handed.pop_front();
            thread.Take(std::move(next.connection), *next.limits);
            return true;
        }
        // While the server listens its connections are taken, also when it takes no
        // requests (they get the refusal).
        if (m_pListenSocket && m_nAcceptors < AcceptPlaces_()) {
            if (AcceptInPool_(thread, pool))
                return true;
            continue;
        }
        if (!m_bPoolOpen || m_nPoolClosings != closings)
            return false;
        if (deadline == std::chrono::steady_clock::time_point{})
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPoolIdleMs);
        ++m_nIdle;
        const std::cv_status status = m_ConnectionCame.wait_until(pool, deadline);
        --m_nIdle;
        if (status == std::cv_status::timeout && m_Handed.empty())
            return false;
    }
}

bool ServerCore::AcceptInPool_(ResponseThread& thread, std::unique_lock<std::mutex>& pool)
{
    const Holdwell::CoPtr<INetServerSocket> listening = m_pListenSocket;
    ++m_nAcceptors;
    // A thread that waits in accept is woken by the system for its connection, which
    // costs the server no more than the sleep; a look for the next connection costs
    // system calls for each. So only a server with hardly another connection in service
    // looks a moment before it sleeps (one thread at a time): its one client's next
    // connection then comes without the wait for a wake-up. With more clients the
    // look found connections, but cost more than the wake-ups it saved.
    const bool idle = m_nServed <= kPoolLookServed && !m_bLooking;
    const bool look = idle && (m_nLookMisses < kPoolLookMisses || m_nLookMisses % 16 == 0);
    if (look)
        m_bLooking = true;
    else if (idle)
        ++m_nLookMisses; // a look left out counts as one that found nothing
    pool.unlock();
    if (look) {
        const auto until = std::chrono::steady_clock::now() + kPoolLook;
        bool came = false;
        while (!(came = listening->IsConnectionPending()) && !thread.TerminateRequested() &&
               std::chrono::steady_clock::now() < until) {
            // A thread of another that waits for this processor goes first: on a
            // machine with more threads to run than processors, the look must not hold
            // up the connection it looks for.
            std::this_thread::yield();
        }
        pool.lock();
        m_bLooking = false;
        m_nLookMisses = came ? 0 : m_nLookMisses + 1;
        if (thread.TerminateRequested()) {
            --m_nAcceptors;
            return false;
        }
        pool.unlock();
    }
    Holdwell::CoPtr<INetSocket> accepted;
    Faulter::ExceptionInfoPtr failed;
    Faulter::SafeExecuteCall([&] { accepted = listening->Accept(); }, failed);
    pool.lock();
    --m_nAcceptors;
    if (!accepted) {
        // Closed, or failed as a listener: it takes no more connections.
        if (m_pListenSocket == listening)
            m_pListenSocket = nullptr;
        if (failed) {
            pool.unlock();
            Report_("accept", "The HTTP server's listening socket failed: " + MessageOf(failed));
            pool.lock();
        }
        return false;
    }
    // In the same step as the count: no second turn through the lock a connection.
    const AcceptorStepEnum step = AcceptorStep_();
    pool.unlock();
    TakeAcceptorStep_(step);
    // A thread asked to end still sets the connection up, for another thread to serve.
    const bool taken =
        OnAccept_(std::move(accepted), thread.TerminateRequested() ? nullptr : &thread, listening.Get());
    // The thread serves what it took without another turn through the lock.
    if (!taken)
        pool.lock();
    return taken;
}

void ServerCore::EnsureAcceptor()
{
    AcceptorStepEnum step = asNone;
    {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        step = AcceptorStep_();
    }
    TakeAcceptorStep_(step);
}

ServerCore::AcceptorStepEnum ServerCore::AcceptorStep_() const
{
    // A thread on its way counts: a thread takes some time to start, and the
    // connections meanwhile would each make one more.
    if (!m_pListenSocket || m_nAcceptors > 0 || m_nStarting > 0)
        return asNone;
    return m_nIdle > 0 ? asWake : asStart;
}

void ServerCore::TakeAcceptorStep_(AcceptorStepEnum step)
{
    if (step == asNone)
        return;
    if (step == asWake) {
        m_ConnectionCame.notify_one();
        return;
    }
    Faulter::ExceptionInfoPtr failed;
    Faulter::SafeExecuteCall([this] { AddPoolThread_(true); }, failed);
    // Without a new thread, the next thread done with its connection accepts.
    if (failed)
        Report_("accept", "The HTTP server could not start a thread to accept: " + MessageOf(failed));
}

void ServerCore::Answered(ResponseThread&)
{
    const std::lock_guard<std::mutex> pool(m_PoolLock);
    --m_nServed;
    ++m_nAnswered;
}

void ServerCore::SetListening(bool listening, Holdwell::CoPtr<INetServerSocket> socket)
{
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_bListening = listening;
        {
            const std::lock_guard<std::mutex> pool(m_PoolLock);
            m_pListenSocket = listening ? std::move(socket) : Holdwell::CoPtr<INetServerSocket>();
        }
        PoolOpenChanged_();
    }
    if (listening)
        EnsureAcceptor();
}

void ServerCore::PoolOpenChanged_()
{
    const bool open = m_bListening && m_bAcceptRequests && m_pEventOwner;
    {
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        if (m_bPoolOpen == open)
            return;
        m_bPoolOpen = open;
        if (!open)
            ++m_nPoolClosings;
    }
    if (!open)
        m_ConnectionCame.notify_all();
}

void ServerCore::Leave(const ResponseThread& thread)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (!m_Threads.Remove(thread.GetID()))
        return;
    if (&thread == m_pRefusalThread) {
        m_pRefusalThread = nullptr;
        const std::lock_guard<std::mutex> pool(m_PoolLock);
        Busy_(-1);
    }
}

bool ServerCore::NextRefused(ResponseThread& self, Refused& refused)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    self.SetConnection(nullptr);
    if (m_Refused.empty() || self.TerminateRequested()) {
        m_Refused.clear(); // asked to end: the waiting connections close unanswered
        Leave(self);
        return false;
    }
    refused = std::move(m_Refused.front());
    m_Refused.pop_front();
    return true;
}

void ServerCore::AnswerRefused(ResponseThread& self, Refused& refused)
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (refused.full && !m_bAcceptRequests) {
        refused.code = m_nRefusalCode;
        refused.message = m_sRefusalMessage;
    }
    PendingHead& head = refused.head;
    const int busy = m_Limits.BusyTimeout;
    const Holdwell::CoPtr<ServerConnection> connection(
        new Holdwell::UnknownImplT<ServerConnection>(std::move(head.socket), busy, busy, busy));
    connection->TakeHead(std::move(head.received), head.deadline, head.address, std::move(head.slot));
    self.SetConnection(connection);
}

void ServerCore::Deliver(const std::function<void(IHttpServerEvents&)>& call)
{
    if (!m_bRequestListeners.load(std::memory_order_acquire))
        return;
    Lock lock(&m_Lock, kUnit, __LINE__);
    if (m_pEventOwner)
        vosk::ForEachListener<IHttpServerEvents>(m_pEventOwner, call);
}

void ServerCore::ListenersChanged()
{
    Lock lock(&m_Lock, kUnit, __LINE__);
    bool any = false;
    if (m_pEventOwner)
        vosk::ForEachListener<IHttpServerEvents>(m_pEventOwner, [&any](IHttpServerEvents&) { any = true; });
    m_bRequestListeners.store(any, std::memory_order_release);
}

void ServerCore::TakeChain(std::vector<HandlerPtr>& chain)
{
    chain.clear();
    Lock lock(&m_HandlerLock, kUnit, __LINE__);
    for (auto it = m_Handlers.GetFirst(); !it.AtEnd(); it.Next())
        chain.emplace_back(it.At(), true);
}

HttpHandlerResultEnum ServerCore::Dispatch(const std::vector<HandlerPtr>& chain, HttpRequest& request,
                                           HttpResponse& response)
{
    for (const HandlerPtr& handler : chain) {
        const HttpHandlerResultEnum result = handler->HandleRequest(request, response);
        if (result != httpNotHandled)
            return result;
    }
    return httpNotHandled;
}

std::int64_t ServerCore::JudgeBody(const std::vector<HandlerPtr>& chain, const HttpRequest& head)
{
    std::int64_t bound = -1;
    for (const HandlerPtr& handler : chain) {
        void* answer = nullptr;
        if (FAILED(handler->QueryInterface(uuidT<IHttpServerBodyBound>::uuid(), &answer)) || !answer)
            continue;
        const Holdwell::CoPtr<IHttpServerBodyBound> judge(static_cast<IHttpServerBodyBound*>(answer));
        const std::int64_t own = judge->GetMaxBodySize(head);
        if (own >= 0 && (bound < 0 || own < bound))
            bound = own;
    }
    return bound;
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
    // Before the lock: a hand-over in progress takes it.
    m_HeadReader.Stop();
    {
        Lock lock(&m_Lock, kUnit, __LINE__);
        m_pEventOwner = nullptr;
        m_bRequestListeners = false;
        m_bListening = false;
        PoolOpenChanged_();
        Lock handlerLock(&m_HandlerLock, kUnit, __LINE__);
        m_Handlers.RemoveAll();
    }
    ShutAll();
}

std::deque<ServerCore::Handed> ServerCore::DropHanded_()
{
    std::deque<Handed> dropped;
    dropped.swap(m_Handed);
    m_nServed -= static_cast<int>(dropped.size());
    Busy_(-static_cast<int>(dropped.size()));
    return dropped;
}

void ServerCore::TerminateAll()
{
    // A connection handed over and not yet taken by a thread ends unanswered, as one
    // whose thread was asked to end before it began.
    std::deque<Handed> dropped; // closed after the locks
    Lock lock(&m_Lock, kUnit, __LINE__);
    for (vosk::HashMapIteratorT<std::uint32_t, ResponseThreadPtr> it(&m_Threads); !it.AtEnd(); it.Next())
        it.cref_At().second->Terminate();
    const std::lock_guard<std::mutex> pool(m_PoolLock);
    dropped = DropHanded_();
}

void ServerCore::ShutAll()
{
    std::deque<Handed> dropped; // closed after the locks
    Lock lock(&m_Lock, kUnit, __LINE__);
    m_Refused.clear();
    const std::lock_guard<std::mutex> pool(m_PoolLock);
    for (vosk::HashMapIteratorT<std::uint32_t, ResponseThreadPtr> it(&m_Threads); !it.AtEnd(); it.Next())
        it.cref_At().second->Shut();
    dropped = DropHanded_();
}

// ---- response threads -----------------------------------------------------------------

void ResponseThread::Execute()
{
    if (m_bRefusal) {
        ServeRefused_();
        return;
    }
    // The thread leaves the table however its run ends.
    struct LeaveTable
    {
        ResponseThread& thread;
        ~LeaveTable() { thread.m_pCore->Leave(thread); }
    } leave{*this};
    for (bool served = false; m_pCore->NextConnection(*this, served); served = true) {
        // A failure to send the exception answer ends that connection, not the thread.
        Faulter::ExceptionInfoPtr failed;
        Faulter::SafeExecuteCall([this] { ServeConnection_(); }, failed);
        ForgetRequest_(); // the next connection starts afresh
        // The place is free before the connection closes, so that the client's next
        // connection, made once it sees the close, finds room and this thread coming.
        m_pCore->Answered(*this);
        try {
            m_pConnection->Close();
        } catch (...) {
            // A failed close has released the descriptor.
        }
    }
    // A thread asked to end may have been the one that accepted.
    m_pCore->EnsureAcceptor();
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
        ServerCore::Refused refused;
        if (!m_pCore->NextRefused(*this, refused))
            return;
        // A place that comes free serves the connection after all; a new connection
        // may take it first, and the wait goes on.
        bool taken = false;
        while (!taken && refused.full && m_pCore->AwaitRoom(refused.at + kFullGrace, *this)) {
            Faulter::ExceptionInfoPtr failed;
            Faulter::SafeExecuteCall([&] { taken = m_pCore->Admit(refused.head, false); }, failed);
            taken = taken || failed; // a failed set-up has closed it
        }
        if (taken)
            continue;
        m_pCore->AnswerRefused(*this, refused);
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall(
            [this, &refused] {
                m_pConnection->Prepare();
                if (!ReadRequest_(true))
                    return;
                HttpResponse response;
                if (refused.code != 0)
                    FillHttpResponseException(response, refused.code, refused.message);
                else
                    FillHttpResponseBusy(response);
                Send_(response, true);
            },
            info);
        m_pConnection->Close();
        ForgetRequest_();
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
        const HttpHandlerResultEnum result = ServerCore::Dispatch(m_Chain, m_Request, response);
        m_Chain.clear(); // no handler is held while the connection waits
        if (result == httpNotHandled)
            Faulter::ThrowException("Request not handled");
        Send_(response, result != httpHandledRepeat);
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

bool ResponseThread::ReadRequest_(bool busy)
{
    ForgetRequest_();
    m_pConnection->BeginRequest();
    const HttpMessageLimits messageLimits;
    HttpRequestReader reader(Holdwell::CoPtr<INetSocket>(m_pConnection), messageLimits, &m_ReadRoom);
    if (!reader.ReadHead(m_Request))
        return false;
    m_Request.SetPeerAddress(m_pConnection->GetPeerAddress());
    if (busy) {
        // The answer is the same whatever the body holds: a small one is taken so that
        // the close follows the client's last byte, a larger one is left.
        const std::int64_t length = reader.BodyLength(m_Request, std::numeric_limits<std::int64_t>::max());
        if (length > kRefusedBodyBytes || !reader.FramingFault().empty())
            m_pConnection->LeaveBodyUnread();
        else
            reader.ReadBody(m_Request, length, m_Limits.BusyTimeout);
        return true;
    }
    // Everything below judges the head alone: nothing of the body is read before it
    // is known to be delimited, within its bound and within the server's room.
    if (!reader.FramingFault().empty()) {
        m_pConnection->LeaveBodyUnread();
        SendErrorAnswer_(400, "Bad Request");
        return false;
    }
    const std::int64_t bound = BodyBound_();
    std::int64_t length = 0;
    try {
        length = reader.BodyLength(m_Request, bound);
    } catch (...) {
        m_pConnection->LeaveBodyUnread();
        throw;
    }
    if (!m_Reservation.Hold(length, m_Limits.MaxBodyBytesInAll, m_Limits.BodyWait)) {
        m_pConnection->LeaveBodyUnread();
        SendBusyAnswer_();
        return false;
    }
    reader.ReadBody(m_Request, length, BodyTimeout_(length));
    switch (Inflate_(bound)) {
    case irDone:
        break;
    case irUnsupported:
        SendErrorAnswer_(415, "Unsupported Media Type");
        return false;
    case irNoRoom:
        SendBusyAnswer_();
        return false;
    }
    m_pCore->Deliver([this](IHttpServerEvents& listener) { listener.OnRequestRead(m_Request); });
    return true;
}

std::int64_t ResponseThread::BodyBound_()
{
    std::int64_t bound = m_Limits.MaxBodySize;
    if (m_Limits.MaxBodyBytesInAll > 0)
        bound = std::min(bound, m_Limits.MaxBodyBytesInAll);
    m_pCore->TakeChain(m_Chain);
    const std::int64_t chains = ServerCore::JudgeBody(m_Chain, m_Request);
    return chains >= 0 ? std::min(bound, chains) : bound;
}

int ResponseThread::BodyTimeout_(std::int64_t length) const
{
    if (m_Limits.MinBodyRate <= 0)
        return 0;
    // A client gets the idle time for its first bytes, however short its body.
    const std::int64_t grace = m_Limits.IdleTimeout > 0 ? m_Limits.IdleTimeout : 30000;
    const std::int64_t timeout = grace + length * 1000 / m_Limits.MinBodyRate;
    return static_cast<int>(std::min<std::int64_t>(timeout, std::numeric_limits<int>::max()));
}

ResponseThread::InflateResultEnum ResponseThread::Inflate_(std::int64_t bound)
{
    Str encoding;
    if (!m_Request.FindHeader("Content-Encoding", encoding))
        return irDone;
    if (encoding.CompareIC("deflate") != 0)
        return irUnsupported;
    const std::int64_t compressed = m_Request.GetBody().Length();
    // While it inflates the deflated bytes are held too.
    const std::int64_t cap = m_Limits.MaxBodyBytesInAll;
    const std::int64_t most = cap > 0 ? std::min(bound, cap - compressed) : bound;
    std::int64_t room = std::min(most, std::max(kFirstInflateRoom, compressed * kInflateRatio));
    for (;;) {
        if (!m_Reservation.Hold(compressed + room, cap, m_Limits.BodyWait))
            return irNoRoom;
        try {
            m_Request.DecompressBody(room, true);
        } catch (...) {
            // Too large for the room (or broken, which the larger room finds again).
            if (room >= most)
                throw;
            room = std::min(most, room * 4);
            continue;
        }
        // The deflated bytes are gone; the inflated ones live in the room.
        m_Reservation.Hold(room, 0, 0);
        return irDone;
    }
}

void ResponseThread::ForgetRequest_()
{
    m_Request = HttpRequest();
    m_Reservation.Release();
    m_Chain.clear();
}

void ResponseThread::SendErrorAnswer_(int status, const char* explanation)
{
    HttpResponse error;
    error.SetStatusCode(status);
    error.SetStatusExplanation(explanation);
    error.SetHeader("X-Content-Kind", "Http-Error-Response");
    error.SetBody(Str());
    Send_(error, true);
}

void ResponseThread::SendBusyAnswer_()
{
    HttpResponse response;
    FillHttpResponseBusy(response);
    Send_(response, true);
}

void ResponseThread::Send_(HttpResponse& response, bool closing)
{
    // Made once a thread, with their hashes: no string is made for each answer, and
    // none is shared between threads, whose counts of it would bounce between them.
    thread_local const Str kKind("X-Content-Kind");
    thread_local const Str kResponse("Response");
    thread_local const Str kType("Content-Type");
    thread_local const Str kXml("text/xml; charset=\"utf-8\"");
    thread_local const Str kAccept("Accept-Encoding");
    thread_local const Str kXAccept("X-Accept-Encoding");
    thread_local const Str kEncodings("identity;deflate");
    if (!response.ContainsHeader(kKind))
        response.SetHeader(kKind, kResponse);
    if (!response.ContainsHeader(kType))
        response.SetHeader(kType, kXml);
    response.SetHeader(kAccept, kEncodings);
    response.SetHeader(kXAccept, kEncodings);
    m_pCore->Deliver([&response](IHttpServerEvents& listener) { listener.OnResponseWrite(response); });
    Str accepted;
    m_Request.FindHeader(kXAccept, accepted);
    if (!accepted.IsEmpty() && Textura::ContainsIC(accepted.c_str(), accepted.Length(), "deflate", 7) &&
        (m_Limits.DeflateForLoopbackPeers || !m_pConnection->IsLoopbackPeer()))
        response.CompressBody();
    if (!closing) {
        WriteHttpResponseToSocket(response, Holdwell::CoPtr<INetSocket>(m_pConnection));
        return;
    }
    WriteHttpResponseBeforeClose(response, *m_pConnection);
    m_pConnection->EndSending();
}

void ResponseThread::SendExceptionAnswer_(Faulter::ExceptionInfoPtr info)
{
    int code = 0;
    if (const auto* coded = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get()))
        code = coded->GetErrorCode();
    HttpResponse response;
    FillHttpResponseException(response, code, Str(info->GetMessage(), info->GetMessageLength()));
    Send_(response, true);
}

// ---- the server -----------------------------------------------------------------------

// Listeners register at the server's own IEventSource, which passes them to the event
// source and tells the core, so that a server without listeners of requests delivers
// their events without a lock.
class HttpServer : public Holdwell::UnknownImplBase,
                   public IHttpServer,
                   public INetServerEvents,
                   public vosk::IEventSource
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
        m_pCore->PrepareAccepting();
        const Holdwell::CoPtr<INetServer> listener = CreateNetServer(port, bindAddress);
        // The threads of the pool accept on the socket themselves.
        Holdwell::CoPtr<INetServerSocket> socket = listener->StartListening(m_pCore->GetLimits().SendTimeout);
        Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
        m_pListener = listener;
        m_pCore->SetAcceptRequests(true);
        m_pCore->SetListening(true, std::move(socket));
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

    void RegisterListener(IUnknown* listener) override
    {
        Source_()->RegisterListener(listener);
        m_pCore->ListenersChanged();
    }
    void UnregisterListener(IUnknown* listener) override
    {
        Source_()->UnregisterListener(listener);
        m_pCore->ListenersChanged();
    }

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
            Holdwell::AnswerInterface<INetServerEvents>(iid, this, object) ||
            Holdwell::AnswerInterface<vosk::IEventSource>(iid, this, object))
            return S_OK;
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    Holdwell::CoPtr<INetServer> Listener_()
    {
        Lock lock(m_pCore->GetLock(), kUnit, __LINE__);
        return m_pListener;
    }
    // The event source's own IEventSource (it counts this server).
    Holdwell::CoPtr<vosk::IEventSource> Source_()
    {
        void* source = nullptr;
        if (FAILED(m_pEvents->QueryInterface(uuidT<vosk::IEventSource>::uuid(), &source)) || !source)
            Faulter::ThrowAssertException("the event source answers IEventSource", kUnit, __LINE__);
        return Holdwell::CoPtr<vosk::IEventSource>(static_cast<vosk::IEventSource*>(source));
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
