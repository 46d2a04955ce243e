#include "Textura_Compare.h"

#include "Textura_Functions.h"

#include <platform/chartype.h>
#include <platform/codepage.h>
#include <platform/locale.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Textura {
namespace {

// Narrow text is compared in the locale's ANSI code page by the platform.
int PlatformCompare(LCID locale, std::uint32_t flags, const char* a, int n, const char* b, int m)
{
    return platform::CompareStringA(locale, flags, a, n, b, m);
}

// Short narrow texts of ASCII alone are widened here: every ANSI code page a locale
// names is ASCII below 0x80, so they decode to these units, and the wide compare gives
// what the platform's narrow one would, without its decoding copies and its look-up of
// the locale's code page (the header values the server compares on every request).
constexpr int kWidenedRoom = 64;

bool WidenAscii(const char* s, int n, char16_t* out)
{
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80)
            return false;
        out[i] = c;
    }
    return true;
}

// A null pointer or a negative count is an empty text.
template <class T>
int CountOf(const T* p, int n)
{
    return p && n > 0 ? n : 0;
}

template <class T>
int CompareBinary(const T* a, int n, const T* b, int m)
{
    n = CountOf(a, n);
    m = CountOf(b, m);
    using U = std::make_unsigned_t<T>;
    const int common = std::min(n, m);
    // A text shared with itself, as the ids and names a caller compares often are,
    // differs nowhere; other texts are passed eight bytes at a time up to the word
    // that differs.
    int i = 0;
    if (a == b)
        i = common;
    constexpr int kWordUnits = static_cast<int>(sizeof(std::uint64_t) / sizeof(T));
    for (; i + kWordUnits <= common; i += kWordUnits) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < common; ++i) {
        const U x = static_cast<U>(a[i]);
        const U y = static_cast<U>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return n == m ? 0 : (n < m ? -1 : 1);
}

template <class T>
int CompareEx(LCID locale, std::uint32_t flags, const T* a, int n, const T* b, int m)
{
    n = CountOf(a, n);
    m = CountOf(b, m);
    if (n == 0)
        return m == 0 ? 0 : -1;
    if (m == 0)
        return 1;
    // Text equal unit for unit is equal under every collation and flag.
    if (n == m && (a == b || std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(n)) == 0))
        return 0;
    if constexpr (sizeof(T) == 2) {
        // The platform's compare of views refuses nothing: these counts are valid.
        return platform::CompareText(locale, flags, std::u16string_view(a, static_cast<std::size_t>(n)),
                                     std::u16string_view(b, static_cast<std::size_t>(m)));
    } else {
        if (n <= kWidenedRoom && m <= kWidenedRoom) {
            char16_t wa[kWidenedRoom], wb[kWidenedRoom];
            if (WidenAscii(a, n, wa) && WidenAscii(b, m, wb))
                return platform::CompareText(locale, flags,
                                             std::u16string_view(wa, static_cast<std::size_t>(n)),
                                             std::u16string_view(wb, static_cast<std::size_t>(m)));
        }
        switch (PlatformCompare(locale, flags, a, n, b, m)) {
        case platform::CSTR_LESS_THAN:
            return -1;
        case platform::CSTR_GREATER_THAN:
            return 1;
        case platform::CSTR_EQUAL:
            return 0;
        default:
            // The platform refused the call; the texts differ (see above), so they
            // must not be reported equal.
            return CompareBinary(a, n, b, m);
        }
    }
}

template <class T>
int ComparePartialRight(LCID locale, std::uint32_t flags, const T* a, int n, const T* b, int m)
{
    n = CountOf(a, n);
    m = CountOf(b, m);
    const int tail = std::min(n, m);
    std::vector<T> ra(a + (n - tail), a + n);
    std::vector<T> rb(b, b + m);
    std::reverse(ra.begin(), ra.end());
    std::reverse(rb.begin(), rb.end());
    return CompareEx(locale, flags, ra.data(), tail, rb.data(), m);
}

std::uint32_t Rotl5(std::uint32_t h)
{
    return std::rotl(h, 5);
}

