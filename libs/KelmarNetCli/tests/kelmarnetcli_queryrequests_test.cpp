// The lookup-array, SQL-data and table-exists requests at the protocol level, against
// the scripted server over HTTP on loopback: the bodies they write and the corners of
// their answers' readers.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_request_lookuparray.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_request_tableexists.h>

#include <Askwell_Query.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using StringArray = vosk::ArrayT<WStr>;

// Passes its arguments on to the request's constructor and returns the owning pointer. Used as
// *MakeKind(...) inside a call, the request lives until the end of that whole expression, long
// enough for Sent to run it.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// Parses a small definition set of one document type, whose block has the fields NUM and TITLE,
// and looks TITLE up by its path. The lookup request needs a real field definition, as it writes
// that path into its element.
Holdwell::AutoPtrC<KelmarDef::FieldDef> TitleField()
{
    static const char* const kDefinitions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"One\">\n"
        "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
        "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
        "    <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
        "  </kx:Segment></kx:Segments>\n"
        "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
        "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs>\n"
        "</kx:DefinitionSet>\n";
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(kDefinitions), set));
    return KelmarDef::GetFieldDef(KelmarDef::DefinitionSetPtrC(set), u"DOC/TITLE");
}

// Selects NUM from KNS_DEEDS ordered by NUM, with a null filter. It is written as one Select
// element with the attributes Table, Columns and OrderBy, which the expected bodies spell out.
Holdwell::CoPtrC<Askwell::IQuery> KeysQuery()
{
    return Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
        u"NUM", u"KNS_DEEDS", Holdwell::CoPtrC<Askwell::IFilter>(), u"NUM", false));
}

// Commas stand between values, so "[a,]" means two values of which the second is empty. No value
// and a single empty value both give "[]", which is why DataOf prints the column count as well.
std::string List(const StringArray& values)
{
    std::string listed = "[";
    for (int i = 0; i < values.Count(); ++i)
        listed += (i ? "," : "") + Text(Str(values[i]));
    return listed + "]";
}

// A table answer's data: the column count, the rows ("a,b,c/d,,"), the column names.
std::string DataOf(R::SQLData::Request& request)
{
    // Works on a request in any state: without rows the middle part is empty and two blanks meet,
    // as in "0 columns  names []".
    R::SQLData::Request::Table table;
    StringArray names;
    request.GetData(table, names);
    std::string rows;
    for (int r = 0; r < table.GetRowCount(); ++r) {
        StringArray row;
        table.GetRow(r, row);
        rows += (r ? "/" : "") + List(row);
    }
    return std::to_string(table.GetColCount()) + " columns " + rows + " names " + List(names);
}

std::string Outcome(ClientRequest& request, const std::function<std::string()>& state)
{
    // Stays empty when Execute raises, which tells a raised error from a returned false. The state
    // is asked for in either case, so an expected text such as "raised ... | true [] []" also
    // shows what had been taken in before the error.
    std::optional<bool> result;
    const std::string raised = KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
    return (result ? std::string("executed ") + (*result ? "true" : "false") : "raised " + raised) + " | " +
           state();
}

// The requests run over a connection to a scripted server. A test either looks at the body a
// request has sent, through Sent, or sets the inner part of the answer and gets one line with the
// outcome and the request's results.
class QueryRequests : public ::testing::Test
{
protected:
    QueryRequests()
    {
        // The logon script has to be in place before the connection is opened. The object that
        // answers the requests comes after that, which is why it is an optional filled here and
        // not a plain member.
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }

    std::string Sent(ClientRequest& request)
    {
        // What Execute returns is of no interest here: the body is taken from the latest request
        // the server has received.
        request.Execute(false);
        return BodyLines(server.Received().back());
    }

    std::string Lookup(const std::string& inner)
    {
        answer->Set(inner);
        const auto request =
            MakeKind<R::LookupArray::Request>(connection.Get(), WStr(u"K"), TitleField(), 1031, KeysQuery());
        return Outcome(*request, [&] {
            // Starts as true, so a "false" in the expected texts must have come from GetResult and
            // can't be this variable's own start value.
            bool result = true;
            StringArray values;
            StringArray names;
            request->GetResult(result, values, names);
            return std::string(result ? "true " : "false ") + List(values) + " " + List(names);
        });
    }

    // The table row by row ("a,b,c/d,,"), then the column names.
    std::string Data(const std::string& inner)
    {
        answer->Set(inner);
        const auto request = MakeKind<R::SQLData::Request>(connection.Get(), KeysQuery(), 0);
        return Outcome(*request, [&] { return DataOf(*request); });
    }

