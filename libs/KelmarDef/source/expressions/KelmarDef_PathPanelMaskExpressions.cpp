#include "KelmarDef_PathPanelMaskExpressions.h"

#include "KelmarDef_DataPathParser.h"
#include "KelmarDef_Segment.h"
#include "KelmarDef_TagPaths.h"
#include "support/KelmarDef_Assert.h"

#include <Faulter_Errors.h>
#include <Textura_Functions.h>

#include <platform/messagebox.h>

#include <string>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "KelmarDef_PathPanelMaskExpressions";

bool Contains(const Textura::StringT<char16_t>& text, char16_t c)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == c)
            return true;
    return false;
}

} // namespace

// ---- the stack processor --------------------------------------------------------------

EvalContextStackProcessor::EvalContextStackProcessor(const EvalContextBase& context,
                                                     Holdwell::CoPtrC<ISegment> segment)
    : m_pSegment(segment), m_pContext(&context)
{
    if (m_pSegment.IsNull())
        m_pSegment = context.GetSegment();
}

EvalContextStackProcessor::~EvalContextStackProcessor() = default;

bool EvalContextStackProcessor::NormalizeTagPath(const Textura::StringT<char16_t>& path,
                                                 Textura::StringT<char16_t>& normalized)
{
    normalized = Textura::StringT<char16_t>();
    if (m_pContext->IsEmptyStack())
        return false;
    if (Contains(path, u'[') && Contains(path, u']')) {
        normalized = path;
        return true;
    }
    for (int depth = 0; depth < m_pContext->StackCount(); ++depth) {
        const ZEPT::VariantValue entry = m_pContext->Peek(depth);
        KELMARDEF_ASSERT(!entry.IsNull(), "!::IsEmpty(varSrcObject)");
        const PathPanelMask::IterationScope* scope = PathPanelMask::IterationScope::From(entry);
        if (scope && scope->GetRepeatedGroup() && NormalizeTagPathInGroup(entry, path, normalized))
            return true;
    }
    if (!m_pSegment.IsNull() && m_pSegment->ContainsRootFieldDef(path))
        normalized = path;
    return !normalized.IsEmpty();
}

bool EvalContextStackProcessor::NormalizeTagPathInGroup(const ZEPT::VariantValue& group,
                                                        const Textura::StringT<char16_t>& path,
                                                        Textura::StringT<char16_t>& normalized)
{
    normalized = Textura::StringT<char16_t>();
    const PathPanelMask::IterationScope* scope = PathPanelMask::IterationScope::From(group);
    if (!scope || !scope->GetRepeatedGroup())
        return false;
    // The field's parent definition lets a bare child tag ID ("Name") be placed in
    // its group; without a segment only paths that name the group can be.
    Holdwell::AutoPtrC<FieldDef> parent;
    if (!m_pSegment.IsNull() && !Contains(path, u':')) {
        Holdwell::AutoPtrC<FieldDef> fieldDef;
        if (!m_pSegment->FindFieldDefByPath(RemoveIndexFromRepeatedGroupPath(path), fieldDef, false))
            Faulter::ThrowException(u"FieldDef %s is not found in segment %s.", path.SQuote(),
                                    m_pSegment->GetID().SQuote());
        parent = fieldDef->GetParent();
    }
    const Textura::StringT<char16_t> groupPath = scope->GetTagIDPath();
    const bool belongs =
        TagPathToTagParentID(path) == groupPath || (!parent.IsNull() && parent->GetTagID() == groupPath);
    if (!belongs)
        return false;
    const Textura::StringT<char16_t> indexed = scope->GetTagIDPathWithCurrentGroupIndex();
    if (Contains(path, u'.'))
        normalized = TagPathToTagID(indexed) + u"." + TagPathToTagID(path);
    else if (parent.IsNull())
        normalized = indexed;
    else
        normalized = indexed + u"." + TagPathToTagID(path);
    return !normalized.IsEmpty();
}

