// The free string functions: search and count inside a character range, in-place
// case and order changes, raw copies, code-page conversions and character classes.
//
// Every function exists for narrow (char) and wide (char16_t, UTF-16) text with the
// same behaviour and works on a pointer and a count; a terminator is read or written
// only where a function says so. Counts and positions are in code units.
//
// The searches are linguistic: a window of the text matches when StrCompareEx (or
// StrCompare/StrCompareIC) calls it equal to the searched text. Never use them for
// bytes or markers (sort-key separators, tags); search those exactly.
#pragma once

#include "Textura_Compare.h"

#include <cstdint>
#include <type_traits>

namespace Textura {

// The ANSI code page (Windows-1252 here).
inline constexpr unsigned CP_ACP = 0;

// ---- search and count -----------------------------------------------------------

// True when some window of m characters of s compares equal to sub (StrCompare).
// False when s or sub is null or n or m is below 1.
bool Contains(const char* s, int n, const char* sub, int m);
bool Contains(const char16_t* s, int n, const char16_t* sub, int m);
bool ContainsIC(const char* s, int n, const char* sub, int m);
bool ContainsIC(const char16_t* s, int n, const char16_t* sub, int m);

// Non-overlapping occurrences: a match counts and the scan jumps m characters,
// otherwise it moves one. 0 for null or empty arguments.
int CountOccurrences(const char* s, int n, const char* sub, int m);
int CountOccurrences(const char16_t* s, int n, const char16_t* sub, int m);
int CountOccurrencesIC(const char* s, int n, const char* sub, int m);
int CountOccurrencesIC(const char16_t* s, int n, const char16_t* sub, int m);

// Index of the first (last) window equal to sub under StrCompareEx(locale, flags),
// or -1; -1 also for null arguments or counts of 0 or less.
int FindFirstEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m);
int FindFirstEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m);
int FindLastEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m);
int FindLastEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m);
// FindFirstEx over the characters from `start` (0 to n) on; the index counts from s.
int FindNextEx(LCID locale, std::uint32_t flags, int start, const char* s, int n, const char* sub, int m);
int FindNextEx(LCID locale, std::uint32_t flags, int start, const char16_t* s, int n, const char16_t* sub,
               int m);
// The last occurrence that begins at or before `start`.
int FindPrevEx(LCID locale, std::uint32_t flags, int start, const char* s, int n, const char* sub, int m);
int FindPrevEx(LCID locale, std::uint32_t flags, int start, const char16_t* s, int n, const char16_t* sub,
               int m);
// True when the first m characters of s (n >= m > 0) compare equal to sub.
bool StartsWithEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m);
bool StartsWithEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m);

// The first index i below n at which i reaches m or a[i] differs from b[i] (code
// units compared exactly); n when there is none.
int FindFirstNonMatchingChar(const char* a, int n, const char* b, int m);
int FindFirstNonMatchingChar(const char16_t* a, int n, const char16_t* b, int m);

// True for a null s, n below 1, or text made only of IsSpace characters.
bool ContainsOnlySpaces(const char* s, int n);
bool ContainsOnlySpaces(const char16_t* s, int n);

// ---- in-place changes (nothing for a null pointer or n of 0 or less) ----------

// Simple one-to-one case mapping; narrow text is mapped in Windows-1252.
void MakeLower(char* s, int n);
void MakeLower(char16_t* s, int n);
void MakeUpper(char* s, int n);
void MakeUpper(char16_t* s, int n);
// Simple case folding, the one by which StrCompareIC ignores case and _HashValueIC
// hashes; narrow text is folded in Windows-1252, a byte whose folding that code page
// lacks kept as it is. Unlike upper-casing it unites "ß" with "ẞ" and "k" with the
// Kelvin sign.
void MakeFolded(char* s, int n);
void MakeFolded(char16_t* s, int n);
void MakeReverse(char* s, int n);
void MakeReverse(char16_t* s, int n);
// The first character of each run of non-space characters upper case, the rest lower.
void CapWords(char* s, int n);
void CapWords(char16_t* s, int n);
void MemSetChar(char* p, char c, int n);
void MemSetChar(char16_t* p, char16_t c, int n);

// ---- raw copies (same width; the ranges may overlap) ---------------------------

// Length of a zero-terminated text; 0 for null.
template <class T>
inline int StrLen(const T* s)
{
    if (!s)
        return 0;
    const T* p = s;
    while (*p)
        ++p;
    return static_cast<int>(p - s);
}

// Copies n characters (when src is not null and n > 0) and writes a terminator at
// dst[n] (n >= 0). Returns n.
int StrCopy(char* dst, const char* src, int n);
int StrCopy(char16_t* dst, const char16_t* src, int n);
// Copies k = min(room - 1, n) characters and a terminator at dst[k]; returns k.
int StrCopy(char* dst, int room, const char* src, int n);
int StrCopy(char16_t* dst, int room, const char16_t* src, int n);
// Copies n (or min(room, n)) characters; no terminator.
int StrMemCopy(char* dst, const char* src, int n);
int StrMemCopy(char16_t* dst, const char16_t* src, int n);
int StrMemCopy(char* dst, int room, const char* src, int n);
int StrMemCopy(char16_t* dst, int room, const char16_t* src, int n);

// ---- code pages ----------------------------------------------------------------
//
// cp is a Windows code page number (0: the ANSI code page). Conversions never fail
// on bad input (platform/codepage.h); an unknown code page raises system error 87.
// A negative count fails the assertion "len >= 0". A converted length beyond what
// int holds raises std::bad_alloc.

// Wide characters that n bytes give / bytes that n wide characters give.
int StrLenCP(unsigned cp, const char* s, int n);
int StrLenCP(unsigned cp, const char16_t* s, int n);
// The same for a zero-terminated text, its terminator counted; 0 for null or empty.
int StrLenCP(unsigned cp, const char* s);
int StrLenCP(unsigned cp, const char16_t* s);

// Converts n characters into dst, which holds StrLenCP(cp, src, n); returns that count.
int StrMemCopyCP(unsigned cp, char16_t* dst, const char* src, int n);
int StrMemCopyCP(unsigned cp, char* dst, const char16_t* src, int n);
// Keeps at most `room` converted characters (the first ones); returns the count kept.
int StrMemCopyCP(unsigned cp, char16_t* dst, int room, const char* src, int n);
int StrMemCopyCP(unsigned cp, char* dst, int room, const char16_t* src, int n);
// A zero-terminated text with its terminator; returns the count with it.
int StrMemCopyCP(unsigned cp, char16_t* dst, const char* src);
int StrMemCopyCP(unsigned cp, char* dst, const char16_t* src);
// As StrMemCopyCP, then a terminator after the converted characters.
int StrCopyCP(unsigned cp, char16_t* dst, const char* src, int n);
int StrCopyCP(unsigned cp, char* dst, const char16_t* src, int n);
// Keeps at most room - 1 converted characters and a terminator; returns the count kept.
int StrCopyCP(unsigned cp, char16_t* dst, int room, const char* src, int n);
int StrCopyCP(unsigned cp, char* dst, int room, const char16_t* src, int n);
// A zero-terminated text with its terminator, and one more terminator after it.
int StrCopyCP(unsigned cp, char16_t* dst, const char* src);
int StrCopyCP(unsigned cp, char* dst, const char16_t* src);

// The cross-width copies of the string classes: converts srcLen characters into
// dstLen characters in the ANSI code page (when src is not null and dstLen > 0);
// returns dstLen.
template <class To, class From>
struct ConvMemCopyT;

template <>
struct ConvMemCopyT<char16_t, char>
{
    static int Copy(char16_t* dst, const char* src, int srcLen, int dstLen);
};

template <>
struct ConvMemCopyT<char, char16_t>
{
    static int Copy(char* dst, const char16_t* src, int srcLen, int dstLen);
};

// One character in the code page ('?' for an unknown code page or a character it
// cannot hold; U+FFFD for a byte that does not decode alone).
char ConvertChar(unsigned cp, char16_t c);
char16_t ConvertChar(unsigned cp, char c);

// The locale's default ANSI code page (LOCALE_IDEFAULTANSICODEPAGE). False, and cp
// 0, when the locale has none or the answer is not a whole decimal number.
bool GetDefaultAnsiCodePageForLocale(LCID locale, int& cp);

// ---- character classes ---------------------------------------------------------
//
// Fixed and locale-independent: narrow characters are classified as the C locale
// does (ASCII only; every byte from 0x80 is none of these), wide characters by
// their Unicode properties (space: White_Space; punctuation: P* and S*; control:
// Cc and Cf).

// The ASCII classes are decided inline (the parsers test every character); wide
// characters beyond ASCII ask the platform.
namespace Private {

enum : unsigned char
{
    kClassSpace = 1,
    kClassPunct = 2,
    kClassCntrl = 4,
};

constexpr unsigned char AsciiClasses(unsigned c)
{
    unsigned char classes = 0;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
        classes |= kClassSpace;
    if (c < 0x20 || c == 0x7F)
        classes |= kClassCntrl;
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E))
        classes |= kClassPunct;
    return classes;
}

struct AsciiClassTable
{
    unsigned char classes[128];
};

inline constexpr AsciiClassTable kAsciiClassTable = [] {
    AsciiClassTable table{};
    for (unsigned c = 0; c < 128; ++c)
        table.classes[c] = AsciiClasses(c);
    return table;
}();

bool HasWideClass(char16_t c, unsigned char classes); // c from 0x80

inline bool HasClass(char c, unsigned char classes)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && (kAsciiClassTable.classes[u] & classes) != 0;
}
inline bool HasClass(char16_t c, unsigned char classes)
{
    return c < 0x80 ? (kAsciiClassTable.classes[c] & classes) != 0 : HasWideClass(c, classes);
}

} // namespace Private

inline bool IsSpace(char c)
{
    return Private::HasClass(c, Private::kClassSpace);
}
inline bool IsSpace(char16_t c)
{
    return Private::HasClass(c, Private::kClassSpace);
}
inline bool IsPunct(char c)
{
    return Private::HasClass(c, Private::kClassPunct);
}
inline bool IsPunct(char16_t c)
{
    return Private::HasClass(c, Private::kClassPunct);
}
inline bool IsSpaceOrPunct(char c)
{
    return Private::HasClass(c, Private::kClassSpace | Private::kClassPunct);
}
inline bool IsSpaceOrPunct(char16_t c)
{
    return Private::HasClass(c, Private::kClassSpace | Private::kClassPunct);
}
inline bool IsCntrl(char c)
{
    return Private::HasClass(c, Private::kClassCntrl);
}
inline bool IsCntrl(char16_t c)
{
    return Private::HasClass(c, Private::kClassCntrl);
}

// The value of a digit in radixes up to 36 (ASCII digits and letters of either
// case), or -1.
template <class T>
constexpr int DigitValue(T ch)
{
    const auto u = static_cast<std::make_unsigned_t<T>>(ch);
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return -1;
}

// The CT_CTYPE1 bits (platform/chartype.h) of a byte read in the locale's ANSI code
// page, and of a wide character.
std::uint16_t GetCharType(LCID locale, char c);
std::uint16_t GetCharType(char16_t c);

} // namespace Textura
