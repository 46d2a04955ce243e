#include "store/kelmarfile_resources.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservice.h>
#include <kelmarfile_filesessionbase.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_filedocumentservice";
constexpr int kPoolSize = 100;
constexpr int kLockCacheCapacity = 100;

using String = Textura::StringT<char16_t>;

} // namespace

// The pool mutex is a real lock only in a thread-safe session; a disabled one costs
// nothing to take.
#define KELMARFILE_POOL_LOCK() const Holdwell::ThreadMutexLock poolLock(&m_PoolMutex, kFile, __LINE__)

FileDocumentService::FileDocumentService(FileSessionBase* session)
    : Loomer::MTRefObject(session && session->IsThreadSafe()), FileDocumentServiceBase(session),
      m_PoolMutex(session && session->IsThreadSafe()), m_LockCache(kLockCacheCapacity), m_Pool(kPoolSize)
{
    m_Pool.SetOnRemove(&DocumentPool_OnRemove, this);
}

// The pool goes first: its documents may still ask the service on their way out.
FileDocumentService::~FileDocumentService()
{
    m_Pool.Empty();
    m_LockCache.Empty();
}

void FileDocumentService::DocumentPool_OnRemove(KelmarDoc::PersistentDocument*, void*) {}

// ---- finding ----------------------------------------------------------------------------

bool FileDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                             PersistentDocumentPtr& out, StringArrayPtr messages,
                                             bool checkRead)
{
    return FindDocumentByKeyImpl(documentDef, key, out, messages, checkRead);
}

bool FileDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                             PersistentDocumentPtrC& out, StringArrayPtr messages,
                                             bool checkRead) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<FileDocumentService*>(this)->_FindDocumentByKey(documentDef, key, found,
                                                                                   messages, checkRead);
    out = found;
    return result;
}

bool FileDocumentService::FindDocumentByKeyImpl(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                PersistentDocumentPtr& out, StringArrayPtr messages,
                                                bool checkRead)
{
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl >>>");
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    // The type part names the document type exactly; another type is refused before
    // any look-up.
    if (key.IsEmpty() || key.GetType() != documentDef->GetID())
        return false;
    if (FindDocumentInPool(key, out)) {
        if (checkRead)
            CheckCanReadDocument(key, out->IsNew());
        ExecuteDocumentEventScript(out, u"OnOpen");
        return true;
    }
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl::1");
    const PersistentDocumentPtr document = CreateDocument();
    if (!document->LoadByKey(documentDef, key, messages)) {
        Private::Trace("FileDocumentService::FindDocumentByKeyImpl <<<");
        out.Reset();
        return false;
    }
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl::2");
    out = document;
    if (checkRead)
        CheckCanReadDocument(key, out->IsNew());
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl::3");
    ExecuteDocumentEventScript(out, u"OnOpen");
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl::4");
    AddDocumentToPool(out);
    Private::Trace("FileDocumentService::FindDocumentByKeyImpl <<<");
    return true;
}

// ---- the pool ---------------------------------------------------------------------------

int FileDocumentService::GetPoolSize() const
{
    KELMARFILE_POOL_LOCK();
    return m_Pool.GetSize();
}

void FileDocumentService::SetPoolSize(int size)
{
    if (size < 0)
        Faulter::ThrowAssertException("newValue >= 0", kFile, __LINE__);
    KELMARFILE_POOL_LOCK();
    m_Pool.SetSize(size);
}

int FileDocumentService::NumDocumentsInPool() const
{
    KELMARFILE_POOL_LOCK();
    return m_Pool.GetCount();
}

int FileDocumentService::GetPooledObjectCount() const
{
    KELMARFILE_POOL_LOCK();
    return m_Pool.GetCount() + m_Pool.GetReferencedCount();
}

Holdwell::ThreadMutex* FileDocumentService::GetDocumentPoolMutex()
{
    return IsThreadSafe() ? &m_PoolMutex : nullptr;
}

bool FileDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    KELMARFILE_POOL_LOCK();
    return m_Pool.Find(key, out);
}

bool FileDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<FileDocumentService*>(this)->FindDocumentInPool(key, found);
    out = found;
    return result;
}

