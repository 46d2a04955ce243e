// The document importer (see kelmardoc_importers.h).
//
// Order of one document's import, and why:
//   1. cancel check; existence; for a stored one: skip/overwrite/cancel, another
//      user's lock, another client editing — each a skip;
//   2. owner and save right (non-administrators), block keys made unique;
//   3. status from the replaced document; with check before save the document is
//      validated before anything is deleted, so that a refused document never costs
//      the stored one; deletion and save share one transaction where the store has
//      transactions, and the deletion is rolled back when the save fails;
//   4. the replaced document's lock goes to the new one; a "Document" element's lock
//      attributes are restored last.
#include <kelmardoc_importers.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>
#include <kelmardoc_transactionservice.h>
#include <kelmardoc_ulddocreader.h>
#include <kelmardoc_xmldocreader.h>

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Keys.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Textura_Resources.h>
#include <ZEPT_Properties.h>
#include <vosk_Arrays.h>

#include <platform/resources.h>

#include <set>
#include <string>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;
using DocKey = KelmarDef::DocKey;
using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
using PersistentDocumentPtr = Holdwell::AutoPtr<PersistentDocument>;
using InfoPtr = Lexmoor::ReaderBase::InfoPtr;

// These ids tie the calls below to the entries of kStrings. An id that is used here needs an entry
// there.
enum : unsigned
{
    IDS_WARNING_PREFIX_LOGMSG = 1001,
    IDS_ERROR_PREFIX_LOGMSG = 1002,
    IDS_DOC_IS_LOCKED = 1003,
    IDS_DOC_IS_BEING_EDITED = 1004,
    IDS_DOC_ALREADY_EXISTS_OVERWRITTEN = 1005,
    IDS_DOC_WAS_NOT_SAVED = 1006,
    IDS_DOC_IMPORTED = 1007,
    IDS_LOGMSG_LINE_POS = 1008,
    IDS_DOC_ALREADY_EXISTS = 1011,
    IDS_BLOCK_ALREADY_EXISTS_REGENERATE_KEY = 1033,
    IDS_BLOCK_ALREADY_EXISTS_IN_DOC_REGENERATE_KEY = 1046,
    IDS_UNKNOWN_FILE_FORMAT = 1941,
};

