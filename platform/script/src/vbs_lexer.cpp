/*
 * Turns VBScript text into a flat list of tokens in one forward pass and throws at the first thing
 * it cannot read. Tokenise builds a Lexer and calls Run, whose loop looks at the character under
 * m_pos and hands over to the matching Read method, which fills in the token and leaves m_pos just
 * behind it. Line and column are noted before that hand-over, so errors point at the token's
 * start. One keyword table serves both the lookup of names and the question whether a keyword is
 * reserved.
 */
#include "vbs_lexer.h"

#include "datetime.h"
#include "text.h"

#include <charconv>
#include <cmath>

namespace platform::script::vbs {

// Leaves by throwing, so code after a call never runs. The lexer and parser count on that in
// branches without a return of their own, such as the default case of ReadOperator.
void CompileError(int number, int line, int column)
{
    ScriptError e;
    e.code = HResultFromNumber(number);
    e.description = ErrorText(number);
    e.source = u"Microsoft VBScript compilation error";
    e.line = line;
    e.column = column;
    throw e;
}

namespace {

// Counted in UTF-16 units and without the brackets of a bracketed name; a name of exactly 255
// passes.
constexpr std::size_t kMaxNameLength = 255;

struct KeywordEntry
{
    // Must be lower case, since KeywordOf folds only its input before comparing.
    std::u16string_view name;
    Kw kw;
    // False for words that stay usable as names. ParseStatementBody in the parser lists the same
    // words, so that a statement can begin with one.
    bool reserved;
};

// Searched from the top by KeywordOf and IsReservedKeyword, so order does not matter as long as
// names and ids are unique. "rem" is left out because Run deals with it.
constexpr KeywordEntry kKeywords[] = {
    {u"and", Kw::And, true},
    {u"byref", Kw::ByRef, true},
    {u"byval", Kw::ByVal, true},
    {u"call", Kw::Call, true},
    {u"case", Kw::Case, true},
    {u"class", Kw::Class, true},
    {u"const", Kw::Const, true},
    {u"default", Kw::Default, false},
    {u"dim", Kw::Dim, true},
    {u"do", Kw::Do, true},
    {u"each", Kw::Each, true},
    {u"else", Kw::Else, true},
    {u"elseif", Kw::ElseIf, true},
    {u"empty", Kw::Empty, true},
    {u"end", Kw::End, true},
    {u"eqv", Kw::Eqv, true},
    {u"erase", Kw::Erase, true},
    {u"error", Kw::Error, false},
    {u"exit", Kw::Exit, true},
    {u"explicit", Kw::Explicit, false},
    {u"false", Kw::False, true},
    {u"for", Kw::For, true},
    {u"function", Kw::Function, true},
    {u"get", Kw::Get, false},
    {u"goto", Kw::GoTo, true},
    {u"if", Kw::If, true},
    {u"imp", Kw::Imp, true},
    {u"in", Kw::In, true},
    {u"is", Kw::Is, true},
    {u"let", Kw::Let, true},
    {u"loop", Kw::Loop, true},
    {u"me", Kw::Me, true},
    {u"mod", Kw::Mod, true},
    {u"new", Kw::New, true},
    {u"next", Kw::Next, true},
    {u"not", Kw::Not, true},
    {u"nothing", Kw::Nothing, true},
    {u"null", Kw::Null, true},
    {u"on", Kw::On, true},
    {u"option", Kw::Option, true},
    {u"or", Kw::Or, true},
    {u"preserve", Kw::Preserve, false},
    {u"private", Kw::Private, true},
    {u"property", Kw::Property, false},
    {u"public", Kw::Public, true},
    {u"redim", Kw::ReDim, true},
    {u"resume", Kw::Resume, false},
    {u"select", Kw::Select, true},
    {u"set", Kw::Set, true},
    {u"step", Kw::Step, false},
    {u"stop", Kw::Stop, true},
    {u"sub", Kw::Sub, true},
    {u"then", Kw::Then, true},
    {u"to", Kw::To, true},
    {u"true", Kw::True, true},
    {u"until", Kw::Until, true},
    {u"wend", Kw::Wend, true},
    {u"while", Kw::While, true},
    {u"with", Kw::With, true},
    {u"xor", Kw::Xor, true},
};

Kw KeywordOf(std::u16string_view name)
{
    // The longest keywords, such as function and property, have eight letters, which is also the
    // size of the buffer; without this test a longer name would be written past its end.
    if (name.size() > 8)
        return Kw::None;
    char16_t lower[8];
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (c >= 0x80)
            return Kw::None;
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    std::u16string_view l(lower, name.size());
    for (const KeywordEntry& k : kKeywords)
        if (k.name == l)
            return k.kw;
    return Kw::None;
}

// From 0xC0 up, every UTF-16 unit but the multiplication sign (0xD7) and the division sign (0xF7)
// may begin a name. That takes in 0xFEFF too, so Run has to test IsSpace first.
bool IsNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// An underscore may continue a name but not begin it. So a_ at a line's end is a name, and a
// continuation needs something other than a name character before its underscore.
bool IsNameChar(char16_t c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0xA0 || c == 0xFEFF;
}

// Holds a view of the text, which must outlive the Lexer; the tokens own their names. A second Run
// would find m_pos at the end and return only an End token.
class Lexer
{
public:
    explicit Lexer(std::u16string_view text) : m_text(text) {}

