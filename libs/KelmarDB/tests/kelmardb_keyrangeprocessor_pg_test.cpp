// The key-range processor's allocation on the PostgreSQL server that
// scripts/pg-fixture starts, in a database of its own.
#include "kelmardb_keyranges_pg_testing.h"

namespace KelmarDBTest {
namespace {

class KeyRangesOnPostgreSQL : public KeyRangeStoreOnPostgreSQL
{
protected:
    KeyRangesOnPostgreSQL() : KeyRangeStoreOnPostgreSQL("kdbkeyranges_") {}
};

TEST_F(KeyRangesOnPostgreSQL, AllocatesAfterTheOverlapCheck)
{
    KelmarDB::KeyRangeProcessor processor(session->GetServices().Get());
    CheckAllocation(*connection, processor);
}

TEST_F(KeyRangesOnPostgreSQL, ConcurrencyOverlappingAllocationsAtOnceLetTheFirstThrough)
{
    CheckOverlappingAllocationsAtOnce([&] { return database.Open(); });
}

} // namespace
} // namespace KelmarDBTest
