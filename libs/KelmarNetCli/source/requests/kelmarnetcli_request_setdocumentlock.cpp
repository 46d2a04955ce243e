#include "kelmarnetcli_request_setdocumentlock.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli {
namespace {

namespace RQ = KelmarNet::RequestConstants::SetDocumentLock;

} // namespace

SetDocumentLockRequest::SetDocumentLockRequest(const NetConnection* pConnection, const DocKey& docKey,
                                               KelmarDoc::EnumLockState lockState)
    : ClientRequest(pConnection), m_DocKey(docKey), m_LockState(lockState)
{}

SetDocumentLockRequest::~SetDocumentLockRequest() = default;

Textura::StringT<char> SetDocumentLockRequest::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SETDOCUMENTLOCK);
}

bool SetDocumentLockRequest::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void SetDocumentLockRequest::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_SETDOCUMENTLOCK, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.WriteAttribute(RQ::XML_ATTR_W_LOCKSTATE, KelmarDoc::EnumToStringW(m_LockState));
    stream.EndWriteElement();
}

Holdwell::AutoPtr<SetDocumentLockRequest> SetDocumentLockRequest::Self()
{
    Holdwell::AutoPtr<SetDocumentLockRequest> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
