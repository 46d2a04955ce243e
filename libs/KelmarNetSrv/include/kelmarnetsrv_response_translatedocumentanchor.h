// "TranslateDocumentAnchor": the proxy of the document at the anchor of a range query.
//
//   request body   the document query, a "DocumentRangeQuery" with its "Anchor"
//   answer         <Proxies><kx:DocumentProxy .../></Proxies>, or an empty "Proxies"
//                  when the anchor leads to no document
//
// Another kind of query fails with the cast error ("Could not cast from ... to
// KelmarDoc::DocumentRangeQuery").
#pragma once

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <kelmardoc_documentproxy.h>

namespace KelmarNetSrv {
namespace Responses {
namespace TranslateDocumentAnchor {

class Response : public SelectDocumentsBase::Response
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "m_pDocumentQuery" without a query.
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    Holdwell::CoPtrC<KelmarDoc::IDocumentProxy> GetProxy() const { return m_pProxy; }

private:
    Holdwell::CoPtrC<KelmarDoc::IDocumentProxy> m_pProxy;
};

using RequestReaderImpl = SelectDocumentsBase::RequestReaderImpl;

} // namespace TranslateDocumentAnchor
} // namespace Responses
} // namespace KelmarNetSrv
