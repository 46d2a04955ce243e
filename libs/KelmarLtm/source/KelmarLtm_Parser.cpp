/*
 * Parses the date notation and, on request, evaluates it. PrepareStream copies the text into
 * m_Text without comments, GetExpression and ParseNext read it item by item and attach the nodes
 * to the tree, and Run_ precompiles the finished tree. The overloads of Run that take a range then
 * compile it. Stream positions are used as indexes into m_Text, so the stream and the string have
 * to change together. Error calls the handler if there is one and throws otherwise, which means
 * that code after a call to Error must still return a failure.
 */
#include <KelmarLtm_Parser.h>

#include "KelmarLtm_Budget.h"
#include "KelmarLtm_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>
#include <zunt_Functor.h>

#include <platform/chartype.h>

namespace KelmarLtm {

namespace {

using String = Textura::StringT<char16_t>;
using Private::LoadStringW;

// The message of an error information (Windows-1252) as wide text.
String MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    const Textura::StringT<char> narrow(info->GetMessage(), info->GetMessageLength());
    return String(narrow);
}

// A full stop is not listed because it stays part of the word it ends; GetLiteral and MatchKeyword
// treat it on their own.
bool IsWordEnd(char16_t c)
{
    switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'-':
    case u'/':
    case u',':
        return true;
    default:
        return Textura::IsSpace(c);
    }
}

struct Keyword
{
    const char16_t* text;
    int length;
};

// The lengths count characters without the terminating zero and must match the texts, since
// MatchKeyword compares exactly that many.
constexpr Keyword kMitte{u"Mitte", 5}, kUm{u"um", 2}, kCa{u"ca", 2}, kVor{u"vor", 3}, kNach{u"nach", 4};
constexpr Keyword kHalf{u"H\u00E4lfte", 6}, kThird{u"Drittel", 7}, kQuarter{u"Viertel", 7};

// Keeps a depth counter raised while a bracketed expression is read, on every path.
class DepthScope
{
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

} // namespace

Parser::Parser() : m_TextStream(u"", 0) {}

// ---- entry points -------------------------------------------------------------------------

bool Parser::Run(ExpressionPtr& expression, const String& text, bool precompile,
                 Faulter::ExceptionInfoPtr& info)
{
    // The unclosed comment is returned like every other error: callers of this form
    // swallow failures and must not meet an exception.
    bool prepared = false;
    Faulter::SafeExecuteCall([&] { prepared = PrepareStream(text); }, info);
    if (!prepared || m_Text.IsEmpty()) {
        // Text that is empty once comments are removed is no error: the result is false and the
        // error information is cleared. After a failed preparation the information is kept for the
        // caller.
        expression = nullptr;
        if (prepared)
            info = nullptr;
        return false;
    }
    // The counters belong to one run. Left over from an earlier text, they would use up its limits
    // or make a stray closing bracket look expected.
    m_nParenthesisDepth = 0;
    m_nBracketDepth = 0;
    m_nItems = 0;
    Faulter::SafeExecuteCall([&] { Run_(&expression, precompile); }, info);
    return !expression.IsNull();
}

bool Parser::Run(ExpressionPtr& expression, const String& text, bool precompile)
{
    Faulter::ExceptionInfoPtr info;
    return Run(expression, text, precompile, info);
}

bool Parser::Run(TimeRange& range, const String& text, const CompilationContext& context,
                 Faulter::ExceptionInfoPtr& info)
{
    info = nullptr;
    // Blank text returns false without an error and leaves the range as it was, unlike the failure
    // below, which empties it.
    if (Textura::ContainsOnlySpaces(text.c_str(), text.Length()))
        return false;
    ExpressionPtr tree;
    Run(tree, text, true, info);
    // The tree is null after an error, but also when precompiling found no date, as for "ohne
    // Datum". In the second case the information is null too, so callers can tell the two apart.
    if (!tree) {
        range.Empty();
        return false;
    }
    Faulter::SafeExecuteCall([&] { Compile(tree, context, range); }, info);
    return info.IsNull();
}

