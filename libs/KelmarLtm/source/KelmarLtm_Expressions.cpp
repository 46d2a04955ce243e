/*
 * Turns a tree of date-notation nodes into a TimeRange in three stages. AppendRight grows the tree
 * one node at a time, with priorities deciding which node becomes the operand of which. Precompile
 * then rewrites it: neighbouring words are joined into one literal, phrases for "no date" vanish,
 * and modifiers, parts and products are spread over lists and spans. It returns the node that
 * takes the old one's place, possibly null, so a holder has to store the result. Compile finally
 * evaluates the operands recursively, with literals reading the actual dates. Nodes made during
 * the rewriting are charged to a budget kept per thread.
 */
#include <KelmarLtm_Expressions.h>

#include "KelmarLtm_Budget.h"
#include "KelmarLtm_Resources.h"
#include "KelmarLtm_TimeObjects.h"

#include <Chronel_Date.h>
#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextStreams.h>
#include <Textura_Functions.h>

#include <platform/chartype.h>

#include <cstdint>
#include <string_view>

namespace KelmarLtm {

namespace {

using Private::kTimeObjectsFile;
using String = Textura::StringT<char16_t>;
using ReadStream = Streams::MemTextReadStreamT<char16_t>;

constexpr const char* kFile = "source\\kelmarltm_expressions";

// Words of the notation compare ignoring case, ordinally after simple case folding.
bool EqualsIC(const String& text, std::u16string_view word)
{
    // CompareStringOrdinal returns 2 for equal and 0 for failure, so a failed comparison counts as
    // "no match".
    return text.Length() == static_cast<int>(word.size()) &&
           platform::CompareStringOrdinal(text.c_str(), text.Length(), word.data(),
                                          static_cast<int>(word.size()), true) == 2;
}

// The phrases that say there is no date.
bool IsNoDateWord(const String& text)
{
    // These are compared with the joined text of a literal, where words are separated by one
    // space. "o.D." is parsed as the words "o." and "D.", which Concat joins to "o. D.", so the
    // spelling without a space is found too.
    static constexpr std::u16string_view kWords[] = {u"ohne Datum", u"o. D.", u"ohne Jahr", u"o. J.",
                                                     u"keine Angabe"};
    for (const std::u16string_view word : kWords)
        if (EqualsIC(text, word))
            return true;
    return false;
}

// An unchecked cast: the caller must already know that the node is not null and, from one of the
// Is... tests, that it has the type T.
template <class T>
T& As(const ExpressionPtr& node)
{
    return static_cast<T&>(*node);
}

// The content of brackets or parentheses, else the node itself.
ExpressionPtr Unwrapped(const ExpressionPtr& node)
{
    // Takes off a single layer and needs a node that is not null. The result may still be brackets
    // or parentheses when these were nested.
    if (node->IsBrackets())
        return As<Brackets>(node).GetExpression();
    if (node->IsParentheses())
        return As<Parentheses>(node).GetExpression();
    return node;
}

// The view borrows the characters of the string, so the string must live until the view has been
// used. This is why ThrowCouldNotCompile keeps its quoted name in a local variable.
std::u16string_view View(const String& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

[[noreturn]] void ThrowCouldNotCompile(std::u16string_view className)
{
    const String quoted = String(className.data(), static_cast<int>(className.size())).SQuote();
    KELMARLTM_THROW1(IDS_ERR_COULD_NOT_COMPILE_EXPRESSION, View(quoted));
}

// The rest of the text from the stream's position, quoted, as the unrecognised input.
[[noreturn]] void ThrowUnrecognized(ReadStream& stream)
{
    String rest;
    stream.ReadToEnd(rest);
    KELMARLTM_THROW1(IDS_ERR_UNRECOGNIZED_INPUT, View(rest.SQuote()));
}

// A whole number of decimal digits after white space and an optional "-": no radix
// prefixes, so "010" is ten and "0x13" is the number 0 followed by "x13".
bool ReadDecimal(ReadStream& stream, int& value)
{
    return stream.ReadNumber(value, 10);
}

// The reader works on the caller's stream itself, so whatever it reads moves the caller's
// position. Literal::Compile relies on that to look for text left over after a date.
Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> ReaderOf(ReadStream& stream)
{
    return Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>>(Holdwell::CoPtr<ReadStream>(&stream, true));
}

// The debug text of an operand, "NULL" when absent.
void WriteNode(const TextWriterW& stream, const ExpressionPtr& node)
{
    if (node)
        node->DbgWrite(stream);
    else
        stream->WriteString(u"NULL");
}

template <class T>
Holdwell::AutoPtr<T> SelfOf(T* node)
{
    Holdwell::AutoPtr<T> self;
    self.Attach(node, true);
    return self;
}

// Nodes made while precompiling spend the budget of the thread's parse, if any:
// distributing products and parts over nested lists multiplies the members, so a
// short text could otherwise ask for millions of nodes.
thread_local int t_nPrecompileBudget = -1;

// A negative budget means unbounded and is not counted down. With a budget of 2 the first two
// calls lower it to 1 and 0 and succeed, and the third finds 0 and throws. Nodes created during
// precompiling should come from here, not from NewExpression, or they escape the limit.
template <class T, class... A>
Holdwell::AutoPtr<T> Made(A&&... args)
{
    if (t_nPrecompileBudget >= 0 && t_nPrecompileBudget-- == 0)
        KELMARLTM_THROW(IDS_ERR_EXPRESSION_TOO_COMPLEX);
    return NewExpression<T>(std::forward<A>(args)...);
}

// Wraps a rewritten list or span in brackets when its holder binds tighter than
// `limit`, so that the holder does not take it apart again.
ExpressionPtr Bracketed(const ExpressionPtr& node, int priority, int limit)
{
    // A list is passed with limit 400 and a span with 600. A list held by a node of priority 600
    // therefore gets brackets, while at 400 or below it is returned bare. Brackets compile to the
    // value of their content, so wrapping does not change the result. Null passes through.
    if (node && priority > limit)
        return Made<Brackets>(node);
    return node;
}

} // namespace

namespace Private {

// Remembers the budget in force before, so that objects can be nested: each destructor puts back
// the value its constructor found. They have to end in reverse order of creation and on the thread
// that created them, because the counter is thread-local.
PrecompileBudget::PrecompileBudget(int nodes) : m_nFormer(t_nPrecompileBudget)
{
    t_nPrecompileBudget = nodes;
}

PrecompileBudget::~PrecompileBudget()
{
    t_nPrecompileBudget = m_nFormer;
}

} // namespace Private

// ---- Expression -------------------------------------------------------------------------

ExpressionPtr Expression::Precompile(int)
{
    // The contract for overriding methods: the argument is the priority of the future holder, 0 at
    // the root, and the result replaces this node. It may be this node, another one, or null when
    // no date remains.
    return Self();
}

// An absent operand compiles to an empty range instead of failing. Interval depends on this for
// spans with one open end.
TimeRange Expression::_Compile(const CompilationContext& context, const ExpressionPtrC& expression)
{
    if (!expression)
        return TimeRange();
    return expression->Compile(context);
}

String Expression::GetDbgString() const
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    DbgWrite(TextWriterW(memory));
    return memory->GetString();
}

ExpressionPtr Expression::Self()
{
    return SelfOf<Expression>(this);
}

Holdwell::AutoPtr<Term> Term::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Literal> Literal::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Parentheses> Parentheses::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Brackets> Brackets::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Operator> Operator::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Modification> Modification::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Interval> Interval::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Group> Group::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Concat> Concat::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Multiply> Multiply::Self()
{
    return SelfOf(this);
}
Holdwell::AutoPtr<Part> Part::Self()
{
    return SelfOf(this);
}

// ---- attach rules -------------------------------------------------------------------------

ExpressionPtr Term::AppendRight(const ExpressionPtr& node)
{
    // Parentheses after a term add their content to a list, so "1950 (1960)" reads like "1950,
    // 1960". Brackets form a product with the term instead. Whatever else follows must be an
    // operator, and it takes this term as its left operand.
    if (node->IsParentheses())
        return NewExpression<Group>(Expression::Self(), As<Parentheses>(node).GetExpression());
    if (node->IsBrackets())
        return NewExpression<Multiply>(Expression::Self(), node);
    if (!node->IsOperator())
        KELMARLTM_THROW(IDS_ERR_OPERATOR_EXPECTED);
    // A term has to bind tighter than any operator that takes it as an operand;
    // Operator::AppendRight relies on the same order when it compares the new node with its right
    // operand.
    if (!(GetPriority() > node->GetPriority()))
        Private::Assert("this->GetPriority() > pExpr->GetPriority()", kFile, __LINE__);
    As<Operator>(node).SetLeft(Expression::Self());
    return node;
}

ExpressionPtr Literal::AppendRight(const ExpressionPtr& node)
{
    // Two words side by side stay separate nodes for now. Concat::Precompile joins them, after it
    // has had the chance to recognise "Anfang" and "Ende".
    if (node->IsLiteral())
        return NewExpression<Concat>(Expression::Self(), node);
    return Term::AppendRight(node);
}

ExpressionPtr Parentheses::AppendRight(const ExpressionPtr& node)
{
    // Tested before the rules of Term, so a second pair of parentheses keeps its own node here.
    // Group::Precompile needs that node to recognise an open span such as "(- 1970)".
    if (node->IsTerm())
        return NewExpression<Group>(Expression::Self(), node);
    return Term::AppendRight(node);
}

ExpressionPtr Brackets::AppendRight(const ExpressionPtr& node)
{
    if (node->IsTerm())
        return NewExpression<Multiply>(Expression::Self(), node);
    return Term::AppendRight(node);
}

// Places a new node by priority and returns the root of the resulting subtree, which the caller
// must store. Equal priorities nest to the right: for "A - B - C" the second dash takes B as its
// left operand and becomes the right operand of the first, giving A - (B - C) once C arrives.
ExpressionPtr Operator::AppendRight(const ExpressionPtr& node)
{
    if (GetPriority() > node->GetPriority()) {
        // The new node binds more loosely and will hold this operator as its left operand, so
        // nothing can be added to this operator afterwards. It has to be complete by now.
        if (!IsComplete()) {
            const String name = GetHumanReadableTypeName().SQuote();
            KELMARLTM_THROW1(IDS_ERR_EXPRESSION_NOT_COMPLETE, View(name));
        }
        if (!node->IsOperator())
            Private::Assert("incomingExpr->IsOperator()", kFile, __LINE__);
        As<Operator>(node).SetLeft(Expression::Self());
        return node;
    }
    const ExpressionPtr right = GetRight();
    if (!right) {
        SetRight(node);
        return Expression::Self();
    }
    // The node belongs inside the right operand, which decides for itself where to put it. A
    // prefix operator goes this way whatever its priority, since it starts an operand of its own
    // and cannot take the existing one.
    if (node->GetPriority() >= right->GetPriority() || node->IsPrefixUnaryOperator()) {
        // Parentheses after an operator above 400 form a list with the whole operator, not with
        // its right operand alone. The next test does the same for brackets and products above
        // 500.
        if (node->IsParentheses() && GetPriority() > 400)
            return NewExpression<Group>(Expression::Self(), node);
        if (node->IsBrackets() && GetPriority() > 500)
            return NewExpression<Multiply>(Expression::Self(), node);
        SetRight(right->AppendRight(node));
        return Expression::Self();
    }
    if (!node->IsOperator())
        Private::Assert("incomingExpr->IsOperator()", kFile, __LINE__);
    // The node's priority lies between the two: it binds more loosely than the right operand but
    // not more loosely than this operator. It takes over the right operand and then stands in its
    // place.
    As<Operator>(node).SetLeft(right);
    SetRight(node);
    return Expression::Self();
}

bool BinaryOperator::IsComplete() const
{
    return m_pRight && m_pRight->IsComplete() && m_pLeft && m_pLeft->IsComplete();
}

void BinaryOperator::WriteOperand(const TextWriterW& stream, const ExpressionPtr& operand)
{
    WriteNode(stream, operand);
}

// ---- Literal ------------------------------------------------------------------------------

ExpressionPtr Literal::Precompile(int)
{
    // Null tells the holder that there is no date here. A list then drops the member, a span is
    // left open at that end, and products, parts and word sequences vanish as a whole.
    if (IsNoDateWord(m_Text))
        return ExpressionPtr();
    return Expression::Self();
}

namespace {

// A date at the stream's position: year, month and day (-1 when absent), or the
// error of the reader's result.
void ReadDate(ReadStream& stream, unsigned long language, int& year, int& month, int& day)
{
    // The results other than srOK each have their own message, so the user learns whether the date
    // is absent, incomplete, invalid or ambiguous. A value outside the enumeration reaches the
    // assertion at the end.
    const Chronel::Date::StreamReadResult result =
        Chronel::Date::ReadT_(ReaderOf(stream), year, month, day, static_cast<LCID>(language));
    switch (result) {
    case Chronel::Date::srOK:
        return;
    case Chronel::Date::srNoInput:
        KELMARLTM_THROW(IDS_ERR_DATE_EXPECTED);
    case Chronel::Date::srIncompleteFormat:
        KELMARLTM_THROW(IDS_ERR_INCOMPLETE_DATE_FORMAT);
    case Chronel::Date::srInvalidFormat:
        KELMARLTM_THROW(IDS_ERR_INVALID_DATE_FORMAT);
    case Chronel::Date::srAmbiguousFormat:
        KELMARLTM_THROW(IDS_ERR_AMBIGUOUS_DATE_FORMAT);
    }
    Private::Assert("readResult == Date::srOK", kFile, __LINE__);
}

} // namespace

// Tries the century form first and falls back to the date reader. The whole text has to be used up
// in either form; leftovers raise an error and are not ignored. Blank text gives an empty range.
TimeRange Literal::Compile(const CompilationContext& context) const
{
    using Chronel::Date;
    using Private::YearDate;
    if (Textura::ContainsOnlySpaces(m_Text.c_str(), m_Text.Length()))
        return TimeRange();
    ReadStream stream(m_Text);
    stream.SkipWhiteSpace();
    const int start = stream.PosChar32();

    // A century: a number, an optional full stop and "Jh" in any case, then nothing
    // but an optional full stop. The century n runs from 1 January (n - 1) * 100 to
    // 31 December n * 100, both boundary years included.
    int century = 0;
    if (ReadDecimal(stream, century)) {
        stream.SkipWhiteSpace();
        stream.Match(u'.');
        stream.SkipWhiteSpace();
        const int at = stream.PosChar32();
        // The length test comes first so that two characters are known to remain before they are
        // compared.
        if (m_Text.Length() - at >= 2 &&
            platform::CompareStringOrdinal(m_Text.c_str() + at, 2, u"jh", 2, true) == 2) {
            stream.SeekChar32(2, Streams::dirCur);
            stream.SkipWhiteSpace();
            stream.Match(u'.');
            stream.SkipWhiteSpace();
            if (!stream.AtEnd())
                ThrowUnrecognized(stream);
            // Widened to 64 bits before multiplying, so a large century number cannot overflow
            // int. For "19. Jh." n is 19 and the range runs from 1 January 1800 to 31 December
            // 1900.
            const std::int64_t n = century;
            return TimeRange::Interval(YearDate((n - 1) * 100, 1, 1, Date::calAuto),
                                       YearDate(n * 100, 12, 31, Date::calAuto));
        }
    }
    // A number without "Jh" may be the day of a date, as in "12. 5. 1950", so the date reader has
    // to start again from the first character.
    stream.SeekChar32(start, Streams::dirBegin);

    int year = -1, month = -1, day = -1;
    ReadDate(stream, context.GetLanguage(), year, month, day);
    stream.SkipWhiteSpace();
    if (!stream.AtEnd()) {
        // If the rest is itself a date, the text holds two dates with nothing between them, which
        // deserves a clearer message than unrecognised input. Reading may have moved the stream,
        // so it is set back before the rest is quoted.
        const int rest = stream.PosChar32();
        int y2 = -1, m2 = -1, d2 = -1;
        if (Date::ReadT_(ReaderOf(stream), y2, m2, d2, static_cast<LCID>(context.GetLanguage())) ==
            Date::srOK)
            KELMARLTM_THROW(IDS_ERR_OPERATOR_EXPECTED_BETWEEN_DATES);
        stream.SeekChar32(rest, Streams::dirBegin);
        ThrowUnrecognized(stream);
    }
    // The reader may name day and month alone; a date without a year is incomplete.
    if (year == -1)
        KELMARLTM_THROW(IDS_ERR_INCOMPLETE_DATE_FORMAT);
    // A year alone stands for the whole year: "1950" gives 1 January to 31 December 1950.
    if (month == -1)
        return TimeRange::Interval(YearDate(year, 1, 1, Date::calAuto),
                                   YearDate(year, 12, 31, Date::calAuto));
    if (day != -1)
        return TimeRange::Day(YearDate(year, month, day, Date::calAuto));
    // A month without a day stands for the whole month. Its last day is looked up with the year as
    // well, because February varies.
    const Date first = YearDate(year, month, 1, Date::calAuto);
    return TimeRange::Interval(first,
                               YearDate(year, month, Chronel::GetLastDayOfMonth(year, month), Date::calAuto));
}

void Literal::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(m_Text.SQuote());
}

// ---- Parentheses and Brackets -------------------------------------------------------------

Parentheses::Parentheses(ExpressionPtr pExpression) : m_pExpression(pExpression)
{
    if (!m_pExpression)
        Private::Assert("!pExpression.IsEmpty()", kFile, __LINE__);
}

// Dissolves the parentheses where the content can stand on its own under the holder, and otherwise
// keeps the node with its rewritten content. The content is first precompiled with 0, as a root of
// its own, and then again with the holder's priority once the parentheses go.
ExpressionPtr Parentheses::Precompile(int priority)
{
    if (m_pExpression)
        m_pExpression = m_pExpression->Precompile(0);
    if (!m_pExpression)
        return ExpressionPtr();
    // An operator with one operand shrinks to that operand, so "(1950 -)" becomes plain 1950.
    // Group::Precompile has to look at open spans before this happens.
    if (m_pExpression->IsBinaryOperator()) {
        const BinaryOperator& inner = As<BinaryOperator>(m_pExpression);
        if (!inner.GetLeft())
            m_pExpression = inner.GetRight();
        else if (!inner.GetRight())
            m_pExpression = inner.GetLeft();
        if (!m_pExpression)
            return ExpressionPtr();
    }
    // Content that binds more loosely than the holder must not be released, or the holder would
    // take it apart. At priority 0 "(1950, 1960)" simply becomes the list.
    if (m_pExpression->GetPriority() >= priority && m_pExpression->IsComplete())
        return m_pExpression->Precompile(priority);
    return Expression::Self();
}

// Parentheses that were not dissolved by Precompile have no value of their own, so reaching this
// point is reported as an error.
TimeRange Parentheses::Compile(const CompilationContext&) const
{
    ThrowCouldNotCompile(u"KelmarLtm::Parentheses");
}

void Parentheses::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Parenth(");
    WriteNode(stream, m_pExpression);
    stream->WriteString(u")");
}

Brackets::Brackets(ExpressionPtr pExpression) : m_pExpression(pExpression)
{
    if (!m_pExpression)
        Private::Assert("!pExpression.IsEmpty()", kFile, __LINE__);
}

ExpressionPtr Brackets::Precompile(int priority)
{
    if (m_pExpression)
        m_pExpression = m_pExpression->Precompile(0);
    if (!m_pExpression)
        return ExpressionPtr();
    // A single literal needs no protection, so the brackets go unless the holder's priority is
    // above 1000. Around other content they stay, and Distribute and Modification look through
    // them when they search for lists and spans.
    if (m_pExpression->IsLiteral() && priority <= 1000)
        return m_pExpression;
    return Expression::Self();
}

TimeRange Brackets::Compile(const CompilationContext& context) const
{
    return _Compile(context, m_pExpression);
}

void Brackets::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Brackets(");
    WriteNode(stream, m_pExpression);
    stream->WriteString(u")");
}

