// Device-dependent bitmaps, DIB sections, the DIB transfers and bitmap resources.
#include "gdi_internal.h"

#include "platform/codepage.h"

#include <cstdlib>
#include <cstring>

namespace platform::gdi {

namespace {

// Upper bound for the pixel memory of one bitmap, enforced by CheckSize. At four bytes a pixel it
// admits exactly 16384 x 16384 (2^28 pixels, 2^30 bytes) when no separate DIB bits are kept.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30;

// Bytes in one DIB row, rounded up to a multiple of four. Three pixels at 24 bits are 72 bits, so
// (72 + 31) / 32 = 3 words, or 12 bytes. The 64-bit product keeps a wide row from overflowing
// before the division.
std::size_t DibStride(int width, int bpp)
{
    return std::size_t(((std::int64_t(width) * bpp + 31) / 32) * 4);
}

// Packs a table entry as 0x00RRGGBB, the form the 32-bit pictures use. The reserved byte is
// dropped, so packed values can be compared directly.
std::uint32_t Quad(const RGBQUAD& q)
{
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Position of the lowest set bit: 0x07E0 gives 5. The test for a zero mask ends the loop, so an
// empty mask gives 0 instead of looping forever.
int MaskShift(DWORD mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
// Length of the run of ones that starts at the lowest set bit: 0x07E0 shifts down to 0x3F and
// gives 6. A gap in the mask ends the count, and an empty mask gives 0.
int MaskBits(DWORD mask)
{
    mask >>= MaskShift(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}
// Widens a channel by repeating its high bits in the low ones, so that full intensity stays full:
// five bits 0x1F become 0xF8 | 0x07 = 0xFF, and 0x10 becomes 0x84. A plain shift would leave white
// at 0xF8.
std::uint32_t Expand(std::uint32_t v, int bits) // to 8 bits
{
    if (bits >= 8)
        return v >> (bits - 8);
    if (bits == 0)
        return 0;
    std::uint32_t r = v << (8 - bits);
    return r | (r >> bits);
}

// The layout of DIB pixels: depth, colour table and 16-bit masks.
struct DibFormat
{
    int bpp = 32;
    // Borrowed, not owned: the table must outlive every use of the format. ReadPixel and
    // WritePixel dereference it without a null test at 8 bits and below.
    const std::vector<RGBQUAD>* colours = nullptr;
    // Red, green, blue in that order, preset to the 5-5-5 layout that a 16-bit DIB has without
    // masks of its own. The pixel functions use them at 16 bits only.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
};

// Reads pixel x of a stored row as 0x00RRGGBB. The caller has already picked the row and
// guarantees that x lies inside it; nothing is checked here.
std::uint32_t ReadPixel(const std::uint8_t* row, int x, const DibFormat& f)
{
    switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
        // Packed pixels run from the high bits down: at 4 bits an even x is the high nibble, at 1
        // bit x = 0 is bit 7. For x = 10 at 1 bit, the byte is row[1] and the shift is 5.
        int index = f.bpp == 8   ? row[x]
                    : f.bpp == 4 ? (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F
                                 : (row[x / 8] >> (7 - (x & 7))) & 1;
        // A table may hold fewer entries than the depth can address, because ReadFormat honours
        // biClrUsed. An index past its end reads as black.
        return std::size_t(index) < f.colours->size() ? Quad((*f.colours)[std::size_t(index)]) : 0;
    }
    case 16: {
        std::uint32_t v = std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
        std::uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Expand((v & f.masks[i]) >> MaskShift(f.masks[i]), MaskBits(f.masks[i]));
        return (c[0] << 16) | (c[1] << 8) | c[2];
    }
    case 24:
        return std::uint32_t(row[3 * x]) | (std::uint32_t(row[3 * x + 1]) << 8) |
               (std::uint32_t(row[3 * x + 2]) << 16);
    default: {
        std::uint32_t v;
        // Copied rather than dereferenced because a caller's row need not be aligned for a 32-bit
        // read. The fourth byte carries no colour and is masked off.
        std::memcpy(&v, row + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    }
}

// The reverse of ReadPixel. Formats with a table take the nearest entry, and 16-bit formats drop
// the low bits of each channel, so a picture written and read back may differ from the original.
void WritePixel(std::uint8_t* row, int x, std::uint32_t p, const DibFormat& f)
{
    switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
        int index = NearestIndex(*f.colours, p);
        if (f.bpp == 8)
            row[x] = std::uint8_t(index);
        else if (f.bpp == 4) {
            int shift = (x & 1) ? 0 : 4;
            // Two pixels share the byte, so only this one's nibble is cleared before the index
            // goes in. The index must fit the depth, which holds while the table has at most 16
            // entries.
            row[x / 2] = std::uint8_t((row[x / 2] & ~(0x0F << shift)) | (index << shift));
        } else {
            int bit = 7 - (x & 7);
            row[x / 8] = std::uint8_t((row[x / 8] & ~(1 << bit)) | (index << bit));
        }
        return;
    }
    case 16: {
        std::uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}, v = 0;
        for (int i = 0; i < 3; ++i) {
            int bits = MaskBits(f.masks[i]);
            // Scales each 8-bit channel to its mask's width and moves it into place. With five
            // bits 0x84 becomes 16, which Expand turns back into 0x84. The final AND keeps a
            // channel from spilling into its neighbour.
            v |=
                ((bits >= 8 ? c[i] << (bits - 8) : c[i] >> (8 - bits)) << MaskShift(f.masks[i])) & f.masks[i];
        }
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
        return;
    }
    case 24:
        row[3 * x] = std::uint8_t(p);
        row[3 * x + 1] = std::uint8_t(p >> 8);
        row[3 * x + 2] = std::uint8_t(p >> 16);
        return;
    default: {
        std::uint32_t v = p & 0xFFFFFF;
        std::memcpy(row + 4 * x, &v, 4);
    }
    }
}

// Describes a section's stored bits for ReadPixel and WritePixel. The colour table is borrowed
// from `b`, so the result must not outlive the bitmap. Without BI_BITFIELDS the 5-5-5 default
// masks stay.
DibFormat FormatOf(const BitmapObj& b)
{
    DibFormat f;
    f.bpp = b.bpp;
    f.colours = &b.colours;
    if (b.compression == BI_BITFIELDS)
        std::memcpy(f.masks, b.masks, sizeof f.masks);
    return f;
}

// The header's format, checked: answers false (error 87) for what is not supported.
bool ReadFormat(const BITMAPINFO* info, DibFormat& f, std::vector<RGBQUAD>& colours)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes > 1 ||
        (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 &&
         h.biBitCount != 24 && h.biBitCount != 32) ||
        (h.biCompression != BI_RGB &&
         !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))) {
        SetLastError(87);
        return false;
    }
    f.bpp = h.biBitCount;
    // The masks or colour table are looked for right after the header, at biSize and not at a
    // fixed offset, so longer headers are stepped over.
    const auto* table = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(f.masks, table, sizeof f.masks);
        // At 32 bits ReadPixel and WritePixel ignore the masks and assume blue in the lowest byte,
        // so only masks that say the same can be accepted.
        if (f.bpp == 32 && (f.masks[0] != 0xFF0000 || f.masks[1] != 0xFF00 || f.masks[2] != 0xFF)) {
            SetLastError(87);
            return false;
        }
    }
    if (f.bpp <= 8) {
        // Zero or an oversized biClrUsed means a full table. At 4 bits a value of 3 reads three
        // entries, while 0 or 200 reads sixteen. The table thus never exceeds what an index of
        // that depth can address.
        std::size_t n = h.biClrUsed && h.biClrUsed <= (1u << f.bpp) ? h.biClrUsed : (std::size_t(1) << f.bpp);
        colours.resize(n);
        std::memcpy(colours.data(), table, n * sizeof(RGBQUAD));
    }
    // The format points at the caller's vector, which has to live as long as `f`. It is set at
    // every depth and is simply an empty table above 8 bits.
    f.colours = &colours;
    return true;
}

