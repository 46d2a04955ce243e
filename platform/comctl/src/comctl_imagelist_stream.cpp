// ImageList_Write and ImageList_Read: an image list as bytes, in the layout of
// comctl32's stream so that the image data of form files made elsewhere reads.
//
// All integers little-endian:
//
//   offset  size  field
//   0       2     magic 0x4C49 ("IL")
//   2       2     version 0x0101
//   4       2     cCurImage: the number of images
//   6       2     cMaxImage: the room of the bitmaps' rows, at least cCurImage
//   8       2     cGrow
//   10      2     cx, 1 ... 256
//   12      2     cy, 1 ... 256
//   14      4     the background colour (COLORREF; CLR_NONE for none)
//   18      2     the ILC_ flags
//   20      8     the images of overlays 1 ... 4, 16-bit each (-1: none)
//   28            the images: a bitmap file (BITMAPFILEHEADER, BITMAPINFOHEADER,
//                 colour table, rows), 4 * cx wide, its rows of cy pixels holding
//                 four images each, left to right, top row first;
//   ...           with ILC_MASK, the mask: a monochrome bitmap file of the same size
//                 (white where the image is transparent).
//
// Written: 24 bits per pixel, bottom-up, cMaxImage the count rounded up to a whole
// row (one row for an empty list), cells past the last image black. Read: 4, 8, 24 or
// 32 bits per pixel in either direction (as other writers store them), the mask at 1
// bit. Reading checks every size against the bytes left in the stream before it
// allocates, and makes the list with room for cCurImage images, whatever cMaxImage says.
#include "comctl_internal.h"

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr std::uint16_t kMagic = 0x4C49;
constexpr std::uint16_t kVersion = 0x0101;
constexpr std::size_t kHeadSize = 28;
constexpr int kColumns = 4;
constexpr std::uint32_t kErrorInvalidData = 13;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t Get32(const std::uint8_t* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

// The bitmap file of a DIB of `bpp` 24 or 1 (black and white table), bottom-up,
// whose pixel (x, y) `pixel` answers as 0x00RRGGBB (1 bit: nonzero is white).
template <class PixelFn>
void PutBitmap(std::vector<std::uint8_t>& out, int width, int height, int bpp, PixelFn pixel)
{
    const std::size_t stride = (std::size_t(width) * std::size_t(bpp) + 31) / 32 * 4;
    const std::uint32_t table = bpp == 1 ? 8 : 0;
    const std::uint32_t offset = 14 + 40 + table;
    const std::uint32_t imageSize = std::uint32_t(stride * std::size_t(height));
    Put16(out, 0x4D42); // "BM"
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, std::uint32_t(bpp));
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, bpp == 1 ? 2 : 0);
    Put32(out, 0);
    if (bpp == 1) {
        Put32(out, 0);
        Put32(out, 0x00FFFFFF);
    }
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        out.resize(start + stride, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            if (bpp == 1) {
                if (p)
                    out[start + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else {
                out[start + std::size_t(x) * 3] = std::uint8_t(p);
                out[start + std::size_t(x) * 3 + 1] = std::uint8_t(p >> 8);
                out[start + std::size_t(x) * 3 + 2] = std::uint8_t(p >> 16);
            }
        }
    }
}

bool ReadAll(IStream* stream, void* buffer, std::size_t size)
{
    ULONG done = 0;
    return stream->Read(buffer, ULONG(size), &done) == S_OK && done == size;
}

// The bytes from the stream's position to its end; false when the stream cannot say.
bool BytesLeft(IStream* stream, std::uint64_t& left)
{
    STATSTG stat{};
    ULARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK ||
        stream->Seek(zero, STREAM_SEEK_CUR, &position) != S_OK)
        return false;
    left = stat.cbSize.QuadPart >= position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
    return true;
}

