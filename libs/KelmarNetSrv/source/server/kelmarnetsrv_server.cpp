#include "documents/kelmarnetsrv_documentrequests.h"
#include "downloads/kelmarnetsrv_downloads.h"
#include "history/kelmarnetsrv_historyrequests.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"
#include "indexservice/kelmarnetsrv_indexrequests.h"
#include "keys/kelmarnetsrv_keyrequests.h"
#include "requests/kelmarnetsrv_requestrows.h"
#include "requests/kelmarnetsrv_resources.h"
#include "tasks/kelmarnetsrv_response_taskstatus.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_response_savedocument.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverconnectionservice.h>
#include <kelmarnetsrv_serversecurityservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmarstorage_singularstorage.h>

#include <kelmardoc_connectiondefs.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarUser_Functions.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Tablora_Command.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_Compare.h>
#include <Textura_Resources.h>
#include <Vexbind_CoInit.h>
#include <vosk_EventSource.h>
#include <wirely_dynamicrequestredirector.h>

#include <platform/chartype.h>
#include <platform/registry.h>
#include <platform/resources.h>
#include <platform/syserror.h>
#include <platform/thread.h>

#include <sys/statvfs.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_server";
// The wire code of ERROR_SERVER_IS_SHUTTING_DOWN.
constexpr int kShuttingDownCode = 21;
constexpr const char16_t* kStoragePath = u"KelmarServer";

// The COM scope of the thread that loads the library, for as long as it is loaded.
const Vexbind::CoInit kLoadScope;

Chronel::TimeSpan RoutineCheckInterval()
{
    Chronel::TimeSpan interval;
    interval.SetAsSeconds(10);
    return interval;
}

// A transaction open longer than its limit is rolled back within a quarter of the
// limit after it (at most a second).
Chronel::TimeSpan TransactionCheckInterval(int timeoutMs)
{
    Chronel::TimeSpan interval;
    interval.SetAsMilliSeconds(std::clamp(timeoutMs / 4, 10, 1000));
    return interval;
}

// Set on the thread of one of the server's timers while its handler runs: a stop
// asked for there does not wait for a running stop, which waits for the tick; and
// the thread counts as one of the server's own, so that the handler's work (the
// routine check reads the index definitions, the stop writes the store) runs with
// the server's logon, as its other own work does.
thread_local bool t_InServerTimer = false;

// The network address of the request the calling thread serves (a request thread or a
// dynamic request's work thread, which the request events bind alike); empty elsewhere.
thread_local Textura::StringT<char16_t> t_ClientAddress;

// The client token the calling thread serves for one server, bound by the request
// events around each request: every request looks it up several times, and a look in
// a table of all threads took a lock that every request thread shared. A thread bound
// for a second server meanwhile keeps that binding in the server's table. The server
// is named by a number of its own, never given again, so that a binding left behind by
// a server that is gone cannot pass for one of a new server at the same address.
struct BoundClient
{
    std::uint64_t server = 0;
    NetClientTokenPtr token;
};

thread_local BoundClient t_BoundClient;

std::atomic<std::uint64_t> g_NextBindingID{1};

struct ServerTimerScope
{
    ServerTimerScope() { t_InServerTimer = true; }
    ~ServerTimerScope() { t_InServerTimer = false; }
    ServerTimerScope(const ServerTimerScope&) = delete;
    ServerTimerScope& operator=(const ServerTimerScope&) = delete;
};

Textura::StringT<char16_t> Decimal(unsigned long value)
{
    Textura::StringT<char16_t> text;
    text.FromInt(value);
    return text;
}

