// HTML help, with the Windows names and semantics of HtmlHelpW/A over help "files"
// that are folders of HTML pages opened in the desktop's browser.
//
// The help file's format. A help file name such as "/opt/kelmar/kelmar.chm" (with or
// without a "::/topic.html" part after it) names the folder beside it of the same name
// without the extension, "/opt/kelmar/kelmar/", which holds:
//
//   index.html     the start page
//   context.map    lines "number=page.html": the page of a help context number
//   keywords.map   lines "keyword=page.html": the page of a keyword, the keyword
//                  compared ignoring case
//
// The map files are UTF-8; blanks around both sides of "=" are dropped, and empty
// lines, lines without "=" and lines of context.map whose number is not a decimal
// number are skipped. Pages are names inside the folder: one that is absolute or
// climbs out of it with ".." is treated as missing. A page opens through the shell's
// opener (platform/shell.h) as a "file:" URL.
//
// Results: non-zero on success (a stand-in handle that names no window), 0 on failure;
// every call except HH_GET_LAST_ERROR sets the help's last error of the calling
// thread: S_OK without description after a success, else
//   0x80040201 "The help file could not be found." (no folder, or no such page),
//   0x8004020B "The context ID could not be found in the help file.",
//   0x8004020C "The keyword could not be found.",
//   E_FAIL without description when the opener fails.
#pragma once

#include "platform/bstr.h"
#include "platform/com.h"
#include "platform/msgloop.h"
#include "platform/shell.h"
#include "platform/wintypes.h"

#include <cstdint>

namespace platform {

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;  // data: a page name, or null: the start page
inline constexpr UINT HH_DISPLAY_TOC = 0x0001;    // the start page
inline constexpr UINT HH_DISPLAY_INDEX = 0x0002;  // the start page
inline constexpr UINT HH_KEYWORD_LOOKUP = 0x000D; // data: an HH_AKLINK
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;   // data: the context number
inline constexpr UINT HH_CLOSE_ALL = 0x0012;      // nothing to close: success
inline constexpr UINT HH_GET_LAST_ERROR = 0x0014; // data: an HH_LAST_ERROR

inline constexpr HRESULT HH_E_FILENOTFOUND = MakeHResult(0x80040201);
inline constexpr HRESULT HH_E_NOCONTEXTIDS = MakeHResult(0x8004020B);
inline constexpr HRESULT HH_E_KEYWORDNOTFOUND = MakeHResult(0x8004020C);

// The 64-bit Windows layout (56 bytes). `cbStruct` may also be 32, the structure's
// 32-bit size, which callers written for 32-bit Windows set; any other size fails.
// `pszKeywords`: one or more keywords separated by ";", the first one found wins;
// not found with `fIndexOnFail`: the start page. The other texts and `fReserved` are
// not looked at.
template <typename Char>
struct HH_AKLINKT
{
    int cbStruct;
    BOOL fReserved;
    const Char* pszKeywords;
    const Char* pszUrl;
    const Char* pszMsgText;
    const Char* pszMsgTitle;
    const Char* pszWindow;
    BOOL fIndexOnFail;
};
using HH_AKLINKW = HH_AKLINKT<char16_t>;
using HH_AKLINKA = HH_AKLINKT<char>; // the texts in Windows-1252
static_assert(sizeof(HH_AKLINKW) == 56);

// The 64-bit layout (16 bytes); `cbStruct` 12 (the 32-bit size) or 16. `description`
// is null or a BSTR the caller frees with SysFreeString.
struct HH_LAST_ERROR
{
    int cbStruct;
    HRESULT hr;
    BSTR description;
};
static_assert(sizeof(HH_LAST_ERROR) == 16);

// `window` is not looked at. `data` as the command says above.
HWND HtmlHelpW(HWND window, const char16_t* file, UINT command, DWORD_PTR data);
// The 8-bit form: the file, a page name and the HH_AKLINKA's keywords in Windows-1252.
HWND HtmlHelpA(HWND window, const char* file, UINT command, DWORD_PTR data);

} // namespace platform
