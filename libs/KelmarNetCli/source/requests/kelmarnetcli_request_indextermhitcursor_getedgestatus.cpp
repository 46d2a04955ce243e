#include "kelmarnetcli_request_indextermhitcursor_getedgestatus.h"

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

namespace KelmarNetCli::Requests::IndexTermHitCursorGetEdgeStatus {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexTermHitCursorGetEdgeStatus;
namespace RS = KelmarNet::ResponseConstants::IndexTermHitCursorGetEdgeStatus;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indextermhitcursor_getedgestatus";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& cursorID)
    : ClientRequest(pConnection), m_strCursorID(cursorID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(
        KelmarNet::RequestConstants::REQUEST_A_INDEX_TERM_HIT_CURSOR_GET_EDGE_STATUS);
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

void Request::DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream)
{
    stream->WriteChar('<');
    stream->WriteString(RQ::XML_ELEM_A_INDEX_TERM_HIT_CURSOR_GET_EDGE_STATUS);
    stream->WriteChar(' ');
    stream->WriteString(RQ::XML_ATTR_A_ID);
    stream->WriteString("=\"");
    WriteEncoded(m_strCursorID, stream, false);
    stream->WriteString("\"/>");
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_INFO))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    KelmarNet::CursorEdgeStatusEnum end = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum start = KelmarNet::cesUnknown;
    Attributes::Slot slots[] = {
        Attributes::Required(RS::XML_ATTR_W_END_EDGE_STATUS, end),
        Attributes::Required(RS::XML_ATTR_W_START_EDGE_STATUS, start),
    };
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    request->m_EndEdgeStatus = end;
    request->m_StartEdgeStatus = start;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexTermHitCursorGetEdgeStatus
