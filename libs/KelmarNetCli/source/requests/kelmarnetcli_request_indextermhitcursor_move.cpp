#include "kelmarnetcli_request_indextermhitcursor_move.h"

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

namespace KelmarNetCli::Requests::IndexTermHitCursorMove {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexTermHitCursorMove;
namespace RS = KelmarNet::ResponseConstants::IndexTermHitCursorMove;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_indextermhitcursor_move";

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID,
                 KelmarNet::CursorMoveEnum moveType, int count)
    : ClientRequest(pIndex->GetConnection().Get()), m_pIndex(pIndex), m_strCursorID(cursorID),
      m_MoveType(moveType), m_nCount(count)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_TERM_HIT_CURSOR_MOVE);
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
    const char* moveType = nullptr;
    switch (m_MoveType) {
    case KelmarNet::cmvFirst:
        moveType = "First";
        break;
    case KelmarNet::cmvPrev:
        moveType = "Prev";
        break;
    case KelmarNet::cmvNext:
        moveType = "Next";
        break;
    default:
        if (m_MoveType != KelmarNet::cmvLast)
            Faulter::ThrowAssertException("m_MoveType == KelmarNet::cmvLast", kSource, __LINE__);
        moveType = "Last";
        break;
    }
    stream->WriteChar('<');
    stream->WriteString(RQ::XML_ELEM_A_INDEX_TERM_HIT_CURSOR_MOVE);
    stream->WriteChar(' ');
    stream->WriteString(RQ::XML_ATTR_A_ID);
    stream->WriteString("=\"");
    WriteEncoded(m_strCursorID, stream, false);
    stream->WriteString("\" ");
    stream->WriteString(RQ::XML_ATTR_A_MOVE_TYPE);
    stream->WriteString("=\"");
    stream->WriteString(moveType);
    if (m_nCount >= 0) {
        stream->WriteString("\" ");
        stream->WriteString(RQ::XML_ATTR_A_COUNT);
        stream->WriteString("=\"");
        stream->WriteNumber(m_nCount);
    }
    stream->WriteString("\"/>");
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_MOVED))
        Markwell::ErrUnrecognizedElement(qName);
    Attributes::MustBeRoot(qName, m_ElementStack);
    KelmarNet::CursorEdgeStatusEnum end = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum start = KelmarNet::cesUnknown;
    int moved = 0;
    Attributes::Slot slots[] = {
        Attributes::Required(RS::XML_ATTR_W_END_EDGE_STATUS, end),
        Attributes::Required(RS::XML_ATTR_W_START_EDGE_STATUS, start),
        Attributes::Required(RS::XML_ATTR_W_ACTUAL_MOVE_COUNT, moved),
    };
    Attributes::Read(qName, *attributes, slots);
    const RequestPtr request = GetRequest();
    request->m_EndEdgeStatus = end;
    request->m_StartEdgeStatus = start;
    request->m_nActualMoveCount = moved;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::IndexTermHitCursorMove
