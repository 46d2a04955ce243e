// Starts the server task that reads document hits from a query cursor; the answer
// names the task, whose hits "IndexQueryCursorFetchElements2" then collects.
//
//   request body   <IndexQueryCursorFetchElements ID="<cursor>" [Count="<n>"]/>
//                                           Count when 0 or more
//   response       <Task ID="<task id>"/>   success once the element has been read
#pragma once

#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID, int count);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Vexbind::COMID GetTaskID() const { return m_TaskID; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    Textura::StringT<char16_t> m_strCursorID;
    int m_nCount;
    Vexbind::COMID m_TaskID;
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

} // namespace KelmarNetCli::Requests::IndexQueryCursorFetchElements
