/*
 * Turns list sources, lookup keys and ready queries into SELECTs on the session's connection and
 * copies the rows into string arrays, single values or a row reader. The list and lookup methods
 * first drop or check columns against the database, then build the text and gather its parameters,
 * while the Select methods take a query or a table and column. Nearly all of them run through
 * Open_, but the bounded SelectSQL opens its own forward-only record set. Placeholders are filled
 * by position, so each builder must add parameters in the order in which their conditions stand in
 * the text.
 */
#include "kelmardb_serviceowner.h"

#include <kelmardb_clientrowrights.h>
#include <kelmardb_connectionservice.h>
#include <kelmardb_queryservice.h>
#include <kelmardb_sessionbase.h>

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <ZEPT_TextUtils.h>

#include <climits>

namespace KelmarDB {

// Optional column of a list table. Where it exists, the rows with a true flag in it supply the
// default values of GetFieldValues.
const Textura::StringT<char16_t> IS_DEFAULT_COLUMN(u"IS_DEFAULT");

namespace {

constexpr const char* kFile = "source\\kelmardb_queryservice";

using String = DBQueryService::String;
using StringArray = DBQueryService::StringArray;
using Lexmoor::QuotedSqlName;

// The separator goes only between items, so one item comes out bare and an empty array gives an
// empty text. Column names are joined with quote true; GetLookupValue joins plain data with quote
// false, since quoting would alter the values.
String Join(const StringArray& items, const char16_t* separator, bool quote)
{
    String text;
    for (int i = 0; i < items.Count(); ++i) {
        if (i > 0)
            text += separator;
        text += quote ? QuotedSqlName(items[i]) : items[i];
    }
    return text;
}

// The select of a list source: `first` (the one column, or the key), IS_DEFAULT
// when the table has it, the display columns; the blank filter of "ShowNulls" false
// on `first`, the condition (the filter query's own text when one is given, else
// the list source's "Filter"), the client's document rights over the table (which
// Composed gives their values after the filter's) and the sort columns.
String ListSelect(const String& table, const String& first, bool hasDefault, const StringArray& display,
                  bool showNulls, const char16_t* notBlank, const String& givenCondition,
                  const Holdwell::CoPtrC<Askwell::IFilter>& rights, const StringArray& sortColumns)
{
    String condition = givenCondition;
    // Both parts get their own parentheses so that an OR inside one cannot widen the other: A=1 OR
    // B=2 with the rights C=? becomes (A=1 OR B=2) AND (C=?). The given condition must stay in
    // front, because Composed adds its parameters first.
    if (rights) {
        condition =
            condition.IsEmpty() ? rights->GetSQL() : u"(" + condition + u") AND (" + rights->GetSQL() + u")";
    }
    String text = u"SELECT " + QuotedSqlName(first);
    // The flag, when selected, always sits at position 1 and pushes the display columns to
    // position 2 and up. GetFieldValues reads by these positions, so the two must change together.
    if (hasDefault)
        text += u", " + QuotedSqlName(IS_DEFAULT_COLUMN);
    if (!display.IsEmpty())
        text += u", " + Join(display, u", ", true);
    text += u" FROM {" + table + u"}";
    // In SQL a comparison with null is not true, so this one test drops the null rows along with
    // the blank ones.
    if (!showNulls) {
        text += u" WHERE ";
        text += QuotedSqlName(first);
        text += notBlank;
    }
    if (!condition.IsEmpty()) {
        // The keyword depends on whether the blank filter has already opened the WHERE. With the
        // quoting left out, column NAME and condition A=1 give WHERE NAME<>' ' AND (A=1) when
        // showNulls is false, and WHERE (A=1) when it is true.
        text += showNulls ? u" WHERE (" : u" AND (";
        text += condition;
        text += u")";
    }
    if (!sortColumns.IsEmpty()) {
        text += u" ORDER BY ";
        text += Join(sortColumns, u", ", true);
    }
    return text;
}

String Condition(const Holdwell::CoPtrC<Askwell::IQuery>& filter, const String& ownFilter)
{
    // A given query replaces the list source's own filter and is not combined with it. The choice
    // hangs on the pointer alone, so a given query with an empty text means no condition, not a
    // return to ownFilter.
    return filter ? filter->GetRawCommandText() : ownFilter;
}

// Whether the row's column is a true, non-null flag.
bool IsSet(const Tablora::FieldsC& fields, int column)
{
    return !fields->FieldIsNull(column) && Tablora::GetBoolValue(fields, column);
}

// The display and sort columns of a table source that the table has, in their
// order; false when no display column is left.
bool TableColumns(const KelmarDoc::DatabaseService& database, const KelmarDef::ISQLListSource2& source,
                  StringArray& display, StringArray& sortColumns)
{
    // The callers hand in fresh arrays. Names the table lacks are taken out before any SQL is
    // built, as one unknown column would make the whole statement fail. Losing all sort columns is
    // no failure: the select then simply has no ORDER BY.
    const String table = source.GetTable();
    DBQueryService::ParseColumnString(source.GetDisplayColumns(), display);
    DBQueryService::ParseColumnString(source.GetSortColumns(), sortColumns);
    database.ExcludeNonexistentColumns(table, display);
    database.ExcludeNonexistentColumns(table, sortColumns);
    return !display.IsEmpty();
}

// Whether the result has a first row whose first column is not null.
bool HasFirstValue(const Holdwell::CoPtr<Tablora::IRecordset>& rows)
{
    // The order of the tests matters: the fields are touched only once a current row is certain.
    return !rows->IsEmpty() && !rows->GetEOF() && !Tablora::FieldsC(rows->GetFields())->FieldIsNull(0);
}

Holdwell::CoPtr<Askwell::SQLQuery> Composed(const String& text,
                                            const Holdwell::CoPtrC<Askwell::IQuery>& filter,
                                            const Holdwell::CoPtrC<Askwell::IFilter>& rights)
{
    // The parameters must follow the order of the placeholders in the text of ListSelect: first
    // those of the filter, then those of the rights. When the list source's own filter is used
    // there is no filter query, and that text brings no parameters.
    const Holdwell::CoPtr<Askwell::SQLQuery> query = Askwell::SQLQuery::Create(text);
    if (filter)
        query->CopyParams(filter);
    if (rights)
        for (Askwell::QueryParamIterator it = rights->GetParams(); !it.AtEnd(); it.Next())
            query->AddParam(it.c_At());
    return query;
}

// The rows of a list table that a client may see: those of the documents it may read
// (kelmardb_clientrowrights.h); null where nothing narrows.
Holdwell::CoPtrC<Askwell::IFilter> ReadableRows(const DBSessionBase& session, const String& table)
{
    return ClientRowsFilter(session.GetServices().Get(), table, KelmarDoc::arRead);
}

} // namespace

// The base class is initialised before m_pSession, so the thread-safety question has to be put to
// the constructor's parameter and not to the member.
DBQueryService::DBQueryService(DBSessionBase* session)
    : Loomer::MTRefObject(Private::OwnerIsThreadSafe(session, kFile, __LINE__)), m_pSession(session)
{}

DBQueryService::~DBQueryService() = default;

Holdwell::CoPtr<Tablora::IConnection> DBQueryService::GetConnection()
{
    // The connection is asked of the session at each call and not kept here, so the service works
    // with whatever the session holds at that moment.
    return Private::OwnerConnection(*m_pSession);
}

Holdwell::CoPtrC<Tablora::IConnection> DBQueryService::GetConnection() const
{
    return Private::OwnerConnection(*m_pSession);
}

Tablora::DriverType DBQueryService::GetDriverType() const
{
    return GetConnection()->GetDriverType();
}

void DBQueryService::ParseColumnString(const Textura::LightStringT<char16_t>& text, StringArray& columns)
{
    // Column lists are separated by semicolons: NAME;CITY gives the two entries NAME and CITY.
    ZEPT::Split(text, columns, u';', true);
}

Holdwell::CoPtr<Tablora::IRecordset>
DBQueryService::Open_(const Holdwell::CoPtrC<Askwell::IQuery>& query) const
{
    // Text and parameters must come from the same query. The connection renders the text, so it
    // can differ from the raw command text. The record set is a static, read-only client cursor,
    // and the 0 asks for no row limit.
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetCommandText(connection->GetCommandText(query));
    command->CreateParams(query->GetParams());
    return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

// Serves two kinds of list source. A column source gives plain values, leaves keys empty and puts
// values into defaultValues. A keyed source gives one label per row with its key at the same
// index, and puts keys into defaultValues. False means that the source is of neither kind; a
// missing table or column, or a result without rows, gives true with empty arrays.
bool DBQueryService::GetFieldValues(FieldDefPtrC fieldDef, unsigned long language, StringArray& values,
                                    StringArray& defaultValues, StringArray& keys,
                                    Holdwell::CoPtrC<Askwell::IQuery> filter) const
{
    // The outputs are cleared before the first check, so no entries of an earlier call survive an
    // early return or a throw.
    values.RemoveAll();
    defaultValues.RemoveAll();
    keys.RemoveAll();
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtrC<KelmarDef::IListSource> source = fieldDef->GetListSource(language);
    const Holdwell::AutoPtr<KelmarDoc::DatabaseService> database = m_pSession->GetDatabaseService();

    Holdwell::CoPtr<KelmarDef::ISQLListSource> column;
    // The column kind is tried first, so a source that offers both interfaces is handled as a
    // column source.
    if (Holdwell::TryQueryInterface(column, source) >= 0 && column) {
        const String sqlSource = column->GetSqlSource();
        // Splits at the first dot: in ADDRESS.CITY dot stops at 7, the table takes 7 characters
        // and the column the remaining 12 - 7 - 1 = 4. With A.B.C the column would be B.C.
        int dot = 0;
        while (dot < sqlSource.Length() && sqlSource[dot] != u'.')
            ++dot;
        // No table before the dot, or no dot at all, leaves nothing to select. The source kind was
        // still recognised, hence true.
        if (dot == 0 || dot == sqlSource.Length())
            return true;
        const String table(sqlSource.c_str(), dot);
        const String name(sqlSource.c_str() + dot + 1, sqlSource.Length() - dot - 1);
        if (!database->ColumnExists(table, name))
            return true;
        // Has to be known before the select is built, since it decides whether position 1 of each
        // row is the flag.
        const bool hasDefault = database->ColumnExists(table, IS_DEFAULT_COLUMN);
        StringArray sortColumns;
        ParseColumnString(column->GetSortColumns(), sortColumns);

        const Holdwell::CoPtrC<Askwell::IFilter> rights = ReadableRows(*m_pSession, table);
        const String text = ListSelect(table, name, hasDefault, StringArray(), column->GetShowNulls(),
                                       u"<>' '", Condition(filter, column->GetFilter()), rights, sortColumns);
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            Open_(Holdwell::CoPtrC<Askwell::IQuery>(Composed(text, filter, rights)));
        if (rows->IsEmpty())
            return true;
        for (; !rows->GetEOF(); rows->MoveNext()) {
            const Tablora::FieldsC fields(rows->GetFields());
            const String value = Tablora::GetStringValue(fields, 0);
            values.Add(value);
            // There is no key in this branch, so the value itself marks the default. Several rows
            // may be flagged, and each one is added.
            if (hasDefault && IsSet(fields, 1))
                defaultValues.Add(value);
        }
        return true;
    }

    Holdwell::CoPtr<KelmarDef::ISQLListSource2> keyed;
    // Reached only when the source is not a column source either; this is the one place that
    // returns false.
    if (Holdwell::TryQueryInterface(keyed, source) < 0 || !keyed)
        return false;
    const String table = keyed->GetTable();
    const String key = keyed->GetPrimaryKey();
    StringArray display;
    StringArray sortColumns;
    // Without a display column there is no label to build, so the lists stay empty and the answer
    // is still true.
    if (!TableColumns(*database, *keyed, display, sortColumns))
        return true;
    const bool hasDefault = database->ColumnExists(table, IS_DEFAULT_COLUMN);

    const Holdwell::CoPtrC<Askwell::IFilter> rights = ReadableRows(*m_pSession, table);
    const String text = ListSelect(table, key, hasDefault, display, keyed->GetShowNulls(), u"<> ' '",
                                   Condition(filter, keyed->GetFilter()), rights, sortColumns);
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        Open_(Holdwell::CoPtrC<Askwell::IQuery>(Composed(text, filter, rights)));
    if (rows->IsEmpty())
        return true;
    // The key is at 0 and the flag, if selected, at 1. For display columns NAME;CITY the values
    // are read from 2 and 3 with the flag, and from 1 and 2 without it.
    const int first = hasDefault ? 2 : 1;
    for (; !rows->GetEOF(); rows->MoveNext()) {
        const Tablora::FieldsC fields(rows->GetFields());
        String label;
        // The label holds the display values in column order, such as Smith;Berlin. It is the same
        // form that GetLookupValue returns for one key, so the separator has to match there.
        for (int i = 0; i < display.Count(); ++i) {
            if (i > 0)
                label += u";";
            label += Tablora::GetStringValue(fields, first + i);
        }
        values.Add(label);
        // One key is added for each label, which keeps keys[i] belonging to values[i]. Rows are
        // not merged, so equal labels with different keys stay apart.
        const String rowKey = Tablora::GetStringValue(fields, 0);
        keys.Add(rowKey);
        if (hasDefault && IsSet(fields, 1))
            defaultValues.Add(rowKey);
    }
    return true;
}

// Reads the display values of one row, found by its key. On success values and columns run in
// parallel; otherwise both are empty. Unlike the list, it uses only the filter passed in and not
// the source's own filter or ShowNulls. False covers a source without a key, no display column
// left and no matching row.
bool DBQueryService::GetLookupArray(const String& key, FieldDefPtrC fieldDef, unsigned long language,
                                    StringArray& values, StringArray& columns,
                                    Holdwell::CoPtrC<Askwell::IQuery> filter) const
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    values.RemoveAll();
    columns.RemoveAll();
    Holdwell::CoPtr<KelmarDef::ISQLListSource2> keyed;
    if (Holdwell::TryQueryInterface(keyed, fieldDef->GetListSource(language)) < 0 || !keyed)
        return false;
    const Holdwell::AutoPtr<KelmarDoc::DatabaseService> database = m_pSession->GetDatabaseService();
    const String table = keyed->GetTable();
    StringArray display;
    StringArray sortColumns;
    if (!TableColumns(*database, *keyed, display, sortColumns))
        return false;

    // The key column comes first in the select and IS_DEFAULT is not asked for, so the display
    // columns start at position 1 here whatever the table has.
    const String keyColumn = QuotedSqlName(keyed->GetPrimaryKey());
    String text = u"SELECT " + keyColumn + u", " + Join(display, u", ", true) + u" FROM {" + table +
                  u"} WHERE " + keyColumn + u"=?";
    // The key's placeholder is the first in the text, so its parameter goes in first. Each block
    // below appends its condition and its parameters together: key, filter, rights. Moving one
    // half without the other would bind values to the wrong placeholders.
    Askwell::QueryParamArray params;
    params.Add(
        Holdwell::CoPtr<Askwell::IQueryParam>(Askwell::QueryParam::Create(u"KEY", Askwell::QueryValue(key))));
    if (filter) {
        text += u" AND (" + filter->GetRawCommandText() + u")";
        for (Askwell::QueryParamIterator it = filter->GetParams(); !it.AtEnd(); it.Next())
            params.Add(it.c_At());
    }
    // The rights join the WHERE clause, so a row that the client may not read gives false, just
    // like a key that does not exist.
    if (const Holdwell::CoPtrC<Askwell::IFilter> rights = ReadableRows(*m_pSession, table)) {
        text += u" AND (" + rights->GetSQL() + u")";
        rights->AppendParamsTo(params);
    }
    if (!sortColumns.IsEmpty())
        text += u" ORDER BY " + Join(sortColumns, u", ", true);
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        Open_(Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SQLQuery::Create(text, params)));
    if (rows->IsEmpty() || rows->GetEOF())
        return false;
    const Tablora::FieldsC fields(rows->GetFields());
    // Only the first row is read. Should the key match several, the sort columns decide which one
    // that is.
    for (int i = 0; i < display.Count(); ++i)
        values.Add(Tablora::GetStringValue(fields, 1 + i));
    columns = display;
    return true;
}

