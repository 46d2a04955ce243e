#include "Paneler_Canvas.h"
#include "Paneler_Pen.h"
#include "Paneler_TestSupport.h"

#include <kelmar/testing/Raised.h>

#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Paneler;
using PanelerTest::Alive;
using PanelerTest::Grey;
using PanelerTest::MemCanvas;

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The pixel colours at the points, in order.
std::vector<std::uint32_t> At(const MemCanvas& surface, const std::vector<Point>& points)
{
    const auto pixels = surface.Pixels();
    std::vector<std::uint32_t> out;
    for (const Point& p : points)
        out.push_back(pixels[std::size_t(p.y * surface.width + p.x)]);
    return out;
}

std::string Edges(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(Canvas, GivesItsDeviceContextBackAsItsMethodSays)
{
    Canvas screen;
    screen.GetDC(nullptr);
    const platform::HDC dc = screen.GetHandle();
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(Canvas::emRelease, screen.GetEmptyMethod());
    screen.Empty();
    EXPECT_FALSE(Alive(dc));

    Canvas memory;
    memory.CreateMemDC();
    const platform::HDC mem = memory.GetHandle();
    memory.AttachHandle(mem, Canvas::emNone); // the held one: the method stays
    EXPECT_EQ(Canvas::emDelete, memory.GetEmptyMethod());
    {
        Canvas borrowed;
        borrowed.SetHandle(mem);
    }
    EXPECT_TRUE(Alive(mem));
    memory.Empty();
    EXPECT_FALSE(Alive(mem));
    EXPECT_TRUE(memory.IsEmpty());
}

TEST(Canvas, WindowCanvasDrawsIntoTheWindow)
{
    platform::WNDCLASSW wc{};
    wc.lpfnWndProc = platform::DefWindowProcW;
    wc.lpszClassName = u"PanelerCanvas";
    platform::RegisterClassW(&wc);
    const platform::HWND hwnd = platform::CreateWindowExW(0, u"PanelerCanvas", u"", platform::WS_POPUP, 0, 0,
                                                          6, 4, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    {
        Canvas canvas;
        canvas.GetDC(hwnd);
        EXPECT_EQ(hwnd, canvas.GetWindow());
        canvas.FillRect(Rect(0, 0, 6, 4), ColorConstants::White);
        canvas.FillRect(Rect(1, 1, 3, 2), ColorConstants::Red);
    }
    Canvas window;
    window.GetDC(hwnd);
    MemCanvas copy(6, 4, 0);
    copy.canvas.BitBlt(window, Rect(0, 0, 6, 4), platform::SRCCOPY);
    EXPECT_EQ((std::vector<std::uint32_t>{kWhite, 0xFF0000, 0xFF0000, kWhite}),
              At(copy, {Point(0, 1), Point(1, 1), Point(2, 1), Point(3, 1)}));
    window.Empty();
    platform::DestroyWindow(hwnd);
}

// Three source images of 3 x 2 pixels keyed on magenta: the key absent, everywhere,
// and in a few pixels.
TEST(Canvas, TransparentBltLeavesTheKeyedPixels)
{
    constexpr platform::COLORREF M = platform::RGB(255, 0, 255), R = platform::RGB(255, 0, 0),
                                 G = platform::RGB(0, 255, 0);
    const struct
    {
        std::vector<platform::COLORREF> image;
        std::vector<std::uint32_t> expected; // on a blue destination
    } cases[] = {
        {{R, G, R, G, R, G}, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00}},
        {{M, M, M, M, M, M}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{M, R, M, G, M, G}, {0xFF, 0xFF0000, 0xFF, 0x00FF00, 0xFF, 0x00FF00}},
    };
    for (const auto& c : cases) {
        MemCanvas source(4, 3, platform::RGB(9, 9, 9));
        for (int i = 0; i < 6; ++i)
            source.canvas.FillRect(Rect::Extent(1 + i % 3, 1 + i / 3, 1, 1), Color(c.image[std::size_t(i)]));
        for (bool buffered : {false, true}) {
            MemCanvas target(5, 4, platform::RGB(0, 0, 255));
            target.canvas.SetTextColor(ColorConstants::Green); // not used by the blit
            target.canvas.SetBkColor(ColorConstants::Yellow);
            target.canvas.TransparentBlt(2, 1, source.canvas, Rect(1, 1, 4, 3), ColorConstants::Magenta,
                                         buffered);
            std::vector<std::uint32_t> got;
            for (int y = 1; y < 3; ++y)
                for (int x = 2; x < 5; ++x)
                    got.push_back(target.At(x, y));
            EXPECT_EQ(c.expected, got) << (buffered ? "buffered" : "unbuffered");
            EXPECT_EQ(0xFFu, target.At(1, 1)); // outside the blit
            EXPECT_EQ(0xFFu, target.At(2, 3));
            EXPECT_EQ(platform::RGB(0, 255, 0), target.canvas.GetTextColor().Stored());
            EXPECT_EQ(platform::RGB(255, 255, 0), target.canvas.GetBkColor().Stored());
        }
    }
}

TEST(Canvas, DrawAndDrawTransparentTakeTheWholeBitmap)
{
    MemCanvas image(2, 1, platform::RGB(255, 0, 255));
    image.canvas.FillRect(Rect(0, 0, 1, 1), ColorConstants::Red);
    image.Deselect();
    MemCanvas target(4, 1, 0);
    target.canvas.Draw(0, 0, image.bitmap);
    target.canvas.DrawTransparent(Point(2, 0), image.bitmap, ColorConstants::Magenta, true);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000, 0xFF00FF, 0xFF0000, 0}), target.Pixels());
}

