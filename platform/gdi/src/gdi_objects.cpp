// The handle table, the stock objects, brushes, pens, palettes, icons and cursors.
#include "gdi_internal.h"

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform::gdi {

namespace {

// Keeps drawing objects alive behind opaque handles and implements the calls that create,
// describe, copy and delete them. One process-wide table maps each handle to a shared_ptr, so a
// caller that has looked an object up can go on using it after its handle is erased. Creation
// functions fill in an object completely before they insert it, since other threads can reach it
// from then on. Stock objects, cached cursors and cached icons carry flags that make the delete
// calls succeed without removing them. Icons own copies of their bitmaps, and pattern brushes own
// copies of their pixels.
class Table
{
public:
    HGDIOBJ Insert(std::shared_ptr<Object> o)
    {
        std::lock_guard lock(mutex_);
        next_ += 4; // never reused
        objects_.emplace(next_, std::move(o));
        return reinterpret_cast<HGDIOBJ>(next_);
    }
    // Returns a copy of the shared_ptr, taken under the lock, so an Erase on another thread cannot
    // destroy the object while the caller works on it.
    std::shared_ptr<Object> Find(const void* h)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(reinterpret_cast<std::uintptr_t>(h));
        return it == objects_.end() ? nullptr : it->second;
    }
    // If the table held the last reference, the object's destructor runs while the mutex is held.
    // The mutex is not recursive, so a destructor must not call back into the table.
    void Erase(const void* h)
    {
        std::lock_guard lock(mutex_);
        objects_.erase(reinterpret_cast<std::uintptr_t>(h));
    }

private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x10000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects_;
};

Table& Handles()
{
    static Table* table = new Table; // lives as long as the process, used by static destructors too
    return *table;
}

// Copies at most LF_FACESIZE - 1 characters. The struct starts zeroed, so the face name stays
// terminated even when it is cut.
LOGFONTW MakeLogFont(const char16_t* face, LONG height, LONG weight)
{
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        f.lfFaceName[i] = face[i];
    return f;
}

// The stock objects, all built together on the first use of Stocks() and marked `stock` so that
// DeleteObject leaves them in place.
struct Stock
{
    // Indexed directly by the stock constants. Slots the constructor does not assign stay null,
    // and GetStockObject reports those as invalid.
    std::array<HGDIOBJ, 18> objects{};
    HBITMAP bitmap = nullptr;
    std::shared_ptr<BitmapObj> bitmapObj;
    // Runs inside the initialisation of the static in Stocks(), so nothing called from here may
    // ask for a stock object: that would re-enter the initialisation.
    Stock()
    {
        auto brush = [](COLORREF c, UINT style) {
            auto b = NewSolidBrush(c);
            b->style = style;
            b->stock = true;
            return Insert(b);
        };
        objects[WHITE_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
        objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), BS_SOLID);
        objects[GRAY_BRUSH] = brush(RGB(128, 128, 128), BS_SOLID);
        objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), BS_SOLID);
        objects[BLACK_BRUSH] = brush(RGB(0, 0, 0), BS_SOLID);
        objects[NULL_BRUSH] = brush(0, BS_NULL);
        auto pen = [](COLORREF c, int style) {
            auto p = std::make_shared<PenObj>();
            p->colour = c;
            p->style = style;
            p->stock = true;
            return Insert(p);
        };
        objects[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
        objects[BLACK_PEN] = pen(0, PS_SOLID);
        objects[NULL_PEN] = pen(0, PS_NULL);
        auto font = [](const char16_t* face, LONG height, LONG weight) {
            auto f = std::make_shared<FontObj>();
            f->log = MakeLogFont(face, height, weight);
            f->stock = true;
            return Insert(f);
        };
        // A positive height is the whole cell's, a negative one the character height without
        // internal leading, as usual in LOGFONT.
        objects[SYSTEM_FONT] = font(u"DejaVu Sans", 16, FW_BOLD);
        objects[DEFAULT_GUI_FONT] = font(u"DejaVu Sans", -11, FW_NORMAL);
        // Joins the first ten and the last ten colours of the 256-colour table into 20 entries.
        // Palette entry 12, for example, is table index 248.
        auto pal = std::make_shared<PaletteObj>();
        for (const RGBQUAD& q : DefaultPalette256()) {
            if (pal->entries.size() == 10)
                break;
            pal->entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
        }
        for (std::size_t i = 246; i < 256; ++i) {
            const RGBQUAD& q = DefaultPalette256()[i];
            pal->entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
        }
        pal->stock = true;
        objects[DEFAULT_PALETTE] = Insert(pal);
        // Both the object and its handle are kept, so StockBitmap() needs no table lookup.
        bitmapObj = NewBitmap(1, 1, 1);
        bitmapObj->stock = true;
        bitmap = reinterpret_cast<HBITMAP>(Insert(bitmapObj));
    }
};

Stock& Stocks()
{
    static Stock* stock = new Stock;
    return *stock;
}

// The size protocol of GetObjectW: a null buffer asks for the full size and ignores `size`;
// otherwise at most `size` bytes are copied and their number returned, so a short buffer gets a
// truncated struct. A zero or negative size copies nothing and returns 0. T must be trivially
// copyable because of the memcpy.
template <typename T>
int CopyOut(const T& value, int size, void* buffer)
{
    if (!buffer)
        return int(sizeof(T));
    int n = std::min(size, int(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &value, std::size_t(n));
    return n;
}

} // namespace

HGDIOBJ Insert(std::shared_ptr<Object> object)
{
    return Handles().Insert(std::move(object));
}

std::shared_ptr<Object> Find(const void* handle)
{
    std::shared_ptr<Object> o = handle ? Handles().Find(handle) : nullptr;
    if (!o)
        SetLastError(6);
    return o;
}

// Drops only the table's reference; an object still held elsewhere, such as a brush owned by a
// pen, lives on without a handle.
void Erase(const void* handle)
{
    Handles().Erase(handle);
}

std::shared_ptr<Object> FindQuiet(const void* handle)
{
    return handle ? Handles().Find(handle) : nullptr;
}

std::shared_ptr<BitmapObj> StockBitmap()
{
    return Stocks().bitmapObj;
}
HBITMAP StockBitmapHandle()
{
    return Stocks().bitmap;
}

// Returns an object that has no handle yet, so callers can still change its style before they
// insert it. The mask drops the COLORREF's top byte: 0x02FF0000 is stored as 0xFF0000.
std::shared_ptr<BrushObj> NewSolidBrush(COLORREF colour)
{
    auto b = std::make_shared<BrushObj>();
    b->colour = colour & 0xFFFFFF;
    return b;
}

namespace {
// Rows of the six hatches, top row first; bit 7 is the leftmost pixel.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // horizontal
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // \ forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // / backward diagonal
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};
} // namespace

// Computes one pixel of the brush without drawing it. A false result leaves `out` untouched and
// tells the caller to skip the pixel. On a monochrome surface every colour is reduced to black or
// white last, after the device context's colours have been applied.
bool BrushPixel(const BrushObj& b, const DcState& s, bool mono, int x, int y, std::uint32_t& out)
{
    auto conv = [mono](std::uint32_t p) { return mono ? MonoPixel(p) : p; };
    switch (b.style) {
    case BS_SOLID:
        out = conv(Pixel(b.colour));
        return true;
    case BS_HATCHED: {
        // The low three bits repeat the 8 x 8 cell from the device origin, for negative
        // coordinates too. For the forward diagonal at x = 10, y = 2 the row is 0x20 and the shift
        // is 7 - 2 = 5, which gives 1: the pixel is on. At x = 9 the shift is 6 and the pixel is
        // off.
        bool on = (kHatches[b.hatch][y & 7] >> (7 - (x & 7))) & 1;
        if (on) {
            out = conv(Pixel(b.colour));
            return true;
        }
        if (s.bkMode == TRANSPARENT)
            return false;
        out = conv(Pixel(s.bk));
        return true;
    }
    case BS_PATTERN: {
        // C++ remainders take the sign of the dividend, so the width is added before a second
        // remainder: x = -3 with width 8 gives -3, then 5. Both dimensions must be above zero.
        int px = ((x % b.pw) + b.pw) % b.pw, py = ((y % b.ph) + b.ph) % b.ph;
        std::uint32_t p = b.pattern[std::size_t(py * b.pw + px)];
        // A monochrome pattern has no colours of its own: set pixels take the background colour
        // and clear ones the text colour at the time of drawing, so one brush can look different
        // on two device contexts.
        if (b.monoPattern)
            p = p ? Pixel(s.bk) : Pixel(s.text);
        out = conv(p);
        return true;
    }
    // A BS_NULL brush ends here and paints nothing.
    default:
        return false;
    }
}

} // namespace platform::gdi