// Whether a bitmap of the size can be held: every bitmap is drawn in a 32-bit picture
// of four bytes a pixel, whatever its format, and a DIB section in another format than
// top-down 32 bits keeps its own bits (`dibBpp`, 0 for none) beside it. Both count.
bool CheckSize(std::int64_t width, std::int64_t height, int dibBpp = 0)
{
    if (width < 0 || height < 0) {
        SetLastError(87);
        return false;
    }
    // Capping each side first keeps the arithmetic below in range: 2^30 x 2^30 x 4 is 2^62, which
    // fits 64 bits even with the DIB bytes added. It also makes the narrowing of width to int
    // lossless.
    if (width > (1 << 30) || height > (1 << 30)) {
        SetLastError(8);
        return false;
    }
    std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (dibBpp)
        bytes += std::uint64_t(DibStride(int(width), dibBpp)) * std::uint64_t(height);
    if (bytes > kMaxPixelBytes) {
        SetLastError(8);
        return false;
    }
    return true;
}

} // namespace

// The picture goes first because a direct section's QImage lies over `bits` without owning them;
// freeing the memory earlier would leave it pointing at released bytes. For bitmaps without bits,
// free gets null and does nothing.
BitmapObj::~BitmapObj()
{
    image = QImage();
    std::free(bits);
}

