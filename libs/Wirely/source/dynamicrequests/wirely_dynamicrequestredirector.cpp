/*
 * Runs dynamic requests that arrive over HTTP, each on a work thread, and lets a client come back
 * for answers that take long. HandleRequest sorts by X-Content-Kind: a new request gets a thread
 * and a limited wait; if the run is not over by then, the client receives a token, and the thread
 * goes into a table under it. A follow-up request with the token gets either the finished response
 * or another wait answer. The work thread calls the listeners, has the service execute the
 * request, fills its own response and reports its end in Finish_. The table and the spare thread
 * are guarded by the redirector's lock, while the run's end has its own lock and condition
 * variable.
 */
#include "wirely_dynamicrequestredirector.h"

#include "dynamicrequests/wirely_workthread.h"

#include <Askwell_MoskXML.h>
#include <Askwell_SOAP.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Vexbind_CoInit.h>
#include <vosk_EventSource.h>
#include <vosk_HashMaps.h>
#include <vosk_XMLWriteStream.h>

#include <platform/thread.h>

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace Wirely_DynamicRequests_Impl {

using namespace Wirely;
using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using Lock = Loomtrace::DbgThreadMutexLock;

namespace {

const char kUnit[] = "wirely_dynamicrequestredirector";
constexpr unsigned kUtf8 = 65001;
const char kXmlContentType[] = "text/xml; charset=\"utf-8\"";
const char kSoapContentType[] = "application/soap+xml; charset=\"utf-8\"";
// How often a response thread looks whether a work thread has got past its listeners.
constexpr std::uint32_t kStartPollMs = 10;

bool SameIC(const Str& text, const char* other)
{
    return text.CompareIC(Textura::LightStringT<char>(other)) == 0;
}

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 128 bits of the system's random source as 32 hexadecimal digits.
Str NewWaitToken()
{
    // The token is the only key to a pending answer, so it must neither repeat nor be predictable.
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal; the loop
    // goes on until all 16 are there.
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Faulter::ThrowException("The system's random source failed (errno %d)", errno);
        }
        filled += static_cast<std::size_t>(n);
    }
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // The high half of a byte comes first: 0xAF becomes "af".
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return Str(text, 32);
}

// 0 means "no code" throughout this file; SetCodeHeader then leaves the header out.
int CodeOf(const Faulter::ExceptionInfoPtr& info)
{
    const auto* coded = dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get());
    return coded ? coded->GetErrorCode() : 0;
}

Str MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    return Str(info->GetMessage(), info->GetMessageLength());
}

void SetCodeHeader(HttpResponse& response, int code)
{
    if (code == 0)
        return;
    Str text;
    text.Format("%d", code);
    response.SetHeader("X-Exception-Code", text);
}

// Collects what `write` writes to a UTF-8 XML stream.
template <class F>
Str WrittenXml(F&& write)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // The XML stream is a temporary of this statement, so unless `write` keeps it, it is gone
    // before the text is taken from memory.
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), kUtf8));
    return memory->GetString();
}

// The wait answer, on the response the HTTP server handed in.
void FillWaitAnswer(HttpResponse& response, const Str& token)
{
    // Both callers return httpHandledRepeat with this answer.
    response.SetHeader("Content-Type", kXmlContentType);
    response.SetHeader("X-Content-Kind", "Dynamic-Response-Wait");
    response.SetHeader("X-Wait-Token", token);
}

} // namespace

