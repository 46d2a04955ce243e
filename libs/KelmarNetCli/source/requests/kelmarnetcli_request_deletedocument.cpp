#include "kelmarnetcli_request_deletedocument.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli {
namespace {

namespace RQ = KelmarNet::RequestConstants::DeleteDocument;

constexpr const char* kSource = "source\\kelmarnetcli_request_deletedocument";

} // namespace

DeleteDocumentRequest::DeleteDocumentRequest(const NetConnection* pConnection, const DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{}

DeleteDocumentRequest::~DeleteDocumentRequest() = default;

Textura::StringT<char> DeleteDocumentRequest::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_DELETEDOCUMENT);
}

bool DeleteDocumentRequest::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void DeleteDocumentRequest::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kSource, __LINE__);
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.EndWriteElement();
}

Holdwell::AutoPtr<DeleteDocumentRequest> DeleteDocumentRequest::Self()
{
    Holdwell::AutoPtr<DeleteDocumentRequest> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
