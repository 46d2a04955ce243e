// The one indexer thread of the server: it takes the jobs of its index queue one at a
// time and has the server index service index or unindex the document of each, with
// a database connection reserved for the step. The queue is read from the jobs file
// when the thread starts and written back to it when the thread ends.
//
// A step does nothing while indexing is locked (the lock count is not zero). A failed
// step leaves its job at the head and hands the failure to the indexer-thread service;
// a job that failed three times in a row leaves the queue and is reported to the
// server as a skipped problematic job. Between steps the thread pauses: 500 ms at the
// lowest priority or with an empty queue, else 50 ms, looking at a stop request every
// 100 ms; a stop request ends it after the step under way.
#pragma once

#include <kelmarnetsrv_indexqueue.h>

#include <Loomer_Threads.h>
#include <Vexbind_COMID.h>

#include <atomic>

namespace KelmarNetSrv {

class IndexerThread : public Loomer::Thread
{
public:
    using DocKey = KelmarDef::DocKey;

    // Failures in a row after which a job leaves the queue.
    static constexpr int kMaxJobFailures = 3;

    // Created suspended; Resume starts it.
    explicit IndexerThread(vosk::IServiceEnvironment* environment);

    virtual Vexbind::COMID GetGUID() const { return m_GUID; }

    void AddIndexingJob(const DocKey& key) { m_pQueue->Enqueue(jtIndexing, key); }
    void AddUnindexingJob(const DocKey& key) { m_pQueue->Enqueue(jtUnindexing, key); }
    int GetJobCount() const { return m_pQueue->GetJobCount(); }
    void Lock() { m_nLockCount.fetch_add(1); }
    void Unlock() { m_nLockCount.fetch_sub(1); }
    int GetLockCount_() const { return m_nLockCount.load(); }
    Holdwell::CoPtr<IIndexQueue> GetQueue_() const { return m_pQueue; }

protected:
    ~IndexerThread() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void DoAfterExecute() override;
    void Execute() override;

private:
    // One job step; the key of the job it took, when it took one.
    void ProcessNextJob(DocKey& taken);
    // Counts the failures of the head job in a row; the third removes it.
    void JobFailed_(const DocKey& key);

    vosk::IServiceEnvironment* const m_pEnv;
    const Vexbind::COMID m_GUID;
    Holdwell::CoPtr<IIndexQueue> m_pQueue;
    IndexerThreadJobType m_CurrentJobType = jtUnknown;
    DocKey m_CurrentJobKey;
    std::atomic<int> m_nLockCount{0};
    DocKey m_FailedKey;
    int m_nFailures = 0;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IndexerThread, 0x0E7B3A61, 0x52D4, 0x4F29, 0xA6, 0x13, 0xC8, 0x4D, 0x9E,
                     0x27, 0x71, 0xB5);
