// The debug and simple text forms of mask nodes. Both widths write the same
// characters; the narrow form converts the node's own texts to the ANSI code page.
#include "KelmarDef_PathPanelMaskExpressions.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <string>

namespace KelmarDef::PathPanelMask {

namespace {

// Widens the text one byte at a time, so it is meant for plain ASCII: where char is signed, a byte
// above 127 would be sign-extended into an unrelated UTF-16 unit. The node names and punctuation
// in this file meet that rule; the nodes' own texts go through the string overloads instead.
void Put(TextW& stream, const char* ascii)
{
    for (; *ascii; ++ascii)
        stream.WriteChar(static_cast<char16_t>(*ascii));
}
void Put(TextA& stream, const char* ascii)
{
    stream.WriteString(ascii);
}
void Put(TextW& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(text);
}
void Put(TextA& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(Textura::StringT<char>(text));
}
// The quoting is done on the wide text, before the overload for the narrow stream converts it, so
// both widths quote the same characters.
template <class S>
void PutQuoted(S& stream, const Textura::StringT<char16_t>& text)
{
    Put(stream, text.SQuote());
}

// Passes the chosen form down the tree, so that a whole expression is written in one style. The
// child is dereferenced without a test; a node whose child may be null has to check it first, as
// WriteIteration does.
template <class S>
void Child(S& stream, const ExpressionPtr& child, bool simple)
{
    if (simple)
        child->WriteToSimple(stream);
    else
        child->DbgWrite(stream);
}

} // namespace

// Both names refer to one stream: the nodes write through the TextW interface, and the collected
// text is then read back from the concrete memory stream.
Textura::StringT<char16_t> Expression::GetDbgString() const
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<TextW> writer(memory);
    DbgWrite(*writer);
    return memory->GetString();
}

Textura::StringT<char16_t> Expression::GetSimpleString() const
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<TextW> writer(memory);
    WriteToSimple(*writer);
    return memory->GetString();
}

// The stream width is a template parameter of Write, but calls through an Expression need ordinary
// members, so each class gets four forwarders that fix the width and the form. The bodies of Write
// are visible in this source only, which is why the forwarders are defined here too. A new node
// class needs its own Write and its own use of this macro.
#define KELMARDEF_MASK_DEFINE_WRITES(Class)                                                                  \
    void Class::DbgWrite(TextA& stream) const                                                                \
    {                                                                                                        \
        Write(stream, false);                                                                                \
    }                                                                                                        \
    void Class::DbgWrite(TextW& stream) const                                                                \
    {                                                                                                        \
        Write(stream, false);                                                                                \
    }                                                                                                        \
    void Class::WriteToSimple(TextA& stream) const                                                           \
    {                                                                                                        \
        Write(stream, true);                                                                                 \
    }                                                                                                        \
    void Class::WriteToSimple(TextW& stream) const                                                           \
    {                                                                                                        \
        Write(stream, true);                                                                                 \
    }

// The flag has no name because a literal looks the same in both forms: its value, quoted.
template <class S>
void Literal::Write(S& stream, bool) const
{
    PutQuoted(stream, m_Value);
}
KELMARDEF_MASK_DEFINE_WRITES(Literal)

template <class S>
void Field::Write(S& stream, bool simple) const
{
    Put(stream, "Field(");
    // For a path Total the simple form is Field(Total), while the debug form has the path quoted
    // between the same parentheses.
    if (simple)
        Put(stream, m_TagIDPath);
    else
        PutQuoted(stream, m_TagIDPath);
    Put(stream, ")");
}
KELMARDEF_MASK_DEFINE_WRITES(Field)

template <class S>
void DataLink::Write(S& stream, bool) const
{
    Put(stream, "DataLink(");
    // The data path is written in its simple form even when the link itself is written for
    // debugging.
    m_pDataPathExpr->WriteToSimple(stream);
    Put(stream, ")");
}
KELMARDEF_MASK_DEFINE_WRITES(DataLink)

template <class S>
void Parentheses::Write(S& stream, bool simple) const
{
    // The debug form puts quote marks around each parenthesis, which sets this node apart from the
    // plain parentheses WriteOperator adds for grouping. A child x gives (x) in the simple form
    // and '('x')' in the debug form.
    Put(stream, simple ? "(" : "'('");
    Child(stream, m_pExpression, simple);
    Put(stream, simple ? ")" : "')'");
}
KELMARDEF_MASK_DEFINE_WRITES(Parentheses)

template <class S>
void Wrap::Write(S& stream, bool simple) const
{
    Put(stream, simple ? "(" : "'('");
    // Prefix and postfix go out raw, without quotes. With prefix A, postfix B and a child x the
    // simple form reads (A,B,x).
    Put(stream, m_Prefix);
    Put(stream, ",");
    Put(stream, m_Postfix);
    Put(stream, ",");
    Child(stream, m_pExpression, simple);
    Put(stream, simple ? ")" : "')'");
}
KELMARDEF_MASK_DEFINE_WRITES(Wrap)

