#include "KelmarDef_PathPanelMaskParser.h"

#include "KelmarDef_ConditionExpressionsParser.h"
#include "KelmarDef_Segment.h"
#include "support/KelmarDef_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

namespace KelmarDef::PathPanelMask {

namespace {} // namespace

Parser::Parser(Holdwell::CoPtrC<ISegment> segment) : m_pSegment(segment) {}
Parser::~Parser() = default;

void Parser::Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& result)
{
    Run(ReadAll(stream), result);
}

void Parser::Run(const Textura::StringT<char16_t>& text, ExpressionPtr& result)
{
    Start(text);
    m_nParenthesisDepth = 0;
    m_nBraceDepth = 0;
    result = ExpressionPtr();
    if (AtEnd())
        return;
    // What is handed out can be evaluated and written: an open operand ("'a' |")
    // is refused.
    Finish(GetExpression(), result);
}

ExpressionPtr Parser::GetExpression()
{
    return ReadExpression<ExpressionPtr>([this] { return GetTerm(); },
                                         [this](ExpressionPtr& root, bool& more) { ParseNext(root, more); });
}

void Parser::ParseNext(ExpressionPtr& root, bool& more)
{
    more = false;
    if (m_bStopped)
        return;
    ExpressionPtr node;
    if (SkipChar(u'|'))
        node = ExpressionPtr(New<Alter>());
    else if (SkipChar(u'&'))
        node = ExpressionPtr(New<Concat>());
    if (!node.IsNull()) {
        if (!Deepen())
            return;
        root = root->AppendRight(node);
        more = true;
        return;
    }
    if (TestChar(u')')) {
        if (m_nParenthesisDepth == 0) {
            root = ExpressionPtr();
            Fail(u"Unexpected closing parenthesis");
        }
        return;
    }
    if (TestChar(u'}')) {
        if (m_nBraceDepth == 0) {
            root = ExpressionPtr();
            Fail(u"Unexpected closing Braces");
        }
        return;
    }
    // A juxtaposed term makes a glue.
    if (!Deepen())
        return;
    const ExpressionPtr term = GetTerm();
    if (m_bStopped || term.IsNull())
        return;
    root = root->AppendRight(term);
    more = true;
}

ExpressionPtr Parser::GetTerm()
{
    if (m_bStopped)
        return ExpressionPtr();
    if (TestChar(u'('))
        return GetParentheses();
    if (TestChar(u'\''))
        return GetLiteral();
    if (TestString(u"if"))
        return GetIfOperator();
    if (TestString(u"DataLink"))
        return GetDataLink();
    return GetField();
}

ExpressionPtr Parser::GetParentheses()
{
    const ExpressionPtr inner =
        ReadParenthesised<ExpressionPtr>(m_nParenthesisDepth, [this] { return GetExpression(); });
    return inner.IsNull() ? ExpressionPtr() : ExpressionPtr(New<Parentheses>(inner));
}

ExpressionPtr Parser::GetLiteral()
{
    const char16_t* start = m_pCur;
    Textura::StringT<char16_t> text;
    if (TestChar(u'\'') && ReadQuoted(u'\'', text))
        return ExpressionPtr(New<Literal>(text));
    m_pCur = start;
    Fail(u"Literal expected");
    // Reported to a hook: the quote would be read again at every step, so the parse
    // ends here with what was built before.
    m_bStopped = true;
    return ExpressionPtr();
}

ExpressionPtr Parser::GetField()
{
    const int start = Pos();
    if (!SkipString(u"Field")) {
        Fail(u"Field Expression expected.");
        return ExpressionPtr();
    }
    SkipBlanks();
    if (!SkipChar(u'(')) {
        Fail(u"Opening parentheses expected");
        return ExpressionPtr();
    }
    SkipBlanks();
    const char16_t* run = m_pCur;
    while (!AtEnd() && *m_pCur != u')')
        ++m_pCur;
    const Textura::StringT<char16_t> path(run, static_cast<int>(m_pCur - run));
    if (path.IsEmpty()) {
        Fail(u"Tag path expected");
        return ExpressionPtr();
    }
    if (!m_pSegment.IsNull()) {
        Holdwell::AutoPtrC<FieldDef> fieldDef;
        if (!m_pSegment->FindFieldDefByPath(path, fieldDef, false))
            Lexmoor::ReaderBase::Error(-1, start, u"FieldDef %s is not found in section %s.", path.SQuote(),
                                       m_pSegment->GetID().SQuote());
    }
    if (!SkipChar(u')')) {
        Fail(u"Closing parentheses expected");
        return ExpressionPtr();
    }
    return ExpressionPtr(New<Field>(path));
}

