/*
 * Exercises a DBConnection from the outside: how it picks a dialect, rewrites command text, nests
 * transactions, runs query sets and answers for its interfaces. A recording ADO object stands in
 * where the question is what reaches the data-access layer, SQLite where the effect on real rows
 * matters, and a scripted database where the transaction statements sent are compared. Connections
 * are created closed, so a test opens one itself or takes it from OpenSqlite. The fixture's
 * catalogue decides the rewriting results and counts what it is asked for, which ties the expected
 * texts and counts to that fixture.
 */
#include "Tablora_TestConnection.h"

#include <Askwell_QueryParam.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <regex>

using namespace TabloraTest;
using Tablora::String;

namespace {

// A data-access connection that only records what it is asked to open.
class RecordingADOConnection : public Holdwell::UnknownImplBase, public ADOConnection
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Derived from m_open, so a caller that checks the state sees open after Open and closed after
    // Close, as with a real connection.
    HRESULT get_State(LONG* state) override
    {
        *state = m_open ? adStateOpen : adStateClosed;
        return S_OK;
    }
    // E_NOTIMPL is a failing HRESULT: these tests need only state, Open and Close, and a call to
    // another method gets an error instead of an invented answer.
    HRESULT get_ConnectionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_CommandTimeout(LONG*) override { return E_NOTIMPL; }
    HRESULT put_CommandTimeout(LONG) override { return E_NOTIMPL; }
    HRESULT Open(BSTR text) override
    {
        // Copies by the BSTR's stored length, not up to the first null character. The copy is
        // needed because the BSTR belongs to the caller and may be freed once Open returns.
        opened.emplace_back(text, SysStringLen(text));
        m_open = true;
        return S_OK;
    }
    HRESULT Close() override
    {
        m_open = false;
        return S_OK;
    }
    HRESULT BeginTrans(LONG*) override { return E_NOTIMPL; }
    HRESULT CommitTrans() override { return E_NOTIMPL; }
    HRESULT RollbackTrans() override { return E_NOTIMPL; }
    HRESULT Savepoint(BSTR) override { return E_NOTIMPL; }
    HRESULT ReleaseSavepoint(BSTR) override { return E_NOTIMPL; }
    HRESULT RollbackToSavepoint(BSTR) override { return E_NOTIMPL; }
    HRESULT OpenSchema(SchemaEnum, ADORecordset**) override { return E_NOTIMPL; }
    HRESULT get_Errors(ADOErrors**) override { return E_NOTIMPL; }

    // One entry per Open call, in order, so the size tells how often the layer was reached and an
    // empty vector proves that it never was.
    std::vector<std::u16string> opened;

protected:
    // COM requires the out pointer to be null when an interface is refused, so it is cleared
    // before E_NOINTERFACE goes back.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ADOConnection>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    bool m_open = false;
};

// Adds nothing to the base fixture; googletest takes the suite name from the class, so the tests
// below report as Connection.
class Connection : public ConnectionTest
{};

} // namespace

