// Path-panel masks: small expressions that compose a text, or a list of texts,
// from the fields of a block (the path panel's caption, compound titles, computed
// values, virtual index terms). Every evaluation also says whether the node is
// present; absence drives the operators.
//
//   node                                            priority
//   Literal Field DataLink Parentheses IndexTerms
//   RepeatedGroup Truncate IfOperator               1000
//   Wrap                                            900
//   Separator                                       800
//   Glue (two terms side by side)                   700
//   Concat "&"                                      600
//   Alter "|"                                       500
//
// Unlike conditions and data paths, operators of equal priority group to the left,
// and juxtaposed terms become Glue nodes nesting to the right.
//
// Trees are shared between threads (compound titles and virtual index terms of a
// thread-safe definition set): evaluation changes no node. The term or repetition
// an iterating node is at lives in the IterationScope it pushes on the context's
// stack for the length of its iteration, where inner Field nodes and
// EvalContextStackProcessor find it.
#pragma once

#include <KelmarDef_ConditionExpressions.h>
#include <KelmarDef_DataPathExpressions.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_EvalContextBaseForExpr.h>
#include <KelmarDef_ExpressionNode.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef::PathPanelMask {

class Expression;
class IndexTerms;
class RepeatedGroup;
using ExpressionPtr = Holdwell::AutoPtr<Expression>;
using StringList = vosk::ArrayT<Textura::StringT<char16_t>>;
using TextA = Streams::TextWriteStreamT<char>;
using TextW = Streams::TextWriteStreamT<char16_t>;
using KelmarDef::SeparatorMode;
using KelmarDef::smBoth;
using KelmarDef::smLeft;
using KelmarDef::smRight;

enum : int
{
    PRIORITY_TERM = 1000,
    PRIORITY_WRAP = 900,
    PRIORITY_SEPARATOR = 800,
    PRIORITY_GLUE = 700,
    PRIORITY_CONCAT = 600,
    PRIORITY_ALTER = 500,
};

using Private::New;

// What an IndexTerms or RepeatedGroup node pushes on the context's stack while it
// iterates: the node and the term or repetition it is at. One scope belongs to one
// evaluation, so threads that evaluate one tree never share it.
class IterationScope : public Holdwell::RefObject
{
public:
    IterationScope(const IndexTerms* terms, const RepeatedGroup* group) : m_pTerms(terms), m_pGroup(group) {}

    const IndexTerms* GetIndexTerms() const { return m_pTerms; }
    const RepeatedGroup* GetRepeatedGroup() const { return m_pGroup; }
    Textura::StringT<char16_t> GetTagIDPath() const;
    const Textura::StringT<char16_t>& GetCurrentTerm() const { return m_CurrentTerm; }
    void SetCurrentTerm(const Textura::StringT<char16_t>& term) { m_CurrentTerm = term; }
    int GetCurrentGroupIndex() const { return m_nCurrentGroupIndex; }
    void SetCurrentGroupIndex(int index) { m_nCurrentGroupIndex = index; }
    // The group path with the current repetition: unchanged for 0, "[k]" appended
    // for k above 0; asserts "m_nCurrentGroupIndex > -1".
    Textura::StringT<char16_t> GetTagIDPathWithCurrentGroupIndex() const;

    // The scope a stack value holds, or null.
    static const IterationScope* From(const ZEPT::VariantValue& value);

private:
    const IndexTerms* m_pTerms;
    const RepeatedGroup* m_pGroup;
    Textura::StringT<char16_t> m_CurrentTerm;
    int m_nCurrentGroupIndex = -1;
};

class Expression : public Private::SimpleTextNode
{
public:
    // The visitor of ProcessExpressions.
    class ProcessExpressionFunctor
    {
    public:
        virtual void operator()(const ExpressionPtr& node) = 0;
        virtual ~ProcessExpressionFunctor() = default;
    };

    ~Expression() override;

