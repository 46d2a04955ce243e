// The server's index service: the one object that knows the server's global indexes.
// The server session makes it (CreateIndexService) and offers it as the session's
// KelmarDoc::IIndexService, IServerIndexService, IIndexerThreadService,
// KelmarDB::IAsyncIndexingService and IServerIndexServiceEvents.
//
// The registry is the settings document "Indexes" of the empty user id: block
// "IndexFiles" with one child per index id holding "IndexDefID", "Path",
// "Description" and "Live". Global indexes open once and are shared until they are
// closed, repaired or the session logs off. Saved and deleted documents are queued for
// the one indexer thread, which indexes them in every live index; its failures are
// judged on the maintenance thread (HandleIndexerThreadExceptions): damaged index
// files are repaired from the backup folder, an abort stops the thread, a document's
// failure is recorded in the problematic-jobs file beside the jobs file.
//
// Locks (all re-entrant but the open-index table's): the control lock of starting and
// stopping the indexer thread; the indexer-thread lock (the thread pointer, queueing,
// the indexing locks), held only for a moment and never while waiting for the thread;
// then the index-lock lock or the remote-index lock. The service lock (the base's)
// guards opening, closing all, repairing and deleting, with an index's own lock
// inside it. The open-index table has a lock of its own, the innermost of all, under
// which nothing else is taken (a closing index removes itself under it). The
// exceptions lock and the problematic-jobs lock stand alone.
#pragma once

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_indexerthread.h>
#include <kelmarnetsrv_indexrecoveryprocessor.h>

#include <kelmardb_dbindexservicebase.h>
#include <kelmardb_sqlsources.h>

#include <KelmarDef_LogonEvents.h>
#include <KelmarIdxStream_Indexer.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KelmarNetSrv {

class Server;

