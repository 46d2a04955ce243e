// The node kinds of the index query language that need no index to evaluate: the
// abstract kinds carrying the insertion rules (Term, UnaryExpression,
// BinaryExpression, TernaryExpression), literals, identifiers, groups, NOT, section
// and term-unit references, and BETWEEN; with the conversions of operands into
// references.
//
// Priorities: terms 1000, BETWEEN 900, NOT 600 (the operators of the later kinds lie
// in between and below). The parser inserts each item into the tree with AppendRight
// on the root: an operator of lower priority climbs above the node it meets, an
// operand or an operator of equal or higher priority descends into the open right
// side, so equal priorities nest to the right.
#pragma once

#include "kelmaridxstream_querylanguageexpression.h"

#include <KelmarDef_Enums.h>
#include <KelmarIdxStream_DocPointerSequences.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>

#include <Holdwell_AutoPtr.h>
#include <ZEPT_CompareUtils.h>
#include <vosk_Arrays.h>
#include <vosk_Compare.h>

#include <cstdint>
#include <vector>

namespace KelmarDef {
class IndexDef;
class IndexSection;
} // namespace KelmarDef

namespace KelmarIdxStream_QueryLanguage {

// ---- the abstract kinds ----------------------------------------------------------------

// An operand. Complete; "Term". Inserting an operand after it raises 1046; an
// operator of lower priority takes it as its left (first) operand.
class Term : public Expression
{
public:
    ExpressionPtr AppendRight(const ExpressionPtr& item) override;
    String GetHumanReadableTypeName() const override { return String(u"Term"); }
    bool IsComplete() const override { return true; }
    bool IsTerm() const override { return true; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

// An operator over one operand (null until inserted). Complete with a complete operand.
class UnaryExpression : public Expression
{
public:
    ExpressionPtr AppendRight(const ExpressionPtr& item) override;
    String GetHumanReadableTypeName() const override;
    bool IsComplete() const override;
    bool IsUnaryExpression() const override { return true; }

    const ExpressionPtr& GetExpression() const { return m_pExpression; }
    void SetExpression(const ExpressionPtr& expression) { m_pExpression = expression; }

protected:
    UnaryExpression() = default;
    explicit UnaryExpression(const ExpressionPtr& expression) : m_pExpression(expression) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    ExpressionPtr m_pExpression;
};

// An operator over a left and a right operand, with a comparer of its own that
// overrides the one in force (a SAME clause). Complete with both operands complete.
class BinaryExpression : public Expression
{
public:
    ExpressionPtr AppendRight(const ExpressionPtr& item) override;
    String GetHumanReadableTypeName() const override;
    bool IsBinaryExpression() const override { return true; }
    bool IsComplete() const override;

    ExpressionPtr GetLeft() const { return m_pLeftExpr; }
    ExpressionPtr GetRight() const { return m_pRightExpr; }
    void SetLeft(const ExpressionPtr& expression) { m_pLeftExpr = expression; }
    void SetRight(const ExpressionPtr& expression) { m_pRightExpr = expression; }
    // A null comparer clears it.
    void SetCompare(const Holdwell::CoPtrC<vosk::ICompare>& compare) { m_pCompare = compare; }
    Holdwell::CoPtrC<vosk::ICompare> GetCompare() const { return m_pCompare; }

    // 1004 and 1005 with the node's name, for the Reduce of a kind missing an operand.
    [[noreturn]] void ErrLeftMissing() const;
    [[noreturn]] void ErrRightMissing() const;

protected:
    BinaryExpression() = default;
    BinaryExpression(const ExpressionPtr& left, const ExpressionPtr& right)
        : m_pLeftExpr(left), m_pRightExpr(right)
    {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // Released comparer first, then right, then left.
    ExpressionPtr m_pLeftExpr;
    ExpressionPtr m_pRightExpr;
    Holdwell::CoPtrC<vosk::ICompare> m_pCompare;
};

// An operator over three operands; the first comes by insertion, the parser sets the
// other two. Cannot be evaluated; NOT does not apply. "Ternary expression".
class TernaryExpression : public Expression
{
public:
    ExpressionPtr AppendRight(const ExpressionPtr& item) override;
    String GetHumanReadableTypeName() const override { return String(u"Ternary expression"); }
    bool IsComplete() const override;
    bool IsTernaryExpression() const override { return true; }
    // Reduces the present operands at this node's priority; missing ones stay null.
    ExpressionPtr Reduce(Context& context, int level) override;

    const ExpressionPtr& GetFirst() const { return m_pFirstExpr; }
    const ExpressionPtr& GetSecond() const { return m_pSecondExpr; }
    const ExpressionPtr& GetThird() const { return m_pThirdExpr; }
    void SetFirst(const ExpressionPtr& expression) { m_pFirstExpr = expression; }
    void SetSecond(const ExpressionPtr& expression) { m_pSecondExpr = expression; }
    void SetThird(const ExpressionPtr& expression) { m_pThirdExpr = expression; }

protected:
    TernaryExpression() = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    ExpressionPtr m_pFirstExpr;
    ExpressionPtr m_pSecondExpr;
    ExpressionPtr m_pThirdExpr;
};

// ---- operands --------------------------------------------------------------------------

// A quoted text, without its quotes and with doubled quotes reduced to one.
class LiteralString : public Term
{
public:
    explicit LiteralString(const String& text) : m_Text(text) {}

    ExpressionPtr ApplyLogicalNot() override { return Self(); }
    // The text in single quotes, inner quotes doubled.
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override;
    int GetPriority() const override { return 1000; }
    bool IsLiteralString() const override { return true; }

    const String& GetText() const { return m_Text; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    String m_Text;
};

// A signed 32-bit number; named like a literal string.
class LiteralInteger : public Term
{
public:
    explicit LiteralInteger(std::int32_t value) : m_nValue(value) {}

    ExpressionPtr ApplyLogicalNot() override { return Self(); }
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override;
    int GetPriority() const override { return 1000; }
    bool IsLiteralInteger() const override { return true; }

    std::int32_t GetValue() const { return m_nValue; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::int32_t m_nValue;
};

// A bare name as written. "Identifier(name)".
class Identifier : public Term
{
public:
    explicit Identifier(const String& name) : m_Name(name) {}

    ExpressionPtr ApplyLogicalNot() override { return Self(); }
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"Identifier"); }
    int GetPriority() const override { return 1000; }
    bool IsIdentifier() const override { return true; }

    const String& GetName() const { return m_Name; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    String m_Name;
};

// A group around one expression (never null when made). Reduction dissolves it when
// its content is complete and of at least the priority of its new holder.
class Parentheses : public ExpressionInterfacesT<Term, IAppendDocPointers>
{
public:
    // A null expression is an assertion failure.
    explicit Parentheses(const ExpressionPtr& expression);

    // Negates the content and stays.
    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override;
    int GetPriority() const override { return 1000; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsParentheses() const override { return true; }
    ExpressionPtr Reduce(Context& context, int level) override;
    // Forwarded to the content when it offers IAppendDocPointers; nothing otherwise.
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;

    const ExpressionPtr& GetExpression() const { return m_pExpression; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    ExpressionPtr m_pExpression;
};

// NOT: leaves the tree when reduced, its negation pushed into the operand. "NOT".
class LogicalNot : public UnaryExpression
{
public:
    explicit LogicalNot(const ExpressionPtr& expression = ExpressionPtr()) : UnaryExpression(expression) {}

    // Negates the operand and stays.
    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"NOT"); }
    int GetPriority() const override { return 600; }
    void GetSequence(Context& context, SequencePtr& out) override;
    // Without an operand 1002; a kind that NOT does not apply to raises 1006.
    ExpressionPtr Reduce(Context& context, int level) override;
};

// An index section written label[id] (or a bare label, which the section check
// refuses): its spec, the definition's section of that ID and its field type once
// ToSectionRef found it (ttText until then). "Section Reference".
class SectionRef : public Term
{
public:
    // "label" or "label[id]"; any other form raises the section spec's message.
    explicit SectionRef(const String& text);
    explicit SectionRef(const KelmarIdx::SectionSpec& spec) : m_Spec(spec) {}

    ExpressionPtr ApplyLogicalNot() override { return Self(); }
    // "id[label]" in double quotes.
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"Section Reference"); }
    int GetPriority() const override { return 1000; }
    bool IsSectionRef() const override { return true; }

    // The index's section of the spec; empty when the index holds none.
    Holdwell::CoPtr<KelmarIdx::ISection> GetSection(const Context& context) const;
    KelmarIdx::SectionSpec GetSectionSpec() const { return m_Spec; }
    String GetID() const { return m_Spec.GetID(); }
    String GetDisplayLabel() const { return m_Spec.GetDisplayLabel(); }
    KelmarDef::FieldTypeEnum GetFieldType() const { return m_FieldType; }
    void SetFieldType(KelmarDef::FieldTypeEnum type) { m_FieldType = type; }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const { return m_pIndexSection; }
    void SetIndexSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
    {
        m_pIndexSection = section;
    }
    // A reference without ID raises the message that no section matches its label,
    // listing as label[id] the sections of the definition that carry that label in
    // the language. With an ID nothing happens, whether the definition knows it or not.
    void CheckSectionID(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef,
                        unsigned long language) const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Released index section first, then the spec.
    KelmarIdx::SectionSpec m_Spec;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pIndexSection;
    KelmarDef::FieldTypeEnum m_FieldType = KelmarDef::ttText;
};

// One index term value of a field type. "TermUnit Reference".
class TermUnitRef : public Term
{
public:
    explicit TermUnitRef(const KelmarIdx::TermUnit& termUnit) : m_TermUnit(termUnit) {}
    // The term unit of no index section.
    TermUnitRef(const String& text, KelmarDef::FieldTypeEnum type);

    ExpressionPtr ApplyLogicalNot() override { return Self(); }
    // The text in single quotes, inner quotes doubled.
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"TermUnit Reference"); }
    int GetPriority() const override { return 1000; }
    bool IsTermUnitRef() const override { return true; }

