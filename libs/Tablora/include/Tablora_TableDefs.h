// The catalogue of a connection: the tables and columns of its database, read once
// and kept, and the dialect's way of writing table names, function names and quoted
// names. Table and column names compare ignoring case. A connection makes its
// catalogue by driver type when it opens (CreateTableDefs).
#pragma once

#include "Tablora_Interfaces.h"

#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <Holdwell_ComObj.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tablora {

class DBConnection;

struct IColumnDef : public IUnknown
{
    // Case significant; 0 when equal.
    virtual int CompareName(const LightString& name) const = 0;
    virtual int GetDataType() const = 0; // a DataTypeEnum
    virtual String GetName() const = 0;
    virtual bool GetRequired() const = 0;
    virtual int GetSize() const = 0;
    virtual bool IsInteger() const = 0;
    virtual bool IsString() const = 0;

protected:
    ~IColumnDef() = default;
};

struct ITableDef : public IUnknown
{
    virtual void CheckColumnExists(const LightString& column) const = 0;
    virtual bool ColumnExists(const LightString& column) const = 0;
    virtual int Compare(const Holdwell::CoPtrC<ITableDef>& other) const = 0;
    virtual int CompareName(const LightString& name) const = 0;
    virtual bool FindColumnDef(const LightString& column, Holdwell::CoPtrC<IColumnDef>& out) const = 0;
    virtual Holdwell::CoPtrC<IColumnDef> GetColumnDef(const LightString& column) const = 0;
    virtual void GetColumnDefs(vosk::InserterT_<const Holdwell::CoPtrC<IColumnDef>&> inserter) const = 0;
    virtual String GetName() const = 0;
    virtual int GetNameHashValue() const = 0;
    virtual bool TableExists() const = 0;

protected:
    ~ITableDef() = default;
};

struct ITableDefs : public IUnknown
{
    virtual bool AllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const = 0;
    virtual void CheckAllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const = 0;
    virtual void CheckColumnExists(const LightString& table, const LightString& column) const = 0;
    virtual bool ColumnExists(const LightString& table, const LightString& column) const = 0;
    virtual bool FindColumnDef(const LightString& table, const LightString& column,
                               Holdwell::CoPtrC<IColumnDef>& out) const = 0;
    virtual bool FindTableDef(const LightString& table, Holdwell::CoPtrC<ITableDef>& out) const = 0;
    virtual String FormatFunctionName(const String& name) const = 0;
    // The dialect's quoted form of a name given without its quotes.
    virtual String FormatQuotedName(const String& name) const = 0;
    virtual String FormatTableName(const String& name) const = 0;
    virtual Holdwell::CoPtrC<IColumnDef> GetColumnDef(const LightString& table,
                                                      const LightString& column) const = 0;
    // -1 for an unknown table or column.
    virtual int GetColumnSize(const LightString& table, const LightString& column) const = 0;
    virtual String GetDBOwnerName() const = 0;
    virtual String GetDBSchemaName() const = 0;
    virtual String GetDefaultDBOwnerName() const = 0;
    virtual String GetDefaultDBSchemaName() const = 0;
    virtual Holdwell::CoPtrC<ITableDef> GetTableDef(const LightString& table) const = 0;
    virtual void GetTableDefs(vosk::InserterT_<const Holdwell::CoPtrC<ITableDef>&> inserter) const = 0;
    virtual void Invalidate() = 0;
    virtual void QueryDBSchema() = 0;
    virtual bool CanRunValidationQuery() const = 0;
    virtual String SelectCurrentUserName() const = 0;
    virtual bool TableExists(const LightString& table) const = 0;

protected:
    ~ITableDefs() = default;
};

// One column of a table as the database describes it.
class ColumnDefImpl : public Holdwell::UnknownImplBase, public IColumnDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // `size` is the maximum length in characters of a character column, else 0.
    ColumnDefImpl(int dataType, const String& name, bool required, int size)
        : m_dataType(dataType), m_name(name), m_required(required), m_size(size)
    {}

    int CompareName(const LightString& name) const override { return m_name.Compare(name); }
    int GetDataType() const override { return m_dataType; }
    String GetName() const override { return m_name; }
    bool GetRequired() const override { return m_required; }
    int GetSize() const override { return m_size; }
    bool IsInteger() const override;
    bool IsString() const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    int m_dataType;
    String m_name;
    bool m_required;
    int m_size;
};

// One table: its columns in the order they were added, found by name ignoring case.
// A table recorded as missing has no columns and answers TableExists false.
class TableDefImpl : public Holdwell::UnknownImplBase, public ITableDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    TableDefImpl(const String& name, bool exists) : m_name(name), m_exists(exists) {}

    void CheckColumnExists(const LightString& column) const override;
    bool ColumnExists(const LightString& column) const override;
    int Compare(const Holdwell::CoPtrC<ITableDef>& other) const override;
    int CompareName(const LightString& name) const override { return m_name.CompareIC(name); }
    bool FindColumnDef(const LightString& column, Holdwell::CoPtrC<IColumnDef>& out) const override;
    Holdwell::CoPtrC<IColumnDef> GetColumnDef(const LightString& column) const override;
    void GetColumnDefs(vosk::InserterT_<const Holdwell::CoPtrC<IColumnDef>&> inserter) const override;
    String GetName() const override { return m_name; }
    int GetNameHashValue() const override { return m_name.GetHashValue(); }
    bool TableExists() const override { return m_exists; }

    Holdwell::CoPtr<ColumnDefImpl> AddColumnDef(const String& name, bool required, int size, int dataType);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The position of the column, or -1.
    int IndexOf_(const LightString& column) const;

    String m_name;
    bool m_exists;
    std::vector<Holdwell::CoPtr<ColumnDefImpl>> m_columns;
    // The columns' names raised (String::UpperCase), at the columns' positions: a
    // table has some dozens of columns, and a look along them, which an ASCII name
    // makes without raising it first, finds one faster than a tree of keys. Of two
    // columns of one raised name the first is found.
    std::vector<std::u16string> m_keys;
    // Each key's length and first unit in one word (HeadOf), at the keys' positions:
    // the look of an ASCII name goes along these, which lie in a few cache lines, and
    // reads a key only where its head is the name's.
    std::vector<std::uint64_t> m_heads;
};

// An ASCII name looked up among raised names: compared with a key as its raised
// form would be, its letters a-z raised unit by unit, without being written out.
struct AsciiName
{
    const char16_t* units;
    std::size_t length;
};

// Orders the raised names of a catalogue's tables, and finds an AsciiName among
// them in the same order as its raised copy would be found.
struct RaisedNameLess
{
    using is_transparent = void;
    bool operator()(const std::u16string& a, const std::u16string& b) const { return a < b; }
    bool operator()(const std::u16string& key, const AsciiName& name) const;
    bool operator()(const AsciiName& name, const std::u16string& key) const;
};

// The common part of the dialects' catalogues: the cache of tables read from the
// connection's column schema rowset, read at the first look-up and again after
// Invalidate. The cache and its loaded flag are written under the catalogue's own
// lock, since a connection made thread-safe may be shared; no statement runs under
// it.
class TableDefsBase : public Holdwell::UnknownImplBase, public ITableDefs
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit TableDefsBase(DBConnection* connection) : m_connection(connection) {}

    bool AllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const override;
    void CheckAllColumnsExist(const LightString& table, vosk::IteratorT_<String> columns) const override;
    void CheckColumnExists(const LightString& table, const LightString& column) const override;
    bool ColumnExists(const LightString& table, const LightString& column) const override;
    bool FindColumnDef(const LightString& table, const LightString& column,
                       Holdwell::CoPtrC<IColumnDef>& out) const override;
    bool FindTableDef(const LightString& table, Holdwell::CoPtrC<ITableDef>& out) const override;
    // Standard SQL: the name between double quotes, a double quote inside doubled.
    String FormatQuotedName(const String& name) const override;
    Holdwell::CoPtrC<IColumnDef> GetColumnDef(const LightString& table,
                                              const LightString& column) const override;
    int GetColumnSize(const LightString& table, const LightString& column) const override;
    String GetDBOwnerName() const override;
    String GetDBSchemaName() const override;
    String GetDefaultDBOwnerName() const override { return GetConnStringValue(u"User ID"); }
    String GetDefaultDBSchemaName() const override;
    Holdwell::CoPtrC<ITableDef> GetTableDef(const LightString& table) const override;
    void GetTableDefs(vosk::InserterT_<const Holdwell::CoPtrC<ITableDef>&> inserter) const override;
    void Invalidate() override;
    void QueryDBSchema() override { ReadColumnsSchema_(String()); }
    bool TableExists(const LightString& table) const override;

    Holdwell::CoPtr<IConnection> GetConnection();
    Holdwell::CoPtrC<IConnection> GetConnection() const;
    // The caller has looked the name up first: nothing is replaced.
    Holdwell::CoPtr<TableDefImpl> AddTableDef(const String& name, bool exists);
    bool IsThreadSafe() const;
    String GetConnStringValue(const String& key) const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // Reads the column schema rowset into the cache; with a schema name, only the
    // rows of that schema.
    void ReadColumnsSchema_(const String& schema);
    void SetLoaded_()
    {
        const std::lock_guard guard(m_lock);
        m_loaded.store(true, std::memory_order_release);
    }
    void RemoveTableDef_(const String& name);
    // The dialect's validation query: true when it gives a row. A failure is
    // written to the error log but never reaches the connection's OnError handler,
    // so it neither retries nor starts a restore.
    bool RunValidationQuery_(const String& sql) const;
    // The first field of the first row as text; empty without a row.
    String SelectFirstValue_(const String& sql) const;
    // `name` without one enclosing pair of brackets, which the SQL-name check admits.
    static String StripBrackets_(const String& name);
    // Between brackets, a closing bracket inside doubled.
    static String Bracketed_(const String& name);

