// Internal: libxml2's UTF-8 to the system's UTF-16, inline because every event of
// the SAX reader decodes its text, values and names through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::xml::detail {

// Decodes into out, which has room for n units (UTF-8 never has more UTF-16 units
// than bytes); returns the number of units written. libxml2's text is valid
// UTF-8; anything else becomes U+FFFD.
inline std::size_t DecodeUtf8(const char* utf8, std::size_t n, char16_t* out)
{
    auto p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + n;
    char16_t* d = out;
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII, the bulk of most documents, are widened sixteen bytes at a
        // time. A block is stored whole even where it holds other bytes: out has
        // room for a unit per byte, and the units after the ASCII are written again.
        // A two-byte form after the ASCII (an accented letter in a text, as a rule) is
        // decoded here and the blocks go on after it; anything else ends the blocks.
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(bytes, zero));
            const int high = _mm_movemask_epi8(bytes);
            if (high == 0) {
                d += 16;
                p += 16;
                continue;
            }
            const int ascii = __builtin_ctz(static_cast<unsigned>(high));
            d += ascii;
            p += ascii;
            const unsigned lead = *p;
            if (lead >= 0xC2 && lead < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                *d++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
                continue;
            }
            break;
        }
        // A short ASCII rest (white space between tags, most attribute values) is
        // checked and widened as two blocks that may overlap.
        std::size_t left = static_cast<std::size_t>(end - p);
        if (left >= 4 && left < 16) {
            if (left >= 8) {
                __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 8));
                if (_mm_movemask_epi8(_mm_or_si128(head, tail)) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(head, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + left - 8), _mm_unpacklo_epi8(tail, zero));
                    d += left;
                    break;
                }
            } else {
                std::uint32_t head, tail;
                std::memcpy(&head, p, 4);
                const unsigned char* last = end - 4;
                std::memcpy(&tail, last, 4);
                if (((head | tail) & 0x80808080u) == 0) {
                    const __m128i first = _mm_cvtsi32_si128(static_cast<int>(head));
                    const __m128i second = _mm_cvtsi32_si128(static_cast<int>(tail));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(first, zero));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + left - 4), _mm_unpacklo_epi8(second, zero));
                    d += left;
                    break;
                }
            }
        }
#endif
        while (p < end && *p < 0x80)
            *d++ = *p++;
        if (p >= end)
            break;
        unsigned c = *p;
        if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F)); // the common two-byte form
            p += 2;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        char32_t cp = 0;
        bool ok = len != 0 && c < 0xF5 && static_cast<std::size_t>(end - p) >= len;
        if (ok) {
            cp = c & (0x7F >> len);
            for (std::size_t i = 1; i < len; ++i) {
                if ((p[i] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (p[i] & 0x3F);
            }
            static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
        }
        if (!ok) {
            *d++ = 0xFFFD;
            ++p;
            continue;
        }
        p += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *d++ = static_cast<char16_t>(cp);
        }
    }
    return static_cast<std::size_t>(d - out);
}

} // namespace platform::xml::detail
