// The query service of a client session. At the scripted peer: the request each call
// sends (one per call) and what it makes of the answer. Against the real document
// server on loopback: SQL rows as the two-tier session reads them from the same store,
// and the lookups of a field whose list source is a table of the store.
#include "kelmarnetcli_SessionTestSupport.h"
#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netqueryservice.h>

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace StoreCases = KelmarNetCliTest::StoreCases;
using KelmarTest::AssertionHead;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::RaisedText;
using StringArray = vosk::ArrayT<WStr>;
using Table = vosk::Array2T<WStr>;
using QueryPtrC = Holdwell::CoPtrC<Askwell::IQuery>;
using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

// Goes through Str and Text so that results can be compared and printed as std::string.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// Renders a list as one string, so that a single comparison covers the count, the order and the
// values: c, a and b give "[c,a,b]", and no entries give "[]".
std::string List(const StringArray& values)
{
    std::string listed = "[";
    for (int i = 0; i < values.Count(); ++i)
        listed += (i ? "," : "") + Narrow(values[i]);
    return listed + "]";
}

// Puts each row in the form of List and a slash between rows, so two rows of two cells read
// "[1,2]/[3,4]". A table without rows gives an empty string.
std::string Rows(const Table& table)
{
    std::string rows;
    for (int r = 0; r < table.GetRowCount(); ++r) {
        // A new array for each row keeps the cells of the row before out of the text, whatever
        // GetRow does with entries it finds.
        StringArray row;
        table.GetRow(r, row);
        rows += (r ? "/" : "") + List(row);
    }
    return rows;
}

// Output lists start with these two entries. A call that appended to its list or left it alone
// would then show up as "[stale,stale,Akte]" where "[Akte]" is expected.
StringArray Filled()
{
    StringArray stale;
    stale.Add(WStr(u"stale"));
    stale.Add(WStr(u"stale"));
    return stale;
}

QueryPtrC Sql(const char16_t* statement)
{
    return QueryPtrC(Askwell::SQLQuery::Create(WStr(statement)));
}

// Reads a small definition set from memory, so the field needs no server. The set itself is local:
// callers keep only the field definition and go on using its path after this function has let the
// set go.
FieldDefPtrC TitleField()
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
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest return without a value and so
    // can't stand in a function that returns one.
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(kDefinitions), set));
    return KelmarDef::GetFieldDef(KelmarDef::DefinitionSetPtrC(set), u"DOC/TITLE");
}

// A session that adopted a connection logged on at the scripted peer, whose answers
// the test sets.
class QueryServiceScripted : public SessionTestBase
{
protected:
    // The order matters. The logon script must be in place before OpenAt connects, and the
    // Answering takes hold of the server only when the session has its connection.
    QueryServiceScripted()
    {
        server.SetScript(LogonScript());
        session = Session::CreateSession();
        session->GetConnectionService_()->SetNetConnection(OpenAt(server));
        answer.emplace(server);
    }

    // Hands out the service by its KelmarDoc base type, so the tests call it through the same
    // interface as any user of a session.
    KelmarDoc::QueryService& Queries() const { return *session->GetQueryService(); }

    // Members are destroyed in reverse order, so the answering object and the session go before
    // the server they work with.
    ScriptedKelmarServer server;
    SessionPtr session;
    // Optional only to delay its construction: it is made in the constructor's body, after the
    // connection was opened, and not along with the other members.
    std::optional<Answering> answer;
};

