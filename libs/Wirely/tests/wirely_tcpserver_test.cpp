/*
 * Drives a TCP server through real loopback connections and checks its start and stop state, its
 * ports, its event delivery and its handling of a reset client. Most tests create a server on port
 * 0, start it, read the port it was given and connect to that port. The server reports connections
 * to a sink on its accept thread, while the test thread waits on the same sink. One mutex and one
 * condition variable in the sink carry all traffic between the two threads, so a test waits for a
 * connection count before it touches a stored socket.
 */
#include "wirely_TestSupport.h"
#include "wirely_tcpserver.h"

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace Wirely;
using WirelyTest::ConnectLoopback;
using WirelyTest::RaisedBy;
using WirelyTest::ReadUntilEnd;
using WirelyTest::SendText;

// Counts its connections and keeps them; can hold the accept thread until released.
class Sink : public Holdwell::UnknownImplBase, public INetServerEvents
{
public:
    void OnAccept(Holdwell::CoPtr<INetSocket> socket) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Sockets.push_back(socket);
        // Notifying before the hold lets a test see the connection while the accept thread is
        // still kept here.
        m_Changed.notify_all();
        // The wait gives up the mutex, so the other methods keep working during a hold. Without a
        // hold the predicate is true at once; the five-second limit keeps a test that ends early
        // from blocking the accept thread for good.
        m_Changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_bHold; });
    }
    // Waits (bounded) until `count` connections arrived.
    bool WaitForCount(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // On a timeout this returns the predicate's last value, so false means fewer than `count`
        // sockets are stored. More than `count` also passes.
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_Sockets.size() >= count; });
    }
    std::size_t Count()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Sockets.size();
    }
    void Hold(bool hold)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_bHold = hold;
        // Threads waiting for a count and threads waiting for the release share this variable, so
        // all are woken and each rechecks its own condition.
        m_Changed.notify_all();
    }
    Holdwell::CoPtr<INetSocket> Socket(std::size_t i)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // The index is not checked: call WaitForCount(i + 1) first. The returned pointer is a copy
        // and keeps its own reference after Drop.
        return m_Sockets[i];
    }
    void Drop()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // Counting starts again from zero after this, and connections that nobody else references
        // lose their last holder.
        m_Sockets.clear();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<INetServerEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Holdwell::CoPtr<INetSocket>> m_Sockets;
    bool m_bHold = false;
};

using SinkPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<Sink>>;

// Only InformativeException becomes false; any other exception passes through and fails the test.
template <class F>
bool RaisedNothing(F&& f)
{
    try {
        f();
        return true;
    } catch (const Faulter::InformativeException&) {
        return false;
    }
}

SinkPtr NewSink()
{
    return SinkPtr(new Holdwell::UnknownImplT<Sink>);
}

// Each call builds a new pointer object for the same sink, so detaching works only if the server
// matches sinks by the interface address.
Holdwell::CoPtr<INetServerEvents> AsEvents(const SinkPtr& sink)
{
    return Holdwell::CoPtr<INetServerEvents>(static_cast<INetServerEvents*>(sink.Get()), true);
}

TEST(WirelyTcpServer, ConcurrencyStartStopAndPortsFollowTheListenersState)
{
    const Holdwell::CoPtr<INetServer> server = CreateNetServer(0);
    EXPECT_EQ(0, server->GetPort());
    EXPECT_EQ(-1, server->GetBoundPort());
    EXPECT_FALSE(server->IsStarted());
    server->Stop(); // stopped: nothing happens

    server->Start();
    EXPECT_TRUE(server->IsStarted());
    const int port = server->GetBoundPort();
    EXPECT_GT(port, 0);
    EXPECT_EQ(0, server->GetPort());
    server->Start(); // started: nothing happens
    EXPECT_EQ(port, server->GetBoundPort());

    server->Stop();
    EXPECT_FALSE(server->IsStarted());
    EXPECT_EQ(-1, server->GetBoundPort());
    EXPECT_EQ(-1, ConnectLoopback(port));
    EXPECT_EQ(ECONNREFUSED, errno); // 10061 on the client's side
    server->Stop();
}

TEST(WirelyTcpServer, ConcurrencyAPortInUseRaisesFromStartUntilItIsFree)
{
    const Holdwell::CoPtr<INetServer> first = CreateNetServer(0);
    first->Start();
    const int port = first->GetBoundPort();
    const Holdwell::CoPtr<INetServer> second = CreateNetServer(port);
    const WirelyTest::Raised raised = RaisedBy([&] { second->Start(); });
    EXPECT_EQ(10048, raised.code);
    EXPECT_EQ("Only one usage of each socket address (protocol/network address/port) is normally permitted.",
              raised.message);
    EXPECT_FALSE(second->IsStarted());
    first->Stop();
    // The same object that failed to start is started again, so a failed Start must leave it
    // reusable.
    second->Start();
    EXPECT_TRUE(second->IsStarted());
    EXPECT_EQ(port, second->GetBoundPort());
}

