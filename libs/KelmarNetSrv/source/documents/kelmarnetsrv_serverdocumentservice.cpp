#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_serverdocumentservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_batchprocessors.h>
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryservice.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentpool.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <Ledgerly_LogFile.h>
#include <Loomer_ReadWriteSync.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_Command.h>
#include <Tablora_Transaction.h>
#include <vosk_ServiceEnvironment.h>

// The order of the locks, outermost first. A thread that holds one of them takes
// only those further down the list, and never waits for one above:
//
//   1. a document's lock (`KelmarDoc::Document::ReadLock`/`WriteLock`), of one
//      document at a time;
//   2. the data-log write file's lock (the journal of a save or a lock change);
//   3. that document's broadcasters (its update bracket, a reader's lock of its
//      broadcasts, a broadcast, and its destruction);
//   4. the pool mutex (`LockDocumentPool`, `GetDocumentPoolMutex`; recursive);
//   5. the lock-information mutex of the cache.
//
// Hence: a path that changes pool membership and a document takes the document's
// lock before the pool's (a save, a key change, a reader's document end, an add to
// the pool); nothing takes a document's lock or its broadcasters' under the pool
// mutex. The pool never lets go of a document's last reference under its mutex:
// whatever may leave the pool is held in a local declared before the lock and let
// go after it, when it leaves through its own release. That release takes the pool
// mutex alone (no document lock), so it may happen under any lock of 1 to 4. The
// journal of a lock change takes the write file's lock before the pool's.

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_serverdocumentservice";
constexpr int kPoolCapacity = 100;
constexpr int kLockInfoCapacity = 100;

using String = Textura::StringT<char16_t>;
using DocumentLock = KelmarDoc::Document::WriteLock;

// User ids compare code unit by code unit.
bool SameUser(const KelmarUser::UserID& a, const KelmarUser::UserID& b)
{
    return Textura::StrCompareBinary(a.Get().c_str(), a.Get().Length(), b.Get().c_str(), b.Get().Length()) ==
           0;
}

// The SQL store's lock-state processor, after whose key ranges the service's lock
// records are dropped: the processor writes LOCKSTATE rows itself, which the cache
// would otherwise go on answering for up to ten seconds.
class LockStateProcessor : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    LockStateProcessor(Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> processor,
                       Holdwell::AutoPtrC<ServerDocumentService> service)
        : m_pProcessor(std::move(processor)), m_pService(std::move(service))
    {}

    int GetProcessedCount() const override { return m_pProcessor->GetProcessedCount(); }
    int GetProblematicCount() const override { return m_pProcessor->GetProblematicCount(); }
    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override
    {
        try {
            m_pProcessor->ProcessKeyRange(range, filter);
        } catch (...) {
            // A range that failed half way may have changed rows all the same.
            m_pService->DiscardLockData();
            throw;
        }
        m_pService->DiscardLockData();
    }
    LogHandler GetWriteToLog() const override { return m_pProcessor->GetWriteToLog(); }
    void SetWriteToLog(const LogHandler& handler) override { m_pProcessor->SetWriteToLog(handler); }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override
    {
        return m_pProcessor->GetBeforeKeyRangeProcessing();
    }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override
    {
        m_pProcessor->SetBeforeKeyRangeProcessing(handler);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> m_pProcessor;
    Holdwell::AutoPtrC<ServerDocumentService> m_pService;
};

} // namespace

// The save of a key by the calling thread for the life of the object: another
// thread's save of the key waits until this one is done.
class SavingKey
{
public:
    SavingKey(ServerDocumentService& service, const KelmarDef::DocKey& key)
        : m_Service(service), m_Key(key.GetText().c_str(), key.GetText().Length())
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_Service.m_SavingKeysMutex);
        m_Service.m_SavingKeysChanged.wait(lock, [&] {
            const auto found = m_Service.m_SavingKeys.find(m_Key);
            return found == m_Service.m_SavingKeys.end() || found->second.first == self;
        });
        auto& entry = m_Service.m_SavingKeys[m_Key];
        entry.first = self;
        ++entry.second;
    }
    ~SavingKey()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Service.m_SavingKeysMutex);
            const auto found = m_Service.m_SavingKeys.find(m_Key);
            if (--found->second.second > 0)
                return;
            m_Service.m_SavingKeys.erase(found);
        }
        m_Service.m_SavingKeysChanged.notify_all();
    }
    SavingKey(const SavingKey&) = delete;
    SavingKey& operator=(const SavingKey&) = delete;

