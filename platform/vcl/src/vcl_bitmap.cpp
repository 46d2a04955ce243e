// Bitmaps and the bitmap file form.
//
// The file (all little-endian):
//
//   offset  size  field
//   0       2     "BM"
//   2       4     the file's size
//   6       4     0
//   10      4     where the pixels start
//   14      4     the header's size: 12 (the old core header: 16-bit width and height,
//                 planes, bits; a colour table of 3-byte entries), 40, or a later
//                 header of 52 to 124 bytes that begins with the 40 bytes:
//   18      4       width (> 0)
//   22      4       height: positive bottom-up, negative top-down
//   26      2       planes (1)
//   28      2       bits per pixel: 1, 4, 8, 16, 24 or 32
//   30      4       compression: BI_RGB, or BI_BITFIELDS for 16 and 32 bits
//   34      4       the pixels' size (0 allowed for BI_RGB)
//   38      8       pixels per metre
//   46      4       colours used (0: all 2^bits for up to 8 bits)
//   50      4       colours important
//           ...   the three masks of BI_BITFIELDS after a 40-byte header (within
//                 a later one), then the colour table (4-byte entries blue, green,
//                 red, 0), then the rows, each padded to 4 bytes.
//
// A bitmap resource is the same from offset 14 on: header, table and pixels packed.
// What this writes: a 40-byte header, 32 bits per pixel, BI_RGB, bottom-up, the
// pixels right after the header.
#include "platform/vcl/vcl_bitmap.h"

#include "vcl_graphics.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Vcl {

namespace {

using Private::Dib;
using Private::DibStride;
using Private::Get16;
using Private::Get32;
using Private::Info32;
using Private::kInfoHeaderSize;
using Private::NewDib;
using Private::Put16;
using Private::Put32;

// Holds a picture as a GDI bitmap in one of two forms, 1-bit monochrome or a top-down 32-bit DIB
// section whose pixels are also reachable through m_bits, and converts what it is given to one of
// these. New pixels are built completely first and then handed to Replace_, which drops the old
// bitmap; callers report the change afterwards. GDI lets a bitmap be selected into one device
// context at a time, so the canvas must give up its context before the pixels are copied through
// another one. Files, streams and resources all end in LoadDib_, which checks the data before the
// current picture is touched.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;

[[noreturn]] void ErrInvalidBitmap()
{
    Private::ErrRes<EInvalidGraphic>(Private::IDS_INVALID_BITMAP);
}

// A memory device context holding a bitmap for the length of a scope.
class MemoryDc
{
public:
    explicit MemoryDc(platform::HBITMAP bitmap)
        : m_dc(Private::GdiCheck(platform::CreateCompatibleDC(nullptr)))
    {
        m_old = platform::SelectObject(m_dc, bitmap);
        // The destructor does not run for an object whose constructor raises, so the context is
        // deleted here before the null result goes to GdiCheck.
        if (!m_old) { // a bitmap another device context holds
            platform::DeleteDC(m_dc);
            Private::GdiCheck(m_old);
        }
    }
    ~MemoryDc()
    {
        // The bitmap has to leave the context before it can be selected elsewhere or deleted, so
        // the former object goes back in first.
        platform::SelectObject(m_dc, m_old);
        platform::DeleteDC(m_dc);
    }
    // A copy would delete the same context a second time.
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    operator platform::HDC() const noexcept { return m_dc; }

private:
    platform::HDC m_dc;
    platform::HGDIOBJ m_old;
};

// Deletes a bitmap made for a replacement unless the replacement took it.
struct OwnedBitmap
{
    platform::HBITMAP handle = nullptr;
    ~OwnedBitmap()
    {
        if (handle)
            platform::DeleteObject(handle);
    }
    // Leaves null behind, so the destructor then deletes nothing and ownership passes to the
    // caller.
    platform::HBITMAP release() { return std::exchange(handle, nullptr); }
};

} // namespace

