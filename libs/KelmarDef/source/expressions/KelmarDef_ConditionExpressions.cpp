/*
 * Builds condition trees, writes them as text and evaluates them against an EvalContextBase.
 * CombineExpressions hangs one node after another into the tree by priority and returns the root
 * to go on with. Evaluation runs down the tree in three forms: Evaluate delivers a literal,
 * EvaluateTruth_ a plain bool and EvaluateText_ a pointer to a text or null; the last two fall
 * back on Evaluate where a node does not override them. Operands must be in place before a node is
 * written or evaluated. Evaluating leaves the tree as it is, except that a MatchRegExp node keeps
 * its last compiled pattern, guarded by a lock.
 */
#include "KelmarDef_ConditionExpressions.h"

#include "KelmarDef_ExpressionText.h"
#include "KelmarDef_TagPaths.h"
#include "support/KelmarDef_Assert.h"

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>

namespace KelmarDef::ConditionExpressions {

namespace {

constexpr const char* kFile = "KelmarDef_ConditionExpressions";

using Private::Put;

const char* ComparisonOperator(std::uint32_t code)
{
    switch (code) {
    case CMP_EQ:
        return " eq ";
    case CMP_NE:
        return " ne ";
    case CMP_LE:
        return " le ";
    case CMP_LT:
        return " lt ";
    case CMP_GE:
        return " ge ";
    case CMP_GT:
        return " gt ";
    }
    return " ?? ";
}

// `c` is the result of a three-way compare, of which only the sign counts: for CMP_LE both -1 and
// 0 hold, 1 does not. An unknown code holds for no result, not even for equal texts.
bool ComparisonHolds(std::uint32_t code, int c)
{
    switch (code) {
    case CMP_EQ:
        return c == 0;
    case CMP_NE:
        return c != 0;
    case CMP_LE:
        return c <= 0;
    case CMP_LT:
        return c < 0;
    case CMP_GE:
        return c >= 0;
    case CMP_GT:
        return c > 0;
    }
    return false;
}

// The operand's value as a text in a literal of its own.
StringLiteralPtr EvaluateText(const Expression& expression, const EvalContextBase& context)
{
    // The node may answer with a literal of either kind; AsStringLiteral turns a bool into its
    // text, so the caller gets a text in both cases.
    LiteralPtr value(New<StringLiteral>());
    expression.Evaluate(context, value);
    return value->AsStringLiteral();
}

// The operand's value as a text, evaluated once: a text literal's own text or a
// field's read into `buffer`; any other node through a literal, which `held` keeps.
const Textura::StringT<char16_t>& TextOf(const Expression& expression, const EvalContextBase& context,
                                         Textura::StringT<char16_t>& buffer, StringLiteralPtr& held)
{
    // Only these two kinds take the short way, because their EvaluateText_ does not answer null.
    // An undefined variable would, and would then be evaluated a second time below.
    if (expression.IsFieldRef() ||
        (expression.IsLiteral() && static_cast<const Literal&>(expression).IsStringLiteral())) {
        if (const Textura::StringT<char16_t>* text = expression.EvaluateText_(context, buffer))
            return *text;
    }
    // The returned reference points into this literal, so `held` has to outlive its use, just as
    // `buffer` and the expression do on the short way.
    held = EvaluateText(expression, context);
    return held->GetValue();
}

template <class P>
LiteralPtr AsLiteral(const P& p)
{
    return LiteralPtr(p);
}

} // namespace

// ---- Expression -----------------------------------------------------------------------

Expression::~Expression() = default;

// Does nothing by default; FieldRef, which has a path to index, overrides it.
void Expression::AddIndexToRepeatedGroupField(int) {}

// `result` is read as well as written: its value on entry goes into the literal that Evaluate
// receives. Evaluate in BoolNot, Comparison, BoolAnd and BoolOr is built on EvaluateTruth_, the
// reverse of this default, so such a class must override EvaluateTruth_ or the two would call each
// other without end.
void Expression::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    LiteralPtr value(New<BoolLiteral>(result));
    Evaluate(context, value);
    if (value->IsBoolLiteral())
        result = static_cast<const BoolLiteral&>(*value).GetValue();
    else if (value->IsStringLiteral())
        result = StringLiteral::ToBool(static_cast<const StringLiteral&>(*value).GetValue());
}

