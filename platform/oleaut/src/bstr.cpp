#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

// Bytes a BSTR may hold: the prefix is 32 bits, and keeping below 2 GiB keeps every
// character count an int as callers expect.
constexpr std::size_t MaxBytes = 0x7FFFFFF0;

char* Block(BSTR text)
{
    return reinterpret_cast<char*>(text) - sizeof(std::uint32_t);
}

// Allocates prefix, `length` bytes and the two-byte terminator; copies `bytes`
// (or zeros) in.
BSTR Allocate(const void* bytes, std::size_t length)
{
    if (length > MaxBytes)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + length + 2));
    if (!block)
        return nullptr;
    const std::uint32_t prefix = static_cast<std::uint32_t>(length);
    std::memcpy(block, &prefix, sizeof prefix);
    char* text = block + sizeof prefix;
    if (bytes)
        std::memcpy(text, bytes, length);
    else
        std::memset(text, 0, length);
    text[length] = 0;
    text[length + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

std::size_t TextLength(const OLECHAR* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

INT Replace(BSTR* target, const OLECHAR* text, std::size_t length)
{
    if (!target)
        return 0;
    // A block with room for the new text takes it in place: a string written over
    // and over with texts of about one length is not allocated anew each time.
    const std::size_t bytes = length * sizeof(OLECHAR);
    if (*target && text && bytes <= MaxBytes &&
        malloc_usable_size(Block(*target)) >= sizeof(std::uint32_t) + bytes + 2) {
        char* into = reinterpret_cast<char*>(*target);
        std::memmove(into, text, bytes); // `text` may point into *target
        const std::uint32_t prefix = static_cast<std::uint32_t>(bytes);
        std::memcpy(Block(*target), &prefix, sizeof prefix);
        into[bytes] = 0;
        into[bytes + 1] = 0;
        return 1;
    }
    // Allocate before freeing: `text` may point into *target.
    BSTR copy = Allocate(text, length * sizeof(OLECHAR));
    if (!copy)
        return 0;
    SysFreeString(*target);
    *target = copy;
    return 1;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return Allocate(text, TextLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > MaxBytes / sizeof(OLECHAR))
        return nullptr;
    return Allocate(text, std::size_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length)
{
    return Allocate(bytes, length);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!text) {
        if (!target)
            return 0;
        SysFreeString(*target);
        *target = nullptr;
        return 1;
    }
    return Replace(target, text, TextLength(text));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (length > MaxBytes / sizeof(OLECHAR))
        return 0;
    return Replace(target, text, length);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(Block(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t prefix;
    std::memcpy(&prefix, Block(text), sizeof prefix);
    return prefix;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}
