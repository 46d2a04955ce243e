// What the server and its session ask of the server's index service: the indexer
// thread, the recovery of the global indexes, the folders of the index files, and the
// document and client events that queue indexing work. The index service answers all
// three interfaces (and KelmarDef::ILogonEvents) through the session's environment.
#pragma once

#include <kelmardoc_persistentdocument.h>

#include <Chronel_TimeSpan.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarNetSrv {

struct IServerIndexService : public IUnknown
{
    using String = Textura::StringT<char16_t>;

    // The folders of the index files; `folders` is replaced.
    virtual void GetIndexesFolders(vosk::ArrayT<String>& folders, bool existingOnly) const = 0;
    // True while the recovery repairs or rebuilds indexes.
    virtual bool GetRecoveringIndexes() const = 0;
    virtual Chronel::TimeSpan GetIndexRecoveryTimeLeft() const = 0;
    // Repairs or rebuilds the server's global indexes; tells the server
    // (Server::DoAfterRecoveringIndexes) when done.
    virtual void RecoverIndexes() = 0;
    // Queues the document and the documents that refer to it for the indexer;
    // nothing happens without an indexer thread or while the calling thread holds
    // the indexing lock.
    virtual void AsyncIndexDocument(const KelmarDef::DocKey& key) = 0;

protected:
    ~IServerIndexService() = default;
};

struct IIndexerThreadService : public IUnknown
{
    virtual void StartIndexerThread() = 0;
    virtual bool IsIndexerThreadTerminated() const = 0;
    virtual std::uint32_t GetThreadId() const = 0;
    // Handles the failures the indexer thread recorded, one at a time; a failed
    // document job is kept as a problematic job.
    virtual void HandleIndexerThreadExceptions() = 0;
    // Asks the indexer thread to end and waits up to `milliseconds`, then ends it
    // forcibly; tells the server that the thread stopped.
    virtual void StopIndexerThread(unsigned long milliseconds) = 0;
    // Holds the indexer back from indexing documents until the matching unlock;
    // the locks of one thread nest. Use TempLockIndexing.
    virtual void LockIndexing() = 0;
    virtual void UnlockIndexing() = 0;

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

// Keeps the indexer from indexing documents for the life of the object.
class TempLockIndexing
{
public:
    explicit TempLockIndexing(const Holdwell::CoPtr<IIndexerThreadService>& service) : m_pService(service)
    {
        if (m_pService)
            m_pService->LockIndexing();
    }
    ~TempLockIndexing()
    {
        if (m_pService)
            m_pService->UnlockIndexing();
    }
    TempLockIndexing(const TempLockIndexing&) = delete;
    TempLockIndexing& operator=(const TempLockIndexing&) = delete;

private:
    Holdwell::CoPtr<IIndexerThreadService> m_pService;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerIndexService, 0x41BBA8D6, 0xAB31, 0x4EB0, 0xBE, 0x8C, 0x87, 0xFA,
                     0x86, 0xC0, 0xE1, 0xFE);
PLATFORM_DEFINE_UUID(KelmarNetSrv::IIndexerThreadService, 0x3991B3B1, 0x0141, 0x400F, 0x87, 0x98, 0x4D, 0xA1,
                     0xA8, 0xE0, 0x17, 0x7C);
PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerIndexServiceEvents, 0xFD66E868, 0x7705, 0x4A40, 0x96, 0xDA, 0x2C,
                     0x94, 0x03, 0x56, 0xB2, 0x94);