private:
    ServerDocumentService& m_Service;
    std::u16string m_Key;
};

// The pool and the cache are reached only through these two.
#define POOL_ACCESS(name)                                                                                    \
    const Loomtrace::DbgThreadMutexAccessor<DocumentPool> name(m_DocumentPool, &m_DocumentPoolMutex, kFile,  \
                                                               __LINE__)
#define LOCKINFO_ACCESS(name)                                                                                \
    const Loomtrace::DbgThreadMutexAccessor<LockInfoCache> name(m_LockInfoCache, &m_LockInfoMutex, kFile,    \
                                                                __LINE__)
#define POOL_LOCK(name)                                                                                      \
    const KelmarDoc::DocumentService::LockDocumentPool name(const_cast<ServerDocumentService*>(this), kFile, \
                                                            __LINE__)

ServerDocumentService::ServerDocumentService(ServerSession* session)
    : Loomer::MTRefObject(true), DBDocumentServiceBase(session), m_LockInfoCache(kLockInfoCapacity),
      m_DocumentPool(kPoolCapacity)
{
    m_DocumentPool.SetOnRemove(&ServerDocumentService::DocumentPool_OnRemove, this);
    // A pooled document stays pooled while nobody holds it, until it is pushed out.
    m_DocumentPool.SetKeepHeldOnRelease(true);
}

ServerDocumentService::~ServerDocumentService() = default;

Holdwell::AutoPtr<ServerDocumentService> ServerDocumentService::Self()
{
    Holdwell::AutoPtr<ServerDocumentService> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<ServerDocumentService> ServerDocumentService::Self() const
{
    Holdwell::AutoPtrC<ServerDocumentService> self;
    self.Attach(this, true);
    return self;
}

// ---- the pool ----------------------------------------------------------------------------

Holdwell::ThreadMutex* ServerDocumentService::GetDocumentPoolMutex()
{
    return &m_DocumentPoolMutex;
}

// The departing documents leave the pool here, outside its mutex: each one's own
// release takes the mutex, and its destruction its broadcasters' locks.
void ServerDocumentService::ReleaseDeparting_() const
{
    DocumentPool::PtrArray departing; // let go after the mutex
    POOL_ACCESS(pool);
    if (!m_Departing.IsEmpty() && m_DocumentPoolMutex.GetLockCount() == 1)
        departing.Swap(m_Departing);
}

int ServerDocumentService::GetPooledObjectCount() const
{
    ReleaseDeparting_();
    POOL_ACCESS(pool);
    return pool->GetCount() + pool->GetReferencedCount();
}

// The document found is handed out after the mutex is released, and so is whatever
// `out` held before.
bool ServerDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    PersistentDocumentPtr found;
    DocumentPool::PtrArray departing; // let go after the mutex
    bool result;
    {
        POOL_ACCESS(pool);
        if (!m_Departing.IsEmpty() && m_DocumentPoolMutex.GetLockCount() == 1) [[unlikely]]
            departing.Swap(m_Departing);
        // A key is never in both sets here (an add of a pooled key is refused), so
        // the order of the two look-ups decides nothing.
        result = pool->Find(key, found);
    }
    out = found;
    return result;
}

bool ServerDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    return FindConst_(out, [&](PersistentDocumentPtr& found) {
        return const_cast<ServerDocumentService*>(this)->FindDocumentInPool(key, found);
    });
}

