// The body reader of the selection requests, fed request envelopes directly through a
// test response derived from its response base, for a logged-on client of a started
// server on an SQLite store: the query each body gives (shown in the query's own XML
// form), the rejections with their texts, and the checks of what a client may hand
// the server (access rights, SQL statements, table names).
#include "kelmarnetsrv_documenttesting.h"

#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <kelmar/testing/Raised.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrvTest {
namespace {

namespace Select = KelmarNetSrv::Responses::SelectDocumentsBase;

// Gives the body reader a concrete response to fill. The tests look only at what reading leaves in
// it, the document query, or at the error raised on the way.
class TestSelectResponse : public Select::Response
{
public:
    // The base gets the name "SelectDocumentProxies", not the "TestSelect" of the envelope. It is
    // this name that the refusals quote, as in "Request 'SelectDocumentProxies' may not select
    // documents...", so changing it here breaks the expected texts below.
    TestSelectResponse(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr token)
        : Select::Response(server, token, u"SelectDocumentProxies")
    {}
    // Left empty so that a request ends with reading: no selection is run for the query that was
    // read.
    void Execute() override {}
};

// "TestSelect" is read into a TestSelectResponse for `caller`.
class SelectReader : public KelmarNetSrv::XMLRequestReader
{
public:
    // The caller is fixed for the reader's lifetime, so a reader serves one client; Read makes a
    // new one for each body.
    SelectReader(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr caller)
        : XMLRequestReader(server), m_Caller(caller)
    {}
    // Picks the response type and the body reader by the request's type name, so the type must be
    // known here before any element of the body can be read.
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>& type) override
    {
        // The name must match the one Read puts in the envelope. Select::RequestReaderImpl is the
        // code under test, and it is tied here to the test response; other types keep the base
        // reader's handling.
        if (U8(type) == "TestSelect")
            BeginRead2<TestSelectResponse, Select::RequestReaderImpl>(id, token);
        else
            XMLRequestReader::BeginReadRequest(token, id, type);
    }

protected:
    // Answers with the client given at construction and always reports success, so the checks that
    // depend on the client's rights see exactly the client the test chose.
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = m_Caller;
        return true;
    }

private:
    // Set once by the constructor and handed out by FindCallerToken_.
    KelmarNetSrv::NetClientTokenPtr m_Caller;
};

// The query's XML, lines joined by "|" and indents dropped; "<none>" without a query.
std::string XML(const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query)
{
    // A body without a query element leaves the pointer empty. Answering with a text here lets
    // such a case sit in the same comparison table as the others.
    if (!query)
        return "<none>";
    // Declared outside the inner block because its text is read after the stream writing into it
    // is gone.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        // The block ends the stream's life before GetString is called, so whatever it still writes
        // on destruction is part of the text.
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        query->WriteToXML(stream, ZEPT::PropertyMap());
    }
    std::string text;
    // Makes the comparison independent of line ends and indents: "<Query>\r\n  <Filter/>" becomes
    // "<Query>|<Filter/>".
    for (const char c : U8(memory->GetString())) {
        // A space counts as indent only at the start of the text or straight after a "|". Spaces
        // inside values stay, so the five blanks of "DOC     00000001" survive and the keys can be
        // compared exactly.
        if (c == '\r' || (c == ' ' && (text.empty() || text.back() == '|')))
            continue;
        text += c == '\n' ? '|' : c;
    }
    return text;
}

// Starts a server for each test and offers two views of a body: Query for those that must be
// accepted, Failure for those that must be refused. GoogleTest builds a new fixture object for
// every test, so a server switched by EnableSql in one test does not reach the next.
class SelectionReaderTest : public ::testing::Test, public DocumentServer
{
protected:
    // The definitions file is a parameter because the server is started in this constructor: a
    // derived fixture needing other definitions can't change them afterwards and must pass the
    // name up.
    explicit SelectionReaderTest(const std::string& definitionsFile = "kelmarnetsrv_defs.xml")
        : DocumentServer(std::string(), definitionsFile)
    {
        Start();
    }

