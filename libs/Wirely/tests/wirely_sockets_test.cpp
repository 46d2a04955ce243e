/*
 * Exercises the socket layer over real loopback connections and socket pairs: splitting a host
 * from its port, writing network errors, connecting, listening and accepting, and closing a
 * connected socket one direction at a time. Small helpers turn a raised exception into its code
 * and message, count open descriptors and take the place of the name resolver. The two tests that
 * swap the resolver put the previous one back, since the setting outlives them. Where an Accept
 * has to block it runs on its own thread, and closing the listener is what lets that thread be
 * joined.
 */
#include "wirely_TestSupport.h"

#include "sockets/wirely_tcpsocket.h"
#include "wirely_netsocket.h"

#include <Faulter_Errors.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Wirely;
using WirelyTest::MakeSocketPair;
using WirelyTest::RaisedMessage;

namespace {

// Counts the entries of /proc/self/fd. Walking the directory opens a descriptor of its own, which
// is counted too, so only the difference between two calls has a meaning.
int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The code and message of the network error `f` raises, read through the code interface.
template <class F>
std::pair<int, std::string> RaisedNetError(F&& f)
{
    try {
        f();
    } catch (const Faulter::InformativeException& e) {
        // Empty when the exception's info does not offer the code interface. The test is then
        // marked as failed, and the caller still gets a pair to compare, with code 0.
        zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(e.GetExceptionInfo());
        if (!coded) {
            ADD_FAILURE() << "no error code in: " << e.what();
            return {0, e.what()};
        }
        return {coded->GetErrorCode(), coded->GetMessage()};
    }
    // Reached only when `f` returned normally; an exception of another type is not caught here and
    // goes on to the caller.
    ADD_FAILURE() << "nothing raised";
    return {};
}

TEST(WirelySeparateHostAndPort, SplitsAtTheFirstColonUnlessItLeads)
{
    // Only the first colon counts: "a:b:c" splits at index 1 and leaves "b:c" whole as the port.
    // In ":80" that colon is at index 0, so the text stays together as the host and the port is
    // empty.
    const struct
    {
        const char* full;
        const char* host;
        const char* port;
    } cases[] = {
        {"server:8080", "server", "8080"},
        {"server", "server", ""},
        {"server:", "server", ""},
        {":80", ":80", ""},
        {"a:b:c", "a", "b:c"},
    };
    for (const auto& c : cases) {
        // The port starts as "x" so that the cases expecting an empty port show that it is
        // overwritten, not merely left alone.
        Textura::StringT<char> host, port("x");
        SeparateHostAndPort(c.full, host, port);
        EXPECT_EQ(std::string(c.host), std::string(host.c_str(), host.Length())) << c.full;
        EXPECT_EQ(std::string(c.port), std::string(port.c_str(), port.Length())) << c.full;
    }
}

TEST(WirelyNetworkErrorInfo, WritesQuotedCodeMessageAndContext)
{
    struct Sink : Faulter::_IWriteStream
    {
        // The sink lives on the stack, so the counts are fixed: Release never reports zero and
        // nothing is deleted through it.
        int AddRef() override { return 1; }
        int Release() override { return 1; }
        void Write(const char* data, int length) override { text.append(data, length); }
        std::string text;
    } sink;
    const Faulter::ExceptionInfoPtr info(new NetworkErrorInfo(10054, "M", ""));
    info->Write(Faulter::WriteStreamPtr(&sink, true));
    EXPECT_EQ("ErrCode='10054' Msg='M' Context=''", sink.text);

    sink.text.clear();
    const Faulter::ExceptionInfoPtr quoted(new NetworkErrorInfo(1, "it's", ""));
    quoted->Write(Faulter::WriteStreamPtr(&sink, true));
    // A quote inside a value is doubled, so a reader can tell it from the one that ends the value.
    EXPECT_EQ("ErrCode='1' Msg='it''s' Context=''", sink.text);
}

TEST(WirelyClientSocket, RefusedConnectRaisesTheRefusedCodeAndText)
{
    // A port that was bound and freed again: nobody listens on it.
    int port;
    {
        auto listener = CreateServerSocket();
        listener->Listen(0);
        // Read before the Close, after which GetBoundPort answers -1.
        port = listener->GetBoundPort();
        listener->Close();
    }
    // Taken once the listener is gone, so that only a descriptor left by the failed connect could
    // change the count.
    const int before = OpenDescriptors();
    const auto [code, message] = RaisedNetError([&] { CreateClientSocket("127.0.0.1", port, 2000); });
    EXPECT_EQ(10061, code);
    EXPECT_EQ("No connection could be made because the target machine actively refused it.", message);
    EXPECT_EQ(before, OpenDescriptors()); // the half-made socket is closed
}

bool ResolveNothing(const char*, std::uint32_t&)
{
    return false;
}

TEST(WirelyClientSocket, UnresolvableNameRaisesTheResolveText)
{
    // Keeps the test independent of the machine's name service.
    const HostResolver old = SetHostResolver(&ResolveNothing);
    EXPECT_EQ("Cannot resolve address 'no-such-host.invalid'",
              RaisedMessage([] { CreateClientSocket("no-such-host.invalid", 80, 1000); }));
    SetHostResolver(old);
    // No host at all (a URL without one) is refused the same way, before any resolver.
    for (const char* host : {static_cast<const char*>(nullptr), ""})
        EXPECT_EQ("Cannot resolve address ''", RaisedMessage([host] { CreateClientSocket(host, 80, 1000); }));
}

bool ResolveToLoopback(const char*, std::uint32_t& address)
{
    // The resolver answers in network byte order: 0x7F000001 becomes the bytes 127, 0, 0, 1 in
    // memory.
    address = htonl(INADDR_LOOPBACK);
    return true;
}

TEST(WirelyServerSocket, ListenOnPortZeroReportsTheBoundPortAClientReaches)
{
    auto listener = CreateServerSocket();
    EXPECT_EQ(-1, listener->GetBoundPort());
    EXPECT_FALSE(listener->IsListening());
    listener->Listen(0);
    EXPECT_TRUE(listener->IsListening());
    const int port = listener->GetBoundPort();
    ASSERT_GT(port, 0);

    // A name goes through the resolver, which answers the loopback address.
    const HostResolver old = SetHostResolver(&ResolveToLoopback);
    // The connect finishes in the listener's queue, before Accept is called, so one thread can
    // play both sides.
    auto client = CreateClientSocket("kelmar-test-host", port, 2000);
    SetHostResolver(old);
    auto accepted = listener->Accept();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(odBoth, client->IsConnected() ? odBoth : odNone);

    client->SetBlocking(true);
    ASSERT_EQ(3, client->Send("abc", 3, 0));
    char buffer[8];
    EXPECT_EQ(3, accepted->Receive(buffer, sizeof buffer, 0));
    EXPECT_EQ(0, std::memcmp(buffer, "abc", 3));

    // A second listener on a port in use fails with "address in use".
    auto second = CreateServerSocket();
    EXPECT_EQ(10048, RaisedNetError([&] { second->Listen(port); }).first);
}

TEST(WirelyServerSocketConcurrency, CloseOnAnotherThreadEndsAPendingAcceptEmpty)
{
    auto listener = CreateServerSocket();
    listener->Listen(0);
    Holdwell::CoPtr<INetSocket> result;
    bool returned = false;
    std::thread acceptor([&] {
        // Neither variable is atomic: the main thread reads them only after the join, which orders
        // the accesses.
        result = listener->Accept();
        returned = true;
    });
    // Gives the thread time to enter Accept, so that the Close meets a call already waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener->Close();
    acceptor.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(result);
    EXPECT_EQ(-1, listener->GetBoundPort());
}

TEST(WirelyServerSocket, AnAcceptedConnectionHasTheListenersNoDelayAndSendTimeOut)
{
    auto listener = CreateServerSocket();
    // Set before the accept, so the connection can take it over. The value returned is kept for
    // comparing, as the system may hold a slightly different one than 1500.
    const int asked = Holdwell::CoPtr<INetSocket>(listener)->SetSendTimeout(1500);
    listener->Listen(0);
    auto client = CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000);
    auto accepted = listener->Accept();
    ASSERT_TRUE(accepted);
    // A cast to a reference throws if the accepted object is of another type, so no null needs
    // checking.
    const int handle = dynamic_cast<const TcpSocket&>(*accepted).GetHandle();
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(0, ::getsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size));
    EXPECT_NE(0, noDelay);
    // Set again to the same, the time-out is what the system holds for the connection.
    EXPECT_EQ(asked, accepted->GetSendTimeout());
    EXPECT_EQ(asked, accepted->SetSendTimeout(1500));
    EXPECT_EQ(500, accepted->SetSendTimeout(500));
    EXPECT_EQ(500, accepted->GetSendTimeout());
}

TEST(WirelyServerSocket, AConnectionIsPendingFromItsConnectUntilItsAccept)
{
    auto listener = CreateServerSocket();
    listener->Listen(0);
    EXPECT_FALSE(listener->IsConnectionPending());
    auto client = CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000);
    EXPECT_TRUE(listener->IsConnectionPending());
    EXPECT_TRUE(listener->Accept());
    EXPECT_FALSE(listener->IsConnectionPending());
    auto second = CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000);
    // The second connection is still waiting in the queue here, yet a closed listener reports
    // none.
    listener->Close();
    EXPECT_FALSE(listener->IsConnectionPending());
}

TEST(WirelyServerSocketConcurrency, EachConnectionGoesToOneWaitingAcceptAndCloseEndsTheOthersEmpty)
{
    auto listener = CreateServerSocket();
    listener->Listen(0);
    constexpr int kThreads = 4;
    std::atomic<int> taken{0}, empty{0};
    std::vector<std::thread> acceptors;
    for (int i = 0; i < kThreads; ++i) {
        acceptors.emplace_back([&] {
            if (const auto accepted = listener->Accept()) {
                char byte = 0;
                // A wrong byte or a failed read adds 100, so it cannot pass for a good accept: one
                // good and one bad make 101, not 2.
                taken += accepted->Receive(&byte, 1, 0) == 1 && byte == 'x' ? 1 : 100;
            } else {
                ++empty;
            }
        });
    }
    std::vector<Holdwell::CoPtr<INetSocket>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(CreateClientSocket("127.0.0.1", listener->GetBoundPort(), 2000));
        clients.back()->SetBlocking(true);
        ASSERT_EQ(1, clients.back()->Send("x", 1, 0));
    }
    // Waits at most 500 times 10 ms, about 5 s, for both bytes. Closing earlier could drop a
    // connection that no thread has taken yet.
    for (int i = 0; i < 500 && taken.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    listener->Close();
    for (std::thread& acceptor : acceptors)
        acceptor.join();
    EXPECT_EQ(2, taken.load());
    EXPECT_EQ(kThreads - 2, empty.load());
    EXPECT_EQ(-1, listener->GetBoundPort());
}