// Refreshes the picture from a section's own bits, which the program can change at any time
// through the pointer CreateDIBSection gave it. Call it before reading or drawing on `image`.
// Plain bitmaps have no second copy, and a direct section's picture is the bits themselves.
void BitmapObj::Load()
{
    if (!dib || Direct())
        return;
    DibFormat f = FormatOf(*this);
    for (int y = 0; y < height; ++y) {
        // The picture is always top row first. In a bottom-up section of height 100, picture row 0
        // is stored row 99.
        const std::uint8_t* row = bits + stride * std::size_t(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = ReadPixel(row, x, f);
    }
}

// Writes the picture back to a section's bits after drawing. It rewrites every pixel, so a Load
// has to come first or bytes the program wrote itself would be lost. In a format with a table each
// colour is matched anew, and two equal entries both come back as the lower index.
void BitmapObj::Store()
{
    if (!dib)
        return;
    if (Direct()) { // keep the fourth byte 0 where a caller's bytes set it
        return;
    }
    DibFormat f = FormatOf(*this);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + stride * std::size_t(topDown ? y : height - 1 - y);
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            WritePixel(row, x, in[x], f);
    }
}

// Makes a plain bitmap with no DIB bits. Only two kinds exist: depth 1 stays monochrome and any
// other depth becomes 32. Returns null with error 8 if the picture cannot be allocated, so callers
// must test before they use it.
std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp)
{
    auto b = std::make_shared<BitmapObj>();
    b->width = width;
    b->height = height;
    b->bpp = bpp == 1 ? 1 : 32;
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) { // the memory was not there
        SetLastError(8);
        return nullptr;
    }
    // QImage leaves fresh pixels uninitialised. Clearing them gives a black bitmap whose fourth
    // bytes are 0.
    std::memset(b->image.bits(), 0, std::size_t(b->image.sizeInBytes()));
    return b;
}

