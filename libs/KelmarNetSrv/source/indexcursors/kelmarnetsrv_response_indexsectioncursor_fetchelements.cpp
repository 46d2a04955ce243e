#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexSectionCursorFetchElements {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexsectioncursor_fetchelements";

namespace RC = KelmarNet::RequestConstants::IndexSectionCursorFetchElements;
namespace AC = KelmarNet::ResponseConstants::IndexSectionCursorFetchElements;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, false, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor =
        token->GetIndexSectionCursor(m_Params.cursorID, index);
    scope.HoldIndexing();
    scope.HoldIndex(index);
    // A peek walks a private clone, so the registered cursor keeps its place.
    if (m_Params.fetchMode == KelmarNet::cfmPeek)
        cursor = cursor->CreateClone();
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&m_Sections);
    const int count = IndexCursors::BoundedFetchCount(*GetServer(), m_Params.count);
    if (m_Params.direction == KelmarNet::cdiForward) {
        cursor->GetNextElements(inserter, count);
        m_EdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
        return;
    }
    if (m_Params.direction != KelmarNet::cdiBackward)
        Faulter::ThrowAssertException("m_Direction == cdiBackward", kFile, __LINE__);
    cursor->GetPrevElements(inserter, count);
    m_EdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_SECTIONS);
    writer.WriteAttribute(AC::XML_ATTR_W_EDGE_STATUS, KelmarNet::EnumToStringW(m_EdgeStatus));
    for (int i = 0; i < m_Sections.Count(); ++i) {
        const Holdwell::CoPtr<KelmarIdx::ISection>& section = m_Sections[i];
        const KelmarIdx::SectionSpec spec = section->GetSectionSpec();
        writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_SECTION);
        writer.WriteAttribute(AC::XML_ATTR_W_SECTION_ID, spec.GetID());
        writer.WriteAttribute(AC::XML_ATTR_W_DISPLAY_LABEL, spec.GetDisplayLabel());
        if (const int descriptors = section->GetDescriptorCount(); descriptors != 0)
            writer.WriteAttribute(AC::XML_ATTR_W_DESCRIPTOR_COUNT, descriptors);
        writer.EndWriteElement(AC::XML_ELEM_W_INDEX_SECTION);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_SECTIONS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(
        qName, attributes, RC::XML_ELEM_W_INDEX_SECTION_CURSOR_FETCH_ELEMENTS,
        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_DIRECTION, RC::XML_ATTR_W_FETCH_MODE, RC::XML_ATTR_W_COUNT},
        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    params.fetchMode = body.Enum<KelmarNet::CursorFetchModeEnum>(RC::XML_ATTR_W_FETCH_MODE,
                                                                 body.Required(RC::XML_ATTR_W_FETCH_MODE));
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_SECTION_CURSOR_FETCH_ELEMENTS);
}

} // namespace IndexSectionCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
