#include "kelmarnetcli_clientrequest.h"

#include "kelmarnetcli_library.h"

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarUser_Interfaces.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmardoc_datalogs.h>
#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_sessionbase.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>
#include <wirely_httpmessages.h>
#include <wirely_netsocket.h>

#include <utility>

namespace KelmarNetCli {
namespace {

namespace RQ = KelmarNet::RequestConstants;

constexpr const char* kSource = "source\\kelmarnetcli_clientrequest";
constexpr int kCodeNotConnected = 22;
constexpr int kCodeNotLoggedOn = 17;
constexpr int kCodeServerDoesNotRespond = 12;
constexpr int kCodeProxyServerDoesNotRespond = 27;

Textura::StringT<char> MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    return Textura::StringT<char>(info->GetMessage(), info->GetMessageLength());
}

// The logon event of the session's data-log service, then of its user service, when
// the connection has a session. A missing service raises the unsupported-service
// error, one without the events the invalid-cast error.
void TellDataLogAndUsers(const Holdwell::AutoPtrC<SessionBase>& session,
                         void (KelmarDef::ILogonEvents::*event)())
{
    if (!session)
        return;
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> dataLog(
        Holdwell::CoPtr<IUnknown>(services->GetService<KelmarDoc::IDataLogService>()));
    (dataLog.Get()->*event)();
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> users(
        Holdwell::CoPtr<IUnknown>(services->GetService<KelmarUser::IUserService>()));
    (users.Get()->*event)();
}

const Faulter::IExceptionWithCodeInfo* CodeOf(const Faulter::ExceptionInfoPtr& info)
{
    return dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get());
}

// The request-executing flag of the connection for the time of one exchange, cleared
// however the exchange ends.
class ExecutionScope
{
public:
    explicit ExecutionScope(const NetConnection& connection) : m_Connection(connection)
    {
        m_Connection._ClientRequestExecutionBegin();
    }
    ~ExecutionScope() { m_Connection._ClientRequestExecutionEnd(); }
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;

private:
    const NetConnection& m_Connection;
};

} // namespace

ClientRequest::ClientRequest(const NetConnection* pConnection) : m_pConnection(pConnection)
{
    FAULTER_ASSERT(pConnection != NULL, kSource, __LINE__);
    m_RequestID = pConnection->GenerateRequestID();
}

ClientRequest::~ClientRequest() = default;

bool ClientRequest::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader reader(Self());
    return reader.ReadResponse(data, length, encoding);
}

void ClientRequest::DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream)
{
    Markwell::XMLWriteStream xml(stream, false);
    _DoWriteRequest(xml);
}

void ClientRequest::_DoWriteRequest(Markwell::XMLWriteStream&) {}

bool ClientRequest::Execute(bool raise)
{
    if (!m_pConnection->IsOpen()) {
        m_nErrorCode = kCodeNotConnected;
        m_strErrorMessage = KelmarNet::ERROR_CLIENT_NOT_CONNECTED;
        return false;
    }
    bool result = false;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { Execute_(raise, result); }, info);
    if (!info)
        return result;

    m_strErrorMessage = MessageOf(info);
    const Faulter::IExceptionWithCodeInfo* coded = CodeOf(info);
    if (coded)
        m_nErrorCode = coded->GetErrorCode();
    NetConnection& connection = const_cast<NetConnection&>(*m_pConnection);

    if (dynamic_cast<const Wirely::NetworkErrorInfo*>(info.Get())) {
        // The session's services hear of the logoff around the closure, which the
        // connection service reports; without a service the closure raises the plain
        // text itself. A logon that fails so was no logon, and a closing connection's
        // logoff request belongs to that closure: neither tells of a logoff.
        const Holdwell::AutoPtrC<SessionBase> session = connection.IsEstablished()
                                                            ? std::as_const(connection).GetSession()
                                                            : Holdwell::AutoPtrC<SessionBase>();
        TellDataLogAndUsers(session, &KelmarDef::ILogonEvents::BeforeLogoff);
        const bool proxy = !connection.GetHttpClient()->GetWebProxy().IsNull();
        connection.Close(proxy ? crProxyServerDoesNotRespond : crServerDoesNotRespond);
        TellDataLogAndUsers(session, &KelmarDef::ILogonEvents::AfterLogoff);
        ThrowClientError(proxy ? kCodeProxyServerDoesNotRespond : kCodeServerDoesNotRespond,
                         LoadText(IDS_NETWORK_ERROR_OCCURRED).c_str(),
                         proxy ? KelmarNet::ERROR_PROXYSERVERDOESNOTRESPOND
                               : KelmarNet::ERROR_SERVERDOESNOTRESPOND,
                         m_strErrorMessage);
    }

    // An error the server answered with a code (its exception answer) is a client
    // error like one that came in an "Error" element.
    if (coded && !info->IsAbortException() && !dynamic_cast<const ClientErrorInfo*>(info.Get())) {
        info = Faulter::ExceptionInfoPtr(new ClientErrorInfo(m_nErrorCode, m_strErrorMessage, {}));
        if (m_nErrorCode == kCodeNotLoggedOn) {
            connection.Close(crNotLoggedOn);
            Faulter::ThrowInformativeException(info);
        }
    }
    // "Not logged on" has closed the connection: its error always leaves.
    if (m_nErrorCode == kCodeNotLoggedOn && dynamic_cast<const ClientErrorInfo*>(info.Get()))
        Faulter::ThrowInformativeException(info);
    if (raise)
        Faulter::ThrowInformativeException(info);
    return false;
}

