// A started HTTP server for the tests, handlers that run the tests' functions, a
// listener of the server's events, and the raw exchanges the tests make with it.
#pragma once

#include "wirely_TestSupport.h"
#include "wirely_httpserver.h"

#include <Holdwell_ComObj.h>
#include <Loomer_Threads.h>
#include <vosk_EventSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace WirelyTest {

using namespace Wirely;
using Str = Textura::StringT<char>;

using HandleFunc = std::function<HttpHandlerResultEnum(HttpRequest&, HttpResponse&)>;

// A handler that runs a function and records the thread of each call.
class Handler : public Holdwell::UnknownImplBase, public IHttpServerRequestHandler
{
public:
    // The function runs on the server's threads, so what it captures by reference has to outlive
    // the requests, and it must guard state it shares itself.
    explicit Handler(HandleFunc f) : m_Func(std::move(f)) {}

    HttpHandlerResultEnum HandleRequest(HttpRequest& request, HttpResponse& response) override
    {
        {
            // The lock covers just the record and is released before the function runs. Requests
            // on several threads can therefore be inside m_Func together, and a function that
            // waits at a gate does not block Threads or Calls.
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Threads.push_back(Loomer::_GetCurrentThreadId());
        }
        return m_Func(request, response);
    }
    std::vector<std::uint32_t> Threads()
    {
        // Returns a copy made under the lock, so a test can look through it while further requests
        // are still adding to the record.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Threads;
    }
    // A call counts from its start: its thread is recorded before the function runs, so a handler
    // still waiting is included.
    std::size_t Calls() { return Threads().size(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IHttpServerRequestHandler>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    HandleFunc m_Func;
    std::mutex m_Mutex;
    std::vector<std::uint32_t> m_Threads;
};

using HandlerPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<Handler>>;

inline HandlerPtr NewHandler(HandleFunc f)
{
    return HandlerPtr(new Holdwell::UnknownImplT<Handler>(std::move(f)));
}

inline Holdwell::CoPtr<IHttpServerRequestHandler> AsHandler(const HandlerPtr& handler)
{
    return Holdwell::CoPtr<IHttpServerRequestHandler>(static_cast<IHttpServerRequestHandler*>(handler.Get()),
                                                      true);
}

inline HandleFunc Answer(const std::string& body, HttpHandlerResultEnum result = httpHandled)
{
    // Body and result are captured by value, so the returned function stays valid after the
    // arguments of Answer are gone.
    return [body, result](HttpRequest&, HttpResponse& response) {
        response.SetStatusCode(200);
        response.SetStatusExplanation("OK");
        response.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
        return result;
    };
}

inline const std::string kRequest = "POST /x HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
inline const std::string kDefaults = "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                                     "Accept-Encoding: identity;deflate\r\n"
                                     "X-Accept-Encoding: identity;deflate\r\n";

// One request on a new connection; everything the server sends until it closes.
inline std::string Exchange(int port, const std::string& request, bool* ended = nullptr)
{
    const int fd = ConnectLoopback(port);
    EXPECT_GE(fd, 0);
    SendText(fd, request);
    // Ends at the server's close, at a reset, or after 5 s without a byte. `ended` tells the last
    // case from the others, as the text alone does not.
    const std::string answer = ReadUntilEnd(fd, ended);
    ::close(fd);
    return answer;
}

// A started server on a port the platform picks.
struct Running
{
    explicit Running(const HttpServerLimits& limits = HttpServerLimits()) : server(CreateHttpServer(limits))
    {
        // Port 0 leaves the choice to the platform, so the number can be asked for just after
        // Start.
        server->Start(0);
        port = server->GetBoundPort();
    }
    ~Running()
    {
        // New requests are turned away first, so that none arrives while the response threads are
        // being ended. Those get up to 5 s before the server stops.
        server->SetAcceptRequests(false);
        server->TerminateResponseThreads();
        server->WaitForResponseThreads(5000);
        server->Stop();
    }
    void Attach(const HandlerPtr& handler, bool attach = true)
    {
        server->AttachRequestHandler(AsHandler(handler), attach);
    }

    Holdwell::CoPtr<IHttpServer> server;
    int port = -1;
};

// The body after the empty line of an answer.
inline std::string BodyOf(const std::string& answer)
{
    const std::size_t end = answer.find("\r\n\r\n");
    // An answer without the empty line gives an empty body, the same as an answer whose body is
    // empty.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

inline bool HasLine(const std::string& answer, const std::string& line)
{
    // The line has to stand between two line ends. In "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n" the line
    // "A: 1" is found, but neither "A:" nor the status line, which has no line end before it. The
    // search runs on into the body.
    return answer.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A listener of the server's events.
class Events : public Holdwell::UnknownImplBase, public IHttpServerEvents
{
public:
    void OnRequestRead(HttpRequest&) override { ++requests; }
    void OnResponseWrite(HttpResponse&) override { ++responses; }
    void OnException(Faulter::ExceptionInfoPtr& info) override
    {
        ++exceptions;
        // `info` is a reference to the caller's pointer, so with `clear` set the caller finds it
        // null afterwards. The exception is counted either way.
        if (clear)
            info = nullptr;
    }

    // Atomic, because the server may report events on its own threads while the test reads the
    // counts.
    std::atomic<int> requests{0};
    std::atomic<int> responses{0};
    std::atomic<int> exceptions{0};
    std::atomic<bool> clear{false};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IHttpServerEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

using EventsPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<Events>>;

// A new listener of type L, registered at the server's event source.
template <class L>
Holdwell::CoPtr<Holdwell::UnknownImplT<L>> ListenAt(const Holdwell::CoPtr<IHttpServer>& server)
{
    const Holdwell::CoPtr<Holdwell::UnknownImplT<L>> listener(new Holdwell::UnknownImplT<L>);
    void* list = nullptr;
    EXPECT_EQ(S_OK, server->QueryInterface(uuidT<vosk::IEventSource>::uuid(), &list));
    const Holdwell::CoPtr<vosk::IEventSource> source(static_cast<vosk::IEventSource*>(list));
    // Registered by its IUnknown, from which the events interface is reached through L's
    // QueryInterface_.
    source->RegisterListener(listener->GetUnknown_());
    return listener;
}

inline EventsPtr Listen(const Holdwell::CoPtr<IHttpServer>& server)
{
    return ListenAt<Events>(server);
}

// A gate a handler waits at (bounded) until the test opens it.
struct Gate
{
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The gate stays open for good, so a handler that arrives later passes without waiting.
        open = true;
        changed.notify_all();
    }
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counted and announced before the wait, so that WaitArrived can return while the handler
        // is still held here.
        ++arrived;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5), [this] { return open; });
    }
    bool WaitArrived(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // `arrived` does not go down when a handler leaves, so `count` means arrivals since the
        // gate was made. False means that 5 s passed first.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;
};

} // namespace WirelyTest
