/*
 * Builds, reduces and evaluates the trees of the index query language. Nodes are joined by
 * AppendRight, which places each new item by priority. Reduce then resolves section names and
 * values and may put another kind of node in place of the old one. After that GetSequence gives an
 * ordered stream of doc pointers, AppendDocPointers fills a hash table and MatchText tests a
 * single term; they rely on the operand kinds that Reduce has set up. The comparer frozen into a
 * node, or else the one on the context's stack, orders the merged streams. Descriptor walks ask
 * the query's termination status and stop early.
 */
#include "kelmaridxstream_querylanguageexpressions.h"

#include "kelmaridxstream_docpointermatchers.h"

#include <KelmarIdxStream_DescriptorCursors.h>
#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointerSequences.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Split.h>
#include <KelmarLtm_TimeRange.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <kelmardoc_keyrangecollector.h>

#include <Chronel_Date.h>
#include <Ledgerly_LogFile.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <vosk_Arrays.h>
#include <vosk_SortedSequences.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <vector>

namespace KelmarIdxStream_QueryLanguage {

using namespace KelmarIdxStream::Private;

namespace {

constexpr const char* kSourceFile = "kelmaridxstream_querylanguageexpressions";

// The text is only what the assertion reports and is not tied to the condition by a macro, so the
// two have to be changed together.
void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kSourceFile, line);
}

// The item takes `operand` as its left operand when it is binary, else as its first
// (it must then be ternary).
void TakeAsFirstOperand(const ExpressionPtr& item, const ExpressionPtr& operand)
{
    // The kind test picks the cast. An item that is neither binary nor ternary, such as a term or
    // a NOT, has no slot for an operand on its left and stops at the assertion below.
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
    // An item of lower priority closes this node and becomes the new root with this node as its
    // first operand. If self has priority 2, an item of 1 takes this branch, while an item of 2 or
    // 3 goes on into the open operand. Equal priorities therefore nest to the right: for
    // comparisons x, y and z, x AND y AND z becomes AND(x, AND(y, z)).
    if (item->GetPriority() < self.GetPriority()) {
        // A node that still lacks an operand cannot be wrapped, as nothing would come back to fill
        // the gap; the message is the one of the node's own kind.
        if (!self.IsComplete())
            ThrowText(rule.incompleteID, rule.incompleteName);
        TakeAsFirstOperand(item, self.Self());
        return item;
    }
    // The first item that follows the operator fills the empty slot whatever its kind, because the
    // priority test above has already let it in.
    if (operand.IsNull())
        operand = item;
    else if (operand->IsTerm()) {
        // An operand, or NOT, after a term: the term rule refuses it.
        if (item->IsTerm() || item->IsUnaryExpression())
            operand = operand->AppendRight(item);
        else {
            // The operator takes over the term and its place. With an AND whose open operand is
            // the term b, an arriving equals sign gets b as its left side and becomes the AND's
            // right operand, ready to receive the value.
            TakeAsFirstOperand(item, operand);
            operand = item;
        }
    } else if (rule.descendsIntoUnary && operand->IsUnaryExpression())
        operand = operand->AppendRight(item);
    else {
        // What is left has to be an operator with operands of its own, binary or ternary; the
        // priority test that follows then decides whether the item wraps it or goes deeper into
        // it.
        if (!operand->IsBinaryExpression())
            Check(operand->IsTernaryExpression(), rule.operandIsTernary, __LINE__);
        // The same choice one level down. Say self has priority 2 and its operand 3: an item of 2
        // wraps the operand and stays inside self, an item of 3 or more is passed on to the
        // operand, which may return a new root for its own subtree.
        if (item->GetPriority() < operand->GetPriority()) {
            Check(operand->IsComplete(), rule.operandIsComplete, __LINE__);
            TakeAsFirstOperand(item, operand);
            operand = item;
        } else
            operand = operand->AppendRight(item);
    }
    // Whatever happened below, this node stays the root here; the change is in its operand slot.
    return self.Self();
}

// A free function because an operand slot can be null, in which case no member could be called.
// The members of the same name hide it, hence the calls qualified with the namespace.
bool IsComplete(const ExpressionPtr& expression)
{
    return !expression.IsNull() && expression->IsComplete();
}

// What an abstract kind K answers: the Expression identifier or its own, by the node.
template <class K>
HRESULT AnswerKind(REFIID iid, K* node, void** object)
{
    // This is the end of a chain: a concrete kind tries its own identifiers first and then calls
    // its abstract base, which arrives here for the base's identifier and that of Expression. The
    // pointer is nulled only once all of them have failed.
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
    // Two terms in a row lack the operator between them. That is a mistake in the query text and
    // gets a message of its own, whereas the two conditions that follow are assertions.
    if (item->IsTerm())
        ThrowText(IDS_OPERATOR_IS_EXPECTED, "IDS_OPERATOR_IS_EXPECTED");
    // A NOT to the right of a term is refused here, since a unary item could not take the term as
    // its operand.
    Check(item->IsBinaryExpression() || item->IsTernaryExpression(),
          "pExpr->IsBinaryExpression() || pExpr->IsTernaryExpression()", __LINE__);
    // The operator has to bind more loosely than the term, otherwise the term could not become its
    // operand.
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
    // Completeness goes down the tree: a comparison whose right side is still null makes the
    // operator that holds it incomplete too. AppendToOperand asks this before it wraps a node.
    return KelmarIdxStream_QueryLanguage::IsComplete(m_pLeftExpr) &&
           KelmarIdxStream_QueryLanguage::IsComplete(m_pRightExpr);
}

void BinaryExpression::ErrLeftMissing() const
{
    // The kind is named through the virtual GetHumanReadableTypeName, so a derived node that
    // overrides it appears in the message under its own name.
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
    // An operand that is null stays null. The result is stored back because reduction can return a
    // different node, as a LIKE without a wildcard returns an equality comparison.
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
    // An empty group is refused at construction, and ApplyLogicalNot and GetSequence use the
    // pointer without a test on the strength of that. Reduce is the method that copes with a null
    // content.
    Check(!m_pExpression.IsNull(), "!pExpression.IsEmpty()", __LINE__);
}

ExpressionPtr Parentheses::ApplyLogicalNot()
{
    // NOT goes inside the brackets. The result is stored back because the content may answer with
    // a new node, as an OR answers with an AND.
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
    // A content that reduced to nothing takes the group with it; the parent gets null and reports
    // the missing operand.
    if (m_pExpression.IsNull())
        return {};
    // The brackets are dropped when the content binds at least as tightly as the node outside. At
    // level 2 a content of priority 3 takes the group's place, while one of priority 1 keeps its
    // brackets. The content is then reduced a second time, now at the outer level, so a kind's
    // Reduce has to give the same result when it is repeated.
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
    // The further NOT is pushed into the operand; this node's own negation is still to come and is
    // carried out by Reduce.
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
    // Reduced before it is negated, so that brackets around the operand may already be gone and
    // its section name and value resolved.
    if (!m_pExpression.IsNull())
        m_pExpression = m_pExpression->Reduce(context, GetPriority());
    // Tested after the reduction because an operand that was never given and one that reduced to
    // nothing both end up as null.
    if (m_pExpression.IsNull())
        ThrowText(IDS_EXPR_IS_MISSING, "IDS_EXPR_IS_MISSING", GetHumanReadableTypeName());
    // Each kind negates itself: a comparison changes its operator, an OR becomes an AND, and a
    // kind that keeps the default raises an error. The answer can be a new node, which is why it
    // is reduced once more afterwards.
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
    // The ID comes first in this form: ID 7 with the label Title is written as 7[Title] between
    // double quotes, while the list in CheckSectionID puts the label first.
    stream->WriteChar(u'"');
    stream->WriteString(m_Spec.GetID());
    stream->WriteChar(u'[');
    stream->WriteString(m_Spec.GetDisplayLabel());
    stream->WriteString(u"]\"");
}

Holdwell::CoPtr<KelmarIdx::ISection> SectionRef::GetSection(const Context& context) const
{
    // The outcome of the search is not looked at here: the pointer starts as null, and callers
    // test it to learn that the index lacks the section.
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    context.GetIndex()->FindSection(m_Spec, section);
    return section;
}

