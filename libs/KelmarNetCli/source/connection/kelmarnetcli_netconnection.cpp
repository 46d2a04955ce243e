#include "kelmarnetcli_netconnection.h"

#include "kelmarnetcli_httpclientevents.h"
#include "kelmarnetcli_library.h"
#include "kelmarnetcli_names.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <Loomer_WinTimer.h>
#include <Pathwise_TimeStamp.h>
#include <Textura_NumberText.h>
#include <kelmardoc_connectiondefs.h>
#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logoff.h>
#include <kelmarnetcli_request_logon.h>
#include <kelmarnetcli_sessionbase.h>
#include <vosk_EventSource.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_netconnection";
constexpr const char16_t* kDefaultConnTimeout = u"1800000"; // 30 minutes
// A proxy named without a usable port is reached on the HTTP default port.
constexpr int kDefaultProxyPort = 80;
constexpr int kCodeNotLoggedOn = 17;
constexpr int kCodeServerDoesNotRespond = 12;
constexpr int kCodeProxyServerDoesNotRespond = 27;
constexpr int kCodeReportedOnce = 24;

[[noreturn]] void RaiseText(unsigned id)
{
    const Textura::StringT<char> text = LoadText(id);
    Faulter::ThrowException_(text.c_str(), text.Length());
}

