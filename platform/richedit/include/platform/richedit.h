// The rich edit control, version 2.0: the library "Riched20.dll" (loaded through
// LoadLibraryExW of platform/resources) and its window class "RichEdit20W".
//
// The first load of the library registers the class, the last FreeLibrary
// unregisters it when no window of it is left. A window holds a rich-text document
// (paragraphs of formatted characters, each paragraph ending in a CR in the
// character positions), answers the edit messages it shares with "Edit" and the
// rich edit's own, reads and writes RTF and plain text through EM_STREAMIN and
// EM_STREAMOUT, draws itself into its surface and renders into any device context
// with EM_FORMATRANGE. Notices go to the parent: EN_CHANGE as WM_COMMAND, the rest
// as WM_NOTIFY, each only when its bit of the event mask is set.
//
// The window draws its text into its formatting rectangle (EM_GETRECT): the client
// area within the margins of EM_SETMARGINS, which a new window has none of, so that
// it shows its text where EM_FORMATRANGE into that rectangle puts it. Links show in
// the system's hot-light colour (COLOR_HOTLIGHT) where their text has the automatic
// colour, and underlined; their character formats stay as they are. With the focus
// the window shows the thread's caret (CreateCaret) at the insertion point, so that
// HideCaret hides it.
//
// Structures holding a pointer, a handle or an NMHDR have the layout of the 64-bit
// Windows headers.
#pragma once

#include "platform/resources.h"
#include "platform/winuser.h"

#include <cstdint>

