// The decompressor on any bytes: either the whole stream inflates, or the result is
// false and the data is untouched. The buffer form, over a buffer kept from input to
// input as the store's reads keep theirs, answers as the string form and gives its
// bytes.
#include <Squeezel_Compressor.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    const std::uint64_t limit = 1 << 24; // what a bomb may inflate to
    Textura::StringT<char> text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const Squeezel::Compressor compressor;
    static std::vector<unsigned char> kept;
    int keptLength = -1;
    const bool inPlace = compressor.Decompress(data, static_cast<int>(size), kept, keptLength, limit);
    if (!compressor.Decompress(text, limit)) {
        if (inPlace || keptLength != 0)
            std::abort();
        if (text.Length() != static_cast<int>(size) ||
            (size > 0 && std::memcmp(text.c_str(), data, size) != 0))
            std::abort();
        return 0;
    }
    if (!inPlace || keptLength != text.Length() || keptLength > static_cast<int>(kept.size()) ||
        (keptLength > 0 && std::memcmp(kept.data(), text.c_str(), static_cast<std::size_t>(keptLength)) != 0))
        std::abort();
    // What inflated compresses and inflates back to itself.
    const Textura::StringT<char> inflated = text;
    if (!compressor.Compress(text, 3) || !compressor.Decompress(text, limit) || !(text == inflated))
        std::abort();
    return 0;
}
