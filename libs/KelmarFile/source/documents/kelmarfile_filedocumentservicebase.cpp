#include "store/kelmarfile_resources.h"

#include <kelmarfile_documentstatusprocessor.h>
#include <kelmarfile_fileconnection.h>
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservicebase.h>
#include <kelmarfile_filehistoryblobtable.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesessionbase.h>
#include <kelmarfile_storenames.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_filecommit.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarSecurity_Functions.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <kelmarscript_documentevents.h>
#include <vosk_ServiceEnvironment.h>

#include <algorithm>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_filedocumentservicebase";

using String = Textura::StringT<char16_t>;

[[noreturn]] void NotImplemented(const char* name)
{
    Faulter::ThrowException("FileDocumentServiceBase::%s is not implemented", name);
}

// The connection service of a logged-on session.
Holdwell::AutoPtr<FileConnectionService> LoggedOnConnectionService(const FileSessionBase& session, int line)
{
    const Holdwell::AutoPtr<FileConnectionService> connService = session.GetConnectionService_();
    if (connService.IsNull())
        Faulter::ThrowAssertException("!connService.IsEmpty()", kFile, line);
    if (!connService->IsLoggedOn())
        Faulter::ThrowAssertException("connService->IsLoggedOn()", kFile, line);
    return connService;
}

} // namespace

FileDocumentServiceBase::FileDocumentServiceBase(FileSessionBase* session) : m_pSession(session) {}

FileDocumentServiceBase::~FileDocumentServiceBase()
{
    m_pSession.Reset();
}

// ---- where the files lie ----------------------------------------------------------------

String FileDocumentServiceBase::GetDocumentFolder(const DocumentDefPtrC& documentDef) const
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!docDef.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<FileConnectionService> connService =
        LoggedOnConnectionService(*GetSession_(), __LINE__);
    const Holdwell::AutoPtr<FileConnection> connection = connService->GetConnection();
    if (connection.IsNull())
        Faulter::ThrowAssertException("!connection.IsEmpty()", kFile, __LINE__);
    const String table = documentDef->GetSqlDest();
    CheckStoreNamePart(table, StoreNamePart::TableName);
    return Pathwise::CombineDirFileName(connection->GetDocsLocation(), table);
}

String FileDocumentServiceBase::GetDocumentFileName(const DocKey& key) const
{
    if (key.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kFile, __LINE__);
    CheckStoreNamePart(key.GetText(), StoreNamePart::DocumentKey);
    return key.GetText() + u".xml";
}

String FileDocumentServiceBase::GetDocumentPath(const DocumentDefPtrC& documentDef, const DocKey& key) const
{
    // The name first: a key that cannot name a file is refused before the folder
    // is looked at.
    const String name = GetDocumentFileName(key);
    return Pathwise::CombineDirFileName(GetDocumentFolder(documentDef), name);
}

bool FileDocumentServiceBase::DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key,
                                             bool) const
{
    return Pathwise::FileExists(GetDocumentPath(documentDef, key));
}

bool FileDocumentServiceBase::FindDocumentInStorage(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                    FileDocumentPtr& document, StringArrayPtr)
{
    Private::Trace("FileDocumentServiceBase::FindDocumentInStorage >>>");
    const Holdwell::AutoPtr<FileSessionBase> session = GetSession_();
    if (session.IsNull())
        Faulter::ThrowAssertException("!session.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<FileConnectionService> connService = session->GetConnectionService_();
    if (connService.IsNull())
        Faulter::ThrowAssertException("!connService.IsEmpty()", kFile, __LINE__);
    if (!connService->IsLoggedOn())
        return false;
    const String path = GetDocumentPath(documentDef, key);
    if (!Pathwise::FileExists(path))
        return false;
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(false));
    reader->SetWorkWithPoolAllowed(false);
    const bool result = reader->ReadSingleDocumentFromURL(path, documentDef->GetDefinitionSet(),
                                                          KelmarDoc::DocumentPtr(document));
    Private::Trace("FileDocumentServiceBase::FindDocumentInStorage <<<");
    return result;
}