// Each row is opened on its own recorder, then the chosen dialect, the text passed on and the text
// kept are compared.
TEST_F(Connection, DecidesTheDialectFromTheConnectionStringsKeysThenItsText)
{
    struct Case
    {
        const char16_t* text;
        Tablora::DriverType type;
        // Null means that the text passed on is not compared for that row.
        const char16_t* sent; // what the data-access layer was asked to open
    };
    // The rows also fix precedence: archive.mdb means Access under Provider=Other, but SQLite when
    // the provider says SQLite. The first two rows differ by the provider's ".1" suffix: with it
    // ";User ID=dbo" is appended to what is opened, without it the text goes through unchanged.
    const Case cases[] = {
        {u"Provider=SQLOLEDB.1;Data Source=srv", Tablora::dtMSSQL,
         u"Provider=SQLOLEDB.1;Data Source=srv;User ID=dbo"},
        {u"Provider=SQLOLEDB;Data Source=srv", Tablora::dtMSSQL, u"Provider=SQLOLEDB;Data Source=srv"},
        {u"Provider=Other;Data Source=C:\\data\\archive.mdb", Tablora::dtMSACCESS, nullptr},
        {u"Provider=OraOLEDB.Oracle;Data Source=db", Tablora::dtORACLE, nullptr},
        {u"Provider=SQLite;Data Source=archive.mdb", Tablora::dtSQLITE, nullptr},
        {u"provider=sqlite;Data Source=x", Tablora::dtUNKNOWN, nullptr}, // keys keep their case
        {u"Driver={PostgreSQL Unicode};Server=db", Tablora::dtPOSTGRESQL, nullptr},
        {u"Driver={ODBC Driver 18 for SQL Server};Server=db", Tablora::dtMSSQL, nullptr},
        {u"Driver=FreeTDS;Server=db", Tablora::dtMSSQL, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(String(c.text)));
        // A new recorder per row keeps the count of opens at one; a shared one would add up over
        // the rows.
        Holdwell::CoPtr<RecordingADOConnection> ado(new Holdwell::UnknownImplT<RecordingADOConnection>);
        const auto connection = Tablora::DBConnection::Create(Holdwell::CoPtr<IUnknown>(ado), false);
        // An unknown dialect raises from Open, so there is no open connection on which the
        // remaining checks could run.
        if (c.type == Tablora::dtUNKNOWN) {
            EXPECT_ANY_THROW(connection->Open(String(c.text)));
            continue;
        }
        connection->Open(String(c.text));
        EXPECT_EQ(connection->GetDriverType(), c.type);
        // Must be an ASSERT, since opened[0] is read next and an empty vector would make that
        // undefined. A failure here ends the whole test, not only this row.
        ASSERT_EQ(ado->opened.size(), 1u);
        if (c.sent) {
            EXPECT_EQ(ado->opened[0], std::u16string(c.sent));
        }
        // The stored string is the caller's: an added user is not kept.
        EXPECT_EQ(Narrow(connection->GetLoginName()), "");
        EXPECT_EQ(Narrow(connection->GetConnectionString().ToString()), Narrow(String(c.text)));
    }
    // Nine rows less the one of unknown type leave eight successful opens, each asking the
    // catalogue for one schema. Adding a row that opens raises this number.
    EXPECT_EQ(catalogue.Schemas(), 8);
}

TEST_F(Connection, RefusesAStringOfNoKnownDialectBeforeAnythingOpens)
{
    Holdwell::CoPtr<RecordingADOConnection> ado(new Holdwell::UnknownImplT<RecordingADOConnection>);
    const auto connection = Tablora::DBConnection::Create(Holdwell::CoPtr<IUnknown>(ado), false);
    // The message repeats the connection string to help find the mistake, but the password's value
    // is replaced by asterisks while the user name stays readable.
    EXPECT_EQ(KelmarTest::RaisedText(
                  [&] { connection->Open(String(u"provider=msdaora;User ID=kim;Password=geheim")); }),
              "Unknown database dialect in connection string provider=msdaora;User ID=kim;Password=***");
    // The dialect is decided before the data-access object is called, so a refusal leaves the
    // recorder empty and the connection closed with its type still unknown.
    EXPECT_TRUE(ado->opened.empty());
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_EQ(connection->GetDriverType(), Tablora::dtUNKNOWN);
}

TEST_F(Connection, RewritesTemplatesOutsideLiteralsAndQuotedNames)
{
    const auto connection = OpenSqlite();
    // In the first row the doubled quote keeps the literal open, so {b} stays as it is while
    // {USERS} becomes T_USERS. A quote that never closes protects nothing: 'abc {X} still gets
    // T_X. Function names match in either case and without a word boundary, which is why
    // UPPER_NAME turns into UCASE_NAME. An SQL comment is not a protected region, so the brace
    // after -- is rewritten too.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"SELECT upper(NAME) FROM {USERS} WHERE NAME = 'a''{b}'",
         u"SELECT UCASE(NAME) FROM T_USERS WHERE NAME = 'a''{b}'"},
        {u"'it''s {X}'", u"'it''s {X}'"},
        {u"'abc {X}", u"'abc T_X"},
        {u"SELECT UPPER_NAME FROM T", u"SELECT UCASE_NAME FROM T"},
        {u"'UPPER' \"UPPER\"", u"'UPPER' \"UPPER\""},
        {u"{}", u"T_"},
        {u"substr(A, 1)", u"SUBSTR(A, 1)"},
        // Quoted names are standard SQL: "" stands for one quote, a backslash is a character.
        {u"SELECT \"A\\B\", \"a\"\"b\" FROM {T}", u"SELECT \"A\\B\", \"a\"\"b\" FROM T_T"},
        {u"SELECT \"open {T}", u"SELECT \"open T_T"},
        {u"? -- {T}", u"? -- T_T"},
        {u"", u""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Narrow(connection->PrepareCommandText(String(text))), Narrow(String(expected)))
            << Narrow(String(text));
}

