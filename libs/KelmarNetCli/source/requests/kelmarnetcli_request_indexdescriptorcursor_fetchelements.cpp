#include "kelmarnetcli_request_indexdescriptorcursor_fetchelements.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_plainanswer.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexdescriptor.h>

#include <KelmarDef_DefinitionSet.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <KelmarDef_Enums.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarNetCli::Requests::IndexDescriptorCursorFetchElements {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexDescriptorCursorFetchElements;
namespace RS = KelmarNet::ResponseConstants::IndexDescriptorCursorFetchElements;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexdescriptorcursor_fetchelements";

using namespace PlainAnswer;

// One "Descriptor" of an answer in the server's own form, its term still the answer's
// bytes.
struct PlainDescriptor
{
    KelmarDef::FieldTypeEnum type = KelmarDef::ttText;
    std::string_view term;
    int id = 0, hits = 0, nested = 0;
    bool reliable = true;
};

struct PlainDescriptors
{
    std::string_view sectionID, label;
    int parent = 0;
    KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
    std::vector<PlainDescriptor> descriptors;
};

// Takes `<attribute>="<n>"` of a number as the server writes it, one to nine decimal
// digits without a leading "0" (the attribute reader's own quick form, which it reads
// to the same number).
[[gnu::always_inline]] inline bool TakeNumber(std::string_view& rest, std::string_view attribute, int& number)
{
    std::string_view digits;
    if (!TakeValue(rest, attribute, digits) || digits.empty() || digits.size() > 9 ||
        (digits[0] == '0' && digits.size() > 1))
        return false;
    number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

// The value of an enumeration's text as the parse reads it (StringWToEnum of the
// vocabulary).
template <class E>
bool ToEnum(std::string_view text, E& value)
{
    char16_t wide[32];
    if (text.empty() || text.size() > std::size(wide))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<char16_t>(text[i]);
    return StringWToEnum(Textura::LightStringT<char16_t>(wide, static_cast<int>(text.size())), value);
}

// Takes ` <attribute>="<value>"` when `rest` goes on with that attribute: false only for
// an attribute there whose value fails `take`.
template <class Take>
bool TakeOptional(std::string_view& rest, std::string_view attribute, Take take)
{
    if (!StartsWith(rest, attribute) || rest.size() <= attribute.size() || rest[attribute.size()] != '=')
        return true;
    return take(rest);
}

// Takes one `<Descriptor .../>` and the white space after it.
bool TakeDescriptor(std::string_view& rest, PlainDescriptors& answer, std::string_view& lastType,
                    KelmarDef::FieldTypeEnum& lastTypeValue)
{
    PlainDescriptor d;
    std::string_view type;
    if (!Take(rest, "<Descriptor ") || !TakeValue(rest, "TermType", type))
        return false;
    // A fetch's descriptors mostly share their type: its text is looked up once.
    if (type.empty() || type.size() != lastType.size() || !StartsWith(type, lastType)) {
        if (!ToEnum(type, lastTypeValue))
            return false;
        lastType = type;
    }
    d.type = lastTypeValue;
    if (!TakeOptional(rest, " TermValue",
                      [&](std::string_view& r) { return Take(r, " ") && TakeText(r, "TermValue", d.term); }))
        return false;
    if (!Take(rest, " ") || !TakeNumber(rest, "DescriptorID", d.id))
        return false;
    if (!TakeOptional(rest, " NestedDescriptorCount",
                      [&](std::string_view& r) {
                          return Take(r, " ") && TakeNumber(r, "NestedDescriptorCount", d.nested);
                      }) ||
        !TakeOptional(
            rest, " TermHitCount",
            [&](std::string_view& r) { return Take(r, " ") && TakeNumber(r, "TermHitCount", d.hits); }) ||
        !TakeOptional(rest, " Reliable", [&](std::string_view& r) {
            std::string_view flag;
            if (!Take(r, " ") || !TakeValue(r, "Reliable", flag))
                return false;
            d.reliable = flag.size() == 4 && StartsWith(flag, "true");
            return d.reliable || (flag.size() == 5 && StartsWith(flag, "false"));
        }))
        return false;
    if (!Take(rest, "/>"))
        return false;
    SkipBlanks(rest);
    answer.descriptors.push_back(d);
    return true;
}

// The descriptors when the answer is in UTF-8 exactly as the server writes it,
//
//   <Response RequestID="<this request's id>" Result="Success">
//     <Descriptors SectionID="<id>" [SectionDisplayLabel="<label>"]
//         [ParentDescriptorID="<n>"] EdgeStatus="<ces>">
//       <Descriptor TermType="<type>" [TermValue="<term>"] DescriptorID="<n>"
//           [NestedDescriptorCount="<n>"] [TermHitCount="<n>"] [Reliable="<bool>"]/>...
//     </Descriptors>
//   </Response>
//
// (or `<Descriptors .../>`), the attributes in that order with one blank before each,
// white space only between the tags, numbers in the plain decimal form, the section's
// ID not empty, the texts (section ID, label, term) as TakeText takes them (the terms
// of an archive are seldom ASCII alone) and every other value printable ASCII that a
// value keeps as it stands: an answer that the parser reads as success with those very
// values. Nothing for any other.
std::optional<PlainDescriptors> ReadPlainDescriptors(const char* data, int length,
                                                     Markwell::XMLEncoding encoding,
                                                     const Vexbind::COMID& requestID)
{
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return std::nullopt;
    std::string_view rest(data, static_cast<std::size_t>(length));
    if (!TakeSuccessStart(rest, requestID))
        return std::nullopt;
    PlainDescriptors answer;
    // Room for as many descriptors as the answer can hold (none is shorter than this).
    constexpr std::size_t kShortestDescriptor =
        sizeof "<Descriptor TermType=\"ttText\" DescriptorID=\"1\"/>" - 1;
    answer.descriptors.reserve(rest.size() / kShortestDescriptor);
    if (!Take(rest, "<Descriptors ") || !TakeText(rest, "SectionID", answer.sectionID) ||
        answer.sectionID.empty())
        return std::nullopt;
    if (!TakeOptional(rest, " SectionDisplayLabel",
                      [&](std::string_view& r) {
                          return Take(r, " ") && TakeText(r, "SectionDisplayLabel", answer.label);
                      }) ||
        !TakeOptional(rest, " ParentDescriptorID",
                      [&](std::string_view& r) {
                          return Take(r, " ") && TakeNumber(r, "ParentDescriptorID", answer.parent);
                      }) ||
        !Take(rest, " "))
        return std::nullopt;
    std::string_view edge;
    if (!TakeValue(rest, "EdgeStatus", edge) || !ToEnum(edge, answer.edge))
        return std::nullopt;
    if (!Take(rest, "/>")) {
        if (!Take(rest, ">"))
            return std::nullopt;
        SkipBlanks(rest);
        std::string_view lastType;
        KelmarDef::FieldTypeEnum lastTypeValue = KelmarDef::ttText;
        while (!Take(rest, "</Descriptors>"))
            if (!TakeDescriptor(rest, answer, lastType, lastTypeValue))
                return std::nullopt;
    }
    SkipBlanks(rest);
    if (!TakeSuccessEnd(rest))
        return std::nullopt;
    return answer;
}

} // namespace

