#include "Askwell_Query.h"

#include "Askwell_XMLConstants.h"

#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

#include <utility>

namespace Askwell {

namespace {

// "Query" with "Type", the caller's attributes and the content.
void WriteQueryElement(const IQuery& query, Markwell::XMLWriteStream& stream,
                       const ZEPT::PropertyMap& attributes)
{
    stream.BeginWriteElement(XMLConstants::XML_ELEM_W_QUERY, false);
    const Textura::StringT<char16_t> type = query.GetTypeName();
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_QUERY_TYPE, Textura::LightStringT<char16_t>(type));
    for (ZEPT::PropertyMap::Iterator it = attributes.PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::PropertyMap::Pair pair = it.c_At();
        stream.WriteAttribute(Textura::LightStringT<char16_t>(pair.first),
                              Textura::LightStringT<char16_t>(pair.second));
    }
    query.WriteContentToXML(stream);
    stream.EndWriteElement();
}

} // namespace

// ---- SQLQuery -------------------------------------------------------------------------

SQLQuery::SQLQuery(const Textura::StringT<char16_t>& statement) : m_Statement(statement) {}

SQLQuery::SQLQuery(const Textura::StringT<char16_t>& statement, const QueryParamArray& params)
    : m_Statement(statement), m_Params(params)
{}

Holdwell::CoPtr<SQLQuery> SQLQuery::Create(const Textura::StringT<char16_t>& statement)
{
    return Holdwell::CoPtr<SQLQuery>(new SQLQuery(statement));
}

Holdwell::CoPtr<SQLQuery> SQLQuery::Create(const Textura::StringT<char16_t>& statement,
                                           const QueryParamArray& params)
{
    return Holdwell::CoPtr<SQLQuery>(new SQLQuery(statement, params));
}

HRESULT SQLQuery::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IQuery>(iid, this, object) ||
        Holdwell::AnswerInterface<SQLQuery>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void SQLQuery::AddParam(const QueryParam& param)
{
    m_Params.Add(param.CreateCopy());
}

void SQLQuery::AddParam(const Holdwell::CoPtr<IQueryParam>& param)
{
    m_Params.Add(param);
}

void SQLQuery::CopyParams(const Holdwell::CoPtrC<IQuery>& other)
{
    if (other.Get() == static_cast<const IQuery*>(this))
        return;
    QueryParamArray params;
    for (QueryParamIterator it = other->GetParams(); !it.AtEnd(); it.Next())
        params.Add(it.c_At());
    m_Params.Swap(params);
}

Textura::StringT<char16_t>
SQLQuery::GetCommandText(const Holdwell::CoPtrC<ICommandTextGenerator>& generator) const
{
    return generator->GetCommandText(Holdwell::CoPtrC<IQuery>(static_cast<const IQuery*>(this), true));
}

QueryParamIterator SQLQuery::GetParams() const
{
    return OwnedParamsIterator(m_Params, Holdwell::CoPtrC<IUnknown>(GetUnknown()));
}

void SQLQuery::GetParams(QueryParamInserter inserter) const
{
    inserter.Empty();
    for (int i = 0; i < m_Params.Count(); ++i)
        inserter.Add(m_Params[i]);
}

Textura::StringT<char16_t> SQLQuery::GetTypeName() const
{
    return Textura::StringT<char16_t>(XMLConstants::XML_ELEM_W_SQL);
}

void SQLQuery::WriteContentToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(XMLConstants::XML_ELEM_W_SQL, false);
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_STATEMENT, Textura::LightStringT<char16_t>(m_Statement));
    WriteParamsToXML(stream);
    stream.EndWriteElement();
}

void SQLQuery::WriteParamsToXML(Markwell::XMLWriteStream& stream) const
{
    WriteQueryParamsToXML(m_Params, stream);
}

void SQLQuery::WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const
{
    WriteQueryElement(*this, stream, attributes);
}

// ---- SelectQuery ----------------------------------------------------------------------

SelectQuery::SelectQuery(const Textura::StringT<char16_t>& columns, const Textura::StringT<char16_t>& table,
                         const Holdwell::CoPtrC<IFilter>& filter, const Textura::StringT<char16_t>& orderBy,
                         bool distinct)
    : m_Columns(columns), m_Table(table), m_pFilter(filter), m_OrderBy(orderBy), m_bDistinct(distinct)
{}

SelectQuery::SelectQuery(const Textura::StringT<char16_t>& table, const Holdwell::CoPtrC<IFilter>& filter,
                         const Textura::StringT<char16_t>& orderBy, bool distinct)
    : SelectQuery(Textura::StringT<char16_t>(), table, filter, orderBy, distinct)
{}

