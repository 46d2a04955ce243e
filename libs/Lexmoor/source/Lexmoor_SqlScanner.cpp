/*
 * Splits SQL text into tokens and uses them to judge whole SELECT statements and fragments meant
 * for a larger statement. SqlScanner::Next yields literals, quoted names, comments, separators and
 * the code between them, without gaps. Walk drives it, refuses what both checks forbid, and hands
 * the rest to three callbacks, any of which can stop the walk. CheckSingleSelect and
 * CheckSqlFragmentText supply these callbacks, record their reason in `stop`, and map Walk's
 * shared result to their own refusal type.
 */
#include "Lexmoor_SqlScanner.h"

#include "Lexmoor_SqlName.h"

namespace Lexmoor {

namespace {

bool IsWordChar(char16_t c)
{
    // Everything from 0x80 up counts as part of a word, so a keyword directly followed by such a
    // letter is not taken for the keyword.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

char16_t Upper(char16_t c)
{
    // Changes ASCII letters only, which is enough for SQL keywords and does not depend on the
    // locale.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

bool WordIs(const char16_t* s, int start, int length, const char16_t* word)
{
    // `word` must be given in capitals, since only the text is raised. The final length test keeps
    // SELECTED from matching SELECT.
    int i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= length || Upper(s[start + i]) != word[i])
            return false;
    }
    return i == length;
}

} // namespace

bool SqlScanner::OpensQuotedName(char16_t c) const
{
    switch (c) {
    case u'"':
        return true;
    case u'[':
        // In the Standard dialect "[" is ordinary code; in the others it opens a name that runs to
        // "]".
        return m_dialect != SqlDialect::Standard;
    case u'`':
        return m_dialect == SqlDialect::SQLite;
    default:
        return false;
    }
}

bool SqlScanner::StartsToken(int at) const
{
    const char16_t* s = m_text.c_str();
    const int n = m_text.Length();
    const char16_t c = s[at];
    // These conditions must match the branches of Next. A token start missing here would be
    // swallowed by the code token before it.
    const char16_t next = at + 1 < n ? s[at + 1] : u'\0';
    return c == u'\'' || OpensQuotedName(c) || c == u';' || (c == u'-' && next == u'-') ||
           (c == u'/' && next == u'*');
}

int SqlScanner::QuotedEnd(int at, char16_t close, bool& closed) const
{
    const char16_t* s = m_text.c_str();
    const int n = m_text.Length();
    for (int i = at + 1; i < n; ++i) {
        if (s[i] != close)
            continue;
        // A doubled closing character stands for itself and does not end the token: 'it''s' is one
        // literal. The same holds for ]] within brackets.
        if (i + 1 < n && s[i + 1] == close) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    // Without a closing character the token takes the rest of the text, and `closed` lets the
    // caller refuse it.
    closed = false;
    return n;
}

bool SqlScanner::Next(SqlToken& token)
{
    const char16_t* s = m_text.c_str();
    const int n = m_text.Length();
    if (m_at >= n)
        return false;
    const int at = m_at;
    const char16_t c = s[at];
    // Resets all fields, so nothing of the previous token remains when the caller reuses the same
    // object.
    token = SqlToken();
    token.start = at;
    // Starting one past `at` means each call consumes at least one character, so the scan always
    // ends.
    int end = at + 1;
    if (c == u'\'') {
        token.kind = SqlTokenKind::Literal;
        end = QuotedEnd(at, c, token.closed);
    } else if (OpensQuotedName(c)) {
        token.kind = SqlTokenKind::QuotedName;
        end = QuotedEnd(at, c == u'[' ? u']' : c, token.closed);
    } else if (c == u';') {
        token.kind = SqlTokenKind::Separator;
    } else if (c == u'-' && at + 1 < n && s[at + 1] == u'-') {
        token.kind = SqlTokenKind::LineComment;
        // The line break is left out of the comment and starts the next token.
        end = at + 2;
        while (end < n && s[end] != u'\n' && s[end] != u'\r')
            ++end;
    } else if (c == u'/' && at + 1 < n && s[at + 1] == u'*') {
        token.kind = SqlTokenKind::BlockComment;
        end = at + 2;
        token.closed = false;
        for (; end + 1 < n; ++end) {
            if (s[end] == u'*' && s[end + 1] == u'/') {
                end += 2;
                token.closed = true;
                break;
            }
        }
        if (!token.closed)
            end = n;
    } else {
        token.kind = SqlTokenKind::Code;
        // Code runs up to the next character that begins another kind of token, so keywords inside
        // literals or quoted names never appear in it.
        while (end < n && !StartsToken(end))
            ++end;
    }
    token.length = end - at;
    m_at = end;
    return true;
}

namespace {

// What both checks refuse in any text: separators, comments, quotes never closed,
// escape strings and dollar quotes, or Stopped when a visitor stopped the walk.
enum class Shared
{
    None,
    Separator,
    Comment,
    Unclosed,
    EscapeString,
    DollarQuote,
    Stopped,
};

// Reads the text token by token. `quoted(token)` sees each closed literal or quoted name,
// `mark(i)` each non-word character of code, `word(start, end, continues)` each word
// of code (`continues` when it runs on from the token before, a quoted name say);
// each returns true to stop the walk.
template <class Quoted, class Mark, class Word>
Shared Walk(const Textura::LightStringT<char16_t>& text, SqlDialect dialect, Quoted quoted, Mark mark,
            Word word)
{
    const char16_t* s = text.c_str();
    SqlScanner scanner(text, dialect);
    SqlToken token;
    while (scanner.Next(token)) {
        switch (token.kind) {
        case SqlTokenKind::Separator:
            return Shared::Separator;
        case SqlTokenKind::LineComment:
        case SqlTokenKind::BlockComment:
            return token.closed ? Shared::Comment : Shared::Unclosed;
        case SqlTokenKind::Literal:
        case SqlTokenKind::QuotedName:
            // Tested before the callback, which may therefore count on both an opening and a
            // closing quote.
            if (!token.closed)
                return Shared::Unclosed;
            // E'..' (the E standing alone as a word) reads backslash escapes.
            if (token.kind == SqlTokenKind::Literal && token.start > 0 && Upper(s[token.start - 1]) == u'E' &&
                (token.start == 1 || !IsWordChar(s[token.start - 2])))
                return Shared::EscapeString;
            if (quoted(token))
                return Shared::Stopped;
            break;
        case SqlTokenKind::Code: {
            const int end = token.start + token.length;
            for (int i = token.start; i < end;) {
                if (!IsWordChar(s[i])) {
                    if (mark(i))
                        return Shared::Stopped;
                    // Outside words, the text is passed on one character at a time, which lets a
                    // callback count parentheses.
                    ++i;
                    continue;
                }
                const int start = i;
                const bool continues = start > 0 && start == token.start && IsWordChar(s[start - 1]);
                while (i < end && IsWordChar(s[i]))
                    ++i;
                // A word that begins with "$" is refused, be it $$, $tag$ or $1; a "$" further
                // inside, as in a$b, is an ordinary word character.
                if (s[start] == u'$' && (start == 0 || !IsWordChar(s[start - 1])))
                    return Shared::DollarQuote;
                if (word(start, i, continues))
                    return Shared::Stopped;
            }
            break;
        }
        }
    }
    return Shared::None;
}

template <class Refusal>
Refusal SharedRefusal(Shared shared)
{
    // None and Stopped both fall to the default, so callers must deal with Stopped before they
    // come here.
    switch (shared) {
    case Shared::Separator:
        return Refusal::Separator;
    case Shared::Comment:
        return Refusal::Comment;
    case Shared::Unclosed:
        return Refusal::Unclosed;
    case Shared::EscapeString:
        return Refusal::EscapeString;
    case Shared::DollarQuote:
        return Refusal::DollarQuote;
    default:
        return Refusal::None;
    }
}

} // namespace

SelectRefusal CheckSingleSelect(const Textura::LightStringT<char16_t>& text, SqlDialect dialect)
{
    const char16_t* s = text.c_str();
    bool first = true;
    SelectRefusal stop = SelectRefusal::None;
    // Before the first word only blanks may stand.
    const auto beforeFirstWord = [&] {
        // The result both records the refusal and stops the walk, so "(SELECT 1)" ends at its
        // parenthesis as NotSelect.
        if (first)
            stop = SelectRefusal::NotSelect;
        return first;
    };
    const Shared shared = Walk(
        text, dialect, [&](const SqlToken&) { return beforeFirstWord(); },
        [&](int i) { return !IsSpace(s[i]) && beforeFirstWord(); },
        [&](int start, int end, bool continues) {
            // The first word must be SELECT in any case of letters; a statement that begins with
            // WITH is refused.
            if (first) {
                first = false;
                if (!WordIs(s, start, end - start, u"SELECT"))
                    stop = SelectRefusal::NotSelect;
            } else if (!continues && WordIs(s, start, end - start, u"INTO")) {
                // INTO is refused wherever it stands as a word of code, inside parentheses too,
                // but not within a literal or a quoted name.
                stop = SelectRefusal::Into;
            }
            return stop != SelectRefusal::None;
        });
    if (shared == Shared::Stopped)
        return stop;
    if (shared != Shared::None)
        return SharedRefusal<SelectRefusal>(shared);
    // If no word was ever seen, as in an empty or blank text, there is no SELECT to accept.
    return first ? SelectRefusal::NotSelect : SelectRefusal::None;
}

FragmentRefusal CheckSqlFragmentText(const Textura::LightStringT<char16_t>& text, bool allowSubquery,
                                     SqlDialect dialect)
{
    const char16_t* s = text.c_str();
    int depth = 0;
    FragmentRefusal stop = FragmentRefusal::None;
    const Shared shared = Walk(
        text, dialect,
        [&](const SqlToken& token) {
            // A client names columns and tables the store's name check let through.
            if (token.kind == SqlTokenKind::QuotedName &&
                !IsSafeSqlName(Textura::LightStringT<char16_t>(s + token.start + 1, token.length - 2)))
                stop = FragmentRefusal::QuotedName;
            return stop != FragmentRefusal::None;
        },
        [&](int i) {
            // The depth may never fall below zero: in "a) OR (b" the counts balance, yet the first
            // ")" would close a parenthesis of the surrounding statement. Parentheses in literals
            // are not counted.
            if (s[i] == u'(')
                ++depth;
            else if (s[i] == u')' && --depth < 0)
                stop = FragmentRefusal::Parentheses;
            return stop != FragmentRefusal::None;
        },
        [&](int start, int end, bool continues) {
            if (!allowSubquery && !continues && WordIs(s, start, end - start, u"SELECT"))
                stop = FragmentRefusal::Subquery;
            return stop != FragmentRefusal::None;
        });
    if (shared == Shared::Stopped)
        return stop;
    if (shared != Shared::None)
        return SharedRefusal<FragmentRefusal>(shared);
    // A depth above zero means an open parenthesis that would take in what follows the fragment.
    // Empty text is accepted.
    return depth == 0 ? FragmentRefusal::None : FragmentRefusal::Parentheses;
}

} // namespace Lexmoor
