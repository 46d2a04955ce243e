// SQL destinations: the columns of tables of the SQL back end into which a field's
// value is copied when a document is saved there, and per segment the key columns
// of each destination table. Names reach SQL as quoted identifiers; every name a
// definition gives passes the one SQL-name check before it is kept.
#pragma once

#include <KelmarDef_ChangeStamp.h>

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

#include <map>
#include <string>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

// The key columns of one destination table of a segment; an empty name means the
// column is not used. Counted atomically when made thread-safe (as a thread-safe
// segment makes its tables): the server's request threads share them.
class SqlDestTable : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    SqlDestTable(const String& table, const String& docKeyColumn, const String& blockKeyColumn,
                 const String& detailTagColumn, const String& detailNumberColumn,
                 const String& parentBlockKeyColumn, bool threadSafe);
    static Holdwell::AutoPtr<SqlDestTable> Create(const String& table, const String& docKeyColumn,
                                                  const String& blockKeyColumn, const String& detailTagColumn,
                                                  const String& detailNumberColumn,
                                                  const String& parentBlockKeyColumn, bool threadSafe);

    const String& GetTableName() const { return m_TableName; }
    String GetDocKeyColumn() const { return m_DocKeyColumn; }
    String GetBlockKeyColumn() const { return m_BlockKeyColumn; }
    String GetDetailTagColumn() const { return m_DetailTagColumn; }
    String GetDetailNumberColumn() const { return m_DetailNumberColumn; }
    String GetParentBlockKeyColumn() const { return m_ParentBlockKeyColumn; }
    int GetTableNameHashValue() const { return m_TableName.GetHashValue(); }
    // Case-sensitive three-way comparison of the table names.
    int CompareTableName(const LightString& name) const;
    int CompareTableName(const SqlDestTable& other) const { return CompareTableName(other.m_TableName); }
    // Each non-empty column replaces the table's; an empty one leaves it.
    void MergeKeyColumns_(const String& docKeyColumn, const String& blockKeyColumn,
                          const String& detailTagColumn, const String& detailNumberColumn,
                          const String& parentBlockKeyColumn);
    void SetDocKeyColumn_(const String& column)
    {
        m_DocKeyColumn = column;
        NoteChange();
    }

    // Hash traits that key a table of held tables by table name, case-sensitive:
    // one table object per name and segment, found with a bare name as well.
    struct CompareByTableName
    {
        static int HashValue(const LightString& name) { return name.GetHashValue(); }
        static int HashValue(const Holdwell::AutoPtrC<SqlDestTable>& table)
        {
            return table->GetTableNameHashValue();
        }
        static bool Equal(const Holdwell::AutoPtrC<SqlDestTable>& a,
                          const Holdwell::AutoPtrC<SqlDestTable>& b)
        {
            return a->CompareTableName(*b) == 0;
        }
        static bool Equal(const Holdwell::AutoPtrC<SqlDestTable>& table, const LightString& name)
        {
            return table->CompareTableName(name) == 0;
        }
    };

private:
    String m_TableName;
    String m_DocKeyColumn;
    String m_BlockKeyColumn;
    String m_DetailTagColumn;
    String m_DetailNumberColumn;
    String m_ParentBlockKeyColumn;
};

// One destination: table (empty: the document definition's own), column, the part
// of the value it takes, the condition under which it applies, the child fields that
// feed it, and three flags. Its content is the first five; the flags do not count.
// Counted atomically when made thread-safe, as a field of a thread-safe segment makes
// its destinations.
class SqlDest : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    SqlDest(const String& table, const String& column, const String& valuePart, const String& condition,
            const vosk::IteratorT_<String>& sourceFields, bool threadSafe);
    static Holdwell::AutoPtr<SqlDest> Create(const String& table, const String& column,
                                             const String& valuePart, const String& condition,
                                             const vosk::IteratorT_<String>& sourceFields, bool threadSafe);

    String GetTableName() const { return m_TableName; }
    String GetColumnName() const { return m_ColumnName; }
    const String& GetValuePart() const { return m_ValuePart; }
    const String& GetCondition() const { return m_Condition; }
    vosk::IteratorT_<String> GetSourceFields() const;
    void SetSourceFields(const vosk::IteratorT_<String>& fields);
    bool HasSourceFields() const { return !m_SourceFields.empty(); }
    void EmptySourceFields()
    {
        m_SourceFields.clear();
        NoteChange();
    }
    bool GetSortValues() const { return m_bSortValues; }
    bool GetRemoveDuplicateValues() const { return m_bRemoveDuplicateValues; }
    bool GetSqlSource() const { return m_bSqlSource; }
    void SetSortValues(bool value)
    {
        m_bSortValues = value;
        NoteChange();
    }
    void SetRemoveDuplicateValues(bool value)
    {
        m_bRemoveDuplicateValues = value;
        NoteChange();
    }
    void SetSqlSource(bool value) { m_bSqlSource = value; }

    // Table, column, value part and condition by code units, then the source fields
    // element by element (a prefix is smaller).
    int CompareContent(const SqlDest& other) const;
    // Never negative; equal content hashes alike.
    int GetContentHashValue() const;

    // Hash traits of a set of destinations by content (the flags do not count), and
    // the order a field writes its destinations in.
    struct CompareByContent
    {
        static int HashValue(const Holdwell::AutoPtrC<SqlDest>& dest) { return dest->GetContentHashValue(); }
        static bool Equal(const Holdwell::AutoPtrC<SqlDest>& a, const Holdwell::AutoPtrC<SqlDest>& b)
        {
            return a->CompareContent(*b) == 0;
        }
        static int Compare(const Holdwell::AutoPtrC<SqlDest>& a, const Holdwell::AutoPtrC<SqlDest>& b)
        {
            return a->CompareContent(*b);
        }
    };

    // "kx:SqlDest" with its key columns from the segment's table of this destination.
    void WriteXML(Markwell::XMLWriteStream& stream, const Holdwell::AutoPtrC<SqlDestTable>& table) const;

private:
    String m_TableName;
    String m_ColumnName;
    String m_ValuePart;
    String m_Condition;
    std::vector<String> m_SourceFields;
    bool m_bSortValues = true;
    bool m_bRemoveDuplicateValues = true;
    bool m_bSqlSource = false;
};

// A key-column text ("DK;T2.DK2"): a default column and columns per table.
class KeyColumnMap
{
public:
    using String = Textura::StringT<char16_t>;
    // Raises 1038 for a second default column.
    explicit KeyColumnMap(const Textura::LightStringT<char16_t>& text);
    // The table's own column when it has one, else the default (perhaps empty).
    String Lookup(const String& table) const;

private:
    String m_Default;
    std::map<std::u16string, String> m_Columns;
};

// The words of a ";"-separated list, each trimmed of white space; empty ones dropped.
std::vector<Textura::StringT<char16_t>> SplitTrimmed(const Textura::LightStringT<char16_t>& text);

} // namespace KelmarDef