// The bytes the calling user may still write on the folder's file system.
std::uint64_t FreeBytesFor(const Textura::StringT<char16_t>& folder)
{
    struct statvfs info
    {};
    const std::string path = Pathwise::NativePath(folder);
    if (::statvfs(path.c_str(), &info) != 0)
        Faulter::ThrowSysError(platform::WinErrorFromErrno(errno, path.c_str()));
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// Each timer ticks on a thread of its own with an apartment-threaded COM scope.
Holdwell::CoPtr<Loomer::IThreadTimer> CreateTimer()
{
    const Holdwell::CoPtr<Loomer::IThreadTimer> timer = Loomer::CreateThreadTimer();
    timer->SetCoInitType(Loomer::citApartmentThreaded);
    return timer;
}

bool EqualsIgnoringCase(const Textura::StringT<char>& text, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (static_cast<std::size_t>(text.Length()) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(text.c_str()[i]);
        const auto b = static_cast<unsigned char>(name[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

// The server's events part, found through the server's interface query (an
// invalid cast when the server has none).
Holdwell::CoPtr<Wirely::IHttpServerRequestHandlerEvents> EventsOf(Server* server)
{
    void* events = nullptr;
    if (FAILED(server->QueryInterface(uuidT<Wirely::IHttpServerRequestHandlerEvents>::uuid(), &events)))
        Faulter::ThrowException("Invalid cast: the server has no request handler events");
    return Holdwell::CoPtr<Wirely::IHttpServerRequestHandlerEvents>(
        static_cast<Wirely::IHttpServerRequestHandlerEvents*>(events));
}

// The URI read as the session's request service reads it (UTF-8, ordinal, ignoring
// case).
bool IsSqlUri(const Textura::StringT<char>& uriText)
{
    Textura::StringT<char16_t> uri;
    uri.CopyCP(65001, uriText.c_str(), uriText.Length());
    return uri.Length() == 3 && platform::CompareStringOrdinal(uri.c_str(), 3, u"SQL", 3, true) == 2;
}

constexpr const char* kContentKind = "X-Content-Kind";
constexpr const char* kProtocolVersion = "X-Kelmar-Protocol-Version";
constexpr const char* kSessionID = "X-Kelmar-Session-ID";
constexpr const char* kClientVersion = "X-ClientVersion";
constexpr const char* kServerVersion = "X-ServerVersion";

// Registered at the redirector in the server's place: the redirector holds its
// listeners, and the server holds the redirector. While the server lives each event
// goes to the server's events part.
// Set on a redirector's work thread while it runs a client's dynamic request.
thread_local bool t_ClientRequest = false;

class RedirectorListener : public Holdwell::UnknownImplBase, public Wirely::IHttpServerRequestHandlerEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit RedirectorListener(Server* server) : m_pServer(server) {}
    void Detach() { m_pServer = nullptr; }

    // A refused request (the events raise) runs nothing and has no after-event.
    void BeforeHandleRequest(Wirely::HttpRequest& request, Wirely::HttpResponse& response) override
    {
        if (Server* const server = m_pServer)
            EventsOf(server)->BeforeHandleRequest(request, response);
        t_ClientRequest = true;
    }
    void AfterHandleRequest(Wirely::HttpRequest& request, Wirely::HttpResponse& response) override
    {
        t_ClientRequest = false;
        if (Server* const server = m_pServer)
            EventsOf(server)->AfterHandleRequest(request, response);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandlerEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<Server*> m_pServer;
};

} // namespace

namespace ServerImpl {

// The text stream an answer is written into: each response thread keeps one and
// writes answer after answer into it, so that its storage, grown by one large answer,
// takes the next ones in place instead of growing again through fresh memory. The
// body shares the storage until the answer is sent, which is over before the
// thread's next request; an answer written while the thread's stream is in use gets
// a stream of its own, and a storage grown beyond kKeptBytes goes with its answer.
class AnswerStream
{
public:
    using Stream = Streams::DynamicMemTextWriteStreamT<char>;

    AnswerStream() : m_Kept(Kept_())
    {
        if (m_Kept.busy) {
            m_pStream = Stream::Create();
            return;
        }
        m_Kept.busy = true;
        m_pStream = m_Kept.stream;
        // Every answer starts as a new stream would.
        m_pStream->Clear();
        static_cast<Streams::TextWriteStreamStateT<char>&>(*m_pStream->GetCore()) =
            Streams::TextWriteStreamStateT<char>();
    }
    ~AnswerStream()
    {
        if (m_pStream != m_Kept.stream)
            return;
        if (m_pStream->GetBuffer().CharsAllocated() > kKeptBytes) {
            Textura::StringT<char> none;
            m_pStream->SwapBuffer(none);
        }
        m_Kept.busy = false;
    }
    AnswerStream(const AnswerStream&) = delete;
    AnswerStream& operator=(const AnswerStream&) = delete;

    const Holdwell::CoPtr<Stream>& Get() const { return m_pStream; }

private:
    static constexpr int kKeptBytes = 16 << 20;
    struct Kept
    {
        Holdwell::CoPtr<Stream> stream = Stream::Create();
        bool busy = false;
    };
    static Kept& Kept_()
    {
        thread_local Kept kept;
        return kept;
    }

    Kept& m_Kept;
    Holdwell::CoPtr<Stream> m_pStream;
};

// The body of a request without the session of a logged-on client: the logon and the
// few requests before it carry a few hundred bytes; anything larger is refused before
// a byte of it is read, so that nobody who has not logged on makes the server hold
// large bodies.
constexpr std::int64_t kMaxBodyWithoutSession = 64 * 1024;

// The one handler of framework requests at the HTTP server: a request whose
// "X-Content-Kind" is "Kelmar-Request" (any letter case) is read, run and answered
// here, every failure as the HTTP server's exception answer with the failure's code
// (4 without one); other requests are left to the chain. It bounds the body of every
// request (of any kind) without a session, and writes the HTTP server's reports of
// connections it closed at once to the server log.
class HttpServerRequestHandler : public Holdwell::UnknownImplBase,
                                 public Wirely::IHttpServerRequestHandler,
                                 public Wirely::IHttpServerBodyBound,
                                 public Wirely::IHttpServerFaultEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit HttpServerRequestHandler(Server* server) : m_pServer(server) {}

    std::int64_t GetMaxBodySize(const Wirely::HttpRequest& head) override
    {
        const Textura::StringT<char> sessionID = head.GetHeader(kSessionID);
        if (!sessionID.IsEmpty() && m_pServer->HasClientOfSession_(sessionID))
            return -1;
        return kMaxBodyWithoutSession;
    }

    void OnConnectionFault(const Textura::StringT<char>& text) override { m_pServer->WriteToServerLog(text); }

    Wirely::HttpHandlerResultEnum HandleRequest(Wirely::HttpRequest& request,
                                                Wirely::HttpResponse& response) override
    {
        if (!EqualsIgnoringCase(request.GetHeader(kContentKind), "Kelmar-Request"))
            return Wirely::httpNotHandled;
        EventsOf(m_pServer);
        // The after-event runs however the request ends, the before-event's failure
        // included (which goes on to the HTTP server).
        struct After
        {
            Server* server;
            Wirely::HttpRequest& request;
            Wirely::HttpResponse& response;
            ~After()
            {
                Faulter::ExceptionInfoPtr dropped;
                Faulter::SafeExecuteCall([this] { EventsOf(server)->AfterHandleRequest(request, response); },
                                         dropped);
            }
        } after{m_pServer, request, response};
        EventsOf(m_pServer)->BeforeHandleRequest(request, response);
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall([&] { HandleRequest_(request, response); }, info);
        if (info) {
            const Textura::StringT<char> message = Textura::GetMessage(info);
            int code = 4;
            const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(info);
            if (coded && coded->GetErrorCode() != 0)
                code = coded->GetErrorCode();
            Wirely::FillHttpResponseException(response, code, message);
        }
        return Wirely::httpHandled;
    }

    void HandleRequest_(Wirely::HttpRequest& request, Wirely::HttpResponse& response)
    {
        const Markwell::XMLEncoding encoding = request.GetXMLEncodingFromContentType();
        if (!request.ContainsHeader(kProtocolVersion))
            Faulter::ThrowException("HTTP request packet does not conform to Kelmar-Protocol");
        Holdwell::AutoPtr<XMLRequestReader> reader = m_pServer->CreateXMLRequestReader(request);
        const Textura::StringT<char> body = request.GetBody();
        Holdwell::AutoPtr<Response> answer = reader->GetResponse(body.c_str(), body.Length(), encoding);
        if (!answer)
            Faulter::ThrowAssertException("!pResponse.IsEmpty()", kFile, __LINE__);
        {
            const Tablora::ReserveConnectionForThread reservation(
                m_pServer->GetSession_()->GetServices()->GetService<Tablora::IConnectionProvider>());
            answer->Execute();
        }
        const AnswerStream kept;
        const auto& stream = kept.Get();
        stream->SetNoIndent(true);
        answer->WriteResponse(TextWriteStreamPtr(stream));
        response.SetHeader(kContentKind, "Kelmar-Response");
        response.SetHeader(kProtocolVersion, "1.0");
        response.SetBody(stream->GetString());
        answer = nullptr;
        reader = nullptr;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandler>(iid, this, object) ||
            Holdwell::AnswerInterface<Wirely::IHttpServerBodyBound>(iid, this, object) ||
            Holdwell::AnswerInterface<Wirely::IHttpServerFaultEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Server* m_pServer;
};

HRESULT HttpServerRequestHandlerEvents::QueryInterface(REFIID iid, void** object)
{
    return m_pServer->QueryInterface(iid, object);
}

std::uint32_t HttpServerRequestHandlerEvents::AddRef()
{
    return m_pServer->AddRef();
}

std::uint32_t HttpServerRequestHandlerEvents::Release()
{
    return m_pServer->Release();
}

void HttpServerRequestHandlerEvents::BeforeHandleRequest(Wirely::HttpRequest& request,
                                                         Wirely::HttpResponse& response)
{
    Server& server = *m_pServer;
    // First, so that the after-event clears it whatever fails here.
    const Textura::StringT<char> peer = request.GetPeerAddress();
    t_ClientAddress.Copy(peer.c_str(), peer.Length());
    Textura::StringT<char> version;
    {
        const Holdwell::ThreadMutexLock lock(&server.m_VersionLock, kFile, __LINE__);
        if (!server.m_bVersionLoaded) {
            const std::u16string module = platform::ModuleFileName(nullptr);
            Textura::StringT<char> fileName;
            fileName.CopyCP(1252, module.c_str(), static_cast<int>(module.size()));
            Textura::LoadVersionStringFromFile(fileName, "ProductVersion", server.m_ProductVersion);
            server.m_bVersionLoaded = true;
        }
        version = server.m_ProductVersion;
        if (!version.IsEmpty()) {
            Textura::StringT<char> client;
            if (!request.FindHeader(kClientVersion, client))
                Faulter::ThrowException("Client application is outdated and not compatible with server");
            if (client != version) {
                const Textura::StringT<char16_t> text = Private::LoadStringW(
                    Private::IDS_INCOMPATIBLE_SERVER_CLIENT, "IDS_INCOMPATIBLE_SERVER_CLIENT");
                Textura::StringT<char> format;
                format.CopyCP(65001, text.c_str(), text.Length());
                Faulter::ThrowException(format.c_str(), version.SQuote(), client.SQuote());
            }
        }
    }
    // A request that reaches the server while it stops is refused as the stop's new
    // connections are.
    if (server.m_bStopRequested)
        ThrowServerError(kShuttingDownCode, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
    if (EqualsIgnoringCase(request.GetHeader(kContentKind), "Dynamic-Request")) {
        // A client's statement text runs only when the host allows it.
        if (!server.GetSqlRequestsEnabled() && IsSqlUri(request.GetURI()))
            Faulter::ThrowException("The SQL request is not enabled for this service");
        // A named service runs for a logged-on client only: the redirector has no
        // reader that would refuse anyone else.
        const Textura::StringT<char> sessionID = request.GetHeader(kSessionID);
        if (sessionID.IsEmpty() || !server.HasClientOfSession_(sessionID))
            ThrowServerError(17, KelmarNet::ERROR_UNAUTHORIZED_REQUEST.c_str(), request.GetURI().SQuote());
    }
    // The client of the session id serves the request on this thread.
    const Textura::StringT<char> sessionID = request.GetHeader(kSessionID);
    if (!sessionID.IsEmpty()) {
        Textura::StringT<char16_t> id;
        id.CopyCP(65001, sessionID.c_str(), sessionID.Length());
        server.BindCurrentThreadClientToken(id);
    }
    if (!version.IsEmpty())
        response.SetHeader(kServerVersion, version);
}

void HttpServerRequestHandlerEvents::AfterHandleRequest(Wirely::HttpRequest&, Wirely::HttpResponse&)
{
    t_ClientAddress.Empty();
    m_pServer->UnbindCurrentThreadClientToken();
}

} // namespace ServerImpl

namespace ServerImpl_IndexRecoveryThread {

// Lets the index service repair or rebuild the server's global indexes on a thread of
// its own, and clears the server's pointer to it when it ends, however it ends.
class IndexRecoveryThread : public Loomer::Thread
{
public:
    explicit IndexRecoveryThread(Server* server) : Loomer::Thread(true), m_pServer(server) {}

protected:
    void Execute() override
    {
        struct Clear
        {
            Server* server;
            ~Clear() { server->IndexRecoveryThreadEnded_(); }
        } clear{m_pServer};
        const Vexbind::CoInit scope;
        m_pServer->GetSession()->GetService<IServerIndexService>()->RecoverIndexes();
    }

private:
    Server* m_pServer;
};

} // namespace ServerImpl_IndexRecoveryThread

// ---- creation ------------------------------------------------------------------------

Holdwell::CoPtr<Server> Server::CreateServer(bool allowMultipleLogons)
{
    const Holdwell::CoPtr<Server> server(new Holdwell::UnknownImplT<Server>(allowMultipleLogons));
    server->SetSession(server->CreateSession());
    return server;
}

namespace {

Holdwell::CoPtr<vosk::IEventSource> HttpServerEventSource(const Holdwell::CoPtr<Wirely::IHttpServer>& server)
{
    void* source = nullptr;
    if (FAILED(server->QueryInterface(uuidT<vosk::IEventSource>::uuid(), &source)) || !source)
        Faulter::ThrowException("The HTTP server has no event source");
    return Holdwell::CoPtr<vosk::IEventSource>(static_cast<vosk::IEventSource*>(source));
}

// A client on the same machine gets plain answers: deflating them took a good part of
// an answer's time and saves nothing on the loopback interface.
Wirely::HttpServerLimits DefaultHttpLimits()
{
    Wirely::HttpServerLimits limits;
    limits.DeflateForLoopbackPeers = false;
    return limits;
}

} // namespace

// The handler of framework requests, the client task manager and the events part come
// with the request reader and the client tasks; their places are kept in the order.
Server::Server(bool allowMultipleLogons)
    : m_nBindingID(g_NextBindingID.fetch_add(1)),
      m_pHttpServer(Wirely::CreateHttpServer(DefaultHttpLimits())),
      m_pDefinitionSet(KelmarDef::CreateDefinitionSet(true)), m_bAllowMultipleLogons(allowMultipleLogons),
      m_pClientTaskManager(new ServerImpl::ClientTaskManager(this), &ServerImpl::Delete_ClientTaskManager)
{
    m_pKeepAliveTimer = CreateTimer();
    Loomer::TimerHandler keepAlive;
    keepAlive.Bind<Server, &Server::KeepAliveTimer_Timer>(this);
    m_pKeepAliveTimer->SetOnTimer(keepAlive);
    SetKeepAliveInterval(KelmarNet::KELMAR_KEEPALIVE_INTERVAL);

    m_pRoutineCheckTimer = CreateTimer();
    m_pRoutineCheckTimer->SetInterval(RoutineCheckInterval());
    Loomer::TimerHandler routineCheck;
    routineCheck.Bind<Server, &Server::RoutineCheckTimer_Timer>(this);
    m_pRoutineCheckTimer->SetOnTimer(routineCheck);

    m_pTransactionTimer = CreateTimer();
    Loomer::TimerHandler transactions;
    transactions.Bind<Server, &Server::TransactionTimer_Timer>(this);
    m_pTransactionTimer->SetOnTimer(transactions);

    m_pLingerStopTimer = CreateTimer();
    Loomer::TimerHandler lingerStop;
    lingerStop.Bind<Server, &Server::LingerStopTimer_Timer>(this);
    m_pLingerStopTimer->SetOnTimer(lingerStop);

    // The request table, each folder's rows in the table's order.
    AddRequestRows_requests(m_RequestTable);
    AddRequestRows_tasks(m_RequestTable);
    AddRequestRows_documents(m_RequestTable);
    AddRequestRows_keys(m_RequestTable);
    AddRequestRows_downloads(m_RequestTable);
    AddRequestRows_history(m_RequestTable);
    AddRequestRows_indexservice(m_RequestTable);
    AddRequestRows_indexcursors(m_RequestTable);
    m_pRequestHandler = Holdwell::CoPtr<Wirely::IHttpServerRequestHandler>(
        new Holdwell::UnknownImplT<ServerImpl::HttpServerRequestHandler>(this));
    m_pHttpServer->AttachRequestHandler(m_pRequestHandler, true);
    // The HTTP server takes no requests only while the server stops: a client is told
    // so, as a logon during a linger stop is, not that the server is full.
    m_pHttpServer->SetRefusalAnswer(kShuttingDownCode, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
    HttpServerEventSource(m_pHttpServer)->RegisterListener(m_pRequestHandler.Get());
}

Server::~Server()
{
    // The HTTP server reports no more to a server that is going.
    if (m_pRequestHandler)
        HttpServerEventSource(m_pHttpServer)->UnregisterListener(m_pRequestHandler.Get());
    Faulter::ExceptionInfoPtr dropped;
    Faulter::SafeExecuteCall([this] { Stop(); }, dropped);
    // A task left running by the stop still reaches the server through its client's
    // session: the server goes once the last one has ended.
    while (m_pClientTaskManager->GetTaskCount() != 0)
        m_pClientTaskManager->WaitForAllTasks(1000);
    // No stop of the session's runs after this, and no timer ticks any more.
    if (m_pSession)
        m_pSession->DetachServer_();
    m_pKeepAliveTimer->SetEnabled(false);
    m_pRoutineCheckTimer->SetEnabled(false);
    m_pTransactionTimer->SetEnabled(false);
    m_pLingerStopTimer->SetEnabled(false);
    if (m_pDynamicRequestRedirector)
        m_pHttpServer->AttachRequestHandler(m_pDynamicRequestRedirector, false);
    if (m_pRequestHandler)
        m_pHttpServer->AttachRequestHandler(m_pRequestHandler, false);
    if (m_pRedirectorListener)
        static_cast<RedirectorListener*>(m_pRedirectorListener.Get())->Detach();
    m_pSingularStorage = nullptr;
    m_pClientTaskManager.reset();
    m_pRoutineCheckTimer = nullptr;
    m_pTransactionTimer = nullptr;
    m_pLingerStopTimer = nullptr;
    m_pKeepAliveTimer = nullptr;
    m_pRedirectorListener = nullptr;
    m_pDynamicRequestRedirector = nullptr;
    m_pRequestHandler = nullptr;
    m_pSession = nullptr;
    m_pDefinitionSet = nullptr;
    m_pHttpServer = nullptr;
}

Holdwell::CoPtr<Server> Server::Self()
{
    return Holdwell::CoPtr<Server>(this, true);
}

HRESULT Server::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandlerEvents>(iid, &m_HandlerEvents, object))
        return S_OK;
    if (m_pClientTaskManager && Holdwell::AnswerInterface<Authenticators::IClientTaskManager>(
                                    iid, m_pClientTaskManager.get(), object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::AutoPtr<XMLRequestReader> Server::CreateXMLRequestReader(const Wirely::HttpRequest&)
{
    return Holdwell::AutoPtr<XMLRequestReader>(new XMLRequestReader(this));
}

Holdwell::AutoPtr<Response>
Server::CreateSaveDocumentResponse(const NetClientTokenPtr& token,
                                   const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet,
                                   bool isNewDocument)
{
    const Holdwell::AutoPtr<Responses::SaveDocumentResponse::Response> response(
        new Responses::SaveDocumentResponse::Response(this, token));
    response->SetDefinitionSet(definitionSet);
    response->SetIsNewDocument(isNewDocument);
    return Holdwell::AutoPtr<Response>(response);
}

Holdwell::AutoPtr<RequestReaderImplBase>
Server::CreateSaveDocumentReaderImpl(XMLRequestReader& reader, const Holdwell::AutoPtr<Response>& response)
{
    return Holdwell::AutoPtr<RequestReaderImplBase>(
        new Responses::SaveDocumentResponse::RequestReaderImpl(&reader, response));
}

void Server::SetProductVersion_(const StringA& version)
{
    const Holdwell::ThreadMutexLock lock(&m_VersionLock, kFile, __LINE__);
    m_ProductVersion = version;
    m_bVersionLoaded = true;
}

Server::StringA Server::GetProductVersion_()
{
    const Holdwell::ThreadMutexLock lock(&m_VersionLock, kFile, __LINE__);
    return m_ProductVersion;
}

bool Server::HasClientOfSession_(const StringA& sessionID) const
{
    String id;
    id.CopyCP(65001, sessionID.c_str(), sessionID.Length());
    ClientTokenPtr token;
    return FindClientTokenBySessionID(id, token);
}

Holdwell::AutoPtr<ServerSession> Server::CreateSession()
{
    return ServerSession::CreateSession(this);
}

void Server::SetSession(Holdwell::AutoPtr<ServerSession> session)
{
    m_pSession = session;
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> requests =
        m_pSession->GetServices()->GetService<Askwell::IDynamicRequestService>();
    m_pDynamicRequestRedirector = Wirely::CreateDynamicRequestRedirector(requests);
    // The redirector runs the server's before- and after-request events around every
    // dynamic request, on the request's work thread.
    m_pRedirectorListener = Holdwell::CoPtr<Wirely::IHttpServerRequestHandlerEvents>(
        new Holdwell::UnknownImplT<RedirectorListener>(this));
    Holdwell::CoPtr<vosk::IEventSource>(Holdwell::CoPtr<IUnknown>(m_pDynamicRequestRedirector))
        ->RegisterListener(m_pRedirectorListener.Get());
    m_pHttpServer->AttachRequestHandler(m_pDynamicRequestRedirector, true);
}

// ---- settings ------------------------------------------------------------------------

void Server::_SetIndexerThreadJobsFileName(const String& name)
{
    if (!IsRunning())
        m_IndexerThreadJobsFileName = name;
}

void Server::_SetSQLLogEnable(bool enable)
{
    if (!IsRunning())
        m_bSQLLogEnabled = enable;
}

void Server::_SetSQLLogFileName(const String& name)
{
    if (!IsRunning())
        m_SQLLogFileName = name;
}

void Server::_SetSQLLogFileTimeStampEnabled(bool enable)
{
    if (!IsRunning())
        m_bSQLLogFileTimeStampEnabled = enable;
}

void Server::SetRegProfiler(Hivemark::RegProfilerPtrC profiler)
{
    const Holdwell::ThreadMutexLock lock(&m_RegLock, kFile, __LINE__);
    m_pRegProfiler = profiler;
}

void Server::SetKeepAliveInterval(const Chronel::TimeSpan& interval)
{
    m_KeepAliveInterval = interval;
    m_pKeepAliveTimer->SetInterval(Chronel::TimeSpan(interval.GetAsTicks() * 3));
}

Chronel::TimeSpan Server::GetKeepAliveTimerInterval() const
{
    return m_pKeepAliveTimer->GetInterval();
}

void Server::SetOnLogMessage_(const LogEvent& receiver)
{
    const Holdwell::ThreadMutexLock lock(&m_LogLock, kFile, __LINE__);
    OnLogMessage = receiver;
}

void Server::SetBindAddress(const StringA& address)
{
    if (!IsRunning())
        m_BindAddress = address;
}

void Server::SetHttpServerLimits(const Wirely::HttpServerLimits& limits)
{
    if (!IsRunning())
        m_pHttpServer->SetLimits(limits);
}

Wirely::HttpServerLimits Server::GetHttpServerLimits() const
{
    return m_pHttpServer->GetLimits();
}

void Server::SetSqlRequestsEnabled(bool enabled)
{
    if (!IsRunning())
        m_bSqlRequestsEnabled = enabled;
}

void Server::SetServerLimits(const ServerLimits& limits)
{
    CheckServerLimits(limits);
    if (!IsRunning())
        m_ServerLimits = limits;
}

void Server::SetAuthenticationMethods(vosk::IteratorT_<String> methods)
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
    m_pSession->GetSecurityService_()->SetAuthenticationMethods(std::move(methods));
}

// ---- session -------------------------------------------------------------------------

Holdwell::AutoPtr<KelmarDoc::Session> Server::GetSession()
{
    return Holdwell::AutoPtr<KelmarDoc::Session>(m_pSession);
}

Holdwell::AutoPtrC<KelmarDoc::Session> Server::GetSession() const
{
    return Holdwell::AutoPtrC<KelmarDoc::Session>(m_pSession);
}

Holdwell::AutoPtr<ServerSession> Server::GetSession_()
{
    return m_pSession;
}

Holdwell::AutoPtrC<ServerSession> Server::GetSession_() const
{
    return Holdwell::AutoPtrC<ServerSession>(m_pSession);
}

void Server::CheckSession_() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
}

Holdwell::CoPtr<vosk::IServiceEnvironment> Server::Services_() const
{
    CheckSession_();
    return m_pSession->GetServices();
}

// ---- start and stop ------------------------------------------------------------------

void Server::Start(int port, const KelmarDoc::ConnectionDef& connectionDef)
{
    m_bStopRequested = false;
    m_bTerminateIndexRecovery = false;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { Start_(port, connectionDef); }, error);
    if (error.IsNull())
        return;
    WriteToServerLog(StringA(error->GetMessage(), error->GetMessageLength()));
    StopLogging_();
    WriteToServerLog(Private::LoadStringW(Private::IDS_SERVER_STOPPED, "IDS_SERVER_STOPPED"));
    Faulter::ThrowInformativeException(error);
}

void Server::Start_(int port, const KelmarDoc::ConnectionDef& connectionDef)
{
    if (IsRunning())
        return;
    // A stop the last run asked for must not end this one.
    if (m_pSession)
        m_pSession->CancelStopServerAsyncronously_();
    if (!m_bStopped)
        Stop();
    if (connectionDef.m_strDefinitionSetFileName.IsEmpty()) {
        const String text = Private::LoadStringW(Private::IDS_DEFINITION_FILE_NOT_SPECIFIED,
                                                 "IDS_DEFINITION_FILE_NOT_SPECIFIED");
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    if (connectionDef.m_ConnString.IsEmpty()) {
        const String text = Private::LoadStringW(Private::IDS_CONNECTION_STRING_NOT_SPECIFIED,
                                                 "IDS_CONNECTION_STRING_NOT_SPECIFIED");
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    if (m_pDefinitionSet.IsNull())
        Faulter::ThrowAssertException("!m_pDefinitionSet.IsEmpty()", kFile, __LINE__);
    CheckSession_();

    try {
        m_StartThreadID = platform::GetCurrentThreadId();
        m_bStopped = false;
        m_pDefinitionSet->SetLanguage(LCID_KELMAR_DEFAULT);
        m_pDefinitionSet->ReadFromURL(connectionDef.m_strDefinitionSetFileName);

        const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
        connections->SetLogFileName(m_SQLLogFileName);
        connections->SetLogFileTimeStampEnabled(m_bSQLLogFileTimeStampEnabled);
        m_pSession->EnableLogging(m_bSQLLogEnabled);
        m_pSession->Logon(connectionDef);

        LoadStorage();
        CheckCurrentUser();
        OnStarting(this);
        if (const auto indexer = Services_()->FindService<IIndexerThreadService>())
            indexer->StartIndexerThread();

        if (m_pHttpServer->IsRunning())
            Faulter::ThrowAssertException("!m_pHttpServer->IsRunning()", kFile, __LINE__);
        m_pHttpServer->Start(port, m_BindAddress);
        m_pHttpServer->SetAcceptRequests(true);

        m_pKeepAliveTimer->SetEnabled(true);
        m_pRoutineCheckTimer->SetEnabled(true);
        m_pTransactionTimer->SetInterval(TransactionCheckInterval(m_ServerLimits.TransactionTimeoutMs));
        m_pTransactionTimer->SetEnabled(true);
        m_bIsShuttingDown = false;
        // The recovery is the index service's; a session without one has nothing to
        // recover.
        if (m_bRecoverIndexes && Services_()->FindService<IServerIndexService>()) {
            const Holdwell::CoPtr<Loomer::Thread> thread(
                new Holdwell::UnknownImplT<ServerImpl_IndexRecoveryThread::IndexRecoveryThread>(this));
            {
                const Holdwell::ThreadMutexLock lock(&m_RecoveryLock, kFile, __LINE__);
                m_pIndexRecoveryThread = thread;
            }
            thread->Resume();
        }
    } catch (...) {
        StopLogging_();
        throw;
    }
}

// The stop of a failed start: the start's failure is the one that goes on.
void Server::StopLogging_()
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([this] { Stop(); }, error);
    if (error)
        WriteToServerLog(StringA(error->GetMessage(), error->GetMessageLength()));
}

void Server::Stop()
{
    if (t_InServerTimer) {
        const std::unique_lock<std::recursive_mutex> lock(m_StopLock, std::try_to_lock);
        if (lock.owns_lock())
            Stop_();
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(m_StopLock);
    Stop_();
}

// A timer's own tick is not waited for when the stop runs on the timer's thread.
void Server::Stop_()
{
    if (m_bStopped)
        return;
    CheckSession_();
    m_bStopRequested = true;
    m_bTerminateIndexRecovery = true;
    ReleaseStoreForStop_();
    const unsigned long timeout = static_cast<unsigned long>(m_ServerLimits.StopTimeoutMilliseconds);
    // A recovery that does not end within the time-out is left asked to end.
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (GetRecoveringIndexes()) {
        if (std::chrono::steady_clock::now() >= waitEnd) {
            WriteToServerLog_(Private::IDS_INDEX_RECOVERY_NOT_ENDED, "IDS_INDEX_RECOVERY_NOT_ENDED",
                              Decimal(timeout), String());
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_pHttpServer->SetAcceptRequests(false);
    m_pRoutineCheckTimer->SetEnabled(false);
    m_pKeepAliveTimer->SetEnabled(false);
    m_pTransactionTimer->SetEnabled(false);
    {
        // A linger stop under way ends untold; a logoff meanwhile no longer arms its
        // timer, which is stopped below, and a tick before then ends nothing.
        const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
        m_LingerStopCompletion = LingerStopCompletion();
    }
    m_bIsShuttingDown = false;
    StopAllThreads(timeout);
    m_pHttpServer->Stop();
    // A failed save of the working store (a full disk) ends no less of the run: the
    // stop goes on to its end, and the failure is raised after it, so that the one
    // who stopped the server learns that its state was not written.
    Faulter::ExceptionInfoPtr saveFailure;
    if (m_pSession->IsLoggedOn())
        Faulter::SafeExecuteCall([this] { DoBeforeLogoff(); }, saveFailure);
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    if (connections.IsNull())
        Faulter::ThrowAssertException("!pConnService.IsEmpty()", kFile, __LINE__);
    {
        // No client's row is written or deleted meanwhile (a logon or logoff under way
        // waits, and finds the session logged off after it): every row the stop leaves
        // is one of a client still registered, which it deletes here.
        const std::unique_lock<std::shared_mutex> rows(m_SessionRowsLock);
        DeleteClientSessionRows_();
        // The logoff frees the indexes; no client's cursor may outlive its index.
        {
            std::vector<ClientTokenPtr> tokens;
            {
                const Loomtrace::DbgThreadMutexLock lock(&m_TokenLock, kFile, __LINE__);
                for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
                    tokens.push_back(it.cref_At());
            }
            for (const ClientTokenPtr& token : tokens)
                token->CloseAllIndexCursors();
        }
        connections->ForceLogoff();
    }
    RemoveAllClientTokens();
    m_pDefinitionSet->Clear();
    m_pLingerStopTimer->SetEnabled(false);
    {
        const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
        m_WorkingFolders.clear();
    }
    m_pClientTaskManager->ClearTaskErrorMessages();
    OnStopped(this);
    m_bStopRequested = false;
    m_bTerminateIndexRecovery = false;
    m_bStopped = true;
    if (saveFailure)
        Faulter::ThrowInformativeException(saveFailure);
}

void Server::StopAllThreads(unsigned long timeout)
{
    Holdwell::CoPtr<Loomer::Thread> recovery;
    {
        const Holdwell::ThreadMutexLock lock(&m_RecoveryLock, kFile, __LINE__);
        recovery = m_pIndexRecoveryThread;
    }
    // Nothing is ended forcibly: the recovery clears its pointer when it ends.
    if (recovery)
        recovery->TerminateAndWait(static_cast<std::uint32_t>(timeout));
    recovery = nullptr;
    m_pClientTaskManager->TerminateAllTasks();
    m_pHttpServer->TerminateResponseThreads();
    m_pClientTaskManager->WaitForAllTasks(timeout);
    if (const int running = m_pClientTaskManager->GetTaskCount())
        WriteToServerLog_(Private::IDS_CLIENT_TASKS_NOT_ENDED, "IDS_CLIENT_TASKS_NOT_ENDED",
                          Decimal(static_cast<unsigned long>(running)), Decimal(timeout));
    // The HTTP server shuts the connections of the threads still running then.
    m_pHttpServer->WaitForResponseThreads(static_cast<std::uint32_t>(timeout));
    m_pSession->StopAllThreads(timeout);
}

bool Server::DoQueryTerminateStatus() const
{
    if (m_bStopRequested)
        return true;
    bool terminate = false;
    OnQueryTerminate(const_cast<Server*>(this), terminate);
    return terminate;
}

bool Server::DoQueryTerminateIndexRecoveryStatus() const
{
    return m_bTerminateIndexRecovery || DoQueryTerminateStatus();
}

bool Server::IsRunning() const
{
    return !m_pSession.IsNull() && m_pSession->IsLoggedOn();
}

int Server::_GetPortNumber() const
{
    return m_pHttpServer->GetBoundPort();
}

// ---- the working store -----------------------------------------------------------------

void Server::LoadStorage()
{
    CheckSession_();
    if (!m_pSession->IsLoggedOn())
        Faulter::ThrowAssertException("m_pSession->IsLoggedOn()", kFile, __LINE__);
    if (!m_pSingularStorage.IsNull())
        Faulter::ThrowAssertException("m_pSingularStorage.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services_();
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtrC<vosk::IServiceEnvironment> environment(services);
    m_pSingularStorage =
        KelmarStorage::SingularStorage::Find(environment, kStoragePath, KelmarUser::UserID(), false);
    if (m_pSingularStorage.IsNull()) {
        m_pSingularStorage =
            KelmarStorage::SingularStorage::Create(environment, kStoragePath, KelmarUser::UserID());
        if (m_pSingularStorage.IsNull())
            Faulter::ThrowAssertException("!m_pSingularStorage.IsEmpty()", kFile, __LINE__);
        m_pSingularStorage->Save(Markwell::XMLUTF16);
    }
}

void Server::DoBeforeLogoff()
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services_();
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    if (m_pSingularStorage) {
        const StoragePtr storage = m_pSingularStorage;
        m_pSingularStorage = nullptr;
        storage->Save(Markwell::XMLUTF16);
    }
}

Holdwell::AutoPtrC<KelmarStorage::SingularStorage> Server::GetStorage() const
{
    return Holdwell::AutoPtrC<KelmarStorage::SingularStorage>(m_pSingularStorage);
}

void Server::CheckCurrentUser()
{
    CheckSession_();
    if (!m_pSession->IsLoggedOn())
        Faulter::ThrowAssertException("m_pSession->IsLoggedOn()", kFile, __LINE__);
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services_();
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    if (!KelmarUser::CurrentUserIsAdmin(
            KelmarUser::UserServicePtrC(services->GetService<KelmarUser::IUserService>())))
        WriteToServerLog(Private::LoadStringW(Private::IDS_NOT_ADMIN_ACCOUNT, "IDS_NOT_ADMIN_ACCOUNT"));
}

// ---- definitions ---------------------------------------------------------------------

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Server::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_pDefinitionSet);
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Server::GetPropertyDefinitionSet() const
{
    CheckSession_();
    return m_pSession->GetStorageDefinitionSet();
}

bool Server::FindSegment(const String& name, Holdwell::CoPtrC<KelmarDef::ISegment>& out) const
{
    if (m_pDefinitionSet.IsNull())
        Faulter::ThrowAssertException("!m_pDefinitionSet.IsEmpty()", kFile, __LINE__);
    const KelmarDef::IDefinitionSet& definitions = *m_pDefinitionSet;
    if (definitions.FindSegment(name, out))
        return true;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> properties = GetPropertyDefinitionSet();
    if (properties && properties->FindSegment(name, out))
        return true;
    out = nullptr;
    return false;
}

Holdwell::CoPtrC<KelmarDef::ISegment> Server::GetSegment(const String& name) const
{
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    if (!FindSegment(name, segment)) {
        const String text = Private::LoadStringW(Private::IDS_SEGMENT_NOT_DEFINED, "IDS_SEGMENT_NOT_DEFINED");
        Faulter::ThrowException(text.c_str(), name.SQuote());
    }
    return segment;
}

bool Server::FindDocumentDef(const String& name, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const
{
    return KelmarDoc::FindDocumentDef(GetSession(), name, out);
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> Server::GetDocumentDef(const String& name) const
{
    return KelmarDoc::GetDocumentDef(GetSession(), name);
}

// ---- registry and temporary files -----------------------------------------------------

bool Server::GetRegItem(const String& key, const String& valueName, String& value, const String& defaultValue)
{
    const Holdwell::ThreadMutexLock lock(&m_RegLock, kFile, __LINE__);
    value = defaultValue;
    if (m_pRegProfiler.IsNull() || !m_pRegProfiler->KeyExists(key))
        return false;
    Hivemark::RegKey regKey(true);
    m_pRegProfiler->CreateKey(regKey, key, platform::KEY_READ);
    regKey.GetValue(valueName, value, defaultValue);
    return true;
}

Server::String Server::GetTempFileNameFromID(const Vexbind::COMID& id) const
{
    return Pathwise::CombineDirFileName(Pathwise::GetTempFolder(),
                                        Pathwise::CombineFileNameExt(id.GetString(), u"tmp"));
}

// ---- the client of the calling thread ------------------------------------------------

bool Server::IsOwnThread(std::uint32_t threadID) const
{
    if (threadID == 0)
        return false;
    if (threadID == m_OwnThreadID || threadID == m_StartThreadID.load())
        return true;
    if (t_InServerTimer && threadID == platform::GetCurrentThreadId())
        return true;
    // A thread bound to a client of this server serves a request: the request events
    // alone bind, and never on the recovery or the indexer thread. Every request asks
    // for its client's user through here, and the two looks below take locks that all
    // request threads share.
    if (t_BoundClient.server == m_nBindingID && threadID == platform::GetCurrentThreadId())
        return false;
    if (threadID == GetIndexRecoveryThreadId())
        return true;
    if (m_pSession) {
        const auto indexer = m_pSession->GetServices()->FindService<IIndexerThreadService>();
        if (indexer && indexer->GetThreadId() == threadID)
            return true;
    }
    return false;
}

bool Server::IsClientRequestThread()
{
    return t_ClientRequest;
}

bool Server::GetCurrentThreadClientConnection(Holdwell::CoPtr<Tablora::IConnection>& connection) const
{
    const ClientTokenPtr token = GetCurrentThreadClientToken();
    connection = token ? token->GetTransactionedConnection() : nullptr;
    return !token.IsNull();
}

void Server::SetCurrentThreadClientConnection(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    if (const ClientTokenPtr token = GetCurrentThreadClientToken())
        token->SetTransactionedConnection(connection);
}

Vexbind::COMID Server::GetCurrentThreadClientSessionID() const
{
    if (IsOwnThread(platform::GetCurrentThreadId()))
        return m_pSession->GetConnectionService_()->GetBackendSessionID();
    const ClientTokenPtr token = GetCurrentThreadClientToken();
    if (!token)
        return Vexbind::COMID();
    const String sessionID = token->GetSessionID();
    return Vexbind::COMID(Textura::LightStringT<char16_t>(sessionID.c_str(), sessionID.Length()));
}

Server::String Server::GetCurrentThreadClientAddress() const
{
    return t_ClientAddress;
}

KelmarUser::UserID Server::GetCurrentThreadClientUserID() const
{
    if (IsOwnThread(platform::GetCurrentThreadId()))
        return KelmarUser::GetCurrentUserID(
            KelmarUser::UserServicePtrC(Services_()->GetService<KelmarUser::IUserService>()));
    const ClientTokenPtr token = GetCurrentThreadClientToken();
    return token ? token->GetUserID() : KelmarUser::UserID();
}

// ---- the client-token registry ----------------------------------------------------------

namespace {

using TokenLock = Loomtrace::DbgThreadMutexLock;
using SqlValue = Tablora::IParameters::Value;

bool SameText(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

bool SameUserID(const KelmarUser::UserID& a, const KelmarUser::UserID& b)
{
    return SameText(a.Get(), b.Get());
}

// The connection the registry writes a client's row on: one of the pool's for the
// statement alone. Not the thread's reserved one, which is the client's transaction
// connection while the client has a transaction open: a logoff's delete would be rolled
// back with the transaction. Never obtained under the registry lock: a thread that
// holds a connection takes that lock to release it (its client's own connection is
// looked up there), so waiting for one under the lock would wait for ever on a full
// pool.
class ClientRowConnection
{
public:
    explicit ClientRowConnection(const Holdwell::AutoPtr<ServerConnectionService>& connections)
        : m_pConnections(connections), m_pConnection(connections->ObtainConnection())
    {}
    ~ClientRowConnection()
    {
        Faulter::ExceptionInfoPtr dropped;
        Faulter::SafeExecuteCall([this] { m_pConnections->ReturnConnection(m_pConnection); }, dropped);
    }
    ClientRowConnection(const ClientRowConnection&) = delete;
    ClientRowConnection& operator=(const ClientRowConnection&) = delete;
    const Holdwell::CoPtr<Tablora::IConnection>& Get() const { return m_pConnection; }

private:
    Holdwell::AutoPtr<ServerConnectionService> m_pConnections;
    Holdwell::CoPtr<Tablora::IConnection> m_pConnection;
};

Holdwell::CoPtr<Tablora::ICommand> SessionCommand(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                                  const char16_t* text)
{
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(text);
    return command;
}

} // namespace

void Server::ClientTokensChanged_(int oldCount, int newCount)
{
    m_pSession->DoClientTokensChanged(oldCount, newCount);
    OnClientTokensChanged(this, newCount);
}

// The registry's lock guards memory only: no statement runs under it, and nothing
// that may wait for the store. Every request takes it to find its client, and on a
// store with one writer (SQLite) a statement waits for another client's transaction;
// under the lock that wait would stop every request, the transaction's own commit
// included. So the "USERSESSIONS" rows are written and deleted outside it: a logon is
// noted as pending while its row is written (a second logon of its session id, or of
// its user under the one-session rule, sees it), and counts as connected once the
// row is there; a leaving client leaves the registry before its row goes. The events
// lock keeps the log lines and the count events in the order of the changes; it is
// taken only by registrations, never by a request that finds its client.

void Server::AddClientToken(ClientTokenPtr token, bool oneSessionPerUser)
{
    if (token.IsNull())
        Faulter::ThrowAssertException("!pToken.IsEmpty()", kFile, __LINE__);
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
    if (!m_pSession->IsLoggedOn())
        Faulter::ThrowAssertException("m_pSession->IsLoggedOn()", kFile, __LINE__);
    const KelmarUser::UserID userID = token->GetUserID();
    const String sessionID = token->GetSessionID();
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        // A second token of a session id already registered is not added.
        if (m_ClientTokens.Contains(sessionID) || IsLogonPending_(sessionID, nullptr))
            return;
        if (oneSessionPerUser && (IsUserConnected(userID) || IsLogonPending_(String(), &userID)))
            ThrowServerError(1, KelmarNet::ERROR_ALREADYLOGGEDON);
        m_PendingLogons.emplace_back(sessionID, userID);
    }
    try {
        WriteSessionRow_(*token);
    } catch (...) {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        ForgetPendingLogon_(sessionID);
        throw;
    }
    // A logon that meets a stop gives its row back and registers nothing.
    if (m_bStopRequested || m_bStopped) {
        {
            const TokenLock lock(&m_TokenLock, kFile, __LINE__);
            ForgetPendingLogon_(sessionID);
        }
        Faulter::ExceptionInfoPtr dropped;
        Faulter::SafeExecuteCall([&] { DeleteSessionRow_(sessionID); }, dropped);
        ThrowServerError(21, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
    }
    const String user = IsServerLogEnabled() ? UserDescription_(userID) : String();
    const std::lock_guard<std::recursive_mutex> events(m_TokenEventsLock);
    int oldCount = 0;
    int newCount = 0;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        ForgetPendingLogon_(sessionID);
        oldCount = m_ConnectedUserIDs.Count();
        // Only a client whose row is written counts as connected.
        m_ConnectedUserIDs.Add(userID);
        m_ClientTokens.Add(token);
        newCount = m_ConnectedUserIDs.Count();
    }
    if (!user.IsEmpty())
        WriteToServerLog(String::_Format(
            Private::LoadStringW(Private::IDS_USER_CONNECTED, "IDS_USER_CONNECTED").c_str(), user.SQuote()));
    ClientTokensChanged_(oldCount, newCount);
}

void Server::RemoveClientToken(ClientTokenPtr token, bool inactive)
{
    if (token.IsNull())
        Faulter::ThrowAssertException("!pToken.IsEmpty()", kFile, __LINE__);
    CheckSession_();
    if (RemoveClientToken_(token, inactive))
        ShortenLingerStop_();
}

// True when the last client of a linger stop has gone. A token no longer registered
// (dropped by a stop, or by another removal) is left as it is.
bool Server::RemoveClientToken_(const ClientTokenPtr& token, bool inactive)
{
    const KelmarUser::UserID userID = token->GetUserID();
    bool lastGone = false;
    {
        const std::lock_guard<std::recursive_mutex> events(m_TokenEventsLock);
        int oldCount = 0;
        int newCount = 0;
        {
            const TokenLock lock(&m_TokenLock, kFile, __LINE__);
            if (!m_ClientTokens.Contains(token->GetSessionID()))
                return false;
            oldCount = m_ConnectedUserIDs.Count();
            // The latest registration of the user goes first.
            for (int i = m_ConnectedUserIDs.Count() - 1; i >= 0; --i) {
                if (SameUserID(m_ConnectedUserIDs[i], userID)) {
                    m_ConnectedUserIDs.RemoveAt(i);
                    break;
                }
            }
            m_ClientTokens.RemoveByKey(token->GetSessionID());
            newCount = m_ConnectedUserIDs.Count();
            lastGone = newCount == 0 && m_bIsShuttingDown && m_pLingerStopTimer->GetEnabled();
        }
        ClientTokensChanged_(oldCount, newCount);
    }
    // Nothing of a transaction the client left open is kept; a request of the client
    // still under way lets go of its connection first.
    token->EndTransaction_(
        Private::LoadStringW(Private::IDS_TRANSACTION_SESSION_ENDED, "IDS_TRANSACTION_SESSION_ENDED"));
    // The tasks of a client that left would run on for nobody.
    m_pClientTaskManager->TerminateClientTasks(token);
    DeleteSessionRow_(token->GetSessionID());
    if (IsServerLogEnabled()) {
        const String text =
            inactive ? Private::LoadStringW(Private::IDS_SESSION_CLOSED, "IDS_SESSION_CLOSED")
                     : Private::LoadStringW(Private::IDS_USER_DISCONNECTED, "IDS_USER_DISCONNECTED");
        WriteToServerLog(String::_Format(text.c_str(), UserDescription_(userID).SQuote()));
    }
    return lastGone;
}

// The linger stop ends half a second after the last client has gone. Outside the
// registry lock: stopping the timer waits for a tick under way, and the linger stop's
// tick asks the registry for the connected users. Nor does it wait for an end under
// way, whose stop waits for the response threads, a logoff's among them: the end is
// claimed under the linger lock, and a tick before the new due time ends nothing.
// Once the end has begun the timer is left to it, so a stopped server is never left
// with its timer armed.
void Server::ShortenLingerStop_()
{
    constexpr auto kAfterLastClient = std::chrono::milliseconds(500);
    {
        const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
        if (m_LingerStopCompletion.IsEmpty() || !m_pLingerStopTimer->GetEnabled())
            return;
        m_LingerStopDue = std::chrono::steady_clock::now() + kAfterLastClient;
    }
    m_pLingerStopTimer->SetEnabled(false);
    Chronel::TimeSpan interval;
    interval.SetAsMilliSeconds(kAfterLastClient.count());
    m_pLingerStopTimer->SetInterval(interval);
    const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
    if (!m_LingerStopCompletion.IsEmpty())
        m_pLingerStopTimer->SetEnabled(true);
}

void Server::RemoveOrphanClientTokens()
{
    if (RemoveOrphanClientTokens_())
        ShortenLingerStop_();
}

bool Server::RemoveOrphanClientTokens_()
{
    if (GetClientTokenCount() == 0)
        return false;
    CheckSession_();
    Chronel::TimeSpan limit;
    limit.SetAsMilliSeconds(GetKeepAliveTimerInterval().GetAsMilliSeconds() * 6);
    // A client whose task still runs is not idle.
    vosk::ArrayT<ClientTokenPtr> idle;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
            if (it.cref_At()->IdleTimeExceeds(limit) && !m_pClientTaskManager->HasClientTasks(it.cref_At()))
                idle.Add(it.cref_At());
    }
    bool lastGone = false;
    for (int i = 0; i < idle.Count(); ++i)
        lastGone = RemoveClientToken_(idle[i], true) || lastGone;
    return lastGone;
}

// The forced logoff deletes the server's own row only; the rows of the clients still
// registered go while the pool is open. A failure leaves the stop to go on.
void Server::DeleteClientSessionRows_()
{
    if (!m_pSession->IsLoggedOn())
        return;
    std::vector<String> sessionIDs;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
            sessionIDs.push_back(it.cref_At()->GetSessionID());
    }
    Faulter::ExceptionInfoPtr dropped;
    Faulter::SafeExecuteCall(
        [&] {
            for (const String& sessionID : sessionIDs)
                RunSessionRowStatement_(sessionID, nullptr);
        },
        dropped);
    if (dropped)
        WriteToServerLog(StringA(dropped->GetMessage()));
}

// A stop logs the pool off between two row statements, never during one; after it the
// logon's row is refused as the stop refuses logons, and a logoff's has gone with the
// stop's.
void Server::WriteSessionRow_(const NetClientToken& token)
{
    const std::shared_lock<std::shared_mutex> rows(m_SessionRowsLock);
    if (!m_pSession->IsLoggedOn())
        ThrowServerError(21, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
    RunSessionRowStatement_(token.GetSessionID(), &token);
}

void Server::DeleteSessionRow_(const String& sessionID)
{
    const std::shared_lock<std::shared_mutex> rows(m_SessionRowsLock);
    if (m_pSession->IsLoggedOn())
        RunSessionRowStatement_(sessionID, nullptr);
}

// The insert of the token's row, or without a token the delete of the session's.
void Server::RunSessionRowStatement_(const String& sessionID, const NetClientToken* token)
{
    const ClientRowConnection connection(m_pSession->GetConnectionService_());
    if (!token) {
        const Holdwell::CoPtr<Tablora::ICommand> remove =
            SessionCommand(connection.Get(), u"DELETE FROM {USERSESSIONS} WHERE ID=?");
        remove->GetParams_()->CreateParam_(u"ID", SqlValue(sessionID));
        remove->Execute();
        return;
    }
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    const Holdwell::CoPtr<Tablora::ICommand> insert =
        SessionCommand(connection.Get(),
                       u"INSERT INTO {USERSESSIONS}(ID, USERID, LASTUPDATE, ADMINLOGON) VALUES(?, ?, ?, ?)");
    Tablora::IParameters* params = insert->GetParams_();
    params->CreateParam_(u"ID", SqlValue(sessionID));
    params->CreateParam_(u"USERID", SqlValue(token->GetUserID().Get()));
    params->CreateParam_(u"LASTUDATE", SqlValue(now));
    params->CreateParam_(u"ADMINLOGON", SqlValue(false));
    insert->Execute();
}

// Under the registry lock: a logon of the session id, or (with `userID`) of the user.
bool Server::IsLogonPending_(const String& sessionID, const KelmarUser::UserID* userID) const
{
    for (const auto& [pendingSession, pendingUser] : m_PendingLogons) {
        if (userID ? SameUserID(pendingUser, *userID) : SameText(pendingSession, sessionID))
            return true;
    }
    return false;
}

void Server::ForgetPendingLogon_(const String& sessionID)
{
    const auto it = std::find_if(m_PendingLogons.begin(), m_PendingLogons.end(),
                                 [&](const auto& pending) { return SameText(pending.first, sessionID); });
    if (it != m_PendingLogons.end())
        m_PendingLogons.erase(it);
}

// Outside the registry lock: the user service may read its users from the store, on a
// connection reserved for the calling thread (the registry is also called from threads
// that hold none). A look-up, like a row statement, never meets the stop's logoff of
// the pool: a connection reserved before it would be closed under the look-up, and one
// the pool opened for it meanwhile would join the logged-off pool, which would then
// count as logged on, so that the stopped server looked as running. Without a logon
// the id names the user.
Server::String Server::UserDescription_(const KelmarUser::UserID& userID) const
{
    const std::shared_lock<std::shared_mutex> rows(m_SessionRowsLock);
    if (!m_pSession->IsLoggedOn())
        return userID.Get();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services_();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    return KelmarUser::GetUserDescr(
        KelmarUser::UserServicePtrC(services->GetService<KelmarUser::IUserService>()), userID);
}

void Server::RemoveAllClientTokens()
{
    // The tokens are let go after the locks: a token's end may roll back a connection.
    vosk::HashTableT<ClientTokenPtr, ClientTokenTraits> dropped;
    const std::lock_guard<std::recursive_mutex> events(m_TokenEventsLock);
    int oldCount = 0;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        oldCount = m_ConnectedUserIDs.Count();
        m_ConnectedUserIDs.RemoveAll();
        dropped.Swap(m_ClientTokens);
    }
    if (m_pSession)
        ClientTokensChanged_(oldCount, 0);
}

bool Server::FindClientTokenBySessionID(const String& sessionID, ClientTokenPtr& token) const
{
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    return m_ClientTokens.Lookup(sessionID, token);
}

bool Server::IsUserConnected(const KelmarUser::UserID& userID) const
{
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    for (int i = 0; i < m_ConnectedUserIDs.Count(); ++i)
        if (SameUserID(m_ConnectedUserIDs[i], userID))
            return true;
    return false;
}

// The names are looked up after the registry lock, on a connection reserved for the
// calling thread: the user service may read them from the store. As the user
// descriptions, never across the stop's logoff of the pool; without a logon there is
// nobody to name.
void Server::GetConnectedUsers(vosk::ArrayT<String>& names) const
{
    names.RemoveAll();
    const KelmarUser::UserServicePtrC users(Services_()->GetService<KelmarUser::IUserService>());
    std::vector<KelmarUser::UserID> userIDs;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
            userIDs.push_back(it.cref_At()->GetUserID());
    }
    if (userIDs.empty())
        return;
    const std::shared_lock<std::shared_mutex> rows(m_SessionRowsLock);
    if (!m_pSession->IsLoggedOn())
        return;
    const Tablora::ReserveConnectionForThread reservation(
        Services_()->GetService<Tablora::IConnectionProvider>());
    for (const KelmarUser::UserID& userID : userIDs) {
        String name;
        if (KelmarUser::UserIDToName(users, userID, name))
            names.Add(name);
    }
}

int Server::GetClientTokenCount() const
{
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    return m_ConnectedUserIDs.Count();
}

Server::ClientTokenPtr Server::GetCurrentThreadClientToken() const
{
    const BoundClient& bound = t_BoundClient;
    if (bound.server == m_nBindingID)
        return bound.token;
    ClientTokenPtr token;
    if (m_nTableBindings.load(std::memory_order_acquire) > 0) {
        const std::lock_guard<std::mutex> lock(m_ThreadTokenLock);
        if (m_ThreadClientTokens.Lookup(platform::GetCurrentThreadId(), token))
            return token;
    }
    // A client task's thread serves the task's client.
    ClientTaskThreadPtr task;
    if (m_pClientTaskManager->FindTaskByThreadID(platform::GetCurrentThreadId(), task))
        return task->GetClientToken();
    return ClientTokenPtr();
}

bool Server::BindCurrentThreadClientToken(const String& sessionID)
{
    ClientTokenPtr token;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        if (!m_ClientTokens.Lookup(sessionID, token))
            return false;
    }
    BoundClient& bound = t_BoundClient;
    if (bound.server == 0 || bound.server == m_nBindingID) {
        bound.server = m_nBindingID;
        bound.token = token;
        return true;
    }
    const std::lock_guard<std::mutex> lock(m_ThreadTokenLock);
    if (!m_ThreadClientTokens.Contains(platform::GetCurrentThreadId()))
        m_nTableBindings.fetch_add(1, std::memory_order_release);
    m_ThreadClientTokens.Set(platform::GetCurrentThreadId(), token);
    return true;
}

void Server::UnbindCurrentThreadClientToken()
{
    ClientTokenPtr released; // let go after the lock
    BoundClient& bound = t_BoundClient;
    if (bound.server == m_nBindingID) {
        released = std::move(bound.token);
        bound.server = 0;
        return;
    }
    if (m_nTableBindings.load(std::memory_order_acquire) == 0)
        return;
    const std::lock_guard<std::mutex> lock(m_ThreadTokenLock);
    if (m_ThreadClientTokens.Lookup(platform::GetCurrentThreadId(), released)) {
        m_ThreadClientTokens.Remove(platform::GetCurrentThreadId());
        m_nTableBindings.fetch_sub(1, std::memory_order_release);
    }
}

void Server::GetOtherClientsDocKeys(const KelmarDoc::KeyRange& range, KelmarDoc::DocumentClientType type,
                                    vosk::InserterT<const DocKey&>& keys) const
{
    keys.Empty();
    const ClientTokenPtr own = GetCurrentThreadClientToken();
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
        if (it.cref_At().Get() != own.Get())
            it.cref_At()->GetClientDocuments(range, type, keys);
}

void Server::GetDocumentClients(const DocKey& key, vosk::InserterT_<const KelmarUser::UserID&> users,
                                KelmarDoc::DocumentClientType type)
{
    users.Empty();
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
        if (it.cref_At()->IsDocumentClient(key, type))
            users.Add(it.cref_At()->GetUserID());
}

bool Server::DocumentHasClient(const DocKey& key, KelmarDoc::DocumentClientType type) const
{
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
        if (it.cref_At()->IsDocumentClient(key, type))
            return true;
    return false;
}

bool Server::DocumentHasAnotherClient(const DocKey& key, KelmarDoc::DocumentClientType type,
                                      const KelmarUser::UserID& userID) const
{
    const TokenLock lock(&m_TokenLock, kFile, __LINE__);
    for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
        if (!SameUserID(it.cref_At()->GetUserID(), userID) && it.cref_At()->IsDocumentClient(key, type))
            return true;
    return false;
}

UserKeyRangesLock::UserKeyRangesLock(Server& server, const KelmarUser::UserID& userID)
    : m_Server(server), m_UserID(userID.Get().c_str(), static_cast<std::size_t>(userID.Get().Length()))
{
    {
        const std::lock_guard<std::mutex> table(server.m_UserKeyRangeLocksLock);
        std::unique_ptr<Server::UserKeyRangeMutex>& entry = server.m_UserKeyRangeLocks[m_UserID];
        if (!entry)
            entry = std::make_unique<Server::UserKeyRangeMutex>();
        ++entry->users;
        m_pMutex = &entry->mutex;
    }
    // Taken outside the table's lock: the entry stays while this holder counts in it.
    m_pMutex->lock();
}

UserKeyRangesLock::~UserKeyRangesLock()
{
    m_pMutex->unlock();
    const std::lock_guard<std::mutex> table(m_Server.m_UserKeyRangeLocksLock);
    const auto entry = m_Server.m_UserKeyRangeLocks.find(m_UserID);
    if (entry != m_Server.m_UserKeyRangeLocks.end() && --entry->second->users == 0)
        m_Server.m_UserKeyRangeLocks.erase(entry);
}

UserKeyRangesLock Server::LockUserKeyRanges(const KelmarUser::UserID& userID)
{
    return UserKeyRangesLock(*this, userID);
}

void Server::DiscardSessionData()
{
    CheckSession_();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services_();
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    DoDiscardSessionData();
}

void Server::DoDiscardSessionData()
{
    if (m_pSession)
        m_pSession->GetServices()->GetService<KelmarDoc::ISession>()->DiscardCache();
}

IUnknown* Server::GetUnknown()
{
    return static_cast<IUnknown*>(this);
}

Holdwell::CoPtrC<Server> Server::SelfV() const
{
    return Holdwell::CoPtrC<Server>(this, true);
}

// ---- index state and the indexer's callbacks --------------------------------------------

Holdwell::CoPtr<IServerIndexService> Server::FindIndexService_() const
{
    return m_pSession ? m_pSession->GetServices()->FindService<IServerIndexService>() : nullptr;
}

Holdwell::CoPtr<IServerIndexService> Server::FindServerIndexService() const
{
    return FindIndexService_();
}

bool Server::GetRecoveringIndexes() const
{
    const auto index = FindIndexService_();
    return index && index->GetRecoveringIndexes();
}

Chronel::TimeSpan Server::GetIndexRecoveryTimeLeft() const
{
    const auto index = FindIndexService_();
    return index ? index->GetIndexRecoveryTimeLeft() : Chronel::TimeSpan();
}

bool Server::IsIndexerThreadTerminated() const
{
    const auto indexer =
        m_pSession ? m_pSession->GetServices()->FindService<IIndexerThreadService>() : nullptr;
    return !indexer || indexer->IsIndexerThreadTerminated();
}

bool Server::GetIndexRecovering() const
{
    const Holdwell::ThreadMutexLock lock(&m_RecoveryLock, kFile, __LINE__);
    return !m_pIndexRecoveryThread.IsNull();
}

std::uint32_t Server::GetIndexRecoveryThreadId() const
{
    const Holdwell::ThreadMutexLock lock(&m_RecoveryLock, kFile, __LINE__);
    return m_pIndexRecoveryThread ? m_pIndexRecoveryThread->GetID() : 0;
}

void Server::IndexRecoveryThreadEnded_()
{
    Holdwell::CoPtr<Loomer::Thread> ended;
    const Holdwell::ThreadMutexLock lock(&m_RecoveryLock, kFile, __LINE__);
    ended.Swap(m_pIndexRecoveryThread);
}

void Server::DoIndexerThreadStarted(int jobCount) const
{
    OnIndexerThreadStarted(const_cast<Server*>(this), jobCount);
}

void Server::DoIndexerThreadStopped() const
{
    OnIndexerThreadStopped(const_cast<Server*>(this));
}

void Server::DoIndexerThreadJobsChanged(int jobCount) const
{
    OnIndexerThreadJobsChanged(const_cast<Server*>(this), jobCount);
}

void Server::IndexerThread_OnChangeJobs(const IndexerThread*, int jobCount)
{
    OnIndexerThreadJobsChanged(this, jobCount);
}

void Server::DoAfterRecoveringIndexes()
{
    OnAfterRecoveringIndexes(this);
}

void Server::IndexerThread_OnAddProblematicJob(const IndexerThread*, const String& docKey)
{
    WriteToServerLog(Private::LoadStringW(Private::IDS_INDEX_JOB_SKIPPED, "IDS_INDEX_JOB_SKIPPED") +
                     docKey.SQuote());
}

// ---- the server log --------------------------------------------------------------------

void Server::WriteToServerLog(const String& text) const
{
    const Holdwell::ThreadMutexLock lock(&m_LogLock, kFile, __LINE__);
    OnLogMessage(const_cast<Server*>(this), Textura::LightStringT<char16_t>(text.c_str(), text.Length()));
}

void Server::WriteToServerLog(const StringA& text) const
{
    WriteToServerLog(String(text));
}

void Server::WriteToServerLog(const char16_t* text) const
{
    WriteToServerLog(String(text));
}

bool Server::IsServerLogEnabled() const
{
    const Holdwell::ThreadMutexLock lock(&m_LogLock, kFile, __LINE__);
    return !OnLogMessage.IsEmpty();
}

// ---- timers ----------------------------------------------------------------------------

namespace {

// One tick of a server timer: a failure goes to the server log, since nothing on the
// timer's thread would catch it.
template <class Work>
void Tick(const Server& server, const Work& work)
{
    const ServerTimerScope scope;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(work, error);
    if (error)
        server.WriteToServerLog(Server::StringA(error->GetMessage()));
}

} // namespace

// Drops the idle clients; a failure (a row that cannot be deleted, a pool error) is
// logged.
void Server::KeepAliveTimer_Timer(Loomer::ITimer*)
{
    Tick(*this, [this] { RemoveOrphanClientTokens(); });
}

void Server::RoutineCheckTimer_Timer(Loomer::ITimer*)
{
    Tick(*this, [this] { DoRoutineCheck(); });
}

void Server::TransactionTimer_Timer(Loomer::ITimer*)
{
    Tick(*this, [this] { EndLongTransactions_(); });
}

// On a store with one writer a client's open transaction holds the write lock for
// everybody: one left open longer than the limit is rolled back (a request of the
// client still working on it lets go first), and the client's next commit or
// rollback is told so.
void Server::EndLongTransactions_()
{
    const int limitMs = m_ServerLimits.TransactionTimeoutMs;
    std::vector<ClientTokenPtr> expired;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
            if (it.cref_At()->TransactionOpenLongerThan(std::chrono::milliseconds(limitMs)))
                expired.push_back(it.cref_At());
    }
    if (expired.empty())
        return;
    const String seconds = limitMs % 1000 == 0 ? Decimal(static_cast<unsigned long>(limitMs / 1000))
                                               : String::_Format(u"%g", limitMs / 1000.0);
    const String reason = String::_Format(
        Private::LoadStringW(Private::IDS_TRANSACTION_TIMED_OUT, "IDS_TRANSACTION_TIMED_OUT").c_str(),
        seconds);
    for (const ClientTokenPtr& token : expired)
        if (token->EndTransaction_(reason) && IsServerLogEnabled())
            WriteToServerLog(String::_Format(
                Private::LoadStringW(Private::IDS_TRANSACTION_ROLLED_BACK, "IDS_TRANSACTION_ROLLED_BACK")
                    .c_str(),
                UserDescription_(token->GetUserID()).SQuote(), reason));
}

// The first step of a stop: nothing the stop waits for waits on the store meanwhile.
// The clients' open transactions are rolled back (a request still working on one lets
// go first), and a statement that meets another session's lock gives up at once.
void Server::ReleaseStoreForStop_()
{
    if (!m_pSession || !m_pSession->IsLoggedOn())
        return;
    Faulter::ExceptionInfoPtr dropped;
    Faulter::SafeExecuteCall(
        [this] { m_pSession->GetConnectionService_()->GetConnectionPool()->CancelLockWaits(); }, dropped);
    std::vector<ClientTokenPtr> tokens;
    {
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        for (auto it = m_ClientTokens.GetFirst(); !it.AtEnd(); it.Next())
            tokens.push_back(it.cref_At());
    }
    const String reason =
        Private::LoadStringW(Private::IDS_TRANSACTION_SERVER_STOPS, "IDS_TRANSACTION_SERVER_STOPS");
    for (const ClientTokenPtr& token : tokens)
        token->EndTransaction_(reason);
}

void Server::LingerStopTimer_Timer(Loomer::ITimer*)
{
    Tick(*this, [this] {
        LingerStopCompletion completion;
        {
            const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
            // Nothing is left to end once the end has begun, the stop was cancelled or
            // the server stopped. The tick of an interval that a last logoff is
            // shortening, or of one armed again before the timer's thread saw it off,
            // ends nothing either: the timer ticks again.
            if (m_LingerStopCompletion.IsEmpty() || std::chrono::steady_clock::now() < m_LingerStopDue)
                return;
            if (!m_bIsShuttingDown)
                Faulter::ThrowAssertException("m_bIsShuttingDown", kFile, __LINE__);
            std::swap(completion, m_LingerStopCompletion);
        }
        EndLingerStop_(completion);
    });
}

void Server::DoRoutineCheck()
{
    ProcessLowSpaceSituation();
    if (!IsRunning())
        return;
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        Services_()->GetService<Tablora::IConnectionProvider>());
    m_pSession->PerformMaintenanceTasks();
}

// ---- the linger stop -------------------------------------------------------------------

void Server::LingerStop(const LingerStopCompletion& completion, const Chronel::TimeSpan& timeout)
{
    LingerStopBegin(completion, timeout);
}

void Server::LingerStopBegin(const LingerStopCompletion& completion, const Chronel::TimeSpan& timeout)
{
    if (completion.IsEmpty())
        Faulter::ThrowAssertException("completionRoutine != NULL", kFile, __LINE__);
    m_pLingerStopTimer->SetEnabled(false);
    m_bIsShuttingDown = true;
    {
        const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
        m_LingerStopCompletion = completion;
        m_LingerStopDue = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::nanoseconds(timeout.GetAsTicks() * 100));
    }
    {
        // The timer is armed under the registry lock, so that a last client leaving
        // meanwhile finds it armed and shortens it.
        const TokenLock lock(&m_TokenLock, kFile, __LINE__);
        if (!m_ClientTokens.IsEmpty()) {
            m_pLingerStopTimer->SetInterval(timeout);
            m_pLingerStopTimer->SetEnabled(true);
            return;
        }
    }
    LingerStopEnd();
}

// The end is claimed first, with the routine: it is told once, however the time-out,
// a last logoff and a stop meet.
void Server::LingerStopEnd()
{
    LingerStopCompletion completion;
    {
        const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
        std::swap(completion, m_LingerStopCompletion);
    }
    EndLingerStop_(completion);
}

void Server::EndLingerStop_(const LingerStopCompletion& completion)
{
    m_pLingerStopTimer->SetEnabled(false);
    vosk::ArrayT<String> users;
    if (m_pSession && m_pSession->IsLoggedOn())
        GetConnectedUsers(users);
    LingerStopStatus status = lssClientsConnected;
    if (users.IsEmpty()) {
        Stop();
        status = lssStopped;
    }
    if (!completion.IsEmpty())
        completion(this, status, users);
}

// The routine goes before the timer is stopped, so that a logoff meanwhile does not
// arm it again.
void Server::CancelLingerStop()
{
    {
        const Holdwell::ThreadMutexLock lock(&m_LingerLock, kFile, __LINE__);
        m_LingerStopCompletion = LingerStopCompletion();
    }
    m_pLingerStopTimer->SetEnabled(false);
    m_bIsShuttingDown = false;
}

// ---- the free-space watch ---------------------------------------------------------------

void Server::AcquireWorkingFolderPaths()
{
    {
        const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
        if (!m_WorkingFolders.empty())
            return;
    }
    CheckSession_();
    const Holdwell::AutoPtr<ServerConnectionService> connections = m_pSession->GetConnectionService_();
    const Tablora::ReserveConnectionForThread reservation(
        Services_()->GetService<Tablora::IConnectionProvider>());
    vosk::ArrayT<String> folders;
    if (const Holdwell::CoPtr<IServerIndexService> index = FindIndexService_())
        index->GetIndexesFolders(folders, false);
    folders.Add(Pathwise::GetCurrentDirectoryW());
    const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
    for (const String& folder : m_HostWorkingFolders)
        folders.Add(folder);
    for (int i = 0; i < folders.Count(); ++i) {
        // One entry a folder, however its path ends.
        const String folder = Pathwise::DirRemoveBackslash(folders[i]);
        if (folder.IsEmpty())
            continue;
        if (!m_WorkingFolders.emplace(folder.c_str(), static_cast<std::size_t>(folder.Length())).second)
            continue;
        if (!Pathwise::FolderExists(folder))
            Pathwise::CreateFolder(folder, true);
    }
}

void Server::SetHostWorkingFolders(const vosk::ArrayT<String>& folders)
{
    const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
    m_HostWorkingFolders.clear();
    for (int i = 0; i < folders.Count(); ++i)
        m_HostWorkingFolders.push_back(folders[i]);
}

std::set<std::u16string> Server::GetWorkingFolders_() const
{
    const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
    return m_WorkingFolders;
}

void Server::ProcessLowSpaceSituation()
{
    AcquireWorkingFolderPaths();
    for (const std::u16string& name : GetWorkingFolders_()) {
        const String folder(name.c_str(), static_cast<int>(name.size()));
        const std::uint64_t free = FreeBytesFor(folder);
        if (free < m_CriticalFreeSpace) {
            WriteToServerLog(String::_Format(
                Private::LoadStringW(Private::IDS_NOT_ENOUGH_SPACE, "IDS_NOT_ENOUGH_SPACE").c_str(),
                folder.SQuote(), static_cast<unsigned long>(m_CriticalFreeSpace / 1048576)));
            Stop();
            return;
        }
        ProcessLowSpaceSituation(folder, free < m_WarningFreeSpace);
    }
}

void Server::ProcessLowSpaceSituation(const String& folder, bool lowFreeSpaceWarning)
{
    const std::u16string name(folder.c_str(), static_cast<std::size_t>(folder.Length()));
    {
        const Holdwell::ThreadMutexLock lock(&m_FolderLock, kFile, __LINE__);
        if (!lowFreeSpaceWarning) {
            m_LowSpaceWarnedFolders.erase(name);
            return;
        }
        if (!m_LowSpaceWarnedFolders.insert(name).second)
            return;
    }
    WriteToServerLog(
        String::_Format(Private::LoadStringW(Private::IDS_NOT_ENOUGH_SPACE2, "IDS_NOT_ENOUGH_SPACE2").c_str(),
                        folder.SQuote(), static_cast<unsigned long>(m_WarningFreeSpace / 1048576)));
}

// The resource text with one or two texts put in.
void Server::WriteToServerLog_(unsigned id, const char* idText, const String& first,
                               const String& second) const
{
    const String text = Private::LoadStringW(id, idText);
    WriteToServerLog(second.IsEmpty() ? String::_Format(text.c_str(), first)
                                      : String::_Format(text.c_str(), first, second));
}

} // namespace KelmarNetSrv
