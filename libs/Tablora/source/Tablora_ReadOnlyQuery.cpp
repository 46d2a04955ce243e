#include "Tablora_ReadOnlyQuery.h"

#include "Tablora_Errors.h"
#include "Tablora_FieldValues.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>

namespace Tablora {

Lexmoor::SqlDialect SqlDialectOf(DriverType type)
{
    switch (type) {
    case dtPOSTGRESQL:
    case dtORACLE:
        return Lexmoor::SqlDialect::Standard;
    case dtMSSQL:
    case dtMSACCESS:
        return Lexmoor::SqlDialect::Brackets;
    case dtSQLITE:
    case dtUNKNOWN:
        break;
    }
    return Lexmoor::SqlDialect::SQLite;
}

StringA SelectRefusalText(Lexmoor::SelectRefusal refusal)
{
    switch (refusal) {
    case Lexmoor::SelectRefusal::Separator:
        return Private::LoadStringA(Private::IDS_SQL_SEPARATOR, "IDS_SQL_SEPARATOR");
    case Lexmoor::SelectRefusal::Comment:
        return Private::LoadStringA(Private::IDS_SQL_COMMENT, "IDS_SQL_COMMENT");
    case Lexmoor::SelectRefusal::Unclosed:
        return Private::LoadStringA(Private::IDS_SQL_UNCLOSED, "IDS_SQL_UNCLOSED");
    case Lexmoor::SelectRefusal::Into:
        return Private::LoadStringA(Private::IDS_SQL_INTO, "IDS_SQL_INTO");
    case Lexmoor::SelectRefusal::DollarQuote:
        return Private::LoadStringA(Private::IDS_SQL_DOLLAR_QUOTE, "IDS_SQL_DOLLAR_QUOTE");
    case Lexmoor::SelectRefusal::EscapeString:
        return Private::LoadStringA(Private::IDS_SQL_ESCAPE_STRING, "IDS_SQL_ESCAPE_STRING");
    case Lexmoor::SelectRefusal::None:
    case Lexmoor::SelectRefusal::NotSelect:
        break;
    }
    // None gets this text too, so the result has a meaning only after an actual refusal.
    return Private::LoadStringA(Private::IDS_SQL_NOT_SELECT, "IDS_SQL_NOT_SELECT");
}

ReadOnlyScope::ReadOnlyScope(const Holdwell::CoPtr<IConnection>& connection)
{
    const DriverType type = connection->GetDriverType();
    if (type == dtPOSTGRESQL) {
        // A transaction running already has its mode; a savepoint cannot make it
        // read-only for longer than one statement.
        if (connection->InTransaction())
            Faulter::ThrowInformativeException(
                Faulter::ExceptionInfoPtr(new DBExceptionInfo(Private::LoadStringA(
                    Private::IDS_READ_ONLY_IN_TRANSACTION, "IDS_READ_ONLY_IN_TRANSACTION"))));
        connection->ExecuteCommand(String(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        // Has to be set before the transaction starts, because EndReadOnlySession_ restores the
        // session through this member. The session command itself applies to later transactions
        // only, hence its place ahead of the transaction.
        m_readOnlySession = connection;
        try {
            m_transaction.emplace(connection, true);
        } catch (...) {
            // No destructor runs for an object whose constructor throws, so without this call the
            // session would stay read-only.
            EndReadOnlySession_();
            throw;
        }
        return;
    }
    if (type != dtSQLITE)
        return;
    bool wasOn = false;
    {
        // The record set's read request goes before the write request below.
        const Holdwell::CoPtr<IRecordset> rows = connection->OpenRecordset(
            String(u"PRAGMA query_only"), adOpenForwardOnly, adLockReadOnly, adUseClient);
        wasOn = GetIntValue(rows->GetFields(), 0) != 0;
    }
    // A connection that was query-only before stays so: m_queryOnly remains empty, and an inner
    // scope does not end the mode of an outer one.
    if (wasOn)
        return;
    connection->ExecuteCommand(String(u"PRAGMA query_only = 1"));
    m_queryOnly = connection;
}

ReadOnlyScope::~ReadOnlyScope()
{
    // The transaction is rolled back first (its object logs what that raises), so
    // that the session's mode changes outside it.
    m_transaction.reset();
    if (m_readOnlySession)
        EndReadOnlySession_();
    if (!m_queryOnly)
        return;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([this] { m_queryOnly->ExecuteCommand(String(u"PRAGMA query_only = 0")); },
                             error);
    if (!error.IsNull())
        Faulter::LogException(error);
}

void ReadOnlyScope::EndReadOnlySession_()
{
    // Runs in the destructor and while another exception is on its way, so a failure here is
    // logged instead of raised.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [this] {
            m_readOnlySession->ExecuteCommand(
                String(u"SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"));
        },
        error);
    if (!error.IsNull())
        Faulter::LogException(error);
}

} // namespace Tablora
