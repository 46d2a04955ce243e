// The rights of logged-on clients in the document server's named services, against
// the real server on loopback over an SQLite file (the cases of kelmarnetcli_rightscases.h;
// the same on PostgreSQL in kelmarnetcli_store_pg_test.cpp).
#include "kelmarnetcli_rightscases.h"

#include <gtest/gtest.h>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace Cases = KelmarNetCliTest::RightsCases;

// Runs the shared rights cases on a server whose store the constructor has filled. GoogleTest
// constructs the fixture anew for each test, so the rows, locks and switches that one case changes
// do not reach the next. A test body only passes the server on to its case, which logs its own
// clients on.
class RightsOnSQLite : public ::testing::Test
{
protected:
    RightsOnSQLite() : server(Cases::Users(), true, Cases::kDefinitions)
    {
        // Has to come before Fill, which saves deeds and their reference links and needs the link
        // table created here.
        Cases::Prepare(server);
        server.Start();
        Cases::Fill(server);
    }

    LoopbackKelmarServer server;
};

TEST_F(RightsOnSQLite, NothingOfADocumentKimMayNotReadComesThroughTheLookupAndReferenceServices)
{
    Cases::NothingOfADocumentKimMayNotReadComesThroughTheLookupAndReferenceServices(server);
}

TEST_F(RightsOnSQLite, KimsSelectionsLeaveOutTheDeedSheMayNotRead)
{
    // This case stops the server and starts it again on the same port to switch client SQL on, so
    // the fixture hands over the server itself and no session.
    Cases::KimsSelectionsLeaveOutTheDeedSheMayNotRead(server);
}

TEST_F(RightsOnSQLite, KimsKeyBoundsBatchesAndUpdatesLeaveTheDeedSheMayNotTouch)
{
    Cases::KimsKeyBoundsBatchesAndUpdatesLeaveTheDeedSheMayNotTouch(server);
}

TEST_F(RightsOnSQLite, ARequestWithoutAParameterItNeedsNamesIt)
{
    Cases::ARequestWithoutAParameterItNeedsNamesIt(server);
}

TEST_F(RightsOnSQLite, APermissionListShowsKimOnlyHerEntriesAndHerChecksStillAnswerNoAccess)
{
    Cases::APermissionListShowsKimOnlyHerEntriesAndHerChecksStillAnswerNoAccess(server);
}

TEST_F(RightsOnSQLite, AListAnAdministratorWritesHoldsAtOnceForEveryClient)
{
    Cases::AListAnAdministratorWritesHoldsAtOnceForEveryClient(server);
}

TEST_F(RightsOnSQLite, KimChangesNothingThatOthersRelyOnWithoutTheRight)
{
    Cases::KimChangesNothingThatOthersRelyOnWithoutTheRight(server);
}

TEST_F(RightsOnSQLite, OnlyTheThesaurusTablesWritersAndAdministratorsChangeAThesaurus)
{
    Cases::OnlyTheThesaurusTablesWritersAndAdministratorsChangeAThesaurus(server);
}

TEST_F(RightsOnSQLite, KimChangesNoCommonTemplateAndSeesNobodysPrivateOne)
{
    Cases::KimChangesNoCommonTemplateAndSeesNobodysPrivateOne(server);
}

TEST_F(RightsOnSQLite, TheUserEditLockIsAnAdministratorsAndGoesWithItsSession)
{
    Cases::TheUserEditLockIsAnAdministratorsAndGoesWithItsSession(server);
}

} // namespace
