// The graphics device interface: device contexts, bitmaps, brushes, pens, regions,
// palettes, icons, fonts and text, and the system's colours and metrics, with the
// Windows names and semantics.
//
// Pixels are drawn by this library's own rasteriser into 32-bit buffers (blue,
// green, red, 0 in memory; the fourth byte is always 0) or monochrome buffers;
// nothing is anti-aliased. Fonts and glyphs come from Qt's font engine over
// fontconfig; a program without a Qt application gets one on the offscreen platform
// the first time it measures or draws text.
//
// Coordinates: left and top edges are inclusive, right and bottom exclusive. The
// only mapping mode is MM_TEXT: device = logical - window origin + viewport origin.
//
// Handles come from one process-wide table and are never reused; a stale handle is
// invalid (error 6). Objects may be made on any thread and are used by one thread at
// a time. Failures answer the Windows markers (0, null, GDI_ERROR) and set the
// thread's last error (platform/syserror.h).
//
// Structures that hold a pointer or a handle have the layout of the 64-bit Windows
// headers (sizeof(BITMAP) 32, sizeof(DIBSECTION) 104).
#pragma once

#include "platform/msgloop.h"
#include "platform/resources.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <functional>

namespace platform {

// Any object handle, as on Windows: every typed handle converts to it, and back with static_cast.
using HGDIOBJ = void*;
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
using COLORREF = DWORD; // 0x00BBGGRR
using BOOL = int;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE((c >> 16) & 0xFF);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Rectangles and arithmetic.
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL CopyRect(RECT* dst, const RECT* src);
// a * b / c rounded half away from zero; -1 when c is 0 or the result overflows.
int MulDiv(int a, int b, int c);

// --- Objects -----------------------------------------------------------------------

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int DEFAULT_GUI_FONT = 17;

HGDIOBJ GetStockObject(int index);
// 0 for an object selected into a device context (it is left as it is); stock
// objects are left alone and the call answers true.
BOOL DeleteObject(HGDIOBJ object);
// With a null buffer the size the object's structure needs; else the bytes written.
int GetObjectW(HGDIOBJ object, int size, void* buffer);

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch; // the hatch style, or the HBITMAP of a pattern
};

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap's first 8 x 8 pixels (fewer when it is smaller), copied.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH GetSysColorBrush(int index);

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_STYLE_MASK = 0x0000000F;
inline constexpr int PS_ENDCAP_ROUND = 0x00000000;
inline constexpr int PS_JOIN_ROUND = 0x00000000;
inline constexpr int PS_COSMETIC = 0x00000000;
inline constexpr int PS_GEOMETRIC = 0x00010000;
inline constexpr int PS_TYPE_MASK = 0x000F0000;

struct LOGPEN
{
    UINT lopnStyle;
    POINT lopnWidth; // x holds the width
    COLORREF lopnColor;
};
struct EXTLOGPEN
{
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};

HPEN CreatePen(int style, int width, COLORREF color);
// Geometric pens of any width with a solid, hatched or pattern brush; round ends
// and joins. User styles are not supported (error 87).
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

// --- Palettes (the device is true colour) ------------------------------------------

struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE
{
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// --- Regions -------------------------------------------------------------------------

inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
// A pixel is inside when its centre is; upper and left edges inclusive.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dst must be an existing region; it may be one of the sources.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* r);
int GetRgnBox(HRGN region, RECT* box);

// --- Device contexts ------------------------------------------------------------------

// A memory device context starts with a 1 x 1 monochrome stock bitmap.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// GetDC(nullptr) is the screen's; drawing on it is discarded. A window's needs the
// window surface hook (below); without one the call answers null with error 1400.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// What the window stand-in hands out for a window: the 32-bit bitmap the window is
// drawn into (it stays the hook's; the device context only borrows it), the
// device origin of the asked area within it, and the area to paint (BeginPaint).
struct WindowSurface
{
    HBITMAP bitmap = nullptr;
    POINT origin{0, 0};
    RECT paint{0, 0, 0, 0};
};
// Answers false for a window it does not know. `whole`: the whole window including
// its frame (GetWindowDC) rather than its client area. `painting`: for BeginPaint;
// the hook is told again with `done` true when EndPaint or ReleaseDC returns it.
struct WindowSurfaceHook
{
    std::function<bool(HWND hwnd, bool whole, bool painting, WindowSurface& surface)> acquire;
    std::function<void(HWND hwnd, bool painting)> release;
};
// Installs (or, with empty functions, removes) the hook; device contexts already
// handed out keep their surface.
void SetWindowSurfaceHook(WindowSurfaceHook hook);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_MEMDC = 10;
DWORD GetObjectType(HGDIOBJ object);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);

inline constexpr int MM_TEXT = 1;
int SetMapMode(HDC hdc, int mode); // another mode than MM_TEXT: 0, error 87
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* origin);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* origin);
BOOL DPtoLP(HDC hdc, POINT* points, int count);
BOOL LPtoDP(HDC hdc, POINT* points, int count);

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC hdc, POINT* position);
// A Bresenham line with the current pen and drawing mode; its last point is not drawn.
BOOL LineTo(HDC hdc, int x, int y);

inline constexpr int RGN_MIN = RGN_AND;
// The region is copied (in device coordinates); null removes the clipping.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* box);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* r);
// The level saved (1 for the first); RestoreDC of a negative level is relative.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// --- Drawing -----------------------------------------------------------------------------

// Ternary raster operations (destination, source, pattern), bit by bit.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

int FillRect(HDC hdc, const RECT* r, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* r);
BOOL DrawFocusRect(HDC hdc, const RECT* r);
// One pixel at a logical point (device coordinates after the origins); CLR_INVALID
// outside the surface or the clip region. SetPixel ignores the drawing mode and
// answers the colour the surface took (black or white on a monochrome one).
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// BitBlt from a source rectangle of another size: each destination pixel takes the
// source pixel x * srcWidth / width, y * srcHeight / height of the rectangle, the
// nearest-pixel rule of StretchDIBits. Negative sizes (mirroring) are refused (error 87).
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
// Copies the source rectangle (scaled to the nearest pixel when the sizes differ)
// except where the source pixel has the transparent colour, which leaves the
// destination as it is; pixels convert between monochrome and colour as in BitBlt.
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent);

// --- Bitmaps -------------------------------------------------------------------------------

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};
struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(push, 2)
struct BITMAPFILEHEADER
{
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
struct DIBSECTION
{
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    void* dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(BITMAP) == 32 && sizeof(DIBSECTION) == 104 && sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(BITMAPFILEHEADER) == 14);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;

// 1 bit per pixel gives a monochrome bitmap, anything else the screen's 32 bits.
// `bits` (may be null) holds rows padded to 16 bits, top row first. Pixels beyond
// 1 GiB: null with error 8; a negative size: error 87; 0 x n: a 1 x 1 monochrome one.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A monochrome bitmap for a memory device context that still holds its stock bitmap
// (or a monochrome one), else a 32-bit one.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// 1, 4, 8, 16 (5-5-5, or BI_BITFIELDS 5-6-5), 24 and 32 bits per pixel, bottom-up or
// top-down; *bits receives the pixels, which the caller may write.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// Lines of the bitmap (start counted from the bottom row) into the format `info`
// asks for; with null bits it fills only biSizeImage and the colour table, with
// biBitCount 0 the header from the bitmap. Answers the lines copied.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Nearest source pixel when the sizes differ; ySrc counts from the picture's bottom
// row for a bottom-up one, as on Windows.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0;
inline constexpr std::uint32_t RT_BITMAP = 2;
// A module's RT_BITMAP resource (a packed DIB: header, colour table, pixels) by
// number (MAKEINTRESOURCE) or by name, as a device-dependent bitmap: a 1-bit one
// monochrome, any other 32 bits. Only IMAGE_BITMAP.
void* LoadImageW(HMODULE module, const char16_t* name, UINT type, int cx, int cy, UINT flags);
void* LoadImageA(HMODULE module, const char* name, UINT type, int cx, int cy, UINT flags);
template <typename T>
inline T* MakeIntResource(std::uint16_t id)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(id));
}