void ServerDocumentService::AddDocumentToPool(PersistentDocumentPtr document)
{
    if (document.IsNull() || document->GetKey().IsEmpty())
        return;
    const KelmarDoc::Document::ReadLock lock(document.Get(), kFile, __LINE__);
    bool added;
    {
        // A full pool pushes its oldest out: held here, it moves to the referenced
        // set and leaves through its own release, after the mutex; under a pool
        // mutex that the caller holds, it waits among the departing documents.
        DocumentPool::PtrArray held;
        POOL_ACCESS(pool);
        const int before = pool->GetCount();
        if (before >= pool->GetSize())
            pool->GetOldestHeldObjects(before + 1 - pool->GetSize(), held);
        added = pool->AddNew(document);
        if (!held.IsEmpty()) {
            // The oldest ones, which the add pushed out; the others stay held.
            const int pushed = added ? before + 1 - pool->GetCount() : 0;
            if (pushed < held.Count())
                held.RemoveAt(pushed, held.Count() - pushed);
            if (m_DocumentPoolMutex.GetLockCount() > 1) {
                m_Departing.Append(held);
                held.RemoveAll();
            }
        }
    }
    if (!added)
        Faulter::ThrowAssertException("!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)", kFile, __LINE__);
}

void ServerDocumentService::RemoveDocumentFromPool(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    // Held here, the document moves to the referenced set and leaves it when `found`
    // goes, after the mutex. No document lock: callers hold the pool mutex already
    // (a reader's document end, a key change), and a document's lock never comes
    // after it.
    PersistentDocumentPtr found;
    POOL_ACCESS(pool);
    if (pool->Find(key, found))
        pool->Remove(key);
}

void ServerDocumentService::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    PersistentDocumentPtr found; // let go after the mutex
    POOL_ACCESS(pool);
    pool->Find(key, found);
    pool->RemoveReferencedObject(key);
}

void ServerDocumentService::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    changed.RemoveAll();
    created.RemoveAll();
    {
        DocumentPool::PtrArray held, referenced;
        POOL_ACCESS(pool);
        pool->GetHeldObjects(held);
        pool->GetReferencedObjects(referenced);
        for (int i = 0; i < held.Count(); ++i)
            changed.Add(held[i]);
        for (int i = 0; i < referenced.Count(); ++i)
            changed.Add(referenced[i]);
    }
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

// The documents emptied out of the pool are let go after its mutex: a document's
// last release takes the document's lock, and its destruction its broadcaster's,
// neither of which may be waited for under the pool's mutex. Held here, every one
// moves to the referenced set and leaves through its own last release.
void ServerDocumentService::DiscardCache() const
{
    {
        DocumentPool::PtrArray held; // let go after the mutex
        POOL_ACCESS(pool);
        pool->GetHeldObjects(held);
        pool->Empty();
    }
    DiscardLockData();
}

void ServerDocumentService::DoBeforeLogoff()
{
    DocumentPool::PtrArray held, referenced; // let go after the mutex
    POOL_ACCESS(pool);
    pool->GetHeldObjects(held);
    pool->Empty();
    pool->GetReferencedObjects(referenced);
    for (int i = 0; i < referenced.Count(); ++i)
        pool->RemoveReferencedObject(referenced[i]);
}

void ServerDocumentService::DocumentPool_OnRemove(PersistentDocument*, void*) {}

// ---- finding documents ----------------------------------------------------------------------

