#include "documents/kelmarnetsrv_bodyattributes.h"
#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_response_getsqldata.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardb_clientrowrights.h>
#include <kelmardb_queryservice.h>

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <Tablora_FieldValues.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <cstdint>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getsqldata";

using String = Textura::StringT<char16_t>;
using Private::IsName;
namespace RC = KelmarNet::RequestConstants::SQLData;
namespace AC = KelmarNet::ResponseConstants::SQLData;

// The query model's element and attribute names.
constexpr char16_t kQuery[] = u"Query";
constexpr char16_t kSQL[] = u"SQL";
constexpr char16_t kSelect[] = u"Select";
constexpr char16_t kFilter[] = u"Filter";
constexpr char16_t kParam[] = u"Param";
constexpr char16_t kStatement[] = u"Statement";
constexpr char16_t kTable[] = u"Table";
constexpr char16_t kColumns[] = u"Columns";
constexpr char16_t kDistinct[] = u"Distinct";
constexpr char16_t kOrderBy[] = u"OrderBy";
constexpr char16_t kName[] = u"Name";
constexpr char16_t kType[] = u"Type";
constexpr char16_t kValue[] = u"Value";

constexpr char16_t kRequestType[] = u"GetSQLData";
// A request beyond what the server accepts.
constexpr int kCodeBoundExceeded = 3;

String Decimal(int value)
{
    String text;
    text.FromInt(value);
    return text;
}

// A select over one table keeps the rows of the documents the client may read, as the
// document selections do (kelmardb_clientrowrights.h). A statement of the client's own
// is run as given: whoever turns on the server's SQL switch lets clients read every
// table with it.
Holdwell::CoPtrC<Askwell::IQuery> ReadableRowsOf(ServerSession& session,
                                                 const Holdwell::CoPtrC<Askwell::IQuery>& query)
{
    const auto* select = dynamic_cast<const Askwell::SelectQuery*>(query.Get());
    if (!select)
        return query;
    const Holdwell::CoPtrC<Askwell::IFilter> rights =
        KelmarDB::ClientRowsFilter(session.GetServices().Get(), select->GetTableName(), KelmarDoc::arRead);
    if (!rights)
        return query;
    return Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
        select->GetSelectColumns(), select->GetTableName(),
        Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(rights, select->GetFilter())), select->GetOrderBy(),
        select->GetDistinct()));
}

} // namespace

// ---- the response ------------------------------------------------------------------------

SQLDataResponse::SQLDataResponse(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token)
{}

SQLDataResponse::~SQLDataResponse() = default;

void SQLDataResponse::Execute()
{
    if (m_pQuery.IsNull())
        Faulter::ThrowException(KelmarNet::ERROR_BAD_REQUEST.c_str(), String(kRequestType).SQuote());
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::AutoPtr<KelmarDB::DBQueryService> service = session->GetQueryService_();
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        session->GetService<Tablora::IConnectionProvider>();
    const Tablora::ReserveConnectionForThread reservation(provider);
    // Either form is checked as the text the database would get.
    CheckClientSqlStatement(*GetServer(), provider->GetConnection()->GetCommandText(m_pQuery), kRequestType);
    const Holdwell::CoPtrC<Askwell::IQuery> query = ReadableRowsOf(*session, m_pQuery);
    const int bound = GetServer()->GetServerLimits().MaxSqlDataRows;
    // A client that asked for at most the bound gets the rows it asked for; one that asked
    // for all rows, or for more than the bound, is refused a result the bound would cut.
    const bool asked = m_nRequestedRowCount > 0 && m_nRequestedRowCount <= bound;
    const int limit = asked ? m_nRequestedRowCount : bound;
    m_Cells.clear();
    m_CellEnds.clear();
    m_nColumns = 0;
    const bool more =
        service->SelectSQL(query, m_ColumnNames, limit, [this](const Tablora::FieldsC& row, int columns) {
            m_nColumns = columns;
            for (int i = 0; i < columns; ++i) {
                Tablora::AppendStringValue(row, i, m_Cells);
                m_CellEnds.push_back(m_Cells.size());
            }
        });
    if (more && !asked)
        Faulter::ThrowExceptionWithCode(
            kCodeBoundExceeded,
            Private::LoadStringW(Private::IDS_SQL_DATA_TOO_MANY_ROWS, "IDS_SQL_DATA_TOO_MANY_ROWS").c_str(),
            String(kRequestType).SQuote(), Decimal(bound));
}