namespace PathPanelMask {

namespace {

[[noreturn]] void ErrNotComplete()
{
    Faulter::ThrowException(u"Binary expression is not complete.");
}

BinaryExpression& AsBinary(const ExpressionPtr& node)
{
    return dynamic_cast<BinaryExpression&>(*node);
}

const char* PriorityName(int priority)
{
    switch (priority) {
    case PRIORITY_SEPARATOR:
        return "PRIORITY_SEPARATOR";
    case PRIORITY_GLUE:
        return "PRIORITY_GLUE";
    case PRIORITY_CONCAT:
        return "PRIORITY_CONCAT";
    }
    return "PRIORITY_ALTER";
}

// The scope an iterating node holds on the context's stack for the length of its
// iteration; the pop at its end never throws.
class ScopeGuard
{
public:
    ScopeGuard(EvalContextBase& context, const Holdwell::AutoPtr<IterationScope>& scope)
        : m_Guard(context, ZEPT::VariantValue(Holdwell::AutoPtr<Holdwell::RefObjectBase>(scope)))
    {}

private:
    EvalContextBase::Stack m_Guard;
};

} // namespace

// ---- scopes ---------------------------------------------------------------------------

Textura::StringT<char16_t> IterationScope::GetTagIDPath() const
{
    return m_pGroup ? m_pGroup->GetTagIDPath() : m_pTerms->GetTagIDPath();
}

Textura::StringT<char16_t> IterationScope::GetTagIDPathWithCurrentGroupIndex() const
{
    KELMARDEF_ASSERT(m_nCurrentGroupIndex > -1, "m_nCurrentGroupIndex > -1");
    Textura::StringT<char16_t> path = GetTagIDPath();
    if (m_nCurrentGroupIndex > 0) {
        const std::string index = std::to_string(m_nCurrentGroupIndex);
        path += u"[";
        path += Textura::StringT<char16_t>(Textura::StringT<char>(index.c_str()));
        path += u"]";
    }
    return path;
}

const IterationScope* IterationScope::From(const ZEPT::VariantValue& value)
{
    if (value.IsNull())
        return nullptr;
    const auto* held =
        dynamic_cast<const ZEPT::Value<Holdwell::AutoPtr<Holdwell::RefObjectBase>>*>(value.GetValue().Get());
    if (!held)
        return nullptr;
    return dynamic_cast<const IterationScope*>(held->GetValue().Get());
}

// ---- Expression -----------------------------------------------------------------------

Expression::~Expression() = default;

void Expression::CollectFieldTagIDs(EvalContextBase&, StringList&) const {}

bool Expression::Evaluate(EvalContextBase& context, StringList& result) const
{
    Textura::StringT<char16_t> text;
    if (!Evaluate(context, text))
        return false;
    result.Add(text);
    return true;
}

void Expression::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
}

ExpressionPtr Expression::Self()
{
    ExpressionPtr self;
    self.Attach(this, true);
    return self;
}

// ---- placing nodes --------------------------------------------------------------------

ExpressionPtr Term::AppendRight(ExpressionPtr node)
{
    if (node->IsTerm())
        return ExpressionPtr(New<Glue>(Self(), node));
    KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
    KELMARDEF_ASSERT(node->GetPriority() < GetPriority(), "pExpr->GetPriority() < this->GetPriority()");
    AsBinary(node).SetLeft(Self());
    return node;
}

ExpressionPtr BinaryExpression::AppendRight(ExpressionPtr node)
{
    if (GetPriority() >= node->GetPriority()) {
        KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
        if (!IsComplete())
            ErrNotComplete();
        AsBinary(node).SetLeft(Self());
        return node;
    }
    if (m_pRightExpr.IsNull()) {
        m_pRightExpr = node;
    } else if (m_pRightExpr->IsTerm()) {
        if (node->IsTerm()) {
            // Two terms side by side glue; under an operator that binds more tightly
            // than the glue (a separator) the glue takes the whole operator instead,
            // so that every operand keeps the priority its operator needs.
            if (GetPriority() > PRIORITY_GLUE)
                return ExpressionPtr(New<Glue>(Self(), node));
            m_pRightExpr = m_pRightExpr->AppendRight(node);
        } else {
            KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
            AsBinary(node).SetLeft(m_pRightExpr);
            m_pRightExpr = node;
        }
    } else {
        KELMARDEF_ASSERT(m_pRightExpr->IsBinaryExpression(), "m_pRightExpr->IsBinaryExpression()");
        if (node->GetPriority() >= m_pRightExpr->GetPriority()) {
            m_pRightExpr = m_pRightExpr->AppendRight(node);
        } else {
            KELMARDEF_ASSERT(m_pRightExpr->IsComplete(), "m_pRightExpr->IsComplete()");
            KELMARDEF_ASSERT(node->IsBinaryExpression(), "pExpr->IsBinaryExpression()");
            AsBinary(node).SetLeft(m_pRightExpr);
            m_pRightExpr = node;
        }
    }
    return Self();
}

void BinaryExpression::CheckOperands() const
{
    KELMARDEF_ASSERT(!m_pLeftExpr.IsNull(), "!m_pLeftExpr.IsEmpty()");
    KELMARDEF_ASSERT(!m_pRightExpr.IsNull(), "!m_pRightExpr.IsEmpty()");
    const int priority = GetPriority();
    if (m_pLeftExpr->GetPriority() < priority)
        Faulter::ThrowAssertException(
            (std::string("m_pLeftExpr->GetPriority() >= ") + PriorityName(priority)).c_str(), kFile,
            __LINE__);
    if (m_pRightExpr->GetPriority() < priority)
        Faulter::ThrowAssertException(
            (std::string("m_pRightExpr->GetPriority() >= ") + PriorityName(priority)).c_str(), kFile,
            __LINE__);
}

void BinaryExpression::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    m_pLeftExpr->ProcessExpressions(functor);
    m_pRightExpr->ProcessExpressions(functor);
}

// ---- terms ----------------------------------------------------------------------------

bool Literal::Evaluate(EvalContextBase&, Textura::StringT<char16_t>& result) const
{
    result = m_Value;
    return true;
}

void Field::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    const IterationScope* top = context.IsEmptyStack() ? nullptr : IterationScope::From(context.Peek(0));
    if (top && top->GetRepeatedGroup())
        tagIDs.Add(top->GetTagIDPath() + u"." + m_TagIDPath);
    else
        tagIDs.Add(m_TagIDPath);
}

bool Field::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    const bool firstTerm = m_EvaluateResultMode == ermFirstTermOnly;
    for (int depth = 0; depth < context.StackCount(); ++depth) {
        const ZEPT::VariantValue entry = context.Peek(depth);
        if (entry.IsNull())
            break;
        const IterationScope* scope = IterationScope::From(entry);
        if (!scope)
            continue;
        if (scope->GetIndexTerms()) {
            if (scope->GetTagIDPath() == m_TagIDPath) {
                result = scope->GetCurrentTerm();
                return true;
            }
            continue;
        }
        if (!m_bImplicitRepeatedGroupChild)
            break;
        if (scope->GetTagIDPath() == m_TagIDPath)
            return context.GetFieldValue(scope->GetTagIDPathWithCurrentGroupIndex(), result, firstTerm);
        EvalContextStackProcessor processor(context, Holdwell::CoPtrC<ISegment>());
        Textura::StringT<char16_t> path;
        if (processor.NormalizeTagPathInGroup(entry, m_TagIDPath, path))
            return context.GetFieldValue(path, result, firstTerm);
    }
    return context.GetFieldValue(m_TagIDPath, result, firstTerm);
}

bool Field::Evaluate(EvalContextBase& context, StringList& result) const
{
    return context.GetFieldValue(m_TagIDPath, result);
}

DataLink::DataLink(const Textura::StringT<char16_t>& dataPath)
{
    DataPath::Parser parser;
    parser.Run(dataPath, m_pDataPathExpr);
    if (m_pDataPathExpr.IsNull())
        Faulter::ThrowException(u"Expression expected");
    if (!m_pDataPathExpr->IsCompleteForStringResult())
        Faulter::ThrowException(u"Expression must have string result");
}

bool DataLink::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    return context.GetDataLinkValue(m_pDataPathExpr, result);
}

Parentheses::Parentheses(ExpressionPtr expression) : InnerTerm(expression)
{
    KELMARDEF_ASSERT(!expression.IsNull(), "!pExpression.IsEmpty()");
}

void Parentheses::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    if (!m_pExpression.IsNull())
        m_pExpression->CollectFieldTagIDs(context, tagIDs);
}

bool Parentheses::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    return m_pExpression->Evaluate(context, result);
}

bool Parentheses::Evaluate(EvalContextBase& context, StringList& result) const
{
    return m_pExpression->Evaluate(context, result);
}

void Parentheses::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    m_pExpression->ProcessExpressions(functor);
}

void Wrap::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    if (!m_pExpression.IsNull())
        m_pExpression->CollectFieldTagIDs(context, tagIDs);
}

bool Wrap::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    Textura::StringT<char16_t> text;
    if (!m_pExpression->Evaluate(context, text)) {
        result = Textura::StringT<char16_t>();
        return false;
    }
    if (!text.IsEmpty())
        result = m_Prefix + text + m_Postfix;
    return true;
}

bool Wrap::Evaluate(EvalContextBase& context, StringList& result) const
{
    result.Empty();
    StringList items;
    if (!m_pExpression->Evaluate(context, items))
        return false;
    for (int i = 0; i < items.Count(); ++i)
        if (!items[i].IsEmpty())
            result.Add(m_Prefix + items[i] + m_Postfix);
    return true;
}

void Wrap::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    m_pExpression->ProcessExpressions(functor);
}

namespace {

// The list joined by the delimiter; empty elements add nothing.
Textura::StringT<char16_t> Join(const StringList& items, const Textura::StringT<char16_t>& delimiter)
{
    Textura::StringT<char16_t> text;
    for (int i = 0; i < items.Count(); ++i) {
        if (!text.IsEmpty() && !delimiter.IsEmpty() && !items[i].IsEmpty())
            text += delimiter;
        text += items[i];
    }
    return text;
}

} // namespace

bool IndexTerms::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    StringList items;
    Evaluate(context, items);
    result = Join(items, m_Delimiter);
    return true;
}

bool IndexTerms::Evaluate(EvalContextBase& context, StringList& result) const
{
    Holdwell::AutoPtr<IterationScope> scope(New<IterationScope>(this, nullptr));
    ScopeGuard guard(context, scope);
    result.Empty();
    StringList terms;
    context.GetIndexTerms(m_TagIDPath, terms);
    if (terms.IsEmpty()) {
        Textura::StringT<char16_t> text;
        if (!m_pExpression.IsNull())
            m_pExpression->Evaluate(context, text);
        result.Add(text);
        return true;
    }
    for (int i = 0; i < terms.Count(); ++i) {
        scope->SetCurrentTerm(terms[i]);
        Textura::StringT<char16_t> text;
        if (m_pExpression.IsNull())
            text = terms[i];
        else
            m_pExpression->Evaluate(context, text);
        result.Add(text);
    }
    return true;
}

void RepeatedGroup::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    Holdwell::AutoPtr<IterationScope> scope(New<IterationScope>(nullptr, this));
    ScopeGuard guard(context, scope);
    if (m_pExpression.IsNull())
        context.GetRepeatedGroupDefinedFields(m_TagIDPath, tagIDs);
    else
        m_pExpression->CollectFieldTagIDs(context, tagIDs);
}

bool RepeatedGroup::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    StringList items;
    Evaluate(context, items);
    result = Join(items, m_Delimiter);
    return true;
}

bool RepeatedGroup::Evaluate(EvalContextBase& context, StringList& result) const
{
    Holdwell::AutoPtr<IterationScope> scope(New<IterationScope>(nullptr, this));
    ScopeGuard guard(context, scope);
    result.Empty();
    const int count = context.GetRepeatedGroupFieldsCount(m_TagIDPath);
    for (int i = 0; i < count; ++i) {
        scope->SetCurrentGroupIndex(i);
        Textura::StringT<char16_t> text;
        if (m_pExpression.IsNull())
            context.GetRepeatedGroupValue(m_TagIDPath, i, u';', text);
        else
            m_pExpression->Evaluate(context, text);
        result.Add(text);
    }
    return true;
}

