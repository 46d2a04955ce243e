/*
 * Supplies the behaviour a node of the query tree has unless its kind overrides it: NOT and
 * evaluation raise an error that names the kind, and reduction returns the node unchanged. The
 * three IUnknown methods forward to the embedded count, which hands interface questions back to
 * the virtual QueryInterface_ so that a derived kind can reply.
 */
#include "kelmaridxstream_querylanguageexpression.h"

#include <Streams_DynamicMemTypedStreams.h>

namespace KelmarIdxStream_QueryLanguage {

using namespace KelmarIdxStream::Private;

HRESULT Expression::QueryInterface(REFIID iid, void** object)
{
    return m_Count.QueryInterface(iid, object);
}

std::uint32_t Expression::AddRef()
{
    return m_Count.AddRef();
}

std::uint32_t Expression::Release()
{
    return m_Count.Release();
}

HRESULT Expression::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Expression>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

ExpressionPtr Expression::ApplyLogicalNot()
{
    ThrowText(IDS_LOG_NOT_ISNT_ALLOWED, "IDS_LOG_NOT_ISNT_ALLOWED", GetHumanReadableTypeName());
}

String Expression::GetHumanReadableTypeName() const
{
    return _GetHumanReadableTypeName();
}

void Expression::GetSequence(Context&, SequencePtr& out)
{
    // Emptied before the throw, so a caller that catches the error is not left with an earlier
    // sequence.
    out.Reset();
    ThrowText(IDS_EXPR_ISNT_EXPECTED, "IDS_EXPR_ISNT_EXPECTED", GetHumanReadableTypeName().SQuote());
}

ExpressionPtr Expression::Reduce(Context&, int)
{
    return Self();
}

String Expression::GetDbgString() const
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    dbg_WriteTo(Streams::ITextWriteStreamWPtr(stream));
    return stream->GetString();
}

String Expression::_GetHumanReadableTypeName()
{
    return LoadStringW(IDS_EXPRESSION_NAME, "IDS_EXPRESSION_NAME");
}

void Expression::WriteDbgForm(const Streams::ITextWriteStreamWPtr& stream, const char16_t* opening,
                              std::initializer_list<const Expression*> operands)
{
    stream->WriteString(opening);
    stream->Indent();
    stream->WriteEndOfLine();
    bool first = true;
    for (const Expression* operand : operands) {
        // The comma is written ahead of an operand and skipped for the first, so none follows the
        // last: two operands give the opening, the first, a comma, the second and the closing
        // parenthesis.
        if (!first) {
            stream->WriteChar(u',');
            stream->WriteEndOfLine();
        }
        first = false;
        if (operand)
            operand->dbg_WriteTo(stream);
        else
            stream->WriteString(u"NULL");
    }
    stream->Unindent();
    stream->WriteEndOfLine();
    stream->WriteChar(u')');
}

} // namespace KelmarIdxStream_QueryLanguage
