#include "documents/kelmarnetsrv_documentrequests.h"

#include <kelmarnetsrv_response_getdocument.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocument";

namespace RC = KelmarNet::RequestConstants::GetDocument;
namespace AC = KelmarNet::ResponseConstants::GetDocument;

} // namespace

GetDocumentResponse::GetDocumentResponse(Server* server, NetClientTokenPtr token)
    : AuthenticResponse(server, token)
{}

GetDocumentResponse::~GetDocumentResponse() = default;

// No pool lock is held here: the service looks the pool up under the pool's mutex and
// loads a document that is not pooled outside it, without pooling it, so no other user
// of the pool sees a find half done. Held for the whole find, the lock made every
// client's "GetDocument" wait for every other's load.
// The locals go in the reverse order: the reservation, the token, the definition, the
// service.
void GetDocumentResponse::Execute()
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_DocKey.GetType_());
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // The read right is judged on what the database holds now.
    session->GetSecurityService()->InvalidateCachedSecurityInfo(m_DocKey);
    if (!service->FindDocumentByKey(documentDef, m_DocKey, m_pDocument,
                                    KelmarDoc::DocumentService::StringArrayPtr(), true)) {
        Textura::StringT<char> key;
        key.CopyCP(65001, m_DocKey.GetText().c_str(), m_DocKey.GetText().Length());
        ThrowServerError(5, KelmarNet::ERROR_DOCUMENT_NOT_FOUND.c_str(), key.SQuote());
    }
}

void GetDocumentResponse::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, __LINE__);
    // Whoever changes the pooled document waits until its XML is written.
    const KelmarDoc::Document::ReadLock lock(m_pDocument.Get(), kFile, __LINE__);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> documentWriter(new KelmarDoc::XMLDocWriter(true));
    documentWriter->SetIgnoreIndents(writer.GetIgnoreIndents());
    writer.BeginWriteElement(AC::XML_ELEM_W_GET_DOCUMENT);
    writer.WriteAttribute(AC::XML_ATTR_W_DOCUMENT_STATUS,
                          KelmarDoc::EnumToStringW(m_pDocument->GetDocumentStatus()).c_str());
    documentWriter->WriteContent(writer.Self(), KelmarDoc::DocumentPtrC(m_pDocument), true);
    writer.EndWriteElement(AC::XML_ELEM_W_GET_DOCUMENT);
}

void GetDocumentRequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                                  const Markwell::XMLView& qName,
                                                  Markwell::XMLAttributesPtr attributes)
{
    const KelmarDef::DocKey key =
        ReadDocumentKeyElement(qName, attributes, RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    static_cast<GetDocumentResponse&>(*m_pResponse).SetDocKey(key);
    PushElement(RC::XML_ELEM_W_DOCUMENT);
}

} // namespace KelmarNetSrv