// A braced table name becomes a quoted one, blanks and parentheses included, as the
// store's statements write definition tables; a name that could leave the quoting it
// gets, or a brace that never closes, is refused naming the text. Names SQLite quotes
// with brackets or backticks are copied as the database reads them.
TEST(Rewriting, RefusesBracedNamesThatCouldLeaveTheirQuoting)
{
    // A plain TEST without the fixture's catalogue, so {T} comes back as the quoted name "T" and
    // not with the T_ prefix seen above.
    const auto connection = Tablora::DBConnection::Create(false);
    connection->Open(String(u"Provider=SQLite;Data Source=:memory:"));
    // The last row has a bracket that never closes; it counts as an ordinary character, and the
    // brace after it is still rewritten.
    const std::pair<const char16_t*, const char*> rewritten[] = {
        {u"SELECT * FROM {T}", "SELECT * FROM \"T\""},
        {u"{a b}", "\"a b\""},
        {u"{a)}", "\"a)\""},
        {u"SELECT [x{y}], `{z}`, {T}", "SELECT [x{y}], `{z}`, \"T\""},
        {u"[open {T}", "[open \"T\""},
    };
    for (const auto& [text, expected] : rewritten)
        EXPECT_EQ(Narrow(connection->PrepareCommandText(String(text))), expected) << Narrow(String(text));
    // A null text means that only the refusal itself is checked, not its wording. In the first
    // message values stand in single quotes with inner quotes doubled, so the one-character name '
    // appears as four quotes and {'} as '{''}'.
    const std::pair<const char16_t*, const char*> refused[] = {
        {u"{'}", "The table name '''' in braces in the SQL text '{''}' is not allowed: it could change the "
                 "statement"},
        {u"{\"x}", nullptr},
        {u"{`x}", nullptr},
        {u"{a;b}", nullptr},
        {u"{a]}", nullptr},
        {u"SELECT * FROM {T", "The SQL text 'SELECT * FROM {T' opens a brace \"{\" that it never closes"},
    };
    for (const auto& [text, expected] : refused) {
        // The init-capture gives the lambda a reference of its own, because C++17 does not let a
        // lambda capture a structured binding directly.
        const std::string raised =
            KelmarTest::RaisedText([&, &text = text] { connection->PrepareCommandText(String(text)); });
        EXPECT_NE(raised, "") << Narrow(String(text));
        if (expected) {
            EXPECT_EQ(raised, expected);
        }
    }
    connection->Close();
}

TEST_F(Connection, WithoutCatalogueOnlyTextsThatNeedNoneComeBack)
{
    // This connection is never opened. Text without braces or function names can still be
    // prepared, while a braced name needs the catalogue and fails on the null pointer.
    const auto connection = Tablora::DBConnection::Create(false);
    EXPECT_EQ(Narrow(connection->PrepareCommandText(u"SELECT A FROM T WHERE B = 'x' AND \"C\" = ?")),
              "SELECT A FROM T WHERE B = 'x' AND \"C\" = ?");
    // Searches for a part of the message, so that text around it may change without breaking the
    // test.
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  connection->PrepareCommandText(u"SELECT A FROM {T}");
              }).find("Attempt to dereference null pointer"),
              std::string::npos);
}

TEST_F(Connection, NestedTransactionsLogTheirLevelsAndCommitOnceOutermost)
{
    const auto connection = OpenSqlite();
    Recorder log;
    log.Attach(*connection);
    // The returned number is the level after the call, whereas the log entry written for the same
    // call holds the level before it: 1 is returned and 0 is logged.
    EXPECT_EQ(connection->BeginTransaction(), 1);
    EXPECT_EQ(connection->BeginTransaction(), 2);
    // Ends only level two; the outer transaction must still be running until the second commit.
    connection->CommitTransaction();
    EXPECT_TRUE(connection->InTransaction());
    connection->CommitTransaction();
    EXPECT_FALSE(connection->InTransaction());
    // The object's address differs from run to run, so the pattern accepts any hexadecimal value
    // and captures only the step's name and its one-digit level.
    const std::regex step(R"((\w+)\(DBConnection=0x[0-9a-f]+, TransactionLevel=(\d)\))");
    std::vector<std::string> steps;
    for (const std::string& entry : log.Entries()) {
        std::smatch m;
        // The captures are read on the next line, so an entry that does not match has to stop the
        // test here.
        ASSERT_TRUE(std::regex_match(entry, m, step)) << entry;
        steps.push_back(m[1].str() + " " + m[2].str());
    }
    // Commits log the level they return to: the inner one goes from 2 to 1, the outer one from 1
    // to 0. With begins logging 0 and 1, the levels mirror each other.
    EXPECT_EQ(steps, (std::vector<std::string>{"BeginTransaction 0", "BeginTransaction 1",
                                               "CommitTransaction 1", "CommitTransaction 0"}));
}

