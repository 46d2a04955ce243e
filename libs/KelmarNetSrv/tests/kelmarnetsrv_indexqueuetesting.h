// The services an index queue looks up, for the queue's tests and benchmark: a server
// log and an indexer-thread service that keep what they are told (the lines, every
// announced count in order), each of which a test may take away.
#pragma once

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_serversession.h>

#include <Holdwell_ComObj.h>
#include <vosk_ServiceEnvironment.h>

#include <mutex>
#include <string>
#include <vector>

namespace KelmarNetSrvTest {

// Serves a queue's service lookups from one object: GetService hands out the log or the thread
// service while its flag is set, and what the queue then writes lands in two buffers behind one
// mutex. TakeLines and TakeCounts empty those buffers, so a test sees what arrived since its
// previous call. The rest of the thread service does nothing or answers zero, false or an empty
// text.
class QueueServices : public Holdwell::UnknownImplBase,
                      public vosk::IServiceEnvironment,
                      public KelmarNetSrv::IServerLog,
                      public KelmarNetSrv::IIndexerThreadService
{
public:
    using String = Textura::StringT<char16_t>;
    using Lines = std::vector<std::string>;
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using vosk::IServiceEnvironment::GetService;

    // These flags are read without the mutex, so change them only while no other thread is calling
    // in.
    bool hasLog = true;
    bool hasThreadService = true;
    bool logEnabled = true;

    HRESULT GetService(REFIID iid, void** service) override
    {
        // A service whose flag is off is not offered at all, so its lookup ends like that of an
        // unknown interface: null pointer and E_NOINTERFACE.
        if ((hasLog && Holdwell::AnswerInterface<KelmarNetSrv::IServerLog>(iid, this, service)) ||
            (hasThreadService &&
             Holdwell::AnswerInterface<KelmarNetSrv::IIndexerThreadService>(iid, this, service)))
            return S_OK;
        *service = nullptr;
        return E_NOINTERFACE;
    }

    bool IsDetailLogEnabled() const override { return logEnabled; }
    bool IsServerLogEnabled() const override { return logEnabled; }
    void WriteToServerLog(const String& text) const override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(Utf8(text));
    }
    void IndexerThreadJobsChanged(int jobCount) override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Counts.push_back(jobCount);
    }

    Lines TakeLines()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        Lines taken;
        // Swapping under the lock hands out the lines and empties the member in one step, so a
        // line written at the same time falls into this batch or the next.
        taken.swap(m_Lines);
        return taken;
    }
    std::vector<int> TakeCounts()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<int> taken;
        taken.swap(m_Counts);
        return taken;
    }

    void AddIndexerThreadExceptionInfo(const Faulter::ExceptionInfoPtr&) override {}
    String GetIndexerThreadJobsFileName() const override { return String(); }
    int GetIndexingJobCount() const override { return 0; }
    std::uint32_t GetThreadId() const override { return 0; }
    void HandleIndexerThreadExceptions() override {}
    bool IsIndexerThreadTerminated() const override { return false; }
    void LockIndexing() override {}
    void RestartIndexerThread() override {}
    void StartIndexerThread() override {}
    void StopIndexerThread(unsigned long) override {}
    void UnLockIndexing() override {}

    // The text with every character outside ASCII as '?'.
    static std::string Utf8(const String& text)
    {
        // Works by UTF-16 code unit: "aé" becomes "a?", and a character made of a surrogate pair
        // becomes two question marks.
        std::string out;
        for (int i = 0; i < text.Length(); ++i)
            out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        return out;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Answers for the environment alone; the log and the thread service go through GetService,
        // where the flags apply.
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    mutable std::mutex m_Mutex;
    // Mutable, like the mutex, because WriteToServerLog is const and still has to lock and append.
    mutable Lines m_Lines;
    std::vector<int> m_Counts;
};

} // namespace KelmarNetSrvTest
