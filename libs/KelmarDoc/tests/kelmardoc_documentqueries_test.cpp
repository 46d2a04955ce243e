#include "kelmardoc_QuerySupport.h"

#include <kelmardoc_documentqueries.h>

#include <Askwell_Filter.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDocTest {
namespace {

using KelmarDoc::DocumentQuery;
using KelmarDoc::DocumentSelectQuery;
using KelmarDoc::DocumentSQLQuery;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// The query's XML, lines joined by "|" and indents dropped.
std::string XML(const DocumentQuery& query, const ZEPT::PropertyMap& attributes = ZEPT::PropertyMap())
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        query.WriteToXML(stream, attributes);
    }
    std::string text;
    for (const char c : Text(memory->GetString())) {
        if (c == '\r' || (c == ' ' && (text.empty() || text.back() == '|')))
            continue;
        text += c == '\n' ? '|' : c;
    }
    return text;
}

Holdwell::CoPtr<Askwell::IFilter> TwoParamFilter()
{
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
    query.AddParam(Askwell::QueryParam::Create(u"P2", Askwell::QueryValue(String(u"2"))));
    query.SetClientSideCursor(true);
    ZEPT::PropertyMap extra;
    extra.SetProperty(u"Session", u"s1");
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
    DocumentSelectQuery bare(FondsDef(), {}, u"", KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState);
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

TEST_F(DocumentQueryTest, DefaultsAndTheTableName)
{
    DocumentSelectQuery query(FondsDef(), {}, u"", KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState);
    EXPECT_TRUE(query.GetConsiderDocumentClients());
    EXPECT_TRUE(query.GetAllowAddToPool());
    EXPECT_FALSE(query.GetClientSideCursor());
    EXPECT_EQ(Text(query.GetTableName()), "FONDS");
    query.SetTableName(u"OTHER");
    EXPECT_EQ(Text(query.GetTableName()), "OTHER");
    query.SetTableName(u"");
    EXPECT_EQ(Text(query.GetTableName()), "FONDS");
    EXPECT_EQ(AssertedCondition(RaisedText([] {
                  DocumentSQLQuery empty({}, u"", {}, KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, true);
              })),
              "!m_pDocDef.IsEmpty()");
}

TEST(DocumentQueryTexts, AccessRightsConvertExactly)
{
    const char* const forms[] = {"None", "Read", "Write", "Full", "Any"};
    for (int right = KelmarDoc::arNone; right <= KelmarDoc::arAny; ++right) {
        EXPECT_EQ(Text(DocumentQuery::AccessRightToStr(static_cast<KelmarDoc::AccessRight>(right))),
                  forms[right]);
        EXPECT_EQ(DocumentQuery::StrToAccessRight(String(forms[right]), KelmarDoc::arNone), right);
    }
    for (const char16_t* other : {u"read", u"READ", u" Read", u""})
        EXPECT_EQ(DocumentQuery::StrToAccessRight(other, KelmarDoc::arFull), KelmarDoc::arFull);
    EXPECT_EQ(
        AssertedCondition(RaisedText([] { DocumentQuery::AccessRightToStr(KelmarDoc::AccessRight(5)); })),
        "right <= arAny");
    EXPECT_EQ(
        AssertedCondition(RaisedText([] { DocumentQuery::AccessRightToStr(KelmarDoc::AccessRight(-1)); })),
        "arNone <= right");
}

} // namespace
} // namespace KelmarDocTest
