#include "indexcursors/kelmarnetsrv_response_indexquerycursor_getedgestatus.h"

#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_indexquerycursortasks.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexQueryCursorGetEdgeStatus {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexquerycursor_getedgestatus";

namespace RC = KelmarNet::RequestConstants::IndexQueryCursorGetEdgeStatus;
namespace AC = KelmarNet::ResponseConstants::IndexQueryCursorGetEdgeStatus;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor =
        token->GetIndexQueryCursor(m_Params.cursorID, index);
    const IndexReadLock read(index, kFile, __LINE__);
    m_bAtEnd = cursor->AtEnd();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_QUERY_CURSOR_EDGE_STATUS);
    writer.WriteAttribute(AC::XML_ATTR_W_AT_END, String(m_bAtEnd ? u"true" : u"false"));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_QUERY_CURSOR_EDGE_STATUS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_QUERY_CURSOR_GET_EDGE_STATUS,
                                        {RC::XML_ATTR_W_ID}, m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_QUERY_CURSOR_GET_EDGE_STATUS);
}

} // namespace IndexQueryCursorGetEdgeStatus
} // namespace Responses
} // namespace KelmarNetSrv