// Driven by a table: each row sets the peer's answer, makes one call, and compares the call's
// outcome, rendered as text, and the start of the request it sent.
TEST_F(QueryServiceScripted, EachCallSendsOneRequestAndReadsItsAnswer)
{
    const FieldDefPtrC title = TitleField();
    // The calls pass the language as 1031, which the request writes in hexadecimal: 4 * 256 + 7 =
    // 1031 = 0x407. The tag is left open here so that a row can continue it with a ForeignKey or
    // close it.
    const std::string field = "  <Field FieldDefPath=\"" + Narrow(title->GetPath()) + "\" LCID=\"0x407\"";
    // The row count comes with its own leading space, or as an empty string. The single-value
    // calls ask for one row; the calls that read a whole column or table send no such attribute.
    const auto sql = [](const std::string& rowCount) { return "  <Query Type=\"SQL\"" + rowCount + ">\r\n"; };
    // The values are out of order on purpose: the expected "[c,a,b]" shows that the client keeps
    // the order of the answer and doesn't sort, even when distinct values are asked for.
    const std::string threeRows = "<Data><Header><Column Value=\"NUM\"/></Header><Rows>"
                                  "<Row><Column Value=\"c\"/></Row><Row><Column Value=\"a\"/></Row>"
                                  "<Row><Column Value=\"b\"/></Row></Rows></Data>";
    const auto oneCell = [](const std::string& cell) {
        return "<Data><Header><Column Value=\"N\"/></Header><Rows><Row><Column Value=\"" + cell +
               "\"/></Row></Rows></Data>";
    };
    // The value starts as "stale", so the rows that expect an empty text prove that the call
    // clears it, both when the answer is true without values and when it is false.
    const auto lookupValue = [&](KelmarDoc::QueryService& q) {
        WStr value(u"stale");
        const bool result = q.GetLookupValue(WStr(u"K7"), title, 1031, value);
        return std::string(result ? "true '" : "false '") + Narrow(value) + "'";
    };
    // The default "none" can't be mistaken for a value that was read. It is expected both when the
    // answer has no rows and when its only cell is empty.
    const auto textValue = [](KelmarDoc::QueryService& q) {
        WStr value;
        q.SelectValue(Sql(u"SELECT N FROM T"), value, WStr(u"none"));
        return Narrow(value);
    };
    // The variable starts at 0 and the default is -1, so -1 shows that the default was really
    // assigned. A number at the start of the cell is enough: "12 Akten" gives 12, while "Akten 12"
    // gives -1.
    const auto intValue = [](KelmarDoc::QueryService& q) {
        int value = 0;
        q.SelectValue(Sql(u"SELECT N FROM T"), value, -1);
        return std::to_string(value);
    };
    // The calls have different output types, so each one returns its outcome as a string; that
    // lets the loop below compare them all in the same way.
    const struct
    {
        const char* name;
        // The Data element that the peer answers with, set just before the call.
        std::string answer;
        std::function<std::string(KelmarDoc::QueryService&)> call;
        std::string result;
        // The start of the request's body.
        std::string sent;
    } cases[] = {
        {"lookup value of three",
         "<Data Result=\"true\"><Values><Row Value=\"Akte\"/><Row Value=\"Band\"/><Row Value=\"Urkunde\"/>"
         "</Values><ColumnNames><Row Value=\"NAME\"/></ColumnNames></Data>",
         lookupValue, "true 'Akte;Band;Urkunde'", field + " ForeignKey=\"K7\"/>\r\n"},
        {"lookup value of none", "<Data Result=\"true\"/>", lookupValue, "true ''", field},
        {"lookup value refused", "<Data Result=\"false\"/>", lookupValue, "false ''", field},
        {"field values replace the lists",
         "<Data Result=\"true\"><Values><Row Value=\"Akte\"/></Values><PrimaryKeys><Row Value=\"1\"/>"
         "</PrimaryKeys></Data>",
         [&](KelmarDoc::QueryService& q) {
             // The answer has values and keys but no defaults. The expected "[Akte][][1]"
             // therefore shows that a list the answer doesn't mention comes back empty and doesn't
             // keep its old entries.
             StringArray values = Filled(), defaults = Filled(), keys = Filled();
             const bool result = q.GetFieldValues(title, 1031, values, defaults, keys, QueryPtrC());
             return std::string(result ? "true " : "false ") + List(values) + List(defaults) + List(keys);
         },
         "true [Akte][][1]", field + "/>\r\n"},
        {"lookup array empties its lists first", "<Data Result=\"false\"/>",
         [&](KelmarDoc::QueryService& q) {
             // The peer refuses this one. The lists must come back empty all the same, so a caller
             // that ignores the result finds no entries from an earlier call.
             StringArray values = Filled(), names = Filled();
             const bool result = q.GetLookupArray(WStr(u"K7"), title, 1031, values, names, QueryPtrC());
             return std::string(result ? "true " : "false ") + List(values) + List(names);
         },
         "false [][]", field + " ForeignKey=\"K7\"/>\r\n"},
        {"distinct column of a table", threeRows,
         [](KelmarDoc::QueryService& q) {
             // The last argument, true, becomes Distinct="true" in the request. The empty filter
             // adds nothing: the expected Select element closes at once, without a child.
             StringArray values = Filled();
             q.SelectColumnValues(WStr(u"KNS_DEEDS"), WStr(u"NUM"), Holdwell::CoPtrC<Askwell::IFilter>(),
                                  values, true);
             return List(values);
         },
         "[c,a,b]",
         "  <Query Type=\"Select\">\r\n    <Select Distinct=\"true\" Table=\"KNS_DEEDS\" "
         "Columns=\"NUM\"/>\r\n"},
        {"first column of a query", threeRows,
         [](KelmarDoc::QueryService& q) {
             // This overload takes a finished query and reads the first column of its rows, so no
             // table or column name is sent apart from the statement.
             StringArray values = Filled();
             q.SelectColumnValues(Sql(u"SELECT NUM FROM KNS_DEEDS"), values);
             return List(values);
         },
         "[c,a,b]", sql("")},
        {"SQL rows and names",
         "<Data><Header><Column Value=\"A\"/><Column Value=\"B\"/></Header><Rows><Row><Column Value=\"1\"/>"
         "<Column Value=\"2\"/></Row></Rows></Data>",
         [](KelmarDoc::QueryService& q) {
             // The table starts with a size of its own. The expected single row "[1,2]" shows that
             // the answer determines the size and that nothing of the old one is left.
             Table rows(3, 2);
             StringArray names = Filled();
             q.SelectSQL(Sql(u"SELECT A, B FROM T"), rows, names);
             return Rows(rows) + " " + List(names);
         },
         "[1,2] [A,B]", sql("")},
        {"text value", oneCell("Akte"), textValue, "Akte", sql(" RequestedRowCount=\"1\"")},
        {"text value without rows", "<Data><Header><Column Value=\"N\"/></Header></Data>", textValue, "none",
         sql(" RequestedRowCount=\"1\"")},
        {"text value of an empty cell", oneCell(""), textValue, "none", sql(" RequestedRowCount=\"1\"")},
        {"integer value", oneCell("12 Akten"), intValue, "12", sql(" RequestedRowCount=\"1\"")},
        {"integer value without a number first", oneCell("Akten 12"), intValue, "-1",
         sql(" RequestedRowCount=\"1\"")},
        {"integer value without rows", "<Data/>", intValue, "-1", sql(" RequestedRowCount=\"1\"")},
        {"integer value of an empty cell", oneCell(""), intValue, "-1", sql(" RequestedRowCount=\"1\"")},
    };
    for (const auto& c : cases) {
        answer->Set(c.answer);
        // Counted anew for each row, because the server keeps the requests of the logon and of all
        // earlier rows.
        const std::size_t before = server.Count();
        EXPECT_EQ(c.call(Queries()), c.result) << c.name;
        // Fatal, because the lines below read the last request received. Without a new one they
        // would compare the request of an earlier call and report a misleading difference.
        ASSERT_EQ(server.Count(), before + 1) << c.name;
        const std::string sent = BodyLines(server.Received().back());
        // Only the start is compared, up to the length of the expected text. A row can thus name
        // just the part it is about, as the two lookups that give no more than the field do.
        EXPECT_EQ(sent.substr(0, c.sent.size()), c.sent) << c.name << "\n" << sent;
    }
}

