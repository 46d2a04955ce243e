#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_open.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarDef_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorOpen {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indextermhitcursor_open";

namespace RC = KelmarNet::RequestConstants::IndexTermHitCursorOpen;
namespace AC = KelmarNet::ResponseConstants::IndexTermHitCursorOpen;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    const IndexCursors::CursorScope scope(*this, true, true);
    m_bOpened = token->OpenIndexTermHitCursor(m_Params.indexID, m_Params.location, m_Params.term,
                                              m_Params.mode, m_pCursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR);
    writer.WriteAttribute(AC::XML_ATTR_W_ID, m_bOpened
                                                 ? Holdwell::CoPtrC<vosk::IObjectWithID>(m_pCursor)->GetID()
                                                 : String(u"-1"));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_OPEN,
                                        {RC::XML_ATTR_W_INDEX_ID, RC::XML_ATTR_W_SECTION_ID,
                                         RC::XML_ATTR_W_SECTION_DISPLAY_LABEL, RC::XML_ATTR_W_TERM_TYPE,
                                         RC::XML_ATTR_W_TERM_VALUE, RC::XML_ATTR_W_MODE},
                                        m_OpenElements);
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    const Response::String sectionID = body.Required(RC::XML_ATTR_W_SECTION_ID);
    const auto type = body.Enum<KelmarDef::FieldTypeEnum>(RC::XML_ATTR_W_TERM_TYPE,
                                                          body.Required(RC::XML_ATTR_W_TERM_TYPE));
    params.mode =
        body.Enum<KelmarNet::OpenCursorModeEnum>(RC::XML_ATTR_W_MODE, body.Required(RC::XML_ATTR_W_MODE));
    params.location = KelmarIdx::DescriptorLocation(
        KelmarIdx::SectionSpec(body.Get(RC::XML_ATTR_W_SECTION_DISPLAY_LABEL), sectionID), 0);
    params.term = KelmarIdx::TermUnit(body.Get(RC::XML_ATTR_W_TERM_VALUE), type);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_OPEN);
}

} // namespace IndexTermHitCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
