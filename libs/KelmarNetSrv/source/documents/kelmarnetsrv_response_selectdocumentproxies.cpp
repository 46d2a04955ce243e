#include <kelmarnetsrv_response_selectdocumentproxies.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentProxies {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_selectdocumentproxies";

namespace AC = KelmarNet::ResponseConstants::SelectDocumentProxies;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token)
    : SelectDocumentsBase::Response(server, token,
                                    KelmarNet::RequestConstants::REQUEST_W_SELECTDOCUMENTPROXIES)
{}

Response::~Response() = default;

void Response::Execute()
{
    if (m_pDocumentQuery.IsNull())
        Faulter::ThrowAssertException("m_pDocumentQuery", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    KelmarDoc::DocumentProxyArrayInserter inserter(m_Proxies);
    m_SkippedKeys.RemoveAll();
    inserter.OnDocumentSkipped.Bind<Response, &Response::Skipped_>(this);
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    service->SelectDocuments(inserter, m_ProxyFactory, *m_pDocumentQuery,
                             KelmarDoc::DocumentService::OnError());
}

void Response::Skipped_(const KelmarDoc::DocumentProxyInserter*, const Textura::StringT<char16_t>& key)
{
    m_SkippedKeys.Add(key);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // The answer is held and reaches the stream in large writes, every so many proxies:
    // the buffer stays small.
    constexpr int kProxiesHeld = 256;
    writer.SetHoldOutput(true);
    writer.BeginWriteElement(AC::XML_ELEM_W_PROXIES);
    for (int i = 0; i < m_SkippedKeys.Count(); ++i) {
        writer.BeginWriteElement(AC::XML_ELEM_W_SKIPPED_PROXY);
        writer.WriteAttribute(AC::XML_ATTR_W_DOCKEY, m_SkippedKeys[i]);
        writer.EndWriteElement(AC::XML_ELEM_W_SKIPPED_PROXY);
    }
    // A place the service counted in advance but did not fill stays empty.
    for (int i = 0; i < m_Proxies.Count(); ++i) {
        if (!m_Proxies[i].IsNull())
            m_Proxies[i]->WriteToXML(writer);
        if ((i + 1) % kProxiesHeld == 0)
            writer.FlushHeldOutput();
    }
    writer.EndWriteElement(AC::XML_ELEM_W_PROXIES);
    writer.SetHoldOutput(false);
}

} // namespace SelectDocumentProxies
} // namespace Responses
} // namespace KelmarNetSrv
