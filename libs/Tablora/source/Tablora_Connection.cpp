/*
 * Wraps one ADO connection and gives it a known SQL dialect, a catalogue, nested transactions and
 * commands. Open works out the dialect from the connection string, opens the ADO connection, then
 * builds the catalogue, which PrepareCommandText later asks how table and function names are
 * written. Statements run through DBCommand objects made here, which come back to the connection
 * for its lock, its log and its error texts. The methods that change the connection or its
 * transaction level hold the write lock while they work. A failed HRESULT becomes an exception
 * that carries the provider's own message where one matches.
 */
#include "Tablora_Connection.h"

#include "Tablora_Command.h"
#include "Tablora_Keys.h"
#include "Tablora_ReadOnlyQuery.h"
#include "Tablora_Recordset.h"
#include "Tablora_Resources.h"
#include "Tablora_WriteLock.h"

#include <Faulter_Errors.h>
#include <Ledgerly_EventLogFile.h>
#include <Lexmoor_SqlName.h>
#include <Textura_Resources.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <platform/thread.h>

namespace Tablora {

namespace {

constexpr const char kFile[] = "Tablora_Connection.cpp";

// Log files of a connection start with these; switching logging on replaces them by
// the log library's defaults.
constexpr int kLogBufferLimit = 500;
constexpr std::int64_t kLogFlushSeconds = 15;

// A braced table name that the rewriting refuses, named with the whole text (without
// a name when the brace never closes).
[[noreturn]] void ErrBracedName(unsigned id, const char* idText, const String* name, const LightString& text)
{
    // The message for a refused name takes two insertions, the name and then the whole text, while
    // the one for an open brace takes just the text. The resource strings must keep that number
    // and order.
    const StringA format = Private::LoadStringA(id, idText);
    const StringA quoted = StringA(String(text)).SQuote();
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(
        new DBExceptionInfo(name ? StringA::_Format(format.c_str(), StringA(*name).SQuote(), quoted)
                                 : StringA::_Format(format.c_str(), quoted))));
}

bool SameIgnoringCase(const LightString& a, const LightString& b)
{
    // The length test makes this equality: HasAtIgnoringCase alone would accept a longer string
    // that merely begins with the other one.
    return a.Length() == b.Length() && Private::HasAtIgnoringCase(a, 0, b);
}

// Exact case, unlike Private::ContainsIgnoringCase. A null buffer is replaced by an empty literal,
// because a string_view must not be searched through a null pointer.
bool Contains(const LightString& text, const char16_t* part)
{
    const std::u16string_view haystack(text.c_str() ? text.c_str() : u"",
                                       static_cast<std::size_t>(text.Length()));
    return haystack.find(part) != std::u16string_view::npos;
}

// Begin, commit and rollback each build the name from the level, so they must agree on it. Level 1
// is the real transaction, so the first savepoint is level 2, "kelmar_2".
String SavepointName(int level)
{
    String name;
    name.Format(u"kelmar_%d", level);
    return name;
}

// The standard SQL form of a quoted name.
String StandardQuotedName(const String& name)
{
    return name.Quote(u'"', u'"');
}

} // namespace

// ---- construction ---------------------------------------------------------------

DBConnection::DBConnection(bool withLock)
{
    ADOConnection* made = nullptr;
    vosk::CheckComError(CreateADOConnection(&made));
    m_ado = Holdwell::CoPtr<ADOConnection>(made);
    Init_(withLock);
}

// Takes over an ADO connection made elsewhere. No dialect is worked out and no catalogue is built
// here, as both happen in Open.
DBConnection::DBConnection(const Holdwell::CoPtr<IUnknown>& adoConnection, bool withLock)
    : m_ado(adoConnection)
{
    Init_(withLock);
}

