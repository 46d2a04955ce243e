/*
 * Builds document queries from the events of an XML parser. Each start handler checks its
 * attributes, creates its object and pushes a token; the matching end pops it, so the top of the
 * stack is always the parent of the element being started. Children reach their target through
 * that token: filters and parameters attach at their start, an anchor at its end, when its
 * properties have been read. The outer element only lends its settings to the queries inside, and
 * each finished query goes to OnGotQuery.
 */
#include <kelmardoc_documentquery_xmlreader.h>

#include "kelmardoc_xmlattributes.h"

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <Lexmoor_SqlName.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>

#include <initializer_list>
#include <memory>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "kelmardoc_documentquery_xmlreader";

namespace Names = XMLConstants::DocumentQueries;
namespace QueryNames = Askwell::XMLConstants;
using Markwell::XMLView;
using String = Textura::StringT<char16_t>;

// The same views serve for registering the handlers, for matching the tokens on the stack and for
// the error messages.
const XMLView kQuery(QueryNames::XML_ELEM_W_QUERY);
const XMLView kFilter(QueryNames::XML_ELEM_W_FILTER);
const XMLView kParam(QueryNames::XML_ELEM_W_PARAM);
const XMLView kSqlQuery(Names::XML_ELEM_W_DOCUMENT_SQL_QUERY);
const XMLView kSelectQuery(Names::XML_ELEM_W_DOCUMENT_SELECT_QUERY);
const XMLView kRangeQuery(Names::XML_ELEM_W_DOCUMENT_RANGE_QUERY);
const XMLView kAnchor(Names::XML_ELEM_W_ANCHOR);
const XMLView kProxy(XMLConstants::DocumentProxies::XML_ELEM_W__PROXY);
const XMLView kProperty(XMLConstants::DocumentProxies::XML_ELEM_W__PROXY_PROPERTY);
const XMLView kPropertyName(XMLConstants::DocumentProxies::XML_ATTR_W__PROXY_PROPERTY_NAME);
const XMLView kPropertyValue(XMLConstants::DocumentProxies::XML_ATTR_W__PROXY_PROPERTY_VALUE);

bool Same(const XMLView& a, const XMLView& b)
{
    return Private::SameName(a, b);
}

// The attribute's value; empty, as for a missing one, when it is empty.
XMLView Attribute(const Markwell::XMLAttributesPtr& attributes, const XMLView& name)
{
    // The attributes pointer may be null, which counts as having none.
    const int index = attributes ? attributes->Find(name) : -1;
    return index < 0 ? XMLView() : attributes->GetValue(index);
}

XMLView Required(const Markwell::XMLAttributesPtr& attributes, const XMLView& element, const XMLView& name)
{
    // An empty value counts as missing, so a caller gets at least one character. The code after
    // the error calls in this file relies on their not returning.
    const XMLView value = Attribute(attributes, name);
    if (value.IsEmpty())
        Markwell::ErrAttributeMissing(element, name);
    return value;
}

// Refuses every attribute but the allowed ones and the namespace declarations.
void RefuseOthers(const Markwell::XMLAttributesPtr& attributes, const XMLView& element,
                  std::initializer_list<XMLView> allowed)
{
    Private::RefuseOtherAttributes(attributes, element, allowed);
}

// A table or key column that the back ends put into their statements.
String SqlName(const XMLView& element, const XMLView& attribute, const XMLView& value)
{
    // The error names element and attribute, so a bad table can be told from a bad key column.
    if (!Lexmoor::IsSafeSqlName(value))
        Markwell::ErrInvalidAttributeValue(element, attribute, value);
    return String(value);
}

} // namespace

// What the open element built: the attributes of "Query", the query of a query
// element, the filter of "Filter", the anchor of "Anchor", the proxy of "Proxy";
// nothing for "Param" and "Property".
struct XMLDocumentQueryReaderImpl::Token
{
    // The qualified name, which the end of the element must match.
    String name;
    // These three defaults are overwritten by the outer element and matter only there; a query
    // element copies them from its parent into the query it makes.
    AccessRight right = arRead;
    DocAdditionCriterionEnum criterion = dacIgnoreLockState;
    bool considerDocumentClients = true;
    DocumentQueryPtr query;
    Holdwell::CoPtr<Askwell::ParametrizedFilter> filter;
    Holdwell::AutoPtr<DocumentAnchor> anchor;
    Holdwell::CoPtr<IDocumentProxy> proxy;
};

