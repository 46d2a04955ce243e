#include "KelmarDef_DataPathParser.h"

#include "KelmarDef_ConditionExpressionsParser.h"
#include "support/KelmarDef_Resources.h"

#include <Textura_Functions.h>

#include <climits>

namespace KelmarDef::DataPath {

namespace {

// A decimal integer, blanks around it allowed; false for anything else or for a
// number past the range of int.
bool ReadPosition(const Textura::StringT<char16_t>& text, int& position)
{
    int i = 0;
    const int n = text.Length();
    while (i < n && Textura::IsSpace(text[i]))
        ++i;
    const bool negative = i < n && text[i] == u'-';
    if (negative)
        ++i;
    const int digits = i;
    long long value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > INT_MAX)
            return false;
    }
    if (i == digits)
        return false;
    while (i < n && Textura::IsSpace(text[i]))
        ++i;
    if (i != n)
        return false;
    position = static_cast<int>(negative ? -value : value);
    return true;
}

} // namespace

Parser::Parser() = default;
Parser::~Parser() = default;

void Parser::Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& tree)
{
    Run(ReadAll(stream), tree);
}

void Parser::Run(const Textura::StringT<char16_t>& text, ExpressionPtr& tree)
{
    Start(text);
    m_nDepth = 0;
    tree = ExpressionPtr();
    if (AtEnd())
        return;
    // Whatever is handed out can be written and evaluated: an open operand ("'a' &")
    // is refused.
    Finish(GetExpression(-1), tree);
}

ExpressionPtr Parser::GetExpression(int level)
{
    return ReadExpression<ExpressionPtr>(
        [this] { return GetTerm(); },
        [this, level](ExpressionPtr& root, bool& carryOn) { ParseNext(root, level, carryOn); });
}

void Parser::ParseNext(ExpressionPtr& root, int level, bool& carryOn)
{
    carryOn = false;
    ExpressionPtr node;
    if (SkipChar(u'|'))
        node = ExpressionPtr(New<Alter>());
    else if (SkipChar(u'&'))
        node = ExpressionPtr(New<Concat>());
    else if (SkipChar(u'.'))
        node = ExpressionPtr(New<Member>());
    if (!node.IsNull()) {
        if (!Deepen())
            return;
        root = root->AppendRight(node);
        carryOn = true;
        return;
    }
    if (!TestChar(u')')) {
        const ExpressionPtr term = GetTerm();
        if (term.IsNull())
            return;
        root = root->AppendRight(term);
        carryOn = true;
        return;
    }
    // A ")" closes the argument of a keyword term or a parenthesised expression;
    // outside every bracket it is an error.
    if (level != -1 && level == m_nDepth)
        return;
    if (m_nDepth > 0)
        return;
    root = ExpressionPtr();
    Error(Pos(), Textura::StringT<char16_t>(u"Unexpected closing parenthesis"));
}

ExpressionPtr Parser::GetTerm()
{
    if (m_bStopped)
        return ExpressionPtr();
    if (TestChar(u'('))
        return GetParentheses();
    if (TestChar(u'\''))
        return GetLiteral();
    if (TestString(u"Document"))
        return GetDocument();
    if (TestString(u"Block"))
        return GetBlock();
    return GetField();
}

ExpressionPtr Parser::GetParentheses()
{
    const ExpressionPtr inner =
        ReadParenthesised<ExpressionPtr>(m_nDepth, [this] { return GetExpression(-1); });
    return inner.IsNull() ? ExpressionPtr() : ExpressionPtr(New<Parentheses>(inner));
}

ExpressionPtr Parser::GetLiteral()
{
    // At the opening quote. Without a closing quote the reading position stays at
    // the opening one.
    const char16_t* start = m_pCur;
    Textura::StringT<char16_t> text;
    if (ReadQuoted(u'\'', text))
        return ExpressionPtr(New<Literal>(text));
    m_pCur = start;
    Error(Pos(), Textura::StringT<char16_t>(u"Literal expected"));
    return ExpressionPtr(New<Literal>(Textura::StringT<char16_t>()));
}