// --- Icons and cursors --------------------------------------------------------------------

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
inline constexpr std::uint16_t IDC_ARROW = 32512;
inline constexpr std::uint16_t IDC_IBEAM = 32513;
inline constexpr std::uint16_t IDC_WAIT = 32514;
inline constexpr std::uint16_t IDC_CROSS = 32515;
inline constexpr std::uint16_t IDC_UPARROW = 32516;
inline constexpr std::uint16_t IDC_SIZENWSE = 32642;
inline constexpr std::uint16_t IDC_SIZENESW = 32643;
inline constexpr std::uint16_t IDC_SIZEWE = 32644;
inline constexpr std::uint16_t IDC_SIZENS = 32645;
inline constexpr std::uint16_t IDC_SIZEALL = 32646;
inline constexpr std::uint16_t IDC_NO = 32648;
inline constexpr std::uint16_t IDC_HAND = 32649;
inline constexpr std::uint16_t IDC_APPSTARTING = 32650;
inline constexpr std::uint16_t IDC_HELP = 32651;
// The system cursors (module null, the id as MAKEINTRESOURCE): shared handles.
HCURSOR LoadCursorW(HMODULE module, const char16_t* name);
HCURSOR LoadCursorA(HMODULE module, const char* name);
inline constexpr std::uint16_t IDI_APPLICATION = 32512;
inline constexpr std::uint16_t IDI_HAND = 32513;
inline constexpr std::uint16_t IDI_ERROR = IDI_HAND;
inline constexpr std::uint16_t IDI_QUESTION = 32514;
inline constexpr std::uint16_t IDI_EXCLAMATION = 32515;
inline constexpr std::uint16_t IDI_WARNING = IDI_EXCLAMATION;
inline constexpr std::uint16_t IDI_ASTERISK = 32516;
inline constexpr std::uint16_t IDI_INFORMATION = IDI_ASTERISK;
// The system icons (module null, the id as MAKEINTRESOURCE), 32 x 32 pictures of
// the stand-in's own: shared handles that DestroyIcon leaves alone. Another module or
// id fails with ERROR_RESOURCE_NAME_NOT_FOUND 1814, as LoadCursorW does.
HICON LoadIconW(HMODULE module, const char16_t* name);
HICON LoadIconA(HMODULE module, const char* name);
// The bitmaps are copied; the caller keeps its own.
HICON CreateIconIndirect(const ICONINFO* info);
// Hands out new copies of the icon's bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
HICON CopyIcon(HICON icon);
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
// Mask with SRCAND, then the colour with SRCINVERT, scaled to cx x cy (0: the icon's size).
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor); // a shared cursor is left alone; true

// --- Fonts and text ---------------------------------------------------------------------------

