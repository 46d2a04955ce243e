// Condition trees: what definitions state as "Status eq 'final' and NOT
// MatchRegExp(Date, '^[0-9]{4}$')" to make a field required, a frame group visible or
// a mask branch chosen. The parser places each node by its priority (a higher one
// binds more tightly):
//
//   node                                   priority
//   literals, field references, variables,  1000
//   method calls
//   Parentheses                             900
//   Concat "+"                              800
//   Comparison eq ne le lt ge gt            700
//   BoolNot "NOT"                           650
//   BoolAnd "AND"                           600
//   BoolOr "OR"                             500
//
// Evaluation hands every node's value out as a new literal that nobody else holds
// (a StringLiteral or a BoolLiteral), so a caller may change it. A node that asks an
// operand for a text or a truth value alone gets it without a literal where the
// operand can give it so. Comparisons are always textual, under the user's collation.
//
// Trees are shared: field definitions hand one parsed tree to every caller, and a
// server evaluates it from many threads. Evaluation therefore only reads the nodes
// and never copies pointers to them; the one piece of state a node builds lazily,
// the compiled pattern of MatchRegExp, is made and used under the node's lock.
#pragma once

#include <KelmarDef_EvalContextBaseForExpr.h>
#include <KelmarDef_ExpressionNode.h>

#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/regex.h>

#include <cstdint>
#include <mutex>

namespace KelmarDef::ConditionExpressions {

class Expression;
class Literal;
class StringLiteral;
class BoolLiteral;
class Method;

using ExpressionPtr = Holdwell::AutoPtr<Expression>;
using LiteralPtr = Holdwell::AutoPtr<Literal>;
using StringLiteralPtr = Holdwell::AutoPtr<StringLiteral>;
using BoolLiteralPtr = Holdwell::AutoPtr<BoolLiteral>;
using MethodPtr = Holdwell::AutoPtr<Method>;
using ExpressionArray = vosk::ArrayT<ExpressionPtr>;
using TextA = Streams::TextWriteStreamT<char>;
using TextW = Streams::TextWriteStreamT<char16_t>;

enum : int
{
    PRIORITY_TERM = 1000,
    PRIORITY_PARENTHESES = 900,
    PRIORITY_CONCAT = 800,
    PRIORITY_COMPARISON = 700,
    PRIORITY_BOOL_NOT = 650,
    PRIORITY_BOOL_AND = 600,
    PRIORITY_BOOL_OR = 500,
};

// Comparison codes.
enum : std::uint32_t
{
    CMP_EQ = 1,
    CMP_NE = 2,
    CMP_LE = 3,
    CMP_LT = 4,
    CMP_GE = 5,
    CMP_GT = 6,
};

using Private::New;

// The debug text (GetDbgString) is the stored text form, which the condition
// parser reads back.
class Expression : public Private::ExpressionNode
{
public:
    ~Expression() override;

    // Only a field reference rewrites itself; composite nodes do not pass it on.
    virtual void AddIndexToRepeatedGroupField(int index);
    // Replaces `result` by a new literal holding this node's value.
    virtual void Evaluate(const EvalContextBase& context, LiteralPtr& result) const = 0;
    virtual bool IsFieldRef() const { return false; }
    virtual bool IsUnaryExpression() const { return false; }
    virtual bool IsVariable() const { return false; }

    // The tree's value as a truth value: a text counts by its truth words, else by
    // not being empty. `result` is the value the evaluation starts from.
    void Evaluate(const EvalContextBase& context, bool& result) const { EvaluateTruth_(context, result); }
    // The tree's value as a text; a truth value raises the invalid-cast error.
    void Evaluate(const EvalContextBase& context, Textura::StringT<char16_t>& result) const;

    // What Evaluate(context, bool&) answers. A node overrides it only to answer the
    // same without making literals.
    virtual void EvaluateTruth_(const EvalContextBase& context, bool& result) const;
    // The node's value where it is a text, null for a truth value: a text the node
    // holds itself (valid while the tree lives unchanged), or `buffer` filled. A node
    // overrides it only to answer the same as Evaluate without making literals.
    virtual const Textura::StringT<char16_t>* EvaluateText_(const EvalContextBase& context,
                                                            Textura::StringT<char16_t>& buffer) const;
};

class Term : public Private::TermNodeT<Expression>
{};

class Literal : public Term
{
public:
    int GetPriority() const override { return PRIORITY_TERM; }
    bool IsLiteral() const override { return true; }

