#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getdocumentstatus.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentStatus {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumentstatus";

namespace RC = KelmarNet::RequestConstants::GetDocumentStatus;
namespace AC = KelmarNet::ResponseConstants::GetDocumentStatus;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // The status is a value of the document: refused as "GetDocument" refuses it.
    CheckClientDocumentRight(*session, GetDocumentDef(m_DocKey.GetType_()), m_DocKey,
                             pClientToken->GetUserID(), false);
    m_Status = service->GetDocumentStatus(m_DocKey);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_DOCUMENT_STATUS);
    writer.WriteAttribute(AC::XML_ATTR_W_VALUE, KelmarDoc::EnumToStringW(m_Status));
    writer.EndWriteElement(AC::XML_ELEM_W_DOCUMENT_STATUS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, RC::XML_ELEM_W_GETDOCUMENTSTATUS))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView text;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_DOCKEY))
            text = value;
    }
    if (text.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_GETDOCUMENTSTATUS, RC::XML_ATTR_W_DOCKEY);
    const KelmarDef::DocKey key(text);
    // A key of blanks names no document either.
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_GETDOCUMENTSTATUS, RC::XML_ATTR_W_DOCKEY);
    static_cast<Response&>(*m_pResponse).SetDocKey(key);
    PushElement(RC::XML_ELEM_W_GETDOCUMENTSTATUS);
}

} // namespace GetDocumentStatus
} // namespace Responses
} // namespace KelmarNetSrv
