// Character classes, case mapping and case folding, from ICU's Unicode
// properties: the same answers in every locale and never dependent on setlocale.
//
// Case mapping is Unicode's simple one-to-one mapping ("ß" stays "ß" in upper
// case, "ẞ" becomes "ß" in lower case; no Turkish dotted/dotless i rule). Case
// folding is Unicode's simple folding, the form in which identifiers are looked up
// ignoring case: two texts are equal ignoring case exactly when their foldings are
// equal unit for unit. Such look-ups are ordinal, never linguistic.
//
// A surrogate pair is classified and mapped as the one character it encodes; a
// lone surrogate is left as it is. A mapping that would need a different number
// of code units (none does in current Unicode) leaves the character unchanged, so
// lengths never change.
#pragma once

#include "platform/locale.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint32_t CT_CTYPE1 = 0x0001;

inline constexpr std::uint16_t C1_UPPER = 0x0001;   // Lu, Lt
inline constexpr std::uint16_t C1_LOWER = 0x0002;   // Ll
inline constexpr std::uint16_t C1_DIGIT = 0x0004;   // Nd
inline constexpr std::uint16_t C1_SPACE = 0x0008;   // White_Space (tab, line ends, Zs, Zl, Zp, U+0085)
inline constexpr std::uint16_t C1_PUNCT = 0x0010;   // P* and S*
inline constexpr std::uint16_t C1_CNTRL = 0x0020;   // Cc and Cf
inline constexpr std::uint16_t C1_BLANK = 0x0040;   // tab and Zs
inline constexpr std::uint16_t C1_XDIGIT = 0x0080;  // 0-9, a-f, A-F, their full-width forms, other Nd
inline constexpr std::uint16_t C1_ALPHA = 0x0100;   // L*
inline constexpr std::uint16_t C1_DEFINED = 0x0200; // any assigned character

// The CT_CTYPE1 bits of one character (a code point, not a code unit).
std::uint16_t GetCharType1(char32_t c);

// Fills charType[i] with the CT_CTYPE1 bits of src[i] for n units (n -1: up to and
// including the terminating zero). Both units of a surrogate pair get the bits of
// the pair's character; a lone surrogate gets C1_DEFINED only. Returns false (last
// error 87 or 1004) for a null argument, n below -1 or an info type other than
// CT_CTYPE1.
bool GetStringTypeW(std::uint32_t infoType, const char16_t* src, int n, std::uint16_t* charType);
// The same for narrow text, each byte read in the LCID's ANSI code page.
bool GetStringTypeA(LCID lcid, std::uint32_t infoType, const char* src, int n, std::uint16_t* charType);

// Maps n units in place and returns n (0 for null). The narrow forms work in the
// ANSI code page (1252); a byte whose mapping that code page lacks stays as it is.
std::uint32_t CharUpperBuffW(char16_t* s, std::uint32_t n);
std::uint32_t CharLowerBuffW(char16_t* s, std::uint32_t n);
std::uint32_t CharUpperBuffA(char* s, std::uint32_t n);
std::uint32_t CharLowerBuffA(char* s, std::uint32_t n);

char32_t ToUpperChar(char32_t c);
char32_t ToLowerChar(char32_t c);
char32_t FoldCaseChar(char32_t c);

// Simple case folding of n units in place.
void FoldCaseInPlace(char16_t* s, std::size_t n);
std::u16string FoldCase(std::u16string_view text);

// Ordinal compare (code-unit order), after simple case folding when ignoreCase is
// true. Returns CSTR_LESS_THAN (1), CSTR_EQUAL (2) or CSTR_GREATER_THAN (3); n or
// m of -1 means "up to the terminating zero".
int CompareStringOrdinal(const char16_t* a, int n, const char16_t* b, int m, bool ignoreCase);

} // namespace platform
