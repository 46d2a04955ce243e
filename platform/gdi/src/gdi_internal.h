// The objects behind the handles, and the helpers the drawing units share.
#pragma once

#include "platform/gdi.h"
#include "platform/syserror.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gdi {

enum class Kind
{
    Dc,
    Bitmap,
    Brush,
    Pen,
    Font,
    Region,
    Palette,
    Icon
};

struct Object
{
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selected = 0; // device contexts holding it now
};

// A region: disjoint rectangles in bands (y, then x), the empty region none.
struct Region
{
    std::vector<RECT> rects;
    int Type() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
    bool Contains(int x, int y) const;
    RECT Box() const;
};
Region Combine(const Region& a, const Region& b, int mode);
Region RectRegion(RECT r);
Region PolygonRegion(const POINT* points, int count, int fillMode);

struct RegionObj : Object
{
    RegionObj() : Object(Kind::Region) {}
    Region region;
};

// A bitmap's pixels are `image` (32-bit, top row first, fourth byte 0; a monochrome
// bitmap holds only 0 and 0xFFFFFF). A DIB section also keeps its own bytes, which
// `image` is read from before and written back to after every operation, except a
// top-down 32-bit one, whose bytes `image` uses directly.
struct BitmapObj : Object
{
    BitmapObj() : Object(Kind::Bitmap) {}
    ~BitmapObj() override;
    int width = 1;
    int height = 1;
    int bpp = 1; // 1 or 32 for a device-dependent bitmap
    bool dib = false;
    bool topDown = false;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colours;
    std::uint8_t* bits = nullptr; // a DIB section's bytes
    std::size_t stride = 0;       // of `bits`
    QImage image;
    bool Mono() const { return bpp == 1 && !dib; }
    void Load();  // bits -> image
    void Store(); // image -> bits
    bool Direct() const { return dib && bpp == 32 && topDown; }
};
std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp);

struct BrushObj : Object
{
    BrushObj() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    bool monoPattern = false;
    int pw = 0, ph = 0;
    std::vector<std::uint32_t> pattern; // pw x ph pixels (mono: 0 or 0xFFFFFF)
    HBITMAP patternHandle = nullptr;
};

struct PenObj : Object
{
    PenObj() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    bool geometric = false;
    std::shared_ptr<BrushObj> brush; // a geometric pen's
    LOGBRUSH logBrush{};
};

struct FontObj : Object
{
    FontObj() : Object(Kind::Font) {}
    LOGFONTW log{};
    // Made when the font first measures or draws (the Qt application is there then).
    std::unique_ptr<QFont> qfont;
    std::unique_ptr<QFontMetrics> metrics;
    // The last text measured and its advance.
    std::u16string lastText;
    int lastAdvance = 0;
};