    // Places `node` in this tree and returns the new root. The debug text is for
    // diagnostics, the simple text is the mask syntax.
    virtual ExpressionPtr AppendRight(ExpressionPtr node) = 0;
    // The node's elements of the mask XML form, at the stream's position.
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // Appends the tag id paths an evaluation in `context` reads.
    virtual void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const;
    // One text; true when the node is present.
    virtual bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const = 0;
    // A list of texts; the default appends the one text when present.
    virtual bool Evaluate(EvalContextBase& context, StringList& result) const;
    virtual bool IsDataLink() const { return false; }
    virtual bool IsField() const { return false; }
    virtual bool IsIndexTerms() const { return false; }
    virtual bool IsIfOperator() const { return false; }
    virtual bool IsWrap() const { return false; }
    virtual bool IsRepeatedGroup() const { return false; }
    virtual bool IsTruncate() const { return false; }
    // Pre-order walk: the node, then what lies below it.
    virtual void ProcessExpressions(ProcessExpressionFunctor& functor);

    ExpressionPtr Self();
};

// The four writing forms of a concrete node, all through its Write.
#define KELMARDEF_MASK_WRITES                                                                                \
    void DbgWrite(TextA& stream) const override;                                                             \
    void DbgWrite(TextW& stream) const override;                                                             \
    void WriteToSimple(TextA& stream) const override;                                                        \
    void WriteToSimple(TextW& stream) const override;                                                        \
    void WriteXML(Markwell::XMLWriteStream& stream) const override;                                          \
                                                                                                             \
private:                                                                                                     \
    template <class S>                                                                                       \
    void Write(S& stream, bool simple) const;                                                                \
                                                                                                             \
public:

class Term : public Private::TermNodeT<Expression>
{
public:
    // A term after a term makes a Glue of the two.
    ExpressionPtr AppendRight(ExpressionPtr node) override;
    int GetPriority() const override { return PRIORITY_TERM; }
};

class BinaryExpression : public Private::BinaryNodeT<Expression>
{
public:
    using BinaryNodeT::BinaryNodeT;

    ExpressionPtr AppendRight(ExpressionPtr node) override;
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;

protected:
    // Asserts that both operands are present and bind at least as tightly.
    void CheckOperands() const;
};

class Literal : public Holdwell::RefObject, public Term
{
public:
    KELMARDEF_MASK_WRITES
    explicit Literal(const Textura::StringT<char16_t>& value) : m_Value(value) {}

    using Expression::Evaluate;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool IsLiteral() const override { return true; }

    const Textura::StringT<char16_t>& GetValue() const { return m_Value; }

private:
    Textura::StringT<char16_t> m_Value;
};

class Field : public Holdwell::RefObject, public Term
{
public:
    KELMARDEF_MASK_WRITES
    enum EvaluateResultModeEnum
    {
        ermUndefined = 0,
        ermFirstTermOnly = 1,
        ermAllTerms = 2,
    };

    explicit Field(const Textura::StringT<char16_t>& tagIDPath) : m_TagIDPath(tagIDPath) {}

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    // The current term of an IndexTerms scope of this path, the current repetition
    // of an enclosing group, or the context's value of the path.
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    bool IsField() const override { return true; }

    Textura::StringT<char16_t> GetTagIDPath() const { return m_TagIDPath; }
    void SetTagIDPath(const Textura::LightStringT<char16_t>& path) { m_TagIDPath = path; }
    EvaluateResultModeEnum GetEvaluateResultMode() const { return m_EvaluateResultMode; }
    void SetEvaluateResultMode(EvaluateResultModeEnum mode) { m_EvaluateResultMode = mode; }
    bool IsImplicitRepeatedGroupChild() const { return m_bImplicitRepeatedGroupChild; }
    void SetImplicitRepeatedGroupChild(bool on) { m_bImplicitRepeatedGroupChild = on; }

private:
    Textura::StringT<char16_t> m_TagIDPath;
    bool m_bImplicitRepeatedGroupChild = true;
    EvaluateResultModeEnum m_EvaluateResultMode = ermUndefined;
};

class DataLink : public Holdwell::RefObject, public Term
{
public:
    KELMARDEF_MASK_WRITES
    // Parses the data path; a text that gives none or gives no text raises the data
    // path's error ("Expression expected", "Expression must have string result").
    explicit DataLink(const Textura::StringT<char16_t>& dataPath);

