/*
 * Nodes of a data path expression tree, which place themselves in the tree, write themselves as
 * text and evaluate against a context. AppendRight sorts a new node in by priority and returns the
 * root to go on with, so a caller must keep its result. Evaluate yields text and EvaluateObject
 * yields an object; either returns false when it has nothing to give. Operators ask their left
 * operand before the right one, and Member relies on what those calls leave behind in the shared
 * context.
 */
#include "KelmarDef_DataPathExpressions.h"

#include "KelmarDef_ExpressionText.h"
#include "support/KelmarDef_Assert.h"

#include <Faulter_Errors.h>

namespace KelmarDef::DataPath {

namespace {

constexpr const char* kFile = "KelmarDef_DataPathExpressions";

using Private::Put;
// The narrow form converts the text before it is quoted.
void PutQuoted(TextA& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(Textura::StringT<char>(text).SQuote());
}
void PutQuoted(TextW& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(text.SQuote());
}

// The digits go out through Put, so one template serves the narrow and the wide stream.
template <class S>
void PutNumber(S& stream, int n)
{
    Put(stream, std::to_string(n).c_str());
}

// The simple flag also selects how the argument is written, so one style holds for the whole
// subtree.
template <class S>
void WriteCall(S& stream, const char* name, const ExpressionPtr& argument, bool simple)
{
    Put(stream, name);
    Put(stream, "(");
    if (simple)
        argument->WriteToSimple(stream);
    else
        argument->DbgWrite(stream);
    Put(stream, ")");
}

[[noreturn]] void ErrExpressionExpected()
{
    Faulter::ThrowException(u"Expression expected");
}

// A new pointer to a node that is already held.
ExpressionPtr SelfOf(Expression* node)
{
    // AppendRight has only a bare this pointer but must store or return an ExpressionPtr.
    ExpressionPtr self;
    self.Attach(node, true);
    return self;
}

BinaryExpression& AsBinary(const ExpressionPtr& node)
{
    // The cast throws std::bad_cast for any other node, so callers assert IsBinaryExpression
    // first.
    return dynamic_cast<BinaryExpression&>(*node);
}

} // namespace

// ---- Expression -----------------------------------------------------------------------

Expression::~Expression() = default;

// ---- placing nodes --------------------------------------------------------------------

ExpressionPtr Term::AppendRight(ExpressionPtr node)
{
    // Two terms in a row lack an operator between them. A binary operator, in contrast, takes this
    // term as its left operand and becomes the new root.
    if (node->IsTerm())
        Faulter::ThrowException(u"Operator wird erwartet");
    KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
    KELMARDEF_ASSERT(node->GetPriority() < GetPriority(), "pExpr->GetPriority() < this->GetPriority()");
    AsBinary(node).SetLeft(SelfOf(this));
    return node;
}

// A node of lower priority takes this whole expression as its left operand and becomes the root;
// otherwise it goes somewhere into the right side and this node stays the root. Equal priority
// nests to the right: when a second "&" reaches "a & b", b becomes its left operand, giving a & (b
// & ...).
ExpressionPtr BinaryExpression::AppendRight(ExpressionPtr node)
{
    const ExpressionPtr self = SelfOf(this);
    if (node->GetPriority() < GetPriority()) {
        KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
        // Once this node sits under another operator, later nodes go to that operator's right
        // side, so a gap here could no longer be filled.
        if (!IsComplete())
            Faulter::ThrowException(u"Binary expression is not complete.");
        AsBinary(node).SetLeft(self);
        return node;
    }
    if (m_pRightExpr.IsNull()) {
        m_pRightExpr = node;
    } else if (m_pRightExpr->IsTerm()) {
        if (node->IsTerm()) {
            // Called for its error: Term::AppendRight refuses a second term.
            m_pRightExpr->AppendRight(node);
        } else {
            KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
            // The new operator binds at least as tightly as this one, so it takes over the right
            // operand alone.
            AsBinary(node).SetLeft(m_pRightExpr);
            m_pRightExpr = node;
        }
    } else {
        KELMARDEF_ASSERT(m_pRightExpr->IsBinaryExpression(), "m_pRightExpr->IsBinaryExpression()");
        if (m_pRightExpr->GetPriority() <= node->GetPriority()) {
            // The result can be dropped: the node's priority is not lower than that of the right
            // operand, so the right operand stays the root of its own subtree.
            m_pRightExpr->AppendRight(node);
        } else {
            KELMARDEF_ASSERT(m_pRightExpr->IsComplete(), "m_pRightExpr->IsComplete()");
            KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
            // The new operator slots in between. With priorities 1 here, 3 on the right and 2 for
            // the node, the right subtree becomes the node's left operand and the node becomes the
            // right operand.
            AsBinary(node).SetLeft(m_pRightExpr);
            m_pRightExpr = node;
        }
    }
    return self;
}

// Checks the order of path steps, then leaves the placing to the base class. For Document . Block
// . Field, the block fills the empty right side; the second Member then takes the block as its
// left operand and becomes the right side; the field is passed down into it. The result is
// Document . (Block . Field), which evaluates from the outermost step inwards.
ExpressionPtr Member::AppendRight(ExpressionPtr node)
{
    KELMARDEF_ASSERT(!node.IsNull(), "!pExpr.IsEmpty()");
    KELMARDEF_ASSERT(!node->IsDocument(), "!pExpr->IsDocument()");
    // Other nodes, such as a Concat, are not path steps and skip these checks.
    if (node->IsField() || node->IsBlock() || node->IsMember()) {
        const ExpressionPtr& left = m_pLeftExpr;
        const ExpressionPtr& right = m_pRightExpr;
        if (!left.IsNull() && left->IsDocument()) {
            if (right.IsNull()) {
                // A document can only be followed by a block, so a field directly after it is
                // refused.
                KELMARDEF_ASSERT(node->IsBlock(), "pExpr->IsBlock()");
            } else {
                KELMARDEF_ASSERT(!right->IsDocument(), "!m_pRightExpr->IsDocument()");
                if (right->IsMember())
                    KELMARDEF_ASSERT(node->IsBlock() || node->IsField() || node->IsMember(),
                                     "pExpr->IsBlock() || pExpr->IsField() || pExpr->IsMember()");
                else
                    KELMARDEF_ASSERT(right->IsBlock() && node->IsMember(),
                                     "m_pRightExpr->IsBlock() && pExpr->IsMember()");
            }
        } else if (!left.IsNull() && left->IsBlock()) {
            // Below a block either a nested block or a field may follow.
            if (right.IsNull())
                KELMARDEF_ASSERT(node->IsBlock() || node->IsField(), "pExpr->IsBlock() || pExpr->IsField()");
            else
                KELMARDEF_ASSERT(node->IsMember() || node->IsField() || node->IsBlock(),
                                 "pExpr->IsMember() || pExpr->IsField() || pExpr->IsBlock()");
        } else if (!left.IsNull() && left->IsField()) {
            // After a field only another field can follow as the next step.
            if (right.IsNull())
                KELMARDEF_ASSERT(node->IsField(), "pExpr->IsField()");
            else
                KELMARDEF_ASSERT(node->IsMember() || node->IsField() || node->IsBlock(),
                                 "pExpr->IsMember() || pExpr->IsField() || pExpr->IsBlock()");
        }
    }
    return BinaryExpression::AppendRight(node);
}

// The operator needs text from both sides, so one operand that cannot give text makes the whole
// incomplete.
bool BinaryExpression::IsCompleteForStringResult() const
{
    return !m_pLeftExpr.IsNull() && !m_pRightExpr.IsNull() && m_pLeftExpr->IsCompleteForStringResult() &&
           m_pRightExpr->IsCompleteForStringResult();
}

// The left side is only asked for an object, never for text, so the right side alone decides.
bool Member::IsCompleteForStringResult() const
{
    return !m_pRightExpr.IsNull() && m_pRightExpr->IsCompleteForStringResult();
}

// Operands must be present and must not bind more loosely than the operator. WriteToSimple adds no
// grouping of its own, so a looser operand would read back with a different structure. The strings
// only select the message; the comparison uses the node's own priority.
void BinaryExpression::CheckOperands() const
{
    KELMARDEF_ASSERT(!m_pLeftExpr.IsNull(), "!m_pLeftExpr.IsEmpty()");
    KELMARDEF_ASSERT(!m_pRightExpr.IsNull(), "!m_pRightExpr.IsEmpty()");
    const int priority = GetPriority();
    const char* left = "m_pLeftExpr->GetPriority() >= PRIORITY_ALTER";
    const char* right = "m_pRightExpr->GetPriority() >= PRIORITY_ALTER";
    if (priority == PRIORITY_MEMBER) {
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_MEMBER";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_MEMBER";
    } else if (priority == PRIORITY_CONCAT) {
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_CONCAT";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_CONCAT";
    }
    KELMARDEF_ASSERT(m_pLeftExpr->GetPriority() >= priority, left);
    KELMARDEF_ASSERT(m_pRightExpr->GetPriority() >= priority, right);
}

// The debug form puts parentheses around each operator to show the real nesting, while the simple
// form leaves them out: (a & (b & c)) against a & b & c.
template <class S>
void BinaryExpression::WriteOperands(S& stream, const char* op, bool parenthesised, bool simple) const
{
    CheckOperands();
    if (parenthesised)
        Put(stream, "(");
    if (simple)
        m_pLeftExpr->WriteToSimple(stream);
    else
        m_pLeftExpr->DbgWrite(stream);
    Put(stream, op);
    if (simple)
        m_pRightExpr->WriteToSimple(stream);
    else
        m_pRightExpr->DbgWrite(stream);
    if (parenthesised)
        Put(stream, ")");
}

// ---- terms ----------------------------------------------------------------------------

Literal::Literal(const Textura::StringT<char16_t>& text) : m_Text(text) {}

void Literal::DbgWrite(TextA& stream) const
{
    PutQuoted(stream, m_Text);
}
void Literal::DbgWrite(TextW& stream) const
{
    PutQuoted(stream, m_Text);
}
void Literal::WriteToSimple(TextA& stream) const
{
    PutQuoted(stream, m_Text);
}
void Literal::WriteToSimple(TextW& stream) const
{
    PutQuoted(stream, m_Text);
}

// Succeeds even for an empty text, so a Literal on the left of an Alter means the right side is
// not used.
bool Literal::Evaluate(DataPathEvalContextBase&, Textura::StringT<char16_t>& result)
{
    result = m_Text;
    return true;
}

// A literal has no object, so a Member with one as an operand fails.
bool Literal::EvaluateObject(DataPathEvalContextBase&, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    return false;
}

document::document(ExpressionPtr argument) : m_pExpression(argument)
{
    // Rejecting null here lets the other methods use the argument without a test of their own.
    if (m_pExpression.IsNull())
        ErrExpressionExpected();
}

void document::DbgWrite(TextA& stream) const
{
    WriteCall(stream, "Document", m_pExpression, false);
}
void document::DbgWrite(TextW& stream) const
{
    WriteCall(stream, "Document", m_pExpression, false);
}
void document::WriteToSimple(TextA& stream) const
{
    WriteCall(stream, "Document", m_pExpression, true);
}
void document::WriteToSimple(TextW& stream) const
{
    WriteCall(stream, "Document", m_pExpression, true);
}

// A document has no text of its own; it serves as a step on the way to a field.
bool document::Evaluate(DataPathEvalContextBase&, Textura::StringT<char16_t>&)
{
    return false;
}

// The argument is evaluated to text first and that text is the key, so it may be a composed
// expression. If it yields no text, the context is not asked and the object is emptied.
bool document::EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object)
{
    KELMARDEF_ASSERT(!m_pExpression.IsNull(), "!m_pExpression.IsEmpty()");
    Textura::StringT<char16_t> key;
    if (m_pExpression->Evaluate(context, key))
        return context.GetDocument(key, object);
    object = ZEPT::VariantValue();
    return false;
}

block::block(ExpressionPtr argument) : m_pExpression(argument)
{
    if (m_pExpression.IsNull())
        ErrExpressionExpected();
}

void block::DbgWrite(TextA& stream) const
{
    WriteCall(stream, "Block", m_pExpression, false);
}
void block::DbgWrite(TextW& stream) const
{
    WriteCall(stream, "Block", m_pExpression, false);
}
void block::WriteToSimple(TextA& stream) const
{
    WriteCall(stream, "Block", m_pExpression, true);
}
void block::WriteToSimple(TextW& stream) const
{
    WriteCall(stream, "Block", m_pExpression, true);
}

bool block::Evaluate(DataPathEvalContextBase&, Textura::StringT<char16_t>&)
{
    return false;
}

// Works as for a document, except that the key goes to GetBlock.
bool block::EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object)
{
    KELMARDEF_ASSERT(!m_pExpression.IsNull(), "!m_pExpression.IsEmpty()");
    Textura::StringT<char16_t> key;
    if (m_pExpression->Evaluate(context, key))
        return context.GetBlock(key, object);
    object = ZEPT::VariantValue();
    return false;
}

field::field(ExpressionPtr argument, int position) : m_nPosition(position), m_pExpression(argument)
{
    if (m_pExpression.IsNull())
        ErrExpressionExpected();
}

