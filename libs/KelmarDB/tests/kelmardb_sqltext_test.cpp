// The text work of the document service's SELECT statements: computed columns,
// aliases, whole-word replacement, conditions, the column check and order texts.
#include "docstore/kelmardb_sqltext.h"

#include <Tablora_Connection.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using KelmarDB::SqlText;
using KelmarDB::SqlTextArray;
using KelmarTest::RaisedText;

std::string Ascii(const Textura::LightStringT<char16_t>& text)
{
    return std::string(text.c_str(), text.c_str() + text.Length());
}

SqlTextArray Array(const std::vector<std::u16string>& items)
{
    SqlTextArray out;
    for (const auto& item : items)
        out.Add(SqlText(item.c_str()));
    return out;
}

std::vector<std::string> Items(const SqlTextArray& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.Count(); ++i)
        out.push_back(Ascii(array[i]));
    return out;
}

TEST(SqlText, ComputedColumnsAndAliases)
{
    const struct
    {
        const char16_t* expression;
        bool computed;
        const char* withAlias; // QualifyColumn with "tbl1"
        const char* withoutAlias;
    } cases[] = {
        {u"count(*)", true, "count(*)", "count(*)"},
        {u"COUNT(*)", true, "COUNT(*)", "COUNT(*)"},
        {u"Max(DOCKEY)", true, "Max(DOCKEY)", "Max(DOCKEY)"},
        {u"SUM(X)", true, "SUM(X)", "SUM(X)"},
        {u"DOCKEY as K", true, "DOCKEY as K", "DOCKEY as K"},
        {u"DOCKEY", false, "tbl1.DOCKEY", "DOCKEY"},
        {u"T.DOCKEY", false, "tbl1.DOCKEY", "DOCKEY"},
        {u"S.T.DOCKEY", false, "tbl1.DOCKEY", "DOCKEY"},
        // The exporter's quoted form: the dot inside the quotes is part of the name.
        {u"\"T\".\"MY COL\"", false, "tbl1.\"MY COL\"", "\"MY COL\""},
        {u"\"A.B\"", false, "tbl1.\"A.B\"", "\"A.B\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.computed, KelmarDB::IsComputedColumn(c.expression)) << Ascii(c.expression);
        EXPECT_EQ(c.withAlias, Ascii(KelmarDB::QualifyColumn(c.expression, u"tbl1")));
        EXPECT_EQ(c.withoutAlias, Ascii(KelmarDB::QualifyColumn(c.expression, u"")));
    }
    EXPECT_TRUE(KelmarDB::HasAggregateColumn(Array({u"DOCKEY", u"min(X)"})));
    EXPECT_FALSE(KelmarDB::HasAggregateColumn(Array({u"DOCKEY as K", u"X"})));

    SqlTextArray columns = Array({u"DOCKEY", u"T.DOCKEY", u"\"T\".\"MY COL\""});
    KelmarDB::RequalifyColumns(columns, u"tbl1");
    EXPECT_EQ(Items(columns), (std::vector<std::string>{"DOCKEY", "tbl1.DOCKEY", "tbl1.\"MY COL\""}));
    EXPECT_EQ("tbl1.A, tbl1.B", Ascii(KelmarDB::JoinQualifiedColumns(Array({u"A", u"T.B"}), u"tbl1")));
    EXPECT_EQ("A, B", Ascii(KelmarDB::JoinQualifiedColumns(Array({u"A", u"T.B"}), u"")));
    EXPECT_EQ("", Ascii(KelmarDB::JoinQualifiedColumns(SqlTextArray(), u"tbl1")));
}

// Only a whole word is the table name: letters, digits and "_" join a word, and a
// literal is a value, never a name.
TEST(SqlText, ReplaceWholeWordLeavesLongerWordsAndLiterals)
{
    const struct
    {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"T.A = 1 AND TT.B = 2", "tbl1.A = 1 AND TT.B = 2"},
        {u"T_1 = 1 AND T2 = 2", "T_1 = 1 AND T2 = 2"},
        {u"NAME = 'T' AND T.X = 'it''s T'", "NAME = 'T' AND tbl1.X = 'it''s T'"},
        {u"(T.A=1)", "(tbl1.A=1)"},
        {u"A = T", "A = tbl1"},
        {u"T", "tbl1"},
        {u"", ""},
        {u"'T", "'T"},
        {u"T.A IN (SELECT DOCKEY FROM {T})", "tbl1.A IN (SELECT DOCKEY FROM {T})"},
        {u"{T", "{T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Ascii(KelmarDB::ReplaceWholeWord(c.text, u"T", u"tbl1"))) << Ascii(c.text);
}

TEST(SqlText, AppendConditionJoinsWithWhereThenAndAndSkipsBlanks)
{
    SqlText out;
    bool first = true;
    KelmarDB::AppendCondition(out, u"  ", first);
    EXPECT_TRUE(first);
    KelmarDB::AppendCondition(out, u"A=1", first);
    EXPECT_FALSE(first);
    KelmarDB::AppendCondition(out, u"", first);
    KelmarDB::AppendCondition(out, u"B=2", first);
    EXPECT_EQ(" WHERE  (A=1)  AND  (B=2) ", Ascii(out));
}

TEST(SqlText, ParseOrderByTakesTheDirectionOfTheWholeList)
{
    const struct
    {
        const char16_t* text;
        std::vector<std::string> columns;
        bool ascending;
    } cases[] = {
        {u"", {"DOCKEY"}, true},
        {u"   ", {"DOCKEY"}, true},
        {u" , DESC", {"DOCKEY"}, false},
        {u"DOCTITLE desc", {"DOCTITLE"}, false},
        {u"A, B DESC", {"A", "B"}, false},
        {u"A , ,B asc", {"A", "B"}, true},
        {u"DOCTITLE", {"DOCTITLE"}, true},
        {u"\"T\".\"MY, COL\" DESC", {"\"T\".\"MY, COL\""}, false},
        {u"DESCRIPTION", {"DESCRIPTION"}, true},
    };
    for (const auto& c : cases) {
        SqlTextArray columns;
        bool ascending = false;
        KelmarDB::ParseOrderByText(c.text, columns, ascending, u"DOCKEY");
        EXPECT_EQ(c.columns, Items(columns)) << Ascii(c.text);
        EXPECT_EQ(c.ascending, ascending) << Ascii(c.text);
    }
}

TEST(SqlText, ValidateSelectColumnsNamesTheBadColumnAndTable)
{
    const Holdwell::CoPtr<Tablora::IConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(SqlText(u"Provider=SQLite;Data Source=:memory:"));
    connection->ExecuteCommand(SqlText(u"CREATE TABLE T (DOCKEY TEXT, DOCTITLE TEXT, \"MY COL\" TEXT)"));
    const Holdwell::CoPtrC<Tablora::ITableDef> table = connection->GetTableDefs()->GetTableDef(u"T");
    const std::string name = Ascii(table->GetName());

    KelmarDB::ValidateSelectColumns(
        Array({u"DOCKEY", u"T.DOCTITLE", u"COUNT(*)", u"NOPE as K", u"\"T\".\"MY COL\"", u"\"MY COL\""}),
        *table);
    const struct
    {
        const char16_t* column;
        std::string message;
    } refusals[] = {
        {u"NOPE", "Error found in SQL statement:\r\nColumn 'NOPE' does not exist in table '" + name + "'."},
        {u"T.NOPE", "Error found in SQL statement:\r\nColumn 'NOPE' does not exist in table '" + name + "'."},
        {u"X.DOCTITLE",
         "Error found in SQL statement:\r\nColumn 'X.DOCTITLE' refers to table 'X' which is not "
         "found in the FROM clause."},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(r.message, RaisedText([&] { KelmarDB::ValidateSelectColumns(Array({r.column}), *table); }));
    connection->Close();
}

// A forward page orders by the columns and then the key; a backward page reads the
// same order from its end.
TEST(SqlText, RangeOrderClauseBreaksTiesOnTheKeyColumn)
{
    using Range = KelmarDoc::DocumentRangeQuery;
    const struct
    {
        const char16_t* orderBy;
        Range::DirectionEnum direction;
        const char16_t* alias;
        const char* clause;
    } cases[] = {
        {u"DOCTITLE", Range::dirFirst, u"tbl1", "ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY"},
        {u"DOCTITLE", Range::dirNext, u"tbl1", "ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY"},
        {u"DOCTITLE", Range::dirLast, u"tbl1", "ORDER BY tbl1.DOCTITLE DESC, tbl1.DOCKEY DESC"},
        {u"DOCTITLE", Range::dirPrev, u"tbl1", "ORDER BY tbl1.DOCTITLE DESC, tbl1.DOCKEY DESC"},
        {u"ARCHIVE.DOCTITLE desc", Range::dirFirst, u"tbl1", "ORDER BY tbl1.DOCTITLE DESC, tbl1.DOCKEY"},
        {u"A, B DESC", Range::dirNext, u"", "ORDER BY A, B DESC, DOCKEY"},
        {u"dockey", Range::dirFirst, u"tbl1", "ORDER BY tbl1.dockey"},
        {u"T.DOCKEY DESC", Range::dirFirst, u"tbl1", "ORDER BY tbl1.DOCKEY DESC"},
        {u"", Range::dirLast, u"", "ORDER BY DOCKEY DESC"},
    };
    // The definition's master table is the qualifier the clause replaces by the alias.
    const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = KelmarDef::CreateDocumentDef(false);
    def->SetSqlDest(u"ARCHIVE");
    for (const auto& c : cases) {
        Range query(u"DOCKEY, DOCTITLE", def, nullptr, c.orderBy, c.direction, 20,
                    KelmarDoc::DocumentAnchor(), KelmarDoc::arAny, u"DOCKEY", KelmarDoc::dacIgnoreLockState,
                    false);
        EXPECT_EQ(c.clause, Ascii(KelmarDB::BuildRangeOrderByClause(query, c.alias, false, u"")))
            << Ascii(c.orderBy) << " " << c.direction;
    }
}

TEST(SqlText, ExprIsIntegerReadsTheColumnAfterItsQualifier)
{
    const Holdwell::CoPtr<Tablora::IConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(SqlText(u"Provider=SQLite;Data Source=:memory:"));
    connection->ExecuteCommand(SqlText(u"CREATE TABLE T (N INTEGER, TITLE TEXT, \"MY N\" INTEGER)"));
    const Holdwell::CoPtr<Tablora::ITableDefs> tables = connection->GetTableDefs();
    const struct
    {
        const char16_t* expression;
        bool integer;
    } cases[] = {
        {u"N", true}, {u"tbl1.N", true}, {u"TITLE", false}, {u"T.NOPE", false}, {u"\"T\".\"MY N\"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.integer, KelmarDB::ExprIsInteger(*tables, u"T", c.expression)) << Ascii(c.expression);
    EXPECT_EQ("DBDocumentServiceBase::ExprIsInteger - Table 'NOPE' does not exist in database",
              RaisedText([&] { KelmarDB::ExprIsInteger(*tables, u"NOPE", u"N"); }));
    connection->Close();
}

} // namespace
