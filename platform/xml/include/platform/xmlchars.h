// The characters XML 1.0 allows: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] |
// [#x10000-#x10FFFF]. Every text this layer writes into a document passes through
// ReplaceForbiddenChars, so no output ever holds a character a reader would refuse.
#pragma once

#include <string>
#include <string_view>

namespace platform::xml {

inline bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// True when the text holds a forbidden character or an unpaired surrogate.
bool HasForbiddenChars(std::u16string_view text);

// The text with every forbidden character and every unpaired surrogate replaced by
// U+FFFD; surrogate pairs stay as they are.
std::u16string ReplaceForbiddenChars(std::u16string_view text);

} // namespace platform::xml
