// The key-range processor's allocation on the PostgreSQL server that
// scripts/pg-fixture starts, in a database of its own.
#include "kelmardb_keyranges_testing.h"
#include "kelmardb_pgdatabase.h"

#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

class KeyRangesOnPostgreSQL : public DocStore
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
    }
    void TearDown() override { session = nullptr; }

    OwnTestDatabase database{KELMAR_PG_FIXTURE, "kdbkeyranges_"};
};

TEST_F(KeyRangesOnPostgreSQL, AllocatesAfterTheOverlapCheck)
{
    KelmarDB::KeyRangeProcessor processor(session->GetServices().Get());
    CheckAllocation(*connection, processor);
}

} // namespace
} // namespace KelmarDBTest
