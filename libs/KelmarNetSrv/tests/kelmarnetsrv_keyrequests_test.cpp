// The key, field-value, lookup and document-count requests over real HTTP on
// loopback, against a started server on an SQLite store with deeds 3, 7 and 12, the
// list table of DOC/KIND and kim's key range DOC 1 to 1000.
#include "kelmarnetsrv_keytesting.h"

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace KelmarNetSrvTest {
namespace {

// Each test gets a fixture of its own, and with it a server, a store and a current key that start
// afresh. That matters because several cases change the store for good, such as the one that
// deletes the deeds. The fixture is itself the KeyServer, so the tests call Ask, Key and
// StoredCurrentKey directly.
class KeyRequestsTest : public ::testing::Test, public KeyServer
{
protected:
    // Called without an argument, so client SQL stays switched off. The body runs after the bases
    // and members are built, so "cases" already refers to this object before the deeds are stored.
    // That works because KeyCases keeps a reference and asks nothing of the server when it is
    // made.
    KeyRequestsTest() { StartWithDeeds(); }

    // The cases shared with the PostgreSQL tests, run here against this fixture's own server. It
    // must not outlive the fixture, since it holds a plain reference to it.
    KeyCases cases{*this};
};

// The same server with client SQL switched on, for the tests whose bodies carry a "Filter" of
// "GetDocumentKey", an "SQL" element or a "DocumentSQLQuery". With the switch off those requests
// end in code 18 before the details under test show.
class KeyRequestsSqlOnTest : public ::testing::Test, public KeyServer
{
protected:
    // The switch has to be given here, because StartWithDeeds sets it before it starts the server.
    KeyRequestsSqlOnTest() { StartWithDeeds(true); }
};

// One request and the whole answer expected for it, compared as text. The loops over such tables
// run in the order of the rows, and in some tests a row builds on what an earlier one stored.
struct Case
{
    // The request's name as Ask sends it, apart from the root element in the body:
    // "GetDocumentMaxKey" and "GetDocumentMinKey" both take a "GetDocumentKey" element.
    std::string type;
    std::string body;
    // In the form Outcome gives: the content of "Response" with line ends and indentation removed,
    // or "code: message" when the status is not 200.
    std::string outcome;
};

TEST_F(KeyRequestsTest, MaxAndMinKeys)
{
    // Ends by deleting the deeds to see the empty answer, so nothing that needs them may follow in
    // the same test.
    cases.MaxAndMinKeys();
}

TEST_F(KeyRequestsTest, KeyRangesInTurn)
{
    // Expects 13, 14 and 15 in turn, so no key may be taken from the range before this call. One
    // more request ahead of it would shift all three.
    cases.KeyRangesInTurn();
}

TEST_F(KeyRequestsTest, MergeNeverMovesACurrentKeyBack)
{
    // Sets the stored key to 50 itself, then merges 40, which leaves 50, and 60, which moves it to
    // 60. The outcome therefore does not depend on the keys of the deeds.
    cases.MergeNeverMovesACurrentKeyBack();
}

TEST_F(KeyRequestsTest, CountsAsSqlCounts)
{
    // Runs with the SQL switch off although its query has a filter with a parameter: the filter
    // inside a "DocumentSelectQuery" is answered, while that of a "GetDocumentKey" is refused.
    cases.CountsAsSqlCounts();
}

// Where "Filter" and "Param" may stand and which filter counts.
TEST_F(KeyRequestsSqlOnTest, DocumentKeyBodies)
{
    // Matches deed 3 alone. Both filters name their parameter "t", so a value taken from the wrong
    // filter would show in the key that comes back.
    const std::string titleA =
        "<Filter SQL=\"DOCTITLE = ?\"><Param Name=\"t\" Type=\"String\" Value=\"Deed A\"/></Filter>";
    // Matches deeds 7 and 12, so its least key differs from the least of all deeds, 3. Its
    // greatest, 12, is also the greatest of all, which is why the maximum is tried with deed A's
    // filter in the deciding place.
    const std::string titleB =
        "<Filter SQL=\"DOCTITLE = ?\"><Param Name=\"t\" Type=\"String\" Value=\"Deed B\"/></Filter>";
    const auto key = [](int number) { return "<GetDocumentKey DocKey=\"" + Key(number) + "\"/>"; };
    // The expected keys tell the possible readings apart. With the filters for B and then A the
    // greatest key is 3. Had the first counted it would be 12, and both together would match no
    // deed and give an empty key. The minimum under filter B is 7, where an ignored filter would
    // give 3. The failures carry code 4 and name the element or attribute at fault.
    const Case cases[] = {
        // The second filter, with its own parameter.
        {"GetDocumentMaxKey",
         "<GetDocumentKey DocumentDefID=\"DOC\">" + titleB + titleA + "</GetDocumentKey>", key(3)},
        // A filter as the first element; its parameter after the nested body element.
        {"GetDocumentMinKey",
         "<Filter SQL=\"DOCTITLE = ?\"><GetDocumentKey DocumentDefID=\"DOC\"/>"
         "<Param Name=\"t\" Type=\"String\" Value=\"Deed B\"/></Filter>",
         key(7)},
        // A parameter outside a filter has no effect.
        {"GetDocumentMaxKey",
         "<GetDocumentKey DocumentDefID=\"DOC\"><Param Name=\"t\" Type=\"String\" "
         "Value=\"x\"/></GetDocumentKey>",
         key(12)},
        {"GetDocumentMaxKey",
         "<GetDocumentKey DocumentDefID=\"DOC\"><Filter SQL=\"DOCTITLE = 'none'\"/></GetDocumentKey>",
         "<GetDocumentKey DocKey=\"\"/>"},
        {"GetDocumentMaxKey", "<Param Type=\"String\"/>", "4: Element 'Param' is not valid as root element."},
        {"GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\"><Param Name=\"t\"/></GetDocumentKey>",
         "4: Missing attribute 'Type' for element 'Param'."},
        {"GetDocumentMaxKey", "<GetDocumentKey/>",
         "4: Missing attribute 'DocumentDefID' for element 'GetDocumentKey'."},
        {"GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\" Type=\"x\"/>",
         "4: Unrecognized attribute 'Type' of 'GetDocumentKey' element."},
        {"GetDocumentMaxKey",
         "<GetDocumentKey DocumentDefID=\"DOC\"><Filter SQL=\"1=1\" Order=\"x\"/></GetDocumentKey>",
         "4: Unrecognized attribute 'Order' of 'Filter' element."},
        {"GetDocumentMinKey", "<GetDocumentKey DocumentDefID=\"NOTE\"/>",
         "4: The document definition 'NOTE' was not found in the definition file."},
        {"GetDocumentMinKey", "<Key DocumentDefID=\"DOC\"/>", "4: Unrecognized element 'Key'."},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The body is
    // printed to tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
}

TEST_F(KeyRequestsTest, KeyRangeBodies)
{
    // The count must be a whole number of at least 1, with nothing after the digits. 4294967297 is
    // 2 to the power of 32 plus 1: cut to 32 bits it would become 1 and pass, so the row shows
    // that the range is checked. The accepted request must stay last, since its key 13 proves that
    // none of the refused ones took a key. Had "3x" been read as 3, it would have got 13 and the
    // last row 14.
    const Case cases[] = {
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"0\"/>",
         "4: Attribute 'Count' of element 'GetKeyRange' may not have value '0'."},
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"-1\"/>",
         "4: Attribute 'Count' of element 'GetKeyRange' may not have value '-1'."},
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"x\"/>",
         "4: Attribute 'Count' of element 'GetKeyRange' may not have value 'x'."},
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"3x\"/>",
         "4: Attribute 'Count' of element 'GetKeyRange' may not have value '3x'."},
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"4294967297\"/>",
         "4: Attribute 'Count' of element 'GetKeyRange' may not have value '4294967297'."},
        {"GetKeyRange", "<GetKeyRange Count=\"3\"/>",
         "4: Missing attribute 'Type' for element 'GetKeyRange'."},
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Size=\"3\"/>",
         "4: Unrecognized attribute 'Size' of 'GetKeyRange' element."},
        // Refused bodies hand out nothing: the first range is the one after the
        // deeds' keys.
        {"GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"3\"/>",
         "<KeyRange Value=\"" + Key(13) + "\" Value2=\"" + Key(13) + "\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
}

