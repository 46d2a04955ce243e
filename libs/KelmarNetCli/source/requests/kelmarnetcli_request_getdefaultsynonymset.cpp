#include "kelmarnetcli_request_getdefaultsynonymset.h"

#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDefaultSynonymSet {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDefaultSynonymSet;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdefaultsynonymset";

} // namespace

Request::Request(const NetConnection* pConnection, const KelmarIdx::SynonymSetPtr& pSynonymSet)
    : ClientRequest(pConnection), m_pSynonymSet(pSynonymSet)
{
    if (pSynonymSet.IsNull())
        Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDEFAULTSYNONYMSET);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GETDEFAULTSYNONYMSET, false);
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

ResponseReaderImpl::ResponseReaderImpl() = default;
ResponseReaderImpl::ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}
ResponseReaderImpl::~ResponseReaderImpl() = default;

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::BeforeRead()
{
    XMLResponseReaderImplBase::BeforeRead();
    m_pListReader = std::make_unique<KelmarIdx::XMLSynonymSetReaderImpl>(GetResponseReader());
    m_pListReader->SetSynonymSet(GetRequest()->m_pSynonymSet);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                        const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                        Markwell::XMLAttributesPtr attributes)
{
    m_pListReader->StartElement(namespaceURI, localName, qName, attributes);
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    m_pListReader->EndElement(namespaceURI, localName, qName);
    m_nCompletionStatus = m_pListReader->GetCompletionStatus();
    if (m_nCompletionStatus == 1 || m_nCompletionStatus == 2)
        SetSuccessStatus(true);
}

} // namespace KelmarNetCli::Requests::GetDefaultSynonymSet