// Gives the display values of one row as a single text, for example Smith;Berlin. No extra filter
// is passed, but the client's rights still apply inside GetLookupArray. On false, out is empty.
bool DBQueryService::GetLookupValue(const String& key, FieldDefPtrC fieldDef, unsigned long language,
                                    String& out) const
{
    out.Empty();
    StringArray values;
    StringArray columns;
    if (!GetLookupArray(key, std::move(fieldDef), language, values, columns, {}))
        return false;
    out = Join(values, u";", false);
    return true;
}

void DBQueryService::SelectColumnValues(const String& table, const String& column,
                                        Holdwell::CoPtrC<Askwell::IFilter> filter, StringArray& out,
                                        bool distinct)
{
    out.RemoveAll();
    const Holdwell::AutoPtr<KelmarDoc::DatabaseService> database = m_pSession->GetDatabaseService();
    // Both names are checked first, so a wrong one raises an error that names the table or column,
    // not a failed SQL statement.
    if (!database->TableExists(table))
        Faulter::ThrowException(u"Table %s does not exist", table.SQuote());
    if (!database->ColumnExists(table, column))
        Faulter::ThrowException(u"Table %s does not contain column %s", table.SQuote(), column.SQuote());
    const Holdwell::CoPtr<Askwell::SelectQuery> query =
        Askwell::SelectQuery::Create(QuotedSqlName(column), table, filter, String(), distinct);
    const Holdwell::CoPtr<Tablora::IRecordset> rows = Open_(Holdwell::CoPtrC<Askwell::IQuery>(query));
    if (rows->IsEmpty())
        return;
    for (; !rows->GetEOF(); rows->MoveNext())
        out.Add(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0));
}