// Nothing in the store calls this form: it reads into a document of its own, which
// it hands out, rather than into an emptied pointer that no caller could receive.
bool FileDocumentServiceBase::FindDocumentInStorage(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                    FileDocumentPtrC& document, StringArrayPtr messages) const
{
    FileDocumentPtr read(CreateDocument());
    const bool result =
        const_cast<FileDocumentServiceBase*>(this)->FindDocumentInStorage(documentDef, key, read, messages);
    document = read;
    return result;
}

// ---- the frame --------------------------------------------------------------------------

Holdwell::AutoPtr<KelmarDoc::Session> FileDocumentServiceBase::GetSession()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> FileDocumentServiceBase::GetSession() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    const FileSessionBase& session = *m_pSession;
    return session.KelmarDoc::Session::Self();
}

Holdwell::AutoPtr<FileSessionBase> FileDocumentServiceBase::GetSession_()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

Holdwell::AutoPtrC<FileSessionBase> FileDocumentServiceBase::GetSession_() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    const FileSessionBase& session = *m_pSession;
    return session.Self();
}

Holdwell::AutoPtr<FileDocumentServiceBase> FileDocumentServiceBase::Self()
{
    Holdwell::AutoPtr<FileDocumentServiceBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<FileDocumentServiceBase> FileDocumentServiceBase::Self() const
{
    Holdwell::AutoPtrC<FileDocumentServiceBase> self;
    self.Attach(this, true);
    return self;
}

// ---- creation ---------------------------------------------------------------------------

FileDocumentServiceBase::PersistentDocumentPtr FileDocumentServiceBase::CreateDocument() const
{
    const FileDocumentPtr document(new FileDocument(IsThreadSafe()));
    document->SetDocumentService(const_cast<FileDocumentServiceBase*>(this));
    return PersistentDocumentPtr(document);
}

FileDocumentServiceBase::PersistentDocumentPtr
FileDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef) const
{
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator =
        GetSession()->GetService<KelmarDoc::IKeyGenerator>();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
    const BlockKey blockKey = generator->GenerateKey(rootDef->GetSegmentID());
    return CreateDocument(documentDef, KelmarDef::RootBlockKeyToDocKey(blockKey, documentDef));
}

FileDocumentServiceBase::PersistentDocumentPtr
FileDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef, const DocKey& key) const
{
    const FileDocumentPtr document(new FileDocument(IsThreadSafe()));
    document->SetClearState();
    const KelmarDoc::Document::LockDirtyState clean(document);
    document->SetDocumentService(const_cast<FileDocumentServiceBase*>(this));
    if (!documentDef.IsNull() && !key.IsEmpty()) {
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        const String& text = key.GetText();
        // The key without its eight-character type part, at most 40 characters.
        root->CreateChildField(rootDef->GetKeyTagID(), text.Length() > 8 ? text.Substring(8, 47) : String());
    }
    return PersistentDocumentPtr(document);
}

Holdwell::AutoPtr<KelmarDoc::XMLDocReader> FileDocumentServiceBase::CreateXMLDocReader()
{
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(IsThreadSafe()));
    reader->SetSession(GetSession());
    return reader;
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
FileDocumentServiceBase::CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                       bool logChangedDocuments)
{
    return KelmarFile::CreateDocumentStatusProcessor(GetSession()->GetServices(), status, forcibly,
                                                     logChangedDocuments);
}

// ---- finding ----------------------------------------------------------------------------

bool FileDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                PersistentDocumentPtr& out, StringArrayPtr messages,
                                                bool checkRead)
{
    return _FindDocumentByKey(documentDef, key, out, messages, checkRead);
}

