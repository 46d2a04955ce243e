// The text forms of keys and elements in node dumps: IDs in decimal, binary keys as
// hexadecimal byte pairs, wide text as UTF-8.
#pragma once

#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace Laddera {

inline std::string DebugText(std::int32_t value)
{
    return std::to_string(value);
}

// An empty key gives an empty string; the bytes 0A and FF give "0A FF", the space coming before
// every byte but the first.
inline std::string DebugText(const vosk::BinaryKey& key)
{
    const Textura::StringT<char> bytes = key.GetKeyBytes();
    std::string text;
    for (int i = 0; i < bytes.Length(); ++i) {
        // Room for the space, two digits and the terminating null. The cast to unsigned char below
        // keeps a byte of 0x80 or more from being sign-extended into eight digits.
        char pair[4];
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(bytes[i]));
        text += pair;
    }
    return text;
}

inline std::string DebugText(const Textura::StringT<char16_t>& value)
{
    std::string text;
    for (int i = 0; i < value.Length(); ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(value[i]);
        // The length test keeps a high surrogate at the very end from reading past the text; one
        // with no low surrogate after it stays a single unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < value.Length()) {
            const std::uint32_t low = static_cast<std::uint16_t>(value[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up here, so the loop must not write it again.
                ++i;
            }
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, 0xE9 becomes C3 A9: the top bits go in the lead byte, the low six in
            // the next.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

} // namespace Laddera
