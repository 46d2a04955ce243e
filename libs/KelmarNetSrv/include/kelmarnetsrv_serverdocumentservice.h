// The one document service of the server session, shared by every client: the SQL
// store's document service base completed with what many threads use at once.
//
//  * The document pool (capacity 100), keyed by document key: its pooled set keeps
//    the documents added last, oldest first (a key added again moves to the back);
//    a document pushed out while something outside still holds it moves to the
//    referenced set and stays found there until its last outside reference goes. A
//    pooled document that nobody holds stays pooled until it is pushed out.
//  * The lock-record cache (capacity 100, least recently used dropped first): a
//    record read from the master row counts for ten seconds. A lock change made
//    through this service (SetDocumentLock, a save, the lock-state processor) drops
//    what it changed, so it is never answered from the cache.
//
// Each has its own recursive mutex and is reached only through a traced accessor.
// Lock order: the connection's write request (saves), a document's own lock, the
// pool mutex, the lock-record mutex, the data-log write file's mutex. Documents are
// let go only after the lock-record and data-log mutexes are released, so a
// document's release hook (its own lock, then the pool mutex) never runs against
// that order.
//
// Rights: reading and deleting ask KelmarSecurity for the client's user; a save of a
// stored document whose owner differs from the stored one needs the right to change
// its permissions (1105, code 18).
#pragma once

#include <kelmardb_dbdocumentservicebase.h>

#include <kelmardoc_persistentdocument.h>

#include <Holdwell_MultiThreading.h>
#include <ZEPT_Pools.h>
#include <vosk_Caches.h>
#include <vosk_HashTraits.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace KelmarNetSrv {

class ServerSession;

class ServerDocumentService : public KelmarDB::DBDocumentServiceBase
{
public:
    using PersistentDocument = KelmarDoc::PersistentDocument;

    explicit ServerDocumentService(ServerSession* session);
    // The pool goes first (its documents are let go), then the cache.
    ~ServerDocumentService() override;

    Holdwell::AutoPtr<ServerDocumentService> Self();
    Holdwell::AutoPtrC<ServerDocumentService> Self() const;

    // ---- the pool
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override;
    // The pooled set and the referenced set.
    int GetPooledObjectCount() const override;
    // The referenced set first, then the pooled set; the order is not changed.
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override;
    // Under the document's read lock, then the pool mutex. An empty pointer or key
    // does nothing; a pooled key fails "!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)".
    void AddDocumentToPool(PersistentDocumentPtr document) override;
    // Under the found document's write lock: out of the pooled set (a document held
    // elsewhere moves to the referenced set); one only in the referenced set stays.
    void RemoveDocumentFromPool(const DocKey& key) override;
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override;
    // The new documents of both sets into `created`, the dirty stored ones into
    // `changed`.
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override;
    // Empties the pooled set, then the lock-record cache.
    void DiscardCache() const override;
    // Empties both sets; the lock-record cache stays.
    virtual void DoBeforeLogoff();
    // Bound to the pool's remove event; does nothing.
    static void DocumentPool_OnRemove(PersistentDocument* document, void* context);