void FileDocumentService::AddDocumentToPool(PersistentDocumentPtr document)
{
    Private::Trace("FileDocumentService::AddDocumentToPool >>>");
    if (document.IsNull() || document->GetKey().IsEmpty())
        return;
    Private::Trace("FileDocumentService::AddDocumentToPool::1");
    KELMARFILE_POOL_LOCK();
    if (!m_Pool.AddNew(document))
        Faulter::ThrowAssertException("!FindDocumentInPool(pDoc->GetKey(), pDocument)", kFile, __LINE__);
}

void FileDocumentService::RemoveDocumentFromPool(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    KELMARFILE_POOL_LOCK();
    m_Pool.Remove(key);
}

void FileDocumentService::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    KELMARFILE_POOL_LOCK();
    m_Pool.RemoveReferencedObject(key);
}

void FileDocumentService::DiscardCache() const
{
    {
        KELMARFILE_POOL_LOCK();
        m_Pool.Empty();
    }
    DiscardLockData();
}

void FileDocumentService::TakeReferencedDocuments_(Pool::PtrArray& documents)
{
    KELMARFILE_POOL_LOCK();
    m_Pool.Empty();
    m_Pool.GetReferencedObjects(documents);
}

void FileDocumentService::ReloadAllDocuments()
{
    Pool::PtrArray documents;
    TakeReferencedDocuments_(documents);
    for (int i = 0; i < documents.Count(); ++i)
        documents[i]->Reload();
}

void FileDocumentService::RevertAllDocuments()
{
    Pool::PtrArray documents;
    TakeReferencedDocuments_(documents);
    for (int i = 0; i < documents.Count(); ++i)
        if (documents[i]->IsDirty())
            documents[i]->Reload();
}

void FileDocumentService::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    changed.RemoveAll();
    created.RemoveAll();
    Pool::PtrArray held, referenced;
    {
        KELMARFILE_POOL_LOCK();
        m_Pool.GetHeldObjects(held);
        m_Pool.GetReferencedObjects(referenced);
    }
    for (int i = 0; i < held.Count(); ++i)
        changed.Add(held[i]);
    for (int i = 0; i < referenced.Count(); ++i)
        changed.Add(referenced[i]);
    for (int i = changed.Count() - 1; i >= 0; --i) {
        const PersistentDocumentPtr document = changed[i];
        if (document.IsNull())
            Faulter::ThrowAssertException("!pDoc.IsEmpty()", kFile, __LINE__);
        if (document->IsNew()) {
            created.Add(document);
            changed.RemoveAt(i);
        } else if (!document->IsDirty()) {
            changed.RemoveAt(i);
        }
    }
}

// ---- deletion ---------------------------------------------------------------------------

void FileDocumentService::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeDeleteDocument(documentDef, key);
    PersistentDocumentPtr pooled;
    const bool isPooled = FindDocumentInPool(key, pooled);
    if (!isPooled || !pooled->IsNew()) {
        const bool exists = DocumentExists(documentDef, key, false);
        CheckCanDeleteDocument(key, !exists);
        const Holdwell::AutoPtr<FileConnectionService> connService = GetSession_()->GetConnectionService_();
        if (connService.IsNull())
            Faulter::ThrowAssertException("!connService.IsEmpty()", kFile, __LINE__);
        if (!connService->IsLoggedOn())
            Faulter::ThrowAssertException("connService->IsLoggedOn()", kFile, __LINE__);
        const String path = GetDocumentPath(documentDef, key);
        if (Pathwise::FileExists(path))
            Pathwise::DeleteFileA(path);
    }
    if (isPooled)
        pooled->UnRegisterScriptAssoc();
    RemoveDocumentFromPool(key);
    RemoveDocumentFromPoolReferencedObjects(key);
    DoAfterDeleteDocument(documentDef, key);
}

void FileDocumentService::DoAfterDeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    GetSession_()->DoAfterDeleteDocument(documentDef, key);
    const auto references = GetSession()->GetServices()->FindService<KelmarDoc::IDocumentReferenceService>();
    if (!references.IsNull())
        references->StoreReferenceLinks(key);
}

// ---- hooks ------------------------------------------------------------------------------

