/*
 * Runs queued index jobs one at a time on a background thread. The thread first reads back the
 * jobs saved by an earlier run, then loops until termination is requested: it peeks at the head
 * job, indexes or unindexes the document, and removes the job only once that has succeeded. A job
 * that throws therefore stays at the head and is tried again until JobFailed_ gives it up. After
 * the loop, DoAfterExecute saves what is left.
 */
#include <kelmarnetsrv_indexerthread.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Tablora_ConnectionPool.h>
#include <Vexbind_CoInit.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_indexerthread";

} // namespace

IndexerThread::IndexerThread(vosk::IServiceEnvironment* environment)
    : Loomer::Thread(true), m_pEnv(environment), m_GUID(Vexbind::COMID::Generate()),
      m_pQueue(CreateIndexQueue(environment))
{}

IndexerThread::~IndexerThread() = default;

HRESULT IndexerThread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IndexerThread>(iid, this, object))
        return S_OK;
    return Loomer::Thread::QueryInterface_(iid, object);
}

void IndexerThread::Execute()
{
    const Vexbind::CoInit scope(COINIT_APARTMENTTHREADED);
    const Holdwell::CoPtr<IIndexerThreadService> service = m_pEnv->GetService<IIndexerThreadService>();
    if (!TerminateRequested()) {
        const Textura::StringT<char16_t> name = service->GetIndexerThreadJobsFileName();
        if (!name.IsEmpty() && Pathwise::FileExists(name))
            m_pQueue->ReadJobs(name, Holdwell::CoPtrC<vosk::ITerminateRequested>(
                                         static_cast<vosk::ITerminateRequested*>(this), true));
    }
    while (!TerminateRequested()) {
        DocKey taken;
        Faulter::ExceptionInfoPtr info;
        // ProcessNextJob fills taken only after it has peeked at a job, so a failure before that
        // point is reported but counts against no job.
        Faulter::SafeExecuteCall([&] { ProcessNextJob(taken); }, info);
        if (!info.IsNull()) {
            service->AddIndexerThreadExceptionInfo(info);
            if (!taken.IsEmpty())
                JobFailed_(taken);
        } else {
            m_FailedKey = DocKey();
            m_nFailures = 0;
        }
        // One pass handles at most one job, so the pause caps the rate: about two jobs a second at
        // lowest priority, about twenty otherwise.
        const bool slow = GetPriority() == Loomer::tpLowest || m_pQueue->IsEmpty();
        Sleep(slow ? 500 : 50);
    }
}

void IndexerThread::JobFailed_(const DocKey& key)
{
    // Only failures in a row on one key add up. Another key starts again at 1, and a pass without
    // an exception clears the count in Execute.
    if (key == m_FailedKey) {
        ++m_nFailures;
    } else {
        m_FailedKey = key;
        m_nFailures = 1;
    }
    if (m_nFailures < kMaxJobFailures)
        return;
    m_FailedKey = DocKey();
    m_nFailures = 0;
    // The head is still the failed job: only this thread removes jobs.
    IndexerThreadJobType type = jtUnknown;
    DocKey head;
    if (m_pQueue->PeekJob(type, head) && head == key)
        m_pQueue->RemoveJob();
    if (const auto session = m_pEnv->FindService<IServerSession>())
        if (const Holdwell::CoPtr<Server> server = session->GetServer())
            server->IndexerThread_OnAddProblematicJob(this, key.GetText());
}

void IndexerThread::ProcessNextJob(DocKey& taken)
{
    if (m_nLockCount.load() != 0)
        return;
    IndexerThreadJobType type = jtUnknown;
    DocKey key;
    if (!m_pQueue->PeekJob(type, key))
        return;
    struct Current
    {
        // The destructor clears the current job on the way out, also when the index service
        // throws.
        IndexerThread* thread;
        ~Current()
        {
            thread->m_CurrentJobType = jtUnknown;
            thread->m_CurrentJobKey = DocKey();
        }
    } current{this};
    m_CurrentJobType = type;
    m_CurrentJobKey = key;
    taken = key;
    // A job of another type touches no index and is just removed.
    if (type == jtIndexing || type == jtUnindexing) {
        const Tablora::ReserveConnectionForThread reservation(
            m_pEnv->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<IServerIndexService> indexes = m_pEnv->GetService<IServerIndexService>();
        if (type == jtIndexing)
            indexes->IndexDocument(key);
        else
            indexes->UnindexDocument(key);
    }
    m_pQueue->RemoveJob();
}

void IndexerThread::DoAfterExecute()
{
    const Loomtrace::DbgThreadMutexLock lock(GetThreadMutex(), kFile, __LINE__);
    const Vexbind::CoInit scope(COINIT_APARTMENTTHREADED);
    // WriteJobs deletes the file when no jobs remain, so finished work is not read back at the
    // next start.
    m_pQueue->WriteJobs(m_pEnv->GetService<IIndexerThreadService>()->GetIndexerThreadJobsFileName());
    Loomer::Thread::DoAfterExecute();
}

} // namespace KelmarNetSrv
