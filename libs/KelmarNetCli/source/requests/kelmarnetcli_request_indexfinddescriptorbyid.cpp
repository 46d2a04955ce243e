#include "kelmarnetcli_request_indexfinddescriptorbyid.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexFindDescriptorByID {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexFindDescriptorByID;
namespace RS = KelmarNet::ResponseConstants::IndexFindDescriptorByID;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexfinddescriptorbyid";

} // namespace

Request::Request(const NetIndex* pIndex, int descriptorID)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_nDescriptorID(descriptorID)
{}
Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_FINDDESCRIPTORBYID);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_pIndex->GetID());
    stream.WriteAttribute(RQ::XML_ATTR_W_DESCRIPTOR_ID, m_nDescriptorID);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    // The answer's outer element has the request's name.
    if (SameName(qName, RQ::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        bool found = false;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_RESULT, found)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_bFound = found;
        SetSuccessStatus(true);
    } else if (SameName(qName, RS::XML_ELEM_W_INDEX_DESCRIPTOR)) {
        Attributes::MustBeChildOf(qName, RQ::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID, m_ElementStack);
        Textura::StringT<char16_t> sectionID, label, term;
        int parent = 0, hits = 0, nested = 0;
        KelmarDef::FieldTypeEnum type = KelmarDef::ttText;
        bool reliable = true;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_SECTION_ID, sectionID),
            Attributes::Optional(RS::XML_ATTR_W_SECTION_DISPLAY_LABEL, label),
            Attributes::Optional(RS::XML_ATTR_W_PARENT_DESCRIPTOR_ID, parent),
            Attributes::With<KelmarDef::FieldTypeEnum, &Attributes::ToEnum<KelmarDef::FieldTypeEnum>>(
                RS::XML_ATTR_W_TERM_TYPE, true, type),
            Attributes::Optional(RS::XML_ATTR_W_TERM_VALUE, term),
            Attributes::Optional(RS::XML_ATTR_W_TERM_HIT_COUNT, hits),
            Attributes::Optional(RS::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, nested),
            Attributes::Optional(RS::XML_ATTR_W_RELIABLE, reliable),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        request->m_Location = KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(label, sectionID), parent);
        request->m_TermUnit = KelmarIdx::TermUnit(term, type);
        request->m_nTermHitCount = hits;
        request->m_nNestedDescriptorCount = nested;
        request->m_bReliable = reliable;
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexFindDescriptorByID
