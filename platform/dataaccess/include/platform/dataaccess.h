// The data-access layer: an object model shaped like ADO (connection, command,
// parameters, record set, fields, errors), the catalogue's Create and the data-link
// hook, over two providers chosen by the connection string:
//
//   "Provider=SQLite;Data Source=<file>"       SQLite (":memory:" for a private database)
//   "Driver={...};..." / "DSN=...;..." / "Provider=MSDASQL;..."   ODBC
//
// Values are VARIANTs and results HRESULTs. Every value reaches the database as a
// bound parameter ("?" markers in the statement text); the layer never splices a
// value into statement text.
//
// Errors: every operation of a connection, its commands and record sets first empties
// the connection's error list, then fills it when the provider fails (number, native
// number, description, source, SQL state) and returns the record's number. A busy or
// locked database gives a description beginning "Could not update; currently
// locked"; a refused login gives DB_SEC_E_AUTH_FAILED. A connection string quoted in
// an error text shows the values of "Password" and "PWD" as "***".
//
// Record sets: a static cursor on the client side (adOpenStatic with adUseClient, or
// any schema rowset) reads every row when it opens; navigation, RecordCount,
// bookmarks, Find, Sort, Filter and Clone work on those rows, never through SQL. Any
// other cursor streams forward only and reports RecordCount -1. Only a static record
// set of one keyed table can be changed (ADORecordset::AddNew).
#pragma once

#include "platform/bstr.h"
#include "platform/oleerror.h"
#include "platform/variant.h"

#include <functional>
#include <string>
#include <string_view>

// ---- Enumerations, with ADO's numbers ----

enum CursorTypeEnum : int
{
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};

