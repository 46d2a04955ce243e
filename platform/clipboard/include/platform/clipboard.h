// The clipboard: one per process, holding data blocks by format number in the
// order their formats were first put, with the Windows behaviour its callers rely on.
//
//   - One thread at a time has it open. OpenClipboard while another thread has it
//     open fails with code 5; the thread that has it open may open it again, and it
//     stays open until every open has been closed (an inner close never pulls the
//     clipboard away from an outer user). A thread that ends with the clipboard open
//     closes it.
//   - EmptyClipboard, SetClipboardData, GetClipboardData and EnumClipboardFormats
//     need the clipboard open by the calling thread (code 1418 otherwise).
//     IsClipboardFormatAvailable and CountClipboardFormats need no open clipboard.
//   - SetClipboardData adds a format without emptying the clipboard; a format put
//     again replaces its data and keeps its place. The block becomes the
//     clipboard's (see platform/globalmem.h); the clipboard frees it when the
//     format's data is replaced or the clipboard emptied. A null block puts a format
//     whose data cannot be delivered: it is listed, GetClipboardData gives null.
//   - GetClipboardData lends the clipboard's own block, valid while the caller
//     keeps the clipboard open.
//   - Formats are 1 to 0xFFFF: CF_TEXT holds narrow (Windows-1252) text and
//     CF_UNICODETEXT UTF-16 text, each with a terminating zero character; no format
//     is made from another. Formats registered by name are numbered from 0xC000 up;
//     a name, ignoring case, always gives the same number.
//
// The content lives in a backend. By default it is an in-memory store; the user
// interface installs one that connects the desktop's clipboard. Within the process
// the blocks are kept exactly as they were put; the backend receives the content
// when the clipboard is closed after a change, and the clipboard takes the
// backend's content as its own again only when the backend reports a change that
// did not come from this process.
//
// Failures return the Windows markers and set the thread's last error
// (platform/syserror.h); a zero result that is not a failure sets it to 0.
#pragma once

#include "platform/globalmem.h"
#include "platform/msgloop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_DIB = 8; // a packed DIB: the bitmap file without its file header
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT kFirstRegisteredClipboardFormat = 0xC000;

// Opens the clipboard for the calling thread; `owner` (null: none) must be a window
// (code 1400 otherwise).
bool OpenClipboard(HWND owner);
// Closes one open of the calling thread (code 1418 when it has none).
bool CloseClipboard();
// Frees every format's data.
bool EmptyClipboard();
// Puts `block` under `format` and returns it; null on failure (1418, 87 for a bad
// format or a block the clipboard holds under another format, 6 for a bad handle).
// The caller keeps a block that was not taken.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// The clipboard's block of `format`, or null (code 0 when the format is missing or
// its data cannot be delivered).
HGLOBAL GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// 0 gives the first format, a format the one after it; 0 with code 0 after the last.
UINT EnumClipboardFormats(UINT format);

// The number of the format named `name`, registering it at first use (keeping the
// case in which it was first given); 0 with code 87 for a null, empty or over-long
// (more than 255 characters) name, 8 when all numbers are taken. The narrow form
// reads the name as Windows-1252.
UINT RegisterClipboardFormatW(const char16_t* name);
UINT RegisterClipboardFormatA(const char* name);
// Copies the registered name of `format` (cut to size - 1 characters, terminated)
// and returns its length; 0 with code 87 for a format not registered by name or a
// buffer of no size.
int GetClipboardFormatNameW(UINT format, char16_t* buffer, int size);

// What the edit controls exchange: `text` as the clipboard's only content, CF_UNICODETEXT
// (opening and closing the clipboard for `owner`); and the CF_UNICODETEXT text up to its
// first zero character. Both false when the clipboard cannot be opened or the text not
// put, or (reading) when there is no such text.
bool PutClipboardText(HWND owner, std::u16string_view text);
bool GetClipboardText(HWND owner, std::u16string& text);

// --- The backend ---
//
// A backend names formats by MIME type. The clipboard maps its formats so:
//
//   format                    MIME type                                 data
//   CF_UNICODETEXT            text/plain;charset=utf-8                  UTF-8, up to the first zero
//   CF_TEXT                   text/plain;charset=windows-1252           the bytes up to the first zero
//   registered, name with "/" the name itself                           the block's bytes
//   other registered names    application/x-qt-windows-mime;value="N"   the block's bytes
//
// Other formats, and formats whose data cannot be delivered, stay within the
// process. Read the other way, "text/plain" without a charset counts as UTF-8, the
// MIME type's case and blanks do not matter, and any other MIME type becomes the
// format registered under the MIME type itself; text gains its terminating zero.

// One format of the content as the backend holds it.
struct ClipboardItem
{
    std::string mimeType;
    std::string data; // bytes
};

// Calls come from whichever thread uses the clipboard, while the clipboard is
// locked: a backend must never call the clipboard functions itself.
class IClipboardBackend
{
public:
    virtual ~IClipboardBackend() = default;

    // The content, formats in order.
    virtual std::vector<ClipboardItem> Read() = 0;
    // Replaces the content and returns the change count it now has.
    virtual std::uint64_t Publish(std::vector<ClipboardItem> items) = 0;
    // A number that changes with every new content, whoever put it.
    virtual std::uint64_t ChangeCount() = 0;
};

// An empty in-memory store: what the clipboard holds until another is installed.
std::shared_ptr<IClipboardBackend> CreateMemoryClipboardBackend();

// Installs `backend` (null: a new empty in-memory store), whose content becomes the
// clipboard's, and returns the previous one. Refused while the clipboard is open
// (null, code 5).
std::shared_ptr<IClipboardBackend> SetClipboardBackend(std::shared_ptr<IClipboardBackend> backend);

} // namespace platform
