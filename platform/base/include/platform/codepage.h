// Code pages: narrow text in a Windows code page <-> UTF-16.
//
// Code page 0 (the ANSI code page) and 3 are Windows-1252, 1 (the OEM code page)
// is 850, 65001 is UTF-8; these and 1252, 850, 20127, 28591 and 1200/1201
// (UTF-16 little/big endian bytes) are converted by tables of our own. Every
// other code page goes through iconv as "CP<number>" (or its usual name).
//
// Conversions never fail on bad input: bytes that do not decode give U+FFFD
// (for UTF-8 one per maximal subpart of an ill-formed sequence), characters a
// code page cannot hold become '?'. Only an unknown code page is an error: the
// functions then return kUnknownCodePage and set the last error to 87.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint32_t kCpAcp = 0;
inline constexpr std::uint32_t kCpOemCp = 1;
inline constexpr std::uint32_t kCpMacCp = 2;
inline constexpr std::uint32_t kCpThreadAcp = 3;
inline constexpr std::uint32_t kCp1252 = 1252;
inline constexpr std::uint32_t kCp850 = 850;
inline constexpr std::uint32_t kCpUtf16LE = 1200;
inline constexpr std::uint32_t kCpUtf16BE = 1201;
inline constexpr std::uint32_t kCpAscii = 20127;
inline constexpr std::uint32_t kCpLatin1 = 28591;
inline constexpr std::uint32_t kCpUtf8 = 65001;

inline constexpr std::size_t kUnknownCodePage = static_cast<std::size_t>(-1);

// The code page that 0 to 3 stand for, and other numbers unchanged.
std::uint32_t ResolveCodePage(std::uint32_t codePage);

bool IsValidCodePage(std::uint32_t codePage);

// Converts n bytes to UTF-16. Writes at most `room` units to dst (dst may be null
// when room is 0) and returns the number of units of the whole conversion.
std::size_t DecodeText(std::uint32_t codePage, const char* src, std::size_t n, char16_t* dst,
                       std::size_t room);

// Converts n UTF-16 units to bytes. Writes at most `room` bytes and returns the
// byte count of the whole conversion. *usedDefault, when given, tells whether a
// character had to become '?' (or U+FFFD for a lone surrogate in UTF-8).
std::size_t EncodeText(std::uint32_t codePage, const char16_t* src, std::size_t n, char* dst,
                       std::size_t room, bool* usedDefault = nullptr);

// Whole-string forms; an unknown code page gives an empty result and last error 87.
std::u16string Decode(std::uint32_t codePage, std::string_view text);
std::string Encode(std::uint32_t codePage, std::u16string_view text, bool* usedDefault = nullptr);

// Single characters in the ANSI code page (1252), the common case.
char16_t AnsiToWide(unsigned char c);
char WideToAnsi(char16_t c); // '?' when 1252 has no byte for it

// UTF-16 helpers.
std::size_t Utf16Length(const char16_t* s); // units before the terminator; 0 for null
int Utf16Compare(const char16_t* a, std::size_t n, const char16_t* b, std::size_t m); // code-unit order
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace platform
