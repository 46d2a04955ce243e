// What the server, its session, its requests and its threads ask of the server's
// index service: the registry and opening of the global indexes, the recovery, the
// indexer thread, and the document and client events that queue indexing work. The
// index service answers all three interfaces (and KelmarDef::ILogonEvents,
// KelmarDB::IAsyncIndexingService) through the session's environment.
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Chronel_TimeSpan.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarNetSrv {

// The server's global indexes: their registry, opening with repair, the recovery and
// the indexing of single documents. Operations in slot order.
struct IServerIndexService : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using IndexProxies = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IIndexProxy>>;

    // Queues the document and the documents that refer to it for the indexer;
    // nothing happens without an indexer thread or while the calling thread holds
    // an index lock (IndexLockForThread).
    virtual void AsyncIndexDocument(const KelmarDef::DocKey& key) = 0;
    virtual void AsyncUnindexDocument(const KelmarDef::DocKey& key) = 0;
    virtual void CloseAllRemoteIndexes() = 0;
    // The registered indexes marked live, in registry order; `indexes` is replaced.
    virtual void DiscoverLiveRemoteIndexes(IndexProxies& indexes) = 0;
    virtual void EmptyRemoteIndexDefinitions() = 0;
    // The registered path without its extension; empty for an unknown id.
    virtual String GetIndexFilePathBase(const String& indexID) const = 0;
    // The folders of the index files, each once; `folders` is replaced.
    virtual void GetIndexesFolders(vosk::ArrayT<String>& folders, bool includeNotLive) const = 0;
    virtual bool GetIndexHierarchicalFields() = 0;
    // True while the recovery repairs or rebuilds indexes.
    virtual bool GetRecoveringIndexes() const = 0;
    virtual Chronel::TimeSpan GetIndexRecoveryTimeLeft() const = 0;
    // Loads the stored document and indexes it in every live index.
    virtual void IndexDocument(const KelmarDef::DocKey& key) = 0;
    // Repairs or rebuilds the server's live indexes; tells the server
    // (Server::DoAfterRecoveringIndexes) when done.
    virtual void RecoverIndexes() = 0;
    virtual void RegisterIndexLockForThread() = 0;
    // Copies the backup over the index's files; a failure is logged, not raised.
    virtual void RestoreIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>& proxy) = 0;
    // Opens the index; a damaged one is repaired from its backup or made anew.
    virtual Holdwell::CoPtr<KelmarIdx::IIndex>
    SafeOpenRemoteIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>& proxy) = 0;
    virtual void SetBackupIndexFolder(const String& folder) = 0;
    virtual void SetLockAllIndexTimeStamps(bool lock) = 0;
    // Adds or updates the registry entry of the proxy's index with the main file.
    virtual void SyncRemoteIndexDefinition(const Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& proxy,
                                           const String& path) = 0;
    virtual void UnindexDocument(const KelmarDef::DocKey& key) = 0;
    virtual void UnregisterIndexLockForThread() = 0;

protected:
    ~IServerIndexService() = default;
};

// The indexer thread as the server, its session and the thread itself drive it.
struct IIndexerThreadService : public IUnknown
{
    using String = Textura::StringT<char16_t>;

    // Keeps the failure of one job step for HandleIndexerThreadExceptions.
    virtual void AddIndexerThreadExceptionInfo(const Faulter::ExceptionInfoPtr& info) = 0;
    virtual String GetIndexerThreadJobsFileName() const = 0;
    virtual int GetIndexingJobCount() const = 0;
    virtual std::uint32_t GetThreadId() const = 0;
    // Handles the failures the indexer thread recorded, one at a time; a failed
    // document job is kept as a problematic job.
    virtual void HandleIndexerThreadExceptions() = 0;
    virtual void IndexerThreadJobsChanged(int jobCount) = 0;
    virtual bool IsIndexerThreadTerminated() const = 0;
    // Holds the indexer back from indexing documents until the matching unlock on
    // the same thread; the locks nest. Use TempLockIndexing.
    virtual void LockIndexing() = 0;
    virtual void RestartIndexerThread() = 0;
    virtual void StartIndexerThread() = 0;
    // Asks the indexer thread to end and waits for it; past `milliseconds` it logs
    // so and waits for the job step under way. Tells the server that it stopped.
    virtual void StopIndexerThread(unsigned long milliseconds) = 0;
    virtual void UnLockIndexing() = 0;

protected:
    ~IIndexerThreadService() = default;
};