namespace platform {
using namespace gdi;

HGDIOBJ GetStockObject(int index)
{
    // The range test comes first because the index goes straight into the array.
    if (index < 0 || index >= 18 || !Stocks().objects[std::size_t(index)]) {
        SetLastError(87);
        return nullptr;
    }
    return Stocks().objects[std::size_t(index)];
}

// Device contexts and icons are refused here; icons go through DestroyIcon. The stock test
// precedes the selection test, so deleting a stock object succeeds even while it is selected. Any
// other object still selected into a device context is refused and keeps its handle.
BOOL DeleteObject(HGDIOBJ object)
{
    std::shared_ptr<Object> o = Find(object);
    if (!o || o->kind == Kind::Dc || o->kind == Kind::Icon)
        return 0;
    if (o->stock)
        return 1;
    if (o->selected > 0)
        return 0;
    Erase(object);
    return 1;
}

// An icon is a valid handle without a type of its own here, so it gives 0 without an error being
// set, whereas an unknown handle gives 0 with error 6.
DWORD GetObjectType(HGDIOBJ object)
{
    std::shared_ptr<Object> o = Find(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Dc:
        return static_cast<DcObj&>(*o).type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Palette:
        return OBJ_PAL;
    case Kind::Icon:
        return 0;
    }
    return 0;
}

// The kind of the object decides which struct is written, and CopyOut applies the size rules. Only
// bitmaps and pens also look at `size` to choose between a short and a long struct.
int GetObjectW(HGDIOBJ object, int size, void* buffer)
{
    std::shared_ptr<Object> o = Find(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto& b = static_cast<BitmapObj&>(*o);
        BITMAP bm{};
        bm.bmWidth = b.width;
        bm.bmHeight = b.height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = WORD(b.bpp);
        if (b.dib) {
            bm.bmWidthBytes = LONG(b.stride);
            bm.bmBits = b.bits;
            // A caller that passes room for a BITMAP only gets just that. A size query with a null
            // buffer and size 0 also takes this path and returns the size of BITMAP.
            if (size < int(sizeof(DIBSECTION)))
                return CopyOut(bm, size, buffer);
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b.width;
            // A negative height marks a top-down section, as in BITMAPINFOHEADER; bmHeight above
            // stays positive.
            ds.dsBmih.biHeight = b.topDown ? -b.height : b.height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = WORD(b.bpp);
            ds.dsBmih.biCompression = b.compression;
            ds.dsBmih.biSizeImage = DWORD(b.stride * std::size_t(b.height));
            ds.dsBmih.biClrUsed = DWORD(b.colours.size());
            std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
            return CopyOut(ds, size, buffer);
        }
        // Rows of a device-dependent bitmap are reported padded to 16 bits: a monochrome width of
        // 17 gives (32 / 16) * 2 = 4 bytes.
        bm.bmWidthBytes = b.bpp == 1 ? ((b.width + 15) / 16) * 2 : b.width * 4;
        return CopyOut(bm, size, buffer);
    }
    case Kind::Brush: {
        auto& b = static_cast<BrushObj&>(*o);
        // The meaning of lbHatch depends on the style: a hatch index, the bitmap handle the brush
        // was created from, or 0. That handle may have been deleted since, as the brush draws from
        // its own pixels.
        LOGBRUSH lb{b.style, b.colour,
                    b.style == BS_HATCHED   ? ULONG_PTR(b.hatch)
                    : b.style == BS_PATTERN ? reinterpret_cast<ULONG_PTR>(b.patternHandle)
                                            : 0};
        return CopyOut(lb, size, buffer);
    }
    case Kind::Pen: {
        auto& p = static_cast<PenObj&>(*o);
        // A geometric pen is always described by an EXTLOGPEN. Any other pen gives a LOGPEN unless
        // the caller's size has room for the longer struct.
        if (p.geometric || size >= int(sizeof(EXTLOGPEN))) {
            EXTLOGPEN e{};
            e.elpPenStyle = DWORD(p.style) | (p.geometric ? DWORD(PS_GEOMETRIC) : 0);
            e.elpWidth = DWORD(p.width);
            e.elpBrushStyle = p.geometric ? p.logBrush.lbStyle : BS_SOLID;
            e.elpColor = p.geometric ? p.logBrush.lbColor : p.colour;
            e.elpHatch = p.geometric ? p.logBrush.lbHatch : 0;
            // Answered here because CopyOut would return the size of EXTLOGPEN for a non-geometric
            // pen too when `size` is large.
            if (!buffer)
                return p.geometric ? int(sizeof(EXTLOGPEN)) : int(sizeof(LOGPEN));
            return CopyOut(e, size, buffer);
        }
        LOGPEN lp{UINT(p.style), POINT{p.width, 0}, p.colour};
        return CopyOut(lp, size, buffer);
    }
    case Kind::Font:
        return CopyOut(static_cast<FontObj&>(*o).log, size, buffer);
    case Kind::Palette: {
        // For a palette the result is the number of entries, not the entries themselves;
        // GetPaletteEntries reads those.
        WORD n = WORD(static_cast<PaletteObj&>(*o).entries.size());
        return CopyOut(n, size, buffer);
    }
    default:
        SetLastError(87);
        return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return reinterpret_cast<HBRUSH>(Insert(NewSolidBrush(color)));
}

// The range check also protects BrushPixel, which indexes the hatch table with this value
// unchecked.
HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(87);
        return nullptr;
    }
    auto b = NewSolidBrush(color);
    b->style = BS_HATCHED;
    b->hatch = hatch;
    return reinterpret_cast<HBRUSH>(Insert(b));
}

