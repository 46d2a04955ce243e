// The object model's classes, as the objects see one another.
#pragma once

#include "com_object.h"
#include "provider.h"
#include "rowstore.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::dataaccess {

class ConnectionObject : public ObjectT<ADOConnection>
{
public:
    ConnectionObject();
    ~ConnectionObject() override;

    HRESULT get_State(LONG* state) override;
    HRESULT get_ConnectionString(BSTR* text) override;
    HRESULT get_CommandTimeout(LONG* seconds) override;
    HRESULT put_CommandTimeout(LONG seconds) override;
    HRESULT Open(BSTR connectionString) override;
    HRESULT Close() override;
    HRESULT BeginTrans(LONG* level) override;
    HRESULT CommitTrans() override;
    HRESULT RollbackTrans() override;
    HRESULT Savepoint(BSTR name) override;
    HRESULT ReleaseSavepoint(BSTR name) override;
    HRESULT RollbackToSavepoint(BSTR name) override;
    HRESULT OpenSchema(SchemaEnum schema, ADORecordset** recordset) override;
    HRESULT get_Errors(ADOErrors** errors) override;

    // Opens with a new SQLite file (the catalogue's Create).
    HRESULT OpenCreating(BSTR connectionString);

    const ErrorListPtr& Errors() const { return m_errors; }
    // Null while closed (then ADO_E_OBJECTCLOSED is recorded).
    Session* RequireSession();
    // See AwaitADOWriterTurn; records no error.
    HRESULT AwaitWriterTurn(std::chrono::milliseconds pause, std::chrono::milliseconds turn);
    LONG CommandTimeout() const { return m_timeout; }

private:
    HRESULT OpenWith(BSTR connectionString, bool create);
    HRESULT Step(TransactionStep step, BSTR name);
    // Empties the error list; the open session when a transaction is active.
    HRESULT InTransaction(Session*& session);

    ErrorListPtr m_errors = std::make_shared<ErrorList>();
    SessionPtr m_session;
    std::u16string m_text;
    LONG m_timeout = 30;
    LONG m_level = 0; // transaction nesting; levels above 1 are savepoints
};

// The one ConnectionObject behind an ADOConnection; null for a foreign object.
ConnectionObject* AsOurs(ADOConnection* connection);

class CommandObject;
CommandObject* AsOurs(ADOCommand* command);

// Runs a command for a record set: the connection it ran on and the rows.
HRESULT RunCommand(CommandObject* command, Ref<ADOConnection>& connection, std::unique_ptr<Cursor>& rows);

// A static record set over rows already in memory (schema rowsets, the scripted
// provider's answers).
ADORecordset* CreateStaticRecordset(std::shared_ptr<RowStore> rows, Ref<ADOConnection> connection);

} // namespace platform::dataaccess
