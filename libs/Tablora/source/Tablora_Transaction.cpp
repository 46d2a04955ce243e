#include "Tablora_Transaction.h"

#include "Tablora_Connection.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>

namespace Tablora {

namespace {

enum State
{
    kNotStarted = 0,
    kStarted = 1,
    kCommitted = 2,
    kRolledBack = 3,
};

[[noreturn]] void Raise(unsigned id, const char* idText)
{
    Faulter::ThrowInformativeException(
        Faulter::ExceptionInfoPtr(new DBExceptionInfo(Private::LoadStringA(id, idText))));
}

} // namespace

Transaction::Transaction(DBConnection& connection, bool start)
    : m_connection(static_cast<IConnection*>(&connection), true)
{
    if (start)
        StartTransaction();
}

Transaction::Transaction(const String& name, const Holdwell::CoPtr<IConnection>& connection, bool start)
    : m_connection(connection), m_name(name)
{
    if (start)
        StartTransaction();
}

Transaction::Transaction(const Holdwell::CoPtr<IConnection>& connection, bool start)
    : m_connection(connection)
{
    if (start)
        StartTransaction();
}

Transaction::~Transaction()
{
    if (m_state != kStarted)
        return;
    // A destructor may run while an error unwinds; what the rollback raises is
    // reported, not raised.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([this] { Rollback(); }, error);
    if (!error.IsNull())
        Faulter::LogException(error);
}

void Transaction::StartTransaction()
{
    if (m_state == kStarted)
        Raise(Private::IDS_TRANSACTION_STARTED_TWICE, "IDS_TRANSACTION_STARTED_TWICE");
    // The default name is one string that every unnamed transaction shares: a save
    // starts one, and made afresh the name was a block of its own every time.
    static const String kUnnamed(u"Transaction::StartTransaction");
    if (m_name.IsEmpty())
        m_name = kUnnamed;
    m_connection->BeginTransaction();
    m_state = kStarted;
}

void Transaction::Commit(bool restart)
{
    if (m_state != kStarted || !m_connection->InTransaction())
        Raise(Private::IDS_COMMIT_WITHOUT_BEGIN, "IDS_COMMIT_WITHOUT_BEGIN");
    m_connection->CommitTransaction();
    m_state = kCommitted;
    if (restart)
        StartTransaction();
}

void Transaction::Rollback()
{
    if (m_state != kStarted || !m_connection->InTransaction())
        return;
    m_connection->RollbackTransaction();
    m_state = kRolledBack;
}

} // namespace Tablora
