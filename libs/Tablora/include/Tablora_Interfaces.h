// The interfaces of the database layer: a connection (IConnection), the provider
// of the calling thread's connection (IConnectionProvider), the SQL-log settings of
// a connection (IEventLog), a command (ICommand) and its parameters (IParameters),
// with the dialect numbers and the three handlers a connection carries.
//
// Every operation that fails in the database raises; misuse raises Faulter's
// assertion error. Texts are wide unless the name ends in A.
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Chronel_DateTime.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>

#include <platform/com.h>
#include <platform/dataaccess.h>

#include <cstdint>

namespace Loomer {
class ReadWriteSync;
} // namespace Loomer

namespace Lexmoor {
class ConnectionString;
} // namespace Lexmoor

namespace Tablora {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using StringA = Textura::StringT<char>;

// The dialect of an open connection. Callers compare these numbers.
enum DriverType : std::int32_t
{
    dtUNKNOWN = 0, // not recognised, or not open
    dtMSACCESS = 1,
    dtMSSQL = 2,
    dtORACLE = 3,
    dtSQLITE = 4,
    dtPOSTGRESQL = 5,
};

struct IConnection;
struct ICommand;
struct IParameters;
struct IEventLog;
struct IErrors;
struct ITableDefs;

// Called after every statement a command ran, whether it succeeded or failed.
using OnExecuteSQLHandler = vosk::ClosureT<void(const IConnection*, const String&)>;
// Called when a command's statement failed; may replace the error and may set the
// retry flag (after making the connection usable again).
using OnErrorHandler = vosk::ClosureT<void(const IConnection*, Faulter::ExceptionInfoPtr&, bool&)>;
// Receives every SQL-log entry, on the thread that wrote it.
using OnLogHandler = vosk::ClosureT<void(const IEventLog*, const StringA&)>;

// One parameter row per run of a template: the values of its "?" markers in order.
using QueryParamRows = Holdwell::RefDataPtr<vosk::Array2T<Holdwell::CoPtr<Askwell::IQueryParam>>>;
using QuerySets = vosk::HashMapT<String, QueryParamRows>;

struct IConnection : public IUnknown
{
    // The new level. A failed step is logged and raised (DBExceptionInfo).
    virtual int BeginTransaction() = 0;
    virtual void Close() = 0;
    virtual void CommitTransaction() = 0;
    virtual Holdwell::CoPtr<ICommand> CreateCommand() const = 0;
    // The query's text rewritten for the dialect, run without its parameters.
    virtual void ExecuteCommand(const Holdwell::CoPtrC<Askwell::IQuery>& query) const = 0;
    // The text as it is (no rewriting).
    virtual void ExecuteCommand(const String& text) const = 0;
    // Every template once, or once per parameter row; the first failure raises.
    virtual void ExecuteQuerySets(const QuerySets& sets) const = 0;
    virtual String GetCommandText(const Holdwell::CoPtrC<Askwell::IQuery>& query) const = 0;
    virtual Lexmoor::ConnectionString GetConnectionString() const = 0;
    virtual String GetDBOwnerName() const = 0;
    virtual String GetDBSchemaName() const = 0;
    virtual DriverType GetDriverType() const = 0;
    virtual IErrors* GetErrors_() const = 0;
    virtual Holdwell::CoPtr<IErrors> GetErrors() = 0;
    virtual Holdwell::CoPtrC<IErrors> GetErrors() const = 0;
    virtual String GetLoginName() const = 0;
    virtual OnExecuteSQLHandler GetOnExecuteSQL() const = 0;
    virtual OnErrorHandler GetOnError() const = 0;
    virtual String GetPassword() const = 0;
    virtual Holdwell::RefPtr<Loomer::ReadWriteSync> GetSync() = 0;
    virtual Holdwell::CoPtr<ITableDefs> GetTableDefs() const = 0;
    virtual bool IsThreadSafe() const = 0;
    virtual bool InTransaction() const = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsValid() const = 0;
    virtual Chronel::TimeSpan LastExecutionTime() const = 0;
    virtual void Open(const String& connectionString) = 0;
    virtual void Open(const String& connectionString, const String& user, const String& password) = 0;
    virtual void Open(const Lexmoor::ConnectionString& connectionString) = 0;
    virtual void Open(Lexmoor::ConnectionString connectionString, const String& user,
                      const String& password) = 0;
    virtual String PrepareCommandText(const LightString& text) const = 0;
    virtual void QueryDBSchema() const = 0;
    virtual void RollbackTransaction() = 0;
    virtual String SelectCurrentUserName() const = 0;
    virtual void SetDBOwnerName(const String& name) = 0;
    virtual void SetDBSchemaName(const String& name) = 0;
    virtual void SetOnExecuteSQL(const OnExecuteSQLHandler& handler) = 0;
    virtual void SetOnError(const OnErrorHandler& handler) = 0;

protected:
    ~IConnection() = default;
};

// The database connection of the calling thread.
struct IConnectionProvider : public IUnknown
{
    virtual Holdwell::CoPtr<IConnection> GetConnection() const = 0;
    virtual void ReleaseConnectionForThread() = 0;
    virtual void ReserveConnectionForThread() = 0;

protected:
    ~IConnectionProvider() = default;
};

// The SQL-log settings of a connection. Entries go to the connection's own log file
// (while a file name is set) and to the OnLog handler, only while logging is on.
struct IEventLog : public IUnknown
{
    virtual String GetEffectiveLogFileName() const = 0;
    virtual String GetLogFileName() const = 0;
    virtual bool GetLogFileTimeStampEnabled() const = 0;
    virtual bool GetLoggingEnabled() const = 0;
    virtual bool GetLogParamValues() const = 0;
    virtual OnLogHandler GetOnLog() const = 0;
    virtual void SetLogFileName(const String& name) = 0;
    virtual void SetLogFileTimeStampEnabled(bool enabled) = 0;
    virtual void SetLoggingEnabled(bool enabled) = 0;
    virtual void SetLogParamValues(bool enabled) = 0;
    virtual void SetOnLog(const OnLogHandler& handler) = 0;

protected:
    ~IEventLog() = default;
};

// The parameters of a command, for its "?" markers in creation order. Positions are
// 0-based.
struct IParameters : public IUnknown
{
    using Value = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;