// Both languages of an entry are filled with the same arguments, so their placeholders must agree
// in number, type and order. Most entries are narrowed before they are filled; the line and
// position entry is filled as wide text.
constexpr platform::ResourceString kStrings[] = {
    {IDS_WARNING_PREFIX_LOGMSG, u"[WARNUNG]", u"[WARNING]"},
    {IDS_ERROR_PREFIX_LOGMSG, u"[FEHLER]", u"[ERROR]"},
    {IDS_DOC_IS_LOCKED, u"%s ist vom Benutzer %s %s gesperrt, übersprungen.",
     u"%s is locked by user %s %s, skipped."},
    {IDS_DOC_IS_BEING_EDITED, u"%s wird von einem anderen Benutzer bearbeitet, übersprungen.",
     u"%s is being edited by another user, skipped."},
    {IDS_DOC_ALREADY_EXISTS_OVERWRITTEN, u"%s ist in der Datenbank bereits vorhanden, überschrieben.",
     u"%s already exists in database, overwritten."},
    {IDS_DOC_WAS_NOT_SAVED, u"%s wurde wegen Fehlern nicht gespeichert, übersprungen.",
     u"%s was not saved because of error(s), skipped."},
    {IDS_DOC_IMPORTED, u"Importiert", u"Imported"},
    {IDS_LOGMSG_LINE_POS, u"[Zeile=%u, Pos.=%u]: %s", u"[line=%u, pos=%u]: %s"},
    {IDS_DOC_ALREADY_EXISTS, u"%s ist in der Datenbank bereits vorhanden, übersprungen.",
     u"%s already exists in database, skipped."},
    {IDS_BLOCK_ALREADY_EXISTS_REGENERATE_KEY,
     u"Dokument mit Schlüssel=%s ist in der Datenbank bereits vorhanden. Im importierten Dokument wurde ein "
     u"neuer Blockschlüssel erzeugt.",
     u"Document with key=%s already exists in database. New block key has been generated in imported "
     u"document."},
    {IDS_BLOCK_ALREADY_EXISTS_IN_DOC_REGENERATE_KEY,
     u"Block mit Schlüssel=%s ist im Dokument bereits vorhanden. Im importierten Dokument wurde ein neuer "
     u"Blockschlüssel erzeugt.",
     u"Block with key=%s already exists in document. New block key has been generated in imported document."},
    {IDS_UNKNOWN_FILE_FORMAT, u"Unbekanntes Dateiformat", u"Unknown file format"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// A macro and not a function, so that the loader is given the id's name and the line of the actual
// caller.
#define KELMARDOC_IMPORTER_STRING(id)                                                                        \
    Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, #id, __FILE__, __LINE__)

StringA Narrow(const String& text)
{
    return StringA(text);
}

// The entry, a narrow format, filled with the narrow arguments.
template <class... A>
StringA Message(const String& format, const A&... args)
{
    return StringA::_Format(Narrow(format).c_str(), args...);
}

// Double quotes, with a backslash as the escape character, for messages that speak of a whole
// document by its key.
StringA Quoted(const DocKey& key)
{
    return Narrow(key.GetText()).Quote('"', '\\');
}

StringA SQuoted(const String& text)
{
    return Narrow(text).SQuote();
}

// The key's text as a set element; an empty key's text has no characters to point at.
std::u16string KeyText(const KelmarDef::BlockKey& key)
{
    const String text = key.GetText();
    return text.IsEmpty() ? std::u16string() : Textura::ToStdString(text);
}

bool IsAbort(const Faulter::InformativeException& e)
{
    // An exception without details counts as an ordinary failure and not as a cancel.
    const Faulter::ExceptionInfoPtr info = e.GetExceptionInfo();
    return info && info->IsAbortException();
}

bool EqualsNoCase(const String& a, const char16_t* b)
{
    return a.CompareIC(Textura::LightStringT<char16_t>(b)) == 0;
}

// One object is both the importer and the event target of the journal reader, so document files
// and journal replay share the session, the counters, the cancel flag and the reporting. The state
// of the current file and document lives in members, so one object can run one import at a time.
class DocumentImporter : public Holdwell::UnknownImplBase,
                         public IDocumentImporter,
                         public IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // ---- IDocumentImporter
    void SetEvents(const Holdwell::CoPtr<IDocumentImporterEvents>& events, bool attach) override
    {
        // With attach false the events are dropped whatever pointer was passed; it is not compared
        // with the current one.
        m_pEvents = attach ? events : Holdwell::CoPtr<IDocumentImporterEvents>();
    }
    bool GetCheckBeforeSave() override { return m_bCheckBeforeSave; }
    ImportSourceFormatEnum GetSourceFormat() override { return m_SourceFormat; }
    int GetImportedCount() override { return m_nImported; }
    int GetSkippedCount() override { return m_nSkipped; }
    int GetErrorCount() override { return m_nErrors; }
    void Import(const String& fileName) override;
    bool IsDataLogFile(const String& fileName) override
    {
        // The namespace is spelled out because this member hides the free function of the same
        // name. The answer depends on the source format set at the time of the call.
        return KelmarDoc::IsDataLogFile(fileName, m_SourceFormat);
    }
    void SetCheckBeforeSave(bool check) override { m_bCheckBeforeSave = check; }
    void SetReportImported(bool report) override { m_bReportImported = report; }
    void SetSession(Holdwell::AutoPtr<Session> session) override { m_pSession = session; }
    void SetSourceFormat(ImportSourceFormatEnum format) override { m_SourceFormat = format; }
    void SetJoinULDLines(bool join) override { m_bJoinULDLines = join; }
    void SetEncoding(Markwell::XMLEncoding encoding) override { m_Encoding = encoding; }

    // ---- IDataLogReaderEvents: the journal replay
    void ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    void DeleteDocument(const DocKey& docKey) override;
    void Error(int line, int position, const String& message) override
    {
        ReportReaderError(line, position, message);
    }
    Holdwell::AutoPtr<Session> GetSession() override { return m_pSession; }
    void Progress(std::uint64_t a, std::uint64_t b, std::uint64_t c) override
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnProgress(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b),
                                  static_cast<std::int64_t>(c));
    }
    void SaveDocument(PersistentDocumentPtr document, EnumLockState lockState,
                      const String& lockUserID) override;
    void SetDocumentLock(const DocKey& docKey, EnumLockState lockState, const String& lockUserID) override;
    // Timestamps in a journal have no effect on the import.
    void SetTimestamp(const Chronel::DateTime&) override {}
    void VerifyConnectionDef(const String& connectionDefName) override;
    void Warning(int line, int position, const String& message) override
    {
        ReportReaderWarning(line, position, message);
    }

