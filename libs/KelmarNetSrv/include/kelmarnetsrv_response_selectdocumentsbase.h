// What the three selection requests ("SelectDocumentProxies", "SelectDocumentsPhase1",
// "TranslateDocumentAnchor") share: a response base that keeps the document query read
// from the body and the factory of the proxies made for it, and the one body reader
// that turns the document-query XML into that query.
//
//   <Query AccessRight="None|Read|Write|Full|Any" DocAdditionCriterion="dac..."     root only
//          ConsiderDocumentClients="<bool>" ClientSideCursor="<bool>">
//     <DocumentSQLQuery DocumentDefID="" Statement="" TableName="">                inside "Query"
//       <Param Name="" Type="" Value=""/>                    parameters of the statement
//     <DocumentSelectQuery DocumentDefID="" Columns="" OrderBy="" TableName="">
//       <Filter SQL=""><Param .../></Filter>                 the query's filter
//     <DocumentRangeQuery DocumentDefID="" Count="" Columns="" OrderBy="" Direction=""
//                         PrimaryKeyColumn="" TableName="">
//       <Filter .../>
//       <Anchor Type="Undefined|ByAnchorRow|ByAnchorValue|ByKeys"> the query's anchor
//         <Proxy><Property Name="" Value=""/></Proxy>             the anchor's proxy
//
// Elements that stand elsewhere than shown have no effect ("Param" directly in a
// select query, "Filter" in an SQL query, "Anchor" outside a range query), except
// where they are refused: "Query" not at the root; "Param", "Anchor", "Proxy",
// "Property" at the root; a query element or "Filter" at the root, or a query element
// outside "Query" (the parent-expected error); "Property" outside "Proxy". The query
// element closed last is the response's query.
//
// Booleans read "true", "yes", "t", "y", "false", "no", "f", "n" (any case, after
// spaces) or an integer. "ConsiderDocumentClients" must be one; "DocAdditionCriterion"
// must be one of its texts; "ClientSideCursor" absent or empty is false. An unknown
// "AccessRight" reads "Any", an unknown "Direction" "First", a "Count" that is no
// number 0, an unknown anchor type the undefined type.
//
// What a client may not hand the server is refused with the client checks: the access
// right of a client that is no administrator ("Any" reads as "Read", "None" is
// refused), any SQL statement while the server's SQL switch is off and one that is not
// a single SELECT when it is on, and a table name that no definition set of the server
// names.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

#include <vector>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsBase {

class Response : public AuthenticResponse
{
public:
    // `requestType` names the request in the refusals of the client checks.
    Response(Server* server, NetClientTokenPtr token, const Textura::StringT<char16_t>& requestType);
    ~Response() override;

    // Replaces the held query.
    void SetDocumentQuery(const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query)
    {
        m_pDocumentQuery = query;
    }
    // Empty until a query element has been read whole.
    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> GetDocumentQuery() const { return m_pDocumentQuery; }
    // Every proxy made for the request comes from here.
    KelmarDoc::DocumentProxyFactory& GetProxyFactory() { return m_ProxyFactory; }
    const Textura::StringT<char16_t>& GetRequestType() const { return m_RequestType; }

protected:
    KelmarDoc::DocumentProxyFactory m_ProxyFactory;
    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> m_pDocumentQuery;

private:
    Textura::StringT<char16_t> m_RequestType;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    // "!pResponse.IsEmpty()" for an empty response; the response must be a
    // SelectDocumentsBase::Response.
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response);
    ~RequestReaderImpl() override;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    // The end tag must close the open element; then the element's effect, then the
    // base pops it.
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    // What an open element carries, beside its name on the base's element stack.
    struct OpenValue;

private:
    Response& SelectResponse_();
    void StartQuery_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartQueryElement_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartFilter_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartParam_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartAnchor_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartProxy_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void StartProperty_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    void Push_(const Markwell::XMLView& qName, OpenValue value);

    // In step with the base's element stack.
    std::vector<OpenValue> m_Values;
};

} // namespace SelectDocumentsBase
} // namespace Responses
} // namespace KelmarNetSrv