    // Runs one body through the whole reading path: envelope, type dispatch in SelectReader,
    // element reader and client checks. A rejected body leaves by exception, so a returned
    // response is one that was accepted.
    Holdwell::AutoPtr<TestSelectResponse> Read(const LoggedOnClient& client, const std::string& inside)
    {
        const std::string body = Envelope("TestSelect", inside);
        // A new reader for each call, so nothing read from an earlier body, such as a half-open
        // element after a rejection, can affect the next.
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            new SelectReader(server.Get(), client.token));
        // The length goes in as a count of bytes, matching the UTF-8 encoding named beside it. The
        // body is a local that outlives the call.
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8);
        // The conversion to the derived type relies on SelectReader creating a TestSelectResponse
        // for "TestSelect".
        return Holdwell::AutoPtr<TestSelectResponse>(response);
    }
    // The query read for the client, in its XML form.
    std::string Query(const LoggedOnClient& client, const std::string& inside)
    {
        // A rejection is not turned into text here but raised out of the call, so bodies expected
        // to fail belong in Failure.
        return XML(Read(client, inside)->GetDocumentQuery());
    }
    // The code (-1 without one) and the text of the failure of the body; -2 without one.
    std::pair<int, std::string> Failure(const LoggedOnClient& client, const std::string& inside)
    {
        // The response is dropped; only the exception matters.
        const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { Read(client, inside); });
        // The code -2 is expected by no test, so a body that is wrongly accepted shows up as a
        // failed comparison instead of a null access on the next line.
        if (!info)
            return {-2, std::string()};
        return {KelmarTest::CodeOf(info), info->GetMessage()};
    }
    // Turns on SQL statements of clients for the rest of the test. The server goes through a stop
    // and a start, after which the tests go on using the same client objects.
    void EnableSql()
    {
        // The switch is changed between Stop and Start, never while the server runs.
        server->Stop();
        server->SetSqlRequestsEnabled(true);
        Start();
    }
};

// The start tag is left open: each body adds its query element and the closing "</Query>".
// AccessRight and ClientSideCursor are left out on purpose of the string's users, whose expected
// texts show the defaults "Any" and "false".
const std::string kQuery =
    "<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\">";

