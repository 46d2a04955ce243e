// The ODBC provider, through the driver manager's wide calls (SQLWCHAR is UTF-16
// here). Statements are prepared and their "?" markers bound; the command time-out is
// the statement's query time-out. Diagnostics become error records with their SQL
// state: a lock or serialisation conflict (55P03, 40P01, 40001) gives the "currently
// locked" text, a refused login (28000, 28P01) DB_SEC_E_AUTH_FAILED.
#include "provider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <wchar.h>

// The driver manager's headers declare Windows types of their own (ULONG as 64 bits,
// DWORD ...) that clash with the system's; kept in a namespace, their C functions
// still link by name.
namespace odbc {
#include <sql.h>
#include <sqlext.h>
} // namespace odbc
#undef BOOL

namespace platform::dataaccess {

namespace {

using namespace odbc;

// W and the reinterpret_casts below treat the two character types as one, so a driver manager
// built with 32-bit SQLWCHAR has to stop the build here instead of garbling text at run time.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

// ODBC declares its input strings as non-const although it only reads them, hence the const_cast.
// The pointer is into `text` itself and zero-terminated, so it works with SQL_NTS but must not
// outlive the string or a change to it.
SQLWCHAR* W(const std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str()));
}

// SQL_SUCCESS_WITH_INFO counts as success: it carries a warning, such as truncated data, and the
// call has still done its work. SQL_NO_DATA is not included, so callers that expect it test for it
// first.
bool Ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Maps a five-character SQL state to the number an error record carries. The class is the first
// two characters, tested as a prefix: 23505 gives DB_E_INTEGRITYVIOLATION, and 42601 gives
// DB_E_ERRORSINCOMMAND.
HRESULT NumberFor(const std::u16string& state, bool inStatement)
{
    if (state == u"28000" || state == u"28P01")
        return DB_SEC_E_AUTH_FAILED;
    if (state.rfind(u"23", 0) == 0)
        return DB_E_INTEGRITYVIOLATION;
    // Only preparing, binding, executing or describing a statement passes inStatement. The same
    // 42xxx state met while fetching or on the connection falls through to E_FAIL, since the
    // command text is not what is being judged there.
    if (inStatement && (state.rfind(u"42", 0) == 0 || state == u"07002" || state == u"07009"))
        return DB_E_ERRORSINCOMMAND;
    return E_FAIL;
}

bool IsLockState(const std::u16string& state)
{
    return state == u"55P03" || state == u"40P01" || state == u"40001";
}

// Records the diagnostics of `handle`; the first record's number is returned. At the
// login a refusal counts as one also when the driver reports it as a failed connection
// (PostgreSQL's driver gives 08001 with the server's "authentication failed").
HRESULT RecordDiagnostics(const ErrorListPtr& errors, SQLSMALLINT type, SQLHANDLE handle, bool inStatement,
                          bool atLogin = false)
{
    // S_OK doubles as "nothing recorded yet", which is how the end of the function knows that the
    // driver offered no record at all.
    HRESULT first = S_OK;
    // Diagnostic records are numbered from 1, and the loop ends at the first number the driver has
    // no record for. It must run before another call on the same handle, because that call
    // discards the pending records.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, message, 1024, &length);
        if (!Ok(rc))
            break;
        ErrorRecord record;
        record.sqlState.assign(reinterpret_cast<const char16_t*>(state), 5);
        record.native = native;
        record.source = u"ODBC";
        // `length` is the full length of the message even when it was cut to fit. A 1500-character
        // message leaves 1023 characters and a terminator in the buffer, so the length is capped
        // before it is used.
        const std::u16string text(reinterpret_cast<const char16_t*>(message),
                                  static_cast<std::size_t>(std::min<SQLSMALLINT>(length, 1023)));
        record.number = NumberFor(record.sqlState, inStatement);
        if (atLogin && (text.find(u"authentication failed") != std::u16string::npos ||
                        text.find(u"Login failed") != std::u16string::npos))
            record.number = DB_SEC_E_AUTH_FAILED;
        record.description = IsLockState(record.sqlState) ? kLockedText + text : text;
        const HRESULT number = errors->Add(std::move(record));
        if (first == S_OK)
            first = number;
    }
    // A failed call must never come back as S_OK, so a silent driver still yields one record and a
    // failure code.
    if (first == S_OK)
        first = errors->Add(E_FAIL, u"The ODBC driver failed without a diagnostic");
    return first;
}

