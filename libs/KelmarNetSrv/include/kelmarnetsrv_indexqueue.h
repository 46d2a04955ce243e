// The queue of the indexer thread: jobs taken oldest first. At most 500 of the newest
// jobs wait in memory at the input, one per document key (a key queued again there
// replaces its job and moves to the newest place). When 500 wait, they move to an
// unload file ("IndexQueue" with a time stamp, in the temporary folder), which is read
// back into the output when the jobs before it are done. The queue writes its jobs to
// the server log (when it is enabled) and tells the indexer-thread service of
// every new job count.
//
// The job that PeekJob handed out stays at the front until RemoveJob takes it, even
// when the same key is queued meanwhile: the new job then waits as a job of its own.
//
// A reload that fails leaves the queue as it was and raises, again at the next call.
// An unload file that has gone (the temporary folder is cleaned by the system) is
// dropped with its jobs: the count falls by them and the log says so.
//
// Threads: every operation holds the queue's re-entrant lock for its whole run, file
// work, count announcements and log lines included.
#pragma once

#include <kelmarnetsrv_indexerthreadjobs.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_HashLists.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Lists.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_TerminateRequested.h>

#include <platform/com.h>

#include <cstdint>
#include <vector>

namespace KelmarNetSrv {

struct IIndexQueue : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;

    virtual void Enqueue(IndexerThreadJobType type, const DocKey& key) = 0;
    virtual int GetJobCount() const = 0;
    virtual bool IsEmpty() const = 0;
    // The next job, which stays queued; false with jtUnknown and an empty key.
    virtual bool PeekJob(IndexerThreadJobType& type, DocKey& key) = 0;
    // Queues the jobs of a jobs file in its order; the file stays.
    virtual void ReadJobs(const String& fileName,
                          const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate) = 0;
    // Removes the next job; an empty queue is an assertion.
    virtual void RemoveJob() = 0;
    // Moves every job into the file, oldest first, or deletes the file when none
    // waits; an empty name writes nothing.
    virtual void WriteJobs(const String& fileName) = 0;

protected:
    ~IIndexQueue() = default;
};

// The count of every job the queue holds, announced at each change.
struct IndexQueueJobCounter
{
    explicit IndexQueueJobCounter(vosk::IServiceEnvironment* services) : m_pServices(services) {}

    // Adds `delta` and announces the new count.
    void Change(std::int32_t delta);

    vosk::IServiceEnvironment* const m_pServices;
    std::int32_t m_nJobCount = 0;
};

class IndexQueue : public Holdwell::UnknownImplBase, public IIndexQueue
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Jobs that wait in memory at the input before they move to a file.
    static constexpr int kInputLimit = 500;

    explicit IndexQueue(vosk::IServiceEnvironment* environment);
    ~IndexQueue() override;

    void Enqueue(IndexerThreadJobType type, const DocKey& key) override;
    int GetJobCount() const override;
    bool IsEmpty() const override;
    bool PeekJob(IndexerThreadJobType& type, DocKey& key) override;
    void ReadJobs(const String& fileName,
                  const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate) override;
    void RemoveJob() override;
    void WriteJobs(const String& fileName) override;

    // The unload files that hold jobs now, oldest first.
    std::vector<String> GetUnloadFiles_() const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    friend class FetchIterator;

    struct UnloadFile
    {
        String path;
        // The jobs written to it.
        std::int32_t count = 0;
    };

    void Unload_();
    // Reloads the oldest file when the output is used up, dropping files that are gone.
    void Reload_();
    // The next job (reloading first); an empty queue is an assertion.
    const IndexerThreadJob& Front_();
    // Writes text() when the server log is enabled.
    template <class Text>
    void Log_(const Text& text) const;

    vosk::IServiceEnvironment* const m_pEnv;
    mutable Holdwell::ThreadMutex m_Mutex;
    IndexQueueJobCounter m_JobCounter;
    // First the newest job, last the oldest, in every list.
    vosk::HashListT<IndexerThreadJob> m_InputQueue;
    vosk::ListT<IndexerThreadJob> m_OutputQueue;
    vosk::ListT<UnloadFile> m_UnloadedFiles;
    // The front was handed out by PeekJob and is not yet removed.
    bool m_bFrontHandedOut = false;
};

Holdwell::CoPtr<IIndexQueue> CreateIndexQueue(vosk::IServiceEnvironment* environment);

// Queues every job given through Enqueue; its count is the queue's, and emptying it
// leaves the queue alone.
class EnqueueInserter : public vosk::Private::CountedT<vosk::InserterT<const IndexerThreadJob&>>
{
public:
    explicit EnqueueInserter(IIndexQueue* queue) : m_pQueue(queue) {}

    void Add(const IndexerThreadJob& job) override { m_pQueue->Enqueue(job.GetType(), job.GetKey()); }
    int Count() const override { return m_pQueue->GetJobCount(); }
    Holdwell::RefPtr<vosk::InserterT<const IndexerThreadJob&>> CreateInserterClone() const override;
    void Empty() override {}

private:
    IIndexQueue* const m_pQueue;
};

// Takes the queue's jobs oldest first: the current element is the front, Next removes
// it, and the end is an empty queue. Reset does nothing.
class FetchIterator : public vosk::Private::CountedT<vosk::IteratorT<IndexerThreadJob>>
{
public:
    explicit FetchIterator(IndexQueue* queue) : m_pQueue(queue) {}

    bool AtEnd() const override { return m_pQueue->GetJobCount() == 0; }
    bool AtLast() const override { return m_pQueue->GetJobCount() == 1; }
    IndexerThreadJob c_At() const override { return m_pQueue->Front_(); }
    Holdwell::RefPtr<vosk::IteratorT<IndexerThreadJob>> CreateIteratorClone() const override;
    void Next() override { m_pQueue->RemoveJob(); }
    void Reset() override {}

private:
    IndexQueue* const m_pQueue;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IIndexQueue, 0x6F0D3C52, 0x1A2B, 0x4C7E, 0x9D, 0x41, 0x5B, 0x7E, 0x20,
                     0xC3, 0x88, 0x1D);
