/*
 * Handles a request that deletes older snapshots. The reader turns the element's attributes into a
 * cut-off date and a table name on the Response, and Execute checks the caller and hands both to
 * the history service. The reader has to run first, because Execute takes its input from those two
 * members alone. The class writes no body of its own, so a failure can only show as an exception.
 */
#include "history/kelmarnetsrv_response_clearhistorybeforedate.h"

#include "documents/kelmarnetsrv_clientchecks.h"
#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ClearHistoryBeforeDate {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_clearhistorybeforedate";

namespace RC = KelmarNet::RequestConstants::ClearHistoryBeforeDate;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const auto& requestType = KelmarNet::RequestConstants::REQUEST_W_CLEAR_HISTORY_BEFORE_DATE;
    // The rights check comes before the table name check and the deletion, so a caller it rejects
    // reaches neither. Its result is not used here, so it can refuse only by throwing.
    HistoryRequests::CheckAdministrator(*pClientToken, requestType);
    // An empty name is a valid request for all document tables and skips the check. "KNS_DEEDS" is
    // checked, while an omitted attribute reaches the service as an empty name.
    if (!m_TableName.IsEmpty())
        CheckClientTableName(*GetServer(), m_TableName, requestType);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    session->GetHistoryService()->ClearHistoryBeforeDate(m_Date, m_TableName);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView date;
    Markwell::XMLView tableName;
    HistoryRequests::ReadBodyElement(
        qName, attributes, RC::XML_ELEM_W_CLEAR_HISTORY_BEFORE_DATE, false, !m_OpenElements.empty(),
        {{RC::XML_ATTR_W_DATE, &date}, {RC::XML_ATTR_W_TABLE_NAME, &tableName}}, 1);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDate(HistoryRequests::ReadDate(RC::XML_ELEM_W_CLEAR_HISTORY_BEFORE_DATE, RC::XML_ATTR_W_DATE,
                                               date, GetDefinitionSet()->GetLanguage()));
    response.SetTableName(Textura::StringT<char16_t>(tableName));
    PushElement(RC::XML_ELEM_W_CLEAR_HISTORY_BEFORE_DATE);
}

} // namespace ClearHistoryBeforeDate
} // namespace Responses
} // namespace KelmarNetSrv