// The canvas of a bitmap: a memory device context holding it, made when a drawing
// call needs one and given up when the bitmap's handle is replaced.
class TBitmapCanvas_ : public TCanvas
{
public:
    // The bitmap owns this canvas through m_canvas, so the plain pointer back to it does not
    // outlive its target.
    explicit TBitmapCanvas_(TBitmap* bitmap) : m_bitmap(bitmap) {}
    ~TBitmapCanvas_() override { FreeContext(); }

    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TBitmapCanvas", &TCanvas::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    // Does nothing without a context. Otherwise the canvas lets go of the handle first, then the
    // former bitmap is selected back, and only then is the context deleted; afterwards m_handle is
    // free for another context or for deletion.
    void FreeContext()
    {
        platform::HDC dc = RawHandle_();
        if (!dc)
            return;
        SetHandle(nullptr);
        if (m_old)
            platform::SelectObject(dc, m_old);
        m_old = nullptr;
        platform::DeleteDC(dc);
    }

    platform::HDC Context()
    {
        // Makes the canvas obtain a handle through CreateHandle when it has none, so after
        // FreeContext the next use builds a new context around the current bitmap.
        RequiredState({csHandleValid});
        return RawHandle_();
    }

protected:
    void CreateHandle() override
    {
        FreeContext();
        platform::HDC dc = Private::GdiCheck(platform::CreateCompatibleDC(nullptr));
        // An empty bitmap has nothing to select: m_old stays null, and FreeContext then has
        // nothing to put back.
        if (m_bitmap->m_handle)
            m_old = platform::SelectObject(dc, m_bitmap->m_handle);
        SetHandle(dc);
    }

private:
    TBitmap* m_bitmap;
    platform::HGDIOBJ m_old = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // The canvas goes first because its context may still hold m_handle, and GDI does not delete a
    // bitmap that is selected.
    m_canvas.reset();
    if (m_handle)
        platform::DeleteObject(m_handle);
}

TClass TBitmap::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TBitmap", &TGraphic::ClassInfo};
    return &kClass;
}

TClass TBitmap::ClassType() const
{
    return ClassInfo();
}

const TGraphicClass& TBitmap::GraphicClassType() const
{
    return GraphicClass<TBitmap>;
}

// ---- the handle --------------------------------------------------------------------------

void TBitmap::Replace_(platform::HBITMAP handle, void* bits, int width, int height, bool monochrome)
{
    // Takes ownership of the handle and deletes the one held before, unless they are the same. The
    // context must be freed first, as it may hold the old bitmap. Width and height are stored as
    // given even with a null handle. OnChange is left to the caller.
    if (m_canvas)
        static_cast<TBitmapCanvas_*>(m_canvas.get())->FreeContext();
    if (m_handle && m_handle != handle)
        platform::DeleteObject(m_handle);
    m_handle = handle;
    m_bits = bits;
    m_width = width;
    m_height = height;
    m_monochrome = monochrome;
}

platform::HDC TBitmap::SourceDc_()
{
    // Called for its side effect: it creates m_canvas on first use, so the cast below has an
    // object to work on.
    Canvas();
    return static_cast<TBitmapCanvas_*>(m_canvas.get())->Context();
}

platform::HBITMAP TBitmap::Handle()
{
    // The handle may still be selected in the canvas's context; code here that selects it into
    // another context goes through Unselected_.
    return m_handle;
}

platform::HBITMAP TBitmap::Unselected_()
{
    if (m_canvas)
        static_cast<TBitmapCanvas_*>(m_canvas.get())->FreeContext();
    return m_handle;
}

namespace {

// A copy of a bitmap's pixels in the bitmap's own form: a 1-bit one monochrome, any
// other a top-down 32-bit DIB section.
Dib CopyPixels(platform::HBITMAP source, int width, int height, bool monochrome)
{
    // Owns the new bitmap while the contexts are set up, so it is deleted if selecting either
    // bitmap raises.
    OwnedBitmap copy;
    void* bits = nullptr;
    if (monochrome) {
        copy.handle = Private::GdiCheck(platform::CreateBitmap(width, height, 1, 1, nullptr));
    } else {
        const Dib dib = NewDib(width, height);
        copy.handle = dib.handle;
        bits = dib.bits;
    }
    if (source) {
        // Both contexts close at the end of this block, so the copy is returned unselected. BitBlt
        // converts between depths, which lets the same call serve a change of form. Without a
        // source the new bitmap is returned as created.
        const MemoryDc to(copy.handle), from(source);
        platform::BitBlt(to, 0, 0, width, height, from, 0, 0, platform::SRCCOPY);
    }
    return {copy.release(), bits};
}

} // namespace

