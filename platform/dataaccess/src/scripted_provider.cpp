// The scripted provider: every request goes to the installed hook.
#include "platform/dataaccess_script.h"

#include "provider.h"

#include <mutex>

// Serves data access requests from a hook installed for the whole process instead of a database.
// OpenScriptedSession takes a copy of the hook under g_lock, sends it an Open request and, unless
// that fails, gives the session its own copy. The session then turns each call into a
// ScriptedRequest and passes it through Ask, which runs the hook and records the errors of its
// answer. Result rows travel as a ScriptedAnswer, whose VARIANT cells are owned by hand, into a
// ScriptedCursor that reads them one by one.
ScriptedAnswer::~ScriptedAnswer()
{
    Clear();
}

// The rows go through AddRow because a VARIANT copies as plain bits: copied like the other
// members, both answers would clear the same strings and arrays.
ScriptedAnswer::ScriptedAnswer(const ScriptedAnswer& other)
    : m_columns(other.m_columns), m_affected(other.m_affected), m_schemaColumns(other.m_schemaColumns),
      m_schemaTables(other.m_schemaTables), m_errors(other.m_errors)
{
    for (const auto& row : other.m_rows)
        AddRow(row);
}

ScriptedAnswer& ScriptedAnswer::operator=(const ScriptedAnswer& other)
{
    if (this != &other) {
        // The copy is complete before anything is cleared, so a throw while copying leaves this
        // answer as it was.
        ScriptedAnswer copy(other);
        Clear();
        std::swap(m_columns, copy.m_columns);
        std::swap(m_rows, copy.m_rows);
        m_affected = copy.m_affected;
        std::swap(m_schemaColumns, copy.m_schemaColumns);
        std::swap(m_schemaTables, copy.m_schemaTables);
        std::swap(m_errors, copy.m_errors);
    }
    return *this;
}

// Releases what the cells own and drops the rows; columns, schema entries, errors and the affected
// count stay.
void ScriptedAnswer::Clear()
{
    for (auto& row : m_rows)
        for (auto& cell : row)
            VariantClear(&cell);
    m_rows.clear();
}

void ScriptedAnswer::AddColumn(std::u16string name, DataTypeEnum type, LONG definedSize, bool nullable)
{
    m_columns.push_back({std::move(name), type, definedSize, nullable});
}

void ScriptedAnswer::AddRow(const std::vector<VARIANT>& cells)
{
    std::vector<VARIANT> row(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // VariantCopy first clears its destination, which must therefore be a valid VARIANT. The
        // caller's cells stay its own.
        VariantInit(&row[i]);
        VariantCopy(&row[i], &cells[i]);
    }
    m_rows.push_back(std::move(row));
}

void ScriptedAnswer::AddSchemaColumn(std::u16string table, std::u16string column, DataTypeEnum type,
                                     LONG maxLength, bool nullable)
{
    m_schemaColumns.push_back({std::move(table), std::move(column), type, maxLength, nullable});
}

void ScriptedAnswer::AddSchemaTable(std::u16string table, std::u16string type)
{
    m_schemaTables.emplace_back(std::move(table), std::move(type));
}

void ScriptedAnswer::AddError(HRESULT number, std::u16string description, std::u16string sqlState,
                              LONG native, std::u16string source)
{
    m_errors.push_back({number, native, std::move(description), std::move(source), std::move(sqlState)});
}

namespace platform::dataaccess {

namespace {

// Guards g_hook, and is held just while the hook is copied or swapped, not while it runs, so a
// hook may itself install another.
std::mutex g_lock;
ScriptedProviderDo g_hook;

ScriptedProviderDo Hook()
{
    std::lock_guard guard(g_lock);
    return g_hook;
}

// Asks the hook; its error records go to the connection's list.
HRESULT Ask(const ScriptedProviderDo& hook, const ScriptedRequest& request, ScriptedAnswer& answer,
            const ErrorListPtr& errors)
{
    hook(request, answer);
    HRESULT first = S_OK;
    for (const auto& error : answer.Errors()) {
        const HRESULT number =
            errors->Add({error.number, error.native, error.description, error.source, error.sqlState});
        // The first failure decides the result and later ones are only recorded: codes A then B
        // put both in the list and return A. An answer without errors gives S_OK.
        if (first == S_OK)
            first = number;
    }
    return first;
}

// Keeps its own copy of the answer, since the one Execute fills ends with that call.
class ScriptedCursor : public Cursor
{
public:
    explicit ScriptedCursor(const ScriptedAnswer& answer) : m_answer(answer)
    {
        for (const auto& column : m_answer.Columns())
            m_columns.push_back({column.name, column.type, column.definedSize, column.nullable});
    }
    const std::vector<ColumnInfo>& Columns() const override { return m_columns; }
    HRESULT Fetch(Row& row) override
    {
        // Past the last row the caller's row is left as it was, and further calls give S_FALSE
        // again.
        if (m_next >= m_answer.Rows().size())
            return S_FALSE;
        row.clear();
        for (const VARIANT& cell : m_answer.Rows()[m_next])
            row.emplace_back(cell);
        // Fits the row to the columns: with three columns, a row of two cells gains a Null and a
        // row of four loses its last.
        row.resize(m_columns.size(), Value::Null());
        ++m_next;
        return S_OK;
    }

private:
    ScriptedAnswer m_answer;
    std::vector<ColumnInfo> m_columns;
    std::size_t m_next = 0;
};

class ScriptedSession : public Session
{
public:
    ScriptedSession(ScriptedProviderDo hook, ErrorListPtr errors)
        : m_hook(std::move(hook)), m_errors(std::move(errors))
    {}
    // Calls the hook directly rather than through Ask, so errors in this answer reach no list.
    ~ScriptedSession() override
    {
        ScriptedRequest request;
        request.kind = ScriptedRequest::Close;
        ScriptedAnswer ignored;
        m_hook(request, ignored);
    }

