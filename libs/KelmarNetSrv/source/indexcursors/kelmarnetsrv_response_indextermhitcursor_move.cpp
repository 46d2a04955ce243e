#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_move.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorMove {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indextermhitcursor_move";

namespace RC = KelmarNet::RequestConstants::IndexTermHitCursorMove;
namespace AC = KelmarNet::ResponseConstants::IndexTermHitCursorMove;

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
    m_nActualMoveCount = IndexCursors::MoveAsAsked(*cursor, m_Params.moveType, m_Params.count);
    m_StartEdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
    m_EndEdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_MOVED);
    writer.WriteAttribute(AC::XML_ATTR_W_ACTUAL_MOVE_COUNT, m_nActualMoveCount);
    writer.WriteAttribute(AC::XML_ATTR_W_START_EDGE_STATUS, KelmarNet::EnumToStringW(m_StartEdgeStatus));
    writer.WriteAttribute(AC::XML_ATTR_W_END_EDGE_STATUS, KelmarNet::EnumToStringW(m_EndEdgeStatus));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_MOVED);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_MOVE,
                                        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_MOVE_TYPE, RC::XML_ATTR_W_COUNT},
                                        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.moveType = body.MoveType(RC::XML_ATTR_W_MOVE_TYPE);
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_MOVE);
}

} // namespace IndexTermHitCursorMove
} // namespace Responses
} // namespace KelmarNetSrv
