/*
 * Turns a change to one row of a record set into a single parameterised INSERT, UPDATE or DELETE.
 * FindWriteTarget decides whether the columns allow this and yields the table and key positions
 * that the three writers take. UpdateRow and DeleteRow get their WHERE clause from KeyCondition,
 * built on the row as it was read, and statements are sent through RunOnOneRow, which turns an
 * affected count other than one into an error. Markers are positional, so values must be pushed in
 * the order their question marks appear in the text.
 */
#include "writeback.h"

#include "platform/chartype.h"

namespace platform::dataaccess {

namespace {

bool SameName(std::u16string_view a, std::u16string_view b)
{
    // The result 2 means equal; 1 and 3 order the names and 0 is a failure, which thus counts as
    // different. The last argument ignores case.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                true) == 2;
}

BoundValue Bound(const Value& value)
{
    return BoundValue{adEmpty, BoundVariant(value.Get())};
}

// " WHERE "k1" = ? AND "k2" = ?" with the key values of `original`; a key column
// that reads NULL matches with IS NULL, which binds nothing.
std::u16string KeyCondition(const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                            std::span<const Value> original, std::vector<BoundValue>& values)
{
    std::u16string where = u" WHERE ";
    for (std::size_t i = 0; i < target.keys.size(); ++i) {
        // The key holds positions in `columns`, and `original` is indexed the same way, so it
        // needs a cell for each column.
        const std::size_t column = target.keys[i];
        if (i > 0)
            where += u" AND ";
        where += QuoteName(columns[column].baseColumn);
        // In SQL a comparison with NULL is not true even for a NULL, so a bound null would find no
        // row.
        if (original[column].IsNull()) {
            where += u" IS NULL";
        } else {
            where += u" = ?";
            values.push_back(Bound(original[column]));
        }
    }
    return where;
}

// Runs a change that must meet exactly one row.
HRESULT RunOnOneRow(Session& session, const std::u16string& sql, const std::vector<BoundValue>& values,
                    LONG timeout, ErrorList& errors)
{
    LONG affected = 0;
    if (const HRESULT hr = session.Execute(sql, kNoStamp, values, timeout, nullptr, &affected); FAILED(hr))
        return hr;
    // Zero means that no row has these key values any longer, for instance because another session
    // deleted it or changed its key.
    if (affected != 1)
        return errors.Add(DB_E_CONCURRENCYVIOLATION, u"Row cannot be located for updating. Some values may "
                                                     u"have been changed since it was last read.");
    return S_OK;
}

} // namespace

std::u16string QuoteName(std::u16string_view name)
{
    std::u16string quoted = u"\"";
    for (const char16_t c : name) {
        // The name a"b becomes "a""b", so a quote inside cannot end the identifier early.
        if (c == u'"')
            quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

std::optional<WriteTarget> FindWriteTarget(Session& session, const std::vector<ColumnInfo>& columns)
{
    if (columns.empty())
        return std::nullopt;
    WriteTarget target;
    target.table = columns[0].baseTable;
    for (const ColumnInfo& column : columns)
        if (column.baseTable.empty() || column.baseColumn.empty() ||
            !SameName(column.baseTable, target.table))
            return std::nullopt;
    std::vector<std::u16string> keys;
    // Without a primary key nothing would tell the row apart from others, so the record set stays
    // read-only.
    if (FAILED(session.KeyColumns(target.table, keys)) || keys.empty())
        return std::nullopt;
    for (const std::u16string& key : keys) {
        // columns.size() stands for "not found". The search ends at the first match, so a key
        // column selected twice is taken from its first place.
        std::size_t found = columns.size();
        for (std::size_t i = 0; i < columns.size() && found == columns.size(); ++i)
            if (SameName(columns[i].baseColumn, key))
                found = i;
        // With a key of (a, b) and only a shown, a condition on a alone could meet several rows.
        if (found == columns.size())
            return std::nullopt;
        target.keys.push_back(found);
    }
    return target;
}

HRESULT InsertRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> row, const std::vector<bool>& given, LONG timeout, ErrorList& errors)
{
    std::u16string names, markers;
    std::vector<BoundValue> values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!given[i])
            continue;
        // Each column named also pushes one value, nulls included, so an empty list marks the
        // first column.
        if (!values.empty()) {
            names += u", ";
            markers += u", ";
        }
        names += QuoteName(columns[i].baseColumn);
        markers += u'?';
        values.push_back(Bound(row[i]));
    }
    const std::u16string table = QuoteName(target.table);
    const std::u16string sql = values.empty()
                                   ? u"INSERT INTO " + table + u" DEFAULT VALUES"
                                   : u"INSERT INTO " + table + u" (" + names + u") VALUES (" + markers + u")";
    return RunOnOneRow(session, sql, values, timeout, errors);
}

HRESULT UpdateRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> original, std::span<const Value> row,
                  const std::vector<bool>& changed, LONG timeout, ErrorList& errors)
{
    std::u16string sets;
    std::vector<BoundValue> values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!changed[i])
            continue;
        if (!values.empty())
            sets += u", ";
        sets += QuoteName(columns[i].baseColumn) + u" = ?";
        values.push_back(Bound(row[i]));
    }
    // With no column changed there is no SET list to write, and the database is not asked.
    if (values.empty())
        return S_OK;
    // KeyCondition appends its values behind those of the SET list, matching the marker order. A
    // changed key column is bound twice: its new value from `row` in SET, its old one from
    // `original` in WHERE.
    const std::u16string sql = u"UPDATE " + QuoteName(target.table) + u" SET " + sets +
                               KeyCondition(target, columns, original, values);
    return RunOnOneRow(session, sql, values, timeout, errors);
}

HRESULT DeleteRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> original, LONG timeout, ErrorList& errors)
{
    std::vector<BoundValue> values;
    // Building the text also fills `values`, so this has to be finished before the statement is
    // run.
    const std::u16string sql =
        u"DELETE FROM " + QuoteName(target.table) + KeyCondition(target, columns, original, values);
    return RunOnOneRow(session, sql, values, timeout, errors);
}

} // namespace platform::dataaccess
