// The HTTP server against peers that do not keep to the protocol: framing it cannot
// delimit, bodies beyond what a request or the server may hold, slow heads and bodies,
// too many connections from one address, and connections whose set-up fails.
#include "wirely_ServerTesting.h"

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Wirely;
using namespace WirelyTest;

// A handler that also bounds the bodies of requests without an "X-Session" header.
class BoundingHandler : public Handler, public IHttpServerBodyBound
{
public:
    BoundingHandler(HandleFunc f, std::int64_t bound) : Handler(std::move(f)), m_nBound(bound) {}

    std::int64_t GetMaxBodySize(const HttpRequest& head) override
    {
        return head.ContainsHeader("X-Session") ? -1 : m_nBound;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHttpServerBodyBound>(iid, this, object))
            return S_OK;
        return Handler::QueryInterface_(iid, object);
    }

private:
    std::int64_t m_nBound;
};

// The reports of connections the server closed at once.
class Faults : public Holdwell::UnknownImplBase, public IHttpServerFaultEvents
{
public:
    void OnConnectionFault(const Str& text) override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.emplace_back(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
    std::vector<std::string> Lines()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IHttpServerFaultEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// The bytes of `body` deflated as a client sends them.
std::string Deflated(const std::string& body)
{
    HttpRequest request;
    request.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    request.CompressBody();
    const Str squeezed = request.GetBody();
    return std::string(squeezed.c_str(), static_cast<std::size_t>(squeezed.Length()));
}

std::string Post(const std::string& headers, const std::string& body)
{
    return "POST /x HTTP/1.0\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// An open raw connection with the bytes it sent; closed when it goes.
struct Client
{
    explicit Client(int port, const char* from = nullptr) : fd(ConnectLoopback(port, from)) {}
    ~Client()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Closed by the server without an answer, at once.
    bool RefusedAtOnce()
    {
        bool ended = false;
        return ReadUntilEnd(fd, &ended).empty() && ended;
    }
    int fd;
};

TEST(WirelyServerBounds, ConcurrencyABodyThatCannotBeDelimitedIsRefusedWith400AndTheConnectionClosed)
{
    Running running;
    const HandlerPtr handler = NewHandler([](HttpRequest& request, HttpResponse& response) {
        response.SetBody(request.GetBody());
        return httpHandledRepeat;
    });
    running.Attach(handler);
    const std::string refused = "HTTP/1.0 400 Bad Request\r\n"
                                "X-Content-Kind: Http-Error-Response\r\n"
                                "Content-Length: 0\r\n" +
                                kDefaults + "\r\n";
    const struct
    {
        const char* name;
        std::string request;
    } cases[] = {
        {"two lengths", "POST /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 11\r\n\r\nhello world"},
        {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"chunked and a length",
         "POST /x HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"identity coding", "POST /x HTTP/1.1\r\ntransfer-encoding: identity\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        bool ended = false;
        EXPECT_EQ(refused, Exchange(running.port, c.request, &ended)) << c.name;
        EXPECT_TRUE(ended) << c.name; // even though the handler would keep it open
    }
    EXPECT_EQ(0u, handler->Calls());

    // The same length twice delimits the body as once does.
    const std::string twice = "POST /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello";
    const int fd = ConnectLoopback(running.port);
    SendText(fd, twice);
    EXPECT_EQ("hello", BodyOf(ReadUntilEnd(fd, nullptr, 300)));
    ::close(fd);
}

TEST(WirelyServerBounds, ConcurrencyTheChainsBoundRefusesABodyBeforeItIsReadAndBoundsItsInflating)
{
    Running running;
    const Holdwell::CoPtr<Holdwell::UnknownImplT<BoundingHandler>> handler(
        new Holdwell::UnknownImplT<BoundingHandler>(
            [](HttpRequest& request, HttpResponse& response) {
                response.SetBody(Str(std::to_string(request.GetBody().Length()).c_str()));
                return httpHandled;
            },
            100));
    running.server->AttachRequestHandler(Holdwell::CoPtr<IHttpServerRequestHandler>(
                                             static_cast<IHttpServerRequestHandler*>(handler.Get()), true),
                                         true);

    // Only the head is sent: the answer comes without a byte of the body.
    const int fd = ConnectLoopback(running.port);
    SendText(fd, "POST /x HTTP/1.0\r\nContent-Length: 101\r\n\r\n");
    const std::string refused = ReadUntilEnd(fd);
    ::close(fd);
    EXPECT_EQ(0u, refused.find("HTTP/1.0 500 Internal Server Error\r\n")) << refused;
    EXPECT_EQ("Http body of 101 bytes exceeds the limit of 100 bytes", BodyOf(refused));

    const std::string deflated = Deflated(std::string(101, 'a'));
    ASSERT_LT(deflated.size(), 100u);
    const struct
    {
        std::string request;
        std::string body; // of the answer
    } cases[] = {
        {Post("", std::string(100, 'a')), "100"},
        {Post("X-Session: 1\r\n", std::string(101, 'a')), "101"},
        {Post("Content-Encoding: deflate\r\n", Deflated(std::string(100, 'a'))), "100"},
        {Post("Content-Encoding: deflate\r\n", deflated), "Http body inflates beyond the limit of 100 bytes"},
        {Post("X-Session: 1\r\nContent-Encoding: deflate\r\n", deflated), "101"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, BodyOf(Exchange(running.port, c.request))) << c.request;
}

TEST(WirelyServerBounds, ConcurrencyABodyWithoutRoomInTheServersBoundGetsTheBusyAnswer)
{
    HttpServerLimits limits;
    limits.MaxBodyBytesInAll = 1000;
    limits.BodyWait = 200;
    Running running(limits);
    Gate gate;
    const HandlerPtr handler = NewHandler([&](HttpRequest& request, HttpResponse& response) {
        if (request.GetURI() == "hold")
            gate.Arrive();
        response.SetBody(Str(std::to_string(request.GetBody().Length()).c_str()));
        return httpHandled;
    });
    running.Attach(handler);
    const std::string body(600, 'b');
    const int held = ConnectLoopback(running.port);
    SendText(held, "POST /hold HTTP/1.0\r\nContent-Length: 600\r\n\r\n" + body);
    ASSERT_TRUE(gate.WaitArrived(1));

    // 600 more bytes do not fit beside the held 600, nor does a body that inflates
    // to them; a small one does.
    const std::string busy = Exchange(running.port, Post("", body));
    EXPECT_TRUE(HasLine(busy, "X-Exception-Code: 10")) << busy;
    const std::string inflated =
        Exchange(running.port, Post("Content-Encoding: deflate\r\n", Deflated(std::string(600, 'd'))));
    EXPECT_TRUE(HasLine(inflated, "X-Exception-Code: 10")) << inflated;
    EXPECT_EQ("300", BodyOf(Exchange(running.port, Post("", std::string(300, 's')))));

    gate.Open();
    EXPECT_EQ("600", BodyOf(ReadUntilEnd(held)));
    ::close(held);
    EXPECT_EQ("600", BodyOf(Exchange(running.port, Post("", body))));
}

TEST(WirelyServerBounds, ConcurrencyABodySlowerThanTheLeastRateIsCutAtItsDeadline)
{
    HttpServerLimits limits;
    limits.IdleTimeout = 300; // every byte below comes well within it
    limits.MinBodyRate = 100; // 100 bytes: 300 ms + 1 s
    Running running(limits);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    const int fd = ConnectLoopback(running.port);
    SendText(fd, "POST /x HTTP/1.0\r\nContent-Length: 100\r\n\r\n");
    std::atomic<bool> answered{false};
    std::thread dribble([&] {
        for (int i = 0; i < 100 && !answered.load(); ++i) {
            if (::send(fd, "b", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    bool ended = false;
    const std::string answer = ReadUntilEnd(fd, &ended);
    answered = true;
    dribble.join();
    ::close(fd);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(HasLine(answer, "X-Exception-Code: 10060")) << answer;
    EXPECT_EQ(0u, handler->Calls());
}

TEST(WirelyServerBounds, ConcurrencyAClientSendingItsHeadSlowlyHoldsNoResponseThread)
{
    HttpServerLimits limits;
    limits.MaxConnections = 1;
    Running running(limits);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    Client slow(running.port);
    SendText(slow.fd, "POST /x HTTP/1.0\r\nContent-Le");
    // The one response thread is free for clients whose heads have come.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest)));
    SendText(slow.fd, "ngth: 0\r\n\r\n");
    EXPECT_EQ("served", BodyOf(ReadUntilEnd(slow.fd)));
}

TEST(WirelyServerBounds, ConcurrencyAnAddressBeyondItsBoundsIsClosedAtOnceAndOthersAreServed)
{
    HttpServerLimits limits;
    limits.MaxHeadsPerAddress = 2;
    limits.MaxConnectionsPerAddress = 3;
    Running running(limits);
    const auto faults = ListenAt<Faults>(running.server);
    Gate gate;
    const HandlerPtr handler = NewHandler([&](HttpRequest& request, HttpResponse& response) {
        if (request.GetURI() == "hold")
            gate.Arrive();
        response.SetBody("served");
        return httpHandled;
    });
    running.Attach(handler);
    const std::string hold = "POST /hold HTTP/1.0\r\n\r\n";

    Client a(running.port);
    Client b(running.port);
    SendText(a.fd, "POST /hold HTTP/1.0\r\n");
    SendText(b.fd, "POST /x HTTP/1.0\r\n");
    // The threads that accepted A and B set them up side by side, and may still be at it
    // when the next connection comes: a moment for both to be counted, so that it is
    // the third that finds the bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Two heads still come from 127.0.0.1: a third connection still sending its head is
    // closed; another address is served.
    {
        Client third(running.port);
        SendText(third.fd, "POST /x HTTP/1.0\r\n");
        EXPECT_TRUE(third.RefusedAtOnce());
    }
    {
        Client other(running.port, "127.0.0.2");
        SendText(other.fd, kRequest);
        EXPECT_EQ("served", BodyOf(ReadUntilEnd(other.fd)));
    }

    // A's head comes and it is held: one head is left, so one more connection may come,
    // and it is the third of the address.
    SendText(a.fd, "\r\n");
    ASSERT_TRUE(gate.WaitArrived(1));
    Client c(running.port);
    SendText(c.fd, hold);
    ASSERT_TRUE(gate.WaitArrived(2));
    {
        Client fourth(running.port);
        SendText(fourth.fd, kRequest);
        EXPECT_TRUE(fourth.RefusedAtOnce());
    }
    gate.Open();
    EXPECT_EQ("served", BodyOf(ReadUntilEnd(a.fd)));
    EXPECT_EQ("served", BodyOf(ReadUntilEnd(c.fd)));
    // B was kept all the while (and is served before the handler goes).
    SendText(b.fd, "\r\n");
    EXPECT_EQ("served", BodyOf(ReadUntilEnd(b.fd)));

    // One report of each kind.
    const std::vector<std::string> lines = faults->Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("The HTTP server closed a connection from 127.0.0.1 at once: the address has 2 connections "
              "still sending their request heads",
              lines[0]);
    EXPECT_EQ("The HTTP server closed a connection from 127.0.0.1 at once: the address has 3 connections",
              lines[1]);
}

// Fails to make every thread while installed, as a process at its thread limit does.
Loomer::HANDLE FailThreadStart(void*, std::uint32_t, Loomer::ThreadProcedure, void*, std::uint32_t,
                               std::uint32_t*)
{
    errno = EAGAIN;
    return nullptr;
}

TEST(WirelyServerBounds, ConcurrencyAConnectionWhoseSetUpFailsIsClosedReportedOnceAndTheNextIsServed)
{
    Running running;
    const auto faults = ListenAt<Faults>(running.server);
    const HandlerPtr handler = NewHandler(Answer("served"));
    running.Attach(handler);
    // Served first, so that the pool's thread waits in accept before threads fail.
    EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest)));
    const Loomer::CreateThreadFunc previous = Loomer::SetCreateThreadFunc(&FailThreadStart);
    for (int i = 0; i < 3; ++i) {
        // A head that comes at once is served by the thread that accepted it, which no
        // thread replaces as the one that accepts.
        EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest))) << i;
        // A head that comes later goes through the head reader to a thread that cannot
        // be made.
        Client failing(running.port);
        // Well past the accepting thread's short wait for a head, also on a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SendText(failing.fd, kRequest);
        EXPECT_TRUE(failing.RefusedAtOnce()) << i;
    }
    Loomer::SetCreateThreadFunc(previous);
    EXPECT_TRUE(running.server->IsRunning());
    EXPECT_EQ("served", BodyOf(Exchange(running.port, kRequest)));
    // One report of the failed set-up; one of the thread that did not come to accept
    // when the connection taken last was the only one waiting, as it may be.
    const std::vector<std::string> lines = faults->Lines();
    const auto count = [&lines](const char* start) {
        return std::count_if(lines.begin(), lines.end(),
                             [start](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    const auto setUp = count("The HTTP server could not set up a connection and closed it: ");
    const auto accept = count("The HTTP server could not start a thread to accept: ");
    EXPECT_EQ(1, setUp);
    EXPECT_LE(accept, 1);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(setUp + accept));
    EXPECT_EQ(5u, handler->Calls());
}

} // namespace