// ---- Modification -------------------------------------------------------------------------

Modification::Modification(ModificationTypeEnum modificationType, ExpressionPtr pExpression)
    : m_ModificationType(modificationType)
{
    m_pExpression = pExpression;
}

String Modification::GetOperatorName(ModificationTypeEnum modificationType) const
{
    return TimeRange::GetModificationTypeName(modificationType);
}

ExpressionPtr Modification::Precompile(int priority)
{
    // An operand without a date takes the modifier with it: "um ohne Datum" leaves nothing behind.
    if (m_pExpression)
        m_pExpression = m_pExpression->Precompile(GetPriority());
    if (!m_pExpression)
        return ExpressionPtr();
    if (m_pExpression->IsBrackets() || m_pExpression->IsParentheses())
        m_pExpression = Unwrapped(m_pExpression);
    if (!m_pExpression)
        return ExpressionPtr();
    // A modifier applies to each member of a list and to each end of a span.
    const bool group = m_pExpression->IsGroup();
    if (group || m_pExpression->IsInterval()) {
        const BinaryOperator& operand = As<BinaryOperator>(m_pExpression);
        const int holder = group ? 400 : 600;
        // "um [1950, 1960]" becomes the list of "um 1950" and "um 1960"; over a span the modifier
        // goes to both ends in the same way. The open end of a span is null here, its modification
        // precompiles to null, and so the rewritten span stays open at that end.
        const ExpressionPtr left =
            Made<Modification>(m_ModificationType, operand.GetLeft())->Precompile(holder);
        const ExpressionPtr right =
            Made<Modification>(m_ModificationType, operand.GetRight())->Precompile(holder);
        ExpressionPtr rewritten;
        if (group)
            rewritten = Made<Group>(left, right);
        else
            rewritten = Made<Interval>(left, right);
        return Bracketed(rewritten->Precompile(priority), priority, holder);
    }
    return Expression::Self();
}

// The operand is evaluated first and the modifier is then applied to the finished range. Lists and
// spans should have been split by Precompile before, because here the modifier would act on their
// range as a whole.
TimeRange Modification::Compile(const CompilationContext& context) const
{
    return _Compile(context, m_pExpression).GetModification(m_ModificationType);
}

void Modification::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Modification(");
    if (m_ModificationType != ModificationTypeEnum(-1)) {
        stream->WriteString(GetOperatorName(m_ModificationType));
        stream->WriteString(u", ");
    }
    WriteNode(stream, m_pExpression);
    stream->WriteString(u")");
}

// ---- Interval -----------------------------------------------------------------------------

ExpressionPtr Interval::Precompile(int priority)
{
    if (m_pLeft)
        m_pLeft = m_pLeft->Precompile(GetPriority());
    if (m_pRight)
        m_pRight = m_pRight->Precompile(GetPriority());
    // A bound that is itself a span gives only its outer end: A - B - C is A - C.
    if (m_pLeft && m_pLeft->IsInterval())
        m_pLeft = As<Interval>(m_pLeft).GetLeft();
    if (m_pRight && m_pRight->IsInterval())
        m_pRight = As<Interval>(m_pRight).GetRight();
    // One absent bound is allowed and means an open span, which Compile closes. With both absent
    // no date is left.
    if (!m_pLeft && !m_pRight)
        return ExpressionPtr();
    // A span over a list is the list of spans; the group itself is rewritten.
    if (m_pLeft && m_pLeft->IsGroup()) {
        // The list takes the place of this span. Each of its two members becomes the start of a
        // new span with the same right bound, and the list is then precompiled under the holder's
        // priority. The local pointer keeps hold of the list while its members are exchanged.
        const ExpressionPtr group = m_pLeft;
        Group& g = As<Group>(group);
        g.SetLeft(Made<Interval>(g.GetLeft(), m_pRight));
        g.SetRight(Made<Interval>(g.GetRight(), m_pRight));
        return group->Precompile(priority);
    }
    if (m_pRight && m_pRight->IsGroup()) {
        const ExpressionPtr group = m_pRight;
        Group& g = As<Group>(group);
        g.SetLeft(Made<Interval>(m_pLeft, g.GetLeft()));
        g.SetRight(Made<Interval>(m_pLeft, g.GetRight()));
        return group->Precompile(priority);
    }
    return Expression::Self();
}

