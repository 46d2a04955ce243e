// The server on the PostgreSQL test server that scripts/pg-fixture starts, in a
// database of the test's own made through postgresql.xsl: starts and stops one after
// the other, and the schema and owner names that every connection of the pool gets.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetsrv_logontesting.h"
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>

#include <Tablora_ConnectionPool.h>
#include <Vexbind_COMID.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <kelmar/testing/TreePaths.h>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::Server;

// The connection string of the test's own database.
std::string OwnConnectionString(KelmarDBTest::OwnTestDatabase& database)
{
    // Opens a connection just to read the string that leads to this database, and closes it before
    // the server makes its own. The database must have started, which both fixtures check before
    // they call this.
    const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
    const std::string text = U8(opened->GetConnectionString().ToString());
    opened->Close();
    return text;
}

// The database is declared before the store, so the store is destroyed first and no longer uses
// the database when that goes. If PostgreSQL has not started, the store stays empty; each test
// asserts it on its first line, because a fatal assertion cannot be used in a constructor.
class ServerOnPostgreSQL : public ::testing::Test
{
protected:
    ServerOnPostgreSQL()
    {
        if (database.Started())
            store.emplace(OwnConnectionString(database));
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<ServerStore> store;
};

TEST_F(ServerOnPostgreSQL, StartsAndStopsOneAfterTheOther)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Server> server = Server::CreateServer(false);
    LogReceiver log;
    log.Attach(*server);
    // One server object goes through all three rounds, so anything a stop left behind, such as a
    // session row or the port, would show in the next one. The trace adds the round to a failure
    // message.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        server->Start(0, store->LogonDef());
        EXPECT_TRUE(server->IsRunning());
        EXPECT_GT(server->_GetPortNumber(), 0);
        // The single row is the server's own logon; no client has connected. It has to be gone
        // again after each stop.
        EXPECT_EQ(store->Sessions(), (Lines{"U-ADMIN"}));
        EXPECT_FALSE(server->GetStorage().IsNull());
        server->Stop();
        EXPECT_FALSE(server->IsRunning());
        EXPECT_EQ(server->_GetPortNumber(), -1);
        EXPECT_TRUE(store->Sessions().empty());
    }
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(ServerOnPostgreSQL, TheRegistryWritesAndDeletesTheClientsRows)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    // The row has to exist before a token is made for U-KIM, and the log lines below take the name
    // "kim" from it.
    store->database->ExecuteCommand(String(u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-KIM', 'kim', 'Kim Bauer')"));
    const Holdwell::CoPtr<Server> server = Server::CreateServer(true);
    LogReceiver log;
    log.Attach(*server);
    server->Start(0, store->LogonDef());
    // Makes a token without a logon request, so the test picks the session id itself. That is what
    // allows the duplicate id further down.
    const auto token = [&](const String& sessionID) {
        return KelmarNetSrv::NetClientTokenPtr(new KelmarNetSrv::NetClientToken(
            server->GetSession()->GetServices().Get(), KelmarUser::UserID(String(u"U-KIM")), sessionID));
    };
    const KelmarNetSrv::NetClientTokenPtr first = token(Vexbind::COMID::Generate().GetString());
    const KelmarNetSrv::NetClientTokenPtr second = token(Vexbind::COMID::Generate().GetString());
    server->AddClientToken(first);
    server->AddClientToken(second);
    // Reads the rows from the database and not from the server's registry, so the two can be
    // compared. A client's row gives "U-KIM:0", the user and the administrator flag as a number.
    const auto rows = [&] {
        return Column(*store->database,
                      u"SELECT USERID || ':' || CAST(ADMINLOGON AS INTEGER) FROM USERSESSIONS WHERE USERID = 'U-KIM'");
    };
    EXPECT_EQ(rows(), (Lines{"U-KIM:0", "U-KIM:0"}));
    // A session id the server's own row holds: the insert fails and nothing is registered.
    EXPECT_THROW(server->AddClientToken(token(server->GetCurrentThreadClientSessionID().GetString())),
                 std::exception);
    // The server's own session is not among the clients, and the refused token has left nothing
    // behind, so the count is still two.
    EXPECT_EQ(server->GetClientTokenCount(), 2);
    // The user has two sessions, so removing one deletes one row and the user still counts as
    // connected through the other.
    server->RemoveClientToken(first, false);
    EXPECT_TRUE(server->IsUserConnected(KelmarUser::UserID(String(u"U-KIM"))));
    EXPECT_EQ(rows(), (Lines{"U-KIM:0"}));
    server->Stop();
    EXPECT_TRUE(store->Sessions().empty());
    // Two registrations, a refused one, a removal and the stop leave three lines; the refused
    // registration writes none.
    EXPECT_EQ(log.Take(), (Lines{"User 'kim' connected.", "User 'kim' connected.", "User 'kim' disconnected."}));
}

TEST_F(ServerOnPostgreSQL, TheFirstAndALaterConnectionCarryTheDefinitionsSchemaAndOwner)
{
    ASSERT_TRUE(store) << "the PostgreSQL fixture has not started";
    const Holdwell::CoPtr<Server> server = Server::CreateServer(false);
    KelmarDoc::ConnectionDef def = store->LogonDef();
    def.m_strDBSchema = u"public";
    def.m_strDBOwner = u"kelmar_owner";
    const Holdwell::AutoPtr<KelmarNetSrv::ServerConnectionService> connections =
        server->GetSession_()->GetConnectionService_();
    // Logs on through the connection service alone; the server is not started, so no other part of
    // it takes a connection and the pool's count can be checked exactly.
    connections->Logon(def);
    ASSERT_EQ(connections->GetConnectionPool()->GetConnectionCount(), 1);

    // The first connection (the logon's) stays reserved on another thread while this
    // one gets a second, new one.
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written under the mutex. The waits test them as conditions, so a
    // notification that comes early or a wake-up without cause does no harm.
    bool reserved = false, release = false;
    std::string firstSchema, firstOwner;
    std::thread holder([&] {
        // A reservation binds a connection to the calling thread. While this thread keeps the
        // first one, the main thread cannot be given it and the pool has to open another.
        connections->ReserveConnectionForThread();
        const Holdwell::CoPtr<Tablora::IConnection> first = connections->GetConnection();
        firstSchema = U8(first->GetDBSchemaName());
        firstOwner = U8(first->GetDBOwnerName());
        std::unique_lock<std::mutex> lock(mutex);
        reserved = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        // The mutex is released before the connection is handed back, so the pool is not called
        // with the lock held.
        lock.unlock();
        connections->ReleaseConnectionForThread();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return reserved; });
    }
    // This must come after the wait above. If the holder had not reserved yet, this thread could
    // get the first connection and the count would stay at one.
    connections->ReserveConnectionForThread();
    const Holdwell::CoPtr<Tablora::IConnection> later = connections->GetConnection();
    EXPECT_EQ(connections->GetConnectionPool()->GetConnectionCount(), 2);
    EXPECT_EQ(U8(later->GetDBSchemaName()), "public");
    EXPECT_EQ(U8(later->GetDBOwnerName()), "kelmar_owner");
    connections->ReleaseConnectionForThread();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The two strings are written by the holder without a check in between; joining it makes them
    // safe to read below and ends its use of the pool before the logoff.
    holder.join();
    EXPECT_EQ(firstSchema, "public");
    EXPECT_EQ(firstOwner, "kelmar_owner");
    connections->DoLogoff();
}

