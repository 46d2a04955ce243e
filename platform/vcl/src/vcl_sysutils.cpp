/*
 * Helpers for byte strings: comparison, validation, C-string copies, and conversion to integers
 * and UTF-16. The ASCII comparisons fold case through one small helper, while the Ansi ones and
 * the binary one pass pointers and lengths on to Textura. Integer parsing reports bad input
 * through its result instead of throwing. The window text conversions both go through code page
 * 1252, so text takes the same mapping in either direction.
 */
#include "platform/vcl/vcl_sysutils.h"

#include <Textura_Compare.h>
#include <platform/codepage.h>

#include <cstdint>
#include <cstring>

namespace Vcl {
namespace {

// Returns unsigned so that bytes from 0x80 up count as 128 to 255 in the subtraction in
// CompareText, whether or not char is signed.
unsigned char AsciiUpper(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

} // namespace

// The sign gives the order: the first differing folded bytes decide, then the lengths. "ab"
// against "ABC" gives -1.
int CompareText(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    const int n = a.Length() < b.Length() ? a.Length() : b.Length();
    for (int i = 0; i < n; ++i) {
        const int d = AsciiUpper(a[i]) - AsciiUpper(b[i]);
        if (d != 0)
            return d;
    }
    return a.Length() - b.Length();
}

bool SameText(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    return a.Length() == b.Length() && CompareText(a, b) == 0;
}

int AnsiCompareText(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    return Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length());
}

int AnsiCompareStr(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

bool AnsiSameText(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    return AnsiCompareText(a, b) == 0;
}

bool SameBytes(Textura::LightStringT<char> a, Textura::LightStringT<char> b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

bool IsValidIdent(Textura::LightStringT<char> text)
{
    if (text.IsEmpty() || !IsIdentStart(text[0]))
        return false;
    for (int i = 1; i < text.Length(); ++i)
        if (!IsIdentStart(text[i]) && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    return true;
}

char* StrNew(const char* s)
{
    if (!s)
        return nullptr;
    const std::size_t n = std::strlen(s) + 1;
    char* copy = new char[n];
    std::memcpy(copy, s, n);
    return copy;
}

// Pairs with the new[] in StrNew; null is accepted, as delete[] ignores it.
void StrDispose(char* s)
{
    delete[] s;
}

// Leaves value untouched on failure. Leading spaces are skipped, but a trailing one fails, as does
// a sign or prefix without digits.
bool TryStrToInt(const AnsiString& text, std::int32_t& value)
{
    const char* p = text.c_str();
    const char* const end = p + text.Length();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int radix = 10;
    if (p < end && *p == '$') {
        radix = 16;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        radix = 16;
        p += 2;
    }
    if (p == end)
        return false;
    // The negative decimal range is one larger, so "-2147483648" parses. Hexadecimal may fill all
    // 32 bits: "$FFFFFFFF" gives -1.
    const std::uint64_t limit = radix == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t magnitude = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // The 64-bit sum cannot wrap, because the previous magnitude was at most 0xFFFFFFFF.
        magnitude = magnitude * std::uint64_t(radix) + std::uint64_t(digit);
        if (magnitude > limit)
            return false;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Negating as unsigned avoids signed overflow for 0x80000000.
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

std::u16string AnsiToWindowText(const AnsiString& text)
{
    return platform::Decode(platform::kCp1252,
                            std::string_view(text.c_str() ? text.c_str() : "", text.Length()));
}

AnsiString WindowTextToAnsi(std::u16string_view text)
{
    const std::string narrow = platform::Encode(platform::kCp1252, text);
    return AnsiString(narrow.data(), int(narrow.size()));
}

} // namespace Vcl