// Owns the environment and the connection. The session and each of its cursors share it, so the
// connection stays open until the last of them is gone, even when a cursor outlives its session.
class Handles
{
public:
    ~Handles()
    {
        // ODBC demands this order: disconnect, free the connection, then free the environment.
        // Each step is guarded, so a half-finished OpenOdbcSession cleans up just what it had
        // obtained.
        if (dbc) {
            if (connected)
                SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Set only after a successful connect; SQLDisconnect is an error on a connection that was
    // never opened.
    bool connected = false;
};

using HandlesPtr = std::shared_ptr<Handles>;

// The type chosen here also picks the branch of OdbcCursor::Read that fetches the column, so the
// two must change together. A type without a case of its own, such as a time or a GUID, is fetched
// as text.
DataTypeEnum TypeOfSql(SQLSMALLINT type)
{
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return adInteger;
    case SQL_BIGINT:
        return adBigInt;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return adNumeric;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return adDouble;
    case SQL_BIT:
        return adBoolean;
    // Dates have different codes in ODBC 2 and ODBC 3, and both sets are accepted. A plain date
    // becomes a time stamp at midnight.
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE:
        return adDBTimeStamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return adLongVarBinary;
    default:
        return adVarWChar;
    }
}

bool IsLongSqlType(SQLSMALLINT type)
{
    return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY;
}

// One bound value's storage, alive until the statement has run.
struct Buffer
{
    // The driver is given the addresses of these bytes and of the indicator, and reads them only
    // when the statement executes. Neither may move or be freed between Bind and SQLExecute.
    std::vector<unsigned char> bytes;
    // The length in bytes of the value, or SQL_NULL_DATA for a null.
    SQLLEN indicator = 0;
};

// The SQL type to announce for a parameter. A declared type wins over the value's own, so a null
// given as adInteger is still sent as SQL_INTEGER; only adEmpty and adVariant leave the choice to
// `vt`.
SQLSMALLINT SqlTypeOf(DataTypeEnum type, VARTYPE vt)
{
    switch (type != adEmpty && type != adVariant ? VarTypeOf(type) : vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_INT:
        return SQL_INTEGER;
    // Unsigned 32-bit values go up to 4294967295, beyond a signed SQL_INTEGER, so they are widened
    // to 64 bits.
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
        return SQL_BIGINT;
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
        return SQL_DOUBLE;
    case VT_BOOL:
        return SQL_BIT;
    case VT_DATE:
        return SQL_TYPE_TIMESTAMP;
    case VT_ARRAY | VT_UI1:
        return SQL_VARBINARY;
    default:
        return SQL_WVARCHAR;
    }
}

// Reads the rows of one statement forward, one at a time. It owns the statement handle from
// construction on, so Run and the catalogue methods also use it to free the handle on their early
// returns. Describe must succeed before Fetch, which takes the number and types of the columns
// from it.
class OdbcCursor : public Cursor
{
public:
    OdbcCursor(HandlesPtr handles, SQLHSTMT stmt, ErrorListPtr errors)
        : m_handles(std::move(handles)), m_stmt(stmt), m_errors(std::move(errors))
    {}
    // The statement is freed in the destructor's body, before the members are destroyed. The
    // connection it belongs to is therefore still there, even if m_handles is the last reference.
    ~OdbcCursor() override { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }

    HRESULT Describe()
    {
        SQLSMALLINT count = 0;
        if (!Ok(SQLNumResultCols(m_stmt, &count)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, m_stmt, true);
        // Result columns are numbered from 1 in ODBC and from 0 in m_columns, so column i is
        // stored at i - 1.
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!Ok(SQLDescribeColW(m_stmt, i, name, 256, &nameLength, &type, &size, &digits, &nullable)))
                return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, m_stmt, true);
            ColumnInfo info;
            info.name.assign(reinterpret_cast<const char16_t*>(name),
                             static_cast<std::size_t>(std::min<SQLSMALLINT>(nameLength, 255)));
            info.type = TypeOfSql(type);
            // A size of 0 stands for "no stated limit": long types and sizes that a LONG cannot
            // hold both get it. A varchar(40) column keeps 40.
            info.definedSize = IsLongSqlType(type) || size > 0x7FFFFFFF ? 0 : static_cast<LONG>(size);
            // A driver that does not know whether a column takes nulls is treated as saying that
            // it does.
            info.nullable = nullable != SQL_NO_NULLS;
            m_columns.push_back(std::move(info));
        }
        return S_OK;
    }

    const std::vector<ColumnInfo>& Columns() const override { return m_columns; }

    // Asks the driver by position, so `columns` must be in the order of the result set. The open
    // statement answers, which means this works only while the cursor lives.
    void FillBaseNames(std::vector<ColumnInfo>& columns) const override
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto column = static_cast<SQLSMALLINT>(i + 1);
            columns[i].baseTable = Attribute(column, SQL_DESC_BASE_TABLE_NAME);
            columns[i].baseColumn = Attribute(column, SQL_DESC_BASE_COLUMN_NAME);
        }
    }

    // A text attribute of a result column; empty where the driver gives none.
    std::u16string Attribute(SQLSMALLINT column, SQLUSMALLINT field) const
    {
        SQLWCHAR text[256] = {};
        SQLSMALLINT length = 0;
        if (!Ok(SQLColAttributeW(m_stmt, static_cast<SQLUSMALLINT>(column), field, text, sizeof text, &length,
                                 nullptr)) ||
            length <= 0)
            return {};
        // SQLColAttributeW counts in bytes, unlike SQLDescribeColW, which counts characters. A
        // name "id" comes back as length 4, hence 2 units; the cap covers a name longer than the
        // buffer.
        const auto units = std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255);
        return std::u16string(reinterpret_cast<const char16_t*>(text), units);
    }

    // Gives S_OK with a row, S_FALSE at the end, or a failure. The end is remembered in m_done, so
    // calling again after it is harmless and does not reach the driver.
    HRESULT Fetch(Row& row) override
    {
        if (m_done)
            return S_FALSE;
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA) {
            m_done = true;
            return S_FALSE;
        }
        if (!Ok(rc)) {
            // A failed fetch also ends the cursor: this call reports the error, and later ones
            // give S_FALSE.
            m_done = true;
            return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, m_stmt, false);
        }
        row.clear();
        // Columns are read strictly from left to right and once each, because many drivers allow
        // SQLGetData only in ascending column order.
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            Value value;
            const HRESULT hr = Read(static_cast<SQLUSMALLINT>(i + 1), m_columns[i].type, value);
            if (FAILED(hr))
                return hr;
            row.push_back(std::move(value));
        }
        return S_OK;
    }

