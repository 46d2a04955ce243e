/*
 * Lists the id and date of the snapshots of one document. The reader stores the key and the wanted
 * order, Execute checks access and lets the history service fill the array, and _DoWriteResponse
 * writes one Info element per entry. The sorting is left to the service, and the writer keeps the
 * order of the array.
 */
#include "history/kelmarnetsrv_response_gethistoryinfos.h"

#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryInfos {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_gethistoryinfos";

namespace RC = KelmarNet::RequestConstants::GetHistoryInfos;
namespace AC = KelmarNet::ResponseConstants::GetHistoryInfos;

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
    // Runs before the list is filled, so a refused client leaves nothing in m_HistoryInfos to
    // write.
    HistoryRequests::CheckCanReadHistory(*session, *pClientToken, m_DocKey);
    // The inserter is given the member's address, so what the service adds through it lands
    // directly in m_HistoryInfos and no copying step follows.
    vosk::ArrayInserterT<Holdwell::AutoPtr<KelmarDoc::HistoryInfo>> inserter(&m_HistoryInfos);
    pHistoryService->GetHistory(inserter, m_DocKey, m_bReverseOrder);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    const unsigned long language = GetLanguage();
    // Written even when the array is empty: a document without snapshots gets an empty
    // HistoryInfos element, and there is no Found flag as in the single-snapshot answers.
    writer.BeginWriteElement(AC::XML_ELEM_W_HISTORY_INFOS);
    for (int i = 0; i < m_HistoryInfos.Count(); ++i) {
        // Entries are dereferenced without a test, so the array must hold no null pointers.
        const KelmarDoc::HistoryInfo& info = *m_HistoryInfos[i];
        writer.BeginWriteElement(AC::XML_ELEM_W_INFO);
        writer.WriteAttribute(AC::XML_ATTR_W_ID, info.GetID().GetString());
        writer.WriteAttribute(AC::XML_ATTR_W_DATE, info.GetDate().ToStringW(language));
        writer.EndWriteElement(AC::XML_ELEM_W_INFO);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_HISTORY_INFOS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView key;
    Markwell::XMLView reverse;
    // ReverseOrder may be left out, which fits the final 1 against two listed attributes;
    // GetHistoryBlob needs both of its attributes and passes 2.
    HistoryRequests::ReadBodyElement(
        qName, attributes, RC::XML_ELEM_W_GET_HISTORY_INFOS, true, !m_OpenElements.empty(),
        {{RC::XML_ATTR_W_DOCKEY, &key}, {RC::XML_ATTR_W_REVERSE_ORDER, &reverse}}, 1);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetDocKey(KelmarDef::DocKey(key));
    // Called even when the attribute is missing, so ReadReverseOrder and not the member's initial
    // false decides the order in that case.
    response.SetReverseOrder(HistoryRequests::ReadReverseOrder(RC::XML_ELEM_W_GET_HISTORY_INFOS,
                                                               RC::XML_ATTR_W_REVERSE_ORDER, reverse));
    PushElement(RC::XML_ELEM_W_GET_HISTORY_INFOS);
}

} // namespace GetHistoryInfos
} // namespace Responses
} // namespace KelmarNetSrv