// Copies the top left corner, at most 8 x 8 pixels, so later changes to the bitmap or its deletion
// do not affect the brush. A 16 x 4 bitmap gives an 8 x 4 pattern.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto bm = FindBitmap(bitmap);
    if (!bm)
        return nullptr;
    auto b = std::make_shared<BrushObj>();
    b->style = BS_PATTERN;
    b->patternHandle = bitmap;
    b->pw = std::min(bm->width, 8);
    b->ph = std::min(bm->height, 8);
    // Unlike BitmapObj::Mono(), this is also true for a 1-bit DIB section, whose pixels are
    // adapted below.
    b->monoPattern = bm->bpp == 1;
    // The owner of a DIB section can write to its bytes directly, so `image` has to be refreshed
    // before it is read.
    bm->Load();
    for (int y = 0; y < b->ph; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(bm->image.constScanLine(y));
        for (int x = 0; x < b->pw; ++x)
            b->pattern.push_back(row[x] & 0xFFFFFF);
    }
    // BrushPixel only tests a monochrome pattern for zero or non-zero, so colours from the DIB's
    // table must become 0 or 0xFFFFFF. With the table {white, red}, a red pixel becomes 0xFFFFFF
    // and a white one 0; without this step both would count as set.
    if (b->monoPattern && bm->dib) // a 1-bit DIB: 1 bits are those of the second colour
        for (std::uint32_t& p : b->pattern)
            p = (bm->colours.size() > 1 &&
                 p == ((std::uint32_t(bm->colours[1].rgbRed) << 16) |
                       (std::uint32_t(bm->colours[1].rgbGreen) << 8) | bm->colours[1].rgbBlue))
                    ? 0xFFFFFF
                    : 0;
    return reinterpret_cast<HBRUSH>(Insert(b));
}

// lbHatch is read as a hatch index for BS_HATCHED and as a bitmap handle for BS_PATTERN. The
// functions called validate it and set the error themselves.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush) {
        SetLastError(87);
        return nullptr;
    }
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    // Makes a new brush rather than handing out the stock one, so the caller gets a handle of its
    // own that DeleteObject really removes.
    case BS_NULL: {
        auto b = NewSolidBrush(0);
        b->style = BS_NULL;
        return reinterpret_cast<HBRUSH>(Insert(b));
    }
    default:
        SetLastError(87);
        return nullptr;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(87);
        return nullptr;
    }
    auto p = std::make_shared<PenObj>();
    p->style = style;
    // Width 0 is accepted and means one pixel; negative widths end up there too. A dashed pen of
    // width 3 is then stored as a solid one of width 3.
    p->width = std::max(width, 1);
    // Styled pens are one pixel wide; a wider one is solid, as GDI draws it.
    if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    p->colour = color & 0xFFFFFF;
    return reinterpret_cast<HPEN>(Insert(p));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush || styleCount != 0 || (style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(87);
        return nullptr;
    }
    // Goes through a temporary handle to reuse the style checks of CreateBrushIndirect. The object
    // must be fetched before the handle is erased, or the brush would be destroyed with it.
    HBRUSH hb = CreateBrushIndirect(brush);
    if (!hb)
        return nullptr;
    auto p = std::make_shared<PenObj>();
    p->brush = FindBrush(hb);
    Erase(hb); // the pen keeps its own brush
    p->style = int(style & PS_STYLE_MASK);
    p->geometric = (style & PS_TYPE_MASK) == DWORD(PS_GEOMETRIC);
    // A pen that is not geometric is one pixel wide whatever width was asked for.
    p->width = p->geometric ? std::max<int>(int(width), 1) : 1;
    p->colour = brush->lbColor & 0xFFFFFF;
    // Kept as passed in, so that GetObjectW can report a geometric pen's brush style, colour and
    // hatch.
    p->logBrush = *brush;
    return reinterpret_cast<HPEN>(Insert(p));
}

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palNumEntries == 0) {
        SetLastError(87);
        return nullptr;
    }
    auto p = std::make_shared<PaletteObj>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(Insert(p));
}