ExpressionPtr Parser::GetDataLink()
{
    if (!SkipString(u"DataLink")) {
        Fail(u"DataLink Expression expected.");
        return ExpressionPtr();
    }
    SkipBlanks();
    if (!SkipChar(u'(')) {
        Fail(u"Opening parentheses expected");
        return ExpressionPtr();
    }
    const int open = Pos();
    SkipBlanks();
    const char16_t* run = m_pCur;
    int level = 0;
    while (!AtEnd() && !(*m_pCur == u')' && level == 0)) {
        if (*m_pCur == u'(')
            ++level;
        else if (*m_pCur == u')')
            --level;
        ++m_pCur;
    }
    const Textura::StringT<char16_t> path(run, static_cast<int>(m_pCur - run));
    if (path.IsEmpty()) {
        Fail(u"Data path expected");
        return ExpressionPtr();
    }
    if (!SkipChar(u')')) {
        Error(open, Textura::StringT<char16_t>(u"Closing parentheses expected"));
        return ExpressionPtr();
    }
    try {
        return ExpressionPtr(New<DataLink>(path));
    } catch (const Faulter::InformativeException& e) {
        Error(Pos(), Textura::StringT<char16_t>(Textura::StringT<char>(e.what())));
        return ExpressionPtr();
    }
}

bool Parser::GetBlock(ConditionExpressions::ExpressionPtr& condition, ExpressionPtr& expression)
{
    SkipBlanks();
    if (!SkipChar(u'[')) {
        Fail(u"Opening square bracket expected");
        return false;
    }
    SkipBlanks();
    const char16_t* run = m_pCur;
    while (!AtEnd() && *m_pCur != u']')
        ++m_pCur;
    const Textura::StringT<char16_t> text(run, static_cast<int>(m_pCur - run));
    if (text.IsEmpty()) {
        Fail(u"Condition expected");
        return false;
    }
    // The condition parser's own errors are reported here, so that a parse with a
    // hook goes on.
    try {
        ConditionExpressions::Parser(m_pSegment).Run(text, condition);
    } catch (const Faulter::InformativeException& e) {
        Error(Pos(), Textura::StringT<char16_t>(Textura::StringT<char>(e.what())));
        return false;
    }
    if (condition.IsNull() || !condition->IsComplete()) {
        Fail(u"Invalid Condition.");
        return false;
    }
    if (!SkipChar(u']')) {
        Fail(u"Closing square bracket expected");
        return false;
    }
    if (!SkipChar(u'{')) {
        Fail(u"Opening brace expected");
        return false;
    }
    {
        Private::DepthScope scope(m_nBraceDepth);
        expression = GetExpression();
    }
    if (m_bStopped)
        return false;
    SkipBlanks();
    if (!SkipChar(u'}')) {
        Fail(u"Closing brace expected");
        return false;
    }
    if (!expression.IsNull() && !expression->IsComplete()) {
        Fail(u"Expression is not complete.");
        return false;
    }
    return true;
}

ExpressionPtr Parser::GetIfOperator()
{
    if (!SkipString(u"if")) {
        Fail(u"If Expression expected.");
        return ExpressionPtr();
    }
    if (!Deepen())
        return ExpressionPtr();
    ConditionExpressions::ExpressionPtr condition;
    ExpressionPtr expression;
    if (!GetBlock(condition, expression))
        return ExpressionPtr();
    const Holdwell::AutoPtr<IfOperator> main =
        PathPanelMask::New<IfOperator>(condition, expression, ExpressionPtr());
    IfOperator* last = main.Get();
    SkipBlanks();
    while (SkipStringIC("else if")) {
        if (!Deepen() || !GetBlock(condition, expression))
            return ExpressionPtr();
        const Holdwell::AutoPtr<IfOperator> next =
            PathPanelMask::New<IfOperator>(condition, expression, ExpressionPtr());
        last->SetFalseExpression(ExpressionPtr(next));
        last = next.Get();
        SkipBlanks();
    }
    SkipBlanks();
    if (SkipStringIC("else")) {
        SkipBlanks();
        if (!SkipChar(u'{')) {
            Fail(u"Opening brace expected");
            return ExpressionPtr();
        }
        ExpressionPtr otherwise;
        {
            Private::DepthScope scope(m_nBraceDepth);
            otherwise = GetExpression();
        }
        if (m_bStopped)
            return ExpressionPtr();
        SkipBlanks();
        if (!SkipChar(u'}')) {
            Fail(u"Closing brace expected");
            return ExpressionPtr();
        }
        if (!otherwise.IsNull() && !otherwise->IsComplete()) {
            Fail(u"Expression is not complete.");
            return ExpressionPtr();
        }
        last->SetFalseExpression(otherwise);
    }
    return ExpressionPtr(main);
}

} // namespace KelmarDef::PathPanelMask
