/*
 * Fetches a run of descriptors from a client's cursor and writes them as XML. The reader turns the
 * attributes into parameters; Execute finds the cursor, walks it forwards or backwards and keeps
 * the location, the descriptors and the edge status in members; _DoWriteResponse then writes from
 * those members without touching the cursor. Execute must therefore finish first.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_fetchelements.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Enums.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>

#include <optional>
#include <span>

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
    // Indexed by the numeric value of the type, so the entries must stand in the order of the
    // enumeration, starting at 0.
    static const Response::String texts[] = {
        KelmarDef::EnumToStringW(KelmarDef::ttText), KelmarDef::EnumToStringW(KelmarDef::ttAlphaNum),
        KelmarDef::EnumToStringW(KelmarDef::ttInteger), KelmarDef::EnumToStringW(KelmarDef::ttFloat),
        KelmarDef::EnumToStringW(KelmarDef::ttTimeRange)};
    // Static because the function returns a reference; it answers for a type outside the five
    // entries.
    static const Response::String other;
    const int index = static_cast<int>(type);
    return index >= 0 && index < 5 ? texts[index] : other;
}

// The attributes a "Descriptor" may have, in the order they are written.
enum DescriptorAttribute
{
    // The values double as positions in the name list of DescriptorStartTag, so both must change
    // together. The last enumerator is the number of attributes, 6, and sizes the array in
    // DescriptorTag.
    kTermTypeAttribute,
    kTermValueAttribute,
    kDescriptorIDAttribute,
    kNestedDescriptorCountAttribute,
    kTermHitCountAttribute,
    kReliableAttribute,
    kDescriptorAttributes
};

// A descriptor's start tag, laid out once with the names of every attribute it may have.
const Markwell::XMLStartTagTemplate& DescriptorStartTag()
{
    static const Markwell::XMLStartTagTemplate tag(
        AC::XML_ELEM_W_INDEX_DESCRIPTOR,
        {AC::XML_ATTR_W_TERM_TYPE, AC::XML_ATTR_W_TERM_VALUE, AC::XML_ATTR_W_DESCRIPTOR_ID,
         AC::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, AC::XML_ATTR_W_TERM_HIT_COUNT, AC::XML_ATTR_W_RELIABLE});
    return tag;
}

// The attributes of one descriptor's start tag that it writes, in their order.
struct DescriptorTag
{
    // An attribute may be added at most once per tag, which keeps count within the array, and in
    // the order of the enumeration.
    void Add(DescriptorAttribute attribute, const Markwell::XMLWriteStream::Name& value)
    {
        items[count++] = {attribute, value};
    }
    // Covers only the filled part. A reliable descriptor with no nested descriptors and no hits
    // gives three items: type, value and id.
    std::span<const Markwell::XMLStartTagTemplate::Value> Items() const { return std::span(items, count); }

    Markwell::XMLStartTagTemplate::Value items[kDescriptorAttributes];
    std::size_t count = 0;
};

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    // Starts with no guard; the hold and the lock follow once the cursor is found, so an
    // unsuccessful lookup never holds the indexer back. No connection is reserved.
    IndexCursors::CursorScope scope(*this, false, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor =
        token->GetIndexDescriptorCursor(m_Params.cursorID, index);
    scope.HoldIndexing();
    scope.HoldIndex(index);
    // A peek walks a private clone, so the registered cursor keeps its place.
    if (m_Params.fetchMode == KelmarNet::cfmPeek)
        cursor = cursor->CreateClone();
    // Read before the fetch moves the cursor.
    m_Location = cursor->GetLocation();
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&m_Descriptors);
    // Stays empty when unreliable descriptors are wanted too. The filtered calls below receive it
    // either way, so a filter and the reliable-only choice can work together.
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
        // Taken after the fetch and from the cursor that did the walking, which is the clone in a
        // peek, so it tells where this fetch stopped.
        m_EdgeStatus = IndexCursors::EndEdgeStatus(*cursor);
        return;
    }
    // Any direction other than the two known ones fails here, before a backward fetch is tried.
    if (m_Params.direction != KelmarNet::cdiBackward)
        Faulter::ThrowAssertException("m_Direction == cdiBackward", kFile, __LINE__);
    if (!m_Params.filter.IsEmpty())
        cursor->GetPrevElements(inserter, matcher, count, m_Params.filter);
    else if (m_Params.reliableOnly)
        cursor->GetPrevElements(inserter, matcher, count);
    else
        cursor->GetPrevElements(inserter, count);
    // A backward walk is measured against the first element, not the last.
    m_EdgeStatus = IndexCursors::StartEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // What is held goes out every so many descriptors: the buffer stays small.
    constexpr int kDescriptorsHeld = 256;
    // Paired with the call that ends the holding after the closing tag.
    writer.SetHoldOutput(true);
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTORS);
    IndexCursors::WriteLocation(writer, m_Location);
    writer.WriteAttribute(AC::XML_ATTR_W_EDGE_STATUS, KelmarNet::EnumToStringW(m_EdgeStatus));
    // The unit of a descriptor that does not hold one.
    KelmarIdx::TermUnit made;
    for (int i = 0; i < m_Descriptors.Count(); ++i) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor = m_Descriptors[i];
        // Every engine descriptor is a reliable item; another fails the cast here.
        const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(descriptor);
        const KelmarIdx::TermUnit* held = descriptor->GetHeldTermUnit();
        // A unit the descriptor holds is used in place; otherwise one is built into the variable
        // outside the loop. The reference is good for this pass only, as the next may overwrite
        // that variable.
        const KelmarIdx::TermUnit& term = held ? *held : (made = descriptor->GetTermUnit());
        const Markwell::XMLDecimal id(descriptor->GetID());
        // Declared outside the ifs, so that the number texts added to the tag still exist when
        // WriteStartTag reads them.
        std::optional<Markwell::XMLDecimal> nested, hits;
        DescriptorTag tag;
        tag.Add(kTermTypeAttribute, TermTypeText(term.GetTermType()));
        tag.Add(kTermValueAttribute, term.GetTerm());
        tag.Add(kDescriptorIDAttribute, id.Text());
        // A count of 0 is left out, here and for the hits, so a missing attribute stands for none.
        if (const int count = descriptor->GetNestedDescriptorCount(); count != 0)
            tag.Add(kNestedDescriptorCountAttribute, nested.emplace(count).Text());
        if (const int count = descriptor->GetTermHitCount(); count != 0)
            tag.Add(kTermHitCountAttribute, hits.emplace(count).Text());
        // Written just for the exception: a descriptor without this attribute is reliable.
        if (!reliable->IsReliable())
            tag.Add(kReliableAttribute, u"false");
        writer.WriteStartTag(DescriptorStartTag(), tag.Items());
        writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR);
        // With 600 descriptors this flushes after the 256th and the 512th; the last 88 are still
        // held when the loop ends.
        if ((i + 1) % kDescriptorsHeld == 0)
            writer.FlushHeldOutput();
    }
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTORS);
    writer.SetHoldOutput(false);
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
    // The attributes are tested in this order, so with several bad values the error names the
    // first of them in this sequence, not in the document's.
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    // No missing check of its own: absent is the empty, invalid value.
    params.fetchMode = body.Enum<KelmarNet::CursorFetchModeEnum>(RC::XML_ATTR_W_FETCH_MODE,
                                                                 body.Get(RC::XML_ATTR_W_FETCH_MODE));
    // Left out, this gives -1, and the fetch then runs up to the server's limit.
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    params.reliableOnly = body.OptionalBool(RC::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, false);
    // Not converted or checked here; empty means no filter to Execute.
    params.filter = body.Get(RC::XML_ATTR_W_FILTER_DESCRIPTORS);
    // Reached only when every value has been converted, so the response never receives a
    // half-filled set.
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS);
}

} // namespace IndexDescriptorCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
