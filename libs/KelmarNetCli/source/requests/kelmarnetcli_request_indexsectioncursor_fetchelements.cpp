#include "kelmarnetcli_request_indexsectioncursor_fetchelements.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexsection.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexSectionCursorFetchElements {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexSectionCursorFetchElements;
namespace RS = KelmarNet::ResponseConstants::IndexSectionCursorFetchElements;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexsectioncursor_fetchelements";

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID, Inserter* pInserter,
                 int count, KelmarNet::CursorFetchModeEnum fetchMode,
                 KelmarNet::CursorDirectionEnum direction)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_strCursorID(cursorID),
      m_Direction(direction), m_FetchMode(fetchMode), m_nCount(count), m_pInserter(pInserter)
{
    m_pInserter->Empty();
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_SECTION_CURSOR_FETCH_ELEMENTS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_SECTION_CURSOR_FETCH_ELEMENTS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_strCursorID);
    stream.WriteAttribute(RQ::XML_ATTR_W_DIRECTION, KelmarNet::EnumToStringW(m_Direction));
    stream.WriteAttribute(RQ::XML_ATTR_W_FETCH_MODE, KelmarNet::EnumToStringW(m_FetchMode));
    if (m_nCount >= 0)
        stream.WriteAttribute(RQ::XML_ATTR_W_COUNT, m_nCount);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_INDEX_SECTIONS)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_EDGE_STATUS, edge)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_EdgeStatus = edge;
        SetSuccessStatus(true);
    } else if (SameName(qName, RS::XML_ELEM_W_INDEX_SECTION)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_INDEX_SECTIONS, m_ElementStack);
        Textura::StringT<char16_t> id, label;
        int count = 0;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_SECTION_ID, id),
            Attributes::Optional(RS::XML_ATTR_W_DISPLAY_LABEL, label),
            Attributes::Optional(RS::XML_ATTR_W_DESCRIPTOR_COUNT, count),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        request->m_pInserter->Add(Holdwell::CoPtr<KelmarIdx::ISection>(
            NetIndexSection::Create(request->m_pIndex, KelmarIdx::SectionSpec(label, id), count)));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexSectionCursorFetchElements
