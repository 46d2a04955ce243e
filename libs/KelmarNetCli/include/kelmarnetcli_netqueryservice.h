// The query service of a client session: the document layer's ad-hoc lookups (the
// values a field may take, the lookup list behind a foreign key, column values, SQL
// rows and single values) answered by the document server. Every call sends one
// request on the session's current connection, executed with its errors raised, and
// copies the answer into the caller's containers; nothing is kept between calls.
//
// A request's error passes through unchanged; the caller's containers may then be
// emptied already. SQL data needs the server's switch for clients' SQL; while it is
// off, the server refuses with code 18.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_FieldDef.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli {

class SessionBase;

// Made as Holdwell::AutoObjectBase<NetQueryService>; owned by its session.
class NetQueryService : public Holdwell::RefObject, public KelmarDoc::QueryService
{
public:
    // The session owns the service and is kept without a reference; an empty one is
    // the assertion "m_pSession != NULL".
    explicit NetQueryService(SessionBase* session);
    virtual ~NetQueryService();

    // "FieldValues": the response's flag; the three lists replaced by the answer's.
    // An empty field definition is the assertion "!pFieldDef.IsEmpty()" (here and in
    // GetLookupArray).
    bool GetFieldValues(FieldDefPtrC fieldDef, unsigned long language, StringArray& values,
                        StringArray& defaultValues, StringArray& primaryKeys,
                        Holdwell::CoPtrC<Askwell::IQuery> query) const override;
    // Both lists emptied, then "LookupArray": the response's flag, its values and its
    // column names in the answer's order.
    bool GetLookupArray(const String& foreignKey, FieldDefPtrC fieldDef, unsigned long language,
                        StringArray& values, StringArray& columnNames,
                        Holdwell::CoPtrC<Askwell::IQuery> query) const override;
    // GetLookupArray without a query; on true the values joined with ";", on false
    // an empty value.
    bool GetLookupValue(const String& foreignKey, FieldDefPtrC fieldDef, unsigned long language,
                        String& value) const override;
    // The column of the table, filtered and optionally distinct, in the server's row
    // order. Empty names are the assertions "!tableName.IsEmpty()" and
    // "!colName.IsEmpty()".
    void SelectColumnValues(const String& tableName, const String& colName,
                            Holdwell::CoPtrC<Askwell::IFilter> filter, StringArray& values,
                            bool distinct) override;
    // The first column of every row, all rows asked for.
    void SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                            StringArray& values) const override;
    // Every row and the column names.
    void SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                   StringArray& columnNames) const override;
    // One row asked for; its first cell, or the default for no cell or an empty one.
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, String& value,
                     const String& defaultValue) const override;
    // As the text form, the cell read as an integer (radix by its prefix, text after
    // the number ignored); the default when it does not begin with a number.
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, int& value,
                     int defaultValue) const override;

private:
    SessionBase* m_pSession;
};

} // namespace KelmarNetCli