// Shared end of both constructors. Without a lock m_sync stays null, which GetSync hands on and
// GetSchema tests before it takes a read request.
void DBConnection::Init_(bool withLock)
{
    m_errors = DBErrorsPtr(new DBErrors(this));
    m_logFile = Ledgerly::CreateEventLogFile(
        kLogBufferLimit, Chronel::TimeSpan(kLogFlushSeconds * Chronel::TimeSpan::kTicksPerSecond));
    if (withLock)
        m_sync = Holdwell::RefPtr<Loomer::ReadWriteSync>(new Loomer::ReadWriteSync(platform::INFINITE));
}

// Asks for the state directly instead of through IsOpen, which throws on a failed call; an
// exception must not leave a destructor. For the same reason the result of closing is ignored.
DBConnection::~DBConnection()
{
    LONG state = adStateClosed;
    if (m_ado && SUCCEEDED(m_ado->get_State(&state)) && (state & adStateOpen))
        m_ado->Close();
    if (m_logFile)
        m_logFile->Close();
}

Holdwell::CoPtr<DBConnection> DBConnection::Create(bool withLock)
{
    return Holdwell::CoPtr<DBConnection>(new Holdwell::UnknownImplT<DBConnection>(withLock));
}

Holdwell::CoPtr<DBConnection> DBConnection::Create(const Holdwell::CoPtr<IUnknown>& adoConnection,
                                                   bool withLock)
{
    return Holdwell::CoPtr<DBConnection>(new Holdwell::UnknownImplT<DBConnection>(adoConnection, withLock));
}

