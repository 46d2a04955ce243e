// The Base64 decoder on any text: -1 leaves the data as it was; what decodes
// encodes again to text that decodes to the same bytes; the UTF-16 form of the text
// (each byte a unit) decodes as the text does.
#include <Squeezel_Mime64Coder.h>

#include <Holdwell_RefObject.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    coder.m_bLineFeeds = size % 2 == 1;
    Textura::StringT<char> text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int result = coder.Decode(text);
    const std::vector<char16_t> wide(data, data + size);
    vosk::ArrayT<unsigned char> wideBytes;
    const int wideResult = coder.Decode(wide.data(), static_cast<int>(size), wideBytes);
    if (size > 0 && (wideResult != result ||
                     (result == 1 && (wideBytes.Count() != text.Length() ||
                                      (text.Length() > 0 && std::memcmp(wideBytes.GetData(), text.c_str(),
                                                                        wideBytes.Count()) != 0)))))
        std::abort();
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
