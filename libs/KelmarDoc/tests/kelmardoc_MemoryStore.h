// A small back end that keeps its documents in memory, for the tests of the session
// layer: an environment, a session with its six services, a concrete persistent
// document, a data-log writer that records its entries, a security-service store and
// a status processor.
//
// The environment offers the session (ISession), the definition set, the event
// source with the security-service event sink registered, the client agent, the
// user service (over KelmarTest's fake user store), the security service (over a
// fake store), a key generator, the key, transaction and template services, a registry of
// dynamic services, the recording dynamic-request service when a test gives it one
// (like the file store, none by default) and, unless taken away, the data-log
// service. Documents
// hold their session without a reference; the session empties its pool when it
// ends, so a test keeps the session alive longer than its documents.
//
// Stored documents are kept as snapshots of their blocks (definition, owner, direct
// fields in order with the fields of groups, child blocks), enough to load, reload and clone the documents of
// the tests.
//
// Selections and counts by definition and filter read the columns a snapshot keeps
// of its root block (each root field under the column of its SQL destinations, an
// empty value as one blank, the
// key under "DOCKEY", the save's serial number under "CHDATE"). The store reads only
// conditions "COLUMN=? AND COLUMN=? ..." whose values are bound parameters, compares
// values exactly, and orders by "CHDATE" when asked, else by key; it raises for any
// other condition.
#pragma once

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarSecurity_SecurityService.h>
#include <ZEPT_Pools.h>
#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/UserStore.h>
#include <vosk_HashTraits.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KelmarDocTest {

using KelmarDoc::PersistentDocumentPtr;
using KelmarDoc::PersistentDocumentPtrC;

class MemorySession;

// The stored form of a document.
struct Snapshot
{
    struct Block
    {
        Holdwell::CoPtrC<KelmarDef::IBlockDef> def;
        KelmarUser::UserID owner;
        struct Field
        {
            Textura::StringT<char16_t> tag;
            Textura::StringT<char16_t> value;
            std::vector<Field> children; // of a group
        };
        std::vector<Field> fields;
        std::vector<Block> children;
    };

    static Snapshot Take(const KelmarDoc::Document& document);
    // Replaces the document's content.
    void RestoreInto(KelmarDoc::Document& document) const;

    Block root;
    KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsNew;
    // What selections read; Take fills them from the root block and the key.
    std::map<std::u16string, std::u16string> columns;
    // Rises with every save (the "CHDATE" column).
    long long changeDate = 0;
};

// Writes "<name> <arguments>" for every entry.
class RecordingDataLogWriter : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogWriter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void DeleteDocument(const KelmarDef::DocKey& docKey) override;
    void ChangeDocumentStatus(const KelmarDoc::KeyRange& range, KelmarDoc::DocumentStatusEnum status,
                              bool forcedChange, const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    void SaveDocument(Holdwell::AutoPtrC<KelmarDoc::PersistentDocument> document,
                      KelmarDoc::EnumLockState lockState,
                      const Textura::StringT<char16_t>& lockUserID) override;
    void SetDocumentLock(const KelmarDef::DocKey& docKey, KelmarDoc::EnumLockState lockState,
                         const Textura::StringT<char16_t>& lockUserID) override;

    std::vector<std::string> entries;
    // Called with each entry before it is recorded.
    std::function<void(const std::string&)> onWrite;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Record(const std::string& entry);
};

// A write file over one writer (none: logging is off for the file); it answers
// IGetThreadMutex and counts the holders of its lock.
class MemoryDataLogWriteFile : public Holdwell::UnknownImplBase,
                               public KelmarDoc::IDataLogWriteFile,
                               public Holdwell::IGetThreadMutex
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void Close() override { writer = nullptr; }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriter> GetWriter() override;
    Textura::StringT<char16_t> GetFileName() override { return fileName; }
    bool IsOpen() override { return !writer.IsNull(); }
    void Open(const Textura::StringT<char16_t>&, const Textura::StringT<char16_t>&) override {}
    void Reopen() override {}
    Holdwell::ThreadMutex* GetThreadMutex() const override { return &mutex; }

    Holdwell::CoPtr<RecordingDataLogWriter> writer;
    Textura::StringT<char16_t> fileName{u"memory.xml"};
    mutable Holdwell::ThreadMutex mutex{true};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

class MemoryDataLogService : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool CanInitDataLogFile() override { return !file.IsNull() && file->IsOpen(); }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> GetDataLogWriteFile() override;
    void InitDataLogFile() override {}

    // Empty: data logging is off.
    Holdwell::CoPtr<MemoryDataLogWriteFile> file;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

