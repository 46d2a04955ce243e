#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_open.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexSectionCursorOpen {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexsectioncursor_open";

namespace RC = KelmarNet::RequestConstants::IndexSectionCursorOpen;
namespace AC = KelmarNet::ResponseConstants::IndexSectionCursorOpen;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    const IndexCursors::CursorScope scope(*this, true, true);
    // The token refuses a cursor beyond the client's bound before it opens anything.
    token->OpenIndexSectionCursor(m_Params.indexID, m_Params.mode, m_pCursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_SECTION_CURSOR);
    writer.WriteAttribute(AC::XML_ATTR_W_ID, Holdwell::CoPtrC<vosk::IObjectWithID>(m_pCursor)->GetID());
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_SECTION_CURSOR);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_SECTION_CURSOR_OPEN,
                                        {RC::XML_ATTR_W_INDEX_ID, RC::XML_ATTR_W_MODE}, m_OpenElements);
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    params.mode =
        body.Enum<KelmarNet::OpenCursorModeEnum>(RC::XML_ATTR_W_MODE, body.Required(RC::XML_ATTR_W_MODE));
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_SECTION_CURSOR_OPEN);
}

} // namespace IndexSectionCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
