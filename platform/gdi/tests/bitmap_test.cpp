// Bitmaps and DIB sections: structures, formats, transfers, resources and limits.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <kelmar/testing/Memory.h>
#include <platform/syserror.h>

#include <cstring>
#include <string>

using namespace GdiTest;

namespace {

// A packed 2 x 2 DIB of 24 bits (bottom-up): red, green on the top row, blue, white below.
const unsigned char kPackedDib[] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    // bottom row: blue, white (B, G, R), padded to 8 bytes
                                    255, 0, 0, 255, 255, 255, 0, 0,
                                    // top row: red, green
                                    0, 0, 255, 0, 255, 0, 0, 0};
// A packed 2 x 1 DIB of one bit: black, white in its table; the row 01 (padded to 4 bytes).
const unsigned char kPackedMono[] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     // the table: black, white
                                     0, 0, 0, 0, 255, 255, 255, 0,
                                     // the row
                                     0x40, 0, 0, 0};
// 101 and FLAG share the same bytes, so a lookup by number and one by name can be held to the same
// pixels. An id of 0 goes with an entry known by its name.
const platform::ResourceData kBitmaps[] = {
    {101, platform::RT_BITMAP, kPackedDib, sizeof kPackedDib},
    {0, platform::RT_BITMAP, kPackedDib, sizeof kPackedDib, u"FLAG"},
    {102, platform::RT_BITMAP, kPackedMono, sizeof kPackedMono},
};
// The 3 is the number of entries in kBitmaps and has to change with it. The array stands above
// this line because objects at namespace scope in one source file are initialised in the order
// they are defined.
const platform::ResourceRegistration kResources(nullptr, 0, kBitmaps, 3, platform::kLangIdNeutral);

// Changes only the depth of what Info32 gives, so the height keeps its sign: a height of 2 becomes
// biHeight -2, which means the top row is stored first. A BITMAPINFO has room for a single colour,
// so tests that need a table copy bmiHeader into a larger struct of their own.
BITMAPINFO Header(int width, int height, int bpp)
{
    BITMAPINFO info = Info32(width, height);
    info.bmiHeader.biBitCount = WORD(bpp);
    return info;
}

} // namespace

