/*
 * Answers questions about tables and columns for a database session and compares two column values
 * given as text. Each schema question takes the same path: the session supplies the connection,
 * the connection supplies its table definitions, and those give the answer. The service keeps the
 * session pointer and fetches the rest anew on each call, so the session must outlive the calls
 * made here.
 */
#include "kelmardb_resources.h"
#include "kelmardb_serviceowner.h"

#include <kelmardb_connectionservice.h>
#include <kelmardb_databaseservice.h>
#include <kelmardb_sessionbase.h>

#include <Faulter_Errors.h>
#include <Tablora_TableDefs.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <algorithm>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_databaseservice";
constexpr const char16_t* kCompareOperation = u"DBDatabaseService::CompareColValues";

using String = DBDatabaseService::String;

// The number at the start of the text, read in 64 bits so that BIGINT and wide
// NUMERIC values keep their order; what follows the number is not looked at.
bool ReadLeadingInteger(const String& text, long long& value)
{
    Textura::StringIteratorW it(text.c_str(), text.Length());
    return it._GetInt(value, 10);
}

// Returns 1, 0 or -1. Numbers are compared by value: "10" against "9" gives 1, though as text "10"
// sorts first. A text without a leading number ranks below one that has a number, and two such
// texts count as equal. Comparing instead of subtracting avoids overflow when the values are far
// apart.
int CompareIntegers(const String& value1, const String& value2)
{
    long long a = 0;
    long long b = 0;
    const bool isA = ReadLeadingInteger(value1, a);
    const bool isB = ReadLeadingInteger(value2, b);
    if (isA && isB)
        return a == b ? 0 : (a > b ? 1 : -1);
    if (isA)
        return 1;
    return isB ? -1 : 0;
}

} // namespace

// The base class is built before m_pSession is set, so the threading mode is worked out from the
// argument and not from the field.
DBDatabaseService::DBDatabaseService(DBSessionBase* session)
    : Loomer::MTRefObject(Private::OwnerIsThreadSafe(session, kFile, __LINE__)), m_pSession(session)
{}

DBDatabaseService::~DBDatabaseService() = default;

Holdwell::CoPtr<Tablora::IConnection> DBDatabaseService::GetConnection()
{
    return Private::OwnerConnection(*m_pSession);
}

Holdwell::CoPtrC<Tablora::IConnection> DBDatabaseService::GetConnection() const
{
    return Private::OwnerConnection(*m_pSession);
}

Holdwell::CoPtrC<Tablora::ITableDefs> DBDatabaseService::TableDefs_() const
{
    return GetConnection()->GetTableDefs();
}

bool DBDatabaseService::AllColumnsExist(const String& table, const StringArray& columns) const
{
    return TableDefs_()->AllColumnsExist(table,
                                         vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&columns)));
}

bool DBDatabaseService::ColumnExists(const String& table, const String& column) const
{
    return TableDefs_()->ColumnExists(table, column);
}

int DBDatabaseService::GetColumnSize(const String& table, const String& column) const
{
    return TableDefs_()->GetColumnSize(table, column);
}

bool DBDatabaseService::TableExists(const String& table) const
{
    return TableDefs_()->TableExists(table);
}

int DBDatabaseService::CompareColValues(const String& table, const String& column, String value1,
                                        String value2, bool prefix) const
{
    const Holdwell::CoPtrC<Tablora::ITableDefs> defs = TableDefs_();
    Holdwell::CoPtrC<Tablora::ITableDef> tableDef;
    // A definition can be found and still report that its table does not exist, so both are
    // checked. The order matters: tableDef is used only once FindTableDef has returned true.
    if (!defs->FindTableDef(table, tableDef) || !tableDef->TableExists())
        Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_COMPARE_TABLE_DOESNT_EXIST,
                                                     "IDS_COULD_NOT_COMPARE_TABLE_DOESNT_EXIST")
                                    .c_str(),
                                kCompareOperation, table.SQuote());
    Holdwell::CoPtrC<Tablora::IColumnDef> columnDef;
    if (!tableDef->FindColumnDef(column, columnDef))
        Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_COMPARE_COLUMN_DOESNT_EXIST,
                                                     "IDS_COULD_NOT_COMPARE_COLUMN_DOESNT_EXIST")
                                    .c_str(),
                                kCompareOperation, table.SQuote(), column.SQuote());
    if (columnDef->IsString()) {
        // With prefix set, a longer value1 is cut to the length of value2: "ABCD" against "AB"
        // compares "AB" with "AB". value2 is passed whole in both modes, so "AB" against "ABCD"
        // still meets all four characters.
        const int n = prefix ? std::min(value1.Length(), value2.Length()) : value1.Length();
        return Textura::StrCompare(value1.c_str(), n, value2.c_str(), value2.Length());
    }
    if (columnDef->IsInteger())
        return CompareIntegers(value1, value2);
    // Columns that are neither string nor integer give -1 whatever the values are, so this result
    // carries no order.
    return -1;
}

// ---- the session's typed access ----------------------------------------------------

Holdwell::AutoPtr<DBDatabaseService> DBSessionBase::GetDatabaseService_()
{
    return Holdwell::AutoPtr<DBDatabaseService>(m_pDatabaseService);
}

Holdwell::AutoPtrC<DBDatabaseService> DBSessionBase::GetDatabaseService_() const
{
    return Holdwell::AutoPtrC<DBDatabaseService>(
        Holdwell::AutoPtrC<KelmarDoc::DatabaseService>(m_pDatabaseService));
}

} // namespace KelmarDB