// Takes only the first column of each row; further columns of the query are ignored.
void DBQueryService::SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                        StringArray& out) const
{
    out.RemoveAll();
    const Holdwell::CoPtr<Tablora::IRecordset> rows = Open_(query);
    if (rows->IsEmpty())
        return;
    for (; !rows->GetEOF(); rows->MoveNext())
        out.Add(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0));
}

void DBQueryService::SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                               StringArray& columnNames) const
{
    rows.SetSize(0, 0);
    columnNames.RemoveAll();
    const Holdwell::CoPtr<Tablora::IRecordset> set = Open_(query);
    if (set.IsNull())
        Faulter::ThrowAssertException("!pRecordset.IsEmpty()", kFile, __LINE__);
    // A result without rows returns before the names are read, so columnNames stays empty here.
    // The bounded overloads do fill it in that case.
    if (set->IsEmpty())
        return;
    const Tablora::FieldsC fields(set->GetFields());
    const int count = fields->GetCount();
    for (int i = 0; i < count; ++i)
        columnNames.Add(fields->GetFieldName(i));
    // The width is fixed before the first row is added. The first argument counts columns and the
    // second rows, which then grow with AddRow.
    rows.SetSize(count, 0);
    for (; !set->GetEOF(); set->MoveNext()) {
        const Tablora::FieldsC row(set->GetFields());
        const vosk::Array2T<String>::RowPtr cells(new vosk::ArrayT<String>);
        for (int i = 0; i < count; ++i)
            cells->Add(Tablora::GetStringValue(row, i));
        rows.AddRow(cells);
    }
}

