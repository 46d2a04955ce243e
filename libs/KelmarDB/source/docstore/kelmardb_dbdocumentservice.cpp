/*
 * Serves a session's documents by key, from a pool in memory first and from their table rows
 * otherwise, and keeps a cache of lock records beside that pool. A look-up that misses the pool
 * loads the document and pools it; a lock look-up that misses the cache reads the row and caches
 * the record. Cached lock records may be older than the rows, so setting a lock or deleting a
 * document decides by the row itself and drops the cached record after the write. The base class's
 * save calls the hooks here, one before its transaction and one after its commit. Deletion runs
 * its own transaction and clears the pool only once that has gone through.
 */
#include "session/kelmardb_resources.h"

#include <kelmardb_batchprocessors.h>
#include <kelmardb_cascadedstatements.h>
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservice.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <Loomer_ReadWriteSync.h>
#include <Loomer_Threads.h>
#include <Tablora_Command.h>
#include <Tablora_Transaction.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbdocumentservice";
constexpr int kPoolSize = 100;
constexpr int kLockCacheCapacity = 100;

using String = Textura::StringT<char16_t>;

} // namespace

// A null session is accepted here and counts as not thread safe; the first later call that needs
// the session, such as GetSession or GetConnection, then throws an assertion.
DBDocumentService::DBDocumentService(DBSessionBase* session)
    : Loomer::MTRefObject(session && session->IsThreadSafe()), DBDocumentServiceBase(session),
      m_Pool(kPoolSize, kLockCacheCapacity, false)
{}

DBDocumentService::~DBDocumentService() = default;

// ---- the pool ----------------------------------------------------------------------------

int DBDocumentService::GetPoolSize() const
{
    return m_Pool.GetSize();
}

void DBDocumentService::SetPoolSize(int size)
{
    m_Pool.SetSize(size, kFile);
}

int DBDocumentService::NumDocumentsInPool() const
{
    return m_Pool.NumHeld();
}

int DBDocumentService::GetPooledObjectCount() const
{
    return m_Pool.GetPooledObjectCount();
}

Holdwell::ThreadMutex* DBDocumentService::GetDocumentPoolMutex()
{
    return m_Pool.GetMutex();
}

bool DBDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    return m_Pool.Find(key, out);
}

bool DBDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    // The pool yields a writable pointer; FindConst_ takes it through the lambda and hands it on
    // as the read-only one.
    return FindConst_(out, [&](PersistentDocumentPtr& found) { return m_Pool.Find(key, found); });
}

void DBDocumentService::AddDocumentToPool(PersistentDocumentPtr document)
{
    m_Pool.Add(document, kFile);
}

void DBDocumentService::RemoveDocumentFromPool(const DocKey& key)
{
    m_Pool.Remove(key);
}

void DBDocumentService::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    m_Pool.RemoveReferenced(key);
}

void DBDocumentService::DiscardCache() const
{
    // Discarding is const for its callers while emptying the pool is not, hence the cast. The lock
    // records go as well, so the next lock look-up reads the row.
    const_cast<KelmarDoc::DocumentPool&>(m_Pool).EmptyHeld();
    DiscardLockData();
}

void DBDocumentService::ReloadAllDocuments()
{
    m_Pool.Reload(false);
}

void DBDocumentService::RevertAllDocuments()
{
    m_Pool.Reload(true);
}

void DBDocumentService::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    m_Pool.GetChanged(changed, created, kFile);
}

// ---- finding documents ----------------------------------------------------------------------

bool DBDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                           PersistentDocumentPtr& out, StringArrayPtr messages,
                                           bool checkRead)
{
    return FindDocumentByKeyImpl(documentDef, key, out, messages, checkRead);
}

// Const only in what it returns: the cast leads to the full look-up, which may load the document,
// run its OnOpen script and add it to the pool.
bool DBDocumentService::_FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                           PersistentDocumentPtrC& out, StringArrayPtr messages,
                                           bool checkRead) const
{
    return FindConst_(out, [&](PersistentDocumentPtr& found) {
        return const_cast<DBDocumentService*>(this)->_FindDocumentByKey(documentDef, key, found, messages,
                                                                        checkRead);
    });
}

