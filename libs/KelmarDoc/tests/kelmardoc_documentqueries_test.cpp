/*
 * Checks the SQL, select and range queries and the anchors that tell a range query where its page
 * starts. Most query tests write the query to XML and compare the whole text: an outer element
 * carries the settings the queries share, an inner one those of the particular kind. The anchor
 * tests change a row through one anchor and read it through another, which shows whether the two
 * share a proxy. The remaining tests cover the text forms of the enumerations and the question a
 * range query puts to the session about reading in reverse.
 */
#include "kelmardoc_QuerySupport.h"

#include "kelmardoc_SessionSupport.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>

#include <Askwell_Filter.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDocTest {
namespace {

using KelmarDoc::DocumentAnchor;
using KelmarDoc::DocumentQuery;
using KelmarDoc::DocumentRangeQuery;
using KelmarDoc::DocumentSelectQuery;
using KelmarDoc::DocumentSQLQuery;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// The query's XML, lines joined by "|" and indents dropped.
std::string XML(const DocumentQuery& query, const ZEPT::PropertyMap& attributes = ZEPT::PropertyMap())
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        // The writer lives in its own block so that it is destroyed, and anything it still holds
        // is written, before the memory is read.
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        query.WriteToXML(stream, attributes);
    }
    std::string text;
    for (const char c : Text(memory->GetString())) {
        // Drops carriage returns and those spaces that start a line, that is, at the very
        // beginning or right after a "|". Spaces within a line stay: "<A>" and an indented "<B
        // c=\"1\"/>" on the next line become "<A>|<B c=\"1\"/>".
        if (c == '\r' || (c == ' ' && (text.empty() || text.back() == '|')))
            continue;
        text += c == '\n' ? '|' : c;
    }
    return text;
}

Holdwell::CoPtr<Askwell::IFilter> TwoParamFilter()
{
    // The parameters belong to the question marks by position, P1 to the first and P2 to the
    // second. The Integer value is given as text.
    return Askwell::ParametrizedFilter::Create(u"A=? AND B<?", Askwell::QueryParam(u"P1", "String", u"x"),
                                               Askwell::QueryParam(u"P2", "Integer", u"7"));
}

class DocumentQueryTest : public QueryFixture
{};

TEST_F(DocumentQueryTest, TheSqlQueryWritesItsStatementAndParametersInOrder)
{
    DocumentSQLQuery query(FondsDef(), u"SELECT DOCKEY FROM {FONDS} WHERE A=? AND B=?", {}, KelmarDoc::arRead,
                           KelmarDoc::dacConsiderLockState, false);
    query.AddParam(Askwell::QueryParam(u"P1", "String", u"a&b"));
    // This form names no type; it follows from the value, and a String value is written as type
    // String below.
    query.AddParam(Askwell::QueryParam::Create(u"P2", Askwell::QueryValue(String(u"2"))));
    query.SetClientSideCursor(true);
    ZEPT::PropertyMap extra;
    // Attributes handed in by the caller go on the outer element, after the query's own.
    extra.SetProperty(u"Session", u"s1");
    // The statement is written as it was given, with {FONDS} still in braces. The ampersand in P1
    // is escaped in the XML only, and the parameter list checked afterwards still has "a&b".
    EXPECT_EQ(XML(query, extra),
              "<Query Type=\"DocumentSQLQuery\" TableName=\"FONDS\" AccessRight=\"Read\" "
              "DocAdditionCriterion=\"dacConsiderLockState\" ConsiderDocumentClients=\"false\" "
              "ClientSideCursor=\"true\" Session=\"s1\">|"
              "<DocumentSQLQuery DocumentDefID=\"FONDS\" TableName=\"FONDS\" "
              "Statement=\"SELECT DOCKEY FROM {FONDS} WHERE A=? AND B=?\">|"
              "<Param Name=\"P1\" Type=\"String\" Value=\"a&amp;b\"/>|"
              "<Param Name=\"P2\" Type=\"String\" Value=\"2\"/>|"
              "</DocumentSQLQuery>|</Query>");
    EXPECT_EQ(ParamsText(query.GetParams()), "P1=a&b, P2=2");
}