TEST(WirelyTcpSocket, EndOfStreamTurnsBothIntoSendThenReceiveRaises)
{
    auto [a, b] = MakeSocketPair();
    b->Close();
    b->Close(); // a second Close does nothing
    EXPECT_FALSE(b->IsConnected());
    char buffer[16];
    // Zero means end of stream and closes only the receive direction. A further Receive raises
    // instead of giving zero again, so a reading loop must stop at the first one.
    EXPECT_EQ(0, a->Receive(buffer, sizeof buffer, 0));
    EXPECT_FALSE(a->IsReceiveDirectionOpen());
    EXPECT_TRUE(a->IsSendDirectionOpen());
    EXPECT_EQ("Attempt to read from socket which is either not connected or has received EOF already.",
              RaisedMessage([&, &a = a] { a->Receive(buffer, sizeof buffer, 0); }));
    // SendEOF after the end of stream finishes without reading.
    a->SendEOF();
    EXPECT_FALSE(a->IsConnected());
}

TEST(WirelyTcpSocket, NonBlockingReceiveWithoutDataReturnsMinusOne)
{
    auto [a, b] = MakeSocketPair();
    a->SetBlocking(false);
    char buffer[16];
    // -1 means nothing has come yet, as opposed to 0 for the end of stream, so both directions
    // stay open.
    EXPECT_EQ(-1, a->Receive(buffer, sizeof buffer, 0));
    EXPECT_TRUE(a->IsReceiveDirectionOpen());
    EXPECT_TRUE(a->IsSendDirectionOpen());
}

TEST(WirelyTcpSocket, SendAfterSendEOFRaises)
{
    auto [a, b] = MakeSocketPair();
    b->Close(); // the drain of SendEOF ends at the peer's end of stream
    a->SendEOF();
    // Although SendEOF has met the peer's end, the receive direction counts as open until a
    // Receive returns 0; only then is the socket no longer connected.
    EXPECT_TRUE(a->IsReceiveDirectionOpen());
    EXPECT_FALSE(a->IsSendDirectionOpen());
    EXPECT_EQ("Socket is either closed or has already sent EOF.",
              RaisedMessage([&, &a = a] { a->Send("x", 1, 0); }));
    EXPECT_EQ("Socket is either closed or has already sent EOF.",
              RaisedMessage([&, &a = a] { a->SendEOF(); }));
    char buffer[4];
    EXPECT_EQ(0, a->Receive(buffer, sizeof buffer, 0));
    EXPECT_FALSE(a->IsConnected());
}

TEST(WirelyTcpSocket, WaitForDataIsFalseAfterItsTimeOutAndTrueOncePeerClosed)
{
    auto [a, b] = MakeSocketPair();
    EXPECT_FALSE(a->WaitForData(20));
    b->Close();
    // True means that a Receive would not block, not that bytes are there: here it would return 0.
    EXPECT_TRUE(a->WaitForData(1000));
    a->Close();
    EXPECT_FALSE(a->WaitForData(10)); // a closed socket: false, nothing raised
}

TEST(WirelyTcpSocket, BlockingReceiveTimeOutRaisesTimedOutAndCloses)
{
    auto [a, b] = MakeSocketPair();
    EXPECT_EQ(100, a->SetReceiveTimeout(100));
    EXPECT_EQ(100, a->GetReceiveTimeout());
    char buffer[4];
    const auto [code, message] = RaisedNetError([&, &a = a] { a->Receive(buffer, sizeof buffer, 0); });
    EXPECT_EQ(10060, code);
    EXPECT_EQ(
        "A connection attempt failed because the connected party did not properly respond after a period "
        "of time, or established connection failed because connected host has failed to respond.",
        message);
    // Unlike a non-blocking read without data, a time-out ends the whole connection, so the caller
    // cannot simply try again.
    EXPECT_FALSE(a->IsConnected());
}

} // namespace
