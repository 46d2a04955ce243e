/*
 * Turns query text into an expression tree. Run sets up the stream and counters and calls
 * GetExpression, which reads one operand and then lets ParseNext add an operator or operand per
 * step until nothing more fits. Nodes go in through AppendRight, which gives back the root to
 * carry on with. Groups and BETWEEN bounds call GetExpression again, so every method shares the
 * one stream position, and a trial that fails must seek back. Beside the tree runs a depth count
 * that refuses nesting beyond kMaxExpressionDepth. Errors go to DoError and then leave as
 * exceptions.
 */
#include "kelmaridxstream_querylanguageparser.h"

#include <KelmarIdxStream_DocPointerComparers.h>

#include <KelmarDef_IndexSection.h>

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>

#include <platform/chartype.h>

#include <algorithm>

namespace KelmarIdxStream_QueryLanguage {

using namespace KelmarIdxStream::Private;

// Ends an unquoted name in GetTerm. "!" and ":" do not end one, so "!=" or "::" after a name needs
// a blank before it, while "a=b" splits without blanks.
bool IsTermDelimiter(char16_t ch)
{
    if (Textura::IsSpace(ch))
        return true;
    return ch == u'(' || ch == u')' || ch == u'=' || ch == u'<' || ch == u'>';
}

namespace {

// Whether the character glues a keyword of letters to a word: a letter, a digit, "_"
// or "[" ("Or[O1]" is a section, "NOTIZ" a name). A surrogate counts as a letter.
bool ContinuesWord(char16_t ch)
{
    if (ch == u'_' || ch == u'[')
        return true;
    if (ch < 0x80)
        return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return true;
    return (Textura::GetCharType(ch) & (platform::C1_ALPHA | platform::C1_DIGIT)) != 0;
}

// The open operand of a node, where AppendRight puts what comes next: the operand of
// a unary node, the right one of a binary, the third of a ternary; null for a term.
// The kinds answer their type tests only as what they derive from, so the casts
// follow the tests (this walk runs at every insertion and takes no references).
const Expression* OpenOperand(const Expression& node)
{
    if (node.IsUnaryExpression())
        return static_cast<const UnaryExpression&>(node).GetExpression().Get();
    if (node.IsBinaryExpression())
        return static_cast<const BinaryExpression&>(node).GetRight().Get();
    if (node.IsTernaryExpression())
        return static_cast<const TernaryExpression&>(node).GetThird().Get();
    return nullptr;
}

// One function per kind, without arguments, so that a constexpr row can hold it as a plain
// function pointer.
template <ZEPT::ComparisonKindEnum kind>
ExpressionPtr NewComparison()
{
    return ExpressionPtr(new Comparison(kind));
}

template <class Node>
ExpressionPtr NewNode()
{
    return ExpressionPtr(new Node);
}

// The operator rows after the comparisons and AND, in the order they are tried.
struct OperatorRow
{
    const char16_t* text;
    bool keyword; // letters: the keyword rule applies
    // The highest parse level at which the operator is still taken: at level 500, AND (500) is
    // accepted and OR (400) is refused.
    int maxLevel;
    // If set, ParseNext casts the new node to BinaryExpression and hands it the SAME comparer, so
    // create must return a node of that class.
    bool getsComparer;
    ExpressionPtr (*create)();
};

// Matching is by prefix and the first hit wins, so longer signs stand before their beginnings:
// with "<" ahead of "<=", the text "<= 5" would leave "=" behind.
constexpr OperatorRow kComparisonRows[] = {
    {u"==", false, 800, true, &NewComparison<ZEPT::cmpEQ>},
    {u"=", false, 800, true, &NewComparison<ZEPT::cmpEQ>},
    {u"<=", false, 800, true, &NewComparison<ZEPT::cmpLE>},
    {u"<>", false, 800, true, &NewComparison<ZEPT::cmpNE>},
    {u"!=", false, 800, true, &NewComparison<ZEPT::cmpNE>},
    {u"<", false, 800, true, &NewComparison<ZEPT::cmpLT>},
    {u">=", false, 800, true, &NewComparison<ZEPT::cmpGE>},
    {u">", false, 800, true, &NewComparison<ZEPT::cmpGT>},
};

// The keyword check keeps "OR" from matching the start of "ORDER", so these words need no ordering
// by length.
constexpr OperatorRow kLaterRows[] = {
    {u"OR", true, 400, true, &NewNode<OperatorOr>},
    {u"INTERSECTS", true, 800, false, &NewNode<Intersects>},
    {u"LIKE", true, 800, true, &NewNode<Like>},
    {u"::", false, 800, true, &NewNode<ThesComparison>},
    {u"PHRASE", true, 800, true, &NewNode<PhraseComparison>},
    {u"WHERE_KEY_RANGE_SET", true, 300, false, &NewNode<WhereKeyRangeSet>},
    {u"BETWEEN", true, 900, false, &NewNode<BetweenAnd>},
};

// Restores a member when the scope ends, also by an exception.
class Restore
{
public:
    explicit Restore(int& slot) : m_Slot(slot), m_nValue(slot) {}
    ~Restore() { m_Slot = m_nValue; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    // A reference to the caller's counter, which must outlive this object.
    int& m_Slot;
    int m_nValue;
};

} // namespace

// ---- running ---------------------------------------------------------------------------

bool Parser::Run(Context& context, ExpressionPtr& tree, const String& text, bool reduce)
{
    // The stream reads the text in place; `text` outlives it.
    const Holdwell::CoPtr<Streams::ITextReadStreamW> stream(
        Streams::MemTextReadStreamT<char16_t>::Create(text.c_str(), text.c_str() + text.Length()));
    return Run(context, tree, stream, reduce);
}

bool Parser::Run(Context& context, ExpressionPtr& tree,
                 const Holdwell::CoPtr<Streams::ITextReadStreamW>& stream, bool reduce)
{
    // Cleared first, so that the caller holds no earlier tree when the parse throws or returns
    // false.
    tree.Reset();
    // Empty input is no error and gives false. Input of blanks alone passes this test and fails in
    // GetExpression with IDS_QLP_EXPRESSION_EXPECTED.
    if (stream->AtEnd())
        return false;
    // Runs on exceptions too. The parser must not keep a stream that may read the caller's text in
    // place, nor depths keyed by the addresses of nodes that may be freed afterwards.
    struct Release
    {
        Parser& parser;
        ~Release()
        {
            parser.m_pStream.Reset();
            parser.m_SettledDepths.clear();
        }
    } release{*this};
    m_pStream = stream;
    // ParseNext changes m_nOperandDepth without restoring it, so a parse cannot rely on what the
    // one before left here.
    m_nDepth = m_nBaseDepth = m_nOperandDepth = 0;
    m_SettledDepths.clear();
    ExpressionPtr parsed = GetExpression(0);
    if (!parsed.IsNull() && reduce)
        parsed = parsed->Reduce(context, 0);
    tree = parsed;
    return !tree.IsNull();
}

// The root can change with an insertion, so callers must go on with the returned pointer. With no
// tree yet, the item becomes the root.
ExpressionPtr Parser::AppendRight(const ExpressionPtr& tree, const ExpressionPtr& item)
{
    return tree.IsNull() ? item : tree->AppendRight(item);
}

// ---- expressions and operands --------------------------------------------------------------

ExpressionPtr Parser::GetExpression(int level)
{
    const int p = Pos();
    SkipBlanks();
    if (m_pStream->AtEnd())
        ErrorText(p, IDS_QLP_EXPRESSION_EXPECTED, "IDS_QLP_EXPRESSION_EXPECTED");
    const int operandDepth = m_nOperandDepth;
    ExpressionPtr e = GetUnaryExpression(level);
    if (e.IsNull())
        e = GetTerm(level);
    // The first operand is measured exactly: nodes above it plus its own depth. A lone name at the
    // top gives 0 + 1 = 1. CheckDepth adds to this value afterwards.
    m_nDepthBound = operandDepth + TreeDepth(e.Get());
    if (m_nDepthBound > kMaxExpressionDepth)
        ErrorTooDeep();
    // From level 901 up just one operand is read. ReadBetweenBounds needs this so that the "AND"
    // between its bounds is not taken as an operator.
    if (level >= 901)
        return e;
    for (;;) {
        SkipBlanks();
        if (m_pStream->AtEnd())
            break;
        bool more = false;
        Faulter::ExceptionInfoPtr info;
        // An exception from the step lands in info and is reported with a position. One thrown
        // inside nested groups passes through this point once for each enclosing loop.
        Faulter::SafeExecuteCall([&] { ParseNext(level, e, more); }, info);
        if (info)
            ReportAgain(info);
        if (!more)
            break;
    }
    return e;
}

ExpressionPtr Parser::GetUnaryExpression(int level)
{
    // NOT takes a single term, not a whole expression, and is not recognised above level 600.
    if (level > 600 || !MatchKeyword(u"NOT"))
        return {};
    SkipBlanks();
    const Restore restore(m_nOperandDepth);
    // The NOT node lies above its term, so a group read there starts one level deeper.
    ++m_nOperandDepth;
    return ExpressionPtr(new LogicalNot(GetTerm(601)));
}

ExpressionPtr Parser::GetTerm(int level)
{
    const int p = Pos();
    if (level <= 1000) {
        if (m_pStream->IsNext(u'('))
            return GetParentheses();
        if (m_pStream->IsNext(u'\'')) {
            String text;
            if (!m_pStream->ReadQuoted(text, u'\'', u'\''))
                ErrorText(p, IDS_QLP_INVALID_LITERAL_STRING, "IDS_QLP_INVALID_LITERAL_STRING");
            return ExpressionPtr(new LiteralString(text));
        }
        // Blanks and a minus sign the reader took before it failed stay consumed.
        int value = 0;
        if (m_pStream->ReadNumber(value, 0))
            return ExpressionPtr(new LiteralInteger(value));
    }
    // What is neither group, string nor number is a name. An empty one means a delimiter stands
    // where a term should: "()" fails here, at the ")".
    String name;
    m_pStream->ReadUntil(name, &IsTermDelimiter);
    SkipBlanks();
    if (name.IsEmpty())
        ErrorText(p, IDS_QLP_TERM_EXPECTED, "IDS_QLP_TERM_EXPECTED");
    return ExpressionPtr(new Identifier(name));
}

ExpressionPtr Parser::GetParentheses()
{
    // The group and at least one node inside it.
    if (m_nOperandDepth + 2 > kMaxExpressionDepth)
        ErrorTooDeep();
    if (!m_pStream->Match(u'('))
        ErrorText(Pos(), IDS_QLP_OPENING_PARENTHESIS_EXPECTED, "IDS_QLP_OPENING_PARENTHESIS_EXPECTED");
    ExpressionPtr inner;
    {
        // The group's content is counted with its own values. Afterwards the outer expression goes
        // on with its old ones, also when the content throws.
        const Restore depth(m_nDepth), base(m_nBaseDepth), operand(m_nOperandDepth), bound(m_nDepthBound);
        ++m_nDepth;
        // Nodes above the content, the group itself included: for a group at the top, 0 + 1 = 1.
        m_nBaseDepth = m_nOperandDepth = m_nOperandDepth + 1;
        inner = GetExpression(0);
        SkipBlanks();
        if (!m_pStream->Match(u')'))
            ErrorText(Pos(), IDS_QLP_CLOSING_PARENTHESIS_EXPECTED, "IDS_QLP_CLOSING_PARENTHESIS_EXPECTED");
    }
    if (inner.IsNull())
        return {};
    const ExpressionPtr group(new Parentheses(inner));
    // Must be recorded here, because SettledDepth counts a term it does not know as a leaf of
    // depth 1. For "(a)" the entry is 1 + 1 = 2.
    m_SettledDepths[group.Get()] = 1 + SettledDepth(inner.Get());
    return group;
}

// ---- steps -----------------------------------------------------------------------------

void Parser::ParseNext(int level, ExpressionPtr& tree, bool& more)
{
    more = false;
    // The SAME clause stands before its operator, so it is read first and kept until the node
    // exists. Without a clause the comparer is null.
    const Holdwell::CoPtrC<vosk::ICompare> compare = ReadComparerClause();
    bool refused = false;
    bool getsComparer = false;
    const ExpressionPtr node = ReadOperator(level, getsComparer, refused);
    // The operator is unread again and left to a caller with a lower level; more stays false and
    // ends this loop.
    if (refused)
        return;
    if (!node.IsNull()) {
        if (getsComparer)
            Holdwell::CoPtr<BinaryExpression>(node)->SetCompare(compare);
        // The operator goes in with its right side still open; the next step reads the operand and
        // AppendRight puts it there. BETWEEN reads its bounds at once.
        tree = AppendRight(tree, node);
        more = true;
        if (node->IsBetweenAnd())
            ReadBetweenBounds(node, tree, more);
        CheckDepth(tree, node);
        return;
    }
    if (m_pStream->IsNext(u')')) {
        // Inside a group the ")" is GetParentheses' to read.
        if (m_nDepth == 0)
            ErrorText(Pos(), IDS_QLP_UNEXPECTED_CLOSING_PAR, "IDS_QLP_UNEXPECTED_CLOSING_PAR");
        return;
    }
    // The nodes that will lie above the operand, needed before it is read because GetParentheses
    // tests against this count.
    m_nOperandDepth = m_nBaseDepth + OpenSlotDepth(tree);
    ExpressionPtr operand = GetUnaryExpression(level);
    if (operand.IsNull())
        operand = GetTerm(level);
    if (operand.IsNull())
        return;
    tree = AppendRight(tree, operand);
    more = true;
    CheckDepth(tree, operand);
}

Holdwell::CoPtrC<vosk::ICompare> Parser::ReadComparerClause()
{
    using namespace KelmarIdxStream;
    if (!MatchKeyword(u"SAME"))
        return {};
    if (!m_pStream->Match(u'('))
        ErrorText(Pos(), IDS_QLP_OPENING_PARENTHESIS_EXPECTED, "IDS_QLP_OPENING_PARENTHESIS_EXPECTED");
    String word;
    m_pStream->ReadPast(word, u')');
    // The whole text up to ")" is compared, ignoring case, so blanks inside the parentheses make
    // the word unknown.
    const auto is = [&](const char16_t* name) {
        const String text(name);
        return Textura::StrCompareIC(word.c_str(), word.Length(), text.c_str(), text.Length()) == 0;
    };
    Holdwell::CoPtr<vosk::ICompare> compare;
    if (is(u"CONTENT"))
        compare = Holdwell::CoPtr<vosk::ICompare>(CoDocPointer_CompareByData::Create());
    else if (is(u"DOCUMENT"))
        compare = Holdwell::CoPtr<vosk::ICompare>(CoDocPointer_CompareByDocument::Create());
    else if (is(u"GROUP"))
        compare = Holdwell::CoPtr<vosk::ICompare>(CoDocPointer_CompareByGroup::Create());
    else if (is(u"BLOCK"))
        compare = Holdwell::CoPtr<vosk::ICompare>(CoDocPointer_CompareByBlock::Create());
    else if (is(u"FIELD"))
        compare = Holdwell::CoPtr<vosk::ICompare>(CoDocPointer_CompareByField::Create());
    else
        // The word is the user's: an argument, never the format.
        Faulter::ThrowException(u"SAME(%s): CONTENT, DOCUMENT, GROUP, BLOCK or FIELD expected", word);
    SkipBlanks();
    return Holdwell::CoPtrC<vosk::ICompare>(compare);
}

// A null node has two meanings: with refused set, an operator is there but binds too weakly for
// this level; otherwise none is there and ParseNext tries an operand.
ExpressionPtr Parser::ReadOperator(int level, bool& getsComparer, bool& refused)
{
    const int p = Pos();
    const auto accept = [&](const OperatorRow& row) {
        if (level > row.maxLevel) {
            m_pStream->SeekChar32(p, Streams::dirBegin);
            refused = true;
            return ExpressionPtr();
        }
        getsComparer = row.getsComparer;
        return row.create();
    };
    // True means the text matched, even if accept then refused it and left node null.
    const auto tryRows = [&](const auto& rows, ExpressionPtr& node) {
        for (const OperatorRow& row : rows)
            if (row.keyword ? MatchKeyword(row.text) : m_pStream->Match(row.text)) {
                node = accept(row);
                return true;
            }
        return false;
    };
    ExpressionPtr node;
    if (tryRows(kComparisonRows, node))
        return node;
    // "AND", blanks, "NOT" is AND NOT, even where "NOT" follows "AND" directly.
    if (m_pStream->MatchIC(u"AND")) {
        const int afterAnd = Pos();
        SkipBlanks();
        if (MatchKeyword(u"NOT"))
            return accept({u"AND NOT", true, 700, true, &NewNode<OperatorAndNot>});
        // The character directly after "AND" decides, so the blanks must be given back: in "AND x"
        // it is the blank, not "x". "ANDERS" fails the test and is later read as a name.
        m_pStream->SeekChar32(afterAnd, Streams::dirBegin);
        if (m_pStream->AtEnd() || !ContinuesWord(m_pStream->PeekChar()))
            return accept({u"AND", true, 500, true, &NewNode<OperatorAnd>});
        m_pStream->SeekChar32(p, Streams::dirBegin);
    }
    tryRows(kLaterRows, node);
    return node;
}

void Parser::ReadBetweenBounds(const ExpressionPtr& node, ExpressionPtr& tree, bool& more)
{
    const Restore bound(m_nDepthBound);
    // Taken while the third operand is still empty, since a filled one would lengthen the counted
    // path.
    const int boundDepth = m_nBaseDepth + OpenSlotDepth(tree);
    m_nOperandDepth = boundDepth;
    const ExpressionPtr second = GetExpression(901);
    SkipBlanks();
    if (!MatchKeyword(u"AND"))
        ErrorText(Pos(), IDS_QLP_AND_EXPECTED, "IDS_QLP_AND_EXPECTED");
    m_nOperandDepth = boundDepth;
    const ExpressionPtr third = GetExpression(901);
    // Without both bounds the whole tree is dropped. The depths go with it, since a new node could
    // get the address of a freed one and inherit its entry.
    if (second.IsNull() || third.IsNull()) {
        tree.Reset();
        m_SettledDepths.clear();
        more = false;
        return;
    }
    const Holdwell::CoPtr<TernaryExpression> between(node);
    // The node already hangs in the tree, so setting its bounds here completes the tree as well.
    between->SetSecond(second);
    between->SetThird(third);
}

// ---- the nesting bound --------------------------------------------------------------------

// An insertion makes the tree at most the item's depth deeper: an item at the open
// slot hangs below the spine, one that takes a subtree as its operand moves that
// subtree one level down. So the tree is measured only when that bound passes the
// limit, and each measurement walks no further than the insertion itself did.
void Parser::CheckDepth(const ExpressionPtr& tree, const ExpressionPtr& item)
{
    if (tree.IsNull())
        return;
    m_nDepthBound += TreeDepth(item.Get());
    if (m_nDepthBound <= kMaxExpressionDepth)
        return;
    // The exact depth replaces the estimate, so later insertions add to the true value and not to
    // the accumulated surplus.
    m_nDepthBound = m_nBaseDepth + TreeDepth(tree.Get());
    if (m_nDepthBound > kMaxExpressionDepth)
        ErrorTooDeep();
}

void Parser::ErrorTooDeep()
{
    Error(Pos(), LoadStringW(IDS_QLP_EXPRESSION_TOO_DEEP, "IDS_QLP_EXPRESSION_TOO_DEEP").c_str(),
          kMaxExpressionDepth);
}

// Counts the nodes from the root down to the open slot. A lone term gives 0, an operator still
// lacking its right operand gives 1.
int Parser::OpenSlotDepth(const ExpressionPtr& tree) const
{
    int nodes = 0;
    for (const Expression* node = tree.Get(); node && !node->IsTerm(); node = OpenOperand(*node))
        ++nodes;
    return nodes;
}

// Down the open operands from the root, each node of that spine with the settled
// operands beside it.
int Parser::TreeDepth(const Expression* root)
{
    int depth = 0;
    int level = 0;
    for (const Expression* node = root; node; node = OpenOperand(*node)) {
        ++level;
        // The term's own level is already in its settled depth, hence the minus one: a group of
        // depth 3 as right operand of the root gives 2 - 1 + 3 = 4.
        if (node->IsTerm())
            return std::max(depth, level - 1 + SettledDepth(node));
        depth = std::max(depth, level);
        if (node->IsBinaryExpression())
            depth = std::max(
                depth, level + SettledDepth(static_cast<const BinaryExpression*>(node)->GetLeft().Get()));
        else if (node->IsTernaryExpression()) {
            const auto* ternary = static_cast<const TernaryExpression*>(node);
            depth = std::max({depth, level + SettledDepth(ternary->GetFirst().Get()),
                              level + SettledDepth(ternary->GetSecond().Get())});
        }
    }
    return depth;
}

// Results are cached by address, so this may be asked only for subtrees that no longer grow. Nodes
// on the open path are left to TreeDepth, which counts them afresh.
int Parser::SettledDepth(const Expression* expression)
{
    if (!expression)
        return 0;
    const auto known = m_SettledDepths.find(expression);
    if (known != m_SettledDepths.end())
        return known->second;
    // A term not made into a group here is a leaf.
    if (expression->IsTerm())
        return 1;
    int below = SettledDepth(OpenOperand(*expression));
    if (expression->IsBinaryExpression())
        below =
            std::max(below, SettledDepth(static_cast<const BinaryExpression*>(expression)->GetLeft().Get()));
    else if (expression->IsTernaryExpression()) {
        const auto* ternary = static_cast<const TernaryExpression*>(expression);
        below = std::max(
            {below, SettledDepth(ternary->GetFirst().Get()), SettledDepth(ternary->GetSecond().Get())});
    }
    return m_SettledDepths[expression] = 1 + below;
}

// ---- reading and reporting ------------------------------------------------------------------

int Parser::Pos() const
{
    return m_pStream->PosChar32();
}

void Parser::SkipBlanks()
{
    m_pStream->SkipWhiteSpace();
}

// Matches a whole word, ignoring case. On "ORDER", "OR" matches first, the "D" rejects it and the
// position returns to p, so the next row starts from the same place.
bool Parser::MatchKeyword(const char16_t* keyword)
{
    const int p = Pos();
    if (!m_pStream->MatchIC(keyword))
        return false;
    if (m_pStream->AtEnd() || !ContinuesWord(m_pStream->PeekChar()))
        return true;
    m_pStream->SeekChar32(p, Streams::dirBegin);
    return false;
}

void Parser::Error(int position, const String& message)
{
    DoError(0, position, message, String(), false);
    // An error handler took the report: the parse ends all the same.
    Faulter::ThrowException_(message.c_str(), message.Length());
}

void Parser::ErrorText(int position, unsigned id, const char* idText)
{
    Error(position, LoadStringW(id, idText));
}

void Parser::ReportAgain(const Faulter::ExceptionInfoPtr& info)
{
    // An abort passes on unchanged and is not reported a second time. Other exceptions get the
    // position the stream has reached by now.
    if (info->IsAbortException())
        Faulter::ThrowInformativeException(info);
    Report(Pos(), Textura::StringT<char>(info->GetMessage(), info->GetMessageLength()));
}

void Parser::Report(int position, const Textura::StringT<char>& message)
{
    const Lexmoor::ReaderBase::InfoPtr info(
        new Lexmoor::ReaderExceptionInfo(0, position, message, Textura::StringT<char>()));
    // The handler sees the same object that is thrown next; the throw ends the parse even if the
    // handler returns.
    DoError(info, 0, position, false);
    Faulter::ThrowInformativeException(info);
}

} // namespace KelmarIdxStream_QueryLanguage