TimeRange Interval::Compile(const CompilationContext& context) const
{
    TimeRange left = _Compile(context, m_pLeft);
    TimeRange right = _Compile(context, m_pRight);
    if (left.IsEmpty() && right.IsEmpty())
        return TimeRange();
    // A missing bound closes the span within the year of the bound that is given.
    if (left.IsEmpty()) {
        // Only the end is given, so the start is derived from it: the copy is rounded down to the
        // year, and "- 12.5.1950" begins within 1950.
        left = right;
        left.RoundDownToYear();
    } else if (right.IsEmpty()) {
        // Only the start is given, so the span ends on 31 December of the year in which the left
        // range ends: "12.5.1950 -" runs to 31 December 1950. The calendar of that end date is
        // kept. If the left range has no end date, the right one stays empty.
        const Chronel::Date end = left.GetEndDate();
        if (!end.IsEmpty())
            right = TimeRange(Chronel::Date(), Private::YearDate(end.GetYear(), 12, 31, end.GetCalendar()));
    }
    return TimeRange::Interval(left, right);
}

void Interval::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Interval(");
    stream->WriteEndOfLine();
    stream->Indent();
    WriteNode(stream, m_pLeft);
    stream->WriteEndOfLine();
    stream->WriteString(u"-");
    stream->WriteEndOfLine();
    WriteNode(stream, m_pRight);
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteString(u")");
}

// ---- Group --------------------------------------------------------------------------------

ExpressionPtr Group::Precompile(int priority)
{
    // "(1950 -), 1960 - 1970": the open span is closed by the next span's start, and
    // "1950 - 1960, (- 1970)" the other way round.
    if (m_pLeft && m_pRight) {
        // This has to come before the operands are precompiled, because Parentheses::Precompile
        // would reduce "(1950 -)" to 1950 and the open end could no longer be seen.
        bool done = false;
        if (m_pLeft->IsParentheses() && m_pRight->IsInterval()) {
            const ExpressionPtr inner = As<Parentheses>(m_pLeft).GetExpression();
            if (inner && inner->IsInterval() && !As<Interval>(inner).GetRight()) {
                const ExpressionPtr bound = As<Interval>(m_pRight).GetLeft();
                // "(1950 -), 1960 - 1970" becomes 1950 - 1960 and 1960 - 1970. The bound is cloned
                // because both spans go on to rewrite their operands in place and should not do so
                // on one shared node. It may be null, and then the span stays open.
                As<Interval>(inner).SetRight(bound ? bound->Clone() : ExpressionPtr());
                m_pLeft = inner;
                done = true;
            }
        }
        if (!done && m_pLeft->IsInterval() && m_pRight->IsParentheses()) {
            const ExpressionPtr inner = As<Parentheses>(m_pRight).GetExpression();
            if (inner && inner->IsInterval() && !As<Interval>(inner).GetLeft()) {
                const ExpressionPtr bound = As<Interval>(m_pLeft).GetRight();
                As<Interval>(inner).SetLeft(bound ? bound->Clone() : ExpressionPtr());
                m_pRight = inner;
            }
        }
    }
    if (m_pLeft)
        m_pLeft = m_pLeft->Precompile(GetPriority());
    if (m_pRight)
        m_pRight = m_pRight->Precompile(GetPriority());
    // A list with one member left is that member, so "1950, ohne Datum" comes down to 1950. With
    // both gone the result is null.
    if (!m_pLeft)
        return m_pRight;
    if (!m_pRight)
        return m_pLeft;
    return Expression::Self();
}

TimeRange Group::Compile(const CompilationContext& context) const
{
    // The right member first: when both fail, its error is the one reported.
    const TimeRange right = _Compile(context, m_pRight);
    const TimeRange left = _Compile(context, m_pLeft);
    return MakeUnion(left, right);
}

void Group::DbgWrite(TextWriterW stream) const
{
    // Short lists of literals and spans are written on one line, others are indented over several.
    // This affects the debug text alone.
    const auto simple = [](const ExpressionPtr& node) {
        return !node || node->IsInterval() || node->IsLiteral();
    };
    stream->WriteString(u"Group(");
    if (simple(m_pLeft) && simple(m_pRight)) {
        WriteNode(stream, m_pLeft);
        stream->WriteString(u", ");
        WriteNode(stream, m_pRight);
    } else {
        stream->Indent();
        stream->WriteEndOfLine();
        WriteNode(stream, m_pLeft);
        stream->WriteString(u", ");
        stream->WriteEndOfLine();
        WriteNode(stream, m_pRight);
        stream->Unindent();
        stream->WriteEndOfLine();
    }
    stream->WriteString(u")");
}