void SectionRef::CheckSectionID(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef,
                                unsigned long language) const
{
    // An ID is enough to pass, even one that the definition does not hold. Such a reference is no
    // error at this point and merely finds no section later.
    if (!m_Spec.GetID().IsEmpty())
        return;
    // From here on the method ends in an exception; the definition is needed only to list the IDs
    // that carry the label.
    Check(!indexDef.IsNull(), "!pIndexDef.IsEmpty()", __LINE__);
    const String label = m_Spec.GetDisplayLabel();
    vosk::ArrayT<String> ids;
    indexDef->FindIndexSectionsByLabel(label, language, ids);
    const auto stream = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    stream->WriteString(LoadStringW(IDS_NO_MATCHING_INDEX_SECTION, "IDS_NO_MATCHING_INDEX_SECTION"));
    stream->WriteString(label.SQuote());
    stream->WriteEndOfLine();
    // The list shows the user how to write the reference: a label Title with the IDs 3 and 8 gives
    // the lines Title[3] and Title[8]. Without a match the message ends after the label.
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

// ---- comparisons and the logical connectives ------------------------------------------

namespace {

// The status is asked afresh at each call, so a walk that calls this per descriptor can stop at
// the next one. A query without a status object cannot be stopped.
bool Terminated(const Context& context)
{
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> status = context.GetQueryTerminateStatus();
    return !status.IsNull() && status->IsTerminated();
}

Holdwell::CoPtrC<vosk::ICompare> ComparerInForce(const BinaryExpression& node, const Context& context)
{
    // A comparer frozen into the node wins over the stack, which IndexImpl::Query fills for the
    // granularity the query asked for. Intersects::Reduce and ReduceToEquality freeze one, so that
    // the nodes they make do not depend on what the stack holds when they are evaluated.
    Holdwell::CoPtrC<vosk::ICompare> compare = node.GetCompare();
    if (compare.IsNull() && !context.IsEmptyStack())
        compare = Holdwell::CoPtrC<vosk::ICompare>(context.Peek(0));
    // With neither source there is no order to merge by, so evaluation stops here.
    Check(!compare.IsNull(), "!pCompare.IsEmpty()", __LINE__);
    return compare;
}

// The index's section of a reduced left operand; empty when the index does not hold
// it, and when termination was asked.
Holdwell::CoPtr<KelmarIdx::ISection> SectionToSearch(const Context& context, const ExpressionPtr& left)
{
    if (Terminated(context))
        return {};
    // The operand is taken as a SectionRef without a test, which holds only once Reduce has run on
    // the node.
    return Holdwell::CoPtrC<SectionRef>(left)->GetSection(context);
}

// The union of the sequences under the comparer, in blocks of records where the
// comparer and the inputs allow, else vosk's; the inputs placed in their order.
SequencePtr UnionOf(const Holdwell::CoPtrC<vosk::ICompare>& compare, const std::vector<SequencePtr>& inputs)
{
    SequencePtr merged = KelmarIdxStream::MergeOrRecordsSequence::TryCreate(compare, inputs);
    if (!merged.IsNull())
        return merged;
    merged = vosk::Create_MergeOrSequence(compare);
    // The inputs are added without being placed, and a single sort after the loop puts them in
    // order, which spares a placement for each one.
    for (const SequencePtr& input : inputs)
        vosk::AddInputSequenceUnsorted(merged, input);
    vosk::SortSequences(merged);
    return merged;
}

ExpressionPtr Negated(const ExpressionPtr& expression)
{
    // A null operand is passed through, so a node that still has an open side can be negated
    // without a fault.
    return expression.IsNull() ? expression : expression->ApplyLogicalNot();
}

// An operand's doc pointers into the table; an operand without the interface is an
// invalid cast.
void AppendOperand(const ExpressionPtr& operand, Context& context,
                   KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    Holdwell::CoPtr<IAppendDocPointers>(operand)->AppendDocPointers(context, table);
}

// The left operand made a checked section reference (when present); its field type,
// ttText without one.
KelmarDef::FieldTypeEnum ReduceSectionOperand(Context& context, ExpressionPtr& left)
{
    if (left.IsNull())
        return KelmarDef::ttText;
    const Holdwell::CoPtr<SectionRef> section = ToSectionRef(context, ExpressionPtrC(left));
    // The check comes before the operand is replaced, so when it raises an error the node still
    // holds what the query text gave.
    section->CheckSectionID(context.GetIndexDef(), context.GetLanguage());
    left = ExpressionPtr(section);
    return section->GetFieldType();
}

// The messages of a kind whose operands are a section and a term.
struct OperandMessages
{
    unsigned leftID;
    const char* leftName;
    unsigned rightID;
    const char* rightName;
};

// The left operand a checked section reference and the right a term unit of its field
// type (1004, 1005 and the kind's own messages); returns that field type.
KelmarDef::FieldTypeEnum ReduceSectionAndTerm(const BinaryExpression& node, Context& context,
                                              ExpressionPtr& left, ExpressionPtr& right,
                                              const OperandMessages& messages)
{
    // The left side goes first because the section's field type decides what the value on the
    // right is turned into: a literal compared with a numeric section becomes a term unit of that
    // numeric type.
    const KelmarDef::FieldTypeEnum type = ReduceSectionOperand(context, left);
    if (left.IsNull())
        node.ErrLeftMissing();
    if (!left->IsSectionRef())
        ThrowText(messages.leftID, messages.leftName);
    right = ExpressionPtr(ToTermUnitRef(ExpressionPtrC(right), type));
    if (right.IsNull())
        node.ErrRightMissing();
    if (!right->IsTermUnitRef())
        ThrowText(messages.rightID, messages.rightName);
    return type;
}

const char16_t* KindName(ZEPT::ComparisonKindEnum kind)
{
    // Indexed by the numeric value of the kind, so the order of the names has to follow that of
    // the enum. A value outside 0 to 5 is shown as question marks instead of reading beyond the
    // table.
    static const char16_t* const names[] = {u"cmpEQ", u"cmpNE", u"cmpGT", u"cmpLT", u"cmpGE", u"cmpLE"};
    return kind >= 0 && kind <= 5 ? names[kind] : u"???";
}

} // namespace

ExpressionPtr Comparison::ApplyLogicalNot()
{
    // NOT changes the operator in place and makes no new comparison, so another holder of this
    // node sees the change as well.
    m_Kind = ZEPT::Toggle(m_Kind);
    m_pLeftExpr = Negated(m_pLeftExpr);
    m_pRightExpr = Negated(m_pRightExpr);
    return Self();
}

void Comparison::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    // Written out here instead of through WriteDbgForm because the name of the operator stands
    // between the two operands.
    stream->WriteString(u"Comparison(");
    stream->Indent();
    stream->WriteEndOfLine();
    const auto operand = [&](const ExpressionPtr& expression) {
        if (expression.IsNull())
            stream->WriteString(u"NULL");
        else
            expression->dbg_WriteTo(stream);
    };
    operand(m_pLeftExpr);
    stream->WriteChar(u',');
    stream->WriteEndOfLine();
    stream->WriteString(KindName(m_Kind));
    stream->WriteChar(u',');
    stream->WriteEndOfLine();
    operand(m_pRightExpr);
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteChar(u')');
}

String Comparison::GetHumanReadableTypeName() const
{
    return LoadStringW(IDS_COMPARISON_NAME, "IDS_COMPARISON_NAME");
}

ExpressionPtr Comparison::Reduce(Context& context, int)
{
    ReduceSectionAndTerm(*this, context, m_pLeftExpr, m_pRightExpr,
                         {IDS_COMPARISON_LEFT_EXPECTED, "IDS_COMPARISON_LEFT_EXPECTED",
                          IDS_COMPARISON_RIGHT_EXPECTED, "IDS_COMPARISON_RIGHT_EXPECTED"});
    // MatchText compares against this copy of the value, so it has something to test only after
    // the reduction.
    m_ValueText = Holdwell::CoPtrC<TermUnitRef>(m_pRightExpr)->GetText();
    return Self();
}

// Calls visit for the descriptors whose terms satisfy the comparison, by placing a cursor at the
// value and walking away from it. This relies on the section keeping its descriptors in term
// order. False means that termination cut the walk short, and true that it is complete, even when
// nothing was visited; GetSequence uses this to avoid giving out a partial result.
template <class Visit>
bool Comparison::WalkDescriptors(Context& context, const Holdwell::CoPtr<KelmarIdx::ISection>& section,
                                 Visit visit) const
{
    using Cursor = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>;
    const KelmarIdx::TermUnit term = Holdwell::CoPtrC<TermUnitRef>(m_pRightExpr)->GetTermUnit();
    const KelmarIdx::ComparisonCaseEnum comparisonCase = context.GetComparisonCase();
    // The status is asked before the descriptor is handed over, so a descriptor is not visited
    // once termination has been seen.
    const auto visitAt = [&](const Cursor& cursor) {
        if (Terminated(context))
            return false;
        visit(cursor->PeekDescriptor());
        return true;
    };
    const auto forward = [&](const Cursor& cursor) {
        for (; !cursor->AtEnd(); cursor->MoveNext(1))
            if (!visitAt(cursor))
                return false;
        return true;
    };
    // AtStart is tested before the peek, so a cursor that is already there, with nothing below the
    // value, visits nothing.
    const auto backward = [&](const Cursor& cursor) {
        for (; !cursor->AtStart(); cursor->MovePrev(1))
            if (!visitAt(cursor))
                return false;
        return true;
    };
    // The part below the value. With the terms 3, 5, 5, 8 and the value 5 the cursor is put on the
    // first 5, steps back to 3 and walks down from there, so equal terms stay out. The outcome of
    // FindFirst is ignored on purpose: for a missing value such as 6 the walk counts on the cursor
    // being left at 8, the first term above it.
    const auto below = [&] {
        const Cursor cursor = section->GetDescriptorsBegin();
        cursor->FindFirst(term, comparisonCase, false);
        cursor->MovePrev(1);
        return backward(cursor);
    };
    // The part above the value, the mirror of below: with the terms 3, 5, 5, 8 and the value 5 the
    // cursor is put on the last 5 and steps on to 8. The AtEnd test keeps it from being moved
    // beyond the end.
    const auto above = [&] {
        const Cursor cursor = section->GetDescriptorsEnd();
        cursor->FindLast(term, comparisonCase, false);
        if (!cursor->AtEnd())
            cursor->MoveNext(1);
        return forward(cursor);
    };
    switch (m_Kind) {
    case ZEPT::cmpEQ: {
        const Cursor cursor = section->GetDescriptorsBegin();
        // No equal term is a finished walk without visits and not an interruption, hence true.
        if (!cursor->FindFirst(term, comparisonCase, false))
            return true;
        // Equal terms lie side by side, so the walk can stop at the first descriptor that the key
        // no longer equals. With the terms 3, 5, 5, 8 and the value 5 it visits both 5s and ends
        // at 8.
        KelmarIdxStream::DescriptorTermUnitSearchKey key(term, context.GetLanguage(), comparisonCase, false,
                                                         false);
        for (; !cursor->AtEnd(); cursor->MoveNext(1)) {
            if (key.Compare(KelmarIdxStream::DescriptorPtr(cursor->PeekDescriptor())) != 0)
                break;
            if (!visitAt(cursor))
                return false;
        }
        return true;
    }
    // The equal terms belong to the result, so the cursor does not step off them: for 3, 5, 5, 8
    // and the value 5 it visits 5, 5 and 8.
    case ZEPT::cmpGE: {
        const Cursor cursor = section->GetDescriptorsBegin();
        cursor->FindFirst(term, comparisonCase, false);
        return forward(cursor);
    }
    case ZEPT::cmpGT:
        return above();
    // Downwards from the last equal term: for 3, 5, 5, 8 and the value 5 the visits are 5, 5 and
    // 3.
    case ZEPT::cmpLE: {
        const Cursor cursor = section->GetDescriptorsEnd();
        cursor->FindLast(term, comparisonCase, false);
        return backward(cursor);
    }
    case ZEPT::cmpLT:
        return below();
    default:
        Check(m_Kind == ZEPT::cmpNE, "m_Kind == cmpNE", __LINE__);
        // Everything but the equal terms in between: 3 and then 8 for the terms 3, 5, 5, 8 and the
        // value 5. If termination stopped the lower part, the upper one is not started.
        return below() && above();
    }
}

void Comparison::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    const Holdwell::CoPtr<KelmarIdx::ISection> section = SectionToSearch(context, m_pLeftExpr);
    if (section.IsNull())
        return;
    const Holdwell::CoPtrC<vosk::ICompare> compare = ComparerInForce(*this, context);
    const auto sequenceOf = [](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) {
        return Holdwell::CoPtr<KelmarIdxStream::IDescriptorEx>(descriptor)->GetDocPointerSequence();
    };
    std::vector<SequencePtr> sequences;
    // A walk that was cut short gives no result at all instead of part of the union, since out is
    // still empty here.
    if (!WalkDescriptors(context, section, [&](const auto& d) { sequences.push_back(sequenceOf(d)); }))
        return;
    // An equality that met one descriptor hands on that descriptor's sequence without a merge
    // around it. The other kinds go through UnionOf even with a single input.
    if (m_Kind == ZEPT::cmpEQ && sequences.size() == 1)
        out = sequences[0];
    else if (!sequences.empty())
        out = UnionOf(compare, sequences);
}

void Comparison::AppendDocPointers(Context& context,
                                   KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    const Holdwell::CoPtr<KelmarIdx::ISection> section = SectionToSearch(context, m_pLeftExpr);
    if (section.IsNull())
        return;
    // Called for its check alone: a missing comparer is reported as it is in GetSequence, although
    // the table does not need the order.
    ComparerInForce(*this, context);
    // The result of the walk is not used: entries added before a termination stay in the table.
    WalkDescriptors(context, section, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) {
        KelmarIdxStream::AddDocPointersByDocument(
            Holdwell::CoPtr<KelmarIdxStream::IDescriptorDocPointers>(descriptor)->GetDocPointersBegin(),
            table);
    });
}

// Gives OperatorAndNot the documents to leave out. The IDs are appended in the order of the walk
// and one document can occur several times, so the caller has to sort them and drop the repeats.
void Comparison::AppendDocumentIDs(Context& context, std::vector<std::int32_t>& ids) const
{
    const Holdwell::CoPtr<KelmarIdx::ISection> section = SectionToSearch(context, m_pLeftExpr);
    if (section.IsNull())
        return;
    std::vector<KelmarIdxStream::DocPointer> records;
    WalkDescriptors(context, section, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) {
        KelmarIdxStream::AppendDocPointerRecords(
            Holdwell::CoPtr<KelmarIdxStream::IDescriptorDocPointers>(descriptor)->GetDocPointersBegin(),
            records);
    });
    // The records were gathered first so that their number is known and the list can grow in one
    // step.
    ids.reserve(ids.size() + records.size());
    for (const KelmarIdxStream::DocPointer& record : records) {
        // The record is packed: its field is read by value.
        const std::int32_t id = record.DocInfoID;
        ids.push_back(id);
    }
}

bool Comparison::MatchText(Context& context, const String& text) const
{
    // The result is negative, zero or positive as the text sorts before, with or after the value,
    // so the cases below read as text, operator, value: the text b against the value a gives more
    // than 0 and satisfies cmpGT, cmpGE and cmpNE. The flags are formed as in the MatchText of
    // Like and ThesComparison, which keeps the three in agreement about what is equal.
    const int r = Textura::StrCompareEx(
        context.GetLanguage(), static_cast<std::uint32_t>(context.GetSystemComparisonCaseFlag()) | 0x1000u,
        text.c_str(), text.Length(), m_ValueText.c_str(), m_ValueText.Length());
    switch (m_Kind) {
    case ZEPT::cmpEQ:
        return r == 0;
    case ZEPT::cmpNE:
        return r != 0;
    case ZEPT::cmpGT:
        return r > 0;
    case ZEPT::cmpLT:
        return r < 0;
    case ZEPT::cmpGE:
        return r >= 0;
    default:
        Check(m_Kind == ZEPT::cmpLE, "m_Kind == cmpLE", __LINE__);
        return r <= 0;
    }
}

HRESULT Comparison::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Comparison>(iid, this, object) ||
        Holdwell::AnswerInterface<IContextMatch>(iid, this, object) ||
        Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
        return S_OK;
    return BinaryExpression::QueryInterface_(iid, object);
}

// A missing operand is reported before an operand's own failure: "a = 'x' OR" is an
// OR without its right side, whatever the comparison's section says.
ExpressionPtr Connective::Reduce(Context& context, int)
{
    // Run twice: before the reduction for operands that were never given, and after it because a
    // reduced operand, such as a group, can come back as null.
    const auto required = [&] {
        if (m_pLeftExpr.IsNull())
            ErrLeftMissing();
        if (m_pRightExpr.IsNull())
            ErrRightMissing();
    };
    required();
    // The node's own priority goes down as the level, so that a group below it can tell whether
    // its brackets are still needed.
    m_pLeftExpr = m_pLeftExpr->Reduce(context, GetPriority());
    m_pRightExpr = m_pRightExpr->Reduce(context, GetPriority());
    required();
    return Self();
}

HRESULT Connective::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
        return S_OK;
    return BinaryExpression::QueryInterface_(iid, object);
}

ExpressionPtr OperatorOr::ApplyLogicalNot()
{
    // NOT (a OR b) becomes NOT a AND NOT b. The operands are negated themselves, so no NOT node is
    // put back into the tree.
    auto* negated = new OperatorAnd;
    // The counted pointer adopts the new node before the operands are negated, so the node is
    // released if one of them raises an error.
    const ExpressionPtr result(negated);
    negated->SetLeft(Negated(m_pLeftExpr));
    negated->SetRight(Negated(m_pRightExpr));
    return result;
}

void OperatorOr::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"OperatorOr(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

void OperatorOr::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    SequencePtr left;
    m_pLeftExpr->GetSequence(context, left);
    // Asked between the operands as well, so that a stopped query does not go on to evaluate the
    // second one.
    if (Terminated(context))
        return;
    SequencePtr right;
    m_pRightExpr->GetSequence(context, right);
    if (Terminated(context))
        return;
    // A null side holds nowhere, so the other side alone is the union. With both null, out stays
    // null.
    if (left.IsNull())
        out = right;
    else if (right.IsNull())
        out = left;
    else
        out = UnionOf(ComparerInForce(*this, context), {left, right});
}

void OperatorOr::AppendDocPointers(Context& context,
                                   KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    if (Terminated(context))
        return;
    // Both sides add straight to the caller's table, since a union needs no set of its own;
    // OperatorAnd, in contrast, has to keep its sides apart.
    AppendOperand(m_pLeftExpr, context, table);
    if (Terminated(context))
        return;
    AppendOperand(m_pRightExpr, context, table);
}

ExpressionPtr OperatorAnd::ApplyLogicalNot()
{
    // The counterpart of OperatorOr::ApplyLogicalNot: NOT (a AND b) becomes NOT a OR NOT b.
    return ExpressionPtr(new OperatorOr(Negated(m_pLeftExpr), Negated(m_pRightExpr)));
}

void OperatorAnd::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"OperatorAnd(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