private:
    // A variable-length value in pieces: text (SQL_C_WCHAR) or bytes (SQL_C_BINARY).
    HRESULT ReadLong(SQLUSMALLINT column, SQLSMALLINT cType, std::vector<unsigned char>& bytes, bool& null)
    {
        bytes.clear();
        null = false;
        unsigned char chunk[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, cType, chunk, sizeof chunk, &indicator);
            if (rc == SQL_NO_DATA)
                return S_OK;
            if (!Ok(rc))
                return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, m_stmt, false);
            if (indicator == SQL_NULL_DATA) {
                null = true;
                return S_OK;
            }
            // A full chunk less the terminator, or the rest.
            const std::size_t room = cType == SQL_C_WCHAR ? sizeof chunk - 2 : sizeof chunk;
            // The indicator tells what was left before this call, not what this call delivered, or
            // SQL_NO_TOTAL when the driver cannot say. In both cases a value larger than the room
            // means the chunk is full.
            const std::size_t got = indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room
                                        ? room
                                        : static_cast<std::size_t>(indicator);
            bytes.insert(bytes.end(), chunk, chunk + got);
            // SQL_SUCCESS marks the last piece; a truncated one comes with SQL_SUCCESS_WITH_INFO
            // and the loop goes on.
            if (rc == SQL_SUCCESS)
                return S_OK;
        }
    }

    // Reads one column of the current row as the type that TypeOfSql gave it. Each branch leaves
    // `indicator` at SQL_NULL_DATA for a null, and the test at the end turns that into a null
    // Value for all of them.
    HRESULT Read(SQLUSMALLINT column, DataTypeEnum type, Value& value)
    {
        SQLLEN indicator = 0;
        auto fixed = [&](SQLSMALLINT cType, void* target, SQLLEN size) {
            const SQLRETURN rc = SQLGetData(m_stmt, column, cType, target, size, &indicator);
            return Ok(rc) ? S_OK : RecordDiagnostics(m_errors, SQL_HANDLE_STMT, m_stmt, false);
        };
        HRESULT hr = S_OK;
        switch (type) {
        case adInteger:
        case adBigInt: {
            // Both integer types are fetched as 64 bits and narrowed afterwards. An adInteger
            // column holding 3000000000, possible with an unsigned type, becomes an I8 instead of
            // being cut.
            SQLBIGINT n = 0;
            hr = fixed(SQL_C_SBIGINT, &n, sizeof n);
            if (SUCCEEDED(hr) && indicator != SQL_NULL_DATA)
                value = type == adInteger && n >= INT_MIN && n <= INT_MAX
                            ? Value::I4(static_cast<std::int32_t>(n))
                            : Value::I8(n);
            break;
        }
        case adDouble: {
            double d = 0;
            hr = fixed(SQL_C_DOUBLE, &d, sizeof d);
            if (SUCCEEDED(hr) && indicator != SQL_NULL_DATA)
                value = Value::R8(d);
            break;
        }
        case adBoolean: {
            unsigned char bit = 0;
            hr = fixed(SQL_C_BIT, &bit, sizeof bit);
            if (SUCCEEDED(hr) && indicator != SQL_NULL_DATA)
                value = Value::Bool(bit != 0);
            break;
        }
        case adDBTimeStamp: {
            SQL_TIMESTAMP_STRUCT stamp = {};
            hr = fixed(SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp);
            if (SUCCEEDED(hr) && indicator != SQL_NULL_DATA) {
                DateParts parts{stamp.year,
                                stamp.month,
                                stamp.day,
                                stamp.hour,
                                stamp.minute,
                                stamp.second,
                                static_cast<int>(std::lround(stamp.fraction / 1e6))};
                // The fraction is in nanoseconds and is rounded: 999999999 gives 1000
                // milliseconds, which is no valid part of a second and is held at 999 rather than
                // carried over.
                if (parts.millisecond > 999)
                    parts.millisecond = 999;
                const auto date = DateFromParts(parts);
                // A stamp that DateFromParts cannot express reads as null and does not fail the
                // row.
                value = date ? Value::Date(*date) : Value::Null();
            }
            break;
        }
        case adLongVarBinary: {
            std::vector<unsigned char> bytes;
            bool null = false;
            hr = ReadLong(column, SQL_C_BINARY, bytes, null);
            if (SUCCEEDED(hr) && !null)
                value = Value::Bytes(bytes.data(), bytes.size());
            // ReadLong keeps its own indicator, so its finding is copied into the one that the
            // shared null test looks at.
            indicator = null ? SQL_NULL_DATA : 0;
            break;
        }
        default: {
            std::vector<unsigned char> bytes;
            bool null = false;
            hr = ReadLong(column, SQL_C_WCHAR, bytes, null);
            if (SUCCEEDED(hr) && !null) {
                // The bytes are UTF-16 code units, two to each character position. They are
                // copied, not cast, as a byte vector promises no alignment for char16_t.
                std::u16string text(bytes.size() / 2, u'\0');
                if (!text.empty())
                    std::memcpy(text.data(), bytes.data(), text.size() * 2);
                value = Value::Text(text);
                // Numerics travel as text so that no digit is lost in a double. Locale 1033 fixes
                // the decimal point as ".", whatever the user's settings are. Text that does not
                // parse, such as "NaN", stays in `value` as text.
                if (type == adNumeric) {
                    Value number;
                    if (SUCCEEDED(VarDecFromStr(text.c_str(), 1033, 0, &number.Put()->decVal))) {
                        // In a VARIANT the DECIMAL lies over the type tag, so writing decVal
                        // overwrites vt. The tag has to be set after the conversion, not before.
                        const_cast<VARIANT&>(number.Get()).vt = VT_DECIMAL;
                        value = number;
                    }
                }
            }
            indicator = null ? SQL_NULL_DATA : 0;
            break;
        }
        }
        if (SUCCEEDED(hr) && indicator == SQL_NULL_DATA)
            value = Value::Null();
        return hr;
    }

    HandlesPtr m_handles;
    SQLHSTMT m_stmt;
    ErrorListPtr m_errors;
    std::vector<ColumnInfo> m_columns;
    bool m_done = false;
};

// Runs statements and catalogue queries on one connection. Execute, the savepoint steps and
// Execute's own savepoints all go through Run, while m_inTransaction, kept by Transaction, decides
// whether Execute adds savepoints.
class OdbcSession : public Session
{
public:
    OdbcSession(HandlesPtr handles, ErrorListPtr errors, bool statementSavepoints)
        : m_handles(std::move(handles)), m_errors(std::move(errors)),
          m_statementSavepoints(statementSavepoints)
    {}