XMLDocumentQueryReaderImpl::XMLDocumentQueryReaderImpl(Markwell::XMLReaderWrapper* reader)
    : XMLReaderImplBase(reader)
{
    using Start = void (XMLDocumentQueryReaderImpl::*)(const AttributesPtr&);
    // The handlers registered here hold this object's address, so it must stay in place as long as
    // they can be called.
    const auto start = [this](const XMLView& name, Start handler) {
        RegisterStartElementHandler(
            String(name),
            [this, handler](XMLReaderImplBase*, const AttributesPtr& a) { (this->*handler)(a); });
    };
    // One handler serves the ends of all four query elements and is told by the captured name
    // which one ended.
    const auto end = [this](const XMLView& name) {
        RegisterEndElementHandler(String(name), [this, name](XMLReaderImplBase*) { EndElement_Query(name); });
    };
    start(kQuery, &XMLDocumentQueryReaderImpl::StartElement_Query);
    end(kQuery);
    start(kSqlQuery, &XMLDocumentQueryReaderImpl::StartElement_DocumentSqlQuery);
    end(kSqlQuery);
    start(kSelectQuery, &XMLDocumentQueryReaderImpl::StartElement_DocumentSelectQuery);
    end(kSelectQuery);
    start(kRangeQuery, &XMLDocumentQueryReaderImpl::StartElement_DocumentRangeQuery);
    end(kRangeQuery);
    // The elements from here on get no end handler of their own; DoEndElement pops their tokens.
    // Only one of the two paths may run for an element, as each of them pops.
    start(kFilter, &XMLDocumentQueryReaderImpl::StartElement_Filter);
    start(kParam, &XMLDocumentQueryReaderImpl::StartElement_Param);
    start(kAnchor, &XMLDocumentQueryReaderImpl::StartElement_Anchor);
    start(kProxy, &XMLDocumentQueryReaderImpl::StartElement_Proxy);
    start(kProperty, &XMLDocumentQueryReaderImpl::StartElement_ProxyProperty);
}

XMLDocumentQueryReaderImpl::~XMLDocumentQueryReaderImpl() = default;

int XMLDocumentQueryReaderImpl::GetOpenedXMLElementsCount() const
{
    return static_cast<int>(m_Stack.size());
}

void XMLDocumentQueryReaderImpl::Reset()
{
    // A parse broken off by an error leaves its open elements on the stack. Unless they are
    // dropped, the next text would fail at once, since its outer element must find the stack
    // empty.
    XMLReaderImplBase::Reset();
    m_Stack.clear();
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> XMLDocumentQueryReaderImpl::GetDocumentDef(const XMLView& id) const
{
    // The set of definitions has to be given before parsing reaches a query element.
    if (m_pDefSet.IsNull())
        Faulter::ThrowAssertException("!m_pDefSet.IsEmpty()", kFile, __LINE__);
    return m_pDefSet->GetDocumentDef(id);
}

Holdwell::CoPtr<IDocumentProxy> XMLDocumentQueryReaderImpl::CreateProxy()
{
    return m_ProxyFactory.CreateDocumentProxy();
}

void XMLDocumentQueryReaderImpl::DoGotQuery(Holdwell::AutoPtr<DocumentQuery> query)
{
    // With no receiver set the finished query is dropped without an error.
    if (!OnGotQuery.IsEmpty())
        OnGotQuery(this, query);
}

XMLDocumentQueryReaderImpl::Token& XMLDocumentQueryReaderImpl::Push_(const XMLView& name)
{
    // Callers use the returned reference at once and keep it across no other push or pop.
    m_Stack.emplace_back();
    m_Stack.back().name = String(name);
    return m_Stack.back();
}

XMLDocumentQueryReaderImpl::Token XMLDocumentQueryReaderImpl::Pop_(const XMLView& name)
{
    if (m_Stack.empty())
        Markwell::ErrElementNotOpen(name);
    // With Query and Filter open, an end of Query is reported as Filter not being closed: the
    // message names the element that is still open, not the one that ended.
    if (!Same(XMLView(m_Stack.back().name), name))
        Markwell::ErrElementNotClosed(XMLView(m_Stack.back().name));
    // Moved out before the pop destroys the entry, so the caller can still use what the element
    // built.
    Token token = std::move(m_Stack.back());
    m_Stack.pop_back();
    return token;
}

void XMLDocumentQueryReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    // After the pop the top of the stack is the parent, which is where an anchor has to go.
    const Token token = Pop_(qName);
    if (token.anchor.IsNull() || m_Stack.empty())
        return;
    // An anchor under anything but a range query is read and then dropped: the cast gives null for
    // another kind of query and for a token without one.
    if (auto* range = dynamic_cast<DocumentRangeQuery*>(m_Stack.back().query.Get()))
        range->SetAnchor(*token.anchor);
}

void XMLDocumentQueryReaderImpl::EndElement_Query(const XMLView& name)
{
    // Popped before the receiver is called, so during the callback the stack no longer counts the
    // finished query.
    Token token = Pop_(name);
    // Only the end of the outer element sets the status. Several queries inside one outer element
    // are each delivered at their own end, before that.
    if (Same(name, kQuery))
        m_nCompletionStatus = 2;
    else
        DoGotQuery(token.query);
}

// ---- "Query" and the query elements ---------------------------------------------------------

void XMLDocumentQueryReaderImpl::StartElement_Query(const AttributesPtr& attributes)
{
    // An empty stack means that nothing is open, so a nested outer element is refused.
    if (!m_Stack.empty())
        Markwell::ErrMustBeRootElement(kQuery);
    Token& token = Push_(kQuery);
    // A missing or unknown access right falls back to reading, whereas the criterion below must be
    // present and known.
    token.right =
        DocumentQuery::StrToAccessRight(Attribute(attributes, Names::XML_ATTR_W_ACCESS_RIGHT), arRead);

    const XMLView criterion = Required(attributes, kQuery, Names::XML_ATTR_W_DOC_ADDITION_CRITERION);
    if (!StringWToEnum(criterion, token.criterion))
        Markwell::ErrInvalidAttributeValue(kQuery, Names::XML_ATTR_W_DOC_ADDITION_CRITERION, criterion);

    const XMLView clients = Attribute(attributes, Names::XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS);
    // When absent, the token's default of true holds; a value that is present has to be readable.
    if (!clients.IsEmpty()) {
        Textura::StringIteratorT<char16_t> it(clients.c_str(), clients.Length());
        if (!it.GetBool(token.considerDocumentClients))
            Markwell::ErrInvalidAttributeValue(kQuery, Names::XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS, clients);
    }
}

const XMLDocumentQueryReaderImpl::Token&
XMLDocumentQueryReaderImpl::QueryParent_(const XMLView& element) const
{
    // Checks the direct parent and not just any open element, because the settings are taken from
    // that very token.
    if (m_Stack.empty() || !Same(XMLView(m_Stack.back().name), kQuery))
        Markwell::ErrParentElementExpected(element, kQuery);
    return m_Stack.back();
}

void XMLDocumentQueryReaderImpl::SetTableName_(DocumentQuery& query, const XMLView& element,
                                               const AttributesPtr& attributes) const
{
    const XMLView table = Attribute(attributes, Names::XML_ATTR_W_TABLENAME);
    // Left unset when absent, and the query then answers the definition's table.
    if (!table.IsEmpty())
        query.SetTableName(SqlName(element, Names::XML_ATTR_W_TABLENAME, table));
}