enum LockTypeEnum : int
{
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

enum CursorLocationEnum : int
{
    adUseNone = 1,
    adUseServer = 2,
    adUseClient = 3
};

enum DataTypeEnum : int
{
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205
};

enum ParameterDirectionEnum : int
{
    adParamUnknown = 0,
    adParamInput = 1
};

enum ParameterAttributesEnum : int
{
    adParamSigned = 16,
    adParamNullable = 64,
    adParamLong = 128
};

enum FieldAttributeEnum : int
{
    adFldMayBeNull = 0x40,
    adFldIsNullable = 0x20,
    adFldLong = 0x80
};

enum FieldStatusEnum : int
{
    adFieldOK = 0,
    adFieldIsNull = 3
};

enum CommandTypeEnum : int
{
    adCmdText = 1
};

enum ExecuteOptionEnum : int
{
    adExecuteNoRecords = 0x80
};

enum ObjectStateEnum : int
{
    adStateClosed = 0,
    adStateOpen = 1
};

enum EditModeEnum : int
{
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adEditDelete = 4
};

enum CursorOptionEnum : int
{
    adAddNew = 0x1000400,
    adDelete = 0x1000800,
    adUpdate = 0x1008000,
    adBookmark = 0x2000,
    adFind = 0x80000
};

// The start of ADORecordset::Move, as a VT_I4 VARIANT (a bookmark is VT_R8).
enum BookmarkEnum : int
{
    adBookmarkCurrent = 0,
    adBookmarkFirst = 1,
    adBookmarkLast = 2
};

enum SearchDirectionEnum : int
{
    adSearchBackward = -1,
    adSearchForward = 1
};

enum AffectEnum : int
{
    adAffectCurrent = 1
};

enum SchemaEnum : int
{
    adSchemaColumns = 4,
    adSchemaTables = 20
};

enum PersistFormatEnum : int
{
    adPersistADTG = 0,
    adPersistXML = 1
};

// ---- Result codes ----

inline constexpr HRESULT DB_E_ERRORSINCOMMAND = MakeHResult(0x80040E14);
inline constexpr HRESULT DB_E_CANTFETCHBACKWARDS = MakeHResult(0x80040E24);
inline constexpr HRESULT DB_E_NOTSUPPORTED = MakeHResult(0x80040E53);
inline constexpr HRESULT DB_SEC_E_AUTH_FAILED = MakeHResult(0x80040E4D);
inline constexpr HRESULT DB_E_CANCELED = MakeHResult(0x80040E4E);
inline constexpr HRESULT DB_E_INTEGRITYVIOLATION = MakeHResult(0x80040E2F);
// A change written back met no row (or more than one) by the key it was read with.
inline constexpr HRESULT DB_E_CONCURRENCYVIOLATION = MakeHResult(0x80040E38);
// ADO's own errors (facility 10, 0x800A0000 | number).
inline constexpr HRESULT ADO_E_ITEMNOTFOUND = MakeHResult(0x800A0CC1);        // 3265
inline constexpr HRESULT ADO_E_FEATURENOTAVAILABLE = MakeHResult(0x800A0CB3); // 3251
inline constexpr HRESULT ADO_E_NOCURRENTRECORD = MakeHResult(0x800A0BCD);     // 3021
inline constexpr HRESULT ADO_E_OBJECTCLOSED = MakeHResult(0x800A0E78);        // 3704
inline constexpr HRESULT ADO_E_PROVIDERNOTFOUND = MakeHResult(0x800A0E7A);    // 3706
inline constexpr HRESULT ADO_E_INVALIDARGUMENT = MakeHResult(0x800A0BB9);     // 3001

// ---- Objects ----

struct ADOError : IUnknown
{
    virtual HRESULT get_Number(LONG* number) = 0;
    virtual HRESULT get_NativeError(LONG* native) = 0;
    // Texts are BSTR copies the caller frees; null when the provider gave none.
    virtual HRESULT get_Description(BSTR* text) = 0;
    virtual HRESULT get_Source(BSTR* text) = 0;
    virtual HRESULT get_SQLState(BSTR* text) = 0;

protected:
    ~ADOError() = default;
};

struct ADOErrors : IUnknown
{
    virtual HRESULT get_Count(LONG* count) = 0;
    // By 0-based position (any integer VARIANT); ADO_E_ITEMNOTFOUND outside the list.
    virtual HRESULT get_Item(VARIANT index, ADOError** error) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~ADOErrors() = default;
};

struct ADOField : IUnknown
{
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Value(VARIANT* value) = 0;
    // The value in place, without a copy: valid until the cursor moves or the row
    // changes.
    virtual HRESULT get_ValueRef(const VARIANT** value) = 0;
    virtual HRESULT get_Type(DataTypeEnum* type) = 0;
    virtual HRESULT get_ActualSize(LONG* size) = 0;
    virtual HRESULT get_DefinedSize(LONG* size) = 0;
    virtual HRESULT get_Attributes(LONG* attributes) = 0;
    // adFieldIsNull for a null value.
    virtual HRESULT get_Status(LONG* status) = 0;
    // Changes the current row of a record set that can be changed (see ADORecordset);
    // the first change of a row begins its edit (adEditInProgress).
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~ADOField() = default;
};

struct ADOFields : IUnknown
{
    virtual HRESULT get_Count(LONG* count) = 0;
    // By 0-based position or by name ignoring case; ADO_E_ITEMNOTFOUND when none.
    virtual HRESULT get_Item(VARIANT index, ADOField** field) = 0;
    // The current row's value of the column at 0-based `index` in place, as that
    // column's get_ValueRef gives it, and the column's type: one call where reading a
    // row would otherwise take a column object per value. ADO_E_ITEMNOTFOUND, with
    // nothing recorded, for a position the record set does not have (or when closed).
    virtual HRESULT get_ValueAt(LONG index, const VARIANT** value, DataTypeEnum* type) = 0;

protected:
    ~ADOFields() = default;
};

struct ADOParameter : IUnknown
{
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Type(DataTypeEnum* type) = 0;
    virtual HRESULT put_Type(DataTypeEnum type) = 0;
    virtual HRESULT get_Size(LONG* size) = 0;
    virtual HRESULT put_Size(LONG size) = 0;
    virtual HRESULT get_Attributes(LONG* attributes) = 0;
    virtual HRESULT put_Attributes(LONG attributes) = 0;
    virtual HRESULT get_Direction(ParameterDirectionEnum* direction) = 0;

protected:
    ~ADOParameter() = default;
};

struct ADOParameters : IUnknown
{
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Append(ADOParameter* parameter) = 0;
    // By 0-based position or by name ignoring case; ADO_E_ITEMNOTFOUND when none.
    virtual HRESULT Delete(VARIANT index) = 0;
    virtual HRESULT get_Item(VARIANT index, ADOParameter** parameter) = 0;

protected:
    ~ADOParameters() = default;
};

struct ADORecordset;
struct ADOConnection;

struct ADOCommand : IUnknown
{
    // Seconds; 0 waits without limit. Over ODBC it is the query time-out.
    virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
    virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
    virtual HRESULT get_ActiveConnection(ADOConnection** connection) = 0;
    virtual HRESULT putref_ActiveConnection(ADOConnection* connection) = 0;
    virtual HRESULT get_CommandText(BSTR* text) = 0;
    virtual HRESULT put_CommandText(BSTR text) = 0;
    // The parameters bind to the "?" markers in order. With adExecuteNoRecords in
    // `options` no record set is made (`recordset` may be null); `recordsAffected`
    // (may be null) receives the count of changed rows as VT_I4.
    virtual HRESULT Execute(VARIANT* recordsAffected, LONG options, ADORecordset** recordset) = 0;
    virtual HRESULT CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                                    VARIANT value, ADOParameter** parameter) = 0;
    virtual HRESULT get_Parameters(ADOParameters** parameters) = 0;

protected:
    ~ADOCommand() = default;
};