namespace platform {

inline constexpr const char16_t* RICHEDIT_CLASSW = u"RichEdit20W";

// --- Messages ------------------------------------------------------------------------

// Shared with "Edit" (which does not answer it here): the formatting rectangle into
// the RECT that lParam points to.
inline constexpr UINT EM_GETRECT = 0x00B2;

inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
inline constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_FORMATRANGE = WM_USER + 57;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_GETOLEINTERFACE = WM_USER + 60;
inline constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
inline constexpr UINT EM_REQUESTRESIZE = WM_USER + 65;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_STREAMOUT = WM_USER + 74;
inline constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
inline constexpr UINT EM_FINDWORDBREAK = WM_USER + 76;
// The document's redo stack: EM_REDO answers non-zero when it redid a step.
inline constexpr UINT EM_REDO = WM_USER + 84;
inline constexpr UINT EM_CANREDO = WM_USER + 85;
inline constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;
inline constexpr UINT EM_GETAUTOURLDETECT = WM_USER + 92;
inline constexpr UINT EM_GETTEXTEX = WM_USER + 94;
inline constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;
inline constexpr UINT EM_SHOWSCROLLBAR = WM_USER + 96;

// --- Notices (WM_NOTIFY codes) and the event mask ------------------------------------------

inline constexpr UINT EN_REQUESTRESIZE = 0x0701;
inline constexpr UINT EN_SELCHANGE = 0x0702;
inline constexpr UINT EN_LINK = 0x070B;

inline constexpr DWORD ENM_NONE = 0x00000000;
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_REQUESTRESIZE = 0x00040000;
inline constexpr DWORD ENM_SELCHANGE = 0x00080000;
inline constexpr DWORD ENM_LINK = 0x04000000;

// --- Structures ---------------------------------------------------------------------------

struct CHARRANGE
{
    LONG cpMin;
    LONG cpMax; // -1: the end of the text
};
static_assert(sizeof(CHARRANGE) == 8);

struct TEXTRANGEW
{
    CHARRANGE chrg;
    char16_t* lpstrText; // room for the range and a terminator
};
static_assert(sizeof(TEXTRANGEW) == 16);

inline constexpr DWORD GT_DEFAULT = 0;
inline constexpr DWORD GT_USECRLF = 1;
inline constexpr DWORD GT_SELECTION = 2;
struct GETTEXTEX
{
    DWORD cb; // bytes of the buffer, terminator included
    DWORD flags;
    UINT codepage; // 1200: UTF-16
    const char* lpDefaultChar;
    BOOL* lpUsedDefChar;
};
static_assert(sizeof(GETTEXTEX) == 32);

inline constexpr DWORD GTL_DEFAULT = 0;
inline constexpr DWORD GTL_USECRLF = 1;
inline constexpr DWORD GTL_PRECISE = 2;
inline constexpr DWORD GTL_CLOSE = 4;
inline constexpr DWORD GTL_NUMCHARS = 8;
inline constexpr DWORD GTL_NUMBYTES = 16;
struct GETTEXTLENGTHEX
{
    DWORD flags;
    UINT codepage;
};
static_assert(sizeof(GETTEXTLENGTHEX) == 8);

// The callback gets room for `cb` bytes and stores in *pcb how many it gave (in) or
// took (out); a non-zero answer stops the transfer and becomes dwError.
using EDITSTREAMCALLBACK = DWORD (*)(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb);
struct EDITSTREAM
{
    ULONG_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};
static_assert(sizeof(EDITSTREAM) == 24);

inline constexpr WPARAM SF_TEXT = 0x0001;
inline constexpr WPARAM SF_RTF = 0x0002;
inline constexpr WPARAM SF_UNICODE = 0x0010;
inline constexpr WPARAM SFF_SELECTION = 0x8000;
// dwError of an EM_STREAMIN whose RTF was refused (groups nested too deep); what was
// read before stays.
inline constexpr DWORD kStreamRtfRefused = DWORD(-16);
// The most groups an RTF text may nest.
inline constexpr int kRtfMaxDepth = 256;

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_LINK = 0x00000020;
inline constexpr DWORD CFM_SUBSCRIPT = 0x00030000;
inline constexpr DWORD CFM_SUPERSCRIPT = CFM_SUBSCRIPT;
inline constexpr DWORD CFM_BACKCOLOR = 0x04000000;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_OFFSET = 0x10000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFE_LINK = 0x00000020;
inline constexpr DWORD CFE_SUBSCRIPT = 0x00010000;
inline constexpr DWORD CFE_SUPERSCRIPT = 0x00020000;
inline constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

inline constexpr WPARAM SCF_DEFAULT = 0x0000;
inline constexpr WPARAM SCF_SELECTION = 0x0001;
inline constexpr WPARAM SCF_WORD = 0x0002;
inline constexpr WPARAM SCF_ALL = 0x0004;

struct CHARFORMAT2W
{
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight; // twips
    LONG yOffset; // twips, up positive
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char16_t szFaceName[32];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
static_assert(sizeof(CHARFORMAT2W) == 116);

inline constexpr DWORD PFM_STARTINDENT = 0x00000001;
inline constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
inline constexpr DWORD PFM_OFFSET = 0x00000004;
inline constexpr DWORD PFM_ALIGNMENT = 0x00000008;
inline constexpr DWORD PFM_TABSTOPS = 0x00000010;
inline constexpr DWORD PFM_NUMBERING = 0x00000020;
inline constexpr DWORD PFM_SPACEBEFORE = 0x00000040;
inline constexpr DWORD PFM_SPACEAFTER = 0x00000080;
inline constexpr DWORD PFM_LINESPACING = 0x00000100;
inline constexpr DWORD PFM_OFFSETINDENT = 0x80000000;
inline constexpr WORD PFA_LEFT = 1;
inline constexpr WORD PFA_RIGHT = 2;
inline constexpr WORD PFA_CENTER = 3;
inline constexpr WORD PFA_JUSTIFY = 4;
inline constexpr WORD PFN_BULLET = 1;
inline constexpr WORD PFN_ARABIC = 2;
inline constexpr WORD PFN_LCLETTER = 3;
inline constexpr WORD PFN_UCLETTER = 4;
inline constexpr WORD PFN_LCROMAN = 5;
inline constexpr WORD PFN_UCROMAN = 6;
inline constexpr int MAX_TAB_STOPS = 32;

struct PARAFORMAT2
{
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent; // twips, of the first line
    LONG dxRightIndent;
    LONG dxOffset; // of the other lines against the first
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};
static_assert(sizeof(PARAFORMAT2) == 188);

// EM_FORMATRANGE: rc and rcPage in twips on the device `hdc`.
struct FORMATRANGE
{
    HDC hdc;
    HDC hdcTarget;
    RECT rc;
    RECT rcPage;
    CHARRANGE chrg;
};
static_assert(sizeof(FORMATRANGE) == 56);

struct REQRESIZE
{
    NMHDR nmhdr;
    RECT rc; // client coordinates; bottom: the content's bottom edge
};
static_assert(sizeof(REQRESIZE) == 40);

struct ENLINK
{
    NMHDR nmhdr;
    UINT msg; // the mouse message over the linked text
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg; // the linked run
};
static_assert(sizeof(ENLINK) == 56);

struct SELCHANGE
{
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};

// EM_FINDWORDBREAK
inline constexpr WPARAM WB_LEFT = 0;
inline constexpr WPARAM WB_RIGHT = 1;
inline constexpr WPARAM WB_ISDELIMITER = 2;
inline constexpr WPARAM WB_CLASSIFY = 3;
inline constexpr WPARAM WB_MOVEWORDLEFT = 4;
inline constexpr WPARAM WB_MOVEWORDRIGHT = 5;
inline constexpr LRESULT WBF_CLASS = 0x0F;
inline constexpr LRESULT WBF_ISWHITE = 0x10;
inline constexpr LRESULT WBF_BREAKLINE = 0x20;
inline constexpr LRESULT WBF_BREAKAFTER = 0x40;

} // namespace platform
