// The connection's logon, keep-alive and logoff against the real document server on
// loopback (KelmarNetSrv over an SQLite store with the user "kim"), the credential in
// the form the server decodes.
#include "kelmarnetcli_TestSupport.h"

#include <Chronel_TimeSpan.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_request_keepalive.h>

#include <platform/msgloop.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::LoopbackKelmarServer;

using KeepAlive = Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject>;

std::string SessionText(const NetConnection& connection)
{
    const WStr id = connection.GetSessionID().GetString();
    std::string text;
    for (int i = 0; i < id.Length(); ++i)
        text += static_cast<char>(id[i]);
    return text;
}

// Pumps the thread's queue for `ms`, where the keep-alive timer ticks.
void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        platform::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class LoopbackTest : public ::testing::Test
{
protected:
    LoopbackTest() { server.Start(); }

    NetConnectionPtr Open(const std::string& password = "secret", const char16_t* method = u"UserLogon")
    {
        const NetConnectionPtr connection = CreateNetConnection();
        connection->Open(server.ConnectionString("kim", password), method);
        return connection;
    }

    LoopbackKelmarServer server;
};

TEST_F(LoopbackTest, OpenLogsOnKeepsAliveAndCloseLogsOff)
{
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    const std::string session = SessionText(*connection);
    EXPECT_EQ(session.size(), 36u);
    KelmarNetSrv::Server::ClientTokenPtr token;
    EXPECT_TRUE(server.Server().FindClientTokenBySessionID(connection->GetSessionID().GetString(), token))
        << session;
    EXPECT_DOUBLE_EQ(connection->GetKeepAliveInterval().GetAsSeconds(), 60.0);
    EXPECT_EQ(server.ClientRows(), (std::vector<std::string>{"U-KIM"}));

    KeepAlive keepAlive(connection.Get());
    EXPECT_TRUE(keepAlive.Execute(true));
    EXPECT_EQ(keepAlive._GetErrorCode(), 0);

    connection->Close(crNormal);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(server.ClientRows().empty());
    EXPECT_EQ(server.Server().GetClientTokenCount(), 0);
    const KelmarTest::RawHttp::Answer gone = server.Send("KeepAlive", session);
    EXPECT_EQ(gone.Header("X-Exception-Code"), "17");
    EXPECT_EQ(gone.body, "Request is not authorized: 'KeepAlive'.");

    // A closed connection sends nothing.
    const int requests = server.RequestCount();
    KeepAlive closed(connection.Get());
    EXPECT_FALSE(closed.Execute(false));
    EXPECT_EQ(closed._GetErrorCode(), 22);
    EXPECT_EQ(Text(closed._GetErrorMessage()), "Client is not connected.");
    EXPECT_EQ(server.RequestCount(), requests);
    connection->Close(crNormal);
    EXPECT_EQ(server.RequestCount(), requests) << "closing a closed connection does nothing";
}

TEST_F(LoopbackTest, ARefusedLogonLeavesTheConnectionClosedWithTheServersCodeAndText)
{
    const struct
    {
        const char* password;
        const char16_t* method;
        int code;
        std::string message;
    } cases[] = {
        {"wrong", u"UserLogon", 25, "Check entered user name and type password again."},
        {"secret", u"WindowsLogon", 26, "Authentication method 'WindowsLogon' unknown or not allowed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int before = server.RequestCount();
        const NetConnectionPtr connection = CreateNetConnection();
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised(
            [&] { connection->Open(server.ConnectionString("kim", c.password), c.method); });
        EXPECT_EQ(KelmarTest::CodeOf(raised), c.code);
        EXPECT_EQ(Message(raised), c.message);
        EXPECT_FALSE(connection->IsOpen());
        EXPECT_TRUE(connection->GetSessionID().IsEmpty());
        EXPECT_EQ(server.RequestCount(), before + 1) << "the logon alone";
    }
    EXPECT_TRUE(server.ClientRows().empty());
}

TEST_F(LoopbackTest, TheKeepAliveTimerKeepsTheSessionOfTheServersInterval)
{
    Chronel::TimeSpan second;
    second.SetAsSeconds(1);
    server.Server().SetKeepAliveInterval(second);
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    EXPECT_DOUBLE_EQ(connection->GetKeepAliveInterval().GetAsSeconds(), 1.0);
    const int before = server.RequestCount();
    Pump(2300);
    EXPECT_GE(server.RequestCount() - before, 2) << "a keep-alive a second";
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(server.ClientRows(), (std::vector<std::string>{"U-KIM"}));
    connection->Close(crNormal);
    EXPECT_TRUE(server.ClientRows().empty());
}

TEST_F(LoopbackTest, AfterTheServerStartedAgainTheNextRequestIsRefusedAndClosesTheConnection)
{
    const NetConnectionPtr connection = Open();
    ASSERT_TRUE(connection->IsOpen());
    const std::string session = SessionText(*connection);
    server.Stop();
    server.Start(server.Port());
    KeepAlive keepAlive(connection.Get());
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(false); });
    EXPECT_EQ(KelmarTest::CodeOf(raised), 17);
    EXPECT_EQ(Message(raised), "Request is not authorized: '" + session + "'.");
    EXPECT_EQ(keepAlive._GetErrorCode(), 17);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());
}

} // namespace