    KelmarIdx::TermUnit GetTermUnit() const { return m_TermUnit; }
    String GetText() const { return m_TermUnit.GetTerm(); }
    KelmarDef::FieldTypeEnum GetTermType() const { return m_TermUnit.GetTermType(); }
    void SetTerm(const String& text) { m_TermUnit.SetTerm(text); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    KelmarIdx::TermUnit m_TermUnit;
};

// ---- BETWEEN ---------------------------------------------------------------------------

// a BETWEEN b AND c: reduced like any ternary node, never evaluated (1021), never
// negated (1006). "Between-And operator".
class BetweenAnd : public TernaryExpression
{
public:
    BetweenAnd() = default;

    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"Between-And operator"); }
    int GetPriority() const override { return 900; }
    bool IsBetweenAnd() const override { return true; }
};

// ---- comparisons and the logical connectives ------------------------------------------------
//
// Evaluated under the comparer in force: the node's own (a SAME clause), else the top of
// the context's stack; with neither, the assertion "!pCompare.IsEmpty()". A terminate
// status that reports termination leaves a sequence null and stops adding doc
// pointers; it is no error.

// section op value, the operator one of the six comparison kinds. Reduce makes the
// left operand a section reference (checked against the definition: a bare label
// raises the section choice) and the right a term unit of that section's field type,
// whose text becomes the value text. The descriptors of the section selected by the
// kind are walked in the section's order of terms (cmpEQ those equal to the value,
// cmpGE/cmpGT up from it, cmpLE/cmpLT down from it, greatest first, cmpNE those below
// and then those above); a section the index does not hold selects nothing.
// "Comparison" (1055), priority 800.
class Comparison : public ExpressionInterfacesT<BinaryExpression, IContextMatch, IAppendDocPointers>
{
public:
    explicit Comparison(ZEPT::ComparisonKindEnum kind) : m_Kind(kind) {}
    Comparison(const ExpressionPtr& left, ZEPT::ComparisonKindEnum kind, const ExpressionPtr& right)
        : ExpressionInterfacesT(left, right), m_Kind(kind)
    {}

