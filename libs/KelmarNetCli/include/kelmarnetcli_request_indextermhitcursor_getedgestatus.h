// Asks where a term-hit cursor stands relative to its first and last hit. The body
// is written as text:
//
//   request body   <IndexTermHitCursorGetEdgeStatus ID="<cursor>"/>
//   response       <IndexTermHitCursorInfo EndEdgeStatus="<ces>" StartEdgeStatus="<ces>"/>
//                  the root; success once read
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

namespace KelmarNetCli::Requests::IndexTermHitCursorGetEdgeStatus {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& cursorID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) override;

    KelmarNet::CursorEdgeStatusEnum GetStartEdgeStatus() const { return m_StartEdgeStatus; }
    KelmarNet::CursorEdgeStatusEnum GetEndEdgeStatus() const { return m_EndEdgeStatus; }

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strCursorID;
    KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
    KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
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

} // namespace KelmarNetCli::Requests::IndexTermHitCursorGetEdgeStatus