// The security service's store: owners by key text; UpdateSecurity writes the owners
// or fails on demand.
class MemorySecurityStore : public Holdwell::UnknownImplBase, public KelmarSecurity::ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using DocKey = KelmarDef::DocKey;
    using StringW = Textura::StringT<char16_t>;

    void CheckDACLTablesFormat(vosk::IteratorT_<StringW>, vosk::InserterT_<const StringW&>) override {}
    bool FindDocumentDACL(const DocKey&, KelmarSecurity::DACLPtrC& dacl) override;
    KelmarSecurity::DACLPtrC GetDocumentDACL(const DocKey&) override { return {}; }
    KelmarUser::UserID GetDocumentOwner(const DocKey& key) override;
    KelmarSecurity::DACLPtrC GetTableDACL(const StringW&) override { return {}; }
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&) override {}
    void RebuildDocumentPermissionsForUser(const KelmarUser::UserID&, vosk::IteratorT_<StringW>) override {}
    void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID&, const DocKey&) override {}
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>> changedOwners,
                        vosk::IteratorT_<StringW>, vosk::IteratorT_<StringW>,
                        vosk::IteratorT_<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, KelmarSecurity::DACLPtrC>>,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>>) override;

    std::map<std::u16string, std::u16string> owners;
    bool failUpdate = false;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

// Hands out the keys of `toHand` in order (then empty keys) and records what it is
// given: "Generate <text>", "Return <key>", "ReturnBlock <key>[ and below]".
class MemoryKeyGenerator : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyGenerator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    KelmarDef::BlockKey GenerateKey(const Textura::StringT<char16_t>& text) override;
    void LockReturnKey(const KelmarDef::BlockKey&) override {}
    void MarkKeyUsed(const KelmarDef::BlockKey&) override {}
    void ReturnKey(const KelmarDef::BlockKey& key) override;
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants) override;
    void UnlockReturnKey(const KelmarDef::BlockKey&) override {}

    std::vector<KelmarDef::BlockKey> toHand;
    std::vector<std::string> calls;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::size_t m_nHanded = 0;
};

class MemoryEnvironment : public Holdwell::UnknownImplBase,
                          public vosk::IServiceEnvironment,
                          public KelmarDoc::ISession
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using vosk::IServiceEnvironment::GetService;

    explicit MemoryEnvironment(MemorySession* session);

    HRESULT GetService(REFIID iid, void** service) override;

    // ISession
    void DiscardCache() override {}
    KelmarDoc::ConnectionDef GetConnDef() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return definitionSet; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    KelmarDoc::SessionPtr GetSession() const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override
    {
        return storageSet;
    }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override;
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set) override
    {
        definitionSet = set;
    }

    // Unregisters the sink and lets go of the services that hold the environment.
    void Close();

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageSet;
    Holdwell::CoPtr<KelmarTest::ClientAgent> agent;
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users;
    Holdwell::CoPtr<KelmarUser::IUserService> userService;
    Holdwell::CoPtr<MemorySecurityStore> securityStore;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> security;
    Holdwell::CoPtr<KelmarSecurity::ISecurityServiceEvents> sink;
    Holdwell::CoPtr<MemoryDataLogService> dataLog; // empty: the environment offers none
    Holdwell::CoPtr<MemoryKeyGenerator> keys;
    Holdwell::CoPtr<KelmarTest::FakeRequestService> requests; // empty: the environment offers none
    Holdwell::CoPtr<KelmarDoc::IKeyService> keyService;
    Holdwell::CoPtr<KelmarDoc::ITransactionService> transactions;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> templates;
    Holdwell::CoPtr<vosk::IDynamicServices> dynamicServices;
    bool offerSession = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    MemorySession* m_pSession;
    Holdwell::CoPtr<IUnknown> m_pEvents;
};

class MemoryDocument : public KelmarDoc::PersistentDocument
{
public:
    explicit MemoryDocument(MemorySession* session, bool threadSafe = false)
        : PersistentDocument(threadSafe), m_pSession(session)
    {}

    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    bool IsNew() const override { return m_bNew; }
    bool LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                   const Holdwell::RefDataPtr<StringArray>& messages) override;
    void SetIsNew(bool isNew) override { m_bNew = isNew; }

private:
    MemorySession* m_pSession;
    bool m_bNew = true;
};