// One bitmap file of the stream as 0x00RRGGBB words, top row first. Every size the
// file declares is checked against the bytes left before the file is read, and the
// pixels against the file before they are converted.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;
};
bool ReadBitmap(IStream* stream, bool mono, Picture& out)
{
    std::uint64_t left = 0;
    std::uint8_t fileHeader[14];
    if (!BytesLeft(stream, left) || left < sizeof fileHeader ||
        !ReadAll(stream, fileHeader, sizeof fileHeader))
        return false;
    const std::uint32_t fileSize = Get32(fileHeader + 2), offBits = Get32(fileHeader + 10);
    if (Get16(fileHeader) != 0x4D42 || fileSize < 14 + 40 || fileSize > left || offBits > fileSize)
        return false;
    std::vector<std::uint8_t> file(fileSize - 14);
    if (!ReadAll(stream, file.data(), file.size()))
        return false;
    const std::uint8_t* h = file.data();
    const std::uint32_t headerSize = Get32(h);
    const std::int32_t width = std::int32_t(Get32(h + 4)), height = std::int32_t(Get32(h + 8));
    const std::uint32_t planes = Get16(h + 12), bpp = Get16(h + 14), compression = Get32(h + 16);
    const std::uint32_t used = Get32(h + 32);
    if (headerSize < 40 || headerSize > file.size() || planes != 1 || compression != BI_RGB)
        return false;
    if (mono ? bpp != 1 : bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const std::uint64_t rows = std::uint64_t(height < 0 ? -std::int64_t(height) : height);
    const std::uint64_t table = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
    if (bpp <= 8 && table > (1u << bpp))
        return false;
    const std::uint64_t stride = (std::uint64_t(width) * bpp + 31) / 32 * 4;
    const std::uint64_t pixelsAt = std::uint64_t(offBits) - 14;
    if (offBits < 14 + headerSize + table * 4 || pixelsAt + stride * rows > file.size())
        return false;

    // The pixels fit the bytes read, so the 32-bit copy is at most 32 times their size.
    out.width = width;
    out.height = int(rows);
    out.words.assign(std::size_t(width) * std::size_t(rows), 0);
    std::vector<std::uint8_t> info(40 + table * 4);
    std::memcpy(info.data(), h, 40);
    std::memcpy(info.data() + 40, h + headerSize, table * 4);
    info[0] = 40; // the header alone, its table right behind it
    info[1] = info[2] = info[3] = 0;
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = width;
    target.bmiHeader.biHeight = -int(rows);
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = SetDIBits(dc, bitmap, 0, UINT(rows), h + pixelsAt,
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    DeleteDC(dc);
    const bool ok = lines == int(rows);
    if (ok)
        std::memcpy(out.words.data(), bits, out.words.size() * 4);
    DeleteObject(bitmap);
    return ok;
}

} // namespace

BOOL ImageList_Write(HIMAGELIST himl, IStream* stream)
{
    comctl::ImageList* list = comctl::Find(himl);
    if (!list)
        return 0;
    if (!stream || list->count > 0xFFFF || list->cx > 0xFFFF / kColumns || list->cy > 0xFFFF) {
        SetLastError(87);
        return 0;
    }
    const int rows = list->count == 0 ? 1 : (list->count + kColumns - 1) / kColumns;
    if (std::int64_t(rows) * list->cy > 0x7FFFFFFF || rows * kColumns > 0xFFFF) {
        SetLastError(87);
        return 0;
    }
    std::vector<std::uint8_t> out;
    Put16(out, kMagic);
    Put16(out, kVersion);
    Put16(out, std::uint32_t(list->count));
    Put16(out, std::uint32_t(rows * kColumns));
    Put16(out, std::uint32_t(std::min(list->grow, 0xFFFF)));
    Put16(out, std::uint32_t(list->cx));
    Put16(out, std::uint32_t(list->cy));
    Put32(out, list->bk);
    Put16(out, list->flags & 0xFFFF);
    for (int overlay : list->overlays)
        Put16(out, std::uint32_t(overlay) & 0xFFFF);
    const int width = kColumns * list->cx, height = rows * list->cy;
    // The cell of pixel (x, y) of the bitmaps, or -1 past the last image.
    auto cell = [&](int x, int y) {
        const int i = (y / list->cy) * kColumns + x / list->cx;
        return i < list->count ? i : -1;
    };
    PutBitmap(out, width, height, 24, [&](int x, int y) {
        const int i = cell(x, y);
        return i < 0 ? 0u : list->Pixel(i, x % list->cx, y % list->cy);
    });
    if (list->Masked())
        PutBitmap(out, width, height, 1, [&](int x, int y) {
            const int i = cell(x, y);
            return i >= 0 && list->Transparent(i, x % list->cx, y % list->cy) ? 1u : 0u;
        });
    ULONG done = 0;
    if (stream->Write(out.data(), ULONG(out.size()), &done) != S_OK || done != out.size()) {
        SetLastError(29); // ERROR_WRITE_FAULT
        return 0;
    }
    return 1;
}

HIMAGELIST ImageList_Read(IStream* stream)
{
    auto fail = [] {
        SetLastError(kErrorInvalidData);
        return nullptr;
    };
    std::uint8_t head[kHeadSize];
    if (!stream || !ReadAll(stream, head, sizeof head))
        return fail();
    const std::uint32_t count = Get16(head + 4), room = Get16(head + 6), grow = Get16(head + 8);
    const int cx = int(Get16(head + 10)), cy = int(Get16(head + 12));
    const UINT flags = Get16(head + 18);
    if (Get16(head) != kMagic || Get16(head + 2) != kVersion || count > room || cx < 1 || cx > 256 ||
        cy < 1 || cy > 256)
        return fail();
    // The bitmaps' rows must hold every image: four a row, cx * 4 wide.
    auto fits = [&](const Picture& p) {
        return p.width == kColumns * cx && std::uint64_t(p.height / cy) * kColumns >= count;
    };
    Picture image, mask;
    if (!ReadBitmap(stream, false, image) || !fits(image))
        return fail();
    const bool masked = (flags & ILC_MASK) != 0;
    if (masked && (!ReadBitmap(stream, true, mask) || !fits(mask)))
        return fail();
    auto list = comctl::Make(cx, cy, flags, int(count), int(grow));
    if (!list)
        return nullptr;
    list->count = int(count);
    list->bk = Get32(head + 14);
    for (int k = 0; k < 4; ++k) {
        const int overlay = std::int16_t(Get16(head + 20 + 2 * k));
        list->overlays[k] = overlay >= 0 && overlay < list->count ? overlay : -1;
    }
    for (int i = 0; i < list->count; ++i) {
        const int left = (i % kColumns) * cx, top = (i / kColumns) * cy;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const std::size_t at =
                    std::size_t(top + y) * std::size_t(image.width) + std::size_t(left + x);
                list->PixelRef(i, x, y) = image.words[at];
                if (masked)
                    list->SetTransparent(i, x, y, mask.words[at] != 0);
            }
    }
    return comctl::Insert(std::move(list));
}

} // namespace platform