void FileDocumentService::DoBeforeSaveDocument(const PersistentDocumentPtr& document)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeSaveDocument(document);
    const Chronel::DateTime now = KelmarDoc::GetCurrentDateTime();
    if (document->IsNew()) {
        if (document->GetCreationDate().IsEmpty())
            document->SetCreationDate(now);
        const KelmarUser::UserServicePtrC users(session->GetService<KelmarUser::IUserService>());
        KelmarUser::UserID creator = document->GetCreatorID();
        if (creator.Get().IsEmpty() || !KelmarUser::UserExists(users, creator)) {
            creator = session->GetClientUserID();
            document->SetCreatorID(creator);
        }
        if (document->GetOwnerID().Get().IsEmpty())
            document->SetOwnerID(KelmarUser::GetRepresentedUser(users, creator), false);
    }
    if (document->IsDirty() || document->GetChangeDate().IsEmpty())
        document->SetChangeDate(now);
    if (document->IsDirty() || document->GetChangerID().Get().IsEmpty())
        document->SetChangerID(session->GetClientUserID());
}

void FileDocumentService::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    FileDocumentServiceBase::DoAfterSaveDocument(document);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoAfterSaveDocument(document);
    const auto references = session->GetServices()->FindService<KelmarDoc::IDocumentReferenceService>();
    if (references.IsNull())
        return;
    references->StoreReferenceLinks(document->GetKey());
    Holdwell::CoPtr<KelmarDoc::IDocumentReferenceCache> cache;
    if (SUCCEEDED(Holdwell::TryQueryInterface(cache, references)))
        cache->DiscardCacheForSource(document->GetKey());
}

void FileDocumentService::DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document>) const {}

void FileDocumentService::ValidateDocument(PersistentDocumentPtr document)
{
    KelmarDoc::DocumentService::ValidateDocument(document);
}

// ---- lock records -----------------------------------------------------------------------

bool FileDocumentService::FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                               DocumentLockInfo& out) const
{
    {
        KELMARFILE_POOL_LOCK();
        if (m_LockCache.Find(key, out)) {
            if (!out.IsExpired())
                return true;
            m_LockCache.Remove(key);
        }
    }
    // The store keeps no records, so nothing is cached from here.
    if (!FindDocumentLockInfoInDatabase(documentDef->GetSqlDest(), key, out))
        out.Empty();
    return false;
}

void FileDocumentService::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              DocumentLockInfo& out) const
{
    if (!FindDocumentLockInfo(documentDef, key, out))
        Faulter::ThrowException(
            u"Could not retrieve document lock state:\r\nDocument with Key=%s is not found "
            u"in database table %s",
            key.GetText().SQuote(), documentDef->GetSqlDest().SQuote());
}

void FileDocumentService::AddDocumentLockInfo(const DocKey&, DocumentLockInfo info) const
{
    info.SetAssignDate(KelmarDoc::GetCurrentDateTime());
    KELMARFILE_POOL_LOCK();
    m_LockCache.Add(info);
}

void FileDocumentService::InvalidateDocumentLockInfo(const DocKey& key) const
{
    KELMARFILE_POOL_LOCK();
    m_LockCache.Remove(key);
}

void FileDocumentService::DiscardLockData() const
{
    KELMARFILE_POOL_LOCK();
    m_LockCache.Empty();
}

void FileDocumentService::SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key,
                                          EnumLockState state)
{
    SetDocumentLockToDatabase(documentDef->GetSqlDest(), key, state);
    InvalidateDocumentLockInfo(key);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file =
        session->GetService<KelmarDoc::IDataLogService>()->GetDataLogWriteFile();
    // The write file's lock from asking for the writer until the entry is written.
    const Loomtrace::DbgThreadMutexLock lock(file.Get(), kFile, __LINE__);
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer =
        file.IsNull() ? Holdwell::CoPtr<KelmarDoc::IDataLogWriter>() : file->GetWriter();
    if (!writer.IsNull())
        writer->SetDocumentLock(key, state, session->GetClientUserID().Get());
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
FileDocumentService::CreateDocumentLockStateProcessor(EnumLockState, bool)
{
    Faulter::ThrowException("FileDocumentService::CreateDocumentLockStateProcessor is not implemented");
}

#undef KELMARFILE_POOL_LOCK

} // namespace KelmarFile
