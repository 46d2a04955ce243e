// Filters: an SQL condition (the text after WHERE), plain (Filter) or with the
// values of its "?" markers in marker order (ParametrizedFilter). Copies of a
// filter share its parameter objects.
#pragma once

#include "Askwell_Object.h"
#include "Askwell_QueryParam.h"

#include <Askwell_QueryInterfaces.h>
#include <ZEPT_Properties.h>

namespace Askwell {

class Filter : public Holdwell::UnknownImplBase, public IFilter
{
public:
    ASKWELL_UNKNOWN_IMPL

    Filter() = default;
    Filter(const Filter& other);
    explicit Filter(const Textura::StringT<char16_t>& sql);
    Filter& operator=(const Filter& other);
    ~Filter() override = default;

    static Holdwell::CoPtr<Filter> Create(const Textura::StringT<char16_t>& sql);

    Holdwell::CoPtr<IFilter> And(const Holdwell::CoPtrC<IFilter>& other) const override;
    void AppendParamsTo(QueryParamArray&) const override {}
    bool ContainsColumn(const Textura::LightStringT<char16_t>& column) const override;
    void CopyParamsIt(QueryParamIterator) override {}
    Holdwell::CoPtr<IFilter> CreateCopy() const override;
    void Empty() override;
    QueryParamIterator GetParams() const override { return QueryParamIterator(); }
    void GetParams(QueryParamInserter inserter) const override;
    void GetParams(QueryParamArray& params) const override;
    Textura::StringT<char16_t> GetSQL() const override { return m_SQL; }
    bool IsEmpty() const override { return m_SQL.IsEmpty(); }
    bool IsParametrized() const override { return false; }
    void SetSQL(const Textura::StringT<char16_t>& sql) override { m_SQL = sql; }
    void WriteParamsToXML(Markwell::XMLWriteStream&) const override {}
    void WriteToXML(Markwell::XMLWriteStream& stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Textura::StringT<char16_t> m_SQL;
};

class ParametrizedFilter : public Holdwell::UnknownImplBase, public IFilter
{
public:
    ASKWELL_UNKNOWN_IMPL

    ParametrizedFilter() = default;
    ParametrizedFilter(const ParametrizedFilter& other);
    explicit ParametrizedFilter(const Textura::StringT<char16_t>& sql);
    ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParamArray& params);
    ParametrizedFilter(const Textura::StringT<char16_t>& sql, QueryParamIterator params);
    // The forms with QueryParam values keep copies of them (CreateCopy).
    ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParam& param);
    ParametrizedFilter(const Textura::StringT<char16_t>& sql, const QueryParam& param1,
                       const QueryParam& param2);
    ParametrizedFilter& operator=(const ParametrizedFilter& other);
    ~ParametrizedFilter() override = default;

    static Holdwell::CoPtr<ParametrizedFilter> Create();
    static Holdwell::CoPtr<ParametrizedFilter> Create(const Textura::StringT<char16_t>& sql);
    static Holdwell::CoPtr<ParametrizedFilter> Create(const Textura::StringT<char16_t>& sql,
                                                      const QueryParamArray& params);
    static Holdwell::CoPtr<ParametrizedFilter> Create(const Textura::StringT<char16_t>& sql,
                                                      QueryParamIterator params);
    static Holdwell::CoPtr<ParametrizedFilter> Create(const Textura::StringT<char16_t>& sql,
                                                      const QueryParam& param);
    static Holdwell::CoPtr<ParametrizedFilter> Create(const Textura::StringT<char16_t>& sql,
                                                      const QueryParam& param1, const QueryParam& param2);

    // Appends a copy of the parameter.
    void AddParam(const QueryParam& param);
    // Appends the parameter itself (shared).
    void AddParam(const Holdwell::CoPtr<IQueryParam>& param);
    void SetParams(const QueryParamArray& params) { m_Params = params; }
    Holdwell::CoPtrC<ParametrizedFilter> Self() const;

    Holdwell::CoPtr<IFilter> And(const Holdwell::CoPtrC<IFilter>& other) const override;
    void AppendParamsTo(QueryParamArray& params) const override;
    bool ContainsColumn(const Textura::LightStringT<char16_t>& column) const override
    {
        return m_Condition.ContainsColumn(column);
    }
    void CopyParamsIt(QueryParamIterator it) override;
    Holdwell::CoPtr<IFilter> CreateCopy() const override;
    void Empty() override;
    // The iterator keeps the filter alive.
    QueryParamIterator GetParams() const override;
    void GetParams(QueryParamInserter inserter) const override;
    void GetParams(QueryParamArray& params) const override { params = m_Params; }
    Textura::StringT<char16_t> GetSQL() const override { return m_Condition.GetSQL(); }
    bool IsEmpty() const override { return m_Condition.IsEmpty() && m_Params.IsEmpty(); }
    bool IsParametrized() const override { return !m_Params.IsEmpty(); }
    void SetSQL(const Textura::StringT<char16_t>& sql) override { m_Condition.SetSQL(sql); }
    void WriteParamsToXML(Markwell::XMLWriteStream& stream) const override;
    void WriteToXML(Markwell::XMLWriteStream& stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Filter m_Condition;
    QueryParamArray m_Params;
};

// The AND of two filters: null when both are null or empty, a copy of the one that
// is usable when the other is not, otherwise first.And(second).
Holdwell::CoPtr<IFilter> And(Holdwell::CoPtrC<IFilter> first, Holdwell::CoPtrC<IFilter> second);

// "SQL" (the condition) and, when it has parameters, "Params" (a property set of
// them); null for a null filter.
Holdwell::CoPtr<ZEPT::IProperties> Filter2Properties(Holdwell::CoPtrC<IFilter> filter);
// The filter of such a set: a Filter without "Params", a ParametrizedFilter with
// it; null for a null set.
Holdwell::CoPtr<IFilter> Properties2Filter(Holdwell::CoPtrC<ZEPT::IProperties> properties);

// An iterator over `params` that keeps `owner` (which holds the array) alive.
QueryParamIterator OwnedParamsIterator(const QueryParamArray& params, Holdwell::CoPtrC<IUnknown> owner);

} // namespace Askwell

PLATFORM_DEFINE_UUID(Askwell::Filter, 0x4388F125, 0xFB7F, 0x47F8, 0x9A, 0xAA, 0x38, 0x5B, 0x3C, 0x9A, 0xED,
                     0xC5);
PLATFORM_DEFINE_UUID(Askwell::ParametrizedFilter, 0x7C4D585A, 0x3C0A, 0x4F88, 0xA2, 0x40, 0x4B, 0x8E, 0x95,
                     0x14, 0x96, 0x5E);
