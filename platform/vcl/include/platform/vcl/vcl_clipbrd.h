// The clipboard object over platform/clipboard's clipboard.
//
// Opening nests: the first Open opens the clipboard for the object's hidden window,
// the last Close closes it; an Open that the clipboard refuses (another thread holds
// it) raises Exception "Cannot open clipboard". Every member opens and closes around
// its work, so it may be called with the clipboard closed. Within one Open, the first
// member that puts data empties the clipboard and the others add their formats
// beside it, so that one copy may offer several formats:
//
//     Clipboard()->Open();
//     Clipboard()->SetTextBuf(text);                       // empties, CF_TEXT + CF_UNICODETEXT
//     Clipboard()->SetAsHandle(RegisterClipboardFormat("Rich Text Format"), rtf);
//     Clipboard()->Close();                                // the desktop gets all three
//
// Text. Narrow text is Windows-1252. Writing puts CF_TEXT and CF_UNICODETEXT (the
// clipboard makes no format from another); reading takes CF_UNICODETEXT when it is
// there, with "?" for each character 1252 lacks, else CF_TEXT.
//
// Pictures. A TBitmap or TPicture holding a bitmap is put as CF_DIB (the bitmap file
// of 32 bits per pixel without its file header); assigning the clipboard to a
// TBitmap or TPicture reads CF_DIB back, and raises EInvalidGraphic "Unsupported
// clipboard format" when there is none.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_persistent.h"

#include <platform/clipboard.h>

namespace Vcl {

using platform::CF_BITMAP;
using platform::CF_DIB;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;

class TClipboard : public TPersistent
{
public:
    TClipboard();
    ~TClipboard() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    void Open();
    // One Close per Open; a Close without an Open does nothing.
    void Close();
    // Empties the clipboard.
    void Clear();

    AnsiString AsText();
    void SetAsText(const AnsiString& text);
    // `text` up to its terminating zero; null puts the empty text.
    void SetTextBuf(const char* text);
    // Copies the text (at most size - 1 characters) and a terminating zero; answers
    // the characters copied (0 for a buffer of no size).
    int GetTextBuf(char* buffer, int size);

    bool HasFormat(UINT format);
    // The clipboard's block of `format`, or null; it stays the clipboard's, valid while
    // the clipboard holds that content.
    platform::HGLOBAL GetAsHandle(UINT format);
    // Hands `block` to the clipboard under `format` (see platform/globalmem.h);
    // EOutOfResources when the clipboard refuses it, and the caller keeps it then.
    void SetAsHandle(UINT format, platform::HGLOBAL block);

    // A TBitmap or TPicture as CF_DIB; null empties the clipboard; anything else
    // raises EConvertError as TPersistent does.
    void Assign(TPersistent* source) override;

    // The formats the clipboard holds, in their order.
    int FormatCount();
    UINT Formats(int index);

protected:
    // Into a TBitmap or TPicture: CF_DIB.
    void AssignTo(TPersistent* dest) override;

private:
    // The first data put within an Open empties the clipboard.
    void Adding_();
    void PutBlock_(UINT format, const void* data, std::size_t size);
    void WndProc_(TMessage& message);

    platform::HWND m_window = nullptr;
    int m_openCount = 0;
    bool m_emptied = false;
};

// The process's clipboard object, made on first use and kept for the process's life.
TClipboard* Clipboard();

// The number of the format registered by that name (Windows-1252), registering it at
// first use; 0 for an empty or over-long name.
UINT RegisterClipboardFormat(const AnsiString& name);

} // namespace Vcl
