#include "kelmarnetcli_request_registerdocumentclient.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::RegisterDocumentClient {
namespace {

namespace RQ = KelmarNet::RequestConstants::RegisterDocumentClient;

constexpr const char* kSource = "source\\kelmarnetcli_request_registerdocumentclient";

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey,
                 KelmarDoc::DocumentClientType clientType)
    : ClientRequest(pConnection), m_DocKey(docKey), m_ClientType(clientType)
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_REGISTERDOCUMENTCLIENT);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.WriteAttribute(RQ::XML_ATTR_W_CLIENT_TYPE, KelmarDoc::EnumToStringW(m_ClientType));
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli::Requests::RegisterDocumentClient