    virtual void ClearParam(const LightString& name) = 0;
    virtual void ClearParam(int index) = 0;
    virtual void CreateBlobParam(const LightString& name, const Value& value) = 0;
    virtual void CreateBlobParam(const LightString& name, const void* data, int count) = 0;
    virtual void CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties) = 0;
    virtual void CreateParam_(const LightString& name, const Value& value) = 0;
    virtual bool GetBoolValue(const LightString& name) const = 0;
    virtual bool GetBoolValue(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual void DeleteParam(int index) = 0;
    virtual void DeleteParam(const LightString& name) = 0;
    virtual void Empty() = 0;
    virtual void GetValue_(const LightString& name, Value& value) const = 0;
    virtual void GetValue_(int index, Value& value) const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool ParamIsNull(const LightString& name) const = 0;
    virtual bool ParamIsNull(int index) const = 0;
    virtual void SetBlobValue(const LightString& name, const char* data, int count) = 0;
    virtual void SetBlobValue(int index, const char* data, int count) = 0;
    virtual void SetValue(const LightString& name, bool value) = 0;
    virtual void SetValue(int index, bool value) = 0;
    virtual void SetValue(const LightString& name, const Chronel::DateTime& value) = 0;
    virtual void SetValue(int index, const Chronel::DateTime& value) = 0;
    virtual void SetValue(const LightString& name, double value) = 0;
    virtual void SetValue(int index, double value) = 0;
    virtual void SetValue(const LightString& name, int value) = 0;
    virtual void SetValue(int index, int value) = 0;
    virtual void SetValue(const LightString& name, long value) = 0;
    virtual void SetValue(int index, long value) = 0;
    virtual void SetValue(const LightString& name, const String& value) = 0;
    virtual void SetValue(int index, const String& value) = 0;
    virtual void SetValue(const LightString& name, const LightString& value) = 0;
    virtual void SetValue(int index, const LightString& value) = 0;

protected:
    ~IParameters() = default;
};

// One statement on one connection: the one place where statements run.
struct ICommand : public IUnknown
{
    virtual void CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties) = 0;
    virtual void CreateParams(const Askwell::QueryParamArray& params) = 0;
    virtual void CreateParams(Askwell::QueryParamIterator params) = 0;
    // Raises a DBExceptionInfo after the log and the OnError handler had their turn.
    virtual void Execute() = 0;
    virtual String GetCommandText() const = 0;
    virtual IParameters* GetParams_() const = 0;
    virtual Holdwell::CoPtr<IParameters> GetParams() = 0;
    virtual Holdwell::CoPtrC<IParameters> GetParams() const = 0;
    // The template; while there is none, the command text.
    virtual String GetTemplateCommandText() const = 0;
    // `error` is empty after success.
    virtual void SafeExecute(Faulter::ExceptionInfoPtr& error) = 0;
    // The text as it is; the template is forgotten.
    virtual void SetCommandText(const String& text) = 0;
    // The text rewritten for the connection's dialect; the template is kept.
    virtual void SetTemplateCommandText(const String& text) = 0;

protected:
    ~ICommand() = default;
};

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::IConnection, 0x1456D4CE, 0xFC5E, 0x446D, 0x88, 0x18, 0x3E, 0x74, 0x3A, 0x05,
                     0x83, 0xFE);
PLATFORM_DEFINE_UUID(Tablora::IConnectionProvider, 0x47AD5CCB, 0x9E92, 0x4DFF, 0x92, 0x89, 0xC5, 0xDF, 0xE6,
                     0x23, 0x3A, 0xF1);
PLATFORM_DEFINE_UUID(Tablora::IEventLog, 0x872581F7, 0x8348, 0x4F19, 0xA9, 0xFB, 0x3D, 0x3A, 0x3A, 0xE9, 0xD9,
                     0xB3);
PLATFORM_DEFINE_UUID(Tablora::ICommand, 0xE70F7538, 0x6D3D, 0x44EC, 0xAA, 0x36, 0xA2, 0x6B, 0x95, 0xA3, 0x7D,
                     0x65);
PLATFORM_DEFINE_UUID(Tablora::IParameters, 0x6855F737, 0x317A, 0x4318, 0xA5, 0x4F, 0x84, 0x6F, 0x63, 0x39,
                     0x2D, 0xD3);
