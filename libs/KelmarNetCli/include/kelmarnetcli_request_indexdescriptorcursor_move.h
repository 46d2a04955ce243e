// Moves a descriptor cursor to its first or last descriptor or by a count. The body
// is written as text:
//
//   request body   <IndexDescriptorCursorMove ID="<cursor>" MoveType="First|Prev|Next|Last"
//                   [Count="<n>"] [Filter="<text>"]/>    Count when 0 or more, Filter
//                                                        when not empty
//   response       <IndexDescriptorCursorMoved EndEdgeStatus="<ces>"
//                   StartEdgeStatus="<ces>" ActualMoveCount="<n>"/>
//                  success once the element has been read
#pragma once

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexDescriptorCursorMove {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    Request(const NetIndex* pIndex, const String& cursorID, KelmarNet::CursorMoveEnum moveType, int count);
    Request(const NetIndex* pIndex, const String& cursorID, KelmarNet::CursorMoveEnum moveType, int count,
            const String& filter);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    // A move type other than the four raises an assertion before anything is written.
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) override;

    KelmarNet::CursorEdgeStatusEnum GetStartEdgeStatus() const { return m_StartEdgeStatus; }
    KelmarNet::CursorEdgeStatusEnum GetEndEdgeStatus() const { return m_EndEdgeStatus; }
    int GetActualMoveCount() const { return m_nActualMoveCount; }

private:
    friend class ResponseReaderImpl;
    String m_strCursorID;
    KelmarNet::CursorMoveEnum m_MoveType;
    int m_nCount;
    String m_strFilter;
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

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorMove
