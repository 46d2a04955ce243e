// The class library's string types and the text functions of its run-time unit that
// the component core needs: comparisons, identifiers and heap strings.
//
// Names of classes, components, properties, methods and identifiers are ASCII
// identifiers, compared ignoring ASCII case (CompareText, SameText) and never
// linguistically. Texts the user reads are compared by the user locale's collation
// (AnsiCompareText, AnsiCompareStr), as string lists do.
#pragma once

#include <Textura_String.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Vcl {

// Narrow text holds Windows-1252 bytes; wide text UTF-16 units.
using AnsiString = Textura::StringT<char>;
using WideString = Textura::StringT<char16_t>;

// <0, 0 or >0: the texts compared byte by byte with 'a'..'z' taken as 'A'..'Z'.
int CompareText(Textura::LightStringT<char> a, Textura::LightStringT<char> b);
bool SameText(Textura::LightStringT<char> a, Textura::LightStringT<char> b);

// The user locale's collation, ignoring case or with it.
int AnsiCompareText(Textura::LightStringT<char> a, Textura::LightStringT<char> b);
int AnsiCompareStr(Textura::LightStringT<char> a, Textura::LightStringT<char> b);
bool AnsiSameText(Textura::LightStringT<char> a, Textura::LightStringT<char> b);

// Byte for byte: the texts are the same.
bool SameBytes(Textura::LightStringT<char> a, Textura::LightStringT<char> b);

// An ASCII letter or "_" followed by letters, digits and "_".
bool IsValidIdent(Textura::LightStringT<char> text);

// The integer syntax of StrToInt: blanks before it, a sign, then decimal digits, or
// hexadecimal ones after "$" or "0x" (whose value may take all 32 bits, so that
// "$FF00000F" reads as a negative number); nothing after. False, with `value`
// untouched, for anything else or a value out of range.
bool TryStrToInt(const AnsiString& text, std::int32_t& value);

// Narrow (1252) text as the windows take it, UTF-16, and back (a character 1252 has
// not becomes "?").
std::u16string AnsiToWindowText(const AnsiString& text);
AnsiString WindowTextToAnsi(std::u16string_view text);

// Zero-terminated 8-bit strings on the heap: StrNew copies `s` (null for null), and
// only StrDispose frees what it made (null is allowed).
char* StrNew(const char* s);
void StrDispose(char* s);

} // namespace Vcl