    // The kind negated (ZEPT::Toggle) and both operands negated; stays.
    ExpressionPtr ApplyLogicalNot() override;
    // "Comparison(", the left form, the kind's name ("???" outside 0 to 5), the right
    // form, ")".
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override;
    int GetPriority() const override { return 800; }
    // cmpEQ: a single equal descriptor's own sequence, several joined; the other kinds
    // one union of the selected descriptors' sequences; null when none is selected.
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsComparison() const override { return true; }
    // 1004, 1014, 1005, 1015 and the conversions' errors; returns the node itself.
    ExpressionPtr Reduce(Context& context, int level) override;
    // Every doc pointer of every selected descriptor.
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;
    // The DocInfoID of every valid doc pointer of every selected descriptor, in the
    // walk's order, repeats included; nothing when the index lacks the section.
    void AppendDocumentIDs(Context& context, std::vector<std::int32_t>& ids) const;
    // The term text against the value text in the index language's order (the
    // query's case, string sort), by the kind.
    bool MatchText(Context& context, const String& text) const override;

    ZEPT::ComparisonKindEnum GetKind() const { return m_Kind; }
    const String& GetValueText() const { return m_ValueText; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The visits of the walk, in order; false when termination ended it.
    template <class Visit>
    bool WalkDescriptors(Context& context, const Holdwell::CoPtr<KelmarIdx::ISection>& section,
                         Visit visit) const;

    ZEPT::ComparisonKindEnum m_Kind;
    String m_ValueText;
};

// What OR, AND and AND NOT share: a binary node that also collects doc pointers into a
// hash set, reduced by requiring both operands and reducing them at its own priority
// (1004, 1005 with its name); returns itself.
class Connective : public ExpressionInterfacesT<BinaryExpression, IAppendDocPointers>
{
public:
    ExpressionPtr Reduce(Context& context, int level) override;

protected:
    Connective() = default;
    Connective(const ExpressionPtr& left, const ExpressionPtr& right) : ExpressionInterfacesT(left, right) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

// a OR b: the union of the operands' sequences; a side without hits gives the other's
// sequence unchanged. Termination during the left side skips the right. Negated into
// an AND of the negated operands (without this node's comparer). "DocOR", 400.
class OperatorOr : public Connective
{
public:
    OperatorOr() = default;
    OperatorOr(const ExpressionPtr& left, const ExpressionPtr& right) : Connective(left, right) {}

    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"DocOR"); }
    int GetPriority() const override { return 400; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsOperatorOr() const override { return true; }
    // Each operand into the table (an operand without the interface is an invalid cast).
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;
};

// a AND b: the doc pointers both sequences hold under the comparer, each once; none
// when a side has none. Both sides are evaluated before termination is tested.
// Negated into an OR. "DocAND", 500.
class OperatorAnd : public Connective
{
public:
    OperatorAnd() = default;

    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"DocAND"); }
    int GetPriority() const override { return 500; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsOperatorAnd() const override { return true; }
    // The documents both operands' tables hold (the tables keep one doc pointer per
    // document; the comparer plays no part).
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;
};