    std::vector<Token> Run()
    {
        std::vector<Token> out;
        // Remembers blanks or a joined line until the next token is built. The parser uses the
        // resulting spaceBefore to tell Foo.x from Foo .x.
        bool space = false;
        while (m_pos < m_text.size()) {
            char16_t c = m_text[m_pos];
            if (IsSpace(c)) {
                ++m_pos;
                space = true;
                continue;
            }
            // An underscore that begins no continuation falls through to ReadOperator, which
            // refuses it as an invalid character.
            if (c == u'_' && ContinuationFollows()) {
                space = true;
                continue;
            }
            // The comment's line end is left in place, so the next round still produces the
            // Newline that closes the statement.
            if (c == u'\'') {
                SkipComment();
                continue;
            }
            Token t;
            t.line = m_line;
            t.column = Column();
            // The first token of the text and the first of a line count as having space before
            // them, even at column 0.
            t.spaceBefore = space || out.empty() || out.back().kind == Tok::Newline;
            space = false;
            if (c == u'\r' || c == u'\n') {
                // CR LF is stepped over as one line end, and a lone CR or LF is one too. NewLine
                // must come after the step, because it takes m_pos as the start of the new line.
                if (c == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
                    ++m_pos;
                ++m_pos;
                NewLine();
                t.kind = Tok::Newline;
                // Blank and comment-only lines add no token, since a Newline is kept only behind
                // something else. The line has been counted either way.
                if (!out.empty() && out.back().kind != Tok::Newline)
                    out.push_back(std::move(t));
                continue;
            }
            if (IsNameStart(c) || c == u'[') {
                ReadName(t);
                // The whole name is read first, so remark is an ordinary name; [rem] is one
                // because of its brackets.
                if (t.kw == Kw::None && EqualsNoCase(t.text, u"rem") && c != u'[') {
                    SkipComment();
                    continue;
                }
                out.push_back(std::move(t));
                continue;
            }
            // A dot starts a number only with a digit behind it: .5 is the literal 0.5, while .x
            // is a Dot and a name.
            if ((c >= u'0' && c <= u'9') || (c == u'.' && Next(1) >= u'0' && Next(1) <= u'9')) {
                ReadNumber(t);
                out.push_back(std::move(t));
                continue;
            }
            // "&17" is an octal number only where no operand precedes it ("a &1" joins).
            bool operandBefore =
                !out.empty() && (out.back().kind == Tok::Literal || out.back().kind == Tok::RParen ||
                                 (out.back().kind == Tok::Name && !IsReservedKeyword(out.back().kw)));
            // RadixDigitsFollow alone decides about &h and &o, whatever stands before them. A bare
            // & needs an octal digit behind it, so &8 gives Amp and the literal 8.
            if (c == u'&' && (((Next(1) == u'H' || Next(1) == u'h' || Next(1) == u'O' || Next(1) == u'o') &&
                               RadixDigitsFollow()) ||
                              (!operandBefore && Next(1) >= u'0' && Next(1) <= u'7'))) {
                ReadRadix(t);
                out.push_back(std::move(t));
                continue;
            }
            if (c == u'"') {
                ReadString(t);
                out.push_back(std::move(t));
                continue;
            }
            if (c == u'#') {
                ReadDate(t);
                out.push_back(std::move(t));
                continue;
            }
            ReadOperator(t);
            out.push_back(std::move(t));
        }
        // Added even for empty text, so the list is never empty; Parser::Peek and Advance depend
        // on that. Its position lies behind the last character.
        Token end;
        end.line = m_line;
        end.column = Column();
        if (!out.empty() && out.back().kind != Tok::Newline) {
            Token nl = end;
            nl.kind = Tok::Newline;
            out.push_back(nl);
        }
        out.push_back(end);
        return out;
    }

private:
    // Gives 0 past the end of the text, which matches none of the characters it is compared with,
    // so callers need no length test.
    char16_t Next(std::size_t ahead) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : char16_t(0);
    }
    int Column() const { return static_cast<int>(m_pos - m_lineStart); }
    void NewLine()
    {
        ++m_line;
        m_lineStart = m_pos;
    }