// One table of bodies and the queries they give an administrator, whose rights stay
// as sent.
TEST_F(SelectionReaderTest, BodiesGiveTheirQueries)
{
    // Needed for the DocumentSQLQuery body in the table, which would otherwise be refused with
    // code 18 even for an administrator.
    EnableSql();
    // The rows also pin down how lenient reading is. Numbers take their leading digits: "25 rows"
    // gives 25, "abc" gives 0. Flags accept "yes", "t" and " 2" as true, "0" as false. Unknown
    // words fall back: AccessRight "read" to "Any", Direction "next" to "First", Anchor type
    // "Sideways" to "Undefined". Extra attributes of Query and DocumentSelectQuery are dropped.
    const struct
    {
        // What goes inside the envelope. Some bodies place elements where they have no effect: a
        // Param directly under DocumentSelectQuery, or a Filter under DocumentSQLQuery, is missing
        // from the expected query without an error.
        std::string body;
        // The whole text as XML() gives it. A table name that was sent keeps its case
        // ("kns_deeds"), while one left out is filled in from the definition ("KNS_DEEDS").
        // Properties of a proxy come out as BLOCKKEY, DOCKEY although sent the other way round.
        std::string query;
    } cases[] = {
        // The plain select query: "Any", no client-side cursor.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"/></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        {"<Query AccessRight=\"Write\" DocAdditionCriterion=\"dacConsiderLockState\" "
         "ConsiderDocumentClients=\"yes\" "
         "ClientSideCursor=\"t\" Other=\"ignored\"><DocumentSelectQuery DocumentDefID=\"DOC\" "
         "Columns=\"TITLE\" "
         "OrderBy=\"TITLE DESC\" TableName=\"kns_deeds\" X=\"ignored\"><Filter SQL=\"TITLE=?\"><Param "
         "Name=\"T\" "
         "Type=\"String\" Value=\"Mill\"/></Filter></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"kns_deeds\" AccessRight=\"Write\""
         " DocAdditionCriterion=\"dacConsiderLockState\" ConsiderDocumentClients=\"true\""
         " ClientSideCursor=\"true\">|<DocumentSelectQuery DocumentDefID=\"DOC\" TableName=\"kns_deeds\""
         " Columns=\"TITLE\" OrderBy=\"TITLE DESC\">|<Filter SQL=\"TITLE=?\">|<Param Name=\"T\""
         " Type=\"String\" Value=\"Mill\"/>|</Filter>|</DocumentSelectQuery>|</Query>"},
        {"<Query AccessRight=\"read\" DocAdditionCriterion=\"dacIgnoreLockState\" "
         "ConsiderDocumentClients=\"0\" "
         "ClientSideCursor=\"\"><DocumentSelectQuery DocumentDefID=\"DOC\"><Param Name=\"P\" Type=\"String\" "
         "Value=\"x\"/></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        {"<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\" "
         "2\"><DocumentSQLQuery "
         "DocumentDefID=\"DOC\" Statement=\"SELECT * FROM {KNS_DEEDS} WHERE DOCKEY=?\"><Param "
         "Name=\"DOCKEY\" "
         "Type=\"String\" Value=\"DOC     00000001\"/><Filter SQL=\"X=1\"/></DocumentSQLQuery></Query>",
         "<Query Type=\"DocumentSQLQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"true\""
         " ClientSideCursor=\"false\">|<DocumentSQLQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Statement=\"SELECT * FROM {KNS_DEEDS} WHERE DOCKEY=?\">|<Param Name=\"DOCKEY\" Type=\"String\""
         " Value=\"DOC     00000001\"/>|</DocumentSQLQuery>|</Query>"},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"abc\" Direction=\"next\"/></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"0\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\"/>|</DocumentRangeQuery>|</Query>"},
        {kQuery +
             "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"25 rows\" Direction=\"Last\" "
             "PrimaryKeyColumn=\"DOCKEY\"><Filter SQL=\"TITLE LIKE ?\"><Param Name=\"T\" Type=\"String\" "
             "Value=\"M%\"/></Filter><Anchor Type=\"ByKeys\"><Proxy><Property Name=\"DOCKEY\" "
             "Value=\"DOC     00000003\"/><Property Name=\"BLOCKKEY\" Value=\"DOC     00000003\"/></Proxy>"
             "</Anchor></DocumentRangeQuery></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"Last\" Count=\"25\" PrimaryKeyColumn=\"DOCKEY\">|<Filter SQL=\"TITLE LIKE ?\">|<Param"
         " Name=\"T\" Type=\"String\" Value=\"M%\"/>|</Filter>|<Anchor Type=\"ByKeys\">|<Proxy>|<Property"
         " Name=\"BLOCKKEY\" Value=\"DOC     00000003\"/>|<Property Name=\"DOCKEY\" Value=\"DOC    "
         " 00000003\"/>|</Proxy>|</Anchor>|</DocumentRangeQuery>|</Query>"},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"5\"><Anchor Type=\"Sideways\"/>"
                  "</DocumentRangeQuery></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"5\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\">|<Proxy/>|</Anchor>|</DocumentRangeQuery>|</Query>"},
        // An anchor outside a range query has no effect, nor has a proxy outside an anchor.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"><Anchor Type=\"ByAnchorRow\"><Proxy><Property "
                  "Name=\"AnchorRow\" Value=\"4\"/></Proxy></Anchor><Proxy/></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        // Two query elements: the one closed last.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"/><DocumentRangeQuery DocumentDefID=\"DOC\" "
                  "Count=\"3\"/></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"3\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\"/>|</DocumentRangeQuery>|</Query>"},
        // No query element: no query.
        {kQuery + "</Query>", "<none>"},
    };
    // The body is printed on a mismatch, since the rows carry no names; the loop then goes on, so
    // one run shows every row that differs.
    for (const auto& c : cases)
        EXPECT_EQ(Query(admin, c.body), c.query) << c.body;
}

