// Painting: update areas, WM_ERASEBKGND and WM_PAINT, and the pixels a window's
// device contexts read back.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace WinTest;

namespace {

// Every test starts with one visible 200 by 100 popup and an empty message log. A test typically
// installs a painter in Rec().answer, forces painting with UpdateWindow or RedrawWindow, then
// compares what Pixels returns for one window or Composed for the top window with its children.
// The pixel indexes in the tests rely on the popup's 200 pixel width.
class PaintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"T");
        top_.hwnd = Popup(u"T", 0, 0, 200, 100);
        Pump(0);
        // Creating the window and pumping can log messages of their own; dropping them leaves the
        // test with only those it causes.
        Rec().log.clear();
    }
    void TearDown() override
    {
        Rec().answer = nullptr; // it may hold references to the test's own variables
        Rec().Clear();
        // The window goes after the answer is cleared, so messages sent during destruction no
        // longer reach a test's lambda.
        DestroyWindow(top_);
    }
    Owned top_;
};

// Paints each window's client area in its own colour.
std::optional<LRESULT> PaintIn(HWND hwnd, UINT m, const std::vector<std::pair<HWND, COLORREF>>& colours)
{
    // An empty result means the message was not handled here; that covers every message but
    // WM_PAINT, and also WM_PAINT for a window not in the list.
    if (m != WM_PAINT)
        return std::nullopt;
    for (const auto& [h, colour] : colours) {
        if (h != hwnd)
            continue;
        PAINTSTRUCT ps;
        // BeginPaint validates the update area and clips the DC to it, so the fill below covers
        // the whole client rectangle but changes only the invalid part. Without this call the area
        // would stay invalid and WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return std::nullopt;
}

TEST_F(PaintTest, InvalidateAndUpdateEraseThenPaint)
{
    const HWND hwnd = top_.hwnd;
    // A new window is wholly invalid. Painting it first empties the update area, so the rectangle
    // read back below is exactly the 10,10,20,20 part and not its union with the full client area.
    UpdateWindow(hwnd);
    Rec().log.clear();
    Rec().answer = [hwnd](HWND h, UINT m, WPARAM, LPARAM) { return PaintIn(h, m, {{hwnd, RGB(255, 0, 0)}}); };
    RECT part{10, 10, 20, 20};
    ASSERT_TRUE(InvalidateRect(hwnd, &part, 1));
    RECT update;
    // The last argument 0 asks for the rectangle without sending WM_ERASEBKGND, which would
    // otherwise end up in the log.
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, 0));
    EXPECT_EQ((std::vector<LONG>{update.left, update.top, update.right, update.bottom}),
              (std::vector<LONG>{10, 10, 20, 20}));
    InvalidateRect(hwnd, nullptr, 1);
    UpdateWindow(hwnd);
    // BeginPaint sends WM_ERASEBKGND from inside WM_PAINT: the erase comes before
    // the painting that follows BeginPaint.
    EXPECT_EQ(Messages(hwnd, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    // The BeginPaint inside PaintIn has validated everything, so no update area is left.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, 0));
    const auto pixels = Pixels(hwnd);
    // Pixels are stored row by row from the top, so (x, y) is at y * 200 + x; the size check keeps
    // the corner lookups below in range.
    ASSERT_EQ(pixels.size(), 200u * 100u);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {199, 0}, {100, 50}, {0, 99}, {199, 99}})
        EXPECT_EQ(pixels[std::size_t(y * 200 + x)], Px(RGB(255, 0, 0))) << x << "," << y;

    // Without erasing, no WM_ERASEBKGND; validating leaves nothing to paint.
    Rec().log.clear();
    InvalidateRect(hwnd, nullptr, 0);
    UpdateWindow(hwnd);
    EXPECT_EQ(Messages(hwnd, {WM_ERASEBKGND, WM_PAINT}), std::vector<UINT>{WM_PAINT});
    Rec().log.clear();
    InvalidateRect(hwnd, nullptr, 1);
    // Validating with a null rectangle removes the whole update area and the pending erase with
    // it, so UpdateWindow has nothing to send.
    ValidateRect(hwnd, nullptr);
    UpdateWindow(hwnd);
    EXPECT_TRUE(Messages(hwnd, {WM_ERASEBKGND, WM_PAINT}).empty());
}

TEST_F(PaintTest, TheEraseUsesTheClassBrushAndGetDcDrawsOutsidePaint)
{
    // No answer is installed in this test, so blue pixels come from the class brush and not from
    // PaintIn.
    TestClass(u"TBlue", 0, CreateSolidBrush(RGB(0, 0, 255)));
    Owned child(CreateWindowExW(0, u"TBlue", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, top_, nullptr,
                                nullptr, nullptr));
    UpdateWindow(child);
    auto pixels = Pixels(child);
    EXPECT_EQ(pixels.front(), Px(RGB(0, 0, 255)));
    EXPECT_EQ(pixels.back(), Px(RGB(0, 0, 255)));

    HDC dc = GetDC(child);
    // Right and bottom are exclusive, so this rectangle is the single pixel (5, 6). In the 40 wide
    // child that is index 6 * 40 + 5 = 245, and its left neighbour 244 must stay blue.
    RECT dot{5, 6, 6, 7};
    FillRect(dc, &dot, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child, dc);
    pixels = Pixels(child);
    EXPECT_EQ(pixels[6 * 40 + 5], 0u);
    EXPECT_EQ(pixels[6 * 40 + 4], Px(RGB(0, 0, 255)));
    // RedrawWindow over the children erases them again.
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The black dot was drawn outside WM_PAINT and nothing remembers it, so the erase replaces it
    // with the brush colour.
    EXPECT_EQ(Pixels(child)[6 * 40 + 5], Px(RGB(0, 0, 255)));
}

TEST_F(PaintTest, ASiblingDoesNotDrawOverAWindowWithClipSiblings)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    Owned below(CreateWindowExW(0, u"T", u"", style, 10, 10, 60, 40, top_, nullptr, nullptr, nullptr));
    // The two children cover x 10 to 70, y 10 to 50 and x 40 to 100, y 20 to 60, so they overlap
    // in x 40 to 70, y 20 to 50. The probe (45, 25) lies in the overlap; (15, 15) and (95, 55)
    // each lie in one child only.
    Owned above(CreateWindowExW(0, u"T", u"", style, 40, 20, 60, 40, top_, nullptr, nullptr, nullptr));
    const HWND a = above.hwnd, b = below.hwnd;
    Rec().answer = [a, b, top = top_.hwnd](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintIn(h, m, {{a, RGB(0, 255, 0)}, {b, RGB(0, 0, 255)}, {top, RGB(255, 255, 255)}});
    };
    UpdateWindow(a);
    UpdateWindow(b); // the lower one paints last
    UpdateWindow(top_);
    const auto screen = Composed(top_);
    const auto at = [&](int x, int y) { return screen[std::size_t(y * 200 + x)]; };
    EXPECT_EQ(at(45, 25), Px(RGB(0, 255, 0))); // the overlap shows the upper window
    EXPECT_EQ(at(15, 15), Px(RGB(0, 0, 255)));
    EXPECT_EQ(at(95, 55), Px(RGB(0, 255, 0)));
    EXPECT_EQ(at(150, 80), Px(RGB(255, 255, 255)));
    // This window's first pixel is at (40, 20) in the parent, inside the overlap, so it also shows
    // that the sibling painted later left this window's own pixels alone.
    EXPECT_EQ(Pixels(a)[0], Px(RGB(0, 255, 0)));
    // Hidden windows leave the composition.
    ShowWindow(a, SW_HIDE);
    // The same point (45, 25) as before, now showing the lower sibling.
    EXPECT_EQ(Composed(top_)[25 * 200 + 45], Px(RGB(0, 0, 255)));
}

