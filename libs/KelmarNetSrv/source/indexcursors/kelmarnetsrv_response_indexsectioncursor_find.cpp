#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_find.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexSectionCursorFind {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexsectioncursor_find";

namespace RC = KelmarNet::RequestConstants::IndexSectionCursorFind;
namespace AC = KelmarNet::ResponseConstants::IndexSectionCursorFind;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor =
        token->GetIndexSectionCursor(m_Params.cursorID, index);
    scope.HoldIndex(index);
    m_bFound = m_Params.direction == KelmarNet::cdiForward ? cursor->FindNext(m_Params.spec)
                                                           : cursor->FindPrev(m_Params.spec);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND_RESULT);
    writer.WriteAttribute(AC::XML_ATTR_W_FOUND, m_bFound);
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND_RESULT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND,
                                        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_SECTION_ID,
                                         RC::XML_ATTR_W_SECTION_DISPLAY_LABEL, RC::XML_ATTR_W_DIRECTION},
                                        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    const Response::String sectionID = body.Required(RC::XML_ATTR_W_SECTION_ID);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    params.spec = KelmarIdx::SectionSpec(body.Get(RC::XML_ATTR_W_SECTION_DISPLAY_LABEL), sectionID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_SECTION_CURSOR_FIND);
}

} // namespace IndexSectionCursorFind
} // namespace Responses
} // namespace KelmarNetSrv