bool FileDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                PersistentDocumentPtrC& out, StringArrayPtr messages,
                                                bool checkRead) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<FileDocumentServiceBase*>(this)->FindDocumentByKey(documentDef, key, found,
                                                                                      messages, checkRead);
    out = found;
    return result;
}

// ---- saving -----------------------------------------------------------------------------

void FileDocumentServiceBase::SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding)
{
    DocumentLockInfo lock;
    // Asked only so that an expired record leaves the cache.
    FindDocumentLockInfo(document->GetDocumentDef(), document->GetKey(), lock);
    SaveDocument_(document, encoding, lock);
}

void FileDocumentServiceBase::SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding encoding,
                                            const DocumentLockInfo& lock)
{
    const FileDocumentPtr stored(document);
    const Loomtrace::DbgThreadMutexLock guard(KelmarDoc::GetSyncObject(stored.Get()), kFile, __LINE__);
    const bool wasNew = stored->IsNew();
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { SaveDocument__(stored, encoding, lock); }, error);
    if (error.IsNull())
        return;
    if (error->IsAbortException())
        Faulter::ThrowInformativeException(error);
    if (auto* info = dynamic_cast<KelmarDoc::IKelmarExceptionInfo*>(error.Get()))
        info->SetErrorContext(Holdwell::AutoPtrC<KelmarDoc::Session>(GetSession()));
    stored->SetIsNew(wasNew);
    GetSession()->SaveDocumentError(document);
    Faulter::ThrowInformativeException(error);
}

void FileDocumentServiceBase::SaveDocument__(FileDocumentPtr document, Markwell::XMLEncoding,
                                             const DocumentLockInfo&)
{
    if (document->IsDirtyStateLocked())
        Faulter::ThrowAssertException("!pDocument->IsDirtyStateLocked()", kFile, __LINE__);
    const bool isNew = document->IsNew();
    if (!isNew && !document->IsDirty())
        return;
    const PersistentDocumentPtr persistent(document);
    const Holdwell::AutoPtr<KelmarDoc::Session> sessionDoc = GetSession();
    const DocKey key = document->GetKey();
    AccessInfo access;
    if (!KelmarSecurity::CanSaveDocument(sessionDoc->GetServices().Get(), key, isNew,
                                         sessionDoc->GetClientUserID(), &access))
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
    if (!AllowSaveDocument_DependOnScriptResult(persistent))
        Faulter::Abort();
    DoBeforeSaveDocument(persistent);

    const Holdwell::AutoPtr<FileSessionBase> session = GetSession_();
    if (session.IsNull())
        Faulter::ThrowAssertException("!session.IsEmpty()", kFile, __LINE__);
    LoggedOnConnectionService(*session, __LINE__);
    const DocumentDefPtrC documentDef = document->GetDocumentDef();
    const String name = GetDocumentFileName(key);
    const String folder = GetDocumentFolder(documentDef);
    if (!Pathwise::FolderExists(folder))
        Pathwise::CreateFolder(folder, true);
    const String path = Pathwise::CombineDirFileName(folder, name);
    const auto refuseTaken = [&] {
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_COULD_NOT_CREATE_DOC_EXISTS, "IDS_COULD_NOT_CREATE_DOC_EXISTS")
                .c_str(),
            key.GetText().SQuote());
    };
    // A new document takes no file of another session's.
    const bool exists = Pathwise::FileExists(path);
    if (isNew && exists)
        refuseTaken();

    // The whole new file beside the old one first; the old one becomes a snapshot
    // and is replaced only once the new one is complete.
    KelmarDoc::XMLFileCommit file(path, Markwell::XMLUTF8);
    {
        const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
        file.BeginWrite(*writer);
        writer->WriteContent(KelmarDoc::DocumentPtrC(document), false);
        writer->EndWrite();
    }
    // A write that fails (a full disk) stops the save before the old file is copied.
    file.WriteOut();
    if (!isNew && exists) {
        const Holdwell::AutoPtr<FileHistoryService> history = session->GetHistoryService_();
        history->GetHistoryBlobTable(documentDef)->CreateHistoryBlob(key);
    }
    if (!file.Commit(!isNew))
        refuseTaken();

    document->SetIsNew(false);
    InvalidateDocumentLockInfo(key);
    DoAfterSaveDocument(persistent);
}

