/*
 * Searches, changes, copies, converts and classifies texts given as a pointer and a count of
 * units. Templates in the unnamed namespace hold most of the logic, and the public overloads bind
 * them to char or char16_t and, for searches, to a locale and flags. A search slides a window over
 * the text and leaves the comparison to StrCompareEx, so it follows collation and not plain unit
 * values. StrMemCopyCP and StrCopyCP first measure the result through StrLenCP, which raises an
 * unknown code page as a system error, and then convert in a second pass.
 */
#include "Textura_Functions.h"

#include <Faulter_Errors.h>

#include <platform/chartype.h>
#include <platform/codepage.h>
#include <platform/locale.h>
#include <platform/syserror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace Textura {
namespace {

// ---- search ----------------------------------------------------------------------

// The equality test of one window: StrCompareEx under a locale and flags.
template <class T>
struct WindowEquals
{
    LCID locale;
    std::uint32_t flags;
    bool operator()(const T* window, const T* sub, int m) const
    {
        // Both sides have m units, so a passage that the collation holds equal to sub but that has
        // another number of units is not found.
        return StrCompareEx(locale, flags, window, m, sub, m) == 0;
    }
};

template <class T>
WindowEquals<T> Plain()
{
    return {LOCALE_USER_DEFAULT, SORT_STRINGSORT};
}
template <class T>
WindowEquals<T> IgnoringCase()
{
    return {LOCALE_USER_DEFAULT, SORT_STRINGSORT | NORM_IGNORECASE};
}

// An empty text or an empty sub counts as no match, so searching for nothing gives -1, a count of
// 0 or false, and never position 0.
template <class T>
bool BadSearch(const T* s, int n, const T* sub, int m)
{
    return !s || !sub || n < 1 || m < 1;
}

template <class T>
int FindFirst(WindowEquals<T> equals, const T* s, int n, const T* sub, int m)
{
    if (BadSearch(s, n, sub, m))
        return -1;
    // The last start tried is n - m. When sub is longer than the text, no window fits and the
    // answer is -1.
    for (int i = 0; i + m <= n; ++i)
        if (equals(s + i, sub, m))
            return i;
    return -1;
}

template <class T>
int FindLast(WindowEquals<T> equals, const T* s, int n, const T* sub, int m)
{
    if (BadSearch(s, n, sub, m))
        return -1;
    for (int i = n - m; i >= 0; --i)
        if (equals(s + i, sub, m))
            return i;
    return -1;
}

template <class T>
int CountAll(WindowEquals<T> equals, const T* s, int n, const T* sub, int m)
{
    if (BadSearch(s, n, sub, m))
        return 0;
    int count = 0;
    // A match is skipped whole, so overlapping matches are not counted: "aa" in "aaaa" matches at
    // 0 and 2 and gives 2, not 3.
    for (int i = 0; i + m <= n;) {
        if (equals(s + i, sub, m)) {
            ++count;
            i += m;
        } else {
            ++i;
        }
    }
    return count;
}

template <class T>
int FindNext(WindowEquals<T> equals, int start, const T* s, int n, const T* sub, int m)
{
    // start may equal n: the rest is then empty, and FindFirst answers -1 for it.
    if (BadSearch(s, n, sub, m) || start < 0 || start > n)
        return -1;
    const int found = FindFirst(equals, s + start, n - start, sub, m);
    // FindFirst counts from s + start, so a hit is moved back to an index in s, while -1 must stay
    // as it is.
    return found < 0 ? -1 : found + start;
}

template <class T>
int FindPrev(WindowEquals<T> equals, int start, const T* s, int n, const T* sub, int m)
{
    if (BadSearch(s, n, sub, m) || start < 0)
        return -1;
    // start is the highest index at which a match may begin, so the text is cut m units after it.
    // With n 10, m 3 and start 4 the limit is 7 and FindLast begins at 4; with start 9 the limit
    // stays 10 and it begins at 7. The sum is taken in long long because start + m can exceed an
    // int.
    const long long limit = std::min<long long>(n, static_cast<long long>(start) + m);
    return FindLast(equals, s, static_cast<int>(limit), sub, m);
}

template <class T>
bool StartsWith(WindowEquals<T> equals, const T* s, int n, const T* sub, int m)
{
    // The length test must come before the comparison, which reads m units of s.
    return !BadSearch(s, n, sub, m) && n >= m && equals(s, sub, m);
}

template <class T>
int FirstNonMatching(const T* a, int n, const T* b, int m)
{
    // Units are compared by value, without locale or flags. The test i >= m comes first so that b
    // is not read past its end: "abc" against "ab" gives 2.
    for (int i = 0; i < n; ++i)
        if (i >= m || a[i] != b[i])
            return i;
    // Reached when all n units of a agree with b, even if b goes on: "ab" against "abc" gives 2,
    // just as against "ab". A negative n gives 0.
    return std::max(n, 0);
}

template <class T>
bool OnlySpaces(const T* s, int n)
{
    // A null or empty text counts as blank.
    if (!s || n < 1)
        return true;
    return std::all_of(s, s + n, [](T c) { return IsSpace(c); });
}

// ---- in-place changes ----------------------------------------------------------

template <class T>
void Reverse(T* s, int n)
{
    if (s && n > 0)
        std::reverse(s, s + n);
}

template <class T>
void Capitalise(T* s, int n)
{
    if (!s || n < 1)
        return;
    // Only spaces end a word, and the rest of each word is lowered: "heLLO wORLD" becomes "Hello
    // World", while a letter after a hyphen is lowered like the others.
    bool atWordStart = true;
    for (int i = 0; i < n; ++i) {
        if (IsSpace(s[i])) {
            atWordStart = true;
            continue;
        }
        if (atWordStart)
            MakeUpper(s + i, 1);
        else
            MakeLower(s + i, 1);
        atWordStart = false;
    }
}

// ---- raw copies ----------------------------------------------------------------

template <class T>
int CopyTerminated(T* dst, const T* src, int n)
{
    // memmove allows src and dst to overlap, as when a text is shifted within its own buffer.
    if (src && n > 0)
        std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(n));
    // The terminator goes after the n units, so dst needs room for n + 1. A negative n writes
    // nothing and is returned unchanged.
    if (n >= 0)
        dst[n] = 0;
    return n;
}

template <class T>
int CopyTerminated(T* dst, int room, const T* src, int n)
{
    if (!dst || room < 1)
        return 0;
    // room includes the terminator: with room 5 and n 8, four units are copied, dst[4] is set to 0
    // and 4 is returned. A null src is treated as empty and still leaves a terminated dst.
    const int k = std::max(0, std::min(room - 1, src ? n : 0));
    if (k > 0)
        std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(k));
    dst[k] = 0;
    return k;
}

template <class T>
int CopyRaw(T* dst, const T* src, int n)
{
    if (src && n > 0)
        std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(n));
    return n;
}

template <class T>
int CopyRaw(T* dst, int room, const T* src, int n)
{
    // No terminator is written here, so all of room is available for text. The clamped count is
    // returned even when src is null and nothing was copied.
    const int k = std::max(0, std::min(room, n));
    if (src && k > 0)
        std::memmove(dst, src, sizeof(T) * static_cast<std::size_t>(k));
    return k;
}

// ---- code pages ----------------------------------------------------------------

// A converted length as int; an unknown code page (kUnknownCodePage, last error
// 87) is raised as that system error.
int CheckedLength(std::size_t length)
{
    // The marker for an unknown code page is tested before the range, so that it is not taken for
    // a length. If no last error is set, InvalidParameter stands in for it, which keeps the
    // failure from being reported with code 0.
    if (length == platform::kUnknownCodePage)
        Faulter::CheckSysError(platform::GetLastError() ? platform::GetLastError()
                                                        : platform::err::InvalidParameter);
    if (length > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    return static_cast<int>(length);
}

// Code pages that are ASCII below 0x80, byte for character: a text of ASCII alone is
// converted by widening or narrowing each unit, as the platform would convert it,
// without its look-ups (the session ids, header values and names the server converts
// on every request are ASCII).
bool IsAsciiCompatible(unsigned cp)
{
    return cp == platform::kCpUtf8 || cp == platform::kCp1252 || cp == platform::kCpLatin1 ||
           cp == platform::kCpAscii || cp == platform::kCp850;
}

// Narrow text eight bytes at a time.
template <class T>
bool IsAscii(const T* src, int n)
{
    int i = 0;
    // Only narrow text takes the word loop, since its mask tests one bit per byte; wide text is
    // checked unit by unit below.
    if constexpr (sizeof(T) == 1) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            // Copying the bytes out avoids an unaligned read, as src may start at any address.
            std::memcpy(&word, src + i, sizeof word);
            // The mask picks the top bit of each of the eight bytes, so a nonzero result means
            // that at least one is 0x80 or above.
            if (word & 0x8080808080808080u)
                return false;
        }
    }
    // Handles the last n % 8 bytes of narrow text. The unsigned cast matters where char is signed:
    // byte 0xE9 would otherwise be -23 and pass as ASCII.
    for (; i < n; ++i)
        if (static_cast<std::make_unsigned_t<T>>(src[i]) >= 0x80)
            return false;
    return true;
}

