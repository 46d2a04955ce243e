// The interfaces of the database layer: a connection (IConnection), the provider
// of the calling thread's connection (IConnectionProvider), the SQL-log settings of
// a connection (IEventLog), a command (ICommand) and its parameters (IParameters), a
// record set (IRecordset) and the fields of its current row (IFields) with their
// column selector (FieldSpec), with the dialect numbers and the three handlers a
// connection carries.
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
#include <Vexbind_ComVariant.h>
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
struct IRecordset;
struct IFields;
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
    // A schema rowset of the database as a static record set; it holds a read
    // request on the connection's lock for its life.
    virtual Holdwell::CoPtr<IRecordset> GetSchema(SchemaEnum schema) const = 0;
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
    // The query's text rewritten for the dialect, with the query's parameters bound.
    virtual Holdwell::CoPtr<IRecordset> OpenRecordset(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                                      CursorTypeEnum cursorType, LockTypeEnum lockType,
                                                      CursorLocationEnum cursorLocation) const = 0;
    // The text as it is (no rewriting).
    virtual Holdwell::CoPtr<IRecordset> OpenRecordset(const String& text, CursorTypeEnum cursorType,
                                                      LockTypeEnum lockType,
                                                      CursorLocationEnum cursorLocation) const = 0;
    virtual String PrepareCommandText(const LightString& text) const = 0;
    virtual void QueryDBSchema() const = 0;
    virtual void RollbackTransaction() = 0;
    virtual String SelectCurrentUserName() const = 0;
    virtual void SetDBOwnerName(const String& name) = 0;
    virtual void SetDBSchemaName(const String& name) = 0;
    virtual void SetOnExecuteSQL(const OnExecuteSQLHandler& handler) = 0;
    virtual void SetOnError(const OnErrorHandler& handler) = 0;
    // While set, a statement that meets another session's lock fails at once with the
    // lock's error instead of waiting for it up to its time-out; any thread may set it.
    virtual void SetLockWaitsCancelled(bool cancelled) = 0;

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
    // Runs as Execute does and returns the number of rows the statement changed, as
    // the database counts them (0 for an UPDATE or DELETE whose condition matched no
    // row): the test of a compare-and-set.
    virtual int ExecuteAffected() = 0;
    virtual String GetCommandText() const = 0;
    virtual IParameters* GetParams_() const = 0;
    virtual Holdwell::CoPtr<IParameters> GetParams() = 0;
    virtual Holdwell::CoPtrC<IParameters> GetParams() const = 0;
    // The template; while there is none, the command text.
    virtual String GetTemplateCommandText() const = 0;
    // The statement's rows; `maxRecords` 0 reads them all, adUseNone keeps the
    // cursor location the record set starts with. The record set holds a read
    // request on the connection's lock for its life. Raises as Execute does.
    virtual Holdwell::CoPtr<IRecordset> OpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                                      LockTypeEnum lockType,
                                                      CursorLocationEnum cursorLocation) = 0;
    // `error` is empty after success.
    virtual void SafeExecute(Faulter::ExceptionInfoPtr& error) = 0;
    // An empty record set and the failure in `error` when the statement failed.
    virtual Holdwell::CoPtr<IRecordset> SafeOpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                                          LockTypeEnum lockType,
                                                          CursorLocationEnum cursorLocation,
                                                          Faulter::ExceptionInfoPtr& error) = 0;
    // The text as it is; the template is forgotten.
    virtual void SetCommandText(const String& text) = 0;
    // The text rewritten for the connection's dialect; the template is kept.
    virtual void SetTemplateCommandText(const String& text) = 0;

protected:
    ~ICommand() = default;
};

// Names one column of a record set's current row: by 0-based position or by name
// (ignoring case).
class FieldSpec
{
public:
    enum Type
    {
        fstIndex = 0,
        fstName = 1
    };

    FieldSpec(int index) : m_Type(fstIndex), m_nIndex(index) {}
    FieldSpec(const String& name) : m_Type(fstName), m_nIndex(-1), m_Name(name) {}
    FieldSpec(const LightString& name) : m_Type(fstName), m_nIndex(-1), m_Name(name) {}
    FieldSpec(const char16_t* name) : m_Type(fstName), m_nIndex(-1), m_Name(name) {}

    Type GetType() const { return m_Type; }
    // The assertion "m_Type == fstIndex" for a name selector.
    int GetIndex() const;
    // The assertion "m_Type == fstName" for a position selector.
    const String& GetName() const;

private:
    Type m_Type;
    int m_nIndex;
    String m_Name;
};

// The columns of a record set's current row. A column the record set does not have
// raises "Could not find field with index %d" or "Could not find field with name
// '%s'"; the other failures of the data-access layer raise with its text.
struct IFields : public IUnknown
{
    using Value = ZEPT::VariantValue;

