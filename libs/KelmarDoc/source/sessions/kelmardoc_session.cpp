/*
 * Carries a session's calls to the services behind it and adds the few decisions that the session
 * takes itself. Most methods fetch a service and forward the call, so connection, definition and
 * document state live there, while the session keeps the script processor, the document templates,
 * some flags and the broadcaster. The save and delete hooks run around the storing of a document:
 * they write the data log first and then tell the listeners through Broadcast_. The rights methods
 * join two checks, and the lock methods compare a lock's owner with the client's user. The methods
 * ending in an underscore near the end serve the document model and mostly lead back to the public
 * ones.
 */
#include <kelmardoc_session.h>

#include <kelmardoc_datalogwriting.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_keyrange.h>

#include <Faulter_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarDoc {

namespace {

// Passed with the line number to the assertions and to the data-log lock below, so that both can
// name their place.
constexpr const char* kFile = "source\\kelmardoc_session";

// The data-log writer of a session for one hook: the write file's lock is held from
// asking for the writer until the scope ends, so that no other thread closes or
// reopens the journal in between. Without a write file nothing is locked and there
// is no writer. A session whose environment offers no data-log service raises the
// unsupported-service error.
class DataLogScope
{
public:
    // The writer is asked for only after m_Lock has been constructed. The null test guards that
    // call alone: GetDataLogService's result is used untested, because a session without the
    // service raises inside GetService.
    explicit DataLogScope(const Session& session)
        : m_pFile(session.GetService<IDataLogService>()->GetDataLogWriteFile()),
          m_Lock(m_pFile.Get(), kFile, __LINE__),
          m_pWriter(m_pFile.IsNull() ? Holdwell::CoPtr<IDataLogWriter>() : m_pFile->GetWriter())
    {}
    // One scope stands for one hold of the lock, so it can't be copied.
    DataLogScope(const DataLogScope&) = delete;
    DataLogScope& operator=(const DataLogScope&) = delete;

    // Empty: nothing is to be written.
    const Holdwell::CoPtr<IDataLogWriter>& Writer() const { return m_pWriter; }

private:
    // The order of these three members matters, because members are constructed in the order of
    // declaration and destroyed in reverse. The file has to come first since the lock and the
    // writer are both made from it. At the end of the scope the writer goes first, then the lock,
    // and the file pointer last, so the file is still held while its lock is released. Changing
    // the order would break this even if the initialiser list stayed as it is.
    const Holdwell::CoPtr<IDataLogWriteFile> m_pFile;
    Loomtrace::DbgThreadMutexLock m_Lock;
    const Holdwell::CoPtr<IDataLogWriter> m_pWriter;
};

} // namespace

Session::Session() = default;

Session::~Session() = default;

SessionPtr Session::Self()
{
    // Lets the session hand itself to functions that take a session pointer, such as
    // GetDocumentDef or the user information provider.
    SessionPtr self;
    self.Attach(this, true);
    return self;
}

SessionPtrC Session::Self() const
{
    SessionPtrC self;
    self.Attach(this, true);
    return self;
}

template <class... V>
void Session::Broadcast_(int id, const V&... values)
{
    // Without a listener the method ends before any value is wrapped, so a hook costs little when
    // nobody listens.
    if (!m_Broadcaster.IsHeard())
        return;
    // The values are added in the order of the arguments, and receivers find them by that
    // position. Broadcasting with no values sends an empty array.
    ZEPT::VariantValueArray more;
    (more.Add(ZEPT::VariantValue(values)), ...);
    // The sender is wrapped as a pointer to the common base class, so the message carries the
    // session as an object beside the id and the values.
    const Holdwell::AutoPtr<Holdwell::RefObjectBase> sender(Self());
    m_Broadcaster._Broadcast(ZEPT::Notifications::Message(id, ZEPT::VariantValue(sender), more));
}

// ---- hooks ------------------------------------------------------------------------------

