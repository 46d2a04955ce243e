#include <kelmarnetsrv_response_savedocument.h>
#include <kelmarnetsrv_serversession.h>

#include "requests/kelmarnetsrv_names.h"
#include <kelmardb_dbdocument.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmardoc_xmlrecording.h>

#include <string_view>

namespace KelmarNetSrv {
namespace Responses {
namespace SaveDocumentResponse {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_savedocument";

namespace RC = KelmarNet::RequestConstants::SaveDocument;

// The status of a "SaveDocument" start tag from its `count` attributes, which
// `attribute(i, name, value)` gives: "DocumentStatus" is the only one, required, and
// names a status.
template <class Attribute>
KelmarDoc::DocumentStatusEnum ReadStatus(int count, Attribute&& attribute)
{
    Markwell::XMLView statusText;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attribute(i, name, value);
        if (Private::IsName(name, RC::XML_ATTR_W_DOCUMENT_STATUS))
            statusText = value;
        else
            Markwell::ErrUnrecognizedAttribute(RC::XML_ELEM_W_SAVE_DOCUMENT, name);
    }
    if (statusText.IsEmpty())
        Markwell::ErrAttributeMissing(RC::XML_ELEM_W_SAVE_DOCUMENT, RC::XML_ATTR_W_DOCUMENT_STATUS);
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsNew;
    if (!KelmarDoc::StringWToEnum(statusText, status))
        Markwell::ErrInvalidAttributeValue(RC::XML_ELEM_W_SAVE_DOCUMENT, RC::XML_ATTR_W_DOCUMENT_STATUS,
                                           statusText);
    return status;
}

} // namespace

// ---- the response ------------------------------------------------------------------------

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::SetDocument(const Holdwell::AutoPtr<KelmarDoc::PersistentDocument>& document)
{
    m_pDocument = document;
    m_pDocumentDef = document ? document->GetDocumentDef() : Holdwell::CoPtrC<KelmarDef::IDocumentDef>();
    m_DocKey = document ? document->GetKey() : KelmarDef::DocKey();
}

void Response::Execute()
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, __LINE__);
    // The copy a client sent never enters the pool: after the save the service drops
    // any pooled copy of the key, and later readers load the saved row.
    m_pDocument->SetMayAddToDocumentPool(false);
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Tablora::ReserveConnectionForThread reservation(
        GetSession()->GetService<Tablora::IConnectionProvider>());
    SaveDocument();
}

void Response::SaveDocument()
{
    const Holdwell::AutoPtr<KelmarDB::DBDocument> document(m_pDocument);
    const KelmarDoc::Document::WriteLock lock(document.Get(), kFile, __LINE__);
    document->SetIsNew(m_bIsNewDocument);
    // The store writes a stored document only when it is changed; the client's copy
    // is written whatever it holds.
    if (!m_bIsNewDocument)
        document->SetDirtyState();
    document->SetDocumentStatus(m_DocumentStatus);
    GetSession()->GetDocumentService()->SaveDocument(KelmarDoc::PersistentDocumentPtr(document),
                                                     Markwell::XMLUTF8);
}

// ---- the body reader ---------------------------------------------------------------------

RequestReaderImpl::~RequestReaderImpl() = default;

Response& RequestReaderImpl::SaveResponse_()
{
    return static_cast<Response&>(*m_pResponse);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                       const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                       Markwell::XMLAttributesPtr attributes)
{
    if (m_pDocReaderImpl) {
        m_pDocReaderImpl->StartElement(namespaceURI, localName, qName, attributes);
        return;
    }
    if (!Private::IsName(qName, RC::XML_ELEM_W_SAVE_DOCUMENT))
        Markwell::ErrUnrecognizedElement(qName);
    SaveResponse_().SetDocumentStatus(ReadStatus(
        attributes ? attributes->Count() : 0,
        [&](int i, Markwell::XMLView& name, Markwell::XMLView& value) { attributes->Get(i, name, value); }));
    m_pDocReaderImpl = NewDocReader_();
    PushElement(RC::XML_ELEM_W_SAVE_DOCUMENT);
}

bool RequestReaderImpl::ReadRecorded(KelmarDoc::Private::XMLRecording& recording, std::size_t first,
                                     std::size_t last)
{
    // The body as the parse reads it whole: "SaveDocument" holding one element, the
    // document, whose end is the first document's end.
    if (m_pDocReaderImpl || last < first + 4 || recording.DeclaresNamespaces(first) ||
        !Private::IsName(recording.Name(first), RC::XML_ELEM_W_SAVE_DOCUMENT) ||
        recording.EndOf(first + 1) != last - 2)
        return false;
    const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(first);
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsNew;
    try {
        status = ReadStatus(attributes.count, [&](int i, Markwell::XMLView& name, Markwell::XMLView& value) {
            name = attributes.items[i].name;
            value = attributes.items[i].value;
        });
    } catch (...) {
        return false; // the parse raises it at its place
    }
    const std::unique_ptr<KelmarDoc::XMLDocReaderImpl> reader = NewDocReader_();
    const bool built = reader->BuildFromRecording(recording, first + 1, last - 1) &&
                       reader->GetOpenedXMLElementsCount() == 0;
    reader->Reset();
    if (!built) {
        SaveResponse_().SetDocument(Holdwell::AutoPtr<KelmarDoc::PersistentDocument>());
        return false;
    }
    SaveResponse_().SetDocumentStatus(status);
    // What the parse leaves at the body's end.
    m_nCompletionStatus = 1;
    return true;
}

std::unique_ptr<KelmarDoc::XMLDocReaderImpl> RequestReaderImpl::NewDocReader_()
{
    auto reader = std::make_unique<KelmarDoc::XMLDocReaderImpl>(GetRequestReader());
    reader->SetWorkWithPoolAllowed(false);
    reader->SetSession(m_pResponse->GetSession());
    reader->SetDefinitionSet(SaveResponse_().GetSaveDefinitionSet());
    reader->SingleDocument = true;
    reader->OnGotDocument.Bind<RequestReaderImpl, &RequestReaderImpl::DocReader_OnGotDocument>(this);
    return reader;
}

void RequestReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                     const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    if (m_pDocReaderImpl) {
        // With no element of the document open, the end tag is this reader's own.
        const bool own = m_pDocReaderImpl->GetOpenedXMLElementsCount() == 0;
        int status = 1;
        if (!own) {
            m_pDocReaderImpl->EndElement(namespaceURI, localName, qName);
            status = m_pDocReaderImpl->GetCompletionStatus();
        }
        if (status == 1 || status == 2) {
            m_pDocReaderImpl->Reset();
            m_pDocReaderImpl.reset();
        }
        if (!own)
            return;
    }
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

void RequestReaderImpl::DoCharacters(const Markwell::XMLView& text)
{
    if (m_pDocReaderImpl)
        m_pDocReaderImpl->DoCharacters(text);
}

void RequestReaderImpl::DoStartDocument()
{
    if (m_pDocReaderImpl)
        m_pDocReaderImpl->DoStartDocument();
}

void RequestReaderImpl::DoEndDocument()
{
    if (m_pDocReaderImpl)
        m_pDocReaderImpl->DoEndDocument();
}

void RequestReaderImpl::DocReader_OnGotDocument(KelmarDoc::XMLDocReaderImpl*,
                                                const KelmarDoc::DocumentPtr& document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    SaveResponse_().SetDocument(Holdwell::AutoPtr<KelmarDoc::PersistentDocument>(document));
}

} // namespace SaveDocumentResponse
} // namespace Responses
} // namespace KelmarNetSrv
