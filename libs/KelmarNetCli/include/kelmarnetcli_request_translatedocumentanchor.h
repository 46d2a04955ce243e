// Resolves the anchor of a range query on the server and brings back the proxy of
// the document it designates.
//
//   request body   the range query's "Query" element
//   response       <Proxies><Proxy><Property Name="<name>" Value="<text>"/>...</Proxy></Proxies>
//                  "Proxies" the root, successful once it ends; "Proxy" below any
//                  element, a later one replacing the one kept; "Property" below "Proxy"
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::TranslateDocumentAnchor {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>. The factory is the
// caller's and outlives the request.
class Request : public ClientRequest
{
public:
    using QueryPtrC = Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery>;
    using ProxyPtr = Holdwell::CoPtr<KelmarDoc::IDocumentProxy>;

    // Asserts "!pQuery.IsEmpty()".
    Request(const NetConnection* pConnection, KelmarDoc::DocumentProxyFactory& factory,
            const QueryPtrC& pQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // A new proxy from the factory, kept in place of the one kept before.
    ProxyPtr CreateProxy();
    // Empty when the answer held no "Proxy".
    ProxyPtr GetProxy() const { return m_pProxy; }

    Holdwell::AutoPtr<Request> Self();

private:
    KelmarDoc::DocumentProxyFactory& m_Factory;
    QueryPtrC m_pQuery;
    ProxyPtr m_pProxy;
};

using RequestPtr = Holdwell::AutoPtr<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
};

} // namespace KelmarNetCli::Requests::TranslateDocumentAnchor
