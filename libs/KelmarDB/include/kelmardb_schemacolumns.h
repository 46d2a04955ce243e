// The in-memory form of a relational schema description: columns, index columns and
// indexes, each writing itself as an element of the description, and the maps from
// table names to a table's columns, primary key and indexes.
//
// What the objects write (attributes in this order; a bracketed one only when it
// differs from its default):
//
//   | object      | element  | attributes                                             |
//   |-------------|----------|--------------------------------------------------------|
//   | Column      | "Column" | Name, Type, [Size > 0], [Default not empty],           |
//   |             |          | [NotNull "true"]                                       |
//   | Index       | "Index"  | [Unique "true"]; one "Column" per column; nothing at   |
//   |             |          | all for an index without columns                       |
//   | IndexColumn | "Column" | Name, [Direction not Normal]                           |
//
// A column is shared by every table that holds it: tables described alike hold the
// very same objects, so a change to one column shows in all of them. The name is a
// column's key in a ColumnHashList; rename a column only while no list holds it.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashLists.h>
#include <vosk_HashMaps.h>
#include <vosk_Iterators.h>
#include <vosk_Strings.h>
#include <vosk_XMLWriteStream.h>

#include <atomic>
#include <cstdint>

namespace KelmarDB_SqlScriptGen {

// The role of a table: a general table, a document type's table (which starts with
// the default document table's columns, key and indexes) or its history table.
enum class TableType
{
    General = 0,
    Document = 1,
    History = 2,
};

class Column
{
public:
    enum class ColumnType
    {
        Binary = 0,
        Boolean = 1,
        Date = 2,
        Integer = 3,
        Long = 4,
        Text = 5, // a string of at most `size` characters
    };

    // Nullable, without a default. The count starts at 1, the creator's reference.
    Column(const Textura::StringT<char16_t>& name, ColumnType type, std::int32_t size);
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;
    ~Column() = default;

    // Size 0 but for Text. The default of Boolean is "true" or "false"; that of
    // Integer and Long the decimal text of `defaultValue`, none for -1.
    static Holdwell::RefPtr<Column> Binary(const Textura::StringT<char16_t>& name);
    static Holdwell::RefPtr<Column> Boolean(const Textura::StringT<char16_t>& name, bool defaultValue);
    static Holdwell::RefPtr<Column> Date(const Textura::StringT<char16_t>& name);
    static Holdwell::RefPtr<Column> Integer(const Textura::StringT<char16_t>& name, int defaultValue = -1);
    static Holdwell::RefPtr<Column> Long(const Textura::StringT<char16_t>& name, int defaultValue = -1);
    static Holdwell::RefPtr<Column> Text(const Textura::StringT<char16_t>& name, std::int32_t size);

    const Textura::StringT<char16_t>& GetName() const { return m_strName; }
    // Asserts that the name is not empty.
    void SetName(const Textura::StringT<char16_t>& name);
    ColumnType GetType() const { return m_Type; }
    std::int32_t GetSize() const { return m_nSize; }
    const Textura::StringT<char16_t>& GetDefaultValue() const { return m_strDefaultValue; }
    void SetDefaultValue(const Textura::StringT<char16_t>& text) { m_strDefaultValue = text; }
    bool IsNullable() const { return m_bNullable; }
    void SetNullable(bool nullable) { m_bNullable = nullable; }

    // The names unit by unit, case counting, as the column lists tell names apart:
    // negative, 0 or positive.
    int CompareName(const Column& other) const { return CompareName(other.m_strName); }
    int CompareName(const Textura::LightStringT<char16_t>& name) const;

    int AddRef() { return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // At 0 the count becomes 65535 before the column goes, so that references taken
    // and dropped while it is destroyed cannot destroy it again.
    int Release();

    void WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const;

private:
    std::atomic<std::int32_t> m_nRefCount{1};
    Textura::StringT<char16_t> m_strName;
    ColumnType m_Type;
    std::int32_t m_nSize;
    Textura::StringT<char16_t> m_strDefaultValue;
    bool m_bNullable = true;
};

using ColumnPtr = Holdwell::RefPtr<Column>;

// One column of an index: the column's name and the order it is indexed in.
class IndexColumn
{
public:
    enum class Direction
    {
        Normal = 0,
        Reverse = 1,
        Both = 2,
    };

    // Asserts that the name is not empty.
    IndexColumn(const Textura::StringT<char16_t>& name, Direction direction);

