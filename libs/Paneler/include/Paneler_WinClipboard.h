// WinClipboard: one opening of the clipboard (platform/clipboard.h). Constructing
// the object opens the clipboard for the calling thread, destroying it closes it;
// in between it reads and writes data of any format as blocks or as text. Keep it
// no longer than the operation needs: while it lives, no other thread can open the
// clipboard.
//
// Data handed to the clipboard is always a block made for the purpose, which the
// clipboard then owns: a caller's GlobalMemory is copied, never given away, so the
// caller keeps and frees its own block. Data read from the clipboard is always
// copied into the caller's object, so nothing the caller holds refers to the
// clipboard's memory once it is closed.
//
// Failures raise the system error of their code (Faulter::CheckSysError): opening a
// clipboard that another thread has open raises code 5, and nothing is written.
#pragma once

#include "Paneler_GlobalMemory.h"

#include <platform/clipboard.h>

namespace Paneler {

class WinClipboard
{
public:
    WinClipboard();
    ~WinClipboard();
    WinClipboard(const WinClipboard&) = delete;
    WinClipboard& operator=(const WinClipboard&) = delete;

    void Empty();

    // Adds data under `format` without emptying the clipboard; an empty memory or
    // text adds nothing. Text goes as a text block (GlobalMemory::Copy with
    // kClipboardBlockFlags).
    void AddContent(const GlobalMemory& memory, UINT format);
    void AddContent(const Textura::LightStringT<char>& text, UINT format) { AddContentT(text, format); }
    void AddContent(const Textura::LightStringT<char16_t>& text, UINT format) { AddContentT(text, format); }
    // Empty, then AddContent.
    void SetContent(const GlobalMemory& memory, UINT format);
    void SetContent(const Textura::LightStringT<char>& text, UINT format) { SetContentT(text, format); }
    void SetContent(const Textura::LightStringT<char16_t>& text, UINT format) { SetContentT(text, format); }
    // SetContent as CF_TEXT (narrow) or CF_UNICODETEXT (wide).
    void SetText(const Textura::LightStringT<char>& text) { SetTextT(text); }
    void SetText(const Textura::LightStringT<char16_t>& text) { SetTextT(text); }

    // With any format on the clipboard: `format` becomes the first one, `memory` a
    // copy of its data, and the result is true. Otherwise `memory` is emptied,
    // `format` set to 0 and the result is false.
    bool GetContent(GlobalMemory& memory, UINT& format) const;
    // When the format is on the clipboard: the target becomes a copy of its data
    // (data the clipboard cannot deliver gives an empty one) and the result is true.
    // Otherwise the target is emptied and the result is false.
    bool GetContent(UINT format, GlobalMemory& memory) const;
    bool GetContent(UINT format, Textura::StringT<char>& text) const { return GetContentT(format, text); }
    bool GetContent(UINT format, Textura::StringT<char16_t>& text) const { return GetContentT(format, text); }
    // GetContent of CF_TEXT or CF_UNICODETEXT.
    bool GetText(Textura::StringT<char>& text) const { return GetTextT(text); }
    bool GetText(Textura::StringT<char16_t>& text) const { return GetTextT(text); }
    // The same, empty when the format is missing.
    Textura::StringT<char> GetTextA() const;
    Textura::StringT<char16_t> GetTextW() const;

    // The first format on the clipboard, 0 when it holds none.
    UINT GetFormat() const;

    // Need no open clipboard.
    static bool HasFormat(UINT format) { return platform::IsClipboardFormatAvailable(format); }
    static bool IsTextFormatAvailable() { return HasFormat(platform::CF_UNICODETEXT); }

    template <class T>
    void AddContentT(const Textura::LightStringT<T>& text, UINT format);
    template <class T>
    void SetContentT(const Textura::LightStringT<T>& text, UINT format);
    template <class T>
    bool GetContentT(UINT format, Textura::StringT<T>& text) const;
    template <class T>
    void SetTextT(const Textura::LightStringT<T>& text);
    template <class T>
    bool GetTextT(Textura::StringT<T>& text) const;

private:
    // Hands a block made for the purpose to the clipboard, which then owns it; a
    // block the clipboard refuses is freed and its error raised.
    static void HandOver_(GlobalMemory& block, UINT format);
};

} // namespace Paneler
