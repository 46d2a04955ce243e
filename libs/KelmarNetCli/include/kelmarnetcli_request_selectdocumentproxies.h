// Selects documents on the server as proxies (rows of named values): one answer
// holds a proxy for every selected document and the key of every document the
// server skipped; each proxy goes to the inserter as soon as its element ends.
//
//   request body   the query's "Query" element
//   response       <Proxies>
//                    <Proxy><Property Name="<name>" Value="<text>"/>...</Proxy>
//                    <SkippedProxy DocKey="<key>"/>
//                  </Proxies>
//                  "Proxies" the root; "Proxy" and "SkippedProxy" (its "DocKey"
//                  required) below it; "Property" below "Proxy", "Name" and "Value"
//                  empty when absent, the value a text whatever the column's type
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::SelectDocumentProxies {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>. The inserter and the
// factory are the caller's and outlive the request.
class Request : public ClientRequest
{
public:
    using QueryPtrC = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>;
    using ProxyPtr = Holdwell::CoPtr<KelmarDoc::IDocumentProxy>;

    // Asserts "!pQuery.IsEmpty()".
    Request(const NetConnection* pConnection, KelmarDoc::DocumentProxyInserter& inserter,
            KelmarDoc::DocumentProxyFactory& factory, const QueryPtrC& pQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // A finished proxy to the inserter, or the abort error when it asks to stop.
    void InsertProxy(const ProxyPtr& proxy);

    KelmarDoc::DocumentProxyInserter& GetInserter() const { return m_Inserter; }
    KelmarDoc::DocumentProxyFactory& GetFactory() const { return m_Factory; }

    Holdwell::AutoPtr<Request> Self();

    // Every answer through the XML parser, also one in the server's own form, which is
    // otherwise taken directly (for comparing the two readers).
    void SetParserOnly(bool parserOnly) { m_bParserOnly = parserOnly; }

private:
    KelmarDoc::DocumentProxyInserter& m_Inserter;
    KelmarDoc::DocumentProxyFactory& m_Factory;
    QueryPtrC m_pQuery;
    bool m_bTerminated = false; // the inserter asked to stop during the reading
    bool m_bParserOnly = false;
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

} // namespace KelmarNetCli::Requests::SelectDocumentProxies
