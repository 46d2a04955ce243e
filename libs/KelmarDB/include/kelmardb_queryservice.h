// The query service of an SQL session: the value lists of fields whose list source
// is an SQL table, the display text of a stored key, and one column, one value or a
// whole result of a query as strings. Every statement runs read-only on the
// session's current connection, fetched afresh on each call, through static
// client-side record sets.
//
// The statements composed here take table and column names from the definition set
// (checked as SQL names when it was loaded) and write each column as a standard
// quoted identifier, which the connection turns into its dialect's form; keys and
// filter values travel as bound parameters. A list source's "Filter" is the
// definition's own SQL condition and goes into the statement as written there.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Interfaces.h>
#include <Textura_LightString.h>

#include <functional>

namespace KelmarDB {

class DBSessionBase;

// The Boolean column of a list-source table whose true rows are the defaults.
extern const Textura::StringT<char16_t> IS_DEFAULT_COLUMN;

class DBQueryService : public virtual Loomer::MTRefObject, public KelmarDoc::QueryService
{
public:
    // The session owns the service and outlives it; a null session is an assertion
    // error. The count is thread-safe exactly when the session's is.
    explicit DBQueryService(DBSessionBase* session);
    ~DBQueryService() override;

    // A one-column source ("SqlSource" TABLE.COLUMN): every value, and the values
    // of the rows marked in IS_DEFAULT; `keys` stays empty. A table source: per row
    // the display columns joined with ";", the key, and the keys of the default
    // rows. A given filter query's text replaces the source's own "Filter" and its
    // parameters are bound. False only when the field has no SQL list source in
    // that language; a table or column the database lacks gives true and nothing.
    bool GetFieldValues(FieldDefPtrC fieldDef, unsigned long language, StringArray& values,
                        StringArray& defaultValues, StringArray& keys,
                        Holdwell::CoPtrC<Askwell::IQuery> filter) const override;
    // The display columns of the row whose key is `key` (bound, never written into
    // the statement) and their names; false without a table source, without a
    // display column the table has, or without that row. An empty field definition
    // is an assertion error.
    bool GetLookupArray(const String& key, FieldDefPtrC fieldDef, unsigned long language, StringArray& values,
                        StringArray& columns, Holdwell::CoPtrC<Askwell::IQuery> filter) const override;
    bool GetLookupValue(const String& key, FieldDefPtrC fieldDef, unsigned long language,
                        String& out) const override;
    // Raises "Table 'T' does not exist" or "Table 'T' does not contain column 'C'".
    void SelectColumnValues(const String& table, const String& column,
                            Holdwell::CoPtrC<Askwell::IFilter> filter, StringArray& out,
                            bool distinct) override;
    void SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query, StringArray& out) const override;
    // No column names and no rows for an empty result.
    void SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                   StringArray& columnNames) const override;
    // The same reading at most `maxRows` rows (all when 0 or less), the database
    // asked for one row more and no further row fetched; the column names also for
    // a result without rows. True when the result held more rows than were read.
    bool SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                   StringArray& columnNames, int maxRows) const;
    // The same bounded reading handing each row's fields to `row` as they are fetched
    // (`columns` of them), for a caller that keeps the values in a form of its own.
    using RowReader = std::function<void(const Tablora::FieldsC& row, int columns)>;
    bool SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, StringArray& columnNames, int maxRows,
                   const RowReader& row) const;
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, String& out,
                     const String& defaultValue) const override;
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, int& out,
                     int defaultValue) const override;

    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;
    Tablora::DriverType GetDriverType() const;

    // Replaces `columns` by the names of a ";" list, each trimmed; empty ones left out.
    static void ParseColumnString(const Textura::LightStringT<char16_t>& text, StringArray& columns);

private:
    // The query's rows: its text as the connection prepares it, its parameters bound.
    Holdwell::CoPtr<Tablora::IRecordset> Open_(const Holdwell::CoPtrC<Askwell::IQuery>& query) const;

    DBSessionBase* m_pSession;
};

} // namespace KelmarDB
