// The table-exists and SQL-data requests against the real document server on loopback
// (KelmarNetSrv over an SQLite store); the cases are those of every store.
#include "kelmarnetcli_storecases.h"

#include <gtest/gtest.h>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace Cases = KelmarNetCliTest::StoreCases;

// The server with its SQL switch as given, started.
class QueryLoopback : public ::testing::Test
{
protected:
    void Begin(bool sqlRequests)
    {
        server.Server().SetSqlRequestsEnabled(sqlRequests);
        server.Start();
    }

    LoopbackKelmarServer server;
};

TEST_F(QueryLoopback, TheHistoryTableOfTheDeedsExists)
{
    Begin(false);
    Cases::TheHistoryTableOfTheDeedsExists(server);
}

TEST_F(QueryLoopback, SqlDataIsRefusedWhileTheSwitchIsOff)
{
    Begin(false);
    Cases::SqlDataIsRefusedWhileTheSwitchIsOff(server);
}

TEST_F(QueryLoopback, ASelectOverTheDeedsGivesItsRows)
{
    Begin(true);
    Cases::ASelectOverTheDeedsGivesItsRows(server);
}

TEST_F(QueryLoopback, TheRowsComeInTheOrderOfTheQuery)
{
    Begin(true);
    Cases::TheRowsComeInTheOrderOfTheQuery(server);
}

} // namespace
