// The text of a fuzz input whose first byte holds the target's choices: the bytes after
// it read as UTF-16 units (a trailing odd byte dropped), or one character per byte,
// which makes markup, separators and the punctuation of paths ("/", "[", "]", ".")
// easy for the fuzzer to reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace KelmarTest {

inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size, bool utf16)
{
    std::u16string chars;
    if (size < 1)
        return chars;
    if (utf16) {
        chars.resize((size - 1) / 2);
        std::memcpy(chars.data(), data + 1, chars.size() * 2);
    } else {
        for (std::size_t i = 1; i < size; ++i)
            chars.push_back(static_cast<char16_t>(data[i]));
    }
    return chars;
}

} // namespace KelmarTest
