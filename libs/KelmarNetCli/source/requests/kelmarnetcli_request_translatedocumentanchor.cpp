#include "kelmarnetcli_request_translatedocumentanchor.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_proxyelements.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::TranslateDocumentAnchor {
namespace {

namespace RS = KelmarNet::ResponseConstants::TranslateDocumentAnchor;
namespace PX = KelmarDoc::XMLConstants::DocumentProxies;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_translatedocumentanchor";

} // namespace

Request::Request(const NetConnection* pConnection, KelmarDoc::DocumentProxyFactory& factory,
                 const QueryPtrC& pQuery)
    : ClientRequest(pConnection), m_Factory(factory), m_pQuery(pQuery)
{
    if (pQuery.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_TRANSLATE_DOCUMENTANCHOR);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_pQuery.IsNull())
        Faulter::ThrowAssertException("!m_pQuery.IsEmpty()", kSource, __LINE__);
    const ZEPT::PropertyMap none;
    m_pQuery->WriteToXML(stream, none);
}

Request::ProxyPtr Request::CreateProxy()
{
    m_pProxy = m_Factory.CreateDocumentProxy();
    return m_pProxy;
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_PROXIES)) {
        Attributes::MustBeRoot(qName, m_ElementStack);
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else if (SameName(qName, PX::XML_ELEM_W__PROXY)) {
        // Any parent will do.
        if (m_ElementStack.IsEmpty())
            Markwell::ErrInvalidRootElement(qName);
        m_ElementStack.Add(ProxyElements::ProxyToken(qName, GetRequest()->CreateProxy()));
    } else if (SameName(qName, PX::XML_ELEM_W__PROXY_PROPERTY)) {
        ProxyElements::ReadProperty(qName, *attributes, m_ElementStack);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (m_ElementStack.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    const Markwell::XMLToken top = m_ElementStack.GetLast();
    if (!(top == qName))
        Markwell::ErrElementNotClosed(top.GetName());
    // Only a list read to its end counts.
    if (SameName(qName, RS::XML_ELEM_W_PROXIES))
        SetSuccessStatus(true);
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::TranslateDocumentAnchor