void SQLDataResponse::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // Every header and row cell is an empty "Column" of one "Value", whose markup is
    // laid out once; the answer is held and reaches the stream in large writes.
    static const Markwell::XMLEmptyElementTemplate cell(AC::XML_ELEM_W_COLUMN, {AC::XML_ATTR_W_VALUE});
    static const Markwell::XMLStartTagTemplate row(AC::XML_ELEM_W_ROW, {});
    using Name = Markwell::XMLWriteStream::Name;
    writer.SetHoldOutput(true);
    writer.BeginWriteElement(AC::XML_ELEM_W_DATA);
    std::vector<Name> values;
    std::vector<std::uint8_t> ones;
    if (m_ColumnNames.Count() > 0) {
        writer.BeginWriteElement(AC::XML_ELEM_W_HEADER);
        for (int i = 0; i < m_ColumnNames.Count(); ++i)
            values.emplace_back(m_ColumnNames[i].c_str(), m_ColumnNames[i].Length());
        ones.assign(values.size(), 1);
        writer.WriteEmptyElements(cell, values, ones);
        writer.EndWriteElement(AC::XML_ELEM_W_HEADER);
    }
    const int columns = m_nColumns;
    int rows = columns > 0 ? static_cast<int>(m_CellEnds.size() / static_cast<std::size_t>(columns)) : 0;
    if (m_nRequestedRowCount > 0)
        rows = std::min(rows, m_nRequestedRowCount);
    if (rows > 0) {
        // What is held goes out every so many rows: the buffer stays small.
        constexpr int kRowsHeld = 256;
        values.resize(static_cast<std::size_t>(columns));
        ones.assign(values.size(), 1);
        writer.BeginWriteElement(AC::XML_ELEM_W_ROWS);
        std::size_t at = 0;
        std::size_t start = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c, ++at) {
                const std::size_t end = m_CellEnds[at];
                values[static_cast<std::size_t>(c)] =
                    Name(m_Cells.data() + start, static_cast<int>(end - start));
                start = end;
            }
            writer.WriteStartTag(row, {});
            writer.WriteEmptyElements(cell, values, ones);
            writer.EndWriteElement(AC::XML_ELEM_W_ROW);
            if ((r + 1) % kRowsHeld == 0)
                writer.FlushHeldOutput();
        }
        writer.EndWriteElement(AC::XML_ELEM_W_ROWS);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_DATA);
    writer.SetHoldOutput(false);
}

// ---- the body reader -----------------------------------------------------------------------

SQLDataRequestReaderImpl::SQLDataRequestReaderImpl(XMLRequestReader* reader,
                                                   Holdwell::AutoPtr<Response> response)
    : RequestReaderImplBase(reader, response)
{}

SQLDataRequestReaderImpl::~SQLDataRequestReaderImpl() = default;

void SQLDataRequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                              const Markwell::XMLView& qName,
                                              Markwell::XMLAttributesPtr attributes)
{
    const Private::BodyAttributes read(attributes);
    OpenValue value;
    if (IsName(qName, kQuery)) {
        if (!m_OpenElements.empty())
            Markwell::ErrMustBeRootElement(qName);
        const String count = read.Get(RC::XML_ATTR_W_REQUESTED_ROW_COUNT);
        if (!count.IsEmpty()) {
            int number = 0;
            Textura::StringIteratorT<char16_t> it(count.c_str(), count.Length());
            if (!it.GetInt(number, 10))
                number = 0;
            SqlResponse_().SetRequestedRowCount(number);
        }
    } else if (IsName(qName, kSQL)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(qName);
        value.sql = Askwell::SQLQuery::Create(read.Required(qName, kStatement));
    } else if (IsName(qName, kSelect)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(qName);
        const String table = read.Required(qName, kTable);
        const String columns = read.Required(qName, kColumns);
        bool distinct = false;
        if (!Private::ReadBool(read.Get(kDistinct), distinct))
            distinct = false;
        // The client's ordering is kept: without it the rows come in whatever order the
        // store reads them. It is checked with the rest of the text the database gets.
        value.select = Askwell::SelectQuery::Create(columns, table, {}, read.Get(kOrderBy), distinct);
    } else if (IsName(qName, kFilter)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(qName);
        value.filter = Askwell::ParametrizedFilter::Create(read.Required(qName, kSQL));
    } else if (IsName(qName, kParam)) {
        if (m_OpenElements.empty())
            Markwell::ErrInvalidRootElement(qName);
        const String type = read.Required(qName, kType);
        Textura::StringT<char> narrowType;
        narrowType.CopyCP(65001, type.c_str(), type.Length());
        const Askwell::QueryParam param(read.Get(kName), narrowType, read.Get(kValue));
        const OpenValue& parent = m_Values.back();
        if (IsName(m_OpenElements.back(), kSQL))
            parent.sql->AddParam(param);
        else if (IsName(m_OpenElements.back(), kFilter))
            parent.filter->AddParam(param);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_Values.push_back(value);
    PushElement(qName);
}

void SQLDataRequestReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                            const Markwell::XMLView& localName,
                                            const Markwell::XMLView& qName)
{
    // A tag that does not close the open element is the base's error.
    if (!m_OpenElements.empty() && IsName(qName, m_OpenElements.back())) {
        const OpenValue value = m_Values.back();
        const std::size_t depth = m_Values.size();
        if (!value.sql.IsNull())
            SqlResponse_().SetQuery(Holdwell::CoPtrC<Askwell::IQuery>(value.sql));
        else if (!value.select.IsNull())
            SqlResponse_().SetQuery(Holdwell::CoPtrC<Askwell::IQuery>(value.select));
        else if (!value.filter.IsNull() && depth >= 2 && IsName(m_OpenElements[depth - 2], kSelect))
            m_Values[depth - 2].select->SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(value.filter));
        m_Values.pop_back();
    }
    RequestReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetSrv
