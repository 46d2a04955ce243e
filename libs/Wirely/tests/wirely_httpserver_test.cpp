/*
 * Runs a real HTTP server on a loopback port, sends it raw request text and checks the raw answer,
 * the handler calls and the threads used. A typical test builds a Running server, attaches a
 * handler made by NewHandler, and then uses Exchange for one whole connection, or ConnectLoopback,
 * SendText and ReadUntilEnd where the socket has to outlive one answer. Handlers run on the
 * server's threads, so what they share with a test goes through a Gate, an atomic or a mutex.
 * Limits are handed over before the start, because a running server refuses new ones. The
 * descriptor test lowers a process-wide limit and therefore runs in a child process.
 */
#include "wirely_ServerTesting.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomer_Threads.h>
#include <vosk_EventSource.h>

#include <platform/resources.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Wirely;
using namespace WirelyTest;

TEST(WirelyHttpServer, ConcurrencyTheServersOwnAnswersAreExactBytes)
{
    Running running;
    bool ended = false;
    // No handler is attached yet, so the server answers by itself. The whole answer is compared,
    // so header order and the blank line count too; "Request not handled" is 19 bytes long, which
    // is the Content-Length expected here.
    EXPECT_EQ("HTTP/1.0 500 Internal Server Error\r\n"
              "X-Content-Kind: Http-Response-Exception\r\n"
              "Content-Length: 19\r\n" +
                  kDefaults + "\r\nRequest not handled",
              Exchange(running.port, kRequest, &ended));
    EXPECT_TRUE(ended);

    const HandlerPtr handler = NewHandler(Answer("never"));
    running.Attach(handler);
    // The answer depends on the request's Content-Encoding header alone: the single byte "z" is no
    // gzip data, yet the expected status is 415 and not a decoding error. The call count below
    // shows that the refusal comes before the handler is asked.
    EXPECT_EQ(
        "HTTP/1.0 415 Unsupported Media Type\r\n"
        "X-Content-Kind: Http-Error-Response\r\n"
        "Content-Length: 0\r\n" +
            kDefaults + "\r\n",
        Exchange(running.port, "POST /x HTTP/1.0\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nz"));
    EXPECT_EQ(0u, handler->Calls());
}

TEST(WirelyHttpServer, ConcurrencyAHandlersExceptionBecomesTheExceptionAnswer)
{
    struct Case
    {
        int code;
        const char* codeLine; // empty: no "X-Exception-Code"
    };
    // Code 0 stands for an exception thrown without a code, for which the answer must have no
    // X-Exception-Code line at all, rather than one with the value 0.
    for (const Case c : {Case{0, ""}, Case{10, "X-Exception-Code: 10"}, Case{17, "X-Exception-Code: 17"}}) {
        Running running;
        // The return type has to be written out: the body has no return statement, so it would
        // otherwise be deduced as void. The lambda refers to c, which lives for one turn of the
        // loop, just as this server and handler do.
        const HandlerPtr handler = NewHandler([&](HttpRequest&, HttpResponse&) -> HttpHandlerResultEnum {
            if (c.code == 0)
                Faulter::ThrowException("boom");
            Faulter::ThrowExceptionWithCode(c.code, "boom");
        });
        running.Attach(handler);
        const std::string answer = Exchange(running.port, kRequest);
        EXPECT_EQ(0u, answer.find("HTTP/1.0 500 Internal Server Error\r\n")) << answer;
        EXPECT_TRUE(HasLine(answer, "X-Content-Kind: Http-Response-Exception")) << answer;
        // Compares two booleans: whether a line is expected (the first character of codeLine is
        // not the terminator) and whether the header occurs. For code 10 both are true, for code 0
        // both must be false.
        EXPECT_EQ(*c.codeLine != 0, answer.find("X-Exception-Code") != std::string::npos) << answer;
        if (*c.codeLine) {
            EXPECT_TRUE(HasLine(answer, c.codeLine)) << answer;
        }
        EXPECT_EQ("boom", BodyOf(answer));
    }
}

