#include "kelmaridxstream_querylanguageexpressions.h"

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <vosk_Arrays.h>

namespace KelmarIdxStream_QueryLanguage {

using namespace KelmarIdxStream::Private;

namespace {

constexpr const char* kSourceFile = "kelmaridxstream_querylanguageexpressions";

void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kSourceFile, line);
}

// The item takes `operand` as its left operand when it is binary, else as its first
// (it must then be ternary).
void TakeAsFirstOperand(const ExpressionPtr& item, const ExpressionPtr& operand)
{
    if (item->IsBinaryExpression()) {
        Holdwell::CoPtr<BinaryExpression>(item)->SetLeft(operand);
        return;
    }
    Check(item->IsTernaryExpression(), "pExpr->IsTernaryExpression()", __LINE__);
    Holdwell::CoPtr<TernaryExpression>(item)->SetFirst(operand);
}

// What the operand rule of one kind says when it fails.
struct OperandRule
{
    unsigned incompleteID; // raised when a lower-priority item arrives too early
    const char* incompleteName;
    const char* operandIsTernary; // the assertions on the open operand
    const char* operandIsComplete;
    bool descendsIntoUnary; // a unary open operand takes the item itself
};

constexpr OperandRule kUnaryRule = {
    IDS_ERR_UNARY_EXPRESSION_ISNT_COMPLETE, "IDS_ERR_UNARY_EXPRESSION_ISNT_COMPLETE",
    "m_pExpression->IsTernaryExpression()", "m_pExpression->IsComplete()", true};
constexpr OperandRule kBinaryRule = {IDS_BIN_EXPR_ISNT_COMPLETE, "IDS_BIN_EXPR_ISNT_COMPLETE",
                                     "m_pRightExpr->IsTernaryExpression()", "m_pRightExpr->IsComplete()",
                                     true};
// A unary third operand fails the ternary assertion.
constexpr OperandRule kTernaryRule = {IDS_TERNARY_EXPR_ISNT_COMPLETE, "IDS_TERNARY_EXPR_ISNT_COMPLETE",
                                      "m_pThirdExpr->IsTernaryExpression()", "m_pThirdExpr->IsComplete()",
                                      false};

// Inserts the item into `self`, whose open operand (the unary operand, the right or
// the third operand) is `operand`; returns the new root.
ExpressionPtr AppendToOperand(Expression& self, ExpressionPtr& operand, const ExpressionPtr& item,
                              const OperandRule& rule)
{
    if (item->GetPriority() < self.GetPriority()) {
        if (!self.IsComplete())
            ThrowText(rule.incompleteID, rule.incompleteName);
        TakeAsFirstOperand(item, self.Self());
        return item;
    }
    if (operand.IsNull())
        operand = item;
    else if (operand->IsTerm()) {
        // An operand, or NOT, after a term: the term rule refuses it.
        if (item->IsTerm() || item->IsUnaryExpression())
            operand = operand->AppendRight(item);
        else {
            TakeAsFirstOperand(item, operand);
            operand = item;
        }
    } else if (rule.descendsIntoUnary && operand->IsUnaryExpression())
        operand = operand->AppendRight(item);
    else {
        if (!operand->IsBinaryExpression())
            Check(operand->IsTernaryExpression(), rule.operandIsTernary, __LINE__);
        if (item->GetPriority() < operand->GetPriority()) {
            Check(operand->IsComplete(), rule.operandIsComplete, __LINE__);
            TakeAsFirstOperand(item, operand);
            operand = item;
        } else
            operand = operand->AppendRight(item);
    }
    return self.Self();
}

bool IsComplete(const ExpressionPtr& expression)
{
    return !expression.IsNull() && expression->IsComplete();
}

