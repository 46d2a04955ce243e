#include "KelmarDef_ExpressionNode.h"

#include <Streams_DynamicMemTypedStreams.h>

namespace KelmarDef::Private {

namespace {

template <class Write>
Textura::StringT<char16_t> Written(Write write)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> writer(memory);
    write(*writer);
    return memory->GetString();
}

} // namespace

ExpressionNode::~ExpressionNode() = default;

Textura::StringT<char16_t> ExpressionNode::GetDbgString() const
{
    return Written([this](TextW& stream) { DbgWrite(stream); });
}

Textura::StringT<char16_t> SimpleTextNode::GetSimpleString() const
{
    return Written([this](TextW& stream) { WriteToSimple(stream); });
}

} // namespace KelmarDef::Private