void OperatorAnd::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    SequencePtr left, right;
    m_pLeftExpr->GetSequence(context, left);
    m_pRightExpr->GetSequence(context, right);
    // One side that holds nowhere makes the intersection empty, so out stays null.
    if (Terminated(context) || left.IsNull() || right.IsNull())
        return;
    const Holdwell::CoPtrC<vosk::ICompare> compare = ComparerInForce(*this, context);
    KelmarIdxStream::RecordGranularity granularity;
    // Reading in blocks needs a comparer that stands for a record granularity and records on both
    // sides; if one of these is lacking, vosk's element-wise merge is used. Either way the merge
    // is wrapped in a unique sequence of the same granularity, so entries that compare equal come
    // out once.
    if (KelmarIdxStream::GranularityOf(compare, granularity) &&
        KelmarIdxStream::OffersDocPointerRecords(left) && KelmarIdxStream::OffersDocPointerRecords(right))
        out = KelmarIdxStream::UniqueRecordsSequence::Create(
            KelmarIdxStream::MergeAndRecordsSequence::Create(granularity, left, right), granularity);
    else
        out = vosk::Make_UniqueSequence(compare, vosk::Create_MergeAnd2Sequence(compare, left, right));
}

void OperatorAnd::AppendDocPointers(Context& context,
                                    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    if (Terminated(context))
        return;
    // Each side gets a table of its own. If both were filled into the caller's table, entries of
    // one side alone would pass as matches.
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID left;
    AppendOperand(m_pLeftExpr, context, left);
    if (Terminated(context))
        return;
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID right;
    AppendOperand(m_pRightExpr, context, right);
    // With documents 1, 2, 3 on the left and 2, 3, 4 on the right, 2 and 3 are added, each by the
    // doc pointer the left side had for it.
    for (auto it = left.GetFirst(); !it.AtEnd(); it.Next())
        if (right.Contains(it.c_At()))
            table.Add(it.c_At());
}

void OperatorAndNot::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"OperatorAndNot(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

Holdwell::CoPtrC<IContextMatch> OperatorAndNot::RightTest() const
{
    // The exclusion tests the terms of a document, so the right side has to offer IContextMatch,
    // as Comparison, Like and ThesComparison do. Another kind is refused with its name in the
    // message, and a missing operand appears there as NULL.
    Holdwell::CoPtr<IContextMatch> test;
    if (m_pRightExpr.IsNull() || Holdwell::TryQueryInterface(test, m_pRightExpr) < 0 || test.IsNull())
        ThrowText(IDS_RIGHT_PART_NOT_SUPPORTED, "IDS_RIGHT_PART_NOT_SUPPORTED", GetHumanReadableTypeName(),
                  m_pRightExpr.IsNull() ? String(u"NULL") : m_pRightExpr->GetHumanReadableTypeName());
    return Holdwell::CoPtrC<IContextMatch>(test);
}

String OperatorAndNot::RightSectionID() const
{
    // The matcher has to know whose terms to test, and that is the section on the left of the
    // right-hand comparison; it is a SectionRef only after the reduction. The right operand is
    // used without a null test, so RightTest has to run before this method, as it does in both
    // callers.
    String id;
    if (m_pRightExpr->IsBinaryExpression()) {
        const ExpressionPtr left = Holdwell::CoPtrC<BinaryExpression>(m_pRightExpr)->GetLeft();
        if (!left.IsNull() && left->IsSectionRef())
            id = Holdwell::CoPtrC<SectionRef>(left)->GetID();
    }
    if (id.IsEmpty())
        ThrowText(IDS_SECTION_ID_NOT_DETECTED, "IDS_SECTION_ID_NOT_DETECTED",
                  m_pRightExpr->GetHumanReadableTypeName());
    return id;
}

namespace {

// Whether the documents that have a term in the section of the ID equal to the
// comparison's value are those its descriptor walk reaches: so when the comparison is
// an equality on a text section, the index holds no other section of that ID (the
// matcher asks every section of the ID) and no descriptor below another (the walk
// stays at the top of the section, the matcher tests nested terms too).
bool WalkFindsTheExcludedDocuments(const Context& context, const ExpressionPtr& right, const String& id)
{
    if (!right->IsComparison())
        return false;
    const Holdwell::CoPtrC<Comparison> comparison(right);
    const ExpressionPtr left = comparison->GetLeft();
    if (comparison->GetKind() != ZEPT::cmpEQ || left.IsNull() || !left->IsSectionRef() ||
        Holdwell::CoPtrC<SectionRef>(left)->GetFieldType() != KelmarDef::ttText)
        return false;
    const Holdwell::CoPtrC<KelmarIdxStream::Index> index = context.GetIndex();
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>> sections;
    {
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&sections);
        index->GetSectionsBegin()->GetNextElements(inserter, INT_MAX);
    }
    // The sum of the sections' own counts is set against the count of the whole index. Sections of
    // 40 and 60 descriptors in an index of 100 leave none nested; if the index counted 103, three
    // would lie below others and the walk would miss them.
    std::int64_t topLevel = 0;
    int withID = 0;
    for (int i = 0; i < sections.Count(); ++i) {
        topLevel += sections[i]->GetDescriptorCount();
        if (vosk::HashTableTraits_Default<char16_t>::Equal(sections[i]->GetID(), id))
            ++withID;
    }
    return withID == 1 && topLevel == index->GetDescriptorCount();
}

} // namespace

void OperatorAndNot::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    SequencePtr left;
    m_pLeftExpr->GetSequence(context, left);
    // This and the search for the section ID come before the null test of the left side, so a
    // right side that cannot be used is reported even when the left finds nothing.
    const Holdwell::CoPtrC<IContextMatch> test = RightTest();
    if (Terminated(context))
        return;
    const String id = RightSectionID();
    if (left.IsNull())
        return;
    // Testing the terms of every document on the left would read each document's term
    // list; the documents of an equality are read once from its descriptors instead.
    if (WalkFindsTheExcludedDocuments(context, m_pRightExpr, id)) {
        // Held by a shared pointer because the sequence or matcher made below takes the list over
        // and needs it after this method has returned.
        auto excluded = std::make_shared<std::vector<std::int32_t>>();
        Holdwell::CoPtrC<Comparison>(m_pRightExpr)->AppendDocumentIDs(context, *excluded);
        // A descriptor's records come in the order of their documents.
        if (!std::is_sorted(excluded->begin(), excluded->end()))
            std::sort(excluded->begin(), excluded->end());
        // This removes only neighbours that are equal, which is why the order had to be ensured
        // first: 4, 4, 7, 9, 9 becomes 4, 7, 9.
        excluded->erase(std::unique(excluded->begin(), excluded->end()), excluded->end());
        if (KelmarIdxStream::OffersDocPointerRecords(left))
            out = KelmarIdxStream::OutsideDocumentsSequence::Create(left, std::move(excluded));
        else
            out = vosk::Create_FilteredSequence(
                Holdwell::CoPtrC<vosk::_IMatch>(
                    KelmarIdxStream::CoDocPointer_MatchOutsideDocuments::Create(std::move(excluded))),
                left);
        return;
    }
    // The general case: the left sequence goes through a filter that asks the right operand's test
    // about the terms a document has in the section of this ID.
    out = vosk::Create_FilteredSequence(
        Holdwell::CoPtrC<vosk::_IMatch>(
            KelmarIdxStream::CoDocPointer_MatchByExpression::Create(context, id, test)),
        left);
}

void OperatorAndNot::AppendDocPointers(Context& context,
                                       KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    const Holdwell::CoPtrC<IContextMatch> test = RightTest();
    if (Terminated(context))
        return;
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID left;
    AppendOperand(m_pLeftExpr, context, left);
    if (Terminated(context))
        return;
    // The documents of the left are tested one by one here; the shortcut through the descriptors
    // of an equality belongs to GetSequence alone. The section ID is looked for only now, after
    // RightTest has made sure of the right operand.
    const auto matcher =
        KelmarIdxStream::CoDocPointer_MatchByExpression::Create(context, RightSectionID(), test);
    const Holdwell::CoPtrC<KelmarIdxStream::Index> index = context.GetIndex();
    for (auto it = left.GetFirst(); !it.AtEnd(); it.Next()) {
        const KelmarIdxStream::DocPointer docPointer = it.c_At();
        if (matcher->Match(index, docPointer))
            table.Add(docPointer);
    }
}

// ---- LIKE, PHRASE, the thesaurus comparison, INTERSECTS and WHERE_KEY_RANGE_SET -----------

namespace {

// The equality comparison that a LIKE without wildcard or a one-word phrase becomes,
// with the comparer in force frozen into it.
ExpressionPtr ReduceToEquality(const BinaryExpression& node, Context& context, int level,
                               const ExpressionPtr& left, const ExpressionPtr& right)
{
    const Holdwell::CoPtrC<vosk::ICompare> compare = ComparerInForce(node, context);
    auto* comparison = new Comparison(left, ZEPT::cmpEQ, right);
    // The pointer adopts the node at once, so that an error raised by the reduction below releases
    // it.
    const ExpressionPtr result(comparison);
    comparison->SetCompare(compare);
    // Needed although both operands are already converted: this reduction also stores the value
    // text that the new comparison's MatchText works with.
    return comparison->Reduce(context, level);
}

Holdwell::CoPtr<KelmarIdxStream::IDescriptorEx> DescriptorEx(const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d)
{
    return Holdwell::CoPtr<KelmarIdxStream::IDescriptorEx>(d);
}

void AddDescriptorDocPointers(const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                              KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    KelmarIdxStream::AddDocPointersByDocument(
        Holdwell::CoPtr<KelmarIdxStream::IDescriptorDocPointers>(descriptor)->GetDocPointersBegin(), table);
}

// A union of descriptors' sequences under a comparer, made at the first one added.
class DescriptorUnion
{
public:
    explicit DescriptorUnion(Holdwell::CoPtrC<vosk::ICompare> compare) : m_pCompare(std::move(compare)) {}