void Session::DoBeforeSaveDocument(PersistentDocumentPtr document)
{
    // Validation comes before the broadcast: if Validate raises, the listeners never hear of a
    // save that isn't going to happen.
    if (m_bValidateDocumentsBeforeSave)
        document->Validate();
    Broadcast_(MID_KELMARDOC_SESSION_BEFORE_SAVE_DOCUMENT, document);
}

void Session::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    // The scope lasts to the end of the hook, so with a write file the lock is still held during
    // the broadcast. A receiver therefore runs inside that hold.
    const DataLogScope log(*this);
    if (!log.Writer().IsNull()) {
        const DocKey key = document->GetKey();
        // The journal entry names the lock's state and user as well as the document. The answer of
        // the look-up isn't tested, so the entry is written in either case, with whatever `lock`
        // then holds.
        DocumentLockInfo lock;
        FindDocumentLockInfo(document->GetDocumentDef(), key, lock);
        log.Writer()->SaveDocument(PersistentDocumentPtrC(document), lock.GetLockState(),
                                   lock.GetUserID().Get());
        // The range that holds exactly this document.
        const KeyRange range(KelmarDef::BlockKey(key.GetText()), KelmarDef::BlockKey(key.GetText()));
        // A changed status gets an entry of its own after the save entry. Both bounds of the range
        // are the same key text, so the status entry covers this one document, and the empty
        // filter adds no condition.
        if (document->IsDocumentStatusDirty())
            log.Writer()->ChangeDocumentStatus(range, document->GetDocumentStatus(), true, FilterPtrC());
    }
    // Has to follow the journal block, which still reads the document's dirty status, and to
    // precede the broadcast, so that receivers get the document with its state already cleared. It
    // runs whether or not there is a writer.
    document->SetClearState();
    Broadcast_(MID_KELMARDOC_SESSION_AFTER_SAVE_DOCUMENT, document);
}

void Session::DoBeforeDeleteDocument(DocumentDefPtrC, DocKey key)
{
    // Listeners get the text of the key, not a document object, unlike in the save hooks. The
    // definition isn't used, so its parameter has no name.
    Broadcast_(MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT, key.GetText());
}

// The entry goes first, as in the save hook: a receiver that raises cannot keep a
// delete that happened out of the journal.
void Session::DoAfterDeleteDocument(DocumentDefPtrC, DocKey key)
{
    // As in the save hook, the lock is held until the broadcast has returned.
    const DataLogScope log(*this);
    if (!log.Writer().IsNull())
        log.Writer()->DeleteDocument(key);
    Broadcast_(MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT, key.GetText());
}

void Session::SaveDocumentError(PersistentDocumentPtr document)
{
    // Only a new document leaves the pool when its save fails. One that was stored before stays
    // pooled under its key.
    if (document->IsNew())
        GetDocumentService()->RemoveDocumentFromPool(document->GetKey());
}

AccessRight Session::GetDefaultAccessForDocument(PersistentDocumentPtrC) const
{
    // The answer is the same for every document, so the parameter is left unnamed.
    return arFull;
}

