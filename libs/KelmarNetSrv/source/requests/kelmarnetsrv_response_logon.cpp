#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_logon.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversecurityservice.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <KelmarUser_Functions.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Squeezel_Mime64Coder.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv::Responses::Logon {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_logon";

namespace RQ = KelmarNet::RequestConstants::Logon;
namespace RS = KelmarNet::ResponseConstants::Logon;

Textura::StringT<char> Narrow(const Textura::StringT<char16_t>& text)
{
    Textura::StringT<char> narrow;
    narrow.Copy(text.c_str(), text.Length());
    return narrow;
}

} // namespace

// ---- Response -------------------------------------------------------------------------

Response::Response(Server* server) : KelmarNetSrv::Response(server) {}

Response::~Response() = default;

void Response::SetLogonInfo(const String& userName, const String& password,
                            const String& authenticationMethod)
{
    m_UserName = userName;
    m_Password = password;
    m_AuthenticationMethod = authenticationMethod;
}

void Response::Execute()
{
    if (m_UserName.IsEmpty())
        Faulter::ThrowAssertException("!m_UserName.IsEmpty()", kFile, __LINE__);
    Server* const server = GetServer();
    if (!server)
        Faulter::ThrowAssertException("m_pServer != NULL", kFile, __LINE__);
    if (server->IsShuttingDown())
        ThrowServerError(21, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    const Holdwell::CoPtr<KelmarUser::IUserService> users = services->GetService<KelmarUser::IUserService>();
    // Inside the handler's own reservation of the thread.
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    const Holdwell::AutoPtr<ServerSecurityService> pSecuriteService = session->GetSecurityService_();
    if (pSecuriteService.IsNull())
        Faulter::ThrowAssertException("!pSecuriteService.IsEmpty()", kFile, __LINE__);

    const Holdwell::CoPtr<KelmarDoc::IAuthenticationGuard> guard =
        pSecuriteService->GetAuthGuardByName(m_AuthenticationMethod);
    if (!guard->CheckCredential(KelmarDoc::AuthIDSpec::Username(m_UserName, m_Password)))
        ThrowServerError(25, KelmarNet::ERROR_BAD_AUTHENTICATION);

    KelmarUser::UserID userID;
    if (!KelmarUser::UserNameToID(KelmarUser::UserServicePtrC(users), m_UserName, userID))
        ThrowServerError(19, KelmarNet::ERROR_UNKNOWN_USER_NAME.c_str(), Narrow(m_UserName));

    // The registry checks the one-session rule and registers in one step: of two
    // logons of one user, the second finds the first connected or being registered.
    const Vexbind::COMID sessionID = Vexbind::COMID::Generate();
    const NetClientTokenPtr token(new NetClientToken(services.Get(), userID, sessionID.GetString()));
    server->AddClientToken(token, !server->GetAllowMultipleLogons());
    m_SessionID = sessionID;
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    if (m_SessionID.IsEmpty())
        Faulter::ThrowAssertException("!m_SessionID.IsEmpty()", kFile, __LINE__);
    writer.BeginWriteElement(RS::XML_ELEM_W_SESSION, false);
    writer.WriteAttribute(RS::XML_ATTR_W_ID, m_SessionID.GetString());
    const auto seconds = static_cast<long long>(GetServer()->GetKeepAliveInterval().GetAsSeconds());
    writer.WriteAttribute(RS::XML_ATTR_W_KEEP_ALIVE_INTERVAL, seconds);
    writer.EndWriteElement();
}

// ---- RequestReaderImpl ----------------------------------------------------------------

RequestReaderImpl::RequestReaderImpl(XMLRequestReader* reader,
                                     Holdwell::AutoPtr<KelmarNetSrv::Response> response)
    : RequestReaderImplBase(reader, response)
{}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RQ::XML_ELEM_W_LOGON))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> user;
    Markwell::XMLView password;
    Textura::StringT<char16_t> method;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RQ::XML_ATTR_W_USER))
            user = Textura::StringT<char16_t>(value);
        else if (Private::IsName(name, RQ::XML_ATTR_W_PASSWORD))
            password = value;
        else if (Private::IsName(name, RQ::XML_ATTR_W_AUTHENTICATION_METHOD))
            method = Textura::StringT<char16_t>(value);
        else
            Markwell::ErrUnrecognizedAttribute(RQ::XML_ELEM_W_LOGON, name);
    }
    if (user.IsEmpty())
        Markwell::ErrAttributeMissing(RQ::XML_ELEM_W_LOGON, RQ::XML_ATTR_W_USER);
    const Holdwell::AutoPtr<KelmarNetSrv::Response> response = GetResponse();
    Response* const logon = dynamic_cast<Response*>(response.Get());
    if (!logon)
        Faulter::ThrowAssertException("the response is a logon response", kFile, __LINE__);
    logon->SetLogonInfo(user, DecodePassword(password), method);
    PushElement(qName);
}

Textura::StringT<char16_t> RequestReaderImpl::DecodePassword(const Markwell::XMLView& text)
{
    vosk::ArrayT<unsigned char> bytes;
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    // Text without the coder's header leaves the bytes empty.
    if (coder.Decode(text.c_str(), text.Length(), bytes) != 1)
        bytes.RemoveAll();
    Textura::StringT<char16_t> password;
    if (bytes.Count() > 0)
        password.Copy(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count());
    return password;
}

} // namespace KelmarNetSrv::Responses::Logon