// Demands a text and does not convert: a node that yields a bool, such as an undefined variable,
// ends in an invalid cast error. EvaluateText in this file is the converting way.
void Expression::Evaluate(const EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    LiteralPtr value(New<StringLiteral>(result));
    Evaluate(context, value);
    if (!value->IsStringLiteral())
        Holdwell::ThrowError_InvalidCast_("KelmarDef::ConditionExpressions::BoolLiteral",
                                          "KelmarDef::ConditionExpressions::StringLiteral");
    result = static_cast<const StringLiteral&>(*value).GetValue();
}

// Null says that the value is not a text, and `buffer` is then left untouched. A caller must use
// the returned pointer and not `buffer`, because overrides may point elsewhere.
const Textura::StringT<char16_t>* Expression::EvaluateText_(const EvalContextBase& context,
                                                            Textura::StringT<char16_t>& buffer) const
{
    LiteralPtr value(New<StringLiteral>());
    Evaluate(context, value);
    if (!value->IsStringLiteral())
        return nullptr;
    buffer = static_cast<const StringLiteral&>(*value).GetValue();
    return &buffer;
}

// ---- literals -------------------------------------------------------------------------

StringLiteral::StringLiteral() = default;
StringLiteral::StringLiteral(const Textura::StringT<char16_t>& value) : m_Value(value) {}

void StringLiteral::DbgWrite(TextA& stream) const
{
    Put(stream, m_Value.SQuote());
}
void StringLiteral::DbgWrite(TextW& stream) const
{
    Put(stream, m_Value.SQuote());
}

// Hands out a new literal and not this node, so the result does not tie its holder to the tree.
void StringLiteral::Evaluate(const EvalContextBase&, LiteralPtr& result) const
{
    result = AsLiteral(New<StringLiteral>(m_Value));
}

// Points at the node's own text without filling the buffer; the pointer is good only as long as
// the node lives.
const Textura::StringT<char16_t>* StringLiteral::EvaluateText_(const EvalContextBase&,
                                                               Textura::StringT<char16_t>&) const
{
    return &m_Value;
}

BoolLiteralPtr StringLiteral::AsBoolLiteral()
{
    return New<BoolLiteral>(ToBool(m_Value));
}

StringLiteralPtr StringLiteral::Self()
{
    StringLiteralPtr self;
    self.Attach(this, true);
    return self;
}

// A text that reads as a bool gives that bool. For one that does not, being non-empty counts as
// true, so an empty text is false.
bool StringLiteral::ToBool(const Textura::StringT<char16_t>& text)
{
    bool value = false;
    Textura::StringIteratorT<char16_t> reader(text.c_str(), text.Length());
    if (reader.GetBool(value))
        return value;
    return !text.IsEmpty();
}

BoolLiteral::BoolLiteral(bool value) : m_Value(value) {}

void BoolLiteral::DbgWrite(TextA& stream) const
{
    Put(stream, m_Value ? "true" : "false");
}
void BoolLiteral::DbgWrite(TextW& stream) const
{
    Put(stream, m_Value ? "true" : "false");
}

void BoolLiteral::Evaluate(const EvalContextBase&, LiteralPtr& result) const
{
    result = AsLiteral(New<BoolLiteral>(m_Value));
}

// This text is what a comparison or a concatenation sees when an operand yields a bool.
StringLiteralPtr BoolLiteral::AsStringLiteral()
{
    Textura::StringT<char16_t> text;
    text.FromBool(m_Value);
    return New<StringLiteral>(text);
}

BoolLiteralPtr BoolLiteral::Self()
{
    BoolLiteralPtr self;
    self.Attach(this, true);
    return self;
}

// ---- field references and variables ---------------------------------------------------

FieldRef::FieldRef(const Textura::StringT<char16_t>& tagIDPath) : m_strTagIDPath(tagIDPath)
{
    KELMARDEF_ASSERT(!m_strTagIDPath.IsEmpty(), "!m_strTagIDPath.IsEmpty()");
}

// Rewrites the path in place, so later evaluation and output of this node use the indexed path.
void FieldRef::AddIndexToRepeatedGroupField(int index)
{
    AddIndexToRepeatedGroupPath(m_strTagIDPath, index);
}