// The whole conversion's length, the first `room` units written to dst.
template <class To, class From>
std::size_t ConvertAscii(const From* src, int n, To* dst, std::size_t room)
{
    // A measuring call passes a null dst and room 0: nothing is written, yet the full length n is
    // returned.
    const std::size_t kept = std::min(room, static_cast<std::size_t>(n));
    for (std::size_t i = 0; dst && i < kept; ++i)
        dst[i] = static_cast<To>(src[i]);
    return static_cast<std::size_t>(n);
}

std::size_t Convert(unsigned cp, const char* src, int n, char16_t* dst, std::size_t room)
{
    // The code page is tested first, so text in other code pages is not scanned in vain.
    if (IsAsciiCompatible(cp) && IsAscii(src, n))
        return ConvertAscii(src, n, dst, room);
    return platform::DecodeText(cp, src, static_cast<std::size_t>(n), dst, room);
}
std::size_t Convert(unsigned cp, const char16_t* src, int n, char* dst, std::size_t room)
{
    if (IsAsciiCompatible(cp) && IsAscii(src, n))
        return ConvertAscii(src, n, dst, room);
    return platform::EncodeText(cp, src, static_cast<std::size_t>(n), dst, room);
}

// Converts all n characters; the destination holds the converted length.
template <class To, class From>
int ConvertAll(unsigned cp, To* dst, const From* src, int n)
{
    // dst must hold the whole converted length, which a caller can get beforehand from StrLenCP.
    // No terminator is added unless the n source units include one.
    const int length = StrLenCP(cp, src, n);
    if (length > 0)
        Convert(cp, src, n, dst, static_cast<std::size_t>(length));
    return length;
}

// Converts n characters and keeps the first `room` converted ones.
template <class To, class From>
int ConvertInto(unsigned cp, To* dst, int room, const From* src, int n)
{
    const int length = StrLenCP(cp, src, n);
    const int kept = std::max(0, std::min(room, length));
    // Everything fits, so the conversion goes straight into dst without a temporary. An empty
    // result also ends here and leaves dst untouched.
    if (kept == length) {
        if (kept > 0)
            Convert(cp, src, n, dst, static_cast<std::size_t>(kept));
        return kept;
    }
    // A multi-byte code page may not split a character where the room ends:
    // convert whole, then keep the prefix.
    std::basic_string<To> whole(static_cast<std::size_t>(length), To());
    // In UTF-8, "a" followed by U+00E9 takes the three bytes 61 C3 A9; with room 2 the caller
    // receives 61 C3. The prefix is cut by units, so its last character may be incomplete.
    Convert(cp, src, n, whole.data(), whole.size());
    std::memcpy(dst, whole.data(), sizeof(To) * static_cast<std::size_t>(kept));
    return kept;
}