struct ADORecordset : IUnknown
{
    // `source` is an ADOCommand (VT_UNKNOWN or VT_DISPATCH) or statement text
    // (VT_BSTR, with `activeConnection` an ADOConnection as VT_UNKNOWN). The cursor
    // location is the record set's own (adUseServer unless set).
    virtual HRESULT Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                         LockTypeEnum lockType, LONG options) = 0;
    virtual HRESULT get_State(LONG* state) = 0;
    virtual HRESULT get_EditMode(EditModeEnum* mode) = 0;
    // Drops the edit in progress; after AddNew the row current before it is current
    // again.
    virtual HRESULT CancelUpdate() = 0;
    // Drops an edit in progress.
    virtual HRESULT Close() = 0;
    virtual HRESULT Supports(CursorOptionEnum option, VARIANT_BOOL* answer) = 0;
    // Adding, changing and deleting rows (Supports adAddNew, adUpdate, adDelete): only
    // a static client-side record set opened with a lock type other than read-only
    // whose columns all come from one table with its whole primary key among them;
    // every other record set answers ADO_E_FEATURENOTAVAILABLE. AddNew makes an
    // empty row current (field list and values omitted); the fields' put_Value
    // changes the current row; Update writes the row to the table (INSERT, or UPDATE
    // by the key values as read) and Delete removes the current one (DELETE by the
    // key), each at once; moving to another row updates first. A change that meets
    // no row by its key fails with DB_E_CONCURRENCYVIOLATION and keeps the edit.
    // After Delete the fields of the deleted row cannot be read; MoveNext goes to
    // the row that followed it.
    virtual HRESULT AddNew(VARIANT fieldList, VARIANT values) = 0;
    virtual HRESULT Delete(AffectEnum affect) = 0;
    virtual HRESULT Update(VARIANT fields, VARIANT values) = 0;
    // Criteria: "<field> <op> <value>" with op one of = <> < > <= >= LIKE and the
    // value a number, 'text' ('' inside for '), #date# or NULL; LIKE takes * or %
    // at either end. Text compares ignoring case. Without a match the record set
    // stands at EOF (forward) or BOF (backward).
    virtual HRESULT Find(BSTR criteria, LONG skipRecords, SearchDirectionEnum direction, VARIANT start) = 0;
    virtual HRESULT Move(LONG records, VARIANT start) = 0;
    virtual HRESULT MoveFirst() = 0;
    virtual HRESULT MoveLast() = 0;
    virtual HRESULT MoveNext() = 0;
    virtual HRESULT MovePrevious() = 0;
    virtual HRESULT get_BOF(VARIANT_BOOL* bof) = 0;
    virtual HRESULT get_EOF(VARIANT_BOOL* eof) = 0;
    // 1-based; -1 (unknown), -2 (BOF) or -3 (EOF) where there is no current row.
    virtual HRESULT get_AbsolutePosition(LONG* position) = 0;
    virtual HRESULT put_AbsolutePosition(LONG position) = 0;
    // A bookmark (VT_R8) stays valid across Sort, Filter and Clone.
    virtual HRESULT get_Bookmark(VARIANT* bookmark) = 0;
    virtual HRESULT put_Bookmark(VARIANT bookmark) = 0;
    virtual HRESULT get_RecordCount(LONG* count) = 0;
    virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
    virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
    // 0: all rows. Applies to the next Open.
    virtual HRESULT get_MaxRecords(LONG* records) = 0;
    virtual HRESULT put_MaxRecords(LONG records) = 0;
    // "<field> [ASC|DESC], ..."; the empty text restores the order as read.
    virtual HRESULT get_Sort(BSTR* sort) = 0;
    virtual HRESULT put_Sort(BSTR sort) = 0;
    // A criteria text as Find takes, or VT_I4 0 / the empty text for none.
    virtual HRESULT get_Filter(VARIANT* filter) = 0;
    virtual HRESULT put_Filter(VARIANT filter) = 0;
    // A second record set over the same rows with its own position.
    virtual HRESULT Clone(LockTypeEnum lockType, ADORecordset** clone) = 0;
    virtual HRESULT Save(VARIANT destination, PersistFormatEnum format) = 0;
    virtual HRESULT get_Fields(ADOFields** fields) = 0;