class ServerIndexService : public KelmarDB::DBIndexServiceBase,
                           public KelmarDef::ILogonEvents,
                           public KelmarDB::IAsyncIndexingService,
                           public IServerIndexService,
                           public IIndexerThreadService,
                           public IServerIndexServiceEvents
{
public:
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using DocumentPtrC = Holdwell::AutoPtrC<KelmarDoc::Document>;
    using IndexProxyPtrC = Holdwell::CoPtrC<KelmarIdx::IIndexProxy>;
    using RemoteIndexProxyPtrC = Holdwell::CoPtrC<KelmarIdx::IRemoteIndexProxy>;
    using IndexProxies = KelmarDoc::IIndexService::IndexProxies;

    // Problematic jobs added since the last flush after which the file is written.
    static constexpr int kProblematicJobsFlushCount = 100;
    static constexpr double kProblematicJobsFlushSeconds = 15.0;

    explicit ServerIndexService(vosk::IServiceEnvironment* environment);
    ~ServerIndexService() override;

    static Holdwell::CoPtr<ServerIndexService> Create(vosk::IServiceEnvironment* environment);

    using DBIndexServiceBase::AddRef;
    using DBIndexServiceBase::QueryInterface;
    using DBIndexServiceBase::Release;

    // ---- KelmarDoc::IIndexService and the base
    void DiscoverLocalIndexes(LocalIndexProxies& indexes) override;
    void DiscoverRemoteIndexes(IndexProxies& indexes) override;
    // Message 1001: the server has no local indexes.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String& fileName) const override;
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String& name,
                                                      KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    // Opens the proxy's files; the index is not kept.
    Holdwell::CoPtr<KelmarIdx::IIndex>
    OpenLocalIndex(const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>& proxy,
                   KelmarDoc::LocalIndexOpenModeEnum mode) const override;
    // The open index of the id, opened (mode liomOpenOrCreate) when needed; empty for
    // an id the registry lacks.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& indexID) const override;
    // Every live index under the document's lock; the first failure is raised as a
    // KelmarDB::IndexDocumentExceptionInfo and the indexes after it are left alone.
    void IndexDocument(DocumentPtrC document) override;
    String GetDefaultStopWordsFileName() const override;
    String GetDefaultPositiveWordsFileName() const override;
    String GetDefaultSynonymSetFileName() const override;

    // ---- KelmarDef::ILogonEvents
    void AfterLogon() override {}
    void AfterLogoff() override;
    void BeforeLogon() override {}
    void BeforeLogoff() override;

    // ---- KelmarDB::IAsyncIndexingService and IServerIndexService
    void AsyncIndexDocument(const DocKey& key) override;
    void AsyncUnindexDocument(const DocKey& key) override;
    void CloseAllRemoteIndexes() override;
    void DiscoverLiveRemoteIndexes(IndexProxies& indexes) override;
    void EmptyRemoteIndexDefinitions() override;
    String GetIndexFilePathBase(const String& indexID) const override;
    void GetIndexesFolders(vosk::ArrayT<String>& folders, bool includeNotLive) const override;
    bool GetIndexHierarchicalFields() override;
    bool GetRecoveringIndexes() const override;
    Chronel::TimeSpan GetIndexRecoveryTimeLeft() const override;
    void IndexDocument(const DocKey& key) override;
    void RecoverIndexes() override;
    void RegisterIndexLockForThread() override;
    void RestoreIndex(const IndexProxyPtrC& proxy) override;
    Holdwell::CoPtr<KelmarIdx::IIndex> SafeOpenRemoteIndex(const IndexProxyPtrC& proxy) override;
    void SetBackupIndexFolder(const String& folder) override;
    void SetLockAllIndexTimeStamps(bool lock) override;
    void SyncRemoteIndexDefinition(const Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& proxy,
                                   const String& path) override;
    void UnindexDocument(const DocKey& key) override;
    void UnregisterIndexLockForThread() override;

    // ---- IIndexerThreadService
    void AddIndexerThreadExceptionInfo(const Faulter::ExceptionInfoPtr& info) override;
    String GetIndexerThreadJobsFileName() const override;
    int GetIndexingJobCount() const override;
    std::uint32_t GetThreadId() const override;
    void HandleIndexerThreadExceptions() override;
    void IndexerThreadJobsChanged(int jobCount) override;
    bool IsIndexerThreadTerminated() const override;
    void LockIndexing() override;
    void RestartIndexerThread() override;
    void StartIndexerThread() override;
    void StopIndexerThread(unsigned long milliseconds) override;
    void UnLockIndexing() override;

    // ---- IServerIndexServiceEvents
    void AfterDeleteDocument(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                             const DocKey& key) override;
    void AfterSaveDocument(const KelmarDoc::PersistentDocumentPtr& document) override;
    void ClientTokensChanged(int oldCount, int newCount) override;

    // ---- not virtual
    String GetIndexFolder(const String& indexID) const;
    bool FindInStorage(const String& indexID, String& indexDefID, String& path, String& description) const;
    bool IsIndexLockForThreadSet() const;
    Holdwell::CoPtr<Server> GetServer() const;
    void IndexDocument_(const RemoteIndexProxyPtrC& proxy, const DocumentPtrC& document);
    void UnindexDocument_(const RemoteIndexProxyPtrC& proxy, const DocKey& key);
    void Indexer_OnAllowIndexing(KelmarIdxStream::IndexerBase* indexer, DocumentPtrC document, bool& allow);
    void Indexer_IndexClonedDocument(KelmarIdxStream::IndexerBase* indexer, const DocKey& key, bool& allow);
    // The failed job of the document (the wrapper's key and indexing type).
    void AddProblematicJob(KelmarDB::IndexDocumentExceptionInfo::IndexingTypeEnum type, const DocKey& key);
    void FlushProblematicJobs();
    // "<folder>/<name>_Problematic_Jobs.<ext>" beside the jobs file.
    String GetProblematicJobsFileName() const;
    // Replaces the index's files by the backup's; raises on failure.
    void RepairIndex(const IndexProxyPtrC& proxy);
    // Closes the index when it is open and deletes its files; the registry keeps it.
    void DeleteIndex(const IndexProxyPtrC& proxy);
    // The number of open global indexes.
    int GetOpenIndexCount_() const;
    Holdwell::CoPtr<IndexerThread> GetIndexerThread_() const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void DoAfterIndexClose(const IndexPtr& index) override;

private:
    void WriteLog_(const String& text) const;
    void QueryRemoteIndexProxies_();
    void SetIndexReadCacheSize(const IndexPtr& index) const;
    void SetTimeStampState_(const IndexPtr& index) const;
    // Opens the index of the id that is not open yet; under the service's lock.
    Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex_(const String& indexID) const;
    // The open index of the id, or empty.
    IndexPtr FindOpenIndex_(const String& indexID) const;
    IndexPtr TakeOpenIndex_(const String& indexID);
    // `work` with an indexer over the open index, under the index's lock; an index
    // closed by another thread in between is opened again, a few rounds at most.
    void RunIndexer_(const RemoteIndexProxyPtrC& proxy,
                     const std::function<void(const IndexPtr&, KelmarIdxStream::Indexer&)>& work);
    void ApplyWordLists_(KelmarIdxStream::Indexer& indexer);
    void StopIndexerThread_(unsigned long milliseconds);
    void StartIndexerThread_();

    // Start, stop and restart of the indexer thread, one at a time.
    mutable std::recursive_mutex m_ControlLock;
    mutable Holdwell::ThreadMutex m_IndexLockLock;
    std::unordered_multiset<std::uint32_t> m_IndexLockThreads;
    mutable Holdwell::ThreadMutex m_IndexerThreadLock;
    Holdwell::CoPtr<IndexerThread> m_pIndexerThread;
    // The indexer thread each calling thread locked, innermost last.
    std::unordered_map<std::uint32_t, std::vector<Holdwell::CoPtr<IndexerThread>>> m_IndexingLocks;
    mutable Holdwell::ThreadMutex m_ExceptionsLock;
    std::deque<Faulter::ExceptionInfoPtr> m_IndexerExceptions;
    mutable Holdwell::ThreadMutex m_ProblematicJobsLock;
    std::vector<IndexerThreadJob> m_ProblematicJobs;
    std::optional<std::chrono::steady_clock::time_point> m_LastFlushTime;
    int m_nJobsAtLastFlush = 0;
    std::atomic<bool> m_bUpdateRemoteIndexProxies{true};
    std::atomic<bool> m_bLockAllIndexTimeStamps{false};
    mutable Holdwell::ThreadMutex m_RemoteIndexLock;
    IndexProxies m_RemoteIndexes;
    // The open global indexes by id, under their own lock (innermost).
    mutable std::mutex m_OpenIndexesLock;
    std::unordered_map<std::u16string, IndexPtr> m_OpenIndexes;
    Holdwell::CoPtr<IIndexRecoveryProcessor> m_pRecoveryProcessor;
    std::atomic<int> m_nHierarchicalFields{0};
    mutable std::mutex m_WordListsLock;
    Holdwell::RefDataPtr<KelmarDoc::WordSet> m_pPositiveWords;
    Holdwell::RefDataPtr<KelmarDoc::WordSet> m_pStopWords;
    Holdwell::AutoPtr<KelmarIdx::SynonymSet> m_pSynonymSet;
    mutable std::mutex m_BackupLock;
    String m_BackupIndexFolder;
};

Holdwell::CoPtr<KelmarDoc::IIndexService> CreateIndexService(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::ServerIndexService, 0x9B2E4D17, 0x3C85, 0x4A6F, 0x8E, 0x0B, 0x61, 0xD9,
                     0x2A, 0x54, 0xF7, 0x3C);
