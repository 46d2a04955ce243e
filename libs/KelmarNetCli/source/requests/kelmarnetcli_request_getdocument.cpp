#include "kelmarnetcli_request_getdocument.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetDocument {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocument;
namespace RS = KelmarNet::ResponseConstants::GetDocument;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocument";

} // namespace

Request::Request(const NetConnection* pConnection, const DefinitionSetPtrC& pDef)
    : ClientRequest(pConnection), m_pDefinitionSet(pDef)
{
    if (pDef.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENT);
}

void Request::SetDocKey(const DocKey& docKey)
{
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kSource, __LINE__);
    m_DocKey = docKey;
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    // The reader owns the document reader for this one reading and lets it go with
    // itself before this returns.
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_DocKey.IsEmpty())
        Faulter::ThrowAssertException("!m_DocKey.IsEmpty()", kSource, __LINE__);
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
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
    const RequestPtr pRequest = GetRequest();
    const Request::DocumentPtr pDoc = pRequest->GetTargetDocument();
    if (pDoc.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kSource, __LINE__);
    if (pRequest->GetWorkWithPoolAllowed()) {
        KelmarDoc::PersistentDocumentPtr pOldDoc;
        if (pDoc->GetSession()->GetDocumentService()->FindDocumentInPool(pDoc->GetKey(), pOldDoc))
            Faulter::ThrowAssertException("!pRequest->GetWorkWithPoolAllowed() || "
                                          "!pDoc->GetSession()->GetDocumentService()->FindDocumentInPool("
                                          "pDoc->GetKey(), pOldDoc)",
                                          kSource, __LINE__);
    }
    m_pDocReader = std::make_unique<KelmarDoc::XMLDocReaderImpl>(GetResponseReader());
    m_pDocReader->SetTargetDocument(KelmarDoc::DocumentPtr(pDoc));
    m_pDocReader->SetDefinitionSet(pRequest->GetDefinitionSet());
    m_pDocReader->SetSession(pDoc->GetSession());
    m_pDocReader->SetWorkWithPoolAllowed(pRequest->GetWorkWithPoolAllowed());
    m_pDocReader->SingleDocument = true;
    m_pDocReader->OnGotDocument.Bind<ResponseReaderImpl, &ResponseReaderImpl::DocReaderImpl_OnGotDocument>(this);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (m_bDelegating) {
        m_pDocReader->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (!SameName(qName, RS::XML_ELEM_W_GET_DOCUMENT))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> text;
    Attributes::Slot slots[] = {Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_STATUS, text)};
    Attributes::Read(qName, *attributes, slots);
    // An absent status is no status text either: the invalid value, empty.
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::DocumentStatusEnum(0);
    if (!KelmarDoc::StringWToEnum(text, status))
        Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_DOCUMENT_STATUS, text);
    m_DocumentStatus = status;
    m_bDelegating = true;
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                      const Markwell::XMLView& qName)
{
    if (m_bDelegating) {
        // With no element of the document open, the end tag is the answer's own.
        const bool own = m_pDocReader->GetOpenedXMLElementsCount() == 0;
        int status = 1;
        if (!own) {
            m_pDocReader->EndElement(namespaceURI, localName, qName);
            status = m_pDocReader->GetCompletionStatus();
        }
        if (status == 1 || status == 2) {
            m_bDelegating = false;
            m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
            m_pDocReader->Reset();
            SetSuccessStatus(true);
        }
        if (!own)
            return;
    }
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

void ResponseReaderImpl::DoCharacters(const Markwell::XMLView& text)
{
    if (m_bDelegating)
        m_pDocReader->DoCharacters(text);
}

void ResponseReaderImpl::DoStartDocument()
{
    if (m_bDelegating)
        m_pDocReader->DoStartDocument();
}

void ResponseReaderImpl::DoEndDocument()
{
    if (m_bDelegating)
        m_pDocReader->DoEndDocument();
}

void ResponseReaderImpl::DocReaderImpl_OnGotDocument(KelmarDoc::XMLDocReaderImpl*,
                                                     const KelmarDoc::DocumentPtr& document)
{
    const KelmarDoc::PersistentDocumentPtr pDoc(document);
    const KelmarDoc::Document::LockDirtyState lock{KelmarDoc::DocumentPtr(pDoc)};
    pDoc->SetDocumentStatus(m_DocumentStatus);
}

} // namespace KelmarNetCli::Requests::GetDocument