TEST_F(Connection, AnInnerRollbackUndoesOnlyTheInnerWork)
{
    // Row 1 is written at level one, row 2 at level two, and row 3 at level one again after the
    // inner rollback. Only row 2 is lost, which also shows that the outer transaction carries on
    // and can commit.
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (ID INTEGER)");
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO T VALUES (1)");
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO T VALUES (2)");
    connection->RollbackTransaction();
    Run(connection, u"INSERT INTO T VALUES (3)");
    connection->CommitTransaction();
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T ORDER BY ID"), (std::vector<int>{1, 3}));
}

TEST_F(Connection, InnerLevelsAreSavepointsExceptOnAccess)
{
    struct Case
    {
        const char16_t* dialect;
        std::vector<std::u16string> steps;
    };
    // The number in kelmar_2 is the level being entered, so the second inner transaction reuses
    // the name after the first was released. An inner rollback sends two statements, because
    // ROLLBACK TO undoes the work but leaves the savepoint standing. For Access the inner begin,
    // commit and rollback send nothing, and only the outermost pair reaches the database.
    const Case cases[] = {
        {u"SQLOLEDB",
         {u"BEGIN", u"SAVEPOINT kelmar_2", u"RELEASE kelmar_2", u"SAVEPOINT kelmar_2",
          u"ROLLBACK TO kelmar_2", u"RELEASE kelmar_2", u"COMMIT"}},
        {u"archive.mdb", {u"BEGIN", u"COMMIT"}},
    };
    for (const Case& c : cases) {
        KelmarTest::ScriptedDatabase db;
        const auto connection = Tablora::DBConnection::Create(false);
        connection->Open(String(KelmarTest::ScriptedDatabase::ConnectionString(c.dialect).c_str()));
        connection->BeginTransaction();
        connection->BeginTransaction();
        connection->CommitTransaction();
        connection->BeginTransaction();
        connection->RollbackTransaction();
        connection->CommitTransaction();
        // The scripted database records other calls as well, so the list is reduced to transaction
        // requests before it is compared.
        std::vector<std::u16string> steps;
        for (const auto& call : db.Calls())
            if (call.kind == ScriptedRequest::Transaction)
                steps.push_back(call.text);
        EXPECT_EQ(steps, c.steps) << Narrow(String(c.dialect));
    }
}

