// The work thread of the redirector: runs one dynamic request and builds its answer.
#pragma once

#include "wirely_dynamicrequestredirector.h"

#include <Loomer_Threads.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Wirely_DynamicRequests_Impl {

class DynamicRequestRedirector;

class WorkThread : public Loomer::Thread
{
public:
    // Suspended, for a request given by Assign: a thread made ahead of its request.
    WorkThread();
    // Once, before Resume: the request and its wait token; the thread holds the
    // redirector until its run ends. A thread never assigned runs to its end at once.
    void Assign(Holdwell::CoPtr<DynamicRequestRedirector> redirector, const Wirely::HttpRequest& request,
                const Textura::StringT<char>& token);

    const Textura::StringT<char>& GetToken() const { return m_sToken; }
    // Read only once the thread has ended.
    const Wirely::HttpResponse& GetResponse() const { return m_Response; }
    // Set once the listeners' before-call is over (also when it raised), or the run ended.
    bool IsStarted() const;
    // When the run ended (steady clock, ns); 0 while it runs.
    std::int64_t GetEndedAt() const { return m_nEndedAt.load(std::memory_order_acquire); }
    // Waits up to `milliseconds` (INFINITE: without limit) for the end of the run, after
    // which the response is read; true once it has ended. The run ends before the system
    // thread does, which still leaves the thread registry and the system's thread.
    bool WaitForRun(std::uint32_t milliseconds) const;

protected:
    void Execute() override;

private:
    void Process_();
    void ProcessFormat_(bool soap);
    void SetStarted_();
    void Finish_();

    Holdwell::CoPtr<DynamicRequestRedirector> m_pRedirector;
    Wirely::HttpRequest m_Request;
    Wirely::HttpResponse m_Response;
    Textura::StringT<char> m_sToken;
    bool m_bStarted = false; // under the thread's lock
    std::atomic<std::int64_t> m_nEndedAt{0};
    mutable std::mutex m_RunLock;
    mutable std::condition_variable m_RunEnded;
    bool m_bRunEnded = false; // under m_RunLock
};

using WorkThreadPtr = Holdwell::CoPtr<WorkThread>;

// A work thread of `handler` (a redirector), suspended, for `request`.
WorkThreadPtr MakeWorkThread(Wirely::IHttpServerRequestHandler* handler, const Wirely::HttpRequest& request);
// The entries of the redirector's table (answers given a wait token, not collected).
int PendingAnswers(Wirely::IHttpServerRequestHandler* handler);
// The redirector holds a thread made ahead for the next request.
bool HasSpareThread(Wirely::IHttpServerRequestHandler* handler);

} // namespace Wirely_DynamicRequests_Impl
