/*
 * Opens a database session for a connection string through the matching provider and keeps
 * transactions, schema queries and the error list around it. OpenWith picks the provider and
 * stores the session only on success; from then on m_session being set is what "open" means.
 * Nested transactions are counted in m_level: the first level is a real transaction, deeper ones
 * are savepoints. Most operations clear the shared error list first and then ask RequireSession,
 * which records an error when the connection is closed.
 */
#include "objects.h"

#include <algorithm>

namespace platform::dataaccess {

namespace {

// Admits 1 to 128 ASCII letters, digits and underscores, not starting with a digit: "step_2"
// passes, "2nd" and "a-b" do not. Step applies it to names from callers before they reach the
// provider.
bool ValidSavepointName(const std::u16string& name)
{
    if (name.empty() || name.size() > 128 || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    for (char16_t c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

// Level 2 gives "kelmar_level_2". Level 1 is the transaction itself and never needs a name.
std::u16string LevelName(LONG level)
{
    return Utf16("kelmar_level_" + std::to_string(level));
}

std::u16string Text(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

} // namespace

ConnectionObject::ConnectionObject() = default;
ConnectionObject::~ConnectionObject() = default;

ConnectionObject* AsOurs(ADOConnection* connection)
{
    return ExactlyOurs<ConnectionObject>(connection);
}

HRESULT ConnectionObject::get_State(LONG* state)
{
    return PutOut(state, m_session ? adStateOpen : adStateClosed);
}

HRESULT ConnectionObject::get_ConnectionString(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = SysAllocStringLen(m_text.data(), static_cast<UINT>(m_text.size()));
    return S_OK;
}

HRESULT ConnectionObject::get_CommandTimeout(LONG* seconds)
{
    return PutOut(seconds, m_timeout);
}

HRESULT ConnectionObject::put_CommandTimeout(LONG seconds)
{
    if (seconds < 0)
        return ADO_E_INVALIDARGUMENT;
    m_timeout = seconds;
    return S_OK;
}

HRESULT ConnectionObject::Open(BSTR connectionString)
{
    return OpenWith(connectionString, false);
}

HRESULT ConnectionObject::OpenCreating(BSTR connectionString)
{
    return OpenWith(connectionString, true);
}

HRESULT ConnectionObject::OpenWith(BSTR connectionString, bool create)
{
    // Clearing comes first so that the list holds only what this attempt reports, including the
    // refusal to open twice.
    m_errors->Clear();
    if (m_session)
        return m_errors->Add(E_FAIL, u"The connection is already open");
    const std::u16string text = Text(connectionString);
    std::u16string problem;
    const auto parsed = ConnectionString::Parse(text, &problem);
    if (!parsed)
        return RecordOpenFailure(m_errors, ADO_E_INVALIDARGUMENT, problem, text);
    SessionPtr session;
    HRESULT hr = S_OK;
    switch (ProviderOf(*parsed)) {
    case ProviderKind::SQLite:
        // The providers get the error list and report their own failures, which is why a failed
        // `hr` is returned below without another entry.
        hr = OpenSqliteSession(*parsed, create, m_errors, session);
        break;
    case ProviderKind::ODBC:
        if (create)
            return RecordOpenFailure(m_errors, DB_E_NOTSUPPORTED,
                                     u"Creating a database over ODBC is not supported", text);
        hr = OpenOdbcSession(*parsed, m_errors, session);
        break;
    case ProviderKind::Scripted:
        if (create)
            return RecordOpenFailure(m_errors, DB_E_NOTSUPPORTED,
                                     u"The scripted provider creates no databases", text);
        // This provider receives the original text, not the parsed form the other two get.
        hr = OpenScriptedSession(text, m_errors, session);
        break;
    default:
        return RecordOpenFailure(m_errors, ADO_E_PROVIDERNOTFOUND, u"No provider for the connection string",
                                 text);
    }
    if (FAILED(hr))
        return hr;
    // Members change only now, so a failed attempt leaves the connection closed with its former
    // text.
    m_session = std::move(session);
    m_text = text;
    m_level = 0;
    return S_OK;
}

HRESULT ConnectionObject::Close()
{
    m_errors->Clear();
    if (!m_session)
        return m_errors->Add(ADO_E_OBJECTCLOSED, u"The connection is closed");
    // Open record sets keep the provider's session alive until they go.
    m_session.reset();
    m_level = 0;
    return S_OK;
}

HRESULT ConnectionObject::AwaitWriterTurn(std::chrono::milliseconds pause, std::chrono::milliseconds turn)
{
    // Answers by HRESULT alone; the error list is neither cleared nor added to.
    if (!m_session)
        return ADO_E_OBJECTCLOSED;
    m_session->AwaitWriterTurn(pause, turn);
    return S_OK;
}

Session* ConnectionObject::RequireSession()
{
    // Adds to the list without clearing it, so callers clear beforehand. The session returned
    // still belongs to the connection.
    if (!m_session)
        m_errors->Add(ADO_E_OBJECTCLOSED, u"The connection is closed");
    return m_session.get();
}

HRESULT ConnectionObject::BeginTrans(LONG* level)
{
    m_errors->Clear();
    Session* session = RequireSession();
    if (!session)
        return ADO_E_OBJECTCLOSED;
    // The first call starts the transaction and makes the level 1; a second sets savepoint
    // "kelmar_level_2" and makes it 2. The level rises only after success, so it matches what the
    // database holds.
    const HRESULT hr = m_level == 0
                           ? session->Transaction(TransactionStep::Begin, {})
                           : session->Transaction(TransactionStep::Savepoint, LevelName(m_level + 1));
    if (FAILED(hr))
        return hr;
    ++m_level;
    if (level)
        *level = m_level;
    return S_OK;
}

HRESULT ConnectionObject::CommitTrans()
{
    Session* session = nullptr;
    if (const HRESULT hr = InTransaction(session); FAILED(hr))
        return hr;
    // At level 2 only the savepoint is released and its changes stay part of the outer
    // transaction; nothing is final until level 1 commits.
    const HRESULT hr = m_level == 1 ? session->Transaction(TransactionStep::Commit, {})
                                    : session->Transaction(TransactionStep::Release, LevelName(m_level));
    // A failed commit keeps the level, so the caller can still call RollbackTrans.
    if (SUCCEEDED(hr))
        --m_level;
    return hr;
}

HRESULT ConnectionObject::RollbackTrans()
{
    Session* session = nullptr;
    if (const HRESULT hr = InTransaction(session); FAILED(hr))
        return hr;
    HRESULT hr = S_OK;
    if (m_level == 1) {
        hr = session->Transaction(TransactionStep::Rollback, {});
    } else {
        // Rolling back to a savepoint undoes the work but leaves the savepoint in place, so it is
        // released as well. Otherwise the next BeginTrans would set a second one of the same name.
        hr = session->Transaction(TransactionStep::RollbackTo, LevelName(m_level));
        if (SUCCEEDED(hr))
            hr = session->Transaction(TransactionStep::Release, LevelName(m_level));
    }
    // A failed rollback still ends the level: the database has given up on it.
    --m_level;
    return hr;
}

// The common entry check of commit, rollback and named savepoints. On success `session` is set and
// m_level is at least 1, so callers may decrement it.
HRESULT ConnectionObject::InTransaction(Session*& session)
{
    m_errors->Clear();
    session = RequireSession();
    if (!session)
        return ADO_E_OBJECTCLOSED;
    if (m_level == 0)
        return m_errors->Add(E_FAIL, u"No transaction is active");
    return S_OK;
}

// Named savepoints need an active transaction but do not change m_level; they live inside the
// current level.
HRESULT ConnectionObject::Step(TransactionStep step, BSTR name)
{
    Session* session = nullptr;
    if (const HRESULT hr = InTransaction(session); FAILED(hr))
        return hr;
    const std::u16string text = Text(name);
    if (!ValidSavepointName(text))
        return m_errors->Add(E_INVALIDARG, u"Invalid savepoint name: " + text);
    return session->Transaction(step, text);
}

HRESULT ConnectionObject::Savepoint(BSTR name)
{
    return Step(TransactionStep::Savepoint, name);
}

HRESULT ConnectionObject::ReleaseSavepoint(BSTR name)
{
    return Step(TransactionStep::Release, name);
}

HRESULT ConnectionObject::RollbackToSavepoint(BSTR name)
{
    return Step(TransactionStep::RollbackTo, name);
}

HRESULT ConnectionObject::OpenSchema(SchemaEnum schema, ADORecordset** recordset)
{
    if (!recordset)
        return E_POINTER;
    *recordset = nullptr;
    m_errors->Clear();
    Session* session = RequireSession();
    if (!session)
        return ADO_E_OBJECTCLOSED;
    auto store = std::make_shared<RowStore>();
    if (schema == adSchemaColumns) {
        std::vector<ColumnSchemaRow> rows;
        const HRESULT hr = session->Columns(rows);
        if (FAILED(hr))
            return hr;
        store->columns = {
            {u"TABLE_NAME", adVarWChar, 128, false}, {u"COLUMN_NAME", adVarWChar, 128, false},
            {u"DATA_TYPE", adInteger, 4, false},     {u"CHARACTER_MAXIMUM_LENGTH", adInteger, 4, true},
            {u"IS_NULLABLE", adBoolean, 2, false},   {u"TABLE_SCHEMA", adVarWChar, 128, false}};
        // The values must follow the order of the columns above. The maximum length is Null for
        // types that are not text, so an integer column has none; that is why only this column is
        // declared nullable.
        for (const auto& row : rows)
            store->Append({Value::Text(row.table), Value::Text(row.column), Value::I4(row.type),
                           IsTextType(row.type) ? Value::I4(row.maxLength) : Value::Null(),
                           Value::Bool(row.nullable), Value::Text(row.schema)});
    } else if (schema == adSchemaTables) {
        std::vector<std::pair<std::u16string, std::u16string>> tables;
        const HRESULT hr = session->Tables(tables);
        if (FAILED(hr))
            return hr;
        store->columns = {{u"TABLE_NAME", adVarWChar, 128, false}, {u"TABLE_TYPE", adVarWChar, 32, false}};
        for (const auto& [name, type] : tables)
            store->Append({Value::Text(name), Value::Text(type)});
    } else {
        return m_errors->Add(ADO_E_FEATURENOTAVAILABLE, u"The schema rowset is not supported");
    }
    *recordset = CreateStaticRecordset(std::move(store), Ref<ADOConnection>(this, true));
    return S_OK;
}

HRESULT ConnectionObject::get_Errors(ADOErrors** errors)
{
    // The list is not cleared here, unlike in most calls, since reading the errors must not erase
    // them.
    if (!errors)
        return E_POINTER;
    *errors = CreateErrorsObject(m_errors);
    return S_OK;
}

HRESULT RecordOpenFailure(const ErrorListPtr& errors, HRESULT number, std::u16string_view reason,
                          std::u16string_view connectionString)
{
    // The string is masked before it enters the message, so callers pass it as they received it.
    return errors->Add(number,
                       std::u16string(reason) + u": '" + MaskConnectionString(connectionString) + u"'");
}

} // namespace platform::dataaccess

using namespace platform::dataaccess;

HRESULT CreateADOConnection(ADOConnection** connection)
{
    if (!connection)
        return E_POINTER;
    *connection = new ConnectionObject;
    return S_OK;
}

HRESULT ADOXCatalogCreate(BSTR connectionString, ADOConnection** connection)
{
    if (!connection)
        return E_POINTER;
    *connection = nullptr;
    // The Ref owns the new object until the end, so a failed creation releases it and
    // `*connection` stays null. On success the caller gets a connection that is already open.
    Ref<ConnectionObject> made(new ConnectionObject);
    const HRESULT hr = made->OpenCreating(connectionString);
    if (FAILED(hr))
        return hr;
    *connection = made.AddRefOut();
    return S_OK;
}

namespace {

// Guards g_prompt, which may be replaced on one thread while another is about to prompt.
std::mutex g_promptLock;
DataLinkPromptDo g_prompt;

} // namespace

DataLinkPromptDo SetDataLinkPromptDo(DataLinkPromptDo hook)
{
    std::lock_guard guard(g_promptLock);
    // After the swap `hook` is the previous one, returned so that the caller can restore it later.
    std::swap(g_prompt, hook);
    return hook;
}

HRESULT PromptDataSource(BSTR initial, BSTR* result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    DataLinkPromptDo hook;
    {
        std::lock_guard guard(g_promptLock);
        // The hook is copied under the lock and called outside it. A prompt can take long, and a
        // hook that itself calls SetDataLinkPromptDo would otherwise block on the lock its own
        // thread holds.
        hook = g_prompt;
    }
    // Without a hook nobody can be asked, which counts as a cancelled prompt.
    return hook ? hook(initial, result) : DB_E_CANCELED;
}

HRESULT AwaitADOWriterTurn(ADOConnection* connection, LONG pause, LONG turn)
{
    platform::dataaccess::ConnectionObject* ours =
        connection ? platform::dataaccess::AsOurs(connection) : nullptr;
    if (!ours)
        return ADO_E_INVALIDARGUMENT;
    // Negative times count as 0: a pause of -5 becomes 0 milliseconds.
    return ours->AwaitWriterTurn(std::chrono::milliseconds(std::max<LONG>(pause, 0)),
                                 std::chrono::milliseconds(std::max<LONG>(turn, 0)));
}
