// DBConnection: one connection to one SQL database, the one road to it. It opens
// the data-access connection from a connection string and decides the dialect,
// rewrites statement templates for it through its catalogue, nests transactions,
// carries the owner and schema names, the three handlers and the SQL-log settings,
// and, when built with its lock, serialises the work of threads.
//
// Dialects, tested in this order on the connection string:
//
//   | test                                                   | driver type   |
//   |--------------------------------------------------------|---------------|
//   | "Provider" equals "SQLite" (case ignored)              | dtSQLITE      |
//   | "Driver" contains "PostgreSQL" (case ignored)          | dtPOSTGRESQL  |
//   | "Driver" contains "SQL Server" or "FreeTDS" (ignored)  | dtMSSQL       |
//   | the text contains ".mdb" or "Microsoft.Jet.OLEDB"      | dtMSACCESS    |
//   | the text contains "SQLOLEDB"                           | dtMSSQL       |
//   | the text contains "Oracle" or "Provider=MSDAORA"       | dtORACLE      |
//
// The substring tests keep case. A string that passes none is refused before
// anything opens.
//
// Transactions: only the outermost level begins, commits and rolls back the
// database's transaction; the levels above run as savepoints "kelmar_<level>" on
// every dialect but Access, which only counts them. A failed step is logged and
// raised; a failed outermost commit or rollback leaves level 0 and no transaction.
//
// Locking: with the lock, opening, closing, each transaction step and each statement
// take a write request of the calling thread (re-entrant for that thread).
#pragma once

#include <atomic>

#include "Tablora_Errors.h"
#include "Tablora_Interfaces.h"
#include "Tablora_TableDefs.h"

#include <Holdwell_ComObj.h>
#include <Lexmoor_ConnectionString.h>

namespace Ledgerly {
struct IEventLogFile;
} // namespace Ledgerly

namespace Tablora {

class DBConnection : public Holdwell::UnknownImplBase,
                     public Askwell::ICommandTextGenerator,
                     public IConnection,
                     public IConnectionProvider,
                     public IEventLog,
                     public IErrorsOwner_
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    static Holdwell::CoPtr<DBConnection> Create(bool withLock);
    // Over a data-access connection made elsewhere, which may already be open; an
    // object without the connection interface is an invalid cast.
    static Holdwell::CoPtr<DBConnection> Create(const Holdwell::CoPtr<IUnknown>& adoConnection,
                                                bool withLock);

    Holdwell::CoPtrC<DBConnection> Self() const { return Holdwell::CoPtrC<DBConnection>(this, true); }
    Holdwell::CoPtr<DBConnection> Self() { return Holdwell::CoPtr<DBConnection>(this, true); }

    // ---- ICommandTextGenerator and IConnection ----

    String GetCommandText(const Holdwell::CoPtrC<Askwell::IQuery>& query) const override;
    bool IsThreadSafe() const override { return true; }

