/*
 * Keeps index jobs in order of arrival in three stages, so that a long queue does not stay in
 * memory. New jobs enter at the head of the input queue; when that is full it is written to a
 * temporary file, and files are read back oldest first into the output queue as that runs empty.
 * The front is thus the tail of the output queue, else the last job of the oldest file, else the
 * tail of the input queue. The public operations hold one mutex, and the job counter covers all
 * three stages.
 */
#include <kelmarnetsrv_indexqueue.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_serversession.h>

#include "requests/kelmarnetsrv_resources.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Pathwise_TimeStamp.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_indexqueue";
using String = IIndexQueue::String;
namespace Jobs = IndexerThreadJobs::XMLPersistency;

// "IndexQueue" with the time stamp of now, in the temporary folder.
String UnloadFileName()
{
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    return Pathwise::CombineDirFileName(Pathwise::GetTempFolder(),
                                        Pathwise::AddTimeStampToFileName(String(u"IndexQueue"), now));
}

// The iterator the unload file is written from: the input queue newest first.
class InputIterator : public vosk::Private::CountedT<vosk::IteratorT<IndexerThreadJob>>
{
public:
    explicit InputIterator(const vosk::ListIteratorT<IndexerThreadJob>& first) : m_It(first), m_First(first)
    {}

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    IndexerThreadJob c_At() const override { return m_It.c_At(); }
    Holdwell::RefPtr<vosk::IteratorT<IndexerThreadJob>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::IteratorT<IndexerThreadJob>>(new InputIterator(*this));
    }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It = m_First; }

private:
    // Both iterators point into the input queue, so that queue must not change while a file is
    // being written from them.
    vosk::ListIteratorT<IndexerThreadJob> m_It;
    vosk::ListIteratorT<IndexerThreadJob> m_First;
};

} // namespace

void IndexQueueJobCounter::Change(std::int32_t delta)
{
    // Enqueue, Reload_ and RemoveJob get here with the queue's mutex held, so
    // IndexerThreadJobsChanged runs inside it and receives the counts in order.
    m_nJobCount += delta;
    m_pServices->GetService<IIndexerThreadService>()->IndexerThreadJobsChanged(m_nJobCount);
}

IndexQueue::IndexQueue(vosk::IServiceEnvironment* environment)
    : m_pEnv(environment), m_JobCounter(environment)
{}

// The unload files stay: after a clean end WriteJobs has consumed them.
IndexQueue::~IndexQueue() = default;

Holdwell::CoPtr<IIndexQueue> CreateIndexQueue(vosk::IServiceEnvironment* environment)
{
    auto* const object = new Holdwell::UnknownImplT<IndexQueue>(environment);
    void* queue = nullptr;
    const HRESULT result = object->QueryInterface(uuidT<IIndexQueue>::uuid(), &queue);
    object->Release();
    if (result < 0 || !queue)
        Holdwell::Private::InvalidCast<IndexQueue*, Holdwell::CoPtr<IIndexQueue>>("Holdwell_CoPtr", __LINE__);
    return Holdwell::CoPtr<IIndexQueue>(static_cast<IIndexQueue*>(queue));
}

HRESULT IndexQueue::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexQueue>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

template <class Text>
void IndexQueue::Log_(const Text& text) const
{
    // The text is made only for a log that is enabled: looking a string up is dear.
    const Holdwell::CoPtr<IServerLog> log = m_pEnv->GetService<IServerLog>();
    if (log->IsServerLogEnabled())
        log->WriteToServerLog(text());
}

void IndexQueue::Enqueue(IndexerThreadJobType type, const DocKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The check comes before the insert, so the input queue does not grow past kInputLimit.
    // Unloading moves jobs to another stage and leaves the job count alone.
    if (m_InputQueue.GetCount() == kInputLimit)
        Unload_();
    const IndexerThreadJob job(type, key);
    vosk::HashListT<IndexerThreadJob>::Iterator found;
    vosk::HashListT<IndexerThreadJob>::Iterator added;
    // Only the input queue is searched: a job already in the output queue or in a file is queued a
    // second time. A job found here, unless it was handed out, moves to the newest place without
    // changing the count, so A, B, C from oldest to newest becomes B, C, A when A comes again.
    if (m_InputQueue.Find(job, found)) {
        // The front handed out stays the front, so that RemoveJob takes it and not
        // the job after it: it moves to the output, which is empty while the front
        // lies in the input, and the new job counts as a job of its own.
        const bool handedOut = m_bFrontHandedOut && m_OutputQueue.IsEmpty() && m_UnloadedFiles.IsEmpty() &&
                               found.GetListIterator_().AtLast();
        // Say the thread has peeked at A, the sole job, and A is queued again. The old A goes to
        // the output queue and the new one to the input, so the count goes from 1 to 2; RemoveJob
        // then takes the old A and the new one is still run. The copy is made before Remove, while
        // found still refers to the element.
        if (handedOut)
            m_OutputQueue.AddTail(found.cref_At());
        m_InputQueue.Remove(found);
        m_InputQueue.AddHead(job, added);
        if (handedOut)
            m_JobCounter.Change(1);
    } else {
        m_InputQueue.AddHead(job, added);
        m_JobCounter.Change(1);
    }
    if (type == jtIndexing)
        Log_([&] {
            return String(
                Private::LoadStringW(Private::IDS_DOC_QUEUED_FOR_INDEX, "IDS_DOC_QUEUED_FOR_INDEX") +
                key.GetText().SQuote());
        });
    else
        Log_([&] {
            return String(
                Private::LoadStringW(Private::IDS_DOC_QUEUED_FOR_UNINDEX, "IDS_DOC_QUEUED_FOR_UNINDEX") +
                key.GetText().SQuote());
        });
}

void IndexQueue::Unload_()
{
    // A name taken meanwhile (another queue in the same moment) is not overwritten: a
    // new moment is taken.
    for (;;) {
        String path = UnloadFileName();
        while (Pathwise::FileExists(path))
            path = UnloadFileName();
        InputIterator jobs(m_InputQueue.GetFirst().GetListIterator_());
        // The existence test alone leaves a gap in which another writer can take the name. With
        // replace false the write then returns false and the loop tries again.
        if (!Jobs::WriteJobsToFile(path, jobs, false))
            continue;
        // The count is kept with the path so that Reload_ can correct the total if the file
        // disappears. The input queue is emptied only after the write has succeeded, so an
        // exception there loses no jobs.
        m_UnloadedFiles.AddHead(UnloadFile{path, m_InputQueue.GetCount()});
        m_InputQueue.RemoveAll();
        return;
    }
}

void IndexQueue::Reload_()
{
    // Loops because a file may be missing or hold no jobs, which leaves the output queue empty
    // with later files still to try.
    while (m_OutputQueue.IsEmpty() && !m_UnloadedFiles.IsEmpty()) {
        const UnloadFile file = m_UnloadedFiles.GetLastIterator().cref_At();
        if (!Pathwise::FileExists(file.path)) {
            // Gone with the temporary folder's cleaning: its jobs cannot come back.
            m_UnloadedFiles.RemoveTail();
            // With 25 jobs counted and a missing file of 10, the count drops to 15.
            m_JobCounter.Change(-file.count);
            Log_([&] {
                return String(String::_Format(Private::LoadStringW(Private::IDS_INDEX_QUEUE_FILE_MISSING,
                                                                   "IDS_INDEX_QUEUE_FILE_MISSING")
                                                  .c_str(),
                                              file.path.SQuote(), String::_Format(u"%d", file.count)));
            });
            continue;
        }
        // Read aside: a read that fails leaves the queue as it was.
        vosk::ListT<IndexerThreadJob> jobs;
        Jobs::XMLReader reader([&jobs](const IndexerThreadJob& job) { jobs.AddTail(job); },
                               Holdwell::CoPtrC<vosk::ITerminateRequested>());
        reader.ReadFromURL(Markwell::XMLView(file.path));
        // The file is written newest first and AddTail keeps that order, so the oldest job is at
        // the tail, where Front_ and RemoveJob look.
        m_OutputQueue.Swap(jobs);
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(file.path, ignored);
        m_UnloadedFiles.RemoveTail();
    }
}

// The reference points into one of the lists, so callers must hold the mutex and copy what they
// need before changing the queue.
const IndexerThreadJob& IndexQueue::Front_()
{
    Reload_();
    if (!m_OutputQueue.IsEmpty())
        return m_OutputQueue.GetLastIterator().cref_At();
    if (m_InputQueue.IsEmpty())
        Faulter::ThrowAssertException("!IsEmpty()", kFile, __LINE__);
    return m_InputQueue.GetLast().cref_At();
}