    // Adding only collects the descriptor's sequence; the merge itself is built in Take, when the
    // inputs are all known.
    void Add(const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor)
    {
        m_Inputs.push_back(DescriptorEx(descriptor)->GetDocPointerSequence());
    }
    // Null when nothing was added.
    SequencePtr Take()
    {
        if (m_Inputs.empty())
            return {};
        SequencePtr merged = UnionOf(m_pCompare, m_Inputs);
        // Cleared so that a second Take gives null and does not merge the same sequences into
        // another union.
        m_Inputs.clear();
        return merged;
    }

private:
    Holdwell::CoPtrC<vosk::ICompare> m_pCompare;
    std::vector<SequencePtr> m_Inputs;
};

// Whether the cursor's walk reached its end; false when termination stopped it.
template <class Visit>
bool WalkToEnd(const Context& context, const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor,
               Visit visit)
{
    // A visit that returns false ends the walk early and still counts as having reached the end.
    // Only termination makes the result false, and the callers that build a sequence then give up
    // what they have gathered.
    for (; !cursor->AtEnd(); cursor->MoveNext(1)) {
        if (Terminated(context))
            return false;
        if (!visit(cursor->PeekDescriptor()))
            break;
    }
    return true;
}

// The pattern of a LIKE text: a wildcard asterisk taken off its start and its end
// (setting the flag of that side), "\*" a literal asterisk anywhere; a backslash
// before any other character, or at the end, stays itself.
String DerivePattern(const String& text, bool& leftAsterisk, bool& rightAsterisk)
{
    // Stands for an escaped asterisk while the wildcards are taken off.
    constexpr char16_t kEscapedAsterisk = 0xFFFA;
    // Example: the text *ab\* gives the pattern ab* with only the left flag set, because the last
    // asterisk is escaped and hidden behind the placeholder while the ends are tested. The flags
    // are set here but not cleared, so they have to come in as false.
    String pattern;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        // The character after a backslash is consumed together with it. In a text that ends in two
        // backslashes and an asterisk, the second backslash therefore does not escape the
        // asterisk, which stays a wildcard.
        if (c == u'\\' && i + 1 < text.Length()) {
            if (text[i + 1] == u'*')
                pattern += kEscapedAsterisk;
            else {
                pattern += c;
                pattern += text[i + 1];
            }
            ++i;
        } else
            pattern += c;
    }
    // Only the two ends are looked at. An asterisk inside the text is no wildcard: a*b keeps it in
    // the pattern and sets no flag.
    if (!pattern.IsEmpty() && pattern[0] == u'*') {
        leftAsterisk = true;
        pattern = pattern.Right(pattern.Length() - 1);
    }
    // Tested again for emptiness, since taking off the first asterisk may have left nothing: a
    // single asterisk sets the left flag only, two set both, and the pattern is empty in either
    // case.
    if (!pattern.IsEmpty() && pattern[pattern.Length() - 1] == u'*') {
        rightAsterisk = true;
        pattern = pattern.Left(pattern.Length() - 1);
    }
    // The placeholder is turned back only now, when an asterisk at the end can no longer be taken
    // for a wildcard.
    pattern.ReplaceAllOccurrences(kEscapedAsterisk, u'*');
    return pattern;
}

} // namespace

// ---- LIKE ------------------------------------------------------------------------------

ExpressionPtr Like::ApplyLogicalNot()
{
    // A LIKE has no opposite operator to switch to, so NOT is kept as a flag that Matches applies
    // to each descriptor. Two NOTs cancel each other.
    m_bLogicalNotMode = !m_bLogicalNotMode;
    return Self();
}

void Like::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"Like(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

// The pattern is derived from the text once: the text stored back holds a resolved
// escape ("\*" became "*"), which a second derivation (the reduction after NOT) would
// take for a wildcard.
ExpressionPtr Like::Reduce(Context& context, int level)
{
    const KelmarDef::FieldTypeEnum type = ReduceSectionOperand(context, m_pLeftExpr);
    if (m_pLeftExpr.IsNull())
        ErrLeftMissing();
    if (!m_pLeftExpr->IsSectionRef())
        ThrowText(IDS_LIKE_LEFT_EXPECTED, "IDS_LIKE_LEFT_EXPECTED");
    const Holdwell::CoPtr<TermUnitRef> ref = ToTermUnitRef(ExpressionPtrC(m_pRightExpr), type);
    if (!m_bPatternDerived) {
        m_Pattern = DerivePattern(ref->GetText(), m_bLeftAsterisk, m_bRightAsterisk);
        m_bPatternDerived = true;
    }
    // The bare pattern replaces the text in the term unit, as the descriptors are compared with it
    // and the asterisks live on only in the two flags.
    ref->SetTerm(m_Pattern);
    // Without a wildcard at either end LIKE means equality: abc is handed over to a Comparison,
    // while abc* stays a LIKE and keeps the term unit as its right operand.
    if (m_bLeftAsterisk || m_bRightAsterisk) {
        m_pRightExpr = ExpressionPtr(ref);
        return Self();
    }
    return ReduceToEquality(*this, context, level, m_pLeftExpr,
                            ExpressionPtr(new TermUnitRef(m_Pattern, type)));
}

bool Like::FindSection(Context& context, bool hiddenTwin, Holdwell::CoPtr<KelmarIdx::ISection>& section,
                       KelmarIdx::TermUnit& unit) const
{
    const Holdwell::CoPtrC<SectionRef> ref(m_pLeftExpr);
    unit = Holdwell::CoPtrC<TermUnitRef>(m_pRightExpr)->GetTermUnit();
    section = ref->GetSection(context);
    if (section.IsNull())
        return false;
    // An alphanumeric section can have a companion whose label and ID carry the suffix _Hidden. If
    // the index holds it, it is searched in place of the section and the unit becomes a text term
    // to fit; if not, the search stays with the section itself.
    if (hiddenTwin && section->GetType() == KelmarDef::ttAlphaNum) {
        const KelmarIdx::SectionSpec spec = ref->GetSectionSpec();
        const Holdwell::CoPtr<KelmarIdx::ISection> twin = context.GetIndex()->FindSection(
            KelmarIdx::SectionSpec(spec.GetDisplayLabel() + u"_Hidden", spec.GetID() + u"_Hidden"));
        if (!twin.IsNull()) {
            section = twin;
            unit.SetTermType(KelmarDef::ttText);
        }
    }
    return true;
}

bool Like::Matches(Context& context, const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                   const KelmarIdx::TermUnit& unit) const
{
    const unsigned long language = context.GetLanguage();
    const KelmarIdx::ComparisonCaseEnum comparisonCase = context.GetComparisonCase();
    // The flags pick the comparison: *ab* is looked for anywhere in the term, *ab at its end and
    // ab* at its beginning. With neither flag the node would have become an equality in Reduce,
    // hence the assertion.
    const auto compare = [&] {
        if (m_bLeftAsterisk && m_bRightAsterisk)
            return DescriptorEx(descriptor)->CompareTermUnitPartialBothSides(language, comparisonCase, unit);
        if (m_bLeftAsterisk)
            return DescriptorEx(descriptor)->CompareTermUnitPartialRightSide(language, comparisonCase, unit);
        Check(m_bRightAsterisk, "m_bRightAsterisk", __LINE__);
        return descriptor->SearchCompareTermUnitPartial(language, comparisonCase, unit);
    };
    // A pattern of asterisks alone ("*", "**") is in every term.
    const bool found = m_Pattern.IsEmpty() || compare() == 0;
    // The inequality of the two booleans works as an exclusive or: a match without NOT and a miss
    // under NOT both select the descriptor.
    return found != m_bLogicalNotMode;
}

template <class Take>
bool Like::WalkMatches(Context& context, const Holdwell::CoPtr<KelmarIdx::ISection>& section,
                       const KelmarIdx::TermUnit& unit, Take take) const
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
    if (IsRangeMode()) {
        // The terms that begin with the pattern in any case lie together in the section's
        // order, but those of one case need not: "B" sorts between "b" and "bc". So the
        // walk spans the range of the case-blind prefix and takes the terms that begin
        // with the pattern under the comparison case.
        const unsigned long language = context.GetLanguage();
        const KelmarIdx::ComparisonCaseEnum comparisonCase = context.GetComparisonCase();
        cursor->FindFirst(unit, KelmarIdx::ccCaseInsensitive, true);
        return WalkToEnd(context, cursor, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
            // Leaving the case-blind range ends the walk, whereas a term inside it that differs
            // only in case is passed over and the walk goes on.
            if (d->SearchCompareTermUnitPartial(language, KelmarIdx::ccCaseInsensitive, unit) != 0)
                return false;
            // For a case-sensitive pattern B and the terms b, B, bc the walk covers all three and
            // takes B alone. When case is ignored, the test above has already decided and the
            // second comparison is skipped.
            if (comparisonCase == KelmarIdx::ccCaseInsensitive ||
                d->SearchCompareTermUnitPartial(language, comparisonCase, unit) == 0)
                take(d);
            return true;
        });
    }
    // Outside range mode no place in the order marks where matches begin or end, so the section is
    // read from its first descriptor to its last and each term is tested.
    return WalkToEnd(context, cursor, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
        if (Matches(context, d, unit))
            take(d);
        return true;
    });
}