template <class T>
std::uint32_t RawHash(const T* p, int n)
{
    if (!p)
        return 0;
    std::uint32_t h = 0;
    for (int i = 0; i < n; ++i) {
        std::uint32_t c;
        if constexpr (sizeof(T) == 1)
            c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(p[i])));
        else
            c = static_cast<std::uint16_t>(p[i]);
        h = Rotl5(h ^ c);
    }
    return h;
}

int Clear31(std::uint32_t h)
{
    return static_cast<int>(h & 0x7FFFFFFFu);
}

std::uint32_t PartHash(const char16_t* p, int n)
{
    return RawHash(p, n) & 0x7FFFFFFFu;
}

// A byte folded in Windows-1252, entering the hash as _HashValue takes bytes.
std::uint32_t FoldedUnit(char c)
{
    MakeFolded(&c, 1);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
}

std::uint32_t FoldedHash(const char* p, int n)
{
    std::uint32_t h = 0;
    for (int i = 0; p && i < n; ++i)
        h = Rotl5(h ^ FoldedUnit(p[i]));
    return h;
}

std::uint32_t FoldedHash(const char16_t* p, int n)
{
    if (!p || n <= 0)
        return 0;
    std::u16string folded(p, static_cast<std::size_t>(n));
    MakeFolded(folded.data(), n);
    return RawHash(folded.data(), n);
}

} // namespace

int StrCompareEx(LCID locale, std::uint32_t flags, const char* a, int n, const char* b, int m)
{
    return CompareEx(locale, flags, a, n, b, m);
}
int StrCompareEx(LCID locale, std::uint32_t flags, const char16_t* a, int n, const char16_t* b, int m)
{
    return CompareEx(locale, flags, a, n, b, m);
}

// The user's default locale named by its concrete LCID: the platform remembers the
// collator of the last concrete LCID, but must look up an alias on every call.
int StrCompare(const char* a, int n, const char* b, int m)
{
    return CompareEx(platform::GetUserDefaultLCID(), SORT_STRINGSORT, a, n, b, m);
}
int StrCompare(const char16_t* a, int n, const char16_t* b, int m)
{
    return CompareEx(platform::GetUserDefaultLCID(), SORT_STRINGSORT, a, n, b, m);
}
int StrCompareIC(const char* a, int n, const char* b, int m)
{
    return CompareEx(platform::GetUserDefaultLCID(), SORT_STRINGSORT | NORM_IGNORECASE, a, n, b, m);
}
int StrCompareIC(const char16_t* a, int n, const char16_t* b, int m)
{
    return CompareEx(platform::GetUserDefaultLCID(), SORT_STRINGSORT | NORM_IGNORECASE, a, n, b, m);
}

int StrComparePartialRightEx(LCID locale, std::uint32_t flags, const char* a, int n, const char* b, int m)
{
    return ComparePartialRight(locale, flags, a, n, b, m);
}
int StrComparePartialRightEx(LCID locale, std::uint32_t flags, const char16_t* a, int n, const char16_t* b,
                             int m)
{
    return ComparePartialRight(locale, flags, a, n, b, m);
}

int StrCompareBinary(const char* a, int n, const char* b, int m)
{
    return CompareBinary(a, n, b, m);
}
int StrCompareBinary(const char16_t* a, int n, const char16_t* b, int m)
{
    return CompareBinary(a, n, b, m);
}

int _HashValue(const char* p, int n)
{
    return Clear31(RawHash(p, n));
}
int _HashValue(const char16_t* p, int n)
{
    return Clear31(RawHash(p, n));
}
int _HashValueIC(const char* p, int n)
{
    return Clear31(FoldedHash(p, n));
}
int _HashValueIC(const char16_t* p, int n)
{
    return Clear31(FoldedHash(p, n));
}
// The parts enter with their one-text values (bit 31 already cleared).
int _HashValue(const char16_t* p, int n, const char16_t* q, int m)
{
    return Clear31(Rotl5(PartHash(p, n)) ^ PartHash(q, m));
}
int _HashValue(const char16_t* p1, int n1, const char16_t* p2, int n2, const char16_t* p3, int n3,
               const char16_t* p4, int n4)
{
    std::uint32_t h = Rotl5(PartHash(p1, n1));
    h = Rotl5(h ^ PartHash(p2, n2));
    h = Rotl5(h ^ PartHash(p3, n3));
    return Clear31(h ^ PartHash(p4, n4));
}

} // namespace Textura
