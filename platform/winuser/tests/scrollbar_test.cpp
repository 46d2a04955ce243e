// The "ScrollBar" class: a horizontal bar on a recording top-level window, pressed,
// held and dragged through SendInput, its WM_HSCROLL requests read from the parent's
// log, its pixels compared with a window's own bar.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace WinTest;

namespace {

// The bar's size in pixels. The tests also take kHeight as the length of each arrow, which puts
// the track in columns 17 to 182.
constexpr int kWidth = 200;
constexpr int kHeight = 17;

// One scroll request as the parent received it: the code and position are the low and high words
// of wParam, the sender is lParam, and the arrival time serves the repeat test.
struct Scroll
{
    UINT message;
    WORD code;
    WORD pos;
    HWND from;
    std::chrono::steady_clock::time_point at;
};

// Gives each test a parent window whose incoming scroll requests are collected in scrolls_, in
// order of arrival. The tests clear that list between steps, so that a comparison covers one
// action only.
class ScrollBarTest : public ParentTest
{
protected:
    ScrollBarTest() : ParentTest(u"ScrollParent", 300, 200) {}
    void SetUp() override
    {
        ParentTest::SetUp();
        Rec().answer = [this](HWND hwnd, UINT message, WPARAM wParam,
                              LPARAM lParam) -> std::optional<LRESULT> {
            // Requests that reach other windows are left out, and the parent's own are only noted:
            // the parent never moves the bar's position in reply, which the tests rely on when
            // they expect it to stay at 50.
            if (hwnd == top_.hwnd && (message == WM_HSCROLL || message == WM_VSCROLL))
                scrolls_.push_back(Scroll{message, LOWORD(wParam), HIWORD(wParam),
                                          reinterpret_cast<HWND>(lParam), std::chrono::steady_clock::now()});
            return std::nullopt;
        };
    }
    // A horizontal bar of range 0 ... 100, page 10, position 50.
    HWND Make(DWORD style = 0)
    {
        const HWND bar = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_HORZ | style, 10,
                                         10, kWidth, kHeight, top_, nullptr, nullptr, nullptr);
        // With these values the last reachable position is 100 - 10 + 1 = 91, because the page
        // must still fit in the range.
        const SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
        SetScrollInfo(bar, SB_CTL, &si, 1);
        Pump(0);
        return bar;
    }
    // Turns a column of the bar into a screen point on its middle row, the coordinates that the
    // mouse helpers are given.
    static POINT At(HWND bar, int x)
    {
        POINT p{x, kHeight / 2};
        ClientToScreen(bar, &p);
        return p;
    }
    // Comparing the whole sequence of codes catches a surplus or misplaced request as well as an
    // absent one.
    std::vector<WORD> Codes() const
    {
        std::vector<WORD> out;
        for (const Scroll& s : scrolls_)
            out.push_back(s.code);
        return out;
    }
    // The columns of the bar's middle row that show the thumb's face, between the arrows.
    static std::pair<int, int> Thumb(HWND bar)
    {
        // Pending painting is done first, so that the pixels read show the bar's present state.
        UpdateWindow(bar);
        const auto px = Pixels(bar);
        const std::uint32_t face = Px(GetSysColor(COLOR_BTNFACE));
        int first = -1, last = -1;
        // The arrows are skipped because their faces have the same colour as the thumb's.
        for (int x = kHeight; x < kWidth - kHeight; ++x) {
            if (px[std::size_t((kHeight / 2) * kWidth + x)] == face) {
                // Both columns are inclusive and leave out the thumb's frame; they stay -1 when no
                // face is found. By the rule in PaintExpectedControls the thumb made by Make
                // covers columns 99 to 114, so this gives {100, 113}.
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }
    std::vector<Scroll> scrolls_;
};

TEST_F(ScrollBarTest, PressesOnTheArrowsAndTheTrackTellTheParent)
{
    Owned bar(Make());
    const auto [thumbFrom, thumbTo] = Thumb(bar);
    // Stops the test when no thumb was found or when no track lies left of it, since the track's
    // click points are computed from these columns.
    ASSERT_GT(thumbFrom, kHeight);
    struct Case
    {
        const char* where;
        int x;
        WORD code;
    };
    // The track points are midway between the thumb and an arrow: with a face in columns 100 to
    // 113 they are (113 + 183) / 2 = 148 and (100 + 17) / 2 = 58.
    const Case cases[] = {
        {"right arrow", kWidth - 5, SB_LINEDOWN},
        {"left arrow", 4, SB_LINEUP},
        {"track right of the thumb", (thumbTo + kWidth - kHeight) / 2, SB_PAGEDOWN},
        {"track left of the thumb", (thumbFrom + kHeight) / 2, SB_PAGEUP},
    };
    // Each click gets a time 1000 later than the one before, well apart from its neighbour.
    DWORD time = 80000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        scrolls_.clear();
        Click(At(bar, c.x), time += 1000);
        Pump();
        EXPECT_EQ(Codes(), (std::vector<WORD>{c.code, SB_ENDSCROLL}));
        for (const Scroll& s : scrolls_) {
            EXPECT_EQ(s.message, UINT(WM_HSCROLL));
            EXPECT_EQ(s.from, bar.hwnd);
            // Only the thumb codes carry a position in the high word; line and page requests leave
            // it 0.
            EXPECT_EQ(s.pos, 0);
        }
    }
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50); // the parent moves the position, the bar does not

