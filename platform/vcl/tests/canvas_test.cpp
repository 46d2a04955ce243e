// The canvas on a bitmap's device context: exact pixels of its drawing calls, text by
// its measurements and the colours it leaves, the handle's rules and the events.
#include "graphics_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace VclGraphicsTest {
namespace {

// Each test draws through a TCanvas, reads the bitmap back as one value per pixel, row by row, and
// compares it with a picture that With derives from a plain white one. Pixels a call must leave
// alone are therefore checked along with those it must change. Text depends on the font, so its
// tests check only which colours appear, where they lie and what the measuring calls return. The
// colours here hold red in the high byte, while a TColor holds it in the low byte, so the same
// number can mean red here and blue there.
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kYellow = 0xFFFF00;

// The picture `before` with the pixels `at` answers for (others stay).
std::vector<std::uint32_t> With(std::vector<std::uint32_t> before, int width,
                                const std::function<std::optional<std::uint32_t>(int x, int y)>& at)
{
    // Index i is column i % width of row i / width: at width 8, index 50 is the pixel (2, 6).
    for (std::size_t i = 0; i < before.size(); ++i)
        if (auto p = at(int(i) % width, int(i) / width))
            before[i] = *p;
    return before;
}

class CanvasTest : public ::testing::Test
{
protected:
    // The bitmap must stay declared before the canvas, which is initialised from it and is only a
    // borrowed pointer.
    TOwnedPtr<TBitmap> bitmap = Filled(8, 8, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    std::vector<std::uint32_t> white = std::vector<std::uint32_t>(64, kWhite);
};

TEST_F(CanvasTest, FillsLinesAndRectanglesColourExactPixels)
{
    canvas->Brush()->SetColor(clRed);
    // Right and bottom are exclusive, so this colours columns and rows 1 and 2, four pixels in
    // all.
    canvas->FillRect(Rect(1, 1, 3, 3));
    EXPECT_EQ(PixelsOf(*bitmap), With(white, 8, [](int x, int y) -> std::optional<std::uint32_t> {
                  if (x >= 1 && x <= 2 && y >= 1 && y <= 2)
                      return kRed;
                  return std::nullopt;
              }));

    // A dotted pen's gaps take the brush's colour while it is solid.
    canvas->Brush()->SetColor(clYellow);
    canvas->Pen()->SetStyle(psDot);
    canvas->MoveTo(0, 6);
    // A line leaves out its end point. Ending at x = 8, one past the last column, it covers
    // columns 0 to 7, and the pen still moves to 8.
    canvas->LineTo(8, 6);
    const auto dotted = [](std::uint32_t gap) {
        return [gap](int x, int y) -> std::optional<std::uint32_t> {
            if (y != 6)
                return std::nullopt;
            // The pattern is three pixels drawn and three left as the gap: 0 to 2 black, 3 to 5
            // gap, 6 and 7 black again.
            return x >= 3 && x <= 5 ? gap : kBlack;
        };
    };
    // The red square is still on this bitmap, so the expected picture nests one With in another to
    // hold both drawings.
    const std::vector<std::uint32_t> filled = PixelsOf(*bitmap);
    EXPECT_EQ(filled, With(With(white, 8,
                                [](int x, int y) -> std::optional<std::uint32_t> {
                                    if (x >= 1 && x <= 2 && y >= 1 && y <= 2)
                                        return kRed;
                                    return std::nullopt;
                                }),
                           8, dotted(kYellow)));
    EXPECT_EQ(canvas->PenPos().x, 8);

    // A clear brush leaves them as they were.
    TOwnedPtr<TBitmap> clear = Filled(8, 8, clWhite);
    clear->Canvas()->Brush()->SetStyle(bsClear);
    clear->Canvas()->Pen()->SetStyle(psDot);
    clear->Canvas()->MoveTo(0, 6);
    clear->Canvas()->LineTo(8, 6);
    EXPECT_EQ(PixelsOf(*clear), With(white, 8, dotted(kWhite)));

    // A solid pen frames, the brush (made solid again by its colour) fills.
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Rectangle(0, 0, 8, 8);
    EXPECT_EQ(PixelsOf(*bitmap), With(white, 8, [](int x, int y) -> std::optional<std::uint32_t> {
                  const bool edge = x == 0 || x == 7 || y == 0 || y == 7;
                  // This answers for all 64 pixels, so nothing of the square or the dotted line
                  // may show through the rectangle.
                  return edge ? kBlack : Px(240, 240, 240);
              }));
}

TEST_F(CanvasTest, FocusRectanglePixelsPolylineAndCopies)
{
    canvas->Brush()->SetColor(clGray);
    canvas->FillRect(Rect(2, 2, 6, 6));
    const std::vector<std::uint32_t> before = PixelsOf(*bitmap);
    // The focus rectangle is combined with the pixels by exclusive-or, so drawing the same one
    // again restores them. The check between the two calls is needed because a call that draws
    // nothing would pass the last one as well.
    canvas->DrawFocusRect(Rect(1, 1, 7, 7));
    EXPECT_NE(PixelsOf(*bitmap), before);
    canvas->DrawFocusRect(Rect(1, 1, 7, 7));
    EXPECT_EQ(PixelsOf(*bitmap), before);

    canvas->SetPixels(3, 3, clBlue);
    // In a TColor blue is the high byte, so clBlue reads as 0xFF0000, the number that stands for
    // red in the pictures.
    EXPECT_EQ(canvas->Pixels(3, 3), 0xFF0000);
    // A pixel takes four bytes, stored as blue, green, red and zero, so the pixel in column 3
    // starts at byte 12 of its row.
    const auto* row = static_cast<const std::uint8_t*>(bitmap->ScanLine(3)) + 3 * 4;
    EXPECT_EQ((std::vector<int>{row[2], row[1], row[0], row[3]}),
              (std::vector<int>{0, 0, 255, 0})); // R, G, B, 0
    // Outside the bitmap there is no colour to return, and the answer is -1.
    EXPECT_EQ(canvas->Pixels(8, 0), -1);
    EXPECT_EQ(canvas->Pixels(0, -1), -1);

    // Exclusive-or: the corner, where one segment ends and the next begins, is drawn once.
    TOwnedPtr<TBitmap> xored = Filled(8, 8, clWhite);
    TCanvas* x = xored->Canvas();
    x->Pen()->SetColor(clRed);
    x->Pen()->SetMode(pmXor);
    // Polyline starts at its own first point. The pen is parked at a place the line never touches,
    // so that the checks below would notice if it moved.
    x->MoveTo(6, 6);
    const TPoint line[] = {{0, 0}, {4, 0}, {4, 4}};
    x->Polyline(line);
    EXPECT_EQ(PixelsOf(*xored), With(white, 8, [](int px, int py) -> std::optional<std::uint32_t> {
                  // The last point (4, 4) is left out, hence py < 4. The corner (4, 0) belongs to
                  // the line once; a second exclusive-or would turn it white again.
                  if ((py == 0 && px <= 4) || (px == 4 && py < 4))
                      return 0x00FFFF; // white ^ red
                  return std::nullopt;
              }));
    EXPECT_EQ(x->PenPos().x, 6); // untouched
    EXPECT_EQ(x->PenPos().y, 6);

    // CopyRect of a 4 x 4 bitmap into an 8 x 8 rectangle doubles every pixel; at
    // equal sizes it copies through CopyMode.
    TOwnedPtr<TBitmap> source = Filled(4, 4, clWhite);
    // Every pixel gets a grey of its own, from 0 at (0, 0) to 0xF0F0F0 at (3, 3). Greys read the
    // same in both byte orders, so no conversion is needed.
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px)
            source->Canvas()->SetPixels(px, py, TColor(0x101010 * (py * 4 + px)));
    canvas->CopyRect(Rect(0, 0, 8, 8), source->Canvas(), Rect(0, 0, 4, 4));
    const std::vector<std::uint32_t> small = PixelsOf(*source);
    EXPECT_EQ(PixelsOf(*bitmap), With(white, 8, [&](int px, int py) -> std::optional<std::uint32_t> {
                  // Each source pixel covers a 2 x 2 block: the target pixel (5, 2) comes from the
                  // source pixel (2, 1), which is index 6.
                  return small[std::size_t(py / 2 * 4 + px / 2)];
              }));
    canvas->SetCopyMode(cmNotSrcCopy);
    canvas->CopyRect(Rect(0, 0, 4, 4), source->Canvas(), Rect(0, 0, 4, 4));
    // The source pixel is 0x101010 and its inverse 0xEFEFEF; the mask removes the high byte that ~
    // sets as well.
    EXPECT_EQ(PixelAt(*bitmap, 1, 0), ~small[1] & 0xFFFFFF);
}

TEST_F(CanvasTest, TheHandleSelectsTheObjectsForCodeDrawingOnIt)
{
    canvas->Font()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsClear);
    // Asking for the handle selects the canvas's font and pen into the context, and the clear
    // brush turns the background mode to transparent.
    platform::HDC dc = canvas->Handle();
    EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_FONT), canvas->Font()->Handle());
    EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_PEN), canvas->Pen()->Handle());
    EXPECT_EQ(platform::GetBkMode(dc), platform::TRANSPARENT);
    // Refresh deselects them; the next call selects them again.
    canvas->Refresh();
    EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_FONT),
              platform::GetStockObject(platform::SYSTEM_FONT));
    // The context itself survives Refresh, so a handle fetched earlier stays usable. This call is
    // what selects the objects again.
    EXPECT_EQ(canvas->Handle(), dc);
    EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_FONT), canvas->Font()->Handle());
    platform::RECT r{0, 0, 8, 8};
    // The text goes to the context directly, not through the canvas, so its red can only come from
    // what Handle set up there.
    ASSERT_GT(
        platform::DrawTextExW(dc, u"W", -1, &r, platform::DT_SINGLELINE | platform::DT_NOPREFIX, nullptr), 0);
    int drawn = 0;
    for (std::uint32_t p : PixelsOf(*bitmap)) {
        // Only the two pure colours are accepted; smoothed glyph edges would leave blends of them
        // and fail here.
        EXPECT_TRUE(p == kWhite || p == kRed) << std::hex << p;
        drawn += p == kRed;
    }
    EXPECT_GT(drawn, 0);

    // A canvas of its own has no device context to draw on.
    TCanvas bare;
    // Raised gives the exception as its class name and message in one string, so both are checked.
    EXPECT_EQ(Raised([&] { bare.FillRect(Rect(0, 0, 1, 1)); }),
              "EInvalidOperation: Canvas does not allow drawing");
    EXPECT_EQ(Raised([&] { bare.Handle(); }), "EInvalidOperation: Canvas does not allow drawing");
    // One it is given it draws on, and leaves to its owner, deselecting its objects.
    TOwnedPtr<TBitmap> target = CreateOwned<TBitmap>();
    target->SetSize(8, 8); // no canvas holds it
    platform::HDC memory = platform::CreateCompatibleDC(nullptr);
    // The context's previous bitmap is kept, to be selected back before the context is deleted.
    platform::HGDIOBJ old = platform::SelectObject(memory, target->Handle());
    {
        // The inner block ends the canvas's life while the context lives on, so the checks after
        // it see what its destructor left behind.
        TCanvas given;
        given.SetHandle(memory);
        given.Brush()->SetColor(clLime);
        given.FillRect(Rect(0, 0, 8, 8));
        EXPECT_EQ(given.Handle(), memory);
        EXPECT_EQ(platform::GetCurrentObject(memory, platform::OBJ_BRUSH), given.Brush()->Handle());
        EXPECT_EQ(given.ClipRect().right, 8);
    }
    // The context is still a valid memory context, so the canvas did not delete what it was only
    // given.
    EXPECT_EQ(platform::GetObjectType(memory), platform::OBJ_MEMDC);
    EXPECT_EQ(platform::GetCurrentObject(memory, platform::OBJ_BRUSH),
              platform::GetStockObject(platform::HOLLOW_BRUSH));
    // The bitmap is deselected before its context is deleted, and only then are its pixels read.
    platform::SelectObject(memory, old);
    platform::DeleteDC(memory);
    EXPECT_EQ(PixelAt(*target, 7, 7), 0x00FF00u);
}

