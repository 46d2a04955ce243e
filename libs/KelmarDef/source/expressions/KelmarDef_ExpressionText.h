// How the writers of expression trees put text on the two widths of text stream:
// the same characters either way, the narrow stream taking texts in the ANSI code
// page.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_String.h>

namespace KelmarDef::Private {

inline void Put(Streams::TextWriteStreamT<char16_t>& stream, const char* ascii)
{
    for (; *ascii; ++ascii)
        stream.WriteChar(static_cast<char16_t>(*ascii));
}
inline void Put(Streams::TextWriteStreamT<char>& stream, const char* ascii)
{
    stream.WriteString(ascii);
}
inline void Put(Streams::TextWriteStreamT<char16_t>& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(text);
}
inline void Put(Streams::TextWriteStreamT<char>& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(Textura::StringT<char>(text));
}

} // namespace KelmarDef::Private