// Without a query the Field element closes itself; with one it must stay open and enclose the
// Query. The whole body is compared here, so the closing tags and the indentation count too.
TEST_F(QueryServiceScripted, ALookupWithAQuerySendsItAsTheFieldsChild)
{
    const FieldDefPtrC title = TitleField();
    answer->Set("<Data Result=\"true\"/>");
    StringArray values, names;
    // The empty filter, the empty text and the false for distinct leave no trace in the request:
    // the expected Select carries only Table and Columns.
    const QueryPtrC query(Askwell::SelectQuery::Create(u"NUM", u"KNS_DEEDS",
                                                       Holdwell::CoPtrC<Askwell::IFilter>(), WStr(), false));
    EXPECT_TRUE(Queries().GetLookupArray(WStr(u"K7"), title, 1031, values, names, query));
    EXPECT_EQ(BodyLines(server.Received().back()),
              "  <Field FieldDefPath=\"" + Narrow(title->GetPath()) +
                  "\" LCID=\"0x407\" ForeignKey=\"K7\">\r\n"
                  "    <Query Type=\"Select\">\r\n"
                  "      <Select Table=\"KNS_DEEDS\" Columns=\"NUM\"/>\r\n"
                  "    </Query>\r\n"
                  "  </Field>\r\n");
}