class MemoryStatusProcessor : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    MemoryStatusProcessor(MemorySession* session, KelmarDoc::DocumentStatusEnum status)
        : m_pSession(session), m_Status(status)
    {}

    int GetProcessedCount() const override { return m_nProcessed; }
    int GetProblematicCount() const override { return 0; }
    // Sets the status of every stored document whose key lies in the range.
    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>&) override;
    LogHandler GetWriteToLog() const override { return m_Log; }
    void SetWriteToLog(const LogHandler& handler) override { m_Log = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_Before; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_Before = handler; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    MemorySession* m_pSession;
    KelmarDoc::DocumentStatusEnum m_Status;
    int m_nProcessed = 0;
    LogHandler m_Log;
    BeforeRangeHandler m_Before;
};

class MemoryDocumentService : public KelmarDoc::DocumentService, public Holdwell::RefObject
{
public:
    using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using PersistentDocumentPtrC = KelmarDoc::PersistentDocumentPtrC;
    using DocumentLockInfo = KelmarDoc::DocumentLockInfo;
    using AccessInfo = KelmarSecurity::AccessInfo;

    explicit MemoryDocumentService(MemorySession* session) : m_pSession(session), m_Pool(1000)
    {
        m_Pool.SetOnRemove(&Removed, this);
    }
    ~MemoryDocumentService() override { m_Pool.Empty(); }

    // By the library's lock rule when `lockRule` is set, else by `allow`.
    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& user,
                               AccessInfo* info) const override;
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& user,
                           AccessInfo* info) const override;
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& user, AccessInfo* info) const override;
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& user, AccessInfo* info) const override;
    void CheckCanDeleteDocument(const DocKey&, bool) const override {}
    void CheckCanReadDocument(const DocKey&, bool) const override {}
    void DoAfterCloseDocument(Holdwell::AutoPtrC<KelmarDoc::Document>) const override {}
    PersistentDocumentPtr CreateDocument() const override;
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const override;
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef,
                                         const DocKey& key) const override;
    // The memory store reads no document XML: these raise.
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> CreateXMLDocReader() override;
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> CreateDocumentLockStateProcessor(KelmarDoc::EnumLockState,
                                                                                    bool) override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
    CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool, bool) override;
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override;
    void DiscardCache() const override {}
    void DiscardLockData() const override {}
    bool DocumentExists(const DocumentDefPtrC&, const DocKey& key, bool) const override;
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool checkRead) override;
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages, bool checkRead) const override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override;
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override;
    bool FindMaxDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey& out) const override
    {
        out = DocKey();
        return false;
    }
    bool FindMinDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey& out) const override
    {
        out = DocKey();
        return false;
    }
    bool FindDocumentLockInfo(const DocumentDefPtrC&, const DocKey& key,
                              DocumentLockInfo& out) const override;
    // The stored documents of the definition that the filter selects.
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         KelmarDoc::AccessRight) const override;
    int GetDocumentCount(const LightString&, const FilterPtrC&, KelmarDoc::AccessRight) const override
    {
        return 0;
    }
    int GetDocumentCount(const KelmarDoc::KeyRange&, const FilterPtrC&,
                         KelmarDoc::AccessRight) const override;
    int GetDocumentCount(const KelmarDoc::KeyRangeSet&, const FilterPtrC&,
                         KelmarDoc::AccessRight) const override
    {
        return 0;
    }
    int GetDocumentCount(const KelmarDoc::DocumentQuery&) const override { return 0; }
    int GetDocumentIndex(const DocumentDefPtrC&, const DocKey&, const BlockKey&, const FilterPtrC&,
                         const String&, KelmarDoc::AccessRight) const override
    {
        return -1;
    }
    int GetDocumentIndex(const LightString&, const DocKey&, const BlockKey&, const FilterPtrC&, const String&,
                         KelmarDoc::AccessRight) const override
    {
        return -1;
    }
    int GetDocumentIndexByPartialCompareIC(const LightString&, const String&, const String&,
                                           const FilterPtrC&, const String&, KelmarDoc::AccessRight,
                                           const String&, bool) const override
    {
        return -1;
    }
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override;
    void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                            KelmarDoc::DocumentClientType type) override;
    KelmarDoc::DocumentStatusEnum GetDocumentStatus(const DocKey& key) const override;
    // As every store: true for the directions "Prev" and "Last".
    bool GetReverse(const KelmarDoc::DocumentRangeQuery& query) const override;
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    void ReloadAllDocuments() override;
    void RevertAllDocuments() override;
    // Brackets the write between the session's hooks; a failed write calls
    // SaveDocumentError. A saved document enters the pool.
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override;
    // Hand the inserter what `onSelect` adds (nothing when unset); the query is not
    // read.
    void SelectDocuments(KelmarDoc::DocumentInserter& inserter, const KelmarDoc::DocumentQuery&,
                         const OnError&) override
    {
        if (onSelect)
            onSelect(inserter);
    }
    // What `onSelectProxies` adds when it is set; otherwise the stored documents a
    // select query names, each as a proxy with its key and columns.
    void SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter, KelmarDoc::DocumentProxyFactory& factory,
                         const KelmarDoc::DocumentQuery& query, const OnError&) override;
    void SetDocumentLock(const DocumentDefPtrC&, const DocKey& key, KelmarDoc::EnumLockState state) override;
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
    TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery&) const override;
    // Records the call; raises `validationError` when one is set.
    void ValidateDocument(PersistentDocumentPtr document) override;
    void UpdateDocuments(const DocumentDefPtrC&, Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>) override;
    void UpdateSqlDests(const DocumentDefPtrC&, Holdwell::CoPtr<vosk::IProgress>) override {}
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override;
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override { return &m_PoolMutex; }
    void AddDocumentToPool(PersistentDocumentPtr document) override;
    void RemoveDocumentFromPool(const DocKey& key) override;
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override;

    // Empties the pool (the session's end).
    void Close() { m_Pool.Empty(); }
    // The documents the pool holds, in either part.
    int PooledCount() const { return m_Pool.GetCount() + m_Pool.GetReferencedCount(); }
    // Runs after the pool let a document go.
    std::function<void(KelmarDoc::PersistentDocument*)> onRemove;

    // What the back end answers and does.
    bool allow = true;     // the four Can... answers
    bool lockRule = false; // the four Can... answer by the lock rule and `locks` instead
    bool threadSafeDocuments = false;
    // Called with every document the service makes.
    std::function<void(const PersistentDocumentPtr&)> onCreate;
    bool failWrite = false;         // SaveDocument raises after the before-save hook
    std::string validationError;    // ValidateDocument raises it when not empty
    std::vector<std::string> calls; // "Validate", "Write", "Delete", "Reload <key>", ...
    std::function<void()> onReloadAll;
    std::function<void(KelmarDoc::DocumentInserter&)> onSelect;
    std::function<void(KelmarDoc::DocumentProxyInserter&, KelmarDoc::DocumentProxyFactory&)> onSelectProxies;
    std::vector<Markwell::XMLEncoding> savedEncodings; // of every SaveDocument call
    bool failLoad = false;                             // loading a document raises
    // What FindDocumentByKey reports into the caller's list, found or not.
    std::vector<std::u16string> findMessages;
    std::map<std::u16string, Snapshot> store;
    std::map<std::u16string, DocumentLockInfo> locks;
    // The users that have each document open for editing in another client.
    std::map<std::u16string, std::vector<UserID>> clients;
    // The filter of the latest selection or count by definition.
    mutable FilterPtrC lastFilter;

