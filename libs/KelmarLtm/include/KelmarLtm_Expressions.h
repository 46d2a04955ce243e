// The tree of a dating expression. The parser makes one node per item and hands it
// to the root's AppendRight, which places it by priority (a higher priority binds
// tighter) and returns the new root. Precompile then rewrites the tree from the root
// down (brackets removed, words joined, modifiers and parts distributed over lists
// and spans) and Compile turns it into a TimeRange.
//
//   node           made from                         priority
//   Literal        a word                            1000
//   Parentheses    "(" expression ")"                1000
//   Brackets       "[" expression "]"                1000
//   Modification   "Mitte", "um", "ca", "vor", "nach" 900
//   Part           "Hälfte", "Drittel", "Viertel"    800
//   Concat         two words side by side            700
//   Interval       "-" or "/"                        600
//   Multiply       a term beside square brackets     500
//   Group          "," or a term beside parentheses  400
//
// Nodes are shared through AutoPtr: rewrites may put one node under several parents,
// and a copy (Clone) shares the operands of its source.
#pragma once

#include <KelmarLtm_TimeRange.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_CloneableT.h>

#include <cstdint>
#include <utility>

namespace KelmarLtm {

// What compiling depends on: the language (a Windows locale id) whose month names a
// date may use. Nothing else.
class CompilationContext
{
public:
    // A fresh context is usable at once, since the language below has a default. Being plain data,
    // it copies freely, and Parser::Compile takes its own copy by value.
    CompilationContext() = default;
    CompilationContext(const CompilationContext&) = default;
    CompilationContext& operator=(const CompilationContext&) = default;

    unsigned long GetLanguage() const { return language; }
    // The id is kept in 32 bits. Where unsigned long is wider than that, the upper bits are
    // dropped and GetLanguage gives back the shortened value.
    void SetLanguage(unsigned long lcid) { language = static_cast<std::uint32_t>(lcid); }

    // Public, so it can also be set without SetLanguage. This value holds until one or the other
    // changes it.
    std::uint32_t language = 9;
};

// Expression must be declared ahead of the pointer aliases, because its own base list already uses
// ExpressionPtr while the class is still incomplete.
class Expression;
class Literal;
class Parentheses;
class Brackets;
class Modification;
class Interval;
class Group;
class Concat;
class Multiply;
class Part;

using ExpressionPtr = Holdwell::AutoPtr<Expression>;
using ExpressionPtrC = Holdwell::AutoPtrC<Expression>;
using TextWriterW = Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>;

// A new node of class T, held by its first pointer.
template <class T, class... A>
Holdwell::AutoPtr<T> NewExpression(A&&... args)
{
    // The object made is an AutoObject around T, not a bare T, and the arguments go to its
    // constructor. The returned pointer keeps the concrete type, so members such as SetExpression
    // or SetLeft can be called before the node is handed on as an ExpressionPtr.
    return Holdwell::AutoPtr<T>(new Holdwell::AutoObject<T, Holdwell::RefObject>(std::forward<A>(args)...));
}

// Both bases are virtual, so a class that reaches one of them again by virtual inheritance shares
// the one subobject instead of adding a second. The price is that a static_cast from either base
// down to a node class does not compile.
class Expression : public virtual Holdwell::RefObjectBase, public virtual ZEPT::Cloneable<ExpressionPtr>
{
public:
    virtual ~Expression() = default;

    // Attaches `node` to this subtree and returns the subtree's new root.
    virtual ExpressionPtr AppendRight(const ExpressionPtr& node) = 0;
    // The value is returned by value and the node is const, so compiling leaves the node's own
    // pointers as they are. Parser compiles the root only after Precompile has rewritten the tree.
    virtual TimeRange Compile(const CompilationContext& context) const = 0;
    virtual void DbgWrite(TextWriterW stream) const = 0;
    // The static function called here is bound by the class in which the call stands. A class that
    // only hides the static one would still show its parent's name through a base pointer, which
    // is why the virtual one is overridden again further down.
    virtual Textura::StringT<char16_t> GetHumanReadableTypeName() const
    {
        return _GetHumanReadableTypeName();
    }
    virtual int GetPriority() const = 0;
    // The questions from here on let code tell nodes apart without a cast. The answers add up
    // along the class chain: a Modification says true to IsOperator, IsUnaryOperator,
    // IsPrefixUnaryOperator and IsModifier, and false to the rest of the kinds.
    virtual bool IsBinaryOperator() const { return false; }
    virtual bool IsBrackets() const { return false; }
    // Whether the operands a node needs are there. An operator may exist without them while the
    // text is still being read, so this can change from false to true during parsing.
    virtual bool IsComplete() const = 0;
    virtual bool IsConcat() const { return false; }
    virtual bool IsGroup() const { return false; }
    virtual bool IsInterval() const { return false; }
    virtual bool IsLiteral() const { return false; }
    virtual bool IsModifier() const { return false; }
    virtual bool IsOperator() const { return false; }
    virtual bool IsParentheses() const { return false; }
    virtual bool IsPart() const { return false; }
    virtual bool IsPrefixUnaryOperator() const { return false; }
    virtual bool IsTerm() const { return false; }
    virtual bool IsUnaryOperator() const { return false; }
    // The node that takes this one's place under a holder of priority `priority` (0
    // at the root): this node, another one, or none when the node vanishes.
    virtual ExpressionPtr Precompile(int priority);

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Expression"; }
    // The empty range for an empty pointer.
    static TimeRange _Compile(const CompilationContext& context, const ExpressionPtrC& expression);