protected:
    ~ADORecordset() = default;
};

struct ADOConnection : IUnknown
{
    virtual HRESULT get_State(LONG* state) = 0;
    virtual HRESULT get_ConnectionString(BSTR* text) = 0;
    // The command time-out the connection's commands start with (seconds).
    virtual HRESULT get_CommandTimeout(LONG* seconds) = 0;
    virtual HRESULT put_CommandTimeout(LONG seconds) = 0;
    virtual HRESULT Open(BSTR connectionString) = 0;
    virtual HRESULT Close() = 0;
    // `level` (may be null) receives the nesting level: 1 for the outermost.
    virtual HRESULT BeginTrans(LONG* level) = 0;
    virtual HRESULT CommitTrans() = 0;
    virtual HRESULT RollbackTrans() = 0;
    // Savepoints inside a transaction, by name (letters, digits and '_', not
    // beginning with a digit, at most 128 characters; E_INVALIDARG otherwise).
    virtual HRESULT Savepoint(BSTR name) = 0;
    virtual HRESULT ReleaseSavepoint(BSTR name) = 0;
    virtual HRESULT RollbackToSavepoint(BSTR name) = 0;
    // adSchemaColumns: TABLE_NAME, COLUMN_NAME (VT_BSTR), DATA_TYPE (the DataTypeEnum,
    // VT_I4), CHARACTER_MAXIMUM_LENGTH (VT_I4, 0 without a limit; VT_NULL for
    // non-text columns), IS_NULLABLE (VT_BOOL), TABLE_SCHEMA (VT_BSTR, empty where the
    // database has no schemas), ordered by table and position.
    // adSchemaTables: TABLE_NAME, TABLE_TYPE ("TABLE" or "VIEW").
    virtual HRESULT OpenSchema(SchemaEnum schema, ADORecordset** recordset) = 0;
    virtual HRESULT get_Errors(ADOErrors** errors) = 0;

protected:
    ~ADOConnection() = default;
};

PLATFORM_DEFINE_UUID(ADOError, 0x00000500, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4);
PLATFORM_DEFINE_UUID(ADOErrors, 0x00000501, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4);
PLATFORM_DEFINE_UUID(ADOField, 0x00000569, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4);
PLATFORM_DEFINE_UUID(ADOFields, 0x00000564, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4);
PLATFORM_DEFINE_UUID(ADOParameter, 0x0000050C, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E,
                     0xA4);
PLATFORM_DEFINE_UUID(ADOParameters, 0x0000050D, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E,
                     0xA4);
PLATFORM_DEFINE_UUID(ADOCommand, 0x00000507, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4);
PLATFORM_DEFINE_UUID(ADORecordset, 0x0000050E, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E,
                     0xA4);
PLATFORM_DEFINE_UUID(ADOConnection, 0x00000550, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E,
                     0xA4);

// ---- Factories (what the original created by class id) ----

HRESULT CreateADOConnection(ADOConnection** connection);
HRESULT CreateADOCommand(ADOCommand** command);
HRESULT CreateADORecordset(ADORecordset** recordset);
HRESULT CreateADOParameter(ADOParameter** parameter);
// The parameter `command`'s CreateParameter makes (`command` may be null), taking
// `value` over instead of copying it: on success the caller's VARIANT is left
// VT_EMPTY (a VT_BYREF value is copied, as CreateParameter copies it); on failure it
// keeps its value.
HRESULT CreateADOParameterFrom(ADOCommand* command, BSTR name, DataTypeEnum type,
                               ParameterDirectionEnum direction, LONG size, VARIANT* value,
                               ADOParameter** parameter);
// Makes `command`'s next parameter (named by `length` characters at `name`) and
// appends it to its collection in one step, taking `value` over as
// CreateADOParameterFrom does; no parameter is handed out. A parameter the
// collection let go and nobody holds is filled in place: a command run row after row
// with fresh parameters allocates none. A foreign command is ADO_E_INVALIDARGUMENT.
HRESULT AppendADOParameterFrom(ADOCommand* command, const char16_t* name, int length, DataTypeEnum type,
                               LONG size, VARIANT* value);
// The same for a text value, held as a BSTR of `textLength` characters at `text`
// (copied); a reused parameter that holds a text of that length is written over.
HRESULT AppendADOParameterText(ADOCommand* command, const char16_t* name, int length, DataTypeEnum type,
                               LONG size, const char16_t* text, int textLength);