TEST_F(DocumentQueryTest, TheSelectQueryWritesOnlyWhatItHas)
{
    // The last constructor argument is left out, and ConsiderDocumentClients comes out as true.
    DocumentSelectQuery bare(FondsDef(), {}, u"", KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState);
    // The other table name appears in both elements, while DocumentDefID goes on naming the
    // definition.
    bare.SetTableName(u"FONDS_V");
    EXPECT_EQ(XML(bare), "<Query Type=\"DocumentSelectQuery\" TableName=\"FONDS_V\" AccessRight=\"Any\" "
                         "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"true\" "
                         "ClientSideCursor=\"false\">|"
                         "<DocumentSelectQuery DocumentDefID=\"FONDS\" TableName=\"FONDS_V\"/>|</Query>");

    DocumentSelectQuery full(u"DOCKEY, TITLE", FondsDef(), Askwell::ParametrizedFilter::Create(), u"TITLE",
                             KelmarDoc::arWrite, KelmarDoc::dacIgnoreLockState, false);
    // An empty filter is no filter.
    EXPECT_EQ(XML(full), "<Query Type=\"DocumentSelectQuery\" TableName=\"FONDS\" AccessRight=\"Write\" "
                         "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\" "
                         "ClientSideCursor=\"false\">|"
                         "<DocumentSelectQuery DocumentDefID=\"FONDS\" TableName=\"FONDS\" "
                         "Columns=\"DOCKEY, TITLE\" OrderBy=\"TITLE\"/>|</Query>");
    // With a real filter the inner element is no longer closed at once but holds a Filter element
    // with the parameters in order. The "<" of the condition has to be escaped inside the
    // attribute.
    full.SetFilter(TwoParamFilter());
    EXPECT_EQ(XML(full), "<Query Type=\"DocumentSelectQuery\" TableName=\"FONDS\" AccessRight=\"Write\" "
                         "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\" "
                         "ClientSideCursor=\"false\">|"
                         "<DocumentSelectQuery DocumentDefID=\"FONDS\" TableName=\"FONDS\" "
                         "Columns=\"DOCKEY, TITLE\" OrderBy=\"TITLE\">|"
                         "<Filter SQL=\"A=? AND B&lt;?\">|"
                         "<Param Name=\"P1\" Type=\"String\" Value=\"x\"/>|"
                         "<Param Name=\"P2\" Type=\"Integer\" Value=\"7\"/>|"
                         "</Filter>|</DocumentSelectQuery>|</Query>");
}

TEST_F(DocumentQueryTest, TheRangeQueryWritesItsPageFilterAndAnchor)
{
    DocumentRangeQuery range(u"", FondsDef(), TwoParamFilter(), u"TITLE", DocumentRangeQuery::dirNext, 20,
                             DocumentAnchor(40), KelmarDoc::arRead, u"", KelmarDoc::dacIgnoreLockState, true);
    // Empty columns are left out, but PrimaryKeyColumn is written even when empty. The anchor is
    // written as its proxy, which holds the row 40 as an ordinary property named AnchorRow.
    EXPECT_EQ(XML(range), "<Query Type=\"DocumentRangeQuery\" TableName=\"FONDS\" AccessRight=\"Read\" "
                          "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"true\" "
                          "ClientSideCursor=\"false\">|"
                          "<DocumentRangeQuery DocumentDefID=\"FONDS\" TableName=\"FONDS\" OrderBy=\"TITLE\" "
                          "Direction=\"Next\" Count=\"20\" PrimaryKeyColumn=\"\">|"
                          "<Filter SQL=\"A=? AND B&lt;?\">|"
                          "<Param Name=\"P1\" Type=\"String\" Value=\"x\"/>|"
                          "<Param Name=\"P2\" Type=\"Integer\" Value=\"7\"/>|"
                          "</Filter>|"
                          "<Anchor Type=\"ByAnchorRow\">|<Proxy>|<Property Name=\"AnchorRow\" Value=\"40\"/>|"
                          "</Proxy>|</Anchor>|</DocumentRangeQuery>|</Query>");

    DocumentRangeQuery first(u"DOCKEY", FondsDef(), {}, u"", DocumentRangeQuery::dirFirst, 0,
                             DocumentAnchor(), KelmarDoc::arRead, u"DOCKEY", KelmarDoc::dacIgnoreLockState,
                             false);
    // A count of 0 is written like any other number, and an undefined anchor writes its type
    // alone, without a proxy.
    EXPECT_EQ(XML(first),
              "<Query Type=\"DocumentRangeQuery\" TableName=\"FONDS\" AccessRight=\"Read\" "
              "DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\" "
              "ClientSideCursor=\"false\">|"
              "<DocumentRangeQuery DocumentDefID=\"FONDS\" TableName=\"FONDS\" Columns=\"DOCKEY\" "
              "Direction=\"First\" Count=\"0\" PrimaryKeyColumn=\"DOCKEY\">|"
              "<Anchor Type=\"Undefined\"/>|</DocumentRangeQuery>|</Query>");
}

