/*
 * Turns stored little-endian bytes into UTF-16 text and back by shifts, which give the same result
 * on any host byte order, and reads whole byte ranges at a file offset.
 */
#include "platform/bytes.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::u16string Utf16FromLE(const std::uint8_t* p, std::size_t units)
{
    std::u16string text(units, u'\0');
    for (std::size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    return text;
}

void AppendUtf16LE(std::vector<std::uint8_t>& out, std::u16string_view text)
{
    out.reserve(out.size() + 2 * text.size());
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

bool ReadFullAt(int fd, void* buffer, std::size_t n, std::uint64_t offset)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        // pread leaves the descriptor's own position alone.
        ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            // End of file sets no errno itself; clearing it lets callers tell a short file from a
            // failed read.
            errno = 0;
            return false;
        }
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace platform