// Missing arguments must be caught before a request is made. Each row names the condition whose
// assertion is expected, and the count at the end covers all the calls together.
TEST_F(QueryServiceScripted, ProgramErrorsAreTheirAssertionsAndSendNothing)
{
    const std::size_t before = server.Count();
    StringArray a, b, c;
    WStr value;
    const struct
    {
        const char* condition;
        std::function<void()> call;
    } cases[] = {
        {"!pFieldDef.IsEmpty()", [&] { Queries().GetFieldValues(FieldDefPtrC(), 0, a, b, c, QueryPtrC()); }},
        {"!pFieldDef.IsEmpty()",
         [&] { Queries().GetLookupArray(WStr(u"K"), FieldDefPtrC(), 0, a, b, QueryPtrC()); }},
        {"!pFieldDef.IsEmpty()", [&] { Queries().GetLookupValue(WStr(u"K"), FieldDefPtrC(), 0, value); }},
        {"!tableName.IsEmpty()",
         [&] {
             Queries().SelectColumnValues(WStr(), WStr(u"NUM"), Holdwell::CoPtrC<Askwell::IFilter>(), a,
                                          false);
         }},
        {"!colName.IsEmpty()",
         [&] {
             Queries().SelectColumnValues(WStr(u"T"), WStr(), Holdwell::CoPtrC<Askwell::IFilter>(), a, false);
         }},
        {"m_pSession != NULL", [] { NetQueryService unowned(nullptr); }},
    };
    for (const auto& row : cases) {
        const std::string raised = RaisedText(row.call);
        // rfind with position 0 looks only at the start of the text, so a result of 0 means that
        // the text begins with the expected head. What follows the head is printed on failure but
        // not compared.
        EXPECT_EQ(raised.rfind(AssertionHead(row.condition), 0), 0u) << row.condition << "\n" << raised;
    }
    EXPECT_EQ(server.Count(), before);
}

// Covers two sources of failure: an error in the server's answer, whose code is passed on, and a
// closed connection, which the client notices by itself.
TEST_F(QueryServiceScripted, AnErrorOfTheServerOrAClosedConnectionIsRaised)
{
    // The answer repeats the ID of the request as its RequestID and carries code 18, the same code
    // the call is then expected to raise.
    server.SetScript(AfterLogon([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Answer("<Response RequestID=\"" +
                                                ScriptedKelmarServer::EnvelopeAttribute(request, "ID") +
                                                "\" Result=\"Error\"><Error Code=\"18\" Message=\"no SQL\"/>"
                                                "</Response>");
    }));
    WStr value;
    EXPECT_EQ(KelmarTest::RaisedCode([&] { Queries().SelectValue(Sql(u"SELECT 1"), value, WStr()); }), 18);
    // An error answer ends only the call. The connection must stay open for the next one.
    EXPECT_TRUE(session->GetConnection()->IsOpen());
    session->GetConnection()->Close(crNormal);
    // Counted after the Close, so that a request sent by closing is left out. The unchanged count
    // below shows that code 22 comes from the client and not from the peer.
    const std::size_t before = server.Count();
    EXPECT_EQ(KelmarTest::RaisedCode([&] { Queries().SelectValue(Sql(u"SELECT 1"), value, WStr()); }), 22);
    EXPECT_EQ(server.Count(), before);
}

