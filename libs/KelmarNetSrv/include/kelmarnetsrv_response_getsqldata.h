// "GetSQLData": the rows of one query of the query model, every value as text.
//
//   request body   <Query RequestedRowCount="5">
//                    <Select Table="DOCS" Columns="DOCKEY;DOCTITLE">
//                      <Filter SQL="DOCKEY > :k"><Param Name="k" Type="VT_BSTR" Value="A"/></Filter>
//                    </Select>
//                  </Query>
//   answer         <Data><Header><Column Value="DOCKEY"/>...</Header>
//                        <Rows><Row><Column Value="..."/>...</Row>...</Rows></Data>
//
// "SQL" with "Statement" is the other form of the query; of several the last counts.
// The command text either form makes for the database passes the server's check of
// client SQL first (the SQL switch, one plain SELECT). At most the requested count
// of rows is read when it is above 0, else at most the server's MaxSqlDataRows; a
// result with more than that bound is refused (code 3).
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <cstddef>
#include <string>
#include <vector>

namespace KelmarNetSrv {

class SQLDataResponse : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    SQLDataResponse(Server* server, NetClientTokenPtr token);
    ~SQLDataResponse() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetRequestedRowCount(int count) { m_nRequestedRowCount = count; }
    int GetRequestedRowCount() const { return m_nRequestedRowCount; }
    void SetQuery(const Holdwell::CoPtrC<Askwell::IQuery>& query) { m_pQuery = query; }
    const Holdwell::CoPtrC<Askwell::IQuery>& GetQuery() const { return m_pQuery; }

private:
    int m_nRequestedRowCount = 0;
    Holdwell::CoPtrC<Askwell::IQuery> m_pQuery;
    vosk::ArrayT<String> m_ColumnNames;
    // The cells row after row, all in one text: cell i ends at m_CellEnds[i] of
    // m_Cells, so that a result costs no allocation of its own for each cell.
    int m_nColumns = 0;
    std::u16string m_Cells;
    std::vector<std::size_t> m_CellEnds;
};

class SQLDataRequestReaderImpl : public RequestReaderImplBase
{
public:
    SQLDataRequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<Response> response);
    ~SQLDataRequestReaderImpl() override;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    // What an open element builds, beside its name on the element stack.
    struct OpenValue
    {
        Holdwell::CoPtr<Askwell::SQLQuery> sql;
        Holdwell::CoPtr<Askwell::SelectQuery> select;
        Holdwell::CoPtr<Askwell::ParametrizedFilter> filter;
    };
    SQLDataResponse& SqlResponse_() { return static_cast<SQLDataResponse&>(*m_pResponse); }

    std::vector<OpenValue> m_Values;
};

} // namespace KelmarNetSrv
