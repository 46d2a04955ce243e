// Rich text (RTF) to plain text.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>

namespace vosk {

// How RTFToPlain ends a paragraph (\par, \sect, \page, a backslash before a line end)
// or a line break (\line):
//   0  CR LF
//   1  CR
//   2  LF
//   3  CR LF (the form of text handed to scripts)
// Forms 1 and 2 write one character per break, so that positions in the plain text
// count as a rich-text caret counts them; form 2 keeps line-based markers (a line
// feed followed by "***") readable. Any other value is taken as 0.
enum RTFLineEndForm
{
    rtfLineEndCrLf = 0,
    rtfLineEndCr = 1,
    rtfLineEndLf = 2,
    rtfLineEndScript = 3,
};

// The plain text of `rtf`: its visible characters with control words applied
// (\'hh read in Windows-1252, \uN with its fallback characters skipped as \ucN says,
// \{ \} \\ as the characters, \tab, \~ and the typographic quotes and dashes), and
// the destination groups (\fonttbl, \colortbl, \stylesheet, \info, \pict, every
// group opened with \*, and their kin) left out. A text that does not begin with
// "{\rtf" comes back unchanged. Never fails: a broken text gives what could be read.
Textura::StringT<char16_t> RTFToPlain(const Textura::LightStringT<char16_t>& rtf, int lineEndForm);
// The same for a string, which a text without "{\rtf" shares instead of a copy.
Textura::StringT<char16_t> RTFToPlain(const Textura::StringT<char16_t>& rtf, int lineEndForm);

// True when `rtf` shows no text: read as RTFToPlain reads it, it yields no character
// but paragraph and line breaks (an emptied rich-text editor still writes a closing
// \par). A text that does not begin with "{\rtf" is empty when it has no character.
bool RTFIsEmpty(const Textura::LightStringT<char16_t>& rtf);

// `text` with every line end (CR LF, a lone CR, a lone LF) written in the line-end
// form, as RTFToPlain writes its breaks; the other characters stay as they are.
Textura::StringT<char16_t> AdaptEOL(const Textura::LightStringT<char16_t>& text, int lineEndForm);

} // namespace vosk