// A zero-terminated text with its terminator; 0 for a null or empty one.
template <class To, class From>
int ConvertTerminated(unsigned cp, To* dst, const From* src)
{
    // Passing n + 1 converts the terminator along with the text and counts it: "ab" gives 3 in an
    // ASCII-compatible code page. For an empty text nothing is written, not even a terminator.
    const int n = StrLen(src);
    return n ? ConvertAll(cp, dst, src, n + 1) : 0;
}

// Writes a terminator after `length` characters and returns the length.
template <class T>
int Terminated(T* dst, int length)
{
    // dst needs one unit of room beyond length.
    dst[length] = 0;
    return length;
}

// ---- character classes -----------------------------------------------------------

constexpr unsigned char kSpace = Private::kClassSpace;
constexpr unsigned char kPunct = Private::kClassPunct;
constexpr unsigned char kCntrl = Private::kClassCntrl;

} // namespace

// The Contains and CountOccurrences families use the user's default locale; the IC forms add
// NORM_IGNORECASE. The Ex functions further down take locale and flags from the caller instead.
bool Contains(const char* s, int n, const char* sub, int m)
{
    return FindFirst(Plain<char>(), s, n, sub, m) >= 0;
}
bool Contains(const char16_t* s, int n, const char16_t* sub, int m)
{
    return FindFirst(Plain<char16_t>(), s, n, sub, m) >= 0;
}
bool ContainsIC(const char* s, int n, const char* sub, int m)
{
    return FindFirst(IgnoringCase<char>(), s, n, sub, m) >= 0;
}
bool ContainsIC(const char16_t* s, int n, const char16_t* sub, int m)
{
    return FindFirst(IgnoringCase<char16_t>(), s, n, sub, m) >= 0;
}

int CountOccurrences(const char* s, int n, const char* sub, int m)
{
    return CountAll(Plain<char>(), s, n, sub, m);
}
int CountOccurrences(const char16_t* s, int n, const char16_t* sub, int m)
{
    return CountAll(Plain<char16_t>(), s, n, sub, m);
}
int CountOccurrencesIC(const char* s, int n, const char* sub, int m)
{
    return CountAll(IgnoringCase<char>(), s, n, sub, m);
}
int CountOccurrencesIC(const char16_t* s, int n, const char16_t* sub, int m)
{
    return CountAll(IgnoringCase<char16_t>(), s, n, sub, m);
}

int FindFirstEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m)
{
    return FindFirst(WindowEquals<char>{locale, flags}, s, n, sub, m);
}
int FindFirstEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m)
{
    return FindFirst(WindowEquals<char16_t>{locale, flags}, s, n, sub, m);
}
int FindLastEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m)
{
    return FindLast(WindowEquals<char>{locale, flags}, s, n, sub, m);
}
int FindLastEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m)
{
    return FindLast(WindowEquals<char16_t>{locale, flags}, s, n, sub, m);
}
int FindNextEx(LCID locale, std::uint32_t flags, int start, const char* s, int n, const char* sub, int m)
{
    return FindNext(WindowEquals<char>{locale, flags}, start, s, n, sub, m);
}
int FindNextEx(LCID locale, std::uint32_t flags, int start, const char16_t* s, int n, const char16_t* sub,
               int m)
{
    return FindNext(WindowEquals<char16_t>{locale, flags}, start, s, n, sub, m);
}
int FindPrevEx(LCID locale, std::uint32_t flags, int start, const char* s, int n, const char* sub, int m)
{
    return FindPrev(WindowEquals<char>{locale, flags}, start, s, n, sub, m);
}
int FindPrevEx(LCID locale, std::uint32_t flags, int start, const char16_t* s, int n, const char16_t* sub,
               int m)
{
    return FindPrev(WindowEquals<char16_t>{locale, flags}, start, s, n, sub, m);
}
bool StartsWithEx(LCID locale, std::uint32_t flags, const char* s, int n, const char* sub, int m)
{
    return StartsWith(WindowEquals<char>{locale, flags}, s, n, sub, m);
}
bool StartsWithEx(LCID locale, std::uint32_t flags, const char16_t* s, int n, const char16_t* sub, int m)
{
    return StartsWith(WindowEquals<char16_t>{locale, flags}, s, n, sub, m);
}