Holdwell::CoPtr<SelectQuery> SelectQuery::Create(const Textura::StringT<char16_t>& columns,
                                                 const Textura::StringT<char16_t>& table,
                                                 const Holdwell::CoPtrC<IFilter>& filter,
                                                 const Textura::StringT<char16_t>& orderBy, bool distinct)
{
    return Holdwell::CoPtr<SelectQuery>(new SelectQuery(columns, table, filter, orderBy, distinct));
}

Holdwell::CoPtr<SelectQuery> SelectQuery::Create(const Textura::StringT<char16_t>& table,
                                                 const Holdwell::CoPtrC<IFilter>& filter,
                                                 const Textura::StringT<char16_t>& orderBy, bool distinct)
{
    return Holdwell::CoPtr<SelectQuery>(new SelectQuery(table, filter, orderBy, distinct));
}

HRESULT SelectQuery::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IQuery>(iid, this, object) ||
        Holdwell::AnswerInterface<SelectQuery>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void SelectQuery::SetFilter(const Holdwell::CoPtrC<IFilter>& filter)
{
    if (filter.Get() != m_pFilter.Get())
        m_pFilter = filter;
}

void SelectQuery::CopyParams(const Holdwell::CoPtrC<IQuery>& other)
{
    if (other.Get() == static_cast<const IQuery*>(this))
        return;
    // The filter is shared with whoever else holds it; its parameters change for all.
    IFilter& filter = const_cast<IFilter&>(*m_pFilter);
    filter.CopyParamsIt(other->GetParams());
}

Textura::StringT<char16_t>
SelectQuery::GetCommandText(const Holdwell::CoPtrC<ICommandTextGenerator>& generator) const
{
    return generator->GetCommandText(Holdwell::CoPtrC<IQuery>(static_cast<const IQuery*>(this), true));
}

QueryParamIterator SelectQuery::GetParams() const
{
    return m_pFilter ? m_pFilter->GetParams() : QueryParamIterator();
}

void SelectQuery::GetParams(QueryParamInserter inserter) const
{
    if (m_pFilter)
        m_pFilter->GetParams(std::move(inserter));
    else
        inserter.Empty();
}

void SelectQuery::GetParams(QueryParamArray& params) const
{
    if (m_pFilter)
        m_pFilter->GetParams(params);
    else
        params.RemoveAll();
}

// The parts are copied as they are: a line end inside a literal of the filter must
// reach the database unchanged.
Textura::StringT<char16_t> SelectQuery::GetRawCommandText() const
{
    Textura::StringT<char16_t> text(u"SELECT ");
    if (m_bDistinct)
        text += u"DISTINCT ";
    if (m_Columns.IsEmpty())
        text += u"*";
    else
        text += m_Columns;
    text += u" FROM {";
    text += m_Table;
    text += u"}";
    if (HasFilter()) {
        text += u" WHERE ";
        text += m_pFilter->GetSQL();
    }
    if (!m_OrderBy.IsEmpty()) {
        text += u" ORDER BY ";
        text += m_OrderBy;
    }
    return text;
}

Textura::StringT<char16_t> SelectQuery::GetTypeName() const
{
    return Textura::StringT<char16_t>(XMLConstants::XML_ELEM_W_SELECT);
}

void SelectQuery::WriteContentToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(XMLConstants::XML_ELEM_W_SELECT, false);
    if (m_bDistinct)
        stream.WriteAttribute(XMLConstants::XML_ATTR_W_DISTINCT, true);
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_TABLE, Textura::LightStringT<char16_t>(m_Table));
    if (!m_Columns.IsEmpty())
        stream.WriteAttribute(XMLConstants::XML_ATTR_W_COLUMNS, Textura::LightStringT<char16_t>(m_Columns));
    if (!m_OrderBy.IsEmpty())
        stream.WriteAttribute(XMLConstants::XML_ATTR_W_ORDER_BY, Textura::LightStringT<char16_t>(m_OrderBy));
    if (HasFilter())
        m_pFilter->WriteToXML(stream);
    stream.EndWriteElement();
}

void SelectQuery::WriteParamsToXML(Markwell::XMLWriteStream& stream) const
{
    if (HasFilter())
        m_pFilter->WriteParamsToXML(stream);
}

void SelectQuery::WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const
{
    WriteQueryElement(*this, stream, attributes);
}

} // namespace Askwell