struct IServerIndexServiceEvents : public IUnknown
{
    // Queue the removal or the indexing of a document whose definition belongs to
    // the session's definition set (a saved document locked lsNoReadWrite is not
    // indexed).
    virtual void AfterDeleteDocument(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                     const KelmarDef::DocKey& key) = 0;
    virtual void AfterSaveDocument(const KelmarDoc::PersistentDocumentPtr& document) = 0;
    // From no client to some the indexer's priority is lowered, back to none it is
    // normal again.
    virtual void ClientTokensChanged(int oldCount, int newCount) = 0;

protected:
    ~IServerIndexServiceEvents() = default;
};

// Keeps the indexer from changing indexes for the life of the object. It unlocks
// exactly when it locked: the service unlocks the very indexer thread it locked,
// even when that thread was stopped or replaced in between.
class TempLockIndexing
{
public:
    explicit TempLockIndexing(const Holdwell::CoPtr<IIndexerThreadService>& service) : m_pService(service)
    {
        if (m_pService && !m_pService->IsIndexerThreadTerminated()) {
            m_pService->LockIndexing();
            m_bLocked = true;
        }
    }
    ~TempLockIndexing()
    {
        if (m_bLocked)
            m_pService->UnLockIndexing();
    }
    TempLockIndexing(const TempLockIndexing&) = delete;
    TempLockIndexing& operator=(const TempLockIndexing&) = delete;

private:
    Holdwell::CoPtr<IIndexerThreadService> m_pService;
    bool m_bLocked = false;
};

// Holds an index's own lock for the life of the object, around a read of the index
// that others may write meanwhile. Every writer of an index holds that lock for the
// whole of its transaction (the indexer for each document it indexes or removes), and
// a list commits its records before the transaction's last list and its journal have
// reached the files: a reader under the lists' own locks alone meets a document half
// written (doc pointers whose block infos are not there yet) or records not yet in
// their file, which read as a corrupt file. Under this lock it sees the index as the
// last whole transaction left it, or waits for it.
//
// Taken after the index is open and inside the indexing hold and the client token's
// lock, never around an open or a close of an index (the index service takes its own
// lock first, then the index's) nor around the token's lock. An empty index holds
// nothing.
class IndexReadLock
{
public:
    // `index`: a CoPtr or CoPtrC of the index.
    template <class IndexPtr>
    IndexReadLock(const IndexPtr& index, const char* file, int line) : m_Lock(MutexOf(index), file, line)
    {}
    IndexReadLock(const IndexReadLock&) = delete;
    IndexReadLock& operator=(const IndexReadLock&) = delete;

private:
    template <class IndexPtr>
    static Holdwell::ThreadMutex* MutexOf(const IndexPtr& index)
    {
        Holdwell::CoPtr<Holdwell::IGetThreadMutex> getter;
        if (index.IsNull() || Holdwell::TryQueryInterface(getter, index) < 0 || getter.IsNull())
            return nullptr;
        return getter->GetThreadMutex();
    }

    Loomtrace::DbgThreadMutexLock m_Lock;
};

// Marks the calling thread as holding an index lock for the life of the object:
// its saves and deletes queue no indexing.
class IndexLockForThread
{
public:
    explicit IndexLockForThread(const Holdwell::CoPtr<IServerIndexService>& service) : m_pService(service)
    {
        m_pService->RegisterIndexLockForThread();
    }
    ~IndexLockForThread() { m_pService->UnregisterIndexLockForThread(); }
    IndexLockForThread(const IndexLockForThread&) = delete;
    IndexLockForThread& operator=(const IndexLockForThread&) = delete;

private:
    Holdwell::CoPtr<IServerIndexService> m_pService;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerIndexService, 0x41BBA8D6, 0xAB31, 0x4EB0, 0xBE, 0x8C, 0x87, 0xFA,
                     0x86, 0xC0, 0xE1, 0xFE);
PLATFORM_DEFINE_UUID(KelmarNetSrv::IIndexerThreadService, 0x3991B3B1, 0x0141, 0x400F, 0x87, 0x98, 0x4D, 0xA1,
                     0xA8, 0xE0, 0x17, 0x7C);
PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerIndexServiceEvents, 0xFD66E868, 0x7705, 0x4A40, 0x96, 0xDA, 0x2C,
                     0x94, 0x03, 0x56, 0xB2, 0x94);