// What an abstract kind K answers: the Expression identifier or its own, by the node.
template <class K>
HRESULT AnswerKind(REFIID iid, K* node, void** object)
{
    if (Holdwell::AnswerInterface<Expression>(iid, node, object) ||
        Holdwell::AnswerInterface<K>(iid, node, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace

// ---- Term ------------------------------------------------------------------------------

ExpressionPtr Term::AppendRight(const ExpressionPtr& item)
{
    if (item->IsTerm())
        ThrowText(IDS_OPERATOR_IS_EXPECTED, "IDS_OPERATOR_IS_EXPECTED");
    Check(item->IsBinaryExpression() || item->IsTernaryExpression(),
          "pExpr->IsBinaryExpression() || pExpr->IsTernaryExpression()", __LINE__);
    Check(item->GetPriority() < GetPriority(), "pExpr->GetPriority() < this->GetPriority()", __LINE__);
    TakeAsFirstOperand(item, Self());
    return item;
}

HRESULT Term::QueryInterface_(REFIID iid, void** object)
{
    return AnswerKind<Term>(iid, this, object);
}

// ---- UnaryExpression -------------------------------------------------------------------

ExpressionPtr UnaryExpression::AppendRight(const ExpressionPtr& item)
{
    return AppendToOperand(*this, m_pExpression, item, kUnaryRule);
}

String UnaryExpression::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_UNARY_EXPRESSION_NAME, "IDS_UNARY_EXPRESSION_NAME");
}

bool UnaryExpression::IsComplete() const
{
    return KelmarIdxStream_QueryLanguage::IsComplete(m_pExpression);
}

HRESULT UnaryExpression::QueryInterface_(REFIID iid, void** object)
{
    return AnswerKind<UnaryExpression>(iid, this, object);
}

// ---- BinaryExpression ------------------------------------------------------------------

ExpressionPtr BinaryExpression::AppendRight(const ExpressionPtr& item)
{
    return AppendToOperand(*this, m_pRightExpr, item, kBinaryRule);
}

String BinaryExpression::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_BINARY_EXPRESSION_NAME, "IDS_BINARY_EXPRESSION_NAME");
}

bool BinaryExpression::IsComplete() const
{
    return KelmarIdxStream_QueryLanguage::IsComplete(m_pLeftExpr) &&
           KelmarIdxStream_QueryLanguage::IsComplete(m_pRightExpr);
}

void BinaryExpression::ErrLeftMissing() const
{
    ThrowText(IDS_EXPR_LEFT_MISSING, "IDS_EXPR_LEFT_MISSING", GetHumanReadableTypeName());
}

void BinaryExpression::ErrRightMissing() const
{
    ThrowText(IDS_EXPR_RIGHT_MISSING, "IDS_EXPR_RIGHT_MISSING", GetHumanReadableTypeName());
}

HRESULT BinaryExpression::QueryInterface_(REFIID iid, void** object)
{
    return AnswerKind<BinaryExpression>(iid, this, object);
}

// ---- TernaryExpression -----------------------------------------------------------------

ExpressionPtr TernaryExpression::AppendRight(const ExpressionPtr& item)
{
    return AppendToOperand(*this, m_pThirdExpr, item, kTernaryRule);
}

bool TernaryExpression::IsComplete() const
{
    return KelmarIdxStream_QueryLanguage::IsComplete(m_pFirstExpr) &&
           KelmarIdxStream_QueryLanguage::IsComplete(m_pSecondExpr) &&
           KelmarIdxStream_QueryLanguage::IsComplete(m_pThirdExpr);
}

ExpressionPtr TernaryExpression::Reduce(Context& context, int)
{
    for (ExpressionPtr* operand : {&m_pFirstExpr, &m_pSecondExpr, &m_pThirdExpr})
        if (!operand->IsNull())
            *operand = (*operand)->Reduce(context, GetPriority());
    return Self();
}

HRESULT TernaryExpression::QueryInterface_(REFIID iid, void** object)
{
    return AnswerKind<TernaryExpression>(iid, this, object);
}

// ---- literals and identifiers ------------------------------------------------------------

void LiteralString::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteString(m_Text.SQuote());
}

String LiteralString::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_LITERAL_STRING_NAME, "IDS_LITERAL_STRING_NAME");
}