Request::Request(const NetIndex* pIndex, const String& cursorID, Inserter* pInserter, int count,
                 KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction,
                 bool reliableDescriptorsOnly)
    : Request(pIndex, cursorID, pInserter, count, fetchMode, direction, reliableDescriptorsOnly, String())
{}

Request::Request(const NetIndex* pIndex, const String& cursorID, Inserter* pInserter, int count,
                 KelmarNet::CursorFetchModeEnum fetchMode, KelmarNet::CursorDirectionEnum direction,
                 bool reliableDescriptorsOnly, const String& filter)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_strCursorID(cursorID),
      m_pInserter(pInserter), m_nCount(count), m_FetchMode(fetchMode), m_Direction(direction),
      m_bReliableDescriptorsOnly(reliableDescriptorsOnly), m_strFilter(filter)
{
    m_pInserter->Empty();
}
Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(
        KelmarNet::RequestConstants::REQUEST_A_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    m_bReadWithoutParser = false;
    // An answer in the server's own form is taken without the parser, with what the
    // parse gives: the reader's calls in the reader's order. Any other answer is parsed.
    if (!m_bParserOnly)
        if (const std::optional<PlainDescriptors> answer =
                ReadPlainDescriptors(data, length, encoding, GetRequestID())) {
            std::u16string scratch;
            const String sectionID = WidenedText(answer->sectionID, scratch);
            const String label = WidenedText(answer->label, scratch);
            const auto batch = std::make_shared<const NetIndexDescriptorBatch>(
                m_pIndex,
                KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(label, sectionID), answer->parent));
            // Descriptors of a section the index's definition lacks fail where the parse
            // tells it with its context.
            if (answer->descriptors.empty() || batch->HasSection()) {
                Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection;
                BeginAnswer(sectionID, answer->edge, indexSection);
                // The descriptors and their terms are made together and mostly go
                // together (the next fetch empties the inserter): they are carved one
                // after the other rather than taking a heap block each.
                const Holdwell::BlockBatch carving;
                for (const PlainDescriptor& d : answer->descriptors)
                    AddDescriptor(batch, indexSection, d.id, WidenedText(d.term, scratch), d.type, d.hits,
                                  d.nested, d.reliable);
                m_bReadWithoutParser = true;
                return true;
            }
        }
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::BeginAnswer(const String& sectionID, KelmarNet::CursorEdgeStatusEnum edge,
                          Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection)
{
    // The section's definition, looked up once for all its descriptors; none when the
    // definition set does not know the section.
    indexSection = Holdwell::AutoPtrC<KelmarDef::IndexSection>();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = m_pIndex->GetDefinitionSet();
    if (definitions)
        definitions->FindIndexSection(sectionID, indexSection);
    m_EdgeStatus = edge;
}

