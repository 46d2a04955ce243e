/*
 * Checks the geometry types mostly by comparing whole rectangles as text: a helper joins the four
 * edges with commas, so a mismatch prints all of them at once. The arithmetic tests need no
 * window, while the last test maps coordinates through a real popup window and then through its
 * destroyed handle. Several tests keep changing one object, so an expectation there builds on the
 * calls before it.
 */
#include "Paneler_Geometry.h"

#include <kelmar/testing/Raised.h>

#include <platform/winuser.h>

#include <gtest/gtest.h>

namespace {

using namespace Paneler;

std::string Edges(const platform::RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(Rect, AlignPlacesAgainstTheReference)
{
    // The centred origins fit (left + right - width) / 2, truncated: the last row gives (1 + 20 -
    // 4) / 2 = 8 across and (2 + 31 - 2) / 2 = 15 down. In the second row (-11 + 0 - 4) / 2 gives
    // -7, where -11 + (11 - 4) / 2 would give -8.
    const struct
    {
        Rect rect;
        Rect reference;
        int h, v;
        const char* expected;
    } cases[] = {
        {{0, 0, 4, 2}, {0, 0, 11, 10}, hCenter, 0, "3,0,7,2"},    // odd remainder: (11 - 4) / 2 = 3
        {{0, 0, 4, 2}, {-11, 0, 0, 10}, hCenter, 0, "-7,0,-3,2"}, // toward zero: -7, not -8
        {{5, 6, 9, 8}, {0, 0, 20, 20}, 0, vBottom, "5,18,9,20"},  // 0 leaves the horizontal edges
        {{5, 6, 9, 8}, {0, 0, 20, 20}, hRight, 9, "16,6,20,8"},   // 9 leaves the vertical edges
        {{5, 6, 9, 8}, {1, 2, 20, 30}, hLeft, vTop, "1,2,5,4"},
        {{5, 6, 9, 8}, {1, 2, 20, 30}, hStretch, vStretch, "1,2,20,30"},
        {{5, 6, 9, 8}, {1, 2, 20, 31}, hCenter, vCenter, "8,15,12,17"},
    };
    for (const auto& c : cases) {
        Rect r = c.rect;
        r.Align(c.reference, HAlign(c.h), VAlign(c.v));
        EXPECT_EQ(c.expected, Edges(r)) << Edges(c.rect) << " against " << Edges(c.reference);
    }
}

TEST(Rect, ArithmeticTruncatesTowardZero)
{
    Rect r(1, 1, 3, 3);
    r.Multiply(1.5);
    EXPECT_EQ("1,1,4,4", Edges(r));
    // -3 / 2 is -1.5 and has to become -1; rounding down would give -2.
    r.Assign(-3, -3, 3, 3);
    r.Divide(2.0);
    EXPECT_EQ("-1,-1,1,1", Edges(r));
    r.Assign(2, 3, 6, 8);
    // MoveTo keeps the size of 4 x 5. A negative amount in Inflate shrinks: the top goes from 10
    // to 12 and the bottom from 15 to 13.
    r.MoveTo(-1, 10);
    EXPECT_EQ("-1,10,3,15", Edges(r));
    r.Inflate(1, -2);
    EXPECT_EQ("-2,12,4,13", Edges(r));
    EXPECT_EQ("5,6,9,10", Edges(Rect::Extent(5, 6, 4, 4)));
    EXPECT_EQ(6, r._GetWidth());
    EXPECT_EQ(1, r._GetHeight());
}

TEST(Rect, ContainsIntersectAndUnion)
{
    const Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains(Point(0, 0)));
    EXPECT_TRUE(r.Contains(Point(9, 4)));
    EXPECT_FALSE(r.Contains(Point(10, 5))); // the bottom-right corner is outside
    EXPECT_FALSE(r.Contains(Point(9, 5)));
    EXPECT_EQ("5,0,10,5", Edges(r.Intersect(Rect(5, -5, 20, 20))));
    EXPECT_EQ("0,0,0,0", Edges(r.Intersect(Rect(20, 20, 30, 30))));
    EXPECT_EQ("-1,0,10,8", Edges(r.Union(Rect(-1, 2, 3, 8))));
    EXPECT_TRUE(Rect(3, 3, 3, 9).IsEmpty());
    EXPECT_TRUE(Rect(3, 3, 2, 9).IsEmpty());
    EXPECT_FALSE(r.IsEmpty());
}

TEST(Distance, IsExactAlsoBeyondTheRangeOf32BitSquares)
{
    EXPECT_EQ(5.0, Distance(0, 0, 3, 4));
    // 50000 squared is 2,500,000,000, above the signed 32-bit limit of 2,147,483,647.
    EXPECT_EQ(50000.0, Distance(0, 0, 50000, 0));
    EXPECT_EQ(50000.0, Distance(Point(-25000, 7), Point(25000, 7)));
    EXPECT_EQ(5.0, Distance(long(1), long(1), long(4), long(5)));
}

TEST(Polygon, AllocKeepsCornersWhileTheStorageSuffices)
{
    Polygon p;
    p.Alloc(3);
    EXPECT_EQ(3, p.PointCount());
    p[0] = Point(1, 2);
    p[2] = Point(5, 6);
    p.Alloc(2);
    EXPECT_EQ(1, p.PointsPtr()[0].x);
    EXPECT_EQ(2, p.PointsPtr()[0].y);
    p.Alloc(0);
    EXPECT_EQ(0, p.PointCount());
    // With no corners left, even index 0 raises.
    EXPECT_NE("", KelmarTest::RaisedText([&] { p[0]; }));
}

TEST(Point, WindowConversionsFollowTheWindow)
{
    platform::WNDCLASSW wc{};
    wc.lpfnWndProc = platform::DefWindowProcW;
    wc.lpszClassName = u"PanelerGeometry";
    platform::RegisterClassW(&wc);
    // A popup without a border has its client origin at the window position, so client (3, 4) is
    // screen (103, 54).
    const platform::HWND hwnd = platform::CreateWindowExW(0, u"PanelerGeometry", u"", platform::WS_POPUP, 100,
                                                          50, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    Point p(3, 4);
    p.ClientToScreen(hwnd);
    EXPECT_EQ(103, p.x);
    EXPECT_EQ(54, p.y);
    // Map_ returns a mapped copy and leaves p as it was, whereas Rect::Map below changes the
    // rectangle itself.
    EXPECT_EQ(3, p.Map_(nullptr, hwnd).x);
    EXPECT_EQ(103, p.x);
    Rect r(1, 2, 3, 4);
    r.ClientToScreen(hwnd);
    EXPECT_EQ("101,52,103,54", Edges(r));
    r.Map(nullptr, hwnd);
    EXPECT_EQ("1,2,3,4", Edges(r));
    platform::DestroyWindow(hwnd);
    EXPECT_EQ(1400, KelmarTest::RaisedCode([&] { p.ScreenToClient(hwnd); }));
    EXPECT_EQ(1400, KelmarTest::RaisedCode([&] { r.ClientToScreen(hwnd); }));
}

} // namespace