HRESULT LiteralString::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<LiteralString>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

void LiteralInteger::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteNumber(static_cast<int>(m_nValue));
}

String LiteralInteger::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_LITERAL_STRING_NAME, "IDS_LITERAL_STRING_NAME");
}

HRESULT LiteralInteger::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<LiteralInteger>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

void Identifier::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteString(u"Identifier(");
    stream->WriteString(m_Name);
    stream->WriteChar(u')');
}

HRESULT Identifier::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Identifier>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

// ---- Parentheses -----------------------------------------------------------------------

Parentheses::Parentheses(const ExpressionPtr& expression) : m_pExpression(expression)
{
    Check(!m_pExpression.IsNull(), "!pExpression.IsEmpty()", __LINE__);
}

ExpressionPtr Parentheses::ApplyLogicalNot()
{
    m_pExpression = m_pExpression->ApplyLogicalNot();
    return Self();
}

void Parentheses::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"Parentheses(", {m_pExpression.Get()});
}

String Parentheses::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_PARENTHESES_NAME, "IDS_PARENTHESES_NAME");
}

void Parentheses::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    m_pExpression->GetSequence(context, out);
}

ExpressionPtr Parentheses::Reduce(Context& context, int level)
{
    if (!m_pExpression.IsNull())
        m_pExpression = m_pExpression->Reduce(context, 0);
    if (m_pExpression.IsNull())
        return {};
    if (m_pExpression->GetPriority() >= level && m_pExpression->IsComplete())
        return m_pExpression->Reduce(context, level);
    return Self();
}

void Parentheses::AppendDocPointers(Context& context,
                                    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    Holdwell::CoPtr<IAppendDocPointers> append;
    if (Holdwell::TryQueryInterface(append, m_pExpression) >= 0 && !append.IsNull())
        append->AppendDocPointers(context, table);
}

HRESULT Parentheses::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

// ---- LogicalNot ------------------------------------------------------------------------

ExpressionPtr LogicalNot::ApplyLogicalNot()
{
    if (!m_pExpression.IsNull())
        m_pExpression = m_pExpression->ApplyLogicalNot();
    return Self();
}

void LogicalNot::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"LogicalNot(", {m_pExpression.Get()});
}

void LogicalNot::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    m_pExpression->GetSequence(context, out);
}

ExpressionPtr LogicalNot::Reduce(Context& context, int level)
{
    if (!m_pExpression.IsNull())
        m_pExpression = m_pExpression->Reduce(context, GetPriority());
    if (m_pExpression.IsNull())
        ThrowText(IDS_EXPR_IS_MISSING, "IDS_EXPR_IS_MISSING", GetHumanReadableTypeName());
    m_pExpression = m_pExpression->ApplyLogicalNot();
    // This node leaves the tree: the operand, now negated, takes its place.
    return m_pExpression->Reduce(context, level);
}

// ---- SectionRef ------------------------------------------------------------------------

SectionRef::SectionRef(const String& text)
{
    m_Spec.SetSectionFromString(text);
}

void SectionRef::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteChar(u'"');
    stream->WriteString(m_Spec.GetID());
    stream->WriteChar(u'[');
    stream->WriteString(m_Spec.GetDisplayLabel());
    stream->WriteString(u"]\"");
}

Holdwell::CoPtr<KelmarIdx::ISection> SectionRef::GetSection(const Context& context) const
{
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    context.GetIndex()->FindSection(m_Spec, section);
    return section;
}

