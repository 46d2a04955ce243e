// The decompressor on any bytes: either the whole stream inflates, or the result is
// false and the data is untouched. The buffer form, over a buffer kept from input to
// input as the store's reads keep theirs, answers as the string form and gives its
// bytes; and both answer as zlib's own inflate, run here on its own, and give its
// bytes.
#include <Squeezel_Compressor.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// zlib's answer: true with the inflated bytes when the input begins with a whole zlib
// stream that inflates to at most `limit` bytes.
bool ZlibInflates(const std::uint8_t* data, std::size_t size, std::uint64_t limit,
                  std::vector<unsigned char>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        std::abort();
    // Room for one byte past the limit, made as it is needed.
    const std::size_t most = static_cast<std::size_t>(limit) + 1;
    out.resize(std::min<std::size_t>(4 * size + 64, most));
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    for (;;) {
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        result = inflate(&z, Z_FINISH);
        if (result != Z_BUF_ERROR || z.avail_out != 0 || out.size() == most)
            break;
        out.resize(std::min(2 * out.size(), most));
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return result == Z_STREAM_END && out.size() <= limit;
}

} // namespace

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
    static std::vector<unsigned char> zlibBytes;
    const bool zlibInflates = ZlibInflates(data, size, limit, zlibBytes);
    if (inPlace != zlibInflates ||
        (inPlace && (keptLength != static_cast<int>(zlibBytes.size()) ||
                     (keptLength > 0 && std::memcmp(kept.data(), zlibBytes.data(),
                                                    static_cast<std::size_t>(keptLength)) != 0))))
        std::abort();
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
