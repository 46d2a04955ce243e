// The text exchange of the edit controls over the clipboard's primitives.
#include "platform/clipboard.h"

#include <algorithm>

namespace platform {

bool PutClipboardText(HWND owner, std::u16string_view text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    bool put = false;
    // One unit more than the text, for the terminator: "ab" asks for 6 bytes.
    if (const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t))) {
        auto* p = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        // A refused block is still this function's to free; one that was taken belongs to the
        // clipboard.
        if (!put)
            GlobalFree(block);
    }
    CloseClipboard();
    return put;
}

bool GetClipboardText(HWND owner, std::u16string& text)
{
    text.clear();
    if (!OpenClipboard(owner))
        return false;
    bool got = false;
    if (const HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const char16_t*>(GlobalLock(block));
        // Bounds the scan, since another user's block may lack a terminator; 7 bytes give 3 whole
        // units.
        const std::size_t max = GlobalSize(block) / sizeof(char16_t);
        if (p) {
            std::size_t n = 0;
            while (n < max && p[n])
                ++n;
            text.assign(p, n);
            got = true;
        }
        // Unlocked before the close, because the block is only lent: once closed, another thread
        // may empty the clipboard and free it.
        GlobalUnlock(block);
    }
    CloseClipboard();
    return got;
}

} // namespace platform
