#include <kelmarnetsrv_response_lookuparray.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_queryservice.h>

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace LookupArray {

namespace {

namespace RC = KelmarNet::RequestConstants;
namespace AC = KelmarNet::ResponseConstants::LookupArray;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : FieldQueryResponseBase(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const KelmarDef::FieldDef::PtrC fieldDef = PrepareQuery_(RC::REQUEST_W_LOOKUPARRAY);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDB::DBQueryService> queries = session->GetQueryService_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    m_bResult = queries->GetLookupArray(m_ForeignKey, fieldDef, m_LCID, m_Values, m_ColumnNames, m_pQuery);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_DATA);
    writer.WriteAttribute(AC::XML_ATTR_W_RESULT, m_bResult);
    if (m_bResult) {
        WriteList_(writer, AC::XML_ELEM_W_VALUES, m_Values);
        WriteList_(writer, AC::XML_ELEM_W_COLUMN_NAMES, m_ColumnNames);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_DATA);
}

} // namespace LookupArray
} // namespace Responses
} // namespace KelmarNetSrv