// The error collection is an object of its own, so IErrors is answered by m_errors and the other
// interfaces by the connection itself. An unknown interface sets the result to null, as COM
// requires.
HRESULT DBConnection::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<DBConnection>(iid, this, object) ||
        Holdwell::AnswerInterface<Askwell::ICommandTextGenerator>(iid, this, object) ||
        Holdwell::AnswerInterface<IConnection>(iid, this, object) ||
        Holdwell::AnswerInterface<IConnectionProvider>(iid, this, object) ||
        Holdwell::AnswerInterface<IEventLog>(iid, this, object) ||
        Holdwell::AnswerInterface<IErrors>(iid, m_errors.Get(), object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IConnection> CreateConnection()
{
    return Holdwell::CoPtr<IConnection>(DBConnection::Create(true));
}

// Creating the catalogue already yields a connection, which is wrapped as it is.
// DBConnection::Open is not run on it, so anything that goes through Catalogue_() has nothing to
// work with until an Open follows.
Holdwell::CoPtr<IConnection> CreateDatabase(const String& connectionString)
{
    ADOConnection* made = nullptr;
    vosk::CheckComError(ADOXCatalogCreate(vosk::ComString(connectionString), &made));
    const Holdwell::CoPtr<ADOConnection> ado(made);
    return Holdwell::CoPtr<IConnection>(DBConnection::Create(Holdwell::CoPtr<IUnknown>(ado), true));
}

// ---- results of the data-access layer --------------------------------------------

String DBConnection::ProviderMessage_() const
{
    // S_OK switches off the comparison of numbers, so the first error is taken whatever its code.
    return ProviderMessage_(S_OK);
}

// With S_OK for `hr`, any number will do.
String DBConnection::ProviderMessage_(HRESULT hr) const
{
    ADOErrors* raw = nullptr;
    if (FAILED(m_ado->get_Errors(&raw)) || !raw)
        return {};
    // The raw pointer goes into a holder at once, so that the early returns below release it too.
    const Holdwell::CoPtr<ADOErrors> errors(raw);
    LONG count = 0;
    if (FAILED(errors->get_Count(&count)) || count < 1)
        return {};
    ADOError* error = nullptr;
    if (FAILED(errors->get_Item(Private::IndexKey(0), &error)) || !error)
        return {};
    const Holdwell::CoPtr<ADOError> entry(error);
    LONG number = 0;
    // The collection may still hold an error of some other call. An entry whose number differs
    // from the failure at hand gives an empty text, and RaiseResult_ then falls back to the
    // system's message for the code.
    if (hr != S_OK && (FAILED(entry->get_Number(&number)) || number != hr))
        return {};
    vosk::ComString text;
    entry->get_Description(text.GetAddress());
    return text.ToStringW();
}

void DBConnection::RaiseResult_(HRESULT hr, const String& message) const
{
    const String text = message.IsEmpty() ? vosk::GetMessageFromComError(hr) : message;
    Faulter::ThrowExceptionWithCode_(hr, text.c_str(), text.Length());
}

void DBConnection::CheckResult_(HRESULT hr) const
{
    if (FAILED(hr)) [[unlikely]]
        RaiseResult_(hr, ProviderMessage_(hr));
}

// ---- opening and closing -----------------------------------------------------------

bool DBConnection::IsOpen() const
{
    LONG state = adStateClosed;
    vosk::CheckComError(m_ado->get_State(&state));
    // The state is a set of bits, so the open bit is tested by itself instead of comparing the
    // whole value.
    return (state & adStateOpen) != 0;
}

// The first match wins, and the explicit Provider and Driver values are asked before the text as a
// whole is searched. "Provider=SQLite;Data Source=old.mdb" is therefore SQLite, although ".mdb"
// alone would make it Access.
void DBConnection::GetDriverTypeFromConnString(const LightString& text)
{
    const Lexmoor::ConnectionString pairs{String(text)};
    const String provider = pairs.GetValueByKey(u"Provider");
    const String driver = pairs.GetValueByKey(u"Driver");
    if (SameIgnoringCase(provider, u"SQLite"))
        m_driverType = dtSQLITE;
    else if (Private::ContainsIgnoringCase(driver, u"PostgreSQL"))
        m_driverType = dtPOSTGRESQL;
    else if (Private::ContainsIgnoringCase(driver, u"SQL Server") ||
             Private::ContainsIgnoringCase(driver, u"FreeTDS"))
        m_driverType = dtMSSQL;
    else if (Contains(text, u".mdb") || Contains(text, u"Microsoft.Jet.OLEDB"))
        m_driverType = dtMSACCESS;
    else if (Contains(text, u"SQLOLEDB"))
        m_driverType = dtMSSQL;
    else if (Contains(text, u"Oracle") || Contains(text, u"Provider=MSDAORA"))
        m_driverType = dtORACLE;
    else
        m_driverType = dtUNKNOWN;
}

void DBConnection::Open(const String& connectionString)
{
    Open(Lexmoor::ConnectionString(connectionString));
}

void DBConnection::Open(const String& connectionString, const String& user, const String& password)
{
    Open(Lexmoor::ConnectionString(connectionString), user, password);
}

// The string is taken by value, so the user and password are written into a copy and the caller's
// string stays as it was.
void DBConnection::Open(Lexmoor::ConnectionString connectionString, const String& user,
                        const String& password)
{
    connectionString.SetValue(u"User ID", user);
    connectionString.SetValue(u"Password", password);
    Open(static_cast<const Lexmoor::ConnectionString&>(connectionString));
}

// Reopening is allowed: an open connection is closed first. Close asks for the write lock again
// while it is held here, so the lock has to admit nested requests of one thread.
void DBConnection::Open(const Lexmoor::ConnectionString& connectionString)
{
    Lexmoor::ConnectionString copy(connectionString);
    // The default user goes into the copy that is opened. m_connectionString keeps what the caller
    // gave, so GetLoginName still returns an empty name in this case.
    if (copy.GetValueByKey(u"Provider") == String(u"SQLOLEDB.1") && copy.GetValueByKey(u"User ID").IsEmpty())
        copy.SetValue(u"User ID", u"dbo");
    const String text = copy.ToString();

    const Private::WriteLock lock(m_sync.Get());
    Close();
    // The dialect is known before anything opens, so that a string of none leaves
    // the connection closed.
    GetDriverTypeFromConnString(text);
    if (m_driverType == dtUNKNOWN) {
        // The error shows the masked form, since the plain text can contain a password.
        const std::u16string masked = MaskConnectionString(std::u16string_view(text.c_str(), text.Length()));
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(StringA::_Format(
            Private::LoadStringA(Private::IDS_UNKNOWN_DIALECT, "IDS_UNKNOWN_DIALECT").c_str(),
            String(masked.data(), static_cast<int>(masked.size()))))));
    }
    // The dialect is set aside while the provider opens. If that fails, CheckResult_ throws and
    // the connection is left with dtUNKNOWN instead of the dialect of a database it did not reach.
    const DriverType type = m_driverType;
    m_driverType = dtUNKNOWN;
    CheckResult_(m_ado->Open(vosk::ComString(text)));
    m_driverType = type;

    // The catalogue depends on the dialect and the default names below come from the catalogue, so
    // this order matters.
    m_tableDefs = CreateTableDefs(m_driverType, this);
    m_connectionString = connectionString;
    // A name that is already there, set by the caller or left from an earlier open, is kept; the
    // default fills just an empty one.
    if (m_ownerName.IsEmpty())
        m_ownerName = Catalogue_()->GetDefaultDBOwnerName();
    if (m_schemaName.IsEmpty())
        m_schemaName = Catalogue_()->GetDefaultDBSchemaName();
    QueryDBSchema();
}

