// Focus, activation, capture and the mouse and keyboard input that SendInput
// hands to Qt, as the windows receive it.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

using namespace WinTest;

namespace {

// Each test injects mouse or keyboard input, or moves the focus, and compares the messages its
// windows logged. The fixture makes a fresh popup at screen (100, 100), and the test puts children
// into it, so a screen point less 100 on both axes is a point in the popup's client area. Injected
// input follows a fixed order: clear the log, inject, call Pump so that the queue is handled, then
// read. The recorder behind Rec() is shared by the windows, so the log is read by window as well
// as by message.
class InputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"T");
        TestClass(u"TDbl", CS_DBLCLKS);
        top_.hwnd = Popup(u"T", 100, 100, 300, 200);
        Pump(0);
        // Creating the popup may log messages of its own; dropped after the Pump, they cannot
        // reach a test's counts.
        Rec().log.clear();
    }
    void TearDown() override
    {
        Rec().answer = nullptr; // it may hold references to the test's own variables
        ReleaseCapture();
        DestroyWindow(top_);
        Pump(0);
        Rec().Clear();
    }
    // Places a visible child in the popup's client area. The caller gets a raw handle and wraps it
    // in Owned, or leaves the child to die with the popup.
    HWND Child(const char16_t* cls, int x, int y, int w, int h, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, top_, nullptr, nullptr,
                               nullptr);
    }
    // Messages that input gave a window, without the hit tests and cursor questions.
    static std::vector<Msg> Input(HWND hwnd, UINT first, UINT last)
    {
        std::vector<Msg> out;
        for (const Msg& m : Rec().log) {
            if (m.hwnd == hwnd && m.message >= first && m.message <= last)
                out.push_back(m);
        }
        return out;
    }
    Owned top_;
};