private:
    void EnsureLoaded_() const;
    bool IsLoaded_() const;

    DBConnection* m_connection; // not counted: the connection owns its catalogue
    using TableMap = std::map<std::u16string, Holdwell::CoPtr<TableDefImpl>, RaisedNameLess>;
    TableMap m_tables; // upper-cased name
    // The latest tables found, by their names as the callers spelled them: a save
    // looks the same few tables up again and again. Emptied with every change of the
    // cache but an addition, which replaces nothing.
    struct Recent
    {
        std::u16string name;
        TableDefImpl* table;
    };
    mutable std::vector<Recent> m_recent;
    mutable std::size_t m_recentNext = 0;
    // Written under the lock with the cache, read without it: a look-up asks it first,
    // and then looks under the lock, which a reading that published meanwhile took.
    std::atomic<bool> m_loaded = false;
    mutable std::mutex m_lock;
};

// Makes the catalogue of a connection of the driver type; empty where the dialect
// has none. The connection outlives its catalogue.
using CreateTableDefsDo =
    std::function<Holdwell::CoPtr<ITableDefs>(DriverType type, DBConnection* connection)>;

// The catalogue that DBConnection::Open makes: the installed hook's, else the
// dialect's own (none for dtUNKNOWN).
Holdwell::CoPtr<ITableDefs> CreateTableDefs(DriverType type, DBConnection* connection);
// Installs the hook (an empty function removes it) and returns the previous one.
CreateTableDefsDo SetCreateTableDefsDo(CreateTableDefsDo hook);

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::ITableDefs, 0x839DE2B2, 0xA1D6, 0x474F, 0x9C, 0x81, 0xC5, 0xDB, 0xCC, 0xA5,
                     0x1A, 0x11);
PLATFORM_DEFINE_UUID(Tablora::ITableDef, 0x02245056, 0x0FBC, 0x432B, 0xBC, 0x15, 0xC8, 0x5D, 0x53, 0xA0, 0xD5,
                     0x8A);
PLATFORM_DEFINE_UUID(Tablora::IColumnDef, 0x55BF8FC0, 0xFCC0, 0x475D, 0x9C, 0xA1, 0x72, 0xC5, 0xFB, 0x8C,
                     0xAD, 0x86);
PLATFORM_DEFINE_UUID(Tablora::TableDefImpl, 0xC555D021, 0x64CE, 0x4B08, 0x8D, 0xD9, 0x57, 0xD0, 0xE3, 0x58,
                     0x1D, 0x22);
PLATFORM_DEFINE_UUID(Tablora::ColumnDefImpl, 0x0A0E1B14, 0x48EB, 0x467B, 0x87, 0x82, 0xAC, 0xE5, 0xD6, 0xA1,
                     0x5C, 0xA4);