// a AND NOT b: the hits of a whose document has no term in b's section that satisfies
// b (CoDocPointer_MatchByExpression over a filtered sequence); b is never evaluated as
// a sequence. At evaluation b must offer IContextMatch (else 1012) and have a section
// reference with an ID on its left (else 1013). NOT does not apply. "AndNot", 700.
class OperatorAndNot : public Connective
{
public:
    OperatorAndNot() = default;

    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"AndNot"); }
    int GetPriority() const override { return 700; }
    void GetSequence(Context& context, SequencePtr& out) override;
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;

private:
    // b's test and the ID of its section: 1012, 1013.
    Holdwell::CoPtrC<IContextMatch> RightTest() const;
    String RightSectionID() const;
};

// ---- LIKE, PHRASE, the thesaurus comparison, INTERSECTS and WHERE_KEY_RANGE_SET -----------

// section LIKE 'pattern': a "*" at the start, at the end or at both (the term ends
// with, begins with or contains the pattern; "\*" is a literal asterisk anywhere).
// A pattern without a wildcard reduces to the equality comparison with the comparer
// in force. The prefix form walks only the range of terms that begin with the pattern
// and delivers their doc pointers once each in doc-pointer order; the other forms
// (and every form under NOT) merge the sequences of the matching descriptors. On an
// alphanumeric section the sequence form searches its "_Hidden" text twin when the
// index holds one. "LIKE", priority 800.
class Like : public ExpressionInterfacesT<BinaryExpression, IAppendDocPointers, IContextMatch>
{
public:
    Like() = default;
    Like(const ExpressionPtr& left, const ExpressionPtr& right) : ExpressionInterfacesT(left, right) {}

