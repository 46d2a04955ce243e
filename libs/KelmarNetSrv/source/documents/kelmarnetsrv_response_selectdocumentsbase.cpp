#include "documents/kelmarnetsrv_bodyattributes.h"
#include "documents/kelmarnetsrv_clientchecks.h"

#include <kelmarnetsrv_response_selectdocumentsbase.h>
#include <kelmarnetsrv_server.h>

#include <kelmardoc_enums.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>

#include <string_view>
#include <utility>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsBase {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_selectdocumentsbase";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using Markwell::XMLView;
namespace DQ = KelmarDoc::XMLConstants::DocumentQueries;

// The element and attribute names the document-query format shares with the query
// model.
constexpr char16_t kQuery[] = u"Query";
constexpr char16_t kFilter[] = u"Filter";
constexpr char16_t kParam[] = u"Param";
constexpr char16_t kProxy[] = u"Proxy";
constexpr char16_t kProperty[] = u"Property";
constexpr char16_t kClientSideCursor[] = u"ClientSideCursor";
constexpr char16_t kStatement[] = u"Statement";
constexpr char16_t kColumns[] = u"Columns";
constexpr char16_t kOrderBy[] = u"OrderBy";
constexpr char16_t kSQL[] = u"SQL";
constexpr char16_t kName[] = u"Name";
constexpr char16_t kValue[] = u"Value";

bool Is(const LightString& text, const char16_t* name)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) ==
           std::u16string_view(name);
}

// The settings of "Query", carried to the query element inside it.
class QueryData : public Holdwell::RefObject
{
public:
    KelmarDoc::AccessRight accessRight = KelmarDoc::arAny;
    KelmarDoc::DocAdditionCriterionEnum criterion = KelmarDoc::dacIgnoreLockState;
    bool considerDocumentClients = false;
    bool clientSideCursor = false;
};

// The attributes of one element and the boolean reading, as every body reader of the
// folder takes them.
using Attributes = Private::BodyAttributes;
using Private::ReadBool;

} // namespace

struct RequestReaderImpl::OpenValue
{
    Holdwell::AutoPtr<QueryData> queryData;
    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> query;
    Holdwell::CoPtr<Askwell::ParametrizedFilter> filter;
    Holdwell::AutoPtr<KelmarDoc::DocumentAnchor> anchor;
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy;
};

// ---- the response ------------------------------------------------------------------------

Response::Response(Server* server, NetClientTokenPtr token, const String& requestType)
    : AuthenticResponse(server, token), m_RequestType(requestType)
{}

Response::~Response() = default;

// ---- the body reader ---------------------------------------------------------------------

RequestReaderImpl::RequestReaderImpl(XMLRequestReader* reader,
                                     Holdwell::AutoPtr<KelmarNetSrv::Response> response)
    : RequestReaderImplBase(reader, response)
{
    if (dynamic_cast<Response*>(m_pResponse.Get()) == nullptr)
        Faulter::ThrowAssertException("dynamic_cast<SelectDocumentsBase::Response*>(pResponse) != NULL",
                                      kFile, __LINE__);
}

RequestReaderImpl::~RequestReaderImpl() = default;

Response& RequestReaderImpl::SelectResponse_()
{
    return static_cast<Response&>(*m_pResponse);
}

void RequestReaderImpl::Push_(const XMLView& qName, OpenValue value)
{
    m_Values.push_back(std::move(value));
    PushElement(qName);
}

void RequestReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                       Markwell::XMLAttributesPtr attributes)
{
    if (Is(qName, kQuery))
        StartQuery_(qName, attributes);
    else if (Is(qName, DQ::XML_ELEM_W_DOCUMENT_SQL_QUERY) ||
             Is(qName, DQ::XML_ELEM_W_DOCUMENT_SELECT_QUERY) ||
             Is(qName, DQ::XML_ELEM_W_DOCUMENT_RANGE_QUERY))
        StartQueryElement_(qName, attributes);
    else if (Is(qName, kFilter))
        StartFilter_(qName, attributes);
    else if (Is(qName, kParam))
        StartParam_(qName, attributes);
    else if (Is(qName, DQ::XML_ELEM_W_ANCHOR))
        StartAnchor_(qName, attributes);
    else if (Is(qName, kProxy))
        StartProxy_(qName, attributes);
    else if (Is(qName, kProperty))
        StartProperty_(qName, attributes);
    else
        Markwell::ErrUnrecognizedElement(qName);
}

