#include "history/kelmarnetsrv_response_clearhistory.h"

#include "documents/kelmarnetsrv_clientchecks.h"
#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ClearHistory {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_clearhistory";

namespace RC = KelmarNet::RequestConstants::ClearHistory;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // One request empties the history of whole tables: an administrator's alone, and
    // only of the tables that hold documents.
    HistoryRequests::CheckAdministrator(*pClientToken, KelmarNet::RequestConstants::REQUEST_W_CLEAR_HISTORY);
    if (!m_TableName.IsEmpty())
        CheckClientTableName(*GetServer(), m_TableName, KelmarNet::RequestConstants::REQUEST_W_CLEAR_HISTORY);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    session->GetHistoryService()->ClearHistory(m_TableName);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView tableName;
    HistoryRequests::ReadBodyElement(qName, attributes, RC::XML_ELEM_W_CLEAR_HISTORY, false,
                                     !m_OpenElements.empty(), {{RC::XML_ATTR_W_TABLE_NAME, &tableName}}, 0);
    static_cast<Response&>(*m_pResponse).SetTableName(Textura::StringT<char16_t>(tableName));
    PushElement(RC::XML_ELEM_W_CLEAR_HISTORY);
}

} // namespace ClearHistory
} // namespace Responses
} // namespace KelmarNetSrv
