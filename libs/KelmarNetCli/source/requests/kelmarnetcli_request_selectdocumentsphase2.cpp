#include "kelmarnetcli_request_selectdocumentsphase2.h"

#include "connection/kelmarnetcli_library.h"
#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_recordedenvelope.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Pathwise_Folders.h>
#include <Streams_FileStreamCore.h>
#include <Textura_NumberText.h>
#include <kelmardoc_documentinsertinfo.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmardoc_xmlrecording.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarNetCli::Requests::SelectDocumentsPhase2 {
namespace {

namespace RQ = KelmarNet::RequestConstants::SelectDocumentsPhase2;
namespace RS = KelmarNet::ResponseConstants::SelectDocumentsPhase2;
using Attributes = ResponseAttributeReader;
using WStr = Request::WStr;
using Recording = KelmarDoc::Private::XMLRecording;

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

// The bytes of the file; false when it cannot be read whole.
bool ReadFileBytes(const WStr& path, std::vector<char>& bytes)
{
    Streams::FileStreamCore file;
    file.SetThrowExceptions(false);
    file.Open(path, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead);
    if (!file.IsOpen() || file.GetByteSize() >= INT_MAX)
        return false;
    bytes.resize(static_cast<std::size_t>(file.GetByteSize()));
    return bytes.empty() ||
           file.SoftReadBytes(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// The value of the only attribute `name` of the start event, which has no other.
bool OnlyAttribute(const Recording& recording, std::size_t event, const Textura::LightStringT<char16_t>& name,
                   WStr& value)
{
    const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(event);
    if (attributes.count != 1 || !SameName(attributes.items[0].name, name))
        return false;
    value = WStr(attributes.items[0].value);
    return true;
}

// Whether an element inside the child recorded (event 0 its start) has a name that the
// answer's own reading reacts to where the record does not show it: an "Error"
// anywhere, a selection, or a child's element (where passing a child over ends).
bool HasOwnNameInside(const Recording& recording)
{
    for (std::size_t event = 1; event < recording.EventCount(); ++event) {
        if (recording.IsEnd(event))
            continue;
        const Markwell::XMLView name = recording.Name(event);
        if (SameName(name, KelmarNet::ResponseConstants::XML_ELEM_W__ERROR) ||
            SameName(name, RS::XML_ELEM_W_SELECT_DOCUMENTS) || SameName(name, RS::XML_ELEM_W_ADD_DOCUMENT) ||
            SameName(name, RS::XML_ELEM_W_SKIP_DOCUMENT))
            return true;
    }
    return false;
}

// Whether a start tag of a child of the selection begins at `at`.
bool ChildStartsAt(std::string_view text, std::size_t at)
{
    for (const std::string_view tag : {std::string_view("<AddDocument"), std::string_view("<SkipDocument")}) {
        if (text.compare(at, tag.size(), tag) == 0 && at + tag.size() < text.size() &&
            std::string_view(" \t\r\n/>").find(text[at + tag.size()]) != std::string_view::npos)
            return true;
    }
    return false;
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
    const WStr path = GetResultFilePath();
    // Documents are built from a record of the file as the local session builds them;
    // the parse takes over where the record cannot stand in for it.
    reader.SetResponseReader(&response);
    reader.BeforeRead();
    std::size_t resumeAt = 0;
    std::exception_ptr failure;
    if (m_bRecordedReading && reader.ReadRecorded(path, resumeAt, failure))
        return true;
    reader.ResumeAt(resumeAt, std::move(failure));
    const bool result = response.ReadResponseFromFile(path, readerPtr);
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
    // The parse that takes over from a record starts from the document reader's state
    // there: it still holds the last document handed on as its target.
    const KelmarDoc::DocumentPtr lastTarget = std::exchange(m_pResumeTarget, KelmarDoc::DocumentPtr());
    m_pDocReader = std::make_unique<KelmarDoc::XMLDocReaderImpl>(GetResponseReader());
    m_pDocReader->SetSession(request->GetSession());
    m_pDocReader->SetDefinitionSet(request->GetDefinitionSet());
    m_pDocReader->SingleDocument = true;
    m_pDocReader->OnGotDocument.Bind<ResponseReaderImpl, &ResponseReaderImpl::DocReader_OnGotDocument>(this);
    m_pDocReader->SetWorkWithPoolAllowed(request->GetAllowAddToPool());
    if (!lastTarget.IsNull())
        m_pDocReader->SetTargetDocument(lastTarget);
    m_pDocumentService = request->GetSession()->GetDocumentService();
    m_Mode = Mode::Own;
    m_nChild = 0;
    m_bFromRecording = false;
    m_pBuilt.Reset();
}

template <class Handing>
void ResponseReaderImpl::Hand_(Handing&& handing)
{
    if (m_Replay)
        std::rethrow_exception(std::exchange(m_Replay, nullptr));
    m_bHanded = true;
    handing();
}

bool ResponseReaderImpl::ReadRecorded(const WStr& path, std::size_t& resumeAt, std::exception_ptr& failure)
{
    resumeAt = 0;
    failure = nullptr;
    std::vector<char> bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    // The file is cut at the start tags of the selection's children, each recorded on
    // its own as the local session records a document. Without comments, sections or
    // instructions ("<!", "<?") every "<" begins a tag; a child whose stretch does not
    // record alone (a tag of that name inside it, say) is left to the parse.
    const std::string_view text(bytes.data(), bytes.size());
    const std::size_t suffix = text.rfind("</SelectDocuments");
    if (suffix == std::string_view::npos || text.find("<!") != std::string_view::npos ||
        text.find("<?") != std::string_view::npos)
        return false;
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find('<'); at < suffix; at = text.find('<', at + 1)) {
        if (ChildStartsAt(text, at))
            starts.push_back(at);
    }
    starts.push_back(suffix);
    // The envelope, the selection's start and its end, as the service writes them.
    Recording recording;
    {
        std::string envelope(text.substr(0, starts.front()));
        envelope += text.substr(suffix);
        if (!recording.Record(envelope.data(), static_cast<int>(envelope.size()), Markwell::XMLUTF8) ||
            recording.EventCount() != 4 || !IsSuccessEnvelope(recording, *GetResponseReader()) ||
            recording.EndOf(0) != 3 || recording.IsEnd(1) || recording.DeclaresNamespaces(1) ||
            !SameName(recording.Name(1), RS::XML_ELEM_W_SELECT_DOCUMENTS) || recording.EndOf(1) != 2)
            return false;
    }
    const RequestPtr request = GetRequest();
    m_bFromRecording = true;
    const std::size_t children = starts.size() - 1;
    std::size_t child = 0;
    // The document reader's target before the child at hand: a pooled document it
    // holds counts as in use at the next child's start, in the parse as here.
    KelmarDoc::DocumentPtr lastTarget;
    try {
        for (; child < children; ++child) {
            resumeAt = child;
            m_bHanded = false;
            lastTarget = m_pDocReader->GetTargetDocument();
            const std::string_view stretch = text.substr(starts[child], starts[child + 1] - starts[child]);
            if (!recording.Record(stretch.data(), static_cast<int>(stretch.size()), Markwell::XMLUTF8) ||
                recording.DeclaresNamespaces(0) || HasOwnNameInside(recording))
                break;
            const std::size_t end = recording.EventCount() - 1;
            const Markwell::XMLView name = recording.Name(0);
            if (SameName(name, RS::XML_ELEM_W_SKIP_DOCUMENT)) {
                WStr key;
                if (end != 1 || !OnlyAttribute(recording, 0, RS::XML_ATTR_W_DOCKEY, key) || key.IsEmpty())
                    break;
                Hand_([&] { request->SkipDocument(key); });
                continue;
            }
            AddDocument add;
            bool known = true;
            WStr statusText, clientsText;
            const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(0);
            for (const KelmarDoc::Private::XMLAttribute& attribute :
                 std::span(attributes.items, attributes.count)) {
                if (SameName(attribute.name, RS::XML_ATTR_W_DOCKEY))
                    add.key = WStr(attribute.value);
                else if (SameName(attribute.name, RS::XML_ATTR_W_DOCUMENT_STATUS))
                    statusText = WStr(attribute.value);
                else if (SameName(attribute.name, RS::XML_ATTR_W_DOCUMENT_HAS_CLIENTS))
                    clientsText = WStr(attribute.value);
                else if (SameName(attribute.name, RS::XML_ATTR_W_WARNING_MESSAGE))
                    add.message = WStr(attribute.value);
                else
                    known = false;
            }
            Textura::StringIteratorT<char16_t> clients(clientsText.c_str(), clientsText.Length());
            if (!known || !KelmarDoc::StringWToEnum(statusText, add.status) || clientsText.IsEmpty() ||
                !clients.GetBool(add.hasClients) || add.key.IsEmpty())
                break;
            // A document's element alone inside (an empty child the parse keeps open).
            if (end == 1 || recording.EndOf(1) != end - 1)
                break;
            BeginAddDocument_(add);
            if (m_Mode == Mode::Skipping) {
                // A pooled copy in use was handed on.
                m_Mode = Mode::Own;
                continue;
            }
            m_pBuilt.Reset();
            if (!m_pDocReader->BuildFromRecording(recording, 1, end) || m_pBuilt.IsNull())
                break;
            const KelmarDoc::DocumentPtr document = std::exchange(m_pBuilt, KelmarDoc::DocumentPtr());
            const Holdwell::AutoPtr<NetDocument> netDocument =
                HeldRequest<NetDocument>(document.Get(), kSource, __LINE__);
            m_TargetBracket.Close();
            {
                const KelmarDoc::Document::LockDirtyState lock(document);
                netDocument->SetDocumentStatus(m_DocumentStatus);
            }
            Hand_([&] { request->InsertDocument(netDocument, m_bHasClients, m_strWarningMessage); });
            m_Mode = Mode::Own;
            EndDocument_();
        }
    } catch (...) {
        if (request->Terminated())
            throw;
        // A hand-over's failure is raised again at its place in the parse; any other
        // one the parse meets itself.
        if (m_bHanded)
            failure = std::current_exception();
        child = children + 1;
    }
    m_bFromRecording = false;
    m_pBuilt.Reset();
    if (child == children)
        return true;
    // The document begun is let go of; the parse begins it anew, its document reader
    // holding what this one held before it.
    try {
        m_TargetBracket.Close();
    } catch (...) {
    }
    m_Mode = Mode::Own;
    m_pResumeTarget = std::move(lastTarget);
    return false;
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
    } else if ((SameName(qName, RS::XML_ELEM_W_ADD_DOCUMENT) ||
                SameName(qName, RS::XML_ELEM_W_SKIP_DOCUMENT)) &&
               m_nChild++ < m_nResumeAt) {
        // Handed on from the record already.
        m_Mode = Mode::Skipping;
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else if (SameName(qName, RS::XML_ELEM_W_ADD_DOCUMENT)) {
        StartAddDocument(qName, *attributes);
    } else if (SameName(qName, RS::XML_ELEM_W_SKIP_DOCUMENT)) {
        Textura::StringT<char16_t> key;
        Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_DOCKEY, key)};
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        Hand_([&] { request->SkipDocument(key); });
        m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
}

void ResponseReaderImpl::StartAddDocument(const Markwell::XMLView& qName,
                                          const Markwell::XMLElementAttributes& attributes)
{
    AddDocument add;
    Textura::StringT<char16_t> statusText, clientsText;
    Attributes::Slot slots[] = {
        Attributes::Optional(RS::XML_ATTR_W_DOCKEY, add.key),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_STATUS, statusText),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_HAS_CLIENTS, clientsText),
        Attributes::Optional(RS::XML_ATTR_W_WARNING_MESSAGE, add.message),
    };
    Attributes::Read(qName, attributes, slots);
    if (!KelmarDoc::StringWToEnum(statusText, add.status))
        Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_DOCUMENT_STATUS, statusText);
    Textura::StringIteratorT<char16_t> clients(clientsText.c_str(), clientsText.Length());
    if (clientsText.IsEmpty() || !clients.GetBool(add.hasClients))
        Markwell::ErrInvalidAttributeValue(qName, RS::XML_ATTR_W_DOCUMENT_HAS_CLIENTS, clientsText);
    if (add.key.IsEmpty())
        Markwell::ErrAttributeMissing(qName, RS::XML_ATTR_W_DOCKEY);
    BeginAddDocument_(add);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::BeginAddDocument_(const AddDocument& add)
{
    const WStr& key = add.key;
    m_DocumentStatus = add.status;
    m_bHasClients = add.hasClients;
    m_strWarningMessage = add.message;
    m_Mode = Mode::Document;

    const RequestPtr request = GetRequest();
    KelmarDoc::PersistentDocumentPtr target;
    if (request->GetAllowAddToPool()) {
        KelmarDoc::PersistentDocumentPtr pooled;
        if (m_pDocumentService->FindDocumentInPool(KelmarDef::DocKey(key), pooled)) {
            if (InUse(pooled)) {
                // The client's copy stands; the server's is passed over.
                Hand_([&] {
                    request->InsertDocument(HeldRequest<NetDocument>(pooled.Get(), kSource, __LINE__),
                                            m_bHasClients, m_strWarningMessage);
                });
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
    if (m_bFromRecording) {
        // Handed on once the build is through.
        m_pBuilt = document;
        return;
    }
    const Holdwell::AutoPtr<NetDocument> netDocument =
        HeldRequest<NetDocument>(document.Get(), kSource, __LINE__);
    // Complete: the inserter takes it out of the bracket, as a document read alone.
    m_TargetBracket.Close();
    {
        const KelmarDoc::Document::LockDirtyState lock(document);
        netDocument->SetDocumentStatus(m_DocumentStatus);
    }
    const RequestPtr request = GetRequest();
    Hand_([&] { request->InsertDocument(netDocument, m_bHasClients, m_strWarningMessage); });
}

} // namespace KelmarNetCli::Requests::SelectDocumentsPhase2