protected:
    // The interface answered first wins, and each answer goes out through its own base class. For
    // an unknown id the result pointer is cleared, as COM demands.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDocumentImporter>(iid, this, object))
            return S_OK;
        if (Holdwell::AnswerInterface<IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // ---- reporting
    void ReportError(const StringA& message)
    {
        // Without events the message is thrown. With events this returns normally, so a caller
        // still has to end its work by itself afterwards.
        if (!m_pEvents.IsNull())
            m_pEvents->OnError(message);
        else
            Faulter::ThrowException_(message.c_str(), message.Length());
    }
    // Without events the message is lost, which is acceptable because it reports no failure.
    void ReportMessage(const StringA& message)
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnMessage(message);
    }
    void Warn(const StringA& message)
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnWarning(message);
    }
    // Unlike ReportError this does not throw without events. It is for failures that are already
    // being handled as a skipped document or that travel on as an exception.
    void Fail(const StringA& message)
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnError(message);
    }
    StringA LinePos(unsigned prefix, int line, int pos, const String& text) const
    {
        const String format = KELMARDOC_IMPORTER_STRING(IDS_LOGMSG_LINE_POS);
        const String body =
            String::_Format(format.c_str(), static_cast<unsigned>(line), static_cast<unsigned>(pos), text);
        return Narrow(
            Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), prefix, "prefix", __FILE__, __LINE__) +
            String(u" ") + body);
    }
    void ReportReaderError(int line, int pos, const String& text)
    {
        // Silence is right without events, because the readers are then set up to throw and the
        // error reaches the caller of Import as an exception.
        if (!m_pEvents.IsNull())
            m_pEvents->OnError(LinePos(IDS_ERROR_PREFIX_LOGMSG, line, pos, text));
    }
    void ReportReaderWarning(int line, int pos, const String& text)
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnWarning(LinePos(IDS_WARNING_PREFIX_LOGMSG, line, pos, text));
    }
    StringA WarningText(const StringA& message) const
    {
        return Narrow(KELMARDOC_IMPORTER_STRING(IDS_WARNING_PREFIX_LOGMSG)) + StringA(" ") + message;
    }
    // Whether the events ask to stop; remembered, so that Import raises the cancel
    // however the reader passes it on.
    bool Terminate_()
    {
        // Starts as false, so events that leave the value alone let the import go on.
        bool terminate = false;
        if (!m_pEvents.IsNull())
            m_pEvents->OnCheckTerminate(terminate);
        if (terminate)
            m_bCancelled = true;
        return terminate;
    }
    // For places where an exception may be raised directly. OnReaderError calls Terminate_
    // instead, because there the way of stopping depends on the reader.
    void CheckTerminate()
    {
        if (Terminate_())
            Faulter::Abort();
    }
    [[noreturn]] void Cancel()
    {
        // The flag is set before the throw, since a reader may swallow or replace the exception;
        // Import then still sees that the user cancelled.
        m_bCancelled = true;
        Faulter::Abort();
    }

    // ---- import steps
    void CheckOwnJournal_(const String& fileName);
    void ReadDocumentXML_(const String& fileName);
    void ReadULD_(const String& fileName);
    void ReadJournal_(const String& fileName);
    template <class Reader>
    void InstallHandlers_(Reader& reader);
    void ImportDocument(const PersistentDocumentPtr& document);
    void CheckOwnerAndRights_(const PersistentDocumentPtr& document, bool exists);
    void RegenerateBlockKeys(const BlockPtr& block, const DocumentDefPtrC& documentDef,
                             std::set<std::u16string>& keys);
    void Store_(const PersistentDocumentPtr& document, bool exists, const DocumentLockInfo& lock);
    void RestoreLock_(const DocKey& key);
    void Closing_(const PersistentDocumentPtr& document, bool imported);

    // ---- reader handlers
    void OnStartDocument(const IDocReader*, const DocumentPtr&)
    {
        // Both flags describe one document, so they start afresh with each new one.
        m_bErrorReported = false;
        m_bRecovered = false;
    }
    void OnGotDocument(const IDocReader*, const DocumentPtr& document);
    void OnGotULDDocument(const IDocReader* reader, const DocumentPtr& document);
    void OnGotInvalidDocument(const IDocReader*, const DocumentPtr& document);
    void OnUnknownAttributes(const IDocReader*, const Markwell::XMLView& element,
                             const Markwell::XMLAttributesPtr&, const ZEPT::IPropertiesPtrC& properties)
    {
        // The lock attributes are not known to the document reader and arrive here as properties.
        // They are kept until the document has been stored, because a lock is set by document key
        // and ImportDocument does that last.
        const String name(element);
        if (name == String(u"kx:Document") || name == String(u"Document"))
            m_pDocumentAttributes = properties;
    }
    void OnReaderError(Lexmoor::ReaderBase* reader, int line, int pos, const InfoPtr& error);
    void OnReaderWarning(Lexmoor::ReaderBase*, int line, int pos, const String& text)
    {
        ReportReaderWarning(line, pos, text);
    }
    void OnReaderProgress(Lexmoor::ReaderBase*, long long a, long long b, long long c)
    {
        if (!m_pEvents.IsNull())
            m_pEvents->OnProgress(a, b, c);
    }

    // Has to be set and logged on before Import, which otherwise reports an error and reads
    // nothing.
    Holdwell::AutoPtr<Session> m_pSession;
    // Decides what a validation error does: when false it becomes a warning and the document is
    // saved all the same, when true the document is refused.
    bool m_bCheckBeforeSave = false;
    // With isfAuto the file extension decides; any other value overrides the extension.
    ImportSourceFormatEnum m_SourceFormat = isfAuto;
    Markwell::XMLEncoding m_Encoding = Markwell::XMLUTF8;
    // The three counters cover the latest Import. They overlap: a document that could not be saved
    // counts as skipped and as an error, while an invalid one from the reader counts as an error
    // alone.
    int m_nImported = 0;
    int m_nSkipped = 0;
    int m_nErrors = 0;
    bool m_bReportImported = false;
    // May be null. Errors are then thrown, warnings and messages are dropped, and documents that
    // already exist are skipped.
    Holdwell::CoPtr<IDocumentImporterEvents> m_pEvents;
    // Set once an error of the current document has been reported, so that its later reading
    // errors stay silent.
    bool m_bErrorReported = false;
    // The current document was imported when its reading error was recovered from; a
    // reader that reads on hands it over again, and it is not imported twice.
    bool m_bRecovered = false;
    bool m_bJoinULDLines = false;
    ZEPT::IPropertiesPtrC m_pDocumentAttributes;
    // Remembers a cancel apart from the exception that carries it, which may get lost inside a
    // reader.
    bool m_bCancelled = false;
    // The reader of the current file, for its target document on recovery.
    IDocReader* m_pReader = nullptr;
};

// Refuses the log file that the current session is itself writing to, and leaves every other file
// alone.
void DocumentImporter::CheckOwnJournal_(const String& fileName)
{
    const Holdwell::CoPtr<IDataLogService> service = m_pSession->GetService<IDataLogService>();
    const Holdwell::CoPtr<IDataLogWriteFile> file = service->GetDataLogWriteFile();
    // A session that writes no log has nothing to collide with.
    if (file.IsNull())
        return;
    bool own = false;
    {
        // The mutex is optional: if the file does not offer the interface, the pointer stays null.
        // Whether the file is open and what it is called are both read under the lock, so that the
        // two answers belong together.
        Holdwell::ThreadMutex* mutex = nullptr;
        Holdwell::CoPtr<Holdwell::IGetThreadMutex> getMutex;
        if (SUCCEEDED(file->QueryInterface(uuidT<Holdwell::IGetThreadMutex>::uuid(),
                                           reinterpret_cast<void**>(&getMutex))))
            mutex = getMutex->GetThreadMutex();
        const Holdwell::ThreadMutexLock lock(mutex, "source\\kelmardoc_importers", __LINE__);
        // The same file, whatever the spelling: "./", relative forms and links.
        own = file->IsOpen() && Pathwise::IsSameFile(file->GetFileName(), fileName);
    }
    // Thrown outside the block above, when the lock has already been released.
    if (own)
        Faulter::ThrowException("Could not import documents from the log file opened by the current session");
}

void DocumentImporter::Import(const String& fileName)
{
    // This needs the session, so without one it is left out and the missing session is reported
    // below.
    if (!m_pSession.IsNull())
        CheckOwnJournal_(fileName);
    // A call counts from zero, so the getters describe the latest import and not a sum.
    m_nImported = m_nSkipped = m_nErrors = 0;
    m_bCancelled = false;
    m_pDocumentAttributes = ZEPT::IPropertiesPtrC();
    // With events, ReportError returns and Import ends normally with all counters at zero. Callers
    // that set events therefore learn of this failure through them and not through an exception.
    if (m_pSession.IsNull()) {
        ReportError("Could not perform import. Session object is empty.");
        return;
    }
    if (!m_pSession->IsLoggedOn()) {
        ReportError("Could not perform import. Session object is not logged on.");
        return;
    }
    const String extension = Pathwise::GetFileExt(fileName);
    // A set format wins over the extension. With isfAuto, "A.KZIP" is read as XML and "b.srt" as
    // ULD, since case is ignored, while "c.txt" matches neither and ends in the exception below.
    const bool xml =
        m_SourceFormat == isfXML || m_SourceFormat == isfKzip ||
        (m_SourceFormat == isfAuto && (EqualsNoCase(extension, u"xml") || EqualsNoCase(extension, u"kzip")));
    const bool uld =
        !xml &&
        (m_SourceFormat == isfULD ||
         (m_SourceFormat == isfAuto && (EqualsNoCase(extension, u"uld") || EqualsNoCase(extension, u"srt"))));
    if (!xml && !uld) {
        const String text = KELMARDOC_IMPORTER_STRING(IDS_UNKNOWN_FILE_FORMAT);
        Faulter::ThrowException_(text.c_str(), text.Length());
    }
    try {
        // The journal test has to come first, because a journal is an XML file too and would
        // otherwise go to the document reader.
        if (xml && KelmarDoc::IsDataLogFile(fileName, m_SourceFormat))
            ReadJournal_(fileName);
        else if (xml)
            ReadDocumentXML_(fileName);
        else
            ReadULD_(fileName);
    } catch (const Faulter::InformativeException& e) {
        // The reader belonged to the Read method that has just been left, so the pointer must not
        // outlive this point.
        m_pReader = nullptr;
        // A reader may have turned the cancel into an error of its own. The caller is to see an
        // abort in that case; other errors pass through unchanged.
        if (m_bCancelled && !IsAbort(e))
            Faulter::Abort();
        throw;
    }
    m_pReader = nullptr;
    // A reader may swallow the cancel (the XML reader's abort ends its read quietly).
    if (m_bCancelled)
        Faulter::Abort();
}

// A template, because the two document readers are different classes with the same events. The
// handler for a finished document is not bound here, since the ULD reader needs its own. Has to
// run before reading starts.
template <class Reader>
void DocumentImporter::InstallHandlers_(Reader& reader)
{
    reader.OnGotInvalidDocument.template Bind<DocumentImporter, &DocumentImporter::OnGotInvalidDocument>(
        this);
    reader.OnStartDocument.template Bind<DocumentImporter, &DocumentImporter::OnStartDocument>(this);
    reader.OnError.template Bind<DocumentImporter, &DocumentImporter::OnReaderError>(this);
    reader.OnWarning.template Bind<DocumentImporter, &DocumentImporter::OnReaderWarning>(this);
    reader.OnProgress.template Bind<DocumentImporter, &DocumentImporter::OnReaderProgress>(this);
    // Without events nobody would hear of an error, so the reader is told to throw.
    reader.m_bThrowErrors = m_pEvents.IsNull();
}

void DocumentImporter::ReadDocumentXML_(const String& fileName)
{
    const Holdwell::AutoPtr<XMLDocReader> reader(new XMLDocReader());
    reader->SetWorkWithPoolAllowed(false);
    // The reader fills a document created by the session. OnReaderError asks the reader for this
    // same target when it tries to save what was read before an error.
    reader->SetTargetDocument(DocumentPtr(m_pSession->CreateDocument()));
    reader->OnGotDocument.Bind<DocumentImporter, &DocumentImporter::OnGotDocument>(this);
    reader->OnUnknownAttributes.Bind<DocumentImporter, &DocumentImporter::OnUnknownAttributes>(this);
    InstallHandlers_(*reader);
    // Set just before reading, because OnReaderError can be called from inside the call below.
    m_pReader = reader.Get();
    reader->ReadFromURL(fileName, m_pSession->GetDefinitionSet());
}

void DocumentImporter::ReadULD_(const String& fileName)
{
    const Holdwell::AutoPtr<ULDDocReader> reader(new ULDDocReader());
    reader->SetWorkWithPoolAllowed(false);
    // Passes on the caller's wish to have ULD lines joined.
    reader->m_bIgnoreCRLF = m_bJoinULDLines;
    reader->SetTargetDocument(DocumentPtr(m_pSession->CreateDocument()));
    reader->OnGotDocument.Bind<DocumentImporter, &DocumentImporter::OnGotULDDocument>(this);
    InstallHandlers_(*reader);
    m_pReader = reader.Get();
    reader->ReadFromFile(fileName, m_pSession->GetDefinitionSet());
}