    int BeginTransaction() override;
    void Close() override;
    void CommitTransaction() override;
    Holdwell::CoPtr<ICommand> CreateCommand() const override;
    void ExecuteCommand(const Holdwell::CoPtrC<Askwell::IQuery>& query) const override;
    void ExecuteCommand(const String& text) const override;
    void ExecuteQuerySets(const QuerySets& sets) const override;
    Lexmoor::ConnectionString GetConnectionString() const override { return m_connectionString; }
    String GetDBOwnerName() const override { return m_ownerName; }
    String GetDBSchemaName() const override { return m_schemaName; }
    DriverType GetDriverType() const override { return m_driverType; }
    IErrors* GetErrors_() const override { return m_errors.Get(); }
    Holdwell::CoPtr<IErrors> GetErrors() override { return Holdwell::CoPtr<IErrors>(m_errors.Get(), true); }
    Holdwell::CoPtrC<IErrors> GetErrors() const override
    {
        return Holdwell::CoPtrC<IErrors>(m_errors.Get(), true);
    }
    String GetLoginName() const override;
    OnExecuteSQLHandler GetOnExecuteSQL() const override { return m_onExecuteSQL; }
    OnErrorHandler GetOnError() const override { return m_onError; }
    String GetPassword() const override;
    Holdwell::CoPtr<IRecordset> GetSchema(SchemaEnum schema) const override;
    Holdwell::RefPtr<Loomer::ReadWriteSync> GetSync() override;
    Holdwell::CoPtr<ITableDefs> GetTableDefs() const override;
    bool InTransaction() const override { return m_transactionLevel > 0; }
    void SetLockWaitsCancelled(bool cancelled) override { m_lockWaitsCancelled.store(cancelled); }
    bool LockWaitsCancelled_() const { return m_lockWaitsCancelled.load(); }
    // The nesting depth of the open transactions; 0 outside any.
    int GetTransactionLevel() const { return m_transactionLevel; }
    bool IsOpen() const override;
    bool IsValid() const override;
    Chronel::TimeSpan LastExecutionTime() const override { return m_lastExecutionTime; }
    void Open(const String& connectionString) override;
    void Open(const String& connectionString, const String& user, const String& password) override;
    void Open(const Lexmoor::ConnectionString& connectionString) override;
    void Open(Lexmoor::ConnectionString connectionString, const String& user,
              const String& password) override;
    Holdwell::CoPtr<IRecordset> OpenRecordset(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                              CursorTypeEnum cursorType, LockTypeEnum lockType,
                                              CursorLocationEnum cursorLocation) const override;
    Holdwell::CoPtr<IRecordset> OpenRecordset(const String& text, CursorTypeEnum cursorType,
                                              LockTypeEnum lockType,
                                              CursorLocationEnum cursorLocation) const override;
    String PrepareCommandText(const LightString& text) const override;
    void QueryDBSchema() const override;
    void RollbackTransaction() override;
    String SelectCurrentUserName() const override;
    void SetDBOwnerName(const String& name) override;
    void SetDBSchemaName(const String& name) override;
    void SetOnExecuteSQL(const OnExecuteSQLHandler& handler) override { m_onExecuteSQL = handler; }
    void SetOnError(const OnErrorHandler& handler) override { m_onError = handler; }

    // ---- IConnectionProvider: this one connection serves every thread ----

    Holdwell::CoPtr<IConnection> GetConnection() const override;
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

    // ---- IEventLog ----

    String GetEffectiveLogFileName() const override { return m_effectiveLogFileName; }
    String GetLogFileName() const override { return m_logFileName; }
    bool GetLogFileTimeStampEnabled() const override { return m_logFileTimeStampEnabled; }
    bool GetLoggingEnabled() const override { return m_loggingEnabled; }
    bool GetLogParamValues() const override { return m_logParamValues; }
    OnLogHandler GetOnLog() const override { return m_onLog; }
    void SetLogFileName(const String& name) override;
    void SetLogFileTimeStampEnabled(bool enabled) override;
    void SetLoggingEnabled(bool enabled) override;
    void SetLogParamValues(bool enabled) override { m_logParamValues = enabled; }
    void SetOnLog(const OnLogHandler& handler) override { m_onLog = handler; }

    // ---- the SQL log's writers ----

    // One entry, to the own log file and the OnLog handler; nothing while logging is off.
    void WriteToLogFile(const StringA& entry) const;
    // "[FEHLER] <message>" CR LF.
    void WriteErrorLogFile(const String& message) const;
    // "[start=<start>, spent=<duration>] <statement on one line>" CR LF, then
    // "<n> - '<value>'" CR LF for each value.
    void DoLogStatement(const String& statement, const vosk::ArrayT<String>& values,
                        const Chronel::DateTime& start, const Chronel::TimeSpan& duration) const;
    // Stores the duration of a statement run while logging was on.
    void SetLastExecutionTime_(const Chronel::TimeSpan& duration) const { m_lastExecutionTime = duration; }

