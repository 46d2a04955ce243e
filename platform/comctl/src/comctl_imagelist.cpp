// Image lists: the handle table, the strips, adding and removing images, and drawing.
#include "comctl_internal.h"

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
namespace comctl {
namespace {

// Keeps image lists behind numbered handles, each list a horizontal strip of 32-bit pixels with an
// optional 1-bit mask strip beside it. Put, ImageList_ReplaceIcon and CopyImage write into the
// strips, which Reserve replaces by wider ones when room runs out. ImageList_DrawEx has Compose
// work out the pixels and Show put them on the destination. Plain draws keep their result in a
// composed strip, column by column, until the style, the colours, the list's generation or its
// capacity changes; overlays and blends with the destination are composed anew for each draw.
struct Table
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::unique_ptr<ImageList>> lists;
    // Counts up from 1, so a null handle finds nothing and the handle of a destroyed list is not
    // given out again.
    std::uintptr_t next = 1;
};
Table& Lists()
{
    static Table table;
    return table;
}

BITMAPINFO Info32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at y times the stride; the pixel
    // arithmetic throughout relies on it.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

// A top-down 1-bit DIB whose table is black (0), then white (1).
struct MonoInfo
{
    // Laid out as a BITMAPINFO with two colour entries, where the real type declares one; Reserve
    // casts it to that type.
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};
MonoInfo Info1(int width, int height)
{
    MonoInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colours[1] = {255, 255, 255, 0};
    return info;
}

// A bitmap's pixels as 0x00RRGGBB words, top row first (a monochrome one's 0 or
// 0xFFFFFF); empty when it is not a bitmap.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;
    std::uint32_t At(int x, int y) const
    {
        // Unchecked: callers compare x and y with the size first, or derive them from it.
        return words[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};
bool ReadPixels(HBITMAP bitmap, Pixels& out)
{
    BITMAP bm{};
    if (!bitmap || GetObjectW(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0) {
        SetLastError(87);
        return false;
    }
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
    out.words.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    BITMAPINFO info = Info32(out.width, out.height);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetDIBits converts from the bitmap's own depth to the 32-bit layout asked for, so the
    // callers deal with one format alone.
    const int lines = GetDIBits(dc, bitmap, 0, UINT(out.height), out.words.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines == out.height;
}

// Turns a COLORREF, which has red in its low byte, into the strips' order: RGB(1, 2, 3) is
// 0x030201 and becomes 0x010203. The high byte is lost, so CLR_NONE and CLR_DEFAULT must be dealt
// with before the call if they are to mean anything.
constexpr std::uint32_t Word(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Adds (at == -1) or replaces image `at` with the bitmaps' first `n` cells; the mask
// bitmap's white pixels, or the pixels of the mask colour, are transparent.
enum class MaskFrom
{
    None,
    Bitmap,
    Colour
};
int Put(ImageList& list, int at, HBITMAP image, HBITMAP mask, MaskFrom from, COLORREF maskColour, bool many)
{
    Pixels px, mk;
    // Both bitmaps are read before the list grows, so one that cannot be read leaves the list as
    // it was.
    if (!ReadPixels(image, px))
        return -1;
    if (from == MaskFrom::Bitmap && mask && !ReadPixels(mask, mk))
        return -1;
    // A bitmap 70 wide holds 4 cells of 16; the 6 columns left over are ignored.
    int n = px.width / list.cx;
    if (n < 1) {
        SetLastError(87);
        return -1;
    }
    if (!many)
        n = 1;
    if (at < 0) {
        if (!list.Make(n))
            return -1;
        // The new cells start at the old count. Make has ensured the room but leaves the count to
        // its caller.
        at = list.count;
        list.count += n;
    }
    std::uint32_t key = Word(maskColour);
    // CLR_DEFAULT takes the top left pixel of the whole bitmap as the key, for all its cells.
    if (from == MaskFrom::Colour && maskColour == CLR_DEFAULT)
        key = px.At(0, 0);
    for (int k = 0; k < n; ++k)
        for (int y = 0; y < list.cy; ++y)
            for (int x = 0; x < list.cx; ++x) {
                const int sx = k * list.cx + x;
                // Rows below a bitmap that is too short come out black. They count as opaque, as
                // do pixels beyond the edge of a smaller mask.
                std::uint32_t p = y < px.height ? px.At(sx, y) : 0;
                bool transparent = false;
                if (from == MaskFrom::Bitmap && mask)
                    transparent = sx < mk.width && y < mk.height && mk.At(sx, y) == 0xFFFFFF;
                else if (from == MaskFrom::Colour && y < px.height)
                    transparent = p == key;
                // The mask now records the transparency, so the key colour is blacked out and does
                // not show in an ILD_IMAGE draw. In a list without a mask the pixel keeps its
                // colour.
                if (transparent && from == MaskFrom::Colour && list.Masked())
                    p = 0;
                list.PixelRef(at + k, x, y) = p;
                if (list.Masked())
                    list.SetTransparent(at + k, x, y, transparent);
            }
    return at;
}

bool Index(const ImageList& list, int i)
{
    if (i < 0 || i >= list.count) {
        SetLastError(87);
        return false;
    }
    return true;
}

// A width x height DIB section in a memory DC; false when it cannot be made.
bool MakeSurface(ImageList::Surface& surface, int width, int height)
{
    BITMAPINFO info = Info32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return false;
    surface.dc = CreateCompatibleDC(nullptr);
    surface.bitmap = bitmap;
    // The bitmap the DC came with is kept, to be selected back before this one is deleted. The
    // bitmap owns `bits`, which die with it.
    surface.old = SelectObject(surface.dc, bitmap);
    surface.bits = static_cast<std::uint32_t*>(bits);
    return true;
}

void DropSurface(ImageList::Surface& surface)
{
    // A null DC marks a surface that was not made or is already dropped, so dropping twice does no
    // harm.
    if (!surface.dc)
        return;
    SelectObject(surface.dc, surface.old);
    DeleteDC(surface.dc);
    DeleteObject(surface.bitmap);
    surface = ImageList::Surface{};
}

// The draws' surfaces go with the strips they were made for.
void DropSurfaces(ImageList& list)
{
    DropSurface(list.composed.surface);
    list.composed = ImageList::Composed{};
    DropSurface(list.scratch);
}

// Makes the composed strip as wide as the list's strips, every column unmade.
bool Strip(ImageList& list)
{
    ImageList::Composed& c = list.composed;
    // The capacity alone is compared, not the cell size; ImageList_SetIconSize therefore has to
    // drop the surfaces itself. For a capacity of 8 and 16 x 16 cells the surface is 128 x 16,
    // with 8 columns.
    if (c.surface.dc && c.capacity == list.capacity)
        return true;
    DropSurface(c.surface);
    c = ImageList::Composed{};
    if (!MakeSurface(c.surface, list.capacity * list.cx, list.cy)) // Reserve kept the width an int
        return false;
    c.capacity = list.capacity;
    const std::size_t n = std::size_t(list.capacity);
    c.columns.assign(n, {});
    // These copies lie image after image, not side by side as in the strips: row y of image i
    // starts at (i * cy + y) * cx.
    c.pixels.assign(n * std::size_t(list.cx) * std::size_t(list.cy), 0);
    c.mask.assign(list.Masked() ? n * std::size_t(list.cy) * list.MaskSpan() : 0, 0);
    return true;
}

// Copies image i's pixels and mask bytes beside its composed column (`keep`), or
// answers whether they are still what was copied.
bool Source(ImageList& list, int i, bool keep)
{
    ImageList::Composed& c = list.composed;
    const std::size_t cx = std::size_t(list.cx), first = std::size_t(i) * cx;
    // The bytes that hold the image's mask bits. With cells 20 wide, image 1 has bits 20 to 39, so
    // bytes 2 to 4. Byte 2 is shared with image 0, whose change may thus cost a needless remake
    // but cannot hide a needed one.
    const std::size_t from = first / 8, to = (first + cx - 1) / 8 + 1;
    for (int y = 0; y < list.cy; ++y) {
        std::uint32_t* copy = &c.pixels[(std::size_t(i) * std::size_t(list.cy) + std::size_t(y)) * cx];
        const std::uint32_t* row = &list.Pixel(i, 0, y);
        if (keep)
            std::memcpy(copy, row, cx * 4);
        else if (std::memcmp(copy, row, cx * 4) != 0)
            return false;
        if (!list.Masked())
            continue;
        std::uint8_t* maskCopy =
            &c.mask[(std::size_t(i) * std::size_t(list.cy) + std::size_t(y)) * list.MaskSpan()];
        const std::uint8_t* bits = list.maskBits + std::size_t(y) * list.maskStride + from;
        if (keep)
            std::memcpy(maskCopy, bits, to - from);
        else if (std::memcmp(maskCopy, bits, to - from) != 0)
            return false;
    }
    return true;
}

// A colour that none of the drawn pixels has, for the pixels that leave the
// destination as it is: the draw is then one TransparentBlt.
std::uint32_t FreeKey(const std::vector<std::uint32_t>& shown)
{
    constexpr std::uint32_t kFirst = 0xFF00FF;
    // The usual case: one search and no sorting.
    if (std::find(shown.begin(), shown.end(), kFirst) == shown.end())
        return kFirst;
    std::vector<std::uint32_t> sorted(shown);
    std::sort(sorted.begin(), sorted.end());
    std::uint32_t key = 0;
    // Finds the smallest value not taken; duplicates fall below `key` and are passed over. From 0,
    // 0, 1, 3 the key goes to 1, then 2, and 3 ends the search with 2 free.
    for (std::uint32_t v : sorted) {
        if (v > key)
            break;
        if (v == key)
            ++key;
    }
    return key; // at most cx * cy values are taken: one of the first cx * cy + 1 is free
}

// What a draw makes of each pixel: ImageList_DrawEx's arguments made plain.
struct Mode
{
    UINT style = 0;
    bool leave = false;   // the masked pixels leave the destination as it is
    std::uint32_t bk = 0; // else their colour
    int blend = 0;        // 0, 1 (a quarter) or 2 (a half)
    std::uint32_t fg = 0; // the colour blended with, unless the destination's is given
};

struct Composition
{
    bool holes = false;    // some pixels leave the destination as it is
    std::uint32_t key = 0; // and hold this colour, which no other pixel has
};

// Composes the top-left w x h pixels of image i, with `overlay` (-1: none) over it,
// into `out`, its rows `stride` words apart; `ground` (rows cx words apart), when
// given, holds the destination's pixels to blend with.
Composition Compose(const ImageList& list, int i, int overlay, int w, int h, const Mode& mode,
                    const std::uint32_t* ground, std::uint32_t* out, std::size_t stride)
{
    const bool masked = list.Masked();
    // Pixel (px, py) of the draw; false for one that leaves the destination as it is.
    auto rule = [&](int px, int py, std::uint32_t& value) {
        bool transparent = masked && list.Transparent(i, px, py);
        std::uint32_t p = list.Pixel(i, px, py);
        // An opaque overlay pixel replaces the image's and shows even where the image is
        // transparent. In a list without a mask the overlay covers everything.
        if (overlay >= 0 && !(masked && list.Transparent(overlay, px, py))) {
            p = list.Pixel(overlay, px, py);
            transparent = false;
        }
        // The order of the cases matters: ILD_MASK wins over all else, ILD_IMAGE ignores the
        // transparency, and a background pixel is settled before blending, so the background
        // colour is not blended.
        if (mode.style & ILD_MASK) {
            value = transparent ? 0xFFFFFF : 0;
        } else if (transparent && !(mode.style & ILD_IMAGE)) {
            if (mode.leave)
                return false;
            value = mode.bk;
        } else if (mode.blend) {
            const std::uint32_t c =
                ground ? ground[std::size_t(py) * std::size_t(list.cx) + std::size_t(px)] : mode.fg;
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const std::uint32_t fr = (c >> 16) & 0xFF, fgG = (c >> 8) & 0xFF, fb = c & 0xFF;
            // Per channel, 200 blended with 100 gives 150 for the half and (3 * 200 + 100) / 4 =
            // 175 for the quarter.
            if (mode.blend == 2)
                value = ((r + fr) / 2) << 16 | ((g + fgG) / 2) << 8 | (b + fb) / 2;
            else
                value = ((3 * r + fr) / 4) << 16 | ((3 * g + fgG) / 4) << 8 | (3 * b + fb) / 4;
        } else {
            value = p;
        }
        return true;
    };
    // Magenta is the key unless a drawn pixel is magenta.
    Composition result{false, 0xFF00FF};
    bool taken = false;
    for (int py = 0; py < h; ++py) {
        std::uint32_t* row = out + std::size_t(py) * stride;
        for (int px = 0; px < w; ++px) {
            std::uint32_t value = 0;
            if (rule(px, py, value)) {
                row[px] = value;
                // Remembers that a shown pixel has the key's colour; with holes present it would
                // vanish in the TransparentBlt.
                taken |= value == result.key;
            } else {
                row[px] = result.key;
                result.holes = true;
            }
        }
    }
    // Without holes the key goes unused, and without a clash it will do.
    if (!result.holes || !taken)
        return result;
    std::vector<std::uint32_t> shown;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            std::uint32_t value = 0;
            if (rule(px, py, value))
                shown.push_back(value);
        }
    // The shown pixels are gathered by running the rule again, as `out` cannot tell a hole from a
    // pixel of the same colour. Then the holes alone are rewritten with the new key.
    result.key = FreeKey(shown);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            std::uint32_t value = 0;
            if (!rule(px, py, value))
                out[std::size_t(py) * stride + std::size_t(px)] = result.key;
        }
    return result;
}

// Puts w x h pixels composed at (sx, 0) of `from` at (x, y) of `hdc`.
BOOL Show(HDC hdc, int x, int y, int w, int h, HDC from, int sx, const Composition& composed)
{
    if (!composed.holes)
        return BitBlt(hdc, x, y, w, h, from, sx, 0, SRCCOPY);
    // The key is in the strips' order and must go back to a COLORREF, the reverse of Word.
    const std::uint32_t key = composed.key;
    return TransparentBlt(hdc, x, y, w, h, from, sx, 0, w, h,
                          RGB(BYTE(key >> 16), BYTE(key >> 8), BYTE(key)));
}

} // namespace

ImageList::~ImageList()
{
    DropSurfaces(*this);
    if (image)
        DeleteObject(image);
    if (mask)
        DeleteObject(mask);
}

bool ImageList::Transparent(int i, int x, int y) const
{
    const std::size_t px = std::size_t(i) * std::size_t(cx) + std::size_t(x);
    // The leftmost pixel is the high bit: pixel 10 of a row is in byte 1, shifted down by 5. There
    // is no test for a mask, so callers ask Masked() first.
    return (maskBits[std::size_t(y) * maskStride + px / 8] >> (7 - px % 8)) & 1;
}

void ImageList::SetTransparent(int i, int x, int y, bool value)
{
    // Raised for every write, even of the same value; ImageList_DrawEx compares it to tell that
    // its composed columns are out of date.
    ++generation;
    const std::size_t px = std::size_t(i) * std::size_t(cx) + std::size_t(x);
    std::uint8_t& byte = maskBits[std::size_t(y) * maskStride + px / 8];
    const std::uint8_t bit = std::uint8_t(0x80 >> (px % 8));
    byte = value ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

// Makes room for n images and does not shrink. The new strips are complete before the list is
// touched, so a failure leaves it as it was. Bitmap handles given out earlier are dead after a
// growth.
bool ImageList::Reserve(int n)
{
    if (n <= capacity)
        return true;
    // Worked out in 64 bits: 8388608 images 256 wide make 2^31 pixels, one more than a bitmap's
    // width can say, and are refused.
    const std::int64_t width = std::int64_t(n) * cx;
    if (width > 0x7FFFFFFF) {
        SetLastError(8);
        return false;
    }
    BITMAPINFO info = Info32(int(width), cy);
    void* newBits = nullptr;
    HBITMAP newImage = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &newBits, nullptr, 0);
    if (!newImage)
        return false;
    HBITMAP newMask = nullptr;
    void* newMaskBits = nullptr;
    if (Masked()) {
        MonoInfo mono = Info1(int(width), cy);
        newMask = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS,
                                   &newMaskBits, nullptr, 0);
        if (!newMask) {
            DeleteObject(newImage);
            return false;
        }
    }
    // Takes over the former strips, so that CopyImage can read them like any list's and the
    // destructor frees them. Flags, cell size, capacity and stride go along because those reads
    // depend on them.
    ImageList old;
    old.cx = cx;
    old.cy = cy;
    old.flags = flags;
    old.capacity = capacity;
    old.image = image;
    old.bits = bits;
    old.mask = mask;
    old.maskBits = maskBits;
    old.maskStride = maskStride;
    // The new strips must be in place before the copying, which writes through this list's own
    // members.
    image = newImage;
    bits = static_cast<std::uint32_t*>(newBits);
    mask = newMask;
    maskBits = static_cast<std::uint8_t*>(newMaskBits);
    // Rows of a 1-bit DIB are padded to 4 bytes: a width of 40 takes 8 bytes, not 5.
    maskStride = (std::size_t(width) + 31) / 32 * 4;
    capacity = n;
    for (int i = 0; i < count; ++i)
        CopyImage(i, old, i);
    return true; // `old` deletes the former strips
}

bool ImageList::Make(int more)
{
    if (count + more <= capacity)
        return true;
    // Grows by `grow` images at least, to spare a new strip for each one added. Full at 4 with a
    // step of 4, one more image gives room for 8, and ten more for 14.
    return Reserve(std::max(count + more, capacity + grow));
}

// Both lists must have the same cell size, and `to` must lie within the capacity, though it may be
// at or past the count. The source may be this very list, as in ImageList_Remove. From a source
// without a mask the image arrives opaque.
void ImageList::CopyImage(int to, const ImageList& src, int from)
{
    for (int y = 0; y < cy; ++y) {
        std::memmove(&PixelRef(to, 0, y), &src.bits[std::size_t(y) * src.Stride() + std::size_t(from * cx)],
                     std::size_t(cx) * 4);
        if (Masked())
            for (int x = 0; x < cx; ++x)
                SetTransparent(to, x, y, src.Masked() && src.Transparent(from, x, y));
    }
}

ImageList* Find(HIMAGELIST himl)
{
    Table& table = Lists();
    const auto handle = reinterpret_cast<std::uintptr_t>(himl);
    // The lock covers the lookup alone. The pointer outlives it because the table holds each list
    // by unique_ptr, but it ends with ImageList_Destroy.
    std::lock_guard lock(table.mutex);
    auto it = table.lists.find(handle);
    if (it == table.lists.end()) {
        SetLastError(87);
        return nullptr;
    }
    return it->second.get();
}

HIMAGELIST Insert(std::unique_ptr<ImageList> list)
{
    Table& table = Lists();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t handle = table.next++;
    table.lists.emplace(handle, std::move(list));
    return reinterpret_cast<HIMAGELIST>(handle);
}

std::unique_ptr<ImageList> Make(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx < 1 || cy < 1) {
        SetLastError(87);
        return nullptr;
    }
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    // At least 1, whatever the caller gave, so that each growth makes progress.
    list->grow = std::max(grow, 1);
    // With no initial size the strips stay unmade until the first image; null strips are thus a
    // normal state of an empty list.
    if (initial > 0 && !list->Reserve(initial))
        return nullptr;
    return list;
}

} // namespace comctl

using comctl::Find;
using comctl::ImageList;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    auto list = comctl::Make(cx, cy, flags, initial, grow);
    return list ? comctl::Insert(std::move(list)) : nullptr;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    // Declared outside the inner block so that it outlives the lock, and the list is destroyed
    // when the function returns.
    std::unique_ptr<ImageList> list;
    {
        comctl::Table& table = comctl::Lists();
        std::lock_guard lock(table.mutex);
        auto it = table.lists.find(reinterpret_cast<std::uintptr_t>(himl));
        if (it == table.lists.end()) {
            SetLastError(87);
            return 0;
        }
        list = std::move(it->second);
        table.lists.erase(it);
    }
    return 1; // the strips go outside the table's lock
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageList* list = Find(himl);
    return list ? list->count : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count)
{
    ImageList* list = Find(himl);
    if (!list)
        return 0;
    if (count > 0x7FFFFFFF) {
        SetLastError(87);
        return 0;
    }
    const int n = int(count);
    if (!list->Reserve(n))
        return 0;
    // New images start black, and fully transparent if there is a mask. A smaller count skips this
    // loop and cuts the list, leaving the overlays as they are; ImageList_DrawEx passes over those
    // beyond the count.
    for (int i = list->count; i < n; ++i)
        for (int y = 0; y < list->cy; ++y)
            for (int x = 0; x < list->cx; ++x) {
                list->PixelRef(i, x, y) = 0;
                if (list->Masked())
                    list->SetTransparent(i, x, y, true);
            }
    list->count = n;
    return 1;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageList* list = Find(himl);
    if (!list)
        return 0;
    if (!cx || !cy) {
        SetLastError(87);
        return 0;
    }
    *cx = list->cx;
    *cy = list->cy;
    return 1;
}