private:
    using Stored = std::map<std::u16string, Snapshot>::const_iterator;
    // The stored documents of the definition (all for an empty one) that the filter
    // selects, ordered by "CHDATE" when `orderBy` says so, else by key.
    std::vector<Stored> Select_(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                const String& orderBy) const;

    using Pool =
        ZEPT::Pool<KelmarDoc::PersistentDocument, vosk::HashTableTraits_ByKey<PersistentDocumentPtr>>;

    static void Removed(KelmarDoc::PersistentDocument* document, void* context);
    bool Check_(KelmarDoc::LockCheckEnum check, const DocKey& key, bool isNew, const UserID& user,
                AccessInfo* info) const;

    MemorySession* m_pSession;
    Holdwell::ThreadMutex m_PoolMutex{true};
    Pool m_Pool;
    long long m_nChangeClock = 0;
};

class MemorySession : public KelmarDoc::Session, public Holdwell::RefObject
{
public:
    explicit MemorySession(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet);
    ~MemorySession() override;

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override
    {
        return databaseService;
    }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override
    {
        return connectionService;
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return documents; }
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override { return historyService; }
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override { return queryService; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override
    {
        return securityService;
    }

    const DocumentTemplates& Templates() const { return m_DocumentTemplates; }

    Holdwell::CoPtr<MemoryEnvironment> environment;
    Holdwell::AutoPtr<MemoryDocumentService> documents;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> connectionService;
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> databaseService;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> historyService;
    Holdwell::AutoPtr<KelmarDoc::QueryService> queryService;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> securityService;
};

// The tables and columns the database service knows.
void SetTables(MemorySession& session, const std::map<std::u16string, std::vector<std::u16string>>& tables);

} // namespace KelmarDocTest
