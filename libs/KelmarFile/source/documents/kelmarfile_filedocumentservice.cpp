#include "store/kelmarfile_resources.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservice.h>
#include <kelmarfile_filesessionbase.h>

#include <kelmardoc_datalogs.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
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

FileDocumentService::FileDocumentService(FileSessionBase* session)
    : Loomer::MTRefObject(session && session->IsThreadSafe()), FileDocumentServiceBase(session),
      m_Pool(kPoolSize, kLockCacheCapacity, session && session->IsThreadSafe())
{}

FileDocumentService::~FileDocumentService() = default;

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
    return m_Pool.GetSize();
}

void FileDocumentService::SetPoolSize(int size)
{
    m_Pool.SetSize(size, kFile);
}

int FileDocumentService::NumDocumentsInPool() const
{
    return m_Pool.NumHeld();
}

int FileDocumentService::GetPooledObjectCount() const
{
    return m_Pool.GetPooledObjectCount();
}

Holdwell::ThreadMutex* FileDocumentService::GetDocumentPoolMutex()
{
    return m_Pool.GetMutex();
}

bool FileDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    return m_Pool.Find(key, out);
}

bool FileDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    PersistentDocumentPtr found;
    const bool result = m_Pool.Find(key, found);
    out = found;
    return result;
}

void FileDocumentService::AddDocumentToPool(PersistentDocumentPtr document)
{
    Private::Trace("FileDocumentService::AddDocumentToPool >>>");
    if (document.IsNull() || document->GetKey().IsEmpty())
        return;
    Private::Trace("FileDocumentService::AddDocumentToPool::1");
    m_Pool.Add(document, kFile);
}

void FileDocumentService::RemoveDocumentFromPool(const DocKey& key)
{
    m_Pool.Remove(key);
}

void FileDocumentService::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    m_Pool.RemoveReferenced(key);
}

void FileDocumentService::DiscardCache() const
{
    const_cast<KelmarDoc::DocumentPool&>(m_Pool).EmptyHeld();
    DiscardLockData();
}

void FileDocumentService::ReloadAllDocuments()
{
    m_Pool.Reload(false);
}

void FileDocumentService::RevertAllDocuments()
{
    m_Pool.Reload(true);
}

void FileDocumentService::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    m_Pool.GetChanged(changed, created, kFile);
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
    KelmarDoc::StoreReferenceLinks(*GetSession(), key, false);
}

// ---- hooks ------------------------------------------------------------------------------

void FileDocumentService::DoBeforeSaveDocument(const PersistentDocumentPtr& document)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeSaveDocument(document);
    KelmarDoc::StampDocumentBeforeSave(*session, *document);
}

void FileDocumentService::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    FileDocumentServiceBase::DoAfterSaveDocument(document);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoAfterSaveDocument(document);
    KelmarDoc::StoreReferenceLinks(*session, document->GetKey(), true);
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
    if (m_Pool.FindLock(key, out))
        return true;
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
    m_Pool.AddLock(info);
}

void FileDocumentService::InvalidateDocumentLockInfo(const DocKey& key) const
{
    m_Pool.InvalidateLock(key);
}

void FileDocumentService::DiscardLockData() const
{
    m_Pool.DiscardLocks();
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

} // namespace KelmarFile