// Tries the pool, then the database. Callers must go by the return value: for an empty key or a
// key of another type the method returns false before it touches `out`, while a failed load resets
// it.
bool DBDocumentService::FindDocumentByKeyImpl(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              PersistentDocumentPtr& out, StringArrayPtr messages,
                                              bool checkRead)
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    // The type part names the document type exactly; another type is refused before
    // any look-up.
    if (key.IsEmpty() || key.GetType() != documentDef->GetID())
        return false;
    PersistentDocumentPtr found;
    // A pooled document is handed out as it stands, with changes not yet saved, and may even be
    // new, with no row behind it; hence IsNew goes into the read check.
    if (FindDocumentInPool(key, found)) {
        out = found;
        if (checkRead)
            CheckCanReadDocument(key, out->IsNew());
        // OnOpen runs for each successful look-up, not only for the one that loads the document.
        ExecuteDocumentEventScript(out, u"OnOpen");
        return true;
    }
    const DBDocumentPtr document(CreateDocument());
    if (!document->LoadByKey(documentDef, key, messages)) {
        out.Reset();
        return false;
    }
    out = PersistentDocumentPtr(document);
    if (checkRead)
        CheckCanReadDocument(key, out->IsNew());
    ExecuteDocumentEventScript(out, u"OnOpen");
    // Pooled last, so that a read check or script that throws leaves the pool without the
    // document.
    AddDocumentToPool(out);
    return true;
}

// ---- lock records ---------------------------------------------------------------------------

bool DBDocumentService::FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                             DocumentLockInfo& out) const
{
    // A hit is answered without asking the database and may therefore miss a lock set by another
    // session. Code that must be certain, as deletion and saving are, calls ReadLockRow_ instead.
    if (m_Pool.FindLock(key, out))
        return true;
    // A missing row is not cached: `out` is emptied, and the next question for the same key goes
    // to the database again.
    if (!FindDocumentLockInfoInDatabase(documentDef->GetSqlDest(), key, out)) {
        out.Empty();
        return false;
    }
    AddDocumentLockInfo(key, out);
    return true;
}

// For documents that must have a row: a missing one throws here, where FindDocumentLockInfo
// returns false.
void DBDocumentService::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                            DocumentLockInfo& out) const
{
    if (!FindDocumentLockInfo(documentDef, key, out))
        ErrLockRowMissing(key, documentDef->GetSqlDest());
}

// The key parameter is unused because the record carries its own key, which was filled in from the
// row's DOCKEY.
void DBDocumentService::AddDocumentLockInfo(const DocKey&, DocumentLockInfo info) const
{
    m_Pool.AddLock(info);
}

void DBDocumentService::InvalidateDocumentLockInfo(const DocKey& key) const
{
    m_Pool.InvalidateLock(key);
}

void DBDocumentService::DiscardLockData() const
{
    m_Pool.DiscardLocks();
}

void DBDocumentService::SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key,
                                        EnumLockState state)
{
    // Throws if the row is missing or another user holds its lock, so the cache and the journal
    // are reached only after the row has been updated.
    SetDocumentLockToDatabase(documentDef->GetSqlDest(), key, state);
    // Dropped after the write: if it were dropped before, a look-up in between could read the old
    // row and cache it again.
    InvalidateDocumentLockInfo(key);
    KelmarDoc::JournalDocumentLock(*GetSession(), key, state);
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
DBDocumentService::CreateDocumentLockStateProcessor(EnumLockState state, bool logChangedDocuments)
{
    // The namespace is written out because this member hides the free function of the same name.
    return KelmarDB::CreateDocumentLockStateProcessor(GetSession()->GetServices(), state,
                                                      logChangedDocuments);
}

// ---- hooks ------------------------------------------------------------------------------------

void DBDocumentService::DoBeforeSaveDocument(const PersistentDocumentPtr& document)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    // Both steps run before the save composes its statement from the document, so what they change
    // in its dates, users or content is written with the row.
    session->DoBeforeSaveDocument(document);
    KelmarDoc::StampDocumentBeforeSave(*session, *document);
}

void DBDocumentService::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    // The row is already committed when this runs. An exception from here reaches the caller of
    // the save, but the document stays stored and is not marked new again.
    DBDocumentServiceBase::DoAfterSaveDocument(document);
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoAfterSaveDocument(document);
    KelmarDoc::StoreReferenceLinks(*session, document->GetKey(), true);
}

void DBDocumentService::DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document>) const {}

void DBDocumentService::ValidateDocument(PersistentDocumentPtr document)
{
    KelmarDoc::DocumentService::ValidateDocument(document);
}

// ---- deletion ---------------------------------------------------------------------------------
//
// In one transaction, in this order (the detail deletes reach their rows through
// the master row, and the snapshot copies it):
//   SELECT the row's lock (weighed)
//   DELETE FROM {detail} WHERE "DocKeyColumn" IN (SELECT DOCKEY FROM {T} WHERE DOCKEY=?)
//   INSERT INTO {T_HIST} ... SELECT ... FROM {T} WHERE DOCKEY=?
//   DELETE FROM {T} WHERE DOCKEY=?