// Owns the threads whose answers are still to be collected. Each assigned thread in turn holds a
// reference to the redirector until its run ends, so the redirector cannot go away under a running
// request; Finish_ gives that reference up, which also breaks the cycle through the table.
class DynamicRequestRedirector : public Holdwell::UnknownImplBase, public IHttpServerRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DynamicRequestRedirector(Holdwell::CoPtr<Askwell::IDynamicRequestService> service,
                             const DynamicRequestRedirectorSettings& settings)
        : m_pService(std::move(service)), m_Settings(settings),
          m_pEvents(vosk::CreateEventSource(GetUnknown_()))
    {}
    // Can run on a work thread, when Finish_ lets go of the last reference.
    ~DynamicRequestRedirector() override
    {
        if (m_pSpare) // never assigned: it runs to its end at once
            m_pSpare->Terminate();
    }

    HttpHandlerResultEnum HandleRequest(HttpRequest& request, HttpResponse& response) override
    {
        const Str kind = request.GetHeader("X-Content-Kind");
        // Comes before the check of the format, since a follow-up needs nothing but its token.
        if (SameIC(kind, "Dynamic-Request-Wait"))
            return FollowUp_(request, response);
        if (!SameIC(kind, "Dynamic-Request"))
            return httpNotHandled;
        const Str format = request.GetHeader("X-Content-Format");
        if (!SameIC(format, "SOAP") && !SameIC(format, "MoskXML"))
            return httpNotHandled;
        return Run_(request, response);
    }

    Askwell::IDynamicRequestService& Service() const { return *m_pService; }

    template <class F>
    void ForEachListener(F&& call)
    {
        vosk::ForEachListener<IHttpServerRequestHandlerEvents>(m_pEvents.Get(), call);
    }

    // A work thread is counted from its making until its run ends.
    void WorkThreadMade() { m_nRunning.fetch_add(1, std::memory_order_acq_rel); }
    // Called without the lock. That is harmless to the limit, because a lower count can only make
    // Run_ refuse one request more than necessary.
    void WorkThreadEnded() { m_nRunning.fetch_sub(1, std::memory_order_acq_rel); }

    bool HasSpareThread()
    {
        const Lock lock(&m_Lock, kUnit, __LINE__);
        return m_pSpare != nullptr;
    }

    int PendingAnswers()
    {
        const Lock lock(&m_Lock, kUnit, __LINE__);
        // Counts the threads still running as well as those finished but not collected.
        return m_Table.GetCount();
    }

    // Suspended, for `request`: the spare thread when there is one.
    WorkThreadPtr NewWorkThread(const HttpRequest& request)
    {
        // The caller must have called WorkThreadMade before, because Finish_ counts the thread out
        // whoever made it. The lock covers only taking the spare; making a thread and drawing a
        // token happen outside it, so other requests are not held up.
        WorkThreadPtr thread;
        {
            const Lock lock(&m_Lock, kUnit, __LINE__);
            thread = std::move(m_pSpare);
        }
        if (!thread)
            thread = WorkThreadPtr(new Holdwell::UnknownImplT<WorkThread>());
        // Has to be done before the thread is resumed: Execute takes a thread without a redirector
        // for an unused spare and returns at once.
        thread->Assign(Holdwell::CoPtr<DynamicRequestRedirector>(this, true), request, NewWaitToken());
        return thread;
    }

    // A thread for the next request, made by a work thread after its run: making a
    // system thread took about 15 us of each request's way to its work.
    void MakeSpare()
    {
        {
            // A first look that saves making a thread for nothing. The thread itself is made
            // without the lock, so two work threads can get past this point together; the second
            // look below lets only one of them store its spare.
            const Lock lock(&m_Lock, kUnit, __LINE__);
            if (m_pSpare)
                return;
        }
        WorkThreadPtr spare(new Holdwell::UnknownImplT<WorkThread>());
        {
            const Lock lock(&m_Lock, kUnit, __LINE__);
            if (!m_pSpare) {
                m_pSpare = std::move(spare);
                return;
            }
        }
        spare->Terminate(); // another was made meanwhile
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHttpServerRequestHandler>(iid, this, object))
            return S_OK;
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    struct Entry
    {
        WorkThreadPtr thread;
        // Not renewed by follow-ups. It matters when the run ended before the token was handed
        // out: the client still gets the full time to collect.
        std::int64_t answeredAt = 0; // when the wait answer was given (steady, ns)
    };

    HttpHandlerResultEnum FollowUp_(const HttpRequest& request, HttpResponse& response)
    {
        const Str strWaitToken = request.GetHeader("X-Wait-Token");
        FAULTER_ASSERT(!strWaitToken.IsEmpty(), kUnit, __LINE__);
        // A copy of the table's entry: its reference keeps the thread and its response alive after
        // the entry has been removed.
        Entry entry;
        bool running = false;
        {
            const Lock lock(&m_Lock, kUnit, __LINE__);
            // Done before the look-up, so an answer past its time is reported as not found even if
            // this request is the first to notice.
            DropUncollected_();
            if (m_Table.Lookup(strWaitToken, entry)) {
                running = entry.thread->IsWaiting();
                // An answer is handed out once. Removing it under the lock also means that of two
                // follow-ups with the same token only one gets it.
                if (!running)
                    m_Table.Remove(strWaitToken);
            }
        }
        if (!entry.thread) {
            Str message;
            message.Format("Wait token %s not found", strWaitToken.SQuote().c_str());
            FillHttpResponseException(response, 0, message);
            return httpHandled;
        }
        if (running) {
            FillWaitAnswer(response, entry.thread->GetToken());
            return httpHandledRepeat;
        }
        // Needs no lock: the run is over, and with the entry gone no other follow-up can reach
        // this thread.
        response = entry.thread->GetResponse();
        return httpHandled;
    }

    HttpHandlerResultEnum Run_(const HttpRequest& request, HttpResponse& response)
    {
        {
            // The check and the counting share one hold of the lock; otherwise two requests could
            // both take the last place. With MaxWorkThreads 4 and four runs under way, 4 >= 4
            // holds and the fifth request is told the server is busy.
            const Lock lock(&m_Lock, kUnit, __LINE__);
            DropUncollected_();
            if (m_nRunning.load(std::memory_order_acquire) >= m_Settings.MaxWorkThreads) {
                FillHttpResponseBusy(response);
                return httpHandled;
            }
            WorkThreadMade();
        }
        WorkThreadPtr thread;
        try {
            thread = NewWorkThread(request);
            thread->Resume();
        } catch (...) {
            // A thread that was never made never runs to count itself out.
            if (!thread)
                WorkThreadEnded();
            throw;
        }
        // True means the response is complete and can be read without a lock, so a quick request
        // is answered directly and never enters the table.
        if (thread->WaitForRun(static_cast<std::uint32_t>(m_Settings.WaitTime))) {
            response = thread->GetResponse();
            return httpHandled;
        }
        // A wait answer is given only once the BeforeHandleRequest listeners are through, so slow
        // listeners can hold it back beyond WaitTime. The second condition ends the loop for a
        // thread that ended without ever starting.
        while (!thread->IsStarted() && !thread->IsTerminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(kStartPollMs));
        {
            const Lock lock(&m_Lock, kUnit, __LINE__);
            // Stored before the answer leaves, so a follow-up cannot arrive ahead of its entry. If
            // the run has ended in the meantime, nothing is lost: the first follow-up collects the
            // response.
            m_Table.Set(thread->GetToken(), Entry{thread, SteadyNow()});
        }
        FillWaitAnswer(response, thread->GetToken());
        return httpHandledRepeat;
    }

    // Under the lock: ended threads whose answer has waited longer than allowed.
    void DropUncollected_()
    {
        // Runs only when a request or a follow-up comes in; between them, old answers stay in the
        // table.
        const std::int64_t now = SteadyNow();
        // Milliseconds to nanoseconds, widened first: 60000 ms are 60000000000 ns, more than an
        // int holds.
        const std::int64_t timeout = std::int64_t(m_Settings.UncollectedAnswerTimeout) * 1000000;
        std::vector<Str> stale;
        for (vosk::HashMapIteratorT<Str, Entry> it(&m_Table); !it.AtEnd(); it.Next()) {
            const Entry& entry = it.cref_At().second;
            const std::int64_t ended = entry.thread->GetEndedAt();
            // An end time of 0 marks a run still under way, which is never dropped however long it
            // takes. Otherwise the later of the two times counts: ended at 5 s and answered at 7 s
            // with a time-out of 10 s, the entry goes from 17 s on.
            if (ended != 0 && now - std::max(ended, entry.answeredAt) >= timeout)
                stale.push_back(it.cref_At().first);
        }
        // Removed in a second pass, so that the map does not change under the iterator.
        for (const Str& token : stale)
            m_Table.Remove(token);
    }

    const Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pService;
    const DynamicRequestRedirectorSettings m_Settings;
    // Threads answered with a wait token and not yet collected, by token.
    vosk::HashMapT<Str, Entry> m_Table;
    Holdwell::ThreadMutex m_Lock{true};
    // Atomic because work threads lower it without taking m_Lock.
    std::atomic<int> m_nRunning{0};
    WorkThreadPtr m_pSpare; // under m_Lock: made, never assigned
    // The event source's inner IUnknown: it counts the source, which ends with it.
    Holdwell::CoPtr<IUnknown> m_pEvents;
};

