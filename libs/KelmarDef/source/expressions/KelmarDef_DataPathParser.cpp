#include "KelmarDef_DataPathParser.h"

#include "KelmarDef_ConditionExpressionsParser.h"
#include "support/KelmarDef_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>
#include <zunt_Functor.h>

#include <climits>

namespace KelmarDef::DataPath {

namespace {

struct ParseNextCall
{
    Parser* parser;
    ExpressionPtr* root;
    int level;
    bool* carryOn;
};

void InvokeParseNext(const ParseNextCall& call)
{
    call.parser->ParseNext(*call.root, call.level, *call.carryOn);
}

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
    Textura::StringT<char16_t> text;
    stream->ReadToEnd(text);
    Run(text, tree);
}

void Parser::Run(const Textura::StringT<char16_t>& text, ExpressionPtr& tree)
{
    SetText(text);
    m_nDepth = 0;
    m_nNodes = 0;
    m_bStopped = false;
    tree = ExpressionPtr();
    if (AtEnd())
        return;
    ExpressionPtr root = GetExpression(-1);
    // Whatever is handed out can be written and evaluated: an open operand ("'a' &")
    // is refused here.
    if (!root.IsNull() && !root->IsComplete()) {
        Error(Pos(), Textura::StringT<char16_t>(u"Expression is not complete."));
        root = ExpressionPtr();
    }
    if (!m_bStopped)
        tree = root;
}

void Parser::Error(int position, const Textura::StringT<char16_t>& message)
{
    if (m_bStopped)
        return;
    DoError(-1, position, message, Textura::StringT<char16_t>(), false);
}

bool Parser::Deepen()
{
    if (m_bStopped)
        return false;
    if (++m_nNodes <= ConditionExpressions::kMaxExpressionDepth)
        return true;
    const Textura::StringT<char16_t> format =
        Private::LoadStringW(Private::IDS_ERR_EXPRESSION_TOO_DEEP, "IDS_ERR_EXPRESSION_TOO_DEEP");
    Lexmoor::ReaderBase::Error(-1, Pos(), format.c_str(), Pos(), ConditionExpressions::kMaxExpressionDepth);
    // Reported to a hook: the parse ends here, leaving every level as it is.
    m_bStopped = true;
    return false;
}

ExpressionPtr Parser::GetExpression(int level)
{
    const int start = Pos();
    SkipBlanks();
    if (AtEnd()) {
        Error(start, Textura::StringT<char16_t>(u"Expression expected"));
        return ExpressionPtr();
    }
    ExpressionPtr root = GetTerm();
    for (;;) {
        if (root.IsNull() || m_bStopped)
            return root;
        SkipBlanks();
        if (AtEnd())
            return root;
        bool carryOn = false;
        const ParseNextCall call{this, &root, level, &carryOn};
        zunt::ParamTraitsT<ParseNextCall>::Holder holder{&call};
        const zunt::FunctorT<void (*)(const ParseNextCall&), zunt::ParamTraitsT<ParseNextCall>> functor(
            &InvokeParseNext);
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecute_(&functor, &holder, info);
        if (info) {
            Error(Pos(), Textura::StringT<char16_t>(Textura::StringT<char>(info->GetMessage())));
            return root;
        }
        if (!carryOn)
            return root;
    }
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
    if (!SkipChar(u'(')) {
        Error(Pos(), Textura::StringT<char16_t>(u"Opening parenthesis expected"));
        return ExpressionPtr();
    }
    if (!Deepen())
        return ExpressionPtr();
    ExpressionPtr inner;
    {
        Private::DepthScope scope(m_nDepth);
        inner = GetExpression(-1);
        SkipBlanks();
        if (!SkipChar(u')')) {
            Error(Pos(), Textura::StringT<char16_t>(u"Closing parenthesis expected"));
            inner = ExpressionPtr();
        }
    }
    if (inner.IsNull())
        return ExpressionPtr();
    if (!inner->IsComplete()) {
        Error(Pos(), Textura::StringT<char16_t>(u"Expression is not complete."));
        return ExpressionPtr();
    }
    return ExpressionPtr(New<Parentheses>(inner));
}

ExpressionPtr Parser::GetLiteral()
{
    // At the opening quote; a doubled quote inside stands for one. Without a closing
    // quote the reading position stays at the opening one.
    const char16_t* start = m_pCur;
    ++m_pCur;
    Textura::StringT<char16_t> text;
    for (;;) {
        const char16_t* run = m_pCur;
        while (!AtEnd() && *m_pCur != u'\'')
            ++m_pCur;
        text += Textura::StringT<char16_t>(run, static_cast<int>(m_pCur - run));
        if (AtEnd()) {
            m_pCur = start;
            Error(Pos(), Textura::StringT<char16_t>(u"Literal expected"));
            return ExpressionPtr(New<Literal>(Textura::StringT<char16_t>()));
        }
        ++m_pCur;
        if (!TestChar(u'\''))
            break;
        text += u'\'';
        ++m_pCur;
    }
    return ExpressionPtr(New<Literal>(text));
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