    // ---- transaction steps that raise ----

    void BeginTransaction_(int& level);
    void CommitTransaction_();
    void RollbackTransaction_();

    // Sets the driver type from the connection string's text.
    void GetDriverTypeFromConnString(const LightString& text);

    // The data-link dialog on the string; false, the string unchanged, when it gives
    // no string. A Jet provider without a user gets the user "Admin".
    static bool EditConnString(void* parentWindow, Lexmoor::ConnectionString& connectionString);

    // ---- for the commands ----

    Holdwell::CoPtr<ADOConnection> GetADOConnection_() override { return m_ado; }
    const Holdwell::CoPtr<ADOConnection>& ADOConnection_() const { return m_ado; }
    Loomer::ReadWriteSync* Sync_() const { return m_sync.Get(); }
    // Where the connection holds its dialect, which Open and Close change: a command
    // reads it there for every value it binds, without a call.
    const DriverType* DriverTypeAt_() const { return &m_driverType; }
    // Raises the failure `hr` of a data-access call with the provider's description
    // (the first entry of the error list) as its message, or the code's text.
    void CheckResult_(HRESULT hr) const;
    [[noreturn]] void RaiseResult_(HRESULT hr, const String& message) const;
    // The provider's description of the last failure; empty when it gave none.
    String ProviderMessage_() const;
    // The same, only when that failure is `hr` (a result that recorded nothing
    // must not borrow an earlier failure's text).
    String ProviderMessage_(HRESULT hr) const;

protected:
    explicit DBConnection(bool withLock);
    DBConnection(const Holdwell::CoPtr<IUnknown>& adoConnection, bool withLock);
    ~DBConnection() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;
    IUnknown* GetControllingUnknown_() override { return GetUnknown_(); }

private:
    void Init_(bool withLock);
    // The step's levels beyond the outermost run as savepoints.
    bool UsesSavepoints_() const { return m_driverType != dtMSACCESS; }
    void LogTransactionStep_(const char* step, int level) const;
    // Runs a step that raises; a failure is logged after "<step> error: " and raised
    // as a DBExceptionInfo.
    template <class F>
    void RunTransactionStep_(const char* step, const F& run);
    const Holdwell::CoPtr<ITableDefs>& Catalogue_() const;

    Holdwell::CoPtr<ADOConnection> m_ado;
    Lexmoor::ConnectionString m_connectionString;
    String m_schemaName;
    String m_ownerName;
    int m_transactionLevel = 0;
    std::atomic<bool> m_lockWaitsCancelled{false};
    DriverType m_driverType = dtUNKNOWN;
    DBErrorsPtr m_errors;
    Holdwell::CoPtr<ITableDefs> m_tableDefs;
    String m_logFileName;
    Holdwell::CoPtr<Ledgerly::IEventLogFile> m_logFile;
    String m_effectiveLogFileName;
    bool m_loggingEnabled = false;
    bool m_logFileTimeStampEnabled = false;
    bool m_logParamValues = true;
    OnExecuteSQLHandler m_onExecuteSQL;
    OnErrorHandler m_onError;
    OnLogHandler m_onLog;
    mutable Chronel::TimeSpan m_lastExecutionTime;
    Holdwell::RefPtr<Loomer::ReadWriteSync> m_sync;
};

// A new connection with the lock.
Holdwell::CoPtr<IConnection> CreateConnection();

// Creates a new database (an SQLite file through the catalogue's Create) and returns
// the open connection to it, with the lock. It has no dialect, no catalogue and an
// empty connection string until Open is called.
Holdwell::CoPtr<IConnection> CreateDatabase(const String& connectionString);

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::DBConnection, 0xFB2961AC, 0x37EE, 0x4BCF, 0xA5, 0x64, 0x44, 0xA6, 0x85, 0xF6,
                     0x6A, 0xB6);
