// The common controls' image lists, with the Windows names and semantics.
//
// An image list holds images of one size (cx x cy) side by side in one strip of
// cx-wide columns: a top-down 32-bit DIB section of platform/gdi and, for a list made
// with ILC_MASK, a monochrome strip of the same size beside it (1 where the image is
// transparent, 0 where it shows). The colour depth flags are kept and answered; the
// images are stored at 32 bits whatever they say (no palette reduction) and have no
// alpha channel: ILC_COLOR32 images are drawn opaque where unmasked.
//
// Handles come from one process-wide table and are never reused: a destroyed or
// unknown handle fails with error 87, as does an index out of range. Failures answer
// FALSE, -1 or null as each declaration says and set the thread's last error
// (platform/syserror.h). A list is used by one thread at a time.
#pragma once

#include <platform/com.h>
#include <platform/gdi.h>
#include <platform/stream.h>
#include <platform/winuser.h>

namespace platform {

struct IMAGELIST_;
using HIMAGELIST = IMAGELIST_*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLORDDB = 0x00FE;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_BLEND25 = 0x0002;
inline constexpr UINT ILD_FOCUS = ILD_BLEND25;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_SELECTED = ILD_BLEND50;
inline constexpr UINT ILD_BLEND = ILD_BLEND50;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr UINT ILD_IMAGE = 0x0020;
inline constexpr UINT ILD_OVERLAYMASK = 0x0F00;
constexpr UINT INDEXTOOVERLAYMASK(UINT overlay)
{
    return overlay << 8;
}

inline constexpr UINT ILCF_MOVE = 0;
inline constexpr UINT ILCF_SWAP = 1;

inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;
inline constexpr COLORREF CLR_HILIGHT = CLR_DEFAULT;

struct IMAGEINFO
{
    HBITMAP hbmImage; // the list's strips: the list's own, never deleted by the caller
    HBITMAP hbmMask;  // null without ILC_MASK
    int Unused1;
    int Unused2;
    RECT rcImage; // the image's cell within the strips
};

// cx or cy below 1: null, error 87. `initial` images have room at once; the strips
// grow by `grow` (at least 1) images when full.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
// New images are black and, with a mask, transparent.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);

// The images of a bitmap ⌊width / cx⌋ wide, cut from its top left; the mask
// bitmap's white pixels are transparent (none without a mask bitmap). Answers the
// first new index, -1 on failure (a bitmap narrower than cx: error 87).
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// The mask is set where the image has the colour (CLR_DEFAULT: the colour of its
// top-left pixel), and those pixels of the stored image become black.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColour);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// The icon scaled to the nearest pixel into the cell; i = -1 adds it. Answers its index.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST himl, HICON icon)
{
    return ImageList_ReplaceIcon(himl, -1, icon);
}
// i = -1 removes every image; the images after i move down one place.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
inline BOOL ImageList_RemoveAll(HIMAGELIST himl)
{
    return ImageList_Remove(himl, -1);
}
// Within one list: ILCF_MOVE copies image iSrc over iDst, ILCF_SWAP exchanges them.
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
// A new icon of the image and its mask (all opaque without ILC_MASK); the caller
// destroys it.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
// The colour the transparent pixels are drawn in by ILD_NORMAL (CLR_NONE, the
// default: left as they are). Answers the previous one.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Image i as overlay 1 ... 4 (i = -1 clears it).
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int i, int overlay);

// Pixel rules, for each pixel of the image (and of its overlay, INDEXTOOVERLAYMASK(n),
// which is drawn over it with its own mask):
//   ILD_MASK        the mask alone: black where the image shows, white elsewhere;
//   ILD_IMAGE       the image without its mask;
//   ILD_TRANSPARENT transparent pixels leave the destination as it is;
//   ILD_NORMAL      transparent pixels take the background colour (the list's, or
//                   DrawEx's bk; CLR_NONE: as ILD_TRANSPARENT);
//   ILD_BLEND25     a shown pixel becomes (3 * pixel + fg) / 4 per component,
//   ILD_BLEND50     (pixel + fg) / 2 (integer division; fg CLR_DEFAULT: COLOR_HIGHLIGHT,
//                   CLR_NONE: the destination's pixel); ILD_BLEND50 wins over ILD_BLEND25.
// dx, dy 0 mean the image's size; other sizes draw its top-left part (never more than
// the image). An index out of range draws nothing and fails with 87.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);

// The list in the layout of comctl32's stream (the table is beside the code, in
// comctl_imagelist_stream.cpp), from the stream's position. Read checks every size
// against the bytes left before it allocates; a failure answers null (error 13) and
// reads nothing further.
BOOL ImageList_Write(HIMAGELIST himl, IStream* stream);
HIMAGELIST ImageList_Read(IStream* stream);

// --- Registration -------------------------------------------------------------------

struct INITCOMMONCONTROLSEX
{
    DWORD dwSize; // sizeof(INITCOMMONCONTROLSEX), else the call fails with 87
    DWORD dwICC;
};
inline constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001; // "SysListView32" and "SysHeader32"
inline constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
// Registers the window classes of the groups asked for (once a process; asking again
// answers TRUE). A group this stand-in does not have is ignored.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// --- The "SysTreeView32" window class ------------------------------------------------
//
// A window of platform/winuser that draws itself with platform/gdi. Items are
// HTREEITEMs, valid until deleted and never reused while the process lives (so a
// handle of another tree, or a deleted one, is never mistaken for a live item): a
// message naming one answers failure (null, FALSE or -1) with error 87 and changes
// nothing. Notifications reach the parent as WM_NOTIFY with the window's control id;
// whatever the parent does in answer (deleting items, destroying the tree) is
// looked at again afterwards.

inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";

struct TREEITEM_;
using HTREEITEM = TREEITEM_*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
inline constexpr DWORD TVS_TRACKSELECT = 0x0200; // the row under the pointer is the hot item (CDIS_HOT)
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000;
inline constexpr DWORD TVS_NOSCROLL = 0x2000;
inline constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;
inline constexpr DWORD TVS_NOHSCROLL = 0x8000;

inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
inline constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
inline constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
inline constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
inline constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
inline constexpr UINT TVM_EDITLABELA = TV_FIRST + 14;
inline constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
inline constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
inline constexpr UINT TVM_HITTEST = TV_FIRST + 17;
inline constexpr UINT TVM_CREATEDRAGIMAGE = TV_FIRST + 18;
inline constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
inline constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
inline constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;
inline constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
inline constexpr UINT TVM_SETINSERTMARK = TV_FIRST + 26;
inline constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
inline constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
inline constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
inline constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
inline constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
inline constexpr UINT TVM_SETITEMW = TV_FIRST + 63;
inline constexpr UINT TVM_EDITLABELW = TV_FIRST + 65;

inline constexpr WPARAM TVE_COLLAPSE = 0x0001;
inline constexpr WPARAM TVE_EXPAND = 0x0002;
inline constexpr WPARAM TVE_TOGGLE = 0x0003;
inline constexpr WPARAM TVE_COLLAPSERESET = 0x8000;

inline constexpr WPARAM TVSIL_NORMAL = 0;
inline constexpr WPARAM TVSIL_STATE = 2;

inline constexpr WPARAM TVGN_ROOT = 0x0;
inline constexpr WPARAM TVGN_NEXT = 0x1;
inline constexpr WPARAM TVGN_PREVIOUS = 0x2;
inline constexpr WPARAM TVGN_PARENT = 0x3;
inline constexpr WPARAM TVGN_CHILD = 0x4;
inline constexpr WPARAM TVGN_FIRSTVISIBLE = 0x5;
inline constexpr WPARAM TVGN_NEXTVISIBLE = 0x6;
inline constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x7;
inline constexpr WPARAM TVGN_DROPHILITE = 0x8;
inline constexpr WPARAM TVGN_CARET = 0x9;
inline constexpr WPARAM TVGN_LASTVISIBLE = 0xA;

inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;

inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_CUT = 0x0004;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
inline constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i)
{
    return i << 12;
}

inline constexpr int I_IMAGECALLBACK = -1;
inline constexpr int I_CHILDRENCALLBACK = -1;
inline char16_t* const LPSTR_TEXTCALLBACKW = reinterpret_cast<char16_t*>(std::intptr_t(-1));

