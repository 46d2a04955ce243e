// Textura strings as standard strings, so that test failures print them and
// expectations compare them as text.
#pragma once

#include <Textura_String.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KelmarTest {

// An empty Textura string may have no buffer at all; it reads as the empty string.
inline std::string Narrow(const Textura::StringT<char>& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline std::u16string Wide(const Textura::StringT<char16_t>& s)
{
    return s.IsEmpty() ? std::u16string() : Textura::ToStdString(s);
}

// The UTF-16 (little-endian) bytes of an ASCII text, as a peer writes it in UTF-16;
// any other text is refused, since its bytes would not be its characters.
inline std::string AsciiAsUtf16LE(std::string_view ascii)
{
    std::string bytes;
    bytes.reserve(2 * ascii.size());
    for (const char c : ascii) {
        if (static_cast<unsigned char>(c) >= 0x80)
            throw std::invalid_argument("AsciiAsUtf16LE: the text is not ASCII");
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace KelmarTest
