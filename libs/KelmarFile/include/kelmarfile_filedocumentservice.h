// The document service of a file session: FileDocumentServiceBase with the state a
// session keeps between the files and the document layer.
//
//  * The document pool (size 100): one object per document key while anybody uses
//    it. Its held list keeps the documents added last; one pushed out while
//    something outside still holds it moves to the referenced set and stays found
//    there until its last outside reference goes. A find does not refresh a place.
//  * The lock-record cache (capacity 100): a file store keeps no lock records, so
//    only AddDocumentLockInfo fills it, and every save and lock change empties the
//    key's entry. A lock change is journalled as "SetDocumentLock" in the data log.
//
// The pool and the cache are guarded by the pool mutex (GetDocumentPoolMutex) when
// the session is thread-safe, and by none otherwise.
#pragma once

#include <kelmarfile_filedocumentservicebase.h>

#include <kelmardoc_documentpool.h>

namespace KelmarFile {

class FileDocumentService : public FileDocumentServiceBase
{
public:
    explicit FileDocumentService(FileSessionBase* session);
    ~FileDocumentService() override;

    // ---- finding
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                            StringArrayPtr messages, bool checkRead) override;
    bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                            PersistentDocumentPtrC& out, StringArrayPtr messages,
                            bool checkRead) const override;
    // "!pDocDef.IsEmpty()". An empty key, or one whose type is not exactly the
    // definition's id, answers false before any look-up. A pooled document is handed
    // out as it is; a stored one is read from its file and pooled. "OnOpen" runs on
    // every document handed out.
    bool FindDocumentByKeyImpl(const DocumentDefPtrC& documentDef, const DocKey& key,
                               PersistentDocumentPtr& out, StringArrayPtr messages, bool checkRead);

    // ---- the pool
    int GetPoolSize() const;
    // "newValue >= 0"; a smaller size drops the oldest held entries at once.
    void SetPoolSize(int size);
    int NumDocumentsInPool() const;
    int GetPooledObjectCount() const override;
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override;
    // An empty document or key is not pooled; a pooled key raises
    // "!FindDocumentInPool(pDoc->GetKey(), pDocument)".
    void AddDocumentToPool(PersistentDocumentPtr document) override;
    void RemoveDocumentFromPool(const DocKey& key) override;
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override;
    void DiscardCache() const override;
    // Both empty the held list; then every document still in use is reread from its
    // file, or only the dirty ones (a new document is left alone).
    void ReloadAllDocuments() override;
    void RevertAllDocuments() override;
    // The dirty stored documents into `changed`, the never stored ones into `created`.
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override;

    // ---- deletion
    // After the session's before-delete hook: a pooled new document only leaves the
    // pool; otherwise its file goes (a missing one is no error). No snapshot is taken.
    // Then the pool entries, the session's after-delete hook and "StoreReferenceLinks".
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override;
    virtual void DoAfterDeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key);

    // ---- hooks
    // A new document: creation date, creator (the client user unless the user
    // service knows the one set), owner (the user the creator represents); a dirty
    // one, or one without them, the change date and the client user as changer.
    void DoBeforeSaveDocument(const PersistentDocumentPtr& document) override;
    // The base's part, the session's hook, then the reference service.
    void DoAfterSaveDocument(PersistentDocumentPtr document) override;
    void DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const override;
    void ValidateDocument(PersistentDocumentPtr document) override;

    // ---- lock records
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const override;
    // "Could not retrieve document lock state:\r\nDocument with Key='...' is not found
    // in database table '...'" without a cached record.
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override;
    void AddDocumentLockInfo(const DocKey& key, DocumentLockInfo info) const;
    void InvalidateDocumentLockInfo(const DocKey& key) const override;
    void DiscardLockData() const override;
    // Nothing is stored; the key's cached record goes and a "SetDocumentLock" entry
    // is written to the data log (an environment without a data-log service raises).
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state) override;
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState state,
                                                                                    bool force) override;

private:
    // Guarded by its mutex when the session is thread-safe.
    KelmarDoc::DocumentPool m_Pool;
};

} // namespace KelmarFile