    // Inside a transaction on a database where a failed statement dooms the whole
    // transaction (PostgreSQL), each statement runs under a savepoint of its own, so
    // that a failure undoes that statement only, as the other databases do, and the
    // caller may try it again.
    HRESULT Execute(const std::u16string& sql, TextStamp, const std::vector<BoundValue>& values, LONG timeout,
                    std::unique_ptr<Cursor>* cursor, LONG* affected) override
    {
        if (!m_statementSavepoints || !m_inTransaction)
            return Run(sql, values, timeout, cursor, affected, m_errors);
        // If the savepoint cannot be set, the statement is not run at all, since a failure of it
        // could then no longer be undone alone.
        HRESULT hr = Run(u"SAVEPOINT kelmar_statement", {}, 0, nullptr, nullptr, m_errors);
        if (FAILED(hr))
            return hr;
        hr = Run(sql, values, timeout, cursor, affected, m_errors);
        // Errors of the clean-up go to a list nobody reads, so the caller sees just the
        // statement's own error and `hr` is not replaced.
        const auto scratch = std::make_shared<ErrorList>();
        if (FAILED(hr))
            Run(u"ROLLBACK TO SAVEPOINT kelmar_statement", {}, 0, nullptr, nullptr, scratch);
        // Rolling back to a savepoint leaves it in place, so the release is needed after a failure
        // as well as after success. A good statement costs three round trips in all, a failed one
        // four.
        Run(u"RELEASE SAVEPOINT kelmar_statement", {}, 0, nullptr, nullptr, scratch);
        return hr;
    }