int FindFirstNonMatchingChar(const char* a, int n, const char* b, int m)
{
    return FirstNonMatching(a, n, b, m);
}
int FindFirstNonMatchingChar(const char16_t* a, int n, const char16_t* b, int m)
{
    return FirstNonMatching(a, n, b, m);
}

bool ContainsOnlySpaces(const char* s, int n)
{
    return OnlySpaces(s, n);
}
bool ContainsOnlySpaces(const char16_t* s, int n)
{
    return OnlySpaces(s, n);
}

void MakeLower(char* s, int n)
{
    // The n > 0 test also keeps a negative count from turning into a huge unsigned one: -1 would
    // become 4294967295.
    if (s && n > 0)
        platform::CharLowerBuffA(s, static_cast<std::uint32_t>(n));
}
void MakeLower(char16_t* s, int n)
{
    if (s && n > 0)
        platform::CharLowerBuffW(s, static_cast<std::uint32_t>(n));
}
void MakeUpper(char* s, int n)
{
    if (s && n > 0)
        platform::CharUpperBuffA(s, static_cast<std::uint32_t>(n));
}
void MakeUpper(char16_t* s, int n)
{
    if (s && n > 0)
        platform::CharUpperBuffW(s, static_cast<std::uint32_t>(n));
}
void MakeFolded(char* s, int n)
{
    // Each byte is widened, folded and narrowed again. The _HashValueIC functions hash text folded
    // by MakeFolded, so a change to the folding changes those hash values.
    for (int i = 0; s && i < n; ++i) {
        const auto folded = static_cast<char16_t>(
            platform::FoldCaseChar(platform::AnsiToWide(static_cast<unsigned char>(s[i]))));
        const char back = platform::WideToAnsi(folded);
        // The folded character is kept only if its byte widens back to the same character.
        // Otherwise the original byte stays, and no substitute character gets into the text.
        if (platform::AnsiToWide(static_cast<unsigned char>(back)) == folded)
            s[i] = back;
    }
}
void MakeFolded(char16_t* s, int n)
{
    // Folding in place keeps the number of units, which the wide FoldedHash relies on when it
    // hashes n units afterwards.
    if (s && n > 0)
        platform::FoldCaseInPlace(s, static_cast<std::size_t>(n));
}
void MakeReverse(char* s, int n)
{
    Reverse(s, n);
}
void MakeReverse(char16_t* s, int n)
{
    Reverse(s, n);
}
void CapWords(char* s, int n)
{
    Capitalise(s, n);
}
void CapWords(char16_t* s, int n)
{
    Capitalise(s, n);
}
void MemSetChar(char* p, char c, int n)
{
    // n counts characters, not bytes, and no terminator is added.
    if (p && n > 0)
        std::fill(p, p + n, c);
}
void MemSetChar(char16_t* p, char16_t c, int n)
{
    if (p && n > 0)
        std::fill(p, p + n, c);
}

int StrCopy(char* dst, const char* src, int n)
{
    return CopyTerminated(dst, src, n);
}
int StrCopy(char16_t* dst, const char16_t* src, int n)
{
    return CopyTerminated(dst, src, n);
}
int StrCopy(char* dst, int room, const char* src, int n)
{
    return CopyTerminated(dst, room, src, n);
}
int StrCopy(char16_t* dst, int room, const char16_t* src, int n)
{
    return CopyTerminated(dst, room, src, n);
}
int StrMemCopy(char* dst, const char* src, int n)
{
    return CopyRaw(dst, src, n);
}
int StrMemCopy(char16_t* dst, const char16_t* src, int n)
{
    return CopyRaw(dst, src, n);
}
int StrMemCopy(char* dst, int room, const char* src, int n)
{
    return CopyRaw(dst, room, src, n);
}
int StrMemCopy(char16_t* dst, int room, const char16_t* src, int n)
{
    return CopyRaw(dst, room, src, n);
}

