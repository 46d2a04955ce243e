#include "kelmarnetcli_request_sqldata.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_plainanswer.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <ZEPT_PropertyMap.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmloutput.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarNetCli::Requests::SQLData {
namespace {

namespace RQ = KelmarNet::RequestConstants::SQLData;
namespace RS = KelmarNet::ResponseConstants::SQLData;
using Text = Textura::LightStringT<char16_t>;
using namespace PlainAnswer;

constexpr const char* kSource = "source\\kelmarnetcli_request_sqldata";

// The open element's token from a name the reader knows: a shared copy of one text
// per name, not a new text for each of the answer's many cells.
Markwell::XMLToken Token(const Textura::LightStringT<char16_t>& name)
{
    static const Textura::StringT<char16_t> names[] = {
        // the answer's cells and rows first: they are nearly all its elements
        Textura::StringT<char16_t>(RS::XML_ELEM_W_COLUMN), Textura::StringT<char16_t>(RS::XML_ELEM_W_ROW),
        Textura::StringT<char16_t>(RS::XML_ELEM_W_DATA), Textura::StringT<char16_t>(RS::XML_ELEM_W_HEADER),
        Textura::StringT<char16_t>(RS::XML_ELEM_W_ROWS)};
    for (const Textura::StringT<char16_t>& known : names)
        if (SameName(name, Text(known)))
            return Markwell::XMLToken(known);
    return Markwell::XMLToken(Textura::StringT<char16_t>(name));
}

// The longest cell taken without the parser: well below the parser's own bound on a
// value (10,000,000 bytes), beyond which the parse fails.
constexpr std::size_t kMostPlainBytes = 8u << 20;

// A table answer in the server's own form, its cells still the answer's bytes.
struct PlainTable
{
    bool header = false;
    std::vector<std::string_view> names;
    bool rows = false;
    std::vector<std::string_view> cells;
    // Where each row's cells end.
    std::vector<std::size_t> rowEnds;
};

// Takes one `<Column Value="<plain text>"/>` and the white space after it.
bool TakeCell(std::string_view& rest, std::vector<std::string_view>& cells)
{
    if (!Take(rest, "<Column Value=\""))
        return false;
    const std::size_t end = rest.find('"');
    if (end == std::string_view::npos || end > kMostPlainBytes)
        return false;
    const std::string_view value = rest.substr(0, end);
    if (!Markwell::IsPlainValue(value, false))
        return false;
    rest.remove_prefix(end + 1);
    if (!Take(rest, "/>"))
        return false;
    SkipBlanks(rest);
    cells.push_back(value);
    return true;
}

// Takes cells up to and with the end tag `close` and the white space after it.
bool TakeCells(std::string_view& rest, std::vector<std::string_view>& cells, std::string_view close)
{
    while (!Take(rest, close))
        if (!TakeCell(rest, cells))
            return false;
    SkipBlanks(rest);
    return true;
}

// The table when the answer is in UTF-8 exactly as the server writes it,
//
//   <Response RequestID="<this request's id>" Result="Success">
//     <Data>[<Header><Column Value="<name>"/>...</Header>]
//       [<Rows><Row><Column Value="<cell>"/>...</Row>...</Rows>]</Data>
//   </Response>
//
// with white space only between the tags and every value printable ASCII that a value
// keeps as it stands: an answer that the parser reads as success with those very
// values. Nothing for any other.
std::optional<PlainTable> ReadPlainTable(const char* data, int length, Markwell::XMLEncoding encoding,
                                         const Vexbind::COMID& requestID)
{
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return std::nullopt;
    std::string_view rest(data, static_cast<std::size_t>(length));
    PlainTable table;
    if (!TakeSuccessStart(rest, requestID) || !Take(rest, "<Data>"))
        return std::nullopt;
    SkipBlanks(rest);
    if (Take(rest, "<Header>")) {
        SkipBlanks(rest);
        table.header = true;
        if (!TakeCells(rest, table.names, "</Header>"))
            return std::nullopt;
    }
    if (Take(rest, "<Rows>")) {
        SkipBlanks(rest);
        table.rows = true;
        while (Take(rest, "<Row>")) {
            SkipBlanks(rest);
            if (!TakeCells(rest, table.cells, "</Row>"))
                return std::nullopt;
            table.rowEnds.push_back(table.cells.size());
        }
        if (!Take(rest, "</Rows>"))
            return std::nullopt;
        SkipBlanks(rest);
    }
    if (!Take(rest, "</Data>"))
        return std::nullopt;
    SkipBlanks(rest);
    if (!TakeSuccessEnd(rest))
        return std::nullopt;
    return table;
}

} // namespace