bool Session::GetErrorContext(Faulter::ExceptionInfoPtr info, Textura::StringT<char>& context) const
{
    // Emptied before anything else, so that a false answer always comes with an empty text and
    // nothing of the caller's old text is left.
    context.Empty();
    // The cast gives null both for another kind of exception and for a null pointer, and both end
    // in false.
    const auto* nodeInfo = dynamic_cast<const DocNodeExceptionInfo*>(info.Get());
    if (!nodeInfo)
        return false;
    const DocNodePtrC node = nodeInfo->GetDocNode();
    // A block node fills only `block`. A field node fills `field` and takes its block from there.
    // For any other node, or none, both stay empty and the answer is false.
    BlockPtrC block;
    FieldPtrC field;
    if (!node.IsNull() && node->IsBlock()) {
        block = BlockPtrC(node);
    } else if (!node.IsNull() && node->IsField()) {
        field = FieldPtrC(node);
        block = field->GetBlock();
    }
    // The document is reached only through the block, so a document that isn't null also proves
    // that `block` may be used below.
    const DocumentPtrC document = block.IsNull() ? DocumentPtrC() : block->GetDocument();
    const unsigned long language = GetLanguage();
    if (!document.IsNull()) {
        // For a field Betrag in an inner block Position of a document labelled Rechnung 7, the
        // text becomes three lines: Dokument: 'Rechnung 7', then Block: 'Position', then Feld:
        // 'Betrag'. The labels of document and block are asked for with a limit of 60.
        context = "Dokument: ";
        context += Textura::StringT<char>(document->GetDisplayLabel(language, 60, nullptr).SQuote());
        // A block without a parent gets no line of its own; the document line then stands alone.
        if (block->GetParentBlock_()) {
            context += "\r\nBlock: ";
            context += Textura::StringT<char>(GetDisplayLabel(block, language, 60, nullptr).SQuote());
        }
    }
    if (!field.IsNull()) {
        // The line break is a separator, not a prefix: a field whose block has no document starts
        // the text directly with its own line.
        if (!context.IsEmpty())
            context += "\r\n";
        // A field without definition (it cannot be made through a segment) shows its
        // tag rather than failing the report of another error.
        const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
        const String label = fieldDef.IsNull() ? field->GetTagID() : fieldDef->GetDisplayLabel(language);
        context += "Feld: ";
        context += Textura::StringT<char>(label.SQuote());
    }
    return !context.IsEmpty();
}

// ---- connection, schema, definitions, client -----------------------------------------

void Session::Logon(const ConnectionDef& connectionDef)
{
    // The connection calls from here to SetConnDef keep nothing in the session. The connection
    // service holds the state, so everyone using that service sees a logon or logoff made here.
    GetConnectionService()->Logon(connectionDef);
}

void Session::Logoff()
{
    GetConnectionService()->Logoff();
}

bool Session::IsLoggedOn() const
{
    return GetConnectionService()->IsLoggedOn();
}

void Session::CheckIsLoggedOn() const
{
    GetConnectionService()->CheckIsLoggedOn();
}

void Session::EnableLogging(bool enable)
{
    GetConnectionService()->EnableLogging(enable);
}

bool Session::GetLoggingEnabled() const
{
    return GetConnectionService()->GetLoggingEnabled();
}

ConnectionDef Session::GetConnDef() const
{
    return GetConnectionService()->GetConnDef();
}

void Session::SetConnDef(const ConnectionDef& connectionDef)
{
    GetConnectionService()->SetConnDef(connectionDef);
}

bool Session::AllColumnsExist(const String& table, const StringArray& columns) const
{
    return GetDatabaseService()->AllColumnsExist(table, columns);
}

bool Session::ColumnExists(const String& table, const String& column) const
{
    return GetDatabaseService()->ColumnExists(table, column);
}

bool Session::TableExists(const String& table) const
{
    return GetDatabaseService()->TableExists(table);
}

Session::DefinitionSetPtrC Session::GetDefinitionSet() const
{
    // The definition sets belong to the ISession service, not to this object. The result may be
    // null, and GetLanguage and the look-ups by id test for that.
    return GetService<ISession>()->GetDefinitionSet();
}

Session::DefinitionSetPtrC Session::GetStorageDefinitionSet() const
{
    return GetService<ISession>()->GetStorageDefinitionSet();
}

void Session::SetDefinitionSet(const DefinitionSetPtrC& definitionSet)
{
    GetService<ISession>()->SetDefinitionSet(definitionSet);
}

unsigned long Session::GetLanguage() const
{
    const DefinitionSetPtrC definitionSet = GetDefinitionSet();
    // Falls back to the default language without a definition set, so that labels and
    // GetErrorContext work before a set is there.
    return definitionSet.IsNull() ? LCID_KELMAR_DEFAULT : definitionSet->GetLanguage();
}

Session::String Session::GetClientSessionID() const
{
    return GetService<KelmarUser::IClientAgent>()->GetClientSessionID();
}

Session::UserID Session::GetClientUserID() const
{
    // This is the identity that the lock methods below compare a lock's owner with.
    return GetService<KelmarUser::IClientAgent>()->GetClientUserID();
}

// ---- documents ------------------------------------------------------------------------

PersistentDocumentPtr Session::CreateDocument() const
{
    return GetDocumentService()->CreateDocument();
}

PersistentDocumentPtr Session::CreateDocument(const DocumentDefPtrC& documentDef) const
{
    return GetDocumentService()->CreateDocument(documentDef);
}

PersistentDocumentPtr Session::CreateDocument(const DocumentDefPtrC& documentDef, const DocKey& key) const
{
    return GetDocumentService()->CreateDocument(documentDef, key);
}

void Session::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    GetDocumentService()->DeleteDocument(documentDef, key);
}

bool Session::DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key) const
{
    return GetDocumentService()->DocumentExists(documentDef, key, false);
}

bool Session::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                PersistentDocumentPtr& out, StringArrayPtr messages)
{
    return GetDocumentService()->FindDocumentByKey(documentDef, key, out, messages, true);
}

bool Session::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                PersistentDocumentPtrC& out, StringArrayPtr messages) const
{
    // Holding the service through a pointer to const makes the call reach its const look-up, the
    // one that fills a pointer to a const document.
    const Holdwell::AutoPtrC<DocumentService> service(GetDocumentService());
    return service->FindDocumentByKey(documentDef, key, out, messages, true);
}

bool Session::FindDocumentByKey(const DocKey& key, PersistentDocumentPtrC& out, StringArrayPtr messages) const
{
    // Finds the definition from the type in the key, but only in the main set. A type known only
    // to the storage set raises the assertion here, whereas GetDocumentDef would find it.
    DocumentDefPtrC documentDef;
    const DefinitionSetPtrC definitionSet = GetDefinitionSet();
    if (!definitionSet.IsNull())
        definitionSet->FindDocumentDef(key.GetType_(), documentDef);
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocumentDef.IsEmpty()", kFile, __LINE__);
    return FindDocumentByKey(documentDef, key, out, messages);
}

bool Session::FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                   DocumentLockInfo& out) const
{
    return GetDocumentService()->FindDocumentLockInfo(documentDef, key, out);
}

void Session::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                  DocumentLockInfo& out) const
{
    GetDocumentService()->GetDocumentLockInfo(documentDef, key, out);
}

void Session::SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state)
{
    GetDocumentService()->SetDocumentLock(documentDef, key, state);
}

DocumentStatusEnum Session::GetDocumentStatus(const DocKey& key) const
{
    return GetDocumentService()->GetDocumentStatus(key);
}

int Session::GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                              AccessRight right) const
{
    return GetDocumentService()->GetDocumentCount(documentDef, filter, right);
}

int Session::GetDocumentCount(const KeyRange& range, const FilterPtrC& filter, AccessRight right) const
{
    return GetDocumentService()->GetDocumentCount(range, filter, right);
}

void Session::SelectDocuments(DocumentInserter& inserter, const DocumentQuery& query,
                              const DocumentService::OnError& onError)
{
    GetDocumentService()->SelectDocuments(inserter, query, onError);
}

void Session::SelectDocuments(DocumentProxyInserter& inserter, DocumentProxyFactory& factory,
                              const DocumentQuery& query)
{
    // This form has no error parameter, so the service gets an empty handler.
    GetDocumentService()->SelectDocuments(inserter, factory, query, DocumentService::OnError());
}

Holdwell::CoPtr<IDocumentProxy> Session::SelectDocument(DocumentProxyFactory& factory,
                                                        const DocumentQuery& query)
{
    return GetDocumentService()->SelectDocument(factory, query);
}

void Session::LoadDocumentsFromFile(const String& fileName, const DefinitionSetPtrC& definitions)
{
    GetDocumentService()->LoadDocumentsFromFile(fileName, definitions);
}

bool Session::SaveChangedDocumentsToFile(const String& fileName)
{
    // The format is fixed: changed documents are always written as UTF-8 XML.
    return GetDocumentService()->SaveChangedDocumentsToFile(fileName, Markwell::XMLUTF8);
}