int StrLenCP(unsigned cp, const char* s, int n)
{
    FAULTER_ASSERT(n >= 0, "textura_functions2", 97);
    // A null destination with room 0 makes Convert measure only. A null or empty text gives 0
    // before the code page is looked at, so an unknown one goes unreported in that case.
    return s && n ? CheckedLength(Convert(cp, s, n, nullptr, 0)) : 0;
}
int StrLenCP(unsigned cp, const char16_t* s, int n)
{
    FAULTER_ASSERT(n >= 0, "textura_functions2", 110);
    return s && n ? CheckedLength(Convert(cp, s, n, nullptr, 0)) : 0;
}
int StrLenCP(unsigned cp, const char* s)
{
    const int n = StrLen(s);
    // The terminator is counted for a text that is not empty, to match what ConvertTerminated
    // writes; an empty text gives 0, not 1.
    return n ? StrLenCP(cp, s, n + 1) : 0;
}
int StrLenCP(unsigned cp, const char16_t* s)
{
    const int n = StrLen(s);
    return n ? StrLenCP(cp, s, n + 1) : 0;
}

int StrMemCopyCP(unsigned cp, char16_t* dst, const char* src, int n)
{
    return ConvertAll(cp, dst, src, n);
}
int StrMemCopyCP(unsigned cp, char* dst, const char16_t* src, int n)
{
    return ConvertAll(cp, dst, src, n);
}
int StrMemCopyCP(unsigned cp, char16_t* dst, int room, const char* src, int n)
{
    return ConvertInto(cp, dst, room, src, n);
}
int StrMemCopyCP(unsigned cp, char* dst, int room, const char16_t* src, int n)
{
    return ConvertInto(cp, dst, room, src, n);
}
int StrMemCopyCP(unsigned cp, char16_t* dst, const char* src)
{
    return ConvertTerminated(cp, dst, src);
}
int StrMemCopyCP(unsigned cp, char* dst, const char16_t* src)
{
    return ConvertTerminated(cp, dst, src);
}

int StrCopyCP(unsigned cp, char16_t* dst, const char* src, int n)
{
    return Terminated(dst, ConvertAll(cp, dst, src, n));
}
int StrCopyCP(unsigned cp, char* dst, const char16_t* src, int n)
{
    return Terminated(dst, ConvertAll(cp, dst, src, n));
}
int StrCopyCP(unsigned cp, char16_t* dst, int room, const char* src, int n)
{
    // One unit is held back for the terminator. With room 1 the result is an empty terminated
    // text, although the source is still measured and an unknown code page still raised.
    return dst && room > 0 ? Terminated(dst, ConvertInto(cp, dst, room - 1, src, n)) : 0;
}
int StrCopyCP(unsigned cp, char* dst, int room, const char16_t* src, int n)
{
    return dst && room > 0 ? Terminated(dst, ConvertInto(cp, dst, room - 1, src, n)) : 0;
}
int StrCopyCP(unsigned cp, char16_t* dst, const char* src)
{
    // The converted text brings its own terminator and a further zero follows it: "ab" in an
    // ASCII-compatible code page fills four units and returns 3. An empty text writes a single
    // zero and returns 0.
    return Terminated(dst, ConvertTerminated(cp, dst, src));
}
int StrCopyCP(unsigned cp, char* dst, const char16_t* src)
{
    return Terminated(dst, ConvertTerminated(cp, dst, src));
}