bool Parser::Run(TimeRange& range, const String& text, const CompilationContext& context)
{
    Faulter::ExceptionInfoPtr info;
    const bool result = Run(range, text, context, info);
    // This form has no parameter for the error, so it goes to the handler or is thrown. The
    // position is 0 because the information gives none here.
    if (info) {
        Error(0, MessageOf(info));
        return false;
    }
    return result;
}

void Parser::Run_(ExpressionPtr* expression, bool precompile)
{
    *expression = nullptr;
    ExpressionPtr tree = GetExpression();
    if (tree && precompile) {
        // Lives only until the tree is precompiled, then the thread's former budget is back, also
        // when the limit was exceeded and an exception leaves the block.
        const Private::PrecompileBudget budget(kMaxPrecompiledNodes);
        tree = tree->Precompile(0);
    }
    *expression = tree;
}

void Parser::Compile(ExpressionPtr expression, CompilationContext context, TimeRange& range)
{
    range = expression->Compile(context);
}

ExpressionPtr Parser::AppendRight(const ExpressionPtr& root, const ExpressionPtr& node)
{
    // Without a root the node becomes the root. "- 1970" starts this way: the dash finds nothing
    // on its left and stays a span without a start.
    if (!root)
        return node;
    return root->AppendRight(node);
}

void Parser::Error(int position, const String& message)
{
    if (m_OnError.function) {
        m_OnError.function(m_OnError.object, *this, position, message);
        return;
    }
    Faulter::ThrowException_(message.c_str(), message.Length());
}

// ---- preparation --------------------------------------------------------------------------

bool Parser::PrepareStream(const String& text)
{
    m_PreparedText.Clear();
    m_Text.Empty();
    // The stream is pointed at the emptied text at once, so that a failure further down does not
    // leave it on the text of an earlier run.
    m_TextStream.SetRange(m_Text);
    Streams::MemTextReadStreamT<char16_t> input(text);
    input.SkipWhiteSpace();
    while (!input.AtEnd()) {
        const char16_t c = input.GetChar();
        if (c != u'{') {
            m_PreparedText.WriteChar(c);
            continue;
        }
        // Comments nest; one leaves nothing behind.
        int depth = 1;
        // The depth goes up and down with the inner braces: "{a{b}c}" counts 1, 2, 1, 0 and ends
        // at the last brace. If the text ends first, the depth is still positive and the comment
        // is unclosed.
        while (depth > 0 && !input.AtEnd()) {
            const char16_t inner = input.GetChar();
            if (inner == u'{')
                ++depth;
            else if (inner == u'}')
                --depth;
        }
        if (depth > 0) {
            Error(text.Length(), LoadStringW(Private::IDS_ERR_CLOSING_CURLY_BRACE_EXPECTED,
                                             "IDS_ERR_CLOSING_CURLY_BRACE_EXPECTED"));
            return false;
        }
        // White space after a comment goes as well, so "19{x} 50" becomes the single word "1950".
        // Space before the comment has already been copied and stays.
        input.SkipWhiteSpace();
    }
    m_Text = m_PreparedText.GetString();
    m_TextStream.SetRange(m_Text);
    return true;
}

// ---- parsing ------------------------------------------------------------------------------

void Parser::CountItem()
{
    // Operators, keywords, words and opening brackets each count as one item, which bounds the
    // size of the tree and the work done on it.
    if (++m_nItems > kMaxItems)
        KELMARLTM_THROW(IDS_ERR_EXPRESSION_TOO_COMPLEX);
}

bool Parser::MatchKeyword(const char16_t* keyword, int length, bool dotEnds)
{
    const int position = m_TextStream.PosChar32();
    // One character more than the keyword is required, so a keyword at the very end of the text
    // does not match and is read as an ordinary word.
    if (m_Text.Length() - position < length + 1)
        return false;
    const char16_t* at = m_Text.c_str() + position;
    if (platform::CompareStringOrdinal(at, length, keyword, length, true) != 2)
        return false;
    // The keyword has to be a whole word, or "Umbau" would begin with "um". With dotEnds a full
    // stop may end it too, as in "ca.1950".
    const char16_t after = at[length];
    if (!IsWordEnd(after) && !(dotEnds && after == u'.'))
        return false;
    // The character that ended the keyword is consumed together with it.
    m_TextStream.SeekChar32(length + 1, Streams::dirCur);
    return true;
}

