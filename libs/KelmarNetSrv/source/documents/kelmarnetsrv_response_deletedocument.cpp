#include "documents/kelmarnetsrv_documentrequests.h"

#include <kelmarnetsrv_response_deletedocument.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrv {
namespace Responses {
namespace DeleteDocument {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_deletedocument";

namespace RC = KelmarNet::RequestConstants::DeleteDocument;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

// The session's document service deletes for the calling client: for now the SQL
// store's, whose delete checks the row, its lock and the delete right of the client's
// user. The server's document service takes its place with DeleteDocumentForUser.
void Response::Execute()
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
    service->DeleteDocument(documentDef, m_DocKey);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const KelmarDef::DocKey key =
        ReadDocumentKeyElement(qName, attributes, RC::XML_ELEM_W_DOCUMENT, RC::XML_ATTR_W_KEY);
    static_cast<Response&>(*m_pResponse).SetDocKey(key);
    PushElement(RC::XML_ELEM_W_DOCUMENT);
}

} // namespace DeleteDocument
} // namespace Responses
} // namespace KelmarNetSrv