Request::Request(const NetConnection* pConnection, Holdwell::CoPtrC<Askwell::IQuery> pQuery,
                 int requestedRowCount)
    : ClientRequest(pConnection), m_pQuery(std::move(pQuery)), m_nRequestedRowCount(requestedRowCount),
      m_pColumnNames(new StringArray)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_SQLDATA);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    // A table in the server's own form is taken without the parser, with what the
    // parse gives: the reader's calls in the reader's order. Any other answer is parsed.
    if (!m_bParserOnly)
        if (const std::optional<PlainTable> table = ReadPlainTable(data, length, encoding, GetRequestID())) {
            std::u16string scratch;
            StringArray values;
            if (table->header) {
                for (const std::string_view name : table->names)
                    values.Add(Widened(name, scratch));
                SetColumnNames(values);
            }
            if (table->rows) {
                ClearRows();
                std::size_t at = 0;
                for (const std::size_t end : table->rowEnds) {
                    values.Empty();
                    values.Reserve(static_cast<int>(std::max<std::size_t>(end - at, GetColumnCount())));
                    for (; at < end; ++at)
                        values.Add(Widened(table->cells[at], scratch));
                    TakeRow(values);
                }
            }
            return true;
        }
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_pQuery.IsNull())
        Faulter::ThrowAssertException("!m_pQuery.IsEmpty()", kSource, __LINE__);
    ZEPT::PropertyMap properties;
    if (m_nRequestedRowCount > 0) {
        String count;
        count.FromInt(m_nRequestedRowCount);
        properties.SetProperty(String(RQ::XML_ATTR_W_REQUESTED_ROW_COUNT), count);
    }
    m_pQuery->WriteToXML(stream, properties);
}

void Request::GetData(Table& data, StringArray& columnNames) const
{
    const int columns = m_Data.GetColCount();
    const int rows = m_Data.GetRowCount();
    data.SetSize(columns, 0);
    for (int r = 0; r < rows; ++r) {
        Table::RowPtr row(new Table::Row);
        m_Data.GetRow(r, *row);
        data.AddRow(row);
    }
    columnNames = *m_pColumnNames;
}

void Request::TakeData(Table& data, StringArray& columnNames)
{
    Table taken;
    taken.Swap(m_Data);
    data.Swap(taken);
    StringArray names;
    names.Swap(*m_pColumnNames);
    columnNames.Swap(names);
}

void Request::GetFirstColumn(StringArray& values) const
{
    values.Empty();
    if (IsEmpty())
        return;
    for (int r = 0; r < m_Data.GetRowCount(); ++r)
        values.Add(m_Data.GetAt(0, r));
}

void Request::GetFirstValue(String& value) const
{
    value = IsEmpty() ? String() : m_Data.GetAt(0, 0);
}

bool Request::IsEmpty() const
{
    return m_Data.GetColCount() == 0 || m_Data.GetRowCount() == 0;
}

void Request::ClearRows()
{
    m_Data.Clear();
}

void Request::AddRow(const StringArray& values)
{
    if (IsEmpty()) {
        m_Data.Clear();
        m_Data.SetColCount(values.Count());
    }
    const int columns = m_Data.GetColCount();
    Table::RowPtr row(new Table::Row);
    if (values.Count() == columns) {
        *row = values;
    } else {
        row->SetCount(columns);
        for (int c = 0; c < columns && c < values.Count(); ++c)
            (*row)[c] = values[c];
    }
    m_Data.AddRow(row);
}

void Request::TakeRow(StringArray& values)
{
    if (IsEmpty() || values.Count() != m_Data.GetColCount()) {
        AddRow(values);
        return;
    }
    Table::RowPtr row(new Table::Row);
    row->Swap(values);
    m_Data.AddRow(row);
}

void Request::SetColumnNames(const StringArray& names)
{
    *m_pColumnNames = names;
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    // The answer's cells first: they are nearly all its elements.
    if (SameName(qName, RS::XML_ELEM_W_COLUMN)) {
        const int at = attributes->Find(RS::XML_ATTR_W_VALUE);
        m_Columns.Add(at < 0 ? Textura::StringT<char16_t>()
                             : Textura::StringT<char16_t>(attributes->GetValue(at)));
    } else if (SameName(qName, RS::XML_ELEM_W_HEADER) || SameName(qName, RS::XML_ELEM_W_ROW)) {
        // The request took the last row's array itself: room for as many cells as
        // that row or the table has, so that the cells do not grow it step by step.
        const int before = m_Columns.Count();
        m_Columns.Empty();
        m_Columns.Reserve(std::max(before, GetRequest()->GetColumnCount()));
    } else if (SameName(qName, RS::XML_ELEM_W_DATA)) {
        // nothing to read
    } else if (SameName(qName, RS::XML_ELEM_W_ROWS)) {
        GetRequest()->ClearRows();
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Token(qName));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    const int open = m_ElementStack.Count();
    if (open > 0) {
        const Markwell::XMLToken& top = m_ElementStack[open - 1];
        if (top == Text(RS::XML_ELEM_W_COLUMN)) {
            // read at its start
        } else if (top == Text(RS::XML_ELEM_W_ROW)) {
            GetRequest()->TakeRow(m_Columns);
        } else if (top == Text(RS::XML_ELEM_W_DATA)) {
            SetSuccessStatus(true);
        } else if (top == Text(RS::XML_ELEM_W_HEADER)) {
            GetRequest()->SetColumnNames(m_Columns);
        }
    }
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::SQLData