TEST_F(DocumentQueryTest, DefaultsAndTheTableName)
{
    DocumentSelectQuery query(FondsDef(), {}, u"", KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState);
    EXPECT_TRUE(query.GetConsiderDocumentClients());
    EXPECT_TRUE(query.GetAllowAddToPool());
    EXPECT_FALSE(query.GetClientSideCursor());
    EXPECT_EQ(Text(query.GetTableName()), "FONDS");
    query.SetTableName(u"OTHER");
    EXPECT_EQ(Text(query.GetTableName()), "OTHER");
    // An empty name removes the override, and the query goes back to the table of its document
    // definition.
    query.SetTableName(u"");
    EXPECT_EQ(Text(query.GetTableName()), "FONDS");
    // A query cannot be built without a document definition: the constructor itself asserts it, so
    // later code may rely on having one.
    EXPECT_EQ(AssertedCondition(RaisedText([] {
                  DocumentSQLQuery empty({}, u"", {}, KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, true);
              })),
              "!m_pDocDef.IsEmpty()");
}

TEST(DocumentQueryTexts, AccessRightsConvertExactly)
{
    // The position in the list is the numeric value of the right, from arNone at 0 to arAny at 4.
    // A right added in between needs its text at the same place.
    const char* const forms[] = {"None", "Read", "Write", "Full", "Any"};
    for (int right = KelmarDoc::arNone; right <= KelmarDoc::arAny; ++right) {
        EXPECT_EQ(Text(DocumentQuery::AccessRightToStr(static_cast<KelmarDoc::AccessRight>(right))),
                  forms[right]);
        EXPECT_EQ(DocumentQuery::StrToAccessRight(String(forms[right]), KelmarDoc::arNone), right);
    }
    // Another case, a leading space or an empty text is not recognised, and the caller's default
    // comes back instead of an error.
    for (const char16_t* other : {u"read", u"READ", u" Read", u""})
        EXPECT_EQ(DocumentQuery::StrToAccessRight(other, KelmarDoc::arFull), KelmarDoc::arFull);
    // 5 is the first value above arAny and -1 the first below arNone. The asserted condition tells
    // which of the two bounds was broken.
    EXPECT_EQ(
        AssertedCondition(RaisedText([] { DocumentQuery::AccessRightToStr(KelmarDoc::AccessRight(5)); })),
        "right <= arAny");
    EXPECT_EQ(
        AssertedCondition(RaisedText([] { DocumentQuery::AccessRightToStr(KelmarDoc::AccessRight(-1)); })),
        "arNone <= right");
}

// ---- anchors ------------------------------------------------------------------------------

std::string Row(const DocumentAnchor& anchor)
{
    return std::to_string(anchor.GetAnchorRow());
}

