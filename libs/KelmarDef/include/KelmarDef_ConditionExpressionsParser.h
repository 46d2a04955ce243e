// The reader of condition texts such as
//     Status eq 'final' and NOT MatchRegExp(Date, '^[0-9]{4}$')
// It reads in one pass without a tokenizer and places each node it reads with
// CombineExpressions. Its quirks are the language and stay:
//   - keywords (eq ne gt ge lt le and or, NOT, in any case) are found by their
//     leading letters, with no word boundary: NOTE reads as NOT E, and "Title eq
//     Order" as Title eq or der;
//   - a word (field reference or method name) runs to a blank, "|", "&", "(" or
//     ")" (and "," inside a parameter list): a+b is one field reference;
//   - MatchRegExp, ROOTBLOCK and PARENTBLOCK are case-sensitive;
//   - operators of one priority group to the right.
// Texts from files and users are bounded: a tree whose nesting (parentheses, NOT
// chains, operator chains) would pass kMaxExpressionDepth is refused, so that
// reading, evaluating, writing and releasing it cannot exhaust the stack; a text
// that ends in an open operand ("a eq", "NOT") is refused as incomplete.
#pragma once

#include <KelmarDef_ConditionExpressions.h>
#include <KelmarDef_TextCursor.h>

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <functional>

namespace KelmarDef::ConditionExpressions {

// The most operators, NOTs, parentheses and method calls one expression text may
// hold; a tree's depth never exceeds it. The data-path parser uses it too.
inline constexpr int kMaxExpressionDepth = 256;

class Parser : private Private::TextCursor
{
public:
    // Whether a tag path (block selectors and a leading "." removed) names a field
    // definition. Without one, every non-empty field reference is accepted.
    using FieldLookup = std::function<bool(const Textura::StringT<char16_t>& tagPath)>;

    Parser();
    explicit Parser(FieldLookup lookup);
    // Field references must name field definitions of the segment (found as the
    // segment's FindFieldDefByPath finds them, top-level tag IDs first).
    explicit Parser(Holdwell::CoPtrC<ISegment> segment);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Reads the whole text; an empty text gives an empty result and no error.
    void Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& result);
    void Run(const Textura::StringT<char16_t>& text, ExpressionPtr& result);

    // Raises the formatted message; the position names where reading stands only
    // in the messages that say so.
    template <class... A>
    [[noreturn]] void Error(int position, const char16_t* format, const A&... args)
    {
        (void)position;
        Faulter::ThrowException(format, args...);
    }

    ExpressionPtr GetExpression();
    ExpressionPtr GetTerm(bool inParams);
    ExpressionPtr GetUnaryExpression();
    ExpressionPtr GetParentheses();
    ExpressionPtr GetLiteral();
    ExpressionPtr GetVariable();
    ExpressionPtr GetMethod(bool inParams);
    ExpressionPtr GetFieldRef(bool inParams);

private:
    Textura::StringT<char16_t> ReadWord(bool inParams);
    void CheckFieldRef(const Textura::StringT<char16_t>& word);
    // Counts a node that may deepen the tree; past the limit the text is refused.
    void Deepen();
    template <class... A>
    [[noreturn]] void ResourceError(unsigned id, const char* idText, const A&... args);

    FieldLookup m_Lookup;
    int m_nDepth = 0;
    int m_nNodes = 0;
};

} // namespace KelmarDef::ConditionExpressions