void ClientRequest::Execute_(bool raise, bool& result)
{
    const ExecutionScope executing(*m_pConnection);
    if (m_RequestID.IsEmpty())
        m_RequestID = m_pConnection->GenerateRequestID();
    Wirely::HttpRequest request;
    WriteRequest(request);
    Wirely::HttpResponse response;
    m_pConnection->GetHttpClient()->SendRequest(request, response);
    ClearErrorInfo();

    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { ReadResponse(response, result); }, info);
    if (!info)
        return;
    result = false;
    m_strErrorMessage = MessageOf(info);
    if (const Faulter::IExceptionWithCodeInfo* coded = CodeOf(info))
        m_nErrorCode = coded->GetErrorCode();
    int code = m_nErrorCode;
    Textura::StringT<char> message = m_strErrorMessage;
    // The classification is the request's error state also when it raises.
    struct Keep
    {
        ClientRequest& request;
        int& code;
        Textura::StringT<char>& message;
        ~Keep()
        {
            request.m_nErrorCode = code;
            request.m_strErrorMessage = message;
        }
    } keep{*this, code, message};
    m_pConnection->HandleReadResponseException(info, raise, code, message);
}

void ClientRequest::WriteRequest(Wirely::HttpRequest& request)
{
    const auto envelope = Streams::DynamicMemTextWriteStreamT<char>::Create();
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream(envelope);
    stream->SetIndentStep(2);
    const auto attribute = [&](const Textura::LightStringT<char>& name,
                               const Textura::StringT<char16_t>& value) {
        stream->WriteChar(' ');
        stream->WriteString(name);
        stream->WriteString("=\"");
        WriteEncoded(value, stream, false);
        stream->WriteChar('"');
    };
    stream->WriteChar('<');
    stream->WriteString(RQ::XML_ELEM_A_REQUEST);
    attribute(RQ::XML_ATTR_A_REQUEST_ID, m_RequestID.GetString());
    const Vexbind::COMID session = m_pConnection->GetSessionID();
    if (!session.IsEmpty())
        attribute(RQ::XML_ATTR_A_REQUEST_SESSION_ID, session.GetString());
    attribute(RQ::XML_ATTR_A_REQUEST_TYPE, Textura::StringT<char16_t>(GetRequestType()));
    stream->WriteChar('>');
    stream->WriteEndOfLine();

    const int before = envelope->GetString().Length();
    stream->Indent();
    DoWriteRequest(stream);
    stream->Unindent();
    if (envelope->GetString().Length() != before)
        stream->WriteEndOfLine();
    stream->WriteString("</");
    stream->WriteString(RQ::XML_ELEM_A_REQUEST);
    stream->WriteChar('>');
    stream->WriteEndOfLine();
    stream->WriteEndOfLine();

    request.SetHeader("X-Content-Kind", "Kelmar-Request");
    request.SetHeader("X-Kelmar-Protocol-Version", "1.0");
    request.SetBody(envelope->GetString());
}

void ClientRequest::ReadResponse(const Wirely::HttpResponse& response, bool& result)
{
    const Markwell::XMLEncoding encoding = response.GetXMLEncodingFromContentType();
    if (!response.ContainsHeader("X-Kelmar-Protocol-Version"))
        Faulter::ThrowException("HTTP response packet does not conform to Kelmar-Protocol");
    const Textura::StringT<char> body = response.GetBody();
    result = DoReadResponse(body.c_str(), body.Length(), encoding);
}

Holdwell::AutoPtrC<NetConnection> ClientRequest::GetConnection() const
{
    Holdwell::AutoPtrC<NetConnection> connection;
    if (m_pConnection.Get())
        connection.Attach(m_pConnection.Get(), true);
    return connection;
}

unsigned long ClientRequest::GetLanguage() const
{
    return LCID_KELMAR_DEFAULT;
}

Holdwell::AutoPtr<ClientRequest> ClientRequest::Self()
{
    Holdwell::AutoPtr<ClientRequest> self;
    self.Attach(this, true);
    return self;
}

void ClientRequest::WriteEncoded(const Textura::LightStringT<char16_t>& text,
                                 const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                 bool encodeWhitespaces)
{
    Markwell::WriteEncodedUTF8(m_EncodingBuffer, text, stream, encodeWhitespaces);
}

void ClientRequest::ClearErrorInfo()
{
    m_nErrorCode = 0;
    m_strErrorMessage.Empty();
}

void ClientRequest::_GetErrorInfo(int& code, Textura::StringT<char>& message) const
{
    code = m_nErrorCode;
    message = m_strErrorMessage;
}

void ClientRequest::ThrowLastError()
{
    if (m_nErrorCode != 0)
        ThrowClientError(m_nErrorCode, m_strErrorMessage);
}

} // namespace KelmarNetCli
