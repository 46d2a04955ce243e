/*
 * Checks the command text, the parameters and the XML form of select and SQL queries. A select
 * query assembles raw text with its table name in braces, and a command text generator then turns
 * the braces into the quoting of a dialect; BracketGenerator plays that part here. Parameters
 * travel apart from the text, which keeps its question marks. The copy tests run in a fixed order
 * on shared queries, so each step depends on the parameters the one before left behind.
 */
#include <Askwell_Query.h>
#include <Askwell_XMLConstants.h>
#include <Lexmoor_SqlName.h>

#include "Askwell_TestSupport.h"

#include <ZEPT_PropertyMap.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AskwellTest;
using Askwell::Filter;
using Askwell::IFilter;
using Askwell::ParametrizedFilter;
using Askwell::SelectQuery;
using Askwell::SQLQuery;

using FilterPtr = Holdwell::CoPtr<IFilter>;

// The fake dialect: the raw text with each "{T}" turned into "[T]".
class BracketGenerator : public Holdwell::UnknownImplBase, public Askwell::ICommandTextGenerator
{
public:
    ASKWELL_UNKNOWN_IMPL

    Textura::StringT<char16_t> GetCommandText(const Holdwell::CoPtrC<Askwell::IQuery>& query) const override
    {
        std::u16string text = Wide(query->GetRawCommandText());
        for (char16_t& c : text)
            c = c == u'{' ? u'[' : c == u'}' ? u']' : c;
        return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // As COM requires, a request for an interface the class does not answer sets the out
        // pointer to null before it returns E_NOINTERFACE.
        if (Holdwell::AnswerInterface<Askwell::ICommandTextGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST(SelectQuery, RawAndGeneratedText)
{
    // The parameter is added through the concrete class, while the query takes the filter as
    // IFilter. Its value 1 does not show up in the command text.
    const FilterPtr status(ParametrizedFilter::Create(u"STATUS = ?"));
    Holdwell::CoPtr<ParametrizedFilter>(status)->AddParam(Param(u"S", "Integer", u"1"));
    // The arguments are columns, table, filter, order and the distinct flag. The shorter form
    // below leaves the columns out and selects *.
    const auto query = SelectQuery::Create(u"ID, TITLE", u"DOCS", status, u"TITLE", true);
    EXPECT_EQ(u"SELECT DISTINCT ID, TITLE FROM {DOCS} WHERE STATUS = ? ORDER BY TITLE",
              Wide(query->GetRawCommandText()));
    const Holdwell::CoPtr<BracketGenerator> generator(new BracketGenerator);
    EXPECT_EQ(u"SELECT DISTINCT ID, TITLE FROM [DOCS] WHERE STATUS = ? ORDER BY TITLE",
              Wide(query->GetCommandText(Holdwell::CoPtrC<Askwell::ICommandTextGenerator>(generator))));
    EXPECT_FALSE(query->GetReverse(nullptr));
    EXPECT_EQ(u"Select", Wide(query->GetTypeName()));

    // With a null filter the WHERE clause is left out altogether.
    EXPECT_EQ(u"SELECT * FROM {T}", Wide(SelectQuery(u"T", nullptr, u"", false).GetRawCommandText()));
    EXPECT_EQ(u"SELECT * FROM {T}",
              Wide(SelectQuery(u"T", FilterPtr(Filter::Create(u"")), u"", false).GetRawCommandText()));
    // Line ends inside a literal reach the database as they are.
    EXPECT_EQ(
        u"SELECT * FROM {T} WHERE NOTE = 'a\nb'",
        Wide(SelectQuery(u"T", FilterPtr(Filter::Create(u"NOTE = 'a\nb'")), u"", false).GetRawCommandText()));
}

// Table names reach a select query only through the one check of SQL names: a name
// it passes stays whole inside the generator's quoting, and the names that could
// leave it are refused before they get there.
TEST(SelectQuery, ACheckedTableNameStaysInsideItsQuoting)
{
    const Holdwell::CoPtr<BracketGenerator> generator(new BracketGenerator);
    for (const char16_t* name : {u"DOCS", u"dbo.Akte Titel", u"A-B@#$"}) {
        // Asserted first, so the quoting is tried only with names the check lets through. A space,
        // a dot and signs such as @ stay inside one pair of brackets.
        ASSERT_TRUE(Lexmoor::IsSafeSqlName(name));
        EXPECT_EQ(u"SELECT * FROM [" + std::u16string(name) + u"]",
                  Wide(SelectQuery(name, nullptr, u"", false)
                           .GetCommandText(Holdwell::CoPtrC<Askwell::ICommandTextGenerator>(generator))));
    }
    for (const char16_t* name : {u"T]; DROP TABLE X --", u"T' OR '1'='1", u"T\nGO", u"T/*"})
        EXPECT_FALSE(Lexmoor::IsSafeSqlName(name));
}

TEST(Queries, CopyParams)
{
    const FilterPtr filter(ParametrizedFilter::Create(u"A = ?"));
    Holdwell::CoPtr<ParametrizedFilter>(filter)->AddParam(Param(u"A", "Integer", u"1"));
    const auto select = SelectQuery::Create(u"T", filter, u"", false);
    // Source and target are the same query here, and its one parameter has to survive the copy.
    select->CopyParams(Holdwell::CoPtrC<Askwell::IQuery>(select));
    EXPECT_EQ(1, ParametrizedFilter(u"").IsParametrized() ? 0 : 1);
    Askwell::QueryParamArray params;
    select->GetParams(params);
    ASSERT_EQ(1, params.Count());

    const auto sql = SQLQuery::Create(u"UPDATE {T} SET A = ? WHERE B = ?");
    sql->AddParam(Param(u"x", "Integer", u"7"));
    sql->AddParam(Askwell::QueryParam(u"y", "String", u"z"));
    // Copying replaces: the filter's own parameter A gives way to x and y, although the filter
    // text has a single question mark.
    select->CopyParams(Holdwell::CoPtrC<Askwell::IQuery>(sql));
    select->GetParams(params);
    // The array still held one entry from the call before, so a count of 2 shows that GetParams
    // overwrites its target and does not append.
    ASSERT_EQ(2, params.Count());
    EXPECT_EQ(u"x", Wide(params[0]->GetName()));
    // An SQL query copied onto itself keeps both parameters, so the source must not be emptied
    // before it has been read.
    sql->CopyParams(Holdwell::CoPtrC<Askwell::IQuery>(sql));
    sql->GetParams(params);
    EXPECT_EQ(2, params.Count());
    // Copying from a query without parameters clears the target. From here on sql has none, which
    // matters for the check below.
    sql->CopyParams(Holdwell::CoPtrC<Askwell::IQuery>(SQLQuery::Create(u"")));
    sql->GetParams(params);
    EXPECT_EQ(0, params.Count());

    // A select query without a filter has no place for parameters, so copying raises even though
    // the source has none to give. Reading its parameters is fine and finds nothing.
    const auto unfiltered = SelectQuery::Create(u"T", nullptr, u"", false);
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     unfiltered->CopyParams(Holdwell::CoPtrC<Askwell::IQuery>(sql));
                                 }).find("Attempt to dereference null pointer"));
    EXPECT_TRUE(unfiltered->GetParams().AtEnd());
}