// A null buffer returns the total number of entries, whatever `start` and `count` say. Otherwise
// the copy stops at the end of the palette: with 20 entries, start 18 and count 5 write two
// entries and return 2. A start past the end returns 0.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    auto p = FindAs<PaletteObj>(palette, Kind::Palette);
    if (!p)
        return 0;
    if (!entries)
        return UINT(p->entries.size());
    UINT n = 0;
    for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n)
        entries[n] = p->entries[i];
    return n;
}

// --- Icons and cursors ---------------------------------------------------------------------

namespace {
// Makes an independent device-dependent copy. A DIB section of any depth becomes a 32-bit bitmap,
// since `image` already holds 32-bit pixels, while a monochrome bitmap stays monochrome. The
// result is null when NewBitmap gives none.
std::shared_ptr<BitmapObj> CopyBitmap(const BitmapObj& b)
{
    auto c = NewBitmap(b.width, b.height, b.dib ? 32 : b.bpp);
    if (!c)
        return c;
    // Load brings `image` up to date with a DIB section's bytes; the cast is needed because this
    // modifies the source object.
    const_cast<BitmapObj&>(b).Load();
    // Copied row by row, with each image finding its own scan lines, so the two strides need not
    // agree.
    for (int y = 0; y < b.height; ++y)
        std::memcpy(c->image.scanLine(y), b.image.constScanLine(y), std::size_t(b.width) * 4);
    return c;
}
} // namespace

HCURSOR LoadCursorW(HMODULE module, const char16_t* name)
{
    static constexpr std::uint16_t kIds[] = {
        IDC_ARROW,    IDC_IBEAM,  IDC_WAIT,   IDC_CROSS, IDC_UPARROW, IDC_SIZEALL,     IDC_SIZENWSE,
        IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_NO,    IDC_HAND,    IDC_APPSTARTING, IDC_HELP};
    static std::mutex mutex;
    static std::unordered_map<std::uint16_t, HCURSOR>* shared =
        new std::unordered_map<std::uint16_t, HCURSOR>;
    // The pointer carries a small integer id instead of an address, so it is never dereferenced.
    // Values above 0xFFFF, real strings among them, are refused, and the test also keeps the later
    // cast to 16 bits from losing anything.
    auto id = reinterpret_cast<std::uintptr_t>(name);
    if (module || id > 0xFFFF || std::find(std::begin(kIds), std::end(kIds), id) == std::end(kIds)) {
        SetLastError(1813 + 1); // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    std::lock_guard lock(mutex);
    // operator[] adds a null entry on first use, which is then filled in through the reference.
    // The lock covers both steps, so two threads asking for the same id get the same handle.
    HCURSOR& h = (*shared)[std::uint16_t(id)];
    if (!h) {
        auto c = std::make_shared<IconObj>();
        c->shared = true;
        c->icon = false;
        // Without a colour bitmap the mask holds two 32-row halves, one above the other;
        // DrawIconEx halves the height accordingly.
        c->mask = NewBitmap(32, 64, 1);
        c->stock = true;
        h = reinterpret_cast<HCURSOR>(Insert(c));
    }
    return h;
}

HCURSOR LoadCursorA(HMODULE module, const char* name)
{
    return LoadCursorW(module, reinterpret_cast<const char16_t*>(name));
}

// The mask is required and the colour bitmap optional. Both are copied, so the caller keeps its
// own bitmaps and may delete them straight away, as MakeIcon does. Nothing is inserted until both
// handles have been resolved, so a bad colour handle leaves no half-built icon behind.
HICON CreateIconIndirect(const ICONINFO* info)
{
    auto mask = info ? FindBitmap(info->hbmMask) : nullptr;
    if (!mask)
        return nullptr;
    auto i = std::make_shared<IconObj>();
    i->icon = info->fIcon != 0;
    i->hotX = info->xHotspot;
    i->hotY = info->yHotspot;
    i->mask = CopyBitmap(*mask);
    if (info->hbmColor) {
        auto colour = FindBitmap(info->hbmColor);
        if (!colour)
            return nullptr;
        i->colour = CopyBitmap(*colour);
    }
    return reinterpret_cast<HICON>(Insert(i));
}

// Every successful call inserts new bitmaps that belong to the caller, who has to pass them to
// DeleteObject.
BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    auto i = FindAs<IconObj>(icon, Kind::Icon);
    if (!i || !info)
        return 0;
    info->fIcon = i->icon;
    info->xHotspot = i->hotX;
    info->yHotspot = i->hotY;
    info->hbmMask = reinterpret_cast<HBITMAP>(Insert(CopyBitmap(*i->mask)));
    info->hbmColor = i->colour ? reinterpret_cast<HBITMAP>(Insert(CopyBitmap(*i->colour))) : nullptr;
    return 1;
}

