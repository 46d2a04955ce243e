#include "kelmarnetcli_request_selectdocumentsphase2.h"

#include "connection/kelmarnetcli_library.h"
#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Pathwise_Folders.h>
#include <Textura_NumberText.h>
#include <kelmardoc_documentinsertinfo.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::SelectDocumentsPhase2 {
namespace {

namespace RQ = KelmarNet::RequestConstants::SelectDocumentsPhase2;
namespace RS = KelmarNet::ResponseConstants::SelectDocumentsPhase2;
using Attributes = ResponseAttributeReader;
using WStr = Request::WStr;

constexpr const char* kSource = "source\\kelmarnetcli_request_selectdocumentsphase2";
constexpr const char16_t* kResultFileName = u"selectdocumentstmpfile.xml";

// One of the library's texts with the key put in.
WStr Formatted(unsigned id, const WStr& key)
{
    const WStr format(LoadText(id));
    WStr text;
    text.Format(format.c_str(), key);
    return text;
}

// The warning for a pooled document: the server's message, and that others edit it.
Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo> WarningFor(const WStr& key, bool hasClients,
                                                           const WStr& message)
{
    if (message.IsEmpty() && !hasClients)
        return {};
    WStr text = message;
    if (hasClients)
        text += Formatted(message.IsEmpty() ? IDS_DOC_IS_EDITED_BY_USER : IDS_DOC_IS_EDITED_BY_USER2,
                          key.SQuote());
    return KelmarDoc::DocumentInsertWarningInfo::Create(text);
}

// Pooled and dirty, or referenced outside the pool (the look-up's own reference
// counted): not to be overwritten.
bool InUse(const KelmarDoc::PersistentDocumentPtr& pooled)
{
    return pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2;
}

} // namespace

