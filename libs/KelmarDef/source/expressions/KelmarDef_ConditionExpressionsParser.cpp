/*
 * Recursive descent parser that turns a condition text into a tree of expression nodes. Run loads
 * the text and resets the counters, then GetExpression reads operands and operators from left to
 * right and passes each to CombineExpressions, whose result becomes the tree so far. All reading
 * methods share the cursor m_pCur, so the order in which they try a spot decides how it is
 * understood. Parentheses recurse into GetExpression, and m_nDepth tells the inner call that a
 * closing parenthesis may end it.
 */
#include "KelmarDef_ConditionExpressionsParser.h"

#include "KelmarDef_Segment.h"
#include "support/KelmarDef_Resources.h"

#include <Textura_Functions.h>

namespace KelmarDef::ConditionExpressions {

namespace {

// The operator keywords in the order they are tried, with the comparison code
// (0 for and, or).
struct Keyword
{
    const char* text;
    std::uint32_t code;
};
constexpr Keyword kOperators[] = {
    {"eq", CMP_EQ}, {"ne", CMP_NE}, {"gt", CMP_GT}, {"ge", CMP_GE},
    {"lt", CMP_LT}, {"le", CMP_LE}, {"and", 0},     {"or", 0},
};

} // namespace

Parser::Parser() = default;
// An empty lookup turns the field checks off, since GetFieldRef tests m_Lookup before using it.
Parser::Parser(FieldLookup lookup) : m_Lookup(std::move(lookup)) {}
Parser::Parser(Holdwell::CoPtrC<ISegment> segment)
{
    // Without a segment every field reference is accepted.
    if (!segment.IsNull())
        m_Lookup = [segment](const Textura::StringT<char16_t>& path) {
            // The definition found is dropped; only whether the path resolves counts here.
            Holdwell::AutoPtrC<FieldDef> fieldDef;
            return segment->FindFieldDefByPath(path, fieldDef, false);
        };
}

Parser::~Parser() = default;

void Parser::Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& result)
{
    Run(ReadAll(stream), result);
}

void Parser::Run(const Textura::StringT<char16_t>& text, ExpressionPtr& result)
{
    SetText(text);
    // Both counters restart with each text, so one Parser can run several in turn.
    m_nDepth = 0;
    m_nNodes = 0;
    if (AtEnd()) {
        result = ExpressionPtr();
        return;
    }
    ExpressionPtr tree = GetExpression();
    // An operator at the end ("a eq", "NOT") leaves an open operand.
    if (!tree->IsComplete())
        Error(Pos(), u"Expression is not complete.");
    // Assigned last, so a parse that fails leaves the caller's result as it was.
    result = tree;
}

// Callers run straight on after an error as if their check had held, so they rely on Error not
// returning.
template <class... A>
void Parser::ResourceError(unsigned id, const char* idText, const A&... args)
{
    const Textura::StringT<char16_t> format = Private::LoadStringW(id, idText);
    Error(Pos(), format.c_str(), args...);
}

// A '+' does not end a word: "a+b" is one word, while "a +b" gives "a" and leaves the '+' for
// GetExpression. A comma ends a word only in a parameter list. The result is empty when the cursor
// already stands on a stop character or at the end.
Textura::StringT<char16_t> Parser::ReadWord(bool inParams)
{
    const char16_t* start = m_pCur;
    while (!AtEnd()) {
        const char16_t c = *m_pCur;
        if (Textura::IsSpace(c) || c == u'|' || c == u'&' || c == u'(' || c == u')' ||
            (inParams && c == u','))
            break;
        ++m_pCur;
    }
    return Textura::StringT<char16_t>(start, static_cast<int>(m_pCur - start));
}

// Nothing lowers m_nNodes during a run, so the limit is on the total of operators, NOTs,
// parentheses and method calls, not on their nesting: "a eq b and c eq d" counts 3. A count equal
// to kMaxExpressionDepth is still accepted.
void Parser::Deepen()
{
    if (++m_nNodes > kMaxExpressionDepth)
        ResourceError(Private::IDS_ERR_EXPRESSION_TOO_DEEP, "IDS_ERR_EXPRESSION_TOO_DEEP", Pos(),
                      kMaxExpressionDepth);
}

ExpressionPtr Parser::GetExpression()
{
    SkipBlanks();
    if (AtEnd())
        ResourceError(Private::IDS_ERR_EXPRESSION_EXPECTED, "IDS_ERR_EXPRESSION_EXPECTED");
    // The first token is not tried as a binary operator, so a leading "eq" is read as a field
    // reference.
    ExpressionPtr tree = GetUnaryExpression();
    if (tree.IsNull())
        tree = GetTerm(false);
    for (;;) {
        SkipBlanks();
        if (AtEnd())
            return tree;
        bool matched = false;
        for (const Keyword& keyword : kOperators) {
            if (!SkipStringIC(keyword.text))
                continue;
            Deepen();
            ExpressionPtr node;
            if (keyword.code != 0)
                node = ExpressionPtr(New<Comparison>(keyword.code));
            else if (keyword.text[0] == 'a')
                node = ExpressionPtr(New<BoolAnd>());
            else
                node = ExpressionPtr(New<BoolOr>());
            tree = CombineExpressions(tree, node);
            matched = true;
            break;
        }
        if (matched)
            continue;
        if (SkipChar(u'+')) {
            Deepen();
            tree = CombineExpressions(tree, ExpressionPtr(New<Concat>()));
            continue;
        }
        // The parenthesis stays in the text for GetParentheses to consume.
        if (TestChar(u')')) {
            if (m_nDepth > 0)
                return tree;
            ResourceError(Private::IDS_ERR_UNEXPECTED_CLOSING_PARANTHESIS,
                          "IDS_ERR_UNEXPECTED_CLOSING_PARANTHESIS");
        }
        ExpressionPtr operand = GetUnaryExpression();
        if (operand.IsNull())
            operand = GetTerm(false);
        tree = CombineExpressions(tree, operand);
    }
}