    using Expression::Evaluate;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool IsDataLink() const override { return true; }

    Holdwell::AutoPtr<DataPath::Expression> GetDataPath() const { return m_pDataPathExpr; }

private:
    Holdwell::AutoPtr<DataPath::Expression> m_pDataPathExpr;
};

// A term with one inner expression.
class InnerTerm : public Term
{
public:
    ExpressionPtr GetExpression() const { return m_pExpression; }
    void SetExpression(ExpressionPtr expression) { m_pExpression = expression; }

protected:
    InnerTerm() = default;
    explicit InnerTerm(ExpressionPtr expression) : m_pExpression(expression) {}

    ExpressionPtr m_pExpression;
};

class Parentheses : public Holdwell::RefObject, public InnerTerm
{
public:
    KELMARDEF_MASK_WRITES
    Parentheses() = default;
    // Asserts "!pExpression.IsEmpty()".
    explicit Parentheses(ExpressionPtr expression);

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    bool IsParentheses() const override { return true; }
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;
};

// prefix + text + postfix around a non-empty text.
class Wrap : public Holdwell::RefObject, public InnerTerm
{
public:
    KELMARDEF_MASK_WRITES
    Wrap(const Textura::StringT<char16_t>& prefix, const Textura::StringT<char16_t>& postfix)
        : m_Prefix(prefix), m_Postfix(postfix)
    {}

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    int GetPriority() const override { return PRIORITY_WRAP; }
    bool IsWrap() const override { return true; }
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;

    const Textura::StringT<char16_t>& GetPrefix() const { return m_Prefix; }
    const Textura::StringT<char16_t>& GetPostfix() const { return m_Postfix; }

private:
    Textura::StringT<char16_t> m_Prefix;
    Textura::StringT<char16_t> m_Postfix;
};

// Each index term of a field, decorated by the inner expression when there is one.
class IndexTerms : public Holdwell::RefObject, public InnerTerm
{
public:
    KELMARDEF_MASK_WRITES
    explicit IndexTerms(const Textura::StringT<char16_t>& tagIDPath) : m_TagIDPath(tagIDPath) {}
    IndexTerms(ExpressionPtr expression, const Textura::StringT<char16_t>& tagIDPath)
        : InnerTerm(expression), m_TagIDPath(tagIDPath)
    {}

    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    bool IsIndexTerms() const override { return true; }

    const Textura::StringT<char16_t>& GetTagIDPath() const { return m_TagIDPath; }
    const Textura::StringT<char16_t>& GetDelimiter() const { return m_Delimiter; }
    void SetDelimiter(const Textura::StringT<char16_t>& delimiter) { m_Delimiter = delimiter; }

private:
    Textura::StringT<char16_t> m_TagIDPath;
    Textura::StringT<char16_t> m_Delimiter;
};

// Each repetition of a repeated group.
class RepeatedGroup : public Holdwell::RefObject, public InnerTerm
{
public:
    KELMARDEF_MASK_WRITES
    explicit RepeatedGroup(const Textura::StringT<char16_t>& tagIDPath) : m_TagIDPath(tagIDPath) {}
    RepeatedGroup(ExpressionPtr expression, const Textura::StringT<char16_t>& tagIDPath)
        : InnerTerm(expression), m_TagIDPath(tagIDPath)
    {}

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    bool IsRepeatedGroup() const override { return true; }
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;

    const Textura::StringT<char16_t>& GetTagIDPath() const { return m_TagIDPath; }
    const Textura::StringT<char16_t>& GetDelimiter() const { return m_Delimiter; }
    void SetDelimiter(const Textura::StringT<char16_t>& delimiter) { m_Delimiter = delimiter; }

private:
    Textura::StringT<char16_t> m_TagIDPath;
    Textura::StringT<char16_t> m_Delimiter;
};