// Collects the rows of the reader overload into an array. The result is true when the query had
// more rows than maxRows.
bool DBQueryService::SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                               StringArray& columnNames, int maxRows) const
{
    rows.SetSize(0, 0);
    const bool more =
        SelectSQL(query, columnNames, maxRows, [&rows](const Tablora::FieldsC& row, int columns) {
            // A row count of 0 marks the first call, the earliest moment at which the width is
            // known here. After AddRow the count is 1, so the size is not set again and no row is
            // lost.
            if (rows.GetRowCount() == 0)
                rows.SetSize(columns, 0);
            const vosk::Array2T<String>::RowPtr cells(new vosk::ArrayT<String>);
            for (int i = 0; i < columns; ++i)
                cells->Add(Tablora::GetStringValue(row, i));
            rows.AddRow(cells);
        });
    // With no row the reader never ran, so the width is taken from the column names and an empty
    // result still has its columns.
    if (rows.GetRowCount() == 0)
        rows.SetSize(columnNames.Count(), 0);
    return more;
}

bool DBQueryService::SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, StringArray& columnNames,
                               int maxRows, const RowReader& row) const
{
    columnNames.RemoveAll();
    // Zero or a negative maxRows means no bound. A bound of 100 opens at most 101 rows. For
    // INT_MAX the addition would overflow, so the record set is opened without a limit and only
    // the loop below counts.
    const bool bounded = maxRows > 0;
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetCommandText(connection->GetCommandText(query));
    command->CreateParams(query->GetParams());
    // One row over the bound tells that there were more.
    const Holdwell::CoPtr<Tablora::IRecordset> set = command->OpenRecordset(
        bounded && maxRows < INT_MAX ? maxRows + 1 : 0, adOpenForwardOnly, adLockReadOnly, adUseClient);
    if (set.IsNull())
        Faulter::ThrowAssertException("!pRecordset.IsEmpty()", kFile, __LINE__);
    // The names are read before the test for an empty result, so the caller learns the columns
    // even when there are no rows.
    const Tablora::FieldsC fields(set->GetFields());
    const int count = fields->GetCount();
    for (int i = 0; i < count; ++i)
        columnNames.Add(fields->GetFieldName(i));
    if (set->IsEmpty())
        return false;
    int read = 0;
    for (; !set->GetEOF(); set->MoveNext()) {
        // Tested before the row is handed on, so the reader gets at most maxRows rows. With a
        // bound of 100, the 101st row only proves that there are more; exactly 100 rows end the
        // loop and give false.
        if (bounded && read == maxRows)
            return true;
        // The fields are the record set's own and show each row it moves to.
        row(fields, count);
        ++read;
    }
    return false;
}

