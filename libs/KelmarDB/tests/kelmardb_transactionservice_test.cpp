// The transaction service on an SQLite file, through the request service as a
// session binds it: the counted levels, savepoints at the inner levels, and failing
// steps that reach the caller.
#include "kelmardb_requesttesting.h"
#include "kelmardb_sqlscript.h"

#include <Tablora_Connection.h>

#include <kelmar/testing/Files.h>

namespace KelmarDBTest {
namespace {

class TransactionService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The provider opens an existing file only.
        KelmarTest::WriteFile(m_folder.Path("store.db"), "");
        connection = Open();
        connection->ExecuteCommand(String(u"CREATE TABLE KDB_TXN (ID INTEGER)"));
    }
    void TearDown() override
    {
        if (connection && connection->IsOpen())
            connection->Close();
    }
    Holdwell::CoPtr<Tablora::IConnection> Open() const
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(true);
        opened->Open(SQLiteConnString(m_folder.Path("store.db")));
        return Holdwell::CoPtr<Tablora::IConnection>(opened);
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;

private:
    KelmarTest::TemporaryFolder m_folder{"kelmardb-transactions"};
};

TEST_F(TransactionService, LevelsAreCountedAndTheInnerOnesAreSavepoints)
{
    CheckTransactionRequests(connection, [this] { return Open(); });
}

TEST_F(TransactionService, AFailedStepReachesTheCallerAndLeavesTheLevel)
{
    const RequestSession session(connection);
    EXPECT_EQ(KelmarTest::RaisedText([&] { session.Transaction(u"CommitTransaction"); }),
              "No transaction is active");
    EXPECT_EQ(KelmarTest::RaisedText([&] { session.Transaction(u"RollbackTransaction"); }),
              "No transaction is active");
    EXPECT_FALSE(session.InTransaction());

    connection->Close();
    EXPECT_EQ(KelmarTest::RaisedText([&] { session.Transaction(u"BeginTransaction"); }),
              "Could not begin transaction - DBConnection is not open");
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(KelmarTest::RaisedText([&] { session.Transaction(u"Begin"); }),
              "Could not handle request 'Begin' in the context of URI='Kelmar/TransactionService'");
}

} // namespace
} // namespace KelmarDBTest
