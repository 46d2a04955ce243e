// The document service of a session: it creates, finds, selects, saves, deletes and
// locks the session's documents and keeps the session's document pool, the one place
// where a stored document lives while anybody uses it. Each back end derives its own;
// the virtual operations below are the contract, in the order every back end keeps.
//
// The pool keeps a key at most once: while a document of a key is pooled, every
// look-up of that key in the session answers that same object. Clones, filtered
// clones and template documents never enter it.
#pragma once

#include <kelmardoc_enums.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_Inserters.h>

#include <platform/com.h>

#include <chrono>

namespace Askwell {
struct IFilter;
}
namespace KelmarSecurity {
class AccessInfo;
}
namespace vosk {
struct IProgress;
}

namespace KelmarDoc {

class DocumentInserter;
class DocumentProxyFactory;
class DocumentProxyInserter;
class DocumentQuery;
class DocumentRangeQuery;
class DocumentUpdaterBase;
class IDocReader;
class KeyRange;
class KeyRangeSet;
class Session;
class XMLDocReader;
struct IDocumentProxy;

// Receives each document a document reader finished: the reader and the document.
using DocReaderEvent = vosk::ClosureT<void(const IDocReader*, const DocumentPtr&)>;

// The lock record of a stored document, a plain value. The assign date is when the
// record was taken from the store into a cache; the creation date when the lock was
// set.
class DocumentLockInfo
{
public:
    DocumentLockInfo() = default;
    DocumentLockInfo(const KelmarUser::UserID& userID, EnumLockState lockState)
        : m_LockState(lockState), m_UserID(userID)
    {}

    // Back to the default state: no key, lsFree, no user, no dates.
    void Empty();

    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    EnumLockState GetLockState() const { return m_LockState; }
    const KelmarUser::UserID& GetUserID() const { return m_UserID; }
    const Chronel::DateTime& GetAssignDate() const { return m_AssignDate; }
    const Chronel::DateTime& GetCreationDate() const { return m_CreationDate; }
    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    void SetLockState(EnumLockState state) { m_LockState = state; }
    void SetUserID(const KelmarUser::UserID& userID) { m_UserID = userID; }
    // Also fixes the moment on the steady clock from which IsExpired counts: the
    // date's distance from the current date and time back from now.
    void SetAssignDate(const Chronel::DateTime& date);
    void SetCreationDate(const Chronel::DateTime& date) { m_CreationDate = date; }

    // More than 10 seconds since the assign date; never without an assign date. The
    // time is counted on the steady clock, so that setting the wall clock back does
    // not keep a cached record alive.
    bool IsExpired() const;

private:
    KelmarDef::DocKey m_DocKey;
    EnumLockState m_LockState = lsFree;
    KelmarUser::UserID m_UserID;
    Chronel::DateTime m_AssignDate;
    Chronel::DateTime m_CreationDate;
    std::chrono::steady_clock::time_point m_AssignMoment;
};

// What a lock check asks to do with a document.
enum LockCheckEnum
{
    lcRead = 0,
    lcSave = 1,
    lcDelete = 2,
    lcChangeLock = 3,
};

// A batch processor over key ranges (the lock-state and status processors of the
// document services).
struct IKeyRangeProcessor : public IUnknown
{
    using LogHandler = vosk::ClosureT<void(const IKeyRangeProcessor*, const Textura::StringT<char16_t>&)>;
    // Before each range: the processor, the range and the keys the hook adds.
    using BeforeRangeHandler = vosk::ClosureT<void(IKeyRangeProcessor*, const KeyRange&,
                                                   vosk::InserterT<const KelmarDef::DocKey&>&)>;

    virtual int GetProcessedCount() const = 0;
    virtual int GetProblematicCount() const = 0;
    // Processes the documents of the range that pass the filter.
    virtual void ProcessKeyRange(const KeyRange& range, const Holdwell::CoPtrC<Askwell::IFilter>& filter) = 0;
    virtual LogHandler GetWriteToLog() const = 0;
    virtual void SetWriteToLog(const LogHandler& handler) = 0;
    virtual BeforeRangeHandler GetBeforeKeyRangeProcessing() const = 0;
    virtual void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) = 0;

protected:
    ~IKeyRangeProcessor() = default;
};