TEST_F(Connection, AFailedStepIsLoggedAndRaised)
{
    const auto connection = OpenSqlite();
    Recorder log;
    log.Attach(*connection);
    const auto raised = KelmarTest::Raised([&] { connection->CommitTransaction(); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(KelmarTest::Written(*raised), "Database Exception = 'No transaction is active'");
    // The failure is written to the log as well as raised, and it is the last entry, after
    // anything logged on the way.
    EXPECT_EQ(log.Entries().back(), "CommitTransaction error: No transaction is active");
    EXPECT_FALSE(connection->InTransaction());

    connection->Close();
    // Empties the recorder so that the entries of the second half start at index 0 and can be
    // counted.
    log.entries.clear();
    EXPECT_EQ(KelmarTest::RaisedText([&] { connection->BeginTransaction(); }),
              "Could not begin transaction - DBConnection is not open");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test;
    // the address that follows varies. The attempt is logged before the closed connection is
    // detected, hence two entries.
    EXPECT_EQ(entries[0].rfind("BeginTransaction(DBConnection=0x", 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], "BeginTransaction error: Could not begin transaction - DBConnection is not open");
}

TEST_F(Connection, AFailedOutermostCommitLeavesNoTransaction)
{
    const auto connection = OpenSqlite();
    Run(connection, u"PRAGMA foreign_keys = ON");
    Run(connection, u"CREATE TABLE P (ID INTEGER PRIMARY KEY)");
    // A deferred constraint is checked at commit. The orphan value 7 is therefore accepted by the
    // INSERT, and it is CommitTransaction that fails.
    Run(connection, u"CREATE TABLE C (P INTEGER REFERENCES P (ID) DEFERRABLE INITIALLY DEFERRED)");
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO C VALUES (7)");
    EXPECT_NE(KelmarTest::RaisedText([&] { connection->CommitTransaction(); }).find("FOREIGN KEY"),
              std::string::npos);
    // SQLite keeps a transaction open when its commit fails on a deferred key, so the connection
    // has to roll back itself; the table without the orphan row shows that it did.
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_TRUE(Column(connection, u"SELECT P FROM C").empty());
    // The database holds no transaction either: a new one begins and commits.
    connection->BeginTransaction();
    Run(connection, u"INSERT INTO P VALUES (1)");
    connection->CommitTransaction();
    EXPECT_EQ(Column(connection, u"SELECT ID FROM P"), (std::vector<int>{1}));
}

TEST_F(Connection, RunsEachTemplateOncePerParameterRow)
{
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T_R (ID INTEGER)");
    Run(connection, u"CREATE TABLE T_S (ID INTEGER)");
    // The first index is the parameter and the second the row: one parameter by two rows runs the
    // statement twice, with 4 and then 5.
    const auto rows = Tablora::QueryParamRows(new vosk::Array2T<Holdwell::CoPtr<Askwell::IQueryParam>>(1, 2));
    rows->ElementAt(0, 0) =
        Holdwell::CoPtr<Askwell::IQueryParam>(Askwell::QueryParam::Create(u"ID", Askwell::QueryValue(4)));
    rows->ElementAt(0, 1) =
        Holdwell::CoPtr<Askwell::IQueryParam>(Askwell::QueryParam::Create(u"ID", Askwell::QueryValue(5)));
    Tablora::QuerySets sets;
    // The fixture's catalogue turns {R} into T_R, which is why the tables were created under the
    // prefixed names. The set for {S} has zero rows, so its statement does not run at all.
    sets.Set(u"INSERT INTO {R} VALUES (?)", rows);
    sets.Set(u"INSERT INTO {S} VALUES (?)",
             Tablora::QueryParamRows(new vosk::Array2T<Holdwell::CoPtr<Askwell::IQueryParam>>(1, 0)));
    connection->ExecuteQuerySets(sets);
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T_R ORDER BY ID"), (std::vector<int>{4, 5}));
    EXPECT_TRUE(Column(connection, u"SELECT ID FROM T_S").empty());
}

TEST_F(Connection, OwnerAndSchemaNamesSurviveAReopen)
{
    KelmarTest::ScriptedDatabase db;
    const auto connection = Tablora::DBConnection::Create(false);
    const String text = String(KelmarTest::ScriptedDatabase::ConnectionString(u"SQLOLEDB").c_str()) +
                        u";User ID=kim;Initial Catalog=archive";
    // Without an explicit setting, the owner comes from User ID and the schema from Initial
    // Catalog.
    connection->Open(text);
    EXPECT_EQ(Narrow(connection->GetDBOwnerName()), "kim");
    EXPECT_EQ(Narrow(connection->GetDBSchemaName()), "archive");
    // An explicit owner overrides the one from the string and invalidates the catalogue once. It
    // stays in force when the same text is opened again, although that text still says kim.
    connection->SetDBOwnerName(u"dbo");
    EXPECT_EQ(catalogue.Invalidations(), 1);
    connection->Open(text);
    EXPECT_EQ(Narrow(connection->GetDBOwnerName()), "dbo");
    connection->SetDBOwnerName(u"");
    EXPECT_EQ(Narrow(connection->GetDBOwnerName()), "kim");
}

TEST_F(Connection, AnswersItsInterfacesAndItsErrors)
{
    const auto connection = Tablora::DBConnection::Create(false);
    const Holdwell::CoPtr<IUnknown> unknown = connection->GetUnknown();
    // Building a CoPtr from an IUnknown queries for its interface, so these lines check that the
    // one object answers all five.
    const Holdwell::CoPtr<Tablora::IConnection> asConnection(unknown);
    const Holdwell::CoPtr<Tablora::IEventLog> asLog(unknown);
    const Holdwell::CoPtr<Tablora::IConnectionProvider> asProvider(unknown);
    const Holdwell::CoPtr<Askwell::ICommandTextGenerator> asGenerator(unknown);
    const Holdwell::CoPtr<Tablora::IErrors> errors(unknown);
    EXPECT_EQ(errors.Get(), connection->GetErrors_());
    // The connection is its own provider: asking it for a connection returns the same interface
    // pointer.
    EXPECT_EQ(asProvider->GetConnection().Get(), asConnection.Get());
    // Starts as a non-null value so that the null check below proves that the failed query wrote
    // to it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(unknown->QueryInterface(uuidT<Tablora::ICommand>::uuid(), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}