TEST(Canvas, FramesLeaveTheRectangleShrunk)
{
    MemCanvas surface(10, 10);
    Rect r(0, 0, 10, 10);
    surface.canvas.Draw3DFrame(r, 0, ColorConstants::Red, ColorConstants::Blue);
    EXPECT_EQ("0,0,10,10", Edges(r));
    Rect empty(3, 3, 3, 8);
    surface.canvas.Draw3DFrame(empty, 2, ColorConstants::Red, ColorConstants::Blue);
    EXPECT_EQ("3,3,3,8", Edges(empty));
    EXPECT_EQ(std::vector<std::uint32_t>(100, kWhite), surface.Pixels());

    // Pixels whose centres lie on a diagonal seam, (9, 0) and (0, 9), belong to the
    // bottom-right piece, whose upper-left edge the seam is.
    surface.canvas.Draw3DFrame(r, 2, ColorConstants::Red, ColorConstants::Blue);
    EXPECT_EQ("2,2,8,8", Edges(r));
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF0000, 0xFF, 0xFF, 0xFF, kWhite, 0xFF}),
              At(surface, {Point(0, 0), Point(1, 1), Point(8, 0), Point(9, 0), Point(9, 9), Point(0, 9),
                           Point(2, 2), Point(8, 8)}));

    MemCanvas frame(10, 10);
    Rect f(0, 0, 10, 10);
    frame.canvas.DrawFrame(f, 2, ColorConstants::Green);
    EXPECT_EQ("2,2,8,8", Edges(f));
    const auto pixels = frame.Pixels();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(f.Contains(Point(x, y)) ? kWhite : 0x00FF00u, pixels[std::size_t(y * 10 + x)])
                << x << "," << y;
}

// The frame's two pieces are the polygons of their corners, however they are filled.
TEST(Canvas, Draw3DFrameGivesThePixelsOfItsTwoPolygons)
{
    const struct
    {
        Rect rect;
        int width;
    } cases[] = {
        {{0, 0, 10, 10}, 1}, {{0, 0, 10, 10}, 3}, {{1, 2, 8, 14}, 2}, {{2, 2, 6, 6}, 2},
        {{0, 0, 4, 9}, 2},   {{0, 0, 3, 3}, 2},   {{3, 1, 15, 6}, 5}, {{0, 0, 12, 12}, 6},
    };
    for (const auto& c : cases) {
        for (const Point origin : {Point(0, 0), Point(3, -2)}) {
            MemCanvas drawn(16, 16), expected(16, 16);
            drawn.canvas.SetWindowOrg(origin.x, origin.y);
            expected.canvas.SetWindowOrg(origin.x, origin.y);
            Rect r = c.rect;
            drawn.canvas.Draw3DFrame(r, c.width, ColorConstants::Red, ColorConstants::Blue);
            const LONG l = c.rect.left, t = c.rect.top, rr = c.rect.right, b = c.rect.bottom, w = c.width;
            Polygon piece;
            piece.Alloc(6);
            const Point topLeft[] = {{l, t},         {rr, t},        {rr - w, t + w},
                                     {l + w, t + w}, {l + w, b - w}, {l, b}};
            const Point bottomRight[] = {{rr - w, t + w}, {rr, t},        {rr, b},
                                         {l, b},          {l + w, b - w}, {rr - w, b - w}};
            for (int i = 0; i < 6; ++i)
                piece[i] = topLeft[i];
            expected.canvas.FillPolygon(piece, ColorConstants::Red);
            for (int i = 0; i < 6; ++i)
                piece[i] = bottomRight[i];
            expected.canvas.FillPolygon(piece, ColorConstants::Blue);
            EXPECT_EQ(expected.Pixels(), drawn.Pixels())
                << Edges(c.rect) << " width " << c.width << " origin " << origin.x << "," << origin.y;
        }
    }
}