    virtual BoolLiteralPtr AsBoolLiteral() = 0;
    virtual StringLiteralPtr AsStringLiteral() = 0;
    virtual bool IsBoolLiteral() const { return false; }
    virtual bool IsStringLiteral() const { return false; }
};

class StringLiteral : public Holdwell::RefObject, public Literal
{
public:
    StringLiteral();
    explicit StringLiteral(const Textura::StringT<char16_t>& value);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    const Textura::StringT<char16_t>* EvaluateText_(const EvalContextBase& context,
                                                    Textura::StringT<char16_t>& buffer) const override;
    bool IsStringLiteral() const override { return true; }
    BoolLiteralPtr AsBoolLiteral() override;
    StringLiteralPtr AsStringLiteral() override { return Self(); }

    const Textura::StringT<char16_t>& GetValue() const { return m_Value; }
    void SetValue(const Textura::StringT<char16_t>& value) { m_Value = value; }
    StringLiteralPtr Self();

    // The truth value of a text: "true"/"yes"/"false"/"no" as leading letters in any
    // case, a lone t/y/f/n, a leading integer (0 is false); any other text is true
    // unless it is empty.
    static bool ToBool(const Textura::StringT<char16_t>& text);

private:
    Textura::StringT<char16_t> m_Value;
};

class BoolLiteral : public Holdwell::RefObject, public Literal
{
public:
    explicit BoolLiteral(bool value);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    bool IsBoolLiteral() const override { return true; }
    BoolLiteralPtr AsBoolLiteral() override { return Self(); }
    StringLiteralPtr AsStringLiteral() override;

    bool GetValue() const { return m_Value; }
    void SetValue(bool value) { m_Value = value; }
    BoolLiteralPtr Self();

private:
    bool m_Value;
};

// A field named by its tag path as written, block selectors (":ROOTBLOCK:",
// ":PARENTBLOCK:") included; the context resolves them.
class FieldRef : public Holdwell::RefObject, public Term
{
public:
    // Asserts "!m_strTagIDPath.IsEmpty()".
    explicit FieldRef(const Textura::StringT<char16_t>& tagIDPath);

    // Replaces a bracketed repetition index in the path by `index` (none below 1).
    void AddIndexToRepeatedGroupField(int index) override;
    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    const Textura::StringT<char16_t>* EvaluateText_(const EvalContextBase& context,
                                                    Textura::StringT<char16_t>& buffer) const override;
    int GetPriority() const override { return PRIORITY_TERM; }
    bool IsFieldRef() const override { return true; }

    const Textura::StringT<char16_t>& GetTagIDPath() const { return m_strTagIDPath; }

private:
    Textura::StringT<char16_t> m_strTagIDPath;
};

// "$name$": a value the context supplies; a name it does not know reads as false.
class Variable : public Holdwell::RefObject, public Term
{
public:
    explicit Variable(const Textura::StringT<char16_t>& name);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    const Textura::StringT<char16_t>* EvaluateText_(const EvalContextBase& context,
                                                    Textura::StringT<char16_t>& buffer) const override;
    int GetPriority() const override { return PRIORITY_TERM; }
    bool IsVariable() const override { return true; }

    const Textura::StringT<char16_t>& GetName() const { return m_Name; }

private:
    Textura::StringT<char16_t> m_Name;
};

class Parentheses : public Holdwell::RefObject, public Term
{
public:
    Parentheses();
    // Asserts "!pExpression.IsEmpty()".
    explicit Parentheses(const ExpressionPtr& pExpression);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    void EvaluateTruth_(const EvalContextBase& context, bool& result) const override;
    const Textura::StringT<char16_t>* EvaluateText_(const EvalContextBase& context,
                                                    Textura::StringT<char16_t>& buffer) const override;
    int GetPriority() const override { return PRIORITY_PARENTHESES; }
    bool IsParentheses() const override { return true; }

    ExpressionPtr GetExpression() const { return m_pExpr; }
    void SetExpression(const ExpressionPtr& pExpression) { m_pExpr = pExpression; }

private:
    ExpressionPtr m_pExpr;
};

// A method call; MatchRegExp is the only method.
class Method : public Holdwell::RefObject, public Term
{
public:
    // Raises "%s: Method name is empty." for an empty name.
    explicit Method(const Textura::StringT<char16_t>& name);

    // Written as the call the parser reads: the name, "(", the parameters joined by
    // ",", ")".
    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    int GetPriority() const override { return PRIORITY_TERM; }
    virtual int GetExpectedParamCount() const = 0;