namespace {

template <class S>
void WriteField(S& stream, const char* name, const ExpressionPtr& argument, int position, bool simple)
{
    WriteCall(stream, name, argument, simple);
    // A position of 2 is written as a trailing [2]; zero or less adds nothing.
    if (position > 0) {
        Put(stream, "[");
        PutNumber(stream, position);
        Put(stream, "]");
    }
}

} // namespace

void field::DbgWrite(TextA& stream) const
{
    WriteField(stream, "field", m_pExpression, m_nPosition, false);
}
void field::DbgWrite(TextW& stream) const
{
    WriteField(stream, "field", m_pExpression, m_nPosition, false);
}
void field::WriteToSimple(TextA& stream) const
{
    WriteField(stream, "Field", m_pExpression, m_nPosition, true);
}
void field::WriteToSimple(TextW& stream) const
{
    WriteField(stream, "Field", m_pExpression, m_nPosition, true);
}

// Used when the field stands alone: the context is asked for the value by path and position in one
// call. As a step of a Member, the field is reached through EvaluateObject instead.
bool field::Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result)
{
    Textura::StringT<char16_t> path;
    if (!m_pExpression->Evaluate(context, path))
        return false;
    return context.GetFieldValue(path, m_nPosition, result);
}

bool field::EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object)
{
    Textura::StringT<char16_t> path;
    if (m_pExpression->Evaluate(context, path))
        return context.GetField(path, m_nPosition, object);
    object = ZEPT::VariantValue();
    return false;
}

