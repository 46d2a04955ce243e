#include "kelmarnetcli_request_indextermhitcursor_fetchelements.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::IndexTermHitCursorFetchElements {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexTermHitCursorFetchElements;
namespace RS = KelmarNet::ResponseConstants::IndexTermHitCursorFetchElements;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indextermhitcursor_fetchelements";

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID, Inserter* pInserter,
                 int count, KelmarNet::CursorFetchModeEnum fetchMode,
                 KelmarNet::CursorDirectionEnum direction, bool reliableDescriptorsOnly)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_strCursorID(cursorID),
      m_pInserter(pInserter), m_nCount(count), m_FetchMode(fetchMode), m_Direction(direction),
      m_bReliableDescriptorsOnly(reliableDescriptorsOnly)
{
    m_pInserter->Empty();
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(
        KelmarNet::RequestConstants::REQUEST_A_INDEX_TERM_HIT_CURSOR_FETCH_ELEMENTS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_FETCH_ELEMENTS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_ID, m_strCursorID);
    stream.WriteAttribute(RQ::XML_ATTR_W_DIRECTION, KelmarNet::EnumToStringW(m_Direction));
    stream.WriteAttribute(RQ::XML_ATTR_W_FETCH_MODE, KelmarNet::EnumToStringW(m_FetchMode));
    if (m_nCount >= 0)
        stream.WriteAttribute(RQ::XML_ATTR_W_COUNT, m_nCount);
    if (m_bReliableDescriptorsOnly)
        stream.WriteAttribute(RQ::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, true);
    stream.EndWriteElement();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_TERM_HITS)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_EDGE_STATUS, edge)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_EdgeStatus = edge;
        SetSuccessStatus(true);
    } else if (SameName(qName, RS::XML_ELEM_W_TERM_HIT)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_TERM_HITS, m_ElementStack);
        int docInfoID = 0, blockInfoID = 0, zoneID = 0, adjacency = 0;
        Textura::StringT<char16_t> docKey, blockKey, docTypeDescr, displayLabel, termPath;
        bool reliable = true;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_DOC_INFO_ID, docInfoID),
            Attributes::Required(RS::XML_ATTR_W_BLOCK_INFO_ID, blockInfoID),
            Attributes::Required(RS::XML_ATTR_W_ZONE_ID, zoneID),
            Attributes::Optional(RS::XML_ATTR_W_TERM_ADJACENCY, adjacency),
            Attributes::Required(RS::XML_ATTR_W_DOCKEY, docKey),
            Attributes::Required(RS::XML_ATTR_W_BLOCKKEY, blockKey),
            Attributes::Optional(RS::XML_ATTR_W_DOCTYPE_DESCR, docTypeDescr),
            Attributes::Optional(RS::XML_ATTR_W_DISPLAY_LABEL, displayLabel),
            Attributes::Optional(RS::XML_ATTR_W_TERM_PATH, termPath),
            Attributes::Optional(RS::XML_ATTR_W_RELIABLE, reliable),
        };
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->m_pInserter->Add(KelmarIdx::CreateTermHit(docInfoID, blockInfoID, zoneID, adjacency,
                                                                docKey, blockKey, docTypeDescr, displayLabel,
                                                                termPath, reliable));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexTermHitCursorFetchElements
