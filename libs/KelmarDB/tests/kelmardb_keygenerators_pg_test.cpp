// The key generators on the PostgreSQL server that scripts/pg-fixture starts, over
// the tables as the schema generation writes them there: several sessions and
// processes draw keys of one user and block type from one database.
#include "kelmardb_keygentesting.h"
#include "kelmardb_pgdatabase.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

// Each test in a database of its own, as ctest runs them side by side.
class KeyGeneratorsOnPostgreSQL : public ::testing::Test
{
protected:
    KeyGeneratorsOnPostgreSQL()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        if (!database.Started())
            return;
        connection = Open();
        MakeKeyRangeTables(*connection, KeyRangeTablesScript("postgresql.xsl"));
    }

    Holdwell::CoPtr<Tablora::IConnection> Open() { return database.Open(); }

    OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kdbkeys_"};
    Holdwell::CoPtr<Tablora::IConnection> connection;
};

TEST_F(KeyGeneratorsOnPostgreSQL, KeyColumnsCompareInCodePointOrder)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    // A lower-case letter sorts after every upper-case one, as the program compares
    // keys, and not between them as a linguistic collation would put it.
    AddRange(*connection, u"U-ANNA", "DOC     0000000a", "DOC     0000000a", nullptr, 0);
    AddRange(*connection, u"U-ANNA", "DOC     0000000B", "DOC     0000000B", nullptr, 0);
    EXPECT_EQ(Rows(*connection, u"SELECT MINKEY FROM KEY_RANGES ORDER BY MINKEY"),
              (Strings{"DOC     0000000B", "DOC     0000000a"}));
}

TEST_F(KeyGeneratorsOnPostgreSQL, AMovedRowIsReadAgainAndAFlushBehindAnotherSessionStoresItsKeys)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckAMovedRowIsReadAgain(*connection, [&] { return Open(); });
}

TEST_F(KeyGeneratorsOnPostgreSQL, TwoSessionsLoadingTheSameReturnedRangesHandOutEachKeyOnce)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckTwoSessionsShareNoReturnedKey(*connection, [&] { return Open(); });
}

TEST_F(KeyGeneratorsOnPostgreSQL, ConcurrencyTwoConnectionsNeverDrawOneKeyTwice)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckTwoProcessesNeverDrawOneKeyTwice(*connection, [&] { return Open(); });
}

TEST_F(KeyGeneratorsOnPostgreSQL, ConcurrencyADrawKilledBeforeItsWriteLeavesAGapNeverADuplicate)
{
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    CheckAKilledDrawLeavesAGapNeverADuplicate(*connection, [&] { return Open(); });
}

} // namespace
} // namespace KelmarDBTest
