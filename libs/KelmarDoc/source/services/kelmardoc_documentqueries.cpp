#include <kelmardoc_documentqueries.h>

#include <Askwell_Query.h>
#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "kelmardoc_documentqueries";

namespace Names = XMLConstants::DocumentQueries;
using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

void WriteIfNotEmpty(Markwell::XMLWriteStream& stream, const LightString& name, const String& value)
{
    stream.WriteAttributeIfNotEmpty(name, LightString(value));
}

} // namespace

// ---- DocumentQuery --------------------------------------------------------------------------

DocumentQuery::DocumentQuery(DocumentDefPtrC documentDef, AccessRight right,
                             DocAdditionCriterionEnum criterion, bool considerDocumentClients)
    : m_pDocDef(documentDef), m_AccessRight(right), m_DocAdditionCriterion(criterion),
      m_bConsiderDocumentClients(considerDocumentClients)
{
    if (m_pDocDef.IsNull())
        Faulter::ThrowAssertException("!m_pDocDef.IsEmpty()", kFile, __LINE__);
}

DocumentQuery::~DocumentQuery() = default;

bool DocumentQuery::GetReverse(Holdwell::AutoPtrC<Session>) const
{
    return false;
}

String DocumentQuery::GetTableName() const
{
    return m_TableName.IsEmpty() ? m_pDocDef->GetSqlDest() : m_TableName;
}

void DocumentQuery::WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const
{
    stream.BeginWriteElement(Askwell::XMLConstants::XML_ELEM_W_QUERY, false);
    stream.WriteAttribute(Names::XML_ATTR_W_TYPE, GetTypeName());
    WriteIfNotEmpty(stream, Names::XML_ATTR_W_TABLENAME, GetTableName());
    stream.WriteAttribute(Names::XML_ATTR_W_ACCESS_RIGHT, AccessRightToStr(m_AccessRight));
    stream.WriteAttribute(Names::XML_ATTR_W_DOC_ADDITION_CRITERION, EnumToStringW(m_DocAdditionCriterion));
    stream.WriteAttribute(Names::XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS, m_bConsiderDocumentClients);
    stream.WriteAttribute(u"ClientSideCursor", m_bClientSideCursor);
    for (ZEPT::PropertyMap::Iterator it = attributes.PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::PropertyMap::Pair pair = it.c_At();
        stream.WriteAttribute(LightString(pair.first), LightString(pair.second));
    }
    WriteContentToXML(stream);
    stream.EndWriteElement();
}

void DocumentQuery::WriteDefinitionAttributes(Markwell::XMLWriteStream& stream) const
{
    stream.WriteAttribute(Names::XML_ATTR_W_DOCUMENT_DEF_ID, m_pDocDef->GetID());
    WriteIfNotEmpty(stream, Names::XML_ATTR_W_TABLENAME, GetTableName());
}

String DocumentQuery::AccessRightToStr(AccessRight right)
{
    if (right < arNone)
        Faulter::ThrowAssertException("arNone <= right", kFile, __LINE__);
    if (right > arAny)
        Faulter::ThrowAssertException("right <= arAny", kFile, __LINE__);
    return EnumToStringW(right);
}

AccessRight DocumentQuery::StrToAccessRight(const LightString& text, AccessRight defaultRight)
{
    AccessRight right = defaultRight;
    return StringWToEnum(text, right) ? right : defaultRight;
}

// ---- DocumentSQLQuery -----------------------------------------------------------------------

DocumentSQLQuery::DocumentSQLQuery(DocumentDefPtrC documentDef, const String& statement,
                                   const vosk::ArrayT<Holdwell::CoPtr<Askwell::IQueryParam>>& params,
                                   AccessRight right, DocAdditionCriterionEnum criterion,
                                   bool considerDocumentClients)
    : DocumentQuery(documentDef, right, criterion, considerDocumentClients),
      m_pQuery(Askwell::SQLQuery::Create(statement, params))
{}

DocumentSQLQuery::~DocumentSQLQuery() = default;

void DocumentSQLQuery::AddParam(const Askwell::QueryParam& param)
{
    m_pQuery->AddParam(param);
}

void DocumentSQLQuery::AddParam(const Holdwell::CoPtr<Askwell::IQueryParam>& param)
{
    m_pQuery->AddParam(param);
}

Askwell::QueryParamIterator DocumentSQLQuery::GetParams() const
{
    return m_pQuery->GetParams();
}

String DocumentSQLQuery::GetRawCommandText() const
{
    return m_pQuery->GetRawCommandText();
}

String DocumentSQLQuery::GetTypeName() const
{
    return String(Names::XML_ELEM_W_DOCUMENT_SQL_QUERY);
}

void DocumentSQLQuery::WriteContentToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(Names::XML_ELEM_W_DOCUMENT_SQL_QUERY, false);
    WriteDefinitionAttributes(stream);
    stream.WriteAttribute(Askwell::XMLConstants::XML_ATTR_W_STATEMENT, m_pQuery->GetRawCommandText());
    m_pQuery->WriteParamsToXML(stream);
    stream.EndWriteElement();
}

// ---- DocumentSelectQuery --------------------------------------------------------------------

DocumentSelectQuery::DocumentSelectQuery(const String& columns, DocumentDefPtrC documentDef,
                                         FilterPtrC filter, const String& orderBy, AccessRight right,
                                         DocAdditionCriterionEnum criterion, bool considerDocumentClients)
    : DocumentQuery(documentDef, right, criterion, considerDocumentClients),
      m_pQuery(Askwell::SelectQuery::Create(columns, GetDocumentDef()->GetSqlDest(), filter, orderBy, false))
{}

DocumentSelectQuery::DocumentSelectQuery(DocumentDefPtrC documentDef, FilterPtrC filter,
                                         const String& orderBy, AccessRight right,
                                         DocAdditionCriterionEnum criterion)
    : DocumentSelectQuery(String(), documentDef, filter, orderBy, right, criterion, true)
{}

DocumentSelectQuery::~DocumentSelectQuery() = default;

String DocumentSelectQuery::GetSelectColumns() const
{
    return m_pQuery->GetSelectColumns();
}

DocumentSelectQuery::FilterPtrC DocumentSelectQuery::GetFilter() const
{
    return m_pQuery->GetFilter();
}

void DocumentSelectQuery::SetFilter(FilterPtrC filter)
{
    m_pQuery->SetFilter(filter);
}

String DocumentSelectQuery::GetOrderBy() const
{
    return m_pQuery->GetOrderBy();
}

String DocumentSelectQuery::GetTypeName() const
{
    return String(Names::XML_ELEM_W_DOCUMENT_SELECT_QUERY);
}

void DocumentSelectQuery::WriteContentToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(Names::XML_ELEM_W_DOCUMENT_SELECT_QUERY, false);
    WriteSelectAttributes(stream);
    WriteFilter(stream);
    stream.EndWriteElement();
}

void DocumentSelectQuery::WriteSelectAttributes(Markwell::XMLWriteStream& stream) const
{
    WriteDefinitionAttributes(stream);
    WriteIfNotEmpty(stream, Askwell::XMLConstants::XML_ATTR_W_COLUMNS, m_pQuery->GetSelectColumns());
    WriteIfNotEmpty(stream, Askwell::XMLConstants::XML_ATTR_W_ORDER_BY, m_pQuery->GetOrderBy());
}

void DocumentSelectQuery::WriteFilter(Markwell::XMLWriteStream& stream) const
{
    const FilterPtrC filter = m_pQuery->GetFilter();
    if (!filter.IsNull() && !filter->IsEmpty())
        filter->WriteToXML(stream);
}

} // namespace KelmarDoc