void DocumentImporter::ReadJournal_(const String& fileName)
{
    const Holdwell::CoPtr<IDataLogReader> reader = CreateDataLogReader();
    // As with the document readers, errors are thrown when there are no events to take them.
    reader->SetThrowOnError(m_pEvents.IsNull());
    reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(static_cast<IDataLogReaderEvents*>(this), true),
                      true);
    // The importer is detached from the reader on both ways out, so the reader does not go on
    // calling it or holding on to it. The exception itself is passed on unchanged.
    try {
        reader->Read(fileName);
    } catch (...) {
        reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(), false);
        throw;
    }
    reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(static_cast<IDataLogReaderEvents*>(this), true),
                      false);
}

// ---- reader handlers --------------------------------------------------------------------------

void DocumentImporter::OnGotDocument(const IDocReader*, const DocumentPtr& document)
{
    // Reading errors end here. With the flag cleared, a failure of the import that follows is
    // still reported, even if the same document already had an error.
    m_bErrorReported = false;
    if (m_bRecovered) {
        m_bRecovered = false;
        return;
    }
    ImportDocument(PersistentDocumentPtr(document));
}

// The ULD reader lets a handler's error end its read; here it becomes the reader's
// error like any other, so that the events decide as they do for XML.
void DocumentImporter::OnGotULDDocument(const IDocReader* reader, const DocumentPtr& document)
{
    try {
        OnGotDocument(reader, document);
    } catch (const Faulter::InformativeException& e) {
        // A cancel must not become an ordinary error, and without events there is nobody to
        // decide, so both go on as exceptions.
        if (IsAbort(e) || m_pEvents.IsNull())
            throw;
        // An import failure has no place in the text, hence line and position 0. The null reader
        // also matters: the cast in OnReaderError then yields null, so a cancel is raised there as
        // an exception.
        OnReaderError(nullptr, 0, 0, e.GetExceptionInfo());
    }
}

void DocumentImporter::OnGotInvalidDocument(const IDocReader*, const DocumentPtr& document)
{
    // These attributes belong to a document that will not be stored. Left in place, they would set
    // a lock on the next one.
    m_pDocumentAttributes = ZEPT::IPropertiesPtrC();
    m_bErrorReported = false;
    if (m_bRecovered) {
        m_bRecovered = false;
        return;
    }
    // Counted as an error but not as skipped; the document never got as far as ImportDocument.
    ++m_nErrors;
    if (!m_pEvents.IsNull())
        m_pEvents->OnDocument(PersistentDocumentPtr(document), dirInvalid);
}

void DocumentImporter::OnReaderError(Lexmoor::ReaderBase* reader, int line, int pos, const InfoPtr& error)
{
    // Cancel comes first, then recovery, then the report, so a user who has cancelled is not asked
    // whether to recover.
    if (Terminate_()) {
        // Raising here would unwind through the parser's error path; the XML reader
        // stops at its next event instead, and Import raises the cancel.
        if (auto* xml = dynamic_cast<Markwell::XMLReaderBase*>(reader)) {
            xml->HandleAbort();
            return;
        }
        Faulter::Abort();
    }
    // What was read can be imported only once it has a key.
    const DocumentPtr target = m_pReader ? m_pReader->GetTargetDocument() : DocumentPtr();
    // The order of the tests matters: the events are asked about recovery last, when there is a
    // document with a key that could really be imported.
    if (!m_pEvents.IsNull() && !target.IsNull() && !target->GetKey().IsEmpty() &&
        m_pEvents->OnRecoverError(error)) {
        ImportDocument(PersistentDocumentPtr(target));
        // Set after the import, so it stays unset when the import throws. OnGotDocument or
        // OnGotInvalidDocument uses it up when the reader delivers the same document.
        m_bRecovered = true;
        ReportReaderWarning(line, pos, String(u"Recovered from critical error while importing."));
        return;
    }
    // A document with three reading errors produces one report, for the first of them.
    if (!m_bErrorReported) {
        ReportReaderError(line, pos, String(Textura::GetMessage(error)));
        m_bErrorReported = true;
    }
}

// ---- one document ----------------------------------------------------------------------------

