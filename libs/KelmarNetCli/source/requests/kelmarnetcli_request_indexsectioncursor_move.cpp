#include "kelmarnetcli_request_indexsectioncursor_move.h"

#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_cursormove.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <KelmarNetBase_CursorEnums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

namespace KelmarNetCli::Requests::IndexSectionCursorMove {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexSectionCursorMove;
namespace RS = KelmarNet::ResponseConstants::IndexSectionCursorMove;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexsectioncursor_move";

} // namespace

Request::Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID,
                 KelmarNet::CursorMoveEnum moveType, int count)
    : ClientRequest(pIndex->GetConnection().Get()), m_strCursorID(cursorID), m_MoveType(moveType),
      m_nCount(count)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_SECTION_CURSOR_MOVE);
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
    Private::WriteCursorMove(
        *this, stream,
        {RQ::XML_ELEM_A_INDEX_SECTION_CURSOR_MOVE, m_MoveType, m_strCursorID, m_nCount, kSource});
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const Private::CursorMoved moved = Private::ReadCursorMoved(qName, *attributes, m_ElementStack,
                                                                RS::XML_ELEM_W_INDEX_SECTION_CURSOR_MOVED);
    const RequestPtr request = GetRequest();
    request->m_EndEdgeStatus = moved.endEdge;
    request->m_StartEdgeStatus = moved.startEdge;
    request->m_nActualMoveCount = moved.actualMoveCount;
    SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::IndexSectionCursorMove
