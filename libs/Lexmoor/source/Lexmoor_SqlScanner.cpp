#include "Lexmoor_SqlScanner.h"

namespace Lexmoor {

namespace {

bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

bool WordIs(const char16_t* s, int start, int length, const char16_t* word)
{
    int i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= length || Upper(s[start + i]) != word[i])
            return false;
    }
    return i == length;
}

} // namespace

bool SqlScanner::StartsToken(int at) const
{
    const char16_t* s = m_text.c_str();
    const int n = m_text.Length();
    const char16_t c = s[at];
    const char16_t next = at + 1 < n ? s[at + 1] : u'\0';
    return c == u'\'' || c == u'"' || c == u'`' || c == u'[' || c == u';' || (c == u'-' && next == u'-') ||
           (c == u'/' && next == u'*');
}

int SqlScanner::QuotedEnd(int at, char16_t close, bool& closed) const
{
    const char16_t* s = m_text.c_str();
    const int n = m_text.Length();
    for (int i = at + 1; i < n; ++i) {
        if (s[i] != close)
            continue;
        if (i + 1 < n && s[i + 1] == close) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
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
    token = SqlToken();
    token.start = at;
    int end = at + 1;
    if (c == u'\'') {
        token.kind = SqlTokenKind::Literal;
        end = QuotedEnd(at, c, token.closed);
    } else if (c == u'"' || c == u'`' || c == u'[') {
        token.kind = SqlTokenKind::QuotedName;
        end = QuotedEnd(at, c == u'[' ? u']' : c, token.closed);
    } else if (c == u';') {
        token.kind = SqlTokenKind::Separator;
    } else if (c == u'-' && at + 1 < n && s[at + 1] == u'-') {
        token.kind = SqlTokenKind::LineComment;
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
        while (end < n && !StartsToken(end))
            ++end;
    }
    token.length = end - at;
    m_at = end;
    return true;
}

SelectRefusal CheckSingleSelect(const Textura::LightStringT<char16_t>& text)
{
    const char16_t* s = text.c_str();
    SqlScanner scanner(text);
    SqlToken token;
    bool first = true;
    while (scanner.Next(token)) {
        switch (token.kind) {
        case SqlTokenKind::Separator:
            return SelectRefusal::Separator;
        case SqlTokenKind::LineComment:
        case SqlTokenKind::BlockComment:
            return token.closed ? SelectRefusal::Comment : SelectRefusal::Unclosed;
        case SqlTokenKind::Literal:
            if (!token.closed)
                return SelectRefusal::Unclosed;
            // E'..' (the E standing alone as a word) reads backslash escapes.
            if (token.start > 0 && Upper(s[token.start - 1]) == u'E' &&
                (token.start == 1 || !IsWordChar(s[token.start - 2])))
                return SelectRefusal::EscapeString;
            if (first)
                return SelectRefusal::NotSelect;
            break;
        case SqlTokenKind::QuotedName:
            if (!token.closed)
                return SelectRefusal::Unclosed;
            if (first)
                return SelectRefusal::NotSelect;
            break;
        case SqlTokenKind::Code: {
            const int end = token.start + token.length;
            for (int i = token.start; i < end;) {
                if (!IsWordChar(s[i])) {
                    if (first && !IsSpace(s[i]))
                        return SelectRefusal::NotSelect;
                    ++i;
                    continue;
                }
                const int start = i;
                // A word does not run on from the token before it (a quoted name, say).
                const bool continues = start > 0 && start == token.start && IsWordChar(s[start - 1]);
                while (i < end && IsWordChar(s[i]))
                    ++i;
                if (s[start] == u'$' && (start == 0 || !IsWordChar(s[start - 1])))
                    return SelectRefusal::DollarQuote;
                if (first) {
                    if (!WordIs(s, start, i - start, u"SELECT"))
                        return SelectRefusal::NotSelect;
                    first = false;
                } else if (!continues && WordIs(s, start, i - start, u"INTO")) {
                    return SelectRefusal::Into;
                }
            }
            break;
        }
        }
    }
    return first ? SelectRefusal::NotSelect : SelectRefusal::None;
}

FragmentRefusal CheckSqlFragmentText(const Textura::LightStringT<char16_t>& text, bool allowSubquery)
{
    const char16_t* s = text.c_str();
    SqlScanner scanner(text);
    SqlToken token;
    int depth = 0;
    while (scanner.Next(token)) {
        switch (token.kind) {
        case SqlTokenKind::Separator:
            return FragmentRefusal::Separator;
        case SqlTokenKind::LineComment:
        case SqlTokenKind::BlockComment:
            return FragmentRefusal::Comment;
        case SqlTokenKind::Literal:
            if (!token.closed)
                return FragmentRefusal::Unclosed;
            if (token.start > 0 && Upper(s[token.start - 1]) == u'E' &&
                (token.start == 1 || !IsWordChar(s[token.start - 2])))
                return FragmentRefusal::EscapeString;
            break;
        case SqlTokenKind::QuotedName:
            if (!token.closed)
                return FragmentRefusal::Unclosed;
            break;
        case SqlTokenKind::Code: {
            const int end = token.start + token.length;
            for (int i = token.start; i < end;) {
                if (!IsWordChar(s[i])) {
                    if (s[i] == u'(')
                        ++depth;
                    else if (s[i] == u')' && --depth < 0)
                        return FragmentRefusal::Parentheses;
                    ++i;
                    continue;
                }
                const int start = i;
                const bool continues = start > 0 && start == token.start && IsWordChar(s[start - 1]);
                while (i < end && IsWordChar(s[i]))
                    ++i;
                if (s[start] == u'$' && (start == 0 || !IsWordChar(s[start - 1])))
                    return FragmentRefusal::DollarQuote;
                if (!allowSubquery && !continues && WordIs(s, start, i - start, u"SELECT"))
                    return FragmentRefusal::Subquery;
            }
            break;
        }
        }
    }
    return depth == 0 ? FragmentRefusal::None : FragmentRefusal::Parentheses;
}

} // namespace Lexmoor