void XMLDocumentQueryReaderImpl::StartElement_DocumentSqlQuery(const AttributesPtr& attributes)
{
    const Token& parent = QueryParent_(kSqlQuery);
    const XMLView id = Required(attributes, kSqlQuery, Names::XML_ATTR_W_DOCUMENT_DEF_ID);
    const XMLView statement = Required(attributes, kSqlQuery, QueryNames::XML_ATTR_W_STATEMENT);
    // Starts with no parameters; the child elements add them one by one while this query is on top
    // of the stack.
    const DocumentQueryPtr query(new DocumentSQLQuery(
        GetDocumentDef(id), String(statement), vosk::ArrayT<Holdwell::CoPtr<Askwell::IQueryParam>>(),
        parent.right, parent.criterion, parent.considerDocumentClients));
    SetTableName_(*query, kSqlQuery, attributes);
    // Pushed last: the parent's token is no longer needed by then, and an error above leaves no
    // half-built entry.
    Push_(kSqlQuery).query = query;
}

void XMLDocumentQueryReaderImpl::StartElement_DocumentSelectQuery(const AttributesPtr& attributes)
{
    const Token& parent = QueryParent_(kSelectQuery);
    const XMLView id = Required(attributes, kSelectQuery, Names::XML_ATTR_W_DOCUMENT_DEF_ID);
    // The filter is null for now and is set when a filter element starts inside this one. Columns
    // and order may be absent and are then empty.
    const DocumentQueryPtr query(new DocumentSelectQuery(
        String(Attribute(attributes, QueryNames::XML_ATTR_W_COLUMNS)), GetDocumentDef(id),
        Holdwell::CoPtrC<Askwell::IFilter>(), String(Attribute(attributes, QueryNames::XML_ATTR_W_ORDER_BY)),
        parent.right, parent.criterion, parent.considerDocumentClients));
    SetTableName_(*query, kSelectQuery, attributes);
    Push_(kSelectQuery).query = query;
}

void XMLDocumentQueryReaderImpl::StartElement_DocumentRangeQuery(const AttributesPtr& attributes)
{
    const Token& parent = QueryParent_(kRangeQuery);
    const XMLView id = Required(attributes, kRangeQuery, Names::XML_ATTR_W_DOCUMENT_DEF_ID);
    // The count must be there, but a text from which no number can be read gives 0 and no error.
    const XMLView countText = Required(attributes, kRangeQuery, Names::XML_ATTR_W_COUNT);
    // The number the text begins with, in the radix its prefix names.
    int count = 0;
    Textura::StringIteratorT<char16_t> it(countText.c_str(), countText.Length());
    if (!it.GetInt(count, 0))
        count = 0;
    // The check runs whether or not the attribute is there; a missing one reaches it as empty
    // text.
    const String key = SqlName(kRangeQuery, Names::XML_ATTR_W_PRIMARYKEYCOLUMN,
                               Attribute(attributes, Names::XML_ATTR_W_PRIMARYKEYCOLUMN));
    // The default anchor only fills the place until an anchor element inside this one has ended.
    // An unknown direction is read as the first one.
    const DocumentQueryPtr query(new DocumentRangeQuery(
        String(Attribute(attributes, QueryNames::XML_ATTR_W_COLUMNS)), GetDocumentDef(id),
        Holdwell::CoPtrC<Askwell::IFilter>(), String(Attribute(attributes, QueryNames::XML_ATTR_W_ORDER_BY)),
        DocumentRangeQuery::StrToDirection(Attribute(attributes, Names::XML_ATTR_W_DIRECTION),
                                           DocumentRangeQuery::dirFirst),
        count, DocumentAnchor(), parent.right, key, parent.criterion, parent.considerDocumentClients));
    SetTableName_(*query, kRangeQuery, attributes);
    Push_(kRangeQuery).query = query;
}

// ---- filters and parameters -----------------------------------------------------------------

void XMLDocumentQueryReaderImpl::StartElement_Filter(const AttributesPtr& attributes)
{
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(kFilter);
    const XMLView sql = Required(attributes, kFilter, QueryNames::XML_ATTR_W_SQL);
    const Holdwell::CoPtr<Askwell::ParametrizedFilter> filter =
        Askwell::ParametrizedFilter::Create(String(sql));
    // Range queries are select queries too, so the cast covers both. Under any other parent the
    // filter is read but attached to nothing.
    if (auto* select = dynamic_cast<DocumentSelectQuery*>(m_Stack.back().query.Get()))
        select->SetFilter(filter);
    // The token holds the same filter that the query was given, so parameters that follow can
    // still be added to it.
    Push_(kFilter).filter = filter;
}

