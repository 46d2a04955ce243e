// What a server sends: a header block line by line, the "Content-Type" value it
// names and the body decoded by it. No crash, hang or leak, and what is found is
// consistent with the block.
#include "platform/xmlhttp_body.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::xmlhttp;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The header block ends at the first empty line; the rest is the body.
    std::size_t end = input.find("\r\n\r\n");
    std::string_view block = input.substr(0, end);
    std::string_view body = end == std::string_view::npos ? std::string_view() : input.substr(end + 4);
    ResponseHeaders headers;
    while (!block.empty()) {
        std::size_t line = block.find('\n');
        headers.AddLine(block.substr(0, line));
        block = line == std::string_view::npos ? std::string_view() : block.substr(line + 1);
    }
    if (headers.Status() != 0 && (headers.Status() < 100 || headers.Status() > 999))
        std::abort();
    std::string contentType = headers.Find("content-type").value_or(std::string(input.substr(0, 64)));
    MediaType media = ParseContentType(contentType);
    (void)IsXmlMediaType(media.type);
    (void)CodePageOfCharset(media.charset);
    (void)DecodeBody(body, contentType);
    (void)headers.All();
    return 0;
}