namespace {

// Shared by the two iterating nodes, which differ in their name and in whether the debug form
// shows the delimiter. With name IndexTerms, path p, an empty delimiter and no child, the debug
// form is ' IndexTerms( TagID='p'')' and the simple form is IndexTerms( TagID= followed by the
// quoted path and a closing parenthesis.
template <class S>
void WriteIteration(S& stream, const char* name, const Textura::StringT<char16_t>& path,
                    const Textura::StringT<char16_t>& delimiter, const ExpressionPtr& child, bool simple,
                    bool delimiterInDebug)
{
    Put(stream, simple ? "" : "' ");
    Put(stream, name);
    Put(stream, "( TagID=");
    if (simple) {
        PutQuoted(stream, path);
    } else {
        Put(stream, "'");
        Put(stream, path);
        Put(stream, "'");
    }
    // An empty delimiter is left out of both forms. One that is set always shows in the simple
    // form, but in the debug form only if the caller asks for it.
    if (!delimiter.IsEmpty() && (simple || delimiterInDebug)) {
        Put(stream, " Delimiter=");
        PutQuoted(stream, delimiter);
    }
    // The child is optional here, and its text follows the path or delimiter without a blank.
    if (!child.IsNull())
        Child(stream, child, simple);
    Put(stream, simple ? ")" : "')'");
}

} // namespace

template <class S>
void IndexTerms::Write(S& stream, bool simple) const
{
    WriteIteration(stream, "IndexTerms", m_TagIDPath, m_Delimiter, m_pExpression, simple, true);
}
KELMARDEF_MASK_DEFINE_WRITES(IndexTerms)

template <class S>
void RepeatedGroup::Write(S& stream, bool simple) const
{
    // The last argument keeps the delimiter out of the debug form of a repeated group; the simple
    // form still carries it.
    WriteIteration(stream, "RepeatedGroup", m_TagIDPath, m_Delimiter, m_pExpression, simple, false);
}
KELMARDEF_MASK_DEFINE_WRITES(RepeatedGroup)

template <class S>
void Truncate::Write(S& stream, bool simple) const
{
    // The frame is the same in both forms, leading blank included; only the child follows the
    // flag. A limit of 20 with ellipsis gives Truncate( MaxLength='20', Ellipsis='true' and then
    // the child and the closing parenthesis.
    Put(stream, " Truncate( MaxLength='");
    Put(stream, std::to_string(m_nMaxLength).c_str());
    Put(stream, "', Ellipsis='");
    Put(stream, m_bEllipsis ? "true" : "false");
    Put(stream, "'");
    Child(stream, m_pExpression, simple);
    Put(stream, ")");
}
KELMARDEF_MASK_DEFINE_WRITES(Truncate)

// Both forms are the simple text: "if[C]{T}" then "else if[D]{U}" for every
// conditional in the false-branch chain, then "else{V}" for a last branch.
template <class S>
void IfOperator::Write(S& stream, bool) const
{
    // Walks the false branches in a loop instead of recursing, so a long chain does not deepen the
    // stack here, and a nested conditional starts with "else if[" rather than a new "if[".
    const IfOperator* node = this;
    bool first = true;
    for (;;) {
        Put(stream, first ? "if[" : "else if[");
        // The condition is written in its debug form, even though the branches use the simple one.
        node->m_pConditionExpression->DbgWrite(stream);
        Put(stream, "]{");
        // A missing true branch still leaves its braces, as in if[C]{}.
        if (!node->m_pTrueExpression.IsNull())
            node->m_pTrueExpression->WriteToSimple(stream);
        Put(stream, "}");
        first = false;
        const ExpressionPtr& rest = node->m_pFalseExpression;
        if (rest.IsNull())
            return;
        if (!rest->IsIfOperator()) {
            Put(stream, "else{");
            rest->WriteToSimple(stream);
            Put(stream, "}");
            return;
        }
        // IsIfOperator was true for this node, and the loop relies on that to mean that the cast
        // succeeds, since the result is used without a null test.
        node = dynamic_cast<const IfOperator*>(rest.Get());
    }
}
KELMARDEF_MASK_DEFINE_WRITES(IfOperator)

template <class S>
void Separator::Write(S& stream, bool simple) const
{
    // Comes before the first output, so if the check raises, nothing of this node has reached the
    // stream.
    CheckOperands();
    Child(stream, m_pLeftExpr, simple);
    // With a value of - between a and b the simple form reads a [-] b; the debug form has the
    // quoted value between the blanks instead of the brackets.
    if (simple) {
        Put(stream, " [");
        Put(stream, m_Value);
        Put(stream, "] ");
    } else {
        Put(stream, " ");
        PutQuoted(stream, m_Value);
        Put(stream, " ");
    }
    Child(stream, m_pRightExpr, simple);
}
KELMARDEF_MASK_DEFINE_WRITES(Separator)

template <class S>
void Glue::Write(S& stream, bool simple) const
{
    CheckOperands();
    Child(stream, m_pLeftExpr, simple);
    Put(stream, simple ? " " : ", ");
    Child(stream, m_pRightExpr, simple);
}
KELMARDEF_MASK_DEFINE_WRITES(Glue)

namespace {

// The debug form puts parentheses around every operator, so the shape of the tree can be read from
// the text: a joined with the alternative of b and c gives (a & (b | c)). The simple form drops
// them and gives a & b | c.
template <class S>
void WriteOperator(S& stream, const ExpressionPtr& left, const char* op, const ExpressionPtr& right,
                   bool simple)
{
    if (!simple)
        Put(stream, "(");
    Child(stream, left, simple);
    Put(stream, op);
    Child(stream, right, simple);
    if (!simple)
        Put(stream, ")");
}

} // namespace

template <class S>
void Concat::Write(S& stream, bool simple) const
{
    CheckOperands();
    WriteOperator(stream, m_pLeftExpr, " & ", m_pRightExpr, simple);
}
KELMARDEF_MASK_DEFINE_WRITES(Concat)

template <class S>
void Alter::Write(S& stream, bool simple) const
{
    CheckOperands();
    WriteOperator(stream, m_pLeftExpr, " | ", m_pRightExpr, simple);
}
KELMARDEF_MASK_DEFINE_WRITES(Alter)

} // namespace KelmarDef::PathPanelMask
