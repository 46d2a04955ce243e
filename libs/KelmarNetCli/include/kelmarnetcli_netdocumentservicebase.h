// The document service of a client session: the document layer's DocumentService
// without a store of its own. Every operation on stored documents becomes requests
// over the session's connection; what the service keeps is client-side state only:
//
//  * the session's document pool (100 documents; one pushed out while something
//    outside still holds it stays found among the referenced objects until the last
//    outside reference goes);
//  * a cache of lock records by document key, each good for ten seconds after it was
//    fetched (the map sheds its expired records whenever it holds 1,024 or more at an
//    insertion);
//  * an optional hook that decides whether opened documents are announced to the
//    server as its clients (SetOnCanRegisterOpenedDocument; nothing sets it by
//    default, so nothing is announced).
//
// Selections and the bulk operations (UpdateDocuments, UpdateSqlDests) run as server
// tasks that the calling thread polls every 300 ms until the server reports their end.
//
// Answers without success. On a connection that is not open a request sends nothing
// and reports failure without raising; the counts, positions, status, existence, the
// document clients, the lock change, saving and deleting then raise the recorded
// error (22 "Client is not connected."; 11 and the text of
// KelmarNet::ERROR_SERVERDOESNOTANSWERPROPERLY when a response was read but reported
// no success and no error) instead of handing back an unset answer. A save that was
// not stored keeps the document new and dirty; a deletion that was not done changes
// nothing. FindDocumentByKey answers false, FindMaxDocKey and FindMinDocKey false
// with an empty key, FindDocumentLockInfo false, and the registration of clients
// ignores its failures.
//
// Used by the thread that owns the session; no locks (the pool mutex is null).
#pragma once

#include <kelmardoc_documentpool.h>
#include <kelmardoc_documentservice.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Vexbind_ComVariant.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>

namespace KelmarDoc {
class DocumentSelectQuery;
}

namespace KelmarNetCli {

class NetConnection;
class NetDocument;
class SessionBase;

class NetDocumentServiceBase : public KelmarDoc::DocumentService
{
public:
    using DocumentLockInfo = KelmarDoc::DocumentLockInfo;
    using EnumLockState = KelmarDoc::EnumLockState;
    using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using PersistentDocumentPtrC = KelmarDoc::PersistentDocumentPtrC;
    using AccessInfo = KelmarSecurity::AccessInfo;
    using NetDocumentPtr = Holdwell::AutoPtr<NetDocument>;
    // Called with the service, the answer (false before the call) and the definition.
    using OnCanRegisterOpenedDocument =
        vosk::ClosureT<void(NetDocumentServiceBase*, bool&, const DocumentDefPtrC&)>;

    // The session owns the service and is kept without a reference; asserts
    // "m_pSession != NULL".
    explicit NetDocumentServiceBase(SessionBase* session);
    // Empties the pool.
    virtual ~NetDocumentServiceBase();

