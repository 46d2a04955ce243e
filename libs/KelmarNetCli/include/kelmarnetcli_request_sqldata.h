// An SQL or select query run by the server, its result a table of strings with its
// column names.
//
//   request body   the query's XML: <Query Type="..." [RequestedRowCount="<n>"]>...
//                  the count only when above 0
//   response       <Data>
//                    <Header><Column Value="<name>"/>...</Header>
//                    <Rows><Row><Column Value="<cell>"/>...</Row>...</Rows>
//                  </Data>
//
// The first row that brings a cell fixes the column count: a later row is padded with
// empty strings or cut to it, and a row without cells before it is dropped. The answer
// counts once "Data" closes.
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::SQLData {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;
    using Table = vosk::Array2T<String>;

    // The query must be there when the body is written ("!m_pQuery.IsEmpty()"); a row
    // count of 0 or less asks for every row.
    Request(const NetConnection* pConnection, Holdwell::CoPtrC<Askwell::IQuery> pQuery,
            int requestedRowCount);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Copies of the table and of the column names.
    void GetData(Table& data, StringArray& columnNames) const;
    // The table and the column names themselves, without a copy: the request holds no
    // table afterwards.
    void TakeData(Table& data, StringArray& columnNames);
    // Column 0 of every row; empty for a table without a cell.
    void GetFirstColumn(StringArray& values) const;
    // Column 0 of row 0; empty for a table without a cell.
    void GetFirstValue(String& value) const;
    // True when the table holds no cell.
    bool IsEmpty() const;
    int GetColumnCount() const { return m_Data.GetColCount(); }

    // ---- for the answer's reader
    // Removes every row; the column count stays.
    void ClearRows();
    // Appends a row of exactly the column count (see above).
    void AddRow(const StringArray& values);
    // As AddRow; the cells are taken from `values`, which is left empty when its count
    // is the column count.
    void TakeRow(StringArray& values);
    void SetColumnNames(const StringArray& names);

    // An answer in the server's own layout is taken without the XML parser unless the
    // request is told to parse every answer (for the comparison of the two readers).
    void SetParserOnly(bool parserOnly) { m_bParserOnly = parserOnly; }

    Holdwell::AutoPtr<Request> Self();

private:
    Holdwell::CoPtrC<Askwell::IQuery> m_pQuery;
    int m_nRequestedRowCount;
    Table m_Data;
    Holdwell::RefDataPtr<StringArray> m_pColumnNames;
    bool m_bParserOnly = false;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    // The "Column" values of the header or row being read.
    vosk::ArrayT<Textura::StringT<char16_t>> m_Columns;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::SQLData