// Every rejection of the reader, with its text; the reading errors carry no code.
TEST_F(SelectionReaderTest, RejectionsNameWhatAndWhere)
{
    // An open start tag with the required Count already present, so that the error comes from the
    // anchor placed inside and not from the range query itself.
    const std::string range = "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"5\">";
    // Strictness differs by element. Anchor and Property refuse an attribute they don't know, and
    // a missing one is mostly reported as missing; but an absent DocAdditionCriterion or
    // ConsiderDocumentClients of Query is reported as having the value ''.
    const struct
    {
        // Each body holds one mistake in otherwise valid surroundings, so the message can be tied
        // to it.
        std::string body;
        std::string message;
    } cases[] = {
        {kQuery + kQuery + "</Query></Query>", "Element 'Query' must be a root element."},
        {"<Param Name=\"A\" Type=\"String\"/>", "Element 'Param' is not valid as root element."},
        {"<Anchor Type=\"ByKeys\"/>", "Element 'Anchor' is not valid as root element."},
        {"<Proxy/>", "Element 'Proxy' is not valid as root element."},
        {"<Property Name=\"A\"/>", "Element 'Property' is not valid as root element."},
        {kQuery + range +
             "<Anchor Type=\"ByKeys\"><Property Name=\"DOCKEY\" Value=\"1\"/></Anchor>"
             "</DocumentRangeQuery></Query>",
         "'Property' element must have parent element of type 'Proxy'."},
        {kQuery + range + "<Anchor Type=\"ByKeys\" X=\"1\"/></DocumentRangeQuery></Query>",
         "Unrecognized attribute 'X' of 'Anchor' element."},
        {kQuery + range + "<Anchor/></DocumentRangeQuery></Query>",
         "Missing attribute 'Type' for element 'Anchor'."},
        {kQuery + range +
             "<Anchor Type=\"ByKeys\"><Proxy><Property Name=\"A\" Type=\"String\"/></Proxy>"
             "</Anchor></DocumentRangeQuery></Query>",
         "Unrecognized attribute 'Type' of 'Property' element."},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\"/></Query>",
         "Missing attribute 'Count' for element 'DocumentRangeQuery'."},
        {kQuery + "<DocumentSQLQuery DocumentDefID=\"DOC\"/></Query>",
         "Missing attribute 'Statement' for element 'DocumentSQLQuery'."},
        {kQuery + "<DocumentSelectQuery Columns=\"TITLE\"/></Query>",
         "Missing attribute 'DocumentDefID' for element 'DocumentSelectQuery'."},
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"><Filter/></DocumentSelectQuery></Query>",
         "Missing attribute 'SQL' for element 'Filter'."},
        {kQuery +
             "<DocumentSelectQuery DocumentDefID=\"DOC\"><Filter SQL=\"A=?\"><Param Name=\"A\"/></Filter>"
             "</DocumentSelectQuery></Query>",
         "Missing attribute 'Type' for element 'Param'."},
        {"<Query DocAdditionCriterion=\"dacAll\" ConsiderDocumentClients=\"false\"/>",
         "Attribute 'DocAdditionCriterion' of element 'Query' may not have value 'dacAll'."},
        {"<Query ConsiderDocumentClients=\"false\"/>",
         "Attribute 'DocAdditionCriterion' of element 'Query' may not have value ''."},
        {"<Query DocAdditionCriterion=\"dacIgnoreLockState\"/>",
         "Attribute 'ConsiderDocumentClients' of element 'Query' may not have value ''."},
        {"<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"maybe\"/>",
         "Attribute 'ConsiderDocumentClients' of element 'Query' may not have value 'maybe'."},
        {"<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"n\" "
         "ClientSideCursor=\"x1\"/>",
         "Attribute 'ClientSideCursor' of element 'Query' may not have value 'x1'."},
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"X\"/></Query>",
         "The document definition 'X' was not found in the definition file."},
        {"<DocumentSelectQuery DocumentDefID=\"DOC\"/>",
         "'DocumentSelectQuery' element must have parent element of type 'Query'."},
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"><DocumentRangeQuery DocumentDefID=\"DOC\" "
                  "Count=\"1\"/></DocumentSelectQuery></Query>",
         "'DocumentRangeQuery' element must have parent element of type 'Query'."},
        {"<Filter SQL=\"A=1\"/>",
         "'Filter' element must have parent element of type 'DocumentSelectQuery' or 'DocumentRangeQuery'."},
        {kQuery + "<Select/></Query>", "Unrecognized element 'Select'."},
    };
    // Code and text are compared as a pair, so a right message under a wrong code fails as well.
    for (const auto& c : cases)
        EXPECT_EQ(Failure(admin, c.body), std::make_pair(-1, c.message)) << c.body;
}

