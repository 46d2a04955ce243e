// The editor's clipboard: RTF beside the two text formats.
#include "rv_edit_internal.h"
#include "rv_items.h"

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/globalmem.h"
#include "platform/vcl/vcl_streams.h"

#include <cstring>

namespace RichView {

namespace {

// Registered once per process.
UINT RtfFormat()
{
    // Registering the same name gives the same id in other programs, which is what lets them
    // exchange RTF with the editor.
    static const UINT format = platform::RegisterClipboardFormatW(u"Rich Text Format");
    return format;
}

// Expects the clipboard to be open. If the memory cannot be had, this format is left out and the
// others can still be put.
void PutBlock(UINT format, const void* data, std::size_t size)
{
    const auto block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    if (!block)
        return;
    std::memcpy(platform::GlobalLock(block), data, size);
    platform::GlobalUnlock(block);
    // On success the block belongs to the clipboard and must not be freed here; after a failure it
    // is still ours.
    if (!platform::SetClipboardData(format, block))
        platform::GlobalFree(block);
}

// The format's bytes without the NULs that end them; false when it is not there.
bool GetBlock(UINT format, std::size_t unit, std::string& bytes)
{
    bytes.clear();
    // Opens and closes the clipboard itself, so a caller must not be holding it open.
    if (!platform::OpenClipboard(nullptr))
        return false;
    bool got = false;
    if (const auto block = platform::GetClipboardData(format)) {
        if (const void* p = platform::GlobalLock(block)) {
            // The block belongs to the clipboard, so the bytes are copied before it is closed. The
            // size is rounded down to whole units: 7 bytes with unit 2 give 6.
            bytes.assign(static_cast<const char*>(p), platform::GlobalSize(block) / unit * unit);
            platform::GlobalUnlock(block);
            got = true;
        }
    }
    platform::CloseClipboard();
    // Whole units are removed, not single bytes. The UTF-16 bytes 41 00 00 00 shrink to 41 00;
    // going byte by byte would also take the high half of the "A".
    while (bytes.size() >= unit && bytes.compare(bytes.size() - unit, unit, std::string(unit, '\0')) == 0)
        bytes.resize(bytes.size() - unit);
    return got;
}

} // namespace

void TCustomRichViewEdit::Copy()
{
    if (!SelectionExists())
        return;
    std::string rtf;
    if (Options().Contains(rvoAutoCopyRTF)) {
        Vcl::TMemoryStream s;
        SaveRTFToStream(&s, true);
        rtf.assign(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
    }
    // The contents are prepared before the clipboard is opened, which keeps the time it is locked
    // for other programs short.
    const WideString text = GetSelTextW();
    const std::u16string wide(text.c_str() ? text.c_str() : u"", std::size_t(text.Length()));
    if (!platform::OpenClipboard(HandleAllocated() ? Handle() : nullptr))
        return;
    // Removes the formats of the previous contents, which would otherwise stay beside the new
    // ones.
    platform::EmptyClipboard();
    if (Options().Contains(rvoAutoCopyRTF))
        PutBlock(RtfFormat(), rtf.c_str(), rtf.size() + 1);
    if (Options().Contains(rvoAutoCopyUnicodeText))
        PutBlock(platform::CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    if (Options().Contains(rvoAutoCopyText)) {
        const std::string narrow = platform::Encode(platform::kCp1252, wide);
        PutBlock(platform::CF_TEXT, narrow.c_str(), narrow.size() + 1);
    }
    platform::CloseClipboard();
}

void TCustomRichViewEdit::CutDef()
{
    // Tested before Copy, so a refused cut leaves the clipboard as it was.
    if (!SelectionExists() || !BeforeChange(false) || !CanDelete())
        return;
    Copy();
    // One step named "Cut": the deletion opens the named group.
    BeginUndoCustomGroup("Cut");
    SetUndoGroupMode(true);
    DeleteSelection();
    SetUndoGroupMode(false);
}

bool TCustomRichViewEdit::CanPasteRTF()
{
    return platform::IsClipboardFormatAvailable(RtfFormat());
}

bool TCustomRichViewEdit::CanPaste()
{
    return CanPasteRTF() || platform::IsClipboardFormatAvailable(platform::CF_UNICODETEXT) ||
           platform::IsClipboardFormatAvailable(platform::CF_TEXT);
}

void TCustomRichViewEdit::PasteRTF()
{
    std::string rtf;
    if (!GetBlock(RtfFormat(), 1, rtf))
        return;
    Vcl::TMemoryStream s;
    if (!rtf.empty())
        s.WriteBuffer(rtf.data(), std::int32_t(rtf.size()));
    // Writing leaves the position at the end; the reader has to start at the first byte.
    s.SetPosition(0);
    InsertRTFFromStreamEd(&s);
}

void TCustomRichViewEdit::PasteText()
{
    std::string bytes;
    std::u16string text;
    if (GetBlock(platform::CF_UNICODETEXT, 2, bytes)) {
        // Puts the low byte first, so FC 00 becomes U+00FC. The casts keep bytes from 0x80 up from
        // being sign-extended into the high half.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += char16_t((unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8);
    } else if (GetBlock(platform::CF_TEXT, 1, bytes)) {
        text = platform::Decode(platform::kCp1252, bytes);
    } else {
        return;
    }
    InsertTextAny_(WideString(text.c_str(), int(text.size())), false, false);
}

void TCustomRichViewEdit::Paste()
{
    // RTF goes first because it carries formatting. The text formats are not tried once RTF is on
    // offer, even if reading it fails.
    if (CanPasteRTF())
        PasteRTF();
    else
        PasteText();
}

} // namespace RichView