// Writes into the anchor's proxy and not into the anchor, so each anchor that shares this proxy
// sees the new row. The tests below detect sharing in this way.
void SetRow(DocumentAnchor& anchor, const char16_t* text)
{
    anchor.GetDocProxy()->SetProperty(String(u"AnchorRow"), ZEPT::VariantValue(String(text)));
}

TEST_F(DocumentQueryTest, AnAnchorCopySharesTheProxyAndAnAssignmentClonesIt)
{
    DocumentAnchor source(5);
    // Copy construction and assignment differ: the copy uses the same proxy, so 7 written through
    // it shows in the source, whereas the assigned anchor gets a clone and its 9 stays its own.
    DocumentAnchor copy(source);
    SetRow(copy, u"7");
    EXPECT_EQ(Row(source), "7");

    DocumentAnchor assigned;
    assigned = source;
    SetRow(assigned, u"9");
    EXPECT_EQ(Row(source), "7");
    EXPECT_EQ(Row(assigned), "9");
    const DocumentAnchor& itself = assigned; // self-assignment keeps the proxy
    assigned = itself;
    EXPECT_EQ(Row(assigned), "9");

    // The range query keeps the caller's proxy; SetAnchor takes a clone.
    DocumentRangeQuery query(u"", FondsDef(), {}, u"", DocumentRangeQuery::dirNext, 10, source,
                             KelmarDoc::arRead, u"", KelmarDoc::dacIgnoreLockState, true);
    // The query was constructed with this anchor and shares its proxy, so it sees 11. SetAnchor
    // then gives it a clone, and the 12 written afterwards no longer reaches it.
    SetRow(source, u"11");
    EXPECT_EQ(Row(query.GetAnchor()), "11");
    query.SetAnchor(source);
    SetRow(source, u"12");
    EXPECT_EQ(Row(query.GetAnchor()), "11");
}

TEST(DocumentAnchors, TheRowIsADecimalNumberOrMinusOne)
{
    // Spaces around the number and a minus sign are accepted; a plus sign, a hexadecimal form,
    // trailing letters or a space inside are not. 2147483648 is one more than a 32-bit int holds
    // and gives -1 instead of wrapping round.
    const struct
    {
        const char16_t* text;
        int row;
    } cases[] = {{u"5", 5},    {u" 5 ", 5}, {u"-3", -3},  {u"5x", -1},        {u"", -1},
                 {u"0x5", -1}, {u"+5", -1}, {u"5 5", -1}, {u"2147483648", -1}};
    for (const auto& c : cases) {
        // Starting from row 0 makes the anchor one of the row kind. No case expects 0, so a row
        // left over from the start would show up.
        DocumentAnchor anchor(0);
        SetRow(anchor, c.text);
        EXPECT_EQ(anchor.GetAnchorRow(), c.row) << Text(String(c.text));
    }
    // An unreadable text gives -1, but a row anchor with no proxy at all is a programming error
    // and asserts.
    EXPECT_EQ(AssertedCondition(RaisedText([] {
                  DocumentAnchor(DocumentAnchor::atByAnchorRow, DocumentAnchor::ProxyPtr()).GetAnchorRow();
              })),
              "!m_pAnchorValue.IsEmpty()");
}

TEST(DocumentAnchors, EachAccessorWantsItsKind)
{
    const DocumentAnchor keys(KelmarDef::DocKey(String(u"FONDS   00000007")),
                              KelmarDef::BlockKey(String(u"FONDS   00000009")));
    EXPECT_EQ(Text(keys.GetDocKey().GetText()), "FONDS   00000007");
    EXPECT_EQ(Text(keys.GetBlockKey().GetText()), "FONDS   00000009");
    // An accessor used on the wrong kind of anchor raises and returns no default. The message
    // gives the wanted and the actual kind, by names that lack the "By" of the XML forms.
    EXPECT_EQ(RaisedText([&] { keys.GetAnchorRow(); }),
              "DocumentAnchor must have type AnchorRow, but currently it has type Keys");
    EXPECT_EQ(RaisedText([] { DocumentAnchor().GetAnchorValue(); }),
              "DocumentAnchor must have type AnchorValue, but currently it has type Undefined");
    EXPECT_EQ(RaisedText([] { DocumentAnchor(1).GetDocKey(); }),
              "DocumentAnchor must have type Keys, but currently it has type AnchorRow");
    const DocumentAnchor::ProxyPtr proxy = KelmarDoc::DocumentProxy::Create();
    // An anchor made from a proxy alone is of the value kind and holds that same proxy, not a
    // clone.
    EXPECT_EQ(DocumentAnchor(proxy).GetAnchorValue().Get(), proxy.Get());
    // A number outside the enumeration is named "Undefined" here, while TypeToStr in the next test
    // asserts on such a number.
    EXPECT_EQ(Text(keys.GetTypeName(DocumentAnchor::AnchorTypeEnum(7))), "Undefined");
}

