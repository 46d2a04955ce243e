// Blocks and format lists as the clipboard tests write and compare them.
#pragma once

#include "platform/clipboard.h"

#include <cstring>
#include <string>
#include <vector>

namespace platform::testing_util {

// A movable block holding `bytes`.
inline HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

inline std::string Bytes(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    const auto* p = static_cast<const char*>(GlobalLock(block));
    std::string bytes(p, size);
    GlobalUnlock(block);
    return bytes;
}

// The formats on the open clipboard, in order.
inline std::vector<UINT> Formats()
{
    std::vector<UINT> formats;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
        formats.push_back(f);
    return formats;
}

} // namespace platform::testing_util