// Gives `parameter` `value`, taken over as CreateADOParameterFrom takes it (a
// VT_BYREF value is copied); put_Value's work without a second copy. A parameter of
// another implementation is ADO_E_INVALIDARGUMENT.
HRESULT PutADOParameterValueFrom(ADOParameter* parameter, VARIANT* value);
// Gives `parameter` the text of `length` characters at `text` (copied), written over
// the text it holds when that has the same length.
HRESULT PutADOParameterText(ADOParameter* parameter, const char16_t* text, int length);
// Deletes every parameter of `parameters`, the last first, as Delete by position
// does one by one. A foreign collection is ADO_E_INVALIDARGUMENT.
HRESULT DeleteADOParameters(ADOParameters* parameters);

// Runs `command` as a record set's Open runs it and reads only the first row of what
// it returns, without making a record set: the read of one row by its key. `*found`
// tells whether there was a row. The first `count` columns' values go to `values`,
// each cleared first, and the columns' types to `types` (may be null); a column the
// statement does not have, or all of them without a row, reads VT_EMPTY and adEmpty.
// The values and types are those a static record set of the statement would hold.
// The other rows are never read. Failures as Execute's; a statement that returns no
// rows is ADO_E_OBJECTCLOSED.
HRESULT ExecuteADOCommandFirstRow(ADOCommand* command, LONG count, VARIANT* values, DataTypeEnum* types,
                                  VARIANT_BOOL* found);
// The same with the `boundCount` values at `bound`, of the types at `boundTypes`, bound
// to the statement's markers in their order in place of its parameters, as
// ExecuteADOCommandWith binds them.
HRESULT ExecuteADOCommandFirstRowWith(ADOCommand* command, LONG boundCount, const VARIANT* bound,
                                      const DataTypeEnum* boundTypes, LONG count, VARIANT* values,
                                      DataTypeEnum* types, VARIANT_BOOL* found);

// The pause of a caller that tries a write again after `connection`'s database
// refused it as locked: `pause` milliseconds long. Where the lock was a writer's of
// this process (SQLite), there is no pause: the write tried next waits its turn behind
// the writers of the process, up to `turn` milliseconds, and runs as soon as they are
// done. Records no error. A closed connection is ADO_E_OBJECTCLOSED, a foreign one
// ADO_E_INVALIDARGUMENT; neither waits.
HRESULT AwaitADOWriterTurn(ADOConnection* connection, LONG pause, LONG turn);

// Runs `command` as Execute(nullptr, adExecuteNoRecords, nullptr) runs it, with the
// `count` values at `values`, of the types at `types` (adEmpty: the value's own),
// bound to its markers in their order in place of its parameters, which stay as
// they are: a statement run again and again binds its values where the caller keeps
// them. The values are read, not taken over. Failures as Execute's; a foreign
// command is ADO_E_INVALIDARGUMENT.
HRESULT ExecuteADOCommandWith(ADOCommand* command, LONG count, const VARIANT* values,
                              const DataTypeEnum* types);
// The same once for each of `rows` rows of values: `values` and `types` hold the
// rows one after the other, `columns` values each. The rows run in their order until
// one fails; `*done` receives the count of those that ran (all of them on S_OK), and
// the failure is that row's. A command of SQLite prepares its statement once for all
// rows. No rows run nothing; `columns` below 1 is ADO_E_INVALIDARGUMENT.
HRESULT ExecuteADOCommandRowsWith(ADOCommand* command, LONG rows, LONG columns, const VARIANT* values,
                                  const DataTypeEnum* types, LONG* done);

// The catalogue's Create: makes a new SQLite database file (created exclusively with
// mode 0600; an existing file is HRESULT_FROM_WIN32(80)) and hands back the open
// connection to it. Over ODBC it answers DB_E_NOTSUPPORTED.
HRESULT ADOXCatalogCreate(BSTR connectionString, ADOConnection** connection);

// ---- The data-link dialog ----

// Shows the connection dialog, starting from `initial` (may be null), and gives the
// chosen initialisation string, password included, in *result: S_OK, or
// DB_E_CANCELED when the user cancels. The user interface installs it.
using DataLinkPromptDo = std::function<HRESULT(BSTR initial, BSTR* result)>;
// Installs the hook (an empty function removes it) and returns the previous one.
DataLinkPromptDo SetDataLinkPromptDo(DataLinkPromptDo hook);
// The hook's answer; DB_E_CANCELED without a hook.
HRESULT PromptDataSource(BSTR initial, BSTR* result);

// ---- Connection strings ----

// The text with the values of "Password" and "PWD" (any case) replaced by "***";
// the form every error text uses.
std::u16string MaskConnectionString(std::u16string_view text);
