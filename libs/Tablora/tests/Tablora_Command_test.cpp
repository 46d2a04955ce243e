/*
 * Runs SQL through DBCommand objects and checks each run from outside: by what the tables then
 * hold, by the log entries and OnExecuteSQL calls a Recorder gathers, and by the error text
 * raised. Most tests open a SQLite connection, create the tables, and attach the Recorder only
 * afterwards, so that the set-up statements stay out of the counts. Where a statement has two ways
 * to run, parameters or values bound by position, the test runs both and compares rows and log
 * entries. The scripted database stands in where a provider has to fail with a chosen message.
 */
#include "Tablora_TestConnection.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <Faulter_Factory.h>
#include <Tablora_FieldValues.h>
#include <ZEPT_CreateValue.h>

#include <chrono>
#include <thread>

using namespace TabloraTest;
using Tablora::String;

namespace {

// Fixture for tests that need two connections in conflict, with helpers to build commands and
// filter the log. Tests that need one connection open their own and leave first and second null.
class Command : public ConnectionTest
{
protected:
    // Two connections to one database file; the second holds its write lock.
    void SetUpLocked()
    {
        const std::string path = folder.Path("locked.db").string();
        // Widens the path byte by byte, so each char becomes one UTF-16 unit; this gives the right
        // text for a path in ASCII.
        const std::u16string source(path.begin(), path.end());
        // The file must exist before SQLite opens it read-write.
        KelmarTest::WriteFile(path, "");
        first = OpenSqlite(source);
        // The table is created and committed before the second connection starts its transaction;
        // afterwards this statement would itself meet the lock.
        Run(first, u"CREATE TABLE T (ID INTEGER)");
        second = OpenSqlite(source);
        second->BeginTransaction();
        // The insert makes sure the write lock is really held, since SQLite may put off locking
        // until a transaction first writes. The row 0 becomes visible to the first connection only
        // if the test commits.
        Run(second, u"INSERT INTO T VALUES (0)");
    }

    // Keeps the entries that start with "[start=", which are the statement entries, and drops
    // others such as the "[FEHLER] " ones. Calling rfind with position 0 tests the beginning only,
    // so the same text further inside an entry doesn't count.
    static std::vector<std::string> Statements(const std::vector<std::string>& entries)
    {
        std::vector<std::string> found;
        for (const std::string& entry : entries)
            if (entry.rfind("[start=", 0) == 0)
                found.push_back(entry);
        return found;
    }

    // A command of the statement `text` on `connection`.
    static Holdwell::CoPtr<Tablora::DBCommand>
    CommandOf(const Holdwell::CoPtr<Tablora::DBConnection>& connection, const char16_t* text)
    {
        const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        command->SetCommandText(text);
        return command;
    }

    // Members are destroyed in reverse order, so the connections declared below are released
    // before the folder that holds their database file. Keep this order.
    KelmarTest::TemporaryFolder folder{"tablora-command"};
    Holdwell::CoPtr<Tablora::DBConnection> first, second;
};

} // namespace

// The first connection's insert meets the lock and must succeed once the other thread commits. The
// waiting belongs to one run: it is logged as one statement, and its time counts in
// LastExecutionTime.
TEST_F(Command, WaitsOutARecordLockedByAnotherConnection)
{
    SetUpLocked();
    Recorder log;
    log.Attach(*first);
    // The commit has to come from another thread, because this one is blocked inside Run until the
    // lock is gone.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        second->CommitTransaction();
    });
    // The clock starts after the thread does, so the measured wait can be somewhat under the 300
    // ms sleep. The checks ask for 250 ms to leave room for that.
    const auto started = std::chrono::steady_clock::now();
    Run(first, u"INSERT INTO T VALUES (1)");
    const auto waited = std::chrono::steady_clock::now() - started;
    // Joined before any check: a std::thread destroyed while still joinable ends the program, and
    // the lambda uses the fixture's second connection.
    release.join();
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_EQ(Statements(log.Entries()).size(), 1u);
    EXPECT_GE(first->LastExecutionTime().GetAsMilliSeconds(), 250.0);
    EXPECT_EQ(Column(first, u"SELECT ID FROM T ORDER BY ID"), (std::vector<int>{0, 1}));
}

// Nobody releases the lock here, so the command has to stop waiting by itself and raise the lock
// message. With a timeout of 1 the wait must last at least 900 ms, which rules out an error raised
// at the first refusal.
TEST_F(Command, GivesUpOnALockHeldPastItsTimeOut)
{
    SetUpLocked();
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(first));
    command->SetCommandTimeout(1);
    command->SetCommandText(u"INSERT INTO T VALUES (1)");
    const auto started = std::chrono::steady_clock::now();
    const std::string text = KelmarTest::RaisedText([&] { command->Execute(); });
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_EQ(text.rfind("Could not update; currently locked", 0), 0u) << text;
    // Ends the transaction that SetUpLocked left open, so the lock is gone before the fixture is
    // taken down.
    second->RollbackTransaction();
}

// The two cases fail with the same code and state and differ only in message, so the message alone
// decides on the retry. It must begin with the lock phrase, in upper or lower case; the same
// phrase after "Error: " is an ordinary failure.
TEST_F(Command, RetriesOnlyWhatTheProviderReportsLocked)
{
    struct Case
    {
        const char16_t* message;
        // How often the database sees the statement: 3 is two scripted failures and the run that
        // succeeds, 1 is a failure that is raised at once.
        std::size_t runs;
    };
    const Case cases[] = {
        {u"could not update; CURRENTLY LOCKED by user kim", 3},
        {u"Error: Could not update; currently locked", 1},
    };
    for (const Case& c : cases) {
        // A fresh database for each case, so its statement count and its scripted failures start
        // anew.
        KelmarTest::ScriptedDatabase db;
        db.Fail(u"UPDATE", E_FAIL, c.message, u"HY000", 2);
        const auto connection = Tablora::DBConnection::Create(false);
        connection->Open(String(KelmarTest::ScriptedDatabase::ConnectionString(u"SQLOLEDB").c_str()));
        Recorder log;
        log.Attach(*connection);
        const std::string raised =
            KelmarTest::RaisedTextOr([&] { Run(connection, u"UPDATE T SET A = 1"); }, "");
        EXPECT_EQ(db.Statements().size(), c.runs) << Narrow(String(c.message));
        // An empty text means nothing was raised, which must hold exactly for the case that was
        // retried to success.
        EXPECT_EQ(raised.empty(), c.runs == 3) << raised;
        // However often the provider was asked, the log shows a single statement: these retries
        // take place inside one logged run.
        EXPECT_EQ(Statements(log.Entries()).size(), 1u);
    }
}

TEST_F(Command, AFailedStatementIsLoggedReportedAndRaised)
{
    const auto connection = OpenSqlite();
    Recorder log;
    log.Attach(*connection);
    const auto raised = KelmarTest::Raised([&] { Run(connection, u"INSERT INTO missing VALUES (1)"); });
    // ASSERT rather than EXPECT, because the lines below dereference the error; the same goes for
    // the size check before entries is indexed.
    ASSERT_TRUE(raised);
    const std::string message = raised->GetMessage();
    EXPECT_NE(message.find("no such table: missing"), std::string::npos) << message;
    EXPECT_EQ(KelmarTest::Written(*raised), "Database Exception = '" + message + "'");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The statement is logged before its error, and the OnExecuteSQL handler is told of it
    // although it failed.
    EXPECT_NE(entries[0].find("] INSERT INTO missing VALUES (1)\r\n"), std::string::npos) << entries[0];
    EXPECT_EQ(entries[1], "[FEHLER] " + message + "\r\n");
    EXPECT_EQ(log.executed, (std::vector<std::string>{"INSERT INTO missing VALUES (1)"}));
}

namespace {

// The standard guard, counting the failures it turns into error information.
class CountingGuard : public Faulter::StdExceptionGuard
{
public:
    // Lets the standard guard run the functor first and looks at info afterwards: it is set if the
    // functor failed, and null after a run without error.
    void SafeExecute(const zunt::IFunctor* functor, void* parameter, Faulter::ExceptionInfoPtr& info) override
    {
        Faulter::StdExceptionGuard::SafeExecute(functor, parameter, info);
        if (info)
            ++failures;
    }
    int failures = 0;
};

} // namespace

// A statement's failure reaches the installed exception guard as it was raised, and
// the error is the guard's; a statement that runs needs no guard.
TEST_F(Command, AFailureIsTurnedIntoItsErrorByTheInstalledGuard)
{
    const auto connection = OpenSqlite();
    // The guard is global to the program, so the one in place is kept and put back below.
    const Faulter::ExceptionGuardPtr previous = Faulter::GetExceptionGuard();
    // The test holds its own reference, so the counter can still be read whatever the installed
    // pointer does.
    const zunt::Pointers::RefPtr<CountingGuard> guard(new CountingGuard);
    Faulter::SetExceptionGuard(Faulter::ExceptionGuardPtr(guard));
    Run(connection, u"CREATE TABLE T (ID INTEGER)");
    const int afterSuccess = guard->failures;
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetCommandText(u"INSERT INTO missing VALUES (1)");
    Faulter::ExceptionInfoPtr error;
    command->SafeExecute(error);
    const int afterFailure = guard->failures;
    // Put back before the checks, since a failed ASSERT returns from the test at once and would
    // leave the counting guard installed for the tests that follow.
    Faulter::SetExceptionGuard(previous);
    EXPECT_EQ(afterSuccess, 0);
    EXPECT_EQ(afterFailure, 1);
    ASSERT_FALSE(error.IsNull());
    EXPECT_NE(std::string(error->GetMessage()).find("no such table: missing"), std::string::npos);
}

// The handler is asked after each failed run. With retries at 2 it agrees twice and declines the
// third time, so there are three runs and three calls before the error is raised. Each of these
// runs reaches OnExecuteSQL.
TEST_F(Command, RunsAgainWhileTheErrorHandlerAsksForIt)
{
    const auto connection = OpenSqlite();
    Recorder log;
    log.Attach(*connection);
    Retrier retrier;
    retrier.retries = 2;
    retrier.Attach(*connection);
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetCommandText(u"INSERT INTO missing VALUES (1)");
    EXPECT_ANY_THROW(command->Execute());
    EXPECT_EQ(retrier.calls, 3);
    EXPECT_EQ(log.executed.size(), 3u);

    // With the switch set the handler is not asked, and nothing is retried.
    command->SetErrorHandlerSwitch(true);
    Faulter::ExceptionInfoPtr error;
    // One more run brings the executed count from 3 to 4, while the handler's count stays at 3;
    // the error comes back in the argument instead of being thrown.
    command->SafeExecute(error);
    EXPECT_FALSE(error.IsNull());
    EXPECT_EQ(retrier.calls, 3);
    EXPECT_EQ(log.executed.size(), 4u);
}

// Rows run with fresh parameters each: every row stores and logs its own values, also
// when a position changes its type or a text its length, and a secret stays hidden.
TEST_F(Command, RowsWithFreshParametersStoreAndLogTheirOwnValues)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    // Column A has no declared type, so SQLite keeps each value in the type it was bound with and
    // doesn't convert it.
    Run(connection, u"CREATE TABLE T (ID INTEGER, A, PWD TEXT)");
    Recorder log;
    log.Attach(*connection);
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetCommandText(u"INSERT INTO T VALUES (?, ?, ?)");
    Tablora::IParameters* params = command->GetParams_();
    // Neighbouring rows differ on purpose: text, number, empty text, longer text, fraction, then
    // text again. A type or length kept from the row before would show in the stored or the logged
    // value.
    const std::vector<Value> values{Value(String(u"abc")),  Value(7),   Value(String()),
                                    Value(String(u"abcd")), Value(2.5), Value(String(u"xyz"))};
    for (int row = 0; row < static_cast<int>(values.size()); ++row) {
        // Without this the new parameters would be added to those of the row before; the count of
        // 3 after the loop shows that they replaced them.
        params->Empty();
        params->CreateParam_(u"ID", Value(row));
        params->CreateParam_(u"A", values[row]);
        params->CreateParam_(u"PWD", Value(String(u"secret")));
        command->Execute();
    }
    EXPECT_EQ(params->GetCount(), 3);
    const auto statements = Statements(log.Entries());
    // The log's own spelling of each value: all are quoted, an empty text reads NULL, and 2.5 is
    // written with six decimals.
    const std::vector<std::string> logged{"'abc'", "'7'", "'NULL'", "'abcd'", "'2.500000'", "'xyz'"};
    ASSERT_EQ(statements.size(), logged.size());
    for (std::size_t row = 0; row < logged.size(); ++row) {
        // Only the end of an entry is compared, as its head holds times. For row 4 the end is the
        // statement, then 1 - '4', 2 - '2.500000' and 3 - '***', each on its own line.
        const std::string tail = "] INSERT INTO T VALUES (?, ?, ?)\r\n1 - '" + std::to_string(row) +
                                 "'\r\n2 - " + logged[row] + "\r\n3 - '***'\r\n";
        EXPECT_TRUE(statements[row].size() > tail.size() &&
                    statements[row].compare(statements[row].size() - tail.size(), tail.size(), tail) == 0)
            << statements[row];
    }
    // Row 2 was given an empty text, which is stored as NULL. That is also why the next query
    // doesn't find it.
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T WHERE A IS NULL"), std::vector<int>{2});
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T WHERE A IN ('abc', 7, 'abcd', 2.5, 'xyz') ORDER BY ID"),
              (std::vector<int>{0, 1, 3, 4, 5}));
    // The masking affects the log only: all six rows hold the real text.
    EXPECT_EQ(Column(connection, u"SELECT COUNT(*) FROM T WHERE PWD = 'secret'"), std::vector<int>{6});
}

// Values bound by position store and log what the same values as fresh parameters do,
// row after row over the values of the row before; a failed run raises and logs as a
// run of parameters does.
TEST_F(Command, RowsOfValuesBoundByPositionStoreAndLogAsParametersDo)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (ID INTEGER PRIMARY KEY, A, PWD TEXT)");
    Run(connection, u"CREATE TABLE U (ID INTEGER PRIMARY KEY, A, PWD TEXT)");
    Recorder log;
    log.Attach(*connection);
    const auto byParameters = CommandOf(connection, u"INSERT INTO T VALUES (?, ?, ?)");
    const auto byPosition = CommandOf(connection, u"INSERT INTO U VALUES (?, ?, ?)");
    // Makes one place for each question mark; Bind then fills places by index, starting at 0.
    byPosition->GetBoundValues_().Resize(3);
    const unsigned char bytes[] = {0, 1, 2};
    const std::vector<Value> values{Value(String(u"abc")),
                                    Value(7),
                                    Value(String()),
                                    Value(String(u"abcd")),
                                    Value(2.5),
                                    Value(String(u"xyz")),
                                    Value(ZEPT::CreateByteArrayValue(bytes, 3))};
    // Gives both commands the same row. The parameters are emptied and created again, while the
    // bound places are simply written over, which is the difference under test.
    const auto row = [&](int id, const Value& value) {
        Tablora::IParameters* params = byParameters->GetParams_();
        params->Empty();
        params->CreateParam_(u"ID", Value(id));
        params->CreateParam_(u"A", value);
        params->CreateParam_(u"PWD", Value(String(u"secret")));
        byPosition->Bind(0, u"ID", Value(id));
        byPosition->Bind(1, u"A", value);
        byPosition->Bind(2, u"PWD", Value(String(u"secret")));
    };
    for (int id = 0; id < static_cast<int>(values.size()); ++id) {
        row(id, values[id]);
        byParameters->Execute();
        byPosition->ExecuteBound();
    }
    // ID 0 is already stored in both tables, so each primary key refuses the row, and the two
    // messages differ only in the table name.
    row(0, values[0]);
    EXPECT_EQ(KelmarTest::RaisedText([&] { byParameters->Execute(); }), "UNIQUE constraint failed: T.ID");
    EXPECT_EQ(KelmarTest::RaisedText([&] { byPosition->ExecuteBound(); }), "UNIQUE constraint failed: U.ID");
    // The bound run must not leave its values behind as parameters of the command.
    EXPECT_TRUE(byPosition->GetParams_()->IsEmpty());
    const auto statements = Statements(log.Entries());
    // Seven rows run twice and the two failed runs make 16 entries. They alternate, T at even and
    // U at odd indexes, so the loop below steps by two.
    ASSERT_EQ(statements.size(), 2 * values.size() + 2);
    for (std::size_t i = 0; i < statements.size(); i += 2) {
        // The entries differ in their times and their table alone.
        const auto tail = [](std::string entry) {
            // Drops everything before the first closing bracket, where the times stand, then
            // renames the table so that both entries can be equal.
            entry = entry.substr(entry.find(']'));
            entry.replace(entry.find("INTO U"), 6, "INTO T");
            return entry;
        };
        EXPECT_EQ(tail(statements[i + 1]), statements[i].substr(statements[i].find(']')));
    }
    EXPECT_EQ(Column(connection, u"SELECT COUNT(*) FROM U"), std::vector<int>{7});
    // IS treats two NULLs as equal, so the row with the empty text is counted too; with = it would
    // drop out and the count would be 6. The typeof test catches a value stored as another type
    // that still compares equal.
    EXPECT_EQ(Column(connection, u"SELECT COUNT(*) FROM T JOIN U USING (ID) WHERE T.A IS U.A AND "
                                 u"typeof(T.A) = typeof(U.A) AND T.PWD IS U.PWD"),
              std::vector<int>{7});
}

// A place bound under a string keeps that string's name, not the one it held: the
// log masks the value of a place named PWD and shows it under any other name, also
// when the place is bound again under another string of the same text or a literal.
TEST_F(Command, APlaceBoundByPositionLogsUnderTheNameItWasLastBoundUnder)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (ID INTEGER, A)");
    Recorder log;
    log.Attach(*connection);
    const auto command = CommandOf(connection, u"INSERT INTO T VALUES (?, ?)");
    command->GetBoundValues_().Resize(2);
    const String id(u"ID"), secret(u"PWD"), plain(u"A");
    // Same text as secret but a separate String, so the case that uses it can't be recognised by
    // the identity of the string alone.
    const String secretAgain(u"PWD");
    const struct
    {
        const String* name; // null: the literal u"PWD"
        const char* logged;
    } cases[] = {{&secret, "'***'"}, {&secret, "'***'"}, {&plain, "'x'"}, {&secretAgain, "'***'"},
                 {&plain, "'x'"},    {nullptr, "'***'"}, {&plain, "'x'"}};
    for (const auto& c : cases) {
        command->Bind(0, id, Value(1));
        if (c.name)
            command->Bind(1, *c.name, Value(String(u"x")));
        else
            command->Bind(1, u"PWD", Value(String(u"x")));
        command->ExecuteBound();
    }
    const auto statements = Statements(log.Entries());
    ASSERT_EQ(statements.size(), std::size(cases));
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // Begins with the line break before place 2, so the whole value of that place is compared
        // and nothing of place 1.
        const std::string tail = "\r\n2 - " + std::string(cases[i].logged) + "\r\n";
        EXPECT_TRUE(statements[i].size() > tail.size() &&
                    statements[i].compare(statements[i].size() - tail.size(), tail.size(), tail) == 0)
            << i << ": " << statements[i];
    }
    // Compares the two pointers, not the texts: the place refers to the very buffer of the string
    // it was last bound under.
    EXPECT_EQ(command->GetBoundValues_().GetName(1).c_str(), plain.c_str());
}

// Bytes bound by position over the bytes of the run before, longer, shorter or of the
// same length, store what the same bytes as fresh parameters store.
TEST_F(Command, BytesBoundOverTheBytesOfTheRunBeforeStoreTheirOwn)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE B (ID INTEGER, DATA BLOB)");
    Run(connection, u"CREATE TABLE P (ID INTEGER, DATA BLOB)");
    const auto byPosition = CommandOf(connection, u"INSERT INTO B VALUES (?, ?)");
    const auto byParameters = CommandOf(connection, u"INSERT INTO P VALUES (?, ?)");
    byPosition->GetBoundValues_().Resize(2);
    // Covers growing (3 to 5000), equal length, shrinking (5000 to 2, 2 to 1) and growing again (1
    // to 7).
    const std::vector<int> sizes{3, 5000, 5000, 2, 1, 7};
    for (std::size_t row = 0; row < sizes.size(); ++row) {
        // The buffer is one byte longer than the length handed over below; that extra byte must
        // not be stored, and the length check would show it.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(sizes[row]) + 1);
        // The row number shifts the pattern, so the two blobs of 5000 bytes differ from their
        // first byte on (1, then 2), and bytes left from the run before can't pass as new ones.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + row);
        const Value data(ZEPT::CreateByteArrayValue(bytes.data(), sizes[row]));
        const Value id(static_cast<int>(row));
        byPosition->Bind(0, u"ID", id);
        byPosition->Bind(1, u"DATA", data);
        byPosition->ExecuteBound();
        Tablora::IParameters* params = byParameters->GetParams_();
        params->Empty();
        params->CreateParam_(u"ID", id);
        params->CreateParam_(u"DATA", data);
        byParameters->Execute();
    }
    EXPECT_EQ(Column(connection, u"SELECT length(DATA) FROM B ORDER BY ID"),
              (std::vector<int>{3, 5000, 5000, 2, 1, 7}));
    EXPECT_EQ(Column(connection, u"SELECT COUNT(*) FROM B JOIN P USING (ID) WHERE B.DATA IS P.DATA"),
              std::vector<int>{6});
}

// Rows of kept values run in one go store what rows run one by one store: a failed
// row raises with the rows before it stored, and a retry that the OnError handler
// asks for goes on from the failed row. While logging, every row is a statement of
// the log and a call of the OnExecuteSQL handler.
TEST_F(Command, RowsOfKeptValuesRunInOneGoAsRowByRow)
{
    using Value = Tablora::IParameters::Value;
    // Frees the key that the third row takes, once, and asks for the retry.
    struct Fixer
    {
        void OnError(const Tablora::IConnection*, Faulter::ExceptionInfoPtr&, bool& retry)
        {
            // True on the first call only, so a second failure would be raised and not retried for
            // ever.
            retry = ++calls == 1;
            if (retry)
                Run(connection, u"DELETE FROM U WHERE ID = 2");
        }
        Holdwell::CoPtr<Tablora::DBConnection> connection;
        int calls = 0;
    };
    struct Case
    {
        bool logged;
        bool fixed;
        const char* raised;
        // Each row as one number: 22 is ID 2 with "bb", and 23 is ID 2 with "ccc", which shows
        // whether the third row replaced the second.
        std::vector<int> stored; // ID * 10 + the length of A
        std::size_t runs;        // as the log counts them
    };
    // Without a fix, rows 1 and 2 are stored and the third fails, giving three logged runs. With
    // it, the log counts rows 1, 2 and the failed 3, the DELETE, then 3 again and 4, which makes
    // six. The cases without a log count 0 because no Recorder is attached.
    const Case cases[] = {
        {false, false, "UNIQUE constraint failed: U.ID", {11, 22}, 0},
        {true, false, "UNIQUE constraint failed: U.ID", {11, 22}, 3},
        {false, true, "", {11, 23, 34}, 0},
        {true, true, "", {11, 23, 34}, 6}, // the handler's DELETE among them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logged << c.fixed);
        const auto connection = OpenSqlite();
        Run(connection, u"CREATE TABLE U (ID INTEGER PRIMARY KEY, A TEXT)");
        Recorder log;
        if (c.logged)
            log.Attach(*connection);
        Fixer fixer{connection};
        if (c.fixed) {
            Tablora::OnErrorHandler handler;
            handler.Bind<Fixer, &Fixer::OnError>(&fixer);
            connection->SetOnError(handler);
        }
        const auto command = CommandOf(connection, u"INSERT INTO U VALUES (?, ?)");
        const std::vector<std::pair<int, const char16_t*>> rows{
            {1, u"a"}, {2, u"bb"}, {2, u"ccc"}, {3, u"dddd"}};
        // Four rows of two values need eight places, laid out row after row: row i has its ID at 2
        // * i and its text at 2 * i + 1.
        command->GetBoundValues_().Resize(2 * static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            command->Bind(static_cast<int>(2 * i), u"ID", Value(rows[i].first));
            command->Bind(static_cast<int>(2 * i + 1), u"A", Value(String(rows[i].second)));
        }
        EXPECT_EQ(
            KelmarTest::RaisedTextOr([&] { command->ExecuteBoundRows(static_cast<int>(rows.size())); }, ""),
            c.raised);
        EXPECT_EQ(Column(connection, u"SELECT ID * 10 + length(A) FROM U ORDER BY ID"), c.stored);
        EXPECT_EQ(Statements(log.Entries()).size(), c.runs);
        EXPECT_EQ(log.executed.size(), c.runs);
    }
}

// One set of parameters given each row's values: a text written over one of its length,
// a longer and an empty one, numbers replacing numbers.
TEST_F(Command, RowsReusingTheirParametersStoreTheirOwnValues)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (ID INTEGER, NAME TEXT, AMOUNT REAL)");
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetCommandText(u"INSERT INTO T VALUES (?, ?, ?)");
    Tablora::IParameters* params = command->GetParams_();
    params->CreateParam_(u"ID", Value(0));
    params->CreateParam_(u"NAME", Value(String(u"abc")));
    params->CreateParam_(u"AMOUNT", Value(0.5));
    const std::vector<std::u16string> names{u"abc", u"xyz", u"longer", u"", u"end"};
    for (int row = 0; row < static_cast<int>(names.size()); ++row) {
        // The parameters made once above are kept, and only their values change from row to row.
        params->SetValue(0, row);
        params->SetValue(1, Tablora::LightString(names[row].c_str(), static_cast<int>(names[row].size())));
        params->SetValue(2, row * 1.5);
        command->Execute();
    }
    EXPECT_EQ(Column(connection, u"SELECT ID FROM T WHERE NAME IS NULL"), std::vector<int>{3});
    // Doubling AMOUNT gives three times the row number: row 2 stores 3.0 and reads 'longer/6.0'.
    // Row 3 is missing because its name is NULL, and joining text to NULL gives NULL.
    EXPECT_EQ(Column(connection,
                     u"SELECT ID FROM T WHERE NAME || '/' || (AMOUNT * 2) IN ('abc/0.0', 'xyz/3.0', "
                     u"'longer/6.0', 'end/12.0') ORDER BY ID"),
              (std::vector<int>{0, 1, 2, 4}));
}

// Setting a template translates it: upper becomes UCASE and {T} becomes T_T, while the template
// itself stays readable. Plain text is taken as it is, braces included, and both getters then
// return it. Nothing is executed, so the table need not exist.
TEST_F(Command, KeepsTheTemplateUntilPlainTextReplacesIt)
{
    const auto connection = OpenSqlite();
    const auto command = connection->CreateCommand();
    command->SetTemplateCommandText(u"SELECT upper(A) FROM {T}");
    EXPECT_EQ(Narrow(command->GetTemplateCommandText()), "SELECT upper(A) FROM {T}");
    EXPECT_EQ(Narrow(command->GetCommandText()), "SELECT UCASE(A) FROM T_T");
    command->SetCommandText(u"SELECT A FROM {T}");
    EXPECT_EQ(Narrow(command->GetTemplateCommandText()), "SELECT A FROM {T}");
    EXPECT_EQ(Narrow(command->GetCommandText()), "SELECT A FROM {T}");
}

// Four threads insert 50 rows each, all through one connection but with a command of their own for
// each row. A lost insert would make the count less than 200.
TEST_F(Command, ConcurrencyThreadsShareOneConnectionThroughItsLock)
{
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (ID INTEGER)");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Numbers from t * 100 to t * 100 + 49, so no two threads use the same ID. An
            // exception leaving this lambda would end the program, not just fail the test.
            for (int i = 0; i < 50; ++i) {
                const auto command = connection->CreateCommand();
                command->SetCommandText(u"INSERT INTO T VALUES (?)");
                command->GetParams_()->CreateParam_(u"ID", Tablora::IParameters::Value(t * 100 + i));
                command->Execute();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Column(connection, u"SELECT count(*) FROM T"), (std::vector<int>{200}));
}

// The first row read alone reads each column as the fields of a record set on the
// same statement read it (a NUMERIC column as a rounded int, NULL as the empty text),
// is logged and reported as any run, answers false without a row and raises the
// provider's failure.
TEST_F(Command, ReadsTheFirstRowAsARecordSetsFieldsReadIt)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (K VARCHAR(10), N NUMERIC(5), D DATETIME, S VARCHAR(5))");
    Run(connection, u"INSERT INTO T VALUES ('a', 2.6, '2024-03-05 14:02:11.250', NULL)");
    Run(connection, u"INSERT INTO T VALUES ('a', 7, NULL, 'second')");
    Recorder log;
    log.Attach(*connection);
    const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetCommandText(u"SELECT K, N, D, S FROM T WHERE K=? ORDER BY N");
    command->GetParams_()->CreateParam_(u"K", Value(String(u"a")));

    // One place for each of the four selected columns.
    Tablora::DBRow row(4);
    ASSERT_TRUE(command->ReadFirstRow(row));
    // Checked before the record set is opened, as that runs the statement once more.
    EXPECT_EQ(Statements(log.Entries()).size(), 1u);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"SELECT K, N, D, S FROM T WHERE K=? ORDER BY N"}));
    const auto rows = command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    const Tablora::FieldsC fields(rows->GetFields());
    EXPECT_EQ(Tablora::GetStringValue(row, 0), String(u"a"));
    // 2.6 rounded to 3; cutting off the fraction would give 2.
    EXPECT_EQ(Tablora::GetIntValue(row, 1), 3);
    EXPECT_EQ(Tablora::GetIntValue(row, 1), Tablora::GetIntValue(fields, u"N"));
    EXPECT_EQ(Tablora::GetDateTimeValue(row, 2), Tablora::GetDateTimeValue(fields, u"D"));
    // Rules out that the two dates above agree only because both were read as empty.
    EXPECT_NE(Tablora::GetDateTimeValue(row, 2), Chronel::DateTime());
    EXPECT_EQ(Tablora::GetStringValue(row, 3), String());

    command->GetParams_()->Empty();
    command->GetParams_()->CreateParam_(u"K", Value(String(u"z")));
    // The row object still holds the values of the earlier read; after a read without a row, its
    // first column must be empty and no longer "a".
    EXPECT_FALSE(command->ReadFirstRow(row));
    EXPECT_EQ(Tablora::GetStringValue(row, 0), String());

    // The new statement has no question mark, so the parameter goes before the text is replaced.
    command->GetParams_()->Empty();
    command->SetCommandText(u"SELECT K FROM missing");
    const auto raised = KelmarTest::Raised([&] { command->ReadFirstRow(row); });
    ASSERT_TRUE(raised);
    const std::string message = raised->GetMessage();
    EXPECT_NE(message.find("no such table: missing"), std::string::npos) << message;
    EXPECT_EQ(log.Entries().back(), "[FEHLER] " + message + "\r\n");
}

// Read with the key bound by position, the first row is the one the key as a parameter
// reads, the log shows the key as it shows the parameter, and no row is no row.
TEST_F(Command, TheFirstRowReadWithItsKeyBoundByPositionIsTheParametersRow)
{
    using Value = Tablora::IParameters::Value;
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (K VARCHAR(10), N INTEGER)");
    Run(connection, u"INSERT INTO T VALUES ('a', 2), ('b', 3)");
    Recorder log;
    log.Attach(*connection);
    const auto command = CommandOf(connection, u"SELECT K, N FROM T WHERE K=?");
    command->GetBoundValues_().Resize(1);
    // "b" comes first although "a" is the first row stored, so a read that ignored the key would
    // fail; "z" matches no row.
    for (const char* key : {"b", "a", "z"}) {
        SCOPED_TRACE(key);
        command->GetParams_()->Empty();
        command->GetParams_()->CreateParam_(u"K", Value(String(key)));
        Tablora::DBRow byParameter(2);
        const bool found = command->ReadFirstRow(byParameter);
        // Takes the parameter away so that the second read gets its key from the bound place
        // alone.
        command->GetParams_()->Empty();
        command->Bind(0, u"K", Value(String(key)));
        Tablora::DBRow byPosition(2);
        EXPECT_EQ(command->ReadFirstRowBound(byPosition), found);
        EXPECT_EQ(Tablora::GetStringValue(byPosition, 0), Tablora::GetStringValue(byParameter, 0));
        EXPECT_EQ(Tablora::GetIntValue(byPosition, 1), Tablora::GetIntValue(byParameter, 1));
        const auto statements = Statements(log.Entries());
        // Guards the index below: with fewer than two entries, the unsigned size minus 2 would
        // wrap around to a huge number.
        ASSERT_GE(statements.size(), 2u);
        const std::string& last = statements.back();
        const std::string& before = statements[statements.size() - 2];
        EXPECT_EQ(last.substr(last.find(']')), before.substr(before.find(']')));
    }
}

TEST_F(Command, ExecuteAffectedCountsTheRowsTheStatementChanged)
{
    const auto connection = OpenSqlite();
    Run(connection, u"CREATE TABLE T (V INTEGER)");
    // Two rows hold 1 and one holds 2, so a condition on V can match two rows, one or none.
    Run(connection, u"INSERT INTO T (V) VALUES (1), (1), (2)");
    ExpectTheRowsEachStatementChanged(connection);
}