void FieldRef::DbgWrite(TextA& stream) const
{
    Put(stream, m_strTagIDPath);
}
void FieldRef::DbgWrite(TextW& stream) const
{
    Put(stream, m_strTagIDPath);
}

// The pointer EvaluateText_ returns can be ignored here: it is the address of `value`, or the call
// has thrown.
void FieldRef::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    Textura::StringT<char16_t> value;
    EvaluateText_(context, value);
    result = AsLiteral(New<StringLiteral>(value));
}

const Textura::StringT<char16_t>* FieldRef::EvaluateText_(const EvalContextBase& context,
                                                          Textura::StringT<char16_t>& buffer) const
{
    if (m_strTagIDPath.IsEmpty())
        Faulter::ThrowException("%s: TagIDPath is empty.", "FieldRef::Evaluate");
    // Cleared first, so that a field the context does not fill reads as empty and not as what the
    // buffer held before.
    buffer = Textura::StringT<char16_t>();
    context.GetFieldValue(m_strTagIDPath, buffer, false);
    return &buffer;
}

Variable::Variable(const Textura::StringT<char16_t>& name) : m_Name(name) {}

namespace {

// "$" inside a name is doubled, as the parser reads it.
template <class S>
void WriteVariable(S& stream, const Textura::StringT<char16_t>& name)
{
    // The name a$b comes out as $a$$b$: one "$" at each end and the inner one doubled.
    Textura::StringT<char16_t> text(u"$");
    for (int i = 0; i < name.Length(); ++i) {
        text += name[i];
        if (name[i] == u'$')
            text += u'$';
    }
    text += u'$';
    Put(stream, text);
}

} // namespace

void Variable::DbgWrite(TextA& stream) const
{
    WriteVariable(stream, m_Name);
}
void Variable::DbgWrite(TextW& stream) const
{
    WriteVariable(stream, m_Name);
}

// An undefined variable evaluates to the bool false, while one defined as empty gives an empty
// text. Both are false as a condition, but they differ where a text is needed.
void Variable::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    Textura::StringT<char16_t> value;
    if (EvaluateText_(context, value))
        result = AsLiteral(New<StringLiteral>(value));
    else
        result = AsLiteral(New<BoolLiteral>(false));
}

const Textura::StringT<char16_t>* Variable::EvaluateText_(const EvalContextBase& context,
                                                          Textura::StringT<char16_t>& buffer) const
{
    if (m_Name.IsEmpty())
        Faulter::ThrowException("%s: Variable name is empty.", "Variable::Evaluate");
    // Read into a local first, so that `buffer` keeps its content when the variable is unknown and
    // null is returned.
    Textura::StringT<char16_t> value;
    if (!context.GetVariableValue(m_Name, value))
        return nullptr;
    buffer = std::move(value);
    return &buffer;
}

// ---- parentheses ----------------------------------------------------------------------

Parentheses::Parentheses() = default;

Parentheses::Parentheses(const ExpressionPtr& pExpression) : m_pExpr(pExpression)
{
    // The other methods use m_pExpr without a check of their own, so it has to be set before the
    // node is written or evaluated.
    KELMARDEF_ASSERT(!pExpression.IsNull(), "!pExpression.IsEmpty()");
}

namespace {

template <class S>
void WriteParentheses(S& stream, const ExpressionPtr& expr)
{
    Put(stream, "(");
    expr->DbgWrite(stream);
    Put(stream, ")");
}

} // namespace

void Parentheses::DbgWrite(TextA& stream) const
{
    WriteParentheses(stream, m_pExpr);
}
void Parentheses::DbgWrite(TextW& stream) const
{
    WriteParentheses(stream, m_pExpr);
}

// All three forms of evaluation are passed on as they are, so brackets neither change the kind of
// a value nor cost an extra literal.
void Parentheses::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    m_pExpr->Evaluate(context, result);
}

void Parentheses::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    m_pExpr->EvaluateTruth_(context, result);
}

// The inner node's answer goes through unchanged, null included, and may point into that node
// instead of `buffer`.
const Textura::StringT<char16_t>* Parentheses::EvaluateText_(const EvalContextBase& context,
                                                             Textura::StringT<char16_t>& buffer) const
{
    return m_pExpr->EvaluateText_(context, buffer);
}

