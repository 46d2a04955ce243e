// Decoding outside bytes: UTF-8, UTF-16 bytes and the single-byte tables must accept
// anything, and what they give must encode and decode again unchanged.
#include "platform/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::uint32_t cp : {platform::kCpUtf8, platform::kCp1252, platform::kCp850, platform::kCpUtf16LE}) {
        std::u16string wide = platform::Decode(cp, bytes);
        if (wide.size() > size)
            std::abort();
        std::u16string again = platform::FromUtf8(platform::ToUtf8(wide));
        bool hasLoneSurrogate = false;
        for (std::size_t i = 0; i < wide.size(); ++i) {
            if (platform::IsHighSurrogate(wide[i]) && i + 1 < wide.size() &&
                platform::IsLowSurrogate(wide[i + 1]))
                ++i;
            else if (platform::IsHighSurrogate(wide[i]) || platform::IsLowSurrogate(wide[i]))
                hasLoneSurrogate = true;
        }
        if (!hasLoneSurrogate && again != wide)
            std::abort();
    }
    return 0;
}