TEST(GdiBitmaps, ObjectStructures)
{
    BITMAPINFO info = Info32(3, 2);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    DIBSECTION ds{};
    // The return value is the number of bytes filled in: a section given enough room answers with
    // the whole DIBSECTION, including the pointer to its pixels.
    EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    HBITMAP ddb = CreateBitmap(3, 2, 1, 32, nullptr);
    // With the same large buffer, a bitmap that is not a section fills only the BITMAP part. The
    // returned size is thus how a caller tells the two kinds apart.
    EXPECT_EQ(GetObjectW(ddb, sizeof ds, &ds), int(sizeof(BITMAP)));
    // A null buffer asks only for the size needed.
    EXPECT_EQ(GetObjectW(ddb, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP bm{};
    // A width of 0 is not an error: the result is one pixel wide and one bit deep, whatever height
    // and depth were asked for.
    GetObjectW(CreateBitmap(0, 5, 1, 32, nullptr), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(dib);
    DeleteObject(ddb);
}

TEST(GdiBitmaps, SectionBytesAreWhatBitBltCopies)
{
    BITMAPINFO info = Info32(2, 2);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The top bytes differ on purpose, 0xFF in one pixel and 0 in the others. The expected values
    // below have none, so the result must not depend on that byte.
    const std::uint32_t written[4] = {0xFF123456, 0x00ABCDEF, 0x00000001, 0x00FFFFFF};
    std::memcpy(bits, written, sizeof written);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, dib);
    Surface dest(2, 2);
    BitBlt(dest.dc, 0, 0, 2, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Pixels(), (std::vector<std::uint32_t>{0x123456, 0xABCDEF, 0x000001, 0xFFFFFF}));
    // GDI wants an object out of its DC before it is deleted, so the old bitmap goes back first.
    SelectObject(src, old);
    DeleteObject(dib);
    DeleteDC(src);
}

TEST(GdiBitmaps, GetDIBitsFormats)
{
    Surface s(3, 2, RGB(10, 20, 30));
    BITMAPINFO info = Header(3, 2, 24);
    // A positive height asks for rows from the bottom up. The surface has one colour throughout,
    // so the checks on rows below hold in either order.
    info.bmiHeader.biHeight = 2;
    // With no buffer for the pixels the call only completes the header, here biSizeImage: 3 pixels
    // x 3 bytes = 9, rounded up to 12 for each row, and 12 x 2 rows = 24.
    EXPECT_EQ(GetDIBits(s.dc, s.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u); // rows of 12 bytes
    std::vector<std::uint8_t> rows(24, 0xEE);
    EXPECT_EQ(GetDIBits(s.dc, s.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // Bytes run blue, green, red, so RGB(10, 20, 30) is stored as 30, 20, 10. Bytes 9 to 11 are
    // padding, which is why the next pixel to check is at 12.
    EXPECT_EQ(rows[0], 30);
    EXPECT_EQ(rows[2], 10);
    EXPECT_EQ(rows[12], 30); // the second row starts at 12

    // GetDIBits writes the colour table straight after the header, and at 8 bits that is 256
    // entries. A plain BITMAPINFO would be overrun.
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } eight{};
    eight.header = Header(3, 2, 8).bmiHeader;
    GetDIBits(s.dc, s.bitmap, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&eight), DIB_RGB_COLORS);
    // Three pixels of one byte are padded to 4, and two such rows make 8.
    EXPECT_EQ(eight.header.biSizeImage, 8u);
    EXPECT_EQ(eight.colours[0].rgbRed + eight.colours[0].rgbGreen + eight.colours[0].rgbBlue, 0);
    // A sum of 765 is 3 x 255, so the last entry can only be white, as a sum of 0 above can only
    // be black.
    EXPECT_EQ(eight.colours[255].rgbRed + eight.colours[255].rgbGreen + eight.colours[255].rgbBlue, 765);

    // A 16-bit 5-6-5 section reads back its colours within its precision.
    struct
    {
        BITMAPINFOHEADER header;
        // With BI_BITFIELDS the three masks, in the order red, green, blue, take the place of the
        // colour table directly behind the header.
        DWORD masks[3];
    } sixteen{};
    sixteen.header = Header(2, 1, 16).bmiHeader;
    sixteen.header.biCompression = BI_BITFIELDS;
    sixteen.masks[0] = 0xF800;
    sixteen.masks[1] = 0x07E0;
    sixteen.masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&sixteen), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT r{0, 0, 1, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    // Red 255 keeps its top five bits, 31, which moved up by 11 places is 0xF800.
    EXPECT_EQ(static_cast<std::uint16_t*>(bits)[0], 0xF800);
    // Reading back must widen 31 to the full 255. A plain shift by three bits would give 248, or
    // 0xF80000.
    EXPECT_EQ(ReadPixels(dib, 2, 1)[0], 0xFF0000u);
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiBitmaps, TopDownAndBottomUpBlitAlike)
{
    const std::uint32_t top[2] = {0x112233, 0x445566}, bottom[2] = {0x778899, 0xAABBCC};
    std::vector<std::vector<std::uint32_t>> results;
    for (bool topDown : {true, false}) {
        BITMAPINFO info = Info32(2, 2);
        // Info32 already describes rows from the top down, so only the other case needs its height
        // changed.
        if (!topDown)
            info.bmiHeader.biHeight = 2;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* p = static_cast<std::uint32_t*>(bits);
        // Each row is two pixels, 8 bytes, with no padding. Stored from the bottom up, the top row
        // is the second one in memory, at p + 2.
        std::memcpy(topDown ? p : p + 2, top, 8);
        std::memcpy(topDown ? p + 2 : p, bottom, 8);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, dib);
        Surface dest(2, 2);
        BitBlt(dest.dc, 0, 0, 2, 2, src, 0, 0, SRCCOPY);
        results.push_back(dest.Pixels());
        SelectObject(src, old);
        DeleteObject(dib);
        DeleteDC(src);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], (std::vector<std::uint32_t>{0x112233, 0x445566, 0x778899, 0xAABBCC}));
}

TEST(GdiBitmaps, StretchDIBitsTakesTheNearestPixel)
{
    const std::uint32_t pixels[2] = {0x0000FF, 0xFF0000};
    BITMAPINFO info = Info32(2, 1);
    Surface s(4, 2);
    // Each source pixel covers two columns and the single row covers both rows. The return value
    // counts source rows, so it is 1 although two rows are drawn.
    EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 2, 0, 0, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(s.Pixels(),
              (std::vector<std::uint32_t>{0xFF, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 0xFF, 0xFF0000, 0xFF0000}));
}

// One to one, a 32-bit DIB's part lands as it is, its fourth bytes dropped and the
// destination's clip kept, whichever way up it is stored and whatever the surface.
TEST(GdiBitmaps, StretchDIBitsOneToOneCopiesThePartAsked)
{
    const std::uint32_t top[3] = {0xFF112233, 0x80445566, 0x01778899};
    const std::uint32_t bottom[3] = {0x00AABBCC, 0xFFDDEEFF, 0x00000000};
    struct Case
    {
        bool topDown;
        int bpp;
        std::uint32_t first, second; // the two pixels that land
    };
    // A one-bit surface can show only black or white: the dark 0x445566 lands as black and the
    // light 0xDDEEFF as white. The other two cases differ only in row order and must give the same
    // pixels.
    for (const Case& c : {Case{true, 32, 0x445566, 0xDDEEFF}, Case{false, 32, 0x445566, 0xDDEEFF},
                          Case{true, 1, 0x000000, 0xFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << "top-down " << c.topDown << ", " << c.bpp << " bits");
        std::uint32_t pixels[6];
        std::memcpy(c.topDown ? pixels : pixels + 3, top, sizeof top);
        std::memcpy(c.topDown ? pixels + 3 : pixels, bottom, sizeof bottom);
        BITMAPINFO info = Info32(3, 2);
        if (!c.topDown)
            info.bmiHeader.biHeight = 2;
        Surface s(3, 3, RGB(255, 255, 255), c.bpp);
        // Columns 1 and 2 of both rows at (2, 1): column 2 falls outside the surface.
        EXPECT_EQ(StretchDIBits(s.dc, 2, 1, 2, 2, 1, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 2);
        std::vector<std::uint32_t> expected(9, 0xFFFFFF);
        // Index 5 is row 1, column 2 (1 x 3 + 2) and index 8 is row 2, column 2. They receive the
        // middle pixels of top and bottom without their fourth bytes; the rest stays white.
        expected[5] = c.first;
        expected[8] = c.second;
        EXPECT_EQ(s.Pixels(), expected);
    }
}

// A section's own bytes drawn onto itself, shifted: read as they were before the copy.
TEST(GdiBitmaps, StretchDIBitsOfASectionsOwnBytesOntoItself)
{
    BITMAPINFO info = Info32(4, 1);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* p = static_cast<std::uint32_t*>(bits);
    const std::uint32_t written[4] = {0x000001, 0x000002, 0x000003, 0x000004};
    std::memcpy(p, written, sizeof written);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // Source pixels 0 to 2 overlap destination pixels 1 to 3. A copy made in place from left to
    // right would read pixels it had just written and give 1, 1, 1, 1 instead of 1, 1, 2, 3.
    EXPECT_EQ(StretchDIBits(dc, 1, 0, 3, 1, 0, 0, 3, 1, p, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(std::vector<std::uint32_t>(p, p + 4),
              (std::vector<std::uint32_t>{0x000001, 0x000001, 0x000002, 0x000003}));
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiBitmaps, LoadImageByNumberAndByName)
{
    // The first name is a number carried in a pointer, the way resource ids are passed. The second
    // is in lower case while the entry is registered as FLAG, so the match has to ignore case.
    for (const char* name : {reinterpret_cast<const char*>(std::uintptr_t(101)), "flag"}) {
        HBITMAP b = static_cast<HBITMAP>(
            LoadImageA(PLATFORM_THIS_MODULE(), name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 2);
        EXPECT_EQ(bm.bmHeight, 2);
        // The resource holds 24 bits a pixel, but the loaded bitmap has 32.
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(ReadPixels(b, 2, 2), (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
        DeleteObject(b);
    }
    // A one-bit resource gives a monochrome bitmap.
    HBITMAP mono = static_cast<HBITMAP>(LoadImageW(
        PLATFORM_THIS_MODULE(), MakeIntResource<const char16_t>(102), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(mono, nullptr);
    BITMAP bm{};
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // The row byte 0x40 is 01000000 in binary and the leftmost pixel is the highest bit: entry 0,
    // black, then entry 1, white.
    EXPECT_EQ(ReadPixels(mono, 2, 1), (std::vector<std::uint32_t>{0, 0xFFFFFF}));
    DeleteObject(mono);
    // Cleared first so that a nonzero code afterwards must come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadImageA(PLATFORM_THIS_MODULE(), "missing", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR), nullptr);
    EXPECT_NE(GetLastError(), 0u);
}

TEST(GdiErrors, HugeAndNegativeBitmapsAllocateNothing)
{
    const std::int64_t before = KelmarTest::ResidentBytes();
    // The product is 10,000,000,000 pixels, or 40,000,000,000 bytes at four each. Neither fits in
    // 32 bits, so a size worked out in that width would wrap to a smaller one and might pass.
    BITMAPINFO info = Info32(100000, 100000);
    // Starts out non-null so that the check for null below shows that the failing call itself
    // cleared it.
    void* bits = reinterpret_cast<void*>(1);
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_EQ(bits, nullptr);
    // Compares the distance in either direction and leaves 1 MiB for memory that moves for other
    // reasons.
    EXPECT_LT(std::llabs(KelmarTest::ResidentBytes() - before), 1LL << 20);
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    // A negative width is refused with a different code, 87, from the 8 given for a size that is
    // too large.
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    info = Info32(-4, 4);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
}

// The colour tables GetDIBits gives small formats, and drawing into a section of a
// small format by the nearest colour of its own table.
TEST(GdiBitmaps, ColourTablesAndNearestColours)
{
    struct Info
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    };
    Surface s(2, 1, RGB(255, 0, 0));
    // The number of entries is 2 to the power of the depth; the last one is looked up at entries -
    // 1.
    const struct
    {
        int bpp;
        std::size_t entries;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        Info info{};
        info.header = Header(2, 1, c.bpp).bmiHeader;
        // Two pixels fit in one row of 4 bytes at each of the depths tried, since rows are padded
        // to that size.
        std::uint8_t bits[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // Takes the bitmap out of its DC while GetDIBits reads it. Selecting it again returns the
        // object it displaces, which goes back into s.old so that the surface can still be
        // restored.
        SelectObject(s.dc, s.old);
        EXPECT_EQ(GetDIBits(s.dc, s.bitmap, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  1);
        s.old = SelectObject(s.dc, s.bitmap);
        const RGBQUAD& first = info.colours[0];
        const RGBQUAD& last = info.colours[c.entries - 1];
        EXPECT_EQ(first.rgbRed + first.rgbGreen + first.rgbBlue, 0);
        EXPECT_EQ(last.rgbRed + last.rgbGreen + last.rgbBlue, 765);
        // At one bit the table has only black and white, so there is no exact red to find.
        if (c.bpp > 1) {
            // Red is one of the default palette's colours: its entry is exactly red.
            const int index = c.bpp == 4 ? bits[0] >> 4 : bits[0];
            EXPECT_EQ(info.colours[index].rgbRed, 255);
            EXPECT_EQ(info.colours[index].rgbGreen + info.colours[index].rgbBlue, 0);
        }
    }

    Info own{};
    own.header = Header(3, 1, 8).bmiHeader;
    // Only the first four entries count as the table. Entry 0 stays black from the zeroed struct,
    // and an RGBQUAD lists blue first, so {0, 0, 255, 0} is red.
    own.header.biClrUsed = 4;
    own.colours[1] = {0, 0, 255, 0};     // red
    own.colours[2] = {0, 255, 0, 0};     // green
    own.colours[3] = {255, 255, 255, 0}; // white
    void* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&own), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // None of these is in the table, but each lies close to one entry: (240, 20, 10), for example,
    // is off red by only 15, 20 and 10.
    const COLORREF near[] = {RGB(240, 20, 10), RGB(30, 200, 40), RGB(230, 230, 250)};
    for (int x = 0; x < 3; ++x) {
        HBRUSH brush = CreateSolidBrush(near[x]);
        RECT r{x, 0, x + 1, 1};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    const auto* b = static_cast<const std::uint8_t*>(bits);
    // The section's bytes are positions in its table, not colours: red, green and white are
    // entries 1, 2 and 3.
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{1, 2, 3}));
    SelectObject(dc, old);
    // Reading back goes through the table, so the result is the entries' exact colours and not
    // those of the brushes.
    EXPECT_EQ(ReadPixels(dib, 3, 1), (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0xFFFFFF}));
    DeleteObject(dib);
    DeleteDC(dc);
}

// A two-colour section asked for one bit a pixel answers its own table and its own
// bytes, in either row order of the section and of the answer: neither mapped to
// black and white nor to the nearer of two entries, which would lose the pattern
// of two close colours or of two entries of one colour.
TEST(GdiBitmaps, OneBitSectionsAnswerTheirOwnTableAndBits)
{
    struct Info
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    };
    const struct
    {
        RGBQUAD first, second;
    } tables[] = {
        {{3, 2, 1, 0}, {32, 15, 8, 0}}, // (1, 2, 3) and (8, 15, 32), both nearer black
        {{9, 9, 9, 0}, {9, 9, 9, 0}},   // one colour twice
    };
    // 10 pixels wide, three rows, top row first: the bits of each row's first two bytes.
    const std::uint8_t kRows[3][2] = {{0xA5, 0x40}, {0x0F, 0x80}, {0xF0, 0x00}};
    for (const auto& t : tables) {
        for (const bool sectionTopDown : {false, true}) {
            for (const bool answerTopDown : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(t.second.rgbRed) << " section top-down "
                                                << sectionTopDown << " answer top-down " << answerTopDown);
                Info own{};
                own.header = Header(10, sectionTopDown ? -3 : 3, 1).bmiHeader;
                own.colours[0] = t.first;
                own.colours[1] = t.second;
                void* bits = nullptr;
                HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&own), DIB_RGB_COLORS,
                                               &bits, nullptr, 0);
                ASSERT_NE(dib, nullptr);
                auto* section = static_cast<std::uint8_t*>(bits);
                for (int y = 0; y < 3; ++y) // rows of 4 bytes
                    std::memcpy(section + 4 * (sectionTopDown ? y : 2 - y), kRows[y], 2);

                // Its table starts as zeros, so the colours compared below can only have been put
                // there by GetDIBits.
                Info asked{};
                asked.header = Header(10, answerTopDown ? -3 : 3, 1).bmiHeader;
                // Ten bits take 2 bytes, padded to 4, and three rows make 12.
                std::uint8_t answer[12];
                std::memset(answer, 0xEE, sizeof answer);
                HDC screen = GetDC(nullptr);
                EXPECT_EQ(GetDIBits(screen, dib, 0, 3, answer, reinterpret_cast<BITMAPINFO*>(&asked),
                                    DIB_RGB_COLORS),
                          3);
                ReleaseDC(nullptr, screen);
                // Compares the entries byte for byte and in order. With two equal colours the
                // table alone cannot show a swap, which is why the bits are checked as well.
                EXPECT_EQ(0, std::memcmp(&asked.colours[0], &t.first, 4));
                EXPECT_EQ(0, std::memcmp(&asked.colours[1], &t.second, 4));
                for (int y = 0; y < 3; ++y) {
                    // Only the first two bytes of a row carry pixels; the other two are padding
                    // and are left out of the comparison.
                    const std::uint8_t* row = answer + 4 * (answerTopDown ? y : 2 - y);
                    EXPECT_EQ((std::vector<int>{row[0], row[1]}),
                              (std::vector<int>{kRows[y][0], kRows[y][1]}))
                        << "row " << y;
                }
                DeleteObject(dib);
            }
        }
    }
}

// Small formats are drawn through a 32-bit picture of four bytes a pixel, which counts
// towards the limit: 17,000 x 17,000 pixels fit in 36 MB at one bit but need 1.08 GiB
// as the picture. A size whose picture fits is made.
TEST(GdiErrors, TheWorkingPictureCountsTowardsTheLimit)
{
    // At 13,000 square and 24 bits the section's own bytes are 507 million and its picture 676
    // million, 1,183 million together, and it is refused. The 8,000 square one-bit case needs 8
    // million plus 256 million and is made.
    const struct
    {
        int width, height, bpp;
        bool made;
    } cases[] = {
        {17000, 17000, 1, false}, {17000, 17000, 8, false}, {13000, 13000, 24, false},
        {8000, 8000, 1, true},    {4000, 4000, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bpp);
        // Measured anew for each case, so memory used by an earlier section that was made does not
        // enter into the difference.
        const std::int64_t before = KelmarTest::ResidentBytes();
        struct
        {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header = Header(c.width, c.height, c.bpp).bmiHeader;
        void* bits = nullptr;
        SetLastError(0);
        HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                       nullptr, 0);
        EXPECT_EQ(dib != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(GetLastError(), 8u);
            EXPECT_LT(std::llabs(KelmarTest::ResidentBytes() - before), 1LL << 20);
        }
        DeleteObject(dib);
        // A one-bit bitmap that is not a section is held to the same outcome as the section of its
        // size.
        if (c.bpp == 1) {
            HBITMAP ddb = CreateBitmap(c.width, c.height, 1, 1, nullptr);
            EXPECT_EQ(ddb != nullptr, c.made);
            if (!c.made) {
                EXPECT_EQ(GetLastError(), 8u);
            }
            DeleteObject(ddb);
        }
    }
}

TEST(GdiIcons, CursorsAreSharedAndIconsDraw)
{
    HCURSOR arrow = LoadCursorW(nullptr, MakeIntResource<const char16_t>(IDC_ARROW));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow, LoadCursorA(nullptr, MakeIntResource<const char>(IDC_ARROW)));
    // Destroying a shared cursor reports success but leaves it in place: loading it again gives
    // the same handle.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(arrow, LoadCursorW(nullptr, MakeIntResource<const char16_t>(IDC_ARROW)));

    // A 2 x 1 icon: the left pixel opaque red, the right one transparent.
    Surface mask(2, 1, RGB(0, 0, 0), 1);
    {
        RECT r{1, 0, 2, 1};
        FillRect(mask.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The right pixel stays black. Where the mask is transparent the colour is combined with the
    // background by exclusive or, and black leaves that background as it was.
    Surface colour(2, 1, RGB(0, 0, 0));
    RECT left{0, 0, 1, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(colour.dc, &left, red);
    DeleteObject(red);
    // The leading 1 makes it an icon rather than a cursor; the two zeros are the hotspot.
    ICONINFO ii{1, 0, 0, mask.bitmap, colour.bitmap};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    Surface s(2, 1, RGB(0, 255, 0));
    // Width and height of 0 draw the icon at its own size, 2 x 1. The left pixel turns red and the
    // right one keeps the green underneath.
    EXPECT_TRUE(DrawIconEx(s.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
    ICONINFO out{};
    EXPECT_TRUE(GetIconInfo(icon, &out));
    // GetIconInfo hands out new bitmaps, not the ones the icon was made from, and the caller has
    // to delete both.
    EXPECT_NE(out.hbmMask, mask.bitmap);
    DeleteObject(out.hbmMask);
    DeleteObject(out.hbmColor);
    HICON copy = CopyIcon(icon);
    // The original goes first, and the copy can still be destroyed after it, so the two have
    // separate lifetimes. A second attempt on the copy fails because its handle is no longer
    // valid.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_FALSE(DestroyIcon(copy));
}

TEST(GdiIcons, SystemIconsAreSharedThirtyTwoSquarePictures)
{
    // The three points together tell the icons apart: white, red, red for IDI_HAND, but white,
    // white, blue for IDI_ASTERISK.
    const struct
    {
        std::uint16_t id;
        std::uint32_t at16x16, at16x20, at12x22; // glyph or cross, glyph, shape
    } cases[] = {
        {IDI_APPLICATION, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {IDI_HAND, 0xFFFFFF, 0xFF0000, 0xFF0000},
        {IDI_QUESTION, 0x0000FF, 0xFFFFFF, 0x0000FF},    {IDI_EXCLAMATION, 0x000000, 0x000000, 0xFFFF00},
        {IDI_ASTERISK, 0xFFFFFF, 0xFFFFFF, 0x0000FF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const HICON icon = LoadIconW(nullptr, MakeIntResource<const char16_t>(c.id));
        ASSERT_NE(nullptr, icon);
        EXPECT_EQ(icon, LoadIconA(nullptr, MakeIntResource<const char>(c.id)));
        EXPECT_TRUE(DestroyIcon(icon)); // shared: left alone
        ICONINFO info{};
        // Runs after DestroyIcon on purpose, so it also shows that the shared icon is still
        // usable.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(32, bm.bmWidth);
        EXPECT_EQ(32, bm.bmHeight);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        // Green is not among the expected icon colours, so a green pixel means the icon drew
        // nothing there.
        Surface s(32, 32, RGB(0, 255, 0));
        EXPECT_TRUE(DrawIconEx(s.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(0x00FF00u, s.At(0, 0)); // the corners are transparent
        EXPECT_EQ(0x00FF00u, s.At(31, 31));
        EXPECT_EQ(c.at16x16, s.At(16, 16));
        EXPECT_EQ(c.at16x20, s.At(16, 20));
        EXPECT_EQ(c.at12x22, s.At(12, 22));
    }
    // Two names for one icon must give one handle, not two equal pictures.
    EXPECT_EQ(LoadIconW(nullptr, MakeIntResource<const char16_t>(IDI_ERROR)),
              LoadIconW(nullptr, MakeIntResource<const char16_t>(IDI_HAND)));
    SetLastError(0);
    // An id without a system icon gives null and the code 1814.
    EXPECT_EQ(nullptr, LoadIconW(nullptr, MakeIntResource<const char16_t>(32517)));
    EXPECT_EQ(1814u, GetLastError());
    // The same id finds nothing once a module is given, so the system icons answer to a null
    // module.
    EXPECT_EQ(nullptr, LoadIconW(reinterpret_cast<HMODULE>(1), MakeIntResource<const char16_t>(IDI_HAND)));
}
