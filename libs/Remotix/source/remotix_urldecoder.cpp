#include "remotix_urldecoder.h"

#include <cstdint>
#include <string>

namespace Remotix::Private {

namespace {

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

void Put(std::u16string& out, std::uint32_t value, int length)
{
    if (length > 4 || value > 0x10FFFF) {
        out += u'\uFFFD';
    } else if (value > 0xFFFF) {
        value -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (value >> 10));
        out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
        out += static_cast<char16_t>(value);
    }
}

} // namespace

Textura::StringT<char16_t> DecodeURL(const Textura::StringT<char16_t>& text)
{
    const char16_t* chars = text.c_str();
    const int count = text.Length();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(count));
    int pos = 0;
    while (pos < count) {
        int pending = 0;
        int length = 1;
        std::uint32_t value = 0;
        for (;;) {
            const int noted = pos;
            const bool escape = count - pos >= 3 && chars[pos] == u'%' && HexValue(chars[pos + 1]) >= 0 &&
                                HexValue(chars[pos + 2]) >= 0;
            if (!escape) {
                if (pending > 0) {
                    // The sequence ends early; what was read stays for the next character.
                    pos = noted;
                    Put(out, value, length);
                } else {
                    out += chars[pos];
                    pos = noted + 1;
                }
                break;
            }
            const std::uint32_t byte =
                static_cast<std::uint32_t>(HexValue(chars[pos + 1]) * 16 + HexValue(chars[pos + 2]));
            pos += 3;
            if (pending == 0) {
                if (byte < 0xC0 || byte >= 0xFE) {
                    out += static_cast<char16_t>(byte);
                    break;
                }
                std::uint32_t lead;
                if (byte < 0xE0) {
                    length = 2;
                    lead = 0xC0;
                } else if (byte < 0xF0) {
                    length = 3;
                    lead = 0xE0;
                } else if (byte < 0xF8) {
                    length = 4;
                    lead = 0xF0;
                } else if (byte < 0xFC) {
                    length = 5;
                    lead = 0xF8;
                } else {
                    length = 6;
                    lead = 0xFC;
                }
                value = (byte - lead) << (6 * (length - 1));
                pending = length - 1;
                continue;
            }
            value += (byte - 0x80) << (6 * (pending - 1));
            if (--pending == 0) {
                Put(out, value, length);
                break;
            }
        }
    }
    return Textura::StringT<char16_t>(out.data(), static_cast<int>(out.size()));
}

} // namespace Remotix::Private
