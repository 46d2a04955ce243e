// Raster operations, coverage of the drawing functions, brushes, pens, regions,
// clipping and origins, checked pixel by pixel.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>

using namespace GdiTest;

namespace {

// A 32-bit DIB section in its own memory device context, filled from `pixels` (top row first).
// Sets pixel x of a one-row monochrome surface white.
void SetPixelRow(const Surface& s, int x)
{
    // The right and bottom edges of a RECT are exclusive, so this covers the single pixel (x, 0).
    RECT r{x, 0, x + 1, 1};
    FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

struct Picture
{
    Picture(int w, int h, const std::vector<std::uint32_t>& pixels)
    {
        BITMAPINFO info = Info32(w, h);
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Copies as many words as the vector holds, so it must hold exactly w * h of them. Rows of
        // 32-bit pixels need no padding, which lets one block copy fill the whole section in the
        // top-down order that Info32 asks for.
        std::memcpy(bits, pixels.data(), pixels.size() * 4);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Picture()
    {
        // The bitmap has to leave the context before DeleteObject can free it, and the context
        // goes last because the first step still uses it.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
};

// Windows' rule for a ternary raster operation, bit by bit: the result for inputs
// (p, s, d) is bit (p * 4 + s * 2 + d) of the operation's index byte.
std::uint32_t BitRule(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t r = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // Packs one bit of each input into a number from 0 to 7, the position to look up in the
        // operation's truth table.
        int index = int(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
        // The index byte is bits 16 to 23 of the code. With 0xB8 (10111000), inputs p=1, s=0, d=0
        // give index 4, whose bit is 1, so the pattern shows; p=0, s=1, d=0 give index 2, whose
        // bit is 0.
        r |= ((rop >> (16 + index)) & 1) << bit;
    }
    return r;
}

// Four pixels each, used as a 2 x 2 picture by one test and as a 4 x 1 row by another. The fourth
// byte is zero in all of them.
const std::vector<std::uint32_t> kDest{0x0F3355, 0xF0CCAA, 0x00FF12, 0x814224};
const std::vector<std::uint32_t> kSource{0xFF00FF, 0x123456, 0xAAAAAA, 0x00F00F};
constexpr COLORREF kPattern = RGB(0x3C, 0x5A, 0x99);

} // namespace

TEST(GdiRaster, TernaryOperationsFollowTheBitRule)
{
    // A COLORREF keeps red in its low byte, a pixel word in its third. Px turns 0x995A3C into
    // 0x3C5A99, so that p can be combined with the source and destination words directly.
    const std::uint32_t p = Px(kPattern);
    struct Case
    {
        DWORD rop;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::uint32_t (*expect)(std::uint32_t p, std::uint32_t s, std::uint32_t d);
    };
    const Case cases[] = {
        {SRCCOPY, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return s; }},
        {SRCAND, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s & d; }},
        {SRCPAINT, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s | d; }},
        {SRCINVERT, [](std::uint32_t, std::uint32_t s, std::uint32_t d) { return s ^ d; }},
        {NOTSRCCOPY, [](std::uint32_t, std::uint32_t s, std::uint32_t) { return ~s & 0xFFFFFF; }},
        {DSTINVERT, [](std::uint32_t, std::uint32_t, std::uint32_t d) { return ~d & 0xFFFFFF; }},
        {PATCOPY, [](std::uint32_t p, std::uint32_t, std::uint32_t) { return p; }},
        {PATINVERT, [](std::uint32_t p, std::uint32_t, std::uint32_t d) { return p ^ d; }},
        {BLACKNESS, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0u; }},
        {WHITENESS, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0xFFFFFFu; }},
        // Two rare codes: (P & ~S | D & S) and (D ^ (S & (P ^ D))), by the bit rule.
        {0x00B8074A,
         [](std::uint32_t p, std::uint32_t s, std::uint32_t d) { return BitRule(0x00B8074A, p, s, d); }},
        {0x00E20746,
         [](std::uint32_t p, std::uint32_t s, std::uint32_t d) { return BitRule(0x00E20746, p, s, d); }},
    };
    Picture source(2, 2, kSource);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        // A fresh destination for each code, since the blit overwrites the pixels that are its own
        // third operand.
        Picture dest(2, 2, kDest);
        HBRUSH brush = CreateSolidBrush(kPattern);
        // The selected brush is the operation's pattern operand; the codes that ignore P give the
        // same result with or without it.
        HGDIOBJ oldBrush = SelectObject(dest.dc, brush);
        ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 2, 2, source.dc, 0, 0, c.rop));
        std::vector<std::uint32_t> got = ReadPixels(dest.bitmap, 2, 2);
        // The pixels read are compared unmasked while the expected value is cut to 24 bits, so the
        // fourth byte must come back as zero even for the inverting codes.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.expect(p, kSource[i], kDest[i]) & 0xFFFFFF) << "pixel " << i;
        // A brush still selected refuses deletion, so the former one goes back first.
        SelectObject(dest.dc, oldBrush);
        DeleteObject(brush);
    }
    // The table's two rare codes are expected through BitRule alone, so this ties BitRule to a
    // written-out formula. With p = 0x3C5A99, source 0x123456 and destination 0xF0CCAA, both sides
    // come to 0x3C4E8B.
    EXPECT_EQ(BitRule(0x00B8074A, p, kSource[1], kDest[1]),
              ((p & ~kSource[1]) | (kDest[1] & kSource[1])) & 0xFFFFFF);
}

// A source rectangle that reaches past its bitmap copies what lies inside it and
// leaves the other destination pixels alone, for a device-dependent source (whose
// copy is a plain block move) and a DIB section alike.
TEST(GdiRaster, SourcePastItsBitmapCopiesOnlyWhatIsThere)
{
    std::vector<std::uint32_t> row = kSource;
    for (std::uint32_t& p : row)
        p &= 0xFFFFFF;
    HBITMAP ddb = CreateBitmap(4, 1, 1, 32, row.data());
    HDC ddbDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldDdb = SelectObject(ddbDc, ddb);
    Picture dib(4, 1, row);
    for (HDC source : {ddbDc, dib.dc})
        for (DWORD rop : {SRCCOPY, SRCAND, SRCPAINT})
            for (int xSrc : {-2, 2, 5, 40, -40}) {
                SCOPED_TRACE(testing::Message() << (source == ddbDc ? "ddb" : "dib") << " rop " << std::hex
                                                << rop << std::dec << " from " << xSrc);
                Picture dest(4, 1, kDest);
                // The blit must report success even when the source rectangle misses the bitmap
                // completely, as it does from 5, 40 and -40.
                ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, source, xSrc, 0, rop));
                std::vector<std::uint32_t> got = ReadPixels(dest.bitmap, 4, 1);
                for (int x = 0; x < 4; ++x) {
                    // From -2 the source columns are -2 to 1, so destination pixels 2 and 3 take
                    // source pixels 0 and 1. From 2 they are 2 to 5, so pixels 0 and 1 take source
                    // pixels 2 and 3. Elsewhere the old pixel stays, whatever the operation.
                    const int sx = xSrc + x;
                    const std::uint32_t d = kDest[x] & 0xFFFFFF;
                    std::uint32_t want = d;
                    if (sx >= 0 && sx < 4)
                        want = rop == SRCCOPY ? row[sx] : rop == SRCAND ? (row[sx] & d) : (row[sx] | d);
                    EXPECT_EQ(got[x], want) << "pixel " << x;
                }
            }
    // The context gives up the bitmap before both are freed; the Picture beside it does the same
    // in its destructor.
    SelectObject(ddbDc, oldDdb);
    DeleteObject(ddb);
    DeleteDC(ddbDc);
}

TEST(GdiRaster, BinaryDrawingModesOnALine)
{
    // The same two colours as the RGB calls below, written as pixel words so that the expected
    // value can be worked out bit by bit.
    const std::uint32_t background = 0x5A0FC3, pen = 0x33AA11;
    // The sixteen drawing modes are consecutive numbers from 1 to 16, which is what lets a loop
    // visit them all and lets mode - 1 serve as a four-bit truth table.
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        SCOPED_TRACE(mode);
        Surface s(3, 1, RGB(0x5A, 0x0F, 0xC3));
        HPEN p = CreatePen(PS_SOLID, 1, RGB(0x33, 0xAA, 0x11));
        HGDIOBJ old = SelectObject(s.dc, p);
        SetROP2(s.dc, mode);
        MoveToEx(s.dc, 0, 0, nullptr);
        LineTo(s.dc, 2, 0);
        std::uint32_t expect = 0;
        for (int bit = 0; bit < 24; ++bit) {
            // The pen's bit weighs 2 and the background's 1. For R2_XORPEN, 7, the table is 6
            // (0110), which is set at indices 1 and 2, where exactly one input is set; the pixel
            // becomes 0x5A0FC3 ^ 0x33AA11 = 0x69A5D2.
            int index = int(((pen >> bit) & 1) << 1 | ((background >> bit) & 1));
            expect |= std::uint32_t(((mode - 1) >> index) & 1) << bit;
        }
        std::vector<std::uint32_t> got = s.Pixels();
        EXPECT_EQ(got[0], expect);
        EXPECT_EQ(got[1], expect);
        EXPECT_EQ(got[2], background); // the last point is not drawn
        SelectObject(s.dc, old);
        DeleteObject(p);
    }
}

TEST(GdiRaster, MonochromeConversionsBothWays)
{
    Picture colour(4, 1, {0xFF0000, 0xFFFFFF, 0xFF0000, 0x0000FF});
    // Going from colour to monochrome, the source context's background colour decides: pixels
    // equal to it become white and the others black. White itself therefore turns black here,
    // because the background is red.
    SetBkColor(colour.dc, RGB(255, 0, 0));
    Surface mono(4, 1, RGB(0, 0, 0), 1);
    ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Pixels(), (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0})); // 1, 0, 1, 0

    Surface dest(4, 1);
    // The way back uses the destination context's colours: black pixels take its text colour and
    // white ones its background colour, so the original red comes back as green.
    SetTextColor(dest.dc, RGB(0, 0, 0));
    SetBkColor(dest.dc, RGB(0, 255, 0));
    ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Pixels(), (std::vector<std::uint32_t>{0x00FF00, 0, 0x00FF00, 0}));
}

