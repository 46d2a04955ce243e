// The database service of an SQL session: whether tables and columns exist in the
// connected database, how wide a column is and how two values of a column compare.
// Every answer comes from the catalogue of the session's current connection, which
// each call fetches afresh; the service keeps no data of its own.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>

namespace KelmarDB {

class DBSessionBase;

class DBDatabaseService : public virtual Loomer::MTRefObject, public KelmarDoc::DatabaseService
{
public:
    // The session owns the service and outlives it; a null session is an assertion
    // error. The count is thread-safe exactly when the session's is.
    explicit DBDatabaseService(DBSessionBase* session);
    ~DBDatabaseService() override;

    // Names go to the catalogue as they are; it matches them ignoring case.
    bool AllColumnsExist(const String& table, const StringArray& columns) const override;
    bool ColumnExists(const String& table, const String& column) const override;
    // By the column's type: text case-sensitively (with `prefix`, only as many
    // characters of value1 as value2 has, so that a value1 beginning with value2 is
    // equal); integers as 64-bit numbers read from the start of each value, where a
    // value that is no number sorts before every number and equals another such
    // value; any other type -1. An unknown table or column raises.
    int CompareColValues(const String& table, const String& column, String value1, String value2,
                         bool prefix) const override;
    // -1 for an unknown table or column.
    int GetColumnSize(const String& table, const String& column) const override;
    bool TableExists(const String& table) const override;

    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;

private:
    Holdwell::CoPtrC<Tablora::ITableDefs> TableDefs_() const;

    DBSessionBase* m_pSession;
};

} // namespace KelmarDB
