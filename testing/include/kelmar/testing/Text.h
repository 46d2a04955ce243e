// Textura strings as standard strings, so that test failures print them and
// expectations compare them as text.
#pragma once

#include <Textura_String.h>

#include <cstddef>
#include <string>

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

} // namespace KelmarTest