void Like::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    Ledgerly::WriteLog("Like::GetSequence");
    if (Terminated(context))
        return;
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    KelmarIdx::TermUnit unit;
    if (!FindSection(context, true, section, unit))
        return;
    DescriptorUnion merged(ComparerInForce(*this, context));
    if (!IsRangeMode()) {
        // The union is taken only after a complete walk; one stopped by termination leaves out
        // null.
        if (WalkMatches(context, section, unit, [&](const auto& d) { merged.Add(d); }))
            out = merged.Take();
        return;
    }
    // Each document once, by its first doc pointer met, in doc-pointer order.
    std::vector<KelmarIdxStream::DocPointer> met;
    // Records are collected in a plain array across all matching descriptors, so no merge with one
    // input per descriptor is built; a prefix can match a great many of them. An interrupted walk
    // or an empty harvest leaves out null.
    if (!WalkMatches(
            context, section, unit,
            [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
                KelmarIdxStream::AppendDocPointerRecords(
                    Holdwell::CoPtr<KelmarIdxStream::IDescriptorDocPointers>(d)->GetDocPointersBegin(), met);
            }) ||
        met.empty())
        return;
    const KelmarIdxStream::DocPointerArrayPtr records = KelmarIdxStream::FirstOfEachDocument(met);
    const Holdwell::CoPtrC<KelmarIdxStream::Index> index = context.GetIndex();
    out = KelmarIdxStream::ArrayDocPointerSequence::Create(const_cast<KelmarIdxStream::Index*>(index.Get()),
                                                           records);
    // Hands the status on, so that the sequence can still be stopped while it is being read after
    // this method has returned.
    out->SetTerminateStatus(context.GetQueryTerminateStatus());
}

void Like::AppendDocPointers(Context& context, KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    if (Terminated(context))
        return;
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    KelmarIdx::TermUnit unit;
    if (!FindSection(context, false, section, unit))
        return;
    // As in Comparison::AppendDocPointers, this serves only to report a missing comparer.
    ComparerInForce(*this, context);
    WalkMatches(context, section, unit, [&](const auto& d) { AddDescriptorDocPointers(d, table); });
}

bool Like::MatchText(Context& context, const String& text) const
{
    const unsigned long language = context.GetLanguage();
    const std::uint32_t flags = static_cast<std::uint32_t>(context.GetSystemComparisonCaseFlag()) | 0x1000u;
    // An empty pattern needs no comparison: what the asterisk stands for covers the whole text, so
    // it matches if there is an asterisk and not otherwise.
    if (m_Pattern.IsEmpty())
        return m_bLeftAsterisk || m_bRightAsterisk;
    // This search returns a position, so 0 and above mean found; the two comparisons further down
    // mean a match by 0.
    if (m_bLeftAsterisk && m_bRightAsterisk)
        return Textura::FindFirstEx(language, flags, text.c_str(), text.Length(), m_Pattern.c_str(),
                                    m_Pattern.Length()) >= 0;
    if (m_bLeftAsterisk)
        return Textura::StrComparePartialRightEx(language, flags, text.c_str(), text.Length(),
                                                 m_Pattern.c_str(), m_Pattern.Length()) == 0;
    Check(HasRightAsterisk(), "HasRightAsterisk()", __LINE__);
    // The text is cut to the length of the pattern, so for abc* the text abcdef is compared by its
    // first three characters. The minimum keeps a shorter text from being read beyond its end.
    return Textura::StrCompareEx(language, flags, text.c_str(), std::min(text.Length(), m_Pattern.Length()),
                                 m_Pattern.c_str(), m_Pattern.Length()) == 0;
}

HRESULT Like::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Like>(iid, this, object) ||
        Holdwell::AnswerInterface<IContextMatch>(iid, this, object) ||
        Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
        return S_OK;
    return BinaryExpression::QueryInterface_(iid, object);
}

// ---- PHRASE ----------------------------------------------------------------------------

// NOT before a phrase of several words would otherwise be dropped silently, returning
// the documents that contain the phrase.
ExpressionPtr PhraseComparison::ApplyLogicalNot()
{
    return Expression::ApplyLogicalNot();
}

void PhraseComparison::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteString(u"PhraseComparison(");
    stream->Indent();
    stream->WriteEndOfLine();
    if (m_pLeftExpr.IsNull())
        stream->WriteString(u"NULL");
    else
        m_pLeftExpr->dbg_WriteTo(stream);
    stream->WriteChar(u';');
    stream->WriteEndOfLine();
    if (m_Terms.Count() == 0)
        stream->WriteString(u"{NULL}");
    else {
        stream->WriteString(u"{ ");
        for (int i = 0; i < m_Terms.Count(); ++i) {
            if (i > 0)
                stream->WriteString(u", ");
            stream->WriteString(m_Terms[i]->GetTerm().SQuote());
        }
        stream->WriteChar(u'}');
    }
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteChar(u')');
}

ExpressionPtr PhraseComparison::Reduce(Context& context, int level)
{
    const KelmarDef::FieldTypeEnum type =
        ReduceSectionAndTerm(*this, context, m_pLeftExpr, m_pRightExpr,
                             {IDS_PHRASE_LEFT_EXPECTED, "IDS_PHRASE_LEFT_EXPECTED", IDS_PHRASE_RIGHT_EXPECTED,
                              "IDS_PHRASE_RIGHT_EXPECTED"});
    const String text = Holdwell::CoPtrC<TermUnitRef>(m_pRightExpr)->GetText();
    // A section the definition lacks has no delimiter rule: the text is one word, and
    // the equality comparison on that section finds nothing.
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection =
        Holdwell::CoPtrC<SectionRef>(m_pLeftExpr)->GetIndexSection();
    vosk::ArrayT<String> words;
    KelmarDef::Split(
        words, text, indexSection.IsNull() ? KelmarDef::DelimiterSetW() : indexSection->GetDelimiters(),
        false, indexSection.IsNull() ? KelmarDef::dmNoBlank : indexSection->GetDelimiterMode(), true, false);
    // Several words keep the phrase, each as a term unit of the section's type; GetSequence looks
    // up the first and leaves the others to the adjacency test.
    if (words.Count() > 1) {
        // Emptied first because the node can be reduced twice, for example when brackets around it
        // are dropped, and the words would otherwise be appended again.
        m_Terms.Empty();
        for (int i = 0; i < words.Count(); ++i)
            m_Terms.Add(Holdwell::AutoPtrC<KelmarIdx::TermUnit>(
                new KelmarIdx::TermUnit(Holdwell::AutoPtrC<KelmarDef::IndexSection>(), words[i], type)));
        return Self();
    }
    // The comparison keeps the whole text, as written.
    return ReduceToEquality(*this, context, level, m_pLeftExpr, m_pRightExpr);
}

void PhraseComparison::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    const Holdwell::CoPtr<KelmarIdx::ISection> section = SectionToSearch(context, m_pLeftExpr);
    if (section.IsNull())
        return;
    DescriptorUnion merged(ComparerInForce(*this, context));
    const KelmarIdx::ComparisonCaseEnum comparisonCase = context.GetComparisonCase();
    // The terms are filled by Reduce when the text has more than one word; without them there is
    // no first word to start from.
    Check(m_Terms.Count() > 0, "!pTermUnit.IsEmpty()", __LINE__);
    const KelmarIdx::TermUnit& first = *m_Terms[0];
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
    // A phrase cannot occur where its first word does not, so only that word is searched here, and
    // its places are the candidates for the adjacency sequence.
    if (!cursor->FindFirst(first, comparisonCase, false))
        return;
    KelmarIdxStream::DescriptorTermUnitSearchKey searchKey(first, context.GetLanguage(), comparisonCase,
                                                           false, false);
    // Two comparisons share the work. The search key ends the walk at the first descriptor beyond
    // the equal ones; the sort key then selects within that run, so a descriptor that equals the
    // word for the search but not for the sort is passed over without ending the walk.
    KelmarIdxStream::DescriptorTermUnitSortKey sortKey(first, context.GetLanguage(), comparisonCase, false);
    if (!WalkToEnd(context, cursor, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
            const KelmarIdxStream::DescriptorPtr descriptor(d);
            if (searchKey.Compare(descriptor) != 0)
                return false;
            if (sortKey.Compare(descriptor) == 0)
                merged.Add(d);
            return true;
        }))
        return;
    const SequencePtr occurrences = merged.Take();
    if (occurrences.IsNull())
        return;
    out = KelmarIdxStream::AdjacentDocPointerSequence::Create(Holdwell::CoPtrC<KelmarIdx::ISection>(section),
                                                              occurrences, m_Terms, comparisonCase);
    out->SetTerminateStatus(context.GetQueryTerminateStatus());
}

