// The connection on PostgreSQL, through the server that scripts/pg-fixture starts.
// Every test works on temporary tables of its own session.
#include "Tablora_TestConnection.h"

#include <Tablora_FieldValues.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <fstream>

using namespace TabloraTest;
using Tablora::String;
using Value = Tablora::IParameters::Value;

namespace {

// GoogleTest builds a new fixture object for each test, so SetUp gives each one a fresh
// connection, and the tests can create a temporary table under the same short name without
// dropping it first.
class PostgreSQL : public ConnectionTest
{
protected:
    void SetUp() override
    {
        connection = OpenFixtureServer(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no body gets to
        // use a null connection.
        ASSERT_FALSE(connection.IsNull()) << "the PostgreSQL fixture has not started";
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

} // namespace

TEST_F(PostgreSQL, IsItsOwnDialectAndSendsTheZeroDateTimeAsAutomationsZero)
{
    EXPECT_EQ(connection->GetDriverType(), Tablora::dtPOSTGRESQL);
    Run(connection, u"CREATE TEMP TABLE t (id INTEGER, flag BOOLEAN, stamp TIMESTAMP)");
    const auto command = connection->CreateCommand();
    // The question marks carry no names, so the parameters below are created in column order: id,
    // flag, stamp.
    command->SetTemplateCommandText(u"INSERT INTO t VALUES (?, ?, ?)");
    command->GetParams_()->CreateParam_(u"ID", Value(1));
    command->GetParams_()->CreateParam_(u"FLAG", Value(true));
    command->GetParams_()->CreateParam_(u"STAMP", Value(Chronel::DateTime()));
    command->Execute();
    // The server does the comparing, so the row comes back only if the boolean arrived as true and
    // the default-constructed DateTime as 1899-12-30 00:00:00. Reading the stamp back through the
    // client could hide an error made in both directions.
    EXPECT_EQ(Column(connection, u"SELECT id FROM t WHERE flag AND stamp = TIMESTAMP '1899-12-30 00:00:00'"),
              (std::vector<int>{1}));
}

TEST_F(PostgreSQL, AnInnerRollbackAfterAFailureLetsTheOuterTransactionGoOn)
{
    Run(connection, u"CREATE TEMP TABLE t (id INTEGER PRIMARY KEY)");
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO t VALUES (1)");
    // This second begin is nested in the first. It gives the rollback below a point inside the
    // open transaction to return to.
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO t VALUES (2)");
    EXPECT_ANY_THROW(Run(connection, u"INSERT INTO t VALUES (1)"));
    // After a failed statement PostgreSQL refuses further ones until a rollback. This one undoes
    // only the inner part: row 2 goes, row 1 stays, and row 3 can still be inserted, which leaves
    // 1 and 3 after the commit.
    connection->RollbackTransaction();
    Run(connection, u"INSERT INTO t VALUES (3)");
    connection->CommitTransaction();
    EXPECT_EQ(Column(connection, u"SELECT id FROM t ORDER BY id"), (std::vector<int>{1, 3}));
}

TEST_F(PostgreSQL, AFailedCommitLeavesNoTransaction)
{
    Run(connection, u"CREATE TEMP TABLE p (id INTEGER PRIMARY KEY)");
    // A deferred foreign key is checked at commit. The insert of 7, which has no parent row in p,
    // therefore succeeds, and it is CommitTransaction that fails.
    Run(connection, u"CREATE TEMP TABLE c (p INTEGER REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED)");
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO c VALUES (7)");
    EXPECT_ANY_THROW(connection->CommitTransaction());
    EXPECT_FALSE(connection->InTransaction());
    // A full second transaction shows that the connection is usable again after the failed commit.
    // Its row in p stays, while the 7 in c is gone with the first transaction.
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO p VALUES (1)");
    connection->CommitTransaction();
    EXPECT_EQ(Column(connection, u"SELECT id FROM p"), (std::vector<int>{1}));
    EXPECT_TRUE(Column(connection, u"SELECT p FROM c").empty());
}

TEST_F(PostgreSQL, RecordSetsReadTypedValuesAndWriteBackTheirRows)
{
    // A table of its own name: the driver finds no key for a temporary table.
    Run(connection, u"DROP TABLE IF EXISTS tablora_r");
    Run(connection,
        u"CREATE TABLE tablora_r (id INTEGER PRIMARY KEY, num NUMERIC(6, 1), bytes BYTEA, note TEXT)");
    Run(connection,
        u"INSERT INTO tablora_r VALUES (1, 12.7, '\\x00010203', NULL), (2, NULL, NULL, '  -42abc')");
    const auto rows =
        connection->OpenRecordset(String(u"SELECT id, num, bytes, note FROM tablora_r ORDER BY id"),
                                  adOpenStatic, adLockOptimistic, adUseClient);
    // 12.7 is rounded to 13, not cut to 12. The field is asked for as NUM although the column is
    // num, so the lookup ignores case.
    EXPECT_EQ(Tablora::GetIntValue(rows->GetFields(), u"NUM"), 13);
    EXPECT_EQ(rows->GetFields()->GetFieldDataType(u"num"), adNumeric);
    vosk::ArrayT<unsigned char> bytes;
    Tablora::GetBlobValue(rows->GetFields(), u"bytes", bytes);
    EXPECT_EQ(bytes.Count(), 4);
    // The note of row 1 is NULL, which reads as an empty string and raises nothing.
    EXPECT_EQ(Narrow(Tablora::GetStringValue(rows->GetFields(), u"note")), "");
    rows->MoveNext();
    // Text is converted from its front: the two blanks are skipped, -42 is taken and the letters
    // after it are ignored.
    EXPECT_EQ(Tablora::GetInt64Value(rows->GetFields(), u"note"), -42);
    // A NULL number reads as 0, so a caller can't tell it from a stored zero by this function.
    EXPECT_EQ(Tablora::GetIntValue(rows->GetFields(), u"num"), 0);

    ASSERT_TRUE(rows->Supports(adAddNew));
    // The cursor is still on row 2. The text has to travel as a value: if its quote ended the
    // literal, the table could be gone before the steps that follow.
    Tablora::SetValue(rows->GetFields(), u"note", String(u"'; DROP TABLE tablora_r; --"));
    rows->Update();
    rows->AddNew();
    Tablora::SetValue(rows->GetFields(), u"id", 3);
    rows->Update();
    // The cursor is on the row just added, so it goes back to row 1 before the delete. Rows 2 and
    // 3 are what remains.
    rows->MoveFirst();
    rows->Delete();
    EXPECT_EQ(Column(connection, u"SELECT id FROM tablora_r ORDER BY id"), (std::vector<int>{2, 3}));
    // The doubled quotes are SQL's way to write one quote in a literal, so the count is 1 only if
    // the note was stored character for character.
    EXPECT_EQ(
        Column(connection, u"SELECT count(*) FROM tablora_r WHERE note = '''; DROP TABLE tablora_r; --'"),
        (std::vector<int>{1}));
}

namespace {

// The dialect's own catalogue, no fake.
class PostgreSQLCatalogue : public ::testing::Test
{
protected:
    // Opens a further session from the first line of the fixture's connection file. The tests use
    // it for the connection under test and for a second one beside it. The check is an EXPECT
    // because GoogleTest's ASSERT macros can't be used in a function that returns a value.
    static Holdwell::CoPtr<Tablora::DBConnection> Connect()
    {
        std::ifstream file(KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "/connection");
        std::string text;
        std::getline(file, text);
        EXPECT_FALSE(text.empty()) << "the PostgreSQL fixture has not started";
        auto made = Tablora::DBConnection::Create(true);
        made->Open(String(text.c_str()));
        return made;
    }
    void SetUp() override { connection = Connect(); }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

} // namespace

// The one test of tables in schema public: tests run side by side on one server.
TEST_F(PostgreSQLCatalogue, ReadsThePublicSchemaAndFoldsTheSystemsNames)
{
    const auto setup = Connect();
    // The drops come first because the tables are permanent and stay behind after a run. The
    // second docs table, in another schema, has only the column extra, so a catalogue query that
    // forgets the schema would show that column on public.docs.
    for (const char16_t* sql :
         {u"DROP TABLE IF EXISTS public.docs", u"DROP SCHEMA IF EXISTS tablora_other CASCADE",
          u"CREATE TABLE public.docs (title VARCHAR(40), name TEXT, \"a b\" INTEGER)",
          u"CREATE SCHEMA tablora_other", u"CREATE TABLE tablora_other.docs (extra INTEGER)",
          u"INSERT INTO public.docs VALUES ('Deed', 'kim', 7)"})
        setup->ExecuteCommand(String(sql));
    // The definitions are read here, after the other session has created the tables. The same
    // catalogue then serves the name checks and PrepareCommandText.
    connection->QueryDBSchema();
    const auto defs = connection->GetTableDefs();
    EXPECT_TRUE(defs->TableExists(u"DOCS"));
    EXPECT_EQ(defs->GetColumnSize(u"docs", u"TITLE"), 40);
    EXPECT_TRUE(defs->ColumnExists(u"docs", u"a b"));
    EXPECT_FALSE(defs->ColumnExists(u"docs", u"extra"));

    // The name in braces becomes the table qualified with its schema, and the quoted names take
    // the catalogue's spelling: Title becomes title, A B becomes a b. The unquoted NAME is left to
    // the server's own folding.
    const String text = connection->PrepareCommandText(
        String(u"SELECT \"Title\", upper(NAME) FROM {DOCS} WHERE \"A B\" = ?"));
    EXPECT_EQ(Narrow(text), "SELECT \"title\", UPPER(NAME) FROM \"public\".\"docs\" WHERE \"a b\" = ?");
    const auto command = connection->CreateCommand();
    command->SetTemplateCommandText(text);
    command->GetParams_()->CreateParam_(u"AB", Value(7));
    const auto rows = command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    ASSERT_FALSE(rows->IsEmpty());
    // Field indexes start at 0, so 1 is the upper-cased name.
    EXPECT_EQ(Narrow(Tablora::GetStringValue(rows->GetFields(), 1)), "KIM");
}

TEST_F(PostgreSQLCatalogue, KnowsItsUserAndFindsAKilledConnectionInvalid)
{
    EXPECT_EQ(Narrow(connection->SelectCurrentUserName()), "kelmar");
    EXPECT_TRUE(connection->IsValid());
    Retrier retrier;
    // The handler would grant five repeats if it were asked. That calls is still 0 at the end
    // shows that IsValid reports the dead session without going through the error handler.
    retrier.retries = 5;
    retrier.Attach(*connection);

    const auto other = Connect();
    const auto kill = other->CreateCommand();
    kill->SetTemplateCommandText(u"SELECT pg_terminate_backend(?)");
    // The process number has to be asked of the connection that is to be ended, while it is still
    // alive. The other session then ends it.
    kill->GetParams_()->CreateParam_(u"PID", Value(Column(connection, u"SELECT pg_backend_pid()").at(0)));
    kill->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);

    EXPECT_FALSE(connection->IsValid());
    EXPECT_EQ(retrier.calls, 0);
}

TEST_F(PostgreSQL, ExecuteAffectedCountsTheRowsTheStatementChanged)
{
    Run(connection, u"CREATE TEMP TABLE T (V INTEGER)");
    // The value 1 stands in two rows and 2 in one, so statements that select by V can change
    // different numbers of rows.
    Run(connection, u"INSERT INTO T (V) VALUES (1), (1), (2)");
    ExpectTheRowsEachStatementChanged(connection);
}
