#include "Paneler_Bitmap.h"
#include "Paneler_TestSupport.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Paneler;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using PanelerTest::Pixels;

const std::string kNoBM = "Could not read bitmap from stream: no \"BM\" signature found.";
const std::string kInvalid = "Could not read bitmap from stream: invalid bitmap header.";

// A packed 2 x 2 DIB of 24 bits (bottom-up): red, green on the top row, blue, white below.
const unsigned char kPackedDib[] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    // bottom row: blue, white (B, G, R), padded to 8 bytes
                                    255, 0, 0, 255, 255, 255, 0, 0,
                                    // top row: red, green
                                    0, 0, 255, 0, 255, 0, 0, 0};
const platform::ResourceData kBitmaps[] = {
    {301, platform::RT_BITMAP, kPackedDib, sizeof kPackedDib},
    {0, platform::RT_BITMAP, kPackedDib, sizeof kPackedDib, u"PANELERFLAG"},
};
const platform::ResourceRegistration kResources(nullptr, 0, kBitmaps, 2, platform::kLangIdNeutral);

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::string Written(const Bitmap& bitmap)
{
    Streams::DynamicMemBinaryWriteStream stream;
    bitmap.WriteTo(stream);
    return std::string(stream.GetData(), std::size_t(stream.GetByteSize()));
}

void ReadBitmap(Bitmap& bitmap, const std::string& bytes)
{
    Streams::MemBinaryReadStream stream(bytes.data(), int(bytes.size()));
    bitmap.ReadFrom(stream);
}

// A 32-bit DIB section of 2 x 2 pixels (top row first).
void Section32(Bitmap& bitmap, const std::vector<std::uint32_t>& pixels)
{
    clsBITMAP info;
    info.bmWidth = 2;
    info.bmHeight = 2;
    info.bmPlanes = 1;
    info.bmBitsPixel = 32;
    void* bits = nullptr;
    bitmap.CreateDIB(info, &bits);
    ASSERT_NE(nullptr, bits);
    auto* rows = static_cast<std::uint32_t*>(bits); // bottom-up
    rows[0] = pixels[2];
    rows[1] = pixels[3];
    rows[2] = pixels[0];
    rows[3] = pixels[1];
}

// A bitmap file of one packed DIB whose header fields are set by `edit`.
std::string File(const std::function<void(clsBITMAPINFOHEADER&)>& edit, std::size_t pixelBytes = 16)
{
    clsBITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    edit(h);
    std::string file = "BM" + std::string(12, '\0');
    file.append(reinterpret_cast<const char*>(&h), 40);
    file.append(pixelBytes, '\x11');
    return file;
}

TEST(Bitmap, WritesTheFileFormAndReadsItBack)
{
    Bitmap bitmap;
    Section32(bitmap, {0x112233, 0x445566, 0x778899, 0xAABBCC});
    EXPECT_TRUE(bitmap.IsDIB());
    const std::string file = Written(bitmap);
    ASSERT_EQ(70u, file.size());
    EXPECT_EQ("BM", file.substr(0, 2));
    EXPECT_EQ(70u, U32(file, 2));
    EXPECT_EQ(0u, U32(file, 6));
    EXPECT_EQ(54u, U32(file, 10));
    EXPECT_EQ(40u, U32(file, 14));
    EXPECT_EQ(3779u, U32(file, 14 + 24)); // pixels per metre of the 1920 x 1080 test screen
    EXPECT_EQ(3776u, U32(file, 14 + 28));

    Bitmap back;
    ReadBitmap(back, file);
    ASSERT_TRUE(back.IsDIB());
    EXPECT_EQ(2, back.GetWidth());
    EXPECT_EQ(2, back.GetHeight());
    EXPECT_EQ((std::vector<std::uint32_t>{0x112233, 0x445566, 0x778899, 0xAABBCC}),
              Pixels(back.GetHandle(), 2, 2));
    EXPECT_EQ(file, Written(back));
    EXPECT_TRUE(back.BinaryEqual(bitmap));

    // The same through the stream interfaces.
    const auto memory = Streams::DynamicMemBinaryReadWriteStream::Create();
    bitmap.WriteTo(*Holdwell::CoPtr<Streams::IBinaryWriteStream>(memory));
    EXPECT_EQ(file, std::string(memory->GetData(), std::size_t(memory->GetByteSize())));
    memory->Seek32(0, Streams::dirBegin);
    Bitmap viaInterface;
    viaInterface.ReadFrom(*Holdwell::CoPtr<Streams::IBinaryReadStream>(memory));
    EXPECT_TRUE(viaInterface.BinaryEqual(bitmap));
    DIB dib;
    Streams::MemBinaryReadStream packed(file.data() + 14, int(file.size() - 14));
    dib.ReadFrom(packed);
    EXPECT_EQ(56u, dib.GetDIBSize());
    Streams::DynamicMemBinaryWriteStream packedOut;
    dib.WriteTo(packedOut);
    EXPECT_EQ(file.substr(14), std::string(packedOut.GetData(), std::size_t(packedOut.GetByteSize())));
}

TEST(Bitmap, BitFieldsWithoutMasksGetTheStandardOnes)
{
    unsigned char block[40 + 12] = {};
    auto* h = reinterpret_cast<platform::BITMAPINFOHEADER*>(block);
    h->biSize = 40;
    h->biWidth = 2;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 16;
    h->biCompression = platform::BI_BITFIELDS;
    Canvas screen;
    screen.GetDC(nullptr);
    Bitmap bitmap;
    bitmap.AttachHandle(platform::CreateDIBSection(screen.GetHandle(),
                                                   reinterpret_cast<platform::BITMAPINFO*>(block),
                                                   platform::DIB_RGB_COLORS, nullptr, nullptr, 0),
                        GraphicalObject::emDelete);
    ASSERT_FALSE(bitmap.IsEmpty());
    const std::string file = Written(bitmap);
    EXPECT_EQ(14u + 52u, U32(file, 10));
    EXPECT_EQ(0xF800u, U32(file, 54));
    EXPECT_EQ(0x07E0u, U32(file, 58));
    EXPECT_EQ(0x001Fu, U32(file, 62));
    EXPECT_EQ(14u + 52u + 8u, file.size());
    const DIB dib(bitmap);
    EXPECT_EQ(12u, dib.GetHeader()->GetPaletteSize());
    EXPECT_EQ(52u, dib.GetOffsetToBits());
}

TEST(Bitmap, HeaderSizes)
{
    clsBITMAPINFOHEADER h;
    EXPECT_EQ(40u, h.biSize);
    h.biBitCount = 8;
    EXPECT_EQ(256u, h.GetNumColors());
    EXPECT_EQ(1024u, h.GetPaletteSize());
    h.biClrUsed = 16;
    EXPECT_EQ(16u, h.GetNumColors());
    EXPECT_EQ(64u, h.GetPaletteSize());
    EXPECT_EQ(40u + 64u, h.GetOffsetToBits());
    const struct
    {
        WORD bits;
        LONG width;
        DWORD perLine;
    } lines[] = {{1, 33, 8}, {24, 3, 12}, {32, 1, 4}, {4, 9, 8}, {16, 3, 8}};
    for (const auto& l : lines) {
        clsBITMAPINFOHEADER line;
        line.biBitCount = l.bits;
        line.SetWidth(l.width);
        line.SetHeight(-3);
        EXPECT_EQ(l.perLine, line.GetNumBytesPerLine()) << l.bits << " x " << l.width;
        EXPECT_EQ(l.perLine * 3, line.GetImageSize());
    }
    const struct
    {
        WORD planes, bits;
        int expected;
    } depths[] = {{1, 24, 32}, {1, 2, 4}, {1, 1, 1}, {1, 5, 8}, {1, 15, 16}, {2, 4, 8}};
    for (const auto& d : depths) {
        clsBITMAP bm;
        bm.bmPlanes = d.planes;
        bm.bmBitsPixel = d.bits;
        EXPECT_EQ(d.expected, bm.GetBitsPerPixel()) << d.planes << " x " << d.bits;
    }
    clsBITMAP bm;
    bm.bmWidth = 3;
    bm.bmHeight = 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 24;
    const clsBITMAPINFOHEADER fromBitmap(bm);
    EXPECT_EQ(32, fromBitmap.biBitCount);
    EXPECT_EQ(24u, fromBitmap.biSizeImage);
    EXPECT_EQ(0u, fromBitmap.biClrUsed);
}

