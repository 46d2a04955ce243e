// What a back end's document service keeps in the client process, the same for every
// store:
//
//  * the document pool: one object per document key while anybody uses it. Its held
//    list keeps the documents added last, oldest first; one pushed out while
//    something outside still holds it moves to the referenced set and stays found
//    there until its last outside reference goes. A find does not refresh a place.
//  * the cache of lock records, least recently used dropped first;
//  * the stamps of a save and the reference links after a save or a deletion.
//
// The pool and the cache take the pool mutex, which is a real lock only when the
// pool was made thread-safe (GetMutex answers null otherwise).
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_persistentdocument.h>

#include <Holdwell_MultiThreading.h>
#include <KelmarDef_Keys.h>
#include <ZEPT_Pools.h>
#include <vosk_Caches.h>
#include <vosk_HashTraits.h>

namespace KelmarDoc {

class Session;

class DocumentPool
{
public:
    using DocKey = KelmarDef::DocKey;
    using DocumentArray = vosk::ArrayT<PersistentDocumentPtr>;

    DocumentPool(int size, int lockCapacity, bool threadSafe);
    // The pool goes first (its documents may still ask their service on their way
    // out), then the cache.
    ~DocumentPool();
    DocumentPool(const DocumentPool&) = delete;
    DocumentPool& operator=(const DocumentPool&) = delete;

    Holdwell::ThreadMutex* GetMutex();

    int GetSize() const;
    // A negative size raises "newValue >= 0" (in `file`); a smaller one drops the
    // oldest held entries at once.
    void SetSize(int size, const char* file);
    int NumHeld() const;
    // Held and referenced.
    int GetPooledObjectCount() const;
    bool Find(const DocKey& key, PersistentDocumentPtr& out) const;
    // An empty document or key is not pooled; a pooled key raises
    // "!FindDocumentInPool(pDoc->GetKey(), pDocument)" (in `file`).
    void Add(const PersistentDocumentPtr& document, const char* file);
    // An empty key does nothing.
    void Remove(const DocKey& key);
    void RemoveReferenced(const DocKey& key);
    void EmptyHeld();
    // The held documents, oldest first.
    void GetHeld(DocumentArray& out) const;
    // Empties the held list, then reloads every document still in use, or only the
    // dirty ones.
    void Reload(bool onlyDirty);
    // The dirty stored documents into `changed`, the never stored ones into
    // `created`: the held ones, then the referenced ones, walked backwards.
    void GetChanged(DocumentArray& changed, DocumentArray& created, const char* file) const;

    // A fresh cached record of the key; an expired one leaves the cache.
    bool FindLock(const DocKey& key, DocumentLockInfo& out) const;
    // Stamped with the current time; a key cached already keeps its record.
    void AddLock(DocumentLockInfo info) const;
    void InvalidateLock(const DocKey& key) const;
    void DiscardLocks() const;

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
    using LockCache = vosk::CacheT<DocumentLockInfo, LockInfoTraits>;
    using Pool =
        ZEPT::Pool<PersistentDocument, vosk::HashTableTraits_ByAttr<PersistentDocumentPtr, Attribute_DocKey>>;

    static void OnRemove(PersistentDocument* document, void* context);

    bool m_bThreadSafe;
    mutable Holdwell::ThreadMutex m_Mutex;
    mutable LockCache m_LockCache;
    mutable Pool m_Pool;
};

// The stamps before a save: a new document's creation date, creator (the client user
// unless the user service knows the one set) and owner (the user the creator
// represents); for a dirty one, or one without them, the change date and the client
// user as changer. An environment without a user service raises its error for a new
// document.
void StampDocumentBeforeSave(Session& session, PersistentDocument& document);
// The lock change in the session's data log, with the client user: while the write
// file's lock is held, its writer records it; nothing without a file or a writer.
void JournalDocumentLock(Session& session, const KelmarDef::DocKey& key, EnumLockState state);
// "StoreReferenceLinks" of the key through the environment's reference service, if
// it has one; with `discardCache` its reference cache also forgets the key.
void StoreReferenceLinks(Session& session, const KelmarDef::DocKey& key, bool discardCache);

} // namespace KelmarDoc
