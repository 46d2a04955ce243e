/*
 * Writes an object's debug text to a stream or returns it as a string, with a fixed notice
 * standing in for objects that are null or do not offer ITextDebugStreamable.
 */
#include "Streams_TextDebug.h"

#include "Streams_DynamicMemTypedStreams.h"

namespace Streams {

namespace {

constexpr char kNotSupported[] = "[ITextDebugStreamable not supported]";

// The object's interface, or empty: not answering is no error here.
ITextDebugStreamablePtrC DebugInterfaceOf(const Holdwell::CoPtrC<IUnknown>& object)
{
    if (!object)
        return nullptr;
    void* found = nullptr;
    // QueryInterface is not const, hence the cast; the result goes back to being const.
    if (const_cast<IUnknown*>(object.Get())->QueryInterface(uuidT<ITextDebugStreamable>::uuid(), &found) < 0)
        return nullptr;
    return ITextDebugStreamablePtrC(static_cast<const ITextDebugStreamable*>(found));
}

} // namespace

void dbg_WriteTo(ITextWriteStreamAPtr stream, Holdwell::CoPtrC<IUnknown> object)
{
    const ITextDebugStreamablePtrC streamable = DebugInterfaceOf(object);
    if (!streamable)
        stream->WriteString(kNotSupported);
    else
        streamable->dbg_WriteTo(stream);
}

Textura::StringT<char> GetTextDebug(Holdwell::CoPtrC<IUnknown> object)
{
    // The text is collected in a growing memory stream, so its length need not be known
    // beforehand.
    const DynamicMemTextWriteStreamAPtr text = DynamicMemTextWriteStreamA::Create();
    dbg_WriteTo(ITextWriteStreamAPtr(text), std::move(object));
    return text->GetString();
}

} // namespace Streams