// The deeds with a field KIND whose English list is the table KNS_KINDS (key ID, shown
// NAME, in the order of RANK).
constexpr const char* kListDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Lists\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/>\n"
    "    <kx:Tag ID=\"KIND\"><kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"KNS_KINDS\" "
    "PrimaryKey=\"ID\" DisplayColumns=\"NAME\" SortColumns=\"RANK\"/></kx:Tag>\n"
    "  </kx:Tags>\n"
    "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "    <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/><kx:FieldDef Tag=\"KIND\"/>"
    "</kx:FieldDefs>\n"
    "  </kx:Segment></kx:Segments>\n"
    "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
    "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

// The server over the list definitions (its store made with the list's table) with
// three deeds and three kinds, kim's client
// session and a two-tier session of kim on the same store.
class QueryServiceLoopback : public ::testing::Test
{
protected:
    // Doesn't start the server: Begin does that, after it has filled the list's table and set the
    // SQL switch.
    QueryServiceLoopback() : server({{"U-KIM", "kim", "secret"}}, false, kListDefinitions) {}

    // Every test calls this first, since the definitions and both sessions are empty until then.
    // Both sessions get the same definitions, so a difference in their results can't come from
    // there.
    void Begin(bool sqlRequests)
    {
        // Inserted as U, A, B, while the ranks ask for A (1), B (2), U (3). A list in the order of
        // insertion would therefore be noticed.
        server.Execute(
            "INSERT INTO KNS_KINDS VALUES ('U', 'Urkunde', 3), ('A', 'Akte', 1), ('B', 'Band', 2)");
        server.Server().SetSqlRequestsEnabled(sqlRequests);
        server.Start();
        // The keys are stored as 3, 1, 2, so that the order of storing matches neither the
        // ascending nor the descending order of the keys.
        for (const char16_t* key : {u"DOC     00000003", u"DOC     00000001", u"DOC     00000002"})
            StoreCases::StoreDeed(server, {"Deed"}, {}, KelmarDef::DocKey(key));
        definitions = server.ReadDefinitions();
        // This session goes through the server, while the one below opens the store directly and
        // supplies the results to compare with.
        kim = StoreCases::LogOn(server, "kim", "secret", definitions);
        store = server.StoreSession(definitions, u"kim", u"secret");
    }

