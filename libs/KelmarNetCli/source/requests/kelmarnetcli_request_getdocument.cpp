#include "kelmarnetcli_request_getdocument.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_recordedenvelope.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Vexbind_COMID.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmardoc_xmlrecording.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <cstddef>
#include <span>

namespace KelmarNetCli::Requests::GetDocument {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocument;
namespace RS = KelmarNet::ResponseConstants::GetDocument;
namespace RC = KelmarNet::ResponseConstants;
using Attributes = ResponseAttributeReader;
using Recording = KelmarDoc::Private::XMLRecording;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocument";

// The status of a start of "GetDocument" at `event` that the body reader takes
// without a report: no attribute but the status, and that a status name.
bool ReadAnswerStart(const Recording& recording, std::size_t event, KelmarDoc::DocumentStatusEnum& status)
{
    if (event >= recording.EventCount() || recording.IsEnd(event) || recording.DeclaresNamespaces(event) ||
        !SameName(recording.Name(event), RS::XML_ELEM_W_GET_DOCUMENT))
        return false;
    Textura::StringT<char16_t> text;
    const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(event);
    for (const KelmarDoc::Private::XMLAttribute& attribute : std::span(attributes.items, attributes.count)) {
        if (!SameName(attribute.name, RS::XML_ATTR_W_DOCUMENT_STATUS))
            return false;
        text = Textura::StringT<char16_t>(attribute.value);
    }
    return KelmarDoc::StringWToEnum(text, status);
}

// The event that ends the element started at `event`, with no "Error" started before
// it (the response reader raises the server's error wherever it stands); 0 when there
// is none such.
std::size_t EndOfAnswer(const Recording& recording, std::size_t event)
{
    std::size_t depth = 0;
    for (std::size_t i = event; i < recording.EventCount(); ++i) {
        if (!recording.IsEnd(i)) {
            if (SameName(recording.Name(i), RC::XML_ELEM_W__ERROR))
                return 0;
            ++depth;
        } else if (--depth == 0) {
            return i;
        }
    }
    return 0;
}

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
    if (m_bRecordedReading) {
        reader.SetResponseReader(&response);
        reader.BeforeRead();
        if (reader.ReadRecorded(data, length, encoding))
            return true;
    }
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
    m_pDocReader->OnGotDocument.Bind<ResponseReaderImpl, &ResponseReaderImpl::DocReaderImpl_OnGotDocument>(
        this);
}

bool ResponseReaderImpl::ReadRecorded(const char* data, int length, Markwell::XMLEncoding encoding)
{
    try {
        Recording recording;
        if (!recording.Record(data, length, encoding) || !IsSuccessEnvelope(recording, *GetResponseReader()))
            return false;
        KelmarDoc::DocumentStatusEnum status = KelmarDoc::DocumentStatusEnum(0);
        const std::size_t end = EndOfAnswer(recording, 1);
        if (!ReadAnswerStart(recording, 1, status) || end == 0)
            return false;
        m_DocumentStatus = status;
        // The document inside the answer's element; the parse stops once it is complete.
        const bool built = m_pDocReader->BuildFromRecording(recording, 2, end);
        m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
        m_pDocReader->Reset();
        if (built)
            SetSuccessStatus(true);
        return built;
    } catch (...) {
        // The parse that follows makes its own report of it.
        m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
        m_pDocReader->Reset();
        return false;
    }
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                        const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                        Markwell::XMLAttributesPtr attributes)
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

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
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