// The access right of a client that is no administrator: "Any" (also absent or
// unknown) reads as "Read", "None" is refused with code 18, the others stay.
TEST_F(SelectionReaderTest, AClientSelectsOnlyWhatItMayRead)
{
    // The argument is a complete attribute with its trailing space, because it is joined directly
    // to DocAdditionCriterion; an empty string leaves the attribute out.
    const auto body = [](const std::string& right) {
        return "<Query " + right +
               "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\">"
               "<DocumentSelectQuery DocumentDefID=\"DOC\"/></Query>";
    };
    // Cuts the access right out of the query's XML, so the cases below need not repeat the rest of
    // it.
    const auto right = [](const std::string& xml) {
        const std::size_t at = xml.find("AccessRight=\"");
        // AccessRight=" is 13 characters long. Found at 10, with the value "Read", the value
        // starts at 23, its closing quote is at 27, and the length is 27 - 10 - 13 = 4. Without
        // the attribute the whole text is returned, so the failed comparison shows what came
        // instead.
        return at == std::string::npos ? xml : xml.substr(at + 13, xml.find('"', at + 13) - at - 13);
    };
    // "read" differs from "Read" only in case and is unknown to the reader; it ends as "Read" by
    // way of "Any", not by being recognised.
    const struct
    {
        std::string attribute;
        std::string right;
    } cases[] = {
        {"", "Read"},
        {"AccessRight=\"Any\" ", "Read"},
        {"AccessRight=\"read\" ", "Read"},
        {"AccessRight=\"Read\" ", "Read"},
        {"AccessRight=\"Write\" ", "Write"},
        {"AccessRight=\"Full\" ", "Full"},
    };
    // kim is the client without administrator rights here; the same bodies sent by admin would
    // keep "Any".
    for (const auto& c : cases)
        EXPECT_EQ(right(Query(kim, body(c.attribute))), c.right) << c.attribute;
    EXPECT_EQ(Failure(kim, body("AccessRight=\"None\" ")),
              std::make_pair(
                  18, std::string("Request 'SelectDocumentProxies' may not select documents by the access "
                                  "right None.")));
    // The same attribute passes for an administrator, which shows that the refusal above depends
    // on the client and not on the value being unreadable.
    EXPECT_EQ(right(Query(admin, body("AccessRight=\"None\" "))), "None");
    EXPECT_EQ(right(Query(admin, body(""))), "Any");
}

// SQL statements of clients: refused with code 18 while the server's switch is off
// (the default); with it on only one plain SELECT passes, as the database would get it.
TEST_F(SelectionReaderTest, SqlStatementsOfClientsPassOnlyWhenEnabledAndOnlyAsOneSelect)
{
    // One stored document gives the checks at the end something that a DELETE or UPDATE would have
    // changed.
    Store(1, u"Charter of the mill");
    // The statement goes into the attribute without escaping, so it may hold single quotes but no
    // double quotes, "<" or "&".
    const auto body = [](const std::string& statement) {
        return kQuery + "<DocumentSQLQuery DocumentDefID=\"DOC\" Statement=\"" + statement + "\"/></Query>";
    };
    // The braces around the table name are part of the statement and must come through the reader
    // unchanged.
    const std::string select = "SELECT * FROM {KNS_DEEDS} WHERE DOCKEY=?";
    // An assertion that ends the test, since the refusal expected next means nothing if the switch
    // is already on.
    ASSERT_FALSE(server->GetSqlRequestsEnabled());
    // Sent by the administrator: being one does not get round the switch.
    EXPECT_EQ(
        Failure(admin, body(select)),
        std::make_pair(18, std::string("SQL statements of clients are not enabled on this server: request "
                                       "'SelectDocumentProxies'.")));
    EnableSql();
    // Sent by kim, so once the switch is on an ordinary client may send a SELECT too. Only the
    // statement is searched for; the rest of the query is covered by the table of bodies.
    EXPECT_NE(Query(kim, body(select)).find("Statement=\"" + select + "\""), std::string::npos);
    // One text for all the refused statements; it names the rule and does not tell which part of
    // it was broken.
    const std::string refused =
        "The SQL statement of request 'SelectDocumentProxies' was refused: it must be one "
        "SELECT statement without \";\", comments or INTO.";
    // Each statement breaks the rule in its own way: no SELECT at all, a second statement after
    // ";", INTO, a comment, and a change of data. The code is 3 here, against 18 for the switch,
    // so the two refusals can be told apart.
    for (const std::string statement :
         {"DELETE FROM {KNS_DEEDS}", "SELECT 1; DELETE FROM {KNS_DEEDS}", "SELECT * INTO X FROM {KNS_DEEDS}",
          "SELECT 1 -- comment", "UPDATE {KNS_DEEDS} SET DOCTITLE='x'"})
        EXPECT_EQ(Failure(admin, body(statement)), std::make_pair(3, refused)) << statement;
    // None of the statements reached the data: the document is still there, and the next line
    // finds its title unchanged.
    EXPECT_EQ(Keys(), (Lines{"DOC     00000001"}));
    EXPECT_EQ(Column(*database, u"SELECT DOCTITLE FROM KNS_DEEDS"), (Lines{"Charter of the mill"}));
}