// Leaves the inner expression null, which IsCompleteForStringResult reports as incomplete. It must
// be set before the node is written or evaluated, since those methods use it untested.
Parentheses::Parentheses() = default;

Parentheses::Parentheses(ExpressionPtr pExpression) : m_pExpression(pExpression)
{
    KELMARDEF_ASSERT(!pExpression.IsNull(), "!pExpression.IsEmpty()");
}

namespace {

template <class S>
void WriteParentheses(S& stream, const ExpressionPtr& inner, bool simple)
{
    // The debug form quotes these parentheses to set them apart from the plain ones that
    // WriteOperands adds for grouping.
    Put(stream, simple ? "(" : "'('");
    if (simple)
        inner->WriteToSimple(stream);
    else
        inner->DbgWrite(stream);
    Put(stream, simple ? ")" : "')'");
}

} // namespace

void Parentheses::DbgWrite(TextA& stream) const
{
    WriteParentheses(stream, m_pExpression, false);
}
void Parentheses::DbgWrite(TextW& stream) const
{
    WriteParentheses(stream, m_pExpression, false);
}
void Parentheses::WriteToSimple(TextA& stream) const
{
    WriteParentheses(stream, m_pExpression, true);
}
void Parentheses::WriteToSimple(TextW& stream) const
{
    WriteParentheses(stream, m_pExpression, true);
}

bool Parentheses::Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result)
{
    return m_pExpression->Evaluate(context, result);
}