TEST(DocumentAnchors, TextFormsConvertExactly)
{
    // Both lists are indexed by the enumeration's value, so their order has to follow the
    // declarations.
    const char* const types[] = {"Undefined", "ByAnchorRow", "ByAnchorValue", "ByKeys"};
    const char* const directions[] = {"First", "Prev", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        const auto type = static_cast<DocumentAnchor::AnchorTypeEnum>(i);
        const auto direction = static_cast<DocumentRangeQuery::DirectionEnum>(i);
        EXPECT_EQ(Text(DocumentAnchor::TypeToStr(type)), types[i]);
        EXPECT_EQ(DocumentAnchor::StrToType(String(types[i]), DocumentAnchor::atByKeys), type);
        EXPECT_EQ(Text(DocumentRangeQuery::DirectionToStr(direction)), directions[i]);
        EXPECT_EQ(DocumentRangeQuery::StrToDirection(String(directions[i]), DocumentRangeQuery::dirLast),
                  direction);
    }
    EXPECT_EQ(DocumentAnchor::StrToType(u"byanchorrow", DocumentAnchor::atByKeys), DocumentAnchor::atByKeys);
    // "AnchorRow" is the name used in the error messages, not the written form "ByAnchorRow", so
    // it falls back to the default.
    EXPECT_EQ(DocumentAnchor::StrToType(u"AnchorRow", DocumentAnchor::atByKeys), DocumentAnchor::atByKeys);
    EXPECT_EQ(DocumentRangeQuery::StrToDirection(u"next", DocumentRangeQuery::dirLast),
              DocumentRangeQuery::dirLast);
    EXPECT_EQ(
        AssertedCondition(RaisedText([] { DocumentAnchor::TypeToStr(DocumentAnchor::AnchorTypeEnum(4)); })),
        "type <= atByKeys");
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [] { DocumentRangeQuery::DirectionToStr(DocumentRangeQuery::DirectionEnum(-1)); })),
              "dirFirst <= dir");
}

TEST_F(DocumentQueryTest, OnlyARangeQueryAsksTheDocumentServiceWhetherToReadInReverse)
{
    const Holdwell::AutoPtr<TestSession> tested(new TestSession);
    int asked = 0;
    // Counts how often the session is asked for its document service, which is how the test sees
    // whether a query consulted it.
    tested->onDocumentService = [&asked] { ++asked; };
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> def = FondsDef();

    // Indexed by direction: Prev and Last are read in reverse, First and Next forwards.
    const bool reverse[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        const DocumentRangeQuery query(u"", def, {}, u"", DocumentRangeQuery::DirectionEnum(i), 10,
                                       DocumentAnchor(), KelmarDoc::arRead, u"",
                                       KelmarDoc::dacIgnoreLockState, true);
        EXPECT_EQ(query.GetReverse(tested), reverse[i]) << i;
    }
    // One question for each range query, including those that are read forwards.
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(DocumentSelectQuery(def, {}, u"", KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState)
                     .GetReverse(tested));
    EXPECT_FALSE(DocumentSQLQuery(def, u"S", {}, KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, true)
                     .GetReverse(tested));
    // The select and SQL queries answered false without asking, so the count has not moved.
    EXPECT_EQ(asked, 4);
}

} // namespace
} // namespace KelmarDocTest
