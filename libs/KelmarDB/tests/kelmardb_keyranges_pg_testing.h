// The key-range store fixture on the PostgreSQL server that scripts/pg-fixture
// starts: the store's tables and the four key-range tables in a database of the
// test's own, English messages.
#pragma once

#include "kelmardb_keyranges_testing.h"
#include "kelmardb_pgdatabase.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {

class KeyRangeStoreOnPostgreSQL : public DocStore
{
protected:
    // `prefix` keeps the databases of different fixtures apart.
    explicit KeyRangeStoreOnPostgreSQL(const char* prefix)
        : database(KelmarTest::TreePath(KELMAR_PG_FIXTURE), prefix)
    {}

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

    OwnTestDatabase database;
};

} // namespace KelmarDBTest