// ---- the work thread ------------------------------------------------------------------

WorkThread::WorkThread() : Thread(true) {}

// Takes no lock: it must be called while the thread is still suspended.
void WorkThread::Assign(Holdwell::CoPtr<DynamicRequestRedirector> redirector, const HttpRequest& request,
                        const Str& token)
{
    m_pRedirector = std::move(redirector);
    m_Request = request;
    m_sToken = token;
}

bool WorkThread::IsStarted() const
{
    const Lock lock(GetThreadMutex(), kUnit, __LINE__);
    return m_bStarted;
}

// Lets Run_ go on to a wait answer. Process_ calls it whether the listeners returned or threw.
void WorkThread::SetStarted_()
{
    const Lock lock(GetThreadMutex(), kUnit, __LINE__);
    m_bStarted = true;
}

// The order matters. The end time is set before the run is declared over, so whoever sees the end
// finds a time other than 0. Declaring it under m_RunLock makes the finished response visible to
// the waiting thread. The spare comes last, when the answer is already on its way, so making it
// delays nobody's request.
void WorkThread::Finish_()
{
    m_nEndedAt.store(SteadyNow(), std::memory_order_release);
    {
        // The response is complete: the response thread may take it from here on.
        const std::lock_guard<std::mutex> lock(m_RunLock);
        m_bRunEnded = true;
    }
    m_RunEnded.notify_all();
    // The redirector may end here, with its last work thread.
    const Holdwell::CoPtr<DynamicRequestRedirector> redirector = std::move(m_pRedirector);
    if (!redirector) // a spare that was never assigned
        return;
    redirector->WorkThreadEnded();
    redirector->MakeSpare();
}