void DBDocumentService::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    // Each refusal below throws before the first row is changed, and the pool is cleared only at
    // the end, so a refused deletion leaves the document pooled.
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();
    // Held until the method returns, so the clean-up of the pool and the hook after the deletion
    // run under it too.
    const Loomer::WriteRequest write(connection->GetSync().Get(),
                                     static_cast<int>(Loomer::_GetCurrentThreadId()));
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    session->DoBeforeDeleteDocument(documentDef, key);

    PersistentDocumentPtr pooled;
    const bool isPooled = FindDocumentInPool(key, pooled);
    // A pooled document that is still new has no row, so the checks and all database work are
    // skipped and only the pool and the hooks remain. A document that is not pooled is taken to be
    // stored.
    if (!isPooled || !pooled->IsNew()) {
        // Dropped first, so that the rights check below does not rest on an entry cached earlier.
        if (const Holdwell::AutoPtr<KelmarDoc::SecurityService> security = session->GetSecurityService())
            security->InvalidateCachedSecurityInfo(key);
        // The exact key is looked up, suffix included. The rights checks take the negated result
        // as their "is new" argument; if they let a missing document pass, the lock read below
        // throws.
        const bool exists = DocumentExists(documentDef, key, false);
        CheckCanDeleteDocument(key, !exists);
        const UserID client = session->GetClientUserID();
        AccessInfo access;
        if (!KelmarSecurity::CanDeleteDocument(session->GetServices().Get(), key, !exists, client, &access))
            Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
        const String table = documentDef->GetSqlDest();

        // Begun at once, unlike in a save, which passes false and starts it later. The lock read
        // and the deletes share it, and an exception on the way leaves without reaching the
        // commit.
        Tablora::Transaction transaction(connection, true);
        // The lock as the row holds it now: a cached free record may predate another
        // user's lock.
        DocumentLockInfo lock;
        // Whether the row holds a stored document, read with its lock for the snapshot.
        std::optional<bool> stored;
        // Passing `stored` makes the read ask for BLOBLEN too: a length of 0 gives false, 512
        // gives true, and a table without that column leaves it unset.
        if (!ReadLockRow_(table, key, lock, &stored))
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_DELETE_DOC_DOESNT_EXIST,
                                                         "IDS_COULD_NOT_DELETE_DOC_DOESNT_EXIST")
                                        .c_str(),
                                    key.GetText());
        // A lock the client owns does not hinder the deletion. The user ID in the message is there
        // because the lock read fills it in whenever the lock is not free.
        if (lock.GetLockState() != KelmarDoc::lsFree &&
            !KelmarDoc::OwnsLock(session->GetServices().Get(), lock, client))
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_DELETE_DOC_IS_LOCKED,
                                                         "IDS_COULD_NOT_DELETE_DOC_IS_LOCKED")
                                        .c_str(),
                                    key.GetText(), lock.GetUserID().Get());

        QuerySet deletes;
        AppendDetailDeletes_(deletes, documentDef, key);
        connection->ExecuteQuerySets(deletes);
        GetSession_()
            ->GetHistoryService_()
            ->GetHistoryBlobTable(documentDef)
            ->CreateHistoryBlobOfReadRow_(key, stored, connection);
        const Holdwell::CoPtr<Tablora::DBCommand> remove =
            Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        // The table name comes from the document definition; the key is bound as a parameter and
        // never becomes part of the statement's text.
        remove->SetTemplateCommandText(u"DELETE FROM {" + table + u"} WHERE DOCKEY=?");
        remove->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(key.GetText()));
        remove->Execute();
        transaction.Commit(false);
        InvalidateDocumentLockInfo(key);
    }

    // `pooled` still holds a reference, so the document outlives its removal from the pool below.
    if (isPooled)
        pooled->UnRegisterScriptAssoc();
    RemoveDocumentFromPool(key);
    RemoveDocumentFromPoolReferencedObjects(key);
    DoAfterDeleteDocument(documentDef, key);
}

void DBDocumentService::DoAfterDeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    // The row is gone by now, so an exception here does not bring it back. The links are stored
    // with false, where the hook after a save passes true.
    GetSession_()->DoAfterDeleteDocument(documentDef, key);
    KelmarDoc::StoreReferenceLinks(*GetSession(), key, false);
}

} // namespace KelmarDB
