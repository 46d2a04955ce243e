#include "Paneler_Bitmap.h"

#include "Paneler_BitmapSupport.h"
#include "Paneler_Pen.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Paneler {

using Private::CheckBitmap;
using Private::ScreenDC;
using Private::SelectedBitmap;

const char16_t* const kNoBMSignatureMessage =
    u"Could not read bitmap from stream: no \"BM\" signature found.";

namespace {

constexpr std::uint16_t kSignature = 0x4D42; // "BM"

// A block for BITMAPINFO: the header, the masks in the bit-field case and a colour
// table of 2^bits entries for up to 8 bits, which is what GetDIBits fills.
std::vector<std::uint8_t> InfoBlock(const clsBITMAPINFOHEADER& header, const DWORD* masks)
{
    clsBITMAPINFOHEADER h = header;
    if (h.biBitCount <= 8)
        h.biClrUsed = h.biClrImportant = 0;
    std::vector<std::uint8_t> block(40 + std::size_t(h.GetPaletteSize()));
    h.biSize = 40;
    std::memcpy(block.data(), &h, 40);
    auto* info = reinterpret_cast<clsBITMAPINFOHEADER*>(block.data());
    if (info->IsBitFields() && masks)
        std::memcpy(block.data() + 40, masks, 12);
    info->FixBitFields();
    return block;
}

// The standard colour tables of CreateDIB from a description.
void FillColorTable(clsBITMAPINFOHEADER& header)
{
    const int bits = header.biBitCount;
    if (bits > 8)
        return;
    platform::PALETTEENTRY stock[20]{};
    platform::GetPaletteEntries(
        static_cast<platform::HPALETTE>(platform::GetStockObject(platform::DEFAULT_PALETTE)), 0, 20, stock);
    const auto quad = [](const platform::PALETTEENTRY& e) {
        return platform::RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    };
    platform::RGBQUAD* table = header.GetColorTable();
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i)
        table[i] = platform::RGBQUAD{0, 0, 0, 0};
    if (bits == 1) {
        table[1] = platform::RGBQUAD{255, 255, 255, 0};
    } else if (bits == 4) {
        for (int i = 0; i < 8; ++i) {
            table[i] = quad(stock[i]);
            table[8 + i] = quad(stock[12 + i]);
        }
    } else if (bits == 8) {
        for (int i = 0; i < 10; ++i) {
            table[i] = quad(stock[i]);
            table[246 + i] = quad(stock[10 + i]);
        }
    }
}

// The bytes of the rows the header describes.
std::size_t RowBytes(const clsBITMAPINFOHEADER& header)
{
    return std::size_t(header.GetNumBytesPerLine()) * std::size_t(std::abs(header.biHeight));
}

platform::HBITMAP CreateSection(const std::vector<std::uint8_t>& block, void** bits)
{
    const ScreenDC screen;
    return platform::CreateDIBSection(screen.Get(),
                                      reinterpret_cast<const platform::BITMAPINFO*>(block.data()),
                                      platform::DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

void Bitmap::CreateBitmap(int nWidth, int nHeight, UINT planes, UINT bitsPerPixel, const void* bits)
{
    CheckBitmap(nWidth >= 0, "nWidth >= 0", __LINE__);
    CheckBitmap(nHeight >= 0, "nHeight >= 0", __LINE__);
    Own_(platform::CreateBitmap(nWidth, nHeight, planes, bitsPerPixel, bits));
}

void Bitmap::CreateCompatibleBitmap(platform::HDC dc, int nWidth, int nHeight)
{
    CheckBitmap(nWidth >= 0, "nWidth >= 0", __LINE__);
    CheckBitmap(nHeight >= 0, "nHeight >= 0", __LINE__);
    Own_(platform::CreateCompatibleBitmap(dc, nWidth, nHeight));
}

void Bitmap::CreateCompatibleBitmap(const Canvas& canvas, int nWidth, int nHeight)
{
    CreateCompatibleBitmap(canvas.GetHandle(), nWidth, nHeight);
}

void Bitmap::CreateCompatibleBitmap(const Bitmap& sourceBmp)
{
    const clsBITMAP info(sourceBmp.GetHandle());
    CreateCompatibleBitmap(sourceBmp, info.bmWidth, info.bmHeight);
}

void Bitmap::CreateCompatibleBitmap(const Bitmap& sourceBmp, int nWidth, int nHeight)
{
    CheckBitmap(nWidth >= 0, "nWidth >= 0", __LINE__);
    CheckBitmap(nHeight >= 0, "nHeight >= 0", __LINE__);
    if (sourceBmp.IsEmpty()) {
        const ScreenDC screen;
        CreateCompatibleBitmap(screen.Get(), nWidth, nHeight);
    } else if (sourceBmp.IsDIB()) {
        CreateCompatibleDIB(sourceBmp, nWidth, nHeight);
    } else {
        CreateCompatibleDDB(sourceBmp, nWidth, nHeight);
    }
}

void Bitmap::CreateCompatibleDDB(const Bitmap& sourceBmp, int nWidth, int nHeight)
{
    CheckBitmap(!sourceBmp.IsEmpty(), "!sourceBmp.IsEmpty()", __LINE__);
    CheckBitmap(GetHandle() != sourceBmp.GetHandle(), "Handle != sourceBmp.Handle", __LINE__);
    CheckBitmap(sourceBmp.IsDDB(), "sourceBmp.IsDDB()", __LINE__);
    const clsBITMAP info(sourceBmp.GetHandle());
    CreateBitmap(nWidth, nHeight, info.bmPlanes, info.bmBitsPixel, nullptr);
}

void Bitmap::CreateCompatibleDIB(const Bitmap& sourceBmp, int nWidth, int nHeight)
{
    CheckBitmap(!sourceBmp.IsEmpty(), "!sourceBmp.IsEmpty()", __LINE__);
    CheckBitmap(GetHandle() != sourceBmp.GetHandle(), "Handle != sourceBmp.Handle", __LINE__);
    CheckBitmap(sourceBmp.IsDIB(), "sourceBmp.IsDIB()", __LINE__);
    const clsDIBSECTION section(sourceBmp.GetHandle());
    std::vector<std::uint8_t> block = InfoBlock(section.GetBitmapInfoHeader(), section.dsBitfields);
    auto* header = reinterpret_cast<clsBITMAPINFOHEADER*>(block.data());
    {
        const SelectedBitmap memory(nullptr);
        platform::GetDIBits(memory.canvas.GetHandle(), sourceBmp.GetHandle(), 0,
                            UINT(std::abs(header->biHeight)), nullptr,
                            reinterpret_cast<platform::BITMAPINFO*>(block.data()), platform::DIB_RGB_COLORS);
    }
    header->SetWidth(nWidth);
    header->SetHeight(header->biHeight < 0 ? -nHeight : nHeight);
    Own_(CreateSection(block, nullptr));
}

void Bitmap::CreateMemBitmap(int nWidth, int nHeight)
{
    const ScreenDC screen;
    CreateCompatibleBitmap(screen.Get(), nWidth, nHeight);
}

void Bitmap::CreateMeshPattern()
{
    CreateBitmap(8, 8, 1, 1, nullptr);
    SelectedBitmap memory(GetHandle());
    Canvas& canvas = memory.canvas;
    canvas.PatBlt(0, 0, 8, 8, platform::WHITENESS);
    Pen pen;
    pen.CreatePen(Pen::psSolid, 1, ColorConstants::Black);
    const SelectGraphicalObject select(canvas, pen);
    for (int x = -8; x <= 6; x += 2) {
        for (int y = -8; y <= 6; y += 2) {
            canvas.MoveTo(x, y);
            canvas.LineTo(x + 8, y + 8);
        }
    }
}

void Bitmap::CreateDIB(const clsBITMAP& info, void** bits)
{
    const clsBITMAPINFOHEADER header(info);
    std::vector<std::uint8_t> block = InfoBlock(header, nullptr);
    FillColorTable(*reinterpret_cast<clsBITMAPINFOHEADER*>(block.data()));
    Own_(CreateSection(block, bits));
}

void Bitmap::CreateDIB(const clsDIBSECTION& info, void** bits)
{
    std::vector<std::uint8_t> block = InfoBlock(info.GetBitmapInfoHeader(), info.dsBitfields);
    FillColorTable(*reinterpret_cast<clsBITMAPINFOHEADER*>(block.data()));
    Own_(CreateSection(block, bits));
}

void Bitmap::CreateDIB(const DIB& dib)
{
    void* bits = CreateSectionFor_(dib);
    if (!bits)
        return;
    const clsBITMAPINFOHEADER& header = *dib.GetHeader();
    const std::size_t stored = header.biSizeImage;
    const std::size_t rows = RowBytes(header);
    std::memcpy(bits, dib.GetBits(), stored < rows ? stored : rows);
}

void* Bitmap::CreateSectionFor_(const DIB& dib)
{
    Empty();
    if (dib.IsEmpty() || dib.GetHeader()->biSizeImage == 0)
        return nullptr;
    const clsBITMAPINFOHEADER& header = *dib.GetHeader();
    // The section is made from a 40-byte header: the masks of a longer header stand
    // in its own fields, which CreateDIBSection does not read.
    const std::uint8_t* table = dib.GetBuffer() + header.biSize;
    clsBITMAPINFOHEADER h = header;
    h.biSize = 40;
    const bool bitFields = header.biBitCount > 8 && header.biCompression == platform::BI_BITFIELDS;
    std::vector<std::uint8_t> block(40 + (bitFields ? 12 : 0) + std::size_t(header.GetNumColors()) * 4);
    std::memcpy(block.data(), &h, 40);
    if (bitFields) {
        std::memcpy(block.data() + 40, header.biSize == 40 ? table : dib.GetBuffer() + 40, 12);
        if (header.biSize == 40)
            table += 12;
    }
    std::memcpy(block.data() + 40 + (bitFields ? 12 : 0), table, std::size_t(header.GetNumColors()) * 4);
    void* bits = nullptr;
    Own_(CreateSection(block, &bits));
    return bits;
}

void Bitmap::Copy(const Bitmap& sourceBmp)
{
    if (sourceBmp.IsDIB())
        CopyDIBFromDIB(sourceBmp);
    else
        CopyDDBFrom(sourceBmp);
}

void Bitmap::CopyDDBFrom(const Bitmap& sourceBmp)
{
    if (GetHandle() == sourceBmp.GetHandle())
        return;
    if (sourceBmp.IsEmpty()) {
        Empty();
        return;
    }
    const clsBITMAP info(sourceBmp.GetHandle());
    CreateBitmap(info.bmWidth, info.bmHeight, info.bmPlanes, info.bmBitsPixel, nullptr);
    SelectedBitmap source(sourceBmp.GetHandle()), target(GetHandle());
    target.canvas.BitBlt(source.canvas, sourceBmp.GetClientRect(), platform::SRCCOPY);
}

void Bitmap::CopyDIBFrom(const Bitmap& sourceBmp)
{
    if (sourceBmp.IsDIB())
        CopyDIBFromDIB(sourceBmp);
    else
        CopyDIBFromDDB(sourceBmp);
}

void Bitmap::CopyDIBFromDDB(const Bitmap& sourceBmp)
{
    if (sourceBmp.IsEmpty()) {
        Empty();
        return;
    }
    CheckBitmap(sourceBmp.IsDDB(), "sourceBmp.IsDDB()", __LINE__);
    CreateDIB(clsBITMAP(sourceBmp.GetHandle()));
    SelectedBitmap source(sourceBmp.GetHandle()), target(GetHandle());
    target.canvas.BitBlt(source.canvas, sourceBmp.GetClientRect(), platform::SRCCOPY);
}

void Bitmap::CopyDIBFromDIB(const Bitmap& sourceBmp)
{
    if (GetHandle() == sourceBmp.GetHandle())
        return;
    if (sourceBmp.IsEmpty()) {
        Empty();
        return;
    }
    CheckBitmap(sourceBmp.IsDIB(), "sourceBmp.IsDIB()", __LINE__);
    const clsDIBSECTION section(sourceBmp.GetHandle());
    std::vector<std::uint8_t> block = InfoBlock(section.GetBitmapInfoHeader(), section.dsBitfields);
    auto* info = reinterpret_cast<platform::BITMAPINFO*>(block.data());
    const UINT lines = UINT(std::abs(info->bmiHeader.biHeight));
    const SelectedBitmap memory(nullptr);
    platform::GetDIBits(memory.canvas.GetHandle(), sourceBmp.GetHandle(), 0, lines, nullptr, info,
                        platform::DIB_RGB_COLORS);
    void* bits = nullptr;
    Own_(CreateSection(block, &bits));
    if (bits)
        platform::GetDIBits(memory.canvas.GetHandle(), sourceBmp.GetHandle(), 0, lines, bits, info,
                            platform::DIB_RGB_COLORS);
}

void Bitmap::CopyFromBitmapHandle(platform::HBITMAP handle)
{
    Bitmap source;
    source.SetHandle(handle);
    Copy(source);
}

void Bitmap::CopyDDBFromBitmapHandle(platform::HBITMAP handle)
{
    Bitmap source;
    source.SetHandle(handle);
    CopyDDBFrom(source);
}

void Bitmap::CopyDIBFromBitmapHandle(platform::HBITMAP handle)
{
    Bitmap source;
    source.SetHandle(handle);
    CopyDIBFrom(source);
}

void Bitmap::Draw(Canvas& canvas, int x, int y) const
{
    Canvas memory;
    memory.CreateCompatibleDC(canvas);
    const SelectGraphicalObject select(memory, *this);
    canvas.BitBlt(x, y, memory, GetClientRect(), platform::SRCCOPY);
}

void Bitmap::Draw(platform::HDC dc, int x, int y) const
{
    Canvas canvas;
    canvas.SetHandle(dc);
    Draw(canvas, x, y);
}

Rect Bitmap::GetClientRect() const
{
    return Rect(0, 0, GetWidth(), GetHeight());
}

void Bitmap::GetSize(Size& size) const
{
    size.cx = GetWidth();
    size.cy = GetHeight();
}

void Bitmap::GetSize(Point& size) const
{
    size.x = GetWidth();
    size.y = GetHeight();
}

int Bitmap::GetWidth() const
{
    return IsEmpty() ? 0 : clsBITMAP(GetHandle()).bmWidth;
}

int Bitmap::GetHeight() const
{
    return IsEmpty() ? 0 : clsBITMAP(GetHandle()).bmHeight;
}

bool Bitmap::IsDIB() const
{
    if (IsEmpty())
        return false;
    platform::DIBSECTION section;
    return platform::GetObjectW(GetHandle(), sizeof section, &section) == int(sizeof section);
}

void Bitmap::LoadFromResource(platform::HMODULE instance, int id)
{
    LoadFromResource(instance, platform::MakeIntResource<const char>(static_cast<std::uint16_t>(id)));
}

void Bitmap::LoadFromResource(platform::HMODULE instance, const char* name)
{
    void* handle =
        platform::LoadImageA(instance, name, platform::IMAGE_BITMAP, 0, 0, platform::LR_DEFAULTCOLOR);
    if (!handle)
        Faulter::CheckSysError(platform::GetLastError());
    Own_(handle);
}

void Bitmap::LoadFromFile(const Textura::LightStringT<char16_t>& path)
{
    Streams::FileBinaryReadStream stream(Textura::StringT<char16_t>(path), Streams::amRead,
                                         Streams::crOpenExisting,
                                         Streams::smShareRead | Streams::smShareWrite, true);
    ReadFrom(stream);
}

void Bitmap::StoreToFile(const Textura::LightStringT<char16_t>& path) const
{
    Streams::FileBinaryWriteStream stream(Textura::StringT<char16_t>(path), Streams::amWrite,
                                          Streams::crCreateAlways, Streams::smShareRead, true);
    WriteTo(stream);
}

void Bitmap::ReadFrom_(Private::BitmapSource& source)
{
    if (source.AtEnd()) {
        Empty();
        return;
    }
    std::uint8_t header[14];
    source.Read(header, sizeof header);
    if (header[0] != 'B' || header[1] != 'M') {
        source.SeekBack(sizeof header);
        Faulter::ThrowException_(kNoBMSignatureMessage,
                                 static_cast<int>(std::char_traits<char16_t>::length(kNoBMSignatureMessage)));
    }
    // Where the stream holds the pixels they are read straight into the section;
    // otherwise into the DIB, which raises the stream's error for a short stream before
    // anything beyond its bytes is allocated.
    DIB dib;
    dib.ReadFrom_(source, false);
    const std::uint64_t stored = dib.IsEmpty() ? 0 : dib.GetHeader()->biSizeImage;
    if (stored == 0 || static_cast<long long>(stored) > source.Remaining()) {
        Private::ReadInto(source, dib.Block_(), stored);
        CreateDIB(dib);
        return;
    }
    const std::uint64_t rows = RowBytes(*dib.GetHeader());
    void* bits = CreateSectionFor_(dib);
    const std::uint64_t direct = bits ? std::min(rows, stored) : 0;
    if (direct > 0)
        source.Read(bits, int(direct));
    if (stored > direct)
        Private::ReadInto(source, dib.Block_(), stored - direct); // read whole, so the stream stays in step
}

void Bitmap::WriteTo_(Private::BitmapSink& sink, const Palette& palette) const
{
    // A DIB section's pixels go to the stream from where they are.
    DIB dib;
    const void* bits = nullptr;
    if (IsDIB())
        bits = dib.CopyFromDIB_(*this, palette, false);
    else
        dib.Copy(*this, palette);
    if (dib.IsEmpty())
        return;
    std::uint8_t header[14] = {};
    const auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = std::uint8_t(v >> (8 * i));
    };
    header[0] = std::uint8_t(kSignature);
    header[1] = std::uint8_t(kSignature >> 8);
    put32(2, 14 + dib.GetDIBSize());
    put32(10, 14 + dib.GetOffsetToBits());
    sink.Write(header, sizeof header);
    if (bits) {
        sink.Write(dib.GetBuffer(), int(dib.GetOffsetToBits()));
        sink.Write(bits, int(dib.GetHeader()->biSizeImage));
    } else {
        dib.WriteTo_(sink);
    }
}

bool Bitmap::BinaryEqual(const Bitmap& other) const
{
    Streams::DynamicMemBinaryWriteStream mine, theirs;
    WriteTo(mine);
    other.WriteTo(theirs);
    return mine.GetByteSize() == theirs.GetByteSize() &&
           (mine.GetByteSize() == 0 ||
            std::memcmp(mine.GetData(), theirs.GetData(), std::size_t(mine.GetByteSize())) == 0);
}

} // namespace Paneler