void DBConnection::Close()
{
    const Private::WriteLock lock(m_sync.Get());
    // Whatever transaction there was ends with the connection, also when it broke
    // and could not be rolled back, so that a reopened connection claims none.
    m_transactionLevel = 0;
    // Closing a closed connection is no error, and the transaction level has been reset by then.
    if (!IsOpen())
        return;
    CheckResult_(m_ado->Close());
    // Reached only once the provider has closed. The catalogue object stays in place, merely
    // invalidated, until the next Open replaces it.
    if (m_tableDefs)
        m_tableDefs->Invalidate();
    m_driverType = dtUNKNOWN;
}

// The result says whether there is a string to use, not whether the user changed it: a cancelled
// dialog that started from a non-empty string also returns true. False means that no text came
// out, and then the argument is left untouched.
bool DBConnection::EditConnString(void* parentWindow, Lexmoor::ConnectionString& connectionString)
{
    (void)parentWindow; // the user interface's hook owns the window
    const vosk::ComString initial(connectionString.ToString());
    vosk::ComString chosen;
    const HRESULT hr =
        PromptDataSource(connectionString.IsEmpty() ? nullptr : initial.Get(), chosen.GetAddress());
    // A cancelled dialog gives back the string it started from.
    const String text = SUCCEEDED(hr) ? chosen.ToStringW()
                                      : (connectionString.IsEmpty() ? String() : String(initial.ToStringW()));
    if (text.IsEmpty())
        return false;
    connectionString = text;
    // A Jet connection without a user gets "Admin"; a user already in the string is kept.
    if (connectionString.GetValueByKey(u"User ID").IsEmpty() &&
        Private::ContainsIgnoringCase(connectionString.GetValueByKey(u"Provider"), u"Jet"))
        connectionString.SetValue(u"User ID", u"Admin");
    return true;
}

// ---- names and the catalogue ------------------------------------------------------

// Without a catalogue its use raises the checked pointer's null-reference error.
const Holdwell::CoPtr<ITableDefs>& DBConnection::Catalogue_() const
{
    return m_tableDefs;
}

// Comes from the string of the last Open that got past the provider, so it may outlive the
// connection; SelectCurrentUserName asks through the catalogue instead.
String DBConnection::GetLoginName() const
{
    return m_connectionString.GetValueByKey(u"User ID");
}

String DBConnection::GetPassword() const
{
    return m_connectionString.GetValueByKey(u"Password");
}

Holdwell::RefPtr<Loomer::ReadWriteSync> DBConnection::GetSync()
{
    return m_sync;
}

Holdwell::CoPtr<ITableDefs> DBConnection::GetTableDefs() const
{
    if (!IsOpen())
        Faulter::ThrowAssertException("IsOpen()", kFile, __LINE__);
    return m_tableDefs;
}

bool DBConnection::IsValid() const
{
    // The order matters: a closed connection answers false without running the validation query.
    return IsOpen() && Catalogue_()->CanRunValidationQuery();
}