    // A vertical bar tells WM_VSCROLL; its arrows lie at the top and the bottom.
    Owned vertical(CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 250, 10, kHeight,
                                   150, top_, nullptr, nullptr, nullptr));
    scrolls_.clear();
    // The bar is 150 high, so row 145 lies in the arrow at its lower end.
    POINT bottom{kHeight / 2, 145};
    ClientToScreen(vertical, &bottom);
    Click(bottom, time += 1000);
    Pump();
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(scrolls_.front().message, UINT(WM_VSCROLL));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksItsPositions)
{
    Owned bar(Make());
    const auto [thumbFrom, thumbTo] = Thumb(bar);
    // The middle of the face is well inside the thumb, away from its frame and the track.
    const int grab = (thumbFrom + thumbTo) / 2;
    Button(MOUSEEVENTF_LEFTDOWN, At(bar, grab), 90000);
    Pump();
    EXPECT_TRUE(scrolls_.empty()); // taking the thumb tells nothing yet
    // Pumping after each move lets it be handled on its own; moves left waiting together could be
    // merged into one, and three SB_THUMBTRACK requests are expected.
    for (const int dx : {10, 25, 40}) {
        MoveTo(At(bar, grab + dx));
        Pump();
    }
    // Read while the button is still down: the track position follows the drag, while the position
    // proper stays at 50 because the parent has not set it.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &si);
    // The thumb is drawn where it is dragged, pixel for pixel.
    EXPECT_EQ(Thumb(bar).first, thumbFrom + 40);
    Button(MOUSEEVENTF_LEFTUP, At(bar, grab + 40), 90500);
    Pump();
    ASSERT_EQ(Codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION,
                                          SB_ENDSCROLL}));
    EXPECT_GT(scrolls_[0].pos, 50);
    EXPECT_GT(scrolls_[1].pos, scrolls_[0].pos);
    EXPECT_GT(scrolls_[2].pos, scrolls_[1].pos);
    // The release reports the place of the last move, so the final position equals the third
    // tracked one.
    EXPECT_EQ(scrolls_[3].pos, scrolls_[2].pos);
    EXPECT_EQ(si.nTrackPos, scrolls_[2].pos);
    EXPECT_EQ(si.nPos, 50);
    // Dragged past the end, the thumb stops at the last position a page leaves.
    scrolls_.clear();
    // The parent did not take over the dragged position, so the thumb is back at its old place and
    // can be grabbed at the same column.
    Button(MOUSEEVENTF_LEFTDOWN, At(bar, grab), 92000);
    Pump(); // the press takes the capture: the pointer may leave the window
    MoveTo(At(bar, kWidth + 100));
    Button(MOUSEEVENTF_LEFTUP, At(bar, kWidth + 100), 92100);
    Pump();
    // Guards the size() - 2 below, which would wrap around with fewer than two entries.
    ASSERT_GE(scrolls_.size(), 2u);
    EXPECT_EQ(scrolls_[scrolls_.size() - 2].code, SB_THUMBPOSITION);
    // 91 is 100 - 10 + 1, the last position that leaves room for a page of 10.
    EXPECT_EQ(scrolls_[scrolls_.size() - 2].pos, 91);
}