    std::string Exists(const std::string& inner)
    {
        answer->Set(inner);
        const auto request = MakeKind<R::TableExists::Request>(connection.Get(), WStr(u"KNS_DEEDS_HIST"));
        return Outcome(*request, [&] { return std::string(request->GetResult() ? "true" : "false"); });
    }

    // Members are destroyed in reverse order: first the answering object, then the connection, and
    // the server they both use last.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    std::optional<Answering> answer;
};

// The bodies are compared as whole text, with indentation and CRLF, so a change in the order of
// attributes fails too. 1031 is written as 0x407. A null query leaves the Field element without a
// child.
TEST_F(QueryRequests, EveryKindWritesItsElement)
{
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> title = TitleField();
    const Holdwell::CoPtrC<Askwell::IQuery> none;
    // Taken from the definition instead of being written out, so the test fixes where the path
    // stands but not how it is spelled.
    const std::string path = Text(Str(title->GetPath()));
    // Hexadecimal with "0x" even for 0; the key also when empty.
    EXPECT_EQ(Sent(*MakeKind<R::LookupArray::Request>(connection.Get(), WStr(u"K7"), title, 1031, none)),
              "  <Field FieldDefPath=\"" + path + "\" LCID=\"0x407\" ForeignKey=\"K7\"/>\r\n");
    EXPECT_EQ(Sent(*MakeKind<R::LookupArray::Request>(connection.Get(), WStr(), title, 0, none)),
              "  <Field FieldDefPath=\"" + path + "\" LCID=\"0x0\" ForeignKey=\"\"/>\r\n");
    // The query's element is the field's only child.
    EXPECT_EQ(
        Sent(*MakeKind<R::LookupArray::Request>(connection.Get(), WStr(u"K7"), title, 1031, KeysQuery())),
        "  <Field FieldDefPath=\"" + path +
            "\" LCID=\"0x407\" ForeignKey=\"K7\">\r\n"
            "    <Query Type=\"Select\">\r\n"
            "      <Select Table=\"KNS_DEEDS\" Columns=\"NUM\" OrderBy=\"NUM\"/>\r\n"
            "    </Query>\r\n"
            "  </Field>\r\n");

    EXPECT_EQ(Sent(*MakeKind<R::TableExists::Request>(connection.Get(), WStr(u"KNS_DEEDS_HIST"))),
              "  <TableExists TableName=\"KNS_DEEDS_HIST\"/>\r\n");

    // The row count is an attribute of the query's element, only when above 0.
    const struct
    {
        int rows;
        const char* attribute;
    } counts[] = {{0, nullptr}, {-1, nullptr}, {1, "RequestedRowCount=\"1\""}};
    // The blank before the attribute is added together with it. For 0 and -1 the start tag must
    // therefore read exactly <Query Type="Select">, with no gap left.
    for (const auto& c : counts) {
        const std::string body = Sent(*MakeKind<R::SQLData::Request>(connection.Get(), KeysQuery(), c.rows));
        const std::string query = std::string("  <Query Type=\"Select\"") + (c.attribute ? " " : "") +
                                  (c.attribute ? c.attribute : "") +
                                  ">\r\n"
                                  "    <Select Table=\"KNS_DEEDS\" Columns=\"NUM\" OrderBy=\"NUM\"/>\r\n"
                                  "  </Query>\r\n";
        EXPECT_EQ(body, query) << c.rows;
    }
}

TEST_F(QueryRequests, TheLookupAnswerIsReadInItsPlaces)
{
    // A Result that isn't a known value counts as false here and raises nothing, while a missing
    // one raises. A Row without Value still takes its place as an empty entry, giving [a,]. Where
    // the error comes after Data has been opened, its "true" has already been stored and remains.
    const struct
    {
        std::string inner;
        std::string expected;
    } cases[] = {
        {"<Data Result=\"false\"/>", "executed true | false [] []"},
        {"<Data Result=\"maybe\"/>", "executed true | false [] []"},
        {"<Data Result=\"true\"><Values><Row Value=\"a\"/><Row/></Values><ColumnNames><Row Value=\"c\"/>"
         "</ColumnNames></Data>",
         "executed true | true [a,] [c]"},
        {"<Data Result=\"true\"><Row Value=\"a\"/></Data>",
         "raised 'Row' element must have parent element of type 'Values' or 'ColumnNames'. | true [] []"},
        {"<Values/>", "raised Element 'Values' is not valid as root element. | false [] []"},
        {"<Data Result=\"true\"><Data Result=\"true\"/></Data>",
         "raised Element 'Data' must be a root element. | true [] []"},
        {"<Data/>", "raised Missing attribute 'Result' for element 'Data'. | false [] []"},
        {"<Data Result=\"true\"><Other/></Data>", "raised Unrecognized element 'Other'. | true [] []"},
        // A success envelope without the list: no success, the results as they were.
        {"", "executed false | false [] []"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.inner), c.expected) << c.inner;
}