// The pool is looked up under its mutex; a document that is not pooled is loaded
// after the mutex is released. The loaded document is not pooled, so nothing that
// another thread could see changes meanwhile, and the loads of different clients do
// not queue behind one mutex.
bool ServerDocumentService::FindDocumentByKeyForUser(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                     bool checkRead, PersistentDocumentPtr& out,
                                                     StringArrayPtr)
{
    out.Reset();
    PersistentDocumentPtr found;
    bool pooled;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_DocumentPoolMutex, kFile, __LINE__);
        pooled = FindDocumentInPool(key, found);
    }
    if (!pooled) {
        // Every field, whatever columns the caller named.
        const KelmarDB::DBDocumentPtr document(CreateDocument());
        if (document->LoadByKey(documentDef, key, StringArrayPtr()))
            found = PersistentDocumentPtr(document);
    }
    if (found.IsNull())
        return false;
    // A refused client gets nothing. The check takes no document's lock: whoever lets
    // go of a pooled document takes the document's lock first and the pool's second,
    // and a caller may hold the pool's while it finds. A document loaded here is
    // stored; a pooled one is new while its row is missing, as its lock record tells.
    // The owner of a row loaded here is what the check would ask the store again; an
    // empty one (a table without the owner column, or none stored) leaves the check to
    // ask the store as it would.
    if (checkRead) {
        KelmarDoc::DocumentLockInfo lockInfo;
        const KelmarUser::UserID owner = pooled ? KelmarUser::UserID() : found->GetOwnerID();
        if (owner.Get().IsEmpty()) {
            CheckCanReadDocument(key, pooled && !FindDocumentLockInfo(documentDef, key, lockInfo));
        } else {
            const KelmarSecurity::StoredOwnerScope stored(key, owner);
            CheckCanReadDocument(key, false);
        }
    }
    out = found;
    return true;
}

bool ServerDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                               PersistentDocumentPtr& out, StringArrayPtr columns,
                                               bool checkRead)
{
    return FindDocumentByKeyForUser(documentDef, key, checkRead, out, columns);
}

bool ServerDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                               PersistentDocumentPtrC& out, StringArrayPtr columns,
                                               bool checkRead) const
{
    return FindConst_(out, [&](PersistentDocumentPtr& found) {
        return const_cast<ServerDocumentService*>(this)->_FindDocumentByKey(documentDef, key, found, columns,
                                                                            checkRead);
    });
}

void ServerDocumentService::CheckCanReadDocument(const DocKey& key, bool isNew) const
{
    const Holdwell::AutoPtrC<KelmarDoc::Session> session = GetSession();
    AccessInfo access;
    if (!KelmarSecurity::CanReadDocument(session->GetServices().Get(), key, isNew, session->GetClientUserID(),
                                         &access))
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
}

void ServerDocumentService::CheckCanDeleteDocument(const DocKey& key, bool isNew) const
{
    const Holdwell::AutoPtrC<KelmarDoc::Session> session = GetSession();
    AccessInfo access;
    if (!KelmarSecurity::CanDeleteDocument(session->GetServices().Get(), key, isNew,
                                           session->GetClientUserID(), &access))
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
}

// ---- lock records ---------------------------------------------------------------------------

bool ServerDocumentService::FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                 DocumentLockInfo& out) const
{
    POOL_LOCK(poolLock);
    LOCKINFO_ACCESS(cache);
    if (cache->Find(key, out)) {
        if (!out.IsExpired())
            return true;
        cache->Remove(key);
    }
    if (!FindDocumentLockInfoInDatabase(documentDef->GetSqlDest(), key, out)) {
        out.Empty();
        return false;
    }
    AddDocumentLockInfo(key, out);
    return true;
}

void ServerDocumentService::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                DocumentLockInfo& out) const
{
    if (!FindDocumentLockInfo(documentDef, key, out))
        ErrLockRowMissing(key, documentDef->GetSqlDest());
}

void ServerDocumentService::AddDocumentLockInfo(const DocKey& key, DocumentLockInfo info) const
{
    if (info.GetDocKey().IsEmpty())
        info.SetDocKey(key);
    POOL_LOCK(poolLock);
    LOCKINFO_ACCESS(cache);
    info.SetAssignDate(KelmarDoc::GetCurrentDateTime());
    cache->Add(info);
}

void ServerDocumentService::InvalidateDocumentLockInfo(const DocKey& key) const
{
    POOL_LOCK(poolLock);
    LOCKINFO_ACCESS(cache);
    cache->Remove(key);
}