struct PaletteObj : Object
{
    PaletteObj() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct IconObj : Object
{
    IconObj() : Object(Kind::Icon) {}
    bool shared = false;
    bool icon = true;
    DWORD hotX = 0, hotY = 0;
    std::shared_ptr<BitmapObj> mask, colour;
};

struct DcState
{
    HBITMAP bitmap = nullptr;
    std::shared_ptr<BitmapObj> surface; // the object of `bitmap` (selected objects cannot be deleted)
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    HPALETTE palette = nullptr;
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    POINT position{0, 0};
    std::optional<Region> clip; // device coordinates
};

enum class DcType
{
    Memory,
    Screen,
    Window
};

struct DcObj : Object
{
    DcObj() : Object(Kind::Dc) {}
    DcType type = DcType::Memory;
    HWND hwnd = nullptr;
    bool painting = false;
    POINT surfaceOrigin{0, 0}; // a window's area within its surface
    std::shared_ptr<BitmapObj> windowSurface;
    DcState state;
    std::vector<DcState> saved;
};

// The handle table.
HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(const void* handle); // null (error 6) when invalid
void Erase(const void* handle);
std::shared_ptr<Object> FindQuiet(const void* handle); // sets no error
template <typename T>
std::shared_ptr<T> FindAs(const void* handle, Kind kind)
{
    std::shared_ptr<Object> o = Find(handle);
    if (!o || o->kind != kind) {
        SetLastError(6);
        return nullptr;
    }
    return std::static_pointer_cast<T>(std::move(o));
}
inline std::shared_ptr<DcObj> FindDc(HDC h)
{
    return FindAs<DcObj>(h, Kind::Dc);
}
inline std::shared_ptr<BitmapObj> FindBitmap(HBITMAP h)
{
    return FindAs<BitmapObj>(h, Kind::Bitmap);
}
inline std::shared_ptr<BrushObj> FindBrush(HBRUSH h)
{
    return FindAs<BrushObj>(h, Kind::Brush);
}
inline std::shared_ptr<PenObj> FindPen(HPEN h)
{
    return FindAs<PenObj>(h, Kind::Pen);
}
inline std::shared_ptr<FontObj> FindFont(HFONT h)
{
    return FindAs<FontObj>(h, Kind::Font);
}
inline std::shared_ptr<RegionObj> FindRegion(HRGN h)
{
    return FindAs<RegionObj>(h, Kind::Region);
}

std::shared_ptr<BitmapObj> StockBitmap(); // the 1 x 1 monochrome bitmap of new memory DCs
HBITMAP StockBitmapHandle();
std::shared_ptr<BrushObj> NewSolidBrush(COLORREF colour);

// A pixel in the buffers' form (0x00RRGGBB) from a COLORREF and back.
inline std::uint32_t Pixel(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF Colour(std::uint32_t p)
{
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}
// A colour on a monochrome surface: white for light colours, black for dark ones.
inline std::uint32_t MonoPixel(std::uint32_t p)
{
    unsigned sum = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
    return sum >= 12750 ? 0xFFFFFFu : 0u;
}

// What a device context draws on now: its bitmap (loaded), the device-coordinate
// offset into it, and the clip. Finish() writes a DIB section back.
// The surface one drawing call works on. The caller holds the device context for the
// call's length, and the device context holds its surface.
struct Target
{
    DcObj* dc;
    BitmapObj* bitmap; // null: nothing to draw on (the screen)
    POINT origin{0, 0};
    explicit Target(const std::shared_ptr<DcObj>& d);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    bool Mono() const { return bitmap && bitmap->Mono(); }
    // The visible parts of a device rectangle, in surface coordinates: a buffer of
    // the thread's, valid until the next call (the drawing functions never nest them).
    const std::vector<RECT>& Visible(RECT device) const;
    bool VisiblePoint(int x, int y) const; // device coordinates
    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(base + stride * y); }
    std::uint8_t* base = nullptr; // the surface's first row
    qsizetype stride = 0;
    // Converts a colour for this surface.
    std::uint32_t Convert(COLORREF c) const { return Mono() ? MonoPixel(Pixel(c)) : Pixel(c); }
};
// The device context's surface, which it holds; null for the screen.
BitmapObj* SurfaceOf(const DcObj& dc, POINT* origin);

POINT ToDevice(const DcState& s, int x, int y);

// The pattern of a brush at a device pixel; false where a hatch's background is
// left alone (the transparent mode).
bool BrushPixel(const BrushObj& brush, const DcState& s, bool mono, int x, int y, std::uint32_t& out);

// The ternary raster operation `rop` (its index byte) over one pixel's bits.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);
std::uint32_t Rop2(int mode, std::uint32_t p, std::uint32_t d);

// Fills the device rectangle with a brush through a ternary raster operation
// (no source).
void FillDevice(Target& t, RECT device, const BrushObj* brush, std::uint8_t rop);
// Sets one device pixel with a pen colour through the drawing mode.
void PlotDevice(Target& t, int x, int y, std::uint32_t colour);

// Copies a 32-bit picture (top row first) onto the target with a raster operation;
// `monoSource`: its pixels are 0 or 0xFFFFFF of a monochrome bitmap, `sourceBk` the
// source's background colour (a colour source into a monochrome destination).
struct Source
{
    const QImage* image = nullptr;
    bool mono = false;
    COLORREF bk = 0xFFFFFF;
    bool clean = false; // every fourth byte is 0
};
void BltDevice(Target& t, RECT device, const Source& src, int sx, int sy, int sw, int sh, DWORD rop);

// How a source pixel becomes one of the destination's: a monochrome source's 1 takes
// the destination's background colour and its 0 the text colour; a colour source on
// a monochrome destination gives white where it has the source's background colour.
struct SourceConversion
{
    SourceConversion(const Source& src, const Target& t)
        : srcMono(src.mono), mono(t.Mono()), srcBk(Pixel(src.bk)), text(Pixel(t.dc->state.text)),
          bk(Pixel(t.dc->state.bk))
    {}
    std::uint32_t operator()(std::uint32_t s) const
    {
        s &= 0xFFFFFF;
        if (srcMono && !mono)
            return s ? bk : text;
        if (!srcMono && mono)
            return s == srcBk ? 0xFFFFFFu : 0u;
        return s;
    }
    bool srcMono, mono;
    std::uint32_t srcBk, text, bk;
};

void EnsureGuiApplication();

// The default 256-colour table (the 20 static colours first ten and last ten) and
// the 16-colour one.
const std::vector<RGBQUAD>& DefaultPalette256();
const std::vector<RGBQUAD>& DefaultPalette16();
int NearestIndex(const std::vector<RGBQUAD>& table, std::uint32_t pixel);

} // namespace platform::gdi