void DBConnection::QueryDBSchema() const
{
    if (!IsOpen())
        Faulter::ThrowAssertException("IsOpen()", kFile, __LINE__);
    Catalogue_()->QueryDBSchema();
}

String DBConnection::SelectCurrentUserName() const
{
    return IsOpen() ? Catalogue_()->SelectCurrentUserName() : String();
}

// An empty name stands for the dialect's default. A catalogue is needed even for a non-empty name,
// because it is invalidated afterwards, so this belongs after an Open.
void DBConnection::SetDBOwnerName(const String& name)
{
    m_ownerName = name.IsEmpty() ? Catalogue_()->GetDefaultDBOwnerName() : name;
    Catalogue_()->Invalidate();
}

void DBConnection::SetDBSchemaName(const String& name)
{
    m_schemaName = name.IsEmpty() ? Catalogue_()->GetDefaultDBSchemaName() : name;
    Catalogue_()->Invalidate();
}

Holdwell::CoPtr<IConnection> DBConnection::GetConnection() const
{
    return Holdwell::CoPtr<IConnection>(const_cast<DBConnection*>(this), true);
}

// ---- rewriting for the dialect ----------------------------------------------------

String DBConnection::GetCommandText(const Holdwell::CoPtrC<Askwell::IQuery>& query) const
{
    // The query's raw text passes through the rewriting here, so callers must not prepare the
    // result a second time.
    return PrepareCommandText(query->GetRawCommandText());
}

