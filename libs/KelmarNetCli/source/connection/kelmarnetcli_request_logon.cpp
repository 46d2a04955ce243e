#include "kelmarnetcli_request_logon.h"

#include "kelmarnetcli_names.h"

#include <Chronel_TimeSpan.h>
#include <Holdwell_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Textura_NumberText.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <platform/typename.h>

namespace KelmarNetCli::Requests::Logon {
namespace {

namespace RQ = KelmarNet::RequestConstants::Logon;
namespace RS = KelmarNet::ResponseConstants::Logon;

constexpr const char* kSource = "source\\kelmarnetcli_request_logon";

template <class To, class From>
To* CastRequest(From* request)
{
    To* to = dynamic_cast<To*>(request);
    if (request && !to)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<From*>().c_str(),
                                          platform::TypeName<To*>().c_str(), kSource, __LINE__);
    return to;
}

} // namespace

Request::Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_LOGON);
}

void Request::SetLogonData(const Textura::StringT<char16_t>& user, const Textura::StringT<char16_t>& password,
                           const Textura::StringT<char16_t>& authenticationMethod)
{
    m_strUser = user;
    m_strPassword = password;
    m_strAuthenticationMethod = authenticationMethod;
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_LOGON, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_USER, m_strUser);
    stream.WriteAttribute(RQ::XML_ATTR_W_PASSWORD, m_strPassword);
    stream.WriteAttribute(RQ::XML_ATTR_W_AUTHENTICATION_METHOD, m_strAuthenticationMethod);
    stream.EndWriteElement();
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    const ResponseReaderImplPtr reader(new Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>());
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(Holdwell::AutoPtr<XMLResponseReaderImplBase>(reader), data, length,
                                 encoding);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    RequestPtr request;
    request.Attach(CastRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get()), true);
    return request;
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    RequestPtrC request;
    request.Attach(CastRequest<const Request>(XMLResponseReaderImplBase::GetRequest().Get()), true);
    return request;
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_SESSION))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> id, interval;
    for (int i = 0; i < attributes->Count(); ++i) {
        Markwell::XMLView name, value;
        attributes->Get(i, name, value);
        if (SameName(name, RS::XML_ATTR_W_ID))
            id = Textura::StringT<char16_t>(value);
        else if (SameName(name, RS::XML_ATTR_W_KEEP_ALIVE_INTERVAL))
            interval = Textura::StringT<char16_t>(value);
        else
            Markwell::ErrUnrecognizedAttribute(qName, name);
    }
    if (id.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_ID);
    const RequestPtr request = GetRequest();
    request->m_SessionID = Vexbind::COMID(id);
    if (!interval.IsEmpty()) {
        int seconds = 0;
        Textura::StringIteratorT<char16_t> it(interval.c_str(), interval.Length());
        if (!it.GetInt(seconds, 0) || seconds < 1)
            Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_KEEP_ALIVE_INTERVAL, interval);
        request->m_nKeepAliveInterval = seconds;
        Chronel::TimeSpan span;
        span.SetAsSeconds(static_cast<double>(seconds));
        const Holdwell::AutoPtrC<NetConnection> connection = request->GetConnection();
        const_cast<NetConnection*>(connection.Get())->SetKeepAliveInterval(span);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::Logon