// ---- the thesaurus comparison ------------------------------------------------------------

namespace {

Holdwell::CoPtr<KelmarThes::IThesService> ThesService(const Context& context)
{
    const Holdwell::CoPtr<IUnknown> service = context.GetThesService();
    // Asserted only where a thesaurus is needed: a comparison whose section names none does not
    // come here and runs without a service.
    Check(!service.IsNull(), "!pThesService.IsEmpty()", __LINE__);
    return Holdwell::CoPtr<KelmarThes::IThesService>(service);
}

} // namespace

ExpressionPtr ThesComparison::ApplyLogicalNot()
{
    m_bLogicalNotMode = !m_bLogicalNotMode;
    return Self();
}

void ThesComparison::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    stream->WriteString(u"ThesComparison(");
    stream->Indent();
    stream->WriteEndOfLine();
    for (const ExpressionPtr* operand : {&m_pLeftExpr, &m_pRightExpr}) {
        if (operand->IsNull())
            stream->WriteString(u"NULL");
        else
            (*operand)->dbg_WriteTo(stream);
        stream->WriteChar(u',');
        stream->WriteEndOfLine();
    }
    stream->WriteBool(m_bLogicalNotMode);
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteChar(u')');
}

ExpressionPtr ThesComparison::Reduce(Context& context, int)
{
    ReduceSectionOperand(context, m_pLeftExpr);
    if (m_pLeftExpr.IsNull())
        ErrLeftMissing();
    if (!m_pLeftExpr->IsSectionRef())
        ThrowText(IDS_THES_LEFT_EXPECTED, "IDS_THES_LEFT_EXPECTED");
    // The opened index's section names the thesaurus; a section the index does not
    // hold (yet) takes the definition's, and finds nothing.
    const Holdwell::CoPtrC<SectionRef> ref(m_pLeftExpr);
    const Holdwell::CoPtr<KelmarIdx::ISection> section = ref->GetSection(context);
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection =
        section.IsNull() ? ref->GetIndexSection() : section->GetIndexSection();
    // An empty name is allowed and means that the comparison works with the given term alone.
    m_ThesName = indexSection.IsNull() ? String() : indexSection->GetThesName();
    // A name the service does not know is reported during the reduction, so that the evaluation
    // does not start on a thesaurus that cannot be expanded.
    if (!m_ThesName.IsEmpty() && !ThesService(context)->ThesaurusWithNameExists(m_ThesName))
        ThrowText(IDS_THES_NOT_FOUND, "IDS_THES_NOT_FOUND", m_ThesName.Quote(u'"', u'\\'),
                  (section.IsNull() ? ref->GetID() : section->GetID()).Quote(u'"', u'\\'));
    if (m_pRightExpr.IsNull())
        ErrRightMissing();
    if (!m_pRightExpr->IsLiteralString())
        ThrowText(IDS_THES_RIGHT_EXPECTED, "IDS_THES_RIGHT_EXPECTED");
    // The right side stays a literal and is not made a term unit as in the other comparisons,
    // because GetSequence makes one unit for each of the expanded terms.
    m_Term = Holdwell::CoPtrC<LiteralString>(m_pRightExpr)->GetText();
    return Self();
}

bool ThesComparison::ExpandedTerms(Context& context, vosk::ArrayT<String>& terms) const
{
    terms.Empty();
    // The term itself comes first, so the list holds at least one entry even if the thesaurus adds
    // nothing.
    terms.Add(m_Term);
    if (m_ThesName.IsEmpty())
        return true;
    for (auto it = ThesService(context)->ExpandDescriptor(m_ThesName, m_Term); !it.AtEnd(); it.Next()) {
        // Here false says that the list is incomplete; GetSequence then gives no result.
        if (Terminated(context))
            return false;
        terms.Add(it.c_At());
    }
    return true;
}

// A descriptor is selected when its term equals one of the terms under both the search
// and the sort comparison; under NOT the others are: the complement of the union, not
// a union of complements (which with a thesaurus covers the whole section).
void ThesComparison::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    const Holdwell::CoPtr<KelmarIdx::ISection> section = SectionToSearch(context, m_pLeftExpr);
    if (section.IsNull())
        return;
    DescriptorUnion merged(ComparerInForce(*this, context));
    vosk::ArrayT<String> texts;
    if (!ExpandedTerms(context, texts))
        return;
    const unsigned long language = context.GetLanguage();
    const KelmarIdx::ComparisonCaseEnum comparisonCase = context.GetComparisonCase();
    const KelmarDef::FieldTypeEnum type = section->GetType();
    // Made once, in the type of the section that is searched, so that the comparisons for each
    // descriptor do not build them again.
    std::vector<KelmarIdx::TermUnit> units;
    for (int i = 0; i < texts.Count(); ++i)
        units.emplace_back(Holdwell::AutoPtrC<KelmarDef::IndexSection>(), texts[i], type);
    // The second half of the equality: both branches below ask a search key first and accept a
    // descriptor only if this sort comparison agrees.
    const auto equal = [&](const KelmarIdxStream::DescriptorPtr& d, const KelmarIdx::TermUnit& unit) {
        return KelmarIdxStream::DescriptorTermUnitSortKey(unit, language, comparisonCase, false).Compare(d) ==
               0;
    };
    if (m_bLogicalNotMode) {
        // Under NOT the whole section is walked, as a descriptor is kept only after it has failed
        // against all the terms. With the terms car and auto, a section holding auto, bus and car
        // gives bus alone. Both returns are true because the walk goes on after a skipped
        // descriptor as well as after an added one.
        if (!WalkToEnd(context, section->GetDescriptorsBegin(),
                       [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
                           const KelmarIdxStream::DescriptorPtr descriptor(d);
                           for (const KelmarIdx::TermUnit& unit : units)
                               if (KelmarIdxStream::DescriptorTermUnitSearchKey(unit, language,
                                                                                comparisonCase, false, false)
                                           .Compare(descriptor) == 0 &&
                                   equal(descriptor, unit))
                                   return true;
                           merged.Add(d);
                           return true;
                       }))
            return;
        out = merged.Take();
        return;
    }
    // Each descriptor once, however many of the terms it equals.
    std::vector<int> taken;
    for (const KelmarIdx::TermUnit& unit : units) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = section->GetDescriptorsBegin();
        // A term the section lacks only ends its own turn; the remaining ones are still looked up.
        if (!cursor->FindFirst(unit, comparisonCase, false))
            continue;
        KelmarIdxStream::DescriptorTermUnitSearchKey searchKey(unit, language, comparisonCase, false, false);
        if (!WalkToEnd(context, cursor, [&](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d) {
                const KelmarIdxStream::DescriptorPtr descriptor(d);
                if (searchKey.Compare(descriptor) != 0)
                    return false;
                // Two terms can reach the same descriptor, for instance Car and car when case is
                // ignored. The ID noted in taken keeps its sequence from entering the union twice.
                if (equal(descriptor, unit) &&
                    std::find(taken.begin(), taken.end(), d->GetID()) == taken.end()) {
                    taken.push_back(d->GetID());
                    merged.Add(d);
                }
                return true;
            }))
            return;
    }
    out = merged.Take();
}

bool ThesComparison::MatchText(Context& context, const String& text) const
{
    // The thesaurus is expanded for the first text and the list kept for the following ones. The
    // count can serve as the mark for this because an expansion puts at least the term itself into
    // the list.
    if (m_MatchTerms.Count() == 0)
        ExpandedTerms(context, m_MatchTerms);
    const std::uint32_t flags = static_cast<std::uint32_t>(context.GetSystemComparisonCaseFlag()) | 0x1000u;
    for (int i = 0; i < m_MatchTerms.Count(); ++i)
        if (Textura::StrCompareEx(context.GetLanguage(), flags, text.c_str(), text.Length(),
                                  m_MatchTerms[i].c_str(), m_MatchTerms[i].Length()) == 0)
            return true;
    return false;
}

HRESULT ThesComparison::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ThesComparison>(iid, this, object) ||
        Holdwell::AnswerInterface<IContextMatch>(iid, this, object))
        return S_OK;
    return BinaryExpression::QueryInterface_(iid, object);
}

// ---- INTERSECTS ------------------------------------------------------------------------

void Intersects::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"Intersects(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

