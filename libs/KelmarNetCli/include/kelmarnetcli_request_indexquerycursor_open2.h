// Collects the outcome of a finished query task: whether the query produced a
// cursor, and the cursor's ID.
//
//   request body   <IndexQueryCursorOpen2 TaskID="<task id>"/>
//   response       <IndexQueryCursor Result="<bool>" [ID="<cursor>"]/>   the root; "ID"
//                  required when "Result" is true; success once the element is read
#pragma once

#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli::Requests::IndexQueryCursorOpen2 {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Vexbind::COMID& taskID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // True until an answer says otherwise.
    bool GetResult() const { return m_bResult; }
    Textura::StringT<char16_t> GetCursorID() const { return m_strCursorID; }

private:
    friend class ResponseReaderImpl;
    Vexbind::COMID m_TaskID;
    Textura::StringT<char16_t> m_strCursorID;
    bool m_bResult = true;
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

} // namespace KelmarNetCli::Requests::IndexQueryCursorOpen2