const std::vector<RGBQUAD>& DefaultPalette16()
{
    static const std::vector<RGBQUAD> table = [] {
        static constexpr std::uint32_t kColours[16] = {
            0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        std::vector<RGBQUAD> t;
        // RGBQUAD stores blue first, so the low byte of 0xRRGGBB leads: 0x800000 becomes {0, 0,
        // 0x80, 0}.
        for (std::uint32_t c : kColours)
            t.push_back({BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
        return t;
    }();
    return table;
}

// Built once on first use and shared from then on. The order is part of the result, since
// GetDIBits hands out indices into this table.
const std::vector<RGBQUAD>& DefaultPalette256()
{
    static const std::vector<RGBQUAD> table = [] {
        // The first ten and last ten static colours, and between them a 6 x 6 x 6
        // colour cube and 20 greys.
        static constexpr std::uint32_t kFirst[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
        static constexpr std::uint32_t kLast[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                                    0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        std::vector<RGBQUAD> t;
        auto add = [&](std::uint32_t c) { t.push_back({BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0}); };
        for (std::uint32_t c : kFirst)
            add(c);
        // Steps of 51 run from 0 to 255 in six levels. Blue varies fastest, so a cube colour sits
        // at 10 + 36r + 6g + b, which gives indices 10 to 225.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    add((std::uint32_t(r * 51) << 16) | (std::uint32_t(g * 51) << 8) | std::uint32_t(b * 51));
        // Dividing by 21 leaves out both ends, as black and white are in the cube already: i = 1
        // gives 12 and i = 20 gives 242. The total is 10 + 216 + 20 + 10 = 256.
        for (int i = 1; i <= 20; ++i) {
            std::uint32_t v = std::uint32_t(i * 255 / 21);
            add((v << 16) | (v << 8) | v);
        }
        for (std::uint32_t c : kLast)
            add(c);
        return t;
    }();
    return table;
}

// Linear search by squared distance in red, green and blue. On a tie the lowest index wins,
// because only a strictly smaller distance replaces the best so far; an exact match ends the
// search. An empty table answers 0, which is then not a valid index.
int NearestIndex(const std::vector<RGBQUAD>& table, std::uint32_t p)
{
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        long dr = long((p >> 16) & 0xFF) - table[i].rgbRed, dg = long((p >> 8) & 0xFF) - table[i].rgbGreen,
             db = long(p & 0xFF) - table[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace platform::gdi

namespace platform {
using namespace gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (!CheckSize(width, height))
        return nullptr;
    // An empty size still answers a real handle, to a 1 x 1 monochrome bitmap.
    if (width == 0 || height == 0)
        return reinterpret_cast<HBITMAP>(Insert(NewBitmap(1, 1, 1)));
    // The depth is the product of both counts, with zero planes taken as one. Only a product of 1
    // makes a monochrome bitmap.
    auto b = NewBitmap(width, height, int(bitsPerPixel * std::max(planes, 1u)));
    if (!b)
        return nullptr;
    if (bits) {
        const auto* in = static_cast<const std::uint8_t*>(bits);
        if (b->bpp == 1) {
            // Rows passed to CreateBitmap are padded to 16 bits, not to the 32 of a DIB, so
            // DibStride would be wrong here: ten pixels take 2 bytes instead of 4.
            std::size_t stride = std::size_t((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                auto* out = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
                for (int x = 0; x < width; ++x)
                    out[x] = ((in[stride * std::size_t(y) + std::size_t(x / 8)] >> (7 - (x & 7))) & 1)
                                 ? 0xFFFFFF
                                 : 0;
            }
        } else if (bitsPerPixel == 32) {
            // These rows come top first and without padding. The fourth byte is cleared because
            // pictures keep it 0 and colours are compared as whole values.
            for (int y = 0; y < height; ++y) {
                auto* out = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
                std::memcpy(out, in + std::size_t(y) * std::size_t(width) * 4, std::size_t(width) * 4);
                for (int x = 0; x < width; ++x)
                    out[x] &= 0xFFFFFF;
            }
        }
    }
    return reinterpret_cast<HBITMAP>(Insert(b));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    // Screen and window contexts give a 32-bit bitmap. A memory context passes on the kind of the
    // bitmap selected into it, so one that holds a monochrome bitmap yields another monochrome
    // one.
    int bpp = 32;
    if (dc->type == DcType::Memory) {
        auto current = FindBitmap(dc->state.bitmap);
        bpp = current && current->Mono() ? 1 : 32;
    }
    if (!CheckSize(width, height))
        return nullptr;
    if (width == 0 || height == 0)
        return reinterpret_cast<HBITMAP>(Insert(NewBitmap(1, 1, 1)));
    auto b = NewBitmap(width, height, bpp);
    return b ? reinterpret_cast<HBITMAP>(Insert(b)) : nullptr;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset)
{
    // Cleared before any check, so each failure below leaves the caller with null instead of a
    // stale pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(87);
        return nullptr;
    }
    auto b = std::make_shared<BitmapObj>();
    DibFormat f;
    if (!ReadFormat(info, f, b->colours))
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Held in 64 bits because a header height of -2^31 cannot be negated in an int.
    std::int64_t width = h.biWidth, height = h.biHeight;
    b->topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || height == 0) {
        SetLastError(87);
        return nullptr;
    }
    // A top-down 32-bit section is its own picture and is counted once. Any other format pays for
    // its stored bits as well: bottom-up at 32 bits doubles the bytes, which halves the largest
    // size allowed.
    if (!CheckSize(width, height, f.bpp == 32 && b->topDown ? 0 : f.bpp))
        return nullptr;
    b->dib = true;
    b->width = int(width);
    b->height = int(height);
    b->bpp = f.bpp;
    b->compression = h.biCompression;
    if (f.bpp == 16) {
        std::memcpy(b->masks, f.masks, sizeof b->masks);
    } else if (f.bpp == 32 && h.biCompression == BI_BITFIELDS) {
        b->masks[0] = 0xFF0000;
        b->masks[1] = 0xFF00;
        b->masks[2] = 0xFF;
    }
    b->stride = DibStride(b->width, b->bpp);
    // Zeroed, so a new section starts with all bits 0. The object owns the memory from here on,
    // and its destructor frees it on the error returns below.
    b->bits = static_cast<std::uint8_t*>(std::calloc(b->stride * std::size_t(b->height), 1));
    if (!b->bits) {
        SetLastError(8);
        return nullptr;
    }
    // In the direct case the picture is laid over the section's memory, so drawing and the
    // program's own writes meet without a conversion. Otherwise Load and Store carry pixels
    // between the two.
    if (b->Direct())
        b->image = QImage(b->bits, b->width, b->height, qsizetype(b->stride), QImage::Format_RGB32);
    else
        b->image = QImage(b->width, b->height, QImage::Format_RGB32);
    if (b->image.isNull()) {
        SetLastError(8);
        return nullptr;
    }
    // Handed out only once everything has succeeded. The pointer belongs to the bitmap and dies
    // with it; the caller must not free it.
    if (bits)
        *bits = b->bits;
    return reinterpret_cast<HBITMAP>(Insert(b));
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    auto b = FindBitmap(bitmap);
    if (!FindDc(hdc) || !b)
        return 0;
    if (!info || usage != DIB_RGB_COLORS) {
        SetLastError(87);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A zero bit count is a query: the header is filled in and the height returned, without
    // touching `bits` or writing a colour table. A negative biHeight reports a top-down section.
    if (h.biBitCount == 0) { // the bitmap's own format
        h.biWidth = b->width;
        h.biHeight = b->topDown ? -b->height : b->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->bpp);
        h.biCompression = b->compression;
        h.biSizeImage = DWORD(DibStride(b->width, b->bpp) * std::size_t(b->height));
        return b->height;
    }
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth != b->width) {
        if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0) {
            SetLastError(87);
            return 0;
        }
    }
    const int width = b->width;
    const int outHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const bool outTopDown = h.biHeight < 0;
    std::vector<RGBQUAD> colours;
    DibFormat f;
    f.bpp = h.biBitCount;
    auto* table = reinterpret_cast<std::uint8_t*>(info) + h.biSize;
    // A section asked for its own colour-table format answers its own table and
    // bytes: mapped through the picture, two entries of one colour (or a table
    // other than black and white at one bit) would lose which index a pixel holds.
    const bool ownTable = b->dib && b->bpp == f.bpp && f.bpp <= 8;
    if (f.bpp <= 8) {
        if (ownTable)
            colours = b->colours;
        else if (f.bpp == 1)
            colours = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        else
            colours = f.bpp == 4 ? DefaultPalette16() : DefaultPalette256();
        // The caller always receives a full table, 256 entries or 1024 bytes at 8 bits, and needs
        // room for it after the header. Entries that a shorter table lacks are filled with black.
        colours.resize(std::size_t(1) << f.bpp);
        std::memcpy(table, colours.data(), colours.size() * sizeof(RGBQUAD));
        h.biClrUsed = 0;
    } else if (h.biCompression == BI_BITFIELDS && f.bpp == 16) {
        std::memcpy(f.masks, table, sizeof f.masks);
    } else if (f.bpp != 16 && f.bpp != 24 && f.bpp != 32) {
        SetLastError(87);
        return 0;
    }
    f.colours = &colours;
    const std::size_t stride = DibStride(width, f.bpp);
    h.biSizeImage = DWORD(stride * std::size_t(outHeight));
    // Without a buffer the call only completes the header and table, then reports how many lines
    // it could give, at most the bitmap's height.
    if (!bits)
        return int(std::min<UINT>(lines, UINT(b->height)));
    // Brings in what the program wrote straight into the section's bits; otherwise the lines below
    // could come from an outdated picture.
    b->Load();
    int copied = 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (UINT i = 0; i < lines; ++i) {
        // Line start + i counted from the bottom (from the top for a top-down result).
        int line = int(start + i);
        if (line >= b->height || line >= outHeight)
            break;
        int y = outTopDown ? line : b->height - 1 - line;
        std::uint8_t* row = out + stride * i;
        if (ownTable) {
            // Here `y` is a picture row and is turned back into a stored row by the section's own
            // direction. Width and depth are equal on both sides, so the strides are too and the
            // row can be copied whole.
            std::memcpy(row, b->bits + b->stride * std::size_t(b->topDown ? y : b->height - 1 - y), stride);
            ++copied;
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(b->image.constScanLine(y));
        // WritePixel changes only the bits of its own pixel, so without this the padding at the
        // row's end would keep whatever the buffer held.
        if (f.bpp <= 8)
            std::memset(row, 0, stride);
        for (int x = 0; x < width; ++x)
            WritePixel(row, x, in[x] & 0xFFFFFF, f);
        ++copied;
    }
    return copied;
}

namespace {
// The DIB's pixels as a 32-bit picture, top row first.
bool DibToImage(const void* bits, const BITMAPINFO* info, QImage& image)
{
    // Local table that `f` points into, so neither may leave this function. The finished picture
    // holds plain colours and needs no table.
    std::vector<RGBQUAD> colours;
    DibFormat f;
    if (!bits || !info || !ReadFormat(info, f, colours))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    std::int64_t width = h.biWidth, height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (width <= 0 || height == 0) {
        SetLastError(87);
        return false;
    }
    if (!CheckSize(width, height))
        return false;
    image = QImage(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull()) {
        SetLastError(8);
        return false;
    }
    const std::size_t stride = DibStride(int(width), f.bpp);
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < int(height); ++y) {
        // A negative biHeight means the first stored row is the top one. Otherwise the rows are
        // taken from the last to the first.
        const std::uint8_t* row = in + stride * std::size_t(h.biHeight < 0 ? y : int(height) - 1 - y);
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (f.bpp == 32) { // already the picture's form: only the fourth byte goes
            std::memcpy(out, row, std::size_t(width) * 4);
            for (int x = 0; x < int(width); ++x)
                out[x] &= 0xFFFFFF;
            continue;
        }
        for (int x = 0; x < int(width); ++x)
            out[x] = ReadPixel(row, x, f);
    }
    return true;
}

// A top-down 32-bit DIB's rows are a 32-bit picture as they lie: `image` is made over
// the caller's bytes, read-only and without a copy, for the length of one call. Its
// fourth bytes are the caller's (a Source that is not clean). False for any other
// form, which DibToImage converts.
bool WrapDib(const void* bits, const BITMAPINFO* info, QImage& image)
{
    if (!bits || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biHeight >= 0 || h.biWidth <= 0 || h.biPlanes != 1)
        return false;
    std::vector<RGBQUAD> colours;
    DibFormat f;
    if (!ReadFormat(info, f, colours) || !CheckSize(h.biWidth, -std::int64_t(h.biHeight)))
        return false;
    // The pointer to const makes the QImage read-only: asking it for a writable row would make it
    // copy the pixels first. The bytes must stay valid for as long as `image` is used.
    image = QImage(static_cast<const uchar*>(bits), int(h.biWidth), int(-std::int64_t(h.biHeight)),
                   qsizetype(h.biWidth) * 4, QImage::Format_RGB32);
    return !image.isNull();
}
} // namespace

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage)
{
    auto b = FindBitmap(bitmap);
    if (!b)
        return 0;
    QImage image;
    if (usage != DIB_RGB_COLORS || !DibToImage(bits, info, image))
        return 0;
    // Store rewrites the whole section afterwards, so the lines this call leaves alone have to be
    // up to date in the picture first.
    b->Load();
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int line = int(start + i); // from the bottom
        int sy = image.height() - 1 - line, y = b->height - 1 - line;
        if (sy < 0 || y < 0)
            break;
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(sy));
        auto* out = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
        // Only the common width is copied; columns to the right of a narrower source keep their
        // pixels. A monochrome bitmap must hold just its two values, so MonoPixel converts each
        // colour.
        for (int x = 0; x < std::min(b->width, image.width()); ++x)
            out[x] = b->Mono() ? MonoPixel(in[x]) : in[x];
        ++copied;
    }
    b->Store();
    return copied;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop)
{
    auto dc = FindDc(hdc);
    if (!dc)
        return 0;
    if (usage != DIB_RGB_COLORS)
        return 0;
    // A colour surface reads a top-down 32-bit picture where it lies (a copy one to
    // one is then a row copy), unless those are the surface's own bytes; a monochrome
    // one converts a copy of its own below.
    POINT origin;
    const BitmapObj* surface = SurfaceOf(*dc, &origin);
    const bool mono = surface && surface->Mono();
    const auto at = reinterpret_cast<std::uintptr_t>(bits);
    const auto from = surface && surface->dib ? reinterpret_cast<std::uintptr_t>(surface->bits) : 0;
    // True if the source bytes start inside the target section. Reading them in place could pick
    // up pixels this same call has already overwritten, so DibToImage makes a copy first.
    const bool own = from && at >= from && at < from + surface->stride * std::size_t(surface->height);
    QImage image;
    const bool wrapped = !mono && !own && WrapDib(bits, info, image);
    if (!wrapped && !DibToImage(bits, info, image))
        return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        SetLastError(87);
        return 0;
    }
    // ySrc counts from the bottom of a bottom-up picture.
    int top = info->bmiHeader.biHeight < 0 ? ySrc : image.height() - ySrc - srcHeight;
    // Target loads the surface now and stores it when it goes out of scope, after the transfer
    // below. Ending its life earlier would leave a section without the result.
    Target t(dc);
    POINT a = ToDevice(dc->state, xDest, yDest);
    Source s{&image, false, 0xFFFFFF - 1}; // a DIB has no background colour: nothing maps to white
    if (t.Mono()) {
        // Converting in place is possible because a monochrome surface never gets a wrapped
        // picture: these pixels are DibToImage's copy, not the caller's bytes.
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = MonoPixel(row[x]);
        }
        s.mono = true;
    }
    // Only the corner goes through ToDevice. The sizes pass unchanged, since the sole mapping
    // mode, MM_TEXT, shifts but does not scale.
    BltDevice(t, {a.x, a.y, a.x + destWidth, a.y + destHeight}, s, xSrc, top, srcWidth, srcHeight, rop);
    return srcHeight;
}