TEST(GdiRaster, CoverageOfFillsFramesAndLines)
{
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    {
        Surface s(4, 4);
        RECT r{1, 1, 3, 3};
        FillRect(s.dc, &r, black);
        // At reads the whole bitmap back on every call, so it always shows the current state; the
        // cost is small on a surface of this size. The filled columns and rows are 1 and 2, the
        // edge at 3 being exclusive.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(s.At(x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? 0u : 0xFFFFFFu)
                    << x << "," << y;
    }
    {
        Surface s(4, 4);
        RECT r{0, 0, 4, 4};
        // The frame is one pixel thick and lies inside the rectangle: of the 16 pixels, the inner
        // 2 x 2 stay white and 12 are inked.
        FrameRect(s.dc, &r, black);
        int border = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                bool edge = x == 0 || y == 0 || x == 3 || y == 3;
                EXPECT_EQ(s.At(x, y), edge ? 0u : 0xFFFFFFu) << x << "," << y;
                border += edge;
            }
        EXPECT_EQ(border, 12);
    }
    {
        Surface s(4, 1);
        MoveToEx(s.dc, 0, 0, nullptr);
        // The end point is left undrawn, yet the current position moves to it. Pixel 3 stays white
        // while the position read below is 3, so a following line would start there.
        LineTo(s.dc, 3, 0);
        EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0, 0, 0, 0xFFFFFF}));
        POINT p;
        GetCurrentPositionEx(s.dc, &p);
        EXPECT_EQ(p.x, 3);
    }
    {
        Surface s(6, 5, RGB(10, 200, 30));
        std::vector<std::uint32_t> before = s.Pixels();
        RECT r{0, 0, 6, 5};
        // The focus rectangle is drawn by exclusive or, so drawing it a second time with the same
        // rectangle erases it. The first check proves that something was drawn at all.
        DrawFocusRect(s.dc, &r);
        EXPECT_NE(s.Pixels(), before);
        DrawFocusRect(s.dc, &r);
        EXPECT_EQ(s.Pixels(), before);
    }
    {
        Surface s(12, 1);
        HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(s.dc, dot);
        // In the transparent mode the gaps of a styled pen leave the surface as it was, here
        // white.
        SetBkMode(s.dc, TRANSPARENT);
        MoveToEx(s.dc, 0, 0, nullptr);
        LineTo(s.dc, 12, 0);
        std::vector<std::uint32_t> got = s.Pixels();
        // Three pixels on and three off: over 12 pixels that inks 0 to 2 and 6 to 8.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(got[std::size_t(x)], (x <= 2 || (x >= 6 && x <= 8)) ? 0u : 0xFFFFFFu) << x;
        SelectObject(s.dc, old);
        DeleteObject(dot);
    }
}

TEST(GdiRaster, StyledPenGapsTakeTheBackgroundWhenOpaque)
{
    Surface s(24, 1);
    HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(s.dc, dash);
    // No background mode is set, because a new context starts as OPAQUE; the gaps are therefore
    // painted in this red instead of being skipped.
    SetBkColor(s.dc, RGB(255, 0, 0));
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 24, 0);
    std::vector<std::uint32_t> got = s.Pixels();
    // The dash is 18 pixels long with a gap of 6, so 24 pixels show exactly one period.
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(got[std::size_t(x)], x < 18 ? 0u : 0xFF0000u) << x;
    SelectObject(s.dc, old);
    DeleteObject(dash);
}

TEST(GdiRaster, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    Surface s(5, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(s.dc, red);
    // The context's starting pen, solid black, draws the frame. The right and bottom edges are
    // exclusive, so the figure covers 0 to 3: a black border, four red pixels within it, and row
    // and column 4 untouched.
    Rectangle(s.dc, 0, 0, 4, 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint32_t expect = (x == 4 || y == 4)                       ? 0xFFFFFF
                                   : (x == 0 || y == 0 || x == 3 || y == 3) ? 0
                                                                            : 0xFF0000;
            EXPECT_EQ(s.At(x, y), expect) << x << "," << y;
        }
    SelectObject(s.dc, old);
    // Succeeds because the brush is no longer selected; a failure here would mean that the context
    // still counted it as in use.
    EXPECT_TRUE(DeleteObject(red));
}

TEST(GdiRaster, WideGeometricPenIsRoundAndThick)
{
    Surface s(20, 20);
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &lb, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(s.dc, pen);
    MoveToEx(s.dc, 5, 10, nullptr);
    LineTo(s.dc, 15, 10);
    // A pen 5 wide is centred on the line, so at y = 10 it covers two rows on either side, 8 to
    // 12. Rows 7 and 13, next to the edge, are not checked.
    for (int y = 8; y <= 12; ++y)
        EXPECT_EQ(s.At(10, y), 0u) << y;
    EXPECT_EQ(s.At(10, 6), 0xFFFFFFu);
    EXPECT_EQ(s.At(2, 8), 0xFFFFFFu); // round end: no corner
    EXTLOGPEN e{};
    // GetObjectW returns the number of bytes it wrote. The pen was made without a style array, so
    // the fixed structure holds its whole description.
    EXPECT_EQ(GetObjectW(pen, sizeof e, &e), int(sizeof e));
    EXPECT_EQ(e.elpWidth, 5u);
    SelectObject(s.dc, old);
    DeleteObject(pen);
}

TEST(GdiBrushes, HatchAndPatternBrushes)
{
    {
        Surface s(8, 8);
        HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
        // In this mode the space between the hatch lines is left alone, so the red set below must
        // not appear in the first fill.
        SetBkMode(s.dc, TRANSPARENT);
        SetBkColor(s.dc, RGB(255, 0, 0));
        RECT r{0, 0, 8, 8};
        FillRect(s.dc, &r, cross);
        int ink = 0;
        for (std::uint32_t p : s.Pixels()) {
            EXPECT_TRUE(p == 0 || p == 0xFFFFFF) << std::hex << p;
            ink += p == 0;
        }
        EXPECT_EQ(ink, 15); // one row and one column of the 8 x 8 cell
        // The same hatch now paints its spaces as well. The lines fall on the same 15 pixels as
        // before, which leaves 49 to turn red.
        SetBkMode(s.dc, OPAQUE);
        FillRect(s.dc, &r, cross);
        int red = 0;
        for (std::uint32_t p : s.Pixels())
            red += p == 0xFF0000;
        EXPECT_EQ(red, 64 - 15);
        DeleteObject(cross);
    }
    {
        // A monochrome 8 x 8 checkerboard; rows are padded to 16 bits.
        std::uint8_t bits[16];
        for (int y = 0; y < 8; ++y) {
            // Each row takes two bytes, the second being padding. Even rows begin with a set bit
            // and odd rows with a clear one, which makes the squares alternate downwards too.
            bits[2 * y] = (y & 1) ? 0x55 : 0xAA;
            bits[2 * y + 1] = 0;
        }
        HBITMAP checker = CreateBitmap(8, 8, 1, 1, bits);
        HBRUSH brush = CreatePatternBrush(checker);
        Surface s(8, 8);
        SetTextColor(s.dc, RGB(0, 0, 255));
        SetBkColor(s.dc, RGB(255, 255, 0));
        RECT r{0, 0, 8, 8};
        FillRect(s.dc, &r, brush);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The leftmost pixel is the highest bit of the byte. At (0, 0), 0xAA >> 7 is 1, so
                // the pixel takes the background colour, yellow; at (1, 0) the bit is 0 and it
                // takes the text colour, blue.
                bool one = (bits[2 * y] >> (7 - x)) & 1;
                EXPECT_EQ(s.At(x, y), one ? 0xFFFF00u : 0x0000FFu) << x << "," << y;
            }
        LOGBRUSH lb{};
        EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), int(sizeof lb));
        // The brush remembers that it came from a bitmap, so it reports the pattern style and not
        // a solid or hatched one.
        EXPECT_EQ(lb.lbStyle, BS_PATTERN);
        DeleteObject(brush);
        DeleteObject(checker);
    }
}

TEST(GdiRegions, PolygonFillModesAndCombinations)
{
    // A five-pointed star drawn as one self-crossing path.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    // The outline goes round the middle of the star twice in the same direction. WINDING fills
    // where that count is not zero; ALTERNATE fills where it is odd, so it leaves the middle as a
    // hole.
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate, 50, 10)); // a point of the star
    DeleteObject(winding);
    DeleteObject(alternate);

    // Centres decide: the upper and left edges are inside, the others not.
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    HRGN sq = CreatePolygonRgn(square, 4, ALTERNATE);
    RECT box;
    // An upright square comes out as a single rectangle, hence the simple kind. The box's right
    // and bottom of 4 are exclusive: the last column and row inside are 3.
    EXPECT_EQ(GetRgnBox(sq, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 4);
    DeleteObject(sq);

    // The two squares overlap in columns and rows 2 and 3. CombineRgn stores into a region that
    // must already exist, so d starts as an empty one and is reused for every result.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    // Taking b away leaves an L shape, which no single rectangle can describe. The point (3, 3)
    // was in the overlap and is gone; (1, 3) belonged to a alone and remains.
    EXPECT_EQ(CombineRgn(d, a, b, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(d, 3, 3));
    EXPECT_TRUE(PtInRegion(d, 1, 3));
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
    // A region combined with itself by exclusive or cancels out completely, which is reported as
    // the empty kind.
    EXPECT_EQ(CombineRgn(d, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 6);
    // This pixel lies within the union's bounding box, 0 to 6 both ways, but in neither square, so
    // an answer taken from the box alone would be wrong.
    RECT probe{5, 0, 6, 1};
    EXPECT_FALSE(RectInRegion(d, &probe));
    EXPECT_EQ(OffsetRgn(d, 10, 0), COMPLEXREGION);
    // The point was (5, 5) before the move by 10, the far corner pixel of b.
    EXPECT_TRUE(PtInRegion(d, 15, 5));
    for (HRGN r : {a, b, d})
        DeleteObject(r);
}

TEST(GdiRegions, FillAndFrameARegion)
{
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
    // The destination may also be one of the operands: a is replaced by its own L-shaped
    // remainder.
    CombineRgn(a, a, b, RGN_DIFF);
    Surface s(4, 4);
    EXPECT_TRUE(FillRgn(s.dc, a, black));
    // The fill follows the region's shape, so the 2 x 2 corner that was cut out stays white.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s.At(x, y), (x >= 2 && y >= 2) ? 0xFFFFFFu : 0u) << x << "," << y;
    Surface f(4, 4);
    HRGN whole = CreateRectRgn(0, 0, 4, 4);
    // The two ones are the width and height of the frame's strokes. On a 4 x 4 region that inks
    // the outer 12 pixels and leaves the inner four.
    EXPECT_TRUE(FrameRgn(f.dc, whole, black, 1, 1));
    int ink = 0;
    for (std::uint32_t p : f.Pixels())
        ink += p == 0;
    EXPECT_EQ(ink, 12);
    EXPECT_EQ(f.At(1, 1), 0xFFFFFFu);
    for (HRGN r : {a, b, whole})
        DeleteObject(r);
}

TEST(GdiRegions, ClippingAndSavedStates)
{
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{0, 0, 4, 4};
    {
        Surface s(4, 4);
        // No clip was set before, so the exclusion starts from the whole surface and leaves a ring
        // around the middle. The result is the kind of the new clip region.
        EXPECT_EQ(ExcludeClipRect(s.dc, 1, 1, 3, 3), COMPLEXREGION);
        FillRect(s.dc, &all, black);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(s.At(x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? 0xFFFFFFu : 0u)
                    << x << "," << y;
        EXPECT_FALSE(PtVisible(s.dc, 1, 1));
        EXPECT_TRUE(PtVisible(s.dc, 0, 1));
    }
    {
        Surface s(4, 4);
        // The return value is the depth of the saved state, counted from 1.
        int level = SaveDC(s.dc);
        EXPECT_EQ(level, 1);
        IntersectClipRect(s.dc, 0, 0, 1, 1);
        RECT box;
        EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
        EXPECT_EQ(box.right, 1);
        // -1 names the most recently saved state and takes it off the stack. The fill that follows
        // reaches every pixel, which shows that the 1 x 1 clip went away with it.
        EXPECT_TRUE(RestoreDC(s.dc, -1));
        FillRect(s.dc, &all, black);
        for (std::uint32_t p : s.Pixels())
            EXPECT_EQ(p, 0u);
        EXPECT_FALSE(RestoreDC(s.dc, -1)); // nothing saved any more
    }
    {
        Surface s(4, 4);
        HRGN clip = CreateRectRgn(2, 0, 4, 4);
        SelectClipRgn(s.dc, clip);
        DeleteObject(clip); // the device context holds a copy
        FillRect(s.dc, &all, black);
        EXPECT_EQ(s.At(1, 0), 0xFFFFFFu);
        EXPECT_EQ(s.At(2, 0), 0u);
        // A null region removes the clip altogether, so the whole surface is open again.
        SelectClipRgn(s.dc, nullptr);
        EXPECT_TRUE(PtVisible(s.dc, 0, 0));
    }
}

TEST(GdiRaster, TransparentBltLeavesTheKeyedPixels)
{
    constexpr std::uint32_t M = 0xFF00FF, R = 0xFF0000, G = 0x00FF00;
    // Red and blue are equal in this key, so the COLORREF and the pixel word M are the same number
    // although their byte orders differ.
    const COLORREF key = RGB(255, 0, 255);
    const struct
    {
        std::vector<std::uint32_t> source; // 3 x 1
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {{R, G, R}, {0xFF, R, G, R, 0xFF}},
        {{M, M, M}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{M, R, M}, {0xFF, 0xFF, R, 0xFF, 0xFF}},
        {{0xFF00FF | 0x01000000u, G, M}, {0xFF, 0xFF, G, 0xFF, 0xFF}}, // the fourth byte does not count
    };
    for (const auto& c : cases) {
        Picture source(3, 1, c.source);
        Surface dest(5, 1, RGB(0, 0, 255));
        // The three source pixels land on columns 1 to 3. Columns 0 and 4 must stay blue (0xFF) in
        // every case, and so must a column whose source pixel equals the key.
        ASSERT_TRUE(TransparentBlt(dest.dc, 1, 0, 3, 1, source.dc, 0, 0, 3, 1, key));
        EXPECT_EQ(dest.Pixels(), c.expected);
    }
    // Scaled to twice the size, under a window origin and a clip.
    Picture source(2, 1, {R, M});
    Surface dest(6, 1, RGB(0, 0, 255));
    // Logical x is now device x + 1, so the blit below covers device columns 0 to 3.
    SetWindowOrgEx(dest.dc, 1, 0, nullptr);
    // The clip goes through the same origin: logical 1 to 3 are device columns 0 to 2.
    IntersectClipRect(dest.dc, 1, 0, 4, 1);
    // Each source pixel is doubled. R fills device columns 0 and 1; M would fill 2 and 3 but is
    // the key, so those stay blue.
    ASSERT_TRUE(TransparentBlt(dest.dc, 1, 0, 4, 1, source.dc, 0, 0, 2, 1, key));
    EXPECT_EQ(dest.Pixels(), (std::vector<std::uint32_t>{R, R, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A monochrome source takes the destination's colours.
    Surface mono(2, 1, RGB(0, 0, 0), 1);
    // Pixel 0 stays black. With the destination's black text colour it matches the black key and
    // is skipped; pixel 1 is white and takes the green background colour.
    SetPixelRow(mono, 1);
    Surface coloured(2, 1, RGB(0, 0, 255));
    SetBkColor(coloured.dc, RGB(0, 255, 0));
    ASSERT_TRUE(TransparentBlt(coloured.dc, 0, 0, 2, 1, mono.dc, 0, 0, 2, 1, RGB(0, 0, 0)));
    EXPECT_EQ(coloured.Pixels(), (std::vector<std::uint32_t>{0xFF, G}));
    // Clears the error first, so that the code checked below can come from the failing call alone.
    // A negative width is refused here, not taken as a mirrored copy.
    SetLastError(0);
    EXPECT_FALSE(TransparentBlt(dest.dc, 0, 0, -1, 1, source.dc, 0, 0, 2, 1, key));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST(GdiRaster, StretchBltTakesTheNearestSourcePixel)
{
    constexpr std::uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0, W = 0xFFFFFF;
    Picture source(2, 2, {A, B, C, D});
    const struct
    {
        const char* what;
        int x, y, w, h, sx, sy, sw, sh;
        // The first four entries are the top row. W marks pixels that the stretch must leave
        // alone, as the surface starts out white.
        std::vector<std::uint32_t> expected; // the 4 x 2 destination
    } cases[] = {
        {"doubled across", 0, 0, 4, 2, 0, 0, 2, 1, {A, A, B, B, A, A, B, B}},
        {"halved", 0, 0, 1, 1, 0, 0, 2, 2, {A, W, W, W, W, W, W, W}},
        {"equal sizes copy as BitBlt", 1, 0, 2, 2, 0, 0, 2, 2, {W, A, B, W, W, C, D, W}},
        {"one source column stretched", 0, 0, 4, 2, 1, 0, 1, 2, {B, B, B, B, D, D, D, D}},
    };
    for (const auto& c : cases) {
        Surface dest(4, 2);
        // Each destination pixel takes one source pixel and nothing is averaged: halving the 2 x 2
        // picture gives A, its top left pixel. Doubling across maps columns 0 and 1 to A and
        // columns 2 and 3 to B.
        ASSERT_TRUE(StretchBlt(dest.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY))
            << c.what;
        EXPECT_EQ(dest.Pixels(), c.expected) << c.what;
    }
    // A monochrome source takes the destination's text and background colours.
    Surface mono(1, 1, RGB(255, 255, 255), 1);
    Surface dest(2, 1);
    // The single source pixel is white, so both stretched pixels take this blue; the text colour
    // plays no part.
    SetBkColor(dest.dc, RGB(0, 0, 255));
    ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 2, 1, mono.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(dest.Pixels(), (std::vector<std::uint32_t>{0xFF, 0xFF}));
    SetLastError(0);
    // A negative width fails with an error code, while the zero width below succeeds and draws
    // nothing, so the blue pixels remain after both calls.
    EXPECT_FALSE(StretchBlt(dest.dc, 0, 0, -2, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 0, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dest.Pixels(), (std::vector<std::uint32_t>{0xFF, 0xFF}));
}

TEST(GdiRaster, PixelsReadAndSetThroughTheOriginsAndTheClip)
{
    Surface s(4, 3, RGB(10, 20, 30));
    // Logical x is now device x + 1. SetPixel and GetPixel take logical coordinates, while At
    // reads the bitmap by device column, so logical (2, 1) is checked as At(1, 1).
    SetWindowOrgEx(s.dc, 1, 0, nullptr);
    IntersectClipRect(s.dc, 1, 0, 4, 2); // device columns 0..2, rows 0..1
    SetROP2(s.dc, R2_XORPEN);            // SetPixel takes no drawing mode
    EXPECT_EQ(SetPixel(s.dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(s.At(1, 1), 0x010203u);
    const struct
    {
        int x, y;
        COLORREF expected;
    } reads[] = {
        {2, 1, RGB(1, 2, 3)},    // the pixel set
        {1, 0, RGB(10, 20, 30)}, // device column 0
        {3, 1, RGB(10, 20, 30)}, // device column 2
        {4, 0, CLR_INVALID},     // device column 3: outside the clip
        {1, 2, CLR_INVALID},     // device row 2: outside the clip
        {0, 0, CLR_INVALID},     // device column -1: outside the surface
        {1, -1, CLR_INVALID},    // device row -1
    };
    for (const auto& r : reads)
        EXPECT_EQ(GetPixel(s.dc, r.x, r.y), r.expected) << r.x << "," << r.y;
    // Logical 4 is device column 3, outside the clip. The failed call returns CLR_INVALID and
    // leaves the pixel at its first colour, 10, 20, 30 or 0x0A141E.
    EXPECT_EQ(SetPixel(s.dc, 4, 0, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(s.At(3, 0), 0x0A141Eu);
    // The position is inside the clip, so the refusal comes from the colour, whose top byte is not
    // zero.
    EXPECT_EQ(SetPixel(s.dc, 2, 0, 0x01000000), CLR_INVALID);
    // On a monochrome surface the colour set is the nearer of black and white.
    Surface mono(2, 1, RGB(0, 0, 0), 1);
    // The return value is the colour really stored, not the one asked for: 200 is nearer to white,
    // 40 to black.
    EXPECT_EQ(SetPixel(mono.dc, 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(mono.dc, 1, 0, RGB(40, 40, 40)), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(GdiDc, WindowOriginMovesDrawing)
{
    Surface s(4, 2);
    SetWindowOrgEx(s.dc, 10, 0, nullptr);
    // With the origin at 10, logical columns 10 and 11 fall on device columns 0 and 1, so the
    // first two pixels of the top row turn black.
    RECT r{10, 0, 12, 1};
    FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(s.Pixels(),
              (std::vector<std::uint32_t>{0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    POINT p{0, 0};
    // Turning device into logical coordinates adds the origin, 0 to 10; LPtoDP below takes it off
    // again.
    DPtoLP(s.dc, &p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 0);
    LPtoDP(s.dc, &p, 1);
    EXPECT_EQ(p.x, 0);
    // A mapping mode other than MM_TEXT is refused: the call returns 0, sets an error and leaves
    // the mode as it was.
    EXPECT_EQ(SetMapMode(s.dc, 2), 0);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(GetMapMode(s.dc), MM_TEXT);
}

TEST(GdiDc, StartingStateAndSelection)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    BITMAP bm{};
    // A new memory context already holds a bitmap, one pixel wide with one bit per pixel. A real
    // bitmap has to be selected before drawing in it is of any use.
    GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP compatible = CreateCompatibleBitmap(dc, 8, 8); // monochrome, as the stock bitmap is
    GetObjectW(compatible, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC screen = GetDC(nullptr);
    // The depth follows the context passed in: the screen's gives 32 bits, the fresh memory
    // context's gave 1.
    HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
    GetObjectW(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HPALETTE pal = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0);
    // SelectPalette returns the palette selected before, so this shows that a new context starts
    // with the default one. Realizing it then reports no changed entries.
    EXPECT_EQ(pal, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 0u);
    PALETTEENTRY entries[20];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 20, entries), 20u);
    // The default palette has 20 entries, so 19 is the last.
    EXPECT_EQ(entries[19].peRed, 255);
    DeleteObject(compatible);
    DeleteObject(colour);
    ReleaseDC(nullptr, screen);
    DeleteDC(dc);
}

TEST(GdiErrors, HandlesAndSelection)
{
    Surface s(2, 1);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    EXPECT_TRUE(DeleteObject(brush));
    SetLastError(0);
    // A deleted brush's handle must be recognised as dead: the selection fails with an error code,
    // and the context keeps the brush it had.
    EXPECT_EQ(SelectObject(s.dc, brush), nullptr);
    EXPECT_EQ(GetLastError(), 6u);

    HBRUSH kept = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(s.dc, kept);
    // Deleting a brush in use fails and does it no harm; the fill below still paints blue with it.
    // Once the old brush is back, the same call succeeds.
    EXPECT_FALSE(DeleteObject(kept));
    PatBlt(s.dc, 0, 0, 2, 1, PATCOPY);
    EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0x0000FF, 0x0000FF}));
    SelectObject(s.dc, old);
    EXPECT_TRUE(DeleteObject(kept));

    for (int stock : {WHITE_BRUSH, BLACK_PEN, NULL_BRUSH, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        HGDIOBJ o = GetStockObject(stock);
        // Deleting a stock object reports success but does nothing, so the handle still has a type
        // afterwards and later tests can go on using it.
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << stock;
    }

    SetLastError(0);
    // The value is no real window and no surface hook is installed at this point, so asking for a
    // device context must fail instead of falling back to the screen's, which only a null window
    // means.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(std::uintptr_t(0x1234))), nullptr);
    EXPECT_EQ(GetLastError(), 1400u);
    SetLastError(0);
    EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(std::uintptr_t(0x1234))), nullptr);
    EXPECT_EQ(GetLastError(), 1400u);
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(std::uintptr_t(0x1234)), &ps), nullptr);
    EXPECT_EQ(GetLastError(), 1400u);
}

TEST(GdiDc, WindowSurfaceHookLendsItsBitmap)
{
    HBITMAP surface = CreateBitmap(4, 4, 1, 32, nullptr);
    {
        // The bitmap was created without pixels, so a temporary context paints it white. That
        // context then gives it up, because a bitmap can be selected into one context at a time
        // and the hook is about to lend this one.
        HDC m = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(m, surface);
        PatBlt(m, 0, 0, 4, 4, WHITENESS);
        SelectObject(m, old);
        DeleteDC(m);
    }
    // Just a number for the hook to compare; nothing behind it is ever read.
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x4321));
    int released = 0;
    SetWindowSurfaceHook({[&](HWND h, bool, bool, WindowSurface& out) {
                              // Returning false says that this window has no surface, and the
                              // caller then gets no device context.
                              if (h != window)
                                  return false;
                              out.bitmap = surface;
                              out.origin = {1, 1};
                              out.paint = {0, 0, 3, 3};
                              return true;
                          },
                          [&](HWND, bool) { ++released; }});
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    ASSERT_NE(dc, nullptr);
    // The paint area given by the hook reaches the caller through the PAINTSTRUCT.
    EXPECT_EQ(ps.rcPaint.right, 3);
    RECT r{0, 0, 1, 1};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Ending the paint gives the surface back through the hook's second function, exactly once.
    EXPECT_TRUE(EndPaint(window, &ps));
    EXPECT_EQ(released, 1);
    std::vector<std::uint32_t> px = ReadPixels(surface, 4, 4);
    // The fill at the window's (0, 0) is moved by the origin to (1, 1) on the 4-wide surface,
    // which is index 1 * 4 + 1 = 5.
    EXPECT_EQ(px[5], 0u);
    EXPECT_EQ(px[0], 0xFFFFFFu); // the window's area starts at (1, 1) of its surface
    // With an empty hook the same window has no surface any more, so GetDC fails.
    SetWindowSurfaceHook({});
    EXPECT_EQ(GetDC(window), nullptr);
    DeleteObject(surface);
}

// Every cosmetic style's on and off lengths along a 30-pixel line in the transparent
// mode, and in the opaque mode the gaps take the background colour.
TEST(GdiRaster, CosmeticPenStylePatterns)
{
    const struct
    {
        int style;
        const char* ink; // '#' on, '.' off, for x = 0..29
    } cases[] = {
        {PS_SOLID, "##############################"},      {PS_DASH, "##################......######"},
        {PS_DOT, "###...###...###...###...###..."},        {PS_DASHDOT, "#########......###......######"},
        {PS_DASHDOTDOT, "#########...###...###...######"}, {PS_NULL, ".............................."},
    };
    // Dash, dash-dot and dash-dot-dot repeat after 24 pixels, for example 9 on, 6 off, 3 on, 6
    // off, so the last six columns show the start of a second period. The dot repeats after 6.
    for (const auto& c : cases) {
        for (int mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(testing::Message() << "style " << c.style << " mode " << mode);
            // One pixel wider than the line, so that the undrawn end point at 30 can be checked
            // too.
            Surface s(31, 1);
            HPEN pen = CreatePen(c.style, 1, RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(s.dc, pen);
            SetBkMode(s.dc, mode);
            SetBkColor(s.dc, RGB(255, 0, 0));
            MoveToEx(s.dc, 0, 0, nullptr);
            LineTo(s.dc, 30, 0);
            std::vector<std::uint32_t> got = s.Pixels();
            // The null pen draws nothing at all, so even in the opaque mode its line leaves the
            // white surface and not the red background.
            const std::uint32_t gap = (mode == OPAQUE && c.style != PS_NULL) ? 0xFF0000u : 0xFFFFFFu;
            for (int x = 0; x < 30; ++x)
                EXPECT_EQ(got[std::size_t(x)], c.ink[x] == '#' ? 0u : gap) << x;
            EXPECT_EQ(got[30], 0xFFFFFFu); // the last point
            SelectObject(s.dc, old);
            DeleteObject(pen);
        }
    }
}

// The six hatches over one 8 x 8 cell: how many pixels each inks, and that each row
// and column of a line hatch holds its share.
TEST(GdiBrushes, SixHatchPatterns)
{
    const struct
    {
        int hatch;
        // The cross has 8 + 8 - 1 pixels, as its lines share one. The diagonal cross has the full
        // 16: its lines, x = y and x + y = 7, pass each other without a common pixel in an
        // even-sized cell.
        int ink, perRowMax, perColumnMax;
    } cases[] = {
        {HS_HORIZONTAL, 8, 8, 1}, {HS_VERTICAL, 8, 1, 8}, {HS_FDIAGONAL, 8, 1, 1},
        {HS_BDIAGONAL, 8, 1, 1},  {HS_CROSS, 15, 8, 8},   {HS_DIAGCROSS, 16, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hatch);
        Surface s(8, 8);
        HBRUSH brush = CreateHatchBrush(c.hatch, RGB(0, 0, 0));
        SetBkMode(s.dc, TRANSPARENT);
        RECT r{0, 0, 8, 8};
        FillRect(s.dc, &r, brush);
        int ink = 0, rowMax = 0, columnMax = 0;
        for (int y = 0; y < 8; ++y) {
            int row = 0, column = 0;
            for (int x = 0; x < 8; ++x) {
                row += s.At(x, y) == 0;
                // The coordinates are swapped, so one pass of the inner loop counts row y and
                // column y together.
                column += s.At(y, x) == 0;
            }
            ink += row;
            rowMax = std::max(rowMax, row);
            columnMax = std::max(columnMax, column);
        }
        EXPECT_EQ(ink, c.ink);
        EXPECT_EQ(rowMax, c.perRowMax);
        EXPECT_EQ(columnMax, c.perColumnMax);
        // The forward diagonal runs from the top left down to the right.
        if (c.hatch == HS_FDIAGONAL) {
            EXPECT_EQ(s.At(0, 0), 0u);
            EXPECT_EQ(s.At(1, 1), 0u);
        }
        // The backward diagonal is the mirror image: it starts at the top right, and x + y stays
        // 7.
        if (c.hatch == HS_BDIAGONAL) {
            EXPECT_EQ(s.At(7, 0), 0u);
            EXPECT_EQ(s.At(6, 1), 0u);
        }
        DeleteObject(brush);
    }
    SetLastError(0);
    // The number after the last hatch is refused with a null brush.
    EXPECT_EQ(CreateHatchBrush(HS_DIAGCROSS + 1, RGB(0, 0, 0)), nullptr);
}

TEST(GdiBrushes, StockObjectsColours)
{
    const struct
    {
        int stock;
        COLORREF colour;
    } brushes[] = {
        {WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
        {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
        {BLACK_BRUSH, RGB(0, 0, 0)},
    };
    for (const auto& b : brushes) {
        SCOPED_TRACE(b.stock);
        // The starting colour differs from all five brushes, so a fill that did nothing would fail
        // the check.
        Surface s(1, 1, RGB(1, 2, 3));
        RECT r{0, 0, 1, 1};
        FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(b.stock)));
        EXPECT_EQ(s.At(0, 0), Px(b.colour));
    }
    Surface s(2, 1, RGB(1, 2, 3));
    RECT r{0, 0, 2, 1};
    // The null brush paints nothing, so the fill leaves the starting colour.
    FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(s.At(0, 0), 0x010203u);
    const struct
    {
        int stock;
        COLORREF colour;
    } pens[] = {{WHITE_PEN, RGB(255, 255, 255)}, {BLACK_PEN, RGB(0, 0, 0)}};
    for (const auto& p : pens) {
        LOGPEN lp{};
        EXPECT_EQ(GetObjectW(GetStockObject(p.stock), sizeof lp, &lp), int(sizeof lp));
        EXPECT_EQ(lp.lopnColor, p.colour);
    }
    // A line with the null pen also leaves the surface alone, although the drawing calls are the
    // usual ones.
    HGDIOBJ old = SelectObject(s.dc, GetStockObject(NULL_PEN));
    MoveToEx(s.dc, 0, 0, nullptr);
    LineTo(s.dc, 2, 0);
    EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0x010203, 0x010203}));
    SelectObject(s.dc, old);
}

// InvertRect, a filled Polygon, the viewport origin, RectVisible and a SetDIBits
// round trip, each on a small surface.
TEST(GdiRaster, InvertPolygonViewportAndSetDIBits)
{
    {
        Surface s(3, 1, RGB(0x12, 0x34, 0x56));
        RECT r{1, 0, 3, 1};
        EXPECT_TRUE(InvertRect(s.dc, &r));
        // Inverting flips all 24 colour bits, 0x123456 to 0xEDCBA9; column 0 is outside the
        // rectangle and keeps its colour.
        EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0x123456, 0xEDCBA9, 0xEDCBA9}));
    }
    {
        // A square polygon framed with the black pen and filled with the red brush.
        Surface s(5, 5);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(s.dc, red);
        // The outline runs through the corner points themselves, so corners at 3 ink column and
        // row 3. Rectangle needs 4 as its exclusive edge for the same picture.
        const POINT square[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
        EXPECT_TRUE(Polygon(s.dc, square, 4));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                std::uint32_t expect = (x > 3 || y > 3)                         ? 0xFFFFFF
                                       : (x == 0 || y == 0 || x == 3 || y == 3) ? 0
                                                                                : 0xFF0000;
                EXPECT_EQ(s.At(x, y), expect) << x << "," << y;
            }
        SelectObject(s.dc, old);
        DeleteObject(red);
    }
    {
        Surface s(4, 1);
        // The viewport origin works the other way from the window origin: logical 0 now lies at
        // device column 2, so the fill lands there.
        SetViewportOrgEx(s.dc, 2, 0, nullptr);
        RECT r{0, 0, 1, 1};
        FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF}));
        POINT p{2, 0};
        DPtoLP(s.dc, &p, 1);
        EXPECT_EQ(p.x, 0);
        // The surface spans logical columns -2 to 1. The first rectangle is device column 0; the
        // second begins at device column 4, just past the right edge.
        RECT inside{-2, 0, -1, 1}, outside{2, 0, 5, 1};
        EXPECT_TRUE(RectVisible(s.dc, &inside));
        EXPECT_FALSE(RectVisible(s.dc, &outside));
    }
    {
        Surface s(2, 2);
        const std::uint32_t pixels[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080}; // top-down
        BITMAPINFO info = Info32(2, 2);
        SelectObject(s.dc, s.old); // SetDIBits takes a bitmap no device context holds
        // The return value is the number of rows stored. The header is top-down, so the first two
        // words become the top row.
        EXPECT_EQ(SetDIBits(nullptr, s.bitmap, 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
        // Selects the bitmap again and renews s.old, so that the destructor puts back the right
        // object before it deletes the bitmap.
        s.old = SelectObject(s.dc, s.bitmap);
        EXPECT_EQ(s.Pixels(), (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0x808080}));
    }
}
