// Grid column definitions: the columns a list of documents or blocks shows, in
// named groups per SQL table. Table and column names reach SQL: each passes the SQL
// name check when it is set (a list of additional columns name by name).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

enum ColumnDataType
{
    cdtString = 0,
    cdtTimeRange = 1,
    cdtInteger = 2,
};

// A fixed underlying type: a value read from a file is checked against the range
// before it is used, which an enumeration of only two values could not hold.
enum ColTextAlignment : int
{
    ctaLeft = 0,
    ctaRight = 1,
};

enum ColSizingMode
{
    csmDefault = 0,
    csmAbsolute = 1,
    csmRelative = 2,
};

class ColumnDef;
using ColumnDefPtr = Holdwell::AutoPtr<ColumnDef>;
using ColumnDefPtrC = Holdwell::AutoPtrC<ColumnDef>;

class ColumnDef : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // Note the order: the sort column comes before the tag ID.
    ColumnDef(const String& name, const String& sqlName, const String& sqlSortName, const String& tagID,
              bool threadSafe);
    static ColumnDefPtr Create(const String& name, const String& sqlName, const String& sqlSortName,
                               const String& tagID, bool threadSafe);

    // Textura::StrCompare of the stored texts with the argument.
    int CompareName(const LightString& name) const;
    int CompareSQLName(const LightString& name) const;
    int CompareSQLSortName(const LightString& name) const;

    String GetColumnName() const { return m_Name; }
    String GetSQLColumnName() const { return m_SQLName; }
    // The sort column, or the SQL column when none is set.
    String GetSQLSortColumnName() const { return m_SQLSortName.IsEmpty() ? m_SQLName : m_SQLSortName; }
    // Appends the SQL column and the stored sort column, each when not empty.
    void GetRelevantSQLColumnNames(vosk::ArrayT<String>& names) const;
    String GetTagID() const { return m_TagID; }
    String GetColumnCaption() const { return m_Caption; }
    ColumnDataType GetDataType() const { return m_DataType; }
    int GetColumnWidth() const { return m_nWidth; }
    ColSizingMode GetSizingMode() const { return m_SizingMode; }
    ColTextAlignment GetTextAlignment() const { return m_TextAlignment; }
    bool IsDefaultSorting() const { return m_bDefaultSorting; }

    void SetColumnCaption(const String& caption) { m_Caption = caption; }
    void SetColumnName(const String& name) { m_Name = name; }
    void SetSQLColumnName(const String& name);
    void SetSQLSortColumnName(const String& name);
    void SetTagID(const String& tagID) { m_TagID = tagID; }
    void SetDataType(ColumnDataType type) { m_DataType = type; }
    void SetColumnWidth(int width) { m_nWidth = width; }
    void SetTextAlignment(ColTextAlignment alignment) { m_TextAlignment = alignment; }
    void SetSizingMode(ColSizingMode mode) { m_SizingMode = mode; }
    void SetDefaultSorting() { m_bDefaultSorting = true; }

    // "kx:ColumnDef": Name, SQLName and Tag always, SQLSortName and Caption when not
    // empty, Type, Width, SizingMode, TextAlignment, and DefaultSorting when set.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    String m_Name;
    String m_SQLName;
    String m_TagID;
    String m_SQLSortName;
    String m_Caption;
    ColumnDataType m_DataType = cdtString;
    int m_nWidth = -1;
    ColSizingMode m_SizingMode = csmDefault;
    ColTextAlignment m_TextAlignment = ctaLeft;
    bool m_bDefaultSorting = false;
};

class ColumnDefGroup;
using ColumnDefGroupPtr = Holdwell::AutoPtr<ColumnDefGroup>;
using ColumnDefGroupPtrC = Holdwell::AutoPtrC<ColumnDefGroup>;

class ColumnDefGroup : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    ColumnDefGroup(const String& id, bool threadSafe, const String& table);
    static ColumnDefGroupPtr Create(const String& id, bool threadSafe, const String& table);

    void AddColumnDef(ColumnDefPtr column);
    // Removes the first entry holding this very object.
    void RemoveColumnDef(ColumnDefPtr& column);
    int GetColumnDefCount() const { return m_Columns.Count(); }
    vosk::IteratorT_<ColumnDefPtr> GetColumnDefsBegin() const;
    bool FindColumnDefByName(const LightString& name, ColumnDefPtrC& out) const;
    bool FindColumnDefBySQLName(const LightString& name, ColumnDefPtrC& out) const;
    bool FindColumnDefBySQLSortName(const LightString& name, ColumnDefPtrC& out) const;
    // The first flagged column, else the first column; false only without columns.
    bool GetDefaultSortingColumnDef(ColumnDefPtrC& out) const;

    String GetID() const { return m_ID; }
    String GetTable() const { return m_Table; }
    void SetTable(const String& table);
    String GetPrimaryKeyColumn() const { return m_PrimaryKey; }
    void SetPrimaryKeyColumn(const String& column);
    // Appends ", " and the text (or takes the text when there are none yet).
    void AddSQLColumns(const String& columns);
    String GetAdditionSQLColumns() const { return m_SQLColumns; }

    // The select list without table names: additional columns, the primary key, then
    // each column's SQL column, without repeats.
    String GetSQLColumns() const;
    // The select list with `table` put before every unqualified name, sorted, without
    // repeats: the extra columns, every column's relevant columns, the additional
    // columns and the primary key.
    String GetSQLColumns(const String& table, const String& extraColumns) const;

    // "kx:ColumnDefGroup" with ID, then Table, PrimaryKeyColumn and SqlColumns when
    // not empty, and the columns.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    vosk::ArrayT<ColumnDefPtr> m_Columns;
    String m_ID;
    String m_Table;
    String m_SQLColumns;
    String m_PrimaryKey;
};

} // namespace KelmarDef