class DocumentService : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using BlockKey = KelmarDef::BlockKey;
    using UserID = KelmarUser::UserID;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
    using StringArrayPtr = Holdwell::RefDataPtr<vosk::ArrayT<String>>;
    using DocumentArray = vosk::ArrayT<PersistentDocumentPtr>;
    // Receives a selection's errors when assigned: the service and the message.
    using OnError = vosk::ClosureT<void(DocumentService*, const String&)>;

    // Takes the pool's mutex for the scope (traced with file and line); nothing for a
    // service without one.
    class LockDocumentPool
    {
    public:
        LockDocumentPool(DocumentService* service, const char* file, int line);
        LockDocumentPool(const LockDocumentPool&) = delete;
        LockDocumentPool& operator=(const LockDocumentPool&) = delete;

    private:
        Loomtrace::DbgThreadMutexLock m_Lock;
    };

    DocumentService() = default;
    DocumentService(const DocumentService&) = delete;
    DocumentService& operator=(const DocumentService&) = delete;

    // ---- rights and checks (answers, not errors; the reason goes to `info`)
    virtual bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                                       KelmarSecurity::AccessInfo* info) const = 0;
    virtual bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                                   KelmarSecurity::AccessInfo* info) const = 0;
    virtual bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                                 KelmarSecurity::AccessInfo* info) const = 0;
    virtual bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                                 KelmarSecurity::AccessInfo* info) const = 0;
    // Raise the refusal as an error where the back end checks it here.
    virtual void CheckCanDeleteDocument(const DocKey& key, bool isNew) const = 0;
    virtual void CheckCanReadDocument(const DocKey& key, bool isNew) const = 0;
    virtual void DoAfterCloseDocument(Holdwell::AutoPtrC<Document> document) const = 0;

    // ---- documents
    // New, empty documents of the back end's class, bound to the session.
    virtual PersistentDocumentPtr CreateDocument() const = 0;
    virtual PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const = 0;
    virtual PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef,
                                                 const DocKey& key) const = 0;
    virtual Holdwell::AutoPtr<XMLDocReader> CreateXMLDocReader() = 0;
    virtual Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState state,
                                                                                 bool force) = 0;
    virtual Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentStatusProcessor(DocumentStatusEnum status,
                                                                              bool forced, bool flag) = 0;
    virtual void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) = 0;
    virtual void DiscardCache() const = 0;
    virtual void DiscardLockData() const = 0;
    // With `pattern` the key is matched as a pattern, else exactly.
    virtual bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key,
                                bool pattern) const = 0;
    // The pooled instance, else the stored document loaded and pooled; false when it
    // does not exist or does not load. With `checkRead` the read check follows.
    virtual bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                   PersistentDocumentPtr& out, StringArrayPtr messages, bool checkRead) = 0;
    virtual bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                   PersistentDocumentPtrC& out, StringArrayPtr messages,
                                   bool checkRead) const = 0;
    // The pool only, never the store.
    virtual bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) = 0;
    virtual bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const = 0;
    // The greatest (least) key of the stored documents of the definition that pass
    // the filter; false, the key emptied, when none does.
    virtual bool FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                               DocKey& out) const = 0;
    virtual bool FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                               DocKey& out) const = 0;
    // False, and the record emptied, when the document carries no lock record.
    virtual bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                      DocumentLockInfo& out) const = 0;

    // ---- counts and positions
    virtual int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                 AccessRight right) const = 0;
    virtual int GetDocumentCount(const LightString& documentType, const FilterPtrC& filter,
                                 AccessRight right) const = 0;
    virtual int GetDocumentCount(const KeyRange& range, const FilterPtrC& filter,
                                 AccessRight right) const = 0;
    virtual int GetDocumentCount(const KeyRangeSet& ranges, const FilterPtrC& filter,
                                 AccessRight right) const = 0;
    virtual int GetDocumentCount(const DocumentQuery& query) const = 0;
    virtual int GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey,
                                 const BlockKey& blockKey, const FilterPtrC& filter, const String& order,
                                 AccessRight right) const = 0;
    virtual int GetDocumentIndex(const LightString& documentType, const DocKey& docKey,
                                 const BlockKey& blockKey, const FilterPtrC& filter, const String& order,
                                 AccessRight right) const = 0;
    virtual int GetDocumentIndexByPartialCompareIC(const LightString& documentType, const String& column,
                                                   const String& value, const FilterPtrC& filter,
                                                   const String& text1, AccessRight right,
                                                   const String& text2, bool flag) const = 0;
    // An empty record with lsFree when there is no lock.
    virtual void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                     DocumentLockInfo& out) const = 0;
    virtual void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                                    DocumentClientType type) = 0;
    virtual DocumentStatusEnum GetDocumentStatus(const DocKey& key) const = 0;
    virtual bool GetReverse(const DocumentRangeQuery& query) const = 0;
    virtual Holdwell::AutoPtr<Session> GetSession() = 0;
    virtual Holdwell::AutoPtrC<Session> GetSession() const = 0;
    // Nothing here; the network client and the server register the caller.
    virtual void RegisterDocumentClient(const DocKey& key, DocumentClientType type) const;
    virtual void UnRegisterDocumentClient(const DocKey& key) const;

    // ---- the pool's documents and the store
    // Every pooled document again, or every dirty one.
    virtual void ReloadAllDocuments() = 0;
    virtual void RevertAllDocuments() = 0;
    virtual void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) = 0;
    virtual void SelectDocuments(DocumentInserter& inserter, const DocumentQuery& query,
                                 const OnError& onError) = 0;
    virtual void SelectDocuments(DocumentProxyInserter& inserter, DocumentProxyFactory& factory,
                                 const DocumentQuery& query, const OnError& onError) = 0;
    // Held by the session's user.
    virtual void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key,
                                 EnumLockState state) = 0;
    virtual Holdwell::CoPtr<IDocumentProxy>
    TranslateDocumentAnchor(const DocumentRangeQuery& query) const = 0;
    // The document must not be empty; runs its validation. Back ends call this from
    // their own.
    virtual void ValidateDocument(PersistentDocumentPtr document);
    virtual void UpdateDocuments(const DocumentDefPtrC& documentDef,
                                 Holdwell::AutoPtr<DocumentUpdaterBase> updater) = 0;
    virtual void UpdateSqlDests(const DocumentDefPtrC& documentDef,
                                Holdwell::CoPtr<vosk::IProgress> progress) = 0;
    // Empties both, then the new pooled documents into `created`, the dirty others
    // into `changed`.
    virtual void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) = 0;
    // Null for a back end that needs no pool lock.
    virtual Holdwell::ThreadMutex* GetDocumentPoolMutex() = 0;
    // A document with an empty key is ignored; a key pooled already is a caller's
    // error.
    virtual void AddDocumentToPool(PersistentDocumentPtr document) = 0;
    // Out of the pool at once, or into the referenced objects while held outside it;
    // an empty key does nothing.
    virtual void RemoveDocumentFromPool(const DocKey& key) = 0;
    virtual void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) = 0;

    // ---- what the library does once for every back end
    // The one rule by which every back end answers its four Can...Document checks. A
    // new document may be read, saved and deleted, but its lock cannot be changed
    // (refused without a reason). A stored one without a lock record is open to all.
    // With a record, reading needs a state other than lsNoReadWrite and everything
    // else lsFree, unless the user owns the lock (OwnsLock); a refusal writes its
    // reason into `info`. The key's type names the definition of the record's look-up.
    bool CheckDocumentLock(LockCheckEnum check, const DocKey& key, bool isNew, const UserID& userID,
                           KelmarSecurity::AccessInfo* info) const;
    // The same for a stored document whose record is at hand.
    bool CheckDocumentLock(LockCheckEnum check, const DocumentLockInfo& lock, const UserID& userID,
                           KelmarSecurity::AccessInfo* info) const;
    // "Document with key='...' is locked by user '...'." with the user service's
    // description of the lock's user, or "... is locked by unknown user." for a lock
    // without one; nothing for a null `info`.
    void WriteLockErrorReason(const DocumentLockInfo& lock, KelmarSecurity::AccessInfo* info) const;

    // Removes a block (by key) or a field (by path) from a pooled document; false,
    // with nothing loaded or saved, when the document is not pooled or does not hold
    // the node. With `save` a document that was clean before is saved at once in
    // UTF-8; one with unsaved changes stays dirty and unsaved.
    bool CutBlockFromDocument(const DocKey& docKey, const BlockKey& blockKey, bool save);
    bool CutFieldFromDocument(const DocKey& docKey, const String& fieldPath, bool save);

    // The document (or proxy) of the query: the last one the back end handed to the
    // selection's inserter, or empty when it selected none. The document inserter is
    // thread-safe when the service is.
    PersistentDocumentPtr SelectDocument(const DocumentQuery& query);
    Holdwell::CoPtr<IDocumentProxy> SelectDocument(DocumentProxyFactory& factory, const DocumentQuery& query);

    // The definition's id in place of the document type.
    int GetDocumentIndexByPartialCompareIC(const DocumentDefPtrC& documentDef, const String& column,
                                           const String& value, const FilterPtrC& filter, const String& text1,
                                           AccessRight right, const String& text2, bool flag) const;

    // The files of unsaved changes: the dirty stored documents of the pool in the file
    // at `path`, the new ones in its companion, whose file name has "_New" before the
    // extension. Each file is replaced as a whole: a write that fails leaves the file
    // that was there. False when neither was written; else the answer of the last.
    bool SaveChangedDocumentsToFile(const String& path, Markwell::XMLEncoding encoding);
    // One document-XML file of the documents, in order, leaving out those of the
    // storage definition set; false, and no file, when none is left.
    bool SaveDocumentsToFile(const DocumentArray& documents, const String& path,
                             Markwell::XMLEncoding encoding);
    // Reads the file and its companion, where they exist, handing their documents to
    // the two handlers; missing files are skipped without a message.
    void LoadDocumentsFromFile(const String& path,
                               const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions,
                               const DocReaderEvent& onOldDocument, const DocReaderEvent& onNewDocument);
    // The main file's documents come back as stored documents with unsaved changes
    // (DocReader_GotOldDocument), the companion's as they were read: new.
    void LoadDocumentsFromFile(const String& path,
                               const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitions);
    // Marks the (persistent) document as not new and dirty.
    void DocReader_GotOldDocument(const IDocReader* reader, const DocumentPtr& document);

    // ---- flags
    // Field validation checks time-range values only while this is set.
    bool GetCheckTimeRanges() const { return m_bCheckTimeRanges; }
    void SetCheckTimeRanges(bool check) { m_bCheckTimeRanges = check; }
    void ToggleCheckTimeRanges() { m_bCheckTimeRanges = !m_bCheckTimeRanges; }
    bool GetShowAllNonEmptyFieldsInViews() const { return m_bShowAllNonEmptyFieldsInViews; }
    void SetShowAllNonEmptyFieldsInViews(bool show) { m_bShowAllNonEmptyFieldsInViews = show; }

protected:
    ~DocumentService() = default;

private:
    bool m_bCheckTimeRanges = true;
    bool m_bShowAllNonEmptyFieldsInViews = false;
};

using DocumentServicePtr = Holdwell::AutoPtr<DocumentService>;
using DocumentServicePtrC = Holdwell::AutoPtrC<DocumentService>;

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IKeyRangeProcessor, 0x0F7F0E63, 0xC4B5, 0x4885, 0xA9, 0x32, 0x59, 0xEF, 0x26,
                     0xB9, 0x05, 0x92);
