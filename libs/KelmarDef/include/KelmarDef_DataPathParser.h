// The reader of data-path texts such as
//     Document(Field('RefKey')).Block('B7').Field('Title')[2] & ' ' | 'none'
// A recursive-descent parser that places every operator and term it reads with
// AppendRight of the tree. Errors go to the reader base with line -1 and the
// character position; without an error hook the first one ends the parse. An error
// raised while a node is placed is reported again at the position where reading
// stands. Keywords (Document, Block, Field) are case-sensitive.
//
// Texts from files and users are bounded: more than kMaxExpressionDepth operators,
// terms with arguments and parentheses are refused, so that no text can exhaust
// the stack; a text that ends in an open operand ("'a' &") is refused as
// incomplete. With an error hook every failing text still ends the parse, with an
// empty or partial tree.
#pragma once

#include <KelmarDef_DataPathExpressions.h>
#include <KelmarDef_HookedParser.h>

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>

namespace KelmarDef::DataPath {

class Parser : public Private::HookedParser
{
public:
    Parser();
    ~Parser() override;

    // An empty text gives an empty tree and no error.
    void Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& tree);
    void Run(const Textura::StringT<char16_t>& text, ExpressionPtr& tree);

    // `level` is -1, or the depth at which the argument of a keyword term starts.
    ExpressionPtr GetExpression(int level);
    ExpressionPtr GetTerm();
    ExpressionPtr GetDocument();
    ExpressionPtr GetBlock();
    ExpressionPtr GetField();
    ExpressionPtr GetLiteral();
    ExpressionPtr GetParentheses();
    void ParseNext(ExpressionPtr& root, int level, bool& carryOn);

    // Report to the reader base: line -1, the position as column.
    using HookedParser::Error;
    template <class... A>
    void Error(int position, const char16_t* format, const A&... args)
    {
        Lexmoor::ReaderBase::Error(-1, position, format, args...);
    }

private:
    ExpressionPtr GetKeywordTerm(bool isDocument);

    int m_nDepth = 0;
};

} // namespace KelmarDef::DataPath