void RepeatedGroup::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    if (!m_pExpression.IsNull())
        m_pExpression->ProcessExpressions(functor);
}

void Truncate::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    if (!m_pExpression.IsNull())
        m_pExpression->CollectFieldTagIDs(context, tagIDs);
}

bool Truncate::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    if (!m_pExpression->Evaluate(context, result))
        return false;
    if (result.Length() <= m_nMaxLength)
        return true;
    int keep = m_nMaxLength < 0 ? 0 : m_nMaxLength;
    // A high surrogate at the cut would stand without its low half.
    if (keep > 0 && result[keep - 1] >= 0xD800 && result[keep - 1] <= 0xDBFF)
        --keep;
    Textura::StringT<char16_t> cut = result.Left(keep);
    if (m_bEllipsis)
        cut += u"...";
    result = cut;
    return true;
}

void Truncate::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    m_pExpression->ProcessExpressions(functor);
}

IfOperator::IfOperator(ConditionExpressions::ExpressionPtr condition, ExpressionPtr trueExpression,
                       ExpressionPtr falseExpression)
    : m_pConditionExpression(condition), m_pTrueExpression(trueExpression),
      m_pFalseExpression(falseExpression)
{
    KELMARDEF_ASSERT(!m_pConditionExpression.IsNull(), "!m_pConditionExpression.IsEmpty()");
}

const ExpressionPtr& IfOperator::Select(EvalContextBase& context) const
{
    bool holds = false;
    m_pConditionExpression->Evaluate(context, holds);
    // One diagnostic line per evaluation, built only when someone reads it.
    if (platform::IsDebugOutputOn()) {
        const Textura::StringT<char16_t> line =
            GetSimpleString() + u"), result: " + (holds ? u"true" : u"false");
        platform::OutputDebugString(line.c_str());
    }
    return holds ? m_pTrueExpression : m_pFalseExpression;
}

void IfOperator::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    const ExpressionPtr& branch = Select(context);
    if (!branch.IsNull())
        branch->CollectFieldTagIDs(context, tagIDs);
}

bool IfOperator::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    const ExpressionPtr& branch = Select(context);
    return branch.IsNull() ? true : branch->Evaluate(context, result);
}

bool IfOperator::Evaluate(EvalContextBase& context, StringList& result) const
{
    const ExpressionPtr& branch = Select(context);
    return branch.IsNull() ? true : branch->Evaluate(context, result);
}

void IfOperator::ProcessExpressions(ProcessExpressionFunctor& functor)
{
    functor(Self());
    if (!m_pTrueExpression.IsNull())
        m_pTrueExpression->ProcessExpressions(functor);
    if (!m_pFalseExpression.IsNull())
        m_pFalseExpression->ProcessExpressions(functor);
}

// ---- operators ------------------------------------------------------------------------

void Separator::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    CheckOperands();
    m_pLeftExpr->CollectFieldTagIDs(context, tagIDs);
    m_pRightExpr->CollectFieldTagIDs(context, tagIDs);
}

bool Separator::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    CheckOperands();
    KELMARDEF_ASSERT(m_Mode == smLeft || m_Mode == smBoth || m_Mode == smRight, "m_Mode == smRight");
    Textura::StringT<char16_t> left, right;
    const bool hasLeft = m_pLeftExpr->Evaluate(context, left);
    const bool hasRight = m_pRightExpr->Evaluate(context, right);
    if (!hasLeft && !hasRight) {
        result = Textura::StringT<char16_t>();
        return false;
    }
    result = left;
    if ((m_Mode == smBoth && !left.IsEmpty() && !right.IsEmpty()) || (m_Mode == smLeft && !left.IsEmpty()) ||
        (m_Mode == smRight && !right.IsEmpty()))
        result += m_Value;
    result += right;
    return true;
}