// One pass over the text. Literals ('...' with '' for a quote) and quoted names
// ("..." with "" for a quote, standard SQL) pass untouched by the rewriting; a quote
// that never closes is an ordinary character. The names the dialect quotes otherwise
// ([...] and `...` on SQLite, [...] on SQL Server and Access) are copied as they
// stand when they close. Braces name a table up to the next closing brace; a brace
// that never closes, or a name that Lexmoor::IsSafeSqlName refuses, is refused, since
// the name would leave the quoting it gets. SUBSTR and UPPER are rewritten wherever
// they stand outside literals, quoted names and braces, also inside longer names.
String DBConnection::PrepareCommandText(const LightString& text) const
{
    const Lexmoor::SqlDialect dialect = SqlDialectOf(m_driverType);
    const bool brackets = dialect != Lexmoor::SqlDialect::Standard;
    const bool backticks = dialect == Lexmoor::SqlDialect::SQLite;
    const int n = text.Length();
    String out;
    // The result is mostly about as long as the input; the spare room takes in small growth from
    // quoting without a new allocation.
    out.PreAlloc(n + 16);
    // The end of a quoted run that starts at `at` (the index after its closing
    // quote), or -1 when it never closes; `inner` receives its content unescaped.
    // The content goes over in runs between quotes, not one character at a time.
    const auto quoted = [&](int at, char16_t quote, String& inner) {
        inner.Empty();
        int run = at + 1;
        for (int i = at + 1; i < n; ++i) {
            if (text[i] != quote)
                continue;
            inner += LightString(text.c_str() + run, i - run);
            // A doubled quote is content, not the end. For 'it''s' the quote at index 3 is
            // followed by another, so "it" and one quote are added and the run restarts at 5; the
            // quote at 6 then ends the piece with it's inside and 7 returned.
            if (i + 1 < n && text[i + 1] == quote) {
                inner += quote;
                run = ++i + 1;
                continue;
            }
            return i + 1;
        }
        return -1;
    };
    // Whether the character may start a rewritten piece; the others are copied as
    // runs.
    const auto special = [&](char16_t c) {
        // Must list each character that a branch of the loop below starts with. A character
        // missing here would be swallowed in a copied run, and its branch would be reached only by
        // chance.
        return c == u'\'' || c == u'"' || c == u'{' || c == u's' || c == u'S' || c == u'u' || c == u'U' ||
               (brackets && c == u'[') || (backticks && c == u'`');
    };
    String inner;
    for (int i = 0; i < n;) {
        const char16_t c = text[i];
        if (c == u'\'') {
            const int end = quoted(i, c, inner);
            if (end >= 0) {
                // The content was unescaped, so it is quoted again on the way out, which doubles
                // the inner quotes once more.
                out += inner.SQuote();
                i = end;
                continue;
            }
        } else if (c == u'"') {
            const int end = quoted(i, c, inner);
            if (end >= 0) {
                // Quoted names work without a catalogue, in the standard form. Braces, SUBSTR and
                // UPPER below do need one.
                out += m_tableDefs ? m_tableDefs->FormatQuotedName(inner) : StandardQuotedName(inner);
                i = end;
                continue;
            }
        } else if ((brackets && c == u'[') || (backticks && c == u'`')) {
            // The closing sign of a bracketed name is ], not the character it began with. Just the
            // end is used here: the name is copied from the source text with its delimiters and
            // escapes.
            const int end = quoted(i, c == u'[' ? u']' : c, inner);
            if (end >= 0) {
                out += LightString(text.c_str() + i, end - i);
                i = end;
                continue;
            }
        } else if (c == u'{') {
            int close = i + 1;
            while (close < n && text[close] != u'}')
                ++close;
            if (close == n)
                ErrBracedName(Private::IDS_BRACE_NOT_CLOSED, "IDS_BRACE_NOT_CLOSED", nullptr, text);
            // Takes what lies strictly between the braces: for "{ab}" at index 0, close is 3 and
            // the length is 2.
            const String name(text.c_str() + i + 1, close - i - 1);
            if (!Lexmoor::IsSafeSqlName(name))
                ErrBracedName(Private::IDS_BRACED_NAME_REFUSED, "IDS_BRACED_NAME_REFUSED", &name, text);
            out += Catalogue_()->FormatTableName(name);
            i = close + 1;
            continue;
        } else if ((c == u's' || c == u'S') && Private::HasAtIgnoringCase(text, i, u"SUBSTR")) {
            out += Catalogue_()->FormatFunctionName(u"SUBSTR");
            i += 6;
            continue;
        } else if ((c == u'u' || c == u'U') && Private::HasAtIgnoringCase(text, i, u"UPPER")) {
            out += Catalogue_()->FormatFunctionName(u"UPPER");
            i += 5;
            continue;
        }
        // Starts one past the current character, so that one is copied even if it is special but
        // began nothing, such as an s that is not SUBSTR or a quote that never closes. This also
        // guarantees that the loop moves on.
        int run = i + 1;
        while (run < n && !special(text[run]))
            ++run;
        out += LightString(text.c_str() + i, run - i);
        i = run;
    }
    return out;
}

// ---- statements without a command of one's own -----------------------------------

Holdwell::CoPtr<ICommand> DBConnection::CreateCommand() const
{
    return Holdwell::CoPtr<ICommand>(DBCommand::Create(Holdwell::CoPtrC<IConnection>(Self())));
}

void DBConnection::ExecuteCommand(const Holdwell::CoPtrC<Askwell::IQuery>& query) const
{
    ExecuteCommand(GetCommandText(query));
}

// The text is sent as it stands. Braces and dialect names are rewritten by the overload that takes
// a query, before it calls this one.
void DBConnection::ExecuteCommand(const String& text) const
{
    if (!IsOpen())
        Faulter::ThrowAssertException("IsOpen()", kFile, __LINE__);
    const Holdwell::CoPtr<ICommand> command = CreateCommand();
    command->SetCommandText(text);
    command->Execute();
}

Holdwell::CoPtr<IRecordset> DBConnection::OpenRecordset(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                                        CursorTypeEnum cursorType, LockTypeEnum lockType,
                                                        CursorLocationEnum cursorLocation) const
{
    if (!IsOpen())
        Faulter::ThrowAssertException("IsOpen()", kFile, __LINE__);
    const Holdwell::CoPtr<ICommand> command = CreateCommand();
    command->SetCommandText(GetCommandText(query));
    Askwell::QueryParamArray params;
    query->GetParams(params);
    command->CreateParams(params);
    // Zero means no limit: DBCommand::OpenRecordset_ sets a maximum just for other values.
    return command->OpenRecordset(0, cursorType, lockType, cursorLocation);
}

