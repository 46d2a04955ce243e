// Data paths: a text reached from the block being evaluated, such as
//     Document(Field('RefKey')).Block('B7').Field('Title')
// or such texts combined with literals. The parser places each node with
// AppendRight of the root, by priority (a higher one binds more tightly; equal
// ones group to the right):
//
//   node                                        priority
//   Literal, document, block, field, Parentheses  1000
//   Member "."                                    700
//   Concat "&"                                    600
//   Alter "|"                                     500
//
// A member chain Document(k).Block(b).Field(f) is Member(document, Member(block,
// field)); Member::AppendRight enforces which steps may follow which. Evaluation
// walks the chain through the data-path context, which pushes every document,
// block and field it finds; the chain's value is the text of the field on top.
//
// Two text forms: WriteToSimple is the stored one, which the parser reads back to
// the same tree; DbgWrite parenthesises every operator for diagnostics.
#pragma once

#include <KelmarDef_EvalContextBaseForExpr.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>

namespace KelmarDef::DataPath {

class Expression;
using ExpressionPtr = Holdwell::AutoPtr<Expression>;
using TextA = Streams::TextWriteStreamT<char>;
using TextW = Streams::TextWriteStreamT<char16_t>;

enum : int
{
    PRIORITY_TERM = 1000,
    PRIORITY_MEMBER = 700,
    PRIORITY_CONCAT = 600,
    PRIORITY_ALTER = 500,
};

// A new node of class T held by its first pointer.
template <class T, class... A>
Holdwell::AutoPtr<T> New(A&&... args)
{
    return Holdwell::AutoPtr<T>(new T(std::forward<A>(args)...));
}

class Expression : public virtual Holdwell::RefObjectBase
{
public:
    virtual ~Expression();

    // Places `node` in this tree and returns the new root.
    virtual ExpressionPtr AppendRight(ExpressionPtr node) = 0;
    virtual void DbgWrite(TextA& stream) const = 0;
    virtual void DbgWrite(TextW& stream) const = 0;
    // The node's text; false (the result as each node says) when there is none.
    virtual bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) = 0;
    // The document, block or field the node reaches; false with an empty object
    // for nodes that are no objects.
    virtual bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) = 0;
    virtual int GetPriority() const = 0;
    virtual bool IsBinaryExpression() const { return false; }
    virtual bool IsBlock() const { return false; }
    virtual bool IsComplete() const = 0;
    virtual bool IsCompleteForStringResult() const { return false; }
    virtual bool IsDocument() const { return false; }
    virtual bool IsField() const { return false; }
    virtual bool IsLiteral() const { return false; }
    virtual bool IsMember() const { return false; }
    virtual bool IsParentheses() const { return false; }
    virtual bool IsTerm() const { return false; }
    virtual void WriteToSimple(TextA& stream) const = 0;
    virtual void WriteToSimple(TextW& stream) const = 0;

    Textura::StringT<char16_t> GetDbgString() const;
    Textura::StringT<char16_t> GetSimpleString() const;
};

class Term : public Expression
{
public:
    ExpressionPtr AppendRight(ExpressionPtr node) override;
    int GetPriority() const override { return PRIORITY_TERM; }
    bool IsComplete() const override { return true; }
    bool IsTerm() const override { return true; }
};

class BinaryExpression : public Expression
{
public:
    BinaryExpression();
    BinaryExpression(ExpressionPtr left, ExpressionPtr right);

    ExpressionPtr AppendRight(ExpressionPtr node) override;
    bool IsBinaryExpression() const override { return true; }
    bool IsComplete() const override;
    bool IsCompleteForStringResult() const override;

    ExpressionPtr GetLeft() const { return m_pLeftExpr; }
    ExpressionPtr GetRight() const { return m_pRightExpr; }
    void SetLeft(ExpressionPtr node) { m_pLeftExpr = node; }
    void SetRight(ExpressionPtr node) { m_pRightExpr = node; }

protected:
    // Asserts that both operands are present and bind at least as tightly as this node.
    void CheckOperands() const;
    template <class S>
    void WriteOperands(S& stream, const char* op, bool parenthesised, bool simple) const;

    ExpressionPtr m_pLeftExpr;
    ExpressionPtr m_pRightExpr;
};

class Literal : public Holdwell::RefObject, public Term
{
public:
    explicit Literal(const Textura::StringT<char16_t>& text);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    bool IsCompleteForStringResult() const override { return true; }
    bool IsLiteral() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;

    const Textura::StringT<char16_t>& GetText() const { return m_Text; }

private:
    Textura::StringT<char16_t> m_Text;
};

// Document(key): the document with the key the argument evaluates to.
class document : public Holdwell::RefObject, public Term
{
public:
    // Raises "Expression expected" for an empty argument.
    explicit document(ExpressionPtr argument);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    bool IsDocument() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;

    ExpressionPtr GetExpression() const { return m_pExpression; }

private:
    ExpressionPtr m_pExpression;
};

// Block(key): the block with that key in the document on top of the context's
// stack, or in the document of the context's block.
class block : public Holdwell::RefObject, public Term
{
public:
    explicit block(ExpressionPtr argument);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    bool IsBlock() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;

    ExpressionPtr GetExpression() const { return m_pExpression; }

private:
    ExpressionPtr m_pExpression;
};

// Field(tag path)[position]: position 0 when the text gives none.
class field : public Holdwell::RefObject, public Term
{
public:
    field(ExpressionPtr argument, int position);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    bool IsCompleteForStringResult() const override { return true; }
    bool IsField() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;

    ExpressionPtr GetExpression() const { return m_pExpression; }
    int GetPosition() const { return m_nPosition; }

private:
    int m_nPosition;
    ExpressionPtr m_pExpression;
};

class Parentheses : public Holdwell::RefObject, public Term
{
public:
    Parentheses();
    // Asserts "!pExpression.IsEmpty()".
    explicit Parentheses(ExpressionPtr pExpression);

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    bool IsCompleteForStringResult() const override;
    bool IsParentheses() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;

    ExpressionPtr GetExpression() const { return m_pExpression; }
    void SetExpression(ExpressionPtr pExpression) { m_pExpression = pExpression; }

private:
    ExpressionPtr m_pExpression;
};

// left "." right: a step of a chain.
class Member : public Holdwell::RefObject, public BinaryExpression
{
public:
    Member() = default;
    Member(ExpressionPtr left, ExpressionPtr right) : BinaryExpression(left, right) {}
    explicit Member(ExpressionPtr left) : BinaryExpression(left, ExpressionPtr()) {}

    // Refuses, as assertions, a Document after the start of a chain and steps that
    // may not follow the chain's first term.
    ExpressionPtr AppendRight(ExpressionPtr node) override;
    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    int GetPriority() const override { return PRIORITY_MEMBER; }
    bool IsCompleteForStringResult() const override;
    bool IsMember() const override { return true; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;
};

// left "&" right: both texts, one after the other.
class Concat : public Holdwell::RefObject, public BinaryExpression
{
public:
    Concat() = default;
    Concat(ExpressionPtr left, ExpressionPtr right) : BinaryExpression(left, right) {}
    explicit Concat(ExpressionPtr left) : BinaryExpression(left, ExpressionPtr()) {}

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    int GetPriority() const override { return PRIORITY_CONCAT; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;
};

// left "|" right: the left text when there is one, else the right.
class Alter : public Holdwell::RefObject, public BinaryExpression
{
public:
    Alter() = default;
    Alter(ExpressionPtr left, ExpressionPtr right) : BinaryExpression(left, right) {}
    explicit Alter(ExpressionPtr left) : BinaryExpression(left, ExpressionPtr()) {}

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    int GetPriority() const override { return PRIORITY_ALTER; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;
};

} // namespace KelmarDef::DataPath