    // Prepares, binds and executes one statement on a handle of its own. With `cursor` given and a
    // result set present, the rows are handed over and `affected` is -1; otherwise a result set is
    // dropped and `affected` gets the driver's row count.
    HRESULT Run(const std::u16string& sql, const std::vector<BoundValue>& values, LONG timeout,
                std::unique_ptr<Cursor>* cursor, LONG* affected, const ErrorListPtr& errors)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
            return RecordDiagnostics(errors, SQL_HANDLE_DBC, m_handles->dbc, false);
        // Takes charge of the handle at once, so each return below frees it, after the diagnostics
        // have been read from it.
        auto rows = std::make_unique<OdbcCursor>(m_handles, stmt, errors);
        // The time-out is in seconds, and 0 means no limit. The result is ignored: a driver
        // without this attribute still runs the statement.
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
        if (!Ok(SQLPrepareW(stmt, W(sql), static_cast<SQLINTEGER>(sql.size()))))
            return RecordDiagnostics(errors, SQL_HANDLE_STMT, stmt, true);
        // Sized once before binding, because growing the vector would move the indicators whose
        // addresses the driver already holds.
        std::vector<Buffer> buffers(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const HRESULT hr = Bind(stmt, static_cast<SQLUSMALLINT>(i + 1), values[i], buffers[i], errors);
            if (FAILED(hr))
                return hr;
        }
        const SQLRETURN rc = SQLExecute(stmt);
        // An UPDATE or DELETE that matches no row reports SQL_NO_DATA; this is a success with a
        // count of 0.
        if (!Ok(rc) && rc != SQL_NO_DATA)
            return RecordDiagnostics(errors, SQL_HANDLE_STMT, stmt, true);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        if (cursor && columns > 0) {
            const HRESULT hr = rows->Describe();
            if (FAILED(hr))
                return hr;
            *cursor = std::move(rows);
            if (affected)
                *affected = -1;
            return S_OK;
        }
        if (affected) {
            SQLLEN count = 0;
            SQLRowCount(stmt, &count);
            *affected = static_cast<LONG>(count);
        }
        return S_OK;
    }

    HRESULT Transaction(TransactionStep step, const std::u16string& name) override
    {
        const std::u16string quoted = u"\"" + name + u"\"";
        switch (step) {
        case TransactionStep::Begin: {
            // ODBC has no call to begin a transaction: with autocommit off, the next statement
            // starts one.
            const HRESULT hr = Autocommit(false);
            m_inTransaction = SUCCEEDED(hr);
            return hr;
        }
        case TransactionStep::Commit:
        case TransactionStep::Rollback: {
            const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_handles->dbc,
                                            step == TransactionStep::Commit ? SQL_COMMIT : SQL_ROLLBACK);
            const HRESULT hr =
                Ok(rc) ? S_OK : RecordDiagnostics(m_errors, SQL_HANDLE_DBC, m_handles->dbc, false);
            // Autocommit is switched back on whether or not the end of the transaction succeeded,
            // so later statements stand alone again. If both calls fail, the error of the commit
            // or rollback is the one returned.
            const HRESULT back = Autocommit(true);
            m_inTransaction = false;
            return FAILED(hr) ? hr : back;
        }
        // The caller's savepoints use Run, not Execute. Under Execute they would be nested inside
        // the statement's own savepoint, and releasing that one would remove the caller's too.
        case TransactionStep::Savepoint:
            return Run(u"SAVEPOINT " + quoted, {}, 0, nullptr, nullptr, m_errors);
        case TransactionStep::Release:
            return Run(u"RELEASE SAVEPOINT " + quoted, {}, 0, nullptr, nullptr, m_errors);
        case TransactionStep::RollbackTo:
            return Run(u"ROLLBACK TO SAVEPOINT " + quoted, {}, 0, nullptr, nullptr, m_errors);
        }
        return E_UNEXPECTED;
    }

    // Appends a row for each column of the database to `rows`, without clearing it first.
    HRESULT Columns(std::vector<ColumnSchemaRow>& rows) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_DBC, m_handles->dbc, false);
        // Catalogue calls answer with an ordinary result set, so a cursor on the stack reads it
        // and frees the statement on each way out.
        OdbcCursor owner(m_handles, stmt, m_errors);
        std::u16string all = u"%";
        if (!Ok(SQLColumnsW(stmt, nullptr, 0, nullptr, 0, W(all), SQL_NTS, W(all), SQL_NTS)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, stmt, false);
        HRESULT hr = owner.Describe();
        Row row;
        while (SUCCEEDED(hr) && (hr = owner.Fetch(row)) == S_OK) {
            // TABLE_SCHEM 2, TABLE_NAME 3, COLUMN_NAME 4, DATA_TYPE 5, TYPE_NAME 6, COLUMN_SIZE 7,
            // NULLABLE 11.
            ColumnSchemaRow schema;
            // Fetch's row counts from 0 and the catalogue's columns from 1, so TABLE_SCHEM, number
            // 2, is row[1].
            schema.schema = TextOf(row[1].Get());
            schema.table = TextOf(row[2].Get());
            schema.column = TextOf(row[3].Get());
            const SQLSMALLINT sqlType = static_cast<SQLSMALLINT>(row[4].Get().lVal);
            // The column's type is taken from the type's name; the numeric code serves only to
            // spot long types, whose reported size is not a real limit.
            const DeclaredType declared = MapDeclaredType(TextOf(row[5].Get()));
            schema.type = declared.type;
            const Value& size = row[6];
            schema.maxLength = IsTextType(declared.type) && !IsLongSqlType(sqlType) &&
                                       size.Get().vt == VT_I4 && size.Get().lVal > 0
                                   ? size.Get().lVal
                                   : 0;
            schema.nullable = row[10].Get().vt == VT_I4 && row[10].Get().lVal != SQL_NO_NULLS;
            rows.push_back(std::move(schema));
        }
        // The loop normally ends with Fetch's S_FALSE, which must not reach the caller as the
        // result.
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT KeyColumns(const std::u16string& table, std::vector<std::u16string>& columns) override
    {
        columns.clear();
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_DBC, m_handles->dbc, false);
        OdbcCursor owner(m_handles, stmt, m_errors);
        std::u16string name = table;
        if (!Ok(SQLPrimaryKeysW(stmt, nullptr, 0, nullptr, 0, W(name), SQL_NTS)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, stmt, false);
        HRESULT hr = owner.Describe();
        // COLUMN_NAME 4, KEY_SEQ 5.
        std::vector<std::pair<LONG, std::u16string>> keys;
        Row row;
        while (SUCCEEDED(hr) && (hr = owner.Fetch(row)) == S_OK) {
            Value seq;
            // Drivers differ in the type they use for the sequence, so it is converted to a LONG;
            // one that does not convert counts as 0.
            VariantChangeType(seq.Put(), &row[4].Get(), 0, VT_I4);
            keys.emplace_back(seq.Get().vt == VT_I4 ? seq.Get().lVal : 0, TextOf(row[3].Get()));
        }
        // Puts a composite key in key order, whatever order the driver lists it in: (2, "line"),
        // (1, "order") becomes "order", "line". A table without a primary key gives an empty list
        // and S_OK.
        std::sort(keys.begin(), keys.end());
        for (auto& key : keys)
            columns.push_back(std::move(key.second));
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT Tables(std::vector<std::pair<std::u16string, std::u16string>>& tables) override
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_DBC, m_handles->dbc, false);
        OdbcCursor owner(m_handles, stmt, m_errors);
        // The kinds are one comma-separated list, which keeps system tables out of the answer.
        std::u16string all = u"%", kinds = u"TABLE,VIEW";
        if (!Ok(SQLTablesW(stmt, nullptr, 0, nullptr, 0, W(all), SQL_NTS, W(kinds), SQL_NTS)))
            return RecordDiagnostics(m_errors, SQL_HANDLE_STMT, stmt, false);
        HRESULT hr = owner.Describe();
        Row row;
        // Each pair is the name and the kind, as in "TABLE" or "VIEW".
        while (SUCCEEDED(hr) && (hr = owner.Fetch(row)) == S_OK)
            tables.emplace_back(TextOf(row[2].Get()), TextOf(row[3].Get()));
        return FAILED(hr) ? hr : S_OK;
    }