    // Toggles the NOT mode (the descriptors that do not match); stays.
    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"LIKE"); }
    int GetPriority() const override { return 800; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsLike() const override { return true; }
    // 1004, 1008, 1019 and the conversions' errors. The pattern and its flags are
    // derived from the text once; a later Reduce (after NOT) keeps them.
    ExpressionPtr Reduce(Context& context, int level) override;
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;
    // The text against the pattern by the flags (NOT mode ignored).
    bool MatchText(Context& context, const String& text) const override;

    bool HasLeftAsterisk() const { return m_bLeftAsterisk; }
    bool HasRightAsterisk() const { return m_bRightAsterisk; }
    bool IsLogicalNotMode() const { return m_bLogicalNotMode; }
    const String& GetPattern() const { return m_Pattern; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Only a trailing asterisk without NOT walks just the range of the pattern.
    bool IsRangeMode() const { return m_bRightAsterisk && !m_bLeftAsterisk && !m_bLogicalNotMode; }
    // The section searched and the pattern's term unit; false when the index lacks the
    // section. With hiddenTwin an alphanumeric section gives way to its text twin.
    bool FindSection(Context& context, bool hiddenTwin, Holdwell::CoPtr<KelmarIdx::ISection>& section,
                     KelmarIdx::TermUnit& unit) const;
    bool Matches(Context& context, const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                 const KelmarIdx::TermUnit& unit) const;
    // Hands every matching descriptor to take; false when termination stopped it.
    template <class Take>
    bool WalkMatches(Context& context, const Holdwell::CoPtr<KelmarIdx::ISection>& section,
                     const KelmarIdx::TermUnit& unit, Take take) const;

    bool m_bLogicalNotMode = false;
    bool m_bLeftAsterisk = false;
    bool m_bRightAsterisk = false;
    // Set by the first Reduce that derived the pattern.
    bool m_bPatternDerived = false;
    String m_Pattern;
};

// section PHRASE 'words': the doc pointers of the first word after which the other
// words stand at the next positions of the same field occurrence. The literal is
// split by the section's delimiter rule; one word (or none) reduces to the equality
// comparison with the whole text. "PhraseComparison", priority 800.
class PhraseComparison : public BinaryExpression
{
public:
    PhraseComparison() = default;
    PhraseComparison(const ExpressionPtr& left, const ExpressionPtr& right) : BinaryExpression(left, right) {}

    // 1006: a reduced phrase has several words (one word became a comparison, which
    // NOT negates), and the adjacency of words cannot be negated.
    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"PhraseComparison"); }
    int GetPriority() const override { return 800; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsPhraseComparison() const override { return true; }
    // 1004, 1016, 1005, 1017 and the conversions' errors.
    ExpressionPtr Reduce(Context& context, int level) override;

    const KelmarIdxStream::PhraseWords& GetTerms() const { return m_Terms; }

private:
    KelmarIdxStream::PhraseWords m_Terms;
};