TEST(Bitmap, EmptyBitmaps)
{
    Bitmap empty;
    EXPECT_TRUE(empty.IsDDB());
    EXPECT_FALSE(empty.IsDIB());
    Size size(7, 7);
    empty.GetSize(size);
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
    EXPECT_EQ("", Written(empty));
    EXPECT_TRUE(empty.BinaryEqual(Bitmap()));
    Bitmap one;
    one.CreateMemBitmap();
    EXPECT_FALSE(empty.BinaryEqual(one));
    EXPECT_FALSE(one.BinaryEqual(empty));

    Bitmap compatible;
    compatible.CreateCompatibleBitmap(empty, 5, 3);
    EXPECT_TRUE(compatible.IsDDB());
    clsBITMAP info;
    compatible.GetInfo(info);
    EXPECT_EQ(5, info.bmWidth);
    EXPECT_EQ(3, info.bmHeight);
    EXPECT_EQ(32, info.bmBitsPixel);
    EXPECT_EQ("nWidth >= 0",
              AssertedCondition(RaisedText([&] { compatible.CreateCompatibleBitmap(empty, -1, 3); })));
    EXPECT_EQ("nHeight >= 0",
              AssertedCondition(RaisedText([&] { compatible.CreateBitmap(1, -1, 1, 32, nullptr); })));
    EXPECT_EQ(6, KelmarTest::RaisedCode([&] { compatible.CreateCompatibleBitmap(empty); }));

    Bitmap dib;
    Section32(dib, {1, 2, 3, 4});
    Bitmap ddb;
    ddb.CreateMemBitmap(2, 2);
    const struct
    {
        std::function<void()> call;
        std::string condition;
    } asserts[] = {
        {[&] { compatible.CreateCompatibleDDB(empty, 1, 1); }, "!sourceBmp.IsEmpty()"},
        {[&] { compatible.CreateCompatibleDDB(compatible, 1, 1); }, "Handle != sourceBmp.Handle"},
        {[&] { compatible.CreateCompatibleDDB(dib, 1, 1); }, "sourceBmp.IsDDB()"},
        {[&] { compatible.CreateCompatibleDIB(ddb, 1, 1); }, "sourceBmp.IsDIB()"},
        {[&] { compatible.CopyDIBFromDIB(ddb); }, "sourceBmp.IsDIB()"},
        {[&] { compatible.CopyDIBFromDDB(dib); }, "sourceBmp.IsDDB()"},
    };
    for (const auto& a : asserts) {
        const std::string text = RaisedText(a.call);
        EXPECT_EQ(a.condition, AssertedCondition(text));
        EXPECT_NE(std::string::npos, text.find("FILE=paneler_bitmap\r\n")) << text;
    }
}

TEST(Bitmap, CopiesKeepThePixelsAndTheKind)
{
    Bitmap dib;
    Section32(dib, {0x112233, 0x445566, 0x778899, 0xAABBCC});
    const auto pixels = Pixels(dib.GetHandle(), 2, 2);
    const platform::HBITMAP handle = dib.GetHandle();
    dib.Copy(dib);
    EXPECT_EQ(handle, dib.GetHandle());
    EXPECT_EQ(pixels, Pixels(dib.GetHandle(), 2, 2));

    Bitmap copy;
    dib.CopyTo(copy);
    EXPECT_TRUE(copy.IsDIB());
    EXPECT_NE(handle, copy.GetHandle());
    EXPECT_EQ(pixels, Pixels(copy.GetHandle(), 2, 2));
    EXPECT_TRUE(copy.BinaryEqual(dib));

    Bitmap ddb;
    ddb.CopyDDBFrom(dib);
    EXPECT_TRUE(ddb.IsDDB());
    EXPECT_EQ(pixels, Pixels(ddb.GetHandle(), 2, 2));
    Bitmap back;
    back.CopyDIBFromBitmapHandle(ddb.GetHandle());
    EXPECT_TRUE(back.IsDIB());
    EXPECT_EQ(pixels, Pixels(back.GetHandle(), 2, 2));
    EXPECT_TRUE(back.BinaryEqual(ddb));

    Bitmap other;
    other.CopyFromBitmapHandle(ddb.GetHandle());
    EXPECT_TRUE(other.IsDDB());
    PanelerTest::MemCanvas surface(2, 2);
    other.Draw(surface.canvas, 1, 0);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFF, 0x112233, 0xFFFFFF, 0x778899}), surface.Pixels());

    // One pixel changed: no longer equal.
    static_cast<std::uint32_t*>(clsBITMAP(copy.GetHandle()).bmBits)[0] = 0x010203;
    EXPECT_FALSE(copy.BinaryEqual(dib));

    Bitmap compatibleDib;
    compatibleDib.CreateCompatibleBitmap(dib, 3, 5);
    EXPECT_TRUE(compatibleDib.IsDIB());
    EXPECT_EQ(3, compatibleDib.GetWidth());
    EXPECT_EQ(5, compatibleDib.GetHeight());
    Bitmap compatibleDdb;
    compatibleDdb.CreateCompatibleBitmap(ddb);
    EXPECT_TRUE(compatibleDdb.IsDDB());
    EXPECT_EQ(2, compatibleDdb.GetWidth());
}

// A two-colour section whose colours are not black and white, nor far apart, keeps
// its table and its pixel bytes through the file form and the DIB copy, and the
// comparison tells it from one that differs in a colour.
TEST(Bitmap, TwoColourSectionsKeepTheirColours)
{
    const std::string rows("\x5A\0\0\0\xC3\0\0\0", 8); // bottom row, top row
    const auto file = [&](std::uint32_t second) {
        std::string f = File(
            [](auto& h) {
                h.biWidth = 8;
                h.biBitCount = 1;
            },
            0);
        const std::uint32_t table[] = {0x010203, second}; // RGBQUADs: 0x00RRGGBB little-endian
        f.append(reinterpret_cast<const char*>(table), sizeof table);
        return f + rows;
    };
    Bitmap bitmap;
    ReadBitmap(bitmap, file(0x080F20));
    ASSERT_TRUE(bitmap.IsDIB());

    const KelmarTest::TemporaryFolder dir("paneler-two-colours");
    const std::u16string path = dir.Path("two.bmp").u16string();
    bitmap.StoreToFile(path.c_str());
    const std::string stored = KelmarTest::ReadFile(dir.Path("two.bmp"));
    ASSERT_EQ(14u + 40 + 8 + 8, stored.size());
    EXPECT_EQ(62u, U32(stored, 10));
    EXPECT_EQ(0x010203u, U32(stored, 54));
    EXPECT_EQ(0x080F20u, U32(stored, 58));
    EXPECT_EQ(rows, stored.substr(62));

    Bitmap copy;
    copy.CopyDIBFromDIB(bitmap);
    ASSERT_TRUE(copy.IsDIB());
    EXPECT_NE(bitmap.GetHandle(), copy.GetHandle());
    EXPECT_EQ(stored, Written(copy));
    EXPECT_TRUE(copy.BinaryEqual(bitmap));

    Bitmap other;
    ReadBitmap(other, file(0x080F21));
    EXPECT_FALSE(other.BinaryEqual(bitmap));
}

TEST(Bitmap, DescribedSectionsHaveStandardColourTables)
{
    const struct
    {
        WORD bits;
        std::vector<std::pair<int, std::uint32_t>> entries; // index, 0x00RRGGBB
    } cases[] = {
        {1, {{0, 0}, {1, 0xFFFFFF}}},
        {4, {{0, 0}, {1, 0x800000}, {7, 0xC0C0C0}, {8, 0x808080}, {9, 0xFF0000}, {15, 0xFFFFFF}}},
        {8, {{0, 0}, {8, 0xC0DCC0}, {9, 0xA6CAF0}, {10, 0}, {245, 0}, {246, 0xFFFBF0}, {255, 0xFFFFFF}}},
    };
    for (const auto& c : cases) {
        clsBITMAP info;
        info.bmWidth = 4;
        info.bmHeight = 1;
        info.bmPlanes = 1;
        info.bmBitsPixel = c.bits;
        Bitmap bitmap;
        bitmap.CreateDIB(info);
        ASSERT_TRUE(bitmap.IsDIB()) << c.bits;
        const DIB dib(bitmap);
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(dib.GetBuffer() + 40);
        for (const auto& [index, colour] : c.entries) {
            const platform::RGBQUAD& q = table[index];
            EXPECT_EQ(colour, (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue)
                << c.bits << " bits, entry " << index;
        }
    }
}

TEST(Bitmap, LoadsResourcesAndFiles)
{
    Bitmap bitmap;
    bitmap.LoadFromResource(PLATFORM_THIS_MODULE(), 301);
    EXPECT_EQ(2, bitmap.GetWidth());
    EXPECT_EQ(2, bitmap.GetHeight());
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}),
              Pixels(bitmap.GetHandle(), 2, 2));
    Bitmap named;
    named.LoadFromResource(PLATFORM_THIS_MODULE(), "PanelerFlag");
    Point size;
    named.GetSize(size);
    EXPECT_EQ(2, size.x);
    EXPECT_EQ(2, size.y);
    EXPECT_NE(-1, KelmarTest::RaisedCode([&] { named.LoadFromResource(PLATFORM_THIS_MODULE(), 302); }));

    const KelmarTest::TemporaryFolder dir("paneler-bitmap");
    const std::u16string path = dir.Path("flag.bmp").u16string();
    bitmap.StoreToFile(path.c_str());
    EXPECT_EQ(Written(bitmap), KelmarTest::ReadFile(dir.Path("flag.bmp")));
    Bitmap loaded;
    loaded.LoadFromFile(path.c_str());
    EXPECT_TRUE(loaded.IsDIB());
    EXPECT_EQ(Pixels(bitmap.GetHandle(), 2, 2), Pixels(loaded.GetHandle(), 2, 2));
    EXPECT_TRUE(loaded.BinaryEqual(bitmap));

    const std::u16string zero = dir.Path("zero.bmp").u16string();
    KelmarTest::WriteFile(dir.Path("zero.bmp"), "");
    loaded.LoadFromFile(zero.c_str());
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST(Bitmap, ReaderRefusesBadInput)
{
    // Without "BM" the stream is put back where the read began.
    const std::string data = "xyzBA" + std::string(20, '\0');
    Streams::MemBinaryReadStream stream(data.data(), int(data.size()));
    stream.Seek64(3, Streams::dirBegin);
    Bitmap bitmap;
    EXPECT_EQ(kNoBM, RaisedText([&] { bitmap.ReadFrom(stream); }));
    EXPECT_EQ(3, stream.Pos64());

    const struct
    {
        const char* what;
        std::string file;
    } bad[] = {
        {"header size 12", File([](auto& h) { h.biSize = 12; })},
        {"header size 0x7FFFFFFF", File([](auto& h) { h.biSize = 0x7FFFFFFF; })},
        {"width 0x40000000", File([](auto& h) { h.biWidth = 0x40000000; })},
        {"width 0", File([](auto& h) { h.biWidth = 0; })},
        {"height 40000", File([](auto& h) { h.biHeight = -40000; })},
        {"bit count 7", File([](auto& h) { h.biBitCount = 7; })},
        {"BI_RLE8", File([](auto& h) {
             h.biBitCount = 8;
             h.biCompression = 1;
         })},
        {"300 colours at 8 bits", File([](auto& h) {
             h.biBitCount = 8;
             h.biClrUsed = 300;
         })},
        {"biSizeImage short of the rows", File([](auto& h) { h.biSizeImage = 15; })},
        {"pixels beyond 256 MiB", File([](auto& h) { h.biSizeImage = 0x10000001; })},
    };
    for (const auto& b : bad) {
        Bitmap target;
        target.CreateMemBitmap();
        EXPECT_EQ(kInvalid, RaisedText([&] { ReadBitmap(target, b.file); })) << b.what;
    }
    // A short stream raises its own error, having allocated no more than it holds.
    const std::string shortFile = File([](auto& h) {
        h.biSizeImage = 0x10000000;
        h.biWidth = 8192;
        h.biHeight = 8192;
    });
    EXPECT_EQ("MemStreamCore::CheckCanReadBytes failed - attempt to read 1048560 bytes beyond end of stream",
              RaisedText([&] { ReadBitmap(bitmap, shortFile); }));
}

