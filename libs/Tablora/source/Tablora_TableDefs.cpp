/*
 * Keeps a catalogue of a database's tables and columns in memory and answers look-ups by name
 * without regard to case. A look-up on an unloaded catalogue first has the schema read; after that
 * FindTableDef tries m_recent and then m_tables, both under m_lock, until Invalidate empties them.
 * Names are stored in raised form, and an ASCII name is compared against them without building a
 * key. The checks and column look-ups of the catalogue all go through FindTableDef and the table
 * it finds. CreateTableDefs chooses the class for a driver type, unless a hook is set.
 */
#include "Tablora_TableDefs.h"

#include "Tablora_Command.h"
#include "Tablora_Connection.h"
#include "Tablora_Dialects.h"
#include "Tablora_Errors.h"
#include "Tablora_FieldValues.h"
#include "Tablora_Resources.h"

#include <Textura_Functions.h>

#include <algorithm>

namespace Tablora {

namespace {

constexpr const char* kFile = "Tablora_TableDefs.cpp";

// Guards g_hook, and is held only while the hook is copied or swapped, not while it runs.
std::mutex g_hookLock;
CreateTableDefsDo g_hook;

char16_t RaisedAscii(char16_t ch)
{
    return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
}

// Writes the name raised as String::UpperCase raises it into `key`. ASCII is
// raised here (the case mapping raises a-z and nothing else of it); a name with
// other characters goes through the mapping as well.
void KeyInto(const LightString& name, std::u16string& key)
{
    key.assign(name.c_str(), static_cast<std::size_t>(name.Length()));
    bool ascii = true;
    for (char16_t& ch : key) {
        if (ch >= 0x80)
            ascii = false;
        ch = RaisedAscii(ch);
    }
    // For "König" the loop leaves "KöNIG", and the mapping then raises the remaining letter to
    // give "KÖNIG".
    if (!ascii)
        Textura::MakeUpper(key.data(), static_cast<int>(key.size()));
}

bool IsAscii(const LightString& name)
{
    const char16_t* const units = name.c_str();
    return std::all_of(units, units + name.Length(), [](char16_t ch) { return ch < 0x80; });
}

// Compares a raised key with an ASCII name's raised form, as std::u16string compares.
int CompareRaised(const std::u16string& key, const AsciiName& name)
{
    // The name is raised unit by unit during the comparison, so no string is made. If the common
    // part is equal, the shorter one sorts first: key "AB" against name "abc" gives -1. The order
    // has to agree with that of the stored keys, or a search in m_tables would miss entries.
    const std::size_t common = std::min(key.size(), name.length);
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t a = key[i];
        const char16_t b = RaisedAscii(name.units[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return key.size() < name.length ? -1 : key.size() > name.length ? 1 : 0;
}

// A key's length and first unit, as TableDefImpl::m_heads holds them.
std::uint64_t HeadOf(std::size_t length, char16_t first)
{
    // The first unit fills the low 16 bits and the length stands above it, so they cannot overlap:
    // "ID" has length 2 and first unit 0x49, which gives 0x20049.
    return static_cast<std::uint64_t>(length) << 16 | first;
}

std::uint64_t HeadOf(const std::u16string& key)
{
    return HeadOf(key.size(), key.empty() ? u'\0' : key[0]);
}

// For keys that are kept. The reference from LookupKey would change with the thread's next
// look-up.
std::u16string Key(const LightString& name)
{
    std::u16string key;
    KeyInto(name, key);
    return key;
}

// The key of a look-up, in a buffer of the thread's own: a statement looks up
// tables and columns many times, and a look-up so allocates nothing. Valid until
// the thread's next look-up.
const std::u16string& LookupKey(const LightString& name)
{
    thread_local std::u16string key;
    KeyInto(name, key);
    return key;
}

[[noreturn]] void RaiseMissingTable(const LightString& table)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(StringA::_Format(
        Private::LoadStringA(Private::IDS_TABLE_DOES_NOT_EXIST, "IDS_TABLE_DOES_NOT_EXIST").c_str(),
        String(table).SQuote()))));
}

[[noreturn]] void RaiseMissingColumn(const LightString& table, const LightString& column)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(StringA::_Format(
        Private::LoadStringA(Private::IDS_TABLE_HAS_NO_COLUMN, "IDS_TABLE_HAS_NO_COLUMN").c_str(),
        String(table).SQuote(), String(column).SQuote()))));
}

} // namespace