void TBitmap::SetHandle(platform::HBITMAP value)
{
    // Passing the handle already held must stop here: the copying branch below deletes the value
    // it was given.
    if (value == m_handle)
        return;
    if (!value) {
        Replace_(nullptr, nullptr, 0, 0, false);
        Changed(this);
        return;
    }
    platform::DIBSECTION section{};
    // The returned size tells the kinds apart: a DIB section fills the whole structure, a plain
    // bitmap only the BITMAP part, and anything shorter is not a bitmap.
    const int size = platform::GetObjectW(value, sizeof section, &section);
    if (size < int(sizeof(platform::BITMAP)))
        ErrInvalidBitmap();
    const platform::BITMAP& bm = section.dsBm;
    const bool dib = size == int(sizeof section);
    // Two forms are kept as they are: a 1-bit bitmap that is no DIB section, and a 32-bit top-down
    // uncompressed DIB section, which gives direct access to its pixels. Others, such as a 24-bit
    // or a 1-bit DIB section, become a 32-bit copy.
    if (bm.bmBitsPixel == 1 && !dib) {
        Replace_(value, nullptr, bm.bmWidth, bm.bmHeight, true);
    } else if (dib && bm.bmBitsPixel == 32 && section.dsBmih.biHeight < 0 &&
               section.dsBmih.biCompression == platform::BI_RGB) {
        Replace_(value, bm.bmBits, bm.bmWidth, bm.bmHeight, false);
    } else {
        const Dib copy = CopyPixels(value, bm.bmWidth, bm.bmHeight, false);
        // The value passed in belongs to this object by now, so it is deleted once its copy
        // exists. If copying raises, it has not been deleted.
        platform::DeleteObject(value);
        Replace_(copy.handle, copy.bits, bm.bmWidth, bm.bmHeight, false);
    }
    Changed(this);
}

platform::HBITMAP TBitmap::ReleaseHandle()
{
    if (!m_handle)
        return nullptr;
    // The caller gets the original, free of the canvas's context, and this object goes on with a
    // copy that looks the same, so no change is reported. Replace_ is not used because it would
    // delete the handle being given away.
    platform::HBITMAP released = Unselected_();
    const Dib copy = CopyPixels(released, m_width, m_height, m_monochrome);
    m_handle = copy.handle;
    m_bits = copy.bits;
    return released;
}

void TBitmap::Assign(TPersistent* source)
{
    if (!source) {
        Replace_(nullptr, nullptr, 0, 0, false);
        Changed(this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (!bitmap) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this)
        return;
    if (bitmap->m_handle) {
        // Unselected_ makes the source's canvas drop its context so its bitmap can be read; that
        // canvas builds a new one when next used. The source's pixels stay as they are.
        const Dib copy =
            CopyPixels(bitmap->Unselected_(), bitmap->m_width, bitmap->m_height, bitmap->m_monochrome);
        Replace_(copy.handle, copy.bits, bitmap->m_width, bitmap->m_height, bitmap->m_monochrome);
    } else {
        // An empty source can still have a width or height, and these are taken over with its
        // colour mode.
        Replace_(nullptr, nullptr, bitmap->m_width, bitmap->m_height, bitmap->m_monochrome);
    }
    // The fields are copied directly, since the property setters would report a change for each.
    m_transparentColor = bitmap->m_transparentColor;
    m_transparentMode = bitmap->m_transparentMode;
    if (Transparent() != bitmap->Transparent())
        SetTransparent(bitmap->Transparent()); // fires OnChange itself
    else
        Changed(this);
}

// ---- size and pixels ---------------------------------------------------------------------

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    // One side may stay above zero: SetSize(0, 20) leaves no pixels but a height of 20, which a
    // later call can complete.
    if (width == 0 || height == 0) {
        Replace_(nullptr, nullptr, width, height, m_monochrome);
        Changed(this);
        return;
    }
    // The new pixels take the canvas's brush colour; what fits of the old ones stays.
    const TColor fill = m_canvas ? m_canvas->Brush()->Color() : clWhite;
    // The old bitmap is selected into a context of its own below, which fails while the canvas
    // still holds it.
    Unselected_();
    Dib dib{};
    OwnedBitmap made;
    if (m_monochrome) {
        made.handle = Private::GdiCheck(platform::CreateBitmap(width, height, 1, 1, nullptr));
    } else {
        dib = NewDib(width, height);
        made.handle = dib.handle;
    }
    {
        // The block closes both contexts before Replace_ deletes the old bitmap and takes the new
        // one.
        const MemoryDc to(made.handle);
        platform::HBRUSH brush =
            Private::GdiCheck(platform::CreateSolidBrush(platform::COLORREF(ColorToRGB(fill))));
        const platform::RECT all{0, 0, width, height};
        platform::FillRect(to, &all, brush);
        platform::DeleteObject(brush);
        // The whole area was filled first, so only the overlap needs copying. From 100 by 40 to 60
        // by 80, 60 by 40 pixels are kept and rows 40 to 79 show the fill colour.
        if (m_handle) {
            const MemoryDc from(m_handle);
            platform::BitBlt(to, 0, 0, std::min(width, m_width), std::min(height, m_height), from, 0, 0,
                             platform::SRCCOPY);
        }
    }
    // For a monochrome bitmap dib is still zeroed, so m_bits becomes null as that form requires.
    Replace_(made.release(), dib.bits, width, height, m_monochrome);
    Changed(this);
}

