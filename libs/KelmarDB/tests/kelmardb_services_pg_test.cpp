// The statements of the query service that the dialect writes, on the PostgreSQL
// test server that scripts/pg-fixture starts. The list tables live in schema public,
// which the catalogue reads, so this is the one test that makes them: tests run side
// by side on one server.
#include "kelmardb_servicetesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(ServicesOnPostgreSQL, ListSourcesLookupsAndSelectsFoldTheQuotedNames)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection =
        OpenTestServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    ASSERT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
    for (const char16_t* sql : kListTables)
        connection->ExecuteCommand(String(sql));
    // The catalogue may have been read when the connection opened.
    connection->QueryDBSchema();

    const Holdwell::AutoPtr<ServiceSession> session(new ServiceSession(connection));
    session->AfterConstruction();
    Statements statements;
    statements.Attach(*connection);
    KelmarDB::DBQueryService& query = *session->GetQueryService_();

    FieldValues(query, Keyed(u"KDB_PEOPLE", u"ID", u"MY COL", u"", u"CODE", false));
    EXPECT_EQ(
        statements.Take(),
        (Strings{
            "SELECT \"id\", \"is_default\", \"my col\" FROM \"public\".\"kdb_people\" WHERE \"id\"<> ' ' "
            "ORDER BY \"code\""}));
    CheckListSources(query);
    CheckLookups(query);
    CheckDistinctColumnValues(query);
    EXPECT_EQ(session->GetDatabaseService_()->CompareColValues(u"kdb_colours", u"RANK", u"10", u"9", false),
              1);

    for (const char16_t* table : {u"kdb_colours", u"kdb_plain", u"kdb_people"})
        connection->ExecuteCommand(String(u"DROP TABLE ") + table);
    connection->Close();
}

} // namespace
} // namespace KelmarDBTest