// ---- methods --------------------------------------------------------------------------

Method::Method(const Textura::StringT<char16_t>& name) : m_Name(name)
{
    if (m_Name.IsEmpty())
        Faulter::ThrowException("%s: Method name is empty.", "Method::Method");
}

namespace {

// Parameters are separated by a bare comma, as in MatchRegExp(a,b); a method without any still
// gets its brackets.
template <class S>
void WriteMethod(S& stream, const Textura::StringT<char16_t>& name, const ExpressionArray& params)
{
    Put(stream, name);
    Put(stream, "(");
    for (int i = 0; i < params.Count(); ++i) {
        if (i > 0)
            Put(stream, ",");
        params[i]->DbgWrite(stream);
    }
    Put(stream, ")");
}

} // namespace

void Method::DbgWrite(TextA& stream) const
{
    WriteMethod(stream, m_Name, m_Params);
}
void Method::DbgWrite(TextW& stream) const
{
    WriteMethod(stream, m_Name, m_Params);
}

// The node comes back without parameters; SetParams has to follow before it is evaluated. A new
// method needs its branch here, since an unknown name throws.
MethodPtr Method::Create(const Textura::StringT<char16_t>& name)
{
    if (name == u"MatchRegExp")
        return MethodPtr(New<Method_MatchRegExp>());
    Faulter::ThrowException(u"Method %s is unsupported", name.SQuote());
}

void Method::SetParams(const ExpressionArray& params)
{
    // Checked before the assignment, so a wrong count throws and leaves the parameters set earlier
    // in place.
    const int expected = GetExpectedParamCount();
    if (expected != params.Count())
        Faulter::ThrowException(u"Method %s parameters error. Expected %u parameter(s), got %u.",
                                m_Name.SQuote(), static_cast<unsigned>(expected),
                                static_cast<unsigned>(params.Count()));
    m_Params = params;
}

// ---- MatchRegExp ----------------------------------------------------------------------

namespace {

// Leaves by exception, which is why the switches in Match can call it without a break or return
// after it.
[[noreturn]] void Raise(const platform::regex::Failure& failure)
{
    Faulter::ThrowExceptionWithCode_(failure.code, failure.text.data(),
                                     static_cast<int>(failure.text.size()));
}

// A view without a copy: it must not outlive the string or be used after the string has changed.
std::u16string_view View(const Textura::StringT<char16_t>& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// Patterns are told apart by their code units: texts that collate alike are
// different patterns all the same. A pattern read from the same literal shares its
// characters with the one kept.
bool SameUnits(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return a.Length() == b.Length() && (a.c_str() == b.c_str() || View(a) == View(b));
}

} // namespace

Method_MatchRegExp::Method_MatchRegExp() : Method(u"MatchRegExp") {}
Method_MatchRegExp::~Method_MatchRegExp() = default;

void Method_MatchRegExp::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    result = AsLiteral(New<BoolLiteral>(Evaluate_(context)));
}

void Method_MatchRegExp::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    result = Evaluate_(context);
}

bool Method_MatchRegExp::Evaluate_(const EvalContextBase& context) const
{
    KELMARDEF_ASSERT(m_Params.Count() == 2, "m_Params.Count() == 2");
    // The pointers below may refer to these buffers, so they have to live until Match has
    // returned.
    Textura::StringT<char16_t> textBuffer, patternBuffer;
    // Null means the parameter gave no text, for instance because it is an undefined variable;
    // this raises an error instead of counting as no match. The text is evaluated before the
    // pattern, so its error comes first.
    const Textura::StringT<char16_t>* text = m_Params[0]->EvaluateText_(context, textBuffer);
    if (!text)
        Faulter::ThrowException(u"Expected string literals in MatchRegExp method, 1-st patameter 'term'");
    const Textura::StringT<char16_t>* pattern = m_Params[1]->EvaluateText_(context, patternBuffer);
    if (!pattern)
        Faulter::ThrowException(u"Expected string literals in MatchRegExp method, 2-nd parameter 'regexp'");
    return Match(*text, *pattern);
}

