/*
 * Holds the columns of a table view and the groups they belong to, and builds from them the column
 * lists for SQL queries. A group combines its columns with a table, a primary key and a free list
 * of additional SQL columns. Names meant for SQL are checked when they are set or passed in, so
 * the two GetSQLColumns methods only split, merge and join text that has been through the check.
 * One keeps the order and leaves names as they are; the other adds the table name, sorts and
 * removes duplicates. Both types write themselves as XML, a group writing its columns inside its
 * own element.
 */
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ColumnDefs.h>

#include <Holdwell_RefObject.h>
#include <Lexmoor_SqlName.h>
#include <Textura_Compare.h>
#include <ZEPT_TextUtils.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <vector>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;

int Compare(const String& a, const Textura::LightStringT<char16_t>& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

vosk::ArrayT<String> SplitColumns(const String& text)
{
    vosk::ArrayT<String> items;
    ZEPT::Split(text, items, u',', true);
    return items;
}

bool Contains(const vosk::ArrayT<String>& items, const String& item)
{
    for (int i = 0; i < items.Count(); ++i) {
        if (Compare(items[i], item) == 0)
            return true;
    }
    return false;
}

// The separator depends on the text so far, not on the position: "A" and "B" give "A, B", while
// empty items at the front add nothing at all.
String Join(const std::vector<String>& items)
{
    String text;
    for (const String& item : items) {
        if (!text.IsEmpty())
            text += u", ";
        text += item;
    }
    return text;
}

// Every name of a comma-separated list passes the check.
void CheckColumnList(const String& columns, const String& owner)
{
    const vosk::ArrayT<String> items = SplitColumns(columns);
    for (int i = 0; i < items.Count(); ++i)
        Lexmoor::CheckSqlName(items[i], owner);
}

// The enum value is the index, so the names must stay in the order of the enum. A value outside 0
// to 2 gives null, and WriteXML then omits the attribute. AlignmentName and SizingName work the
// same way.
const char16_t* DataTypeName(ColumnDataType type)
{
    static const char16_t* const kNames[] = {u"String", u"TimeRange", u"Integer"};
    return type >= 0 && type < 3 ? kNames[type] : nullptr;
}

const char16_t* AlignmentName(ColTextAlignment alignment)
{
    static const char16_t* const kNames[] = {u"Left", u"Right"};
    return alignment >= 0 && alignment < 2 ? kNames[alignment] : nullptr;
}

const char16_t* SizingName(ColSizingMode mode)
{
    static const char16_t* const kNames[] = {u"Default", u"Absolute", u"Relative"};
    return mode >= 0 && mode < 3 ? kNames[mode] : nullptr;
}

} // namespace

// ---- ColumnDef ------------------------------------------------------------------------

ColumnDef::ColumnDef(const String& name, const String& sqlName, const String& sqlSortName,
                     const String& tagID, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_Name(name), m_TagID(tagID)
{
    // The setters are used so that names given at construction pass the same check as later ones.
    // They hand m_Name to the check, which the initializer list has already filled.
    SetSQLColumnName(sqlName);
    SetSQLSortColumnName(sqlSortName);
}

ColumnDefPtr ColumnDef::Create(const String& name, const String& sqlName, const String& sqlSortName,
                               const String& tagID, bool threadSafe)
{
    return ColumnDefPtr(
        new Holdwell::AutoObjectBase<ColumnDef>(name, sqlName, sqlSortName, tagID, threadSafe));
}

int ColumnDef::CompareName(const LightString& name) const
{
    return Compare(m_Name, name);
}

int ColumnDef::CompareSQLName(const LightString& name) const
{
    return Compare(m_SQLName, name);
}

int ColumnDef::CompareSQLSortName(const LightString& name) const
{
    return Compare(m_SQLSortName, name);
}

// Appends without clearing, because GetSQLColumns passes the same array through all columns of a
// group. Empty names are skipped, so a column adds none, one or two entries.
void ColumnDef::GetRelevantSQLColumnNames(vosk::ArrayT<String>& names) const
{
    if (!m_SQLName.IsEmpty())
        names.Add(m_SQLName);
    if (!m_SQLSortName.IsEmpty())
        names.Add(m_SQLSortName);
}

void ColumnDef::SetSQLColumnName(const String& name)
{
    // Checked before it is stored, so a name refused with an exception leaves the previous one in
    // place.
    Lexmoor::CheckSqlName(name, m_Name);
    m_SQLName = name;
}

void ColumnDef::SetSQLSortColumnName(const String& name)
{
    Lexmoor::CheckSqlName(name, m_Name);
    m_SQLSortName = name;
}

void ColumnDef::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:ColumnDef", false);
    stream.WriteAttribute(u"Name", m_Name);
    stream.WriteAttribute(u"SQLName", m_SQLName);
    // The definition reader requires "Tag": written even when empty.
    stream.WriteAttribute(u"Tag", m_TagID);
    stream.WriteAttributeIfNotEmpty(u"SQLSortName", m_SQLSortName);
    stream.WriteAttributeIfNotEmpty(u"Caption", m_Caption);
    // A type, sizing mode or alignment without a known name is left out rather than written as a
    // number.
    if (const char16_t* type = DataTypeName(m_DataType))
        stream.WriteAttribute(u"Type", type);
    // Every width, 0 included, so that it reads back as it was.
    stream.WriteAttribute(u"Width", m_nWidth);
    if (const char16_t* sizing = SizingName(m_SizingMode))
        stream.WriteAttribute(u"SizingMode", sizing);
    if (const char16_t* alignment = AlignmentName(m_TextAlignment))
        stream.WriteAttribute(u"TextAlignment", alignment);
    // Written only when true, so a missing attribute stands for a column that is not the default
    // sorting.
    if (m_bDefaultSorting)
        stream.WriteAttribute(u"DefaultSorting", true);
    stream.EndWriteElement(u"kx:ColumnDef");
}

// ---- ColumnDefGroup -------------------------------------------------------------------

ColumnDefGroup::ColumnDefGroup(const String& id, bool threadSafe, const String& table)
    : Loomer::MTRefObject(threadSafe), m_ID(id)
{
    // Goes through the setter for the check, which is given m_ID as the owner; that member is
    // already set at this point.
    SetTable(table);
}

ColumnDefGroupPtr ColumnDefGroup::Create(const String& id, bool threadSafe, const String& table)
{
    return ColumnDefGroupPtr(new Holdwell::AutoObjectBase<ColumnDefGroup>(id, threadSafe, table));
}

// Takes the column as it is, without looking for one of the same name. The searches below return
// the first match, so the order of adding decides between duplicates.
void ColumnDefGroup::AddColumnDef(ColumnDefPtr column)
{
    m_Columns.Add(column);
}

// Looks for the very object, not for an equal name, and removes one entry. The others keep their
// order, and a column that is not in the group changes nothing.
void ColumnDefGroup::RemoveColumnDef(ColumnDefPtr& column)
{
    for (int i = 0; i < m_Columns.Count(); ++i) {
        if (m_Columns[i].Get() == column.Get()) {
            m_Columns.RemoveAt(i);
            return;
        }
    }
}

vosk::IteratorT_<ColumnDefPtr> ColumnDefGroup::GetColumnDefsBegin() const
{
    // Copies the pointers, not the columns: adding or removing columns later does not affect the
    // iterator, but changes to a column itself are seen through it.
    std::vector<ColumnDefPtr> columns;
    for (int i = 0; i < m_Columns.Count(); ++i)
        columns.push_back(m_Columns[i]);
    return Private::Snapshot(std::move(columns));
}

bool ColumnDefGroup::FindColumnDefByName(const LightString& name, ColumnDefPtrC& out) const
{
    // Cleared first, so that a failed search never leaves the caller with a column from an earlier
    // one. The other searches do the same.
    out = ColumnDefPtrC();
    for (int i = 0; i < m_Columns.Count(); ++i) {
        if (m_Columns[i]->CompareName(name) == 0) {
            out = m_Columns[i];
            return true;
        }
    }
    return false;
}

bool ColumnDefGroup::FindColumnDefBySQLName(const LightString& name, ColumnDefPtrC& out) const
{
    out = ColumnDefPtrC();
    for (int i = 0; i < m_Columns.Count(); ++i) {
        if (m_Columns[i]->CompareSQLName(name) == 0) {
            out = m_Columns[i];
            return true;
        }
    }
    return false;
}

bool ColumnDefGroup::FindColumnDefBySQLSortName(const LightString& name, ColumnDefPtrC& out) const
{
    out = ColumnDefPtrC();
    for (int i = 0; i < m_Columns.Count(); ++i) {
        if (m_Columns[i]->CompareSQLSortName(name) == 0) {
            out = m_Columns[i];
            return true;
        }
    }
    return false;
}

