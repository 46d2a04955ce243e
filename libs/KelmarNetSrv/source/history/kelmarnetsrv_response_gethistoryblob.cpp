/*
 * Fetches the snapshot of one document taken at a given moment. The reader parses the key and
 * date, Execute checks access to the document and asks the history service, and _DoWriteResponse
 * writes the flag and, on a match, the snapshot. Here the key comes with the request, so access is
 * settled before anything is looked up.
 */
#include "history/kelmarnetsrv_response_gethistoryblob.h"

#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryBlob {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_gethistoryblob";

namespace RC = KelmarNet::RequestConstants::GetHistoryBlob;
namespace AC = KelmarNet::ResponseConstants::GetHistoryBlob;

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
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // Throwing here leaves m_bFound false and the snapshot pointer null, as the lookup below has
    // not run.
    HistoryRequests::CheckCanReadHistory(*session, *pClientToken, m_DocKey);
    // The date has to match exactly: a snapshot taken at 10:00:00:125 is not found by asking for
    // 10:00:00.
    m_bFound = pHistoryService->GetHistoryBlob(m_DocKey, m_Date, m_pHistoryBlob);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_GET_HISTORY_BLOB);
    writer.WriteAttribute(AC::XML_ATTR_W_FOUND, m_bFound);
    // Both conditions are needed, since the flag and the pointer are set separately by the service
    // and the pointer is dereferenced. The false selects the id form, as the client already knows
    // the key.
    if (m_bFound && !m_pHistoryBlob.IsNull())
        HistoryRequests::WriteBlob(writer, *m_pHistoryBlob, false, GetLanguage());
    writer.EndWriteElement(AC::XML_ELEM_W_GET_HISTORY_BLOB);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView key;
    Markwell::XMLView date;
    HistoryRequests::ReadBodyElement(qName, attributes, RC::XML_ELEM_W_GET_HISTORY_BLOB, true,
                                     !m_OpenElements.empty(),
                                     {{RC::XML_ATTR_W_DOCKEY, &key}, {RC::XML_ATTR_W_DATE, &date}}, 2);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(KelmarDef::DocKey(key));
    // The text is read by the definition set's language, because a date such as 1/2/2027 means 1
    // February or 2 January depending on it.
    response.SetDate(HistoryRequests::ReadDate(RC::XML_ELEM_W_GET_HISTORY_BLOB, RC::XML_ATTR_W_DATE, date,
                                               GetDefinitionSet()->GetLanguage()));
    PushElement(RC::XML_ELEM_W_GET_HISTORY_BLOB);
}

} // namespace GetHistoryBlob
} // namespace Responses
} // namespace KelmarNetSrv