    Textura::StringT<char16_t> GetDbgString() const;
    // Not virtual: derived classes hide it with a version that returns their own pointer type, so
    // the static type at the call decides which one runs. Not const either, so it cannot be called
    // through an ExpressionPtrC.
    ExpressionPtr Self();
};

// What every kind of node repeats: its clone, the name it shows (the class's own
// _GetHumanReadableTypeName) and its priority.
template <class Derived, class Base, int kPriority>
class ExpressionNodeT : public Base, public ZEPT::CloneableImpl<Derived, ExpressionPtr>
{
public:
    // Derived is looked up when the template is instantiated, so the node class's own static name
    // is found although this code stands in its base.
    Textura::StringT<char16_t> GetHumanReadableTypeName() const override
    {
        return Derived::_GetHumanReadableTypeName();
    }
    int GetPriority() const override { return kPriority; }

protected:
    using Base::Base;
};

// ---- operands ---------------------------------------------------------------------------

class Term : public Expression
{
public:
    // Literal, Parentheses and Brackets each override this again, so a change here does not reach
    // them unless their own versions call it.
    ExpressionPtr AppendRight(const ExpressionPtr& node) override;
    Textura::StringT<char16_t> GetHumanReadableTypeName() const override
    {
        return _GetHumanReadableTypeName();
    }
    // A term takes no operand from its neighbours, so it counts as complete as it stands. The
    // content of a bracket node is not asked.
    bool IsComplete() const override { return true; }
    bool IsTerm() const override { return true; }

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Term"; }
    Holdwell::AutoPtr<Term> Self();
};

class Literal : public ExpressionNodeT<Literal, Term, 1000>
{
public:
    explicit Literal(const Textura::StringT<char16_t>& text) : m_Text(text) {}
    // The base is named without `other`, so only what is listed here is carried over. A field
    // added to the class must be added to this list as well, or clones lose it.
    Literal(const Literal& other) : ExpressionNodeT(), m_Text(other.m_Text) {}

    ExpressionPtr AppendRight(const ExpressionPtr& node) override;
    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsLiteral() const override { return true; }
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Literal"; }
    Holdwell::AutoPtr<Literal> Self();
    // The reference is good only while the node lives. There is no setter, so a literal shared by
    // several parents reads the same for all of them.
    const Textura::StringT<char16_t>& GetText() const { return m_Text; }

private:
    Textura::StringT<char16_t> m_Text;
};

class Parentheses : public ExpressionNodeT<Parentheses, Term, 1000>
{
public:
    // Leaves the content null until SetExpression is called, so GetExpression may give a null
    // pointer on such a node.
    Parentheses() = default;
    // Copies the pointer, not the content: source and copy hold the same subtree until one of them
    // is given another with SetExpression.
    Parentheses(const Parentheses& other) : ExpressionNodeT(), m_pExpression(other.m_pExpression) {}
    // The content must not be empty.
    explicit Parentheses(ExpressionPtr pExpression);

    ExpressionPtr AppendRight(const ExpressionPtr& node) override;
    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsParentheses() const override { return true; }
    // Once the tree has its shape the brackets have done their work, so the holder must store the
    // returned pointer in place of this node. "(1950, 1960)" leaves the Group that stood inside.
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"() (Parentheses)"; }
    Holdwell::AutoPtr<Parentheses> Self();
    ExpressionPtrC GetExpression() const { return m_pExpression; }
    // Gives the stored pointer itself, so a reference kept across SetExpression shows the new
    // content. Copy the pointer if the old content is still needed. The const form above returns a
    // separate pointer to a const node.
    const ExpressionPtr& GetExpression() { return m_pExpression; }
    // Changes the node for every parent that holds it. A change meant for one parent belongs on a
    // clone.
    void SetExpression(const ExpressionPtr& pExpression) { m_pExpression = pExpression; }

private:
    ExpressionPtr m_pExpression;
};

