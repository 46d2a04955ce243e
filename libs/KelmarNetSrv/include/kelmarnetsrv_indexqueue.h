// The queue of the indexer thread: one waiting job per document key, kept in order.
// At most 500 jobs wait in memory at the input; when that many wait they move to a
// temporary jobs file ("IndexQueue" with a time stamp, in the temporary folder),
// which is read back when the jobs before it are done. The queue writes its changes
// to the server log and tells the indexer-thread service of each new job count.
//
// The job that PeekJob handed out stays at the head until RemoveJob takes it, even
// when the same key is queued meanwhile: the new job then waits at the end.
//
// Threads: every operation takes the queue's own mutex (re-entrant); the job count
// is reported after it is released.
#pragma once

#include <kelmarnetsrv_indexerthreadjobs.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_TerminateRequested.h>

#include <platform/com.h>

#include <deque>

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
    // Removes the job PeekJob handed out.
    virtual void RemoveJob() = 0;
    virtual void ReadJobs(const String& fileName,
                          const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate) = 0;
    // Writes the waiting jobs to the file, or deletes it when none waits; an empty
    // name writes nothing.
    virtual void WriteJobs(const String& fileName) = 0;

protected:
    ~IIndexQueue() = default;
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
    void RemoveJob() override;
    void ReadJobs(const String& fileName,
                  const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate) override;
    void WriteJobs(const String& fileName) override;

    // The temporary files that hold jobs now, oldest first.
    std::vector<String> GetUnloadFiles_() const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    struct UnloadFile
    {
        String name;
        int count;
    };
    void Enqueue_(const IndexerThreadJob& job);
    void Unload_();
    // Moves the oldest file into the output when the output is used up.
    void Reload_();
    int Count_() const;
    void Log_(const String& text) const;
    void ReportCount_(int count) const;

    vosk::IServiceEnvironment* const m_pEnv;
    mutable Holdwell::ThreadMutex m_Mutex;
    // Oldest first: the output (read back from a file), the files, the input.
    std::deque<IndexerThreadJob> m_Output;
    std::deque<UnloadFile> m_Files;
    std::deque<IndexerThreadJob> m_Input;
    // The head was handed out by PeekJob and is not yet removed.
    bool m_bPeeked = false;
};

Holdwell::CoPtr<IIndexQueue> CreateIndexQueue(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IIndexQueue, 0x6F0D3C52, 0x1A2B, 0x4C7E, 0x9D, 0x41, 0x5B, 0x7E, 0x20,
                     0xC3, 0x88, 0x1D);
