// The one reader of SQL text that must know where literals, quoted names, comments
// and statement separators lie: the checks of statement texts that arrive from
// outside read the text with it, so that they all agree on what is code.
//
// Tokens, in text order, together covering the whole text:
//
//   | kind         | starts with  | ends with                        | inside         |
//   |--------------|--------------|----------------------------------|----------------|
//   | Literal      | '            | the next ' not doubled           | '' is one '    |
//   | QuotedName   | " (` [)      | the next " ` ] not doubled       | "" `` ]] one   |
//   | LineComment  | --           | before the line end, or the end  |                |
//   | BlockComment | /*           | the next */ (no nesting)         |                |
//   | Separator    | ;            | itself                           |                |
//   | Code         | anything else| before the next token's start    |                |
//
// A literal, quoted name or block comment that the text never closes runs to the
// end and is marked not closed.
//
// Which characters open a quoted name is the dialect's: a text is read as the
// database that gets it reads it, since a "[" that one back end takes as the start
// of a name is code (a subscript) to another.
//
//   | dialect   | quoted names open with | back ends              |
//   |-----------|------------------------|------------------------|
//   | Standard  | "                      | PostgreSQL, Oracle     |
//   | Brackets  | " [                    | SQL Server, Access     |
//   | SQLite    | " [ `                  | SQLite                 |
#pragma once

#include <Textura_LightString.h>

namespace Lexmoor {

enum class SqlDialect
{
    Standard,
    Brackets,
    SQLite,
};

enum class SqlTokenKind
{
    Code,
    Literal,
    QuotedName,
    LineComment,
    BlockComment,
    Separator,
};

struct SqlToken
{
    SqlTokenKind kind = SqlTokenKind::Code;
    int start = 0;
    int length = 0;
    bool closed = true;
};

class SqlScanner
{
public:
    // The text must outlive the scanner.
    explicit SqlScanner(const Textura::LightStringT<char16_t>& text, SqlDialect dialect = SqlDialect::SQLite)
        : m_text(text), m_dialect(dialect)
    {}

    // The next token and true; false at the end of the text.
    bool Next(SqlToken& token);

private:
    // The end of a quoted run opened at `at` that closes with `close` (doubled inside).
    int QuotedEnd(int at, char16_t close, bool& closed) const;
    bool StartsToken(int at) const;
    bool OpensQuotedName(char16_t c) const;

    Textura::LightStringT<char16_t> m_text;
    SqlDialect m_dialect;
    int m_at = 0;
};

// Why a statement text is not one plain reading SELECT, or None.
enum class SelectRefusal
{
    None,
    NotSelect,   // its first word is not SELECT
    Separator,   // a ";" outside literals and quoted names
    Comment,     // a comment outside literals and quoted names
    Unclosed,    // a literal, quoted name or comment never closed
    Into,        // SELECT ... INTO, which creates a table
    DollarQuote, // a "$" that could open a dollar-quoted string
    EscapeString // E'...', in which a backslash escapes the closing quote
};

// Reads the text with the scanner. Words compare ignoring ASCII case; a word is a run
// of letters, digits, "_", "$" and characters beyond ASCII.
SelectRefusal CheckSingleSelect(const Textura::LightStringT<char16_t>& text,
                                SqlDialect dialect = SqlDialect::SQLite);

// Why a piece of SQL that a client hands in to be joined into a statement (a filter,
// a select column, an order text) could change that statement, or None.
enum class FragmentRefusal
{
    None,
    Parentheses,  // a ")" below the fragment's own level, or a "(" left open
    Separator,    // a ";" outside literals and quoted names
    Comment,      // a comment outside literals and quoted names
    Unclosed,     // a literal or quoted name never closed
    QuotedName,   // a quoted name that IsSafeSqlName refuses, as no stored name can be
    Subquery,     // the word SELECT where no subquery is allowed
    DollarQuote,  // a "$" that could open a dollar-quoted string
    EscapeString, // E'...', in which a backslash escapes the closing quote
};

// A fragment that passes stays inside the parentheses it is written in, so a
// condition joined to it with AND still holds. Its quoted names are names that the
// store's name check lets through (a quote, ";" or a comment opener in one is where
// the readings of two dialects part, as in "[']" on SQLite). `allowSubquery` is true for filters
// only: a select column or order text names columns and expressions.
FragmentRefusal CheckSqlFragmentText(const Textura::LightStringT<char16_t>& text, bool allowSubquery,
                                     SqlDialect dialect = SqlDialect::SQLite);

} // namespace Lexmoor
