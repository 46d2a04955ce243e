// The connection service of the server session on an SQLite store: logon and logoff
// of the pool with the session's row, a logon refused for an unknown user, a second
// logon, the reservation checks and the pool's limits from the server's settings.
#include "kelmarnetsrv_testing.h"

#include <kelmardoc_datalogs.h>

#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Raised.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::Server;
using KelmarNetSrv::ServerConnectionService;

// GoogleTest builds a new fixture for each test, so a test starts with a server of its own that
// nobody has logged on to, and must call Logon before it reserves or obtains a connection.
class ServerConnectionServiceTest : public ::testing::Test, public ServerStore
{
protected:
    Holdwell::AutoPtr<ServerConnectionService> Connections()
    {
        return server->GetSession_()->GetConnectionService_();
    }
    // A definition that asks for a data log, whose file the logon opens.
    KelmarDoc::ConnectionDef DataLogDef(const char16_t* user = u"admin")
    {
        KelmarDoc::ConnectionDef def = LogonDef(user);
        def.m_bDataLogEnabled = true;
        def.SetDataLogFileName(W(folder.Path("data.xml").string()));
        return def;
    }
    // Asks the session's data log service rather than the connection service, so the tests see
    // whether logon and logoff reached another service of the session.
    bool DataLogOpen()
    {
        return server->GetSession()->GetService<KelmarDoc::IDataLogService>()->CanInitDataLogFile();
    }

    // As a member it is built after the ServerStore base and let go before it, so the store
    // outlives the fixture's reference to the server.
    Holdwell::CoPtr<Server> server = Server::CreateServer(false);
};

TEST_F(ServerConnectionServiceTest, ALogonOpensThePoolWithTheSessionsRowAndALogoffClosesIt)
{
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections();
    EXPECT_FALSE(connections->IsLoggedOn());
    connections->Logon(DataLogDef());
    EXPECT_TRUE(connections->IsLoggedOn());
    EXPECT_TRUE(DataLogOpen());
    // Read from the table itself, so the comparison with GetBackendSessionID does not rest on the
    // service's own account.
    const Lines rows = Column(*database, u"SELECT ID FROM USERSESSIONS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(U8(connections->GetBackendSessionID().GetString()), rows[0]);
    EXPECT_EQ(Sessions(), (Lines{"U-ADMIN"}));

    // A second logon logs off first: one row, a new one.
    connections->Logon(DataLogDef());
    const Lines again = Column(*database, u"SELECT ID FROM USERSESSIONS");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], rows[0]);

    connections->DoLogoff();
    EXPECT_FALSE(connections->IsLoggedOn());
    EXPECT_FALSE(DataLogOpen());
    EXPECT_TRUE(Sessions().empty());
}

TEST_F(ServerConnectionServiceTest, AUserWhoIsNotInUsersIsRefusedAndThePoolStaysClosed)
{
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections();
    EXPECT_EQ(KelmarTest::RaisedText([&] { connections->Logon(DataLogDef(u"ghost")); }),
              "Could not create database session for user 'ghost' since this user is not registered within "
              "database");
    EXPECT_FALSE(connections->IsLoggedOn());
    // The data log opens with AfterLogon, which was not raised.
    EXPECT_FALSE(DataLogOpen());
    EXPECT_TRUE(Sessions().empty());
}

TEST_F(ServerConnectionServiceTest, ReservationsCheckTheirConnectionAndTheThreadsReservation)
{
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections();
    connections->Logon(LogonDef());
    const Holdwell::CoPtr<Tablora::IConnection> none;
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { connections->ReserveConnectionForThread(none); })),
              "!pConnection.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { connections->ReleaseConnectionForThread(none); })),
              "!pConnection.IsEmpty()");
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  // A result of 0 means the message begins with this sentence; text after it is
                  // allowed, while a missing sentence gives npos and fails.
                  connections->GetConnection();
              }).find("Cannot find reserved connection."),
              0u);

    // The transaction connection of a client: obtained, reserved on a thread, given back.
    const Holdwell::CoPtr<Tablora::IConnection> own = connections->ObtainConnection();
    connections->ReserveConnectionForThread(own);
    // Comparing the pointers shows that the thread gets the very connection it reserved, not just
    // some open one.
    EXPECT_EQ(connections->GetConnection().Get(), own.Get());
    connections->ReleaseConnectionForThread(own);
    connections->ReturnConnection(own);
    connections->DoLogoff();
}

TEST_F(ServerConnectionServiceTest, ConcurrencyTheThirdReservationBeyondTheLimitsWaitsThenFails)
{
    // Two connections and a wait of 200 ms, set before the logon that opens the pool.
    server->SetServerLimits({2, 200});
    const Holdwell::AutoPtr<ServerConnectionService> connections = Connections();
    connections->Logon(LogonDef());

    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    // Reserves, reports itself in holding, then sleeps until release is set. The reservation
    // belongs to the thread, so the same thread has to end it.
    const auto hold = [&] {
        connections->ReserveConnectionForThread();
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++holding;
            changed.notify_all();
            // The predicate covers spurious wake-ups and a release set before this thread starts
            // waiting.
            changed.wait(lock, [&] { return release; });
        }
        connections->ReleaseConnectionForThread();
    };
    std::thread first(hold), second(hold);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Since holding is raised only after a reservation succeeded, 2 means both connections are
        // taken before the third thread starts.
        changed.wait(lock, [&] { return holding == 2; });
    }
    std::string text;
    std::chrono::steady_clock::duration waited{};
    std::thread third([&] {
        const auto began = std::chrono::steady_clock::now();
        text = KelmarTest::RaisedText([&] { connections->ReserveConnectionForThread(); });
        waited = std::chrono::steady_clock::now() - began;
    });
    // Joined while the first two still hold theirs, so no connection can come free during the
    // third's wait. The join also makes text and waited readable here without the mutex.
    third.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a holder between testing its predicate and going to sleep
        // cannot miss the notification.
        release = true;
    }
    changed.notify_all();
    first.join();
    second.join();
    EXPECT_EQ(text, "Maximum number of opened connections reached. Cannot create a new connection.");
    // The bound lies below the configured 200 ms to allow for timer tolerance; there is no upper
    // bound, because a busy machine may take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    connections->DoLogoff();
}

} // namespace
} // namespace KelmarNetSrvTest
