// The pool on SQLite: reservations, the free stack, the limit and its wait, the
// shared log and the session commands. Each pooled connection to ":memory:" has a
// database of its own, which tells connections apart.
#include "Tablora_TestConnection.h"

#include <Tablora_ConnectionPool.h>

#include <Loomer_Threads.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace TabloraTest;
using Tablora::String;
using ConnectionPtr = Holdwell::CoPtr<Tablora::IConnection>;

namespace {

const Lexmoor::ConnectionString kMemory(String(u"Provider=SQLite;Data Source=:memory:"));

// The wait is how long an obtaining may block once the maximum is reached. Without commands, new
// connections get no session set-up.
Holdwell::CoPtr<Tablora::IConnectionPool> LoggedOn(int maximum, int waitMilliseconds,
                                                   Tablora::SessionCommands commands = {})
{
    const auto pool = Tablora::CreateConnectionPool(maximum, waitMilliseconds);
    pool->Logon(kMemory, commands);
    return pool;
}

// Gives the same pool as the provider interface that ReserveConnectionForThread takes, so
// reservations made through it show up in the pool.
Holdwell::CoPtr<Tablora::IConnectionProvider> Provider(const Holdwell::CoPtr<Tablora::IConnectionPool>& pool)
{
    return Holdwell::CoPtr<Tablora::IConnectionProvider>(pool);
}

// Looks up this thread's reservation without raising: the pointer stays null if there is none,
// whereas GetConnection raises in that case.
ConnectionPtr Reserved(const Holdwell::CoPtr<Tablora::IConnectionPool>& pool)
{
    ConnectionPtr connection;
    pool->FindReservedConnection(connection);
    return connection;
}

} // namespace

TEST(ConnectionPool, LogonLeavesOneFreeConnectionThatNestedReservationsShare)
{
    const auto pool = LoggedOn(4, 1000);
    EXPECT_TRUE(pool->IsLoggedOn());
    // Logon itself opens a connection, and the reservations below take that one, so the count
    // stays at 1 throughout the test.
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    EXPECT_EQ(pool->GetDriverType(), Tablora::dtSQLITE);
    const auto provider = Provider(pool);
    {
        const Tablora::ReserveConnectionForThread outer(provider);
        const ConnectionPtr first = provider->GetConnection();
        {
            const Tablora::ReserveConnectionForThread inner(provider);
            EXPECT_EQ(pool->GetConnection(), first);
        }
        EXPECT_EQ(Reserved(pool), first); // the first release keeps it
        EXPECT_EQ(pool->GetConnectionCount(), 1);
    }
    EXPECT_TRUE(Reserved(pool).IsNull());
    // Back on the free stack: handed out again, nothing new opened.
    const ConnectionPtr again = pool->ObtainConnection();
    // Had the last release closed the connection or failed to free it, this obtaining would have
    // had to open another one, or the count would have changed.
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    pool->ReturnConnection(again);
}

TEST(ConnectionPool, ACallersConnectionIsForgottenAtItsLastReleaseAndNeverFree)
{
    const auto pool = LoggedOn(4, 1000);
    const ConnectionPtr own = Tablora::CreateConnection();
    own->Open(kMemory);
    pool->ReserveConnectionForThread(own);
    // A null pointer on a thread that already has a reservation nests on it, so the pool gives
    // back the caller's connection and takes none of its own.
    pool->ReserveConnectionForThread(ConnectionPtr());
    EXPECT_EQ(pool->GetConnection(), own);
    pool->ReleaseConnectionForThread(ConnectionPtr());
    // Two reservations need two releases. Whether a release names the connection or passes null
    // makes no difference to the nesting here.
    pool->ReleaseConnectionForThread(own);
    EXPECT_TRUE(Reserved(pool).IsNull());
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    // One of these is the connection from Logon and the other is newly opened, which makes two. If
    // the caller's connection had landed on the free stack, one of them would be that one.
    const ConnectionPtr a = pool->ObtainConnection();
    const ConnectionPtr b = pool->ObtainConnection();
    EXPECT_NE(a, own);
    EXPECT_NE(b, own);
    EXPECT_EQ(pool->GetConnectionCount(), 2);
    // The pool only forgets a connection that it didn't open; closing it remains up to its owner.
    EXPECT_TRUE(own->IsOpen());
    pool->ReturnConnection(a);
    pool->ReturnConnection(b);
}

TEST(ConnectionPool, ReturningTheReservedConnectionKeepsItAndAClosedOneLeaves)
{
    const auto pool = LoggedOn(4, 1000);
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr reserved = pool->GetConnection();
    // Returning a connection that is still reserved must not put it on the free stack, or the
    // obtaining below would hand it to a second user.
    pool->ReturnConnection(reserved);
    EXPECT_EQ(Reserved(pool), reserved);
    const ConnectionPtr other = pool->ObtainConnection();
    EXPECT_NE(other, reserved);
    EXPECT_EQ(pool->GetConnectionCount(), 2);
    // A closed connection is dropped on its return rather than kept for reuse, so the count falls
    // from 2 to 1 and its place becomes available again.
    other->Close();
    pool->ReturnConnection(other);
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    pool->ReleaseConnectionForThread(ConnectionPtr());
    EXPECT_EQ(pool->GetConnectionCount(), 1);
}

TEST(ConnectionPool, OwnerAndSchemaNamesSetBeforeLogonDoNotReachItsConnections)
{
    const auto pool = Tablora::CreateConnectionPool(2, 100);
    EXPECT_FALSE(pool->IsLoggedOn());
    pool->SetDBOwnerName(u"kim");
    pool->SetDBSchemaName(u"archive");
    pool->Logon(kMemory, {});
    // Logon clears the names set before it, so a caller who wants them must set them after logging
    // on.
    EXPECT_EQ(Narrow(pool->GetDBOwnerName()), "");
    const ConnectionPtr connection = pool->ObtainConnection();
    // Compared as unequal because a connection may have default names of its own; the test
    // requires only that the earlier values didn't get through.
    EXPECT_NE(Narrow(connection->GetDBOwnerName()), "kim");
    EXPECT_NE(Narrow(connection->GetDBSchemaName()), "archive");
    pool->SetDBOwnerName(u"lee"); // after Logon it reaches every connection
    EXPECT_EQ(Narrow(connection->GetDBOwnerName()), "lee");
    pool->ReturnConnection(connection);
}

TEST(ConnectionPool, AThreadWithoutAReservationIsToldItsId)
{
    const auto pool = LoggedOn(2, 100);
    // This thread has made no reservation. A logged-on pool with a free connection still raises
    // rather than reserving one silently.
    const auto raised = KelmarTest::Raised([&] { pool->GetConnection(); });
    ASSERT_FALSE(raised.IsNull());
    EXPECT_EQ(KelmarTest::Written(*raised), "ThreadID='" + std::to_string(Loomer::_GetCurrentThreadId()) +
                                                "' Msg=Cannot find reserved connection.");
    // The thread id is also carried as a typed value, so a handler can read it without parsing the
    // message.
    const auto* info = dynamic_cast<const Tablora::NoReservedConnectionErrorInfo*>(raised.Get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetThreadID(), Loomer::_GetCurrentThreadId());
}

TEST(ConnectionPool, AFailedOpeningReachesTheCallerAndAddsNothing)
{
    const auto pool = Tablora::CreateConnectionPool(2, 100);
    EXPECT_ANY_THROW(pool->Logon(
        Lexmoor::ConnectionString(String(u"Provider=SQLite;Data Source=/nonexistent/x/y.db")), {}));
    // The opening must give back the place it took. If it stayed counted, failed attempts would
    // use up the maximum of 2 without a single open connection.
    EXPECT_EQ(pool->GetConnectionCount(), 0);
    EXPECT_FALSE(pool->IsLoggedOn());
}

TEST(ConnectionPool, AtTheMaximumItWaitsItsTimeThenRaises)
{
    const auto pool = LoggedOn(2, 200);
    // Reserved and obtained connections count against the same maximum: this one takes the
    // connection from Logon, the next opens the second, and the pool is full.
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr held = pool->ObtainConnection();
    EXPECT_EQ(pool->GetConnectionCount(), 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KelmarTest::RaisedText([&] { pool->ObtainConnection(); }),
              "Maximum number of opened connections reached. Cannot create a new connection.");
    // A steady clock is unaffected by changes of the system time. Only the lower bound is tested,
    // since a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    pool->ReturnConnection(held);
    pool->ReleaseConnectionForThread(ConnectionPtr());
}

TEST(ConnectionPool, AConnectionReturnedDuringTheWaitIsHandedOutAtOnce)
{
    // A wait far beyond the test's: only a return ends it early.
    const auto pool = LoggedOn(1, 600000);
    const ConnectionPtr held = pool->ObtainConnection();
    std::thread returner([&] {
        // The pause gives the test thread time to reach its wait. If the return came first, the
        // obtaining would simply find a free connection and the test would still pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pool->ReturnConnection(held);
    });
    const ConnectionPtr handed = pool->ObtainConnection();
    returner.join();
    // With a maximum of 1 the waiting thread can get only the very connection that was returned,
    // not a new one.
    EXPECT_EQ(handed, held);
    pool->ReturnConnection(handed);
}

TEST(ConnectionPool, APlaceThatAClosedConnectionLeavesGoesToAWaitingThread)
{
    const auto pool = LoggedOn(1, 600000);
    const ConnectionPtr held = pool->ObtainConnection();
    std::thread returner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Closed before its return, so nothing lands on the free stack. The waiting thread must be
        // woken by the drop in the count and then open a connection itself.
        held->Close();
        pool->ReturnConnection(held);
    });
    const ConnectionPtr opened = pool->ObtainConnection();
    returner.join();
    // The test still holds the closed connection, so its address can't have been reused and
    // unequal pointers do mean different objects.
    EXPECT_NE(opened, held);
    EXPECT_TRUE(opened->IsOpen());
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    pool->ReturnConnection(opened);
}

TEST(ConnectionPool, SessionCommandsRunOnEveryNewConnectionAndTheLogIsShared)
{
    const KelmarTest::TemporaryFolder folder("tablora-pool");
    const Tablora::SessionCommands commands(new vosk::ArrayT<String>);
    // The commands run in the order they were added; the insert needs the table. A temporary table
    // is visible only to its own connection, so one row found later proves that both commands ran
    // there.
    commands->Add(u"CREATE TEMP TABLE SESSION_MARK (X INTEGER)");
    commands->Add(u"INSERT INTO SESSION_MARK VALUES (7)");
    const auto pool = LoggedOn(3, 1000, commands);
    EXPECT_EQ(Narrow(pool->GetEffectiveLogFileName()), "");
    const std::string file = folder.Path("pool.log").string();
    pool->SetLogFileName(String(file.c_str()));
    pool->SetLoggingEnabled(true);
    // The effective name is empty while logging is off, even with a file name set, and equals that
    // name once logging is on without time stamps.
    EXPECT_EQ(Narrow(pool->GetEffectiveLogFileName()), file);
    // The first connection was opened at Logon, before logging went on; the second is opened now.
    // Between them they show that the log reaches existing and new connections alike.
    const ConnectionPtr a = pool->ObtainConnection();
    const ConnectionPtr b = pool->ObtainConnection();
    ASSERT_NE(a, b);
    for (const ConnectionPtr& c : {a, b}) {
        const auto rows = c->OpenRecordset(String(u"SELECT X FROM SESSION_MARK"), adOpenStatic,
                                           adLockReadOnly, adUseClient);
        EXPECT_EQ(rows->GetCount(), 1);
    }
    a->ExecuteCommand(String(u"SELECT 'from a'"));
    b->ExecuteCommand(String(u"SELECT 'from b'"));
    pool->ReturnConnection(a);
    pool->ReturnConnection(b);
    // Flushed before the file is read, as lines still in a buffer would otherwise be missing from
    // it.
    pool->FlushLogFile();
    const std::string log = KelmarTest::ReadFile(file);
    EXPECT_NE(log.find("SELECT 'from a'"), std::string::npos) << log;
    EXPECT_NE(log.find("SELECT 'from b'"), std::string::npos) << log;
    // The session commands of the second connection ran while logging was on.
    EXPECT_NE(log.find("INSERT INTO SESSION_MARK VALUES (7)"), std::string::npos) << log;
    pool->SetLoggingEnabled(false);
    EXPECT_EQ(Narrow(pool->GetEffectiveLogFileName()), "");
    // With time stamps the file's name carries the moment logging went on.
    pool->SetLogFileTimeStampEnabled(true);
    pool->SetLoggingEnabled(true);
    const std::string stamped = Narrow(pool->GetEffectiveLogFileName());
    EXPECT_NE(stamped, file);
    // The stamp goes between the base name and the extension: the name still begins with the
    // folder and "pool" and still ends in ".log".
    EXPECT_EQ(stamped.rfind(folder.Path("pool").string(), 0), 0u) << stamped;
    EXPECT_EQ(stamped.substr(stamped.size() - 4), ".log");
    pool->SetLoggingEnabled(false);
}

TEST(ConnectionPool, LogoffRollsBackClosesAndForgetsEverything)
{
    const auto pool = LoggedOn(3, 1000);
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr reserved = pool->GetConnection();
    // Left open on purpose, so that Logoff finds a transaction to roll back on a connection that
    // is still reserved.
    reserved->BeginTransaction();
    const ConnectionPtr obtained = pool->ObtainConnection();
    // A rollback that fails is reported, and the close goes on.
    obtained->BeginTransaction();
    obtained->BeginTransaction();
    // Releases the savepoint of the inner transaction directly by SQL, so the connection still
    // counts two levels while the database no longer knows the second, and rolling that one back
    // fails.
    obtained->ExecuteCommand(String(u"RELEASE kelmar_2"));
    EXPECT_NO_THROW(pool->Logoff());
    EXPECT_FALSE(pool->IsLoggedOn());
    EXPECT_EQ(pool->GetConnectionCount(), 0);
    EXPECT_TRUE(Reserved(pool).IsNull());
    // The test still holds both pointers, so the connections outlive the Logoff as objects; it is
    // the closing that counts, not their destruction.
    EXPECT_FALSE(reserved->IsOpen());
    EXPECT_FALSE(reserved->InTransaction());
    EXPECT_FALSE(obtained->IsOpen());
    EXPECT_FALSE(obtained->InTransaction());
    // A statement on a connection the pool let go no longer reaches the pool.
    EXPECT_ANY_THROW(obtained->ExecuteCommand(String(u"SELECT 1")));
}

// A thread's reservation is of its pool alone and ends with the pool's Logoff: the
// thread's nested reservations and look-ups do not outlive it, nor reach another pool.
TEST(ConnectionPool, AThreadsReservationIsOfItsPoolAndEndsWithItsLogoff)
{
    const auto pool = LoggedOn(3, 1000);
    const auto other = LoggedOn(3, 1000);
    pool->ReserveConnectionForThread(ConnectionPtr());
    // Reserved twice so that a single Logoff has two levels to end. If it took off only one, the
    // look-up after it would still find a reservation.
    pool->ReserveConnectionForThread(ConnectionPtr());
    const ConnectionPtr reserved = pool->GetConnection();
    EXPECT_FALSE(KelmarTest::RaisedText([&] { other->GetConnection(); }).empty());
    other->ReleaseConnectionForThread(ConnectionPtr()); // none there: nothing happens
    EXPECT_EQ(pool->GetConnection(), reserved);

    pool->Logoff();
    EXPECT_FALSE(KelmarTest::RaisedText([&] { pool->GetConnection(); }).empty());
    // A release that comes after the Logoff, as from a scope still being unwound, has nothing to
    // undo and must not raise or spoil the next logon.
    pool->ReleaseConnectionForThread(ConnectionPtr());
    pool->Logon(kMemory, {});
    EXPECT_FALSE(KelmarTest::RaisedText([&] { pool->GetConnection(); }).empty());
    {
        const Tablora::ReserveConnectionForThread outer(Provider(pool));
        const ConnectionPtr fresh = pool->GetConnection();
        // The old connection is still held here, so the new one can't share its address; a stale
        // reservation would show up as an equal pointer.
        EXPECT_NE(fresh, reserved);
        EXPECT_TRUE(fresh->IsOpen());
        {
            const Tablora::ReserveConnectionForThread inner(Provider(pool));
            EXPECT_EQ(pool->GetConnection(), fresh);
        }
        EXPECT_EQ(Reserved(pool), fresh);
    }
    EXPECT_TRUE(Reserved(pool).IsNull());
    EXPECT_EQ(pool->GetConnectionCount(), 1);
}

// Threads reserve, run a statement and release on a pool smaller than their number,
// over one database file; the pool never opens more than its maximum.
TEST(ConnectionPool, ConcurrencyReservationsShareTheBoundedConnections)
{
    const KelmarTest::TemporaryFolder folder("tablora-pool");
    const std::string file = folder.Path("shared.db").string();
    const Lexmoor::ConnectionString text(String(u"Provider=SQLite;Data Source=") + String(file.c_str()));
    // The table is created before the pool logs on, since the threads only read it. A file is
    // needed because separate in-memory databases would not share it.
    Tablora::CreateDatabase(text.ToString())->ExecuteCommand(String(u"CREATE TABLE T (N INTEGER)"));
    const auto pool = Tablora::CreateConnectionPool(3, 60000);
    pool->Logon(text, {});
    const auto provider = Provider(pool);
    std::atomic<int> most{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread's number is captured by value, since the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                CountingFailures(failures, [&] {
                    const Tablora::ReserveConnectionForThread reservation(provider);
                    // Sampled while the reservation is held, when all the threads compete for
                    // connections; a check after the joins alone would miss a passing excess.
                    RaiseTo(most, pool->GetConnectionCount());
                    String sql;
                    // Gives each run its own statement text: thread 7 in round 4 asks for 704, and
                    // as the rounds stay below 100 no two threads share a number.
                    sql.Format(u"SELECT COUNT(*) FROM T WHERE N <> %d", t * 100 + i);
                    provider->GetConnection()->ExecuteCommand(sql);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(most.load(), 3);
    EXPECT_LE(pool->GetConnectionCount(), 3);
    pool->Logoff();
}
