/*
 * Looks up one snapshot by table name and id and writes it out with its document key. The reader
 * fills in the name and id, Execute does the lookup and the access check, and _DoWriteResponse
 * then works only from the result members. The request does not say which document is meant, so
 * access can be judged only after the snapshot has been loaded.
 */
#include "history/kelmarnetsrv_response_findhistoryblobbyid.h"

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
namespace FindHistoryBlobByID {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_findhistoryblobbyid";

namespace RC = KelmarNet::RequestConstants::FindHistoryBlobByID;
namespace AC = KelmarNet::ResponseConstants::FindHistoryBlobByID;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    // The lookup goes through a table object, which this database-level service hands out by base
    // table name.
    const Holdwell::AutoPtr<KelmarDB::DBHistoryService> pHistoryService = session->GetHistoryService_();
    if (pHistoryService.IsNull())
        Faulter::ThrowAssertException("!pHistoryService.IsEmpty()", kFile, __LINE__);
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // The name goes into the statements with "_HIST" appended: a document table's only.
    CheckClientTableName(*GetServer(), m_BaseTableName,
                         KelmarNet::RequestConstants::REQUEST_W_FIND_HISTORY_BLOB_BY_ID);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    // The result stays in a local until the access check has passed. If the check throws, m_bFound
    // is still false and m_pHistoryBlob still null, so the object never holds a snapshot the
    // client may not see.
    Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> found;
    const bool isFound =
        pHistoryService->GetHistoryBlobTable(m_BaseTableName)->FindHistoryBlobByID(m_HistoryBlobID, found);
    // A snapshot is an old version of its document: it is the client's to see only
    // when the document is.
    if (isFound)
        HistoryRequests::CheckCanReadHistory(*session, *pClientToken, found->GetDocKey());
    // Reached with no match as well: the check is skipped then, and the answer carries
    // Found="false" without a Blob.
    m_bFound = isFound;
    m_pHistoryBlob = found;
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_FIND_HISTORY_BLOB_BY_ID);
    writer.WriteAttribute(AC::XML_ATTR_W_FOUND, m_bFound);
    // The true asks WriteBlob for the key form, because the client sent the id and does not yet
    // know the document. GetHistoryBlob passes false for the opposite reason.
    if (m_bFound && !m_pHistoryBlob.IsNull())
        HistoryRequests::WriteBlob(writer, *m_pHistoryBlob, true, GetLanguage());
    writer.EndWriteElement(AC::XML_ELEM_W_FIND_HISTORY_BLOB_BY_ID);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    Markwell::XMLView tableName;
    Markwell::XMLView id;
    HistoryRequests::ReadBodyElement(
        qName, attributes, RC::XML_ELEM_W_FIND_HISTORY_BLOB_BY_ID, true, !m_OpenElements.empty(),
        {{RC::XML_ATTR_W_BASE_TABLE_NAME, &tableName}, {RC::XML_ATTR_W_ID, &id}}, 2);
    // The cast is unchecked, so this reader must be paired with the Response of this same
    // namespace.
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetBaseTableName(Textura::StringT<char16_t>(tableName));
    response.SetHistoryBlobID(Vexbind::COMID(id));
    PushElement(RC::XML_ELEM_W_FIND_HISTORY_BLOB_BY_ID);
}

} // namespace FindHistoryBlobByID
} // namespace Responses
} // namespace KelmarNetSrv
