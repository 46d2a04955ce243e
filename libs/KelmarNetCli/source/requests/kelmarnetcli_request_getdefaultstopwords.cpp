#include "kelmarnetcli_request_getdefaultstopwords.h"

#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_wordtableinserter.h"

#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDefaultStopWords {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDefaultStopWords;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdefaultstopwords";

} // namespace

Request::Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDEFAULTSTOPWORDS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_GETDEFAULTSTOPWORDS, false);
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
    m_pListReader = std::make_unique<KelmarIdx::XMLStopWordsReaderImpl>(GetResponseReader());
    using Inserter = WordTableInserterT<KelmarIdx::XMLStopWordsReaderImpl>;
    m_pListReader->AttachTo(KelmarIdx::WordInserter(
        Holdwell::RefPtr<Inserter::Base>(new Inserter(&GetRequest()->m_Words, m_pListReader.get()))));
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

} // namespace KelmarNetCli::Requests::GetDefaultStopWords