// A missing log file is made readable by its owner alone: it holds the session's
// requests and documents. An existing one keeps its mode.
void CreatePrivateFile(const Textura::StringT<char16_t>& name)
{
    Textura::StringT<char> utf8;
    utf8.CopyCP(65001, name.c_str(), name.Length());
    std::string path(utf8.c_str() ? utf8.c_str() : "", static_cast<std::size_t>(utf8.Length()));
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

NetConnection::NetConnection(NetConnectionService* pService)
    : m_pHttpClient(Wirely::CreateHttpClient()), m_pConnectionService(pService)
{
    auto* events = new Holdwell::UnknownImplT<HttpClientEvents>(this);
    m_pEvents = decltype(m_pEvents)(events);
    const Holdwell::CoPtr<vosk::IEventSource> source(m_pHttpClient);
    source->RegisterListener(static_cast<Wirely::IHttpClientEvents*>(events));
    m_pKeepAliveTimer = Loomer::CreateTimer();
    m_pKeepAliveTimer->SetInterval(KelmarNet::KELMAR_KEEPALIVE_INTERVAL);
    Loomer::TimerHandler handler;
    handler.Bind<NetConnection, &NetConnection::KeepAliveTimer_Timer>(this);
    m_pKeepAliveTimer->SetOnTimer(handler);
}

NetConnection::~NetConnection()
{
    m_pKeepAliveTimer->SetEnabled(false);
    m_pKeepAliveTimer->SetOnTimer(Loomer::TimerHandler());
    const Holdwell::CoPtr<vosk::IEventSource> source(m_pHttpClient);
    source->UnregisterListener(static_cast<Wirely::IHttpClientEvents*>(m_pEvents.Get()));
}

NetConnectionPtr CreateNetConnection(NetConnectionService* pService)
{
    return NetConnectionPtr(new Holdwell::AutoObject<NetConnection, Holdwell::RefObject>(pService));
}

void NetConnection::Open(Lexmoor::ConnectionString connectionString,
                         const Textura::StringT<char16_t>& authenticationMethod)
{
    const Textura::StringT<char16_t> user = connectionString.GetValueByKey(u"User ID");
    if (user.IsEmpty())
        RaiseText(IDS_USER_NAME_IS_EMPTY);
    connectionString.RemoveKey(u"User ID");
    const Textura::StringT<char16_t> password = connectionString.GetValueByKey(u"Password");
    connectionString.RemoveKey(u"Password");
    if (!connectionString.ContainsKey(u"Host"))
        RaiseText(IDS_HOST_IS_NOT_DEFINED);

    Close(crNormal);

    if (!connectionString.ContainsKey(u"ConnTimeout"))
        connectionString.SetValue(u"ConnTimeout", kDefaultConnTimeout);
    // A request of the session may run as long as the connection waits for one.
    if (!connectionString.ContainsKey(u"ReceiveTimeout"))
        connectionString.SetValue(u"ReceiveTimeout", connectionString.GetValueByKey(u"ConnTimeout"));
    if (connectionString.ContainsKey(u"ProxyServer")) {
        const Textura::StringT<char16_t> portText = connectionString.GetValueByKey(u"ProxyPort");
        int port = 0;
        Textura::StringIteratorT<char16_t> it(portText.c_str(), portText.Length());
        if (portText.IsEmpty() || !it.GetInt(port, 0) || port < 1)
            port = kDefaultProxyPort;
        m_pHttpClient->SetWebProxy(Holdwell::CoPtrC<Wirely::IWebProxy>(
            Wirely::CreateWebProxy(connectionString.GetValueByKey(u"ProxyServer"), port)));
    }
    m_pHttpClient->SetConnectionString(connectionString);

    Holdwell::AutoObject<Requests::Logon::Request, Holdwell::RefObject> logon(this);
    logon.SetLogonData(user, password, authenticationMethod);
    m_bOpen = true;
    bool loggedOn = false;
    try {
        loggedOn = logon.Execute(true);
    } catch (...) {
        m_bOpen = false;
        throw;
    }
    if (!loggedOn) {
        m_bOpen = false;
        return;
    }
    m_SessionID = logon.GetSessionID();
    m_pKeepAliveTimer->SetEnabled(true);
}

void NetConnection::Open(const Lexmoor::ConnectionString& connectionString,
                         const Textura::StringT<char16_t>& user, const Textura::StringT<char16_t>& password,
                         const Textura::StringT<char16_t>& authenticationMethod)
{
    Lexmoor::ConnectionString copy = connectionString;
    copy.SetValue(u"User ID", user);
    copy.SetValue(u"Password", password);
    Open(copy, authenticationMethod);
}

void NetConnection::Open(KelmarDoc::ConnectionDef definition)
{
    Textura::StringT<char16_t> method = definition.m_strAuthenticationMethod;
    if (method.IsEmpty())
        method = DEFAULT_AUTHENTICATION_METHOD;
    Lexmoor::ConnectionString connectionString = definition.m_ConnString;
    connectionString.SetValue(u"User ID", definition.GetUserID());
    connectionString.SetValue(u"Password", definition.GetPassword());
    if (definition.GetIs3Tier() && !definition.GetProxyServer().IsEmpty()) {
        connectionString.SetValue(u"ProxyServer", definition.GetProxyServer());
        Textura::StringT<char16_t> port;
        port.FromInt(definition.GetProxyPort());
        connectionString.SetValue(u"ProxyPort", port);
    }
    Open(connectionString, method);
}

void NetConnection::Close(CloseConnectionReason Reason)
{
    if (!m_bOpen || m_bClosing)
        return;
    m_pKeepAliveTimer->SetEnabled(false);
    const Vexbind::COMID session = m_SessionID;
    if (Reason == crNormal && !m_bConnectionBroken && !session.IsEmpty()) {
        // The logoff's outcome is ignored, a server that is gone included.
        m_bClosing = true;
        Holdwell::AutoObject<LogoffRequest, Holdwell::RefObject> logoff(this);
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall([&] { logoff.Execute(false); }, ignored);
        m_bClosing = false;
    }
    m_bOpen = false;
    m_SessionID = Vexbind::COMID();
    // The connection service, once a connection has one, is told here and reports the
    // closure itself (of a connection that was logged on: a failed logon closes nothing
    // the service had); without one the reason is raised.
    if (m_pConnectionService) {
        if (!session.IsEmpty())
            m_pConnectionService->DoAfterCloseConnection(this, Reason, Textura::StringT<char16_t>());
    } else {
        switch (Reason) {
        case crNormal:
            break;
        case crServerDoesNotRespond:
            ThrowClientError(kCodeServerDoesNotRespond, KelmarNet::ERROR_SERVERDOESNOTRESPOND);
        case crProxyServerDoesNotRespond:
            ThrowClientError(kCodeProxyServerDoesNotRespond, KelmarNet::ERROR_PROXYSERVERDOESNOTRESPOND);
        default:
            FAULTER_ASSERT(Reason == crNotLoggedOn, kSource, __LINE__);
            ThrowClientError(kCodeNotLoggedOn, KelmarNet::ERROR_UNAUTHORIZED_REQUEST.c_str(),
                             Textura::StringT<char>(session).SQuote());
        }
    }
    m_strLastKeepAliveError.Empty();
    m_bConnectionBroken = false;
}

void NetConnection::Close_(CloseConnectionReason reason) const
{
    const_cast<NetConnection*>(this)->Close(reason);
}

Holdwell::AutoPtr<NetConnectionService> NetConnection::GetConnectionService() const
{
    Holdwell::AutoPtr<NetConnectionService> service;
    if (m_pConnectionService)
        service.Attach(m_pConnectionService, true);
    return service;
}

Holdwell::AutoPtr<SessionBase> NetConnection::GetSession()
{
    return m_pConnectionService ? m_pConnectionService->GetSession_() : Holdwell::AutoPtr<SessionBase>();
}

Holdwell::AutoPtrC<SessionBase> NetConnection::GetSession() const
{
    return m_pConnectionService
               ? static_cast<const NetConnectionService*>(m_pConnectionService)->GetSession_()
               : Holdwell::AutoPtrC<SessionBase>();
}

Vexbind::COMID NetConnection::GenerateRequestID() const
{
    return Vexbind::COMID::Generate();
}

Textura::StringT<char16_t> NetConnection::GetDefaultAuthenticationMethod() const
{
    return DEFAULT_AUTHENTICATION_METHOD;
}

void NetConnection::SetKeepAliveInterval(const Chronel::TimeSpan& interval)
{
    m_pKeepAliveTimer->SetInterval(interval);
}

Chronel::TimeSpan NetConnection::GetKeepAliveInterval() const
{
    return m_pKeepAliveTimer->GetInterval();
}

void NetConnection::ResetKeepAliveTimer()
{
    if (!m_pKeepAliveTimer->GetEnabled())
        return;
    m_pKeepAliveTimer->SetEnabled(false);
    m_pKeepAliveTimer->SetEnabled(true);
}

void NetConnection::KeepAliveTimer_Timer(Loomer::ITimer*)
{
    if (!m_bRequestExecuting)
        SendKeepAliveRequest();
}

void NetConnection::SendKeepAliveRequest()
{
    FAULTER_ASSERT(IsOpen(), kSource, __LINE__);
    if (m_bConnectionBroken)
        return;
    Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject> request(this);
    if (request.Execute(false)) {
        m_strLastKeepAliveError.Empty();
        return;
    }
    int code = 0;
    Textura::StringT<char> message;
    request._GetErrorInfo(code, message);
    if (code == kCodeNotLoggedOn || code == kCodeServerDoesNotRespond)
        return;
    if (code == kCodeReportedOnce) {
        if (m_bCode24Reported)
            return;
        m_bCode24Reported = true;
    }
    if (message.IsEmpty() || SameText(message, m_strLastKeepAliveError))
        return;
    m_strLastKeepAliveError = message;
    if (SameText(message, "Operation aborted"))
        Faulter::Abort();
    Faulter::ThrowException_(message.c_str(), message.Length());
}

void NetConnection::KeepAlive() const
{
    const Holdwell::CoPtr<Loomer::WinTimer> timer(m_pKeepAliveTimer);
    timer->Breath();
}

void NetConnection::_ClientRequestExecutionBegin() const
{
    m_bRequestExecuting = true;
}

void NetConnection::_ClientRequestExecutionEnd() const
{
    const_cast<NetConnection*>(this)->ResetKeepAliveTimer();
    m_bRequestExecuting = false;
}

void NetConnection::HandleReadResponseException(Faulter::ExceptionInfoPtr pXInfo, bool raise, int& code,
                                                Textura::StringT<char>& message) const
{
    if (pXInfo.IsNull())
        Faulter::ThrowAssertException("!pXInfo.IsEmpty()", kSource, __LINE__);
    // The session's handling closes the connection its service holds: it is asked only
    // for that one, so that a failure on another connection of the service (a
    // connection test of its own) does not close the session's.
    if (m_pConnectionService && m_pConnectionService->GetConnection().Get() == this) {
        if (const Holdwell::AutoPtrC<SessionBase> session = GetSession())
            session->HandleReadResponseException(pXInfo, raise, code, message);
    }
    if (dynamic_cast<const Wirely::NetworkErrorInfo*>(pXInfo.Get())) {
        Close_(crServerDoesNotRespond);
        Faulter::ThrowInformativeException(pXInfo);
    }
    if (const auto* client = dynamic_cast<const ClientErrorInfo*>(pXInfo.Get())) {
        code = client->GetErrorCode();
        message = client->GetMessage_();
        if (code == kCodeNotLoggedOn) {
            Close_(crNotLoggedOn);
            Faulter::ThrowInformativeException(pXInfo);
        }
        if (raise)
            Faulter::ThrowInformativeException(pXInfo);
        return;
    }
    code = 4;
    message = Textura::StringT<char>(pXInfo->GetMessage(), pXInfo->GetMessageLength());
    if (raise)
        Faulter::ThrowInformativeException(pXInfo);
}

void NetConnection::SetConnectionBroken(bool value)
{
    if (value)
        m_pKeepAliveTimer->SetEnabled(false);
    else if (m_bOpen)
        m_pKeepAliveTimer->SetEnabled(true);
    m_bConnectionBroken = value;
}

Streams::FileTextWriteStreamT<char>* NetConnection::LogStream_() const
{
    return m_bLoggingEnabled && m_PacketLogStream && m_PacketLogStream->IsOpen() ? m_PacketLogStream.Get()
                                                                                 : nullptr;
}

void NetConnection::_SetLogFileName(const Textura::StringT<char16_t>& name)
{
    if ((!m_PacketLogStream || !m_PacketLogStream->IsOpen()) && !SameName(name, m_strLogFileName))
        m_strLogFileName = name;
}

void NetConnection::_SetLogFileTimeStamp(bool value)
{
    if ((!m_PacketLogStream || !m_PacketLogStream->IsOpen()) && value != m_bLogFileTimeStamp)
        m_bLogFileTimeStamp = value;
}

void NetConnection::_SetLoggingEnabled(bool value)
{
    if (value == m_bLoggingEnabled)
        return;
    if (!value) {
        if (!m_PacketLogStream || !m_PacketLogStream->IsOpen())
            Faulter::ThrowAssertException("m_PacketLogStream.IsOpen()", kSource, __LINE__);
        m_PacketLogStream->Close();
        m_bLoggingEnabled = false;
        return;
    }
    Textura::StringT<char16_t> name = m_strLogFileName;
    if (m_bLogFileTimeStamp) {
        Chronel::DateTime now;
        now.GetCurrentDateTime();
        name = Pathwise::AddTimeStampToFileName(name, now);
    }
    CreatePrivateFile(name);
    // A log without time stamp grows over the sessions; a time-stamped one is new.
    auto stream = Streams::FileTextWriteStreamT<char>::Create(
        name, Streams::amRead | Streams::amWrite,
        m_bLogFileTimeStamp ? Streams::crCreateAlways : Streams::crOpenAlways, Streams::smShareRead, true);
    if (!m_bLogFileTimeStamp)
        stream->GetCore()->SeekByte64(0, Streams::dirEnd);
    m_PacketLogStream = stream;
    m_bLoggingEnabled = true;
}

} // namespace KelmarNetCli