// The first column marked for default sorting wins, and without a mark the first column stands in.
// False therefore means that the group has no columns.
bool ColumnDefGroup::GetDefaultSortingColumnDef(ColumnDefPtrC& out) const
{
    out = ColumnDefPtrC();
    if (m_Columns.Count() == 0)
        return false;
    for (int i = 0; i < m_Columns.Count(); ++i) {
        if (m_Columns[i]->IsDefaultSorting()) {
            out = m_Columns[i];
            return true;
        }
    }
    out = m_Columns[0];
    return true;
}

void ColumnDefGroup::SetTable(const String& table)
{
    Lexmoor::CheckSqlName(table, m_ID);
    m_Table = table;
}

void ColumnDefGroup::SetPrimaryKeyColumn(const String& column)
{
    Lexmoor::CheckSqlName(column, m_ID);
    m_PrimaryKey = column;
}

void ColumnDefGroup::AddSQLColumns(const String& columns)
{
    CheckColumnList(columns, m_ID);
    // Lists are joined as text: "A" followed by "B, C" becomes "A, B, C". Repeated names stay in
    // the stored text and are dealt with, if at all, when a query list is built.
    if (m_SQLColumns.IsEmpty())
        m_SQLColumns = columns;
    else
        m_SQLColumns += String(u", ") + columns;
}

// Order matters here: additional columns first, then the primary key, then the columns' SQL names,
// each added only if not yet present. With "A" as additional column, the key K and columns A and
// B, the result is "A, K, B". Sort names are not included.
String ColumnDefGroup::GetSQLColumns() const
{
    vosk::ArrayT<String> items = SplitColumns(m_SQLColumns);
    if (!m_PrimaryKey.IsEmpty() && !Contains(items, m_PrimaryKey))
        items.Add(m_PrimaryKey);
    for (int i = 0; i < m_Columns.Count(); ++i) {
        const String name = m_Columns[i]->GetSQLColumnName();
        if (!Contains(items, name))
            items.Add(name);
    }
    std::vector<String> list;
    for (int i = 0; i < items.Count(); ++i)
        list.push_back(items[i]);
    return Join(list);
}

// Builds the list for a query that names its tables. With table T, extra column "U.X", key B and
// one column B with sort name A, the items U.X, B, A, B become "T.A, T.B, U.X". The result is
// sorted, so callers cannot rely on the order in which columns were added.
String ColumnDefGroup::GetSQLColumns(const String& table, const String& extraColumns) const
{
    CheckColumnList(extraColumns, m_ID);
    Lexmoor::CheckSqlName(table, m_ID);
    vosk::ArrayT<String> items = SplitColumns(extraColumns);
    for (int i = 0; i < m_Columns.Count(); ++i)
        m_Columns[i]->GetRelevantSQLColumnNames(items);
    const vosk::ArrayT<String> additional = SplitColumns(m_SQLColumns);
    for (int i = 0; i < additional.Count(); ++i)
        items.Add(additional[i]);
    if (!m_PrimaryKey.IsEmpty())
        items.Add(m_PrimaryKey);
    std::vector<String> list;
    for (int i = 0; i < items.Count(); ++i) {
        const String& item = items[i];
        bool qualified = false;
        // A point anywhere marks a name as already qualified, so it keeps its own table; the
        // others get the given one.
        for (int k = 0; k < item.Length() && !qualified; ++k)
            qualified = item[k] == u'.';
        list.push_back(qualified ? item : table + u"." + item);
    }
    // The sort must come before unique, which drops only neighbouring duplicates, and after the
    // table name is added, so that "A" and "T.A" merge for table T.
    std::sort(list.begin(), list.end(), [](const String& a, const String& b) { return Compare(a, b) < 0; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const String& a, const String& b) { return Compare(a, b) == 0; }),
               list.end());
    return Join(list);
}

void ColumnDefGroup::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:ColumnDefGroup", false);
    stream.WriteAttribute(u"ID", m_ID);
    stream.WriteAttributeIfNotEmpty(u"Table", m_Table);
    stream.WriteAttributeIfNotEmpty(u"PrimaryKeyColumn", m_PrimaryKey);
    // Writes the additional columns as stored, not the merged list from GetSQLColumns, so the
    // primary key and the columns' own names do not turn into additional columns when read back.
    stream.WriteAttributeIfNotEmpty(u"SqlColumns", m_SQLColumns);
    for (int i = 0; i < m_Columns.Count(); ++i)
        m_Columns[i]->WriteXML(stream);
    stream.EndWriteElement(u"kx:ColumnDefGroup");
}

} // namespace KelmarDef
