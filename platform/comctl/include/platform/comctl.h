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

#include <platform/gdi.h>
#include <platform/stream.h>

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

} // namespace platform