TEST(Bitmap, ReaderTakesWhatItWrites)
{
    // A larger biSizeImage is read whole; only the rows go into the section.
    const std::string larger = File([](auto& h) { h.biSizeImage = 20; }, 20) + "tail";
    Streams::MemBinaryReadStream stream(larger.data(), int(larger.size()));
    Bitmap bitmap;
    bitmap.ReadFrom(stream);
    EXPECT_EQ(2, bitmap.GetWidth());
    EXPECT_EQ(std::vector<std::uint32_t>(4, 0x111111), Pixels(bitmap.GetHandle(), 2, 2));
    EXPECT_EQ(int(larger.size()) - 4, stream.Pos64());

    // Top-down: the rows as stored.
    std::string topDown = File([](auto& h) { h.biHeight = -2; }, 0);
    for (std::uint32_t p : {0x000001u, 0x000002u, 0x000003u, 0x000004u})
        topDown.append(reinterpret_cast<const char*>(&p), 4);
    ReadBitmap(bitmap, topDown);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), Pixels(bitmap.GetHandle(), 2, 2));

    // A 108-byte header with its masks in its own fields, 16 bits 5-6-5.
    std::string v4 = "BM" + std::string(12, '\0');
    std::vector<unsigned char> header(108, 0);
    const std::uint32_t fields[] = {108, 1, 1};
    std::memcpy(header.data(), fields, sizeof fields);
    header[12] = 1;
    header[14] = 16;
    header[16] = 3; // BI_BITFIELDS
    const std::uint32_t masks[] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(header.data() + 40, masks, sizeof masks);
    v4.append(reinterpret_cast<const char*>(header.data()), header.size());
    v4.append("\x00\xF8\x00\x00", 4); // one red pixel, padded
    ReadBitmap(bitmap, v4);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000}), Pixels(bitmap.GetHandle(), 1, 1));

    // The packed DIB drawn, stretched to twice its size.
    const DIB packed(bitmap);
    PanelerTest::MemCanvas surface(2, 2);
    EXPECT_EQ(1, packed.StretchDIBits(surface.canvas, Rect(0, 0, 2, 2), platform::SRCCOPY));
    EXPECT_EQ(std::vector<std::uint32_t>(4, 0xFF0000), surface.Pixels());

    // Empty, and a DIB of no pixels.
    ReadBitmap(bitmap, "");
    EXPECT_TRUE(bitmap.IsEmpty());
    DIB dib(40, 0);
    EXPECT_EQ(40u, dib.GetHeader()->biSize);
    bitmap.CreateDIB(dib);
    EXPECT_TRUE(bitmap.IsEmpty());
}

} // namespace
