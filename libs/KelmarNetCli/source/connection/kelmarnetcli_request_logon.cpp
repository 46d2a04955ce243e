#include "kelmarnetcli_request_logon.h"

#include "kelmarnetcli_names.h"
#include "kelmarnetcli_responseattributereader.h"

#include <Chronel_TimeSpan.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::Logon {
namespace {

namespace RQ = KelmarNet::RequestConstants::Logon;
namespace RS = KelmarNet::ResponseConstants::Logon;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_logon";

// The session id only in the form both ends compare alike: the 36 characters of a
// GUID's text, hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens,
// in either letter case (kept as received).
bool ToSessionID(const Attributes::Text& text, Textura::StringT<char16_t>& id)
{
    if (text.Length() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text.c_str()[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool digit = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (hyphen ? c != u'-' : !digit)
            return false;
    }
    id = Textura::StringT<char16_t>(text);
    return true;
}

// Whole seconds, at least one.
bool ToInterval(const Attributes::Text& text, int& seconds)
{
    int value = 0;
    if (!Attributes::ToInt(text, value) || value < 1)
        return false;
    seconds = value;
    return true;
}

} // namespace

Request::Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}

Request::~Request() = default;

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
    // Both the reader and the request are automatic objects: the pointers attach to
    // their counts and let them go before this returns.
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_SESSION))
        Markwell::ErrUnrecognizedElement(qName);
    // "Session" wherever it stands: its place is not checked.
    Textura::StringT<char16_t> id;
    int interval = -1;
    Attributes::Slot slots[] = {
        Attributes::With<Textura::StringT<char16_t>, ToSessionID>(RS::XML_ATTR_W_ID, true, id),
        Attributes::With<int, ToInterval>(RS::XML_ATTR_W_KEEP_ALIVE_INTERVAL, false, interval),
    };
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    request->m_SessionID = Vexbind::COMID(id);
    if (interval != -1) {
        request->m_nKeepAliveInterval = interval;
        Chronel::TimeSpan span;
        span.SetAsSeconds(static_cast<double>(interval));
        const Holdwell::AutoPtrC<NetConnection> connection = request->GetConnection();
        const_cast<NetConnection*>(connection.Get())->SetKeepAliveInterval(span);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::Logon