// ---- Concat -------------------------------------------------------------------------------

ExpressionPtr Concat::Precompile(int priority)
{
    // The left word is precompiled now, but the right side only after the test for "Anfang" and
    // "Ende". Otherwise "des" would already be joined with the words after it and could no longer
    // be recognised.
    if (m_pLeft)
        m_pLeft = m_pLeft->Precompile(GetPriority());
    // "Anfang" and "Ende", with or without "des", take the first or last quarter of
    // what follows.
    if (m_pLeft && m_pRight && m_pLeft->IsLiteral()) {
        const String& word = As<Literal>(m_pLeft).GetText();
        const int quarter = EqualsIC(word, u"Anfang") ? 1 : EqualsIC(word, u"Ende") ? 4 : 0;
        if (quarter != 0) {
            // A right side that is just the word "des" names no year or century, so there is
            // nothing to take a quarter of.
            if (m_pRight->IsLiteral() && EqualsIC(As<Literal>(m_pRight).GetText(), u"des")) {
                static constexpr char kText[] = "Year or century is expected after 'des' word.";
                Faulter::ThrowException_(kText, static_cast<int>(sizeof kText - 1));
            }
            // Words nest to the right, so "Ende des 19. Jh" holds "des" as the left operand of the
            // concatenation on the right. It is skipped and "19. Jh" remains as the subject.
            ExpressionPtr subject = m_pRight;
            if (m_pRight->IsConcat()) {
                const ExpressionPtr first = As<Concat>(m_pRight).GetLeft();
                if (first && first->IsLiteral() && EqualsIC(As<Literal>(first).GetText(), u"des"))
                    subject = As<Concat>(m_pRight).GetRight();
            }
            // "Anfang 1950" is rewritten to the first quarter of 1950 and "Ende 1950" to the
            // fourth. The number becomes a literal because Part::Compile reads it from text, as it
            // does for a number the user typed.
            const ExpressionPtr number = Made<Literal>(String(quarter == 1 ? u"1" : u"4"));
            return Made<Part>(number, ptQuarter, subject)->Precompile(priority);
        }
    }
    if (m_pRight)
        m_pRight = m_pRight->Precompile(GetPriority());
    if (!m_pLeft || !m_pRight)
        return ExpressionPtr();
    // The joined literal is precompiled again so that phrases of several words are found: "keine"
    // and "Angabe" become "keine Angabe", which then counts as no date. For "12.5.1950" the nested
    // concatenations are joined from the inside out to "12. 5. 1950".
    if (m_pLeft->IsLiteral() && m_pRight->IsLiteral()) {
        String joined = As<Literal>(m_pLeft).GetText();
        joined += u" ";
        joined += As<Literal>(m_pRight).GetText();
        return Made<Literal>(joined)->Precompile(priority);
    }
    return Expression::Self();
}

TimeRange Concat::Compile(const CompilationContext&) const
{
    ThrowCouldNotCompile(u"KelmarLtm::Concat");
}

void Concat::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Concat(");
    WriteNode(stream, m_pLeft);
    stream->WriteString(u", ");
    WriteNode(stream, m_pRight);
    stream->WriteString(u")");
}

// ---- Multiply and Part --------------------------------------------------------------------

namespace {

// The distribution rule of products and parts: over a list or span among the
// operands (left group, right group, left span, right span: the first found), the
// node becomes the list or span of copies of itself, one per member. The operands
// found are not changed; the copies share them.
template <class Node, class Make>
ExpressionPtr Distribute(Node& node, ExpressionPtr& left, ExpressionPtr& right, int priority,
                         const Make& make)
{
    // The operands are precompiled with the node's own priority, so lists and spans inside them
    // are already in final shape, possibly in brackets, before the search below.
    const int own = node.GetPriority();
    if (left)
        left = left->Precompile(own);
    if (right)
        right = right->Precompile(own);
    if (!left || !right)
        return ExpressionPtr();
    // A product of two words is their joined text. Part is excluded because its left literal is a
    // number to be applied, not text to be put in front.
    if constexpr (std::is_same_v<Node, Multiply>) {
        if (left->IsLiteral() && right->IsLiteral()) {
            String joined = As<Literal>(left).GetText();
            joined += u" ";
            joined += As<Literal>(right).GetText();
            return Made<Literal>(joined);
        }
    }
    // Brackets kept a list or span together until now. Here they are opened so that the node can
    // be applied to the members.
    const ExpressionPtr a = Unwrapped(left);
    const ExpressionPtr b = Unwrapped(right);
    ExpressionPtr first, second;
    bool group = true;
    // Lists come before spans, so a product of a list and a span becomes a list of spans. One
    // operand is taken apart per call, and the copies take care of the other when they are
    // precompiled. "Mai [1950, 1951]" makes two products, two joined literals and one list, five
    // nodes of the budget, and reads "Mai 1950, Mai 1951".
    if (a && a->IsGroup()) {
        first = make(As<Group>(a).GetLeft(), b);
        second = make(As<Group>(a).GetRight(), b);
    } else if (b && b->IsGroup()) {
        first = make(a, As<Group>(b).GetLeft());
        second = make(a, As<Group>(b).GetRight());
    } else if (a && a->IsInterval()) {
        group = false;
        first = make(As<Interval>(a).GetLeft(), b);
        second = make(As<Interval>(a).GetRight(), b);
    } else if (b && b->IsInterval()) {
        group = false;
        first = make(a, As<Interval>(b).GetLeft());
        second = make(a, As<Interval>(b).GetRight());
    } else {
        // Qualified because Multiply and Part declare their own Self with another return type,
        // which hides the one of Expression.
        return node.Expression::Self();
    }
    const int holder = group ? 400 : 600;
    // Each copy is precompiled under the priority of the list or span that will hold it. The
    // second goes first, so if both fail its error is the one reported.
    second = second->Precompile(holder);
    first = first->Precompile(holder);
    ExpressionPtr rewritten;
    if (group)
        rewritten = Made<Group>(first, second);
    else
        rewritten = Made<Interval>(first, second);
    return Bracketed(rewritten->Precompile(priority), priority, holder);
}

} // namespace