bool Separator::Evaluate(EvalContextBase& context, StringList& result) const
{
    CheckOperands();
    KELMARDEF_ASSERT(m_Mode == smLeft || m_Mode == smBoth || m_Mode == smRight, "m_Mode == smRight");
    StringList left, right;
    const bool hasLeft = m_pLeftExpr->Evaluate(context, left);
    const bool hasRight = m_pRightExpr->Evaluate(context, right);
    result.Empty();
    if (!hasLeft && !hasRight)
        return false;
    if (m_Mode == smLeft) {
        result = left;
    } else if (m_Mode == smRight) {
        result = right;
    } else if (left.IsEmpty()) {
        result = right;
    } else if (right.IsEmpty()) {
        result = left;
    } else {
        for (int i = 0; i < left.Count(); ++i)
            for (int j = 0; j < right.Count(); ++j)
                result.Add(left[i] + m_Value + right[j]);
    }
    return true;
}

namespace {

void Product(const StringList& left, const StringList& right, StringList& result)
{
    for (int i = 0; i < left.Count(); ++i)
        for (int j = 0; j < right.Count(); ++j)
            result.Add(left[i] + right[j]);
}

} // namespace

void Glue::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    CheckOperands();
    m_pLeftExpr->CollectFieldTagIDs(context, tagIDs);
    m_pRightExpr->CollectFieldTagIDs(context, tagIDs);
}

bool Glue::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    CheckOperands();
    Textura::StringT<char16_t> left, right;
    const bool hasLeft = m_pLeftExpr->Evaluate(context, left);
    const bool hasRight = m_pRightExpr->Evaluate(context, right);
    if (!hasLeft && !hasRight) {
        result = Textura::StringT<char16_t>();
        return false;
    }
    result = left + right;
    return true;
}

bool Glue::Evaluate(EvalContextBase& context, StringList& result) const
{
    CheckOperands();
    StringList left, right;
    const bool hasLeft = m_pLeftExpr->Evaluate(context, left);
    const bool hasRight = m_pRightExpr->Evaluate(context, right);
    result.Empty();
    if (hasLeft && hasRight)
        Product(left, right, result);
    else if (hasLeft)
        result = left;
    else if (hasRight)
        result = right;
    else
        return false;
    return true;
}

void Concat::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    CheckOperands();
    m_pLeftExpr->CollectFieldTagIDs(context, tagIDs);
    m_pRightExpr->CollectFieldTagIDs(context, tagIDs);
}

bool Concat::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    CheckOperands();
    result = Textura::StringT<char16_t>();
    Textura::StringT<char16_t> left, right;
    if (!m_pLeftExpr->Evaluate(context, left) || !m_pRightExpr->Evaluate(context, right))
        return false;
    result = left + right;
    return true;
}

bool Concat::Evaluate(EvalContextBase& context, StringList& result) const
{
    CheckOperands();
    result.Empty();
    StringList left, right;
    if (!m_pLeftExpr->Evaluate(context, left) || !m_pRightExpr->Evaluate(context, right))
        return false;
    Product(left, right, result);
    return true;
}

void Alter::CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const
{
    CheckOperands();
    Textura::StringT<char16_t> scratch;
    if (m_pLeftExpr->Evaluate(context, scratch))
        m_pLeftExpr->CollectFieldTagIDs(context, tagIDs);
    else if (m_pRightExpr->Evaluate(context, scratch))
        m_pRightExpr->CollectFieldTagIDs(context, tagIDs);
}

bool Alter::Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    CheckOperands();
    Textura::StringT<char16_t> text;
    if (m_pLeftExpr->Evaluate(context, text) || m_pRightExpr->Evaluate(context, text)) {
        result = text;
        return true;
    }
    result = Textura::StringT<char16_t>();
    return false;
}

bool Alter::Evaluate(EvalContextBase& context, StringList& result) const
{
    CheckOperands();
    StringList items;
    if (m_pLeftExpr->Evaluate(context, items) || m_pRightExpr->Evaluate(context, items)) {
        result = items;
        return true;
    }
    result.Empty();
    return false;
}

} // namespace PathPanelMask
} // namespace KelmarDef