// Built like Parentheses but kept as a class of its own, since the two act differently beside
// another term: square brackets lead to a Multiply (500), parentheses to a Group (400).
class Brackets : public ExpressionNodeT<Brackets, Term, 1000>
{
public:
    Brackets() = default;
    Brackets(const Brackets& other) : ExpressionNodeT(), m_pExpression(other.m_pExpression) {}
    // The content must not be empty.
    explicit Brackets(ExpressionPtr pExpression);

    ExpressionPtr AppendRight(const ExpressionPtr& node) override;
    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsBrackets() const override { return true; }
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"[] (Brackets)"; }
    Holdwell::AutoPtr<Brackets> Self();
    ExpressionPtrC GetExpression() const { return m_pExpression; }
    const ExpressionPtr& GetExpression() { return m_pExpression; }
    void SetExpression(const ExpressionPtr& pExpression) { m_pExpression = pExpression; }

private:
    ExpressionPtr m_pExpression;
};

// ---- operators --------------------------------------------------------------------------

class Operator : public Expression
{
public:
    // The operator classes below share this one version. With "1950, 1960-1970" the Interval (600)
    // binds tighter than the Group (400) and ends up as its right operand; with "1950-1960, 1970"
    // the Group becomes the new root and the Interval its left operand.
    ExpressionPtr AppendRight(const ExpressionPtr& node) override;
    Textura::StringT<char16_t> GetHumanReadableTypeName() const override
    {
        return _GetHumanReadableTypeName();
    }
    bool IsOperator() const override { return true; }

    // Null when the operand is absent. There is no matching GetLeft at this level; the left
    // operand can be read only through BinaryOperator.
    virtual ExpressionPtr GetRight() const = 0;
    virtual void SetLeft(const ExpressionPtr& pExpression) = 0;
    virtual void SetRight(const ExpressionPtr& pExpression) = 0;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Operator"; }
    Holdwell::AutoPtr<Operator> Self();
};

// One operand: GetRight, SetLeft and SetRight all reach it.
class UnaryOperator : public Operator
{
public:
    Textura::StringT<char16_t> GetHumanReadableTypeName() const override
    {
        return _GetHumanReadableTypeName();
    }
    // The null test must come first, as the operand is missing until one is attached. The question
    // runs down the chain: "Mitte um" with nothing after it is incomplete, because the inner
    // modifier has no operand.
    bool IsComplete() const override { return m_pExpression && m_pExpression->IsComplete(); }
    bool IsUnaryOperator() const override { return true; }
    ExpressionPtr GetRight() const override { return m_pExpression; }
    // Writes the same slot as SetRight, so calling both keeps only the later operand.
    void SetLeft(const ExpressionPtr& pExpression) override { m_pExpression = pExpression; }
    void SetRight(const ExpressionPtr& pExpression) override { m_pExpression = pExpression; }

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Unary operator"; }
    ExpressionPtrC GetExpression() const { return m_pExpression; }
    const ExpressionPtr& GetExpression() { return m_pExpression; }
    void SetExpression(const ExpressionPtr& pExpression) { m_pExpression = pExpression; }

protected:
    UnaryOperator() = default;
    // Shares the operand with the source. The defaulted copy constructors of PrefixUnaryOperator
    // and Modification end up here, so this line decides what their clones hold.
    UnaryOperator(const UnaryOperator& other) : Operator(), m_pExpression(other.m_pExpression) {}

    ExpressionPtr m_pExpression;
};

class PrefixUnaryOperator : public UnaryOperator
{
public:
    bool IsPrefixUnaryOperator() const override { return true; }

protected:
    PrefixUnaryOperator() = default;
    PrefixUnaryOperator(const PrefixUnaryOperator& other) = default;
};

class Modification : public ExpressionNodeT<Modification, PrefixUnaryOperator, 900>
{
public:
    // For a modifier read before its operand: IsComplete is false until one is set. There is no
    // default constructor, so the type is always given.
    explicit Modification(ModificationTypeEnum modificationType) : m_ModificationType(modificationType) {}
    Modification(ModificationTypeEnum modificationType, ExpressionPtr pExpression);
    Modification(const Modification& other) = default;

    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsModifier() const override { return true; }
    // May return a node of another kind. For "um (1950, 1960)" the modifier is distributed over
    // the list, so a Group of two modified dates takes the place of the single Modification.
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Modification"; }
    Holdwell::AutoPtr<Modification> Self();
    Textura::StringT<char16_t> GetOperatorName(ModificationTypeEnum modificationType) const;
    ModificationTypeEnum GetModificationType() const { return m_ModificationType; }

private:
    ModificationTypeEnum m_ModificationType;
};