// The BoolNot is returned without its operand, which GetExpression reads on a later pass and joins
// through CombineExpressions.
ExpressionPtr Parser::GetUnaryExpression()
{
    if (!SkipStringIC("not"))
        return ExpressionPtr();
    Deepen();
    SkipBlanks();
    return ExpressionPtr(New<BoolNot>());
}

ExpressionPtr Parser::GetTerm(bool inParams)
{
    if (TestChar(u'('))
        return GetParentheses();
    if (TestChar(u'\''))
        return GetLiteral();
    if (TestChar(u'$'))
        return GetVariable();
    // Must come before GetFieldRef, which would take the method name as a field.
    ExpressionPtr method = GetMethod(inParams);
    if (!method.IsNull())
        return method;
    return GetFieldRef(inParams);
}

ExpressionPtr Parser::GetParentheses()
{
    if (!SkipChar(u'('))
        Error(Pos(), u"Opening parenthesis expected");
    Deepen();
    // Keeps m_nDepth above zero while the inner expression is read; otherwise its ')' would be
    // reported as unexpected.
    Private::DepthScope scope(m_nDepth);
    const ExpressionPtr inner = GetExpression();
    SkipBlanks();
    if (!SkipChar(u')'))
        Error(Pos(), u"Closing parenthesis expected");
    if (!inner->IsComplete())
        Error(Pos(), u"Expression is not complete.");
    return ExpressionPtr(New<Parentheses>(inner));
}

ExpressionPtr Parser::GetLiteral()
{
    Textura::StringT<char16_t> text;
    if (!ReadQuoted(u'\'', text))
        ResourceError(Private::IDS_ERR_LITERAL_EXPECTED, "IDS_ERR_LITERAL_EXPECTED");
    return ExpressionPtr(New<StringLiteral>(text));
}

ExpressionPtr Parser::GetVariable()
{
    Textura::StringT<char16_t> name;
    if (!ReadQuoted(u'$', name))
        Error(Pos(), u"Variable expected");
    return ExpressionPtr(New<Variable>(name));
}

// At least one parameter is needed: in "MatchRegExp()" GetTerm finds an empty word at the ')' and
// raises the field reference error. A parameter is a single term, so operators fit into one only
// within parentheses.
ExpressionPtr Parser::GetMethod(bool inParams)
{
    const char16_t* start = m_pCur;
    const Textura::StringT<char16_t> word = ReadWord(inParams);
    if (word.IsEmpty() || !(word == u"MatchRegExp")) {
        // Rewinds so that GetFieldRef can read the same word again.
        m_pCur = start;
        return ExpressionPtr();
    }
    SkipBlanks();
    if (!SkipChar(u'('))
        Error(Pos(), u"Opening parenthesis expected");
    Deepen();
    ExpressionArray params;
    for (;;) {
        SkipBlanks();
        if (AtEnd())
            Error(Pos(), u"Closing parenthesis expected");
        params.Add(GetTerm(true));
        if (SkipChar(u')'))
            break;
        if (!SkipChar(u','))
            Error(Pos(), u"Comma expected");
    }
    MethodPtr method = Method::Create(word);
    method->SetParams(params);
    return ExpressionPtr(method);
}

// Strips block selectors and leading dots, then looks up the rest. For ":ROOTBLOCK:.Name", i is 0
// and close is 10, so reading goes on at 11; the dot is dropped because path is still empty, and
// "Name" is looked up. Several selectors may follow each other, but none may come after the path
// has begun.
void Parser::CheckFieldRef(const Textura::StringT<char16_t>& word)
{
    Textura::StringT<char16_t> path;
    const int length = word.Length();
    for (int i = 0; i < length;) {
        const char16_t c = word[i];
        if (c == u':') {
            if (!path.IsEmpty())
                ResourceError(Private::IDS_ERR_UNEXPECTED_EXPRESSION, "IDS_ERR_UNEXPECTED_EXPRESSION", word);
            int close = i + 1;
            while (close < length && word[close] != u':')
                ++close;
            if (close >= length)
                ResourceError(Private::IDS_ERR_UNCLOSED_VALUE, "IDS_ERR_UNCLOSED_VALUE", word);
            const Textura::StringT<char16_t> selector = word.Substring(i + 1, close - 1);
            if (!(selector == u"ROOTBLOCK") && !(selector == u"PARENTBLOCK"))
                ResourceError(Private::IDS_ERR_INVALID_BLOCK_PATH, "IDS_ERR_INVALID_BLOCK_PATH", word);
            i = close + 1;
            continue;
        }
        if (!(c == u'.' && path.IsEmpty()))
            path += c;
        ++i;
    }
    if (!m_Lookup(path))
        ResourceError(Private::IDS_ERR_FIELD_DEF_NOT_FOUND, "IDS_ERR_FIELD_DEF_NOT_FOUND", word.SQuote());
}

ExpressionPtr Parser::GetFieldRef(bool inParams)
{
    const Textura::StringT<char16_t> word = ReadWord(inParams);
    if (!word.IsEmpty() && m_Lookup)
        CheckFieldRef(word);
    if (word.IsEmpty())
        ResourceError(Private::IDS_ERR_FIELD_REFERENCE_EXPECTED, "IDS_ERR_FIELD_REFERENCE_EXPECTED");
    // The node keeps the whole word, selectors included; the shortened path serves the lookup
    // only.
    return ExpressionPtr(New<FieldRef>(word));
}

} // namespace KelmarDef::ConditionExpressions
