// The Base64 decoder on any text: -1 leaves the data as it was; what decodes
// encodes again to text that decodes to the same bytes.
#include <Squeezel_Mime64Coder.h>

#include <Holdwell_RefObject.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.m_bLineFeeds = size % 2 == 1;
    Textura::StringT<char> text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int result = coder.Decode(text);
    if (result == -1) {
        if (text.Length() != static_cast<int>(size) ||
            (size > 0 && std::memcmp(text.c_str(), data, size) != 0))
            std::abort();
        return 0;
    }
    const Textura::StringT<char> decoded = text;
    if (result != 1 || coder.Encode(text) != 1 || coder.Decode(text) != 1 || !(text == decoded))
        std::abort();
    return 0;
}
