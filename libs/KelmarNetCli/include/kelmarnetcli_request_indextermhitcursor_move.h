// Moves a term-hit cursor to its first or last hit or by a count. The body is
// written as text:
//
//   request body   <IndexTermHitCursorMove ID="<cursor>" MoveType="First|Prev|Next|Last"
//                   [Count="<n>"]/>              Count when 0 or more
//   response       <IndexTermHitCursorMoved EndEdgeStatus="<ces>" StartEdgeStatus="<ces>"
//                   ActualMoveCount="<n>"/>      the root; success once read
#pragma once

#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexTermHitCursorMove {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID,
            KelmarNet::CursorMoveEnum moveType, int count);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    // A move type other than the four raises an assertion before the move is written.
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) override;

    KelmarNet::CursorEdgeStatusEnum GetStartEdgeStatus() const { return m_StartEdgeStatus; }
    KelmarNet::CursorEdgeStatusEnum GetEndEdgeStatus() const { return m_EndEdgeStatus; }
    int GetActualMoveCount() const { return m_nActualMoveCount; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    Textura::StringT<char16_t> m_strCursorID;
    KelmarNet::CursorMoveEnum m_MoveType;
    int m_nCount;
    KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
    int m_nActualMoveCount = 0;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::IndexTermHitCursorMove