// Unlike the overload for a query, this neither rewrites the text nor adds parameters.
Holdwell::CoPtr<IRecordset> DBConnection::OpenRecordset(const String& text, CursorTypeEnum cursorType,
                                                        LockTypeEnum lockType,
                                                        CursorLocationEnum cursorLocation) const
{
    if (!IsOpen())
        Faulter::ThrowAssertException("IsOpen()", kFile, __LINE__);
    const Holdwell::CoPtr<ICommand> command = CreateCommand();
    command->SetCommandText(text);
    return command->OpenRecordset(0, cursorType, lockType, cursorLocation);
}

Holdwell::CoPtr<IRecordset> DBConnection::GetSchema(SchemaEnum schema) const
{
    // Declared outside the block because the rowset must outlive the write lock under which it is
    // read.
    Holdwell::CoPtr<ADORecordset> held;
    Holdwell::RefPtr<Loomer::ReadRequest> request;
    {
        // Read alone, as statements are; the read request taken after it lives with
        // the rows.
        const Private::WriteLock lock(m_sync.Get());
        ADORecordset* rowset = nullptr;
        CheckResult_(m_ado->OpenSchema(schema, &rowset));
        held = Holdwell::CoPtr<ADORecordset>(rowset);
    }
    if (m_sync)
        request = Holdwell::RefPtr<Loomer::ReadRequest>(
            new Loomer::ReadRequest(m_sync.Get(), Private::CallingThreadId()));
    const Holdwell::CoPtr<DBRecordset> recordset =
        DBRecordset::Create(Holdwell::CoPtr<IUnknown>(held), IsThreadSafe());
    recordset->SetConnection_(Holdwell::CoPtrC<IConnection>(Self()));
    // The recordset now owns the read request, so writers of other threads are held back for as
    // long as it keeps the request.
    recordset->SetReadLock_(std::move(request));
    return Holdwell::CoPtr<IRecordset>(recordset);
}

// The sets run in the hash map's order, so they must not depend on one another. No transaction is
// opened here: when one fails, those before it stay done unless the caller began a transaction. A
// null row table runs its statement once, an empty one not at all.
void DBConnection::ExecuteQuerySets(const QuerySets& sets) const
{
    for (vosk::HashMapIteratorT<String, QueryParamRows> it(&sets); !it.AtEnd(); it.Next()) {
        const auto& entry = it.cref_At();
        const Holdwell::CoPtr<DBCommand> command = DBCommand::Create(Holdwell::CoPtrC<IConnection>(Self()));
        command->SetTemplateCommandText(entry.first);
        command->ExecuteRows(entry.second);
    }
}

// ---- transactions -----------------------------------------------------------------

void DBConnection::LogTransactionStep_(const char* step, int level) const
{
    // Begin logs the level before its step and the other two log the level after theirs, so a
    // matching pair shows the same number, 0 for the outermost.
    if (!m_loggingEnabled)
        return;
    WriteToLogFile(StringA::_Format("%s(DBConnection=0x%x, TransactionLevel=%d)", step,
                                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                                    level));
}

// The first call begins a real transaction and deeper ones set savepoints where the dialect uses
// them; elsewhere they are merely counted. From level 1, for example, the savepoint is "kelmar_2"
// and the level becomes 2. The lock covers this step, not the whole transaction, so other threads
// may run statements between the steps.
void DBConnection::BeginTransaction_(int& level)
{
    const Private::WriteLock lock(m_sync.Get());
    LogTransactionStep_("BeginTransaction", m_transactionLevel);
    if (!IsOpen()) {
        const StringA message = Private::LoadStringA(Private::IDS_BEGIN_WITHOUT_OPEN_CONNECTION,
                                                     "IDS_BEGIN_WITHOUT_OPEN_CONNECTION");
        Faulter::ThrowException_(message.c_str(), message.Length());
    }
    if (m_transactionLevel == 0)
        CheckResult_(m_ado->BeginTrans(nullptr));
    else if (UsesSavepoints_())
        CheckResult_(m_ado->Savepoint(vosk::ComString(SavepointName(m_transactionLevel + 1))));
    // Raised only after the provider agreed, since CheckResult_ throws otherwise; a failed begin
    // leaves the level as it was.
    level = ++m_transactionLevel;
}