    HRESULT Execute(const std::u16string& sql, TextStamp, const std::vector<BoundValue>& values, LONG,
                    std::unique_ptr<Cursor>* cursor, LONG* affected) override
    {
        ScriptedRequest request;
        request.kind = ScriptedRequest::Statement;
        request.text = sql;
        // A value and its type share the same index in the two lists.
        for (const auto& value : values) {
            request.values.push_back(value.value.Get());
            request.types.push_back(value.type);
        }
        ScriptedAnswer answer;
        const HRESULT hr = Ask(m_hook, request, answer, m_errors);
        if (FAILED(hr))
            return hr;
        // Columns, not rows, make a result set: an answer with columns and no rows still gives a
        // cursor, and -1 as its count. Without columns, or when no cursor is asked for, the
        // answer's own count is reported.
        if (cursor && !answer.Columns().empty()) {
            *cursor = std::make_unique<ScriptedCursor>(answer);
            if (affected)
                *affected = -1;
        } else if (affected) {
            *affected = answer.Affected();
        }
        return S_OK;
    }

    HRESULT Transaction(TransactionStep step, const std::u16string& name) override
    {
        // Indexed by the step's numeric value, so the order must follow TransactionStep. The last
        // three end in a blank for the name: savepoint "s1" becomes "SAVEPOINT s1".
        static const char16_t* const kSteps[] = {u"BEGIN",      u"COMMIT",   u"ROLLBACK",
                                                 u"SAVEPOINT ", u"RELEASE ", u"ROLLBACK TO "};
        ScriptedRequest request;
        request.kind = ScriptedRequest::Transaction;
        request.text = kSteps[static_cast<int>(step)];
        if (step >= TransactionStep::Savepoint)
            request.text += name;
        ScriptedAnswer answer;
        return Ask(m_hook, request, answer, m_errors);
    }

    HRESULT Columns(std::vector<ColumnSchemaRow>& rows) override
    {
        ScriptedRequest request;
        request.kind = ScriptedRequest::Columns;
        ScriptedAnswer answer;
        const HRESULT hr = Ask(m_hook, request, answer, m_errors);
        // Appends to what the caller's list holds, even when the answer carries errors; Tables
        // replaces the list instead.
        for (const auto& column : answer.SchemaColumns())
            rows.push_back({column.table, column.column, column.type, column.maxLength, column.nullable});
        return hr;
    }

    HRESULT Tables(std::vector<std::pair<std::u16string, std::u16string>>& tables) override
    {
        ScriptedRequest request;
        request.kind = ScriptedRequest::Tables;
        ScriptedAnswer answer;
        const HRESULT hr = Ask(m_hook, request, answer, m_errors);
        tables = answer.SchemaTables();
        return hr;
    }

private:
    ScriptedProviderDo m_hook;
    ErrorListPtr m_errors;
};

} // namespace

HRESULT OpenScriptedSession(std::u16string_view connectionString, const ErrorListPtr& errors,
                            SessionPtr& session)
{
    // One copy serves both the Open request and the session, so a hook installed meanwhile does
    // not split them.
    ScriptedProviderDo hook = Hook();
    if (!hook)
        return errors->Add(ADO_E_PROVIDERNOTFOUND, u"No scripted provider is installed");
    ScriptedRequest request;
    request.kind = ScriptedRequest::Open;
    request.text = connectionString;
    ScriptedAnswer answer;
    const HRESULT hr = Ask(hook, request, answer, errors);
    // On failure `session` is left untouched and no Close request follows, as that comes from a
    // session's destructor.
    if (FAILED(hr))
        return hr;
    session = std::make_shared<ScriptedSession>(std::move(hook), errors);
    return S_OK;
}

} // namespace platform::dataaccess

ScriptedProviderDo SetScriptedProviderDo(ScriptedProviderDo hook)
{
    std::lock_guard guard(platform::dataaccess::g_lock);
    // The swap hands back the hook installed before, so a caller can restore it later. Open
    // sessions keep the hook they started with; an empty one makes later opens fail with
    // ADO_E_PROVIDERNOTFOUND.
    std::swap(platform::dataaccess::g_hook, hook);
    return hook;
}
