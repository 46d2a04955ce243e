/*
 * Moves a registered descriptor cursor and reports how far it went and how its two edges stand
 * afterwards. DoStartElement fills Params with the cursor id, move type, count and filter; Execute
 * picks the cursor call from the move type and the filter, then reads both edge states;
 * _DoWriteResponse only writes the three stored results. The cursor itself is changed, so a later
 * request with the same id starts from the new place.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_move.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorMove {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_move";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorMove;
namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorMove;

// The move types as the reader gives them (the values of KelmarNet::CursorMoveEnum).
enum : int
{
    // Execute switches on a plain int, so these numbers must stay equal to what the body's
    // MoveType returns; 0 is also the default in Params.
    kFirst = 0,
    kPrev = 1,
    kNext = 2,
    kLast = 3,
};

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor =
        token->GetIndexDescriptorCursor(m_Params.cursorID, index);
    scope.HoldIndex(index);
    // An empty pointer for the matcher parameter that comes first in the filtered overloads; this
    // request has only a filter text to offer.
    const Holdwell::CoPtrC<vosk::_IMatch> noMatcher;
    switch (m_Params.moveType) {
    case kFirst:
        cursor->MoveFirst();
        // No step count is taken from MoveFirst or MoveLast, so -1 marks its absence; count and
        // filter are not looked at on these two paths.
        m_nActualMoveCount = -1;
        break;
    case kLast:
        cursor->MoveLast();
        m_nActualMoveCount = -1;
        break;
    case kNext:
        // The filter chooses the overload: Count 5 with no filter calls MoveNext(5), while Count 5
        // with the filter "riv" calls MoveNext(noMatcher, 5, "riv"). The count is passed on as it
        // came, negative values included.
        m_nActualMoveCount = m_Params.filter.IsEmpty()
                                 ? cursor->MoveNext(m_Params.count)
                                 : cursor->MoveNext(noMatcher, m_Params.count, m_Params.filter);
        break;
    // kPrev has no case of its own and lands here, as would any number outside the four.
    default:
        m_nActualMoveCount = m_Params.filter.IsEmpty()
                                 ? cursor->MovePrev(m_Params.count)
                                 : cursor->MovePrev(noMatcher, m_Params.count, m_Params.filter);
        break;
    }
    // Both edges are read after the switch, so they describe the place the cursor has reached and
    // not the one it left.
    m_StartEdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
    m_EndEdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_MOVED);
    writer.WriteAttribute(AC::XML_ATTR_W_ACTUAL_MOVE_COUNT, m_nActualMoveCount);
    writer.WriteAttribute(AC::XML_ATTR_W_START_EDGE_STATUS, KelmarNet::EnumToStringW(m_StartEdgeStatus));
    writer.WriteAttribute(AC::XML_ATTR_W_END_EDGE_STATUS, KelmarNet::EnumToStringW(m_EndEdgeStatus));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_MOVED);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_MOVE,
                                        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_MOVE_TYPE, RC::XML_ATTR_W_COUNT,
                                         RC::XML_ATTR_W_FILTER_DESCRIPTORS},
                                        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.moveType = body.MoveType(RC::XML_ATTR_W_MOVE_TYPE);
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    params.filter = body.Get(RC::XML_ATTR_W_FILTER_DESCRIPTORS);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_MOVE);
}

} // namespace IndexDescriptorCursorMove
} // namespace Responses
} // namespace KelmarNetSrv