// The two overloads let the map be searched by an AsciiName directly. They must stay mirror images
// of each other: a key matches when neither side is less.
bool RaisedNameLess::operator()(const std::u16string& key, const AsciiName& name) const
{
    return CompareRaised(key, name) < 0;
}

bool RaisedNameLess::operator()(const AsciiName& name, const std::u16string& key) const
{
    return CompareRaised(key, name) > 0;
}

// ---- columns ----------------------------------------------------------------------

bool ColumnDefImpl::IsInteger() const
{
    // The type code alone decides, so adNumeric and adVarNumeric count whatever their scale is.
    switch (m_dataType) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adVarNumeric:
        return true;
    default:
        return false;
    }
}

bool ColumnDefImpl::IsString() const
{
    switch (m_dataType) {
    case adBSTR:
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
        return true;
    default:
        return false;
    }
}

HRESULT ColumnDefImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IColumnDef>(iid, this, object) ||
        Holdwell::AnswerInterface<ColumnDefImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- tables -----------------------------------------------------------------------

Holdwell::CoPtr<ColumnDefImpl> TableDefImpl::AddColumnDef(const String& name, bool required, int size,
                                                          int dataType)
{
    Holdwell::CoPtr<ColumnDefImpl> column(
        new Holdwell::UnknownImplT<ColumnDefImpl>(dataType, name, required, size));
    // The three vectors run in parallel: the same index in m_keys, m_heads and m_columns means the
    // same column, so they must grow together. A repeated name is not refused, and IndexOf_ then
    // finds the first one.
    m_keys.push_back(Key(name));
    m_heads.push_back(HeadOf(m_keys.back()));
    m_columns.push_back(column);
    return column;
}

