// The number of documents a document query selects.
//
//   request body   <GetDocumentCountEx> the query's "Query" element </GetDocumentCountEx>
//   response       <GetDocumentCountEx Count="<n>"/>     "Count" optional and the only
//                  attribute, read like GetValueAsInt of the information family (0 when
//                  absent or no number)
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetDocumentCountEx {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using QueryPtrC = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>;

    // Asserts "!pDocQuery.IsEmpty()".
    Request(const NetConnection* pConnection, const QueryPtrC& pDocQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // 0 until an answer gave one.
    int GetDocumentCount() const { return m_nCount; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    QueryPtrC m_pDocQuery;
    int m_nCount = 0;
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

} // namespace KelmarNetCli::Requests::GetDocumentCountEx