void Session::ReloadAllDocuments()
{
    // The script storage is emptied before the documents are reloaded. The member is tested
    // directly instead of through GetScriptProcessor, so the storage is emptied even while
    // scripting is switched off. RevertAllDocuments does the same.
    if (!m_pScriptProcessor.IsNull())
        m_pScriptProcessor->EmptyScriptStorage();
    GetDocumentService()->ReloadAllDocuments();
}

void Session::RevertAllDocuments()
{
    if (!m_pScriptProcessor.IsNull())
        m_pScriptProcessor->EmptyScriptStorage();
    GetDocumentService()->RevertAllDocuments();
}

bool Session::GetCheckTimeRanges() const
{
    return GetDocumentService()->GetCheckTimeRanges();
}

void Session::SetCheckTimeRanges(bool check)
{
    GetDocumentService()->SetCheckTimeRanges(check);
}

void Session::ToggleCheckTimeRanges()
{
    GetDocumentService()->ToggleCheckTimeRanges();
}

// ---- rights and locks ------------------------------------------------------------------

bool Session::CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                              KelmarSecurity::AccessInfo* info) const
{
    // Both the document service and the security function must agree. If the service refuses, the
    // second check isn't run, and `info` holds only what the service put there. The other rights
    // methods work the same way.
    return GetDocumentService()->CanReadDocument(key, isNew, userID, info) &&
           KelmarSecurity::CanReadDocument(GetServices().Get(), key, isNew, userID, info);
}

bool Session::CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                              KelmarSecurity::AccessInfo* info) const
{
    return GetDocumentService()->CanSaveDocument(key, isNew, userID, info) &&
           KelmarSecurity::CanSaveDocument(GetServices().Get(), key, isNew, userID, info);
}

bool Session::CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                                KelmarSecurity::AccessInfo* info) const
{
    return GetDocumentService()->CanDeleteDocument(key, isNew, userID, info) &&
           KelmarSecurity::CanDeleteDocument(GetServices().Get(), key, isNew, userID, info);
}

bool Session::CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                                    KelmarSecurity::AccessInfo* info) const
{
    // On the security side, changing a lock asks for the right to save; only the service has a
    // check of its own for locks.
    return GetDocumentService()->CanChangeDocumentLock(key, isNew, userID, info) &&
           KelmarSecurity::CanSaveDocument(GetServices().Get(), key, isNew, userID, info);
}

bool Session::IsDocumentLockedByAnotherUser(const DocumentLockInfo& lock) const
{
    // A free lock never counts, whatever user it names, and neither does the client's own. With
    // the client as user B, a lock held by A gives true and one held by B gives false.
    return lock.GetLockState() != lsFree && KelmarUser::CompareIDs(lock.GetUserID(), GetClientUserID()) != 0;
}

bool Session::IsDocumentLockedByAnotherUser(const DocumentLockInfo& lock, UserID& userID,
                                            Chronel::DateTime& date) const
{
    if (!IsDocumentLockedByAnotherUser(lock)) {
        // On false the user is reset but `date` keeps the caller's value, so `date` may be read
        // only after a true answer.
        userID = UserID();
        return false;
    }
    userID = lock.GetUserID();
    date = lock.GetCreationDate();
    return true;
}

bool Session::IsDocumentLockedByAnotherUser(const DocKey& key, UserID& userID, Chronel::DateTime& date) const
{
    // Looks in the main and the storage set, and raises the not-found error for an unknown type
    // instead of answering false. A document without lock information counts as not locked.
    const DocumentDefPtrC documentDef = GetDocumentDef(Self(), key.GetType_());
    DocumentLockInfo lock;
    if (!FindDocumentLockInfo(documentDef, key, lock)) {
        userID = UserID();
        return false;
    }
    return IsDocumentLockedByAnotherUser(lock, userID, date);
}

bool Session::IsDocumentLockedByAnotherUser(const DocKey& key) const
{
    // The owner and the date are thrown away; only the answer matters here.
    UserID userID;
    Chronel::DateTime date;
    return IsDocumentLockedByAnotherUser(key, userID, date);
}