TEST(Queries, QueryXML)
{
    XmlDocument doc;
    ZEPT::PropertyMap attributes;
    // Attributes handed to WriteToXML end up on the Query element, behind its Type.
    attributes.SetProperty(u"Name", u"q1");
    const auto sql = SQLQuery::Create(u"SELECT * FROM {T} WHERE A = ? AND B = '<&\"'\r\n'");
    sql->AddParam(Param(u"A", "String", u"v"));
    doc.xml.BeginWriteElement(u"r");
    sql->WriteToXML(doc.xml, attributes);
    const FilterPtr status(ParametrizedFilter::Create(u"S = ?"));
    Holdwell::CoPtr<ParametrizedFilter>(status)->AddParam(Param(u"S", "Integer", u"3"));
    SelectQuery(u"ID, TITLE", u"DOCS", status, u"TITLE", true).WriteToXML(doc.xml, ZEPT::PropertyMap());
    // A select query with next to nothing set still writes its Table attribute, while Distinct is
    // left out when false.
    SelectQuery(u"", FilterPtr(Filter::Create(u"")), u"", false).WriteToXML(doc.xml, ZEPT::PropertyMap());
    doc.xml.EndWriteElement();
    const std::string text = doc.Text();
    EXPECT_NE(std::string::npos, text.find("<Query Type=\"SQL\" Name=\"q1\">")) << text;
    EXPECT_NE(std::string::npos, text.find("<Param Name=\"A\" Type=\"String\" Value=\"v\"/>"));
    EXPECT_NE(std::string::npos,
              text.find("<Select Distinct=\"true\" Table=\"DOCS\" Columns=\"ID, TITLE\" OrderBy=\"TITLE\">"));
    EXPECT_NE(std::string::npos, text.find("<Filter SQL=\"S = ?\">"));
    // The expected text includes the line end and the indent of four spaces, so a change in the
    // layout of the written document fails here too.
    EXPECT_NE(std::string::npos, text.find("<Query Type=\"Select\">\r\n    <Select Table=\"\"/>"));
    // Read through a parser, so the quotes, the angle bracket and the line end of the statement
    // have to come back as they were. Query[1] is the SQL query and Query[2] the first select
    // query, in the order they were written.
    EXPECT_EQ("SELECT * FROM {T} WHERE A = ? AND B = '<&\"'\r\n'",
              ReadBack(text, "/r/Query[1]/SQL/@Statement"));
    EXPECT_EQ("3", ReadBack(text, "/r/Query[2]/Select/Filter/Param/@Value"));
    EXPECT_EQ("Statement", std::string(Askwell::XMLConstants::XML_ATTR_A_STATEMENT.c_str()));
}

} // namespace
