// The program on the PostgreSQL server of scripts/pg-fixture: the first start makes
// the schema and the administrator in a database of the test's own, and the saved
// document is there after the restart.
#include "kelmar_server_programtesting.h"

#include "../../../libs/KelmarDB/tests/kelmardb_pgdatabase.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarServerTest {
namespace {

TEST_F(KelmarServerProgram, OnPostgreSQLSavesAndFindsADocumentAcrossARestart)
{
    KelmarDBTest::OwnTestDatabase database{KelmarTest::TreePath(KELMAR_PG_FIXTURE), "kelmarserver_"};
    ASSERT_TRUE(database.Started()) << "the PostgreSQL fixture has not started";
    std::string connection;
    {
        const Holdwell::CoPtr<Tablora::IConnection> opened = database.Open();
        connection = platform::ToUtf8(opened->GetConnectionString().ToString().c_str());
        opened->Close();
    }
    m_Store = {"--store", "postgresql:" + connection};
    SaveRestartAndFind();
    EXPECT_FALSE(fs::exists(Data() + "/kelmar.db"));
}

} // namespace
} // namespace KelmarServerTest