int TableDefImpl::IndexOf_(const LightString& column) const
{
    // Only the case mapping can raise other characters, so such a name needs its full key before
    // comparing.
    if (!IsAscii(column)) {
        const std::u16string& key = LookupKey(column);
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == key)
                return static_cast<int>(i);
        return -1;
    }
    const AsciiName name{column.c_str(), static_cast<std::size_t>(column.Length())};
    // One integer comparison rules out columns of another length or first letter. "name" has the
    // head 0x4004E; a column NOTE has the same head, and only CompareRaised tells the two apart.
    const std::uint64_t head = HeadOf(name.length, name.length == 0 ? u'\0' : RaisedAscii(name.units[0]));
    for (std::size_t i = 0; i < m_heads.size(); ++i)
        if (m_heads[i] == head && CompareRaised(m_keys[i], name) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TableDefImpl::FindColumnDef(const LightString& column, Holdwell::CoPtrC<IColumnDef>& out) const
{
    // If the column is missing, `out` keeps what it held, so callers have to look at the result
    // first.
    const int at = IndexOf_(column);
    if (at < 0)
        return false;
    out = Holdwell::CoPtrC<IColumnDef>(m_columns[static_cast<std::size_t>(at)].Get(), true);
    return true;
}

bool TableDefImpl::ColumnExists(const LightString& column) const
{
    return IndexOf_(column) >= 0;
}

void TableDefImpl::CheckColumnExists(const LightString& column) const
{
    if (!ColumnExists(column))
        RaiseMissingColumn(m_name, column);
}

Holdwell::CoPtrC<IColumnDef> TableDefImpl::GetColumnDef(const LightString& column) const
{
    Holdwell::CoPtrC<IColumnDef> out;
    if (!FindColumnDef(column, out))
        RaiseMissingColumn(m_name, column);
    return out;
}

void TableDefImpl::GetColumnDefs(vosk::InserterT_<const Holdwell::CoPtrC<IColumnDef>&> inserter) const
{
    for (const auto& column : m_columns)
        inserter.Add(Holdwell::CoPtrC<IColumnDef>(column.Get(), true));
}

int TableDefImpl::Compare(const Holdwell::CoPtrC<ITableDef>& other) const
{
    return m_name.CompareIC(other->GetName());
}

HRESULT TableDefImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITableDef>(iid, this, object) ||
        Holdwell::AnswerInterface<TableDefImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the catalogue ----------------------------------------------------------------

HRESULT TableDefsBase::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITableDefs>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IConnection> TableDefsBase::GetConnection()
{
    return Holdwell::CoPtr<IConnection>(m_connection->Self());
}

Holdwell::CoPtrC<IConnection> TableDefsBase::GetConnection() const
{
    return Holdwell::CoPtrC<IConnection>(m_connection->Self());
}

bool TableDefsBase::IsThreadSafe() const
{
    return m_connection->IsThreadSafe();
}

String TableDefsBase::GetConnStringValue(const String& key) const
{
    return m_connection->GetConnectionString().GetValueByKey(key);
}

String TableDefsBase::GetDBOwnerName() const
{
    return m_connection->GetDBOwnerName();
}

String TableDefsBase::GetDBSchemaName() const
{
    return m_connection->GetDBSchemaName();
}

String TableDefsBase::GetDefaultDBSchemaName() const
{
    // With "Initial Catalog=Sales" the schema is Sales; without that key the owner name stands in,
    // which PostgreSQL takes from "User ID" or "UID".
    const String catalog = GetConnStringValue(u"Initial Catalog");
    return catalog.IsEmpty() ? GetDefaultDBOwnerName() : catalog;
}

String TableDefsBase::FormatQuotedName(const String& name) const
{
    return name.Quote(u'"', u'"');
}

Holdwell::CoPtr<TableDefImpl> TableDefsBase::AddTableDef(const String& name, bool exists)
{
    Holdwell::CoPtr<TableDefImpl> table(new Holdwell::UnknownImplT<TableDefImpl>(name, exists));
    const std::lock_guard guard(m_lock);
    // An entry with the same raised name is kept, not replaced, so a new definition for a known
    // table needs RemoveTableDef_ first. m_recent can stay as it is, because it remembers tables
    // that were found and no misses.
    m_tables.emplace(Key(name), table);
    return table;
}

void TableDefsBase::RemoveTableDef_(const String& name)
{
    const std::lock_guard guard(m_lock);
    m_tables.erase(Key(name));
    // The recent entries point at table objects that m_tables keeps alive. They have to go
    // whenever an entry leaves the map, or FindTableDef could hand out a table that is gone.
    m_recent.clear();
}

void TableDefsBase::Invalidate()
{
    const std::lock_guard guard(m_lock);
    m_tables.clear();
    m_recent.clear();
    // Makes the next look-up read the schema again.
    m_loaded.store(false, std::memory_order_release);
}

// The rows are read into a cache of their own, published at the end, so that no
// statement runs under the catalogue's lock and a failed reading leaves it empty.
void TableDefsBase::ReadColumnsSchema_(const String& schema)
{
    Invalidate();
    const Holdwell::CoPtr<IRecordset> rows = m_connection->GetSchema(adSchemaColumns);
    // Returns without setting m_loaded, so an empty answer does not count as a loaded catalogue.
    if (!rows || rows->IsEmpty())
        return;
    const Holdwell::CoPtrC<IFields> fields = rows->GetFields();
    int schemaField = -1;
    // Rows are filtered only if a schema is given and the driver supplies the column; otherwise
    // the rows of all schemas are taken.
    const bool bySchema = !schema.IsEmpty() && fields->FindField(u"TABLE_SCHEMA", schemaField);
    TableMap tables;
    TableDefImpl* last = nullptr;
    std::u16string lastKey;
    for (rows->MoveFirst(); !rows->GetEOF(); rows->MoveNext()) {
        if (bySchema && GetStringValue(fields, schemaField) != schema)
            continue;
        const String table = GetStringValue(fields, u"TABLE_NAME");
        if (table.IsEmpty())
            Faulter::ThrowAssertException("!sTableName.IsEmpty()", kFile, __LINE__);
        // Rows come ordered by table: the previous row's entry is the likely one.
        std::u16string key = Key(table);
        // For the rows orders.id, orders.date and items.id the map is searched at the first and
        // third only. The row order matters for speed alone: a table that turns up again later is
        // found through its key.
        if (!last || key != lastKey) {
            auto& entry = tables[key];
            if (!entry)
                entry = Holdwell::CoPtr<TableDefImpl>(new Holdwell::UnknownImplT<TableDefImpl>(table, true));
            last = entry.Get();
            lastKey = std::move(key);
        }
        // The schema tells whether a column may be null, while a column definition stores whether
        // it is required, hence the negation.
        last->AddColumnDef(GetStringValue(fields, u"COLUMN_NAME"), !GetBoolValue(fields, u"IS_NULLABLE"),
                           GetIntValue(fields, u"CHARACTER_MAXIMUM_LENGTH"),
                           GetIntValue(fields, u"DATA_TYPE"));
    }
    const std::lock_guard guard(m_lock);
    m_tables = std::move(tables);
    m_recent.clear();
    // Set last, with release order: a thread that reads true through the acquire load in IsLoaded_
    // also sees what was written before it.
    m_loaded.store(true, std::memory_order_release);
}

bool TableDefsBase::IsLoaded_() const
{
    return m_loaded.load(std::memory_order_acquire);
}

// Reads outside the lock: a reading runs statements, which wait for the connection's
// lock, and a thread holding that lock may be looking up at the same time.
void TableDefsBase::EnsureLoaded_() const
{
    if (!IsLoaded_())
        const_cast<TableDefsBase*>(this)->QueryDBSchema();
}

bool TableDefsBase::FindTableDef(const LightString& table, Holdwell::CoPtrC<ITableDef>& out) const
{
    EnsureLoaded_();
    const char16_t* const units = table.c_str();
    const std::size_t length = static_cast<std::size_t>(table.Length());
    const std::lock_guard guard(m_lock);
    // Compares the exact spelling, so a repeated look-up needs neither raising nor a search of the
    // map. "Orders" and "ORDERS" take separate places here, though both lead to the same table.
    for (const Recent& recent : m_recent)
        if (recent.name.size() == length && std::equal(units, units + length, recent.name.begin())) {
            out = Holdwell::CoPtrC<ITableDef>(recent.table, true);
            return true;
        }
    const auto found =
        IsAscii(table) ? m_tables.find(AsciiName{units, length}) : m_tables.find(LookupKey(table));
    if (found == m_tables.end())
        return false;
    constexpr std::size_t kRecent = 4;
    Recent recent{std::u16string(units, length), found->second.Get()};
    if (m_recent.size() < kRecent)
        m_recent.push_back(std::move(recent));
    else
        m_recent[m_recentNext++ % kRecent] = std::move(recent);
    out = Holdwell::CoPtrC<ITableDef>(found->second.Get(), true);
    return true;
}

void TableDefsBase::GetTableDefs(vosk::InserterT_<const Holdwell::CoPtrC<ITableDef>&> inserter) const
{
    EnsureLoaded_();
    // The tables are copied under the lock and handed over after it is released, because the
    // inserter runs the caller's code, which may come back to this catalogue.
    std::vector<Holdwell::CoPtrC<ITableDef>> tables;
    {
        const std::lock_guard guard(m_lock);
        for (const auto& [key, table] : m_tables)
            tables.emplace_back(table.Get(), true);
    }
    for (const auto& table : tables)
        inserter.Add(table);
}

Holdwell::CoPtrC<ITableDef> TableDefsBase::GetTableDef(const LightString& table) const
{
    Holdwell::CoPtrC<ITableDef> out;
    if (!FindTableDef(table, out))
        RaiseMissingTable(table);
    return out;
}

bool TableDefsBase::TableExists(const LightString& table) const
{
    Holdwell::CoPtrC<ITableDef> found;
    // An entry alone is not enough: AddTableDef can record a table as not existing, so the entry
    // itself is asked too.
    return FindTableDef(table, found) && found->TableExists();
}

bool TableDefsBase::ColumnExists(const LightString& table, const LightString& column) const
{
    Holdwell::CoPtrC<ITableDef> found;
    return FindTableDef(table, found) && found->ColumnExists(column);
}

bool TableDefsBase::FindColumnDef(const LightString& table, const LightString& column,
                                  Holdwell::CoPtrC<IColumnDef>& out) const
{
    Holdwell::CoPtrC<ITableDef> found;
    return FindTableDef(table, found) && found->FindColumnDef(column, out);
}

Holdwell::CoPtrC<IColumnDef> TableDefsBase::GetColumnDef(const LightString& table,
                                                         const LightString& column) const
{
    return GetTableDef(table)->GetColumnDef(column);
}

void TableDefsBase::CheckColumnExists(const LightString& table, const LightString& column) const
{
    GetTableDef(table)->CheckColumnExists(column);
}

int TableDefsBase::GetColumnSize(const LightString& table, const LightString& column) const
{
    Holdwell::CoPtrC<IColumnDef> found;
    // Gives -1 for a missing table or column, where GetColumnDef would raise.
    return FindColumnDef(table, column, found) ? found->GetSize() : -1;
}

bool TableDefsBase::AllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const
{
    Holdwell::CoPtrC<ITableDef> found;
    if (!FindTableDef(table, found))
        return false;
    // An empty list gives true, provided that the table is there.
    for (; !columns.AtEnd(); columns.Next())
        if (!found->ColumnExists(columns.c_At()))
            return false;
    return true;
}

void TableDefsBase::CheckAllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const
{
    const Holdwell::CoPtrC<ITableDef> found = GetTableDef(table);
    // Raises at the first missing column, so the message names that one even if others are missing
    // too.
    for (; !columns.AtEnd(); columns.Next())
        found->CheckColumnExists(columns.c_At());
}

String TableDefsBase::StripBrackets_(const String& name)
{
    const int n = name.Length();
    // "[Orders]" gives "Orders" and "[]" gives an empty name. The length test makes sure that the
    // two brackets are different characters, so a name of one bracket is returned unchanged.
    if (n >= 2 && name[0] == u'[' && name[n - 1] == u']')
        return String(name.c_str() + 1, n - 2);
    return name;
}

String TableDefsBase::Bracketed_(const String& name)
{
    String out(u"[");
    for (int i = 0; i < name.Length(); ++i) {
        // A closing bracket inside the name would end it early, so it is doubled: a]b becomes
        // [a]]b].
        if (name[i] == u']')
            out += u']';
        out += name[i];
    }
    out += u']';
    return out;
}

bool TableDefsBase::RunValidationQuery_(const String& sql) const
{
    // Every kind of failure becomes false: an error reported by the command, an exception, or an
    // answer without rows. Callers can therefore use it as a plain test of the connection.
    try {
        const Holdwell::CoPtr<DBCommand> command = DBCommand::Create(GetConnection());
        command->SetCommandText(sql);
        const bool previous = command->GetErrorHandlerSwitch();
        command->SetErrorHandlerSwitch(true);
        Faulter::ExceptionInfoPtr error;
        const Holdwell::CoPtr<IRecordset> rows =
            command->SafeOpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient, error);
        command->SetErrorHandlerSwitch(previous);
        return error.IsNull() && rows && !rows->IsEmpty();
    } catch (...) {
        return false;
    }
}