void XMLDocumentQueryReaderImpl::StartElement_Param(const AttributesPtr& attributes)
{
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(kParam);
    const XMLView type = Required(attributes, kParam, QueryNames::XML_ATTR_W_PARAM_TYPE);
    // Only the type is required; a missing name or value goes on as empty text.
    const Askwell::QueryParam param(String(Attribute(attributes, QueryNames::XML_ATTR_W_PARAM_NAME)),
                                    Textura::StringT<char>(String(type)),
                                    String(Attribute(attributes, QueryNames::XML_ATTR_W_PARAM_VALUE)));
    Token& parent = m_Stack.back();
    // The direct parent decides: inside a SQL query the parameter joins the query, inside a filter
    // it joins the filter. Anywhere else it is checked and then dropped.
    if (auto* sql = dynamic_cast<DocumentSQLQuery*>(parent.query.Get()))
        sql->AddParam(param);
    else if (!parent.filter.IsNull())
        parent.filter->AddParam(param);
    // Pushed although it carries nothing, because the end of every element pops one token; without
    // it the parent would be popped in its place.
    Push_(kParam);
}

// ---- anchors and their proxies -------------------------------------------------------------

void XMLDocumentQueryReaderImpl::StartElement_Anchor(const AttributesPtr& attributes)
{
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(kAnchor);
    RefuseOthers(attributes, kAnchor, {Names::XML_ATTR_W_TYPE});
    const XMLView type = Required(attributes, kAnchor, Names::XML_ATTR_W_TYPE);
    // An unknown type is read as undefined and not refused. The fresh proxy makes sure there is
    // something for a proxy element inside to fill.
    Push_(kAnchor).anchor = Holdwell::AutoPtr<DocumentAnchor>(
        new DocumentAnchor(DocumentAnchor::StrToType(type, DocumentAnchor::atUndefined), CreateProxy()));
}

void XMLDocumentQueryReaderImpl::StartElement_Proxy(const AttributesPtr&)
{
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(kProxy);
    // Outside an anchor the proxy is read but belongs to nothing.
    const Holdwell::AutoPtr<DocumentAnchor> anchor = m_Stack.back().anchor;
    // Inside an anchor this is the anchor's own proxy and no copy, so properties set on it later
    // are the anchor's.
    const Holdwell::CoPtr<IDocumentProxy> proxy = anchor.IsNull() ? CreateProxy() : anchor->GetDocProxy();
    Push_(kProxy).proxy = proxy;
}

void XMLDocumentQueryReaderImpl::StartElement_ProxyProperty(const AttributesPtr& attributes)
{
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(kProperty);
    const Holdwell::CoPtr<IDocumentProxy> proxy = m_Stack.back().proxy;
    // Only StartElement_Proxy pushes this name, and it sets the token's proxy; the pointer fetched
    // above is therefore not used before this test.
    if (!Same(XMLView(m_Stack.back().name), kProxy))
        Markwell::ErrParentElementExpected(kProperty, kProxy);
    RefuseOthers(attributes, kProperty, {kPropertyName, kPropertyValue});
    // Values are stored as text. An AnchorRow property with the value "25" is what GetAnchorRow
    // later parses to 25.
    proxy->SetProperty(String(Attribute(attributes, kPropertyName)),
                       ZEPT::VariantValue(String(Attribute(attributes, kPropertyValue))));
    Push_(kProperty);
}

// ---- the front reader -----------------------------------------------------------------------

XMLDocumentQueryReader::XMLDocumentQueryReader()
{
    // The implementation registers its handlers with the reader passed in, so it is made in the
    // body, when the base part of this object is complete.
    m_pImpl = std::make_unique<XMLDocumentQueryReaderImpl>(this);
}

} // namespace KelmarDoc