HICON CopyIcon(HICON icon)
{
    auto i = FindAs<IconObj>(icon, Kind::Icon);
    if (!i)
        return nullptr;
    // The copy constructor carries over the hotspot and the icon flag, but its bitmap pointers
    // still refer to the original's bitmaps until they are replaced below.
    auto c = std::make_shared<IconObj>(*i);
    // Clearing this lets DestroyIcon remove the copy even when the original came from the
    // LoadIconW or LoadCursorW cache.
    c->shared = false;
    c->stock = false;
    c->mask = CopyBitmap(*i->mask);
    if (i->colour)
        c->colour = CopyBitmap(*i->colour);
    return reinterpret_cast<HICON>(Insert(c));
}

BOOL DestroyIcon(HICON icon)
{
    auto i = FindAs<IconObj>(icon, Kind::Icon);
    if (!i)
        return 0;
    // Shared icons report success but stay in the table, because the load functions keep returning
    // the cached handle.
    if (!i->shared)
        Erase(icon);
    return 1;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    return DestroyIcon(cursor);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags)
{
    auto i = FindAs<IconObj>(icon, Kind::Icon);
    auto dc = FindDc(hdc);
    if (!i || !dc)
        return 0;
    if (flags == 0)
        flags = DI_NORMAL;
    int w = i->mask->width;
    // Without a colour bitmap the mask is twice the picture's height: a 32 x 64 mask draws a 32 x
    // 32 picture.
    int h = i->colour ? i->colour->height : i->mask->height / 2;
    if (cx == 0)
        cx = w;
    if (cy == 0)
        cy = h;
    // Target keeps a plain pointer to the device context, so the shared_ptr `dc` must outlive it;
    // being declared earlier, it is destroyed later.
    Target t(dc);
    // Only the corner is converted to device coordinates; cx and cy are used as device pixels
    // unchanged.
    POINT p = ToDevice(dc->state, x, y);
    RECT area{p.x, p.y, p.x + cx, p.y + cy};
    // The mask must go first. With black text on a white background in the device context, a mask
    // bit of 1 keeps the destination and 0 blackens it, and the XOR below then adds the picture.
    // Transparent: (D AND 0xFFFFFF) XOR 0 = D. Opaque red: (D AND 0) XOR 0xFF0000 = 0xFF0000. When
    // only one of the two flags is given, that part is copied plainly.
    if (flags & DI_MASK) {
        Source s{&i->mask->image, true, 0xFFFFFF};
        BltDevice(t, area, s, 0, 0, w, h, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    }
    if (flags & DI_IMAGE) {
        if (i->colour) {
            Source s{&i->colour->image, i->colour->Mono(), 0xFFFFFF};
            BltDevice(t, area, s, 0, 0, w, h, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
        } else {
            Source s{&i->mask->image, true, 0xFFFFFF};
            // Starting at source row `h` selects the lower half of the mask, which holds the XOR
            // picture.
            BltDevice(t, area, s, 0, h, w, h, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
        }
    }
    return 1;
}

} // namespace platform
