// The text form of form files and its conversions to and from the binary form (the
// grammar is documented beside the conversion, vcl_objecttext.cpp; the writer's
// layout beside the writer, vcl_textwriter.cpp).
//
// ObjectTextToBinary reads one object from the input's position (the stream is left
// just after its last "end") and writes its binary form at the output's position;
// syntax errors raise EParserError "<message> on line <n>". An output that is a
// TMemoryStream also receives the text's lines of what was written, so that the
// reader's errors name them (vcl_reader.h).
//
// ObjectBinaryToText reads one binary form from the input's position and writes its
// text in the writer's layout, ASCII only; the reader's errors for what is no form,
// and EReadError "Invalid stream format" / "Invalid property value" for a name or an
// identifier that no text can spell, or EWriteError "Invalid property value" for a
// number that is not finite.
//
// TestStreamFormat tells the form a stream holds from its position, which it leaves
// where it was: sofBinary behind the signature "TPF0", sofText when the first word
// (after a UTF-8 byte-order mark and blanks) is "object", "inherited" or "inline" in
// any ASCII case, else sofUnknown.
#pragma once

#include "platform/vcl/vcl_streams.h"

namespace Vcl {

enum class TStreamOriginalFormat
{
    sofUnknown,
    sofBinary,
    sofText
};
using enum TStreamOriginalFormat;

void ObjectTextToBinary(TStream* input, TStream* output);
void ObjectBinaryToText(TStream* input, TStream* output);
TStreamOriginalFormat TestStreamFormat(TStream* stream);

} // namespace Vcl
