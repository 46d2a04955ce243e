#include "documents/kelmarnetsrv_documentrequests.h"

#include <kelmarnetsrv_response_deletedocument.h>
#include <kelmarnetsrv_serverdocumentservice.h>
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

// The server's document service deletes for the calling client, with the delete
// right of the client's user and the lock the row holds.
void Response::Execute()
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<ServerDocumentService> service(session->GetDocumentService());
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDef(m_DocKey.GetType_());
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    service->DeleteDocumentForUser(documentDef, m_DocKey);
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
