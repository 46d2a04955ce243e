// The pool against real servers: the fixture's shared one (connections terminated by
// the server, the bound on server connections) and a private one that a test stops.
#include "Tablora_TestConnection.h"

#include <Tablora_ConnectionPool.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace TabloraTest;
using Tablora::String;
using ConnectionPtr = Holdwell::CoPtr<Tablora::IConnection>;

namespace {

// Reads the first line of the file named connection in the folder. If the file can't be opened the
// text stays empty, and SetUp turns that into a failed assertion.
std::string ConnectionText(const std::string& folder)
{
    std::ifstream file(folder + "/connection");
    std::string text;
    std::getline(file, text);
    return text;
}

// Takes its integer from the row the recordset stands on after opening, so pass only queries that
// are sure to yield a row with an integer in front, such as a COUNT(*) or a bare function call.
int Number(const ConnectionPtr& connection, const String& sql)
{
    const auto rows = connection->OpenRecordset(sql, adOpenStatic, adLockReadOnly, adUseClient);
    return Tablora::GetIntValue(rows->GetFields(), 0);
}

// The pool's messages, in order.
struct Messages
{
    void OnLog(const String& message) { Add("log: " + Narrow(message)); }
    void OnError(const String& message) { Add("error: " + Narrow(message)); }
    void Add(const std::string& text)
    {
        // The pool reports on whichever thread ran the statement, so a worker can add a message
        // while the test thread is reading the list.
        std::lock_guard guard(lock);
        heard.push_back(text);
    }
    // Hands out a copy, so a test can index and count messages without the lock while others are
    // still arriving.
    std::vector<std::string> Heard()
    {
        std::lock_guard guard(lock);
        return heard;
    }
    // The handlers are bound to this object's address, so it must not move or go away while the
    // pool can still report. Call it before Logon to hear everything from the start.
    void Attach(const Holdwell::CoPtr<Tablora::IConnectionPool>& pool)
    {
        Tablora::PoolMessageHandler log;
        log.Bind<Messages, &Messages::OnLog>(this);
        pool->SetOnLog(log);
        Tablora::PoolMessageHandler error;
        error.Bind<Messages, &Messages::OnError>(this);
        pool->SetOnError(error);
    }

    std::mutex lock;
    std::vector<std::string> heard;
};

class PoolOnPostgreSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        text = ConnectionText(KelmarTest::TreePath(KELMAR_PG_FIXTURE));
        // A fatal failure in SetUp keeps the test body from running, so no test tries to log on
        // with an empty connection string.
        ASSERT_FALSE(text.empty()) << "the PostgreSQL fixture has not started";
    }
    Lexmoor::ConnectionString Text() const { return Lexmoor::ConnectionString(String(text.c_str())); }

    // As a member it is constructed before SetUp runs and destroyed only after the test body and
    // its local objects are gone.
    KelmarTest::PinnedLocale locale{1031};
    std::string text;
};

} // namespace

TEST_F(PoolOnPostgreSQL, AStatementOnATerminatedConnectionRunsAgainOnTheReopenedOne)
{
    const auto pool = Tablora::CreateConnectionPool(4, 10000);
    Messages messages;
    messages.Attach(pool);
    pool->Logon(Text(), {});
    // The monitor is opened outside the pool, so it doesn't add to the pool's count and stays
    // alive when the pooled session is terminated.
    const ConnectionPtr monitor = Tablora::CreateConnection();
    monitor->Open(Text());
    // A null pointer asks the pool to reserve one of its own connections for this thread instead
    // of one that the caller brings.
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr connection = pool->GetConnection();
    // The process id of the server session tells sessions apart: the same id means the same
    // session, another id means that the connection was opened anew.
    const int backend = Number(connection, u"SELECT pg_backend_pid()");

    // An SQL error on a sound connection is the caller's and restores nothing.
    EXPECT_ANY_THROW(connection->ExecuteCommand(String(u"SELECT * FROM no_such_table")));
    EXPECT_TRUE(messages.Heard().empty());
    EXPECT_EQ(Number(connection, u"SELECT pg_backend_pid()"), backend);

    String terminate;
    terminate.Format(u"SELECT CASE WHEN pg_terminate_backend(%d) THEN 1 ELSE 0 END", backend);
    // A result of 1 means only that the signal was sent. The session may live on for a moment, so
    // the next step polls pg_stat_activity until its row is gone; without that the statement below
    // could still reach the old session.
    ASSERT_EQ(Number(monitor, terminate), 1);
    String gone;
    gone.Format(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %d", backend);
    ASSERT_TRUE(KelmarTest::Eventually([&] { return Number(monitor, gone) == 0; }));

    // The failed statement has to run exactly once on the new session: a second run there would
    // raise, because the temporary table would already exist.
    connection->ExecuteCommand(String(u"CREATE TEMP TABLE restored (id INTEGER)"));
    EXPECT_NE(Number(connection, u"SELECT pg_backend_pid()"), backend);
    const auto heard = messages.Heard();
    ASSERT_EQ(heard.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The quoted part between prefix and closing quote is the driver's own error text and is left
    // unchecked.
    EXPECT_EQ(heard[0].rfind("log: Connection to database was closed with error: \"", 0), 0u) << heard[0];
    EXPECT_EQ(heard[0].substr(heard[0].size() - 2), "\".");
    EXPECT_EQ(heard[1], "log: Trying to restore a connection to the database...");
    EXPECT_EQ(heard[2], "log: Connection successfully restored.");
    ConnectionPtr reserved;
    EXPECT_TRUE(pool->FindReservedConnection(reserved));
    // The session was replaced inside the same connection object, so the pointer that the caller
    // holds and the thread's reservation both stay valid, and the count stays at one.
    EXPECT_EQ(reserved, connection);
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    pool->ReleaseConnectionForThread(ConnectionPtr());
    pool->Logoff();
}

// A private server that the test stops: the restore ends at its time limit, and a
// Logoff from another thread ends one at once.
TEST_F(PoolOnPostgreSQL, WithTheServerStoppedTheRestoreGivesUpAtItsLimitOrAtLogoff)
{
    // The process id in the folder's name keeps two simultaneous runs from starting or stopping
    // each other's server.
    const std::string folder =
        KelmarTest::TreePath(KELMAR_PG_FIXTURE) + "-pool-" + std::to_string(::getpid());
    const std::string script = KelmarTest::TreePath(KELMAR_PG_SCRIPT);
    ASSERT_EQ(std::system((script + " start " + folder + " >/dev/null").c_str()), 0);
    const std::string own = ConnectionText(folder);
    const auto pool = Tablora::CreateConnectionPool(4, 10000);
    Messages messages;
    messages.Attach(pool);
    pool->Logon(Lexmoor::ConnectionString(String(own.c_str())), {});
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr reserved = pool->GetConnection();
    // Two connections are needed, since each half of the test uses up one: the reserved one runs
    // into the time limit, the obtained one is interrupted by Logoff.
    const ConnectionPtr obtained = pool->ObtainConnection();
    ASSERT_EQ(std::system((script + " stop " + folder + " >/dev/null").c_str()), 0);

    pool->SetRestoreTimeLimit(1500);
    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(KelmarTest::RaisedText([&] { reserved->ExecuteCommand(String(u"SELECT 1")); }), "");
    // Only the lower bound is checked: giving up earlier than 1500 ms would mean that the limit
    // was not honoured, while a slow machine may well take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    auto heard = messages.Heard();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1], "log: Trying to restore a connection to the database...");
    EXPECT_EQ(heard[2], "error: Failed to restore connection to the database.");
    EXPECT_TRUE(pool->IsLoggedOn()); // the other connection is still its own

    // Ten minutes, far above the 60 seconds allowed below, so that only the Logoff can explain a
    // restore that ends in time.
    pool->SetRestoreTimeLimit(600000);
    start = std::chrono::steady_clock::now();
    std::string raised;
    // The worker writes the raised text and the test thread reads it only after the join, so the
    // string needs no lock.
    std::thread worker([&] {
        raised = KelmarTest::RaisedTextOr([&] { obtained->ExecuteCommand(String(u"SELECT 1")); }, "");
    });
    // Three messages stem from the first half. The fourth and fifth, connection closed and trying
    // to restore, show that the worker is inside its restore, so the Logoff really interrupts one.
    // The failure then makes six.
    ASSERT_TRUE(KelmarTest::Eventually([&] { return messages.Heard().size() >= 5; }));
    pool->Logoff();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_NE(raised, "");
    heard = messages.Heard();
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[5], "error: Failed to restore connection to the database.");
    EXPECT_FALSE(pool->IsLoggedOn());
    pool->ReleaseConnectionForThread(ConnectionPtr());
}

// Sixteen threads reserve, run a statement and release on a pool of four; every
// pooled connection names itself through a session command, and the server never
// counts more than four of them.
TEST_F(PoolOnPostgreSQL, ConcurrencySixteenThreadsNeverHoldMoreThanFourServerConnections)
{
    // The shared server may hold sessions of other tests and runs. A name with the process id in
    // it limits the count to this pool's connections.
    const std::string name = "kelmar_pool_" + std::to_string(::getpid());
    const Tablora::SessionCommands commands(new vosk::ArrayT<String>);
    commands->Add(String(("SET application_name = '" + name + "'").c_str()));
    // Twelve of the sixteen threads can be waiting for a place at once. The wait of 120000 ms is
    // long enough that queueing alone should not raise.
    const auto pool = Tablora::CreateConnectionPool(4, 120000);
    pool->Logon(Text(), commands);
    const String count(
        ("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = '" + name + "'").c_str());
    const auto provider = Holdwell::CoPtr<Tablora::IConnectionProvider>(pool);
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                CountingFailures(failures, [&] {
                    // Reserves on construction and releases at the end of the lambda, also when
                    // the statement raises, so a failing run doesn't keep a connection from the
                    // waiting threads.
                    const Tablora::ReserveConnectionForThread reservation(provider);
                    // The counting query runs on a pooled connection and so counts itself, which
                    // is why the highest value must be at least 1.
                    RaiseTo(most, Number(provider->GetConnection(), count));
                    ++runs;
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 16 threads times 4 rounds. Without this check, a bound that holds only because few
    // statements ran would go unnoticed.
    EXPECT_EQ(runs.load(), 64);
    EXPECT_GE(most.load(), 1);
    EXPECT_LE(most.load(), 4);
    EXPECT_LE(pool->GetConnectionCount(), 4);
    pool->Logoff();
}

// The server terminates pooled connections while threads use them: every statement
// still succeeds, on a restored connection where it met a terminated one.
TEST_F(PoolOnPostgreSQL, ConcurrencyStatementsOutliveConnectionsTheServerTerminates)
{
    const std::string name = "kelmar_restore_" + std::to_string(::getpid());
    const Tablora::SessionCommands commands(new vosk::ArrayT<String>);
    commands->Add(String(("SET application_name = '" + name + "'").c_str()));
    const auto pool = Tablora::CreateConnectionPool(4, 120000);
    Messages messages;
    messages.Attach(pool);
    pool->Logon(Text(), commands);
    // All four open before the first termination: one terminated while the pool
    // prepares it would fail its obtaining, which is its caller's affair.
    {
        // Holding all four before returning any forces four separate openings; obtaining and
        // returning in turn would hand out the same free connection again.
        std::vector<ConnectionPtr> opened;
        for (int i = 0; i < 4; ++i)
            opened.push_back(pool->ObtainConnection());
        for (const auto& c : opened)
            pool->ReturnConnection(c);
    }
    const ConnectionPtr monitor = Tablora::CreateConnection();
    monitor->Open(Text());
    // The inner query terminates at most one session of this pool, and the outer COUNT makes a
    // number of it for the monitor: 1 if a session was found, 0 if none was.
    const String terminate(("SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                            "WHERE application_name = '" +
                            name + "' LIMIT 1) AS t")
                               .c_str());
    const auto provider = Holdwell::CoPtr<Tablora::IConnectionProvider>(pool);
    std::atomic<bool> killed{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each thread makes at least ten rounds and goes on until the last termination is
            // done, so the terminations meet connections that are in use.
            for (int i = 0; i < 10 || !killed.load(); ++i) {
                Faulter::ExceptionInfoPtr error;
                Faulter::SafeExecuteCall(
                    [&] {
                        const Tablora::ReserveConnectionForThread reservation(provider);
                        Number(provider->GetConnection(), u"SELECT 1");
                    },
                    error);
                // The counter goes up only on an error, and the atomic increment yields 0 to a
                // single thread, so just the first failure's text joins the messages that the
                // assertion prints.
                if (!error.IsNull() && failures++ == 0)
                    messages.Add("failure: " + std::string(error->GetMessage()));
            }
        });
    }
    int terminated = 0;
    for (int k = 0; k < 5; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        terminated += Number(monitor, terminate);
    }
    // Must be set before the joins, as the workers' loops don't end without it.
    killed = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0) << ::testing::PrintToString(messages.Heard());
    EXPECT_GT(terminated, 0);
    const auto heard = messages.Heard();
    // At least one rather than as many as were terminated: two rounds may pick the same dying
    // session, and a terminated connection is restored only if a thread uses it again.
    EXPECT_GE(std::count(heard.begin(), heard.end(), "log: Connection successfully restored."), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "error: Failed to restore connection to the database."),
              0);
    EXPECT_LE(pool->GetConnectionCount(), 4);
    pool->Logoff();
}
