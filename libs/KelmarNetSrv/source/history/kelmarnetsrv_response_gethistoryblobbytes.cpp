/*
 * Returns the stored content of one snapshot as hexadecimal text. The reader supplies the table
 * name and id, and Execute works in two lookups: the first finds the document the snapshot belongs
 * to, the second reads the bytes once access to that document has been checked. _DoWriteResponse
 * then writes whatever flag and bytes Execute left behind.
 */
#include "history/kelmarnetsrv_response_gethistoryblobbytes.h"

#include "documents/kelmarnetsrv_clientchecks.h"
#include "history/kelmarnetsrv_historyrequests.h"

#include <kelmarnetsrv_serversession.h>

#include <kelmardb_dbhistoryservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryBlobBytes {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_gethistoryblobbytes";

namespace RC = KelmarNet::RequestConstants::GetHistoryBlobBytes;
namespace AC = KelmarNet::ResponseConstants::GetHistoryBlobBytes;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDB::DBHistoryService> pHistoryService = session->GetHistoryService_();
    if (pHistoryService.IsNull())
        Faulter::ThrowAssertException("!pHistoryService.IsEmpty()", kFile, __LINE__);
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // The client's table name is used to reach the history table, so it is checked before any
    // lookup is made with it.
    CheckClientTableName(*GetServer(), m_BaseTableName,
                         KelmarNet::RequestConstants::REQUEST_W_GET_HISTORY_BLOB_BYTES);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::AutoPtr<KelmarDB::DBHistoryBlobTable> table =
        pHistoryService->GetHistoryBlobTable(m_BaseTableName);
    // The content of a snapshot is its document's: the key the snapshot carries is
    // checked before a byte is read.
    KelmarDef::DocKey key;
    // An unknown id has no document to check access against, so it ends here as a normal "not
    // found" answer and not as an error. Flag and bytes are both reset, so nothing from an earlier
    // run could be written.
    if (!table->HistoryBlobIDToDocKey(m_HistoryBlobID, key)) {
        m_bFound = false;
        m_Bytes.Empty();
        return;
    }
    HistoryRequests::CheckCanReadHistory(*session, *pClientToken, key);
    // The flag comes from this second lookup and not from the first. If the snapshot is deleted
    // between the two, the answer can still be "not found".
    m_bFound = table->GetHistoryBlobBytes(m_HistoryBlobID, m_Bytes);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_GET_HISTORY_BLOB_BYTES);
    writer.WriteAttribute(AC::XML_ATTR_W_FOUND, m_bFound);
    // The flag decides and not the array's length: a snapshot with no content still gets a Bytes
    // element, which tells it apart from an unknown id.
    if (m_bFound) {
        writer.BeginWriteElement(AC::XML_ELEM_W_BYTES);
        // The bytes 3C 3F 78 become "3C3F78", so the text is at least twice as long as the
        // content.
        writer.WriteAttributeHexArray(AC::XML_ATTR_W_VALUE, m_Bytes);
        writer.EndWriteElement(AC::XML_ELEM_W_BYTES);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_GET_HISTORY_BLOB_BYTES);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView tableName;
    Markwell::XMLView id;
    HistoryRequests::ReadBodyElement(
        qName, attributes, RC::XML_ELEM_W_GET_HISTORY_BLOB_BYTES, true, !m_OpenElements.empty(),
        {{RC::XML_ATTR_W_BASE_TABLE_NAME, &tableName}, {RC::XML_ATTR_W_ID, &id}}, 2);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetBaseTableName(Textura::StringT<char16_t>(tableName));
    response.SetHistoryBlobID(Vexbind::COMID(id));
    PushElement(RC::XML_ELEM_W_GET_HISTORY_BLOB_BYTES);
}

} // namespace GetHistoryBlobBytes
} // namespace Responses
} // namespace KelmarNetSrv
