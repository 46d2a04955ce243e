// The parser of dating expressions: German archival notation ("12. 5. 1950",
// "19. Jh.", "1950-1960", "1950, 1960", "um", "ca.", "Mitte", "vor", "nach",
// "1. Hälfte", "2. Drittel", "3. Viertel", parentheses, square brackets and comments
// in curly braces) read into an expression tree and compiled into a TimeRange.
//
// Four stages: comments are cut out of the text; the rest is read item by item and
// each node attached to the tree by priority; the tree is precompiled from the root;
// the root is compiled under a CompilationContext.
//
// Bounded work on any text: brackets nest at most kMaxDepth deep and a text holds
// at most kMaxItems items, both counted over the whole text, and precompiling makes
// at most kMaxPrecompiledNodes nodes; beyond them the text is "too complex" like any
// other parse error.
#pragma once

#include <KelmarLtm_Expressions.h>
#include <KelmarLtm_TimeRange.h>

#include <Faulter_ExceptionInfo.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_String.h>

namespace KelmarLtm {

class Parser
{
public:
    static constexpr int kMaxDepth = 100;
    static constexpr int kMaxItems = 1000;
    // Nodes that precompiling may make: distributing over nested lists multiplies
    // their members.
    static constexpr int kMaxPrecompiledNodes = 10000;

    // Told of each error with the position in the text without comments; the parse
    // then goes on as each step allows. Without one, an error is raised (its message
    // alone, without the position).
    struct ErrorHandler
    {
        void* object = nullptr;
        void (*function)(void* object, Parser& parser, int position,
                         const Textura::StringT<char16_t>& message) = nullptr;
    };

    Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parse, precompile and compile into `range`. A text that is empty or holds only
    // white space gives false and leaves the range alone. After a parse error, or a
    // text that means no date, the range is empty; a compile error leaves it as it
    // was. The first form returns the first error in `info` and never raises; the
    // second raises it.
    bool Run(TimeRange& range, const Textura::StringT<char16_t>& text, const CompilationContext& context,
             Faulter::ExceptionInfoPtr& info);
    bool Run(TimeRange& range, const Textura::StringT<char16_t>& text, const CompilationContext& context);
    // Parse (and precompile when asked) into a tree; true when the tree is not empty.
    // The first form returns the first error in `info`, the second drops it.
    bool Run(ExpressionPtr& expression, const Textura::StringT<char16_t>& text, bool precompile,
             Faulter::ExceptionInfoPtr& info);
    bool Run(ExpressionPtr& expression, const Textura::StringT<char16_t>& text, bool precompile);

    void SetOnError(const ErrorHandler& handler) { m_OnError = handler; }

    // ---- the steps --------------------------------------------------------------------
    void Run_(ExpressionPtr* expression, bool precompile);
    void Compile(ExpressionPtr expression, CompilationContext context, TimeRange& range);
    ExpressionPtr AppendRight(const ExpressionPtr& root, const ExpressionPtr& node);
    void Error(int position, const Textura::StringT<char16_t>& message);
    bool PrepareStream(const Textura::StringT<char16_t>& text);
    ExpressionPtr GetExpression();
    void ParseNext(ExpressionPtr* root, bool& more);
    Holdwell::AutoPtr<UnaryOperator> GetUnaryOperator();
    Holdwell::AutoPtr<Term> GetTerm();
    Holdwell::AutoPtr<Parentheses> GetParentheses();
    Holdwell::AutoPtr<Brackets> GetBrackets();
    Holdwell::AutoPtr<Literal> GetLiteral();

private:
    // Whether `keyword` stands at the position followed by a word-end character
    // (with `dotEnds` a full stop ends the word too); on success both are consumed.
    bool MatchKeyword(const char16_t* keyword, int length, bool dotEnds);
    // Counts one item of the text; beyond kMaxItems the text is too complex.
    void CountItem();
    template <class T>
    Holdwell::AutoPtr<T> GetBracketed(char16_t open, char16_t close, int& depth, unsigned openExpected,
                                      const char* openText, unsigned closeExpected, const char* closeText);

    Streams::MemTextReadStreamT<char16_t> m_TextStream;
    Streams::DynamicMemTextWriteStreamT<char16_t> m_PreparedText;
    int m_nParenthesisDepth = 0;
    int m_nBracketDepth = 0;
    ErrorHandler m_OnError;
    Textura::StringT<char16_t> m_Text; // the prepared text that m_TextStream reads
    int m_nItems = 0;
};

} // namespace KelmarLtm
