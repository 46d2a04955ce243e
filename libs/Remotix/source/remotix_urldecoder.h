// The URL decoder of display names: percent-encoded UTF-8 to UTF-16.
//
//   "%" hex hex     one byte; a byte below 0xC0 (and 0xFE, 0xFF, which start no
//                   sequence) is the character itself; 0xC0-0xDF, 0xE0-0xEF,
//                   0xF0-0xF7, 0xF8-0xFB, 0xFC-0xFD lead a sequence of 2 to 6 bytes
//                   whose following bytes each add their low six bits
//   anything else   the character unchanged ("+" stays "+", a lone "%" stays "%");
//                   inside a sequence it ends the sequence early with the value so
//                   far and is read again
//
// A value above U+FFFF becomes its surrogate pair; a five- or six-byte form or a value
// above U+10FFFF becomes U+FFFD.
#pragma once

#include <Textura_String.h>

namespace Remotix::Private {

Textura::StringT<char16_t> DecodeURL(const Textura::StringT<char16_t>& text);

} // namespace Remotix::Private
