// The catalogue of a connection: the tables and columns of its database, read once
// and kept, and the dialect's way of writing table names, function names and quoted
// names. Table and column names compare ignoring case. A connection makes its
// catalogue by driver type when it opens (CreateTableDefs).
#pragma once

#include "Tablora_Interfaces.h"

#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <functional>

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

// Makes the catalogue of a connection of the driver type; empty where the dialect
// has none. The connection outlives its catalogue.
using CreateTableDefsDo =
    std::function<Holdwell::CoPtr<ITableDefs>(DriverType type, DBConnection* connection)>;

// The catalogue that DBConnection::Open makes: the installed hook's, else none.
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
