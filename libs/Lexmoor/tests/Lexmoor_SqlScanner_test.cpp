/*
 * Checks how SQL text is cut into code, literals, quoted names, comments and separators, and how
 * that reading decides whether a text is one plain SELECT. Tokens drives a SqlScanner to its end
 * and writes each token as a short string, so a table row can spell out the whole result. The
 * CheckSingleSelect tests then compare the refusal reason, first per dialect and then without
 * naming one.
 */
#include <Lexmoor_SqlScanner.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lexmoor::SelectRefusal;
using Lexmoor::SqlTokenKind;

// Narrows each unit by itself, which loses nothing as the tables hold ASCII text.
std::string Ascii(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// "<kind letter>[!]<text>" per token: C code, L literal, Q quoted name, - line
// comment, * block comment, ; separator; "!" marks a token never closed.
std::vector<std::string> Tokens(const std::u16string& text,
                                Lexmoor::SqlDialect dialect = Lexmoor::SqlDialect::SQLite)
{
    Lexmoor::SqlScanner scanner(Textura::LightStringT<char16_t>(text.data(), static_cast<int>(text.size())),
                                dialect);
    std::vector<std::string> out;
    Lexmoor::SqlToken token;
    // Next refills the same token and returns false at the end of the text, so an empty text
    // yields an empty list.
    while (scanner.Next(token)) {
        // Indexed by the numeric value of the token's kind, so the letters must stay in the order
        // of the enumerators, and a new kind needs its own letter here.
        const char kinds[] = {'C', 'L', 'Q', '-', '*', ';'};
        std::string item(1, kinds[static_cast<int>(token.kind)]);
        if (!token.closed)
            item += '!';
        // Start and length count from the beginning of the whole text and take in the quotes or
        // comment marks.
        out.push_back(item + Ascii(text.substr(token.start, token.length)));
    }
    return out;
}

TEST(SqlScanner, TellsLiteralsQuotedNamesCommentsAndSeparatorsFromCode)
{
    struct Case
    {
        std::u16string text;
        std::vector<std::string> tokens;
    } const cases[] = {
        {u"", {}},
        {u"SELECT 1", {"CSELECT 1"}},
        {u"a 'it''s; -- x' b", {"Ca ", "L'it''s; -- x'", "C b"}},
        {u"\"a\"\"b;\" `c``d` [e]]f;]", {"Q\"a\"\"b;\"", "C ", "Q`c``d`", "C ", "Q[e]]f;]"}},
        {u"x -- note; 'y\nz", {"Cx ", "--- note; 'y", "C\nz"}},
        {u"x /* a; */ y /* open", {"Cx ", "*/* a; */", "C y ", "*!/* open"}},
        {u"a;b", {"Ca", ";;", "Cb"}},
        {u"'open", {"L!'open"}},
        {u"[open", {"Q![open"}},
        {u"a-b/c*d", {"Ca-b/c*d"}},
        {u"/*/ x", {"*!/*/ x"}},
        {u"/**/", {"*/**/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << Ascii(c.text);
}

// A "[" or backtick opens a name only where the database reads it so; elsewhere it is
// code, and what follows it is read as that database reads it.
TEST(SqlScanner, QuotesNamesAsTheDialectDoes)
{
    using Lexmoor::SqlDialect;
    // With SQLite, ARRAY[']'] x gives the name ['] and then a quote that opens a literal running
    // to the end, hence "L!'] x". With Standard the brackets are code, and the quotes enclose a
    // lone "]".
    struct Case
    {
        std::u16string text;
        SqlDialect dialect;
        std::vector<std::string> tokens;
    } const cases[] = {
        {u"[a] `b` \"c\"", SqlDialect::SQLite, {"Q[a]", "C ", "Q`b`", "C ", "Q\"c\""}},
        {u"[a] `b` \"c\"", SqlDialect::Brackets, {"Q[a]", "C `b` ", "Q\"c\""}},
        {u"[a] `b` \"c\"", SqlDialect::Standard, {"C[a] `b` ", "Q\"c\""}},
        {u"ARRAY[']'] x", SqlDialect::Standard, {"CARRAY[", "L']'", "C] x"}},
        {u"ARRAY[']'] x", SqlDialect::SQLite, {"CARRAY", "Q[']", "L!'] x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text, c.dialect), c.tokens) << Ascii(c.text) << static_cast<int>(c.dialect);
}

TEST(SqlScanner, ChecksOnePlainSelectInTheDialect)
{
    using Lexmoor::SqlDialect;
    // Whether a ";" separates depends on what encloses it: in [x;] it belongs to a name for
    // Brackets but is code for Standard, and in `x;` it is code for Brackets.
    struct Case
    {
        std::u16string text;
        SqlDialect dialect;
        SelectRefusal refusal;
    } const cases[] = {
        {u"SELECT ARRAY[']'] AS a; DELETE FROM t; SELECT ARRAY['['] AS b", SqlDialect::Standard,
         SelectRefusal::Separator},
        // SQLite reads one statement: a name, a literal up to the second "[", a name.
        {u"SELECT ARRAY[']'] AS a; DELETE FROM t; SELECT ARRAY['['] AS b", SqlDialect::SQLite,
         SelectRefusal::None},
        {u"SELECT ARRAY[1] FROM t", SqlDialect::Standard, SelectRefusal::None},
        {u"SELECT `x;` FROM t", SqlDialect::Brackets, SelectRefusal::Separator},
        {u"SELECT [x;] FROM t", SqlDialect::Brackets, SelectRefusal::None},
        {u"SELECT [x;] FROM t", SqlDialect::Standard, SelectRefusal::Separator},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Lexmoor::CheckSingleSelect(
                Textura::LightStringT<char16_t>(c.text.data(), static_cast<int>(c.text.size())), c.dialect),
            c.refusal)
            << Ascii(c.text) << static_cast<int>(c.dialect);
}

TEST(SqlScanner, ChecksOnePlainSelect)
{
    // The first word must be SELECT in either case, with leading blanks allowed; SELECTED, an
    // opening parenthesis and WITH are refused. INTO counts as a whole word in code, so
    // INTOLERANT, [INTO] and 'INTO' pass. A ";" is refused even with nothing behind it, and an
    // open comment gives Unclosed rather than Comment. The prefixes N and X before a literal pass,
    // while E does so only when no quote follows it.
    struct Case
    {
        std::u16string text;
        SelectRefusal refusal;
    } const cases[] = {
        {u"SELECT DOCTITLE FROM {DOCS} WHERE DOCKEY=?", SelectRefusal::None},
        {u"  select a, 'x;--/*' AS \"b;c\" FROM [t;u] WHERE n = 'it''s'", SelectRefusal::None},
        {u"SELECT V$SESSION, INTOLERANT, [INTO] FROM T WHERE A = 'INTO'", SelectRefusal::None},
        {u"SELECT N'abc', X'0A', E FROM T", SelectRefusal::None},
        {u"UPDATE T SET A = 1", SelectRefusal::NotSelect},
        {u"SELECTED FROM T", SelectRefusal::NotSelect},
        {u"(SELECT 1)", SelectRefusal::NotSelect},
        {u"WITH d AS (DELETE FROM T RETURNING *) SELECT * FROM d", SelectRefusal::NotSelect},
        {u"", SelectRefusal::NotSelect},
        {u"   ", SelectRefusal::NotSelect},
        {u"'SELECT'", SelectRefusal::NotSelect},
        {u"SELECT 1; DELETE FROM T", SelectRefusal::Separator},
        {u"SELECT 1;", SelectRefusal::Separator},
        {u"SELECT 1 -- DELETE", SelectRefusal::Comment},
        {u"SELECT /* x */ 1", SelectRefusal::Comment},
        {u"-- x\nSELECT 1", SelectRefusal::Comment},
        {u"SELECT 1 /* open", SelectRefusal::Unclosed},
        {u"SELECT 'open", SelectRefusal::Unclosed},
        {u"SELECT \"open", SelectRefusal::Unclosed},
        {u"SELECT * INTO COPY FROM T", SelectRefusal::Into},
        {u"SELECT $a$ ' $a$; DELETE FROM T; --'", SelectRefusal::DollarQuote},
        {u"SELECT E'\\''; DELETE FROM T; --'", SelectRefusal::EscapeString},
        {u"SELECT `'` ; DELETE FROM T '", SelectRefusal::Separator},
    };
    // No dialect is passed; the rows with [t;u] and `'` show that both brackets and backticks
    // enclose names in this case.
    for (const Case& c : cases)
        EXPECT_EQ(Lexmoor::CheckSingleSelect(
                      Textura::LightStringT<char16_t>(c.text.data(), static_cast<int>(c.text.size()))),
                  c.refusal)
            << Ascii(c.text);
}

} // namespace
