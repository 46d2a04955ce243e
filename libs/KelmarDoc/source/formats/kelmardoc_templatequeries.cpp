/*
 * Describes a selection of stored templates: the columns, table, filter and order live in an inner
 * Askwell query, while the document definition and the query type are kept beside it. The type
 * decides the default columns, and the getters fill in a default table name where none is set.
 * WriteToXML turns the description into one element with attributes and an optional filter inside.
 */
#include <kelmardoc_templateproxy.h>
#include <kelmardoc_templatequeries.h>

#include <Askwell_Query.h>
#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDoc {

namespace {

constexpr char kFile[] = "kelmardoc_templatequeries";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// Only a proxy query names its columns; for full templates the default list is empty.
String DefaultColumns(TemplateQuery::TemplateQueryType type)
{
    return type == TemplateQuery::tqtProxies ? TemplateProxy::GetDefaultColumns() : String();
}

} // namespace

// Leaves the definition null, which suits a search that is not tied to one, such as a search by
// ID.
TemplateQuery::TemplateQuery(FilterPtrC filter, const String& orderBy)
    : m_Type(tqtTemplates), m_pQuery(Askwell::SelectQuery::Create(
                                DefaultColumns(tqtTemplates), GetDefaultTableName(), filter, orderBy, false))
{}

// An empty selectColumns is replaced by the default for tqtTemplates, which is itself empty, so
// the inner query then receives no column list.
TemplateQuery::TemplateQuery(const String& selectColumns, DocumentDefPtrC documentDef, FilterPtrC filter,
                             const String& orderBy)
    : m_pDocDef(std::move(documentDef)), m_Type(tqtTemplates),
      m_pQuery(
          Askwell::SelectQuery::Create(selectColumns.IsEmpty() ? DefaultColumns(tqtTemplates) : selectColumns,
                                       GetDefaultTableName(), filter, orderBy, false))
{
    // Tests the member, because the parameter has already been moved from.
    if (m_pDocDef.IsNull())
        Faulter::ThrowAssertException("!m_pDocDef.IsEmpty()", kFile, __LINE__);
}

// Here the type chooses the columns: tqtProxies gives the list from
// TemplateProxy::GetDefaultColumns, tqtTemplates an empty list.
TemplateQuery::TemplateQuery(DocumentDefPtrC documentDef, FilterPtrC filter, const String& orderBy,
                             TemplateQueryType type)
    : m_pDocDef(std::move(documentDef)), m_Type(type),
      m_pQuery(
          Askwell::SelectQuery::Create(DefaultColumns(type), GetDefaultTableName(), filter, orderBy, false))
{
    // Raised after the inner query has been created; the exception leaves the constructor, so no
    // query object without a definition comes out of it.
    if (m_pDocDef.IsNull())
        Faulter::ThrowAssertException("!m_pDocDef.IsEmpty()", kFile, __LINE__);
}

TemplateQuery::~TemplateQuery() = default;

String TemplateQuery::GetDefaultSelectColumns() const
{
    // Follows the type alone and does not change when SetSelectColumns is called.
    return DefaultColumns(m_Type);
}

String TemplateQuery::GetDefaultTableName()
{
    return String(u"TEMPLATES");
}

TemplateQuery::FilterPtrC TemplateQuery::GetFilter() const
{
    return m_pQuery->GetFilter();
}

String TemplateQuery::GetOrderBy() const
{
    return m_pQuery->GetOrderBy();
}

String TemplateQuery::GetSelectColumns() const
{
    return m_pQuery->GetSelectColumns();
}

String TemplateQuery::GetTableName() const
{
    const String table = m_pQuery->GetTableName();
    // An empty name reads back as "TEMPLATES", so setting an empty table name returns the query to
    // the default.
    return table.IsEmpty() ? GetDefaultTableName() : table;
}

void TemplateQuery::SetFilter(FilterPtrC filter)
{
    m_pQuery->SetFilter(filter);
}

void TemplateQuery::SetSelectColumns(const String& columns)
{
    m_pQuery->SetSelectColumns(columns);
}

void TemplateQuery::SetTableName(const String& table)
{
    m_pQuery->SetTableName(table);
}

void TemplateQuery::WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const
{
    using namespace XMLConstants::TemplateQueries;
    stream.BeginWriteElement(XML_ELEM_W_TEMPLATE_QUERY);
    // Through the pointer: a query without a definition raises its null-pointer error.
    stream.WriteAttribute(XML_ATTR_W_DOCUMENT_DEF_ID, m_pDocDef->GetID());
    // GetTableName fills in the default, so this attribute is written even when no table was set,
    // while the columns attribute drops out for an empty list.
    stream.WriteAttributeIfNotEmpty(XML_ATTR_W_TABLE_NAME, LightString(GetTableName()));
    stream.WriteAttributeIfNotEmpty(Askwell::XMLConstants::XML_ATTR_W_COLUMNS,
                                    LightString(GetSelectColumns()));
    // The caller's attributes must stand before the filter, which adds child content to the
    // element. Their names must differ from those written above, since XML allows an attribute
    // name once per element.
    for (ZEPT::PropertyMap::Iterator it = attributes.PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::PropertyMap::Pair pair = it.c_At();
        stream.WriteAttribute(LightString(pair.first), LightString(pair.second));
    }
    const FilterPtrC filter = GetFilter();
    // A null or empty filter adds nothing, and the element then holds attributes only.
    if (!filter.IsNull() && !filter->IsEmpty())
        filter->WriteToXML(stream);
    stream.EndWriteElement(XML_ELEM_W_TEMPLATE_QUERY);
}

} // namespace KelmarDoc
