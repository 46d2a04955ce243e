// The document service of the two-tier SQL session: DBDocumentServiceBase with what
// keeps state in the client process.
//
//  * The document pool (size 100): one object per document key while anybody uses
//    it. Its recent list holds the documents added last, oldest first; a document
//    pushed out of it while something outside still holds it moves to the
//    referenced set and stays found there until the last outside reference goes.
//    Finding a pooled document does not refresh its place.
//  * The lock-record cache (capacity 100, least recently used dropped first): a
//    record read from the master row counts for ten seconds, so repeated rights and
//    lock checks of one document within that time cost no query.
//
// Neither has a lock of its own (GetDocumentPoolMutex answers null): a two-tier
// session is used by one thread at a time.
#pragma once

#include <kelmardb_dbdocumentservicebase.h>

#include <kelmardoc_documentpool.h>

namespace KelmarDB {

class DBDocumentService : public DBDocumentServiceBase
{
public:
    explicit DBDocumentService(DBSessionBase* session);
    ~DBDocumentService() override;

    // ---- the pool
    int GetPoolSize() const;
    // A negative size raises "newValue >= 0"; the recent list is shrunk at once.
    void SetPoolSize(int size);
    // The recent list only.
    int NumDocumentsInPool() const;
    // The recent list and the referenced set.
    int GetPooledObjectCount() const override;
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override;
    // An empty document or key is not pooled; a key pooled already raises
    // "!FindDocumentInPool(pDoc->GetKey(), pDocument)".
    void AddDocumentToPool(PersistentDocumentPtr document) override;
    void RemoveDocumentFromPool(const DocKey& key) override;
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override;
    // Empties the recent list and the lock cache.
    void DiscardCache() const override;
    // Both empty the recent list first; then every document still in use is
    // reloaded, or only the dirty ones (their changes are thrown away).
    void ReloadAllDocuments() override;
    void RevertAllDocuments() override;
    // The dirty stored documents, and the new ones.
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override;

    // ---- finding documents
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                            StringArrayPtr messages, bool checkRead) override;
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                            PersistentDocumentPtrC& out, StringArrayPtr messages,
                            bool checkRead) const override;
    // An empty definition raises "!pDocDef.IsEmpty()". An empty key, or one whose
    // type part is not the definition's, answers false without any look-up and
    // leaves `out`. A pooled document runs its "OnOpen" script on every find; a
    // stored one is loaded, runs it and enters the pool.
    bool FindDocumentByKeyImpl(const DocumentDefPtrC& documentDef, const DocKey& key,
                               PersistentDocumentPtr& out, StringArrayPtr messages, bool checkRead);

    // ---- lock records
    // From the cache while the record is fresh, else from the master row (then
    // cached); false, the record emptied, without a row.
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const override;
    // Raises "Could not retrieve document lock state:\r\nDocument with Key='...' is
    // not found in database table '...'" without a row.
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override;
    // Stamps the record with the current time and caches it; a key cached already
    // keeps its record.
    void AddDocumentLockInfo(const DocKey& key, DocumentLockInfo info) const;
    void InvalidateDocumentLockInfo(const DocKey& key) const override;
    void DiscardLockData() const override;
    // Writes the lock to the master row, drops the cached record and journals a
    // "SetDocumentLock" entry in the session's data log.
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state) override;
    // The batch lock-state processor over the session's environment; with the flag
    // it reports the documents it changes as well.
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState state,
                                                                                    bool force) override;

    // ---- hooks
    // Stamps a new document's creation date, creator (the client user unless it
    // names an existing user) and owner (the user the creator represents); a dirty
    // document, or one without them, takes the current change date and the client
    // user as changer.
    void DoBeforeSaveDocument(const PersistentDocumentPtr& document) override;
    // The key bookkeeping, the session's after-save hook, then the reference links
    // of the document through the environment's reference service, if any.
    void DoAfterSaveDocument(PersistentDocumentPtr document) override;
    void DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const override;
    void ValidateDocument(PersistentDocumentPtr document) override;

    // ---- deletion
    // Under a write request on the connection's reader/writer lock, after the
    // session's before-delete hook: a pooled document never stored only leaves the
    // pool. A stored one needs its master row (else 1008 "Could not delete document
    // with Key=..., because it does not exist in database"), a lock in that row that
    // the client user owns (else 1009 "... because it is locked by user ...") and the
    // access-control right to delete (else its reason). Then in one transaction the
    // detail rows go, a snapshot of the master row is taken and the row goes; the
    // key's cached lock record is dropped, the document leaves the pool with its
    // script bindings, and DoAfterDeleteDocument runs. A failure before the commit
    // changes nothing.
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override;
    // The session's after-delete hook, then "StoreReferenceLinks" of the key through
    // the environment's reference service, if any.
    virtual void DoAfterDeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key);

private:
    KelmarDoc::DocumentPool m_Pool;
};

} // namespace KelmarDB