// section :: 'term': the descriptors equal to the term or to a term the section's
// thesaurus relates to it (under NOT: those equal to none of them). "ThesComparison",
// priority 800.
class ThesComparison : public ExpressionInterfacesT<BinaryExpression, IContextMatch>
{
public:
    ThesComparison() = default;
    ThesComparison(const ExpressionPtr& left, const ExpressionPtr& right) : ExpressionInterfacesT(left, right)
    {}

    // Toggles the NOT mode; stays.
    ExpressionPtr ApplyLogicalNot() override;
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"ThesComparison"); }
    int GetPriority() const override { return 800; }
    void GetSequence(Context& context, SequencePtr& out) override;
    // 1004, 1009, 1010, 1005, 1011 and the conversions' errors.
    ExpressionPtr Reduce(Context& context, int level) override;
    // Whole-text equality with the term or one of its thesaurus terms (NOT mode ignored).
    bool MatchText(Context& context, const String& text) const override;

    bool IsLogicalNotMode() const { return m_bLogicalNotMode; }
    const String& GetThesName() const { return m_ThesName; }
    const String& GetTermText() const { return m_Term; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The term followed by the thesaurus's terms for it; false when termination
    // stopped the expansion.
    bool ExpandedTerms(Context& context, vosk::ArrayT<String>& terms) const;

    bool m_bLogicalNotMode = false;
    String m_ThesName;
    String m_Term;
    // The term followed by its thesaurus terms, filled by the first MatchText.
    mutable vosk::ArrayT<String> m_MatchTerms;
};

// section INTERSECTS 'interval': reduced into comparisons on the section and its
// linked reversed section at data granularity, never evaluated itself. NOT does not
// apply to the node (a NOT before it negates the rewritten tree). "INTERSECTS", 800.
class Intersects : public BinaryExpression
{
public:
    Intersects() = default;
    Intersects(const ExpressionPtr& left, const ExpressionPtr& right) : BinaryExpression(left, right) {}

    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"INTERSECTS"); }
    int GetPriority() const override { return 800; }
    bool IsIntersects() const override { return true; }
    // 1004, 1005, 1052, 1053 and the conversions' errors; returns the reduced
    // AND(OR(A >= start, B >= start), OR(A <= end, B <= end)).
    ExpressionPtr Reduce(Context& context, int level) override;
};

// expression WHERE_KEY_RANGE_SET 'sets': the hits of the whole expression on its left
// whose document key lies in one of the ";"-separated key-range sets of the literal.
// NOT does not apply. "WHERE_KEY_RANGE_SET", priority 300 (below every operator).
class WhereKeyRangeSet : public ExpressionInterfacesT<BinaryExpression, IAppendDocPointers>
{
public:
    WhereKeyRangeSet() = default;
    WhereKeyRangeSet(const ExpressionPtr& left, const ExpressionPtr& right)
        : ExpressionInterfacesT(left, right)
    {}

    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override;
    String GetHumanReadableTypeName() const override { return String(u"WHERE_KEY_RANGE_SET"); }
    int GetPriority() const override { return 300; }
    void GetSequence(Context& context, SequencePtr& out) override;
    bool IsWhereKeyRangeSet() const override { return true; }
    // 1004, 1005 and the fixed text when the right operand is no literal string.
    ExpressionPtr Reduce(Context& context, int level) override;
    void AppendDocPointers(Context& context,
                           KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
};

// ---- conversions of operands -------------------------------------------------------------

// A section reference unchanged; an identifier's name or a literal string's text read
// as label[id], with the definition's section of that ID and its field type when the
// definition has one. Null raises 1058, any other kind 1059.
Holdwell::CoPtr<SectionRef> ToSectionRef(const Context& context, const ExpressionPtrC& expression);
// A term-unit reference unchanged (whatever its type); a literal integer's decimal
// text or a literal string's text as a term unit of the type. Null raises 1019, any
// other kind 1020.
Holdwell::CoPtr<TermUnitRef> ToTermUnitRef(const ExpressionPtrC& expression, KelmarDef::FieldTypeEnum type);

} // namespace KelmarIdxStream_QueryLanguage