TCanvas* TBitmap::Canvas()
{
    if (!m_canvas) {
        m_canvas = CreateOwned<TBitmapCanvas_>(this);
        // Drawing on the canvas is passed on through CanvasChanged as a change of the bitmap
        // itself.
        m_canvas->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
    }
    return m_canvas.get();
}

void TBitmap::CanvasChanged(TObject*)
{
    Changed(this);
}

void* TBitmap::ScanLine(int y)
{
    // Monochrome and empty bitmaps have no pixel memory to point into, so they are refused along
    // with rows outside 0 to height - 1.
    if (!m_bits || m_monochrome || y < 0 || y >= m_height)
        Private::ErrRes<EInvalidGraphic>(Private::IDS_SCANLINE_INDEX);
    // Rows of 4-byte pixels need no padding, so with a width of 10 row 3 starts at byte 120. Row 0
    // is the top one. Writing through the pointer does not report a change.
    return static_cast<std::uint8_t*>(m_bits) + std::size_t(y) * std::size_t(m_width) * 4;
}

void TBitmap::SetMonochrome(bool value)
{
    if (value == m_monochrome)
        return;
    // Without pixels only the mode is recorded; SetSize reads it when it creates the bitmap.
    if (!m_handle) {
        m_monochrome = value;
        Changed(this);
        return;
    }
    // BitBlt converts: to monochrome, the source's background colour (white) becomes
    // white and the rest black; back, white and black.
    const Dib copy = CopyPixels(Unselected_(), m_width, m_height, value);
    Replace_(copy.handle, copy.bits, m_width, m_height, value);
    Changed(this);
}

void TBitmap::Mask(TColor transparentColor)
{
    if (!m_handle) {
        m_monochrome = true;
        Changed(this);
        return;
    }
    OwnedBitmap mask{Private::GdiCheck(platform::CreateBitmap(m_width, m_height, 1, 1, nullptr))};
    {
        const MemoryDc to(mask.handle), from(Unselected_());
        // When a colour bitmap is copied to a monochrome one, pixels equal to the source context's
        // background colour become white and the rest black. The colour must therefore be set
        // before BitBlt, and the white area of the mask marks the transparent pixels.
        platform::SetBkColor(from, platform::COLORREF(ColorToRGB(transparentColor)));
        platform::BitBlt(to, 0, 0, m_width, m_height, from, 0, 0, platform::SRCCOPY);
    }
    Replace_(mask.release(), nullptr, m_width, m_height, true);
    Changed(this);
}

TColor TBitmap::TransparentColor()
{
    if (m_transparentMode == tmFixed)
        return ColorToRGB(m_transparentColor);
    if (m_monochrome || !m_bits)
        return clWhite;
    // In automatic mode the bottom left pixel decides, found at the start of the last row.
    const auto* pixel =
        static_cast<const std::uint8_t*>(m_bits) + std::size_t(m_height - 1) * std::size_t(m_width) * 4;
    // Memory holds blue, green, red, while a TColor has red in its low byte. The bytes 0x10, 0x20,
    // 0x30 give 0x102030.
    return TColor(pixel[2]) | TColor(pixel[1]) << 8 | TColor(pixel[0]) << 16;
}