private:
    HRESULT Autocommit(bool on)
    {
        const SQLRETURN rc = SQLSetConnectAttr(
            m_handles->dbc, SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
            SQL_IS_UINTEGER);
        return Ok(rc) ? S_OK : RecordDiagnostics(m_errors, SQL_HANDLE_DBC, m_handles->dbc, false);
    }

    // Converts one value to its declared type, copies it into `buffer` in the C layout the driver
    // expects, and binds it. The buffer is merely pointed to, so it must last until SQLExecute.
    static HRESULT Bind(SQLHSTMT stmt, SQLUSMALLINT index, const BoundValue& bound, Buffer& buffer,
                        const ErrorListPtr& errors)
    {
        Value value;
        // Follows a by-reference variant to its value, so what is bound is a copy that later
        // changes to the caller's variable do not touch.
        if (FAILED(VariantCopyInd(value.Put(), &bound.value.Get())))
            return errors->Add(DISP_E_TYPEMISMATCH, u"A parameter's value cannot be read");
        const SQLSMALLINT sqlType = SqlTypeOf(bound.type, value.Type());
        // Nulls are not converted: they have no value to convert, and the declared type already
        // reaches the driver through sqlType.
        if (!value.IsNull() && bound.type != adEmpty && bound.type != adVariant &&
            value.Type() != VarTypeOf(bound.type)) {
            Value converted;
            if (FAILED(VariantChangeType(converted.Put(), &value.Get(), 0, VarTypeOf(bound.type))))
                return errors->Add(DISP_E_TYPEMISMATCH, Utf16("Parameter " + std::to_string(index) +
                                                              ": the value does not convert to type " +
                                                              std::to_string(bound.type)));
            value = converted;
        }
        const VARIANT& v = value.Get();
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLULEN columnSize = 0;
        SQLSMALLINT digits = 0;
        auto store = [&](const void* data, std::size_t size) {
            buffer.bytes.assign(static_cast<const unsigned char*>(data),
                                static_cast<const unsigned char*>(data) + size);
            buffer.indicator = static_cast<SQLLEN>(size);
        };
        // The indicator alone makes the parameter null. The two zero bytes and the size of 1 are
        // there because some drivers reject a null buffer or a size of 0.
        if (value.IsNull()) {
            buffer.bytes.assign(2, 0);
            buffer.indicator = SQL_NULL_DATA;
            cType = SQL_C_DEFAULT;
            columnSize = 1;
        } else {
            switch (v.vt) {
            case VT_BSTR: {
                const UINT bytes = SysStringByteLen(v.bstrVal);
                // A null BSTR is an empty string, not a database null: its length is 0 and the
                // indicator stays 0. For "abc" the indicator is 6, the column size 3, and the
                // buffer 8 bytes with the terminator.
                store(v.bstrVal ? static_cast<const void*>(v.bstrVal) : "", bytes);
                buffer.bytes.push_back(0);
                buffer.bytes.push_back(0);
                columnSize = std::max<SQLULEN>(1, bytes / 2);
                break;
            }
            case VT_BOOL: {
                const unsigned char bit = v.boolVal ? 1 : 0;
                store(&bit, 1);
                cType = SQL_C_BIT;
                break;
            }
            case VT_DATE: {
                const auto parts = PartsFromDate(v.date);
                if (!parts)
                    return errors->Add(DISP_E_OVERFLOW,
                                       u"A date parameter lies outside 100-01-01 .. 9999-12-31");
                SQL_TIMESTAMP_STRUCT stamp = {};
                stamp.year = static_cast<SQLSMALLINT>(parts->year);
                stamp.month = static_cast<SQLUSMALLINT>(parts->month);
                stamp.day = static_cast<SQLUSMALLINT>(parts->day);
                stamp.hour = static_cast<SQLUSMALLINT>(parts->hour);
                stamp.minute = static_cast<SQLUSMALLINT>(parts->minute);
                stamp.second = static_cast<SQLUSMALLINT>(parts->second);
                // Milliseconds to nanoseconds, the reverse of Read: 250 becomes 250000000.
                stamp.fraction = static_cast<SQLUINTEGER>(parts->millisecond) * 1000000u;
                store(&stamp, sizeof stamp);
                cType = SQL_C_TYPE_TIMESTAMP;
                // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff", and the 3 digits are those of the
                // fraction; with 0 digits a driver may drop or refuse the milliseconds.
                columnSize = 23;
                digits = 3;
                break;
            }
            case VT_ARRAY | VT_UI1: {
                const std::vector<unsigned char> bytes = BytesOf(v);
                store(bytes.data(), bytes.size());
                // An empty vector may have no storage, so one byte is added to have an address to
                // bind. The indicator was set before and still says 0 bytes.
                if (buffer.bytes.empty())
                    buffer.bytes.push_back(0);
                cType = SQL_C_BINARY;
                columnSize = std::max<SQLULEN>(1, bytes.size());
                break;
            }
            case VT_R4:
            case VT_R8:
            case VT_CY:
            case VT_DECIMAL: {
                Value d;
                if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_R8)))
                    return errors->Add(DISP_E_TYPEMISMATCH, u"A numeric parameter cannot be read");
                store(&d.Get().dblVal, sizeof(double));
                cType = SQL_C_DOUBLE;
                break;
            }
            default: {
                Value n;
                if (FAILED(VariantChangeType(n.Put(), &v, 0, VT_I8)))
                    return errors->Add(DISP_E_TYPEMISMATCH, Utf16("Parameter " + std::to_string(index) +
                                                                  " has a type the database cannot take"));
                const SQLBIGINT number = n.Get().llVal;
                // The C type must match the number of bytes stored, so the 32-bit form is used
                // just when both the SQL type and the value allow it.
                if (sqlType == SQL_INTEGER && number >= INT_MIN && number <= INT_MAX) {
                    const SQLINTEGER small = static_cast<SQLINTEGER>(number);
                    store(&small, sizeof small);
                    cType = SQL_C_SLONG;
                } else {
                    store(&number, sizeof number);
                    cType = SQL_C_SBIGINT;
                }
                break;
            }
            }
        }
        // A null was marked with the default C type, which would leave the driver to derive a
        // layout from the SQL type; it is bound as wide text instead, and its content is not read.
        if (cType == SQL_C_DEFAULT)
            cType = SQL_C_WCHAR;
        const SQLRETURN rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                              digits, buffer.bytes.data(),
                                              static_cast<SQLLEN>(buffer.bytes.size()), &buffer.indicator);
        return Ok(rc) ? S_OK : RecordDiagnostics(errors, SQL_HANDLE_STMT, stmt, true);
    }

    HandlesPtr m_handles;
    ErrorListPtr m_errors;
    bool m_statementSavepoints;
    bool m_inTransaction = false;
};

} // namespace