// An interval overlaps the entries whose start (section A) or end (the reversed
// section B) reaches its start, and whose start or end lies before its end.
ExpressionPtr Intersects::Reduce(Context& context, int level)
{
    if (m_pLeftExpr.IsNull())
        ErrLeftMissing();
    if (m_pRightExpr.IsNull())
        ErrRightMissing();
    const Holdwell::CoPtr<SectionRef> section = ToSectionRef(context, ExpressionPtrC(m_pLeftExpr));
    const KelmarDef::FieldTypeEnum type = section->GetFieldType();
    const Holdwell::CoPtr<TermUnitRef> interval = ToTermUnitRef(ExpressionPtrC(m_pRightExpr), type);
    // For a literal the type comes from the section, so this also refuses a section that does not
    // hold time ranges.
    if (interval->GetTermType() != KelmarDef::ttTimeRange)
        ThrowText(IDS_INTERSECTS_RIGHT_NOT_TIME_RANGE, "IDS_INTERSECTS_RIGHT_NOT_TIME_RANGE");
    const Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef = context.GetIndexDef();
    const unsigned long language = context.GetLanguage();
    section->CheckSectionID(indexDef, language);
    Check(!indexDef.IsNull(), "!pIndexDef.IsEmpty()", __LINE__);
    const KelmarIdx::SectionSpec spec = section->GetSectionSpec();
    KelmarDef::IndexSectionPtrC reversed;
    // INTERSECTS is rewritten as comparisons on the start and the end of the entries. Without the
    // reversed section there is nothing to compare the ends in, so it cannot be carried out.
    if (!indexDef->FindReversedTo(spec.GetID(), reversed))
        ThrowText(IDS_INTERSECTS_NO_REVERSED_SECTION, "IDS_INTERSECTS_NO_REVERSED_SECTION");
    const KelmarLtm::TimeRange range = interval->GetTermUnit().GetTimeInterval(language);
    // The two ends of the interval become terms of their own, written as text in the index's
    // language; each of them serves as the bound for both sections.
    const KelmarIdx::TermUnit start(reversed, range.GetStartDate().ToStringW(language),
                                    interval->GetTermType());
    const KelmarIdx::TermUnit end(reversed, range.GetEndDate().ToStringW(language), interval->GetTermType());
    // The data comparer is frozen into all the nodes made below, so they combine doc pointers by
    // data even if the query itself runs by document.
    const Holdwell::CoPtrC<vosk::ICompare> compare = context.GetCompareData_();
    const auto sectionRef = [&](const String& id, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& of) {
        auto* ref = new SectionRef(KelmarIdx::SectionSpec(spec.GetDisplayLabel(), id));
        const ExpressionPtr result(ref);
        // Section and field type have to be set by hand: ToSectionRef returns a finished reference
        // untouched during the later reduction and would not look them up.
        ref->SetIndexSection(of);
        ref->SetFieldType(type);
        return result;
    };
    const auto comparison = [&](const String& id, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& of,
                                ZEPT::ComparisonKindEnum kind, const KelmarIdx::TermUnit& bound) {
        auto* node = new Comparison(sectionRef(id, of), kind, ExpressionPtr(new TermUnitRef(bound)));
        const ExpressionPtr result(node);
        node->SetCompare(compare);
        return result;
    };
    // One bound against both sections: an entry qualifies by its value in the section itself or by
    // the one in the reversed section.
    const auto either = [&](ZEPT::ComparisonKindEnum kind, const KelmarIdx::TermUnit& bound) {
        auto* node = new OperatorOr(comparison(spec.GetID(), section->GetIndexSection(), kind, bound),
                                    comparison(reversed->GetID(), reversed, kind, bound));
        const ExpressionPtr result(node);
        node->SetCompare(compare);
        return result;
    };
    // The tree that replaces this node is (A >= start OR B >= start) AND (A <= end OR B <= end).
    // For the interval 3 to 9, an entry from 1 to 5 passes, as 5 >= 3 and 1 <= 9. An entry from 10
    // to 12 fails the second half, since both values exceed 9, and one from 1 to 2 fails the
    // first.
    auto* both = new OperatorAnd;
    const ExpressionPtr result(both);
    both->SetLeft(either(ZEPT::cmpGE, start));
    both->SetRight(either(ZEPT::cmpLE, end));
    both->SetCompare(compare);
    // The new nodes have not been through a reduction yet; it gives the comparisons, for instance,
    // their value text.
    return result->Reduce(context, level);
}

// ---- WHERE_KEY_RANGE_SET ---------------------------------------------------------------

namespace {

// The sets of the text, ";" between two; an empty text gives none, and so does the
// nothing after a last ";".
vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> KeyRangeSets(const ExpressionPtr& literal)
{
    const String text = Holdwell::CoPtrC<LiteralString>(literal)->GetText();
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
    // For the text k1-k2;k3 the first round has start 0 and stop 5 and loads the characters 0 to
    // 4. The next starts at 6, behind the semicolon, and stops at the length 8; start then becomes
    // 9 and the loop ends.
    for (int start = 0; start < text.Length();) {
        int stop = start;
        while (stop < text.Length() && text[stop] != u';')
            ++stop;
        KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet);
        set->LoadFromString(text.Substring(start, stop - 1), true);
        sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
        start = stop + 1;
    }
    return sets;
}

Holdwell::CoPtr<KelmarIdxStream::CoDocPointer_MatchByKeyRangeSet>
KeyRangeMatcher(vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC>& sets, const Context& context)
{
    return KelmarIdxStream::CoDocPointer_MatchByKeyRangeSet::Create(
        vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0), context);
}

} // namespace

void WhereKeyRangeSet::dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const
{
    WriteDbgForm(stream, u"WhereKeyRangeSet(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
}

ExpressionPtr WhereKeyRangeSet::Reduce(Context& context, int)
{
    if (m_pLeftExpr.IsNull())
        ErrLeftMissing();
    if (m_pRightExpr.IsNull())
        ErrRightMissing();
    if (!m_pRightExpr->IsLiteralString()) {
        static const char16_t kText[] =
            u"WHERE_KEY_RANGE_SET error: right expression should represent a valid "
            u"KeyRangeSet.\r\nExample: \"key01-key02; key03-key04; key05-key06\"";
        // The array's size counts the terminating zero, which is not part of the message, hence
        // one less.
        Faulter::ThrowException_(kText, static_cast<int>(std::size(kText)) - 1);
    }
    // Only the left operand is reduced. The right one must stay a LiteralString, because
    // KeyRangeSets casts to that kind when the node is evaluated.
    m_pLeftExpr = m_pLeftExpr->Reduce(context, GetPriority());
    return Self();
}

void WhereKeyRangeSet::GetSequence(Context& context, SequencePtr& out)
{
    out.Reset();
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets = KeyRangeSets(m_pRightExpr);
    SequencePtr left;
    m_pLeftExpr->GetSequence(context, left);
    if (Terminated(context) || left.IsNull())
        return;
    // The key ranges are no source of doc pointers; they only narrow what the left operand gives,
    // so a left side that is null ends the evaluation above.
    out =
        vosk::Create_FilteredSequence(Holdwell::CoPtrC<vosk::_IMatch>(KeyRangeMatcher(sets, context)), left);
}

void WhereKeyRangeSet::AppendDocPointers(Context& context,
                                         KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table)
{
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets = KeyRangeSets(m_pRightExpr);
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID left;
    AppendOperand(m_pLeftExpr, context, left);
    if (Terminated(context))
        return;
    const auto matcher = KeyRangeMatcher(sets, context);
    const Holdwell::CoPtrC<KelmarIdxStream::Index> index = context.GetIndex();
    for (auto it = left.GetFirst(); !it.AtEnd(); it.Next()) {
        const KelmarIdxStream::DocPointer docPointer = it.c_At();
        Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> docInfo;
        // The ranges are tested on the key of the document, which has to be fetched by its ID. A
        // document whose ID the index does not find is left out.
        if (index->FindDocInfoByID(docPointer.DocInfoID, docInfo) &&
            matcher->Contains(KelmarDef::BlockKey(docInfo->GetDocKey())))
            table.Add(docPointer);
    }
}

HRESULT WhereKeyRangeSet::QueryInterface_(REFIID iid, void** object)
{
    // IContextMatch is not offered, so OperatorAndNot refuses this node as its right operand.
    if (Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
        return S_OK;
    return BinaryExpression::QueryInterface_(iid, object);
}

// ---- conversions -----------------------------------------------------------------------

Holdwell::CoPtr<SectionRef> ToSectionRef(const Context& context, const ExpressionPtrC& expression)
{
    if (expression.IsNull())
        ThrowText(IDS_EMPTY_ENTRY_TO_SECTION, "IDS_EMPTY_ENTRY_TO_SECTION");
    Holdwell::CoPtr<SectionRef> ref;
    // A finished reference is returned as the same node, with the section and type it already has,
    // so a repeated reduction makes no second lookup.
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
    // A missing definition or an ID it does not hold is no error here. The reference is returned
    // without an index section, and PhraseComparison and ThesComparison provide for that case.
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
    // A term unit from an earlier reduction is returned as it is and keeps its type; the type
    // passed in counts only for a literal.
    if (expression->IsTermUnitRef()) {
        Holdwell::CoPtr<TermUnitRef> ref;
        Holdwell::TryQueryInterface(ref, expression);
        return ref;
    }
    String text;
    // An integer is turned into its text, so 42 is searched as the term 42 and the given type says
    // how it is to be compared.
    if (expression->IsLiteralInteger())
        text.FromInt(static_cast<int>(Holdwell::CoPtrC<LiteralInteger>(expression)->GetValue()));
    else if (expression->IsLiteralString())
        text = Holdwell::CoPtrC<LiteralString>(expression)->GetText();
    else
        ThrowText(IDS_STRING_TO_TERM, "IDS_STRING_TO_TERM");
    return Holdwell::CoPtr<TermUnitRef>(new TermUnitRef(text, type));
}

} // namespace KelmarIdxStream_QueryLanguage
