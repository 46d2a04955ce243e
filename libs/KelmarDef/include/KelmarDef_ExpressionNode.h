// What the nodes of the three expression languages (conditions, data paths,
// path-panel masks) have in common: the shared reference count, the two widths of
// the debug text, the priority by which a parser places a node, the questions the
// parsers ask of any node, and the two operands of a binary node. Each language
// derives its own Expression from ExpressionNode (or SimpleTextNode, where a node has
// a stored text form of its own), its Term from TermNodeT and its BinaryExpression
// from BinaryNodeT, and adds what its nodes mean.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <utility>

namespace KelmarDef::Private {

// A new node of class T held by its first pointer.
template <class T, class... A>
Holdwell::AutoPtr<T> New(A&&... args)
{
    return Holdwell::AutoPtr<T>(new T(std::forward<A>(args)...));
}

class ExpressionNode : public virtual Holdwell::RefObjectBase
{
public:
    using TextA = Streams::TextWriteStreamT<char>;
    using TextW = Streams::TextWriteStreamT<char16_t>;

    virtual ~ExpressionNode();

    virtual void DbgWrite(TextA& stream) const = 0;
    virtual void DbgWrite(TextW& stream) const = 0;
    virtual int GetPriority() const = 0;
    virtual bool IsBinaryExpression() const { return false; }
    virtual bool IsComplete() const = 0;
    virtual bool IsLiteral() const { return false; }
    virtual bool IsParentheses() const { return false; }
    virtual bool IsTerm() const { return false; }

    // What DbgWrite writes, as one text.
    Textura::StringT<char16_t> GetDbgString() const;
};

// A node with a simple text form beside the debug one: the form the language's
// parser reads back to the same tree.
class SimpleTextNode : public ExpressionNode
{
public:
    virtual void WriteToSimple(TextA& stream) const = 0;
    virtual void WriteToSimple(TextW& stream) const = 0;

    // What WriteToSimple writes, as one text.
    Textura::StringT<char16_t> GetSimpleString() const;
};

// A node complete in itself: a literal, a reference, a call. Node is the language's
// Expression.
template <class Node>
class TermNodeT : public Node
{
public:
    bool IsComplete() const override { return true; }
    bool IsTerm() const override { return true; }
};

// A node of two operands, either of which may still be missing while a parser
// builds the tree. Node is the language's Expression.
template <class Node>
class BinaryNodeT : public Node
{
public:
    using NodePtr = Holdwell::AutoPtr<Node>;

    BinaryNodeT() = default;
    BinaryNodeT(const NodePtr& left, const NodePtr& right) : m_pLeftExpr(left), m_pRightExpr(right) {}
    // The left operand alone, the right one to come.
    explicit BinaryNodeT(const NodePtr& left) : m_pLeftExpr(left) {}

    bool IsBinaryExpression() const override { return true; }
    // Both operands present and complete.
    bool IsComplete() const override
    {
        return !m_pRightExpr.IsNull() && m_pRightExpr->IsComplete() && !m_pLeftExpr.IsNull() &&
               m_pLeftExpr->IsComplete();
    }

    NodePtr GetLeft() const { return m_pLeftExpr; }
    NodePtr GetRight() const { return m_pRightExpr; }
    void SetLeft(const NodePtr& node) { m_pLeftExpr = node; }
    void SetRight(const NodePtr& node) { m_pRightExpr = node; }

protected:
    NodePtr m_pLeftExpr;
    NodePtr m_pRightExpr;
};

} // namespace KelmarDef::Private
