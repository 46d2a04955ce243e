#include "sortkey_shape.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::detail {
namespace {

constexpr std::uint8_t kSeparator = 0x01;
constexpr std::uint8_t kEscape = 0x02;
constexpr int kSections = 5;

// Appends one byte of a section in the escape code.
std::uint8_t* PutEscaped(std::uint8_t* p, std::uint8_t b)
{
    if (b <= kEscape) {
        *p++ = kEscape;
        *p++ = static_cast<std::uint8_t>(b + 2);
    } else {
        *p++ = b;
    }
    return p;
}

// Ends a key after its third section: the empty fourth and fifth sections.
std::uint8_t* PutEmptySections(std::uint8_t* p)
{
    *p++ = kSeparator;
    *p++ = 0x00;
    return p;
}

// Whether the bytes of an ICU key (without its 00) hold exactly two bytes below
// 03, both 01: then its levels are the first three sections as they stand. Read
// eight bytes at a time; a last word that overlaps the one before has the bytes
// read already set to FF (which is neither), a key shorter than a word is padded
// with FF.
[[gnu::noinline]] bool IsCommonShapeByWords(const std::uint8_t* key, std::size_t end)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    unsigned separators = 0;
    // The high bit of each byte of t below `n` (1 to 0x80), exactly: no carry
    // crosses a byte.
    const auto below = [](std::uint64_t t, std::uint64_t n) {
        return ~(((t & kLow7) + (0x80 - n) * kOnes) | t | kLow7);
    };
    // False when the word holds a byte below 03 that is no separator.
    const auto count = [&](std::uint64_t word) {
        const std::uint64_t separator = below(word ^ kOnes, 1);
        separators += static_cast<unsigned>(((separator >> 7) * kOnes) >> 56);
        return below(word, kEscape + 1) == separator;
    };
    if (end < 8) { // padded with FF
        std::uint64_t word = ~std::uint64_t{0};
        if (end > 0)
            std::memcpy(&word, key, end);
        return count(word) && separators == 2;
    }
    std::size_t i = 0;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, key + i, 8);
        if (!count(word))
            return false;
    }
    if (i < end) {
        std::uint64_t word;
        std::memcpy(&word, key + end - 8, 8);
        const std::size_t seen = 8 - (end - i); // 1 to 7 bytes at the word's start
        const std::uint64_t bytesSeen = std::endian::native == std::endian::little
                                            ? (std::uint64_t{1} << (8 * seen)) - 1
                                            : ~std::uint64_t{0} << (8 * (8 - seen));
        if (!count(word | bytesSeen))
            return false;
    }
    return separators == 2;
}

// The same test; `readable` bytes from key on may be read (at least end). A key of
// up to 32 bytes with 32 readable, the length of most keys of words, is tested in
// two 16-byte blocks without a branch on its length or its bytes: the lengths of
// keys vary from one word to the next, and so would the way through a loop.
bool IsCommonShape(const std::uint8_t* key, std::size_t end, std::size_t readable)
{
#if defined(__SSE2__)
    if (end <= 32 && readable >= 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
        const __m128i two = _mm_set1_epi8(kEscape);
        const __m128i one = _mm_set1_epi8(static_cast<char>(kSeparator));
        // Bit i: byte i is at most 02; is 01.
        const auto lowBytes = [&](__m128i x) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, two), x)));
        };
        const auto separators = [&](__m128i x) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, one)));
        };
        const std::uint32_t inKey = end == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << end) - 1;
        const std::uint32_t below = (lowBytes(low) | lowBytes(high) << 16) & inKey;
        const std::uint32_t ones = (separators(low) | separators(high) << 16) & inKey;
        const std::uint32_t rest = ones & (ones - 1);                      // without the lowest separator
        return (below == ones) & (rest != 0) & ((rest & (rest - 1)) == 0); // two separators
    }
#else
    (void)readable;
#endif
    return IsCommonShapeByWords(key, end);
}

} // namespace

std::size_t ReshapeIcuSortKey(const std::uint8_t* icuKey, std::size_t n, std::uint8_t* out, std::size_t room)
{
    // Sections: primary and secondary end at ICU's level separators; everything
    // after them (the tertiary level) is the third section, escaped as a whole.
    std::size_t end = n > 0 && icuKey[n - 1] == 0x00 ? n - 1 : n;

    // The common key stands as it is, followed by the end of the third section and
    // the empty ones.
    if (IsCommonShape(icuKey, end, n)) {
        const std::size_t size = end + 3;
        if (out && room >= size) {
            std::memcpy(out, icuKey, end);
            out[end] = kSeparator;
            PutEmptySections(out + end + 1);
        }
        return size;
    }

    std::size_t bounds[3][2];
    std::size_t start = 0;
    for (int level = 0; level < 2; ++level) {
        const void* separator = start < end ? std::memchr(icuKey + start, kSeparator, end - start) : nullptr;
        std::size_t stop =
            separator ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(separator) - icuKey) : end;
        bounds[level][0] = start;
        bounds[level][1] = stop;
        start = stop < end ? stop + 1 : end;
    }
    bounds[2][0] = start;
    bounds[2][1] = end;

    std::size_t size = kSections; // four separators and the terminator
    std::size_t escapes = 0;
    for (const auto& [from, to] : bounds) {
        size += to - from;
        for (std::size_t i = from; i < to; ++i)
            escapes += icuKey[i] <= kEscape;
    }
    size += escapes;
    if (!out || room < size)
        return size;

    std::uint8_t* p = out;
    for (const auto& [from, to] : bounds) {
        if (escapes == 0) {
            if (to > from) // an empty key may come without bytes at all
                std::memcpy(p, icuKey + from, to - from);
            p += to - from;
        } else {
            for (std::size_t i = from; i < to; ++i)
                p = PutEscaped(p, icuKey[i]);
        }
        *p++ = kSeparator;
    }
    PutEmptySections(p);
    return size;
}

bool ReshapeCommonIcuSortKeyInPlace(std::uint8_t* key, std::size_t n, std::size_t room)
{
    if (n == 0 || key[n - 1] != 0x00 || !IsCommonShape(key, n - 1, room))
        return false;
    key[n - 1] = kSeparator;
    PutEmptySections(key + n);
    return true;
}

std::size_t CodeUnitSortKey(const char16_t* text, std::size_t n, std::uint8_t* out, std::size_t room)
{
    std::size_t size = 2 * n + kSections;
    for (std::size_t i = 0; i < n; ++i)
        size += ((text[i] >> 8) <= kEscape) + ((text[i] & 0xFF) <= kEscape);
    if (!out || room < size)
        return size;
    std::uint8_t* p = out;
    for (std::size_t i = 0; i < n; ++i) {
        p = PutEscaped(p, static_cast<std::uint8_t>(text[i] >> 8));
        p = PutEscaped(p, static_cast<std::uint8_t>(text[i] & 0xFF));
    }
    *p++ = kSeparator; // the end of the first section
    *p++ = kSeparator; // empty second section
    *p++ = kSeparator; // empty third section
    PutEmptySections(p);
    return size;
}

} // namespace platform::detail