bool Method_MatchRegExp::Match(const Textura::StringT<char16_t>& text,
                               const Textura::StringT<char16_t>& pattern) const
{
    // Held over both compiling and matching: the node has one compiled pattern, and another thread
    // calling with a different one would otherwise replace it during the match.
    std::lock_guard<std::mutex> lock(m_Lock);
    // Compiles only when the pattern differs from the last one. A literal pattern is thus compiled
    // once for many evaluations, while one that alternates between two values is compiled at each
    // change.
    if (!m_Regex.IsCompiled() || !SameUnits(m_Pattern, pattern)) {
        switch (m_Regex.Compile(View(pattern), {!m_bCaseSensitive, false})) {
        case platform::regex::CompileStatus::Compiled:
            break;
        case platform::regex::CompileStatus::Invalid:
            Raise(platform::regex::kInvalidPattern);
        case platform::regex::CompileStatus::OutOfMemory:
            Raise(platform::regex::kOutOfMemory);
        }
        // Reached only after a successful compile, since the failing cases have thrown.
        m_Pattern = pattern;
    }
    switch (m_Regex.Match(View(text))) {
    case platform::regex::MatchStatus::Matched:
        return true;
    case platform::regex::MatchStatus::NoMatch:
        return false;
    // Running into the limit is an error of its own, so that an undecided match is not taken for
    // "no match".
    case platform::regex::MatchStatus::LimitReached:
        Raise(platform::regex::kLimitReached);
    case platform::regex::MatchStatus::Failed:
        break;
    }
    // Only the Failed case arrives here; as Raise does not return, no path leaves the function
    // without a value.
    Raise(platform::regex::kMatchFailed);
}

// ---- operators ------------------------------------------------------------------------

UnaryExpression::UnaryExpression() = default;
UnaryExpression::UnaryExpression(const ExpressionPtr& pExpr) : m_pExpr(pExpr) {}

// Completeness is asked down the tree: a NOT whose operand is itself still open is not complete.
// CombineExpressions relies on this before it closes a subtree.
bool UnaryExpression::IsComplete() const
{
    return !m_pExpr.IsNull() && m_pExpr->IsComplete();
}

namespace {

// The operand must bind at least as tightly as the operator. A looser one, written out without
// brackets, would read as a different grouping. The null check comes first because the second one
// uses the operand.
void CheckUnary(const ExpressionPtr& expr, int priority)
{
    KELMARDEF_ASSERT(!expr.IsNull(), "!m_pExpr.IsEmpty()");
    KELMARDEF_ASSERT(expr->GetPriority() >= priority, "m_pExpr->GetPriority() >= PRIORITY_BOOL_NOT");
}

template <class S>
void WriteNot(S& stream, const ExpressionPtr& expr)
{
    CheckUnary(expr, PRIORITY_BOOL_NOT);
    Put(stream, " NOT ");
    expr->DbgWrite(stream);
}

} // namespace

void BoolNot::DbgWrite(TextA& stream) const
{
    WriteNot(stream, m_pExpr);
}
void BoolNot::DbgWrite(TextW& stream) const
{
    WriteNot(stream, m_pExpr);
}

// Goes through EvaluateTruth_, so that both forms of evaluation give the same answer from one
// piece of code.
void BoolNot::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    bool value = false;
    EvaluateTruth_(context, value);
    result = AsLiteral(New<BoolLiteral>(value));
}

void BoolNot::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    CheckUnary(m_pExpr, PRIORITY_BOOL_NOT);
    // Starts as false because an operand may leave the value as it was; NOT then yields true.
    bool value = false;
    m_pExpr->EvaluateTruth_(context, value);
    result = !value;
}