void DBConnection::CommitTransaction_()
{
    const Private::WriteLock lock(m_sync.Get());
    LogTransactionStep_("CommitTransaction", m_transactionLevel - 1);
    if (m_transactionLevel < 2) {
        const HRESULT hr = m_ado->CommitTrans();
        if (FAILED(hr)) {
            // Read before the rollback below, whose own errors could take the place of the one
            // that explains the failed commit.
            const String message = ProviderMessage_();
            if (m_transactionLevel == 1) {
                // What is left of the transaction goes, so that the level never claims
                // a transaction the database does not hold.
                m_ado->RollbackTrans();
                m_transactionLevel = 0;
            }
            RaiseResult_(hr, message);
        }
    } else if (UsesSavepoints_()) {
        // An inner commit just gives up its savepoint. The work stays part of the enclosing
        // transaction and is lost if that one is rolled back.
        CheckResult_(m_ado->ReleaseSavepoint(vosk::ComString(SavepointName(m_transactionLevel))));
    }
    --m_transactionLevel;
}

void DBConnection::RollbackTransaction_()
{
    const Private::WriteLock lock(m_sync.Get());
    LogTransactionStep_("RollbackTransaction", m_transactionLevel - 1);
    if (m_transactionLevel < 2) {
        const HRESULT hr = m_ado->RollbackTrans();
        if (FAILED(hr)) {
            // A connection that broke holds no transaction any more.
            const String message = ProviderMessage_();
            // The caller still gets the exception, but a later BeginTransaction starts a fresh
            // transaction instead of a savepoint inside one that is gone.
            if (m_transactionLevel == 1)
                m_transactionLevel = 0;
            RaiseResult_(hr, message);
        }
    } else if (UsesSavepoints_()) {
        // Rolling back to a savepoint undoes the work after it but leaves the savepoint itself
        // standing. It is released as well, so that the next begin at this level can use the name
        // again.
        const vosk::ComString name(SavepointName(m_transactionLevel));
        CheckResult_(m_ado->RollbackToSavepoint(name));
        CheckResult_(m_ado->ReleaseSavepoint(name));
    }
    --m_transactionLevel;
}

// The step is called directly, as a command's run is (DBCommand::RunSafely_): the
// exception guard is asked only for a step that failed, and gives the error it would
// have given had it run the step.
template <class F>
void DBConnection::RunTransactionStep_(const char* step, const F& run)
{
    Faulter::ExceptionInfoPtr error;
    try {
        run();
        return;
    } catch (...) {
        // Has to be called inside the handler, because TakeFailure_ rethrows the exception in
        // flight to turn it into an error object.
        DBCommand::TakeFailure_(error);
    }
    if (error.IsNull())
        return;
    if (m_loggingEnabled)
        WriteToLogFile(StringA(step) + " error: " + Textura::GetMessage(error));
    // A failed step is logged and raised. It is not run again, and the connection's error handler
    // is not asked, unlike a failed command in DBCommand::RetryAfterFailure_.
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
}

// Returns the level reached: 1 for the outermost transaction, 2 for one nested in it. Each
// successful call needs one commit or rollback to bring the level back.
int DBConnection::BeginTransaction()
{
    int level = 0;
    RunTransactionStep_("BeginTransaction", [&] { BeginTransaction_(level); });
    return level;
}

void DBConnection::CommitTransaction()
{
    RunTransactionStep_("CommitTransaction", [&] { CommitTransaction_(); });
}

void DBConnection::RollbackTransaction()
{
    RunTransactionStep_("RollbackTransaction", [&] { RollbackTransaction_(); });
}

} // namespace Tablora