ExpressionPtr Parser::GetDocument()
{
    return GetKeywordTerm(true);
}

ExpressionPtr Parser::GetBlock()
{
    return GetKeywordTerm(false);
}

// The argument of a keyword term: a complete expression with a text value.
#define DATAPATH_CHECK_ARGUMENT(argument)                                                                    \
    do {                                                                                                     \
        if ((argument).IsNull()) {                                                                           \
            Error(Pos(), Textura::StringT<char16_t>(u"Expression expected"));                                \
            return ExpressionPtr();                                                                          \
        }                                                                                                    \
        if (!(argument)->IsCompleteForStringResult()) {                                                      \
            Error(Pos(), Textura::StringT<char16_t>(u"Expression must have string result"));                 \
            return ExpressionPtr();                                                                          \
        }                                                                                                    \
        if (!(argument)->IsComplete()) {                                                                     \
            Error(Pos(), Textura::StringT<char16_t>(u"Expression is not complete."));                        \
            return ExpressionPtr();                                                                          \
        }                                                                                                    \
    } while (0)

ExpressionPtr Parser::GetKeywordTerm(bool isDocument)
{
    if (!SkipString(isDocument ? u"Document" : u"Block")) {
        Error(Pos(), Textura::StringT<char16_t>(isDocument ? u"'Document' keyword expected."
                                                           : u"'Block' keyword expected."));
        return ExpressionPtr();
    }
    SkipBlanks();
    if (!SkipChar(u'(')) {
        Error(Pos(), Textura::StringT<char16_t>(u"Opening parenthesis expected"));
        return ExpressionPtr();
    }
    if (!Deepen())
        return ExpressionPtr();
    SkipBlanks();
    const ExpressionPtr argument = GetExpression(m_nDepth);
    if (m_bStopped)
        return ExpressionPtr();
    DATAPATH_CHECK_ARGUMENT(argument);
    if (!SkipChar(u')')) {
        Error(Pos(), Textura::StringT<char16_t>(u"Closing parenthesis expected"));
        return ExpressionPtr();
    }
    if (isDocument)
        return ExpressionPtr(New<document>(argument));
    return ExpressionPtr(New<block>(argument));
}

ExpressionPtr Parser::GetField()
{
    if (!SkipString(u"Field")) {
        Error(Pos(), Textura::StringT<char16_t>(u"Field Expression expected."));
        return ExpressionPtr();
    }
    SkipBlanks();
    if (!SkipChar(u'(')) {
        Error(Pos(), Textura::StringT<char16_t>(u"Opening braces expected"));
        return ExpressionPtr();
    }
    if (!Deepen())
        return ExpressionPtr();
    SkipBlanks();
    const ExpressionPtr argument = GetExpression(m_nDepth);
    if (m_bStopped)
        return ExpressionPtr();
    DATAPATH_CHECK_ARGUMENT(argument);
    SkipBlanks();
    if (!SkipChar(u')')) {
        Error(Pos(), Textura::StringT<char16_t>(u"Closing braces expected"));
        return ExpressionPtr();
    }
    SkipBlanks();
    int position = 0;
    if (SkipChar(u'[')) {
        SkipBlanks();
        const char16_t* start = m_pCur;
        while (!AtEnd() && *m_pCur != u']')
            ++m_pCur;
        if (!ReadPosition(Textura::StringT<char16_t>(start, static_cast<int>(m_pCur - start)), position)) {
            Error(Pos(), Textura::StringT<char16_t>(u"Invalid field position"));
            return ExpressionPtr();
        }
        if (!SkipChar(u']')) {
            Error(Pos(), Textura::StringT<char16_t>(u"Closing 1braces expected"));
            return ExpressionPtr();
        }
    }
    return ExpressionPtr(New<field>(argument, position));
}

} // namespace KelmarDef::DataPath