    // "_" followed by blanks and a line end joins the next line to this one.
    bool ContinuationFollows()
    {
        // Works on a copy of the position, so m_pos is unchanged when the answer is false.
        std::size_t p = m_pos + 1;
        while (p < m_text.size() && IsSpace(m_text[p]))
            ++p;
        if (p < m_text.size() && m_text[p] != u'\r' && m_text[p] != u'\n')
            return false;
        if (p < m_text.size() && m_text[p] == u'\r' && p + 1 < m_text.size() && m_text[p + 1] == u'\n')
            ++p;
        // The line end is swallowed, so no Newline token results, but NewLine still counts the
        // line and keeps later positions right.
        m_pos = p < m_text.size() ? p + 1 : p;
        NewLine();
        return true;
    }

    void SkipComment()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != u'\r' && m_text[m_pos] != u'\n')
            ++m_pos;
    }

    void ReadName(Token& t)
    {
        t.kind = Tok::Name;
        // Between brackets, anything but ] and a line end is part of the name, and kw stays None,
        // so [end if] is one ordinary name.
        if (m_text[m_pos] == u'[') {
            std::size_t end = m_pos + 1;
            while (end < m_text.size() && m_text[end] != u']' && m_text[end] != u'\r' && m_text[end] != u'\n')
                ++end;
            if (end >= m_text.size() || m_text[end] != u']')
                CompileError(kErrExpectedIdentifier, t.line, t.column);
            t.text.assign(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
        } else {
            std::size_t start = m_pos;
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                ++m_pos;
            t.text.assign(m_text.substr(start, m_pos - start));
            t.kw = KeywordOf(t.text);
        }
        if (t.text.size() > kMaxNameLength)
            CompileError(kErrIdentifierTooLong, t.line, t.column);
    }

    void ReadNumber(Token& t)
    {
        t.kind = Tok::Literal;
        std::size_t start = m_pos;
        bool isFloat = false;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                ++m_pos;
        }
        // The exponent is taken only if a digit follows the e and its optional sign. Otherwise
        // m_pos stays at the e: 1else gives the literal 1 and then the keyword Else.
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            std::size_t p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == u'+' || m_text[p] == u'-'))
                ++p;
            if (p < m_text.size() && m_text[p] >= u'0' && m_text[p] <= u'9') {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                    ++m_pos;
            }
        }
        // Only digits, a dot, an e or E and a sign get this far, so narrowing loses nothing.
        // std::from_chars ignores the process locale, so the dot is always the decimal point.
        std::string ascii;
        for (std::size_t i = start; i < m_pos; ++i)
            ascii.push_back(static_cast<char>(m_text[i]));
        double d = 0;
        auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
        // Out of range covers both ends: 1e999 is an error, 1e-999 becomes 0. The sign of the
        // exponent has to tell them apart, since from_chars leaves d unchanged in both cases.
        if (ec == std::errc::result_out_of_range) {
            if (ascii.find("e-") == std::string::npos && ascii.find("E-") == std::string::npos)
                CompileError(kErrInvalidNumber, t.line, t.column);
            d = 0;
        } else if (ec != std::errc() || !std::isfinite(d)) {
            CompileError(kErrInvalidNumber, t.line, t.column);
        }
        // Without a dot or exponent the smallest type that fits wins: 32767 is an Integer, 32768 a
        // Long, 2147483648 a Double. d is never negative, as a minus sign is a token of its own.
        if (!isFloat && d <= 32767)
            t.value = Value::Integer(static_cast<std::int16_t>(d));
        else if (!isFloat && d <= 2147483647.0)
            t.value = Value::Long(static_cast<std::int32_t>(d));
        else
            t.value = Value::Double(d);
    }

    // "&h"/"&o" followed by digits of its radix begins a number, which ends where its
    // digits end: (&h01or&h02) is 1 Or 2. A word whose digits begin with a letter and
    // run on into other letters reads as a name instead, unless those letters are an
    // operator: "x" &hex and "x" &hello join with the names hex and hello, &hFFor 1
    // is 255 Or 1.
    bool RadixDigitsFollow() const
    {
        bool hex = Next(1) == u'H' || Next(1) == u'h';
        std::size_t p = m_pos + 2;
        std::size_t first = p;
        while (p < m_text.size()) {
            char16_t c = m_text[p];
            // 8 and 9 count as digits after &o too, so &o8 goes to ReadRadix and ends as a syntax
            // error there.
            bool digit =
                hex ? (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')
                    : c >= u'0' && c <= u'9';
            if (!digit)
                break;
            ++p;
        }
        if (p == first)
            return false;
        if (p >= m_text.size() || !IsNameChar(m_text[p]) || (m_text[first] >= u'0' && m_text[first] <= u'9'))
            return true;
        std::size_t end = p;
        while (end < m_text.size() && IsNameChar(m_text[end]))
            ++end;
        // The remainder must be the operator and nothing more: &hFFor leaves "or" and is a number,
        // &hFFord leaves "ord" and is not.
        switch (KeywordOf(m_text.substr(p, end - p))) {
        case Kw::And:
        case Kw::Or:
        case Kw::Xor:
        case Kw::Eqv:
        case Kw::Imp:
        case Kw::Mod:
        case Kw::Is:
            return true;
        default:
            return false;
        }
    }

    void ReadRadix(Token& t)
    {
        t.kind = Tok::Literal;
        ++m_pos; // '&'
        int radix = 8;
        if (m_text[m_pos] == u'H' || m_text[m_pos] == u'h') {
            radix = 16;
            ++m_pos;
        } else if (m_text[m_pos] == u'O' || m_text[m_pos] == u'o') {
            ++m_pos;
        }
        unsigned long long v = 0;
        int digits = 0;
        while (m_pos < m_text.size()) {
            char16_t c = m_text[m_pos];
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (radix == 16 && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (radix == 16 && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                break;
            if (d >= radix)
                CompileError(kErrSyntax, t.line, t.column);
            // The limit is tested after each digit, so v cannot wrap, however many digits follow.
            v = v * radix + d;
            if (v > 0xFFFFFFFFull)
                CompileError(kErrInvalidNumber, t.line, t.column);
            ++digits;
            ++m_pos;
        }
        if (digits == 0)
            CompileError(kErrSyntax, t.line, t.column);
        bool forceLong = m_pos < m_text.size() && m_text[m_pos] == u'&';
        if (forceLong)
            ++m_pos;
        // Up to four hex digits (without "&") are a 16-bit pattern, anything longer a
        // 32-bit one; the value then takes the smallest type that holds it, so &hFFFF
        // and &hFFFFFFFF& are both the Integer -1 and &hFFFF& is the Long 65535.
        std::int32_t value = !forceLong && v <= 0xFFFF
                                 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        // So &h8000 is the Integer -32768, while &h8000& is the Long 32768 and &h10000 the Long
        // 65536.
        if (value >= -32768 && value <= 32767)
            t.value = Value::Integer(static_cast<std::int16_t>(value));
        else
            t.value = Value::Long(value);
    }

    void ReadString(Token& t)
    {
        t.kind = Tok::Literal;
        std::u16string s;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n')
                CompileError(kErrUnterminatedString, t.line, t.column);
            char16_t c = m_text[m_pos++];
            // Two quotes in a row stand for one quote and do not end the string: "a""b" gives a"b.
            if (c == u'"') {
                if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                    s.push_back(u'"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            s.push_back(c);
        }
        t.value = Value::Str(s);
    }

    void ReadDate(Token& t)
    {
        t.kind = Tok::Literal;
        std::size_t end = m_pos + 1;
        while (end < m_text.size() && m_text[end] != u'#' && m_text[end] != u'\r' && m_text[end] != u'\n')
            ++end;
        if (end >= m_text.size() || m_text[end] != u'#')
            CompileError(kErrSyntax, t.line, t.column);
        // The locale is fixed here, so a date literal does not depend on a setting of the caller.
        double serial;
        if (!ParseDate(m_text.substr(m_pos + 1, end - m_pos - 1), LocaleFor(1033), true, &serial))
            CompileError(kErrSyntax, t.line, t.column);
        t.value = Value::Date(serial);
        m_pos = end + 1;
    }

    // Steps over the character first, so Next(0) is the one behind it. Two characters join only
    // when they touch: "< >" with a blank gives Lt and Gt.
    void ReadOperator(Token& t)
    {
        char16_t c = m_text[m_pos++];
        switch (c) {
        case u':':
            t.kind = Tok::Colon;
            return;
        case u'(':
            t.kind = Tok::LParen;
            return;
        case u')':
            t.kind = Tok::RParen;
            return;
        case u',':
            t.kind = Tok::Comma;
            return;
        case u'.':
            t.kind = Tok::Dot;
            return;
        case u'=':
            // "=>" and "=<" are old spellings of ">=" and "<="
            if (Next(0) == u'>') {
                ++m_pos;
                t.kind = Tok::Ge;
            } else if (Next(0) == u'<') {
                ++m_pos;
                t.kind = Tok::Le;
            } else {
                t.kind = Tok::Eq;
            }
            return;
        case u'+':
            t.kind = Tok::Plus;
            return;
        case u'-':
            t.kind = Tok::Minus;
            return;
        case u'*':
            t.kind = Tok::Star;
            return;
        case u'/':
            t.kind = Tok::Slash;
            return;
        case u'\\':
            t.kind = Tok::Backslash;
            return;
        case u'^':
            t.kind = Tok::Caret;
            return;
        case u'&':
            t.kind = Tok::Amp;
            return;
        case u'<':
            if (Next(0) == u'>') {
                ++m_pos;
                t.kind = Tok::Ne;
            } else if (Next(0) == u'=') {
                ++m_pos;
                t.kind = Tok::Le;
            } else {
                t.kind = Tok::Lt;
            }
            return;
        case u'>':
            if (Next(0) == u'=') {
                ++m_pos;
                t.kind = Tok::Ge;
            } else if (Next(0) == u'<') {
                ++m_pos;
                t.kind = Tok::Ne;
            } else {
                t.kind = Tok::Gt;
            }
            return;
        default:
            CompileError(kErrInvalidCharacter, t.line, t.column);
        }
    }

    std::u16string_view m_text;
    std::size_t m_pos = 0;
    // Index in m_text of the current line's first character; Column subtracts it from m_pos.
    std::size_t m_lineStart = 0;
    int m_line = 1;
};

} // namespace

std::vector<Token> Tokenise(std::u16string_view text)
{
    return Lexer(text).Run();
}

bool IsReservedKeyword(Kw kw)
{
    // Ordinary names carry Kw::None and come out as not reserved, so the parser can ask about a
    // name token without testing for a keyword first.
    if (kw == Kw::None)
        return false;
    for (const KeywordEntry& k : kKeywords)
        if (k.kw == kw)
            return k.reserved;
    return false;
}

} // namespace platform::script::vbs
