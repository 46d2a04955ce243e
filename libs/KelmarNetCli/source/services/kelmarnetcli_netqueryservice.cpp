#include "services/kelmarnetcli_executeorraise.h"

#include <kelmarnetcli_netqueryservice.h>
#include <kelmarnetcli_request_fieldvalues.h>
#include <kelmarnetcli_request_lookuparray.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_sessionbase.h>

#include <Askwell_Query.h>
#include <Faulter_Errors.h>

namespace KelmarNetCli {

namespace {

constexpr const char* kFile = "source\\kelmarnetcli_netqueryservice";

using String = KelmarDoc::QueryService::String;
using QueryPtrC = Holdwell::CoPtrC<Askwell::IQuery>;

template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

// A row count of 0 asks for every row; the request then sends none.
constexpr int kAllRows = 0;

void CheckFieldDef(const KelmarDoc::QueryService::FieldDefPtrC& fieldDef, int line)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, line);
}

// The first cell of the one row asked for; false for an answer without a cell or
// with an empty first cell.
bool FirstCell(const NetConnection* connection, const QueryPtrC& query, String& cell)
{
    Made<Requests::SQLData::Request> request(connection, query, 1);
    Private::ExecuteOrRaise(request);
    if (request.IsEmpty())
        return false;
    request.GetFirstValue(cell);
    return !cell.IsEmpty();
}

} // namespace

NetQueryService::NetQueryService(SessionBase* session) : m_pSession(session)
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
}

NetQueryService::~NetQueryService() = default;

bool NetQueryService::GetFieldValues(FieldDefPtrC fieldDef, unsigned long language, StringArray& values,
                                     StringArray& defaultValues, StringArray& primaryKeys,
                                     Holdwell::CoPtrC<Askwell::IQuery> query) const
{
    CheckFieldDef(fieldDef, __LINE__);
    Made<Requests::FieldValues::Request> request(m_pSession->GetConnection().Get(), fieldDef,
                                                 static_cast<int>(language), query);
    Private::ExecuteOrRaise(request);
    values = request.GetValues();
    defaultValues = request.GetDefaultValues();
    primaryKeys = request.GetPrimaryKeys();
    return request.GetResult();
}

bool NetQueryService::GetLookupArray(const String& foreignKey, FieldDefPtrC fieldDef, unsigned long language,
                                     StringArray& values, StringArray& columnNames,
                                     Holdwell::CoPtrC<Askwell::IQuery> query) const
{
    CheckFieldDef(fieldDef, __LINE__);
    values.Empty();
    columnNames.Empty();
    Made<Requests::LookupArray::Request> request(m_pSession->GetConnection().Get(), foreignKey, fieldDef,
                                                 static_cast<int>(language), query);
    Private::ExecuteOrRaise(request);
    bool result = false;
    request.GetResult(result, values, columnNames);
    return result;
}

bool NetQueryService::GetLookupValue(const String& foreignKey, FieldDefPtrC fieldDef, unsigned long language,
                                     String& value) const
{
    value.Empty();
    StringArray values;
    StringArray columnNames;
    const bool found = GetLookupArray(foreignKey, fieldDef, language, values, columnNames, QueryPtrC());
    if (found) {
        String joined;
        for (int i = 0; i < values.Count(); ++i) {
            if (i > 0)
                joined += u";";
            joined += values[i];
        }
        value = joined;
    }
    return found;
}

void NetQueryService::SelectColumnValues(const String& tableName, const String& colName,
                                         Holdwell::CoPtrC<Askwell::IFilter> filter, StringArray& values,
                                         bool distinct)
{
    if (tableName.IsEmpty())
        Faulter::ThrowAssertException("!tableName.IsEmpty()", kFile, __LINE__);
    if (colName.IsEmpty())
        Faulter::ThrowAssertException("!colName.IsEmpty()", kFile, __LINE__);
    values.Empty();
    const QueryPtrC query(Askwell::SelectQuery::Create(colName, tableName, filter, String(), distinct));
    SelectColumnValues(query, values);
}

void NetQueryService::SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                         StringArray& values) const
{
    values.Empty();
    Made<Requests::SQLData::Request> request(m_pSession->GetConnection().Get(), query, kAllRows);
    Private::ExecuteOrRaise(request);
    request.GetFirstColumn(values);
}

void NetQueryService::SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                                StringArray& columnNames) const
{
    rows.SetSize(0, 0);
    columnNames.Empty();
    Made<Requests::SQLData::Request> request(m_pSession->GetConnection().Get(), query, kAllRows);
    Private::ExecuteOrRaise(request);
    request.TakeData(rows, columnNames);
}

void NetQueryService::SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, String& value,
                                  const String& defaultValue) const
{
    String cell;
    value = FirstCell(m_pSession->GetConnection().Get(), query, cell) ? cell : defaultValue;
}

void NetQueryService::SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, int& value,
                                  int defaultValue) const
{
    String cell;
    if (!FirstCell(m_pSession->GetConnection().Get(), query, cell)) {
        value = defaultValue;
        return;
    }
    // Text after the number is ignored: the answer of the conversion is not wanted,
    // only the value it read (or the default where no number begins the text).
    cell.ToInt(value, defaultValue);
}

} // namespace KelmarNetCli