// Parentheses pass on text but no object, so a parenthesised path cannot be a step of a Member.
bool Parentheses::EvaluateObject(DataPathEvalContextBase&, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    return false;
}

bool Parentheses::IsCompleteForStringResult() const
{
    // The null test must come first, as the two calls after it go through the pointer.
    return !m_pExpression.IsNull() && m_pExpression->IsComplete() &&
           m_pExpression->IsCompleteForStringResult();
}

// ---- operators ------------------------------------------------------------------------

void Member::DbgWrite(TextA& stream) const
{
    WriteOperands(stream, " . ", true, false);
}
void Member::DbgWrite(TextW& stream) const
{
    WriteOperands(stream, " . ", true, false);
}
void Member::WriteToSimple(TextA& stream) const
{
    WriteOperands(stream, " . ", false, true);
}
void Member::WriteToSimple(TextW& stream) const
{
    WriteOperands(stream, " . ", false, true);
}

// Both steps are resolved for their effect on the context; the two local objects are not used
// again. If either step fails, no value is read and result is not written here.
bool Member::Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result)
{
    CheckOperands();
    ZEPT::VariantValue left;
    if (!m_pLeftExpr->EvaluateObject(context, left))
        return false;
    ZEPT::VariantValue right;
    if (!m_pRightExpr->EvaluateObject(context, right))
        return false;
    // This overload takes no path: it works from what the context holds after the two calls above.
    const bool found = context.GetFieldValue(result);
    // Must follow the read, because the value is fetched from the state the steps built up.
    context.EmptyStack();
    return found;
}

// Resolves the left step before the right one and hands out the object of the right. The stack is
// not emptied here, because this node may be the right side of an outer Member whose Evaluate has
// yet to read the value.
bool Member::EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object)
{
    CheckOperands();
    ZEPT::VariantValue left;
    if (!m_pLeftExpr->EvaluateObject(context, left))
        return false;
    return m_pRightExpr->EvaluateObject(context, object);
}

void Concat::DbgWrite(TextA& stream) const
{
    WriteOperands(stream, " & ", true, false);
}
void Concat::DbgWrite(TextW& stream) const
{
    WriteOperands(stream, " & ", true, false);
}
void Concat::WriteToSimple(TextA& stream) const
{
    WriteOperands(stream, " & ", false, true);
}
void Concat::WriteToSimple(TextW& stream) const
{
    WriteOperands(stream, " & ", false, true);
}

// Both sides must succeed: "AB" and "12" give "AB12", but if the right side fails the result is
// empty, not "AB".
bool Concat::Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result)
{
    CheckOperands();
    result = Textura::StringT<char16_t>();
    Textura::StringT<char16_t> left;
    if (!m_pLeftExpr->Evaluate(context, left))
        return false;
    Textura::StringT<char16_t> right;
    if (!m_pRightExpr->Evaluate(context, right))
        return false;
    result = left + right;
    return true;
}

// Joined text does not correspond to an object in the context.
bool Concat::EvaluateObject(DataPathEvalContextBase&, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    return false;
}

void Alter::DbgWrite(TextA& stream) const
{
    WriteOperands(stream, " | ", true, false);
}
void Alter::DbgWrite(TextW& stream) const
{
    WriteOperands(stream, " | ", true, false);
}
void Alter::WriteToSimple(TextA& stream) const
{
    WriteOperands(stream, " | ", false, true);
}
void Alter::WriteToSimple(TextW& stream) const
{
    WriteOperands(stream, " | ", false, true);
}

// The right side is evaluated only if the left one returns false. Success counts, not content: a
// left side that succeeds with an empty text is the result. If both fail, result is cleared.
bool Alter::Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result)
{
    CheckOperands();
    Textura::StringT<char16_t> value;
    if (m_pLeftExpr->Evaluate(context, value) || m_pRightExpr->Evaluate(context, value)) {
        result = value;
        return true;
    }
    result = Textura::StringT<char16_t>();
    return false;
}

// The choice is made between texts only, so an Alter cannot serve as a step of a Member either.
bool Alter::EvaluateObject(DataPathEvalContextBase&, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    return false;
}

} // namespace KelmarDef::DataPath
