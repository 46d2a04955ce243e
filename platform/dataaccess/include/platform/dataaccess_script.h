// The scripted provider, for tests: a connection string with "Provider=Scripted"
// sends every request of its connection (the open, each statement with its bound
// values, each transaction step, the schema rowsets) to the hook installed here,
// which answers with rows, a count of changed rows, schema rows or error records.
// It stands in for the databases that have no server on the test machine and for
// failures that are hard to provoke; the rest of the connection string is the
// hook's to read (a caller that tells dialects apart by "Oracle" or "SQLOLEDB"
// sees them there).
#pragma once

#include "platform/dataaccess.h"

#include <functional>
#include <string>
#include <vector>

struct ScriptedRequest
{
    enum Kind
    {
        Open,        // text: the connection string
        Statement,   // text: the statement; values and types: its bound parameters in order
        Transaction, // text: "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT <name>", "RELEASE <name>",
                     //       "ROLLBACK TO <name>"
        Columns,     // the column schema rowset
        Tables,      // the table schema rowset
        Close
    };
    Kind kind = Statement;
    std::u16string text;
    std::vector<VARIANT> values; // owned by the layer; valid during the call
    std::vector<DataTypeEnum> types;
};

// An answer; it owns the values given to it (copies).
class ScriptedAnswer
{
public:
    ScriptedAnswer() = default;
    ~ScriptedAnswer();
    ScriptedAnswer(const ScriptedAnswer& other);
    ScriptedAnswer& operator=(const ScriptedAnswer& other);

    // A statement's result columns and rows (a statement with columns returns rows).
    void AddColumn(std::u16string name, DataTypeEnum type, LONG definedSize = 0, bool nullable = true);
    void AddRow(const std::vector<VARIANT>& cells);
    void SetAffected(LONG rows) { m_affected = rows; }
    // A schema row of the column rowset; of the table rowset.
    void AddSchemaColumn(std::u16string table, std::u16string column, DataTypeEnum type, LONG maxLength,
                         bool nullable);
    void AddSchemaTable(std::u16string table, std::u16string type = u"TABLE");
    // Any error record makes the request fail with the first record's number.
    void AddError(HRESULT number, std::u16string description, std::u16string sqlState = u"HY000",
                  LONG native = 0, std::u16string source = u"Scripted");

    struct Column
    {
        std::u16string name;
        DataTypeEnum type;
        LONG definedSize;
        bool nullable;
    };
    struct SchemaColumn
    {
        std::u16string table, column;
        DataTypeEnum type;
        LONG maxLength;
        bool nullable;
    };
    struct Error
    {
        HRESULT number;
        LONG native;
        std::u16string description, source, sqlState;
    };
    const std::vector<Column>& Columns() const { return m_columns; }
    const std::vector<std::vector<VARIANT>>& Rows() const { return m_rows; }
    LONG Affected() const { return m_affected; }
    const std::vector<SchemaColumn>& SchemaColumns() const { return m_schemaColumns; }
    const std::vector<std::pair<std::u16string, std::u16string>>& SchemaTables() const
    {
        return m_schemaTables;
    }
    const std::vector<Error>& Errors() const { return m_errors; }

private:
    void Clear();

    std::vector<Column> m_columns;
    std::vector<std::vector<VARIANT>> m_rows;
    LONG m_affected = 0;
    std::vector<SchemaColumn> m_schemaColumns;
    std::vector<std::pair<std::u16string, std::u16string>> m_schemaTables;
    std::vector<Error> m_errors;
};

using ScriptedProviderDo = std::function<void(const ScriptedRequest& request, ScriptedAnswer& answer)>;

// Installs the hook for the whole process (an empty function removes it) and returns
// the previous one. Without a hook a scripted connection fails to open.
ScriptedProviderDo SetScriptedProviderDo(ScriptedProviderDo hook);