// A table of a client in place of the document table must be one the definitions name:
// a document table or a field's destination table, in any case.
class SelectionReaderTablesTest : public SelectionReaderTest
{
protected:
    // The definitions must be handed to the base constructor, which starts the server before this
    // body runs.
    SelectionReaderTablesTest() : SelectionReaderTest("kelmarnetsrv_sqldest_defs.xml") {}
};

// Covers both sides of the check: names that pass come back exactly as sent, others are refused
// before any query is built from them.
TEST_F(SelectionReaderTablesTest, TableNamesMustBeTablesOfTheDefinitions)
{
    // The definition stays "DOC" throughout, so only the table name varies between the cases.
    const auto body = [](const std::string& table) {
        return kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\" TableName=\"" + table + "\"/></Query>";
    };
    // The loop variable is a std::string because the search text is joined with "+", which two
    // character pointers don't allow. The search is for the name as sent, so "Kns_Witnesses" must
    // be accepted without being changed to the spelling of the definitions.
    for (const std::string table : {"KNS_DEEDS", "kns_deeds", "KNS_PLACES", "Kns_Witnesses"})
        EXPECT_NE(Query(kim, body(table)).find("TableName=\"" + table + "\""), std::string::npos) << table;
    // Asked by the administrator, who is bound by the check as well. The whole name has to match:
    // "KNS_DEEDS; --" and "KNS_DEEDS_HIST" begin with a valid table and are still refused, as is
    // SQLite's own sqlite_master.
    for (const std::string table :
         {"USERS", "sqlite_master", "KNS_DEEDS; --", "KNS_DEEDS_HIST", "DOCUMENT_PERMISSIONS2"})
        EXPECT_EQ(
            Failure(admin, body(table)),
            std::make_pair(18, "Table '" + table +
                                   "' of request 'SelectDocumentProxies' is not a table of the server's "
                                   "definition sets."))
            << table;
}

// The refusals of the client checks in both languages.
TEST(ClientCheckTexts, AreEnglishAndGerman)
{
    namespace P = KelmarNetSrv::Private;
    // The raw resource texts, with %s not yet filled in. The quotes seen around names in the
    // messages above, as in 'SelectDocumentProxies', are not part of them but come with the
    // inserted value.
    const struct
    {
        unsigned id;
        const char* english;
        const char* german;
    } cases[] = {
        {P::IDS_CLIENT_SQL_NOT_ENABLED, "SQL statements of clients are not enabled on this server: request %s.",
         "SQL-Anweisungen von Clients sind auf diesem Server nicht freigegeben: Anfrage %s."},
        {P::IDS_CLIENT_SQL_REFUSED,
         "The SQL statement of request %s was refused: it must be one SELECT statement without \";\", comments "
         "or INTO.",
         "Die SQL-Anweisung der Anfrage %s wurde abgelehnt: sie muss eine einzige SELECT-Anweisung ohne \";\", "
         "Kommentare oder INTO sein."},
        {P::IDS_CLIENT_TABLE_REFUSED, "Table %s of request %s is not a table of the server's definition sets.",
         "Die Tabelle %s der Anfrage %s ist keine Tabelle der Definitionsdateien des Servers."},
        {P::IDS_CLIENT_ACCESS_RIGHT_NONE, "Request %s may not select documents by the access right None.",
         "Die Anfrage %s darf keine Dokumente mit dem Zugriffsrecht None ausw?hlen."},
        {P::IDS_REQUEST_NEEDS_ADMIN, "Request %s may only be sent by an administrator.",
         "Die Anfrage %s darf nur von einem Administrator gesendet werden."},
    };
    // Declared ahead of the loop so that it lives through all the language changes, including the
    // last one.
    const platform::TemporaryRegistry registry;
    for (const auto& c : cases) {
        // The language is chosen before each load, as every pass ends with German set and the next
        // starts with the English text.
        KelmarTest::SetResourceLanguage(u"ENU");
        EXPECT_EQ(U8(P::LoadStringW(c.id, "id")), c.english);
        KelmarTest::SetResourceLanguage(u"DEU");
        EXPECT_EQ(U8(P::LoadStringW(c.id, "id")), c.german);
    }
    // The loop leaves German behind, while the other tests compare messages with English texts.
    // EXPECT_EQ does not leave the test on a mismatch, so this line is reached then too.
    KelmarTest::SetResourceLanguage(u"ENU");
}

} // namespace
} // namespace KelmarNetSrvTest
