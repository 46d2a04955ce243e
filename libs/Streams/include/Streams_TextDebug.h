// Debug text: objects that can describe themselves in readable text.
//
// An object offers ITextDebugStreamable and writes its description to the 8-bit
// text stream it is given (line ends through the text writer, so as CR LF).
// dbg_WriteTo writes any object's description at a stream's position, GetTextDebug
// returns it as a string; for an object without the interface (or none) both give
// "[ITextDebugStreamable not supported]".
#pragma once

#include "Streams_Identities.h"
#include "Streams_Interfaces.h"

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

namespace Streams {

class ITextDebugStreamable : public IUnknown
{
public:
    virtual void dbg_WriteTo(ITextWriteStreamAPtr stream) const = 0;

protected:
    ~ITextDebugStreamable() = default;
};

using ITextDebugStreamablePtrC = Holdwell::CoPtrC<ITextDebugStreamable>;

// An empty stream raises the null-pointer error (or reaches the object empty).
void dbg_WriteTo(ITextWriteStreamAPtr stream, Holdwell::CoPtrC<IUnknown> object);

// The description collected in a stream of its own, which an object may keep: it
// lives on its references.
Textura::StringT<char> GetTextDebug(Holdwell::CoPtrC<IUnknown> object);

} // namespace Streams
