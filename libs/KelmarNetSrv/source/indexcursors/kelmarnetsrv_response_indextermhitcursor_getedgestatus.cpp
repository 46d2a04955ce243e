#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_getedgestatus.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorGetEdgeStatus {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indextermhitcursor_getedgestatus";

namespace RC = KelmarNet::RequestConstants::IndexTermHitCursorGetEdgeStatus;
namespace AC = KelmarNet::ResponseConstants::IndexTermHitCursorGetEdgeStatus;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor =
        token->GetIndexTermHitCursor(m_Params.cursorID, index);
    scope.HoldIndex(index);
    m_StartEdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
    m_EndEdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_INFO);
    writer.WriteAttribute(AC::XML_ATTR_W_START_EDGE_STATUS, KelmarNet::EnumToStringW(m_StartEdgeStatus));
    writer.WriteAttribute(AC::XML_ATTR_W_END_EDGE_STATUS, KelmarNet::EnumToStringW(m_EndEdgeStatus));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_INFO);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes,
                                        RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_GET_EDGE_STATUS,
                                        {RC::XML_ATTR_W_ID}, m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_GET_EDGE_STATUS);
}

} // namespace IndexTermHitCursorGetEdgeStatus
} // namespace Responses
} // namespace KelmarNetSrv