    FieldDefPtrC Kind() const
    {
        return KelmarDef::GetFieldDef(KelmarDef::DefinitionSetPtrC(definitions), u"DOC/KIND");
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr kim;
    Holdwell::AutoPtr<KelmarDoc::Session> store;
};

// Equal results alone could also mean that both sessions read nothing, so fixed numbers are
// checked as well: three rows, one creator and a count of three.
TEST_F(QueryServiceLoopback, SqlRowsAreThoseOfTheTwoTierSession)
{
    Begin(true);
    // The ORDER BY is needed because SQL promises no order without it, and the rows of the two
    // sessions are compared as ordered text.
    const QueryPtrC query = Sql(u"SELECT DOCKEY, CREATORID FROM KNS_DEEDS ORDER BY DOCKEY DESC");
    Table remote, local;
    StringArray remoteNames, localNames;
    kim->GetQueryService()->SelectSQL(query, remote, remoteNames);
    store->GetQueryService()->SelectSQL(query, local, localNames);
    EXPECT_EQ(remote.GetRowCount(), 3);
    EXPECT_EQ(Rows(remote), Rows(local));
    EXPECT_EQ(List(remoteNames), List(localNames));

    StringArray values[2];
    // Index 0 is the client session and index 1 the two-tier one. The three deeds share one
    // creator, so distinct reduces three rows to one value.
    for (int i = 0; i < 2; ++i)
        (i ? store : kim)
            ->GetQueryService()
            ->SelectColumnValues(WStr(u"KNS_DEEDS"), WStr(u"CREATORID"), Holdwell::CoPtrC<Askwell::IFilter>(),
                                 values[i], true);
    EXPECT_EQ(values[0].Count(), 1);
    EXPECT_EQ(List(values[0]), List(values[1]));
    int count = 0;
    // The default of -1 can't be a count, so it would show that no number was read.
    kim->GetQueryService()->SelectValue(Sql(u"SELECT COUNT(*) FROM KNS_DEEDS"), count, -1);
    EXPECT_EQ(count, 3);
}

// Runs with the SQL switch off: field values and lookups must work without it, even though the
// list source is of type SQL.
TEST_F(QueryServiceLoopback, FieldValuesAndLookupsAreThoseOfTheStore)
{
    Begin(false);
    const FieldDefPtrC kind = Kind();
    ASSERT_FALSE(kind.IsNull());
    // The definitions give a list for 0x409 only. For 0x407 the test fixes no result of its own
    // and asks just that both sessions agree.
    for (const unsigned long language : {0x409ul, 0x407ul}) {
        StringArray values[2], defaults[2], keys[2];
        const bool remote = kim->GetQueryService()->GetFieldValues(kind, language, values[0], defaults[0],
                                                                   keys[0], QueryPtrC());
        const bool local = store->GetQueryService()->GetFieldValues(kind, language, values[1], defaults[1],
                                                                    keys[1], QueryPtrC());
        EXPECT_EQ(remote, local) << language;
        EXPECT_EQ(List(values[0]) + List(defaults[0]) + List(keys[0]),
                  List(values[1]) + List(defaults[1]) + List(keys[1]))
            << language;
    }
    StringArray english;
    StringArray d, k;
    EXPECT_TRUE(kim->GetQueryService()->GetFieldValues(kind, 0x409, english, d, k, QueryPtrC()));
    // The keys come in the order of RANK: 1, 2 and 3 belong to A, B and U.
    EXPECT_EQ(List(k), "[A,B,U]");

    // B is a key of the list's table and X is not, so both a hit and a miss are compared with the
    // store.
    for (const char16_t* key : {u"B", u"X"}) {
        StringArray values[2], names[2];
        const bool remote =
            kim->GetQueryService()->GetLookupArray(WStr(key), kind, 0x409, values[0], names[0], QueryPtrC());
        const bool local = store->GetQueryService()->GetLookupArray(WStr(key), kind, 0x409, values[1],
                                                                    names[1], QueryPtrC());
        EXPECT_EQ(remote, local) << Narrow(WStr(key));
        EXPECT_EQ(List(values[0]) + List(names[0]), List(values[1]) + List(names[1])) << Narrow(WStr(key));
    }
    // The look-up value is the store's look-up array, joined.
    StringArray values, names;
    ASSERT_TRUE(
        store->GetQueryService()->GetLookupArray(WStr(u"B"), kind, 0x409, values, names, QueryPtrC()));
    // Without this check an empty array would join to an empty text, and the comparison at the end
    // could succeed without any value having been looked up.
    ASSERT_GT(values.Count(), 0);
    WStr joined;
    // Joins with semicolons between the entries and none at the ends, the form that GetLookupValue
    // gives for several values.
    for (int i = 0; i < values.Count(); ++i)
        joined += (i ? WStr(u";") : WStr()) + values[i];
    WStr value;
    EXPECT_TRUE(kim->GetQueryService()->GetLookupValue(WStr(u"B"), kind, 0x409, value));
    EXPECT_EQ(Narrow(value), Narrow(joined));
}

TEST_F(QueryServiceLoopback, SqlIsRefusedWhileTheServersSwitchIsOff)
{
    Begin(false);
    Faulter::ExceptionInfoPtr error;
    Table rows;
    StringArray names;
    // Catches the error into a pointer instead of letting it leave the test, so that its type, its
    // code and its message can be checked one after the other.
    Faulter::SafeExecuteCall(
        [&] { kim->GetQueryService()->SelectSQL(Sql(u"SELECT DOCKEY FROM KNS_DEEDS"), rows, names); }, error);
    // A dynamic_cast of a null pointer gives null, so the assertion below fails both when no error
    // was raised and when it has another type.
    const auto* client = dynamic_cast<const ClientErrorInfo*>(error.Get());
    ASSERT_NE(nullptr, client) << Message(error);
    EXPECT_EQ(client->GetErrorCode(), 18);
    EXPECT_NE(Message(error).find("SQL statements of clients are not enabled on this server"),
              std::string::npos)
        << Message(error);
    // The refusal concerns a single request; the session can go on using its connection.
    EXPECT_TRUE(kim->GetConnection()->IsOpen());
}

} // namespace
