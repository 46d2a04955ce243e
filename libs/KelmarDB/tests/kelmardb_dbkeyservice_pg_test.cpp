// The local key service on the PostgreSQL server that scripts/pg-fixture starts, in
// a database of its own: the user rows of KEY_RANGES and the code-point order of the
// key columns.
#include "kelmardb_dbkeyservice_testing.h"
#include "kelmardb_pgdatabase.h"

#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

class KeyServiceOnPostgreSQL : public DocStore
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
        KelmarTest::SetResourceLanguage(u"ENU");
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        connection =
            Holdwell::CoPtr<Tablora::DBConnection>(static_cast<Tablora::DBConnection*>(opened.Get()), true);
        RunScript(*connection, "docstore.sql");
        static const std::vector<String> script = KeyRangeTablesScript("postgresql.xsl", KeyRangeTables());
        MakeKeyRangeStore(*connection, script);
        definitions = LoadDefinitions();
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
        service = MakeKeyService(*session->environment);
    }
    void TearDown() override
    {
        service = nullptr;
        session = nullptr;
    }

    OwnTestDatabase database{KELMAR_PG_FIXTURE, "kdbkeyservice_"};
    Holdwell::CoPtr<ReturnRecordingKeyService> service;
};

TEST_F(KeyServiceOnPostgreSQL, SetUserKeyRangesReplacesTheUsersRowsAllOrNothing)
{
    CheckUserKeyRangeRows(*connection, *service);
}

TEST_F(KeyServiceOnPostgreSQL, KeysCompareByCodePoint)
{
    CheckKeysCompareByCodePoint(*connection, *service);
}

} // namespace
} // namespace KelmarDBTest
