#include "kelmarnetcli_request_indexdescriptorcursor_fetchelements.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexdescriptor.h>

#include <KelmarDef_DefinitionSet.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Enums.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexDescriptorCursorFetchElements {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexDescriptorCursorFetchElements;
namespace RS = KelmarNet::ResponseConstants::IndexDescriptorCursorFetchElements;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexdescriptorcursor_fetchelements";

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
    const Holdwell::CoPtr<NetIndexDescriptor> descriptor =
        NetIndexDescriptor::Create(batch, id, KelmarIdx::TermUnit(indexSection, term, type), termHitCount,
                                   nestedDescriptorCount, reliable);
    m_pInserter->Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>(descriptor));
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