// ---- logon and logoff over loopback -------------------------------------------------------

class LogonOnPostgreSQL : public ::testing::Test
{
protected:
    // The LogonServer brings its own store and server, so it needs the connection string and is
    // made only when the database has started. The test asserts `world` before it uses it.
    LogonOnPostgreSQL()
    {
        if (database.Started())
            world.emplace(false, OwnConnectionString(database));
    }

    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetsrv_"};
    std::optional<LogonServer> world;
};

TEST_F(LogonOnPostgreSQL, ALogonRegistersItsSessionUntilTheLogoff)
{
    ASSERT_TRUE(world) << "the PostgreSQL fixture has not started";
    world->Start();
    // The refused logon leaves no session, as the logon right after it succeeds.
    EXPECT_EQ(world->LogonKim("wrong").Header("X-Exception-Code"), "25");
    const Answer logon = world->LogonKim();
    const std::optional<std::string> session = SessionOf(logon);
    ASSERT_TRUE(session) << logon.body;
    EXPECT_EQ(world->ClientRows(), (Lines{"U-KIM"}));
    // The second logon meets the first session, which is still open, and is refused by its text;
    // the first session goes on working, as the next request shows.
    EXPECT_EQ(world->LogonKim().body, "User is already logged on.");
    EXPECT_EQ(world->Send("KeepAlive", *session).status, 200);
    EXPECT_EQ(world->Send("Logoff", *session).status, 200);
    EXPECT_TRUE(world->ClientRows().empty());
    // After the logoff the same session id is refused with a code of its own, so a client can tell
    // an ended session from a wrong password.
    EXPECT_EQ(world->Send("KeepAlive", *session).Header("X-Exception-Code"), "17");
}

} // namespace
} // namespace KelmarNetSrvTest