    // ---- rights: a broken connection allows reading and refuses the rest without
    // asking; a new document allows all but a lock change. Otherwise the lock record
    // decides (CheckDocumentLock's rule); CanChangeDocumentLock needs one
    // (GetDocumentLockInfo), the others allow without one.
    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                               AccessInfo* info) const override;
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                           AccessInfo* info) const override;
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    // Nothing while the connection is broken; else the access-control right, then the
    // lock, each refusal raised with its reason.
    void CheckCanDeleteDocument(const DocKey& key, bool isNew) const override;
    void CheckCanReadDocument(const DocKey& key, bool isNew) const override;
    // UnRegisterDocumentClient when CanRegisterOpenedDocument says so.
    void DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const override;

    // ---- documents
    // A new NetDocument of this service: no definition, no blocks.
    PersistentDocumentPtr CreateDocument() const override;
    // With a key from the environment's key generator for the root block.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const override;
    // Clean: a root block holding the key field only, whose value is the key's code.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef,
                                         const DocKey& key) const override;
    // Raises "NetDocumentServiceBase::CreateXMLDocReader - not implemented.".
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> CreateXMLDocReader() override;
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState state,
                                                                                    bool force) override;
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
    CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forced, bool flag) override;
    // Existence, the delete right, the session's hook, "DeleteDocument" (not for a new
    // document that only the pool holds), the document out of the pool and the
    // session's after-delete hook. A refusal or a failed request changes nothing.
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override;
    // Empties the pool and the lock records.
    void DiscardCache() const override;
    void DiscardLockData() const override;
    // "GetDocumentInfo" of "DocumentExists"; the flag is not sent.
    bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key, bool pattern) const override;
    // The pooled document (read right checked with `checkRead`), else loaded through
    // the pool; false on an unusable connection, for a key of another type and for a
    // document the server does not have (the pointer then cleared). The loaded
    // document's read right is always checked: a refusal raises and leaves the pool
    // without it. `messages` is not used.
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool checkRead) override;
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages, bool checkRead) const override;
    // Referenced objects first, then the held documents.
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override;
    // Assert "!pDocDef.IsEmpty()"; false with the key emptied when nothing came back.
    bool FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    bool FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    // The cached record while fresh, else "GetDocumentAccessInfo" (then cached, and
    // its permissions handed to the session's security service); false when the
    // connection is not open.
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const override;

    // ---- counts and positions
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    // Asserts "!table.IsEmpty()".
    int GetDocumentCount(const LightString& table, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    // Asserts "!keyRange.IsEmpty()".
    int GetDocumentCount(const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    // Asserts "!keyRangeSet.IsEmpty()"; one request a range, in the set's order, summed.
    int GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    // "GetDocumentCountEx"; the query is counted for the request, so it must be held by
    // a counted pointer (as every query is).
    int GetDocumentCount(const KelmarDoc::DocumentQuery& query) const override;
    int GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndex(const LightString& table, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndexByPartialCompareIC(const LightString& table, const String& column,
                                           const String& value, const FilterPtrC& filter, const String& order,
                                           KelmarDoc::AccessRight right, const String& primaryKeyColumn,
                                           bool bothSides) const override;
    using KelmarDoc::DocumentService::GetDocumentIndexByPartialCompareIC;
    // Raises "Could not retrieve document lock state:\r\nDocument with Key='...' is not
    // found in database table '...'" when no record can be had.
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override;
    // The user ids of the answer, in its order.
    void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                            KelmarDoc::DocumentClientType type) override;
    KelmarDoc::DocumentStatusEnum GetDocumentStatus(const DocKey& key) const override;
    bool GetReverse(const KelmarDoc::DocumentRangeQuery& query) const override;
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    // Assert "!docKey.IsEmpty()" (and a type of dctReadOnly or dctEdit); the server's
    // answer is not looked at.
    void RegisterDocumentClient(const DocKey& docKey, KelmarDoc::DocumentClientType type) const override;
    void UnRegisterDocumentClient(const DocKey& docKey) const override;

    // ---- the pool's documents and the store
    void ReloadAllDocuments() override;
    void RevertAllDocuments() override;
    // Nothing for a document neither new nor dirty. A failure other than the user's
    // abort gets the document key (when the server answered it), goes through the
    // session's SaveDocumentError and is raised again. The encoding is not used.
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override;
    // SelectDocuments_ and SelectDocumentProxies_: the user's cancel, and any failure
    // without a handler, raised unchanged; with a handler, the handler gets the
    // failure's message and the selection returns.
    void SelectDocuments(KelmarDoc::DocumentInserter& inserter, const KelmarDoc::DocumentQuery& query,
                         const OnError& onError) override;
    void SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter, KelmarDoc::DocumentProxyFactory& factory,
                         const KelmarDoc::DocumentQuery& query, const OnError& onError) override;
    // "SetDocumentLock", then the key's record dropped and the change journalled in
    // the session's data log with the client user.
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state) override;
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
    TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery& query) const override;
    void ValidateDocument(PersistentDocumentPtr document) override;
    // A server task polled every 300 ms to its end, each current to the updater's
    // DoProgress, then DoProgress(-1).
    void UpdateDocuments(const DocumentDefPtrC& documentDef,
                         Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater) override;
    // With a progress object: the range 0..the type's document count, each polled
    // current as the position and -1 at the end; its interruption terminates the
    // task (a failed termination raises). Without one: no count and no way to stop.
    void UpdateSqlDests(const DocumentDefPtrC& documentDef,
                        Holdwell::CoPtr<vosk::IProgress> progress) override;
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override;
    // Null: a client session needs no pool lock.
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override;
    // A key pooled already raises "!FindDocumentInPool(pDoc->GetKey(), pDocument)".
    void AddDocumentToPool(PersistentDocumentPtr document) override;
    void RemoveDocumentFromPool(const DocKey& key) override;
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override;

    // ---- introduced here
    // Not available in a network session: both raise "Function
    // NetDocumentServiceBase::GetCommandText is not implemented".
    virtual String GetCommandText(const KelmarDoc::DocumentRangeQuery& query) const;
    virtual String GetCommandText(const KelmarDoc::DocumentSelectQuery& query) const;
    // The two-phase selection: the server's selection task polled to its end (the
    // inserter's stop request terminates it, its progress goes to the inserter's
    // preliminary stage), its result downloaded into a file of this selection's own
    // in the temporary folder (created exclusively, owner only, removed on every way
    // out) and read into the inserter. A piece that does not decode raises 11.
    virtual void SelectDocuments_(KelmarDoc::DocumentInserter& inserter,
                                  const KelmarDoc::DocumentQuery& query);
    // One "SelectDocumentProxies"; the proxies go to the inserter in the server's order.
    virtual void SelectDocumentProxies_(KelmarDoc::DocumentProxyInserter& inserter,
                                        KelmarDoc::DocumentProxyFactory& factory,
                                        const KelmarDoc::DocumentQuery& query);
    // RegisterDocumentClient as "dctReadOnly" when CanRegisterOpenedDocument says so.
    virtual void DoAfterOpenDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const;
    // The session's hook, then the stamps of creation and change.
    virtual void DoBeforeSaveDocument(PersistentDocumentPtr document);
    // The "OnAllowSave" gate (Faulter::Abort when it refuses), the stamps, the
    // session's save request; then the document is no longer new, enters the pool
    // when it may and the session's after-save hook runs. A request that reports no
    // success raises before any of that.
    virtual void SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding encoding);

    // ---- plain members
    Holdwell::AutoPtr<NetDocumentServiceBase> Self();
    Holdwell::AutoPtrC<NetDocumentServiceBase> Self() const;
    // Both assert "m_pSession != NULL".
    Holdwell::AutoPtr<SessionBase> GetSession_();
    Holdwell::AutoPtrC<SessionBase> GetSession_() const;
    // The session's current connection, possibly empty.
    Holdwell::AutoPtr<NetConnection> GetNetConnection();
    Holdwell::AutoPtrC<NetConnection> GetNetConnection() const;

    // False only for a boolean false from the document's "OnAllowSave" script.
    bool AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document);
    Vexbind::ComVariant ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                   const String& event);
    // Asserts "!pDocument.IsEmpty()"; the pool when the document may enter it, then
    // the session's after-save hook.
    void DoAfterSaveDocument(const PersistentDocumentPtr& document);
    // The server's content into `document` (a new one when empty), past the pool;
    // asserts "!GetNetConnection().IsEmpty() && GetNetConnection()->IsOpen()". False
    // for an empty key or a key of another type.
    bool FindDocumentOnServer(const DocumentDefPtrC& documentDef, const DocKey& key, NetDocumentPtr& document,
                              StringArrayPtr messages);
    bool FindDocumentOnServer(const DocumentDefPtrC& documentDef, const DocKey& key, NetDocumentPtr& document,
                              StringArrayPtr messages) const;
    // The held documents whose root block key the range holds; true when one was.
    bool FindDocumentInPool_(const KelmarDoc::KeyRange& keyRange, KelmarDoc::DocumentInserter& inserter);

    // The rights on a record at hand.
    bool CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanReadDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    // Stamped with the current time; replaces an earlier record of the key.
    void AddDocumentLockInfo(const DocKey& key, DocumentLockInfo lock) const;
    // False while the connection is broken or without a hook; else the hook's answer.
    bool CanRegisterOpenedDocument(const DocumentDefPtrC& documentDef) const;
    void SetOnCanRegisterOpenedDocument(const OnCanRegisterOpenedDocument& hook);

private:
    bool ConnectionBroken() const;
    bool ConnectionUsable() const;
    bool CanByKey(KelmarDoc::LockCheckEnum check, const DocKey& key, bool isNew, const UserID& userID,
                  AccessInfo* info) const;

    mutable vosk::HashMapT<DocKey, DocumentLockInfo> m_DocumentLockInfos;
    Holdwell::MemPtr<SessionBase> m_pSession;
    mutable KelmarDoc::DocumentPool m_DocumentPool;
    OnCanRegisterOpenedDocument m_OnCanRegisterOpenedDocument;
};

} // namespace KelmarNetCli