// The first row has three cells, so the table has three columns: the row 4,5 is filled up to
// [4,5,] and the 9 of the last row is dropped. In the second case the empty row doesn't count, and
// the Column without Value gives an empty cell but still counts as a column.
TEST_F(QueryRequests, TheFirstRowWithCellsFixesTheColumns)
{
    const struct
    {
        std::string inner;
        std::string expected;
    } cases[] = {
        {"<Data><Header><Column Value=\"A\"/><Column Value=\"B\"/><Column Value=\"C\"/></Header><Rows>"
         "<Row><Column Value=\"1\"/><Column Value=\"2\"/><Column Value=\"3\"/></Row>"
         "<Row><Column Value=\"4\"/><Column Value=\"5\"/></Row>"
         "<Row><Column Value=\"6\"/><Column Value=\"7\"/><Column Value=\"8\"/><Column Value=\"9\"/></Row>"
         "</Rows></Data>",
         "executed true | 3 columns [1,2,3]/[4,5,]/[6,7,8] names [A,B,C]"},
        // A row without cells before the first with cells is dropped; no header, no names.
        {"<Data><Rows><Row/><Row><Column Value=\"x\"/><Column/></Row></Rows></Data>",
         "executed true | 2 columns [x,] names []"},
        {"<Data><Rows><Row><Cell/></Row></Rows></Data>",
         "raised Unrecognized element 'Cell'. | 0 columns  names []"},
        {"", "executed false | 0 columns  names []"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Data(c.inner), c.expected) << c.inner;
}

TEST_F(QueryRequests, TheFirstColumnAndValueOfATable)
{
    const struct
    {
        std::string inner;
        std::string expected;
    } cases[] = {
        {"<Data/>", "empty 1 first '' column []"},
        {"<Data><Rows><Row><Column Value=\"a\"/><Column Value=\"b\"/><Column Value=\"c\"/></Row>"
         "<Row><Column Value=\"d\"/><Column Value=\"e\"/><Column Value=\"f\"/></Row></Rows></Data>",
         "empty 0 first 'a' column [a,d]"},
    };
    for (const auto& c : cases) {
        answer->Set(c.inner);
        const auto request = MakeKind<R::SQLData::Request>(connection.Get(), KeysQuery(), 0);
        // An ASSERT, because the getters below are meant for a request that has read its answer.
        ASSERT_TRUE(request->Execute(true));
        // Old content in both variables shows that the getters replace it. For an empty table the
        // text has to end as '' and the list as [], not with "stale" left in them.
        WStr first(u"stale");
        request->GetFirstValue(first);
        StringArray column;
        column.Add(WStr(u"stale"));
        request->GetFirstColumn(column);
        EXPECT_EQ(std::string("empty ") + (request->IsEmpty() ? "1" : "0") + " first '" + Text(Str(first)) +
                      "' column " + List(column),
                  c.expected);
    }
}

// This reader is stricter than that of the lookup: "yes" and "false" are understood, but "maybe"
// raises instead of counting as false. After each error the result is false, so a table isn't
// reported as existing by an answer that couldn't be read.
TEST_F(QueryRequests, TheTableExistsAnswerIsOneResult)
{
    const struct
    {
        std::string inner;
        std::string expected;
    } cases[] = {
        {"<Result Value=\"yes\"/>", "executed true | true"},
        {"<Result Value=\"false\"/>", "executed true | false"},
        {"<Result Value=\"maybe\"/>",
         "raised Attribute 'Value' of element 'Result' may not have value 'maybe'. | false"},
        {"<Result Value=\"true\" Table=\"X\"/>",
         "raised Unrecognized attribute 'Table' of 'Result' element. | false"},
        {"<Result/>", "raised Missing attribute 'Value' for element 'Result'. | false"},
        {"", "executed false | false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exists(c.inner), c.expected) << c.inner;
}

} // namespace

// Whole table answers, in the server's own form and beside it, read by a request that
// takes the server's form without the parser and by one that parses every answer: the
// same results, raised texts, rows, cells and column names.
TEST_F(QueryRequests, ATableAnswerInTheServersFormOrNotReadsAlikeParsedOrNot)
{
    // The requests below get this id, and the answers carry it in their header; otherID serves for
    // the one answer that belongs to another request.
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    // Taken from the id object instead of the literal above, so the header has the id in the form
    // GetString gives it.
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">";
    const std::string tail = "</Response>";
    // The value goes in without escaping. Cases can thus pass an entity, a raw tab or line break,
    // or a bare "<", and get exactly that in the body.
    const auto cell = [](const std::string& value) { return "<Column Value=\"" + value + "\"/>"; };
    const std::string header = "<Header>" + cell("A") + cell("B") + cell("C") + "</Header>";
    // Rows of three, two and four cells under three column names, so filling up and cutting off
    // are part of the comparison. One cell is empty and one has a blank inside.
    const std::string rows = "<Rows><Row>" + cell("1") + cell("two words") + cell("") + "</Row><Row>" +
                             cell("4") + cell("5") + "</Row><Row>" + cell("6") + cell("7") + cell("8") +
                             cell("9") + "</Row></Rows>";
    const auto data = [&](const std::string& inner) { return head + "<Data>" + inner + "</Data>" + tail; };
    // Next to the server's form stand small departures from it: white space, single quotes, empty
    // elements, references, other attributes or elements, wrong nesting, text around the answer, a
    // byte order mark and another id. The last body is cut after 120 characters, which falls
    // inside the tag of the second cell, so it ends in the middle of a row.
    const std::string bodies[] = {
        data(header + rows), // the server's form
        head + "\r\n  <Data>\n    " + header + "\n    " + rows + "\n  </Data>\r\n" + tail + "\r\n",
        data(header),
        data(rows),
        data(""),
        data("<Header></Header><Rows></Rows>"),
        data("<Rows><Row></Row><Row>" + cell("x") + "</Row></Rows>"), // a row without cells first
        data("<Rows><Row>" + cell("a") + "</Row><Row></Row></Rows>"),
        data(rows + header),
        data(header + header + rows),
        head + "<Data/>" + tail,
        data("<Rows><Row/></Rows>"),
        data("<Rows><Row>" + cell("a&amp;b") + "</Row></Rows>"),
        data("<Rows><Row>" + cell("a&#x41;") + "</Row></Rows>"),
        data("<Rows><Row>" + cell("a\tb\nc") + "</Row></Rows>"),
        data("<Rows><Row>" + cell("\xC3\x9C") + "</Row></Rows>"),
        data("<Rows><Row>" + cell("a>b") + "</Row></Rows>"),
        data("<Rows><Row>" + cell("a<b") + "</Row></Rows>"),
        data("<Rows><Row><Column/></Row></Rows>"),
        data("<Rows><Row><Column Value='a'/></Row></Rows>"),
        data("<Rows><Row><Column Value=\"a\" Size=\"1\"/></Row></Rows>"),
        data("<Rows><Row><Column  Value=\"a\"/></Row></Rows>"),
        data("<Rows><Row><Column Value=\"a\"></Column></Row></Rows>"),
        data("<Rows><Row><Cell Value=\"a\"/></Row></Rows>"),
        data("<Rows><Row>" + cell("a") + "</Rows></Row>"),
        data("<Rows>" + cell("a") + "</Rows>"),
        data("<Rows><Row>" + cell("a") + "</Row>x</Rows>"),
        head + "<Data>" + rows + tail,
        head + "<Data>" + rows + "</Data>",
        data(rows) + "x",
        head + rows + tail,
        "<Response RequestID=\"" + idText + "\" Result=\"success\"><Data>" + rows + "</Data>" + tail,
        "<Response RequestID=\"" + idText + "\" Result=\"Failure\"><Error Code=\"3\" Message=\"x\"/>" + tail,
        "<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\"><Data>" + rows +
            "</Data>" + tail,
        "\xEF\xBB\xBF" + data(rows),
        " " + data(rows),
        data(rows).substr(0, 120),
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        // Builds a new request for each reading, so that nothing of the first can show up in the
        // second. They differ just in the parser-only switch.
        const auto read = [&](bool parserOnly) {
            const auto request = MakeKind<R::SQLData::Request>(connection.Get(), KeysQuery(), 0);
            request->SetRequestID(id);
            request->SetParserOnly(parserOnly);
            // A statement of its own, since the table has to be read before DataOf asks for it.
            // Within a single sum of strings the order of the two calls wouldn't be fixed.
            const std::string reading = ReadingOf(*request, body);
            return reading + " | " + DataOf(*request);
        };
        // Compares the two ways with each other and not with an expected text; what the rows and
        // names have to be is fixed by the table tests above. A body that both refuse passes when
        // the raised texts and the remaining data agree.
        EXPECT_EQ(read(true), read(false));
    }
}
