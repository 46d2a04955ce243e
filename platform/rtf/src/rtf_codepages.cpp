// The code pages of the character sets a font table names.
#include "platform/rtf.h"

namespace platform::rtf {

// Maps a \fcharset number to the code page its bytes are decoded with, so 204 gives 1251. A number
// not listed, 0 among them, gets the caller's `ansi`, which the reader takes from \ansicpg.
std::uint32_t CodePageOfCharset(int charset, std::uint32_t ansi)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return ansi;
    }
}

} // namespace platform::rtf