void ServerDocumentService::DiscardLockData() const
{
    POOL_LOCK(poolLock);
    LOCKINFO_ACCESS(cache);
    cache->Empty();
}

void ServerDocumentService::SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key,
                                            EnumLockState state)
{
    // The store stamps a pooled copy of the key; held here, that copy is let go
    // after every lock below, never by the store under them.
    PersistentDocumentPtr pooled;
    FindDocumentInPool(key, pooled);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    const Holdwell::CoPtr<KelmarDoc::IDataLogService> log =
        session->GetServices()->FindService<KelmarDoc::IDataLogService>();
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file =
        log.IsNull() ? Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile>() : log->GetDataLogWriteFile();
    // The write file's lock, before the pool's, from the row until the entry is
    // written: lock changes are journalled in the order of their rows.
    const Loomtrace::DbgThreadMutexLock fileLock(file.Get(), kFile, __LINE__);
    {
        POOL_LOCK(poolLock);
        LOCKINFO_ACCESS(cache);
        SetDocumentLockToDatabase(documentDef->GetSqlDest(), key, state);
        cache->Remove(key);
    }
    if (log.IsNull())
        session->GetService<KelmarDoc::IDataLogService>(); // raises the unsupported-service error
    if (file.IsNull())
        return;
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer = file->GetWriter();
    if (!writer.IsNull())
        writer->SetDocumentLock(key, state, session->GetClientUserID().Get());
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
ServerDocumentService::CreateDocumentLockStateProcessor(EnumLockState state, bool detailedLog)
{
    const Holdwell::CoPtr<IUnknown> processor(
        static_cast<KelmarDoc::IKeyRangeProcessor*>(new Holdwell::UnknownImplT<LockStateProcessor>(
            KelmarDB::CreateDocumentLockStateProcessor(GetSession()->GetServices(), state, detailedLog),
            Self())));
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(processor);
}

// ---- saving ---------------------------------------------------------------------------------

void ServerDocumentService::SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    const DocKey key = document->GetKey();
    Ledgerly::WriteLogFmt(u"%s : Key=%s", String(u"ServerDocumentService::SaveDocument"),
                          String(key.GetText()).SQuote());
    const SavingKey saving(*this, key);
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();
    const Loomer::WriteRequest write(connection->GetSync().Get(),
                                     static_cast<int>(Loomer::_GetCurrentThreadId()));
    {
        // A different copy of the key leaves the pooled set; nothing else holding
        // it, it is destroyed when `pooled` goes, before the row is written.
        PersistentDocumentPtr pooled;
        if (FindDocumentInPool(key, pooled) && pooled.Get() != document.Get()) {
            const DocumentLock lock(pooled.Get(), kFile, __LINE__);
            POOL_ACCESS(pool);
            pool->Remove(key);
        }
    }
    const DocumentLock lock(document.Get(), kFile, __LINE__);
    KelmarDB::DBDocumentServiceBase::SaveDocument(document, encoding);
}

void ServerDocumentService::DoBeforeSaveDocument(const PersistentDocumentPtr& document)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeSaveDocument(document);
    const KelmarDB::DBDocumentPtr stored(document);
    if (!stored->IsNew()) {
        // The owner holds every right on its document: a client that may only write
        // it must not make itself the owner.
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
        const DocKey key = stored->GetKey();
        const KelmarUser::UserID owner =
            services->GetService<KelmarSecurity::ISecurityService>()->GetDocumentOwner(key);
        if (!SameUser(owner, stored->GetOwnerID()) &&
            !KelmarSecurity::CanChangeDocumentPermissions(services.Get(), key, false,
                                                          session->GetClientUserID(), nullptr))
            Faulter::ThrowExceptionWithCode(KelmarNet::ERROR_CODE_ACCESS_DENIED,
                                            Private::LoadStringW(Private::IDS_OWNER_CHANGE_NEEDS_PERMISSIONS,
                                                                 "IDS_OWNER_CHANGE_NEEDS_PERMISSIONS")
                                                .c_str(),
                                            String(key.GetText()).SQuote());
    }
    KelmarDoc::StampDocumentBeforeSave(*session, *stored);
}

