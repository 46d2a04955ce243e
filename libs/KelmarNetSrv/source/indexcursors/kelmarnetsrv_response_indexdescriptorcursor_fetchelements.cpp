#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Enums.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorFetchElements {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_fetchelements";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorFetchElements;
namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorFetchElements;

// The term-type texts, made once: a fetch writes one per descriptor.
const Response::String& TermTypeText(KelmarDef::FieldTypeEnum type)
{
    static const Response::String texts[] = {
        KelmarDef::EnumToStringW(KelmarDef::ttText), KelmarDef::EnumToStringW(KelmarDef::ttAlphaNum),
        KelmarDef::EnumToStringW(KelmarDef::ttInteger), KelmarDef::EnumToStringW(KelmarDef::ttFloat),
        KelmarDef::EnumToStringW(KelmarDef::ttTimeRange)};
    static const Response::String other;
    const int index = static_cast<int>(type);
    return index >= 0 && index < 5 ? texts[index] : other;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, false, false);
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = token->GetIndexDescriptorCursor(m_Params.cursorID);
    // A peek walks a private clone, so the registered cursor keeps its place.
    if (m_Params.fetchMode == KelmarNet::cfmPeek)
        cursor = cursor->CreateClone();
    m_Location = cursor->GetLocation();
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&m_Descriptors);
    scope.HoldIndexing();
    const Holdwell::CoPtrC<vosk::_IMatch> matcher(
        m_Params.reliableOnly ? KelmarIdx::CreateMatchReliableIndexItem() : Holdwell::CoPtr<vosk::_IMatch>());
    const int count = IndexCursors::BoundedFetchCount(*GetServer(), m_Params.count);
    if (m_Params.direction == KelmarNet::cdiForward) {
        if (!m_Params.filter.IsEmpty())
            cursor->GetNextElements(inserter, matcher, count, m_Params.filter);
        else if (m_Params.reliableOnly)
            cursor->GetNextElements(inserter, matcher, count);
        else
            cursor->GetNextElements(inserter, count);
        m_EdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
        return;
    }
    if (m_Params.direction != KelmarNet::cdiBackward)
        Faulter::ThrowAssertException("m_Direction == cdiBackward", kFile, __LINE__);
    if (!m_Params.filter.IsEmpty())
        cursor->GetPrevElements(inserter, matcher, count, m_Params.filter);
    else if (m_Params.reliableOnly)
        cursor->GetPrevElements(inserter, matcher, count);
    else
        cursor->GetPrevElements(inserter, count);
    m_EdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTORS);
    IndexCursors::WriteLocation(writer, m_Location);
    writer.WriteAttribute(AC::XML_ATTR_W_EDGE_STATUS, KelmarNet::EnumToStringW(m_EdgeStatus));
    for (int i = 0; i < m_Descriptors.Count(); ++i) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor = m_Descriptors[i];
        // Every engine descriptor is a reliable item; another fails the cast here.
        const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(descriptor);
        const KelmarIdx::TermUnit term = descriptor->GetTermUnit();
        writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR);
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_TYPE, TermTypeText(term.GetTermType()));
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_VALUE, term.GetTerm());
        writer.WriteAttribute(AC::XML_ATTR_W_DESCRIPTOR_ID, descriptor->GetID());
        if (const int nested = descriptor->GetNestedDescriptorCount(); nested != 0)
            writer.WriteAttribute(AC::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, nested);
        if (const int hits = descriptor->GetTermHitCount(); hits != 0)
            writer.WriteAttribute(AC::XML_ATTR_W_TERM_HIT_COUNT, hits);
        if (!reliable->IsReliable())
            writer.WriteAttribute(AC::XML_ATTR_W_RELIABLE, false);
        writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTORS);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(
        qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS,
        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_DIRECTION, RC::XML_ATTR_W_FETCH_MODE, RC::XML_ATTR_W_COUNT,
         RC::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, RC::XML_ATTR_W_FILTER_DESCRIPTORS},
        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    // No missing check of its own: absent is the empty, invalid value.
    params.fetchMode = body.Enum<KelmarNet::CursorFetchModeEnum>(RC::XML_ATTR_W_FETCH_MODE,
                                                                 body.Get(RC::XML_ATTR_W_FETCH_MODE));
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    params.reliableOnly = body.OptionalBool(RC::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, false);
    params.filter = body.Get(RC::XML_ATTR_W_FILTER_DESCRIPTORS);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS);
}

} // namespace IndexDescriptorCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
