// What a provider does for the object model: run one statement with bound values,
// hand out its rows, steer transactions and describe its columns. Every failure is
// recorded in the connection's error list and its number returned.
#pragma once

#include "connstring.h"
#include "errors.h"
#include "types.h"
#include "value.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::dataaccess {

struct ColumnInfo
{
    std::u16string name;
    DataTypeEnum type = adVarWChar;
    LONG definedSize = 0;
    bool nullable = true;
    // The table and column the value comes from (Cursor::FillBaseNames); empty for
    // an expression or where the provider cannot tell.
    std::u16string baseTable;
    std::u16string baseColumn;
};

// A parameter's value as the provider sees it while the statement runs: a view of
// the parameter's own VARIANT, which outlives the call.
class BoundVariant
{
public:
    explicit BoundVariant(const VARIANT& v) : m_v(&v) {}
    const VARIANT& Get() const { return *m_v; }

private:
    const VARIANT* m_v;
};

struct BoundValue
{
    DataTypeEnum type = adEmpty; // adEmpty: as the value's own type
    BoundVariant value;
};

class RowStore;

// The rows of one executed statement, read forward.
class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // S_OK with the next row, S_FALSE after the last, or a recorded failure.
    virtual HRESULT Fetch(Row& row) = 0;
    // The same, the row appended to `store` (whose columns are this cursor's).
    virtual HRESULT FetchInto(RowStore& store);
    // Sets the base table and column of each of `columns` (the cursor's own, in
    // order), asked only of record sets that may be changed: a driver may need the
    // server's catalogue for them.
    virtual void FillBaseNames(std::vector<ColumnInfo>& columns) const { (void)columns; }
};

struct ColumnSchemaRow
{
    std::u16string table;
    std::u16string column;
    DataTypeEnum type = adVarWChar;
    LONG maxLength = 0;
    bool nullable = true;
    std::u16string schema; // empty where the database has no schemas
};

enum class TransactionStep
{
    Begin,
    Commit,
    Rollback,
    Savepoint,
    Release,
    RollbackTo
};

// A number that names one statement text for good: no two texts are ever given the
// same stamp, so that a provider that keeps prepared statements may know a text again
// by its stamp without reading it. A command takes a new one with every text it is
// given; kNoStamp names nothing.
using TextStamp = std::uint64_t;
inline constexpr TextStamp kNoStamp = 0;
TextStamp NewTextStamp();

class Session
{
public:
    virtual ~Session() = default;
    // Runs `sql` with `values` bound to its "?" markers in order. With `cursor` the
    // statement's rows follow through it; `affected` (may be null) receives the
    // count of changed rows. `stamp` is the text's (see TextStamp) or kNoStamp.
    virtual HRESULT Execute(const std::u16string& sql, TextStamp stamp, const std::vector<BoundValue>& values,
                            LONG timeout, std::unique_ptr<Cursor>* cursor, LONG* affected) = 0;
    // Runs `sql` as Execute with a cursor does and reads its first row into `row`, the
    // types a cursor would give its columns into `types`; `found` tells whether there
    // was a row. S_FALSE when the statement returns no rows at all. A provider may read
    // the row without a cursor (this one runs Execute).
    virtual HRESULT FirstRow(const std::u16string& sql, TextStamp stamp,
                             const std::vector<BoundValue>& values, LONG timeout, Row& row,
                             std::vector<DataTypeEnum>& types, bool& found);
    // Runs `sql` without rows once for each row of `values`, which hold the rows one
    // after the other, `columns` values each, bound to the markers as Execute binds
    // them; `done` receives the count of rows that ran before a failure (all of them
    // when none failed). A provider may prepare the statement once for all rows (this
    // one runs Execute for each).
    virtual HRESULT ExecuteRows(const std::u16string& sql, TextStamp stamp,
                                const std::vector<BoundValue>& values, std::size_t columns, LONG timeout,
                                std::size_t& done);
    // `name` is a checked savepoint name for the savepoint steps.
    virtual HRESULT Transaction(TransactionStep step, const std::u16string& name) = 0;
    virtual HRESULT Columns(std::vector<ColumnSchemaRow>& rows) = 0;
    virtual HRESULT Tables(std::vector<std::pair<std::u16string, std::u16string>>& tables) = 0;
    // The columns of the table's primary key in key order; none where the table has
    // no key or the provider cannot tell, which keeps its record sets read-only.
    virtual HRESULT KeyColumns(const std::u16string& table, std::vector<std::u16string>& columns)
    {
        (void)table;
        columns.clear();
        return S_OK;
    }
    // The pause of a caller that tries a write again after the database refused it as
    // locked (see AwaitADOWriterTurn): a provider that knows the writer may let the next
    // write wait its turn up to `turn` instead; this one pauses.
    virtual void AwaitWriterTurn(std::chrono::milliseconds pause, std::chrono::milliseconds turn)
    {
        (void)turn;
        std::this_thread::sleep_for(pause);
    }
};

using SessionPtr = std::shared_ptr<Session>;

// Open a session; nullptr with the failure recorded in `errors`. `create` asks
// SQLite for a new file (created exclusively, mode 0600).
HRESULT OpenSqliteSession(const ConnectionString& text, bool create, const ErrorListPtr& errors,
                          SessionPtr& session);
// Whether a connection of this process holds the writer gate of the SQLite file at
// `path` (see sqlite_provider.cpp): for the tests of when it is left.
bool SqliteWriterGateTaken(const std::string& path);
HRESULT OpenOdbcSession(const ConnectionString& text, const ErrorListPtr& errors, SessionPtr& session);
HRESULT OpenScriptedSession(std::u16string_view connectionString, const ErrorListPtr& errors,
                            SessionPtr& session);

// A failed open's record quotes the connection string masked.
HRESULT RecordOpenFailure(const ErrorListPtr& errors, HRESULT number, std::u16string_view reason,
                          std::u16string_view connectionString);

} // namespace platform::dataaccess
