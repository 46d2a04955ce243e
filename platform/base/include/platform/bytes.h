// Byte layouts shared by the stand-ins that keep files of their own: little-endian
// integers, UTF-16 text as little-endian code-unit pairs (the byte form of every
// text the system stores), and whole reads at a file offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The little-endian number in the `bytes` (1 to 8) bytes at p.
inline std::uint64_t LoadLE(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Writes the low `bytes` (1 to 8) bytes of v little-endian at p and moves p past them.
inline void StoreLE(std::uint8_t*& p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i, v >>= 8)
        *p++ = static_cast<std::uint8_t>(v);
}

// The `units` code units in the 2 * units bytes at p.
std::u16string Utf16FromLE(const std::uint8_t* p, std::size_t units);
// Appends the text's code units, two bytes each, low byte first.
void AppendUtf16LE(std::vector<std::uint8_t>& out, std::u16string_view text);

// Reads exactly n bytes at the offset, going on after interrupted and short reads.
// False when the file ends first (errno then 0) or a read fails (errno tells why).
bool ReadFullAt(int fd, void* buffer, std::size_t n, std::uint64_t offset);

} // namespace platform