TEST_F(ScrollBarTest, AFocusedBarAnswersTheKeys)
{
    Owned bar(Make(WS_TABSTOP));
    Click(At(bar, kWidth - 5), 95000);
    Pump();
    EXPECT_EQ(GetFocus(), bar.hwnd); // WS_TABSTOP: a press takes the focus
    const struct
    {
        int vk;
        WORD code;
    } keys[] = {{VK_RIGHT, SB_LINEDOWN}, {VK_LEFT, SB_LINEUP},   {VK_HOME, SB_TOP},
                {VK_END, SB_BOTTOM},     {VK_NEXT, SB_PAGEDOWN}, {VK_PRIOR, SB_PAGEUP}};
    // Each key press must give its own code and then SB_ENDSCROLL, just as a mouse press and
    // release do.
    for (const auto& k : keys) {
        scrolls_.clear();
        Tap(k.vk);
        Pump();
        EXPECT_EQ(Codes(), (std::vector<WORD>{k.code, SB_ENDSCROLL})) << k.vk;
    }
    // Without WS_TABSTOP a press leaves the focus where it is.
    Owned plain(Make());
    // The first bar holds the focus by now; moving it to the parent gives the second press a known
    // owner to leave alone.
    SetFocus(top_);
    Click(At(plain, kWidth - 5), 97000);
    Pump();
    EXPECT_EQ(GetFocus(), top_.hwnd);
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsAfterADelayThenQuickly)
{
    Owned bar(Make());
    using Clock = std::chrono::steady_clock;
    Button(MOUSEEVENTF_LEFTDOWN, At(bar, kWidth - 5));
    // Collects the arrival times afresh on each call, so the waiting loop sees requests that came
    // in while pumping.
    const auto lineDowns = [&] {
        std::vector<Clock::time_point> at;
        for (const Scroll& s : scrolls_)
            if (s.code == SB_LINEDOWN)
                at.push_back(s.at);
        return at;
    };
    // Ends the wait after five seconds, so a bar that does not repeat fails the size check below
    // instead of hanging the test.
    const auto guard = Clock::now() + std::chrono::seconds(5);
    while (lineDowns().size() < 3 && Clock::now() < guard)
        Pump(10);
    const auto at = lineDowns();
    ASSERT_GE(at.size(), 3u);
    // The gaps are checked from below only: at least 400 ms before the first repeat and 50 ms
    // before the next.
    EXPECT_GE(at[1] - at[0], std::chrono::milliseconds(400));
    EXPECT_GE(at[2] - at[1], std::chrono::milliseconds(50));
    Button(MOUSEEVENTF_LEFTUP, At(bar, kWidth - 5));
    Pump();
    // Counted after the release has been handled; the 200 ms of pumping that follow would let a
    // repeat still running add to the number.
    const std::size_t released = lineDowns().size();
    EXPECT_EQ(scrolls_.back().code, SB_ENDSCROLL);
    const auto quiet = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < quiet)
        Pump(20);
    EXPECT_EQ(lineDowns().size(), released);
}

TEST_F(ScrollBarTest, TheControlLooksLikeAWindowsOwnBar)
{
    Owned bar(Make());
    TestClass(u"ScrollOwner");
    Owned owner(CreateWindowExW(0, u"ScrollOwner", u"", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 10, 40, kWidth,
                                60, top_, nullptr, nullptr, nullptr));
    // Both bars need the same range, page and position, or their thumbs would differ in length or
    // place.
    const SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    SetScrollInfo(owner, SB_HORZ, &si, 1);
    // The window's own bar belongs to its non-client area, which RDW_FRAME includes in the
    // repaint.
    RedrawWindow(owner, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    UpdateWindow(bar);
    const auto whole = Pixels(owner, true);
    // Rows are stored top first and the window is as wide as the control, so the last 200 * 17 =
    // 3400 pixels are exactly the bar.
    const std::vector<std::uint32_t> own(whole.end() - kWidth * kHeight, whole.end()); // its bottom 17 rows
    EXPECT_EQ(Pixels(bar), own);
}

TEST_F(ScrollBarTest, TheBarsMessagesAndFunctions)
{
    Owned bar(Make());
    int low = -1, high = -1;
    // The page of 10 is kept, so the new range ends at position 20 - 10 + 1 = 11 and the old 50 is
    // pulled down to it.
    EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 20), 50); // answers the position before
    SendMessageW(bar, SBM_GETRANGE, WPARAM(&low), LPARAM(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 11); // the page of 10 leaves 11 as the last position
    // 30 is limited to 11 as well, and the answer is again the position before the call.
    EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 30, 1), 11);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 11);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 5, 1), 11);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 5);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
    // With no drag under way the track position equals the position.
    EXPECT_EQ((std::vector<int>{si.nMin, si.nMax, int(si.nPage), si.nPos, si.nTrackPos}),
              (std::vector<int>{0, 20, 10, 5, 5}));
    // Disabled arrows take no press.
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    Click(At(bar, kWidth - 5), 99000);
    Pump();
    EXPECT_TRUE(scrolls_.empty());
    // This disables the right arrow alone and so enables the left one again; of the two clicks
    // below only the second is reported.
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RTDN));
    Click(At(bar, kWidth - 5), 100000);
    Click(At(bar, 4), 101000);
    Pump();
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, GetScrollBarInfoTellsWhereABarIsAndWhetherItIsShownOrEnabled)
{
    // Starts from a cleared structure with its size set for each query, so no field can carry over
    // from an earlier one.
    const auto info = [](HWND hwnd, LONG object, SCROLLBARINFO& out) {
        out = SCROLLBARINFO{};
        out.cbSize = sizeof(SCROLLBARINFO);
        return GetScrollBarInfo(hwnd, object, &out);
    };
    SCROLLBARINFO sbi{};
    // The control: its client area on the screen, the arrows the bar's height long.
    Owned bar(Make());
    ASSERT_TRUE(info(bar, OBJID_CLIENT, sbi));
    const POINT origin = At(bar, 0);
    EXPECT_EQ(sbi.rcScrollBar.left, origin.x);
    EXPECT_EQ(sbi.rcScrollBar.right - sbi.rcScrollBar.left, kWidth);
    // rgstate[0] is the state of the bar as a whole; 0 means shown and enabled.
    EXPECT_EQ(sbi.rgstate[0], 0u);
    EXPECT_EQ(sbi.dxyLineButton, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GT(sbi.xyThumbBottom, sbi.xyThumbTop);
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
    ASSERT_TRUE(info(bar, OBJID_CLIENT, sbi));
    EXPECT_EQ(sbi.rgstate[0], STATE_SYSTEM_UNAVAILABLE);

    // A window's own bars: invisible until shown, then where the non-client area has them.
    Owned window(CreateWindowExW(0, u"ScrollParent", u"", WS_CHILD | WS_VISIBLE, 0, 50, 120, 80, top_,
                                 nullptr, nullptr, nullptr));
    ASSERT_TRUE(info(window, OBJID_HSCROLL, sbi));
    EXPECT_EQ(sbi.rgstate[0], STATE_SYSTEM_INVISIBLE);
    ShowScrollBar(window, SB_HORZ, 1);
    ASSERT_TRUE(info(window, OBJID_HSCROLL, sbi));
    EXPECT_EQ(sbi.rgstate[0], 0u);
    // Measured after the bar is shown, because showing it shortens the client area: the bar then
    // begins at the client's bottom edge.
    RECT client{};
    GetClientRect(window, &client);
    POINT bottom{0, client.bottom};
    ClientToScreen(window, &bottom);
    EXPECT_EQ(sbi.rcScrollBar.top, bottom.y);
    EXPECT_EQ(sbi.rcScrollBar.bottom - sbi.rcScrollBar.top, GetSystemMetrics(SM_CYHSCROLL));
    // Showing the horizontal bar must leave the vertical one hidden.
    ASSERT_TRUE(info(window, OBJID_VSCROLL, sbi));
    EXPECT_EQ(sbi.rgstate[0], STATE_SYSTEM_INVISIBLE);

    // Failures: the size, another object, the client of another class, a window gone.
    const struct
    {
        const char* name;
        HWND hwnd;
        LONG object;
        DWORD size;
        DWORD error;
    } failures[] = {
        {"cbSize 59", window, OBJID_HSCROLL, 59, 87},
        {"another object", window, LONG(0xFFFFFFF7), sizeof(SCROLLBARINFO), 87},
        {"not a scroll bar's client", window, OBJID_CLIENT, sizeof(SCROLLBARINFO), 87},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        sbi = SCROLLBARINFO{};
        sbi.cbSize = f.size;
        // Clears the thread's error, so that a code left by an earlier call cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_FALSE(GetScrollBarInfo(f.hwnd, f.object, &sbi));
        EXPECT_EQ(GetLastError(), f.error);
    }
    // The handle is copied first because window.hwnd is set to null once the window is destroyed,
    // so that the owner no longer names it.
    const HWND gone = window;
    DestroyWindow(window.hwnd);
    window.hwnd = nullptr;
    SetLastError(0);
    EXPECT_FALSE(info(gone, OBJID_HSCROLL, sbi));
    // 1400 is ERROR_INVALID_WINDOW_HANDLE: a dead window is told apart from a bad argument.
    EXPECT_EQ(GetLastError(), 1400u);
}

} // namespace