// ---- labels, scripting, templates, user information ------------------------------------

bool Session::GetFieldValues(Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef, unsigned long language,
                             StringArray& labels, StringArray& defaultKeys, StringArray& keys,
                             Holdwell::CoPtrC<Askwell::IQuery> filter) const
{
    return GetQueryService()->GetFieldValues(fieldDef, language, labels, defaultKeys, keys, filter);
}

Session::String Session::GetDisplayLabel(const BlockPtrC& block, unsigned long, int maxLength,
                                         DocumentProxyCache*) const
{
    // A null block gives an empty label. The title depends on the length alone: the language and
    // the proxy cache are accepted but not used.
    return block.IsNull() ? String() : block->GetTitle(maxLength);
}

void Session::SetScriptProcessor(const ScriptProcessorPtr& processor)
{
    m_pScriptProcessor = processor;
}

Session::ScriptProcessorPtr Session::GetScriptProcessor()
{
    // Switching scripting off hides the processor without dropping it, so the one that was set is
    // handed out again once the flag is back on.
    return m_bScriptingEnabled ? m_pScriptProcessor : ScriptProcessorPtr();
}

Holdwell::AutoPtrC<Actwell::ScriptProcessor> Session::GetScriptProcessor() const
{
    // The cast changes nothing in the session; it only shares the flag test of the other overload.
    return const_cast<Session*>(this)->GetScriptProcessor();
}

void Session::SetDocumentTemplate(const PersistentDocumentPtr& source)
{
    // Tested first, so that a null source leaves the stored templates as they were.
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSrcDoc.IsEmpty()", kFile, __LINE__);
    // A clone is kept, not the caller's own document.
    const DocumentPtr clone = source->CreateClone();
    PersistentDocumentPtr persistent;
    persistent.Attach(clone->AsPersistentDocument(), true);
    const String type = source->GetKey().GetType();
    // There is one template for each document type. Setting a second one for the same type takes
    // the first out before the new one goes in.
    m_DocumentTemplates.Remove(type);
    m_DocumentTemplates.Set(type, persistent);
}

Holdwell::CoPtr<KelmarDef::IUserInfoProvider> Session::GetUserInfoProvider()
{
    // Each call makes a new provider that holds the session, while the session keeps no pointer to
    // the provider.
    return Holdwell::CoPtr<KelmarDef::IUserInfoProvider>(
        new Holdwell::UnknownImplT<SessionUserInfoProvider>(SessionPtrC(Self())));
}

Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> Session::GetUserInfoProvider() const
{
    return Holdwell::CoPtrC<KelmarDef::IUserInfoProvider>(const_cast<Session*>(this)->GetUserInfoProvider());
}

// ---- what the document model asks of its session

Holdwell::AutoPtr<Actwell::ScriptProcessor> Session::GetDocumentScriptProcessor_()
{
    return GetScriptProcessor();
}

Holdwell::CoPtr<IKeyGenerator> Session::GetKeyGenerator_() const
{
    return GetService<IKeyGenerator>();
}

bool Session::GetCheckTimeRanges_() const
{
    return GetCheckTimeRanges();
}

Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> Session::GetDocumentUserInfo_() const
{
    return GetUserInfoProvider();
}

bool Session::GetShowAllNonEmptyFieldsInViews_() const
{
    // Here a missing document service is allowed for and simply answers false.
    const Holdwell::AutoPtr<DocumentService> service = GetDocumentService();
    return !service.IsNull() && service->GetShowAllNonEmptyFieldsInViews();
}

bool Session::FindDocumentValue_(const DocumentDefPtrC& documentDef, const DocKey& key,
                                 ZEPT::VariantValue& object) const
{
    PersistentDocumentPtrC document;
    // The messages of the look-up aren't wanted, so an empty pointer is passed. If nothing is
    // found, `object` keeps its old value.
    if (!FindDocumentByKey(documentDef, key, document, {}))
        return false;
    object = ZEPT::VariantValue(document);
    return true;
}

} // namespace KelmarDoc