TEST_F(InputTest, FocusMovesWithKillFocusBeforeSetFocus)
{
    Owned a(Child(u"T", 0, 0, 50, 50));
    Owned b(Child(u"T", 60, 0, 50, 50));
    SetFocus(a);
    Rec().log.clear();
    // Both messages are sent, not posted, so no Pump is needed.
    EXPECT_EQ(SetFocus(b), a.hwnd);
    std::vector<std::tuple<HWND, UINT, WPARAM>> seen;
    for (const Msg& m : Rec().log) {
        if (m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS)
            seen.emplace_back(m.hwnd, m.message, m.wParam);
    }
    // The wParam names the other party: WM_KILLFOCUS carries the window that gains the focus,
    // WM_SETFOCUS the one that lost it.
    EXPECT_EQ(seen, (std::vector<std::tuple<HWND, UINT, WPARAM>>{{a, WM_KILLFOCUS, WPARAM(b.hwnd)},
                                                                 {b, WM_SETFOCUS, WPARAM(a.hwnd)}}));
    EXPECT_EQ(GetFocus(), b.hwnd);

    EnableWindow(a, 0);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b.hwnd);
    EnableWindow(b, 0); // disabling the focus window takes the focus away
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, ClicksArriveInClientCoordinates)
{
    Owned child(Child(u"T", 10, 20, 100, 50, WS_EX_CLIENTEDGE));
    Rec().log.clear();
    // The 2 is the width of the client edge. The child's client area begins at screen (112, 122),
    // so a click at (117, 129) must arrive as (5, 7).
    Click(POINT{100 + 10 + 2 + 5, 100 + 20 + 2 + 7}, 1000);
    Pump();
    const auto got = Input(child, WM_LBUTTONDOWN, WM_LBUTTONUP);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(got[0].wParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 7);
    EXPECT_EQ(got[1].message, UINT(WM_LBUTTONUP));
    EXPECT_EQ(got[1].wParam, 0u);
    // WM_NCHITTEST is asked before each mouse message.
    const auto asked = Messages(child, {WM_NCHITTEST, WM_LBUTTONDOWN});
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], UINT(WM_NCHITTEST));

    // A disabled window gets no clicks (its parent does).
    EnableWindow(child, 0);
    Rec().log.clear();
    Click(POINT{120, 130}, 5000);
    Pump();
    EXPECT_TRUE(Input(child, WM_MOUSEMOVE, WM_MBUTTONDBLCLK).empty());
    EXPECT_EQ(Input(top_, WM_LBUTTONDOWN, WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(InputTest, DoubleClicksAreJudgedByTheInputsTime)
{
    Owned dbl(Child(u"TDbl", 0, 0, 100, 100));
    Owned plain(Child(u"T", 150, 0, 100, 100));
    struct Case
    {
        HWND hwnd;
        DWORD second;
        POINT offset;
        UINT expected;
    };
    const POINT at{150, 150};
    const POINT plainAt{300, 150};
    DWORD base = 10000;
    // By default Windows allows 500 ms and a box of 4 by 4 pixels round the first click. So 200 ms
    // on the same spot pairs, 600 ms is too late, 3 pixels is too far, and the class without
    // CS_DBLCLKS never pairs.
    for (const Case c : {Case{dbl, 200, {0, 0}, WM_LBUTTONDBLCLK}, Case{dbl, 600, {0, 0}, WM_LBUTTONDOWN},
                         Case{dbl, 200, {3, 0}, WM_LBUTTONDOWN}, Case{plain, 200, {0, 0}, WM_LBUTTONDOWN}}) {
        const POINT p = c.hwnd == dbl.hwnd ? at : plainAt;
        Rec().log.clear();
        Click(p, base);
        Click(POINT{p.x + c.offset.x, p.y + c.offset.y}, base + c.second);
        Pump();
        const auto got = Input(c.hwnd, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK);
        ASSERT_EQ(got.size(), 4u) << c.second;
        EXPECT_EQ(got[0].message, UINT(WM_LBUTTONDOWN));
        EXPECT_EQ(got[2].message, c.expected) << c.second << " ms, " << c.offset.x << " px";
        // Moves the next case 10 seconds on, so its first click cannot pair with the last one
        // before it.
        base += 10000;
    }
}

TEST_F(InputTest, CaptureAndMouseLeave)
{
    Owned child(Child(u"T", 0, 0, 100, 100));
    MoveTo(POINT{150, 150}, 100);
    Pump();
    SetCapture(child);
    Rec().log.clear();
    MoveTo(POINT{350, 250}, 200); // outside the child and the top-level window
    Pump();
    const auto moves = Input(child, WM_MOUSEMOVE, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The child is only 100 by 100, yet capture sends it the move: screen 350 less its origin 100
    // is 250.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 250);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 150);
    Rec().log.clear();
    ReleaseCapture();
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so no Pump stands between.
    EXPECT_EQ(Messages(child, {WM_CAPTURECHANGED}), std::vector<UINT>{WM_CAPTURECHANGED});
    EXPECT_EQ(GetCapture(), nullptr);

    MoveTo(POINT{150, 150}, 300);
    Pump();
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, child, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    Rec().log.clear();
    MoveTo(POINT{160, 160}, 400);
    MoveTo(POINT{250, 150}, 500); // into the parent
    MoveTo(POINT{260, 150}, 600);
    MoveTo(POINT{150, 150}, 700); // back: no tracking any more
    MoveTo(POINT{260, 150}, 800);
    Pump();
    // A request is spent by its one WM_MOUSELEAVE: the move to x 250 leaves the child and uses it
    // up, so the second way out, at time 800, gives none.
    EXPECT_EQ(Messages(child, {WM_MOUSELEAVE}).size(), 1u);

    TRACKMOUSEEVENT bad{sizeof bad, TME_LEAVE, reinterpret_cast<HWND>(std::uintptr_t(0x4)), 0};
    EXPECT_FALSE(TrackMouseEvent(&bad));
    EXPECT_EQ(GetLastError(), 1400u);
}

TEST_F(InputTest, TransparentHitTestPassesTheClickToTheParent)
{
    Owned child(Child(u"T", 0, 0, 100, 100));
    // A value returned here becomes the answer to the message, and nullopt leaves the message to
    // its usual handling. The handle is copied because the function stays installed until
    // TearDown, after child is gone.
    Rec().answer = [c = child.hwnd](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == c && m == WM_NCHITTEST)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    Click(POINT{120, 130}, 20000);
    Pump();
    EXPECT_TRUE(Input(child, WM_LBUTTONDOWN, WM_LBUTTONDOWN).empty());
    const auto got = Input(top_, WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 20);
    EXPECT_EQ(WindowFromPoint(POINT{120, 130}), top_.hwnd);
}

TEST_F(InputTest, KeysGiveKeyDownAndTheCharacterTyped)
{
    Owned child(Child(u"T", 0, 0, 100, 100));
    SetFocus(child);
    // The key-down handler does not call the default procedure: WM_CHAR comes anyway.
    SHORT shiftSeen = 0;
    Rec().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN) {
            // GetKeyState follows the messages taken from the queue, not the injected input. Later
            // in this test Shift is pressed and released before Pump runs, and the handler still
            // finds it down, so the state has to be sampled here.
            shiftSeen = GetKeyState(VK_SHIFT);
            return 0;
        }
        return std::nullopt;
    };
    Rec().log.clear();
    Tap('A');
    Pump();
    auto got = Input(child, WM_KEYDOWN, WM_CHAR);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(got[0].wParam, WPARAM('A'));
    EXPECT_EQ(got[0].lParam & 0xFFFF, 1); // the repeat count
    EXPECT_EQ(got[1].message, UINT(WM_CHAR));
    EXPECT_EQ(got[1].wParam, WPARAM('a'));
    EXPECT_EQ(got[2].message, UINT(WM_KEYUP));
    EXPECT_NE(got[2].lParam & LPARAM(std::uint32_t(1) << 31), 0); // the transition bit
    EXPECT_GE(shiftSeen, 0); // not down; the low bit is Shift's toggle, which earlier presses leave

    Rec().log.clear();
    Key(VK_SHIFT, true);
    Tap('A');
    Key(VK_SHIFT, false);
    Pump();
    got = Input(child, WM_CHAR, WM_CHAR);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, WPARAM('A'));
    EXPECT_LT(shiftSeen, 0); // high bit set while Shift was down
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, AltF4InAChildClosesTheTopLevelWindow)
{
    const HWND top = top_.hwnd;
    const HWND child = Child(u"T", 0, 0, 100, 100);
    SetFocus(child);
    Rec().log.clear();
    Key(VK_MENU, true);
    Key(VK_F4, true);
    Key(VK_F4, false);
    Key(VK_MENU, false);
    Pump();
    const auto sys = Input(child, WM_SYSKEYDOWN, WM_SYSKEYDOWN);
    // The first WM_SYSKEYDOWN is Alt itself, the second F4.
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[1].wParam, WPARAM(VK_F4));
    // The default procedure turns Alt+F4 into a close command for the top-level window, which
    // leads to WM_CLOSE, and that to the window's destruction.
    EXPECT_EQ(Messages(top, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(InputTest, TheWindowUnderTheCursorSetsItsClassCursor)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorW(nullptr, MakeIntResource<const char16_t>(IDC_IBEAM));
    wc.lpszClassName = u"TBeam";
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A class stays registered after the test, so a repeated run in the same process finds it and
    // must not register it again.
    if (!GetClassInfoExW(nullptr, u"TBeam", &existing)) {
        ASSERT_TRUE(RegisterClassExW(&wc));
    }
    Owned beam(Child(u"TBeam", 0, 0, 100, 100));
    SetCursor(nullptr);
    MoveTo(POINT{150, 150}, 70000);
    Pump();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    // The parent was asked first (its class has no cursor, so it answered 0).
    const auto asked = Messages(top_, {WM_SETCURSOR});
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(First(top_, WM_SETCURSOR)->wParam, WPARAM(beam.hwnd));
}

TEST_F(InputTest, RightButtonUpAsksForTheContextMenuUpTheTree)
{
    Owned child(Child(u"T", 0, 0, 100, 100));
    Button(MOUSEEVENTF_RIGHTDOWN, POINT{110, 110}, 30000);
    Button(MOUSEEVENTF_RIGHTUP, POINT{110, 110}, 30010);
    Pump();
    const auto menu = First(top_, WM_CONTEXTMENU);
    ASSERT_TRUE(menu);
    // The default procedure passes the message up, but wParam still names the child clicked, and
    // lParam stays in screen coordinates: 110, not 10.
    EXPECT_EQ(menu->wParam, WPARAM(child.hwnd));
    EXPECT_EQ(GET_X_LPARAM(menu->lParam), 110);
}

TEST_F(InputTest, TheWheelGoesToTheFocusWindowAndScrollBarsScroll)
{
    Owned focus(Child(u"T", 0, 0, 100, 100));
    Owned scrolled(CreateWindowExW(0, u"T", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 150, 0, 100, 100, top_,
                                   nullptr, nullptr, nullptr));
    // Position 50 of 0 to 100 leaves track on both sides of the thumb, so the later clicks at y
    // 120 and 180 fall above and below it.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    SetScrollInfo(scrolled, SB_VERT, &si, 1);
    SetFocus(focus);
    Rec().log.clear();
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // mouseData is unsigned: minus 120 wraps round and is read back as a signed 16-bit value. The
    // event has no position of its own, so the pointer must be moved first.
    wheel.mi.mouseData = DWORD(-WHEEL_DELTA);
    MoveTo(POINT{300, 150}, 50000); // over the other window: the wheel still goes to the focus
    SendInput(1, &wheel, sizeof wheel);
    Pump();
    const auto got = Input(focus, WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 300); // screen coordinates

    // The bar lies right of the client area (83 wide): its arrows and the track.
    struct Case
    {
        int y;
        WORD code;
    };
    for (const Case c :
         {Case{105, SB_LINEUP}, Case{195, SB_LINEDOWN}, Case{120, SB_PAGEUP}, Case{180, SB_PAGEDOWN}}) {
        Rec().log.clear();
        // x is 340: the child begins at 250 and its bar at 250 + 83 = 333. The time depends on y,
        // which keeps the cases at least 15 seconds apart.
        Click(POINT{100 + 150 + 90, c.y}, 60000 + DWORD(c.y) * 1000);
        Pump();
        const auto scroll = Input(scrolled, WM_VSCROLL, WM_VSCROLL);
        // The press sends the scroll code, the release SB_ENDSCROLL.
        ASSERT_EQ(scroll.size(), 2u) << c.y;
        EXPECT_EQ(LOWORD(scroll[0].wParam), c.code) << c.y;
        EXPECT_EQ(LOWORD(scroll[1].wParam), SB_ENDSCROLL);
        EXPECT_TRUE(Input(scrolled, WM_LBUTTONDOWN, WM_LBUTTONDOWN).empty());
    }
}

} // namespace
