// Byte layouts shared by the stand-ins that keep files of their own: little-endian
// integers, UTF-16 text as little-endian code-unit pairs (the byte form of every
// text the system stores), whole reads at a file offset, and the copy of a few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The longest copy CopyFew makes.
inline constexpr std::size_t kFewBytes = 64;

// Copies n (at most kFewBytes) bytes without a call: up to sixteen as two words or
// halves that may overlap, beyond them as two or four blocks of sixteen, the last ones
// overlapping those before. A caller that calls nothing else then keeps its values in
// the registers that need no saving; a caller of longer copies tests for them itself
// and calls memcpy.
[[gnu::always_inline]] inline void CopyFew(void* to, const void* from, std::size_t n)
{
    char* const t = static_cast<char*>(to);
    const char* const f = static_cast<const char*>(from);
    const auto block = [&](std::size_t offset) {
        char x[16];
        std::memcpy(x, f + offset, sizeof x);
        std::memcpy(t + offset, x, sizeof x);
    };
    // The first and the last word of the type of `kind`, which overlap below two words.
    // [[likely]] below keeps the copy of two words on the straight path, where GCC puts
    // it when it is written out in place of ends.
    const auto ends = [&](auto kind) {
        decltype(kind) head, tail;
        std::memcpy(&head, f, sizeof head);
        std::memcpy(&tail, f + n - sizeof tail, sizeof tail);
        std::memcpy(t, &head, sizeof head);
        std::memcpy(t + n - sizeof tail, &tail, sizeof tail);
    };
    if (n > 16) {
        block(0);
        if (n > 32) {
            block(16);
            block(n - 32);
        }
        block(n - 16);
    } else if (n >= 8) [[likely]] {
        ends(std::uint64_t{});
    } else if (n >= 4) {
        ends(std::uint32_t{});
    } else {
        for (std::size_t i = 0; i < n; ++i)
            t[i] = f[i];
    }
}

} // namespace platform