class Truncate : public Holdwell::RefObject, public InnerTerm
{
public:
    KELMARDEF_MASK_WRITES
    explicit Truncate(int maxLength) : m_nMaxLength(maxLength) {}
    Truncate(ExpressionPtr expression, int maxLength, bool ellipsis)
        : InnerTerm(expression), m_nMaxLength(maxLength), m_bEllipsis(ellipsis)
    {}

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    using Expression::Evaluate;
    // Never cuts between the two halves of a surrogate pair.
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool IsTruncate() const override { return true; }
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;

    int GetMaxLength() const { return m_nMaxLength; }
    bool GetEllipsis() const { return m_bEllipsis; }
    void SetEllipsis(bool on) { m_bEllipsis = on; }

private:
    int m_nMaxLength;
    bool m_bEllipsis = true;
};

class IfOperator : public Holdwell::RefObject, public Term
{
public:
    KELMARDEF_MASK_WRITES
    // Asserts "!m_pConditionExpression.IsEmpty()".
    IfOperator(ConditionExpressions::ExpressionPtr condition, ExpressionPtr trueExpression,
               ExpressionPtr falseExpression);

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    bool IsIfOperator() const override { return true; }
    void ProcessExpressions(ProcessExpressionFunctor& functor) override;

    ConditionExpressions::ExpressionPtr GetConditionExpression() const { return m_pConditionExpression; }
    ExpressionPtr GetTrueExpression() const { return m_pTrueExpression; }
    ExpressionPtr GetFalseExpression() const { return m_pFalseExpression; }
    void SetTrueExpression(ExpressionPtr expression) { m_pTrueExpression = expression; }
    void SetFalseExpression(ExpressionPtr expression) { m_pFalseExpression = expression; }
    bool IsExpectingFalseExpression() const { return m_bExpectingFalseExpression; }
    void SetExpectingFalseExpression() { m_bExpectingFalseExpression = true; }

private:
    // The branch the condition selects (may be empty).
    const ExpressionPtr& Select(EvalContextBase& context) const;

    ConditionExpressions::ExpressionPtr m_pConditionExpression;
    ExpressionPtr m_pTrueExpression;
    ExpressionPtr m_pFalseExpression;
    bool m_bExpectingFalseExpression = false;
};

class Separator : public Holdwell::RefObject, public BinaryExpression
{
public:
    KELMARDEF_MASK_WRITES
    Separator() = default;
    explicit Separator(const Textura::StringT<char16_t>& value) : m_Value(value) {}
    Separator(ExpressionPtr left, const Textura::StringT<char16_t>& value,
              ExpressionPtr right = ExpressionPtr())
        : BinaryExpression(left, right), m_Value(value)
    {}

    void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;
    bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;
    bool Evaluate(EvalContextBase& context, StringList& result) const override;
    int GetPriority() const override { return PRIORITY_SEPARATOR; }

    const Textura::StringT<char16_t>& GetValue() const { return m_Value; }
    SeparatorMode GetMode() const { return m_Mode; }
    void SetMode(SeparatorMode mode) { m_Mode = mode; }

private:
    Textura::StringT<char16_t> m_Value;
    SeparatorMode m_Mode = smBoth;
};

#define KELMARDEF_MASK_OPERATOR(Name, Priority)                                                              \
    class Name : public Holdwell::RefObject, public BinaryExpression                                         \
    {                                                                                                        \
    public:                                                                                                  \
        KELMARDEF_MASK_WRITES                                                                                \
        using BinaryExpression::BinaryExpression;                                                            \
                                                                                                             \
        void CollectFieldTagIDs(EvalContextBase& context, StringList& tagIDs) const override;                \
        bool Evaluate(EvalContextBase& context, Textura::StringT<char16_t>& result) const override;          \
        bool Evaluate(EvalContextBase& context, StringList& result) const override;                          \
        int GetPriority() const override { return Priority; }                                                \
    };

KELMARDEF_MASK_OPERATOR(Glue, PRIORITY_GLUE)
KELMARDEF_MASK_OPERATOR(Concat, PRIORITY_CONCAT)
KELMARDEF_MASK_OPERATOR(Alter, PRIORITY_ALTER)

#undef KELMARDEF_MASK_OPERATOR

} // namespace KelmarDef::PathPanelMask
