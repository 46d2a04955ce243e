#include "kelmarnetcli_request_indexdescriptorcursor_move.h"

#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_cursormove.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <KelmarDef_Enums.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

namespace KelmarNetCli::Requests::IndexDescriptorCursorMove {
namespace {

namespace RQ = KelmarNet::RequestConstants::IndexDescriptorCursorMove;
namespace RS = KelmarNet::ResponseConstants::IndexDescriptorCursorMove;

constexpr const char* kSource = "source\\kelmarnetcli_request_indexdescriptorcursor_move";

} // namespace

Request::Request(const NetIndex* pIndex, const String& cursorID, KelmarNet::CursorMoveEnum moveType,
                 int count)
    : Request(pIndex, cursorID, moveType, count, String())
{}

Request::Request(const NetIndex* pIndex, const String& cursorID, KelmarNet::CursorMoveEnum moveType,
                 int count, const String& filter)
    : ClientRequest(pIndex->GetConnection().Get()), m_strCursorID(cursorID), m_MoveType(moveType),
      m_nCount(count), m_strFilter(filter)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_INDEX_DESCRIPTOR_CURSOR_MOVE);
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
    Private::WriteCursorMove(*this, stream,
                             {RQ::XML_ELEM_A_INDEX_DESCRIPTOR_CURSOR_MOVE, m_MoveType, m_strCursorID,
                              m_nCount, kSource, RQ::XML_ATTR_A_FILTER_DESCRIPTORS, m_strFilter});
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const Private::CursorMoved moved = Private::ReadCursorMoved(qName, *attributes, m_ElementStack,
                                                                RS::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_MOVED);
    const RequestPtr request = GetRequest();
    request->m_EndEdgeStatus = moved.endEdge;
    request->m_StartEdgeStatus = moved.startEdge;
    request->m_nActualMoveCount = moved.actualMoveCount;
    SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorMove
