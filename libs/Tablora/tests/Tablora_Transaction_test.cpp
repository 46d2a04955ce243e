/*
 * Checks a transaction object against a real SQLite database in memory: its states, its errors and
 * what is left in the table afterwards. Most of it is a table of cases, each run on an emptied
 * table and judged by the rows that remain once its transactions are destroyed. The other tests
 * close the connection or break a savepoint beneath a running transaction. State 0 is not started,
 * 1 started, 2 committed and 3 rolled back.
 */
#include "Tablora_TestConnection.h"

#include <Tablora_Transaction.h>

#include <Faulter_Factory.h>

#include <kelmar/testing/Raised.h>

#include <functional>

using namespace TabloraTest;
using Tablora::String;
using Tablora::Transaction;

namespace {

// Collects what reaches the error logger while it is installed.
class RecordingLogger : public Faulter::CountedImplT<Faulter::IErrorLogger>
{
public:
    void LogException(Faulter::ExceptionInfoPtr info) override { messages.push_back(info->GetMessage()); }
    // The length is passed along, so the text is copied by its length and not up to a terminating
    // zero.
    void LogMessage(const char* text, int length) override { messages.emplace_back(text, length); }
    std::vector<std::string> messages;
};

class Transactions : public ConnectionTest
{
public:
    // Public like the rest of the fixture, because the cases below are lambdas that reach the
    // members through a reference to this class, which protected access would not allow.
    void SetUp() override
    {
        connection = OpenSqlite();
        Run(connection, u"CREATE TABLE T (ID INTEGER)");
    }
    void Insert(int id)
    {
        String text;
        text.Format(u"INSERT INTO T VALUES (%d)", id);
        connection->ExecuteCommand(text);
    }
    // The same connection as the interface that Transaction takes; one case passes the object
    // itself and so covers the other constructor.
    Holdwell::CoPtr<Tablora::IConnection> Connection()
    {
        return Holdwell::CoPtr<Tablora::IConnection>(connection);
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

} // namespace

TEST_F(Transactions, StatesAndTheirSteps)
{
    struct Case
    {
        const char* what;
        std::function<void(Transactions&)> run;
        // The rows are compared in the order of their ID, so {1} means that the first insert
        // stayed and a later one was undone.
        std::vector<int> rows; // of T afterwards; the connection is at level 0 again
    };
    const Case cases[] = {
        {"destroyed while started, it rolls back",
         [](Transactions& f) {
             Transaction t(*f.connection, true);
             f.Insert(1);
             EXPECT_EQ(t.GetState(), 1);
         },
         {}},
        {"a commit with restart begins again, and the destructor rolls the second back",
         [](Transactions& f) {
             Transaction t(f.Connection(), true);
             f.Insert(1);
             // Commits row 1 and begins again at once, so row 2 belongs to a second transaction
             // that the destructor undoes.
             t.Commit(true);
             EXPECT_EQ(t.GetState(), 1);
             EXPECT_TRUE(f.connection->InTransaction());
             f.Insert(2);
         },
         {1}},
        {"starting twice raises and leaves it started",
         [](Transactions& f) {
             Transaction t(f.Connection(), true);
             EXPECT_EQ(KelmarTest::RaisedText([&] { t.StartTransaction(); }),
                       "Transaction::StartTransaction - Could not start the same transaction twice");
             EXPECT_EQ(t.GetState(), 1);
             f.Insert(1);
             t.Commit();
             EXPECT_EQ(t.GetState(), 2);
         },
         {1}},
        {"a commit that was never begun raises; after a rollback it raises again",
         [](Transactions& f) {
             Transaction t(f.Connection(), false);
             EXPECT_EQ(KelmarTest::RaisedText([&] { t.Commit(); }),
                       "Transaction::Commit: \r\nCould not commit without first beginning the transaction");
             EXPECT_EQ(t.GetState(), 0);
             t.StartTransaction();
             f.Insert(1);
             t.Rollback();
             EXPECT_EQ(t.GetState(), 3);
             // A rollback does not bring back the state before the start: a commit still raises,
             // while a second rollback passes quietly.
             EXPECT_ANY_THROW(t.Commit());
             t.Rollback(); // nothing left to roll back
             EXPECT_EQ(t.GetState(), 3);
         },
         {}},
        {"the inner commit leaves the outer transaction open, the outer rollback undoes both",
         [](Transactions& f) {
             Transaction outer(u"outer", f.Connection(), true);
             f.Insert(1);
             {
                 Transaction inner(f.Connection(), true);
                 f.Insert(2);
                 // Ends the inner level alone. Row 2 still depends on the outer transaction, whose
                 // rollback removes both rows.
                 inner.Commit();
             }
             EXPECT_TRUE(f.connection->InTransaction());
             outer.Rollback();
             EXPECT_EQ(Narrow(outer.GetName()), "outer");
         },
         {}},
        {"an unnamed transaction takes the default name when it starts",
         [](Transactions& f) {
             Transaction t(f.Connection(), false);
             EXPECT_EQ(Narrow(t.GetName()), "");
             t.StartTransaction();
             EXPECT_EQ(Narrow(t.GetName()), "Transaction::StartTransaction");
             t.Commit();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(connection, u"DELETE FROM T");
        // The case's transactions are destroyed before this returns, so the checks that follow see
        // what their destructors did.
        c.run(*this);
        EXPECT_FALSE(connection->InTransaction());
        EXPECT_EQ(Column(connection, u"SELECT ID FROM T ORDER BY ID"), c.rows);
    }
}

TEST_F(Transactions, ABeginOnAClosedConnectionRaisesTheConnectionsErrorAndStaysNotStarted)
{
    connection->Close();
    Transaction t(Connection(), false);
    EXPECT_EQ(KelmarTest::RaisedText([&] { t.StartTransaction(); }),
              "Could not begin transaction - DBConnection is not open");
    EXPECT_EQ(t.GetState(), 0);
    // With true the constructor starts the transaction itself, so the same error comes out of the
    // constructor.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Transaction(Connection(), true); }),
              "Could not begin transaction - DBConnection is not open");
}

TEST_F(Transactions, ADestructorWhoseRollbackFailsRaisesNothingAndLogsTheFailure)
{
    RecordingLogger* logger = new RecordingLogger;
    const Faulter::ErrorLoggerPtr held(logger);
    // The previous logger is kept and put back after the block, when both destructors have run;
    // restored sooner, it would receive their messages instead.
    const Faulter::ErrorLoggerPtr previous = Faulter::SetErrorLogger(held);
    EXPECT_NO_THROW({
        Transaction outer(Connection(), true);
        Transaction inner(Connection(), true);
        // The inner level's savepoint goes behind the transactions' backs, so that
        // both rollbacks fail.
        Run(connection, u"RELEASE kelmar_2");
    });
    Faulter::SetErrorLogger(previous);
    // The raising of a failure may be logged too; the failure is the last entry.
    ASSERT_FALSE(logger->messages.empty());
    // The name of the savepoint ties the entry to the rollback that failed.
    EXPECT_NE(logger->messages.back().find("kelmar_2"), std::string::npos) << logger->messages.back();
}

TEST_F(Transactions, ClosingTheConnectionEndsItsTransaction)
{
    Transaction t(Connection(), true);
    connection->Close();
    EXPECT_FALSE(connection->InTransaction());
    // The object outlives its transaction here. Its commit must raise, as returning normally would
    // report work as saved that the close has ended.
    EXPECT_ANY_THROW(t.Commit());
}
