// The reader of the mask text syntax:
//     Field(Title) ' ' & if[Status eq 'final']{'(final)'}else{DataLink(Field('Ref'))} | 'none'
// Literals, Field(tag path), DataLink(data path), conditionals with "else if" and
// "else", "|", "&" and juxtaposition (which glues). Each step grows the tree with
// AppendRight of the root. Errors go to the reader base with line -1 and the
// character position; without an error hook the first one ends the parse, with one
// the failed construct yields nothing and reading goes on. Keywords "if", "Field"
// and "DataLink" are exact; "else if" and "else" any case.
//
// Texts are bounded: more than kMaxExpressionDepth parentheses, conditionals,
// operators and juxtaposed terms are refused with the position, a "Literal
// expected" reported to a hook ends the parse (the quote would be read again and
// again), and a mask that ends in an open operand is refused as incomplete.
#pragma once

#include <KelmarDef_HookedParser.h>
#include <KelmarDef_PathPanelMaskExpressions.h>

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>

namespace KelmarDef::PathPanelMask {

class Parser : public Private::HookedParser
{
public:
    // Field paths and conditions are checked against the segment; null: no check.
    explicit Parser(Holdwell::CoPtrC<ISegment> segment = Holdwell::CoPtrC<ISegment>());
    ~Parser() override;

    // An empty text gives an empty tree and no error.
    void Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>> stream, ExpressionPtr& result);
    void Run(const Textura::StringT<char16_t>& text, ExpressionPtr& result);

    ExpressionPtr GetExpression();
    void ParseNext(ExpressionPtr& root, bool& more);
    ExpressionPtr GetTerm();
    ExpressionPtr GetParentheses();
    ExpressionPtr GetLiteral();
    ExpressionPtr GetField();
    ExpressionPtr GetDataLink();
    ExpressionPtr GetIfOperator();

    using HookedParser::Error;

private:
    void Fail(const char16_t* message) { Error(Pos(), Textura::StringT<char16_t>(message)); }
    // One "[condition]{expression}" block; false after a reported error.
    bool GetBlock(ConditionExpressions::ExpressionPtr& condition, ExpressionPtr& expression);

    Holdwell::CoPtrC<ISegment> m_pSegment;
    int m_nParenthesisDepth = 0;
    int m_nBraceDepth = 0;
};

} // namespace KelmarDef::PathPanelMask