// Both operands must be there and bind at least as tightly as the operator, which keeps the
// written text and the tree in the same grouping.
void BinaryExpression::CheckOperands(int priority) const
{
    KELMARDEF_ASSERT(!m_pLeftExpr.IsNull(), "!m_pLeftExpr.IsEmpty()");
    KELMARDEF_ASSERT(!m_pRightExpr.IsNull(), "!m_pRightExpr.IsEmpty()");
    // The switch chooses only the wording of the messages; the checks below use `priority` itself.
    // Any priority without a case gets the OR wording.
    const char* left = "m_pLeftExpr->GetPriority() >= PRIORITY_BOOL_OR";
    const char* right = "m_pRightExpr->GetPriority() >= PRIORITY_BOOL_OR";
    switch (priority) {
    case PRIORITY_CONCAT:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_CONCAT";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_CONCAT";
        break;
    case PRIORITY_COMPARISON:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_COMPARISON";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_COMPARISON";
        break;
    case PRIORITY_BOOL_AND:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_BOOL_AND";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_BOOL_AND";
        break;
    }
    KELMARDEF_ASSERT(m_pLeftExpr->GetPriority() >= priority, left);
    KELMARDEF_ASSERT(m_pRightExpr->GetPriority() >= priority, right);
}

namespace {

template <class S>
void WriteBinary(S& stream, const ExpressionPtr& left, const char* op, const ExpressionPtr& right)
{
    left->DbgWrite(stream);
    Put(stream, op);
    right->DbgWrite(stream);
}

} // namespace

Comparison::Comparison(std::uint32_t code) : m_Code(code) {}
Comparison::Comparison(std::uint32_t code, const ExpressionPtr& pLeft, const ExpressionPtr& pRight)
    : BinaryExpression(pLeft, pRight), m_Code(code)
{}

template <class S>
void Comparison::Write(S& stream) const
{
    CheckOperands(PRIORITY_COMPARISON);
    WriteBinary(stream, m_pLeftExpr, ComparisonOperator(m_Code), m_pRightExpr);
}

void Comparison::DbgWrite(TextA& stream) const
{
    Write(stream);
}
void Comparison::DbgWrite(TextW& stream) const
{
    Write(stream);
}

void Comparison::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    bool value = false;
    EvaluateTruth_(context, value);
    result = AsLiteral(New<BoolLiteral>(value));
}

// Both operands are compared as texts, and nothing here turns them into numbers. A bool operand
// takes part with its text, so an undefined variable compares as the text for false.
void Comparison::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    // The references `a` and `b` may point into these buffers or held literals, which therefore
    // have to be declared outside the calls and stay until the compare is done.
    Textura::StringT<char16_t> leftBuffer, rightBuffer;
    StringLiteralPtr leftHeld, rightHeld;
    const Textura::StringT<char16_t>& a = TextOf(*m_pLeftExpr, context, leftBuffer, leftHeld);
    const Textura::StringT<char16_t>& b = TextOf(*m_pRightExpr, context, rightBuffer, rightHeld);
    const int c = Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
    result = ComparisonHolds(m_Code, c);
}

void Concat::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_CONCAT);
    WriteBinary(stream, m_pLeftExpr, " + ", m_pRightExpr);
}
void Concat::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_CONCAT);
    WriteBinary(stream, m_pLeftExpr, " + ", m_pRightExpr);
}

// Operands that yield a bool are joined as their text. The left one is evaluated first, so an
// error in it hides one in the right.
void Concat::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CheckOperands(PRIORITY_CONCAT);
    const StringLiteralPtr left = EvaluateText(*m_pLeftExpr, context);
    const StringLiteralPtr right = EvaluateText(*m_pRightExpr, context);
    result = AsLiteral(New<StringLiteral>(left->GetValue() + right->GetValue()));
}

void BoolAnd::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    WriteBinary(stream, m_pLeftExpr, " AND ", m_pRightExpr);
}
void BoolAnd::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    WriteBinary(stream, m_pLeftExpr, " AND ", m_pRightExpr);
}

void BoolAnd::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    bool value = false;
    EvaluateTruth_(context, value);
    result = AsLiteral(New<BoolLiteral>(value));
}

// The right operand is evaluated only when the left one holds. An error it would raise, such as a
// bad pattern in MatchRegExp, thus stays unseen while the left side is false.
void BoolAnd::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    bool value = false;
    m_pLeftExpr->EvaluateTruth_(context, value);
    if (value) {
        // Reset because EvaluateTruth_ also reads the value it is given: an operand that sets
        // nothing must count as false and not inherit the left side's true.
        value = false;
        m_pRightExpr->EvaluateTruth_(context, value);
    }
    result = value;
}

void BoolOr::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    WriteBinary(stream, m_pLeftExpr, " OR ", m_pRightExpr);
}
void BoolOr::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    WriteBinary(stream, m_pLeftExpr, " OR ", m_pRightExpr);
}