TEST(WirelyHttpServer, ConcurrencyListenersSeeEachStepAndMaySuppressTheExceptionAnswer)
{
    Running running;
    const EventsPtr events = Listen(running.server);
    const HandlerPtr handler = NewHandler(
        [](HttpRequest&, HttpResponse&) -> HttpHandlerResultEnum { Faulter::ThrowException("boom"); });
    running.Attach(handler);
    EXPECT_EQ("boom", BodyOf(Exchange(running.port, kRequest)));
    // An exception answer counts as a response as well, so one failing request raises all three
    // counters to 1.
    EXPECT_EQ(1, events->requests.load());
    EXPECT_EQ(1, events->exceptions.load());
    EXPECT_EQ(1, events->responses.load());

    // From here on the listener clears the exception. The second request is still reported as an
    // exception, giving 2, but the connection closes without an answer and the response count
    // stays at 1.
    events->clear = true;
    bool ended = false;
    EXPECT_EQ("", Exchange(running.port, kRequest, &ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(2, events->exceptions.load());
    EXPECT_EQ(1, events->responses.load());
}

TEST(WirelyHttpServer, ConcurrencyHandlersAreAskedInTheOrderTheyWereLastAttached)
{
    Running running;
    std::vector<char> asked;
    std::mutex mutex;
    // Makes a handler that notes its name and declines. Declining makes the server go on to the
    // next handler, so a single request reveals the whole order.
    auto declining = [&](char name) {
        // The name is captured by value because it is a parameter of the outer lambda and is gone
        // once that returns; asked and mutex belong to the test and are captured by reference.
        return NewHandler([&, name](HttpRequest&, HttpResponse& response) {
            const std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(name);
            return httpNotHandled;
        });
    };
    const HandlerPtr a = declining('A');
    const HandlerPtr b = declining('B');
    const HandlerPtr never = declining('N');
    struct Step
    {
        std::function<void()> change;
        std::vector<char> expected;
    };
    // The steps build on each other. Attaching A and B gives A, B; attaching A again moves it to
    // the end, giving B, A; detaching a handler that was never attached changes nothing; detaching
    // B leaves A alone. Reordering the steps changes the expected lists.
    const Step steps[] = {
        {[&] {
             running.Attach(a);
             running.Attach(b);
         },
         {'A', 'B'}},
        {[&] { running.Attach(a); }, {'B', 'A'}},
        {[&] { running.Attach(never, false); }, {'B', 'A'}},
        {[&] { running.Attach(b, false); }, {'A'}},
    };
    for (const Step& step : steps) {
        step.change();
        asked.clear();
        // This answer exists only after the last handler has declined, so the list is complete
        // when it is compared.
        EXPECT_EQ("Request not handled", BodyOf(Exchange(running.port, kRequest)));
        EXPECT_EQ(step.expected, asked);
    }
}

TEST(WirelyHttpServer, ConcurrencyARepeatedConnectionIsReadAgainOnTheSameThread)
{
    Running running;
    const HandlerPtr handler = NewHandler([](HttpRequest& request, HttpResponse& response) {
        // The URI reaches the handler without its leading slash: "/again" arrives as "again". The
        // handler keeps the connection open for that URI and lets any other one end it.
        response.SetBody(request.GetURI());
        return request.GetURI() == "again" ? httpHandledRepeat : httpHandled;
    });
    running.Attach(handler);
    const int fd = ConnectLoopback(running.port);
    const std::string again = "POST /again HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
    for (int i = 0; i < 2; ++i) {
        SendText(fd, again);
        // Starts as true, the opposite of what is expected, so the check below passes only if
        // ReadUntilEnd really reports an open connection.
        bool ended = true;
        const std::string answer = ReadUntilEnd(fd, &ended, 300); // the connection stays open
        EXPECT_FALSE(ended);
        EXPECT_EQ("again", BodyOf(answer));
    }
    SendText(fd, "POST /last HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
    bool ended = false;
    EXPECT_EQ("last", BodyOf(ReadUntilEnd(fd, &ended)));
    EXPECT_TRUE(ended); // httpHandled: no further request on this connection
    ::close(fd);
    // One entry for each handler call: two for "again" and one for "last". All three must name the
    // same thread, since a repeated connection stays with the thread that took it.
    const std::vector<std::uint32_t> threads = handler->Threads();
    ASSERT_EQ(3u, threads.size());
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[0], threads[2]);
}

TEST(WirelyHttpServer, ConcurrencyConnectionsOneAfterAnotherShareAThreadThatStartsAfreshForEach)
{
    Running running;
    const HandlerPtr handler = NewHandler(Answer(std::string(1000, 'a')));
    running.Attach(handler);
    const std::string deflate = "POST /x HTTP/1.0\r\nX-Accept-Encoding: deflate\r\nContent-Length: 0\r\n\r\n";
    for (int i = 0; i < 5; ++i) {
        const std::string answer = Exchange(running.port, deflate);
        EXPECT_TRUE(HasLine(answer, "Content-Encoding: deflate")) << answer;
    }
    const std::vector<std::uint32_t> threads = handler->Threads();
    ASSERT_EQ(5u, threads.size());
    // Five calls on fewer than five distinct threads mean that at least one thread served two
    // connections. Which thread takes a connection is left open, so the test does not demand a
    // single one.
    EXPECT_LT(std::set<std::uint32_t>(threads.begin(), threads.end()).size(), threads.size());

    // The next connection's request cannot be read: its exception answer (which quotes
    // the line, long enough to be worth deflating) owes nothing to the request before it
    // on the same thread.
    const std::string refused = Exchange(running.port, "PUT /" + std::string(200, 'x') + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(0u, refused.find("HTTP/1.0 500 Internal Server Error\r\n")) << refused;
    EXPECT_FALSE(HasLine(refused, "Content-Encoding: deflate")) << refused;
    EXPECT_EQ(0u, BodyOf(refused).find("'POST' or 'GET' http method expected")) << refused;
}

TEST(WirelyHttpServer, ConcurrencyDefaultsKeepTheHandlersTypeAndDeflateOnlyOnXAcceptEncoding)
{
    Running running;
    const std::string body(1000, 'a');
    const HandlerPtr handler = NewHandler([&](HttpRequest&, HttpResponse& response) {
        response.SetStatusCode(200);
        response.SetStatusExplanation("OK");
        // The handler sets a type of its own, which the server's defaults must leave alone, and an
        // Accept-Encoding, which they must replace.
        response.SetHeader("Content-Type", "text/plain");
        response.SetHeader("Accept-Encoding", "gzip");
        response.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
        return httpHandled;
    });
    running.Attach(handler);

    // Only the standard Accept-Encoding header is sent. It does not switch deflate on, so the 1000
    // bytes come back as they are.
    const std::string plain =
        Exchange(running.port, "POST /x HTTP/1.0\r\nAccept-Encoding: deflate\r\nContent-Length: 0\r\n\r\n");
    // The handler's "Accept-Encoding" is replaced (set anew, so it moves to the end).
    EXPECT_EQ(
        "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\nX-Content-Kind: Response\r\n"
        "Accept-Encoding: identity;deflate\r\nX-Accept-Encoding: identity;deflate\r\n\r\n" +
            body,
        plain);

    // The upper-case value shows that the encoding's name is matched without regard to case.
    const std::string deflated =
        Exchange(running.port, "POST /x HTTP/1.0\r\nX-Accept-Encoding: DEFLATE\r\nContent-Length: 0\r\n\r\n");
    // Content-Encoding is expected directly after the status line, ahead of the Content-Type that
    // the handler set.
    EXPECT_EQ(0u, deflated.find("HTTP/1.0 200 OK\r\nContent-Encoding: deflate\r\n")) << deflated;
    // The expected bytes come from compressing the same body with HttpResponse itself, so the test
    // does not depend on one fixed deflate output.
    HttpResponse copy;
    copy.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    copy.CompressBody();
    const Str expected = copy.GetBody();
    // The length is passed explicitly because compressed data may contain zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(std::string(expected.c_str(), static_cast<std::size_t>(expected.Length())), BodyOf(deflated));
}

TEST(WirelyHttpServer, ALoopbackPeerGetsPlainAnswersOnlyWhenTheLimitsSaySo)
{
    const std::string body(1000, 'a');
    HttpResponse copy;
    copy.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    copy.CompressBody();
    const Str squeezed = copy.GetBody();
    const std::string deflatedBody(squeezed.c_str(), static_cast<std::size_t>(squeezed.Length()));
    const struct
    {
        bool deflateForLoopback;
        const char* request;
        bool deflated;
    } cases[] = {
        {true, "POST /x HTTP/1.0\r\nX-Accept-Encoding: deflate\r\nContent-Length: 0\r\n\r\n", true},
        {false, "POST /x HTTP/1.0\r\nX-Accept-Encoding: deflate\r\nContent-Length: 0\r\n\r\n", false},
        {false, "POST /x HTTP/1.0\r\nContent-Length: 0\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        HttpServerLimits limits;
        limits.DeflateForLoopbackPeers = c.deflateForLoopback;
        const HandlerPtr handler = NewHandler(Answer(body));
        Running running(limits);
        running.Attach(handler);
        const std::string answer = Exchange(running.port, c.request);
        SCOPED_TRACE(std::string(c.deflateForLoopback ? "deflate for loopback: " : "plain for loopback: ") +
                     c.request);
        EXPECT_EQ(0u, answer.find("HTTP/1.0 200 OK\r\n")) << answer;
        EXPECT_EQ(c.deflated, HasLine(answer, "Content-Encoding: deflate")) << answer;
        // The answer announces deflate in every case, even when this peer is sent the plain body;
        // the limit changes what is sent, not what is offered.
        EXPECT_TRUE(HasLine(answer, "X-Accept-Encoding: identity;deflate")) << answer;
        EXPECT_EQ(c.deflated ? deflatedBody : body, BodyOf(answer));
    }
}

TEST(WirelyHttpServer, ConcurrencyPortsFollowStartAndStopAndStartMovesTheServer)
{
    const Holdwell::CoPtr<IHttpServer> server = CreateHttpServer();
    // Both port getters give -1 while the server is not started. That is distinct from 0, which
    // GetPort reports after Start(0).
    EXPECT_EQ(-1, server->GetPort());
    EXPECT_EQ(-1, server->GetBoundPort());
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(server->GetAcceptRequests());

    server->Start(0);
    EXPECT_TRUE(server->IsRunning());
    EXPECT_TRUE(server->GetAcceptRequests());
    // GetPort returns the port that was asked for, here 0 for any free one; GetBoundPort returns
    // the one really in use. Clients have to connect to the latter.
    EXPECT_EQ(0, server->GetPort());
    const int first = server->GetBoundPort();
    EXPECT_GT(first, 0);

    // A port known to be free: picked by a listener that is then stopped.
    int next = 0;
    {
        const Holdwell::CoPtr<IHttpServer> probe = CreateHttpServer();
        probe->Start(0);
        next = probe->GetBoundPort();
    }
    // Start on a running server moves it without a Stop in between. The old port must then refuse
    // connections, and the new one must answer.
    server->Start(next);
    EXPECT_EQ(next, server->GetPort());
    EXPECT_EQ(next, server->GetBoundPort());
    EXPECT_EQ(-1, ConnectLoopback(first));
    EXPECT_EQ("Request not handled", BodyOf(Exchange(next, kRequest)));
    // Limits can be changed only while the server is stopped; the same call succeeds after Stop
    // below.
    EXPECT_THROW(server->SetLimits(HttpServerLimits()), Faulter::InformativeException);

    server->Stop();
    EXPECT_EQ(-1, server->GetPort());
    EXPECT_FALSE(server->IsRunning());
    HttpServerLimits limits;
    limits.MaxConnections = 3;
    server->SetLimits(limits);
    EXPECT_EQ(3, server->GetLimits().MaxConnections);
}

TEST(WirelyHttpServer, ConcurrencyABusyServerAnswersCode10AndTheBusyText)
{
    Running running;
    const HandlerPtr handler = NewHandler(Answer("never"));
    running.Attach(handler);
    // No refusal answer has been set on this server, so a request that comes while it is not
    // accepting gets the busy text with code 10.
    running.server->SetAcceptRequests(false);
    const std::string text =
        "The server is busy. The maximum number of simultaneously connected users is reached.";
    // Pins the length that the Content-Length line below repeats as a literal, so a changed text
    // fails here first.
    ASSERT_EQ(84u, text.size());

    const std::string plain = Exchange(running.port, kRequest);
    EXPECT_EQ("HTTP/1.0 500 Internal Server Error\r\nX-Content-Kind: Http-Response-Exception\r\n"
              "X-Exception-Code: 10\r\nContent-Length: 84\r\n" +
                  kDefaults + "\r\n" + text,
              plain);

    const std::string deflated =
        Exchange(running.port, "POST /x HTTP/1.0\r\nX-Accept-Encoding: identity;deflate\r\n\r\n");
    EXPECT_TRUE(HasLine(deflated, "X-Exception-Code: 10")) << deflated;
    // Deflating shrinks the 84 bytes to 78. The figure belongs to the compressor's output for
    // exactly this text, so it changes with the wording or the compression settings.
    EXPECT_TRUE(HasLine(deflated, "Content-Length: 78")) << deflated;
    EXPECT_EQ(78u, BodyOf(deflated).size());

    bool ended = false;
    // This client closes its sending side without having sent a byte. There is no request to
    // answer, so even on the busy path it just sees the connection close.
    const int silent = ConnectLoopback(running.port);
    ::shutdown(silent, SHUT_WR);
    EXPECT_EQ("", ReadUntilEnd(silent, &ended));
    EXPECT_TRUE(ended);
    ::close(silent);
    EXPECT_EQ(0u, handler->Calls());
}

// A full server is busy; one that takes no requests (its owner stops) answers with
// the refusal set for it.
TEST(WirelyHttpServer, ConcurrencyConnectionsBeyondTheCapAreBusyAndANotAcceptingServerGivesItsRefusal)
{
    HttpServerLimits limits;
    limits.MaxConnections = 2;
    Running running(limits);
    Gate gate;
    const HandlerPtr handler = NewHandler([&](HttpRequest&, HttpResponse& response) {
        // Holds the handler until the gate opens, so both connections keep their places while the
        // test tries further ones.
        gate.Arrive();
        response.SetBody("done");
        return httpHandled;
    });
    running.Attach(handler);
    const int a = ConnectLoopback(running.port);
    const int b = ConnectLoopback(running.port);
    SendText(a, kRequest);
    SendText(b, kRequest);
    // Without this wait the third request could arrive before the first two fill the cap of 2, and
    // would then be handled.
    ASSERT_TRUE(gate.WaitArrived(2));
    // Setting the refusal does not yet change anything: the server still accepts requests and is
    // merely full, so the third client gets code 10 and not 21.
    running.server->SetRefusalAnswer(21, "Stopping.\r\nCome back later");
    const std::string third = Exchange(running.port, kRequest);
    EXPECT_TRUE(HasLine(third, "X-Exception-Code: 10")) << third;

    running.server->SetAcceptRequests(false);
    // The server is now both full and not accepting, since the two handlers are still held. The
    // refusal wins over the busy answer, and its line break arrives intact in the body.
    const std::string refused = Exchange(running.port, kRequest);
    EXPECT_EQ(0u, refused.rfind("HTTP/1.0 500 Internal Server Error\r\n", 0)) << refused;
    EXPECT_TRUE(HasLine(refused, "X-Content-Kind: Http-Response-Exception")) << refused;
    EXPECT_TRUE(HasLine(refused, "X-Exception-Code: 21")) << refused;
    EXPECT_EQ("Stopping.\r\nCome back later", BodyOf(refused));
    // Requests taken before the server stopped accepting are still finished and answered in full.
    gate.Open();
    EXPECT_EQ("done", BodyOf(ReadUntilEnd(a)));
    EXPECT_EQ("done", BodyOf(ReadUntilEnd(b)));
    ::close(a);
    ::close(b);
    EXPECT_EQ(2u, handler->Calls());
}

// A client that gets its answer and connects again may come before the thread that
// served it has left: as many clients as the cap, each sending request after
// request, are never told that the server is full.
TEST(WirelyHttpServer, ConcurrencyAsManyClientsAsTheCapAreNeverToldTheServerIsFull)
{
    HttpServerLimits limits;
    limits.MaxConnections = 3;
    Running running(limits);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    std::atomic<int> served{0};
    std::atomic<int> busy{0};
    // As the framework's client does: the answer is read to its length, and the
    // connection closed without waiting for the server to close it.
    const auto exchange = [&] {
        const int fd = ConnectLoopback(running.port);
        SendText(fd, kRequest);
        std::string answer;
        char buffer[4096];
        for (;;) {
            const std::size_t head = answer.find("\r\n\r\n");
            const std::size_t field = answer.find("Content-Length: ");
            // If the length field has not arrived, field is npos and so not below head, and
            // reading goes on. The number starts 16 characters after the field's start, and
            // std::stoul stops at the line end. For "served" the answer is complete at head + 4 +
            // 6 bytes.
            if (head != std::string::npos && field < head &&
                answer.size() >= head + 4 + std::stoul(answer.substr(field + 16)))
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return answer;
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < limits.MaxConnections; ++c)
        clients.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const std::string answer = exchange();
                // An answer that is neither "served" nor code 10 raises no counter, but it still
                // fails the test, because served then falls short of 3 * 200 = 600.
                if (BodyOf(answer) == "served")
                    ++served;
                else if (HasLine(answer, "X-Exception-Code: 10"))
                    ++busy;
            }
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(busy.load(), 0);
    EXPECT_EQ(served.load(), 200 * limits.MaxConnections);
}

TEST(WirelyHttpServer, ConcurrencySilentAndStalledClientsAreClosedAfterTheirTimeOuts)
{
    HttpServerLimits limits;
    limits.HeaderTimeout = 200;
    limits.IdleTimeout = 200;
    limits.MaxConnections = 1; // the next client is served only once the closed one left the table
    Running running(limits);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    struct Case
    {
        const char* name;
        std::string sent;
    };
    // The clients stall at three different points: before the first byte, inside the header, and
    // after 10 of 100 promised body bytes. Each must get an answer with the time-out code and then
    // be closed.
    for (const Case& c : {Case{"nothing", ""}, Case{"half a header", "POST /x HTTP/1.0\r\nContent-Le"},
                          Case{"half a body", "POST /x HTTP/1.0\r\nContent-Length: 100\r\n\r\n0123456789"}}) {
        const int fd = ConnectLoopback(running.port);
        if (!c.sent.empty())
            SendText(fd, c.sent);
        bool ended = false;
        const std::string answer = ReadUntilEnd(fd, &ended);
        EXPECT_TRUE(ended) << c.name;
        EXPECT_TRUE(HasLine(answer, "X-Exception-Code: 10060")) << c.name << answer;
        ::close(fd);
        // With a cap of 1, this request is served only if the stalled connection no longer takes
        // up the single place.
        EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest))) << c.name;
    }
    // One call for each follow-up request; none of the three incomplete requests reached the
    // handler.
    EXPECT_EQ(3u, handler->Calls());
}

// Holds each thread created while it is installed before its body begins. The thread
// library hands its own procedure and argument to the creating function; the argument
// goes on unchanged.
struct GatedThreadStart
{
    // Runs on the new thread in place of the library's procedure: it waits at the gate and then
    // passes on the untouched argument and the procedure's result.
    static std::uint32_t Run(void* argument)
    {
        gate->Arrive();
        return procedure(argument);
    }
    static Loomer::HANDLE Create(void* security, std::uint32_t stackSize, Loomer::ThreadProcedure body,
                                 void* argument, std::uint32_t flags, std::uint32_t* threadId)
    {
        // Remembers the procedure for Run, since the argument belongs to the library and has no
        // room for it. There is one slot for all threads, which works as long as each creation
        // passes the same procedure.
        procedure = body;
        return previous(security, stackSize, &Run, argument, flags, threadId);
    }
    // The hook is a plain function pointer and cannot carry state, hence the static members. The
    // gate and the previous function have to be set before the first thread is created, or Create
    // and Run would use null pointers.
    static inline Gate* gate = nullptr;
    static inline Loomer::CreateThreadFunc previous = nullptr;
    static inline Loomer::ThreadProcedure procedure = nullptr;
};

TEST(WirelyHttpServer, ConcurrencyAThreadAskedToEndBeforeItBeganRunsNoRequestAndLeavesTheTable)
{
    HttpServerLimits limits;
    limits.MaxConnections = 1;
    Gate gate;
    GatedThreadStart::gate = &gate;
    const Loomer::CreateThreadFunc previous = Loomer::SetCreateThreadFunc(&GatedThreadStart::Create);
    // Falls back to the default function when no hook was installed before. Setting this after the
    // hook is in place is early enough, because threads are first created when the server starts
    // below.
    GatedThreadStart::previous = previous ? previous : Loomer::DefaultCreateThreadFunc;
    // The pool's first thread, the one to accept, waits before it begins.
    Running running(limits);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    ASSERT_TRUE(gate.WaitArrived(1));
    // Only threads created up to here are gated; a replacement thread created later begins at
    // once.
    Loomer::SetCreateThreadFunc(previous);
    const int fd = ConnectLoopback(running.port);
    SendText(fd, kRequest);
    // The order matters: the connection is already waiting and the thread is still held at the
    // gate when it is asked to end, so it finds the request to end when it begins.
    running.server->TerminateResponseThreads();
    gate.Open();
    // The thread asked to end takes nothing; the one that comes after it serves the
    // connection that waited, once.
    EXPECT_EQ("served", BodyOf(ReadUntilEnd(fd)));
    ::close(fd);
    EXPECT_EQ(1u, handler->Calls());
    // With a cap of 1, a second served request shows that the ended thread left no entry behind in
    // the table.
    EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest)));
}

