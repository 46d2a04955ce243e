#include "kelmarnetcli_request_unregisterdocumentclient.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::UnRegisterDocumentClient {
namespace {

namespace RQ = KelmarNet::RequestConstants::UnRegisterDocumentClient;

constexpr const char* kSource = "source\\kelmarnetcli_request_unregisterdocumentclient";

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_UNREGISTERDOCUMENTCLIENT);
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
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli::Requests::UnRegisterDocumentClient