TEST(Canvas, BevelRingsFollowTheBaseColour)
{
    const struct
    {
        BevelType type;
        int width;
        platform::COLORREF base;
        std::vector<std::uint32_t> expected; // (0,0), (9,9), (1,1), (8,8), (2,2), (3,3)
    } cases[] = {
        {btRaised, 2, platform::RGB(0, 0, 0), {Grey(203), Grey(128), Grey(240), Grey(64), kWhite, kWhite}},
        {btRaised,
         2,
         platform::RGB(255, 255, 255),
         {Grey(240), Grey(64), Grey(203), Grey(128), kWhite, kWhite}},
        {btSunken, 2, platform::RGB(0, 0, 0), {Grey(128), Grey(203), Grey(64), Grey(240), kWhite, kWhite}},
        {btRaised, 1, platform::RGB(0, 0, 0), {kWhite, 0, kWhite, kWhite, kWhite, kWhite}},
        {btSunken, 1, platform::RGB(0, 0, 0), {0, kWhite, kWhite, kWhite, kWhite, kWhite}},
        {btFlat, 2, platform::RGB(0, 0, 0), {0, 0, 0, 0, kWhite, kWhite}},
        {btRaised, 3, platform::RGB(0, 0, 0), {Grey(203), Grey(128), Grey(240), Grey(64), Grey(240), kWhite}},
    };
    for (const auto& c : cases) {
        MemCanvas surface(10, 10, platform::RGB(255, 255, 255));
        Rect r(0, 0, 10, 10);
        surface.canvas.Draw3DBevel(r, c.width, c.type, Color(c.base));
        EXPECT_EQ(Edges(Rect(c.width, c.width, 10 - c.width, 10 - c.width)), Edges(r));
        EXPECT_EQ(c.expected,
                  At(surface, {Point(0, 0), Point(9, 9), Point(1, 1), Point(8, 8), Point(2, 2), Point(3, 3)}))
            << "type " << c.type << " width " << c.width << " base " << c.base;
    }
    for (int type : {0, 4}) {
        MemCanvas surface(10, 10);
        Rect r(0, 0, 10, 10);
        surface.canvas.Draw3DBevel(r, 2, BevelType(type), ColorConstants::Black);
        EXPECT_EQ("0,0,10,10", Edges(r));
        EXPECT_EQ(std::vector<std::uint32_t>(100, kWhite), surface.Pixels());
    }
}

TEST(Canvas, SettingsAndCoordinates)
{
    MemCanvas surface(20, 20);
    Canvas& canvas = surface.canvas;
    EXPECT_EQ(Canvas::bkOpaque, canvas.SetBkMode(Canvas::bkTransparent));
    EXPECT_EQ(Canvas::bkTransparent, canvas.GetBkMode());
    EXPECT_EQ(platform::RGB(0, 0, 0), canvas.SetTextColor(ColorConstants::BtnFace).Stored());
    EXPECT_EQ(platform::GetSysColor(platform::COLOR_BTNFACE), canvas.GetTextColor().Stored());
    EXPECT_EQ(platform::R2_COPYPEN, canvas.SetROP2(platform::R2_XORPEN));
    EXPECT_EQ(platform::R2_XORPEN, canvas.GetROP2());
    EXPECT_EQ(87, KelmarTest::RaisedCode([&] { canvas.SetROP2(99); }));
    EXPECT_EQ(platform::MM_TEXT, canvas.GetMapMode());

    canvas.SetWindowOrg(10, 0);
    canvas.MoveWindowOrg(5, 0);
    EXPECT_EQ(5, canvas.GetWindowOrg().x);
    EXPECT_EQ(0, canvas.GetWindowOrg().y);
    canvas.SetWindowOrg(10, 10);
    Size size(3, 4);
    canvas.DPtoLP(size);
    EXPECT_EQ(13, size.cx);
    EXPECT_EQ(14, size.cy);
    Rect r(0, 0, 1, 1);
    canvas.DPtoLP(r);
    EXPECT_EQ("10,10,11,11", Edges(r));
    canvas.SetWindowOrg(0, 0);

    canvas.SelectClipRect(Rect(0, 0, 10, 10));
    canvas.ExcludeClipRect(Rect(0, 0, 5, 5));
    EXPECT_FALSE(canvas.IsVisible(Point(1, 1)));
    EXPECT_TRUE(canvas.IsVisible(6, 6));
    canvas.IncludeClipRect(Rect(0, 0, 2, 2));
    EXPECT_TRUE(canvas.PtVisible(1, 1));
    EXPECT_FALSE(canvas.RectVisible(Rect(12, 12, 15, 15)));
    canvas.SelectClipRgn(nullptr);
    EXPECT_TRUE(canvas.RectVisible(Rect(12, 12, 15, 15)));

    Canvas none;
    EXPECT_EQ(6, KelmarTest::RaisedCode([&] { none.GetWindowOrg(); }));
    EXPECT_NE(-1, KelmarTest::RaisedCode([&] { none.TextOutA(0, 0, "a", 1); }));
}