    // ---- finding documents
    // The pooled document, else the stored one loaded with every field whatever
    // `columns` names, and not pooled; false, `out` empty, when neither. With
    // `checkRead` the client's read right is checked for a found document.
    bool FindDocumentByKeyForUser(const DocumentDefPtrC& documentDef, const DocKey& key, bool checkRead,
                                  PersistentDocumentPtr& out, StringArrayPtr columns);
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                            StringArrayPtr columns, bool checkRead) override;
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                            PersistentDocumentPtrC& out, StringArrayPtr columns,
                            bool checkRead) const override;
    // KelmarSecurity's answer for the client's user; a refusal raises its reason.
    void CheckCanReadDocument(const DocKey& key, bool isNew) const override;
    void CheckCanDeleteDocument(const DocKey& key, bool isNew) const override;

    // ---- lock records
    // A cached record younger than ten seconds, else the master row's (then cached);
    // false, the record emptied, without a row.
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const override;
    // Raises "Could not retrieve document lock state:..." without a row.
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override;
    // Stamped with the current time; a key cached already keeps its record.
    void AddDocumentLockInfo(const DocKey& key, DocumentLockInfo info) const;
    void InvalidateDocumentLockInfo(const DocKey& key) const override;
    void DiscardLockData() const override;
    // Writes the lock to the master row, drops the key's record and journals a
    // "SetDocumentLock" entry with the client's user in the data log.
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state) override;
    // The SQL store's processor over the session's environment; after each key range
    // it processed (or failed in) the lock-record cache is emptied.
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
    CreateDocumentLockStateProcessor(EnumLockState state, bool detailedLog) override;

    // ---- saving
    // One save of a key at a time across threads (another thread's save of the key
    // waits; the same thread may save it again inside), then under a write request on
    // the thread's connection: a different pooled copy of the key leaves the pooled
    // set, then the base's save under the document's lock.
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override;
    // The session's hook, the owner check of a stored document, then the stamps.
    void DoBeforeSaveDocument(const PersistentDocumentPtr& document) override;
    // The key bookkeeping, the pool (the document enters when it may, else its key
    // leaves), the session's hook, then the document's reference links.
    void DoAfterSaveDocument(PersistentDocumentPtr document) override;

    // ---- nothing on the server
    void ReloadAllDocuments() override;
    void RevertAllDocuments() override;
    void DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const override;
    void ValidateDocument(PersistentDocumentPtr document) override;

    // ---- deleting
    // For the client the thread serves, under a write request on the thread's
    // connection: the client's delete right, then in one transaction the row's lock
    // as it stands now (no row: "Das Dokument mit dem Schlüssel=<key> kann nicht
    // gelöscht werden, weil es in der Datenbank nicht existiert"; a lock the client
    // does not own: "..., weil es vom Benutzer <holder> gesperrt ist"; no code), the
    // session's before-delete hook, the detail rows, a snapshot in the history and the
    // row. After the commit the key's lock record is dropped, the key leaves both sets
    // of the pool and the session's after-delete hook runs. True; every failure raises,
    // and one before the commit changes nothing stored.
    bool DeleteDocumentForUser(const DocumentDefPtrC& documentDef, const DocKey& key);
    // DeleteDocumentForUser.
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override;

private:
    struct LockInfoTraits
    {
        static int HashValue(const DocumentLockInfo& info) { return info.GetDocKey().GetHashValue(); }
        static int HashValue(const DocKey& key) { return key.GetHashValue(); }
        static bool Equal(const DocumentLockInfo& a, const DocumentLockInfo& b)
        {
            return a.GetDocKey() == b.GetDocKey();
        }
        static bool Equal(const DocumentLockInfo& a, const DocKey& key) { return a.GetDocKey() == key; }
    };
    using LockInfoCache = vosk::CacheT<DocumentLockInfo, LockInfoTraits>;
    using DocumentPool =
        ZEPT::Pool<PersistentDocument,
                   vosk::HashTableTraits_ByAttr<PersistentDocumentPtr, KelmarDoc::Attribute_DocKey>>;

    friend class SavingKey;

    // The keys being saved, with the saving thread and its depth. Two saves of one
    // key on two connections would otherwise both copy the same row into the history
    // and the later one's update would hide the earlier save.
    std::mutex m_SavingKeysMutex;
    std::condition_variable m_SavingKeysChanged;
    std::unordered_map<std::u16string, std::pair<std::thread::id, int>> m_SavingKeys;

    // Declared in the order of making; the pool goes before the cache.
    mutable LockInfoCache m_LockInfoCache;
    mutable Holdwell::ThreadMutex m_LockInfoMutex{true};
    mutable DocumentPool m_DocumentPool;
    mutable Holdwell::ThreadMutex m_DocumentPoolMutex{true};
    // Documents pushed out of the pool while the pool mutex was held around the
    // call that pushed them (a reader's document end, a key change): held here, under
    // the pool mutex, until a later pool call lets go of them outside it.
    mutable DocumentPool::PtrArray m_Departing;

    // Lets go of the departing documents when the calling thread holds no pool mutex.
    void ReleaseDeparting_() const;
};

} // namespace KelmarNetSrv
