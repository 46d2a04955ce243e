// The SQL request on the PostgreSQL server that scripts/pg-fixture starts: the text
// is read as PostgreSQL reads it, and what passes runs in a read-only transaction.
#include "Tablora_TestConnection.h"
#include "Tablora_TestEnvironment.h"

#include <Tablora_DynamicRequests.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Transaction.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <kelmar/testing/TreePaths.h>

using namespace TabloraTest;
using Tablora::String;

namespace {

// Tables of the fixture's database (not temporary ones: PostgreSQL lets a read-only
// transaction write those), made by the test's own role.
class SqlRequestOnPostgreSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = OpenFixtureServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
        ASSERT_FALSE(connection.IsNull()) << "the PostgreSQL fixture has not started";
        for (const char16_t* sql :
             {u"DROP TABLE IF EXISTS probe_docs", u"DROP SEQUENCE IF EXISTS probe_seq",
              u"CREATE TABLE probe_docs (id INTEGER)", u"INSERT INTO probe_docs VALUES (1), (2), (3)",
              u"CREATE SEQUENCE probe_seq"})
            connection->ExecuteCommand(String(sql));
        connection->QueryDBSchema();
        environment = Holdwell::CoPtr<Environment>(new Holdwell::UnknownImplT<Environment>);
        environment->threadProvider = Holdwell::CoPtr<Tablora::IConnectionProvider>(connection);
    }
    void TearDown() override
    {
        if (!connection)
            return;
        connection->ExecuteCommand(String(u"DROP TABLE IF EXISTS probe_docs"));
        connection->ExecuteCommand(String(u"DROP SEQUENCE IF EXISTS probe_seq"));
        connection->Close();
    }
    // What the request raised, or "" when it answered (its first value in `answer`).
    std::string Ask(const char16_t* text) const
    {
        const Holdwell::CoPtr<Askwell::IDynamicRequestService> service =
            Tablora::CreateDynamicRequestService(environment.Get(), true);
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
        request->SetURI(u"SQL");
        request->SetName(text);
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [&] {
                request->Execute();
                Holdwell::CoPtr<IUnknown> object;
                ZEPT::Convert(object, request->GetResult(u"Result"));
                const Holdwell::CoPtr<Tablora::IRecordset> rows(object);
                answer = Tablora::GetIntValue(rows->GetFields(), 0);
            },
            error);
        return error.IsNull() ? std::string() : Narrow(Textura::GetMessage(error));
    }
    int Rows() const { return static_cast<int>(Column(connection, u"SELECT id FROM probe_docs").size()); }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::CoPtr<Environment> environment;
    mutable int answer = -1;
};

} // namespace

TEST_F(SqlRequestOnPostgreSQL, RunsOneReadingSelectAsTheServerReadsIt)
{
    const std::string separator =
        "The SQL request to URI 'SQL' was refused: it holds a \";\" outside literals and quoted names";
    EXPECT_EQ(Ask(u"SELECT 1; DELETE FROM probe_docs"), separator);
    EXPECT_EQ(Rows(), 3);
    // "[" is a subscript to PostgreSQL, so the literals close where the server sees them.
    EXPECT_EQ(Ask(u"SELECT ARRAY[']'] AS a; DELETE FROM probe_docs; SELECT ARRAY['['] AS b"), separator);
    EXPECT_EQ(Rows(), 3);
    // A select the check passes that would write fails in the read-only transaction.
    EXPECT_NE(Ask(u"SELECT nextval('probe_seq')").find("cannot execute nextval() in a read-only transaction"),
              std::string::npos);
    EXPECT_EQ(Column(connection, u"SELECT nextval('probe_seq')"), std::vector<int>{1});
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Ask(u"SELECT COUNT(*) FROM probe_docs"), "");
    EXPECT_EQ(answer, 3);
    // The connection writes again afterwards, outside any transaction.
    EXPECT_FALSE(connection->InTransaction());
    connection->ExecuteCommand(String(u"INSERT INTO probe_docs VALUES (4)"));
    EXPECT_EQ(Rows(), 4);
    // Inside a running transaction the statement could not be held to reading.
    {
        Tablora::Transaction running(Holdwell::CoPtr<Tablora::IConnection>(connection), true);
        EXPECT_EQ(Ask(u"SELECT nextval('probe_seq')"),
                  "The statement cannot run read-only inside a running transaction");
        EXPECT_TRUE(connection->InTransaction());
    }
    EXPECT_EQ(Column(connection, u"SELECT nextval('probe_seq')"), std::vector<int>{2});
}
