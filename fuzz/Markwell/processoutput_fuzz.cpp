// The decoding of a processor's output on any bytes: without a byte order mark,
// bytes that decode as UTF-8 encode back to themselves, and anything else decodes
// one character per byte (Windows-1252).
#include <markwell_xsltransformer.h>

#include <platform/codepage.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = Markwell::DecodeProcessOutput(bytes);
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return 0;
    if (platform::ToUtf8(text) != bytes && text.size() != size)
        std::abort();
    return 0;
}