bool FileDocumentServiceBase::AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document)
{
    const Vexbind::ComVariant result = ExecuteDocumentEventScript(document, u"OnAllowSave");
    return !(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE);
}

Vexbind::ComVariant FileDocumentServiceBase::ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                                        const String& event)
{
    if (FileDocumentPtr(document).IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    return KelmarScript::ExecuteDocumentEventScript(*GetSession(), document, event);
}

void FileDocumentServiceBase::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    Private::Trace("FileDocumentServiceBase::DoAfterSaveDocument >>>");
    if (document->GetMayAddToDocumentPool()) {
        Private::Trace("FileDocumentServiceBase::DoAfterSaveDocument::1");
        const LockDocumentPool lock(this, kFile, __LINE__);
        PersistentDocumentPtr pooled;
        if (!FindDocumentInPool(document->GetKey(), pooled))
            AddDocumentToPool(document);
        Private::Trace("FileDocumentServiceBase::DoAfterSaveDocument::2");
    }
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    // A session that makes its keys itself keeps its own books.
    if (!session->m_OnGenerateKey.IsEmpty())
        return;
    // A file store keeps no key ranges, so the key service has no current key to move
    // past the document's keys: its requests find no handler in a file session (and
    // the file key service could not find a range by key either), so asking it would
    // turn every save written to disk into an error. The generators are told.
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    if (const auto generator = services->FindService<KelmarDoc::IKeyGenerator>()) {
        KelmarDoc::BlockKeyArray keys;
        document->CollectBlockKeys(keys);
        std::sort(keys.GetData(), keys.GetData() + keys.Count());
        for (int i = keys.Count(); i-- > 0;)
            generator->MarkKeyUsed(keys[i]);
    }
}

// ---- rights -----------------------------------------------------------------------------

bool FileDocumentServiceBase::CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                                                    AccessInfo* info) const
{
    if (isNew)
        return false;
    DocumentLockInfo lock;
    GetDocumentLockInfo(KelmarDoc::GetDocumentDef(GetSession(), key.GetType()), key, lock);
    return CanChangeDocumentLock(lock, userID, info);
}

bool FileDocumentServiceBase::CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                                                AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcDelete, key, isNew, userID, info);
}

bool FileDocumentServiceBase::CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcRead, key, isNew, userID, info);
}

bool FileDocumentServiceBase::CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcSave, key, isNew, userID, info);
}

bool FileDocumentServiceBase::CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID,
                                                    AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcChangeLock, lock, userID, info);
}

bool FileDocumentServiceBase::CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID,
                                                AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcDelete, lock, userID, info);
}

bool FileDocumentServiceBase::CanReadDocument(const DocumentLockInfo& lock, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcRead, lock, userID, info);
}

bool FileDocumentServiceBase::CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcSave, lock, userID, info);
}

void FileDocumentServiceBase::CheckCanDeleteDocument(const DocKey&, bool) const {}

void FileDocumentServiceBase::CheckCanReadDocument(const DocKey&, bool) const {}

bool FileDocumentServiceBase::FindDocumentLockInfoInDatabase(const String&, const DocKey&,
                                                             DocumentLockInfo&) const
{
    return false;
}

void FileDocumentServiceBase::SetDocumentLockToDatabase(const String&, const DocKey&, EnumLockState) {}

// ---- answered without a store -----------------------------------------------------------

int FileDocumentServiceBase::GetDocumentIndex(const DocumentDefPtrC&, const DocKey&, const BlockKey&,
                                              const FilterPtrC&, const String&, KelmarDoc::AccessRight) const
{
    return 0;
}