    // Makes the column NULL.
    virtual void ClearField(const FieldSpec& field) = 0;
    virtual bool FieldIsNull(const FieldSpec& field) const = 0;
    // The position of the column with the name (ignoring case) and true; -1 and
    // false when there is none.
    virtual bool FindField(const LightString& name, int& index) const = 0;
    virtual int GetActualFieldSize(const FieldSpec& field) const = 0;
    // Empty for NULL; raises "The field '%s' does not contain BLOB" for a value that
    // is no byte array.
    virtual void GetBlobValue(const FieldSpec& field, StringA& bytes) const = 0;
    virtual int GetCount() const = 0;
    virtual int GetDefinedFieldSize(const FieldSpec& field) const = 0;
    virtual int GetFieldAttributes(const FieldSpec& field) const = 0;
    // A DataTypeEnum.
    virtual int GetFieldDataType(const FieldSpec& field) const = 0;
    virtual String GetFieldName(const FieldSpec& field) const = 0;
    // The column's value (no value for NULL); `value` must be empty on entry. A
    // NUMERIC column reads as an int, rounded, where it fits one.
    virtual void GetValue(const FieldSpec& field, Value& value) const = 0;
    // A null pointer or no bytes make the column NULL.
    virtual void SetBlobValue(const FieldSpec& field, const char* data, int count) = 0;
    // The empty text writes NULL; a bool on Oracle writes 1 or 0.
    virtual void SetValue(const FieldSpec& field, Value value) = 0;

protected:
    ~IFields() = default;
};

// The cursor over the rows of a result. A closed record set stands at BOF and EOF.
// Find, Sort and Filter take the data-access layer's criteria texts, which never
// become SQL. Misuse raises Faulter's assertion error; failures of the data-access
// layer raise with its text.
struct IRecordset : public IUnknown
{
    // Raise "Cannot add record ..." / "Cannot delete record ..." (DBExceptionInfo)
    // where the cursor does not support them.
    virtual void AddNew() = 0;
    virtual void CancelUpdate() = 0;
    // Nothing when closed; an edit in progress is cancelled first.
    virtual void Close() = 0;
    // A second cursor over the same rows; it shares the connection but holds no read
    // request.
    virtual Holdwell::CoPtr<IRecordset> CreateClone() const = 0;
    virtual void Delete() = 0;
    // From the first row on: true with the cursor on the first row that matches,
    // false at EOF; false without moving on an empty record set.
    virtual bool Find(const LightString& criteria) = 0;
    virtual bool FindField(const LightString& name, int& index) const = 0;
    virtual int GetAbsolutePosition() const = 0;
    virtual bool GetBOF() const = 0;
    virtual Vexbind::ComVariant GetBookmark() const = 0;
    virtual int GetCount() const = 0;
    virtual CursorLocationEnum GetCursorLocation() const = 0;
    virtual bool GetEOF() const = 0;
    virtual IFields* GetFields_() const = 0;
    virtual Holdwell::CoPtr<IFields> GetFields() = 0;
    virtual Holdwell::CoPtrC<IFields> GetFields() const = 0;
    virtual int GetMaxRecords() const = 0;
    virtual String GetSort() const = 0;
    // The ObjectStateEnum bits.
    virtual int GetState() const = 0;
    // A row is being changed (not merely added or deleted).
    virtual bool IsEditing() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsOnValidPosition() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void Move(long count, BookmarkEnum start) = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrevious() = 0;
    // SafeOpen, raising the failure as a DBExceptionInfo.
    virtual void Open(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
                      LockTypeEnum lockType) = 0;
    // Opens from a DBCommand (another class is an invalid cast); a failure is logged,
    // offered to the connection's OnError handler, retried while it asks for it, and
    // the last one comes back in `error`.
    virtual void SafeOpen(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
                          LockTypeEnum lockType, Faulter::ExceptionInfoPtr& error) = 0;
    // Writes the rows to a new file; the XML form only.
    virtual void Save(const LightString& fileName, PersistFormatEnum format) const = 0;
    // 1 to GetCount().
    virtual void SetAbsolutePosition(int position) = 0;
    virtual void SetBookmark(const Vexbind::ComVariant& bookmark) = 0;
    virtual void SetCursorLocation(CursorLocationEnum location) = 0;
    // The empty text shows every row again.
    virtual void SetFilter(const LightString& filter) = 0;
    // 0 or more.
    virtual void SetMaxRecords(int maxRecords) = 0;
    virtual void SetSort(const String& sort) = 0;
    virtual bool Supports(CursorOptionEnum option) const = 0;
    virtual void Update() = 0;

protected:
    ~IRecordset() = default;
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
PLATFORM_DEFINE_UUID(Tablora::IRecordset, 0x6C0B2E51, 0x3D7A, 0x4F0E, 0x9B, 0x26, 0x51, 0xE8, 0x0C, 0x7A,
                     0x3D, 0x94);
PLATFORM_DEFINE_UUID(Tablora::IFields, 0xB43A9D07, 0x82C1, 0x4E55, 0xA6, 0x0F, 0x2D, 0x19, 0x7B, 0xE4, 0x58,
                     0xC3);
