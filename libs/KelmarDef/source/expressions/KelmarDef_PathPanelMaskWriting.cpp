// The debug and simple text forms of mask nodes. Both widths write the same
// characters; the narrow form converts the node's own texts to the ANSI code page.
#include "KelmarDef_PathPanelMaskExpressions.h"

#include "KelmarDef_ExpressionText.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>

#include <string>

namespace KelmarDef::PathPanelMask {

namespace {

using Private::Put;
template <class S>
void PutQuoted(S& stream, const Textura::StringT<char16_t>& text)
{
    Put(stream, text.SQuote());
}

template <class S>
void Child(S& stream, const ExpressionPtr& child, bool simple)
{
    if (simple)
        child->WriteToSimple(stream);
    else
        child->DbgWrite(stream);
}

} // namespace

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
    m_pDataPathExpr->WriteToSimple(stream);
    Put(stream, ")");
}
KELMARDEF_MASK_DEFINE_WRITES(DataLink)

template <class S>
void Parentheses::Write(S& stream, bool simple) const
{
    Put(stream, simple ? "(" : "'('");
    Child(stream, m_pExpression, simple);
    Put(stream, simple ? ")" : "')'");
}
KELMARDEF_MASK_DEFINE_WRITES(Parentheses)

template <class S>
void Wrap::Write(S& stream, bool simple) const
{
    Put(stream, simple ? "(" : "'('");
    Put(stream, m_Prefix);
    Put(stream, ",");
    Put(stream, m_Postfix);
    Put(stream, ",");
    Child(stream, m_pExpression, simple);
    Put(stream, simple ? ")" : "')'");
}
KELMARDEF_MASK_DEFINE_WRITES(Wrap)

namespace {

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
    if (!delimiter.IsEmpty() && (simple || delimiterInDebug)) {
        Put(stream, " Delimiter=");
        PutQuoted(stream, delimiter);
    }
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
    WriteIteration(stream, "RepeatedGroup", m_TagIDPath, m_Delimiter, m_pExpression, simple, false);
}
KELMARDEF_MASK_DEFINE_WRITES(RepeatedGroup)

template <class S>
void Truncate::Write(S& stream, bool simple) const
{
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
    const IfOperator* node = this;
    bool first = true;
    for (;;) {
        Put(stream, first ? "if[" : "else if[");
        node->m_pConditionExpression->DbgWrite(stream);
        Put(stream, "]{");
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
        node = dynamic_cast<const IfOperator*>(rest.Get());
    }
}
KELMARDEF_MASK_DEFINE_WRITES(IfOperator)

template <class S>
void Separator::Write(S& stream, bool simple) const
{
    CheckOperands();
    Child(stream, m_pLeftExpr, simple);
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

// The XML form. Containers write their inner expression as children; the
// operators write left operand, marker element, right operand as siblings, so
// that the reader's joining of sibling terms rebuilds the same tree.

namespace {

void ChildXML(Markwell::XMLWriteStream& stream, const ExpressionPtr& child)
{
    if (!child.IsNull())
        child->WriteXML(stream);
}

} // namespace

void Literal::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Literal");
    stream.WriteAttribute(u"Value", m_Value);
    stream.EndWriteElement(u"kx:Literal");
}

// The result mode and the implicit-child flag are written as the reader's own
// attributes, so that a compound title read and written again keeps them; the
// defaults (undefined mode, flag on) write nothing.
void Field::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Field");
    stream.WriteAttribute(u"TagIDPath", m_TagIDPath);
    if (m_EvaluateResultMode == ermFirstTermOnly)
        stream.WriteAttribute(u"FirstTermOnly", true);
    else if (m_EvaluateResultMode == ermAllTerms)
        stream.WriteAttribute(u"FirstTermOnly", false);
    if (!m_bImplicitRepeatedGroupChild)
        stream.WriteAttribute(u"ImplicitRepeatedGroupChild", false);
    stream.EndWriteElement(u"kx:Field");
}

void DataLink::WriteXML(Markwell::XMLWriteStream& stream) const
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        const Holdwell::CoPtr<TextW> writer(memory);
        m_pDataPathExpr->WriteToSimple(*writer);
    }
    stream.BeginWriteElement(u"kx:DataLink");
    stream.WriteAttribute(u"DataPath", memory->GetString());
    stream.EndWriteElement(u"kx:DataLink");
}

void Parentheses::WriteXML(Markwell::XMLWriteStream& stream) const
{
    const Expression& inner = *m_pExpression;
    stream.BeginWriteElement(u"kx:Group");
    inner.WriteXML(stream);
    stream.EndWriteElement(u"kx:Group");
}

void Wrap::WriteXML(Markwell::XMLWriteStream& stream) const
{
    const Expression& inner = *m_pExpression;
    stream.BeginWriteElement(u"kx:Wrap");
    stream.WriteAttributeIfNotEmpty(u"Prefix", m_Prefix);
    stream.WriteAttributeIfNotEmpty(u"Postfix", m_Postfix);
    inner.WriteXML(stream);
    stream.EndWriteElement(u"kx:Wrap");
}

void IndexTerms::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:IndexTerms");
    stream.WriteAttribute(u"TagIDPath", m_TagIDPath);
    stream.WriteAttributeIfNotEmpty(u"Delimiter", m_Delimiter);
    ChildXML(stream, m_pExpression);
    stream.EndWriteElement(u"kx:IndexTerms");
}

void RepeatedGroup::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:RepeatedGroup");
    stream.WriteAttribute(u"TagIDPath", m_TagIDPath);
    stream.WriteAttributeIfNotEmpty(u"Delimiter", m_Delimiter);
    ChildXML(stream, m_pExpression);
    stream.EndWriteElement(u"kx:RepeatedGroup");
}

void Truncate::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Truncate");
    stream.WriteAttribute(u"MaxLength", m_nMaxLength);
    if (!m_bEllipsis)
        stream.WriteAttribute(u"Ellipsis", false);
    ChildXML(stream, m_pExpression);
    stream.EndWriteElement(u"kx:Truncate");
}

// One "kx:If" for the whole chain: its true branch, then an empty "kx:ElseIf"
// with the condition of every conditional in the false-branch chain followed by
// that conditional's true branch, then an empty "kx:Else" and a last branch.
void IfOperator::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:If");
    stream.WriteAttribute(u"Cond", m_pConditionExpression->GetDbgString());
    ChildXML(stream, m_pTrueExpression);
    const IfOperator* node = this;
    while (!node->m_pFalseExpression.IsNull()) {
        const ExpressionPtr& rest = node->m_pFalseExpression;
        if (!rest->IsIfOperator()) {
            stream.BeginWriteElement(u"kx:Else");
            stream.EndWriteElement(u"kx:Else");
            rest->WriteXML(stream);
            break;
        }
        node = dynamic_cast<const IfOperator*>(rest.Get());
        stream.BeginWriteElement(u"kx:ElseIf");
        stream.WriteAttribute(u"Cond", node->m_pConditionExpression->GetDbgString());
        stream.EndWriteElement(u"kx:ElseIf");
        ChildXML(stream, node->m_pTrueExpression);
    }
    stream.EndWriteElement(u"kx:If");
}

void Separator::WriteXML(Markwell::XMLWriteStream& stream) const
{
    CheckOperands();
    m_pLeftExpr->WriteXML(stream);
    stream.BeginWriteElement(u"kx:Separator");
    stream.WriteAttribute(u"Value", m_Value);
    if (m_Mode != smBoth)
        stream.WriteAttribute(u"Mode", EnumToStringW(m_Mode));
    stream.EndWriteElement(u"kx:Separator");
    m_pRightExpr->WriteXML(stream);
}

void Glue::WriteXML(Markwell::XMLWriteStream& stream) const
{
    CheckOperands();
    m_pLeftExpr->WriteXML(stream);
    m_pRightExpr->WriteXML(stream);
}

namespace {

void OperatorXML(Markwell::XMLWriteStream& stream, const ExpressionPtr& left, const char16_t* marker,
                 const ExpressionPtr& right)
{
    left->WriteXML(stream);
    stream.BeginWriteElement(marker);
    stream.EndWriteElement(marker);
    right->WriteXML(stream);
}

} // namespace

void Concat::WriteXML(Markwell::XMLWriteStream& stream) const
{
    CheckOperands();
    OperatorXML(stream, m_pLeftExpr, u"kx:And", m_pRightExpr);
}

void Alter::WriteXML(Markwell::XMLWriteStream& stream) const
{
    CheckOperands();
    OperatorXML(stream, m_pLeftExpr, u"kx:Or", m_pRightExpr);
}

} // namespace KelmarDef::PathPanelMask