String TableDefsBase::SelectFirstValue_(const String& sql) const
{
    // Unlike RunValidationQuery_, this lets errors through to the caller; an empty string means
    // that there was no row or that the value itself was empty.
    const Holdwell::CoPtr<DBCommand> command = DBCommand::Create(GetConnection());
    command->SetCommandText(sql);
    const Holdwell::CoPtr<IRecordset> rows =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    if (!rows || rows->IsEmpty())
        return String();
    rows->MoveFirst();
    return GetStringValue(rows->GetFields(), 0);
}

// ---- making a catalogue -----------------------------------------------------------

namespace {

template <class T>
Holdwell::CoPtr<ITableDefs> Make(DBConnection* connection)
{
    return Holdwell::CoPtr<ITableDefs>(new Holdwell::UnknownImplT<T>(connection));
}

} // namespace

Holdwell::CoPtr<ITableDefs> CreateTableDefs(DriverType type, DBConnection* connection)
{
    // The hook is copied under the lock and called outside it, so a hook may call
    // SetCreateTableDefsDo without waiting for itself.
    CreateTableDefsDo hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hook;
    }
    // The answer of a hook is final: even an empty pointer does not lead on to the choice below.
    if (hook)
        return hook(type, connection);
    switch (type) {
    case dtORACLE:
        return Make<OracleTableDefs>(connection);
    case dtMSACCESS:
        return Make<MSAccessTableDefs>(connection);
    case dtMSSQL:
        return Make<MSSQLTableDefs>(connection);
    case dtSQLITE:
        return Make<SQLiteTableDefs>(connection);
    case dtPOSTGRESQL:
        return Make<PostgreSQLTableDefs>(connection);
    default:
        // A driver type without a class of its own gets an empty pointer and no exception, so
        // callers have to test the result.
        return Holdwell::CoPtr<ITableDefs>();
    }
}

CreateTableDefsDo SetCreateTableDefsDo(CreateTableDefsDo hook)
{
    std::lock_guard guard(g_hookLock);
    // After the swap the parameter holds the former hook, which a caller can keep and set again
    // later. Setting an empty hook brings back the choice by driver type.
    std::swap(g_hook, hook);
    return hook;
}

} // namespace Tablora