TEST_F(CanvasTest, DrawingCallsFireChangingAndChanged)
{
    struct Events : TObject
    {
        std::vector<std::string> log;
        void Changing(TObject*) { log.push_back("changing"); }
        void Changed(TObject*) { log.push_back("changed"); }
    } events;
    canvas->OnChanging = TNotifyEvent(&events, &Events::Changing);
    canvas->OnChange = TNotifyEvent(&events, &Events::Changed);
    // Some of these calls do several things, such as TextRect, which fills and then writes. Each
    // must still announce itself with a single pair of events.
    const std::function<void()> calls[] = {
        [&] { canvas->FillRect(Rect(0, 0, 1, 1)); },
        [&] { canvas->FrameRect(Rect(0, 0, 3, 3)); },
        [&] { canvas->LineTo(2, 2); },
        [&] { canvas->Rectangle(0, 0, 2, 2); },
        [&] { canvas->DrawFocusRect(Rect(0, 0, 4, 4)); },
        [&] { canvas->SetPixels(1, 1, clRed); },
        [&] { canvas->TextOut(0, 0, AnsiString("x")); },
        [&] { canvas->TextRect(Rect(0, 0, 4, 4), 0, 0, AnsiString("x")); },
        [&] {
            const TPoint points[] = {{0, 0}, {3, 0}, {3, 3}};
            canvas->Polygon(points);
        },
    };
    for (const auto& call : calls) {
        events.log.clear();
        call();
        EXPECT_EQ(events.log, (std::vector<std::string>{"changing", "changed"}));
    }
    // Moving the pen, reading a pixel and measuring text change no pixel and must fire nothing.
    events.log.clear();
    canvas->MoveTo(1, 1);
    canvas->Pixels(0, 0);
    canvas->TextWidth(AnsiString("x"));
    EXPECT_TRUE(events.log.empty());
}