int IndexQueue::GetJobCount() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return m_JobCounter.m_nJobCount;
}

bool IndexQueue::IsEmpty() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // The count includes jobs still in unload files, so no file is read to answer.
    return m_JobCounter.m_nJobCount == 0;
}

bool IndexQueue::PeekJob(IndexerThreadJobType& type, DocKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_JobCounter.m_nJobCount != 0) {
        Reload_();
        // Reload_ may have dropped the jobs of missing files, down to none. Without this second
        // test Front_ would throw its assertion on a queue that has merely become empty.
        if (m_JobCounter.m_nJobCount != 0) {
            const IndexerThreadJob& front = Front_();
            type = front.GetType();
            key = front.GetKey();
            m_bFrontHandedOut = true;
            return true;
        }
    }
    type = jtUnknown;
    key = DocKey();
    return false;
}

void IndexQueue::RemoveJob()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Called for what it does, not for its result: it reads the next file in if needed, so that
    // the right list is picked below, and it throws when the queue is empty.
    Front_();
    if (!m_OutputQueue.IsEmpty())
        m_OutputQueue.RemoveTail();
    else
        m_InputQueue.Remove(m_InputQueue.GetLast());
    m_bFrontHandedOut = false;
    m_JobCounter.Change(-1);
}

void IndexQueue::ReadJobs(const String& fileName,
                          const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    Log_([&] {
        return String(Private::LoadStringW(Private::IDS_READ_INDEX_JOBS, "IDS_READ_INDEX_JOBS") +
                      fileName.SQuote() + u"...");
    });
    const Holdwell::RefPtr<EnqueueInserter> inserter(new EnqueueInserter(this));
    Jobs::XMLReader reader([&inserter](const IndexerThreadJob& job) { inserter->Add(job); }, terminate);
    reader.ReadFromURL(Markwell::XMLView(fileName));
    // A read given up on the thread's stop request ends here too: the jobs read stay
    // queued and the reading is not reported as finished.
    if (reader.IsAborted())
        Faulter::Abort();
    Log_([&] {
        return String(
            Private::LoadStringW(Private::IDS_READ_INDEX_JOBS_COMPLETE, "IDS_READ_INDEX_JOBS_COMPLETE"));
    });
}

void IndexQueue::WriteJobs(const String& fileName)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (fileName.IsEmpty())
        return;
    const Holdwell::RefPtr<FetchIterator> jobs(new FetchIterator(this));
    if (m_JobCounter.m_nJobCount != 0) {
        Log_([&] {
            return String(Private::LoadStringW(Private::IDS_WRITE_INDEX_JOBS, "IDS_WRITE_INDEX_JOBS") +
                          fileName.SQuote() + u"...");
        });
        Jobs::WriteJobsToFile(fileName, *jobs);
        Log_([&] {
            return String(Private::LoadStringW(Private::IDS_WRITE_INDEX_JOBS_COMPLETE,
                                               "IDS_WRITE_INDEX_JOBS_COMPLETE"));
        });
    } else if (Pathwise::FileExists(fileName)) {
        // With nothing to save, an old file has to go, or its jobs would be read and run again.
        Pathwise::DeleteFileA(fileName);
    }
}

std::vector<String> IndexQueue::GetUnloadFiles_() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    std::vector<String> paths;
    for (auto it = m_UnloadedFiles.GetLastIterator(); !it.AtEnd(); it.Prev())
        paths.push_back(it.cref_At().path);
    return paths;
}

Holdwell::RefPtr<vosk::InserterT<const IndexerThreadJob&>> EnqueueInserter::CreateInserterClone() const
{
    return Holdwell::RefPtr<vosk::InserterT<const IndexerThreadJob&>>(new EnqueueInserter(m_pQueue));
}

Holdwell::RefPtr<vosk::IteratorT<IndexerThreadJob>> FetchIterator::CreateIteratorClone() const
{
    return Holdwell::RefPtr<vosk::IteratorT<IndexerThreadJob>>(new FetchIterator(m_pQueue));
}

} // namespace KelmarNetSrv