TEST_F(KeyRequestsTest, MergeBodies)
{
    // The saves of the deeds left the current key at 12. Setting 50 gives the rows below a known
    // start that the merged values 70 and 80 lie above.
    SetStoredCurrentKey(50);
    // The answer's text up to the value of "CurrentKey", with the bounds of kim's stored range.
    // The accepted rows differ in that value alone.
    const std::string stored = "<MergeUserKeyRanges Result=\"true\"><Range MinKey=\"" + Key(1) +
                               "\" MaxKey=\"" + Key(1000) + "\" CurrentKey=\"";
    // Completes the answer for the current key the server should hold after the row.
    const auto storedAt = [&](int number) {
        return stored + Key(number) + "\" Active=\"true\"/></MergeUserKeyRanges>";
    };
    // A well-formed range with its current key inside its bounds, but with bounds that kim has no
    // stored range for. It is passed over for that reason and not for bad content, and it must not
    // appear in the answer.
    const std::string other = "<Range MinKey=\"" + Key(2000) + "\" MaxKey=\"" + Key(3000) +
                              "\" CurrentKey=\"" + Key(2500) + "\" Active=\"true\"/>";
    // The stored key runs through the rows: 50, then 70, still 70 after the key 5000 and after the
    // empty one, then 80. The range at 90 stands after one of equal bounds and has no effect
    // although its key is higher. For the nested row, cutting the last two characters of "other"
    // turns its closed tag into an opening one, so Range(80) can stand inside it. The remaining
    // rows are refused with code 4.
    const Case cases[] = {
        {"MergeUserKeyRanges", "<MergeUserKeyRanges/>", storedAt(50)},
        // A range the server does not store is ignored; of equal bounds the first counts.
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges>" + other + Range(70) + Range(90) + "</MergeUserKeyRanges>", storedAt(70)},
        // Beyond the range's end, or empty: not taken.
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges><Range MinKey=\"" + Key(1) + "\" MaxKey=\"" + Key(1000) + "\" CurrentKey=\"" +
             Key(5000) + "\" Active=\"true\"/></MergeUserKeyRanges>",
         storedAt(70)},
        {"MergeUserKeyRanges", "<MergeUserKeyRanges>" + Range(0) + "</MergeUserKeyRanges>", storedAt(70)},
        // A range inside a range reads as a sibling.
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges>" + other.substr(0, other.size() - 2) + ">" + Range(80) +
             "</Range></MergeUserKeyRanges>",
         storedAt(80)},
        {"MergeUserKeyRanges", "<Range MinKey=\"a\" MaxKey=\"b\" Active=\"true\"/>",
         "4: Element 'Range' is not valid as root element."},
        {"MergeUserKeyRanges", "<MergeUserKeyRanges><MergeUserKeyRanges/></MergeUserKeyRanges>",
         "4: Element 'MergeUserKeyRanges' must be a root element."},
        {"MergeUserKeyRanges", "<MergeUserKeyRanges All=\"true\"/>",
         "4: Unrecognized attribute 'All' of 'MergeUserKeyRanges' element."},
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges><Range MaxKey=\"" + Key(9) + "\" Active=\"true\"/></MergeUserKeyRanges>",
         "4: Missing attribute 'MinKey' for element 'Range'."},
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges><Range MinKey=\"" + Key(1) + "\" MaxKey=\"" + Key(9) +
             "\"/></MergeUserKeyRanges>",
         "4: Missing attribute 'Active' for element 'Range'."},
        {"MergeUserKeyRanges",
         "<MergeUserKeyRanges><Range MinKey=\"" + Key(1) + "\" MaxKey=\"" + Key(9) +
             "\" Active=\"maybe\"/></MergeUserKeyRanges>",
         "4: Attribute 'Active' of element 'Range' may not have value 'maybe'."},
    };
    // The order of the rows is part of the test, because each accepted merge leaves the stored key
    // the next row starts from.
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
    // Read from the table and not from an answer: the last accepted merge was written, and the
    // refused bodies after it changed nothing.
    EXPECT_EQ(StoredCurrentKey(), Key(80));
    // A user without ranges.
    EXPECT_EQ(Ask(admin, "MergeUserKeyRanges", "<MergeUserKeyRanges>" + Range(10) + "</MergeUserKeyRanges>"),
              "<MergeUserKeyRanges Result=\"false\"/>");
}

// The list of DOC/KIND in its order, with defaults and keys, as SQL reads the table.
TEST_F(KeyRequestsSqlOnTest, FieldValuesAndLookups)
{
    // Builds one list of the expected answer from one column of a query, in the order the query
    // gives. An empty result would give an empty element here, whereas the server leaves the lists
    // out when nothing matches.
    const auto rows = [&](const char* element, const char16_t* select) {
        std::string list = std::string("<") + element + ">";
        for (const std::string& value : Column(*database, select))
            list += "<Row Value=\"" + value + "\"/>";
        return list + "</" + element + ">";
    };
    // By rank the rows are K2 "charter", K3 "map" and K1 "letter", of which K2 and K3 are
    // defaults. The rank order differs from the order of the keys and of the inserts, so a list
    // that is not sorted by rank shows.
    const std::string all =
        "<Data Result=\"true\">" + rows("Values", u"SELECT NAME FROM KNS_KINDS ORDER BY RANK") +
        rows("DefaultValues", u"SELECT ID FROM KNS_KINDS WHERE IS_DEFAULT = 1 ORDER BY RANK") +
        rows("PrimaryKeys", u"SELECT ID FROM KNS_KINDS ORDER BY RANK") + "</Data>";
    // Checks the text built by SQL against a written one, so that a mistake in the query or the
    // helper cannot pass unseen. It is an ASSERT because the first cases below use "all" as their
    // expected answer.
    ASSERT_EQ(
        all,
        "<Data Result=\"true\"><Values><Row Value=\"charter\"/><Row Value=\"map\"/><Row Value=\"letter\"/>"
        "</Values><DefaultValues><Row Value=\"K2\"/><Row Value=\"K3\"/></DefaultValues><PrimaryKeys>"
        "<Row Value=\"K2\"/><Row Value=\"K3\"/><Row Value=\"K1\"/></PrimaryKeys></Data>");
    // The "&gt;" is needed because the statement stands in an XML attribute. With the parameter 1
    // the condition keeps K3 and K1, and of the defaults K3 alone.
    const std::string rankAbove1 = "<Query Type=\"SQL\"><SQL Statement=\"RANK &gt; ?\">"
                                   "<Param Name=\"r\" Type=\"Integer\" Value=\"1\"/></SQL></Query>";
    // In the row with two conditions the first, RANK = 0, matches no row; had it counted, the
    // answer would have no lists. 0x409 is 1033 in hexadecimal, so both spellings give the same
    // lists. The two requests differ when nothing is found: "FieldValues" answers "true" without
    // lists, "LookupArray" answers "false". K3 has rank 2, so the lookup with the condition RANK >
    // 1 still finds "map".
    const Case cases[] = {
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"/>", all},
        // The language in hexadecimal, as the network client writes it.
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"0x409\"/>", all},
        // The client's condition, with its parameter; the later "SQL" counts.
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Query><SQL Statement=\"RANK = 0\"/></Query>" +
             rankAbove1 + "</Field>",
         "<Data Result=\"true\"><Values><Row Value=\"map\"/><Row Value=\"letter\"/></Values><DefaultValues>"
         "<Row Value=\"K3\"/></DefaultValues><PrimaryKeys><Row Value=\"K3\"/><Row "
         "Value=\"K1\"/></PrimaryKeys></Data>"},
        // Nothing matches: "true" without lists.
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Query><SQL Statement=\"RANK &gt; 9\"/>"
         "<Param Type=\"String\"/></Query></Field>",
         "<Data Result=\"true\"/>"},
        // No list in language 0, which a text that is no number gives.
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"abc\"/>", "<Data Result=\"false\"/>"},
        {"FieldValues", "<Field FieldDefPath=\"X/Y\" LCID=\"1033\"/>",
         "4: Cannot find field definition by path 'X/Y'."},
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Query><SQL Statement=\"1=1\">"
         "<Param Name=\"p\" Value=\"1\"/></SQL></Query></Field>",
         "4: Missing attribute 'Type' for element 'Param'."},
        {"FieldValues", "<Field LCID=\"1033\"/>", "4: Missing attribute 'FieldDefPath' for element 'Field'."},
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\"/>",
         "4: Missing attribute 'LCID' for element 'Field'."},
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><SQL/></Field>",
         "4: Missing attribute 'Statement' for element 'SQL'."},
        {"FieldValues", "<Query/>", "4: Element 'Query' is not valid as root element."},
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Field FieldDefPath=\"DOC/KIND\" "
         "LCID=\"1\"/></Field>",
         "4: Element 'Field' must be a root element."},
        {"FieldValues", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Where/></Field>",
         "4: Unrecognized element 'Where'."},
        {"LookupArray", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\" ForeignKey=\"K3\"/>",
         "<Data Result=\"true\"><Values><Row Value=\"map\"/></Values><ColumnNames><Row Value=\"NAME\"/>"
         "</ColumnNames></Data>"},
        // No foreign key: the empty key, which no row has.
        {"LookupArray", "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"/>", "<Data Result=\"false\"/>"},
        {"LookupArray",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\" ForeignKey=\"K3\">" + rankAbove1 + "</Field>",
         "<Data Result=\"true\"><Values><Row Value=\"map\"/></Values><ColumnNames><Row Value=\"NAME\"/>"
         "</ColumnNames></Data>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
}

TEST_F(KeyRequestsTest, CountBodies)
{
    // Selects every deed of DOC, of which kim's rights leave 3 and 12, so the count is 2.
    const std::string all =
        CountQuery("AccessRight=\"Read\"", "<DocumentSelectQuery DocumentDefID=\"DOC\"/>");
    // Titles match deeds 7 and 12, but kim has no right to 7, so the count is 1. The filter has
    // its value written in and no parameter, and is answered with the SQL switch off.
    const std::string deedB =
        CountQuery("AccessRight=\"Read\"",
                   "<DocumentSelectQuery DocumentDefID=\"DOC\"><Filter SQL=\"DOCTITLE = 'Deed B'\"/>"
                   "</DocumentSelectQuery>");
    // The two queries count differently, and they are sent in both orders: "all" then "deedB"
    // gives 1, the reverse gives 2. Joining the conditions would give 1 both times, and taking the
    // first query would swap the two numbers. A "GetDocumentCountEx" without a query is a bad
    // request, not a count of 0.
    const Case cases[] = {
        // kim reads deeds 3 and 12.
        {"GetDocumentCountEx", "<GetDocumentCountEx UserID=\"U-KIM\">" + all + "</GetDocumentCountEx>",
         "<GetDocumentCountEx Count=\"2\"/>"},
        // The query alone, as the body.
        {"GetDocumentCountEx", deedB, "<GetDocumentCountEx Count=\"1\"/>"},
        // The later query counts.
        {"GetDocumentCountEx", "<GetDocumentCountEx>" + all + deedB + "</GetDocumentCountEx>",
         "<GetDocumentCountEx Count=\"1\"/>"},
        {"GetDocumentCountEx", "<GetDocumentCountEx>" + deedB + all + "</GetDocumentCountEx>",
         "<GetDocumentCountEx Count=\"2\"/>"},
        {"GetDocumentCountEx", "<GetDocumentCountEx/>", "4: Bad Request: 'GetDocumentCountEx'."},
        {"GetDocumentCountEx", "<GetDocumentCountEx Count=\"1\"/>",
         "4: Unrecognized attribute 'Count' of 'GetDocumentCountEx' element."},
        {"GetDocumentCountEx", "<GetDocumentCountEx><Select/></GetDocumentCountEx>",
         "4: Unrecognized element 'Select'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
}

// Client SQL of every kind is refused while the server's switch is off.
TEST_F(KeyRequestsTest, ClientSqlRefusedWhileTheSwitchIsOff)
{
    // The part of the message the four refusals share. The code 18 goes before it and the
    // request's name after it.
    const std::string off = ": SQL statements of clients are not enabled on this server: request ";
    // Client SQL comes in by a different way in each row: inside a "Query", directly under the
    // "Field", in the "SQL" attribute of a "Filter", and as a whole statement. A new way for SQL
    // to reach the server belongs in this table.
    const Case cases[] = {
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><Query><SQL Statement=\"RANK &gt; "
         "1\"/></Query></Field>",
         "18" + off + "'FieldValues'."},
        {"LookupArray",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\" ForeignKey=\"K1\"><SQL Statement=\"1=1\"/></Field>",
         "18" + off + "'LookupArray'."},
        {"GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\"><Filter SQL=\"1=1\"/></GetDocumentKey>",
         "18" + off + "'GetDocumentMaxKey'."},
        {"GetDocumentCountEx",
         "<Query Type=\"DocumentSQLQuery\" DocAdditionCriterion=\"dacIgnoreLockState\">"
         "<DocumentSQLQuery DocumentDefID=\"DOC\" Statement=\"SELECT COUNT(*) FROM KNS_DEEDS\"/></Query>",
         "18" + off + "'GetDocumentCountEx'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
    // An empty filter is no SQL.
    EXPECT_EQ(
        Ask(kim, "GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\"><Filter/></GetDocumentKey>"),
        "<GetDocumentKey DocKey=\"" + Key(12) + "\"/>");
}

// With the switch on: a statement that is no plain SELECT, a condition that is no
// plain condition, a table no definition names and the right "None" of a client
// that is no administrator are refused before anything runs.
TEST_F(KeyRequestsSqlOnTest, ClientSqlTablesAndRightsChecked)
{
    // With the text below it forms the message around the request's name, which is why the two are
    // kept apart.
    const std::string refused = ": The SQL statement of request ";
    const std::string form = " was refused: it must be one SELECT statement without \";\", comments or INTO.";
    // Wraps a whole statement as the body of a count request. The extra attributes are put right
    // after a closing quote, so a text given there must begin with a space.
    const auto sqlQuery = [](const std::string& statement, const std::string& attributes = std::string()) {
        return "<Query Type=\"DocumentSQLQuery\" DocAdditionCriterion=\"dacIgnoreLockState\"" + attributes +
               "><DocumentSQLQuery DocumentDefID=\"DOC\" Statement=\"" + statement + "\"/></Query>";
    };
    // A statement of the wrong form gives code 3, a table or right that is not allowed gives 18.
    // The conditions of "FieldValues" and "GetDocumentMinKey" begin with a valid 1=1, so it is the
    // ";" and the comment that get them refused. The last row is a plain SELECT that counts deed 3
    // and shows that the switch is on and the check lets such a statement through.
    const Case cases[] = {
        {"GetDocumentCountEx", sqlQuery("DELETE FROM KNS_DEEDS"),
         "3" + refused + "'GetDocumentCountEx'" + form},
        {"FieldValues",
         "<Field FieldDefPath=\"DOC/KIND\" LCID=\"1033\"><SQL Statement=\"1=1; DELETE FROM "
         "KNS_KINDS\"/></Field>",
         "3" + refused + "'FieldValues'" + form},
        {"GetDocumentMinKey",
         "<GetDocumentKey DocumentDefID=\"DOC\"><Filter SQL=\"1=1 /* DELETE FROM KNS_DEEDS "
         "*/\"/></GetDocumentKey>",
         "3" + refused + "'GetDocumentMinKey'" + form},
        {"GetDocumentCountEx",
         CountQuery("AccessRight=\"Read\"",
                    "<DocumentSelectQuery DocumentDefID=\"DOC\" TableName=\"USERS\"/>"),
         "18: Table 'USERS' of request 'GetDocumentCountEx' is not a table of the server's definition sets."},
        {"GetDocumentCountEx",
         CountQuery("AccessRight=\"None\"", "<DocumentSelectQuery DocumentDefID=\"DOC\"/>"),
         "18: Request 'GetDocumentCountEx' may not select documents by the access right None."},
        {"GetDocumentCountEx", sqlQuery("SELECT COUNT(*) FROM KNS_DEEDS WHERE DOCTITLE = 'Deed A'"),
         "<GetDocumentCountEx Count=\"1\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(kim, c.type, c.body), c.outcome) << c.body;
    // The three deeds are still there, so the refused DELETE on their table did not run, neither
    // as a statement nor from within the comment.
    EXPECT_EQ(Keys().size(), 3u);
    // The same for the list table, which the statement after the ";" would have emptied. The count
    // comes back as text, hence the "3" in quotes.
    EXPECT_EQ(Column(*database, u"SELECT COUNT(*) FROM KNS_KINDS"), Lines{"3"});
    // An administrator counts by "None": the deeds it is barred from, none here.
    EXPECT_EQ(Ask(admin, "GetDocumentCountEx",
                  CountQuery("AccessRight=\"None\"", "<DocumentSelectQuery DocumentDefID=\"DOC\"/>")),
              "<GetDocumentCountEx Count=\"0\"/>");
}

// Eight clients of kim's take ranges and merge back what they last took: no key goes
// out twice, and the stored current key ends at or beyond every key handed out.
TEST_F(KeyRequestsTest, ConcurrencyRangesAndMergesOfOneUserHandOutNoKeyTwice)
{
    // Threads times rounds must fit into kim's range. The keys begin after 12, so 8 times 100 ends
    // at 812, below the end of the range at 1000. Raising either number past that room would make
    // requests fail for want of keys.
    constexpr int kThreads = 8;
    constexpr int kRounds = 100;
    // All clients log on before the first thread starts. Afterwards the vector no longer changes,
    // and each thread uses the client at its own index.
    std::vector<LoggedOnClient> clients;
    for (int i = 0; i < kThreads; ++i)
        clients.push_back(LogOn(*server, u"U-KIM"));
    // One list per thread, made in full beforehand. The threads write to separate elements and the
    // outer vector does not grow, so no lock is needed.
    std::vector<std::vector<std::pair<std::string, std::string>>> ranges(kThreads);
    // An empty text means that the thread had no failure. The text is the answer that stopped it,
    // kept for the main thread to report.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // The rest is captured by reference, which holds because the threads are joined before these
    // variables go away.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::string last;
            // Ends early once this thread has noted a failure, so the first bad answer is the one
            // reported.
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                const std::string range =
                    Ask(clients[t], "GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"1\"/>");
                // Attribute looks for the name followed by an equals sign and a quote, so "Value"
                // does not find "Value2".
                const std::string first = KeyServer::Attribute(range, "Value");
                const std::string second = KeyServer::Attribute(range, "Value2");
                // A failure reads "code: message" and has neither attribute, so both texts come
                // back empty. The whole answer is kept as the reason.
                if (first.empty() || second.empty()) {
                    failures[t] = range;
                    break;
                }
                // Noted before the merge, so a key that was handed out is counted even when the
                // merge after it fails.
                ranges[t].emplace_back(first, second);
                // What this client knows, which another may have passed meanwhile.
                const std::string merged =
                    Ask(clients[t], "MergeUserKeyRanges",
                        "<MergeUserKeyRanges><Range MinKey=\"" + Key(1) + "\" MaxKey=\"" + Key(1000) +
                            "\" CurrentKey=\"" + second + "\" Active=\"true\"/></MergeUserKeyRanges>");
                if (merged.find("Result=\"true\"") == std::string::npos)
                    failures[t] = merged;
            }
        });
    // Joining first makes the lists and failures complete and lets the main thread read them
    // without a lock.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    std::set<std::string> handedOut;
    // Keys are compared as text. That gives the order of their numbers because the number is
    // padded with zeros to a fixed width, as in 00000012 and 00000812.
    std::string highest;
    for (const auto& list : ranges)
        for (const auto& [first, second] : list) {
            EXPECT_EQ(first, second);
            // The insert reports false when the key is already in the set, that is, when two
            // requests of any clients got the same one.
            EXPECT_TRUE(handedOut.insert(first).second) << first << " handed out twice";
            highest = std::max(highest, second);
        }
    // 800 different keys. This also fails when a thread stopped early, which the check for
    // duplicates alone would not notice.
    EXPECT_EQ(handedOut.size(), static_cast<std::size_t>(kThreads * kRounds));
    // A merge that wrote a client's older key over a newer one could leave the stored key below
    // one already handed out. It is read after all threads have ended, so it is the final value.
    EXPECT_GE(StoredCurrentKey(), highest);
}

} // namespace
} // namespace KelmarNetSrvTest
