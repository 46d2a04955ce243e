// Queries: a complete SQL statement with its parameters (SQLQuery) or a SELECT over
// one table with columns, a filter, an order and DISTINCT (SelectQuery). Their raw
// command text names tables in braces; the dialect's generator makes the final text.
#pragma once

#include "Askwell_Filter.h"
#include "Askwell_Object.h"
#include "Askwell_QueryParam.h"

#include <Askwell_QueryInterfaces.h>

namespace Askwell {

// Keeps the statement as one finished text beside its own parameter list. Neither is derived from
// the other, so whoever changes the statement's markers must also bring the list into line.
class SQLQuery : public Holdwell::UnknownImplBase, public IQuery
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit SQLQuery(const Textura::StringT<char16_t>& statement);
    // The parameters must stand in the order of the "?" markers, which carry no names to match
    // them by.
    SQLQuery(const Textura::StringT<char16_t>& statement, const QueryParamArray& params);
    ~SQLQuery() override = default;

    static Holdwell::CoPtr<SQLQuery> Create(const Textura::StringT<char16_t>& statement);
    static Holdwell::CoPtr<SQLQuery> Create(const Textura::StringT<char16_t>& statement,
                                            const QueryParamArray& params);

    void AddParam(const QueryParam& param);
    void AddParam(const Holdwell::CoPtr<IQueryParam>& param);
    // Replaces the whole list, including parameters added earlier with AddParam.
    void SetParams(const QueryParamArray& params) { m_Params = params; }

    void CopyParams(const Holdwell::CoPtrC<IQuery>& other) override;
    // The dialect comes from the generator alone; the query stores none, so one query can serve
    // several generators.
    Textura::StringT<char16_t>
    GetCommandText(const Holdwell::CoPtrC<ICommandTextGenerator>& generator) const override;
    QueryParamIterator GetParams() const override;
    void GetParams(QueryParamInserter inserter) const override;
    // Overwrites the caller's array instead of appending to it.
    void GetParams(QueryParamArray& params) const override { params = m_Params; }
    // Returns the statement exactly as given, so braces around table names must already be in it;
    // SelectQuery adds them itself.
    Textura::StringT<char16_t> GetRawCommandText() const override { return m_Statement; }
    // Does not look at the generator, so the answer is the same for a null one.
    bool GetReverse(Holdwell::CoPtrC<ICommandTextGenerator>) const override { return false; }
    Textura::StringT<char16_t> GetTypeName() const override;
    void WriteContentToXML(Markwell::XMLWriteStream& stream) const override;
    void WriteParamsToXML(Markwell::XMLWriteStream& stream) const override;
    void WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Textura::StringT<char16_t> m_Statement;
    QueryParamArray m_Params;
};

// Keeps the parts of the statement apart and joins them when the raw text is asked for, so a
// setter affects the next call. It has no parameter list of its own: the parameters are those of
// the filter. For example, no columns, table "Doc", filter "Id = ?", order "Name" and DISTINCT
// give "SELECT DISTINCT * FROM {Doc} WHERE Id = ? ORDER BY Name".
class SelectQuery : public Holdwell::UnknownImplBase, public IQuery
{
public:
    ASKWELL_UNKNOWN_IMPL

    SelectQuery(const Textura::StringT<char16_t>& columns, const Textura::StringT<char16_t>& table,
                const Holdwell::CoPtrC<IFilter>& filter, const Textura::StringT<char16_t>& orderBy,
                bool distinct);
    // For a query over all columns: with none named, the raw text selects "*".
    SelectQuery(const Textura::StringT<char16_t>& table, const Holdwell::CoPtrC<IFilter>& filter,
                const Textura::StringT<char16_t>& orderBy, bool distinct);
    ~SelectQuery() override = default;

    static Holdwell::CoPtr<SelectQuery> Create(const Textura::StringT<char16_t>& columns,
                                               const Textura::StringT<char16_t>& table,
                                               const Holdwell::CoPtrC<IFilter>& filter,
                                               const Textura::StringT<char16_t>& orderBy, bool distinct);
    static Holdwell::CoPtr<SelectQuery> Create(const Textura::StringT<char16_t>& table,
                                               const Holdwell::CoPtrC<IFilter>& filter,
                                               const Textura::StringT<char16_t>& orderBy, bool distinct);

    Textura::StringT<char16_t> GetSelectColumns() const { return m_Columns; }
    Textura::StringT<char16_t> GetTableName() const { return m_Table; }
    // Null for a query without a filter, so test the result before using it.
    Holdwell::CoPtrC<IFilter> GetFilter() const { return m_pFilter; }
    Textura::StringT<char16_t> GetOrderBy() const { return m_OrderBy; }
    bool GetDistinct() const { return m_bDistinct; }
    // The text goes into the statement unchanged, so several columns are passed as one string with
    // their commas.
    void SetSelectColumns(const Textura::StringT<char16_t>& columns) { m_Columns = columns; }
    // Takes the name without braces, since the raw text puts them around it: "Doc" becomes
    // "{Doc}".
    void SetTableName(const Textura::StringT<char16_t>& table) { m_Table = table; }
    void SetFilter(const Holdwell::CoPtrC<IFilter>& filter);

    // Replaces the parameters of the filter (a plain filter keeps none); a query
    // without filter raises the null-data error.
    void CopyParams(const Holdwell::CoPtrC<IQuery>& other) override;
    Textura::StringT<char16_t>
    GetCommandText(const Holdwell::CoPtrC<ICommandTextGenerator>& generator) const override;
    QueryParamIterator GetParams() const override;
    void GetParams(QueryParamInserter inserter) const override;
    void GetParams(QueryParamArray& params) const override;
    // "SELECT [DISTINCT ]<columns or *> FROM {<table>}[ WHERE <filter>][ ORDER BY
    // <order>]", the parts copied unchanged.
    Textura::StringT<char16_t> GetRawCommandText() const override;
    bool GetReverse(Holdwell::CoPtrC<ICommandTextGenerator>) const override { return false; }
    Textura::StringT<char16_t> GetTypeName() const override;
    void WriteContentToXML(Markwell::XMLWriteStream& stream) const override;
    void WriteParamsToXML(Markwell::XMLWriteStream& stream) const override;
    void WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Treats a null filter and an empty one alike, as no condition. The pointer is tested first,
    // so IsEmpty is not called through null.
    bool HasFilter() const { return m_pFilter && !m_pFilter->IsEmpty(); }

    // Empty stands for all columns.
    Textura::StringT<char16_t> m_Columns;
    Textura::StringT<char16_t> m_Table;
    // May be null. It supplies both the condition and the query's parameters, so replacing it
    // replaces both.
    Holdwell::CoPtrC<IFilter> m_pFilter;
    // Holds only the order itself, without the words ORDER BY; when empty, the clause is left out.
    Textura::StringT<char16_t> m_OrderBy;
    // Has no default value, so each constructor must set it.
    bool m_bDistinct;
};

} // namespace Askwell

// Stands outside the namespace and so names the class in full. QueryInterface tells types apart by
// this id alone, so no two types may share one.
PLATFORM_DEFINE_UUID(Askwell::SQLQuery, 0xBE437F06, 0x03C3, 0x42FD, 0x85, 0x86, 0x3A, 0xB6, 0x3E, 0x59, 0x1F,
                     0xDF);
PLATFORM_DEFINE_UUID(Askwell::SelectQuery, 0xF57E3011, 0x5768, 0x4D2B, 0xA4, 0x50, 0x67, 0x12, 0x97, 0x40,
                     0xB6, 0xE3);