TEST(WirelyHttpServer, ConcurrencyASilentClientOnTheBusyPathHoldsUpNoOtherClient)
{
    HttpServerLimits limits;
    limits.BusyTimeout = 300;
    Running running(limits);
    running.server->SetAcceptRequests(false);
    // Connects first and sends nothing, so the server has this connection in hand when the next
    // client arrives. That client must get its busy answer all the same.
    const int silent = ConnectLoopback(running.port);
    const std::string answer = Exchange(running.port, kRequest);
    EXPECT_TRUE(HasLine(answer, "X-Exception-Code: 10")) << answer;
    bool ended = false;
    EXPECT_EQ("", ReadUntilEnd(silent, &ended)); // closed after the busy time-out
    EXPECT_TRUE(ended);
    ::close(silent);
}

TEST(WirelyHttpServer, ConcurrencyWaitingShutsRemainingConnectionsWithoutForce)
{
    Running running;
    std::atomic<bool> returned{false};
    Gate inHandler;
    const HandlerPtr handler = NewHandler([&](HttpRequest& request, HttpResponse& response) {
        // Keeps this connection open and waiting for a next request, so that one idle and one busy
        // connection exist when the wait begins.
        if (request.GetURI() == "idle")
            return httpHandledRepeat;
        inHandler.Arrive(); // opened at once: only counts
        std::this_thread::sleep_for(std::chrono::seconds(1));
        returned = true;
        response.SetBody("late");
        return httpHandled;
    });
    inHandler.Open();
    running.Attach(handler);
    const int idle = ConnectLoopback(running.port);
    SendText(idle, "POST /idle HTTP/1.0\r\n\r\n");
    // Takes the first answer off the socket, so that the later read sees nothing but the close.
    ReadUntilEnd(idle, nullptr, 300);
    const int busy = ConnectLoopback(running.port);
    SendText(busy, kRequest);
    ASSERT_TRUE(inHandler.WaitArrived(1));

    // The wait of 200 is shorter than the handler's sleep of one second, so it runs out while the
    // handler is at work. Both connections are then shut, but the handler itself is not
    // interrupted.
    running.server->WaitForResponseThreads(200);
    EXPECT_FALSE(returned.load()); // returned before the handler
    bool ended = false;
    EXPECT_EQ("", ReadUntilEnd(idle, &ended));
    EXPECT_TRUE(ended);
    ended = false;
    EXPECT_EQ("", ReadUntilEnd(busy, &ended)); // the handler's answer is not sent
    EXPECT_TRUE(ended);
    ::close(idle);
    ::close(busy);
}

