// The text of a fuzz input whose first byte holds the target's flags: bit 1 of that
// byte chooses how the rest is read, so that one target reaches both the punctuation
// of a path or key text and every UTF-16 unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace KelmarTest {

// The bytes after the first: UTF-16 units when bit 1 of the first byte is set, else one
// character per byte, so that "/", "[", "]" and "." are easy to reach. `size` is at least 1.
inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size)
{
    std::u16string chars;
    if (data[0] & 2) {
        chars.resize((size - 1) / 2);
        std::memcpy(chars.data(), data + 1, chars.size() * 2);
    } else {
        for (std::size_t i = 1; i < size; ++i)
            chars.push_back(static_cast<char16_t>(data[i]));
    }
    return chars;
}

} // namespace KelmarTest
