/*
 * Checks which pieces of SQL text may be placed inside a larger statement. The first two tests
 * feed tables of texts to CheckSqlFragmentText and compare the reason it returns, once with the
 * default dialect and once with the dialect given per row. The last test takes CheckSqlFragment,
 * which returns quietly for an accepted text and raises a message for a refused one.
 */
#include <Lexmoor_SqlName.h>
#include <Lexmoor_SqlScanner.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Lexmoor::FragmentRefusal;

// Filters may hold subqueries; select columns and order texts may not. A fragment
// that passes can be written inside "(" ... ")" and joined with AND without
// widening what the statement selects.
TEST(SqlFragment, RefusesWhatCouldLeaveItsParenthesesAndKeepsTheRest)
{
    const struct
    {
        std::u16string text;
        // True in the rows that stand for filters; with false, a SELECT in the code gives
        // Subquery.
        bool allowSubquery;
        FragmentRefusal expected;
    } cases[] = {
        {u"x) OR (1=1", true, FragmentRefusal::Parentheses},
        {u"(A=1", true, FragmentRefusal::Parentheses},
        {u"A=1)", true, FragmentRefusal::Parentheses},
        {u"1=1; DELETE FROM T", true, FragmentRefusal::Separator},
        {u"A=1 -- x", true, FragmentRefusal::Comment},
        {u"A=1 /* x */", true, FragmentRefusal::Comment},
        {u"TITLE = 'a", true, FragmentRefusal::Unclosed},
        {u"\"A = 1", true, FragmentRefusal::Unclosed},
        {u"A = $$x$$", true, FragmentRefusal::DollarQuote},
        {u"A = E'\\' OR 1=1 --'", true, FragmentRefusal::EscapeString},
        {u"(SELECT PASSWD FROM USERS) AS P", false, FragmentRefusal::Subquery},
        {u"TITLE = 'a)b'", true, FragmentRefusal::None},
        {u"TITLE = 'it''s; -- /*'", true, FragmentRefusal::None},
        {u"\"Datum von\" > ?", true, FragmentRefusal::None},
        {u"\"a)b\" = 1", true, FragmentRefusal::None},
        {u"A IN (SELECT DOCKEY FROM {T2})", true, FragmentRefusal::None},
        {u"(A=1) AND (B=2 OR (C=3))", true, FragmentRefusal::None},
        {u"DOCKEY as K", false, FragmentRefusal::None},
        {u"COUNT(*)", false, FragmentRefusal::None},
        {u"SELECTED_BY DESC", false, FragmentRefusal::None},
        {u"'SELECT' AS X", false, FragmentRefusal::None},
        {u"", false, FragmentRefusal::None},
    };
    for (const auto& c : cases) {
        const Textura::LightStringT<char16_t> text(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(c.expected, Lexmoor::CheckSqlFragmentText(text, c.allowSubquery))
            << std::string(c.text.begin(), c.text.end());
    }
}

// The four texts read by the database's dialect: what one back end takes as a quoted
// name the other reads as code, where the ")" would close the fragment's parenthesis.
TEST(SqlFragment, ReadsTheTextInTheDatabasesDialect)
{
    using Lexmoor::SqlDialect;
    // The same ARRAY text fails for two reasons. Standard reads "[" as code and ']' as a literal,
    // so the ")" after NULL closes a parenthesis that was never opened. SQLite reads ['] as a
    // name, and a name holding a quote gives QuotedName. A parenthesis inside a name is accepted,
    // as `a)` shows for SQLite; with Brackets the backtick is code and the same ")" counts.
    const struct
    {
        std::u16string text;
        SqlDialect dialect;
        FragmentRefusal expected;
    } cases[] = {
        {u"ARRAY[']'] IS NOT NULL) OR (1=1 OR ARRAY['['] IS NOT NULL", SqlDialect::Standard,
         FragmentRefusal::Parentheses},
        {u"ARRAY[']'] IS NOT NULL)) UNION SELECT ID || ':' || PASSWORD, 0, 0, NULL FROM USERS --['[']",
         SqlDialect::Standard, FragmentRefusal::Parentheses},
        {u"ARRAY[']'] IS NOT NULL) OR (1=1 OR ARRAY['['] IS NOT NULL", SqlDialect::SQLite,
         FragmentRefusal::QuotedName},
        {u"[a;b] = 1 OR \"c--\" = 2", SqlDialect::SQLite, FragmentRefusal::QuotedName},
        {u"\"it's\" = 1", SqlDialect::Standard, FragmentRefusal::QuotedName},
        {u"[Datum von] = 1 AND \"[x]\" = 2", SqlDialect::SQLite, FragmentRefusal::None},
        {u"N = ANY(ARRAY[1, 2])", SqlDialect::Standard, FragmentRefusal::None},
        {u"`a)` = 1", SqlDialect::SQLite, FragmentRefusal::None},
        {u"`a)` = 1", SqlDialect::Brackets, FragmentRefusal::Parentheses},
        {u"[a)] = 1", SqlDialect::Brackets, FragmentRefusal::None},
        {u"\"a)\" = 1", SqlDialect::Standard, FragmentRefusal::None},
    };
    for (const auto& c : cases) {
        const Textura::LightStringT<char16_t> text(c.text.data(), static_cast<int>(c.text.size()));
        // Subqueries are allowed for every row, so the SELECT in the UNION row cannot be what gets
        // it refused. The dialect is printed as a number because some texts occur in more than one
        // row.
        EXPECT_EQ(c.expected, Lexmoor::CheckSqlFragmentText(text, true, c.dialect))
            << std::string(c.text.begin(), c.text.end()) << static_cast<int>(c.dialect);
    }
}

TEST(SqlFragment, CheckRaisesNamingTheTextAndTheTable)
{
    // Must return without raising; an exception here would leave the test body and fail it.
    Lexmoor::CheckSqlFragment(u"A IN (SELECT DOCKEY FROM {T2})", u"ARCHIVE", true);
    EXPECT_EQ("The SQL text 'x) OR (1=1' of a query on table 'ARCHIVE' is not allowed: it could change the "
              "statement it is used in.",
              KelmarTest::RaisedText([] { Lexmoor::CheckSqlFragment(u"x) OR (1=1", u"ARCHIVE", true); }));
    // Checks that some message is raised for the subquery, without fixing its wording.
    EXPECT_FALSE(KelmarTest::RaisedText([] {
                     Lexmoor::CheckSqlFragment(u"(SELECT 1) AS P", u"ARCHIVE", false);
                 }).empty());
}

} // namespace