TEST(WirelyHttpServer, ConcurrencyTerminatingEndsAConnectionWaitingForItsNextRequest)
{
    Running running;
    const HandlerPtr handler = NewHandler(Answer("once", httpHandledRepeat));
    running.Attach(handler);
    const int fd = ConnectLoopback(running.port);
    SendText(fd, kRequest);
    // The answer is read first; what the socket shows after the termination is then only the
    // close.
    EXPECT_EQ("once", BodyOf(ReadUntilEnd(fd, nullptr, 300)));
    running.server->TerminateResponseThreads();
    bool ended = false;
    EXPECT_EQ("", ReadUntilEnd(fd, &ended));
    EXPECT_TRUE(ended);
    ::close(fd);
}

TEST(WirelyHttpServer, ConcurrencyReleasingTheServerAndThenTheHandlerWhileItRunsIsClean)
{
    Gate gate;
    HandlerPtr handler = NewHandler([&](HttpRequest&, HttpResponse& response) {
        gate.Arrive();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.SetBody("late");
        return httpHandled;
    });
    // Opened in advance, so Arrive does not hold the handler and only tells the test that it has
    // begun.
    gate.Open();
    Holdwell::CoPtr<IHttpServer> server = CreateHttpServer();
    server->AttachRequestHandler(AsHandler(handler), true);
    server->Start(0);
    const int fd = ConnectLoopback(server->GetBoundPort());
    SendText(fd, kRequest);
    // Makes sure that the handler is inside its 300 ms sleep when both references are dropped;
    // otherwise the release could come before the request was taken.
    ASSERT_TRUE(gate.WaitArrived(1));
    server = nullptr;
    handler = nullptr;
    bool ended = false;
    // The server is gone before the handler finishes, so the client sees the connection close and
    // never gets "late".
    EXPECT_EQ("", ReadUntilEnd(fd, &ended));
    EXPECT_TRUE(ended);
    ::close(fd);
    // The thread may still be finishing its run; give it a bounded moment to end.
    for (int i = 0; i < 50 && Loomer::IsAnyThreadRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

namespace {

// A loopback socket, not yet connected, and its connect.
int NewClient()
{
    // Creating the socket is kept apart from connecting it, because the descriptor test needs all
    // its descriptors before the limit comes down, while connecting takes no new one.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool Connect(int fd, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Run in a child process of its own: lowers the descriptor limit below what is in use,
// so that the server cannot accept a waiting connection, then gives descriptors back.
[[noreturn]] void ServeThroughExhaustedDescriptors()
{
    // Each failed step leaves with an exit code of its own, so the parent's report tells which one
    // it was. std::_Exit ends the process without running destructors, so this server is never
    // torn down.
    Running running;
    const HandlerPtr handler = NewHandler(Answer("ok"));
    running.Attach(handler);
    // One whole exchange first, and a moment for its thread to end: the sanitizers check
    // each object type once, through a pipe they cannot open while descriptors are
    // exhausted, so every type must have been seen before.
    if (BodyOf(Exchange(running.port, kRequest)) != "ok")
        std::_Exit(2);
    running.server->WaitForResponseThreads(5000);
    // The thread waits for a next connection; refusing requests for a moment ends it.
    running.server->SetAcceptRequests(false);
    running.server->SetAcceptRequests(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Each thread of the pool that waits in accept took its descriptor before the limit
    // came down: the first connections are served, one for each such thread, and the
    // next waits in the backlog until a descriptor is free.
    constexpr int kClients = 24; // more than the pool's threads that accept
    // All client sockets are created now; once the limit is lowered, this process could not open
    // another.
    int clients[kClients];
    for (int& client : clients)
        client = NewClient();
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Only the soft limit drops. Descriptors already open keep working and new ones fail, and the
    // unchanged hard limit allows the old value to be set again later.
    const rlimit lowered{3, limit.rlim_max}; // below the standard descriptors
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        std::_Exit(3);
    int waiting = -1;
    // Stops at the first client left without an answer; its index shows how many clients were
    // served before it.
    for (int i = 0; i < kClients && waiting < 0; ++i) {
        if (!Connect(clients[i], running.port))
            std::_Exit(4);
        SendText(clients[i], kRequest);
        bool ended = true;
        const std::string answer = ReadUntilEnd(clients[i], &ended, 300);
        // The system completes a connect as soon as the connection is in the backlog, so a
        // successful Connect does not mean that the server accepted it. Silence on an open
        // connection is the sign that it did not.
        if (answer.empty() && !ended)
            waiting = i; // in the backlog, unanswered
        else if (BodyOf(answer) != "ok")
            std::_Exit(5);
    }
    // Covers two failures: -1 means that no client ever had to wait, so the limit had no effect,
    // and 0 means that not even the first was served.
    if (waiting < 1) // the first is served, and one waits
        std::_Exit(6);
    if (!running.server->IsRunning())
        std::_Exit(8);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // The request was sent while descriptors were short and is not repeated. It must be answered
    // now that accepting can go on.
    if (BodyOf(ReadUntilEnd(clients[waiting])) != "ok")
        std::_Exit(9);
    for (const int client : clients)
        ::close(client);
    std::_Exit(0);
}

TEST(WirelyHttpServer, ConcurrencyExhaustedDescriptorsPauseAcceptingUntilOneIsFree)
{
    // In this style GoogleTest starts the test program anew for the child instead of only forking,
    // which matters because forking a process with running threads copies just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ServeThroughExhaustedDescriptors(), ::testing::ExitedWithCode(0), "");
}

TEST(WirelyHttpServer, TheBusyTextHasAGermanTranslation)
{
    // Finds the module through the address of one of the library's functions, because the strings
    // are resources of the module that contains that code, which need not be the test program.
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&Wirely::FillHttpResponseBusy));
    char16_t buffer[256];
    // An assertion rather than an expectation: the buffer is uninitialised, and comparing it after
    // a failed load would read whatever it holds.
    ASSERT_GT(platform::LoadStringLang(module, 1010, platform::kLangIdGerman, buffer, 256), 0);
    EXPECT_EQ(std::u16string(u"Der Server ist ausgelastet. Die maximale Anzahl gleichzeitig verbundener "
                             u"Benutzer ist erreicht."),
              std::u16string(buffer));
    // Loads the same string id in English into the same buffer; the text is the one that the busy
    // answer test expects on the wire.
    ASSERT_GT(platform::LoadStringLang(module, 1010, platform::kLangIdEnglish, buffer, 256), 0);
    EXPECT_EQ(std::u16string(
                  u"The server is busy. The maximum number of simultaneously connected users is reached."),
              std::u16string(buffer));
}

} // namespace