TEST(Canvas, ScopesRestoreWhatTheyChanged)
{
    MemCanvas surface(4, 4);
    Canvas& canvas = surface.canvas;
    {
        const CanvasState state(canvas);
        canvas.SetWindowOrg(3, 3);
        const SelectBackMode back(canvas, Canvas::bkTransparent);
        const SelectDrawMode draw(canvas, platform::R2_NOT);
        const SelectTextColor text(canvas, ColorConstants::Red);
        EXPECT_EQ(Canvas::bkTransparent, canvas.GetBkMode());
        EXPECT_EQ(platform::R2_NOT, canvas.GetROP2());
        EXPECT_EQ(platform::RGB(255, 0, 0), canvas.GetTextColor().Stored());
    }
    EXPECT_EQ(0, canvas.GetWindowOrg().x);
    EXPECT_EQ(Canvas::bkOpaque, canvas.GetBkMode());
    EXPECT_EQ(platform::R2_COPYPEN, canvas.GetROP2());
    EXPECT_EQ(0u, canvas.GetTextColor().Stored());

    Canvas later;
    {
        const SelectDrawMode draw(later, platform::R2_NOT);
        const CanvasState state(later);
        later.CreateMemDC();
        later.SetROP2(platform::R2_XORPEN);
    }
    EXPECT_EQ(platform::R2_XORPEN, later.GetROP2()); // nothing was restored
}

TEST(Canvas, TextAndTempCanvas)
{
    const TempCanvas temp;
    EXPECT_EQ(96, platform::GetDeviceCaps(temp.GetHandle(), platform::LOGPIXELSY));
    Size narrow, wide;
    temp.GetTextSize("Wg", 2, narrow);
    temp.GetTextSize(u"Wg", 2, wide);
    EXPECT_GT(narrow.cx, 0);
    EXPECT_EQ(narrow.cx, wide.cx);
    EXPECT_EQ(narrow.cy, wide.cy);

    MemCanvas surface(30, 20);
    surface.canvas.SetTextColor(ColorConstants::Black);
    surface.canvas.TextOutA(1, 1, u"W", 1);
    const auto pixels = surface.Pixels();
    EXPECT_NE(std::vector<std::uint32_t>(pixels.size(), kWhite), pixels);

    MTCanvas shared;
    shared.GetMutex().Acquire();
    EXPECT_EQ(1, shared.GetMutex().GetLockCount());
    shared.GetMutex().Release();
}

TEST(Canvas, ShapesFillAndLine)
{
    MemCanvas surface(6, 6);
    Canvas& canvas = surface.canvas;
    Polygon square;
    square.Alloc(4);
    square[0] = Point(1, 1);
    square[1] = Point(3, 1);
    square[2] = Point(3, 3);
    square[3] = Point(1, 3);
    canvas.FillPolygon(square, ColorConstants::Red);
    canvas.FrameRect(Rect(0, 4, 6, 6), ColorConstants::Blue);
    canvas.Invert(Rect(5, 0, 6, 1));
    Pen pen;
    pen.CreatePen(Pen::psSolid, 1, ColorConstants::Green);
    const SelectGraphicalObject select(canvas, pen);
    canvas.MoveTo(4, 0);
    canvas.LineBy(0, 3);
    canvas.MoveBy(1, 0);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000, 0xFF0000, kWhite, 0xFF, 0xFF, 0xFF, 0, 0x00FF00, 0x00FF00,
                                          kWhite}),
              At(surface, {Point(1, 1), Point(2, 2), Point(3, 3), Point(0, 4), Point(5, 5), Point(2, 4),
                           Point(5, 0), Point(4, 0), Point(4, 2), Point(4, 3)}));
}

} // namespace