TEST_F(PaintTest, TheComposedPictureClipsEachChildToItsAncestorsClientAreas)
{
    // A framed child inside the top window; its child reaches out of it to the left and
    // below, over its frame and onto the top window; a third level lies wholly in that
    // outside part, inside its own parent.
    Owned mid(CreateWindowExW(0, u"T", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 60, 20, 80, 50, top_, nullptr,
                              nullptr, nullptr));
    // With a frame one pixel thick, the middle window's client area starts at (61, 21), which puts
    // this window at x 41 to 91, y 51 to 81 of the top window. The middle window itself ends at x
    // 140, y 70.
    Owned leaf(CreateWindowExW(0, u"T", u"", WS_CHILD | WS_VISIBLE, -20, 30, 50, 30, mid, nullptr, nullptr,
                               nullptr));
    Owned dot(
        CreateWindowExW(0, u"T", u"", WS_CHILD | WS_VISIBLE, 0, 0, 8, 8, leaf, nullptr, nullptr, nullptr));
    Rec().answer = [&](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintIn(h, m,
                       {{top_.hwnd, RGB(255, 255, 255)},
                        {mid.hwnd, RGB(0, 0, 255)},
                        {leaf.hwnd, RGB(0, 255, 0)},
                        {dot.hwnd, RGB(255, 0, 0)}});
    };
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The innermost window did paint itself red, so its absence from the composed picture below
    // comes from clipping and not from a missing paint.
    ASSERT_EQ(Pixels(dot)[0], Px(RGB(255, 0, 0)));
    POINT origin{0, 0};
    ClientToScreen(mid, &origin);
    // The frame's thickness is read from the system rather than assumed. The frame probe at x = 60
    // means something only if the client area starts further right.
    ASSERT_GT(origin.x, 60) << "the child has no frame to reach over";

    const auto screen = Composed(top_);
    const auto at = [&](int x, int y) { return screen[std::size_t(y * 200 + x)]; };
    EXPECT_EQ(at(45, 55), Px(RGB(255, 255, 255))) << "the third level outside its grandparent";
    EXPECT_EQ(at(55, 75), Px(RGB(255, 255, 255))) << "left of and below its parent";
    EXPECT_EQ(at(80, 75), Px(RGB(255, 255, 255))) << "below its parent";
    EXPECT_NE(at(60, 55), Px(RGB(0, 255, 0))) << "over its parent's frame";
    EXPECT_EQ(at(origin.x, 55), Px(RGB(0, 255, 0)));
    EXPECT_EQ(at(70, 60), Px(RGB(0, 255, 0)));
    EXPECT_EQ(at(100, 30), Px(RGB(0, 0, 255)));
    EXPECT_EQ(at(150, 50), Px(RGB(255, 255, 255)));
}

// The pixels (x, y) that differ between two pictures of a window `width` wide.
std::vector<std::pair<int, int>> Changed(const std::vector<std::uint32_t>& a,
                                         const std::vector<std::uint32_t>& b, int width)
{
    // The result is in row order: with width 200, index 610 becomes (10, 3). If the pictures
    // differ in size, only their common length is compared.
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            out.emplace_back(int(i % std::size_t(width)), int(i / std::size_t(width)));
    }
    return out;
}

// Lists the pixels of a rectangle in the same row order as Changed, so the two lists compare
// directly without sorting. An empty rectangle gives an empty list, which stands for an unchanged
// picture.
std::vector<std::pair<int, int>> Cells(RECT r)
{
    std::vector<std::pair<int, int>> out;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            out.emplace_back(x, y);
    }
    return out;
}

TEST_F(PaintTest, TheCaretInvertsItsRectangleWhileShownAndStaysOverAPaint)
{
    const HWND hwnd = top_.hwnd;
    const auto fill = [hwnd](HWND h, UINT m, WPARAM, LPARAM) {
        return PaintIn(h, m, {{hwnd, RGB(255, 255, 255)}});
    };
    Rec().answer = fill;
    InvalidateRect(hwnd, nullptr, 1);
    UpdateWindow(hwnd);
    // The reference picture is taken before a caret exists, so any later difference from it is the
    // caret.
    const auto plain = Pixels(hwnd);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    ASSERT_TRUE(SetCaretBlinkTime(60000)); // no blink while the steps are checked

    Owned other(Popup(u"T", 300, 0, 50, 50));
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 5));
    struct Step
    {
        const char* name;
        std::function<BOOL()> call;
        BOOL answer;
        RECT shown; // empty: no caret on the surface
    };
    // The steps run in order and each builds on the caret state left by the one before. Hides add
    // up: after two of them the first ShowCaret changes nothing on the surface, the second brings
    // the caret back, and one more returns 0. The 2 by 5 caret at (10, 3) covers 10,3,12,8; at
    // (199, -2) it would cover 199,-2,201,3, of which 199,0,200,3 is inside the client area.
    const Step steps[] = {
        {"created hidden", [] { return BOOL(1); }, 1, {}},
        {"shown", [&] { return ShowCaret(hwnd); }, 1, {0, 0, 2, 5}},
        {"moved", [] { return SetCaretPos(10, 3); }, 1, {10, 3, 12, 8}},
        {"painted under",
         [&] {
             InvalidateRect(hwnd, nullptr, 1);
             return UpdateWindow(hwnd);
         },
         1,
         {10, 3, 12, 8}},
        {"hidden twice", [&] { return HideCaret(hwnd) && HideCaret(hwnd); }, 1, {}},
        {"shown once of two", [&] { return ShowCaret(hwnd); }, 1, {}},
        {"shown again", [&] { return ShowCaret(nullptr); }, 1, {10, 3, 12, 8}},
        {"shown beyond", [&] { return ShowCaret(hwnd); }, 0, {10, 3, 12, 8}},
        {"another window's", [&] { return HideCaret(other); }, 0, {10, 3, 12, 8}},
        {"clipped to the client area", [] { return SetCaretPos(199, -2); }, 1, {199, 0, 200, 3}},
        {"destroyed", [] { return DestroyCaret(); }, 1, {}},
        {"destroyed again", [] { return DestroyCaret(); }, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call(), step.answer);
        EXPECT_EQ(Changed(plain, Pixels(hwnd), 200), Cells(step.shown));
    }
    POINT at{};
    EXPECT_TRUE(GetCaretPos(&at));

    // Shown, it blinks: off and on again, at the blink time.
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 1, 4));
    ShowCaret(hwnd);
    SetCaretBlinkTime(20);
    // Polls until the caret is on the surface (lit) or off it, pumping between looks so that the
    // blink can proceed; it gives up after 200 rounds instead of hanging.
    const auto until = [&](bool lit) {
        for (int i = 0; i < 200; ++i) {
            if (Changed(plain, Pixels(hwnd), 200).empty() != lit)
                return true;
            Pump(5);
        }
        return false;
    };
    // The caret was just shown, so waiting for it to vanish first and then to return proves a full
    // blink.
    EXPECT_TRUE(until(false));
    EXPECT_TRUE(until(true));
    // It goes with its window.
    Owned child(
        CreateWindowExW(0, u"T", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, hwnd, nullptr, nullptr, nullptr));
    ASSERT_TRUE(CreateCaret(child, nullptr, 1, 4));
    DestroyWindow(child);
    // Destroying the owning window has already taken the caret away, so there is none left to
    // destroy.
    EXPECT_FALSE(DestroyCaret());
    // The blink time is not tied to this window and would outlast the test; this puts back the 530
    // checked at the start.
    SetCaretBlinkTime(530);
}

TEST_F(PaintTest, RedrawOffKeepsTheUpdateAreaEmptyAndTheEditingClassesRepaintWhenItIsBackOn)
{
    struct Case
    {
        const char16_t* cls;
        bool repaintsItself;
    };
    const Case cases[] = {
        {u"T", false}, {u"Edit", true}, {u"ListBox", true}, {u"COMBOBOX", true}, {u"Button", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls, c.cls + std::char_traits<char16_t>::length(c.cls)));
        Owned w(CreateWindowExW(0, c.cls, u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 60, top_, nullptr, nullptr,
                                nullptr));
        // Clears the update area left from creation, so the check with redraw off sees only what
        // the InvalidateRect below adds.
        UpdateWindow(w);
        SendMessageW(w, WM_SETREDRAW, 0, 0);
        InvalidateRect(w, nullptr, 1);
        EXPECT_FALSE(GetUpdateRect(w, nullptr, 0));
        EXPECT_TRUE(IsWindowVisible(w)); // the flag is not WS_VISIBLE
        SendMessageW(w, WM_SETREDRAW, 1, 0);
        RECT r{};
        // Turning redraw back on does not bring back the invalidation made while it was off. An
        // update area here therefore comes from the class itself, and for those classes it must
        // span the whole client area.
        EXPECT_EQ(GetUpdateRect(w, &r, 0) != 0, c.repaintsItself);
        if (c.repaintsItself) {
            RECT client;
            GetClientRect(w, &client);
            EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                      (std::vector<LONG>{0, 0, client.right, client.bottom}));
        }
        InvalidateRect(w, nullptr, 1); // invalidating works again
        EXPECT_TRUE(GetUpdateRect(w, nullptr, 0));
    }
}

} // namespace