void Request::AddDescriptor(const std::shared_ptr<const NetIndexDescriptorBatch>& batch,
                            const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection, int id,
                            const String& term, KelmarDef::FieldTypeEnum type, int termHitCount,
                            int nestedDescriptorCount, bool reliable)
{
    m_pInserter->Add(NetIndexDescriptor::Create(batch, id, indexSection, term, type, termHitCount,
                                                nestedDescriptorCount, reliable));
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FETCH_ELEMENTS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_strCursorID);
    stream.WriteAttribute(RQ::XML_ATTR_W_DIRECTION, KelmarNet::EnumToStringW(m_Direction));
    stream.WriteAttribute(RQ::XML_ATTR_W_FETCH_MODE, KelmarNet::EnumToStringW(m_FetchMode));
    if (m_nCount >= 0)
        stream.WriteAttribute(RQ::XML_ATTR_W_COUNT, m_nCount);
    if (m_bReliableDescriptorsOnly)
        stream.WriteAttribute(RQ::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, true);
    if (!m_strFilter.IsEmpty())
        stream.WriteAttribute(RQ::XML_ATTR_W_FILTER_DESCRIPTORS, m_strFilter);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_INDEX_DESCRIPTORS)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        Textura::StringT<char16_t> sectionID, label;
        int parent = 0;
        KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_SECTION_ID, sectionID),
            Attributes::Optional(RS::XML_ATTR_W_SECTION_DISPLAY_LABEL, label),
            Attributes::Optional(RS::XML_ATTR_W_PARENT_DESCRIPTOR_ID, parent),
            Attributes::Required(RS::XML_ATTR_W_EDGE_STATUS, edge),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        m_pBatch = std::make_shared<const NetIndexDescriptorBatch>(
            request->m_pIndex,
            KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(label, sectionID), parent));
        request->BeginAnswer(sectionID, edge, m_pIndexSection);
        m_pRequest = request.Get();
        SetSuccessStatus(true);
    } else if (SameName(qName, RS::XML_ELEM_W_INDEX_DESCRIPTOR)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_INDEX_DESCRIPTORS, m_ElementStack);
        KelmarDef::FieldTypeEnum type = KelmarDef::ttText;
        Textura::StringT<char16_t> term;
        int id = 0, hits = 0, nested = 0;
        bool reliable = true;
        Attributes::Slot slots[] = {
            Attributes::With<KelmarDef::FieldTypeEnum, &Attributes::ToEnum<KelmarDef::FieldTypeEnum>>(
                RS::XML_ATTR_W_TERM_TYPE, true, type),
            Attributes::Optional(RS::XML_ATTR_W_TERM_VALUE, term),
            Attributes::Required(RS::XML_ATTR_W_DESCRIPTOR_ID, id),
            Attributes::Optional(RS::XML_ATTR_W_TERM_HIT_COUNT, hits),
            Attributes::Optional(RS::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, nested),
            Attributes::Optional(RS::XML_ATTR_W_RELIABLE, reliable),
        };
        Attributes::Read(qName, *attributes, slots);
        // Set: "Descriptors" is open.
        m_pRequest->AddDescriptor(m_pBatch, m_pIndexSection, id, term, type, hits, nested, reliable);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorFetchElements
