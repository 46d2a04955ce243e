/*
 * Holds a device-independent bitmap as one memory block: header, then masks and colour table, then
 * pixels. The block is filled from a bitmap handle or from a stream, and in both cases the header
 * part is built in a local block and swapped in. Device-dependent bitmaps are first turned into a
 * section and then take the same path as the others. The record types wrap the system's structures
 * and fill in sizes left at zero, which has to happen before pixels are copied or read by those
 * sizes.
 */
#include "Paneler_DIB.h"

#include "Paneler_BitmapSupport.h"

#include <platform/syserror.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Paneler {

using Private::ScreenDC;
using Private::SelectedBitmap;

const char16_t* const kInvalidBitmapHeaderMessage =
    u"Could not read bitmap from stream: invalid bitmap header.";

namespace {

constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(256) << 20;
constexpr std::int64_t kMaxExtent = 32768;
// Reads grow the block by at most this much before the stream has delivered it.
constexpr std::size_t kReadChunk = std::size_t(1) << 20;

[[noreturn]] void ErrInvalidHeader()
{
    Faulter::ThrowException_(kInvalidBitmapHeaderMessage, static_cast<int>(std::char_traits<char16_t>::length(
                                                              kInvalidBitmapHeaderMessage)));
}

void CheckGetObject(int written)
{
    if (written == 0)
        Faulter::CheckSysError(platform::GetLastError());
}

} // namespace

// Appends count bytes of the stream to the block: at once when the stream holds them,
// else a chunk at a time.
void Private::ReadInto(Private::BitmapSource& source, Private::Block& block, std::uint64_t count)
{
    if (count > 0 && static_cast<long long>(count) <= source.Remaining()) {
        // The offset is taken before the resize and the address after it, as growing may move the
        // block.
        const std::size_t at = block.size();
        block.resize(at + std::size_t(count));
        source.Read(block.data() + at, int(count));
        return;
    }
    while (count > 0) {
        const std::size_t chunk = count < kReadChunk ? std::size_t(count) : kReadChunk;
        const std::size_t at = block.size();
        block.resize(at + chunk);
        source.Read(block.data() + at, int(chunk));
        count -= chunk;
    }
}

namespace {

// The checks of a header read from a stream; the sizes that follow from it are
// computed in 64 bits, so that none of them wraps.
void CheckReadHeader(const clsBITMAPINFOHEADER& h)
{
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        ErrInvalidHeader();
    // Masks are accepted for 16 and 32 bits alone. Compressed formats are turned away, so the
    // pixel size can be worked out from width, height and depth.
    if (h.biCompression != platform::BI_RGB &&
        !(h.biCompression == platform::BI_BITFIELDS && (bits == 16 || bits == 32)))
        ErrInvalidHeader();
    // A negative height marks rows stored top-down. Widening before llabs keeps the lowest 32-bit
    // value from overflowing.
    const std::int64_t width = h.biWidth, height = std::llabs(std::int64_t(h.biHeight));
    if (width < 1 || width > kMaxExtent || height < 1 || height > kMaxExtent)
        ErrInvalidHeader();
    // The limit is 2^bits, so 256 colours at 8 bits, with 2^24 for 32 bits as well. This keeps the
    // colours read later within 64 MiB.
    const std::uint64_t maxColors = bits <= 24 ? std::uint64_t(1) << bits : std::uint64_t(1) << 24;
    if (h.biClrUsed > maxColors)
        ErrInvalidHeader();
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes. A stated image size may be 0, to be worked out later, or larger than the rows, but
    // not smaller.
    const std::uint64_t rows = std::uint64_t((width * bits + 31) / 32 * 4) * std::uint64_t(height);
    if (rows > kMaxPixelBytes || h.biSizeImage > kMaxPixelBytes ||
        (h.biSizeImage != 0 && h.biSizeImage < rows))
        ErrInvalidHeader();
}

} // namespace

// --- the records ---

clsBITMAP::clsBITMAP() : platform::BITMAP{} {}

void clsBITMAP::GetInfo(platform::HBITMAP bitmap)
{
    static_cast<platform::BITMAP&>(*this) = platform::BITMAP{};
    CheckGetObject(
        platform::GetObjectW(bitmap, sizeof(platform::BITMAP), static_cast<platform::BITMAP*>(this)));
}

// Rounds planes times bits up to 1, 4, 8, 16 or 32, so a 24-bit bitmap gives 32.
int clsBITMAP::GetBitsPerPixel() const
{
    const int bits = bmPlanes * bmBitsPixel;
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    if (bits <= 16)
        return 16;
    return 32;
}

clsBITMAPINFOHEADER::clsBITMAPINFOHEADER() : platform::BITMAPINFOHEADER{}
{
    biSize = 40;
}

clsBITMAPINFOHEADER::clsBITMAPINFOHEADER(const clsBITMAP& bitmap) : platform::BITMAPINFOHEADER{}
{
    biSize = 40;
    biWidth = bitmap.bmWidth;
    biHeight = bitmap.bmHeight;
    biPlanes = 1;
    biBitCount = static_cast<WORD>(bitmap.GetBitsPerPixel());
    biCompression = platform::BI_RGB;
    FixNumColors();
    FixSizeImage();
    FixPixelsPerMeter();
}

// At 8 bits a zero count becomes 256; above 8 bits it stays 0, as no colour table is implied. A
// count already set is kept.
void clsBITMAPINFOHEADER::FixNumColors()
{
    if (biClrUsed == 0)
        biClrUsed = GetNumColors();
    if (biClrImportant == 0)
        biClrImportant = biClrUsed;
}

void clsBITMAPINFOHEADER::FixSizeImage()
{
    if (biSizeImage == 0)
        CalcSizeImage();
}

// Missing values come from the screen, as pixels times 1000 over millimetres: 1920 pixels across
// 508 mm give 3779 per metre. With both values set, no screen DC is opened.
void clsBITMAPINFOHEADER::FixPixelsPerMeter()
{
    if (biXPelsPerMeter != 0 && biYPelsPerMeter != 0)
        return;
    const ScreenDC screen;
    if (biXPelsPerMeter == 0)
        biXPelsPerMeter = platform::GetDeviceCaps(screen.Get(), platform::HORZRES) * 1000 /
                          platform::GetDeviceCaps(screen.Get(), platform::HORZSIZE);
    if (biYPelsPerMeter == 0)
        biYPelsPerMeter = platform::GetDeviceCaps(screen.Get(), platform::VERTRES) * 1000 /
                          platform::GetDeviceCaps(screen.Get(), platform::VERTSIZE);
}

// The masks are found at biSize bytes from the start, so a bit-field header must lie in a block
// with 12 more bytes behind it. A nonzero first mask counts as a full set and is left alone. The
// defaults are 5-6-5 for 16 bits and 8-8-8 for 32.
void clsBITMAPINFOHEADER::FixBitFields()
{
    if (!IsBitFields())
        return;
    auto* masks = reinterpret_cast<DWORD*>(Bytes_() + biSize);
    if (masks[0] != 0)
        return;
    if (biBitCount == 16) {
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
    } else if (biBitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

void clsBITMAPINFOHEADER::SetWidth(LONG width)
{
    if (width == biWidth)
        return;
    biWidth = width;
    CalcSizeImage();
}

void clsBITMAPINFOHEADER::SetHeight(LONG height)
{
    if (height == biHeight)
        return;
    biHeight = height;
    CalcSizeImage();
}

void clsBITMAPINFOHEADER::CalcSizeImage()
{
    biSizeImage = GetNumBytesPerLine() * static_cast<DWORD>(std::abs(biHeight));
}

DWORD clsBITMAPINFOHEADER::GetNumColors() const
{
    if (biClrUsed != 0)
        return biClrUsed;
    return biBitCount <= 8 ? DWORD(1) << biBitCount : 0;
}

// Rounds the row up to whole 32-bit words: 33 pixels at 1 bit give 33 + 31 = 64 bits, so 8 bytes.
DWORD clsBITMAPINFOHEADER::GetNumBytesPerLine() const
{
    return ((DWORD(biBitCount) * DWORD(biWidth) + 31) & ~DWORD(31)) / 8;
}

clsDIBSECTION::clsDIBSECTION() : platform::DIBSECTION{} {}

void clsDIBSECTION::GetInfo(platform::HBITMAP bitmap)
{
    static_cast<platform::DIBSECTION&>(*this) = platform::DIBSECTION{};
    CheckGetObject(
        platform::GetObjectW(bitmap, sizeof(platform::DIBSECTION), static_cast<platform::DIBSECTION*>(this)));
    clsBITMAPINFOHEADER& header = GetBitmapInfoHeader();
    header.FixNumColors();
    header.FixSizeImage();
    header.FixPixelsPerMeter();
}

// --- DIB ---

DIB::DIB(const Bitmap& bitmap)
{
    Palette palette;
    palette.CreateDefaultPalette();
    Copy(bitmap, palette);
}

// Leaves 12 bytes beyond header and table, enough for three masks: 40 + 256 * 4 + 12 makes 1076
// bytes for 256 colours.
DIB::DIB(int headerSize, int numColors) : m_Block(std::size_t(headerSize) + std::size_t(numColors) * 4 + 12)
{
    std::memset(m_Block.data(), 0, m_Block.size());
    GetHeader()->biSize = DWORD(headerSize);
}

void DIB::Copy(const Bitmap& bitmap, const Palette& palette)
{
    if (bitmap.IsDIB())
        CopyFromDIB(bitmap, palette);
    else
        CopyFromDDB(bitmap, palette);
}

// Returns the section's own pixel pointer, which belongs to the bitmap and is good only while that
// lives, or null when there is none. With pixels false the block holds just the header part,
// unless the section has no pointer; then the pixels are fetched anyway.
const void* DIB::CopyFromDIB_(const Bitmap& bitmap, const Palette& palette, bool pixels)
{
    Empty();
    if (bitmap.IsEmpty())
        return nullptr;
    const SelectedBitmap memory(nullptr);
    const platform::HDC dc = memory.canvas.GetHandle();
    platform::SelectPalette(dc, palette.GetHandle(), false);
    platform::RealizePalette(dc);
    const clsDIBSECTION section(bitmap.GetHandle());
    clsBITMAPINFOHEADER header = section.GetBitmapInfoHeader();
    // GetDIBits fills a table of 2^bits colours for up to 8 bits, all of them counted.
    if (header.biBitCount <= 8)
        header.biClrUsed = header.biClrImportant = 0;
    const void* bits = section.dsBm.bmBits;
    if (!bits)
        pixels = true; // GetDIBits gives them
    Private::Block block(pixels ? header.GetDIBSize() : header.GetOffsetToBits());
    std::memset(block.data(), 0, header.GetOffsetToBits());
    std::memcpy(block.data(), &header, 40);
    auto* h = reinterpret_cast<clsBITMAPINFOHEADER*>(block.data());
    if (h->IsBitFields())
        std::memcpy(block.data() + 40, section.dsBitfields, 12);
    // The header is the section's own format, so its pixels are the section's bytes
    // as they stand (GetDIBits gives the same); GetDIBits fills the colour table.
    const UINT lines = UINT(std::abs(h->biHeight));
    auto* info = reinterpret_cast<platform::BITMAPINFO*>(block.data());
    if (h->biBitCount <= 8)
        platform::GetDIBits(dc, bitmap.GetHandle(), 0, lines, nullptr, info, platform::DIB_RGB_COLORS);
    // GetDIBits may rewrite the size in the header it is given, so the value the block was sized
    // with goes back before it serves as the copy length.
    h->biSizeImage = header.biSizeImage;
    if (bits && pixels)
        std::memcpy(block.data() + h->GetOffsetToBits(), bits, h->biSizeImage);
    else if (!bits)
        platform::GetDIBits(dc, bitmap.GetHandle(), 0, lines, block.data() + h->GetOffsetToBits(), info,
                            platform::DIB_RGB_COLORS);
    h->FixBitFields();
    // Swapped in last, so an exception on the way leaves the DIB empty rather than half filled.
    m_Block.swap(block);
    return bits;
}

void DIB::CopyFromDDB(const Bitmap& bitmap, const Palette& palette)
{
    Bitmap section;
    section.CopyDIBFromDDB(bitmap);
    CopyFromDIB(section, palette);
}

// The pointer leads into the block and goes stale when the block is replaced or grows.
clsBITMAPINFOHEADER* DIB::GetHeader() const
{
    return IsEmpty() ? nullptr : reinterpret_cast<clsBITMAPINFOHEADER*>(m_Block.data());
}

std::uint8_t* DIB::GetBuffer() const
{
    return IsEmpty() ? nullptr : m_Block.data();
}

std::uint8_t* DIB::GetBits() const
{
    return IsEmpty() ? nullptr : m_Block.data() + GetOffsetToBits();
}

int DIB::StretchDIBits(Canvas& canvas, const Rect& dest, DWORD rop) const
{
    if (IsEmpty())
        return 0;
    const clsBITMAPINFOHEADER& h = *GetHeader();
    return platform::StretchDIBits(canvas.GetHandle(), dest.left, dest.top, dest._GetWidth(),
                                   dest._GetHeight(), 0, 0, h.biWidth, h.biHeight, GetBits(),
                                   reinterpret_cast<const platform::BITMAPINFO*>(m_Block.data()),
                                   platform::DIB_RGB_COLORS, rop);
}

// Reads the size field, the rest of a header of that size, the masks and colours, and the pixels
// if asked for. A stream already at its end gives an empty DIB.
void DIB::ReadFrom_(Private::BitmapSource& source, bool pixels)
{
    Empty();
    if (source.AtEnd())
        return;
    DWORD size = 0;
    source.Read(&size, sizeof size);
    if (size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
        ErrInvalidHeader();
    Private::Block block(size);
    std::memset(block.data(), 0, size);
    std::memcpy(block.data(), &size, sizeof size);
    source.Read(block.data() + sizeof size, int(size - sizeof size));
    clsBITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), 40);
    CheckReadHeader(header);
    // This comes after the checks: the row total is then known to be within the cap, so the 32-bit
    // product in CalcSizeImage cannot wrap.
    header.FixNumColors();
    header.FixSizeImage();
    // Puts the completed fields back; the bytes of a longer header beyond the first 40 stay as
    // read.
    std::memcpy(block.data(), &header, 40);
    const std::uint64_t table = std::uint64_t(header.GetNumColors()) * 4 + (header.IsBitFields() ? 12 : 0);
    ReadInto(source, block, table);
    m_Block.swap(block);
    if (pixels)
        ReadInto(source, m_Block, header.biSizeImage);
}

void DIB::WriteTo_(Private::BitmapSink& sink) const
{
    if (!IsEmpty())
        sink.Write(m_Block.data(), int(GetDIBSize()));
}

} // namespace Paneler