struct TVITEMW
{
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    char16_t* pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
static_assert(sizeof(TVITEMW) == 56);

struct TVITEMEXW
{
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    char16_t* pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral; // kept, without behaviour
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
};
static_assert(sizeof(TVITEMEXW) == 80);

struct TVINSERTSTRUCTW
{
    HTREEITEM hParent;      // TVI_ROOT or null: a root
    HTREEITEM hInsertAfter; // TVI_FIRST, TVI_LAST, TVI_SORT or a sibling
    union
    {
        TVITEMEXW itemex;
        TVITEMW item;
    };
};
static_assert(sizeof(TVINSERTSTRUCTW) == 96);

inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;
inline constexpr UINT TVC_BYKEYBOARD = 2;

inline constexpr UINT TVN_FIRST = UINT(-400);
inline constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
inline constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
inline constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
inline constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
inline constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
inline constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
inline constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
inline constexpr UINT TVN_BEGINRDRAGW = TVN_FIRST - 57;
inline constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
inline constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
inline constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;
inline constexpr UINT NM_CLICK = UINT(-2);
inline constexpr UINT NM_DBLCLK = UINT(-3);
inline constexpr UINT NM_RETURN = UINT(-4);
inline constexpr UINT NM_RCLICK = UINT(-5);
inline constexpr UINT NM_RDBLCLK = UINT(-6);
inline constexpr UINT NM_SETFOCUS = UINT(-7);
inline constexpr UINT NM_KILLFOCUS = UINT(-8);
inline constexpr UINT NM_CUSTOMDRAW = UINT(-12);

// The selection's, expansion's, deletion's and drags' notice. itemOld and itemNew
// carry TVIF_HANDLE | TVIF_STATE | TVIF_PARAM of the items (an absent one is zero).
struct NMTREEVIEWW
{
    NMHDR hdr;
    UINT action; // TVC_... for the selection, TVE_... for the expansion
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
static_assert(sizeof(NMTREEVIEWW) == 152);

// TVN_GETDISPINFOW: the parent fills what item.mask asks (the text into pszText,
// at most cchTextMax characters with the terminator).
struct NMTVDISPINFOW
{
    NMHDR hdr;
    TVITEMW item;
};
static_assert(sizeof(NMTVDISPINFOW) == 80);

using PFNTVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB
{
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};
static_assert(sizeof(TVSORTCB) == 24);

// TVM_HITTEST: pt in client coordinates in, flags and the item out (null off rows).
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | 0x0040;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr UINT TVHT_ABOVE = 0x0100;
inline constexpr UINT TVHT_BELOW = 0x0200;
inline constexpr UINT TVHT_TORIGHT = 0x0400;
inline constexpr UINT TVHT_TOLEFT = 0x0800;
struct TVHITTESTINFO
{
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
static_assert(sizeof(TVHITTESTINFO) == 24);

// TVN_KEYDOWN, packed as comctl32 packs it (30 bytes).
#pragma pack(push, 1)
struct NMTVKEYDOWN
{
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMTVKEYDOWN) == 30);

// NM_CUSTOMDRAW.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
inline constexpr LRESULT CDRF_NEWFONT = 0x00000002;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
inline constexpr LRESULT TVCDRF_NOIMAGES = 0x00010000;
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_GRAYED = 0x0002;
inline constexpr UINT CDIS_DISABLED = 0x0004;
inline constexpr UINT CDIS_CHECKED = 0x0008;
inline constexpr UINT CDIS_FOCUS = 0x0010;
inline constexpr UINT CDIS_DEFAULT = 0x0020;
inline constexpr UINT CDIS_HOT = 0x0040;
inline constexpr UINT CDIS_MARKED = 0x0080;
inline constexpr UINT CDIS_INDETERMINATE = 0x0100;

struct NMCUSTOMDRAW
{
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;              // the paint's device context
    RECT rc;              // the client area; an item's row at the item stages
    ULONG_PTR dwItemSpec; // the item's handle
    UINT uItemState;
    LPARAM lItemlParam;
};
static_assert(sizeof(NMCUSTOMDRAW) == 80);

// clrText and clrTextBk arrive with the label's colours; with CDRF_NEWFONT they, and
// the font then selected into hdc, draw the label.
struct NMTVCUSTOMDRAW
{
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iLevel;
};
static_assert(sizeof(NMTVCUSTOMDRAW) == 96);

// --- The "SysHeader32" window class ---------------------------------------------------
//
// A row of items (text, width, format) drawn as raised buttons, side by side from
// the left. Its parent hears of clicks and of dragging a divider (the 3 pixels
// either side of an item's right edge) through WM_NOTIFY with an NMHEADERW.

inline constexpr const char16_t* WC_HEADERW = u"SysHeader32";

inline constexpr DWORD HDS_HORZ = 0x0000;
inline constexpr DWORD HDS_BUTTONS = 0x0002;

inline constexpr UINT HDM_FIRST = 0x1200;
inline constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
inline constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
inline constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
inline constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
inline constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
inline constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
inline constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;

inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_HEIGHT = HDI_WIDTH;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;

inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_STRING = 0x4000;

struct HDITEMW
{
    UINT mask;
    int cxy; // the width
    char16_t* pszText;
    HBITMAP hbm; // kept, without behaviour
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage; // kept, without behaviour
    int iOrder;
    UINT type;
    void* pvFilter;
    UINT state;
};
static_assert(sizeof(HDITEMW) == 72);

// HDM_LAYOUT: prc the rectangle the header is to sit in (its top becomes the
// header's bottom), pwpos where the header goes.
struct HDLAYOUT
{
    RECT* prc;
    WINDOWPOS* pwpos;
};

inline constexpr UINT HDN_FIRST = UINT(-300);
inline constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;
inline constexpr UINT HDN_DIVIDERDBLCLICKW = HDN_FIRST - 25;
inline constexpr UINT HDN_BEGINTRACKW = HDN_FIRST - 26; // non-zero refuses the drag
inline constexpr UINT HDN_ENDTRACKW = HDN_FIRST - 27;
inline constexpr UINT HDN_TRACKW = HDN_FIRST - 28;

// pitem carries HDI_WIDTH with the width the drag gives (the tracking notices).
struct NMHEADERW
{
    NMHDR hdr;
    int iItem;
    int iButton; // 0 the left button
    HDITEMW* pitem;
};
static_assert(sizeof(NMHEADERW) == 40);

// --- The "SysListView32" window class ------------------------------------------------
//
// Items are indexes 0 ... n - 1, each with a text, an image, an lParam, a state and
// the texts of its sub-items (one per column after the first). In report view the
// columns are the items of a "SysHeader32" child (LVM_GETHEADER) and follow its
// widths. Notifications reach the parent as WM_NOTIFY with the window's control id;
// whatever the parent does in answer (deleting items, destroying the list) is looked
// at again afterwards. Indexes out of range answer failure (FALSE or -1) with error
// 87 and change nothing.

inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";

inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_NOSCROLL = 0x2000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002; // report columns show their sub-items' small images
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_TRACKSELECT = 0x0008; // the item under the pointer is the hot item (CDIS_HOT)
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
inline constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61; // -1 for none
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54; // wParam the bits changed (0: all)
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
inline constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
inline constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
inline constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
inline constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
inline constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
inline constexpr UINT LVM_GETSTRINGWIDTHW = LVM_FIRST + 87;
inline constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
inline constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
inline constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
inline constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
inline constexpr UINT LVM_EDITLABELW = LVM_FIRST + 118;

inline constexpr WPARAM LVSIL_NORMAL = 0;
inline constexpr WPARAM LVSIL_SMALL = 1;
inline constexpr WPARAM LVSIL_STATE = 2;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;

inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVIR_SELECTBOUNDS = 3;

inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr int LVCFMT_JUSTIFYMASK = 3;
inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;

inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
inline constexpr UINT LVFI_PARTIAL = 0x0008;
inline constexpr UINT LVFI_WRAP = 0x0020;

inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

struct LVITEMW
{
    UINT mask;
    int iItem;
    int iSubItem; // 0 the item, n the text of column n
    UINT state;
    UINT stateMask;
    char16_t* pszText; // LPSTR_TEXTCALLBACKW: asked by LVN_GETDISPINFOW
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};
static_assert(sizeof(LVITEMW) == 88);

struct LVCOLUMNW
{
    UINT mask;
    int fmt;
    int cx;
    char16_t* pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};
static_assert(sizeof(LVCOLUMNW) == 56);

struct LVFINDINFOW
{
    UINT flags;
    const char16_t* psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
static_assert(sizeof(LVFINDINFOW) == 40);

// LVM_HITTEST and LVM_SUBITEMHITTEST: pt in client coordinates in, the rest out
// (iItem -1 off the items).
struct LVHITTESTINFO
{
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
    int iGroup;
};
static_assert(sizeof(LVHITTESTINFO) == 24);

using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

inline constexpr UINT LVN_FIRST = UINT(-100);
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0; // non-zero refuses the change
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
inline constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
inline constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4; // answered non-zero: no LVN_DELETEITEMs
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
inline constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
inline constexpr UINT LVN_BEGINLABELEDITW = LVN_FIRST - 75;
inline constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;
inline constexpr UINT LVN_GETDISPINFOW = LVN_FIRST - 77;

struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged; // the LVIF_ fields that change
    POINT ptAction;
    LPARAM lParam;
};
static_assert(sizeof(NMLISTVIEW) == 64);

struct NMLVDISPINFOW
{
    NMHDR hdr;
    LVITEMW item;
};
static_assert(sizeof(NMLVDISPINFOW) == 112);

#pragma pack(push, 1)
struct NMLVKEYDOWN
{
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMLVKEYDOWN) == 30);

inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;

// nmcd.dwItemSpec the item's index, iSubItem its column at the CDDS_SUBITEM stages.
struct NMLVCUSTOMDRAW
{
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
static_assert(sizeof(NMLVCUSTOMDRAW) == 96);

// The flat scroll bars, over a window's own scroll bars of the window stand-in: they
// keep the stand-in's look (the flat mode, colours and palette are properties only).
// InitializeFlatSB: FALSE with 1400 for a bad window; a second call answers TRUE and
// changes nothing. UninitializeFlatSB: S_OK, S_FALSE for a window not initialised (the
// stand-in's own bars are never dragged, so never E_FAIL). The range, position, info,
// show and enable functions act as the window stand-in's on any window. The size
// properties start at the system's metrics; WSB_PROP_CXVSCROLL and WSB_PROP_CYHSCROLL
// are the bars' thickness in the non-client area (setting one frames the window
// again). The property functions fail (FALSE, the value left as it was) on a window
// not initialised and for an unknown property.
inline constexpr UINT WSB_PROP_CYVSCROLL = 0x0001;
inline constexpr UINT WSB_PROP_CXHSCROLL = 0x0002;
inline constexpr UINT WSB_PROP_CYHSCROLL = 0x0004;
inline constexpr UINT WSB_PROP_CXVSCROLL = 0x0008;
inline constexpr UINT WSB_PROP_CXHTHUMB = 0x0010;
inline constexpr UINT WSB_PROP_CYVTHUMB = 0x0020;
inline constexpr UINT WSB_PROP_VBKGCOLOR = 0x0040;
inline constexpr UINT WSB_PROP_HBKGCOLOR = 0x0080;
inline constexpr UINT WSB_PROP_VSTYLE = 0x0100;
inline constexpr UINT WSB_PROP_HSTYLE = 0x0200;
inline constexpr UINT WSB_PROP_WINSTYLE = 0x0400;
inline constexpr UINT WSB_PROP_PALETTE = 0x0800;
inline constexpr LONG_PTR FSB_REGULAR_MODE = 0;
inline constexpr LONG_PTR FSB_ENCARTA_MODE = 1;
inline constexpr LONG_PTR FSB_FLAT_MODE = 2;
BOOL InitializeFlatSB(HWND hwnd);
HRESULT UninitializeFlatSB(HWND hwnd);
BOOL FlatSB_GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL FlatSB_SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
int FlatSB_GetScrollPos(HWND hwnd, int bar);
int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); // the previous position
BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int FlatSB_SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw); // the new position
BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows);
BOOL FlatSB_GetScrollProp(HWND hwnd, int index, int* value);
BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, LONG_PTR value, BOOL redraw);

} // namespace platform
