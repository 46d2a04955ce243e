// "SelectDocumentProxies": the proxies of the documents the body's document query
// selects, and the keys of those the selection left out.
//
//   request body   the document query (SelectDocumentsBase::RequestReaderImpl)
//   answer         <Proxies>
//                    <SkippedProxy DocKey="..."/>        per skipped document first
//                    <kx:DocumentProxy .../>             then each proxy, in order
//                  </Proxies>
#pragma once

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <kelmardoc_documentproxy.h>

#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentProxies {

class Response : public SelectDocumentsBase::Response
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // "m_pDocumentQuery" without a query.
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const vosk::ArrayT<KelmarDoc::DocumentProxyPtr>& GetProxies() const { return m_Proxies; }
    const vosk::ArrayT<Textura::StringT<char16_t>>& GetSkippedKeys() const { return m_SkippedKeys; }

private:
    void Skipped_(const KelmarDoc::DocumentProxyInserter* inserter, const Textura::StringT<char16_t>& key);

    vosk::ArrayT<KelmarDoc::DocumentProxyPtr> m_Proxies;
    vosk::ArrayT<Textura::StringT<char16_t>> m_SkippedKeys;
};

using RequestReaderImpl = SelectDocumentsBase::RequestReaderImpl;

} // namespace SelectDocumentProxies
} // namespace Responses
} // namespace KelmarNetSrv
