// The root of the index query language's expression trees: Expression, the contract
// every node keeps, the two further interfaces some nodes offer (IContextMatch,
// IAppendDocPointers), and the identifiers of the node classes.
//
// A node is a COM-style object with one count shared by all its interfaces: the count
// object embedded in Expression starts at 1 (a fresh node is adopted by one
// Holdwell::CoPtr without adding a reference), answers IID_IUnknown itself (the node's
// identity) and destroys the complete node at the last release. An interface base
// of a node (IContextMatch, IAppendDocPointers) reaches the same count through
// ExpressionInterfacesT. Kinds are told apart by their type tests and converted by
// interface queries; a parent owns its operands through counted pointers, so a tree
// goes from the root down as far as no other pointer holds a subtree.
#pragma once

#include "core/kelmaridxstream_resources.h"

#include <KelmarIdxStream_DocPointers.h>
#include <KelmarIdxStream_QueryLanguageContext.h>

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Sequence.h>

#include <platform/com.h>

#include <cstdint>
#include <initializer_list>

namespace KelmarIdxStream_QueryLanguage {

class Expression;
class Term;
class UnaryExpression;
class BinaryExpression;
class TernaryExpression;
class Identifier;
class LiteralString;
class LiteralInteger;
class TermUnitRef;
class SectionRef;
class Comparison;
class Like;
class ThesComparison;
struct IContextMatch;
struct IAppendDocPointers;

} // namespace KelmarIdxStream_QueryLanguage

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::Expression, 0x0033F750, 0x2B55, 0x42F1, 0x81, 0xBD, 0x18, 0x7E, 0x97, 0x02, 0xA4, 0x6E);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::Term, 0x840ACDCE, 0x3C26, 0x484E, 0xA0, 0x6D, 0x8F, 0x9D, 0x26, 0x2F, 0xEF, 0x3D);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::UnaryExpression, 0x886D55B3, 0xF011, 0x4B23, 0xB6, 0x8A, 0xBF, 0x0F, 0x25, 0xEE, 0x95, 0xAF);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::BinaryExpression, 0xCC7C4CE7, 0xE8D8, 0x412C, 0x95, 0xAB, 0x7A, 0x8C, 0x97, 0x00, 0x4B, 0x18);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::TernaryExpression, 0x8BEAC97D, 0x23BA, 0x4E0B, 0x8D, 0x55, 0xE5, 0x5B, 0x64, 0x96, 0x59, 0x4B);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::Identifier, 0x8846BFE4, 0x983F, 0x4ACB, 0x9C, 0xE3, 0x85, 0xA6, 0xE2, 0x99, 0xE9, 0x5B);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::LiteralString, 0x6DEC0553, 0xC590, 0x4200, 0xA8, 0x7A, 0xE3, 0xC2, 0x5C, 0x48, 0x7E, 0xBF);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::LiteralInteger, 0xE69F5A8D, 0xB287, 0x48BC, 0xB4, 0x60, 0x68, 0xD9, 0xB8, 0xC9, 0x82, 0xC5);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::TermUnitRef, 0x82502317, 0x06AE, 0x481D, 0xBD, 0xF3, 0x76, 0xFF, 0xB6, 0x05, 0xF6, 0x84);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::SectionRef, 0xA2472868, 0x7668, 0x4E1D, 0x89, 0x99, 0x6C, 0x73, 0x84, 0xAE, 0x48, 0x8D);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::Comparison, 0x9E9A126D, 0xBB1F, 0x463B, 0x88, 0xA8, 0xBE, 0xF4, 0xEC, 0x71, 0xAC, 0x9A);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::Like, 0xE7CEAA67, 0x0A70, 0x48ED, 0xAD, 0xC6, 0x38, 0xFD, 0x44, 0x62, 0xC5, 0x60);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::ThesComparison, 0x1C5C2765, 0x1774, 0x4D1E, 0xAD, 0xD1, 0x3D, 0xB1, 0xBE, 0xC4, 0x78, 0x1B);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::IContextMatch, 0xB40E4AF9, 0xC53D, 0x45A7, 0x81, 0x44, 0xB1, 0xB2, 0xF0, 0x8A, 0xDD, 0x83);
PLATFORM_DEFINE_UUID(KelmarIdxStream_QueryLanguage::IAppendDocPointers, 0xFFE3D3D3, 0x2E6B, 0x43C8, 0x84, 0xD9, 0xD2, 0x83, 0x69, 0x66, 0x55, 0x37);
// clang-format on

namespace KelmarIdxStream_QueryLanguage {

using String = Textura::StringT<char16_t>;
using ExpressionPtr = Holdwell::CoPtr<Expression>;
using ExpressionPtrC = Holdwell::CoPtrC<Expression>;
using SequencePtr = Holdwell::CoPtr<vosk::ISequence>;

class Expression
{
public:
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // ---- the interface table, in slot order ----

