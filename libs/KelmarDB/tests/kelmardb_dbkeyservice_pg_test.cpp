// The local key service on the PostgreSQL server that scripts/pg-fixture starts, in
// a database of its own: the user rows of KEY_RANGES and the code-point order of the
// key columns.
#include "kelmardb_dbkeyservice_testing.h"
#include "kelmardb_keyranges_pg_testing.h"

namespace KelmarDBTest {
namespace {

class KeyServiceOnPostgreSQL : public KeyRangeStoreOnPostgreSQL
{
protected:
    KeyServiceOnPostgreSQL() : KeyRangeStoreOnPostgreSQL("kdbkeyservice_") {}
    void SetUp() override
    {
        KeyRangeStoreOnPostgreSQL::SetUp();
        if (session)
            service = MakeKeyService(*session->environment);
    }
    void TearDown() override
    {
        service = nullptr;
        KeyRangeStoreOnPostgreSQL::TearDown();
    }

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