void RequestReaderImpl::StartQuery_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(qName);
    const Attributes read(attributes);
    const Holdwell::AutoPtr<QueryData> data(new QueryData);
    data->accessRight =
        KelmarDoc::DocumentQuery::StrToAccessRight(read.Get(DQ::XML_ATTR_W_ACCESS_RIGHT), KelmarDoc::arAny);

    const String criterion = read.Get(DQ::XML_ATTR_W_DOC_ADDITION_CRITERION);
    if (criterion.IsEmpty() || !KelmarDoc::StringWToEnum(criterion, data->criterion))
        Markwell::ErrInvalidAttributeValue(qName, DQ::XML_ATTR_W_DOC_ADDITION_CRITERION, criterion);

    const String consider = read.Get(DQ::XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS);
    if (!ReadBool(consider, data->considerDocumentClients))
        Markwell::ErrInvalidAttributeValue(qName, DQ::XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS, consider);

    const String clientSide = read.Get(kClientSideCursor);
    if (!clientSide.IsEmpty() && !ReadBool(clientSide, data->clientSideCursor))
        Markwell::ErrInvalidAttributeValue(qName, kClientSideCursor, clientSide);

    // A client selects only what it may read, unless it is an administrator.
    data->accessRight = CheckClientAccessRight(SelectResponse_().GetClientToken(), data->accessRight,
                                               SelectResponse_().GetRequestType());
    Push_(qName, OpenValue{data, {}, {}, {}, {}});
}

void RequestReaderImpl::StartQueryElement_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    // The settings come from "Query", which must be the parent.
    if (m_OpenElements.empty() || !Is(m_OpenElements.back(), kQuery))
        Markwell::ErrParentElementExpected(qName, kQuery);
    const QueryData& data = *m_Values.back().queryData;
    const Attributes read(attributes);
    const bool sql = Is(qName, DQ::XML_ELEM_W_DOCUMENT_SQL_QUERY);
    const bool range = Is(qName, DQ::XML_ELEM_W_DOCUMENT_RANGE_QUERY);

    const String defID = read.Required(qName, DQ::XML_ATTR_W_DOCUMENT_DEF_ID);
    String statement;
    String countText;
    if (sql)
        statement = read.Required(qName, kStatement);
    if (range)
        countText = read.Required(qName, DQ::XML_ATTR_W_COUNT);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = m_pResponse->GetDocumentDef(defID);

    Server& server = *GetServer();
    const String& requestType = SelectResponse_().GetRequestType();
    const String table = read.Get(DQ::XML_ATTR_W_TABLENAME);
    if (!table.IsEmpty())
        CheckClientTableName(server, table, requestType);

    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> query;
    if (sql) {
        // Refused before anything runs while the server takes no SQL from clients.
        CheckClientSqlStatement(server, statement, requestType);
        query = Holdwell::AutoPtr<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentSQLQuery(
            documentDef, statement, {}, data.accessRight, data.criterion, data.considerDocumentClients));
    } else if (range) {
        int count = 0;
        Textura::StringIteratorT<char16_t> it(countText.c_str(), countText.Length());
        if (!it.GetInt(count, 10))
            count = 0;
        const KelmarDoc::DocumentRangeQuery::DirectionEnum direction =
            KelmarDoc::DocumentRangeQuery::StrToDirection(read.Get(DQ::XML_ATTR_W_DIRECTION),
                                                          KelmarDoc::DocumentRangeQuery::dirFirst);
        query = Holdwell::AutoPtr<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentRangeQuery(
            read.Get(kColumns), documentDef, {}, read.Get(kOrderBy), direction, count,
            KelmarDoc::DocumentAnchor(), data.accessRight, read.Get(DQ::XML_ATTR_W_PRIMARYKEYCOLUMN),
            data.criterion, data.considerDocumentClients));
    } else {
        query = Holdwell::AutoPtr<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentSelectQuery(
            read.Get(kColumns), documentDef, {}, read.Get(kOrderBy), data.accessRight, data.criterion,
            data.considerDocumentClients));
    }
    if (!table.IsEmpty())
        query->SetTableName(table);
    query->SetClientSideCursor(data.clientSideCursor);
    Push_(qName, OpenValue{{}, query, {}, {}, {}});
}

