// Icons and the icon file form.
//
// The file (all little-endian):
//
//   offset  size  field
//   0       2     0
//   2       2     1 (0 in old files)
//   4       2     the number of images (at least 1)
//   6       16 n  one entry per image: width, height (bytes, 0 for 256), colours,
//                 0, planes (2), bits per pixel (2), the image's size (4) and where
//                 it starts (4)
//
// An image is a DIB whose header gives twice the icon's height: the colour rows
// (the XOR image, bottom-up, with its colour table) and then the mask's (the AND
// image, 1 bit per pixel, bottom-up, each row padded to 4 bytes; 1 leaves the
// destination, 0 takes the colour).
#include "platform/vcl/vcl_icon.h"

#include "vcl_graphics.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vcl {

namespace {

using Private::DibStride;
using Private::Get16;
using Private::Get32;
using Private::Info32;
using Private::kInfoHeaderSize;
using Private::Put16;
using Private::Put32;

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;

// Being noreturn, it lets a check end in a bare call, with the code after it relying on what was
// checked.
[[noreturn]] void ErrInvalidIcon()
{
    Private::ErrRes<EInvalidGraphic>(Private::IDS_INVALID_ICON);
}

// Deletes the bitmaps made for an icon, which CreateIconIndirect copies.
struct Bitmaps
{
    platform::HBITMAP mask = nullptr;
    platform::HBITMAP colour = nullptr;
    // Runs on an exception too, so a failure halfway through Decode or WriteFile_ leaves no bitmap
    // behind. Either handle may be null.
    ~Bitmaps()
    {
        for (platform::HBITMAP b : {mask, colour})
            if (b)
                platform::DeleteObject(b);
    }
};

// The handle belongs to whoever receives this. TIcon keeps it in m_handle and destroys it in
// Release_.
struct Decoded
{
    platform::HICON handle;
    int width;
    int height;
};

// The first image of the file, checked, as an icon of the stand-in.
Decoded Decode(const std::vector<std::uint8_t>& file)
{
    const std::uint8_t* data = file.data();
    const std::size_t size = file.size();
    // The length is tested first, because the reads after it need a complete directory and one
    // entry.
    if (size < kDirectorySize + kEntrySize || Get16(data) != 0 || Get16(data + 2) > 1 || Get16(data + 4) == 0)
        ErrInvalidIcon();
    const std::size_t count = Get16(data + 4);
    const std::uint8_t* entry = data + kDirectorySize;
    const std::size_t imageSize = Get32(entry + 8), imageAt = Get32(entry + 12);
    // The whole directory must fit, though just its first entry is used. The image's size is
    // compared with what remains after its start, since adding the two could overflow where size_t
    // has 32 bits.
    if (kDirectorySize + count * kEntrySize > size || imageAt > size || imageSize > size - imageAt ||
        imageSize < kInfoHeaderSize)
        ErrInvalidIcon();
    const std::uint8_t* image = data + imageAt;
    const std::uint32_t headerSize = Get32(image);
    // Both are read as signed, so a top-down image, whose height is negative, is refused below.
    // The height counts the colour rows and the mask rows together.
    const std::int64_t width = std::int32_t(Get32(image + 4)), height2 = std::int32_t(Get32(image + 8));
    const std::uint32_t planes = Get16(image + 12), bits = Get16(image + 14), compression = Get32(image + 16),
                        used = Get32(image + 32);
    const bool bitsOk = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // A PNG image (a later icon form) begins with its own signature and fails here.
    if (headerSize < kInfoHeaderSize || headerSize > imageSize || width <= 0 || width > 4096 ||
        height2 <= 0 || height2 > 8192 || height2 % 2 != 0 || planes > 1 || !bitsOk ||
        compression != platform::BI_RGB)
        ErrInvalidIcon();
    const int height = int(height2 / 2);
    std::size_t colours = 0;
    // A count of 0 stands for the full table, so 4 bits give 16 colours. Images above 8 bits are
    // taken to have no table, whatever their header counts.
    if (bits <= 8) {
        if (used > (1u << bits))
            ErrInvalidIcon();
        colours = used ? used : std::size_t(1) << bits;
    }
    // For 32 by 32 at 4 bits with a 40-byte header, the table takes 64 bytes and the colour rows
    // start at 104. They take 16 * 32 = 512 bytes and the mask 4 * 32 = 128, so the image needs
    // 744 bytes. The limit of 4096 pixels a side keeps these products small.
    const std::size_t xorAt = headerSize + colours * 4;
    const std::size_t xorSize = DibStride(std::uint64_t(width), bits) * std::size_t(height);
    const std::size_t andSize = DibStride(std::uint64_t(width), 1) * std::size_t(height);
    if (xorAt > imageSize || xorSize + andSize > imageSize - xorAt)
        ErrInvalidIcon();

    // The colour image: the header for one height, its table, then its rows.
    std::vector<std::uint32_t> info((kInfoHeaderSize + 4 * std::max<std::size_t>(colours, 2)) / 4, 0);
    // The buffer is made of 32-bit words to align the header, and has room for two colours at
    // least because the mask reuses it below.
    auto* header = reinterpret_cast<platform::BITMAPINFOHEADER*>(info.data());
    header->biSize = kInfoHeaderSize;
    header->biWidth = std::int32_t(width);
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = std::uint16_t(bits);
    header->biCompression = platform::BI_RGB;
    header->biClrUsed = std::uint32_t(colours);
    // The table is read from behind the file's own header, which may be longer than the one
    // written here.
    std::memcpy(reinterpret_cast<std::uint8_t*>(info.data()) + kInfoHeaderSize, image + headerSize,
                colours * 4);
    const auto* bitmapInfo = reinterpret_cast<const platform::BITMAPINFO*>(info.data());
    // 32-bit pixels of the colour image (their fourth bytes dropped), a monochrome mask.
    Bitmaps made;
    made.colour = Private::NewDib(int(width), height).handle;
    made.mask = Private::GdiCheck(platform::CreateBitmap(int(width), height, 1, 1, nullptr));
    platform::HDC screen = platform::GetDC(nullptr);
    // The bitmap info must describe the rows being passed: here the file's depth and colours, and
    // after the changes below one bit with two colours.
    int copied = platform::SetDIBits(screen, made.colour, 0, std::uint32_t(height), image + xorAt, bitmapInfo,
                                     platform::DIB_RGB_COLORS);
    header->biBitCount = 1;
    header->biClrUsed = 2;
    auto* maskTable = reinterpret_cast<std::uint8_t*>(info.data()) + kInfoHeaderSize;
    // Entry 0 becomes black and entry 1 white, so that a set bit in the file is a set bit in the
    // mask. The last byte of an entry is reserved and stays 0.
    std::memset(maskTable, 0, 4);
    std::memset(maskTable + 4, 0xFF, 3);
    maskTable[7] = 0;
    copied += platform::SetDIBits(screen, made.mask, 0, std::uint32_t(height), image + xorAt + xorSize,
                                  bitmapInfo, platform::DIB_RGB_COLORS);
    // The DC goes back before the check, which may raise.
    platform::ReleaseDC(nullptr, screen);
    // Each call returns the number of rows it set, so 32 rows of colour and 32 of mask must add up
    // to 64.
    if (copied != 2 * height)
        ErrInvalidIcon();
    const platform::ICONINFO icon{1, 0, 0, made.mask, made.colour};
    return {Private::GdiCheck(platform::CreateIconIndirect(&icon)), int(width), height};
}

// The size of an icon given by handle: its colour bitmap's, or half its mask's.
void SizeOf(platform::HICON icon, int& width, int& height)
{
    // A null or unusable handle gives 0 by 0, which is how SetHandle(nullptr) clears the size.
    width = height = 0;
    platform::ICONINFO info{};
    if (!platform::GetIconInfo(icon, &info))
        return;
    platform::BITMAP bm{};
    if (info.hbmColor && platform::GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    } else if (platform::GetObjectW(info.hbmMask, sizeof bm, &bm)) {
        width = bm.bmWidth;
        // Without a colour bitmap the mask holds both images one above the other: 32 by 64 stands
        // for an icon of 32 by 32.
        height = bm.bmHeight / 2;
    }
    // GetIconInfo makes new bitmaps for its caller, who has to delete them.
    for (platform::HBITMAP b : {info.hbmMask, info.hbmColor})
        if (b)
            platform::DeleteObject(b);
}

// A bitmap's pixels as 0x00RRGGBB, top row first.
std::vector<std::uint32_t> Pixels(platform::HBITMAP bitmap, int width, int height)
{
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    platform::BITMAPINFO info = Info32(width, height);
    platform::HDC screen = platform::GetDC(nullptr);
    platform::GetDIBits(screen, bitmap, 0, std::uint32_t(height), out.data(), &info,
                        platform::DIB_RGB_COLORS);
    platform::ReleaseDC(nullptr, screen);
    // With the fourth byte gone, a mask pixel is either 0 or 0xFFFFFF, and WriteFile_ can test it
    // against zero.
    for (std::uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

} // namespace

TIcon::TIcon() = default;

TIcon::~TIcon()
{
    Release_();
}

TClass TIcon::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TIcon", &TGraphic::ClassInfo};
    return &kClass;
}

TClass TIcon::ClassType() const
{
    return ClassInfo();
}

const TGraphicClass& TIcon::GraphicClassType() const
{
    return GraphicClass<TIcon>;
}

void TIcon::Release_()
{
    // DestroyIcon leaves a shared icon alone.
    if (m_handle)
        platform::DestroyIcon(std::exchange(m_handle, nullptr));
}

platform::HICON TIcon::Handle()
{
    // Decoding waits until a handle is wanted, which happens after Assign from an icon with file
    // data or after ReleaseHandle. A file that can't be decoded raises here.
    if (!m_handle && !m_file.empty())
        m_handle = Decode(m_file).handle;
    return m_handle;
}

void TIcon::SetHandle(platform::HICON value)
{
    // Without this test Release_ would destroy the very icon being set.
    if (value == m_handle)
        return;
    Release_();
    // The old file no longer describes the image, and keeping it would make SaveToStream write the
    // former icon.
    m_file.clear();
    m_handle = value;
    SizeOf(value, m_width, m_height);
    Changed(this);
}

platform::HICON TIcon::ReleaseHandle()
{
    // Going through Handle makes the icon first if just the file is there. The caller then owns
    // the result and must destroy it.
    platform::HICON released = Handle();
    m_handle = nullptr;
    // With a file the icon keeps its size, and the next Handle call decodes a fresh one. Without a
    // file nothing remains, so the size goes to zero.
    if (m_file.empty())
        m_width = m_height = 0;
    return released;
}

void TIcon::Assign(TPersistent* source)
{
    if (!source) {
        Release_();
        m_file.clear();
        m_width = m_height = 0;
        Changed(this);
        return;
    }
    auto* icon = dynamic_cast<TIcon*>(source);
    if (!icon) {
        TGraphic::Assign(source);
        return;
    }
    if (icon == this)
        return;
    // File data is copied as bytes and decoded when needed, so only an icon without a file needs
    // its handle copied. That is done before Release_, so a failed copy leaves this icon as it
    // was.
    platform::HICON copy = nullptr;
    if (icon->m_file.empty() && icon->m_handle)
        copy = Private::GdiCheck(platform::CopyIcon(icon->m_handle));
    Release_();
    m_file = icon->m_file;
    m_handle = copy;
    m_width = icon->m_width;
    m_height = icon->m_height;
    Changed(this);
}

void TIcon::SetWidth(int)
{
    // An icon's size comes from its image, so setting it raises whatever the value.
    Private::ErrRes<EInvalidGraphicOperation>(Private::IDS_CHANGE_ICON_SIZE);
}

void TIcon::SetHeight(int)
{
    Private::ErrRes<EInvalidGraphicOperation>(Private::IDS_CHANGE_ICON_SIZE);
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect)
{
    platform::HICON icon = Handle();
    if (!icon)
        return;
    // The stand-in turns the monochrome mask into the destination's text and
    // background colours: black and white keep it a mask.
    platform::HDC dc = canvas->RawHandle_();
    const platform::COLORREF text = platform::SetTextColor(dc, 0), back = platform::SetBkColor(dc, 0xFFFFFF);
    platform::DrawIconEx(dc, rect.left, rect.top, icon, rect.right - rect.left, rect.bottom - rect.top, 0,
                         nullptr, platform::DI_NORMAL);
    // The DC belongs to the canvas, so its colours are put back for later drawing.
    platform::SetTextColor(dc, text);
    platform::SetBkColor(dc, back);
}

void TIcon::LoadFromStream(TStream* stream)
{
    // Everything from the current position to the end counts as the icon file. Nothing left there
    // empties the icon and is no error.
    const std::int64_t size = stream->Size() - stream->Position();
    if (size <= 0) {
        Release_();
        m_file.clear();
        m_width = m_height = 0;
        Changed(this);
        return;
    }
    // ReadBuffer is given a 32-bit count, so a longer rest can't be read in one call.
    if (size > std::numeric_limits<std::int32_t>::max())
        ErrInvalidIcon();
    std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
    stream->ReadBuffer(file.data(), static_cast<std::int32_t>(size));
    // Decoding comes before anything is released: a bad file raises and the old icon stays whole.
    const Decoded decoded = Decode(file);
    Release_();
    m_handle = decoded.handle;
    m_file = std::move(file);
    m_width = decoded.width;
    m_height = decoded.height;
    Changed(this);
}

// Builds a file with one 32-bit image from an icon that came as a handle. For 32 by 32 that is 6 +
// 16 + 40 bytes of headers, 4096 of colour and 128 of mask, 4286 in all.
std::vector<std::uint8_t> TIcon::WriteFile_()
{
    platform::ICONINFO info{};
    if (!platform::GetIconInfo(m_handle, &info))
        ErrInvalidIcon();
    // Takes over the two bitmaps GetIconInfo made, so they are deleted on each way out.
    const Bitmaps copies{info.hbmMask, info.hbmColor};
    const int width = m_width, height = m_height;
    // A monochrome icon is read at double height. For 32 by 32, the first 1024 pixels are the mask
    // and the next 1024 the colours.
    const std::vector<std::uint32_t> mask = Pixels(info.hbmMask, width, info.hbmColor ? height : 2 * height);
    // A monochrome icon keeps its colour image below the mask.
    const std::vector<std::uint32_t> colour =
        info.hbmColor ? Pixels(info.hbmColor, width, height)
                      : std::vector<std::uint32_t>(mask.begin() + std::ptrdiff_t(width) * height, mask.end());
    const std::size_t andStride = DibStride(std::uint64_t(width), 1);
    const auto xorSize = std::uint32_t(std::size_t(width) * std::size_t(height) * 4);
    const auto andSize = std::uint32_t(andStride * std::size_t(height));
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    // A byte can't hold 256, so 0 is written from there on. The real size is in the image's
    // header, where Decode reads it.
    out.push_back(std::uint8_t(width < 256 ? width : 0));
    out.push_back(std::uint8_t(height < 256 ? height : 0));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, std::uint32_t(kInfoHeaderSize) + xorSize + andSize);
    Put32(out, std::uint32_t(kDirectorySize + kEntrySize));
    Put32(out, kInfoHeaderSize);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(2 * height));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, platform::BI_RGB);
    Put32(out, xorSize + andSize);
    // The last 16 bytes of the 40-byte header: both resolutions and the two colour counts, none of
    // which is needed here.
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    // Pixels gives the top row first but the file wants the bottom row first, so y runs down. Rows
    // of 4-byte pixels need no padding.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            Put32(out, colour[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(andStride, 0);
        for (int x = 0; x < width; ++x)
            if (mask[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                row[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void TIcon::SaveToStream(TStream* stream)
{
    // A loaded file is written back byte for byte, with images beyond the first that this class
    // doesn't decode. An empty icon writes nothing, which LoadFromStream reads back as empty if
    // the stream ends there.
    const std::vector<std::uint8_t> file = m_file.empty() && m_handle ? WriteFile_() : m_file;
    if (!file.empty())
        stream->WriteBuffer(file.data(), static_cast<std::int32_t>(file.size()));
}

} // namespace Vcl