int FileDocumentServiceBase::GetDocumentIndex(const LightString&, const DocKey&, const BlockKey&,
                                              const FilterPtrC&, const String&, KelmarDoc::AccessRight) const
{
    return 0;
}

int FileDocumentServiceBase::GetDocumentIndexByPartialCompareIC(const LightString&, const String&,
                                                                const String&, const FilterPtrC&,
                                                                const String&, KelmarDoc::AccessRight,
                                                                const String&, bool) const
{
    return 0;
}

void FileDocumentServiceBase::GetDocumentClients(const DocKey&, vosk::InserterT<const UserID&>& out,
                                                 KelmarDoc::DocumentClientType)
{
    out.Empty();
}

bool FileDocumentServiceBase::GetReverse(const KelmarDoc::DocumentRangeQuery& query) const
{
    return query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
           query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirLast;
}

// ---- not implemented --------------------------------------------------------------------

bool FileDocumentServiceBase::FindMaxDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey&) const
{
    NotImplemented("FindMaxDocKey");
}

bool FileDocumentServiceBase::FindMinDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey&) const
{
    NotImplemented("FindMinDocKey");
}

int FileDocumentServiceBase::GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                              KelmarDoc::AccessRight right) const
{
    return GetDocumentCount(LightString(documentDef->GetSqlDest()), filter, right);
}

int FileDocumentServiceBase::GetDocumentCount(const LightString& tableName, const FilterPtrC&,
                                              KelmarDoc::AccessRight) const
{
    if (tableName.IsEmpty())
        Faulter::ThrowAssertException("!tableName.IsEmpty()", kFile, __LINE__);
    return _GetDocumentCount(tableName, FilterPtrC());
}

int FileDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRange&, const FilterPtrC&,
                                              KelmarDoc::AccessRight) const
{
    NotImplemented("GetDocumentCount");
}

int FileDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet,
                                              const FilterPtrC& filter, KelmarDoc::AccessRight right) const
{
    if (keyRangeSet.IsEmpty())
        Faulter::ThrowAssertException("!keyRangeSet.IsEmpty()", kFile, __LINE__);
    int count = 0;
    for (int i = 0; i < keyRangeSet.Count(); ++i)
        count += GetDocumentCount(keyRangeSet.GetRange(i), filter, right);
    return count;
}

int FileDocumentServiceBase::GetDocumentCount(const KelmarDoc::DocumentQuery&) const
{
    NotImplemented("GetDocumentCount");
}

int FileDocumentServiceBase::_GetDocumentCount(const LightString&, const FilterPtrC&) const
{
    NotImplemented("_GetDocumentCount");
}

KelmarDoc::DocumentStatusEnum FileDocumentServiceBase::GetDocumentStatus(const DocKey&) const
{
    NotImplemented("GetDocumentStatus");
}

void FileDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentInserter&, const KelmarDoc::DocumentQuery&,
                                              const OnError&)
{
    NotImplemented("SelectDocuments");
}

void FileDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentProxyInserter&,
                                              KelmarDoc::DocumentProxyFactory&,
                                              const KelmarDoc::DocumentQuery&, const OnError&)
{
    NotImplemented("SelectDocuments");
}

Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
FileDocumentServiceBase::TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery&) const
{
    Faulter::ThrowException("FileDocumentServiceBase::TranslateDocumentAnchor - unsupported function");
}

void FileDocumentServiceBase::UpdateDocuments(const DocumentDefPtrC&,
                                              Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>)
{
    NotImplemented("UpdateDocuments");
}

void FileDocumentServiceBase::UpdateSqlDests(const DocumentDefPtrC&, Holdwell::CoPtr<vosk::IProgress>)
{
    NotImplemented("UpdateSqlDests");
}

} // namespace KelmarFile