void TBitmap::SetTransparentColor(TColor value)
{
    if (value == m_transparentColor)
        return;
    // clDefault stands for automatic mode, so the colour and the mode are set together here and
    // SetTransparentMode only has to choose the colour to pass.
    m_transparentMode = value == clDefault ? tmAuto : tmFixed;
    m_transparentColor = value;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value)
{
    if (value == m_transparentMode)
        return;
    // tmFixed keeps the colour the bitmap has now.
    SetTransparentColor(value == tmAuto ? clDefault : TransparentColor());
}

// ---- drawing -----------------------------------------------------------------------------

void TBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // An empty or reversed rectangle draws nothing; the picture is not mirrored.
    if (!m_handle || width <= 0 || height <= 0)
        return;
    platform::HDC dc = canvas->RawHandle_();
    // Tested before the monochrome case, so a transparent monochrome bitmap is drawn with its key
    // colour and the canvas's copy mode plays no part.
    if (Transparent()) {
        const auto key = platform::COLORREF(ColorToRGB(TransparentColor()));
        platform::TransparentBlt(dc, rect.left, rect.top, width, height, SourceDc_(), 0, 0, m_width, m_height,
                                 key);
    } else if (m_monochrome) {
        // In the destination's text and background colours.
        platform::StretchBlt(dc, rect.left, rect.top, width, height, SourceDc_(), 0, 0, m_width, m_height,
                             DWORD(canvas->CopyMode()));
    } else {
        // Drawn straight from the pixel memory, so the bitmap needs no context of its own here.
        const platform::BITMAPINFO info = Info32(m_width, m_height);
        platform::StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, m_width, m_height, m_bits,
                                &info, platform::DIB_RGB_COLORS, DWORD(canvas->CopyMode()));
    }
}

// ---- files and resources -----------------------------------------------------------------