void SectionRef::CheckSectionID(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef,
                                unsigned long language) const
{
    if (!m_Spec.GetID().IsEmpty())
        return;
    Check(!indexDef.IsNull(), "!pIndexDef.IsEmpty()", __LINE__);
    const String label = m_Spec.GetDisplayLabel();
    vosk::ArrayT<String> ids;
    indexDef->FindIndexSectionsByLabel(label, language, ids);
    const auto stream = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    stream->WriteString(LoadStringW(IDS_NO_MATCHING_INDEX_SECTION, "IDS_NO_MATCHING_INDEX_SECTION"));
    stream->WriteString(label.SQuote());
    stream->WriteEndOfLine();
    if (ids.Count() > 0) {
        stream->WriteString(LoadStringW(IDS_CHOOSE_LABEL_ID_ENTRY, "IDS_CHOOSE_LABEL_ID_ENTRY"));
        stream->WriteEndOfLine();
        for (int i = 0; i < ids.Count(); ++i) {
            stream->WriteString(label);
            stream->WriteChar(u'[');
            stream->WriteString(ids[i]);
            stream->WriteChar(u']');
            stream->WriteEndOfLine();
        }
    }
    // The label is the user's text: raised as it is, never used as a format.
    const String text = stream->GetString();
    Faulter::ThrowException_(text.c_str(), text.Length());
}

HRESULT SectionRef::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<SectionRef>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

// ---- TermUnitRef -----------------------------------------------------------------------

TermUnitRef::TermUnitRef(const String& text, KelmarDef::FieldTypeEnum type)
    : m_TermUnit(Holdwell::AutoPtrC<KelmarDef::IndexSection>(), text, type)
{}

void TermUnitRef::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteString(m_TermUnit.GetTerm().SQuote());
}

HRESULT TermUnitRef::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<TermUnitRef>(iid, this, object))
        return S_OK;
    return Term::QueryInterface_(iid, object);
}

// ---- BetweenAnd ------------------------------------------------------------------------

void BetweenAnd::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"BetweenAnd(", {m_pFirstExpr.Get(), m_pSecondExpr.Get(), m_pThirdExpr.Get()});
}

// ---- conversions -----------------------------------------------------------------------

Holdwell::CoPtr<SectionRef> ToSectionRef(const Context& context, const ExpressionPtrC& expression)
{
    if (expression.IsNull())
        ThrowText(IDS_EMPTY_ENTRY_TO_SECTION, "IDS_EMPTY_ENTRY_TO_SECTION");
    Holdwell::CoPtr<SectionRef> ref;
    if (expression->IsSectionRef()) {
        Holdwell::TryQueryInterface(ref, expression);
        return ref;
    }
    String text;
    if (expression->IsIdentifier())
        text = Holdwell::CoPtrC<Identifier>(expression)->GetName();
    else if (expression->IsLiteralString())
        text = Holdwell::CoPtrC<LiteralString>(expression)->GetText();
    else
        ThrowText(IDS_STRING_TO_SECTION, "IDS_STRING_TO_SECTION");
    ref = Holdwell::CoPtr<SectionRef>(new SectionRef(text));
    // A bare label has no ID and finds nothing: it keeps ttText and fails the check.
    const Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef = context.GetIndexDef();
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    if (!indexDef.IsNull() && indexDef->Find(ref->GetID(), section)) {
        ref->SetIndexSection(section);
        ref->SetFieldType(section->GetType());
    }
    return ref;
}

Holdwell::CoPtr<TermUnitRef> ToTermUnitRef(const ExpressionPtrC& expression, KelmarDef::FieldTypeEnum type)
{
    if (expression.IsNull())
        ThrowText(IDS_EMPTY_STRING_TO_TERM, "IDS_EMPTY_STRING_TO_TERM");
    if (expression->IsTermUnitRef()) {
        Holdwell::CoPtr<TermUnitRef> ref;
        Holdwell::TryQueryInterface(ref, expression);
        return ref;
    }
    String text;
    if (expression->IsLiteralInteger())
        text.FromInt(static_cast<int>(Holdwell::CoPtrC<LiteralInteger>(expression)->GetValue()));
    else if (expression->IsLiteralString())
        text = Holdwell::CoPtrC<LiteralString>(expression)->GetText();
    else
        ThrowText(IDS_STRING_TO_TERM, "IDS_STRING_TO_TERM");
    return Holdwell::CoPtr<TermUnitRef>(new TermUnitRef(text, type));
}

} // namespace KelmarIdxStream_QueryLanguage