// Opens the connection and hands back a session that shares its handles. On failure `session` is
// left as it was, the reason is in `errors`, and the handles obtained so far are freed with
// `handles`.
HRESULT OpenOdbcSession(const ConnectionString& text, const ErrorListPtr& errors, SessionPtr& session)
{
    auto handles = std::make_shared<Handles>();
    // Without an environment there is no handle to ask for diagnostics, so the error is written by
    // hand.
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles->env)))
        return errors->Add(E_OUTOFMEMORY, u"The ODBC driver manager cannot be initialised");
    // The version must be set before a connection handle can be allocated from the environment; it
    // also selects the ODBC 3 SQL states and date type codes.
    SQLSetEnvAttr(handles->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, handles->env, &handles->dbc)))
        return RecordDiagnostics(errors, SQL_HANDLE_ENV, handles->env, false);
    std::u16string odbc = OdbcConnectionString(text);
    // PostgreSQL's driver reads booleans as text unless told otherwise, and undoes a
    // failed statement through savepoints of its own that would also release the
    // caller's; the session sets its own statement savepoints instead.
    const auto driver = text.Find(u"Driver");
    // This decides both the settings below and the statement savepoints of the session. A setting
    // already present in the caller's connection string is kept.
    const bool postgres = driver && driver->find(u"PostgreSQL") != std::u16string::npos;
    if (postgres && !text.Find(u"BoolsAsChar"))
        odbc += u"BoolsAsChar=0;";
    if (postgres && !text.Find(u"Protocol"))
        odbc += u"Protocol=7.4-0;";
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQL_ERROR;
    {
        // PostgreSQL's driver sets the process's locale while it connects, which is
        // not safe on two threads at once: connections open one at a time.
        static std::mutex connecting;
        const std::lock_guard<std::mutex> guard(connecting);
        rc = SQLDriverConnectW(handles->dbc, nullptr, W(odbc), SQL_NTS, nullptr, 0, &length,
                               SQL_DRIVER_NOPROMPT);
    }
    if (!Ok(rc))
        return RecordDiagnostics(errors, SQL_HANDLE_DBC, handles->dbc, false, true);
    // From here on the destructor of Handles must disconnect before it frees.
    handles->connected = true;
    session = std::make_shared<OdbcSession>(std::move(handles), errors, postgres);
    return S_OK;
}

} // namespace platform::dataaccess