void TBitmap::LoadDib_(const std::uint8_t* data, std::size_t size, bool fileHeader)
{
    std::size_t pos = 0;
    std::size_t pixelsAt = 0; // 0: right after the colour table
    if (fileHeader) {
        if (size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M')
            ErrInvalidBitmap();
        pixelsAt = Get32(data + 10);
        pos = kFileHeaderSize;
    }
    // The subtraction cannot wrap: pos is either 0 or the 14 bytes already known to be present.
    if (size - pos < 4)
        ErrInvalidBitmap();
    const std::size_t headerSize = Get32(data + pos);
    if (headerSize > size - pos)
        ErrInvalidBitmap();
    const std::uint8_t* h = data + pos;
    // The sizes are held in 64 bits so that negating the height and multiplying by the row length
    // below do not overflow.
    std::int64_t width, height;
    std::uint32_t planes, bits, compression = platform::BI_RGB, used = 0;
    std::size_t entrySize = 4;
    std::size_t tableAt = pos + headerSize;
    std::uint32_t masks[3] = {0, 0, 0};
    if (headerSize == kCoreHeaderSize) {
        width = Get16(h + 4);
        height = Get16(h + 6);
        planes = Get16(h + 8);
        bits = Get16(h + 10);
        entrySize = 3;
    } else if (headerSize >= kInfoHeaderSize && headerSize <= 124) {
        width = std::int32_t(Get32(h + 4));
        height = std::int32_t(Get32(h + 8));
        planes = Get16(h + 12);
        bits = Get16(h + 14);
        compression = Get32(h + 16);
        used = Get32(h + 32);
        if (compression == platform::BI_BITFIELDS) {
            // The masks start 40 bytes into the header in both layouts. After a 40-byte header
            // they are extra data and push the colour table back by 12: in a file they lie at 54
            // and the table at 66. In a longer header they are already counted in headerSize.
            const std::size_t masksAt = pos + kInfoHeaderSize;
            if (size < masksAt + 12)
                ErrInvalidBitmap();
            for (int i = 0; i < 3; ++i)
                masks[i] = Get32(data + masksAt + 4 * std::size_t(i));
            if (headerSize == kInfoHeaderSize)
                tableAt += 12;
        }
    } else {
        ErrInvalidBitmap();
    }
    const bool bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionOk = compression == platform::BI_RGB ||
                               (compression == platform::BI_BITFIELDS && (bits == 16 || bits == 32));
    // INT32_MIN is refused because its positive counterpart does not fit the int that later
    // receives the row count.
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1 || !bitsOk || !compressionOk)
        ErrInvalidBitmap();
    const std::int64_t rows = height < 0 ? -height : height;
    // The colour table: up to 2^bits entries for up to 8 bits; a table beside more
    // bits is passed over.
    std::size_t colours = used;
    if (bits <= 8) {
        // A table larger than the depth can index is refused, such as 20 entries for 4 bits. A
        // count of 0 means the full table, 256 entries at 8 bits.
        if (used > (1u << bits))
            ErrInvalidBitmap();
        if (used == 0)
            colours = std::size_t(1) << bits;
    } else if (used > (1u << 16)) {
        ErrInvalidBitmap();
    }
    // Dividing the remaining bytes by the entry size avoids a product that could overflow.
    if (tableAt > size || colours > (size - tableAt) / entrySize)
        ErrInvalidBitmap();
    const std::size_t tableEnd = tableAt + colours * entrySize;
    if (pixelsAt == 0)
        pixelsAt = tableEnd;
    const std::uint64_t stride = DibStride(std::uint64_t(width), bits);
    // The pixels may not begin inside the header or table, and all rows must lie within the data.
    // A 24-bit image 5 pixels wide has 15 bytes a row, padded to 16, so 3 rows need 48 bytes.
    if (pixelsAt < tableEnd || pixelsAt > size || stride * std::uint64_t(rows) > size - pixelsAt)
        ErrInvalidBitmap();

    // The header as SetDIBits takes it: 40 bytes, then the masks or the table.
    std::vector<std::uint32_t> info((kInfoHeaderSize + 4 * std::max<std::size_t>(colours, 3)) / 4, 0);
    auto* header = reinterpret_cast<platform::BITMAPINFOHEADER*>(info.data());
    header->biSize = kInfoHeaderSize;
    header->biWidth = std::int32_t(width);
    // The sign is kept: it tells SetDIBits whether the rows run upwards or downwards, and the
    // result lands the right way up in either case.
    header->biHeight = std::int32_t(height);
    header->biPlanes = 1;
    header->biBitCount = std::uint16_t(bits);
    header->biCompression = compression;
    auto* table = reinterpret_cast<std::uint8_t*>(info.data()) + kInfoHeaderSize;
    if (compression == platform::BI_BITFIELDS) {
        std::memcpy(table, masks, sizeof masks);
    } else if (bits <= 8) {
        header->biClrUsed = std::uint32_t(colours);
        // Entries of 3 or 4 bytes both come out as 4, with the last byte cleared.
        for (std::size_t i = 0; i < colours; ++i) {
            const std::uint8_t* entry = data + tableAt + i * entrySize;
            table[4 * i] = entry[0];
            table[4 * i + 1] = entry[1];
            table[4 * i + 2] = entry[2];
            table[4 * i + 3] = 0;
        }
    }
    const Dib dib = NewDib(int(width), int(rows));
    // If the conversion is refused below, this deletes the new bitmap and the picture held so far
    // remains.
    OwnedBitmap made{dib.handle};
    {
        platform::HDC screen = platform::GetDC(nullptr);
        const int copied = platform::SetDIBits(screen, dib.handle, 0, std::uint32_t(rows), data + pixelsAt,
                                               reinterpret_cast<const platform::BITMAPINFO*>(info.data()),
                                               platform::DIB_RGB_COLORS);
        platform::ReleaseDC(nullptr, screen);
        // SetDIBits returns the number of rows it converted, so a smaller count means the picture
        // is incomplete.
        if (copied != rows)
            ErrInvalidBitmap(); // masks the stand-in cannot read
    }
    Replace_(made.release(), dib.bits, int(width), int(rows), false);
    Changed(this);
}

void TBitmap::ReadStream_(TStream* stream, std::int64_t size)
{
    // A length of zero is how an empty bitmap is stored, so it clears this one and is no error.
    if (size <= 0) {
        Replace_(nullptr, nullptr, 0, 0, false);
        Changed(this);
        return;
    }
    // Compared with what the stream still holds before the buffer is allocated, so a wrong length
    // does not claim memory for bytes that are not there. The upper limit is what ReadBuffer's
    // 32-bit count can express.
    if (size > stream->Size() - stream->Position() || size > std::numeric_limits<std::int32_t>::max())
        ErrInvalidBitmap();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream->ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
    LoadDib_(bytes.data(), bytes.size(), true);
}