void ServerDocumentService::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    const DocKey key = document->GetKey();
    const DocumentLock lock(document.Get(), kFile, __LINE__);
    KelmarDB::DBDocumentServiceBase::DoAfterSaveDocument(document);
    if (document->GetMayAddToDocumentPool()) {
        {
            PersistentDocumentPtr found; // let go after the pool lock
            POOL_LOCK(poolLock);
            if (!FindDocumentInPool(key, found))
                AddDocumentToPool(document);
        }
        ReleaseDeparting_();
    } else {
        RemoveDocumentFromPool(key);
    }
    GetSession_()->DoAfterSaveDocument(document);
    KelmarDoc::StoreReferenceLinks(*GetSession(), key, true);
}

// ---- deleting ---------------------------------------------------------------------------------
//
// Under a write request on the thread's connection, in one transaction:
//   the lock as the row holds it now (a record cached as free may predate another
//   user's lock, set through another connection, server or the batch processor)
//   DELETE FROM {detail} ... (the rows of every SQL destination of the type)
//   the snapshot of the master row in the history table
//   DELETE FROM {T} WHERE DOCKEY=?
// After the commit the key's cached lock record goes with the row.

bool ServerDocumentService::DeleteDocumentForUser(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();
    const Loomer::WriteRequest write(connection->GetSync().Get(),
                                     static_cast<int>(Loomer::_GetCurrentThreadId()));
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    if (const Holdwell::AutoPtr<KelmarDoc::SecurityService> security = session->GetSecurityService())
        security->InvalidateCachedSecurityInfo(key);
    const bool exists = DocumentExists(documentDef, key, false);
    CheckCanDeleteDocument(key, !exists);

    Tablora::QuerySets deletes;
    AppendDetailDeletes_(deletes, documentDef, key);
    Tablora::Transaction transaction(connection, true);
    DocumentLockInfo lock;
    if (!ReadLockRow_(documentDef->GetSqlDest(), key, lock, nullptr))
        Faulter::ThrowException(
            u"Das Dokument mit dem Schl\u00fcssel=%s kann nicht gel\u00f6scht werden, weil es in "
            u"der Datenbank nicht existiert",
            key.GetText());
    if (lock.GetLockState() != KelmarDoc::lsFree &&
        !KelmarDoc::OwnsLock(session->GetServices().Get(), lock, session->GetClientUserID()))
        Faulter::ThrowException(
            u"Das Dokument mit dem Schl\u00fcssel=%s kann nicht gel\u00f6scht werden, weil es vom "
            u"Benutzer %s gesperrt ist",
            key.GetText(), lock.GetUserID().Get());
    session->DoBeforeDeleteDocument(documentDef, key);

    connection->ExecuteQuerySets(deletes);
    GetSession_()->GetHistoryService_()->GetHistoryBlobTable(documentDef)->CreateHistoryBlob(key);
    const Holdwell::CoPtr<Tablora::DBCommand> remove =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    remove->SetTemplateCommandText(u"DELETE FROM {" + documentDef->GetSqlDest() + u"} WHERE DOCKEY=?");
    remove->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(key.GetText()));
    remove->Execute();
    transaction.Commit(false);
    InvalidateDocumentLockInfo(key);

    RemoveDocumentFromPool(key);
    RemoveDocumentFromPoolReferencedObjects(key);
    GetSession_()->DoAfterDeleteDocument(documentDef, key);
    return true;
}

void ServerDocumentService::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    DeleteDocumentForUser(documentDef, key);
}

// ---- nothing on the server ------------------------------------------------------------------

void ServerDocumentService::ReloadAllDocuments() {}

void ServerDocumentService::RevertAllDocuments() {}

void ServerDocumentService::DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document>) const {}

// Documents are validated where they are edited.
void ServerDocumentService::ValidateDocument(PersistentDocumentPtr) {}

} // namespace KelmarNetSrv
