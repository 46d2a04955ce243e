#include <kelmarnetsrv_response_translatedocumentanchor.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

#include <platform/typename.h>

#include <typeinfo>

namespace KelmarNetSrv {
namespace Responses {
namespace TranslateDocumentAnchor {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_translatedocumentanchor";

namespace AC = KelmarNet::ResponseConstants::TranslateDocumentAnchor;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token)
    : SelectDocumentsBase::Response(server, token,
                                    KelmarNet::RequestConstants::REQUEST_W_TRANSLATE_DOCUMENTANCHOR)
{}

Response::~Response() = default;

void Response::Execute()
{
    if (m_pDocumentQuery.IsNull())
        Faulter::ThrowAssertException("m_pDocumentQuery", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session->GetDocumentService();
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const KelmarDoc::DocumentQuery& query = *m_pDocumentQuery;
    const auto* range = dynamic_cast<const KelmarDoc::DocumentRangeQuery*>(&query);
    if (range == nullptr)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName(typeid(query)).c_str(),
                                          platform::TypeName<KelmarDoc::DocumentRangeQuery>().c_str());
    m_pProxy = Holdwell::CoPtrC<KelmarDoc::IDocumentProxy>(service->TranslateDocumentAnchor(*range));
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_PROXIES);
    if (!m_pProxy.IsNull())
        m_pProxy->WriteToXML(writer);
    writer.EndWriteElement(AC::XML_ELEM_W_PROXIES);
}

} // namespace TranslateDocumentAnchor
} // namespace Responses
} // namespace KelmarNetSrv
