// The cases of every store on the PostgreSQL test server that scripts/pg-fixture
// starts, in a database of the test's own: the document server on loopback over it,
// the client's table tests, SQL data and history through it, and the rights of its
// clients in the named services.
#include "../../KelmarDB/tests/kelmardb_pgdatabase.h"
#include "kelmarnetcli_rightscases.h"
#include "kelmarnetcli_storecases.h"

#include <gtest/gtest.h>

#include <optional>

#include <kelmar/testing/TreePaths.h>

namespace {

using KelmarNetCliTest::WStr;
using KelmarTest::LoopbackKelmarServer;
namespace Cases = KelmarNetCliTest::StoreCases;
namespace Rights = KelmarNetCliTest::RightsCases;

// GoogleTest builds a new fixture object for each test, so no test sees the deeds or snapshots
// stored by another. Nothing starts in the constructor: the test body must call Begin first,
// because the server stays an empty optional until then.
class StoreOnPostgreSQL : public ::testing::Test
{
protected:
    // The server over the test's database, its SQL switch as given, started; false
    // without the fixture.
    bool Begin(bool sqlRequests)
    {
        // Leaving here keeps the optional empty, so a caller must not dereference the server after
        // false. The tests wrap the call in ASSERT_TRUE, which ends the test body before that can
        // happen.
        if (!database.Started())
            return false;
        // This connection serves only to learn the connection string of the test's database. It is
        // closed again before the server is created with that string.
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = Cases::Narrow(WStr(opened->GetConnectionString().ToString()));
        opened->Close();
        // The name and password must match those that OpenKim and the history test log on with, or
        // every case fails at its logon.
        server.emplace(std::vector<LoopbackKelmarServer::User>{{"U-KIM", "kim", "secret"}}, false,
                       LoopbackKelmarServer::DefaultDefinitions(), connectionString);
        // Set before Start, so that no client request can meet the server with another setting.
        server->Server().SetSqlRequestsEnabled(sqlRequests);
        server->Start();
        return true;
    }

    // Declared before the server on purpose: members are destroyed in reverse order, so the server
    // is gone before the database it works on.
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetcli_"};
    std::optional<LoopbackKelmarServer> server;
};

TEST_F(StoreOnPostgreSQL, TheHistoryTableOfTheDeedsExists)
{
    ASSERT_TRUE(Begin(false)) << "the PostgreSQL fixture has not started";
    Cases::TheHistoryTableOfTheDeedsExists(*server);
}

// The refusal must reach the client as a ClientErrorInfo with code 18 and leave the connection
// open.
TEST_F(StoreOnPostgreSQL, SqlDataIsRefusedWhileTheSwitchIsOff)
{
    ASSERT_TRUE(Begin(false)) << "the PostgreSQL fixture has not started";
    Cases::SqlDataIsRefusedWhileTheSwitchIsOff(*server);
}

// A row count of 1 gives one row and one column, while 0 means no limit and gives all three deeds.
TEST_F(StoreOnPostgreSQL, ASelectOverTheDeedsGivesItsRows)
{
    ASSERT_TRUE(Begin(true)) << "the PostgreSQL fixture has not started";
    Cases::ASelectOverTheDeedsGivesItsRows(*server);
}

// The deeds are stored as 3, 1, 2, so storing order cannot pass for sorting: the case expects 1,
// 2, 3 and, with DOCKEY DESC, 3, 2, 1.
TEST_F(StoreOnPostgreSQL, TheRowsComeInTheOrderOfTheQuery)
{
    ASSERT_TRUE(Begin(true)) << "the PostgreSQL fixture has not started";
    Cases::TheRowsComeInTheOrderOfTheQuery(*server);
}

TEST_F(StoreOnPostgreSQL, TheHistoryOfADeedIsListedFoundRebuiltAndCleared)
{
    ASSERT_TRUE(Begin(false)) << "the PostgreSQL fixture has not started";
    // History goes through the session's history service, so the SQL switch can stay off. The
    // snapshots are dated 1 and 4 June; clearing before 2 June leaves one of the two, and the full
    // clear leaves none.
    const Cases::SessionPtr kim = Cases::LogOn(*server, "kim", "secret", server->ReadDefinitions());
    Cases::TheHistoryOfADeedIsListedFoundRebuiltAndCleared(*server, kim);
}

// The server of the rights cases over the test's database, started and filled; false
// without the fixture.
class RightsOnPostgreSQL : public ::testing::Test
{
protected:
    bool Begin()
    {
        if (!database.Started())
            return false;
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        const std::string connectionString = Cases::Narrow(WStr(opened->GetConnectionString().ToString()));
        opened->Close();
        server.emplace(Rights::Users(), true, Rights::kDefinitions, connectionString);
        // The order matters: Prepare gets the server before it starts, Fill only once it is
        // running.
        Rights::Prepare(*server);
        server->Start();
        Rights::Fill(*server);
        return true;
    }

    // As above, the database must outlive the server, so it stays the first member.
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarnetcli_"};
    std::optional<LoopbackKelmarServer> server;
};

TEST_F(RightsOnPostgreSQL, NothingOfADocumentKimMayNotReadComesThroughTheLookupAndReferenceServices)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::NothingOfADocumentKimMayNotReadComesThroughTheLookupAndReferenceServices(*server);
}

TEST_F(RightsOnPostgreSQL, KimsSelectionsLeaveOutTheDeedSheMayNotRead)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::KimsSelectionsLeaveOutTheDeedSheMayNotRead(*server);
}

TEST_F(RightsOnPostgreSQL, KimsKeyBoundsBatchesAndUpdatesLeaveTheDeedSheMayNotTouch)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::KimsKeyBoundsBatchesAndUpdatesLeaveTheDeedSheMayNotTouch(*server);
}

TEST_F(RightsOnPostgreSQL, APermissionListShowsKimOnlyHerEntriesAndHerChecksStillAnswerNoAccess)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::APermissionListShowsKimOnlyHerEntriesAndHerChecksStillAnswerNoAccess(*server);
}

// The list written here stays within this test, since the next one begins with a new fixture and
// server.
TEST_F(RightsOnPostgreSQL, AListAnAdministratorWritesHoldsAtOnceForEveryClient)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::AListAnAdministratorWritesHoldsAtOnceForEveryClient(*server);
}

TEST_F(RightsOnPostgreSQL, KimChangesNothingThatOthersRelyOnWithoutTheRight)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::KimChangesNothingThatOthersRelyOnWithoutTheRight(*server);
}

TEST_F(RightsOnPostgreSQL, OnlyTheThesaurusTablesWritersAndAdministratorsChangeAThesaurus)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::OnlyTheThesaurusTablesWritersAndAdministratorsChangeAThesaurus(*server);
}

TEST_F(RightsOnPostgreSQL, KimChangesNoCommonTemplateAndSeesNobodysPrivateOne)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    Rights::KimChangesNoCommonTemplateAndSeesNobodysPrivateOne(*server);
}

TEST_F(RightsOnPostgreSQL, TheUserEditLockIsAnAdministratorsAndGoesWithItsSession)
{
    ASSERT_TRUE(Begin()) << "the PostgreSQL fixture has not started";
    // The case gets only the started server and nothing of the fixture, so the same body can run
    // over another store.
    Rights::TheUserEditLockIsAnAdministratorsAndGoesWithItsSession(*server);
}

} // namespace
