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
#include <KelmarDef_ExpressionNode.h>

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

using Private::New;

class Expression : public Private::SimpleTextNode
{
public:
    ~Expression() override;

    // Places `node` in this tree and returns the new root.
    virtual ExpressionPtr AppendRight(ExpressionPtr node) = 0;
    // The node's text; false (the result as each node says) when there is none.
    virtual bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) = 0;
    // The document, block or field the node reaches; false with an empty object
    // for nodes that are no objects.
    virtual bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) = 0;
    virtual bool IsBlock() const { return false; }
    virtual bool IsCompleteForStringResult() const { return false; }
    virtual bool IsDocument() const { return false; }
    virtual bool IsField() const { return false; }
    virtual bool IsMember() const { return false; }
};

class Term : public Private::TermNodeT<Expression>
{
public:
    ExpressionPtr AppendRight(ExpressionPtr node) override;
    int GetPriority() const override { return PRIORITY_TERM; }
};

class BinaryExpression : public Private::BinaryNodeT<Expression>
{
public:
    using BinaryNodeT::BinaryNodeT;

    ExpressionPtr AppendRight(ExpressionPtr node) override;
    bool IsCompleteForStringResult() const override;

protected:
    // Asserts that both operands are present and bind at least as tightly as this node.
    void CheckOperands() const;
    template <class S>
    void WriteOperands(S& stream, const char* op, bool parenthesised, bool simple) const;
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
    using BinaryExpression::BinaryExpression;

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
    using BinaryExpression::BinaryExpression;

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
    using BinaryExpression::BinaryExpression;

    void DbgWrite(TextA& stream) const override;
    void DbgWrite(TextW& stream) const override;
    bool Evaluate(DataPathEvalContextBase& context, Textura::StringT<char16_t>& result) override;
    bool EvaluateObject(DataPathEvalContextBase& context, ZEPT::VariantValue& object) override;
    int GetPriority() const override { return PRIORITY_ALTER; }
    void WriteToSimple(TextA& stream) const override;
    void WriteToSimple(TextW& stream) const override;
};

} // namespace KelmarDef::DataPath
