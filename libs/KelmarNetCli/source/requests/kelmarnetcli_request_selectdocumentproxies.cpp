#include "kelmarnetcli_request_selectdocumentproxies.h"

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

namespace KelmarNetCli::Requests::SelectDocumentProxies {
namespace {

namespace RS = KelmarNet::ResponseConstants::SelectDocumentProxies;
namespace PX = KelmarDoc::XMLConstants::DocumentProxies;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_selectdocumentproxies";

} // namespace

Request::Request(const NetConnection* pConnection, KelmarDoc::DocumentProxyInserter& inserter,
                 KelmarDoc::DocumentProxyFactory& factory, const QueryPtrC& pQuery)
    : ClientRequest(pConnection), m_Inserter(inserter), m_Factory(factory), m_pQuery(pQuery)
{
    if (pQuery.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SELECTDOCUMENTPROXIES);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    m_bTerminated = false;
    const bool result = response.ReadResponse(readerPtr, data, length, encoding);
    // The parser ends quietly on an abort raised inside it (the envelope's reader ends
    // every body so): the inserter's stop leaves from here.
    if (m_bTerminated)
        Faulter::Abort();
    return result;
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_pQuery.IsNull())
        Faulter::ThrowAssertException("!m_pQuery.IsEmpty()", kSource, __LINE__);
    const ZEPT::PropertyMap none;
    m_pQuery->WriteToXML(stream, none);
}

void Request::InsertProxy(const ProxyPtr& proxy)
{
    if (m_Inserter.TerminateRequested()) {
        m_bTerminated = true;
        Faulter::Abort();
    }
    m_Inserter.Add(proxy, KelmarDoc::DocumentProxyInserter::DocumentInfoPtr());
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
        SetSuccessStatus(true);
    } else if (SameName(qName, PX::XML_ELEM_W__PROXY)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_PROXIES, m_ElementStack);
        m_ElementStack.Add(
            ProxyElements::ProxyToken(qName, GetRequest()->GetFactory().CreateDocumentProxy()));
    } else if (SameName(qName, RS::XML_ELEM_W_SKIPPED_PROXY)) {
        Attributes::MustBeChildOf(qName, RS::XML_ELEM_W_PROXIES, m_ElementStack);
        Textura::StringT<char16_t> key;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_DOCKEY, key)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->GetInserter().Skip(key);
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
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
    const Markwell::XMLToken& top = m_ElementStack[m_ElementStack.Count() - 1];
    if (!(top == qName))
        Markwell::ErrElementNotClosed(top.GetName());
    if (SameName(qName, PX::XML_ELEM_W__PROXY))
        GetRequest()->InsertProxy(ProxyElements::ProxyOf(top));
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::SelectDocumentProxies