// True when the run is over or the thread has ended without one, false when the time is up. With
// 120 ms it looks at 50, 100 and 120 ms; with 0 it returns the present state at once; with
// INFINITE the deadline is ignored.
bool WorkThread::WaitForRun(std::uint32_t milliseconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(m_RunLock);
    // A thread that ends without running (the process going down) never says so: it is
    // looked at every slice.
    constexpr auto kSlice = std::chrono::milliseconds(50);
    while (!m_bRunEnded) {
        const auto now = std::chrono::steady_clock::now();
        if (milliseconds != platform::INFINITE && now >= deadline)
            return false;
        const auto until =
            milliseconds == platform::INFINITE ? now + kSlice : std::min(now + kSlice, deadline);
        if (m_RunEnded.wait_until(lock, until, [this] { return m_bRunEnded; }))
            break;
        // Released while the thread's state is asked for, so that Finish_ is not kept waiting for
        // m_RunLock. The run may end in that gap, hence the second look at m_bRunEnded.
        lock.unlock();
        const bool ended = IsTerminated();
        lock.lock();
        if (ended && !m_bRunEnded)
            return true; // ended without a run: its response stays empty
    }
    return true;
}

void WorkThread::Execute()
{
    // Declared first and so destroyed last: Finish_ runs on every way out, the early return
    // included, and only after the COM apartment has been closed and m_Response has its final
    // content.
    struct Finish
    {
        WorkThread& thread;
        ~Finish() { thread.Finish_(); }
    } finish{*this};
    // The way out for a spare that is terminated without ever getting a request.
    if (TerminateRequested() || !m_pRedirector)
        return;
    const Vexbind::CoInit com(COINIT_APARTMENTTHREADED);
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([this] { Process_(); }, info);
    // Failures of the service are turned into responses in ProcessFormat_; what arrives here comes
    // mainly from listeners. The response is replaced as a whole, so headers set before the
    // failure do not mix with the error.
    if (info) {
        HttpResponse failure;
        FillHttpResponseException(failure, CodeOf(info), MessageOf(info));
        m_Response = failure;
    }
}

void WorkThread::Process_()
{
    DynamicRequestRedirector& redirector = *m_pRedirector;
    try {
        redirector.ForEachListener([this](IHttpServerRequestHandlerEvents& listener) {
            listener.BeforeHandleRequest(m_Request, m_Response);
        });
    } catch (...) {
        // Without this, Run_ would keep polling until the thread has ended. The AfterHandleRequest
        // listeners are not called in this case.
        SetStarted_();
        throw;
    }
    SetStarted_();
    const auto after = [this, &redirector] {
        redirector.ForEachListener([this](IHttpServerRequestHandlerEvents& listener) {
            listener.AfterHandleRequest(m_Request, m_Response);
        });
    };
    try {
        // Looked at again because the listeners have had the request since HandleRequest checked
        // it. A request that no longer matches is not executed, and the response stays as the
        // listeners left it.
        if (SameIC(m_Request.GetHeader("X-Content-Kind"), "Dynamic-Request")) {
            const Str format = m_Request.GetHeader("X-Content-Format");
            if (SameIC(format, "SOAP"))
                ProcessFormat_(true);
            else if (SameIC(format, "MoskXML"))
                ProcessFormat_(false);
        }
    } catch (...) {
        // If a listener throws here, its exception takes the place of the first one. The call
        // after the block stands outside the try, so the listeners are not called twice when one
        // of them throws there.
        after();
        throw;
    }
    after();
}

