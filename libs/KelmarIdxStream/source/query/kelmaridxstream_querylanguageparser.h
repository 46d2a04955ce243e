// The parser of the index query language: it reads a query text once, character by
// character, and inserts every operand and operator it reads into the tree built so
// far, where the nodes place it by their priorities (AppendRight). There is no
// tokenizer and no grammar of its own: what the parser decides is only what the next
// item is.
//
// Lexical rules:
//   keywords      SAME NOT AND OR INTERSECTS LIKE :: PHRASE WHERE_KEY_RANGE_SET BETWEEN,
//                 in any case; a keyword of letters only when the character after it
//                 is no letter, digit, "_" or "[" ("AND" then blanks then "NOT" is
//                 AND NOT, also without the blanks)
//   comparisons   "==" "=" "<=" "<>" "!=" "<" ">=" ">", tried in this order
//   literals      'text' with '' for a quote; integers as the stream's integer reader
//                 takes them (radix prefixes, "-")
//   identifiers   anything up to a blank, "(", ")", "<", "=", ">" or the end
//
// Levels: an operator is accepted only at a level not above its priority; the whole
// text and each group are read at level 0, the bounds of BETWEEN at 901 (one operand,
// no operators).
//
// Failures leave as Faulter::InformativeException carrying a
// Lexmoor::ReaderExceptionInfo (line 0, the character position, the message); the
// first failure ends the parse.
#pragma once

#include "kelmaridxstream_querylanguageexpressions.h"

#include <Holdwell_RefObject.h>
#include <Lexmoor_Reader.h>
#include <Streams_Interfaces.h>

#include <unordered_map>

namespace KelmarIdxStream_QueryLanguage {

// True for white space (Textura::IsSpace) and for "(", ")", "=", "<" and ">", the
// characters that may follow a term without a blank: "Titel[T1]=x" and "(a)" end their
// terms there. Every other code unit ("!", "*", "'", '"' among them) belongs to the
// term.
bool IsTermDelimiter(char16_t ch);

// The deepest tree a query may build, in nodes from the root to a leaf. Parsing,
// reduction, evaluation and release all recurse along the tree, so a text nested
// deeper (groups, NOT operands, operators nesting to the right) is refused (1067)
// where it passes the bound, before it can exhaust the stack.
constexpr int kMaxExpressionDepth = 1000;

class Parser : public Holdwell::RefObject, public Lexmoor::ReaderBase
{
public:
    Parser() = default;

    // The text in a memory stream, read by the stream form.
    bool Run(Context& context, ExpressionPtr& tree, const String& text, bool reduce);
    // False with a null tree for an empty text (no error); otherwise the tree, reduced
    // at level 0 when asked (the context serves only that reduction).
    bool Run(Context& context, ExpressionPtr& tree, const Holdwell::CoPtr<Streams::ITextReadStreamW>& stream,
             bool reduce);

    // One expression at the level: an operand, then at levels below 901 the operators
    // and operands that follow, until the text, a ")" or an operator the level refuses.
    ExpressionPtr GetExpression(int level);
    // "NOT" and its operand (a single term), or null.
    ExpressionPtr GetUnaryExpression(int level);
    // A group, a literal string, an integer or an identifier.
    ExpressionPtr GetTerm(int level);
    // "(" expression ")".
    ExpressionPtr GetParentheses();
    // One step: an optional SAME clause, then an operator or an operand inserted into
    // the tree; `more` says whether the expression goes on.
    void ParseNext(int level, ExpressionPtr& tree, bool& more);
    static ExpressionPtr AppendRight(const ExpressionPtr& tree, const ExpressionPtr& item);

    // Report a failure at the position; never returns (an error handler attached to
    // the reader base sees it first).
    [[noreturn]] void Error(int position, const String& message);
    template <class... A>
    [[noreturn]] void Error(int position, const char16_t* format, const A&... args)
    {
        String message;
        if (format)
            message.Format(format, args...);
        Error(position, message);
    }

private:
    [[noreturn]] void ErrorText(int position, unsigned id, const char* idText);
    // A failure raised inside a step, again at the current position with its message.
    [[noreturn]] void ReportAgain(const Faulter::ExceptionInfoPtr& info);
    [[noreturn]] void Report(int position, const Textura::StringT<char>& message);

    int Pos() const;
    void SkipBlanks();
    // The keyword, ignoring case, when no letter, digit, "_" or "[" follows it; the
    // stream is unmoved otherwise.
    bool MatchKeyword(const char16_t* keyword);
    // A SAME clause's comparer, or null when none is written.
    Holdwell::CoPtrC<vosk::ICompare> ReadComparerClause();
    // The node of the operator written at the position, or null: none is (the stream
    // unmoved), or one is that the level refuses (`refused`, the stream set back).
    ExpressionPtr ReadOperator(int level, bool& getsComparer, bool& refused);
    void ReadBetweenBounds(const ExpressionPtr& node, ExpressionPtr& tree, bool& more);

    // The nesting bound: the depth of the tree (with the nodes above the expression
    // being read) after the item's insertion, and the nodes above the next operand.
    void CheckDepth(const ExpressionPtr& tree, const ExpressionPtr& item);
    [[noreturn]] void ErrorTooDeep();
    int OpenSlotDepth(const ExpressionPtr& tree) const;
    int TreeDepth(const Expression* root);
    int SettledDepth(const Expression* expression);

    Holdwell::CoPtr<Streams::ITextReadStreamW> m_pStream;
    // Groups now open.
    int m_nDepth = 0;
    // Nodes above the expression being read (the groups and operators around it), and
    // above the operand being read.
    int m_nBaseDepth = 0;
    int m_nOperandDepth = 0;
    // At least the depth of the tree being built, with the nodes above it.
    int m_nDepthBound = 0;
    // The depths of subtrees that insertions no longer change: left and first
    // operands, completed groups. Only the right-hand spine of a tree grows, so each
    // insertion walks that spine alone.
    std::unordered_map<const Expression*, int> m_SettledDepths;
};

} // namespace KelmarIdxStream_QueryLanguage