inline constexpr int LF_FACESIZE = 32;
struct LOGFONTW
{
    LONG lfHeight; // negative: the character height in pixels; positive: the cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char16_t lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GREEK_CHARSET = 161;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
// lfPitchAndFamily's pitch; the font matching takes the face alone, the LOGFONTW keeps it.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    char16_t tmFirstChar;
    char16_t tmLastChar;
    char16_t tmDefaultChar;
    char16_t tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// A font family's entry of EnumFontFamiliesExW: the log font the entry makes
// (elfLogFont), the family's name with the style's ("DejaVu Sans Bold"; the regular
// style's the family's alone), the style's name and the character set's.
inline constexpr int LF_FULLFACESIZE = 64;
struct ENUMLOGFONTEXW
{
    LOGFONTW elfLogFont;
    char16_t elfFullName[LF_FULLFACESIZE];
    char16_t elfStyle[LF_FACESIZE];
    char16_t elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348);
// The entry's metrics: the text metrics of a font of the entry (an outline font's at
// a cell height of 16 pixels), then the design's sizes in font units.
inline constexpr DWORD NTM_ITALIC = 0x00000001;
inline constexpr DWORD NTM_BOLD = 0x00000020;
inline constexpr DWORD NTM_REGULAR = 0x00000040;
struct NEWTEXTMETRICW : TEXTMETRICW
{
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
// fsCsb[0]: bit 0 code page 1252, 1 for 1250, 2 for 1251, 3 for 1253.
struct FONTSIGNATURE
{
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW
{
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(TEXTMETRICW) == 60 && sizeof(NEWTEXTMETRICW) == 76 && sizeof(NEWTEXTMETRICEXW) == 100);
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
// The log font is an ENUMLOGFONTEXW and the metrics a NEWTEXTMETRICEXW; answering 0
// ends the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                              LPARAM lParam);

// The font families Qt's font database offers for drawing (fontconfig's aliases such
// as "Sans Serif" left out), in the order of their names ignoring case. An empty
// lfFaceName reports each family in its regular style once for each character set it
// covers, in the order ANSI_CHARSET (code page 1252), EASTEUROPE_CHARSET (1250),
// RUSSIAN_CHARSET (1251), GREEK_CHARSET (1253); a face name (ignoring case) reports
// that family's styles, each in those character sets. lfCharSet other than
// DEFAULT_CHARSET keeps to that character set. Outline fonts are TRUETYPE_FONTTYPE,
// bitmap fonts RASTER_FONTTYPE, reported once for each of their sizes. Answers what
// the callback answered last (1 when nothing was reported); a null log font or
// callback fails with 87; `flags` is not used.
int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* font, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);

// Faces the machine lacks are substituted: Arial, Times New Roman and Courier New by
// the metric-compatible Liberation fonts, others by fontconfig's rules.
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size); // Windows-1252
// Top-left alignment; in the opaque mode the text's cell is filled with the
// background colour first.
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count);
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count); // Windows-1252
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
// `dx` (may be null): the advance of each character.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* r, const char16_t* text, UINT count,
                 const int* dx);

inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
// A line too wide keeps its part from the last backslash on and puts "..." in place
// of as much of the part before it as needed (the longest head that fits); without a
// backslash "..." goes before the longest tail that fits; where even "..." and the
// last part do not fit, that part is cut at its end with "...".
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000; // "&" letters lose the "&" but get no underline
struct DRAWTEXTPARAMS
{
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};
// count -1: up to the terminator. Answers the text's height; 0 with the last error
// set on failure (and 0 for an empty text).
int DrawTextExW(HDC hdc, const char16_t* text, int count, RECT* r, UINT format, DRAWTEXTPARAMS* params);

// --- The device and the system's settings ----------------------------------------------------

inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;
int GetDeviceCaps(HDC hdc, int index);

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
DWORD GetSysColor(int index);
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
// A vertical bar's arrow height and a horizontal bar's arrow width, and the thumbs'
// least lengths: 17, as the bars' thickness.
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
// The caption band a top-level window's non-client area draws (22), for a normal and
// for a tool window: the non-client metrics' caption heights.
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13; // the cursor's size, 32 as at 96 dpi
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38; // the width of an icon view's cell
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
// A caption button's cell, normal and small: the caption band's height (22).
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXDRAG = 68; // how far the mouse moves before a drag starts
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CYMENU = 15;      // a menu bar's row: the non-client menu height + 1
inline constexpr int SM_CXMENUCHECK = 71; // a menu's check mark
inline constexpr int SM_CYMENUCHECK = 72;
// The sizing frame the window layer draws round a window with WS_THICKFRAME.
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
// The cell of a minimised child window inside a multiple-document client: 160 wide,
// as high as its caption band and sizing frame.
inline constexpr int SM_CXMINSPACING = 47;
inline constexpr int SM_CYMINSPACING = 48;
int GetSystemMetrics(int index);

struct NONCLIENTMETRICSW
{
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
};
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
// The lines one wheel notch scrolls: 3, into a UINT.
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
// Menus: the flat look and the keyboard cues always on (TRUE, into a BOOL), and the
// time in milliseconds a pointer rests on an item before its submenu opens (400,
// into a DWORD).
inline constexpr UINT SPI_GETFLATMENU = 0x1022;
inline constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
inline constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);

} // namespace platform