// Reads the request from its XML, executes it and writes the results, with SOAP or MoskXML
// differing only in reader, writer and headers. A failure at any of these steps becomes a 500
// answer and does not leave the method.
void WorkThread::ProcessFormat_(bool soap)
{
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(
        [this, soap] {
            const Str uriText = m_Request.GetURI();
            WStr uri;
            // The request's URI is taken as UTF-8 and widened to UTF-16 for the service.
            uri.CopyCP(kUtf8, uriText.c_str(), uriText.Length());
            const Holdwell::CoPtr<Askwell::IDynamicRequest> request =
                m_pRedirector->Service().CreateRequest();
            request->SetURI(uri);
            const Str body = m_Request.GetBody();
            const Textura::LightStringT<char> xml(body.c_str(), body.Length());
            if (soap)
                Askwell::SOAP::ReadDynamicRequestFromXML(request, xml);
            else
                Askwell::MoskXML::ReadDynamicRequestFromXML(request, xml);
            // Comes before the headers, so a request that fails to execute leaves none of the
            // success headers behind. If writing the results fails, X-Content-Kind is already set
            // and is overwritten below.
            request->Execute();
            m_Response.SetHeader("Content-Type", soap ? kSoapContentType : kXmlContentType);
            m_Response.SetHeader("X-Content-Kind", "Dynamic-Response");
            m_Response.SetHeader("X-Content-Format", soap ? "SOAP" : "MoskXML");
            const Holdwell::CoPtrC<Askwell::IDynamicRequest> results(request);
            m_Response.SetBody(WrittenXml([&results, soap](const vosk::IXMLWriteStreamPtr& stream) {
                if (soap)
                    Askwell::SOAP::WriteDynamicRequestResultsToXML(stream, results);
                else
                    Askwell::MoskXML::WriteDynamicRequestResultsToXML(stream, results);
            }));
        },
        failure);
    if (!failure)
        return;
    const int code = CodeOf(failure);
    // The kind set below is what makes the answer readable for this library's HttpClient: it lets
    // a 500 with "Dynamic-Response-Exception" through as a response, where a 500 without a kind
    // would raise only the status line.
    m_Response.SetStatusCode(500);
    m_Response.SetStatusExplanation("Internal Server Error");
    if (soap) {
        m_Response.SetHeader("Content-Type", kSoapContentType);
        m_Response.SetHeader("X-Content-Kind", "Dynamic-Response-Exception");
        SetCodeHeader(m_Response, code);
        m_Response.SetHeader("X-Content-Format", "SOAP");
        // In SOAP the exception travels as XML in the body; the MoskXML branch sends the bare
        // message text and relies on the header for the code.
        m_Response.SetBody(WrittenXml([&failure](const vosk::IXMLWriteStreamPtr& stream) {
            Askwell::SOAP::WriteExceptionToXML(stream, failure);
        }));
    } else {
        m_Response.SetHeader("X-Content-Kind", "Dynamic-Response-Exception");
        SetCodeHeader(m_Response, code);
        m_Response.SetBody(MessageOf(failure));
    }
}

// Makes a thread as Run_ does, but without the limit, the wait or the table. It comes back
// suspended and already counted, and it is counted out only when it runs, so the caller has to
// resume it. As in the two functions below, `handler` must come from
// CreateDynamicRequestRedirector, because the cast is not checked.
WorkThreadPtr MakeWorkThread(IHttpServerRequestHandler* handler, const HttpRequest& request)
{
    auto* redirector = static_cast<DynamicRequestRedirector*>(handler);
    redirector->WorkThreadMade();
    return redirector->NewWorkThread(request);
}

int PendingAnswers(IHttpServerRequestHandler* handler)
{
    return static_cast<DynamicRequestRedirector*>(handler)->PendingAnswers();
}

bool HasSpareThread(IHttpServerRequestHandler* handler)
{
    return static_cast<DynamicRequestRedirector*>(handler)->HasSpareThread();
}

} // namespace Wirely_DynamicRequests_Impl

namespace Wirely {

// The settings are copied into the redirector; later changes to the caller's structure have no
// effect.
Holdwell::CoPtr<IHttpServerRequestHandler>
CreateDynamicRequestRedirector(Holdwell::CoPtr<Askwell::IDynamicRequestService> service,
                               const DynamicRequestRedirectorSettings& settings)
{
    return Holdwell::CoPtr<IHttpServerRequestHandler>(
        new Holdwell::UnknownImplT<Wirely_DynamicRequests_Impl::DynamicRequestRedirector>(std::move(service),
                                                                                          settings));
}

} // namespace Wirely