void RequestReaderImpl::StartFilter_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (m_OpenElements.empty())
        Markwell::ErrParentElementExpected(qName, DQ::XML_ELEM_W_DOCUMENT_SELECT_QUERY,
                                           LightString(DQ::XML_ELEM_W_DOCUMENT_RANGE_QUERY));
    const Attributes read(attributes);
    const Holdwell::CoPtr<Askwell::ParametrizedFilter> filter =
        Askwell::ParametrizedFilter::Create(read.Required(qName, kSQL));
    const LightString& parent = m_OpenElements.back();
    if (Is(parent, DQ::XML_ELEM_W_DOCUMENT_SELECT_QUERY) || Is(parent, DQ::XML_ELEM_W_DOCUMENT_RANGE_QUERY))
        static_cast<KelmarDoc::DocumentSelectQuery&>(*m_Values.back().query)
            .SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(filter));
    Push_(qName, OpenValue{{}, {}, filter, {}, {}});
}

void RequestReaderImpl::StartParam_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(qName);
    const Attributes read(attributes);
    const String type = read.Required(qName, DQ::XML_ATTR_W_TYPE);
    Textura::StringT<char> narrowType;
    narrowType.CopyCP(65001, type.c_str(), type.Length());
    const Askwell::QueryParam param(read.Get(kName), narrowType, read.Get(kValue));
    const LightString& parent = m_OpenElements.back();
    if (Is(parent, DQ::XML_ELEM_W_DOCUMENT_SQL_QUERY))
        static_cast<KelmarDoc::DocumentSQLQuery&>(*m_Values.back().query).AddParam(param);
    else if (Is(parent, kFilter))
        m_Values.back().filter->AddParam(param);
    Push_(qName, OpenValue{});
}

void RequestReaderImpl::StartAnchor_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(qName);
    const Attributes read(attributes);
    read.OnlyThese(qName, {DQ::XML_ATTR_W_TYPE});
    const String type = read.Required(qName, DQ::XML_ATTR_W_TYPE);
    const Holdwell::AutoPtr<KelmarDoc::DocumentAnchor> anchor(new KelmarDoc::DocumentAnchor(
        KelmarDoc::DocumentAnchor::StrToType(type, KelmarDoc::DocumentAnchor::atUndefined),
        SelectResponse_().GetProxyFactory().CreateDocumentProxy()));
    Push_(qName, OpenValue{{}, {}, {}, anchor, {}});
}

void RequestReaderImpl::StartProxy_(const XMLView& qName, const Markwell::XMLAttributesPtr&)
{
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(qName);
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy;
    if (Is(m_OpenElements.back(), DQ::XML_ELEM_W_ANCHOR))
        proxy = m_Values.back().anchor->GetDocProxy();
    if (proxy.IsNull())
        proxy = SelectResponse_().GetProxyFactory().CreateDocumentProxy();
    Push_(qName, OpenValue{{}, {}, {}, {}, proxy});
}

void RequestReaderImpl::StartProperty_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(qName);
    if (!Is(m_OpenElements.back(), kProxy))
        Markwell::ErrParentElementExpected(qName, kProxy);
    const Attributes read(attributes);
    read.OnlyThese(qName, {kName, kValue});
    m_Values.back().proxy->SetProperty(read.Get(kName), ZEPT::VariantValue(read.Get(kValue)));
    Push_(qName, OpenValue{});
}

void RequestReaderImpl::DoEndElement(const XMLView& namespaceURI, const XMLView& localName,
                                     const XMLView& qName)
{
    if (m_OpenElements.empty())
        Markwell::ErrElementNotOpen(qName);
    if (!Is(qName, m_OpenElements.back().c_str()))
        Markwell::ErrElementNotClosed(m_OpenElements.back());
    const OpenValue& value = m_Values.back();
    if (value.query) {
        // The query element closed last is the request's.
        SelectResponse_().SetDocumentQuery(value.query);
    } else if (value.anchor && m_OpenElements.size() >= 2 &&
               Is(m_OpenElements[m_OpenElements.size() - 2], DQ::XML_ELEM_W_DOCUMENT_RANGE_QUERY)) {
        static_cast<KelmarDoc::DocumentRangeQuery&>(*m_Values[m_Values.size() - 2].query)
            .SetAnchor(*value.anchor);
    }
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
    m_Values.pop_back();
}

} // namespace SelectDocumentsBase
} // namespace Responses
} // namespace KelmarNetSrv
