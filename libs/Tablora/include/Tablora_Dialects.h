// The catalogues of the dialects: how each database writes table, function and
// quoted names, its default owner and schema names, the query that proves a
// connection works, and its current user. Oracle reads its tables from the data
// dictionary; the others from the column schema rowset.
#pragma once

#include "Tablora_TableDefs.h"

namespace Tablora {

class OracleTableDefs : public TableDefsBase
{
public:
    using TableDefsBase::TableDefsBase;

    String FormatFunctionName(const String& name) const override { return name; }
    // Upper case, as the generated schema names every table and column.
    String FormatQuotedName(const String& name) const override;
    String FormatTableName(const String& name) const override;
    String GetDefaultDBOwnerName() const override;
    String GetDefaultDBSchemaName() const override;
    void QueryDBSchema() override;
    bool CanRunValidationQuery() const override;
    String SelectCurrentUserName() const override;

    // 0 (adEmpty) and false for a type outside the table.
    static bool OracleDataTypeToADOEnum(const String& typeName, DataTypeEnum& out);
    static int ConvertDataType(const String& typeName);
    void QueryTableInformation(const String& tableName);
    void RemoveTableDef(const String& tableName) { RemoveTableDef_(tableName); }
};

class MSAccessTableDefs : public TableDefsBase
{
public:
    using TableDefsBase::TableDefsBase;

    String FormatFunctionName(const String& name) const override;
    // In brackets: Access reads double-quoted text as a string literal.
    String FormatQuotedName(const String& name) const override;
    String FormatTableName(const String& name) const override;
    bool CanRunValidationQuery() const override;
    String SelectCurrentUserName() const override { return GetConnStringValue(u"User ID"); }
};

class MSSQLTableDefs : public TableDefsBase
{
public:
    using TableDefsBase::TableDefsBase;

    String FormatFunctionName(const String& name) const override;
    String FormatQuotedName(const String& name) const override;
    String FormatTableName(const String& name) const override;
    String GetDefaultDBOwnerName() const override { return u"dbo"; }
    bool CanRunValidationQuery() const override;
    String SelectCurrentUserName() const override;
};

class SQLiteTableDefs : public TableDefsBase
{
public:
    using TableDefsBase::TableDefsBase;

    String FormatFunctionName(const String& name) const override { return name; }
    String FormatTableName(const String& name) const override;
    bool CanRunValidationQuery() const override;
    String SelectCurrentUserName() const override { return GetConnStringValue(u"User ID"); }
};

// PostgreSQL folds unquoted names to lower case and compares quoted names exactly;
// every name of the system is lower case there, so quoted names fold too.
class PostgreSQLTableDefs : public TableDefsBase
{
public:
    using TableDefsBase::TableDefsBase;

    String FormatFunctionName(const String& name) const override { return name; }
    String FormatQuotedName(const String& name) const override;
    String FormatTableName(const String& name) const override;
    // "User ID", else "UID" (the ODBC driver's key).
    String GetDefaultDBOwnerName() const override;
    String GetDefaultDBSchemaName() const override { return u"public"; }
    // The tables of the connection's schema only.
    void QueryDBSchema() override { ReadColumnsSchema_(GetDBSchemaName()); }
    bool CanRunValidationQuery() const override;
    String SelectCurrentUserName() const override;
};

} // namespace Tablora