ExpressionPtr Parser::GetExpression()
{
    int position = m_TextStream.PosChar32();
    m_TextStream.SkipWhiteSpace();
    if (m_TextStream.AtEnd()) {
        Error(position, LoadStringW(Private::IDS_ERR_EXPRESSION_EXPECTED, "IDS_ERR_EXPRESSION_EXPECTED"));
        return ExpressionPtr();
    }
    // The first item is read outside the loop because it may be absent: before a dash or comma
    // GetLiteral returns null, and the operator then becomes the root.
    ExpressionPtr root = GetUnaryOperator();
    if (!root)
        root = GetTerm();
    for (;;) {
        m_TextStream.SkipWhiteSpace();
        if (m_TextStream.AtEnd())
            return root;
        position = m_TextStream.PosChar32();
        bool more = false;
        Faulter::ExceptionInfoPtr info;
        // Errors from attaching a node carry no position. They are caught here and passed on with
        // the start of the item that caused them, and the partial tree is discarded.
        Faulter::SafeExecuteCall([&] { ParseNext(&root, more); }, info);
        if (info) {
            root = nullptr;
            Error(position, MessageOf(info));
            return root;
        }
        // Every item consumes text; this guards the loop should one ever not.
        if (!more || m_TextStream.PosChar32() == position)
            return root;
    }
}

void Parser::ParseNext(ExpressionPtr* root, bool& more)
{
    more = true;
    if (m_TextStream.Match(u'-') || m_TextStream.Match(u'/')) {
        CountItem();
        *root = AppendRight(*root, NewExpression<Interval>());
        return;
    }
    if (m_TextStream.Match(u',')) {
        CountItem();
        *root = AppendRight(*root, NewExpression<Group>());
        return;
    }
    const struct
    {
        const Keyword& keyword;
        PartTypeEnum type;
    } parts[] = {{kHalf, ptHalf}, {kThird, ptThird}, {kQuarter, ptQuarter}};
    for (const auto& part : parts) {
        if (MatchKeyword(part.keyword.text, part.keyword.length, false)) {
            CountItem();
            *root = AppendRight(*root, NewExpression<Part>(part.type));
            return;
        }
    }
    const char16_t next = m_TextStream.PeekChar();
    // Inside parentheses the character is left in the stream and ends the inner expression;
    // GetBracketed then consumes it. In "([1950)" it ends the content of the brackets, which then
    // complain that "]" was expected. At depth 0 nothing was opened and it is an error.
    if (next == u')') {
        more = false;
        if (m_nParenthesisDepth == 0) {
            *root = nullptr;
            Error(m_TextStream.PosChar32(), LoadStringW(Private::IDS_ERR_UNEXPECTED_CLOSING_PARENTHESIS,
                                                        "IDS_ERR_UNEXPECTED_CLOSING_PARENTHESIS"));
        }
        return;
    }
    if (next == u']') {
        more = false;
        if (m_nBracketDepth == 0) {
            *root = nullptr;
            Error(m_TextStream.PosChar32(), LoadStringW(Private::IDS_ERR_UNEXPECTED_CLOSING_BRACKET,
                                                        "IDS_ERR_UNEXPECTED_CLOSING_BRACKET"));
        }
        return;
    }
    // PrepareStream has removed the comments with their braces, so a closing brace at this point
    // had no opening one.
    if (next == u'}') {
        more = false;
        *root = nullptr;
        Error(m_TextStream.PosChar32(), LoadStringW(Private::IDS_ERR_UNEXPECTED_CLOSING_CURLY_BRACE,
                                                    "IDS_ERR_UNEXPECTED_CLOSING_CURLY_BRACE"));
        return;
    }
    ExpressionPtr node = GetUnaryOperator();
    if (!node)
        node = GetTerm();
    if (node)
        *root = AppendRight(*root, node);
}