Request::Request(const NetConnection* pConnection, KelmarDoc::DocumentInserter& inserter,
                 const Vexbind::COMID& collectingTaskID, const DefinitionSetPtrC& pDef,
                 const SessionPtr& pSession, bool allowAddToPool)
    : ClientRequest(pConnection), m_Inserter(inserter), m_CollectingTaskID(collectingTaskID),
      m_pDefinitionSet(pDef), m_pSession(pSession), m_bAllowAddToPool(allowAddToPool)
{
    if (collectingTaskID.IsEmpty())
        Faulter::ThrowAssertException("!collectingTaskID.IsEmpty()", kSource, __LINE__);
    if (pDef.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kSource, __LINE__);
    if (pSession.IsNull())
        Faulter::ThrowAssertException("!pSession.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SELECTDOCUMENTSPHASE2);
}

WStr Request::GetResultFilePath() const
{
    return m_strResultFilePath.IsEmpty() ? Pathwise::GetTempFolder() + WStr(kResultFileName)
                                         : m_strResultFilePath;
}

bool Request::DoReadResponse(const char*, int, Markwell::XMLEncoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    m_bTerminated = false;
    const bool result = response.ReadResponseFromFile(GetResultFilePath(), readerPtr);
    // The parser ends quietly on an abort raised inside it: the inserter's stop
    // leaves from here.
    if (m_bTerminated)
        Faulter::Abort();
    return result;
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_CollectingTaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_CollectingTaskID.IsEmpty()", kSource, __LINE__);
    stream.BeginWriteElement(RQ::XML_ELEM_W_TASK, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TASK_ID, m_CollectingTaskID.GetString());
    stream.EndWriteElement();
}

void Request::InsertDocument(const NetDocumentPtr& pNetDocument, bool hasClients, const WStr& warningMessage)
{
    if (pNetDocument.IsNull())
        Faulter::ThrowAssertException("!pNetDocument.IsEmpty()", kSource, __LINE__);
    if (m_Inserter.TerminateRequested()) {
        m_bTerminated = true;
        Faulter::Abort();
    }
    GetConnection()->KeepAlive();
    pNetDocument->SetIsNew(false);
    if (!m_bAllowAddToPool) {
        m_Inserter.Add(KelmarDoc::PersistentDocumentPtr(pNetDocument), {});
        return;
    }
    KelmarDoc::PersistentDocumentPtr pooled;
    const bool bDocumentFoundInPool = m_pSession->GetDocumentService()->FindDocumentInPool(
        KelmarDef::DocKey(pNetDocument->GetKey().GetText()), pooled);
    if (!bDocumentFoundInPool)
        Faulter::ThrowAssertException("bDocumentFoundInPool", kSource, __LINE__);
    const Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo> info =
        WarningFor(pooled->GetKey().GetText(), hasClients, warningMessage);
    pooled->Changed(true);
    m_Inserter.Add(pooled, info);
}

void Request::SkipDocument(const WStr& strDocKey)
{
    if (strDocKey.IsEmpty())
        Faulter::ThrowAssertException("!strDocKey.IsEmpty()", kSource, __LINE__);
    m_Inserter.Skip(strDocKey);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

ResponseReaderImpl::TargetBracket::~TargetBracket()
{
    // Only on a failed read: its own failure passes on.
    try {
        Close();
    } catch (...) {
    }
}

void ResponseReaderImpl::TargetBracket::Open(const KelmarDoc::DocumentPtr& document)
{
    Close();
    // The lock before the update bracket, which takes the document's broadcasters.
    m_pLock = std::make_unique<KelmarDoc::Document::WriteLock>(document.Get(), kSource, __LINE__);
    document->BeginUpdate();
    m_pDocument = document;
}

void ResponseReaderImpl::TargetBracket::Close()
{
    if (m_pDocument.IsNull()) {
        m_pLock.reset();
        return;
    }
    const KelmarDoc::DocumentPtr document = std::move(m_pDocument);
    m_pDocument.Reset();
    try {
        document->EndUpdate();
    } catch (...) {
        m_pLock.reset();
        throw;
    }
    m_pLock.reset();
}

ResponseReaderImpl::ResponseReaderImpl() = default;

ResponseReaderImpl::ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

ResponseReaderImpl::~ResponseReaderImpl() = default;

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::BeforeRead()
{
    XMLResponseReaderImplBase::BeforeRead();
    const RequestPtr request = GetRequest();
    m_pDocReader = std::make_unique<KelmarDoc::XMLDocReaderImpl>(GetResponseReader());
    m_pDocReader->SetSession(request->GetSession());
    m_pDocReader->SetDefinitionSet(request->GetDefinitionSet());
    m_pDocReader->SingleDocument = true;
    m_pDocReader->OnGotDocument.Bind<ResponseReaderImpl, &ResponseReaderImpl::DocReader_OnGotDocument>(this);
    m_pDocReader->SetWorkWithPoolAllowed(request->GetAllowAddToPool());
    m_pDocumentService = request->GetSession()->GetDocumentService();
    m_Mode = Mode::Own;
}

void ResponseReaderImpl::EndDocument_()
{
    m_TargetBracket.Close();
    m_DocumentStatus = KelmarDoc::DocumentStatusEnum(0);
    m_bHasClients = false;
    m_strWarningMessage = Textura::StringT<char16_t>();
    m_pDocReader->Reset();
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                        const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                        Markwell::XMLAttributesPtr attributes)
{
    switch (m_Mode) {
    case Mode::Document:
        m_pDocReader->StartElement(namespaceURI, localName, qName, attributes);
        return;
    case Mode::Skipping:
        return;
    case Mode::Own:
        break;
    }
    if (SameName(qName, RS::XML_ELEM_W_SELECT_DOCUMENTS)) {
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else if (SameName(qName, RS::XML_ELEM_W_ADD_DOCUMENT)) {
        StartAddDocument(qName, *attributes);
    } else if (SameName(qName, RS::XML_ELEM_W_SKIP_DOCUMENT)) {
        Textura::StringT<char16_t> key;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_DOCKEY, key)};
        Attributes::Read(qName, *attributes, slots);
        GetRequest()->SkipDocument(key);
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
}

void ResponseReaderImpl::StartAddDocument(const Markwell::XMLView& qName,
                                          const Markwell::XMLElementAttributes& attributes)
{
    Textura::StringT<char16_t> key, statusText, clientsText, message;
    Attributes::Slot slots[] = {
        Attributes::Optional(RS::XML_ATTR_W_DOCKEY, key),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_STATUS, statusText),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_HAS_CLIENTS, clientsText),
        Attributes::Optional(RS::XML_ATTR_W_WARNING_MESSAGE, message),
    };
    Attributes::Read(qName, attributes, slots);
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::DocumentStatusEnum(0);
    if (!KelmarDoc::StringWToEnum(statusText, status))
        Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_DOCUMENT_STATUS, statusText);
    bool hasClients = false;
    Textura::StringIteratorT<char16_t> clients(clientsText.c_str(), clientsText.Length());
    if (clientsText.IsEmpty() || !clients.GetBool(hasClients))
        Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_DOCUMENT_HAS_CLIENTS, clientsText);
    if (key.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_DOCKEY);
    m_DocumentStatus = status;
    m_bHasClients = hasClients;
    m_strWarningMessage = message;
    m_Mode = Mode::Document;

    const RequestPtr request = GetRequest();
    KelmarDoc::PersistentDocumentPtr target;
    if (request->GetAllowAddToPool()) {
        KelmarDoc::PersistentDocumentPtr pooled;
        if (m_pDocumentService->FindDocumentInPool(KelmarDef::DocKey(key), pooled)) {
            if (InUse(pooled)) {
                // The client's copy stands; the server's is passed over.
                request->InsertDocument(HeldRequest<NetDocument>(pooled.Get(), kSource, __LINE__),
                                        m_bHasClients, m_strWarningMessage);
                m_Mode = Mode::Skipping;
                EndDocument_();
            } else {
                target = pooled;
            }
        }
    }
    if (m_Mode == Mode::Document) {
        // A new document, which nobody else can hear yet, is built inside its update
        // bracket; a pooled one is built as before, its receivers hearing what they heard.
        if (target.IsNull()) {
            target = m_pDocumentService->CreateDocument();
            m_TargetBracket.Open(KelmarDoc::DocumentPtr(target));
        }
        m_pDocReader->SetTargetDocument(KelmarDoc::DocumentPtr(target));
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    switch (m_Mode) {
    case Mode::Document: {
        int status = 1;
        if (m_pDocReader->GetOpenedXMLElementsCount() > 0) {
            m_pDocReader->EndElement(namespaceURI, localName, qName);
            status = m_pDocReader->GetCompletionStatus();
        }
        if (status == 1 || status == 2) {
            m_Mode = Mode::Own;
            EndDocument_();
        }
        return;
    }
    case Mode::Skipping:
        if (SameName(qName, RS::XML_ELEM_W_ADD_DOCUMENT) || SameName(qName, RS::XML_ELEM_W_SKIP_DOCUMENT)) {
            m_Mode = Mode::Own;
            XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
        }
        return;
    case Mode::Own:
        XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
        return;
    }
}