TEST(WirelyTcpServer, ConcurrencyAPortWhoseConnectionsAreClosingBindsAgainAtOnce)
{
    const SinkPtr sink = NewSink();
    const Holdwell::CoPtr<INetServer> first = CreateNetServer(0);
    first->AttachEvents(AsEvents(sink), true);
    first->Start();
    const int port = first->GetBoundPort();
    const int client = ConnectLoopback(port);
    // Dropping before the connection arrived would clear nothing, and the sink would then keep the
    // later socket open while the client waits for the end.
    ASSERT_TRUE(sink->WaitForCount(1));
    sink->Drop(); // the server's side closes first and lingers in TIME_WAIT
    // Reading to the end makes sure the server's close arrived before the client closes, which is
    // what leaves TIME_WAIT on the server's port.
    ReadUntilEnd(client);
    ::close(client);
    first->AttachEvents(AsEvents(sink), false);
    first->Stop();

    const Holdwell::CoPtr<INetServer> again = CreateNetServer(port);
    again->Start();
    EXPECT_TRUE(again->IsStarted());
}

TEST(WirelyTcpServer, ConcurrencyConnectionsGoToEverySinkOnceAndCloseWithoutOne)
{
    const Holdwell::CoPtr<INetServer> server = CreateNetServer(0);
    server->Start();
    const int port = server->GetBoundPort();
    {
        const int client = ConnectLoopback(port); // no sink: closed at once
        bool ended = false;
        EXPECT_EQ("", ReadUntilEnd(client, &ended));
        EXPECT_TRUE(ended);
        ::close(client);
    }
    const SinkPtr a = NewSink();
    const SinkPtr b = NewSink();
    server->AttachEvents(AsEvents(a), true);
    // The second attach must not add a second delivery: two connections give a count of 2, not 4,
    // and the single detach below ends delivery to this sink.
    server->AttachEvents(AsEvents(a), true);
    server->AttachEvents(AsEvents(b), true);
    const int c1 = ConnectLoopback(port);
    const int c2 = ConnectLoopback(port);
    ASSERT_TRUE(a->WaitForCount(2));
    ASSERT_TRUE(b->WaitForCount(2));
    // Detaching only after both sinks have two connections fixes the final counts: the third
    // reaches `b` alone, giving 2 and 3.
    server->AttachEvents(AsEvents(a), false);
    const int c3 = ConnectLoopback(port);
    ASSERT_TRUE(b->WaitForCount(3));
    server->Stop(); // every hand-over has ended once Stop returns
    EXPECT_EQ(2u, a->Count());
    EXPECT_EQ(3u, b->Count());
    // Both sinks hold the same connection: what the server side sends reaches the client.
    b->Socket(0)->Send("x", 1, 0);
    char byte = 0;
    EXPECT_EQ(1, ::recv(c1, &byte, 1, 0));
    for (const int fd : {c1, c2, c3})
        ::close(fd);
}

TEST(WirelyTcpServer, ConcurrencyABindAddressLimitsTheListener)
{
    const SinkPtr sink = NewSink();
    const Holdwell::CoPtr<INetServer> server = CreateNetServer(0, "127.0.0.1");
    server->AttachEvents(AsEvents(sink), true);
    server->Start();
    const int client = ConnectLoopback(server->GetBoundPort());
    EXPECT_TRUE(sink->WaitForCount(1));
    ::close(client);
    server->AttachEvents(AsEvents(sink), false);
    server->Stop();

    // A host name, an octet above 255, an IPv6 address and a leading blank are all refused, and
    // only at Start: creating the server with them raises nothing.
    for (const char* address : {"localhost", "127.0.0.300", "::1", " 127.0.0.1"}) {
        const Holdwell::CoPtr<INetServer> bad = CreateNetServer(0, address);
        EXPECT_EQ(10049, RaisedBy([&] { bad->Start(); }).code) << address;
        EXPECT_FALSE(bad->IsStarted()) << address;
    }
}

TEST(WirelyTcpServer, ConcurrencyAClientResetInTheBacklogDoesNotStopTheListener)
{
    const SinkPtr sink = NewSink();
    const Holdwell::CoPtr<INetServer> server = CreateNetServer(0);
    server->AttachEvents(AsEvents(sink), true);
    server->Start();
    const int port = server->GetBoundPort();
    sink->Hold(true); // the first hand-over keeps the accept thread, the next waits in the backlog
    const int first = ConnectLoopback(port);
    // Once the first connection is stored, the accept thread is inside the held OnAccept, so the
    // next client cannot be accepted before its reset.
    ASSERT_TRUE(sink->WaitForCount(1));
    const int reset = ConnectLoopback(port);
    // Lingering switched on with a zero timeout makes close send a reset instead of an orderly
    // end.
    const linger abort{1, 0};
    ::setsockopt(reset, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(reset); // RST while it waits to be accepted
    sink->Hold(false);
    const int next = ConnectLoopback(port);
    SendText(next, "n");
    // The reset connection may or may not have been handed over; the next one is.
    bool served = false;
    // Index 0 is `first`, so the search starts at 1. If the reset connection was handed over it
    // sits at 1 and fails to deliver, and `next` is found at 2; otherwise `next` is at 1. The loop
    // also ends when no further connection arrives in time.
    for (std::size_t i = 1; !served && sink->WaitForCount(i + 1); ++i) {
        const Holdwell::CoPtr<INetSocket> socket = sink->Socket(i);
        // Cleared on each pass, so a connection that ends without data cannot pass the check for
        // 'n' with a byte left from an earlier one.
        char byte = 0;
        served = socket->WaitForData(2000) &&
                 RaisedNothing([&] { served = socket->Receive(&byte, 1, 0) == 1; }) && byte == 'n';
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(server->IsStarted());
    server->AttachEvents(AsEvents(sink), false);
    server->Stop();
    ::close(first);
    ::close(next);
}

} // namespace
