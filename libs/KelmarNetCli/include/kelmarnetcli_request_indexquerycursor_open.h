// Starts the server task that runs an index query; the answer names the task, which
// the caller follows ("TaskStatus") and then collects with "IndexQueryCursorOpen2".
//
//   request body   <IndexQueryCursorOpen IndexID="<index>" QueryText="<query>"
//                   ComparisonCase="ccCaseSensitive|ccCaseInsensitive"/>
//   response       <Task ID="<task id>"/>        success once the element has been read
#pragma once

#include <KelmarIdx_IndexProxies.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexQueryCursorOpen {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request. The index ID and the query's text and case are read when the body is
// written.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query);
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
    Holdwell::CoPtrC<KelmarIdx::IIndexQuery> m_pQuery;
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

} // namespace KelmarNetCli::Requests::IndexQueryCursorOpen
