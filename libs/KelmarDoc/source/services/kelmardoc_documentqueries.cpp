/*
 * Holds the document queries and turns them into XML. The base class writes the outer element with
 * the settings common to all queries, then calls the virtual content writer, where each kind of
 * query writes its own inner element. SQL and select queries leave statement, filter and
 * parameters to an inner query object; the range query extends the select query with a direction,
 * a count and an anchor. An anchor is a type plus a proxy whose properties carry the position, and
 * its getters insist on the matching type. Attributes of an element go out before its children
 * throughout.
 */
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>

#include <Askwell_Query.h>
#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

#include <cstddef>
#include <string_view>

namespace KelmarDoc {

namespace {

// Reported by the assertions together with the line.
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
    // Checked once here, because the methods below dereference the definition without asking
    // again.
    if (m_pDocDef.IsNull())
        Faulter::ThrowAssertException("!m_pDocDef.IsEmpty()", kFile, __LINE__);
}

DocumentQuery::~DocumentQuery() = default;

// Only a query that runs in a direction can be reversed, so the base needs no session and a null
// one is accepted; the range query overrides this and does need it.
bool DocumentQuery::GetReverse(Holdwell::AutoPtrC<Session>) const
{
    return false;
}

String DocumentQuery::GetTableName() const
{
    // A name set on the query wins over the table of the definition. Both XML writers go through
    // this method, so the text carries the table in effect even when none was set.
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
    // The caller's extra attributes must come before the content: the content writer opens a child
    // element, after which this element can take no more attributes.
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
    // Writing is strict and reading is lenient: a value outside arNone to arAny stops here, while
    // StrToAccessRight answers its default for a text it does not know.
    if (right < arNone)
        Faulter::ThrowAssertException("arNone <= right", kFile, __LINE__);
    if (right > arAny)
        Faulter::ThrowAssertException("right <= arAny", kFile, __LINE__);
    return EnumToStringW(right);
}

AccessRight DocumentQuery::StrToAccessRight(const LightString& text, AccessRight defaultRight)
{
    AccessRight right = defaultRight;
    // The conversion's own output is used only on success, so a failed one cannot leak a changed
    // value to the caller.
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
    // Parameters follow the last attribute, since the reader takes them from child elements of
    // this one.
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

// Empty columns are left out of the XML altogether, and document clients are considered, as with
// the reader's default.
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
    // The attributes are split from the filter so that the range query can put its own attributes
    // between the two.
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
    // No element is written for a null or empty filter. The reader demands a non-empty SQL text in
    // a filter element and would refuse the whole query otherwise; without the element the query
    // is simply read with no filter.
    if (!filter.IsNull() && !filter->IsEmpty())
        filter->WriteToXML(stream);
}

// ---- DocumentAnchor -------------------------------------------------------------------------

namespace {

// The forms that stand in the XML, indexed by the anchor type: the order has to follow the
// enumeration, and a new type needs an entry in this table and in the next one.
const char16_t* const kAnchorTypeForms[] = {u"Undefined", u"ByAnchorRow", u"ByAnchorValue", u"ByKeys"};
// Shorter names that GetTypeName hands out, used for error messages and not for the XML.
const char16_t* const kAnchorTypeNames[] = {u"Undefined", u"AnchorRow", u"AnchorValue", u"Keys"};
// Indexed by the direction in the same way, from dirFirst to dirLast.
const char16_t* const kDirectionForms[] = {u"First", u"Prev", u"Next", u"Last"};
// The property under which a row anchor keeps its number in the proxy; constructor and getter must
// agree on it.
const char16_t kAnchorRow[] = u"AnchorRow";

// The first form equal to `text`, code unit for code unit; -1 for none.
template <std::size_t N>
int FormIndex(const char16_t* const (&forms)[N], const LightString& text)
{
    // The length is taken from the text and not from a terminator, so the comparison covers the
    // whole text. Case counts: "Next" gives 2, "next" gives -1.
    const std::u16string_view view(text.c_str(), static_cast<std::size_t>(text.Length()));
    for (std::size_t i = 0; i < N; ++i) {
        if (view == forms[i])
            return static_cast<int>(i);
    }
    return -1;
}

// A decimal integer with blanks around it and nothing else; false for any other text.
bool ReadDecimal(const String& text, int& value)
{
    const char16_t* p = text.c_str();
    const char16_t* end = p + text.Length();
    // Only the space character counts as a blank; a tab or line break makes the text invalid.
    while (p < end && *p == u' ')
        ++p;
    while (end > p && end[-1] == u' ')
        --end;
    // A minus may stand only directly before the digits: "-5" is read, while "- 5", "+5" and a
    // lone "-" are refused.
    const bool negative = p < end && *p == u'-';
    p += negative;
    if (p == end)
        return false;
    long long magnitude = 0;
    for (; p < end; ++p) {
        // The bound is tested before the next digit is added, so the magnitude never gets far
        // beyond ten times 2147483648 and cannot overflow a long long, however many digits follow.
        // Leading zeros do no harm.
        if (*p < u'0' || *p > u'9' || magnitude > 2147483648LL)
            return false;
        magnitude = magnitude * 10 + (*p - u'0');
    }
    // The negative range reaches one further: "-2147483648" passes, since 2147483648 is not above
    // 2147483647 + 1, but "2147483648" is refused. The output is written only after this test, so
    // a failure leaves it as it was.
    if (magnitude > 2147483647LL + negative)
        return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace

DocumentAnchor::DocumentAnchor() = default;

// The copy shares the proxy with the original: a property set through one shows in the other.
// Assignment differs, as it clones the proxy.
DocumentAnchor::DocumentAnchor(const DocumentAnchor& other)
    : Holdwell::RefObject(other), Type(other.Type), m_pAnchorValue(other.m_pAnchorValue)
{}

DocumentAnchor::DocumentAnchor(AnchorTypeEnum type, const ProxyPtr proxy) : Type(type), m_pAnchorValue(proxy)
{}

// The row is stored as text, the form in which the XML reader sets properties too, so GetAnchorRow
// needs one way of reading only: 25 is kept as "25" and parsed back to 25.
DocumentAnchor::DocumentAnchor(int row) : Type(atByAnchorRow), m_pAnchorValue(DocumentProxy::Create())
{
    m_pAnchorValue->SetProperty(String(kAnchorRow), ZEPT::VariantValue(String().FromInt(row)));
}

DocumentAnchor::DocumentAnchor(const ProxyPtr& proxy) : Type(atByAnchorValue), m_pAnchorValue(proxy) {}

// Both keys sit in the proxy itself, and the getters for this type ask the proxy for them.
DocumentAnchor::DocumentAnchor(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey)
    : Type(atByKeys), m_pAnchorValue(DocumentProxy::Create())
{
    m_pAnchorValue->SetDocKey(docKey);
    m_pAnchorValue->SetBlockKey(blockKey);
}

DocumentAnchor& DocumentAnchor::operator=(const DocumentAnchor& other)
{
    // Without this test a self-assignment would replace the proxy by a clone of itself, cutting
    // the tie to others that share it.
    if (this == &other)
        return *this;
    Type = other.Type;
    // A clone keeps later changes to either anchor apart; a null proxy stays null.
    m_pAnchorValue = other.m_pAnchorValue.IsNull() ? ProxyPtr() : other.m_pAnchorValue->CreateClone();
    return *this;
}

DocumentAnchor::~DocumentAnchor() = default;

const IDocumentProxy& DocumentAnchor::Proxy_() const
{
    // An anchor can be without a proxy, for one when a null pointer was given to its constructor,
    // so access by reference is checked here.
    if (m_pAnchorValue.IsNull())
        Faulter::ThrowAssertException("!m_pAnchorValue.IsEmpty()", kFile, __LINE__);
    return *m_pAnchorValue;
}

int DocumentAnchor::GetAnchorRow() const
{
    // A wrong type throws, whereas a missing or unreadable number answers -1. A stored row of -1
    // looks the same as an unreadable one.
    MustHaveType(atByAnchorRow);
    const ZEPT::VariantValue value = Proxy_().GetProperty(kAnchorRow);
    String text;
    if (!ZEPT::CanConvert<String>(value))
        return -1;
    ZEPT::Convert(text, value);
    int row = -1;
    return ReadDecimal(text, row) ? row : -1;
}

DocumentAnchor::ProxyPtr DocumentAnchor::GetAnchorValue() const
{
    MustHaveType(atByAnchorValue);
    return m_pAnchorValue;
}

KelmarDef::DocKey DocumentAnchor::GetDocKey() const
{
    MustHaveType(atByKeys);
    return Proxy_().GetDocKey();
}

KelmarDef::BlockKey DocumentAnchor::GetBlockKey() const
{
    MustHaveType(atByKeys);
    return Proxy_().GetBlockKey();
}

DocumentAnchor::ProxyPtr DocumentAnchor::GetDocProxy()
{
    // No type check here, unlike in GetAnchorValue: the XML reader fetches the proxy of an anchor
    // of any type to fill it.
    return m_pAnchorValue;
}

DocumentAnchor::ProxyPtrC DocumentAnchor::GetDocProxy() const
{
    return m_pAnchorValue;
}

String DocumentAnchor::GetTypeName(AnchorTypeEnum type) const
{
    // Falls back to "Undefined" for a value outside the table instead of throwing, since
    // MustHaveType calls this while it builds its own error message.
    return String(type > atUndefined && type <= atByKeys ? kAnchorTypeNames[type] : kAnchorTypeNames[0]);
}

void DocumentAnchor::MustHaveType(AnchorTypeEnum type) const
{
    // Asking a keys anchor for its row, for example, reports that the type must be AnchorRow but
    // is Keys.
    if (Type != type)
        Faulter::ThrowException(u"DocumentAnchor must have type %s, but currently it has type %s",
                                GetTypeName(type), GetTypeName(Type));
}

String DocumentAnchor::TypeToStr(AnchorTypeEnum type)
{
    // The value indexes the table below, so both ends are checked first.
    if (type < atUndefined)
        Faulter::ThrowAssertException("atUndefined <= type", kFile, __LINE__);
    if (type > atByKeys)
        Faulter::ThrowAssertException("type <= atByKeys", kFile, __LINE__);
    return String(kAnchorTypeForms[type]);
}

DocumentAnchor::AnchorTypeEnum DocumentAnchor::StrToType(const LightString& text, AnchorTypeEnum defaultType)
{
    // The index found is the value of the type: "ByKeys" stands at 3 and gives atByKeys. Case
    // counts, and any other text gives the default.
    const int index = FormIndex(kAnchorTypeForms, text);
    return index < 0 ? defaultType : static_cast<AnchorTypeEnum>(index);
}

void DocumentAnchor::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(Names::XML_ELEM_W_ANCHOR, false);
    stream.WriteAttribute(Names::XML_ATTR_W_TYPE, TypeToStr(Type));
    // Without a proxy the element carries its type alone.
    if (!m_pAnchorValue.IsNull())
        m_pAnchorValue->WriteToXML(stream);
    stream.EndWriteElement();
}

// ---- DocumentRangeQuery ---------------------------------------------------------------------

DocumentRangeQuery::DocumentRangeQuery(const String& columns, DocumentDefPtrC documentDef, FilterPtrC filter,
                                       const String& orderBy, DirectionEnum direction, int count,
                                       DocumentAnchor anchor, AccessRight right, String primaryKeyColumn,
                                       DocAdditionCriterionEnum criterion, bool considerDocumentClients)
    : DocumentSelectQuery(columns, documentDef, filter, orderBy, right, criterion, considerDocumentClients),
      m_Direction(direction), m_nCount(count), m_Anchor(anchor), m_PrimaryKeyColumn(primaryKeyColumn)
{}

DocumentRangeQuery::~DocumentRangeQuery() = default;

bool DocumentRangeQuery::GetReverse(Holdwell::AutoPtrC<Session> session) const
{
    // The answer depends on the session's document service, so a session is required here, other
    // than in the base class.
    if (session.IsNull())
        Faulter::ThrowAssertException("!pSession.IsEmpty()", kFile, __LINE__);
    return session->GetDocumentService()->GetReverse(*this);
}

String DocumentRangeQuery::GetTypeName() const
{
    return String(Names::XML_ELEM_W_DOCUMENT_RANGE_QUERY);
}

void DocumentRangeQuery::WriteContentToXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(Names::XML_ELEM_W_DOCUMENT_RANGE_QUERY, false);
    // Writes the select query's attributes into this element and not into a nested select element;
    // the reader expects just one query element with all of them.
    WriteSelectAttributes(stream);
    stream.WriteAttribute(Names::XML_ATTR_W_DIRECTION, DirectionToStr(m_Direction));
    stream.WriteAttribute(Names::XML_ATTR_W_COUNT, m_nCount);
    // Written even when empty, unlike the columns and the order.
    stream.WriteAttribute(Names::XML_ATTR_W_PRIMARYKEYCOLUMN, m_PrimaryKeyColumn);
    // Filter and anchor are child elements, so they come after the last attribute.
    WriteFilter(stream);
    m_Anchor.WriteToXML(stream);
    stream.EndWriteElement();
}

String DocumentRangeQuery::DirectionToStr(DirectionEnum direction)
{
    if (direction < dirFirst)
        Faulter::ThrowAssertException("dirFirst <= dir", kFile, __LINE__);
    if (direction > dirLast)
        Faulter::ThrowAssertException("dir <= dirLast", kFile, __LINE__);
    return String(kDirectionForms[direction]);
}

DocumentRangeQuery::DirectionEnum DocumentRangeQuery::StrToDirection(const LightString& text,
                                                                     DirectionEnum defaultDirection)
{
    // "Next" is found at index 2 and becomes the direction with value 2; an unknown text gives the
    // caller's default.
    const int index = FormIndex(kDirectionForms, text);
    return index < 0 ? defaultDirection : static_cast<DirectionEnum>(index);
}

} // namespace KelmarDoc
