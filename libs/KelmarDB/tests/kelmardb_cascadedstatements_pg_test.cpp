// The composed master row and detail rows on the PostgreSQL test server that
// scripts/pg-fixture starts: quoted column names with blanks reach the columns the
// dialect folds them to, and a number the column cannot hold is refused by the
// database. Its tables carry names of their own, as tests run side by side there.
#include "kelmardb_cascadetesting.h"

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {
namespace {

TEST(CascadedStatementsOnPostgreSQL, QuotedColumnsAreWrittenAndAnOversizedNumberIsRefused)
{
    const Holdwell::CoPtr<Tablora::DBConnection> connection =
        OpenTestServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
    ASSERT_TRUE(connection) << "the PostgreSQL fixture has not started";
    ASSERT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
    for (const char16_t* sql :
         {u"DROP TABLE IF EXISTS kdb_casc_archive", u"DROP TABLE IF EXISTS kdb_casc_dates",
          u"CREATE TABLE kdb_casc_archive (dockey VARCHAR(40) PRIMARY KEY, \"datum von\" VARCHAR(10), "
          u"shelf INTEGER, note VARCHAR(20))",
          u"CREATE TABLE kdb_casc_dates (doc_id VARCHAR(40), \"datum bis\" VARCHAR(10))"})
        connection->ExecuteCommand(String(sql));
    connection->QueryDBSchema();
    const KelmarDef::DefinitionSetPtr definitions = ReadDefinitions("cascade_pg.xml");
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> type;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(u"FONDS", type));
    {
        const Holdwell::AutoPtr<DocSession> session(new DocSession(connection, definitions, u"U-KIM"));
        const auto save = [&](const char16_t* number, const char16_t* shelf) {
            const KelmarDB::DBDocumentPtr document(
                session->documents->CreateDocument(type, DocKey(u"FONDS", number)));
            document->GetRootBlock()->SetChildFieldValue(u"DATING", u"1950");
            document->GetRootBlock()->SetChildFieldValue(u"SHELF", shelf);
            Save(session->GetServices(), *connection, document);
        };

        save(u"1", u"12abc");
        EXPECT_EQ(Rows(*connection, u"SELECT dockey, \"datum von\", shelf, note FROM kdb_casc_archive"),
                  (Strings{"FONDS   00000001|1950.01.01|12| "}));
        EXPECT_EQ(Rows(*connection, u"SELECT doc_id, \"datum bis\" FROM kdb_casc_dates"),
                  (Strings{"FONDS   00000001|1950.12.31"}));
        // Saturated to 64 bits, still too large for an INTEGER column.
        EXPECT_NE(RaisedText([&] { save(u"2", u"99999999999999999999999"); }).find("out of range"),
                  std::string::npos);
        EXPECT_EQ(Rows(*connection, u"SELECT dockey FROM kdb_casc_archive"), (Strings{"FONDS   00000001"}));
    }
    connection->ExecuteCommand(String(u"DROP TABLE kdb_casc_archive"));
    connection->ExecuteCommand(String(u"DROP TABLE kdb_casc_dates"));
    connection->Close();
}

} // namespace
} // namespace KelmarDBTest