// Two operands, either of which may be absent.
class BinaryOperator : public Operator
{
public:
    Textura::StringT<char16_t> GetHumanReadableTypeName() const override
    {
        return _GetHumanReadableTypeName();
    }
    bool IsBinaryOperator() const override { return true; }
    bool IsComplete() const override;
    ExpressionPtr GetRight() const override { return m_pRight; }
    void SetLeft(const ExpressionPtr& pExpression) override { m_pLeft = pExpression; }
    void SetRight(const ExpressionPtr& pExpression) override { m_pRight = pExpression; }

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Binary operator"; }
    // Null when absent, like GetRight, so test it before use.
    ExpressionPtr GetLeft() const { return m_pLeft; }

protected:
    BinaryOperator() = default;
    BinaryOperator(const ExpressionPtr& pLeft, const ExpressionPtr& pRight) : m_pLeft(pLeft), m_pRight(pRight)
    {}
    // Only the two pointers are copied. Replacing an operand of the copy leaves the source alone,
    // but a change made inside a shared operand shows in both.
    BinaryOperator(const BinaryOperator& other) : Operator(), m_pLeft(other.m_pLeft), m_pRight(other.m_pRight)
    {}

    // Both operands written on the stream, as "NULL" when absent.
    static void WriteOperand(const TextWriterW& stream, const ExpressionPtr& operand);

    ExpressionPtr m_pLeft;
    ExpressionPtr m_pRight;
};

// A binary operator of no more than its two operands.
template <class Derived, int kPriority>
class BinaryOperatorT : public ExpressionNodeT<Derived, BinaryOperator, kPriority>
{
public:
    // Lets an operator be made before either operand is known; SetLeft and SetRight fill it in
    // later.
    BinaryOperatorT() = default;
    BinaryOperatorT(const BinaryOperatorT& other) = default;
    BinaryOperatorT(ExpressionPtr pLeft, ExpressionPtr pRight)
        : ExpressionNodeT<Derived, BinaryOperator, kPriority>(pLeft, pRight)
    {}
    // The right operand starts as null. Explicit, so that a bare ExpressionPtr is never silently
    // turned into a new operator node.
    explicit BinaryOperatorT(ExpressionPtr pLeft)
        : ExpressionNodeT<Derived, BinaryOperator, kPriority>(pLeft, ExpressionPtr())
    {}
};

class Interval : public BinaryOperatorT<Interval, 600>
{
public:
    using BinaryOperatorT::BinaryOperatorT;

    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsInterval() const override { return true; }
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"- (Interval)"; }
    Holdwell::AutoPtr<Interval> Self();
};

class Group : public BinaryOperatorT<Group, 400>
{
public:
    using BinaryOperatorT::BinaryOperatorT;

    // The value is the union of both sides in text order, neither sorted nor merged: "1960, 1950"
    // keeps 1960 first.
    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsGroup() const override { return true; }
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Group"; }
    Holdwell::AutoPtr<Group> Self();
};

class Concat : public BinaryOperatorT<Concat, 700>
{
public:
    using BinaryOperatorT::BinaryOperatorT;

    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsConcat() const override { return true; }
    // A date written with spaces, such as "12. 5. 1950", reaches the tree as separate words under
    // Concat nodes. They have to be joined into one text before they can be read as one date.
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Concatenation"; }
    Holdwell::AutoPtr<Concat> Self();
};

// The one concrete node without an Is... question of its own: it shows itself only as a binary
// operator of priority 500. That is above Group, so in "1950, 18[50]" the term and its brackets
// stay together as one member of the list.
class Multiply : public BinaryOperatorT<Multiply, 500>
{
public:
    using BinaryOperatorT::BinaryOperatorT;

    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Multiply"; }
    Holdwell::AutoPtr<Multiply> Self();
};

// Not built on BinaryOperatorT, whose constructors have no place for the fraction type.
class Part : public ExpressionNodeT<Part, BinaryOperator, 800>
{
public:
    Part(const Part& other) = default;
    // Both operands are null at first and are attached as the tree grows.
    explicit Part(PartTypeEnum partType) : m_PartType(partType) {}
    // The arguments follow the notation: what stands before the fraction word, the word itself,
    // what stands after it.
    Part(ExpressionPtr pLeft, PartTypeEnum partType, ExpressionPtr pRight)
        : ExpressionNodeT(pLeft, pRight), m_PartType(partType)
    {}

    TimeRange Compile(const CompilationContext& context) const override;
    void DbgWrite(TextWriterW stream) const override;
    bool IsPart() const override { return true; }
    ExpressionPtr Precompile(int priority) override;

    static Textura::StringT<char16_t> _GetHumanReadableTypeName() { return u"Part"; }
    Holdwell::AutoPtr<Part> Self();
    Textura::StringT<char16_t> GetOperatorName(PartTypeEnum partType) const;
    PartTypeEnum GetPartType() const { return m_PartType; }

private:
    // Has no default value and no setter: each constructor must set it, and it then stays fixed
    // for the life of the node.
    PartTypeEnum m_PartType;
};

} // namespace KelmarLtm