int ConvMemCopyT<char16_t, char>::Copy(char16_t* dst, const char* src, int srcLen, int dstLen)
{
    // Nothing is measured here: the caller supplies dstLen, and it is returned whatever the
    // decoder reports.
    if (src && dstLen > 0 && srcLen > 0)
        platform::DecodeText(platform::kCpAcp, src, static_cast<std::size_t>(srcLen), dst,
                             static_cast<std::size_t>(dstLen));
    return dstLen;
}

int ConvMemCopyT<char, char16_t>::Copy(char* dst, const char16_t* src, int srcLen, int dstLen)
{
    if (src && dstLen > 0 && srcLen > 0)
        platform::EncodeText(platform::kCpAcp, src, static_cast<std::size_t>(srcLen), dst,
                             static_cast<std::size_t>(dstLen));
    return dstLen;
}

char ConvertChar(unsigned cp, char16_t c)
{
    char out[8];
    const std::size_t n = platform::EncodeText(cp, &c, 1, out, sizeof out);
    // Any result other than one byte becomes '?', including the unknown code page marker: U+00E9
    // takes two bytes in UTF-8 and so gives '?'. No error is raised.
    return n == 1 ? out[0] : '?';
}

char16_t ConvertChar(unsigned cp, char c)
{
    char16_t out[2];
    const std::size_t n = platform::DecodeText(cp, &c, 1, out, 2);
    // An unknown code page gives '?', whereas a byte that does not decode to exactly one unit
    // gives the replacement character U+FFFD.
    if (n == platform::kUnknownCodePage)
        return u'?';
    return n == 1 ? out[0] : char16_t(0xFFFD);
}

bool GetDefaultAnsiCodePageForLocale(LCID locale, int& cp)
{
    // cp stays 0 on every failing return, as the parsed value is stored only once the whole answer
    // has been accepted.
    cp = 0;
    // Room for five digits and the terminator, as in "65001"; so few digits cannot overflow value.
    char16_t answer[6] = {};
    const int written = platform::GetLocaleInfoW(locale, platform::LOCALE_IDEFAULTANSICODEPAGE, answer, 6);
    if (written <= 0)
        return false;
    const char16_t* p = answer;
    // The count returned includes the terminator: "1252" gives 5, so end is answer + 4 and the
    // digits build up as 1, 12, 125, 1252.
    const char16_t* end = answer + written - 1; // without the terminator
    while (p < end && IsSpace(*p))
        ++p;
    long value = 0;
    const char16_t* digits = p;
    while (p < end && *p >= u'0' && *p <= u'9')
        value = value * 10 + (*p++ - u'0');
    if (p == digits)
        return false;
    while (p < end && IsSpace(*p))
        ++p;
    // Anything but spaces after the digits rejects the answer, so a number followed by other text
    // is not accepted in part.
    if (p != end)
        return false;
    cp = static_cast<int>(value);
    return true;
}

namespace Private {

// The wide classes by Unicode's properties (the platform's character types).
bool HasWideClass(char16_t c, unsigned char cls)
{
    // cls is a mask and may name several classes; one that applies is enough. Its bits are matched
    // to the platform's one by one, because the two sets are defined separately.
    const std::uint16_t bits = platform::GetCharType1(c);
    return ((cls & kSpace) && (bits & platform::C1_SPACE)) ||
           ((cls & kPunct) && (bits & platform::C1_PUNCT)) || ((cls & kCntrl) && (bits & platform::C1_CNTRL));
}

} // namespace Private

std::uint16_t GetCharType(LCID locale, char c)
{
    std::uint16_t type = 0;
    // The narrow form needs a locale to know which character the byte stands for; the wide form
    // below does without. Both raise the platform's last error if the query fails.
    if (!platform::GetStringTypeA(locale, platform::CT_CTYPE1, &c, 1, &type))
        Faulter::CheckSysError(platform::GetLastError());
    return type;
}

std::uint16_t GetCharType(char16_t c)
{
    std::uint16_t type = 0;
    if (!platform::GetStringTypeW(platform::CT_CTYPE1, &c, 1, &type))
        Faulter::CheckSysError(platform::GetLastError());
    return type;
}

} // namespace Textura