    const Textura::StringT<char16_t>& GetName() const { return m_strName; }
    Direction GetDirection() const { return m_Direction; }
    // The same name, unit by unit with case, and the same direction.
    bool IsEqual(const IndexColumn& other) const;

    // For the index's hash list, which keys a column by its whole value.
    bool operator==(const IndexColumn& other) const { return IsEqual(other); }
    int GetHashValue() const;

private:
    Textura::StringT<char16_t> m_strName;
    Direction m_Direction;
};

// An index's columns in the order they were added; an equal column added again moves
// to the end.
using IndexColumn_HashList = vosk::HashListT<IndexColumn>;

class Index : public Holdwell::UnknownImplBase
{
public:
    // Asserts that the table name is not empty.
    static Holdwell::CoPtr<Index> Create(const Textura::StringT<char16_t>& tableName, bool unique);

    const Textura::StringT<char16_t>& GetTableName() const { return m_strTableName; }
    bool IsUnique() const { return m_bUnique; }
    int GetColumnCount() const { return m_Columns.GetCount(); }

    // Asserts that the name is not empty. An equal column present moves to the end
    // instead of being added again.
    void AddColumn(const Textura::StringT<char16_t>& name, IndexColumn::Direction direction);
    void AddColumn(const IndexColumn& column);
    // On the first column; in the order the columns were added.
    IndexColumn_HashList::Iterator GetColumns() const { return m_Columns.GetFirst(); }

    virtual void WriteToXML(const vosk::IXMLWriteStreamPtr& stream) const;

protected:
    Index(const Textura::StringT<char16_t>& tableName, bool unique);
    ~Index() override = default;

    // Answers Index itself; the base answers IUnknown.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Textura::StringT<char16_t> m_strTableName;
    IndexColumn_HashList m_Columns;
    bool m_bUnique;
};

using IndexPtr = Holdwell::CoPtr<Index>;

// The text forms, the enumerators' names, matched with case. Each table is built once,
// when the library is loaded. A text that is no member's leaves `out` unchanged and
// answers false.
Textura::StringT<char> EnumToStringA(Column::ColumnType value);
Textura::StringT<char16_t> EnumToStringW(Column::ColumnType value);
bool StringAToEnum(const Textura::LightStringT<char>& text, Column::ColumnType& out);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, Column::ColumnType& out);
Textura::StringT<char> EnumToStringA(IndexColumn::Direction value);
Textura::StringT<char16_t> EnumToStringW(IndexColumn::Direction value);
bool StringAToEnum(const Textura::LightStringT<char>& text, IndexColumn::Direction& out);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, IndexColumn::Direction& out);
Textura::StringT<char> EnumToStringA(TableType value);
Textura::StringT<char16_t> EnumToStringW(TableType value);
bool StringAToEnum(const Textura::LightStringT<char>& text, TableType& out);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, TableType& out);

// ---- the tables of a schema -------------------------------------------------------

// A table's columns in table order, keyed by name with case; adding a column whose
// name is present adds nothing and moves the present column to the end.
using ColumnHashList = vosk::HashListT<ColumnPtr, vosk::HashTableTraits_ByName<ColumnPtr>>;
using IndexArray = vosk::ArrayT<IndexPtr>;
// The key columns of a table, in key order.
using PrimaryKeyArray = vosk::ArrayT<Textura::StringT<char16_t>>;

// A map entry is shared: two holders of one entry see the same list.
using ColumnHashListPtr = Holdwell::RefDataPtr<ColumnHashList>;
using IndexArrayPtr = Holdwell::RefDataPtr<IndexArray>;
using PrimaryKeyArrayPtr = Holdwell::RefDataPtr<PrimaryKeyArray>;

// Table names compared with case.
using TableNameTraits = vosk::HashTableTraits_String<Textura::StringT<char16_t>>;
using TableColumnsMap = vosk::HashMapT<Textura::StringT<char16_t>, ColumnHashListPtr, TableNameTraits>;
using IndexesMap = vosk::HashMapT<Textura::StringT<char16_t>, IndexArrayPtr, TableNameTraits>;
using TablePrimaryKeysMap = vosk::HashMapT<Textura::StringT<char16_t>, PrimaryKeyArrayPtr, TableNameTraits>;

} // namespace KelmarDB_SqlScriptGen

PLATFORM_DEFINE_UUID(KelmarDB_SqlScriptGen::Index, 0x779E4959, 0xAE10, 0x4D20, 0xA3, 0x77, 0x6C, 0x3C, 0xF6,
                     0xC2, 0x62, 0x49);