ExpressionPtr Multiply::Precompile(int priority)
{
    return Distribute(*this, m_pLeft, m_pRight, priority, [](const ExpressionPtr& l, const ExpressionPtr& r) {
        return ExpressionPtr(Made<Multiply>(l, r));
    });
}

// A product has no value of its own. One that Precompile could neither join nor distribute ends
// here with an error.
TimeRange Multiply::Compile(const CompilationContext&) const
{
    ThrowCouldNotCompile(u"KelmarLtm::Multiply");
}

void Multiply::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Multiply(");
    WriteNode(stream, m_pLeft);
    stream->WriteString(u", ");
    WriteNode(stream, m_pRight);
    stream->WriteString(u")");
}

String Part::GetOperatorName(PartTypeEnum partType) const
{
    return TimeRange::GetPartTypeName(partType);
}

ExpressionPtr Part::Precompile(int priority)
{
    // Copied into a local so that the function making the copies can capture it by value; each
    // copy is of the same part type as this node.
    const PartTypeEnum type = m_PartType;
    return Distribute(*this, m_pLeft, m_pRight, priority,
                      [type](const ExpressionPtr& l, const ExpressionPtr& r) {
                          return ExpressionPtr(Made<Part>(l, type, r));
                      });
}

// Reads the number from the left literal, checks it against the kind of part, and takes that part
// of the range on the right. A full stop after the number is optional and anything further is an
// error, so "2." is accepted and "2. 3" is not.
TimeRange Part::Compile(const CompilationContext& context) const
{
    int n = -1;
    if (m_pLeft && m_pLeft->IsLiteral()) {
        ReadStream stream(As<Literal>(m_pLeft).GetText());
        stream.SkipWhiteSpace();
        int value = 0;
        if (ReadDecimal(stream, value)) {
            n = value;
            stream.SkipWhiteSpace();
            stream.Match(u'.');
            stream.SkipWhiteSpace();
            if (!stream.AtEnd())
                ThrowUnrecognized(stream);
        }
    }
    // Covers a left operand that is absent or not a literal, one that does not begin with a
    // number, and a negative number.
    if (n < 0) {
        const String name = GetOperatorName(m_PartType).SQuote();
        KELMARLTM_THROW1(IDS_ERR_OPERATOR_PRECEED_BY_NATURAL_NUMBER, View(name));
    }
    // Halves, thirds and quarters have a fixed count, so "3. Hälfte" fails with 3 > 2, and 0 fails
    // too. For other part types the count stays 0 and the number goes to GetPart unchecked.
    const int count = m_PartType == ptHalf ? 2 : m_PartType == ptThird ? 3 : m_PartType == ptQuarter ? 4 : 0;
    if (count != 0 && (n < 1 || n > count)) {
        String text;
        text.FromInt(n);
        text += u" ";
        text += GetOperatorName(m_PartType);
        KELMARLTM_THROW1(IDS_ERR_EXPRESSION_INVALID, View(text.SQuote()));
    }
    return _Compile(context, m_pRight).GetPart(n, m_PartType);
}

void Part::DbgWrite(TextWriterW stream) const
{
    stream->WriteString(u"Part(");
    if (m_pLeft && m_PartType != PartTypeEnum(-1)) {
        WriteNode(stream, m_pLeft);
        stream->WriteString(u", ");
        stream->WriteString(GetOperatorName(m_PartType));
        stream->WriteString(u", ");
    }
    WriteNode(stream, m_pRight);
    stream->WriteString(u")");
}

} // namespace KelmarLtm