    // "MatchRegExp" (exact case) gives a MatchRegExp node; any other name raises
    // "Method %s is unsupported".
    static MethodPtr Create(const Textura::StringT<char16_t>& name);
    // Raises "Method %s parameters error. Expected %u parameter(s), got %u." unless
    // the count is the expected one; the parameters are shared, not copied.
    void SetParams(const ExpressionArray& params);
    const ExpressionArray& GetParams() const { return m_Params; }
    const Textura::StringT<char16_t>& GetName() const { return m_Name; }

protected:
    ExpressionArray m_Params;
    Textura::StringT<char16_t> m_Name;
};

// MatchRegExp(term, regexp): whether the VBScript regular expression matches
// anywhere in the text, case-sensitively. Both parameters must evaluate to texts.
class Method_MatchRegExp : public Method
{
public:
    Method_MatchRegExp();
    ~Method_MatchRegExp() override;

    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    void EvaluateTruth_(const EvalContextBase& context, bool& result) const override;
    int GetExpectedParamCount() const override { return 2; }

    // A pattern that is no valid one raises 0x800A1399 "Syntax error in regular
    // expression", whatever the text; a match that reaches the matcher's limits
    // raises 0x800A001C "Out of stack space".
    bool Match(const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& pattern) const;

private:
    bool Evaluate_(const EvalContextBase& context) const;

    // The pattern last compiled, kept while the next ones are equal to it code unit
    // for code unit; every match runs under the lock, since the compiled pattern
    // keeps the state of its match.
    mutable std::mutex m_Lock;
    mutable platform::regex::Pattern m_Regex;
    mutable Textura::StringT<char16_t> m_Pattern;
    bool m_bCaseSensitive = true;
};

class UnaryExpression : public Expression
{
public:
    UnaryExpression();
    explicit UnaryExpression(const ExpressionPtr& pExpr);

    bool IsComplete() const override;
    bool IsUnaryExpression() const override { return true; }

    ExpressionPtr GetExpr() const { return m_pExpr; }
    void SetExpr(const ExpressionPtr& pExpr) { m_pExpr = pExpr; }

protected:
    ExpressionPtr m_pExpr;
};

class BoolNot : public Holdwell::RefObject, public UnaryExpression
{
public:
    BoolNot() = default;
    explicit BoolNot(const ExpressionPtr& pExpr) : UnaryExpression(pExpr) {}

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    void EvaluateTruth_(const EvalContextBase& context, bool& result) const override;
    int GetPriority() const override { return PRIORITY_BOOL_NOT; }
};

class BinaryExpression : public Private::BinaryNodeT<Expression>
{
public:
    using BinaryNodeT::BinaryNodeT;

protected:
    // Asserts that both operands are present and bind at least as tightly as
    // `priority`.
    void CheckOperands(int priority) const;
};

class Comparison : public Holdwell::RefObject, public BinaryExpression
{
public:
    explicit Comparison(std::uint32_t code);
    Comparison(std::uint32_t code, const ExpressionPtr& pLeft, const ExpressionPtr& pRight);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;
    void EvaluateTruth_(const EvalContextBase& context, bool& result) const override;
    int GetPriority() const override { return PRIORITY_COMPARISON; }

    std::uint32_t GetCode() const { return m_Code; }

private:
    template <class S>
    void Write(S& stream) const;

    std::uint32_t m_Code;
};

#define KELMARDEF_CONDITION_BINARY(Name, Priority, Extra)                                                    \
    class Name : public Holdwell::RefObject, public BinaryExpression                                         \
    {                                                                                                        \
    public:                                                                                                  \
        using BinaryExpression::BinaryExpression;                                                            \
                                                                                                             \
        void DbgWrite(TextA& stream) const override;                                                         \
        void DbgWrite(TextW& stream) const override;                                                         \
        void Evaluate(const EvalContextBase& context, LiteralPtr& result) const override;                    \
        int GetPriority() const override { return Priority; }                                                \
        Extra                                                                                                \
    };

#define KELMARDEF_CONDITION_TRUTH void EvaluateTruth_(const EvalContextBase& context, bool& result) const override;

KELMARDEF_CONDITION_BINARY(Concat, PRIORITY_CONCAT, )
KELMARDEF_CONDITION_BINARY(BoolAnd, PRIORITY_BOOL_AND, KELMARDEF_CONDITION_TRUTH)
KELMARDEF_CONDITION_BINARY(BoolOr, PRIORITY_BOOL_OR, KELMARDEF_CONDITION_TRUTH)

#undef KELMARDEF_CONDITION_TRUTH
#undef KELMARDEF_CONDITION_BINARY

// Places `node` into the tree `tree` by the priorities and returns the new root;
// operators of equal priority group to the right. Raises "Operator expected" for
// an operand where an operator must come, and "Expression is not complete." when an
// operator would take an operand that still lacks one of its own.
ExpressionPtr CombineExpressions(ExpressionPtr tree, ExpressionPtr node);

} // namespace KelmarDef::ConditionExpressions
