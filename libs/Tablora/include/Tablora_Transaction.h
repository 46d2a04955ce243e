// Transaction: a scoped, named transaction on a connection. It begins when asked
// (at construction or by StartTransaction), is committed or rolled back explicitly,
// and rolls back in its destructor while it is still started, for example when an
// error leaves the block. Objects inside one another nest on the connection's level:
// only the outermost one's commit or rollback reaches the database.
//
//   | state | meaning     | StartTransaction | Commit                   | Rollback     |
//   |-------|-------------|------------------|--------------------------|--------------|
//   | 0     | not started | begins, 1        | raises                   | nothing      |
//   | 1     | started     | raises           | commits, 2 (restart: 1)  | rolls back, 3|
//   | 2     | committed   | begins, 1        | raises                   | nothing      |
//   | 3     | rolled back | begins, 1        | raises                   | nothing      |
//
// Commit and Rollback act only while the connection reports a transaction at any
// level. The connection's steps raise: a failed begin leaves the state 0, a failed
// commit or rollback leaves the state as it was. The destructor never raises; what its
// rollback raises goes to the error logger.
#pragma once

#include "Tablora_Interfaces.h"

namespace Tablora {

class DBConnection;

class Transaction
{
public:
    Transaction(DBConnection& connection, bool start);
    Transaction(const String& name, const Holdwell::CoPtr<IConnection>& connection, bool start);
    Transaction(const Holdwell::CoPtr<IConnection>& connection, bool start);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises "Transaction::StartTransaction - Could not start the same transaction
    // twice" in state 1, and the connection's error when the begin fails.
    void StartTransaction();
    // Raises "Transaction::Commit: \r\nCould not commit without first beginning the
    // transaction" unless started with the connection in a transaction.
    void Commit(bool restart = false);
    void Rollback();

    String GetName() const { return m_name; }
    int GetState() const { return m_state; }

private:
    Holdwell::CoPtr<IConnection> m_connection;
    int m_state = 0;
    String m_name;
};

} // namespace Tablora