void TBitmap::LoadFromStream(TStream* stream)
{
    // Takes everything from the current position to the end of the stream, so other data cannot
    // follow the bitmap; ReadData handles that case with a stored length.
    ReadStream_(stream, stream->Size() - stream->Position());
}

void TBitmap::SaveToStream(TStream* stream)
{
    // An empty bitmap writes no bytes at all, which ReadStream_ reads back as empty.
    if (!m_handle)
        return;
    const std::uint32_t pixelBytes = std::uint32_t(m_width) * std::uint32_t(m_height) * 4;
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(kFileHeaderSize + kInfoHeaderSize) + pixelBytes);
    Put32(out, 0);
    Put32(out, std::uint32_t(kFileHeaderSize + kInfoHeaderSize));
    Put32(out, kInfoHeaderSize);
    Put32(out, std::uint32_t(m_width));
    Put32(out, std::uint32_t(m_height)); // bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, platform::BI_RGB);
    Put32(out, pixelBytes);
    // Four zero fields end the header: two resolutions and two colour counts.
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    // The pixels top row first, from the section itself or, for a monochrome
    // bitmap, through GetDIBits.
    std::vector<std::uint32_t> converted;
    const std::uint32_t* pixels = static_cast<const std::uint32_t*>(m_bits);
    if (m_monochrome) {
        converted.resize(std::size_t(m_width) * std::size_t(m_height));
        platform::BITMAPINFO info = Info32(m_width, m_height);
        platform::HDC screen = platform::GetDC(nullptr);
        platform::GetDIBits(screen, m_handle, 0, std::uint32_t(m_height), converted.data(), &info,
                            platform::DIB_RGB_COLORS);
        platform::ReleaseDC(nullptr, screen);
        pixels = converted.data();
    }
    // Memory has the top row first and the file the bottom row, so the rows are written from the
    // last to the first. The mask clears the fourth byte of each pixel, whatever drawing left
    // there.
    for (int y = m_height - 1; y >= 0; --y)
        for (int x = 0; x < m_width; ++x)
            Put32(out, pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] & 0xFFFFFF);
    stream->WriteBuffer(out.data(), static_cast<std::int32_t>(out.size()));
}

void TBitmap::ReadData(TStream* stream)
{
    std::uint32_t size = 0;
    // The length stored in front lets the bitmap stand among other data: exactly that many bytes
    // are consumed. This must match what WriteData puts out.
    stream->ReadBuffer(&size, 4);
    ReadStream_(stream, std::int64_t(size));
}

void TBitmap::WriteData(TStream* stream)
{
    // The file goes to memory first because its length has to precede it. An empty bitmap gives a
    // length of 0 and no data.
    TMemoryStream file;
    SaveToStream(&file);
    const auto size = static_cast<std::uint32_t>(file.Size());
    stream->WriteBuffer(&size, 4);
    stream->WriteBuffer(file.Memory(), static_cast<std::int32_t>(size));
}

void TBitmap::LoadResource_(platform::HMODULE module, platform::HRSRC resource)
{
    // The pointer leads into the loaded module's own memory, so nothing is freed afterwards;
    // LoadDib_ copies what it needs.
    const auto* data =
        static_cast<const std::uint8_t*>(platform::LockResource(platform::LoadResource(module, resource)));
    const std::uint32_t size = platform::SizeofResource(module, resource);
    if (!data)
        ErrInvalidBitmap();
    // A resource lacks the 14-byte file header, so parsing starts at the info header and the
    // pixels are taken to follow the table directly.
    LoadDib_(data, size, false);
}

void TBitmap::LoadFromResourceID(platform::HMODULE module, std::uint32_t id)
{
    platform::HRSRC resource = platform::FindResource(module, id, platform::RT_BITMAP);
    // A missing resource raises a different exception from malformed data, and the message carries
    // the number as decimal text.
    if (!resource)
        Private::ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, AnsiString().FromInt(id, 10, false));
    LoadResource_(module, resource);
}

void TBitmap::LoadFromResourceName(platform::HMODULE module, const AnsiString& name)
{
    // A named variable keeps the converted text alive while its pointer is in use.
    const WideString wide(name);
    platform::HRSRC resource = platform::FindResourceByName(module, wide.c_str(), platform::RT_BITMAP);
    if (!resource)
        Private::ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, name);
    LoadResource_(module, resource);
}

} // namespace Vcl