    // IID_IUnknown gives the count object (the same address whichever interface is
    // asked); every other identifier goes to QueryInterface_.
    virtual HRESULT QueryInterface(REFIID iid, void** object);
    virtual std::uint32_t AddRef();
    virtual std::uint32_t Release();
    // On a match one reference is added and the answering interface stored, S_OK;
    // otherwise *object is null and E_NOINTERFACE. Here: the Expression identifier.
    virtual HRESULT QueryInterface_(REFIID iid, void** object);
    // Inserts the item at the right place by priority; returns the new root.
    virtual ExpressionPtr AppendRight(const ExpressionPtr& item) = 0;
    // The node that stands for NOT this one; by default NOT does not apply (1006).
    virtual ExpressionPtr ApplyLogicalNot();
    virtual void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const = 0;
    // "Expression" by default (the string table's 1045).
    virtual String GetHumanReadableTypeName() const;
    virtual int GetPriority() const = 0;
    // Empties out, then fills it with the doc pointers at which the node holds, in
    // the order of the comparer in force (null: it holds nowhere). By default the
    // node cannot be evaluated (1021).
    virtual void GetSequence(Context& context, SequencePtr& out);
    virtual bool IsBetweenAnd() const { return false; }
    virtual bool IsBinaryExpression() const { return false; }
    virtual bool IsComparison() const { return false; }
    virtual bool IsComplete() const = 0;
    virtual bool IsOperatorAnd() const { return false; }
    virtual bool IsOperatorOr() const { return false; }
    virtual bool IsIdentifier() const { return false; }
    virtual bool IsIntersects() const { return false; }
    virtual bool IsLike() const { return false; }
    virtual bool IsLiteral() const { return IsLiteralInteger() || IsLiteralString(); }
    virtual bool IsLiteralInteger() const { return false; }
    virtual bool IsLiteralString() const { return false; }
    virtual bool IsParentheses() const { return false; }
    virtual bool IsPhraseComparison() const { return false; }
    virtual bool IsSectionRef() const { return false; }
    virtual bool IsTerm() const { return false; }
    virtual bool IsTermUnitRef() const { return false; }
    virtual bool IsTernaryExpression() const { return false; }
    virtual bool IsUnaryExpression() const { return false; }
    virtual bool IsWhereKeyRangeSet() const { return false; }
    // The node that takes this one's place; `level` is the priority of the node that
    // will hold the result (0 at the root and inside a group). By default itself.
    virtual ExpressionPtr Reduce(Context& context, int level);

    // ---- the rest ----

    // A new pointer to the node.
    ExpressionPtr Self() { return ExpressionPtr(this, true); }
    // What dbg_WriteTo writes.
    String GetDbgString() const;
    static String _GetHumanReadableTypeName();
    int GetRefCount() const { return m_Count.GetRefCount(); }

protected:
    Expression() : m_Count(this) {}
    virtual ~Expression() = default;

    // The debug form of a node over its operands: the opening text, one indentation
    // step in, each operand's form (or "NULL") on a line of its own, the operands
    // separated by ",", one step out and ")" on the last line.
    static void WriteDbgForm(const Streams::ITextWriteStreamWPtr& stream, const char16_t* opening,
                             std::initializer_list<const Expression*> operands);

private:
    // The node's identity and its one count.
    class Count final : public Holdwell::UnknownImplBase
    {
    public:
        explicit Count(Expression* owner) : m_pOwner(owner) {}
        void Destroy_() override { delete m_pOwner; }
        HRESULT QueryInterface_(REFIID iid, void** object) override
        {
            return m_pOwner->QueryInterface_(iid, object);
        }

    private:
        Expression* m_pOwner;
    };

    Count m_Count;
};

// A node kind `Base` that also offers the interfaces `I...` (each derived from
// IUnknown): their IUnknown slots perform the node's own QueryInterface, AddRef and
// Release, so every interface of the node shares its count.
template <class Base, class... I>
class ExpressionInterfacesT : public Base, public I...
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Expression::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Expression::AddRef(); }
    std::uint32_t Release() override { return Expression::Release(); }

protected:
    using Base::Base;
};

// A node that can test one term text: true when a descriptor whose term has that
// text satisfies the expression.
struct IContextMatch : public IUnknown
{
    virtual bool MatchText(Context& context, const String& text) const = 0;

protected:
    ~IContextMatch() = default;
};

// A node that can add the doc pointers at which it holds to a set.
struct IAppendDocPointers : public IUnknown
{
    virtual void AppendDocPointers(Context& context,
                                   KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) = 0;

protected:
    ~IAppendDocPointers() = default;
};

// Raises the string-table text `id` formatted with the arguments.
template <class... A>
[[noreturn]] void ThrowText(unsigned id, const char* idText, const A&... args)
{
    Faulter::ThrowException(KelmarIdxStream::Private::LoadStringW(id, idText).c_str(), args...);
}

} // namespace KelmarIdxStream_QueryLanguage
