#include <kelmarnetsrv_indexqueue.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_serversession.h>

#include "requests/kelmarnetsrv_resources.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <unistd.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_indexqueue";
using String = IIndexQueue::String;
namespace Jobs = IndexerThreadJobs::XMLPersistency;

// "IndexQueue" with the time, the process and a serial number, in the temporary folder.
String NewUnloadFileName()
{
    static std::atomic<unsigned> serial{0};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts);
    return Pathwise::CombineDirFileName(Pathwise::GetTempFolder(),
                                        String::_Format(u"IndexQueue%s_%d_%u.xml", String(stamp),
                                                        static_cast<int>(::getpid()), serial.fetch_add(1)));
}

// Removes the job of the key from the deque, leaving the first `keep` entries alone.
void RemoveKey(std::deque<IndexerThreadJob>& jobs, const IndexerThreadJob& job, std::size_t keep)
{
    const auto from = jobs.begin() + static_cast<std::ptrdiff_t>(std::min(keep, jobs.size()));
    const auto found = std::find(from, jobs.end(), job);
    if (found != jobs.end())
        jobs.erase(found);
}

} // namespace

IndexQueue::IndexQueue(vosk::IServiceEnvironment* environment) : m_pEnv(environment) {}

IndexQueue::~IndexQueue()
{
    for (const UnloadFile& file : m_Files) {
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(file.name, ignored);
    }
}

Holdwell::CoPtr<IIndexQueue> CreateIndexQueue(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<IIndexQueue>(new Holdwell::UnknownImplT<IndexQueue>(environment));
}

HRESULT IndexQueue::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexQueue>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void IndexQueue::Log_(const String& text) const
{
    m_pEnv->GetService<IServerLog>()->WriteToServerLog(text);
}

void IndexQueue::ReportCount_(int count) const
{
    if (const auto service = m_pEnv->FindService<IIndexerThreadService>())
        service->IndexerThreadJobsChanged(count);
}

int IndexQueue::Count_() const
{
    int count = static_cast<int>(m_Output.size() + m_Input.size());
    for (const UnloadFile& file : m_Files)
        count += file.count;
    return count;
}

void IndexQueue::Enqueue(IndexerThreadJobType type, const DocKey& key)
{
    int count = 0;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        Enqueue_(IndexerThreadJob(type, key));
        count = Count_();
    }
    ReportCount_(count);
}

void IndexQueue::Enqueue_(const IndexerThreadJob& job)
{
    // One waiting job per key in memory; the head handed out stays.
    RemoveKey(m_Output, job, m_bPeeked ? 1 : 0);
    RemoveKey(m_Input, job, m_bPeeked && m_Output.empty() && m_Files.empty() ? 1 : 0);
    if (static_cast<int>(m_Input.size()) >= kInputLimit)
        Unload_();
    m_Input.push_back(job);
    const unsigned id = job.GetType() == jtIndexing ? Private::IDS_DOC_QUEUED_FOR_INDEXING
                                                    : Private::IDS_DOC_QUEUED_FOR_UNINDEXING;
    Log_(Private::LoadStringW(id, job.GetType() == jtIndexing ? "IDS_DOC_QUEUED_FOR_INDEXING"
                                                              : "IDS_DOC_QUEUED_FOR_UNINDEXING") +
         job.GetKey().GetText().SQuote());
}

void IndexQueue::Unload_()
{
    // The head handed out stays in memory, so that RemoveJob finds it.
    const bool keepHead = m_bPeeked && m_Output.empty() && m_Files.empty();
    Jobs::Jobs jobs(m_Input.begin() + (keepHead ? 1 : 0), m_Input.end());
    if (jobs.empty())
        return;
    const String name = NewUnloadFileName();
    Jobs::WriteJobsToFile(name, jobs);
    m_Files.push_back(UnloadFile{name, static_cast<int>(jobs.size())});
    m_Input.erase(m_Input.begin() + (keepHead ? 1 : 0), m_Input.end());
    if (keepHead) {
        // The head moves to the output, before the file.
        m_Output.push_back(m_Input.front());
        m_Input.pop_front();
    }
}

void IndexQueue::Reload_()
{
    if (!m_Output.empty() || m_Files.empty())
        return;
    const UnloadFile file = m_Files.front();
    std::deque<IndexerThreadJob> jobs;
    Jobs::XMLReader reader([&jobs](const IndexerThreadJob& job) { jobs.push_back(job); }, nullptr);
    reader.ReadFromURL(Markwell::XMLView(file.name));
    m_Files.pop_front();
    m_Output.swap(jobs);
    Faulter::ExceptionInfoPtr ignored;
    Pathwise::DeleteFileA(file.name, ignored);
}

int IndexQueue::GetJobCount() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    return Count_();
}

bool IndexQueue::IsEmpty() const
{
    return GetJobCount() == 0;
}

bool IndexQueue::PeekJob(IndexerThreadJobType& type, DocKey& key)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    Reload_();
    const std::deque<IndexerThreadJob>& from = m_Output.empty() ? m_Input : m_Output;
    if (from.empty()) {
        type = jtUnknown;
        key = DocKey();
        return false;
    }
    type = from.front().GetType();
    key = from.front().GetKey();
    m_bPeeked = true;
    return true;
}

void IndexQueue::RemoveJob()
{
    int count = 0;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        Reload_();
        std::deque<IndexerThreadJob>& from = m_Output.empty() ? m_Input : m_Output;
        if (from.empty())
            Faulter::ThrowAssertException("!IsEmpty()", kFile, __LINE__);
        from.pop_front();
        m_bPeeked = false;
        count = Count_();
    }
    ReportCount_(count);
}

void IndexQueue::ReadJobs(const String& fileName,
                          const Holdwell::CoPtrC<vosk::ITerminateRequested>& terminate)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    Log_(Private::LoadStringW(Private::IDS_READING_JOBS, "IDS_READING_JOBS") + fileName.SQuote() + u"...");
    Jobs::XMLReader reader([this](const IndexerThreadJob& job) { Enqueue(job.GetType(), job.GetKey()); },
                           terminate);
    reader.ReadFromURL(Markwell::XMLView(fileName));
    Log_(Private::LoadStringW(Private::IDS_READING_JOBS_FINISHED, "IDS_READING_JOBS_FINISHED"));
}

void IndexQueue::WriteJobs(const String& fileName)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (fileName.IsEmpty())
        return;
    if (Count_() == 0) {
        if (Pathwise::FileExists(fileName))
            Pathwise::DeleteFileA(fileName);
        return;
    }
    Log_(Private::LoadStringW(Private::IDS_WRITING_JOBS, "IDS_WRITING_JOBS") + fileName.SQuote() + u"...");
    Jobs::Jobs jobs(m_Output.begin(), m_Output.end());
    for (const UnloadFile& file : m_Files) {
        Jobs::XMLReader reader([&jobs](const IndexerThreadJob& job) { jobs.push_back(job); }, nullptr);
        reader.ReadFromURL(Markwell::XMLView(file.name));
    }
    jobs.insert(jobs.end(), m_Input.begin(), m_Input.end());
    Jobs::WriteJobsToFile(fileName, jobs);
    Log_(Private::LoadStringW(Private::IDS_WRITING_JOBS_FINISHED, "IDS_WRITING_JOBS_FINISHED"));
}

std::vector<String> IndexQueue::GetUnloadFiles_() const
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    std::vector<String> names;
    for (const UnloadFile& file : m_Files)
        names.push_back(file.name);
    return names;
}

} // namespace KelmarNetSrv