void ResponseReaderImpl::DoCharacters(const Markwell::XMLView& text)
{
    if (m_Mode == Mode::Document)
        m_pDocReader->DoCharacters(text);
    else if (m_Mode == Mode::Own)
        XMLResponseReaderImplBase::DoCharacters(text);
}

void ResponseReaderImpl::DoStartDocument()
{
    if (m_Mode == Mode::Document)
        m_pDocReader->DoStartDocument();
    else if (m_Mode == Mode::Own)
        XMLResponseReaderImplBase::DoStartDocument();
}

void ResponseReaderImpl::DoEndDocument()
{
    if (m_Mode == Mode::Document)
        m_pDocReader->DoEndDocument();
    else if (m_Mode == Mode::Own)
        XMLResponseReaderImplBase::DoEndDocument();
}

void ResponseReaderImpl::DocReader_OnGotDocument(KelmarDoc::XMLDocReaderImpl*,
                                                 const KelmarDoc::DocumentPtr& document)
{
    const Holdwell::AutoPtr<NetDocument> netDocument =
        HeldRequest<NetDocument>(document.Get(), kSource, __LINE__);
    // Complete: the inserter takes it out of the bracket, as a document read alone.
    m_TargetBracket.Close();
    {
        const KelmarDoc::Document::LockDirtyState lock(document);
        netDocument->SetDocumentStatus(m_DocumentStatus);
    }
    GetRequest()->InsertDocument(netDocument, m_bHasClients, m_strWarningMessage);
}

} // namespace KelmarNetCli::Requests::SelectDocumentsPhase2