void DocumentImporter::ImportDocument(const PersistentDocumentPtr& document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", "source\\kelmardoc_importers", __LINE__);
    const DocKey key = document->GetKey();
    if (key.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", "source\\kelmardoc_importers", __LINE__);
    // Asked before the store is touched, so a cancel at this point changes nothing for this
    // document.
    CheckTerminate();
    const DocumentDefPtrC documentDef = document->GetDocumentDef();
    const bool exists = m_pSession->DocumentExists(documentDef, key);
    DocumentLockInfo lock;
    if (exists) {
        // Skipping is the default: without events, or with events that leave the action alone, the
        // stored document is kept.
        ExistingDocumentActionEnum action = edaSkip;
        if (!m_pEvents.IsNull())
            m_pEvents->OnDocumentExists(document, action);
        if (action == edaAbort)
            Cancel();
        // The skips from here down return normally and outside the try block, so they count as
        // skipped and not as errors, and reading goes on with the next document.
        if (action == edaSkip) {
            ++m_nSkipped;
            if (!m_pEvents.IsNull()) {
                Warn(WarningText(Message(KELMARDOC_IMPORTER_STRING(IDS_DOC_ALREADY_EXISTS), Quoted(key))));
                m_pEvents->OnDocument(document, dirSkipped);
            }
            return;
        }
        KelmarUser::UserID user;
        Chronel::DateTime time;
        // A lock held by the session's own user does not stop the import. The lock information
        // found here is handed to Store_, which gives its state to the new document.
        if (m_pSession->FindDocumentLockInfo(documentDef, key, lock) &&
            m_pSession->IsDocumentLockedByAnotherUser(lock, user, time)) {
            ++m_nSkipped;
            if (!m_pEvents.IsNull()) {
                Textura::StringT<char16_t> name;
                // If the user service cannot name the user, the message falls back to a text such
                // as "with ID=7".
                if (!KelmarUser::UserIDToName(m_pSession->GetService<KelmarUser::IUserService>(), user, name))
                    name = String(u"with ID=") + user.Get();
                const StringA when = time.IsEmpty() ? StringA() : StringA(" at ") + time.ToStringA(0);
                Fail(Narrow(KELMARDOC_IMPORTER_STRING(IDS_ERROR_PREFIX_LOGMSG)) + StringA(" ") +
                     Message(KELMARDOC_IMPORTER_STRING(IDS_DOC_IS_LOCKED), Quoted(key),
                             Narrow(name).Quote('"', '\\'), when));
                m_pEvents->OnDocument(document, dirSkipped);
            }
            return;
        }
        vosk::ArrayT<KelmarUser::UserID> clients;
        vosk::ArrayInserterT<KelmarUser::UserID> inserter(&clients);
        // Asks for the clients that have the stored document open for editing. One of them is
        // enough for a skip, because replacing the document would pull it away from under that
        // client.
        m_pSession->GetDocumentService()->GetDocumentClients(key, inserter, dctEdit);
        if (clients.Count() > 0) {
            ++m_nSkipped;
            if (!m_pEvents.IsNull()) {
                Fail(Narrow(KELMARDOC_IMPORTER_STRING(IDS_ERROR_PREFIX_LOGMSG)) + StringA(" ") +
                     Message(KELMARDOC_IMPORTER_STRING(IDS_DOC_IS_BEING_EDITED), Quoted(key)));
                m_pEvents->OnDocument(document, dirSkipped);
            }
            return;
        }
    }
    bool imported = false;
    // From here on a failure is counted and reported by Closing_ and then thrown on, so the reader
    // and the caller hear of it as well.
    try {
        CheckOwnerAndRights_(document, exists);
        std::set<std::u16string> keys;
        const BlockPtr root = document->GetRootBlock();
        // The root key goes in first, so a child block that repeats it gets a new key. The root
        // key itself is not changed, since it identifies the document.
        keys.insert(KeyText(root->GetKey()));
        for (int i = 0; i < root->GetChildBlockCount(); ++i)
            RegenerateBlockKeys(root->GetChildBlock(i), documentDef, keys);
        Store_(document, exists, lock);
        imported = true;
    } catch (...) {
        Closing_(document, false);
        throw;
    }
    Closing_(document, imported);
    // Comes after Store_, which for a replaced document carries over the old lock state; the state
    // given in the file thus has the last word. The key taken at the start still fits.
    if (!m_pDocumentAttributes.IsNull()) {
        RestoreLock_(key);
        m_pDocumentAttributes = ZEPT::IPropertiesPtrC();
    }
}

void DocumentImporter::CheckOwnerAndRights_(const PersistentDocumentPtr& document, bool exists)
{
    const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
        m_pSession->GetService<KelmarUser::IClientAgent>();
    // Administrators pass without a check, and the owner of the document is left as it was read.
    if (agent->IsClientAdmin())
        return;
    const KelmarUser::UserID user = agent->GetClientUserID();
    // The right to save is tested for a stored document that is about to be replaced. A new
    // document has no such restriction here and merely gets its owner set.
    if (exists) {
        KelmarSecurity::AccessInfo refusal;
        if (!KelmarSecurity::CanSaveDocument(m_pSession->GetServices().Get(), document->GetKey(), false, user,
                                             &refusal)) {
            const String& reason = refusal.GetReason();
            // The reason given by the security check becomes the text of the exception, so the
            // user learns why the document was refused.
            Faulter::ThrowException_(reason.c_str(), reason.Length());
        }
    }
    document->SetOwnerID(user, true);
}

// Walks the block tree from the top down and gives a new key to a block whose key is already
// taken, by a stored document or by a block visited before. The set is shared by the whole walk,
// so repeats are found across branches too.
void DocumentImporter::RegenerateBlockKeys(const BlockPtr& block, const DocumentDefPtrC& documentDef,
                                           std::set<std::u16string>& keys)
{
    if (block.IsNull())
        Faulter::ThrowAssertException("!block.IsEmpty()", "source\\kelmardoc_importers", __LINE__);
    const KelmarDef::BlockKey key = block->GetKey();
    // A block without a key names no stored document and repeats no key: it is left
    // to validation, which refuses it.
    if (!key.IsEmpty()) {
        // The block key is read as if it were a root block's, because that is how it would clash
        // with a stored document.
        const DocKey rootKey = KelmarDef::RootBlockKeyToDocKey(key, documentDef);
        if (m_pSession->DocumentExists(documentDef, rootKey)) {
            Warn(WarningText(Message(KELMARDOC_IMPORTER_STRING(IDS_BLOCK_ALREADY_EXISTS_REGENERATE_KEY),
                                     SQuoted(key.GetText()))));
            block->GenerateKey();
        } else if (keys.count(KeyText(key))) {
            // Keeps keys unique inside the document. With two blocks K2 and no stored document of
            // that key, the first keeps it and the second gets a new one.
            Warn(
                WarningText(Message(KELMARDOC_IMPORTER_STRING(IDS_BLOCK_ALREADY_EXISTS_IN_DOC_REGENERATE_KEY),
                                    SQuoted(key.GetText()))));
            block->GenerateKey();
        }
        // The key is read again, because it may have just been generated; later blocks must be
        // compared with the key now in use.
        keys.insert(KeyText(block->GetKey()));
    }
    // Runs for a block without a key as well, since its children may have keys that clash.
    for (int i = 0; i < block->GetChildBlockCount(); ++i)
        RegenerateBlockKeys(block->GetChildBlock(i), documentDef, keys);
}

void DocumentImporter::Store_(const PersistentDocumentPtr& document, bool exists,
                              const DocumentLockInfo& lock)
{
    const DocKey key = document->GetKey();
    const DocumentDefPtrC documentDef = document->GetDocumentDef();
    if (exists) {
        Warn(
            WarningText(Message(KELMARDOC_IMPORTER_STRING(IDS_DOC_ALREADY_EXISTS_OVERWRITTEN), Quoted(key))));
        // Read now, because the stored document is deleted further down. A stored dsPublished,
        // dsReviewed or dsUpdated makes the new document dsUpdated; any other status makes it
        // dsNew.
        const DocumentStatusEnum stored = m_pSession->GetDocumentStatus(key);
        document->SetDocumentStatus(
            stored == dsUpdated || stored == dsReviewed || stored == dsPublished ? dsUpdated : dsNew);
        // The events hear of the replacement before it happens. A later failure is reported
        // separately through Closing_.
        if (!m_pEvents.IsNull())
            m_pEvents->OnDocument(document, dirReplaced);
        // The document counts as an existing one while it is validated, and is marked as new once
        // the stored one has been deleted.
        document->SetIsNew(false);
    } else {
        document->SetDocumentStatus(dsNew);
        if (!m_pEvents.IsNull())
            m_pEvents->OnDocument(document, dirNew);
    }
    if (!m_bCheckBeforeSave) {
        Faulter::ExceptionInfoPtr error;
        // SafeValidate hands the error back instead of throwing it, and without the check it is
        // merely passed on as a warning that names the document.
        document->SafeValidate(error);
        if (error && !m_pEvents.IsNull())
            Warn(WarningText(StringA("[DocKey ") + SQuoted(key.GetText()) + StringA("] ") +
                             StringA(error->GetMessage())));
    } else if (exists) {
        // Refused before the stored document goes, not after.
        Faulter::ExceptionInfoPtr error;
        document->SafeValidate(error);
        if (error)
            Faulter::ThrowInformativeException(error);
    }
    // Deletion and save as one, where the store has transactions.
    Holdwell::CoPtr<ITransactionService> transactions;
    if (exists) {
        // Needed for a replacement, which is a deletion followed by a save. A new document is a
        // single save and goes without.
        try {
            transactions = m_pSession->GetService<ITransactionService>();
            transactions->BeginTransaction();
        } catch (const Faulter::InformativeException&) {
            // A store without transactions is no reason to fail. The pointer is emptied so that
            // neither rollback nor commit is called for a transaction that did not begin.
            transactions = Holdwell::CoPtr<ITransactionService>();
        }
    }
    try {
        if (exists)
            m_pSession->DeleteDocument(documentDef, key);
        // The stored document is gone by now, so the imported one has to be saved as new.
        document->SetIsNew(true);
        // The importer's choice holds for this one save. Both ways out set the flag back to true,
        // so the document does not leave here with its check switched off.
        document->SetCheckBeforeSave(m_bCheckBeforeSave);
        try {
            document->Save(m_Encoding);
            // The replaced document's lock state is set inside the transaction, so a failure here
            // also undoes the deletion and the save.
            if (exists)
                m_pSession->GetDocumentService()->SetDocumentLock(documentDef, key, lock.GetLockState());
        } catch (...) {
            document->SetCheckBeforeSave(true);
            throw;
        }
        document->SetCheckBeforeSave(true);
    } catch (...) {
        if (!transactions.IsNull()) {
            // A failing rollback is swallowed, because the error that caused it is the one to
            // report. The throw below raises that first error again, as the inner one has been
            // dealt with by then.
            try {
                transactions->RollbackTransaction();
            } catch (const Faulter::InformativeException&) {
            }
        }
        throw;
    }
    if (!transactions.IsNull())
        transactions->CommitTransaction();
}

void DocumentImporter::RestoreLock_(const DocKey& key)
{
    const String user = ZEPT::GetStringProperty(m_pDocumentAttributes, u"LockUserID", String());
    const String type = ZEPT::GetStringProperty(m_pDocumentAttributes, u"LockType", String());
    // Left without a value, and read only when StringWToEnum has recognised the type. A missing
    // user, a missing type or an unknown type means that no lock is set.
    EnumLockState state;
    if (!user.IsEmpty() && !type.IsEmpty() && StringWToEnum(type, state))
        SetDocumentLock(key, state, user);
}

// Keeps the books for a document that got past the skips. Of three documents, one saved, one
// already stored and skipped, and one failing to save, the counters end at one imported, two
// skipped and one error.
void DocumentImporter::Closing_(const PersistentDocumentPtr& document, bool imported)
{
    const DocKey key = document->GetKey();
    if (imported) {
        ++m_nImported;
        if (m_bReportImported) {
            const unsigned long language = m_pSession->GetDefinitionSet()->GetLanguage();
            ReportMessage(Narrow(KELMARDOC_IMPORTER_STRING(IDS_DOC_IMPORTED)) + StringA(": ") +
                          SQuoted(key.GetText()) + StringA(": ") +
                          Narrow(document->GetDisplayLabel(language, 60, nullptr)));
        }
        return;
    }
    ++m_nSkipped;
    ++m_nErrors;
    // Says that the document was not saved; the cause follows with the exception that the caller
    // throws on.
    if (!m_pEvents.IsNull())
        Fail(Narrow(KELMARDOC_IMPORTER_STRING(IDS_ERROR_PREFIX_LOGMSG)) + StringA(" ") +
             Message(KELMARDOC_IMPORTER_STRING(IDS_DOC_WAS_NOT_SAVED), SQuoted(key.GetText())));
}

// ---- journal replay --------------------------------------------------------------------------

void DocumentImporter::VerifyConnectionDef(const String& connectionDefName)
{
    // A journal belongs to the connection it was written for. With events ReportError returns, so
    // Cancel is what ends the replay; without them ReportError has already thrown.
    if (m_pSession->GetConnDef().m_strName != connectionDefName) {
        ReportError("Could not import DataLog file from another connection. Please change current connection "
                    "first, then try import again");
        Cancel();
    }
}

// Replays a save. Unlike ImportDocument it asks nobody about an existing document and leaves block
// keys as they are, because a journal repeats changes that were once made in this form.
void DocumentImporter::SaveDocument(PersistentDocumentPtr document, EnumLockState lockState, const String&)
{
    CheckTerminate();
    const Holdwell::AutoPtr<DocumentService> service = m_pSession->GetDocumentService();
    const DocKey key = document->GetKey();
    const DocumentDefPtrC documentDef = document->GetDocumentDef();
    const bool exists = service->DocumentExists(documentDef, key, false);
    bool imported = false;
    try {
        CheckOwnerAndRights_(document, exists);
        document->SetDirtyState();
        // A stored document is saved over in place here, with no deletion before it, so the
        // document has to know which case applies.
        document->SetIsNew(!exists);
        service->SaveDocument(document, m_Encoding);
        // The lock state recorded in the journal is applied after the document has been saved.
        service->SetDocumentLock(documentDef, key, lockState);
        // The events hear of the document once it is stored, whereas Store_ tells them beforehand.
        if (!m_pEvents.IsNull())
            m_pEvents->OnDocument(document, exists ? dirReplaced : dirNew);
        imported = true;
    } catch (...) {
        Closing_(document, false);
        throw;
    }
    Closing_(document, imported);
}

void DocumentImporter::DeleteDocument(const DocKey& docKey)
{
    CheckTerminate();
    const StringA key = SQuoted(docKey.GetText());
    try {
        const DocumentDefPtrC documentDef = KelmarDoc::GetDocumentDef(m_pSession, docKey.GetType());
        // A document that is already gone is no error: the wanted state is reached, and the entry
        // is counted as imported below.
        if (m_pSession->DocumentExists(documentDef, docKey))
            m_pSession->DeleteDocument(documentDef, docKey);
    } catch (...) {
        // A failed deletion is no import.
        ++m_nSkipped;
        ++m_nErrors;
        // A failure is reported in any case, a success only when the caller has asked for reports
        // of imported documents.
        ReportMessage(StringA("Document delete failed: ") + key);
        throw;
    }
    ++m_nImported;
    if (m_bReportImported)
        ReportMessage(StringA("Document deleted: ") + key);
}

void DocumentImporter::SetDocumentLock(const DocKey& docKey, EnumLockState lockState, const String&)
{
    CheckTerminate();
    // The journal entry brings just the key, so the definition is looked up from the key's type.
    m_pSession->GetDocumentService()->SetDocumentLock(KelmarDoc::GetDocumentDef(m_pSession, docKey.GetType()),
                                                      docKey, lockState);
}

void DocumentImporter::ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status,
                                            bool forcedChange,
                                            const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    CheckTerminate();
    const Holdwell::CoPtr<IKeyRangeProcessor> processor =
        m_pSession->GetDocumentService()->CreateDocumentStatusProcessor(status, forcedChange, false);
    // Adapts the processor's log calls to ReportMessage. The handler is bound to the address of
    // this local object, so the object has to live until ProcessKeyRange returns.
    struct Log
    {
        void Write(const IKeyRangeProcessor*, const String& text) { importer->ReportMessage(Narrow(text)); }
        DocumentImporter* importer;
    } log{this};
    IKeyRangeProcessor::LogHandler handler;
    handler.Bind<Log, &Log::Write>(&log);
    processor->SetWriteToLog(handler);
    // The filter is handed through unchanged, and the import counters do not move, because they
    // count documents and not changes of status.
    processor->ProcessKeyRange(range, filter);
}

} // namespace

Holdwell::CoPtr<IDocumentImporter> CreateDocumentImporter()
{
    return Holdwell::CoPtr<IDocumentImporter>(new Holdwell::UnknownImplT<DocumentImporter>);
}

bool IsDataLogFile(const String& fileName, ImportSourceFormatEnum format)
{
    // With the format set to XML the extension does not matter, and the test on the file itself
    // decides. With isfAuto that test is made for the extension "xml" in either case; kzip and ULD
    // files are not taken for journals.
    if (format == isfXML)
        return IsDataLogFile(fileName);
    if (format == isfAuto && EqualsNoCase(Pathwise::GetFileExt(fileName), u"xml"))
        return IsDataLogFile(fileName);
    return false;
}

} // namespace KelmarDoc