void DBQueryService::SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, String& out,
                                 const String& defaultValue) const
{
    // Set before the query runs, so the default stands when there is no row, when the first value
    // is null and also when opening throws.
    out = defaultValue;
    const Holdwell::CoPtr<Tablora::IRecordset> rows = Open_(query);
    if (HasFirstValue(rows))
        out = Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0);
}

void DBQueryService::SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, int& out,
                                 int defaultValue) const
{
    // Same rule as for the text form: the default stays unless the first row has a non-null first
    // column.
    out = defaultValue;
    const Holdwell::CoPtr<Tablora::IRecordset> rows = Open_(query);
    if (HasFirstValue(rows))
        out = Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0);
}

// ---- the session's typed access ----------------------------------------------------

Holdwell::AutoPtr<DBQueryService> DBSessionBase::GetQueryService_()
{
    return Holdwell::AutoPtr<DBQueryService>(m_pQueryService);
}

Holdwell::AutoPtrC<DBQueryService> DBSessionBase::GetQueryService_() const
{
    // The held service is first taken as a const KelmarDoc::QueryService and then narrowed to
    // DBQueryService, so a const session hands out only const access.
    return Holdwell::AutoPtrC<DBQueryService>(Holdwell::AutoPtrC<KelmarDoc::QueryService>(m_pQueryService));
}

} // namespace KelmarDB
