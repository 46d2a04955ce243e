/*
 * Answers how many snapshots one document has. The reader stores the document key, Execute checks
 * that the client may read that document's history and then stores the count, and _DoWriteResponse
 * writes it as a single attribute. The count is valid only after Execute has returned normally.
 */
#include "history/kelmarnetsrv_response_getdocumenthistorycount.h"

#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentHistoryCount {

namespace {

// Passed with __LINE__ to the assertion exceptions below. It is a fixed string and not __FILE__,
// so it has to be changed by hand if the file is renamed.
constexpr const char* kFile = "source\\kelmarnetsrv_response_getdocumenthistorycount";

namespace RC = KelmarNet::RequestConstants::GetDocumentHistoryCount;
namespace AC = KelmarNet::ResponseConstants::GetDocumentHistoryCount;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<KelmarDoc::HistoryService> pHistoryService = GetSession()->GetHistoryService();
    if (pHistoryService.IsNull())
        Faulter::ThrowAssertException("!pHistoryService.IsEmpty()", kFile, __LINE__);
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    // A named local, so the reservation lasts until Execute returns or throws and covers both the
    // access check and the count. An unnamed temporary would end on this same statement.
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // Must stay ahead of the count, since even the number of snapshots tells something about a
    // document the client may not read.
    HistoryRequests::CheckCanReadHistory(*session, *pClientToken, m_DocKey);
    m_nCount = pHistoryService->GetDocumentHistoryCount(m_DocKey);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_GET_HISTORY_COUNT);
    writer.WriteAttribute(AC::XML_ATTR_W_COUNT, m_nCount);
    writer.EndWriteElement(AC::XML_ELEM_W_GET_HISTORY_COUNT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView key;
    HistoryRequests::ReadBodyElement(qName, attributes, RC::XML_ELEM_W_GET_HISTORY_COUNT, true,
                                     !m_OpenElements.empty(), {{RC::XML_ATTR_W_DOCKEY, &key}}, 1);
    static_cast<Response&>(*m_pResponse).SetDocKey(KelmarDef::DocKey(key));
    PushElement(RC::XML_ELEM_W_GET_HISTORY_COUNT);
}

} // namespace GetDocumentHistoryCount
} // namespace Responses
} // namespace KelmarNetSrv
