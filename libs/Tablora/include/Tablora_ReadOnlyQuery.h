// Statements that arrive from outside and may only read: the dialect in which their
// text is checked, the texts that say why a statement was refused, and the scope in
// which a connection runs them without the power to write.
#pragma once

#include "Tablora_Interfaces.h"
#include "Tablora_Transaction.h"

#include <Lexmoor_SqlScanner.h>

#include <optional>

namespace Tablora {

// How the database of the driver type quotes names (an unknown one as SQLite does).
Lexmoor::SqlDialect SqlDialectOf(DriverType type);

// Why Lexmoor::CheckSingleSelect refused a statement, in the program's language, such
// as "it holds a \";\" outside literals and quoted names"; None and NotSelect give
// "it is not one statement that begins with SELECT".
StringA SelectRefusalText(Lexmoor::SelectRefusal refusal);

// While it lives, what runs on the connection cannot write:
//
//   | dialect    | how                                                               |
//   |------------|-------------------------------------------------------------------|
//   | SQLite     | PRAGMA query_only = 1; the setting it had is given back at the end |
//   | PostgreSQL | a transaction begun read-only and rolled back at the end: the     |
//   |            | session's transactions are made READ ONLY before it begins and    |
//   |            | READ WRITE again after (SET TRANSACTION would not last: the data  |
//   |            | access layer runs each statement of a transaction under a         |
//   |            | savepoint of its own, whose release gives back the mode it had).  |
//   |            | Inside a running transaction it is refused.                       |
//   | others     | nothing                                                           |
//
// The rows must be read before the end: open the record set static on the client.
class ReadOnlyScope
{
public:
    explicit ReadOnlyScope(const Holdwell::CoPtr<IConnection>& connection);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

private:
    void EndReadOnlySession_();

    Holdwell::CoPtr<IConnection> m_queryOnly;       // the SQLite connection to switch back
    Holdwell::CoPtr<IConnection> m_readOnlySession; // the PostgreSQL one
    std::optional<Transaction> m_transaction;
};

} // namespace Tablora