Holdwell::AutoPtr<UnaryOperator> Parser::GetUnaryOperator()
{
    ModificationTypeEnum type;
    if (MatchKeyword(kMitte.text, kMitte.length, false)) {
        type = mtMiddle;
    } else if (MatchKeyword(kUm.text, kUm.length, false)) {
        type = mtAbout;
    } else if (MatchKeyword(kCa.text, kCa.length, true)) {
        type = mtAbout;
        // Allows for a full stop set apart from the word, as in "ca . 1950". The one in "ca.1950"
        // was already consumed by MatchKeyword.
        m_TextStream.SkipWhiteSpace();
        m_TextStream.Match(u'.');
    } else if (MatchKeyword(kVor.text, kVor.length, false)) {
        type = mtBefore;
    } else if (MatchKeyword(kNach.text, kNach.length, false)) {
        type = mtAfter;
    } else {
        return Holdwell::AutoPtr<UnaryOperator>();
    }
    CountItem();
    return NewExpression<Modification>(type);
}

Holdwell::AutoPtr<Term> Parser::GetTerm()
{
    const char16_t next = m_TextStream.PeekChar();
    if (next == u'(')
        return GetParentheses();
    if (next == u'[')
        return GetBrackets();
    return GetLiteral();
}

template <class T>
Holdwell::AutoPtr<T> Parser::GetBracketed(char16_t open, char16_t close, int& depth, unsigned openExpected,
                                          const char* openText, unsigned closeExpected, const char* closeText)
{
    if (!m_TextStream.Match(open)) {
        Error(m_TextStream.PosChar32(), LoadStringW(openExpected, openText));
        return Holdwell::AutoPtr<T>();
    }
    CountItem();
    // Each level of brackets recurses through GetExpression, so the sum of both depths is limited
    // to bound the use of the stack. The test comes before the counter is raised, which lets
    // exactly kMaxDepth levels be open.
    if (m_nParenthesisDepth + m_nBracketDepth >= kMaxDepth)
        KELMARLTM_THROW(IDS_ERR_EXPRESSION_TOO_COMPLEX);
    ExpressionPtr inner;
    {
        // The counter stays raised until the closing character has been matched, and the scope
        // lowers it again even when an exception passes through.
        const DepthScope scope(depth);
        inner = GetExpression();
        m_TextStream.SkipWhiteSpace();
        if (!m_TextStream.Match(close)) {
            inner = nullptr;
            Error(m_TextStream.PosChar32(), LoadStringW(closeExpected, closeText));
        }
    }
    if (!inner)
        return Holdwell::AutoPtr<T>();
    return NewExpression<T>(inner);
}

Holdwell::AutoPtr<Parentheses> Parser::GetParentheses()
{
    return GetBracketed<Parentheses>(
        u'(', u')', m_nParenthesisDepth, Private::IDS_ERR_OPENING_PARENTHESIS_EXPECTED,
        "IDS_ERR_OPENING_PARENTHESIS_EXPECTED", Private::IDS_ERR_CLOSING_PARENTHESIS_EXPECTED,
        "IDS_ERR_CLOSING_PARENTHESIS_EXPECTED");
}

Holdwell::AutoPtr<Brackets> Parser::GetBrackets()
{
    return GetBracketed<Brackets>(u'[', u']', m_nBracketDepth, Private::IDS_ERR_OPENING_BRACKET_EXPECTED,
                                  "IDS_ERR_OPENING_BRACKET_EXPECTED",
                                  Private::IDS_ERR_CLOSING_BRACKET_EXPECTED,
                                  "IDS_ERR_CLOSING_BRACKET_EXPECTED");
}

Holdwell::AutoPtr<Literal> Parser::GetLiteral()
{
    // A word ends before a word-end character, or after a full stop: "12.5.1950"
    // is the three words "12.", "5." and "1950".
    const int start = m_TextStream.PosChar32();
    // "o.D." gives "o." on the first call, because the full stop is taken into the word before the
    // loop ends, and "D." on the next.
    int end = start;
    while (end < m_Text.Length()) {
        const char16_t c = m_Text[end];
        if (IsWordEnd(c))
            break;
        ++end;
        if (c == u'.')
            break;
    }
    if (end == start)
        return Holdwell::AutoPtr<Literal>();
    CountItem();
    m_TextStream.SeekChar32(end - start, Streams::dirCur);
    return NewExpression<Literal>(String(m_Text.c_str() + start, end - start));
}

} // namespace KelmarLtm
