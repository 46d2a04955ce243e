/*
 * Opens a new descriptor cursor on one section of an index and answers with the id by which later
 * requests can name it. DoStartElement builds a descriptor location from the section attributes,
 * Execute has the client token open the cursor, and _DoWriteResponse asks the cursor for its id. A
 * failed open still gives a normal answer element, with "-1" as the id.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_open.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorOpen {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_open";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorOpen;
namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorOpen;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    // The token call below takes an index id and gives back no index pointer, so there is nothing
    // for HoldIndex here and the scope can be const.
    const IndexCursors::CursorScope scope(*this, true, true);
    m_bOpened =
        token->OpenIndexDescriptorCursor(m_Params.indexID, m_Params.location, m_Params.mode, m_pCursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR);
    // Only the chosen branch is evaluated, so m_pCursor is converted and asked for its id only
    // when the open succeeded.
    writer.WriteAttribute(AC::XML_ATTR_W_ID, m_bOpened
                                                 ? Holdwell::CoPtrC<vosk::IObjectWithID>(m_pCursor)->GetID()
                                                 : String(u"-1"));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_OPEN,
                                        {RC::XML_ATTR_W_INDEX_ID, RC::XML_ATTR_W_SECTION_ID,
                                         RC::XML_ATTR_W_SECTION_DISPLAY_LABEL, RC::XML_ATTR_W_MODE},
                                        m_OpenElements);
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    // Held until the location is built below, so that a missing section id is dealt with before
    // the mode is looked at.
    const Response::String sectionID = body.Required(RC::XML_ATTR_W_SECTION_ID);
    params.mode =
        body.Enum<KelmarNet::OpenCursorModeEnum>(RC::XML_ATTR_W_MODE, body.Required(RC::XML_ATTR_W_MODE));
    // SectionSpec takes the display label first and the id second. The label is optional, being
    // read with Get, and the closing 0 is fixed: the request has no attribute to change it.
    params.location = KelmarIdx::DescriptorLocation(
        KelmarIdx::SectionSpec(body.Get(RC::XML_ATTR_W_SECTION_DISPLAY_LABEL), sectionID), 0);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_OPEN);
}

} // namespace IndexDescriptorCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
