#include "sortkey_shape.h"

#include <cstring>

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
// 03, both 01: then its levels are the first three sections as they stand.
bool IsCommonShape(const std::uint8_t* key, std::size_t end)
{
    unsigned low = 0;
    unsigned separators = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned b = key[i];
        low += b <= kEscape;
        separators += b == kSeparator;
    }
    return low == 2 && separators == 2;
}

} // namespace

std::size_t ReshapeIcuSortKey(const std::uint8_t* icuKey, std::size_t n, std::uint8_t* out, std::size_t room)
{
    // Sections: primary and secondary end at ICU's level separators; everything
    // after them (the tertiary level) is the third section, escaped as a whole.
    std::size_t end = n > 0 && icuKey[n - 1] == 0x00 ? n - 1 : n;

    // The common key stands as it is, followed by the end of the third section and
    // the empty ones.
    if (IsCommonShape(icuKey, end)) {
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

bool ReshapeCommonIcuSortKeyInPlace(std::uint8_t* key, std::size_t n)
{
    if (n == 0 || key[n - 1] != 0x00 || !IsCommonShape(key, n - 1))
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