void BoolOr::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    bool value = false;
    EvaluateTruth_(context, value);
    result = AsLiteral(New<BoolLiteral>(value));
}

// The right operand is evaluated only when the left one is false. `value` is false at that point,
// so it needs no reset as in BoolAnd.
void BoolOr::EvaluateTruth_(const EvalContextBase& context, bool& result) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    bool value = false;
    m_pLeftExpr->EvaluateTruth_(context, value);
    if (!value)
        m_pRightExpr->EvaluateTruth_(context, value);
    result = value;
}

} // namespace KelmarDef::ConditionExpressions

// ---- placing nodes --------------------------------------------------------------------

namespace KelmarDef::ConditionExpressions {

namespace {

[[noreturn]] void ErrOperatorExpected()
{
    Faulter::ThrowException(u"Operator expected");
}

[[noreturn]] void ErrNotComplete()
{
    Faulter::ThrowException(u"Expression is not complete.");
}

// The cast to a reference throws std::bad_cast for any other node, so callers first test the
// node's kind or have ruled out terms and unary nodes.
BinaryExpression& AsBinary(const ExpressionPtr& node)
{
    return dynamic_cast<BinaryExpression&>(*node);
}

} // namespace

// Adds the next node read to the tree so far; the caller must go on with the returned root, which
// may be the new node. With AND ranked below eq, "a eq b AND c" grows like this: eq takes a as its
// left side, b fills its right side, AND takes the whole comparison as its left side and becomes
// the root, and c fills the right side of AND.
ExpressionPtr CombineExpressions(ExpressionPtr tree, ExpressionPtr node)
{
    // After a lone operand only a binary operator can follow; a second operand or a NOT ends in
    // "Operator expected".
    if (tree->IsTerm()) {
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(tree);
        return node;
    }
    // A node that binds more loosely than the root takes the whole tree as its left operand. Equal
    // priority does not count as looser: a further AND after "a AND b" goes down the right side
    // and gives a AND (b AND ...).
    if (node->GetPriority() < tree->GetPriority()) {
        // The tree becomes a finished operand here, so a gap in it, as in "a eq" followed by AND,
        // could no longer be filled.
        if (!tree->IsComplete())
            ErrNotComplete();
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(tree);
        return node;
    }
    // The node goes into the open side of the root: the operand of NOT, else the
    // right operand.
    UnaryExpression* unary = tree->IsUnaryExpression() ? &dynamic_cast<UnaryExpression&>(*tree) : nullptr;
    // The root is no term at this point, so it is either unary or binary and the cast in AsBinary
    // fits.
    const ExpressionPtr open = unary ? unary->GetExpr() : AsBinary(tree).GetRight();
    ExpressionPtr placed;
    // A free place takes a node of any kind, be it an operand, a NOT or a binary operator.
    if (open.IsNull()) {
        placed = node;
    } else if (open->IsTerm()) {
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        // The operator takes over the operand already placed: with "+" ranked above eq, "a eq b"
        // followed by "+" becomes a eq (b + ...).
        AsBinary(node).SetLeft(open);
        placed = node;
    } else if (open->IsUnaryExpression()) {
        // Below a NOT the same rules apply again, so the call decides whether the node goes inside
        // the NOT or takes it as its left operand.
        placed = CombineExpressions(open, node);
    } else if (open->GetPriority() < node->GetPriority()) {
        // The node binds more tightly than the operator on the open side, so it belongs somewhere
        // below that operator.
        placed = CombineExpressions(open, node);
    } else {
        // The node binds no more tightly than the operator there, so it takes that whole subtree
        // as its left operand: "a OR b AND c" followed by AND becomes a OR ((b AND c) AND ...).
        // The subtree has to be complete for that.
        if (!open->IsComplete())
            ErrNotComplete();
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(open);
        placed = node;
    }
    // Written back in every case, because `placed` may be a different node from the one that stood
    // there; without this the new node would be lost from the tree.
    if (unary)
        unary->SetExpr(placed);
    else
        AsBinary(tree).SetRight(placed);
    return tree;
}

} // namespace KelmarDef::ConditionExpressions
