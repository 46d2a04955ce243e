// "GetDocumentCountEx": the number of documents a document query selects. The query
// travels in the document-query format and is read by that format's own reader.
//
//   request body   <GetDocumentCountEx UserID="...">      (optional; "UserID" unused)
//                    <Query Type="DocumentSelectQuery" AccessRight="Read" ...>...</Query>
//                  </GetDocumentCountEx>
//   answer         <GetDocumentCountEx Count="3"/>
//
// Before it counts, the query passes the server's checks of client SQL (its SQL
// form's statement), of the table it names and of its access right.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentquery_xmlreader.h>

#include <Holdwell_AutoPtr.h>

#include <memory>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentCountEx {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    // A later query replaces an earlier one.
    void SetQuery(const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query) { m_pQuery = query; }
    const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& GetQuery() const { return m_pQuery; }
    int GetCount() const { return m_nCount; }

private:
    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> m_pQuery;
    int m_nCount = 0;
};

// "GetDocumentCountEx" (only "UserID") and "Query"; from the "Query" start tag to the
// end tag that completes it every event goes to a nested document-query reader.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response);
    ~RequestReaderImpl() override;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartDocument() override;
    void DoEndDocument() override;

private:
    void GotQuery_(KelmarDoc::XMLDocumentQueryReaderImpl* reader,
                   const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query);

    std::unique_ptr<KelmarDoc::XMLDocumentQueryReaderImpl> m_pQueryReaderImpl;
};

} // namespace GetDocumentCountEx
} // namespace Responses
} // namespace KelmarNetSrv
