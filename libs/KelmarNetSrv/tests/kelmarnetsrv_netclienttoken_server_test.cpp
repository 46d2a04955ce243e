// A client token made with the environment of a started server's session, as the
// logon makes it: it finds the server's session, definitions and users there, no index
// service yet, and gives the connection of a transaction left open back to the
// session's pool.
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_server.h>

#include <KelmarNetSrv_ServerSessionInterfaces.h>

#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::NetClientToken;
using KelmarNetSrv::NetClientTokenPtr;
using KelmarNetSrv::Server;

class ServerTokenTest : public ::testing::Test, public ServerStore
{
protected:
    // Without the index recovery's thread, which takes a connection of the pool.
    ServerTokenTest()
    {
        server->m_bRecoverIndexes = false;
        server->Start(0, LogonDef());
    }
    ~ServerTokenTest() override { server->Stop(); }

    NetClientTokenPtr Token(const char16_t* user) const
    {
        return NetClientTokenPtr(new NetClientToken(server->GetSession()->GetServices().Get(),
                                                    KelmarUser::UserID(String(user)), String(u"S-TOKEN")));
    }

    Holdwell::CoPtr<Server> server = Server::CreateServer(false);
};

TEST_F(ServerTokenTest, TheServerSessionsEnvironmentAnswersTheTokensQuestions)
{
    const NetClientTokenPtr admin = Token(u"U-ADMIN");
    EXPECT_EQ(admin->GetSession().Get(), server->GetSession().Get());
    EXPECT_EQ(admin->GetDefinitionSet().Get(), server->GetDefinitionSet().Get());
    EXPECT_FALSE(admin->GetSession_()->GetConnectionPool().IsNull());
    EXPECT_TRUE(admin->IsAdmin());
    EXPECT_FALSE(Token(u"U-CLERK")->IsAdmin());
    // The server's index service looks the id up in its registry, which a server
    // that has not started cannot reach.
    EXPECT_EQ(KelmarTest::RaisedText([&] { admin->OpenIndex(String(u"Main")); }),
              "Cannot find reserved connection.");
}

TEST_F(ServerTokenTest, ATransactionLeftOpenIsRolledBackAndItsConnectionIsThePoolsFreeOneAgain)
{
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool =
        Token(u"U-ADMIN")->GetSession_()->GetConnectionPool();
    const Holdwell::CoPtr<Tablora::IConnection> connection = pool->ObtainConnection();
    const int connections = pool->GetConnectionCount();
    connection->BeginTransaction();
    connection->ExecuteCommand(String(u"DELETE FROM USERS_GROUPS"));
    connection->BeginTransaction();
    {
        const NetClientTokenPtr token = Token(u"U-ADMIN");
        token->SetTransactionedConnection(connection);
    }
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(Column(*database, u"SELECT USERID FROM USERS_GROUPS"), (Lines{"U-ADMIN"})) << "rolled back";
    // The pool hands out its most recently freed connection first.
    pool->ReserveConnectionForThread({});
    EXPECT_EQ(pool->GetConnection().Get(), connection.Get());
    pool->ReleaseConnectionForThread({});
    EXPECT_EQ(pool->GetConnectionCount(), connections);
}

} // namespace
} // namespace KelmarNetSrvTest