void* LoadImageW(HMODULE module, const char16_t* name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_BITMAP || flags != LR_DEFAULTCOLOR) {
        SetLastError(87);
        return nullptr;
    }
    // A name whose value fits 16 bits is a numeric resource id, not a pointer, and must not be
    // read as a string.
    auto id = reinterpret_cast<std::uintptr_t>(name);
    HRSRC res = id <= 0xFFFF ? FindResource(module, std::uint32_t(id), RT_BITMAP)
                             : FindResourceByName(module, name, RT_BITMAP);
    if (!res)
        return nullptr;
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, res)));
    std::uint32_t size = SizeofResource(module, res);
    if (!data || size < sizeof(BITMAPINFOHEADER)) {
        SetLastError(1812); // ERROR_RESOURCE_DATA_NOT_FOUND
        return nullptr;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    std::vector<RGBQUAD> colours;
    DibFormat f;
    // Copy the header and table out, so that its alignment does not matter.
    std::vector<std::uint8_t> head(data, data + std::min<std::size_t>(size, h.biSize + 12 + 256 * 4));
    if (h.biSize < sizeof h || h.biSize > size ||
        !ReadFormat(reinterpret_cast<const BITMAPINFO*>(head.data()), f, colours))
        return nullptr;
    // Size of what lies between header and pixels, counted with the entries ReadFormat really
    // read. A 40-byte header at 4 bits with biClrUsed 0 has 64 table bytes, so the pixels start at
    // 104.
    std::size_t tableBytes =
        (f.bpp <= 8 ? colours.size() * 4 : 0) + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::int64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || !CheckSize(h.biWidth, height))
        return nullptr;
    std::size_t offset = h.biSize + tableBytes;
    // All rows must lie within the resource before DibToImage reads them. With that offset of 104,
    // a 16 x 16 picture at 4 bits needs 8 x 16 = 128 more bytes, 232 in all.
    if (offset + DibStride(h.biWidth, f.bpp) * std::size_t(height) > size) {
        SetLastError(1812);
        return nullptr;
    }
    QImage image;
    if (!DibToImage(data + offset, reinterpret_cast<const BITMAPINFO*>(head.data()), image))
        return nullptr;
    auto b = NewBitmap(image.width(), image.height(), f.bpp == 1 ? 1 : 32);
    if (!b)
        return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(b->image.scanLine(y));
        // A 1-bit picture turns white where the pixel has the colour of table entry 1, not where
        // it is bright. With a table of white then black, the black pixels become 0xFFFFFF, so the
        // stored bits survive and the colours do not.
        for (int x = 0; x < image.width(); ++x)
            out[x] = b->Mono() ? (in[x] == Quad(colours[1]) ? 0xFFFFFF : 0) : in[x];
    }
    return Insert(b);
}

void* LoadImageA(HMODULE module, const char* name, UINT type, int cx, int cy, UINT flags)
{
    auto id = reinterpret_cast<std::uintptr_t>(name);
    // A numeric id goes through as it is; decoding it as text would read from an address that is
    // only a number.
    if (id <= 0xFFFF)
        return LoadImageW(module, reinterpret_cast<const char16_t*>(name), type, cx, cy, flags);
    // The decoded copy has to stay alive until LoadImageW returns, hence the named variable.
    std::u16string wide = Decode(1252, name);
    return LoadImageW(module, wide.c_str(), type, cx, cy, flags);
}

} // namespace platform