TEST(CanvasTextTest, MeasuresAndColoursOfText)
{
    TOwnedPtr<TBitmap> bitmap = Filled(80, 24, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(10);

    // TextWidth is GetTextExtentPoint32W of the font's handle; narrow text is 1252.
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    // The expected sizes are measured in a separate context with the canvas's own font handle,
    // which is deselected again before the context goes.
    platform::HGDIOBJ old = platform::SelectObject(dc, canvas->Font()->Handle());
    platform::SIZE expected{};
    platform::GetTextExtentPoint32W(dc, u"Hamburg", 7, &expected);
    platform::SIZE umlaut{};
    platform::GetTextExtentPoint32W(dc, u"\u00E4", 1, &umlaut);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    ASSERT_GT(expected.cx, 0);
    EXPECT_EQ(canvas->TextWidth(WideString(u"Hamburg")), expected.cx);
    EXPECT_EQ(canvas->TextWidth(AnsiString("Hamburg")), expected.cx);
    EXPECT_EQ(canvas->TextHeight(AnsiString("Hamburg")), expected.cy);
    // The byte E4 is a-umlaut in code page 1252, so its width must equal that of the wide
    // character measured above.
    EXPECT_EQ(canvas->TextWidth(AnsiString("\xE4")), umlaut.cx);

    // Transparent: only pixels of the font's colour change.
    canvas->Font()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(2, 2, AnsiString("Hamburg"));
    int glyphs = 0;
    for (std::uint32_t p : PixelsOf(*bitmap)) {
        EXPECT_TRUE(p == kWhite || p == kRed) << std::hex << p;
        glyphs += p == kRed;
    }
    EXPECT_GT(glyphs, 0);
    // TextOut leaves the pen at the end of the text: the start, 2, plus the measured width.
    EXPECT_EQ(canvas->PenPos().x, 2 + expected.cx);

    // Opaque: exactly the text's extent is the brush's colour around the glyphs.
    TOwnedPtr<TBitmap> solid = Filled(80, 24, clWhite);
    TCanvas* s = solid->Canvas();
    // The same font is copied over so that the extent measured above also holds for this bitmap.
    s->Font()->Assign(canvas->Font());
    s->Font()->SetColor(clBlack);
    s->Brush()->SetColor(clYellow);
    s->TextOut(3, 1, AnsiString("Hamburg"));
    const std::vector<std::uint32_t> pixels = PixelsOf(*solid);
    int background = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint32_t p = pixels[std::size_t(y * 80 + x)];
            // The extent is half-open: it starts at (3, 1) and stops before 3 plus the width and 1
            // plus the height.
            const bool inside = x >= 3 && x < 3 + expected.cx && y >= 1 && y < 1 + expected.cy;
            if (inside)
                EXPECT_TRUE(p == kYellow || p == kBlack) << x << "," << y;
            else
                EXPECT_EQ(p, kWhite) << x << "," << y;
            background += p == kYellow;
        }
    EXPECT_GT(background, 0);

    // TextRect clips to its rectangle, which it fills first.
    TOwnedPtr<TBitmap> clipped = Filled(80, 24, clWhite);
    TCanvas* c = clipped->Canvas();
    c->Brush()->SetColor(clYellow);
    // Eight wide letters need far more than ten pixels, so without clipping they would run over
    // the right edge.
    c->TextRect(Rect(0, 0, 10, 20), 0, 0, AnsiString("WWWWWWWW"));
    const std::vector<std::uint32_t> after = PixelsOf(*clipped);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            if (x >= 10 || y >= 20) {
                ASSERT_EQ(after[std::size_t(y * 80 + x)], kWhite) << x << "," << y;
            }
    // The pixel (9, 19) is the last one inside the rectangle, so the fill reaches its far corner.
    EXPECT_EQ(after[std::size_t(19 * 80 + 9)], kYellow);
}

TEST(CanvasConcurrencyTest, LockHoldsOtherThreadsOff)
{
    TOwnedPtr<TBitmap> bitmap = Filled(2, 2, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Lock();
    canvas->Lock(); // recursive
    EXPECT_EQ(canvas->LockCount(), 2);
    // The flag starts as true, so a false afterwards must come from TryLock.
    std::atomic<bool> got{true};
    std::thread([&] { got = canvas->TryLock(); }).join();
    EXPECT_FALSE(got);
    // Each Lock needs its own Unlock; the other thread can get in only after the second.
    canvas->Unlock();
    canvas->Unlock();
    // The thread that got the lock must also release it before it ends, which brings the count
    // back to 0.
    std::thread([&] {
        got = canvas->TryLock();
        if (got)
            canvas->Unlock();
    }).join();
    EXPECT_TRUE(got);
    EXPECT_EQ(canvas->LockCount(), 0);
}

} // namespace
} // namespace VclGraphicsTest