// A new size throws all images and overlays away, since the strips are laid out by the old one.
// Flags, growth step and background colour stay, and the next image makes new strips.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy)
{
    ImageList* list = Find(himl);
    if (!list)
        return 0;
    if (cx < 1 || cy < 1) {
        SetLastError(87);
        return 0;
    }
    comctl::DropSurfaces(*list);
    if (list->image)
        DeleteObject(list->image);
    if (list->mask)
        DeleteObject(list->mask);
    list->image = list->mask = nullptr;
    list->bits = nullptr;
    list->maskBits = nullptr;
    list->capacity = list->count = 0;
    list->cx = cx;
    list->cy = cy;
    std::fill(std::begin(list->overlays), std::end(list->overlays), -1);
    return 1;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask)
{
    ImageList* list = Find(himl);
    return list ? comctl::Put(*list, -1, image, mask, comctl::MaskFrom::Bitmap, 0, true) : -1;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColour)
{
    ImageList* list = Find(himl);
    return list ? comctl::Put(*list, -1, image, nullptr, comctl::MaskFrom::Colour, maskColour, true) : -1;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask)
{
    ImageList* list = Find(himl);
    if (!list || !comctl::Index(*list, i))
        return 0;
    // Uses the first cell alone, however wide the bitmap is.
    return comctl::Put(*list, i, image, mask, comctl::MaskFrom::Bitmap, 0, false) >= 0;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon)
{
    ImageList* list = Find(himl);
    if (!list || (i != -1 && !comctl::Index(*list, i)))
        return -1;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) {
        SetLastError(87);
        return -1;
    }
    comctl::Pixels colour, mask;
    bool ok = comctl::ReadPixels(info.hbmMask, mask);
    if (ok && info.hbmColor)
        ok = comctl::ReadPixels(info.hbmColor, colour);
    // GetIconInfo hands over copies of the icon's bitmaps that are the caller's to delete, so they
    // go here whether or not the reading worked.
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (!ok)
        return -1;
    // A monochrome icon's mask is twice its height: the AND mask over the XOR image.
    const int height = info.hbmColor ? mask.height : mask.height / 2;
    if (height < 1) {
        SetLastError(87);
        return -1;
    }
    // The list grows after the icon has been read, so a bad icon adds no empty image.
    if (i == -1) {
        if (!list->Make(1))
            return -1;
        i = list->count++;
    }
    // For lists without a mask: the see-through pixels are stored in the background colour, or
    // black when there is none.
    const std::uint32_t bk = list->bk == CLR_NONE ? 0 : comctl::Word(list->bk);
    for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
            // Scales to the cell by taking the nearest source pixel up and left: from an icon 32
            // wide to cells of 16, x = 5 reads column 10.
            const int sx = x * mask.width / list->cx, sy = y * height / list->cy;
            const bool transparent = mask.At(sx, sy) == 0xFFFFFF;
            // A monochrome icon's image lies in the lower half of the mask bitmap, hence the
            // offset by `height`.
            std::uint32_t p = info.hbmColor ? colour.At(sx, sy) : mask.At(sx, sy + height);
            if (transparent && !list->Masked())
                p = bk;
            list->PixelRef(i, x, y) = p;
            if (list->Masked())
                list->SetTransparent(i, x, y, transparent);
        }
    return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageList* list = Find(himl);
    if (!list)
        return 0;
    if (i == -1) {
        // The strips are kept, so images added later reuse their room.
        list->count = 0;
        std::fill(std::begin(list->overlays), std::end(list->overlays), -1);
        return 1;
    }
    if (!comctl::Index(*list, i))
        return 0;
    // Goes upward so that each image is copied before it is overwritten by the next. The last cell
    // keeps its old pixels, but the smaller count puts it out of reach.
    for (int k = i; k + 1 < list->count; ++k)
        list->CopyImage(k, *list, k + 1);
    --list->count;
    // Overlays follow their images: after removing image 2, overlays on 0, 2 and 3 stand at 0, -1
    // and 2.
    for (int& overlay : list->overlays)
        if (overlay == i)
            overlay = -1;
        else if (overlay > i)
            --overlay;
    return 1;
}

BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags)
{
    ImageList* list = Find(dst);
    if (!list)
        return 0;
    // Copies within one list alone; two different handles are refused even if the cell sizes
    // agree.
    if (src != dst || flags > ILCF_SWAP) {
        SetLastError(87);
        return 0;
    }
    if (!comctl::Index(*list, iDst) || !comctl::Index(*list, iSrc))
        return 0;
    if (iDst == iSrc)
        return 1;
    if (flags == ILCF_SWAP) {
        // The end of the strip holds one image while the two change places.
        if (!list->Make(1))
            return 0;
        // The cell at the count is within the capacity after Make(1), and the count stays, so the
        // spare copy does not become an image.
        const int spare = list->count;
        list->CopyImage(spare, *list, iDst);
        list->CopyImage(iDst, *list, iSrc);
        list->CopyImage(iSrc, *list, spare);
    } else {
        list->CopyImage(iDst, *list, iSrc);
    }
    return 1;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl)
{
    ImageList* list = Find(himl);
    if (!list)
        return nullptr;
    // The copy starts with room for just the images there are. It gets its own strips, so later
    // changes to either list do not show in the other.
    auto copy = comctl::Make(list->cx, list->cy, list->flags, list->count, list->grow);
    if (!copy)
        return nullptr;
    for (int i = 0; i < list->count; ++i)
        copy->CopyImage(i, *list, i);
    copy->count = list->count;
    copy->bk = list->bk;
    std::copy(std::begin(list->overlays), std::end(list->overlays), copy->overlays);
    return comctl::Insert(std::move(copy));
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info)
{
    ImageList* list = Find(himl);
    if (!list || !comctl::Index(*list, i))
        return 0;
    if (!info) {
        SetLastError(87);
        return 0;
    }
    *info = IMAGEINFO{};
    // The caller may now draw on the strips without the generation rising, so from here on
    // ImageList_DrawEx compares the pixels themselves. The bitmaps still belong to the list and
    // must not be deleted.
    list->exposed = true;
    info->hbmImage = list->image;
    info->hbmMask = list->mask;
    info->rcImage = RECT{i * list->cx, 0, (i + 1) * list->cx, list->cy};
    return 1;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT)
{
    ImageList* list = Find(himl);
    if (!list || !comctl::Index(*list, i))
        return nullptr;
    // CreateBitmap's rows: 32-bit words, and mask rows padded to 16 bits.
    const std::size_t monoStride = (std::size_t(list->cx) + 15) / 16 * 2;
    std::vector<std::uint32_t> colour(std::size_t(list->cx) * std::size_t(list->cy));
    std::vector<std::uint8_t> mask(monoStride * std::size_t(list->cy), 0);
    for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
            const bool transparent = list->Masked() && list->Transparent(i, x, y);
            colour[std::size_t(y) * std::size_t(list->cx) + std::size_t(x)] =
                transparent ? 0 : list->Pixel(i, x, y);
            if (transparent)
                mask[std::size_t(y) * monoStride + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    ICONINFO info{};
    info.fIcon = 1;
    info.hbmColor = CreateBitmap(list->cx, list->cy, 1, 32, colour.data());
    info.hbmMask = CreateBitmap(list->cx, list->cy, 1, 1, mask.data());
    // CreateIconIndirect copies the bitmaps, so both are deleted below in any case. The icon is
    // the caller's to destroy.
    HICON icon = info.hbmColor && info.hbmMask ? CreateIconIndirect(&info) : nullptr;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return icon;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF colour)
{
    ImageList* list = Find(himl);
    if (!list)
        return CLR_NONE;
    const COLORREF previous = list->bk;
    // No pixel changes and the generation stays; the next draw sees the other colour and composes
    // its columns again where it matters.
    list->bk = colour;
    return previous;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    ImageList* list = Find(himl);
    return list ? list->bk : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int i, int overlay)
{
    ImageList* list = Find(himl);
    if (!list)
        return 0;
    if (overlay < 1 || overlay > 4 || (i != -1 && !comctl::Index(*list, i))) {
        SetLastError(87);
        return 0;
    }
    // Overlays are numbered from 1 for the caller and from 0 here. Each is an index of an image in
    // this same list, and -1 takes the overlay away.
    list->overlays[overlay - 1] = i;
    return 1;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style)
{
    return ImageList_DrawEx(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style)
{
    ImageList* list = Find(himl);
    if (!list || !comctl::Index(*list, i))
        return 0;
    if (dx < 0 || dy < 0) {
        SetLastError(87);
        return 0;
    }
    // 0 asks for the whole cell, and a size beyond the cell is cut to it: 40 on cells of 16 draws
    // 16.
    const int w = dx == 0 ? list->cx : std::min(dx, list->cx);
    const int h = dy == 0 ? list->cy : std::min(dy, list->cy);

    // The overlay's number sits in bits 8 to 11 of the style: 0x200 is overlay 2, held in
    // overlays[1].
    const UINT n = (style & ILD_OVERLAYMASK) >> 8;
    int overlay = n >= 1 && n <= 4 ? list->overlays[n - 1] : -1;
    if (overlay >= list->count)
        overlay = -1;
    if (bk == CLR_DEFAULT)
        bk = list->bk;
    comctl::Mode mode;
    mode.style = style & ~ILD_OVERLAYMASK;
    mode.leave = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
    // Draws that differ just in a background they do not use then share the same composed columns;
    // `fg` is set to 0 below for the same reason.
    if (mode.leave)
        bk = CLR_NONE; // it shapes nothing then
    mode.bk = comctl::Word(bk);
    // ILD_MASK draws are not blended, and the half wins when both blends are asked for.
    mode.blend = (style & ILD_MASK) ? 0 : (style & ILD_BLEND50) ? 2 : (style & ILD_BLEND25) ? 1 : 0;
    if (!mode.blend)
        fg = 0;
    else if (fg == CLR_DEFAULT)
        fg = GetSysColor(COLOR_HIGHLIGHT);
    mode.fg = comctl::Word(fg);
    // Blending with CLR_NONE mixes with what the destination holds.
    const bool withDestination = mode.blend && fg == CLR_NONE;

    // The kept strip serves draws that depend on the list, style and colours alone. If it cannot
    // be made, the draw goes on through the scratch surface below.
    if (overlay < 0 && !withDestination && comctl::Strip(*list)) {
        ImageList::Composed& c = list->composed;
        // One style and colour pair is kept for the whole strip, so a change of either makes all
        // columns stale. They are made again one at a time, as they are drawn.
        if (c.style != mode.style || c.bk != bk || c.fg != fg || c.generation != list->generation) {
            for (ImageList::Composed::Column& column : c.columns)
                column.made = false;
            c.style = mode.style;
            c.bk = bk;
            c.fg = fg;
            c.generation = list->generation;
        }
        ImageList::Composed::Column& column = c.columns[std::size_t(i)];
        // The generation does not tell of drawing straight onto a bitmap that
        // ImageList_GetImageInfo gave out; comparing with the kept copy does.
        if (column.made && list->exposed && !comctl::Source(*list, i, false))
            column.made = false;
        if (!column.made) {
            // Composes the full cell even for a smaller draw, because a later one may show more of
            // the same column.
            const comctl::Composition made =
                comctl::Compose(*list, i, -1, list->cx, list->cy, mode, nullptr,
                                c.surface.bits + std::size_t(i * list->cx), list->Stride());
            column = {true, made.holes, made.key};
            // Kept even while no bitmap has been given out, as one may be before the next draw,
            // and the comparison then needs this copy.
            comctl::Source(*list, i, true);
        }
        return comctl::Show(hdc, x, y, w, h, c.surface.dc, i * list->cx, {column.holes, column.key});
    }

    // An overlay, or the destination blended with: composed for this draw alone.
    if (!list->scratch.dc && !comctl::MakeSurface(list->scratch, list->cx, list->cy))
        return 0;
    std::vector<std::uint32_t> ground;
    if (withDestination) {
        if (!BitBlt(list->scratch.dc, 0, 0, w, h, hdc, x, y, SRCCOPY))
            return 0;
        // A copy is needed: Compose writes its result into the same scratch pixels that the
        // destination was just read into.
        ground.assign(list->scratch.bits, list->scratch.bits + std::size_t(list->cx) * std::size_t(list->cy));
    }
    const comctl::Composition made =
        comctl::Compose(*list, i, overlay, w, h, mode, ground.empty() ? nullptr : ground.data(),
                        list->scratch.bits, std::size_t(list->cx));
    return comctl::Show(hdc, x, y, w, h, list->scratch.dc, 0, made);
}

} // namespace platform
