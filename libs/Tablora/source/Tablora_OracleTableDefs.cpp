/*
 * Covers Oracle's naming rules and reads table definitions from its data dictionary. QueryDBSchema
 * lists the owner's tables from ALL_TABLES, then has QueryTableInformation read each one's columns
 * from ALL_TAB_COLUMNS and store them as a table definition. Column types pass through a fixed
 * table of names to become ADO types.
 */
#include "Tablora_Dialects.h"

#include "Tablora_Command.h"
#include "Tablora_FieldValues.h"

#include <vector>

namespace Tablora {

namespace {

struct TypeName
{
    const char16_t* name;
    DataTypeEnum type;
};

// Compared as whole names, so LONG RAW is not taken for LONG and the order of entries does not
// matter.
constexpr TypeName kTypes[] = {
    {u"CHAR", adWChar},         {u"VARCHAR2", adVarWChar},   {u"NCHAR", adWChar},
    {u"NVARCHAR2", adVarWChar}, {u"NUMBER", adVarNumeric},   {u"DATE", adDBTimeStamp},
    {u"LONG", adLongVarWChar},  {u"RAW", adVarBinary},       {u"LONG RAW", adLongVarBinary},
    {u"ROWID", adChar},         {u"BLOB", adLongVarBinary},  {u"CLOB", adLongVarWChar},
    {u"NCLOB", adLongVarWChar}, {u"BFILE", adLongVarBinary}, {u"UROWID", adChar},
    {u"FLOAT", adDouble},
};

// A dictionary query with its values bound, never quoted into the text.
Holdwell::CoPtr<IRecordset> OpenBound(const Holdwell::CoPtrC<IConnection>& connection, const String& sql,
                                      std::initializer_list<std::pair<const char16_t*, String>> values)
{
    // The ? marks are filled by position, so `values` must follow their order in `sql`; the names
    // do not select a mark.
    const Holdwell::CoPtr<DBCommand> command = DBCommand::Create(connection);
    command->SetTemplateCommandText(sql);
    for (const auto& [name, value] : values)
        command->GetParams_()->CreateParam_(name, IParameters::Value(value));
    return command->OpenRecordset(0, adOpenForwardOnly, adLockReadOnly, adUseNone);
}

} // namespace

bool OracleTableDefs::OracleDataTypeToADOEnum(const String& typeName, DataTypeEnum& out)
{
    // The dictionary may add a precision ("TIMESTAMP(6)"); the name before it counts.
    int end = 0;
    while (end < typeName.Length() && typeName[end] != u'(')
        ++end;
    const String name(typeName.c_str(), end);
    for (const TypeName& type : kTypes)
        if (name.CompareIC(type.name) == 0) {
            out = type.type;
            return true;
        }
    out = adEmpty;
    return false;
}

int OracleTableDefs::ConvertDataType(const String& typeName)
{
    DataTypeEnum type = adEmpty;
    // The result can be ignored: an unknown name leaves adEmpty in `type`.
    OracleDataTypeToADOEnum(typeName, type);
    return type;
}

String OracleTableDefs::FormatQuotedName(const String& name) const
{
    // Oracle stores unquoted names in upper case but matches quoted ones exactly, so orders has to
    // be quoted as ORDERS.
    return TableDefsBase::FormatQuotedName(name.UpperCase());
}

String OracleTableDefs::FormatTableName(const String& name) const
{
    const String table = FormatQuotedName(StripBrackets_(name));
    const String schema = GetDBSchemaName();
    // The base version quotes the schema without changing its case; only the default schema name
    // is upper-cased.
    return schema.IsEmpty() ? table : TableDefsBase::FormatQuotedName(schema) + u"." + table;
}

String OracleTableDefs::GetDefaultDBOwnerName() const
{
    return TableDefsBase::GetDefaultDBOwnerName().UpperCase();
}

String OracleTableDefs::GetDefaultDBSchemaName() const
{
    return TableDefsBase::GetDefaultDBSchemaName().UpperCase();
}

void OracleTableDefs::QueryDBSchema()
{
    Invalidate();
    std::vector<String> names;
    {
        // The names are collected first, so this recordset is released before the column queries
        // start.
        const Holdwell::CoPtr<IRecordset> rows =
            OpenBound(GetConnection(), u"SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER=?",
                      {{u"OWNER", GetDBOwnerName()}});
        for (; !rows->GetEOF(); rows->MoveNext())
            names.push_back(GetStringValue(rows->GetFields(), u"TABLE_NAME"));
    }
    for (const String& name : names)
        QueryTableInformation(name);
    // Reached only when every table was read; an exception on the way skips it.
    SetLoaded_();
}

void OracleTableDefs::QueryTableInformation(const String& tableName)
{
    // Dropping the old definition lets a repeated call replace it. The dictionary compares
    // `tableName` exactly, case included.
    RemoveTableDef(tableName);
    const String owner = GetDBOwnerName();
    const String sql =
        String(u"SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, CHAR_LENGTH, NULLABLE "
               u"FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=?") +
        (owner.IsEmpty() ? u"" : u" AND OWNER=?");
    // The choice of values must test the same condition as the SQL text, or marks and values would
    // differ in number.
    const Holdwell::CoPtr<IRecordset> rows =
        owner.IsEmpty() ? OpenBound(GetConnection(), sql, {{u"TABLE_NAME", tableName}})
                        : OpenBound(GetConnection(), sql, {{u"TABLE_NAME", tableName}, {u"OWNER", owner}});
    if (rows->GetEOF()) {
        // A table without column rows is still entered, with false where a found one gets true.
        AddTableDef(tableName, false);
        return;
    }
    const Holdwell::CoPtr<TableDefImpl> table = AddTableDef(tableName, true);
    for (; !rows->GetEOF(); rows->MoveNext()) {
        const Holdwell::CoPtrC<IFields> fields = rows->GetFields();
        const int type = ConvertDataType(GetStringValue(fields, u"DATA_TYPE"));
        // DATA_LENGTH counts bytes; a character column's size is in characters.
        const bool character = type == adWChar || type == adVarWChar || type == adChar;
        // A VARCHAR2(20 CHAR) column in a four-byte character set has DATA_LENGTH 80 but
        // CHAR_LENGTH 20, and 20 is stored. NULLABLE of N passes true.
        table->AddColumnDef(GetStringValue(fields, u"COLUMN_NAME"),
                            GetStringValue(fields, u"NULLABLE") == String(u"N"),
                            GetIntValue(fields, character ? u"CHAR_LENGTH" : u"DATA_LENGTH"), type);
    }
}

bool OracleTableDefs::CanRunValidationQuery() const
{
    // DUAL is Oracle's one-row table, so the probe depends on no application table.
    return RunValidationQuery_(u"SELECT SYSDATE FROM DUAL");
}

String OracleTableDefs::SelectCurrentUserName() const
{
    return SelectFirstValue_(u"SELECT USER FROM DUAL");
}

} // namespace Tablora
