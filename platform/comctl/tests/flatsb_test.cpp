// The flat scroll bars over a window's own bars: initialisation, ranges and positions
// read back through both sets of functions, the thickness properties' frame, and the
// failures.
#include "winuser_test_util.h"

#include <platform/comctl.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

using namespace WinTest;

namespace {

// Drives the FlatSB functions against a fresh borderless popup that has both standard bars. SetUp
// creates the window for each test, and Client reads back how much room the bars leave of its 200
// by 150 pixels. The tests compare what the flat functions report with what the ordinary scroll
// functions and the client size show, so a change must hold on both sides.
class FlatScrollBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestClass(u"FlatSBWindow");
        window_.hwnd = CreateWindowExW(0, u"FlatSBWindow", u"", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 100, 100,
                                       200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_.hwnd, nullptr);
    }
    RECT Client() const
    {
        RECT r{};
        GetClientRect(window_, &r);
        return r;
    }
    Owned window_;
};

TEST_F(FlatScrollBarTest, RangesAndPositionsAreTheWindowsOwnBars)
{
    ASSERT_TRUE(InitializeFlatSB(window_));
    EXPECT_TRUE(InitializeFlatSB(window_)) << "a second call changes nothing";
    EXPECT_TRUE(FlatSB_SetScrollRange(window_, SB_VERT, 0, 500, 1));
    // The setter returns the position it replaces, which is still 0.
    EXPECT_EQ(FlatSB_SetScrollPos(window_, SB_VERT, 120, 1), 0);
    SCROLLINFO flat{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(FlatSB_GetScrollInfo(window_, SB_VERT, &flat));
    SCROLLINFO own{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window_, SB_VERT, &own));
    for (const SCROLLINFO& info : {flat, own}) {
        EXPECT_EQ(info.nMin, 0);
        EXPECT_EQ(info.nMax, 500);
        EXPECT_EQ(info.nPos, 120);
    }
    int low = -1, high = -1;
    EXPECT_TRUE(FlatSB_GetScrollRange(window_, SB_VERT, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 500);
    EXPECT_EQ(FlatSB_GetScrollPos(window_, SB_VERT), 120);
    // Only the page is given, so the range and position must survive. Position 120 remains valid,
    // because a page of 100 allows positions up to 500 - 100 + 1 = 401.
    const SCROLLINFO page{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 100, 0, 0};
    FlatSB_SetScrollInfo(window_, SB_VERT, &page, 1);
    EXPECT_EQ(GetScrollPos(window_, SB_VERT), 120);
    EXPECT_TRUE(FlatSB_EnableScrollBar(window_, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_EQ(UninitializeFlatSB(window_), S_OK);
    // The first call ended the flat state, so a second finds nothing to end and says S_FALSE.
    EXPECT_EQ(UninitializeFlatSB(window_), S_FALSE);
}

TEST_F(FlatScrollBarTest, ThicknessPropertiesFrameTheWindowAgain)
{
    int value = 42;
    EXPECT_FALSE(FlatSB_GetScrollProp(window_, WSB_PROP_CXVSCROLL, &value)) << "not initialised";
    // A failed query must leave the caller's variable alone, hence the start value of 42.
    EXPECT_EQ(value, 42);
    ASSERT_TRUE(InitializeFlatSB(window_));
    for (int prop : {WSB_PROP_CXVSCROLL, WSB_PROP_CYHSCROLL, WSB_PROP_CYVSCROLL, WSB_PROP_CXHSCROLL,
                     WSB_PROP_CXHTHUMB, WSB_PROP_CYVTHUMB}) {
        // Reset on each turn, so that a value left by the previous property cannot pass for this
        // one.
        value = 0;
        EXPECT_TRUE(FlatSB_GetScrollProp(window_, prop, &value)) << prop;
        EXPECT_EQ(value, 17) << prop;
    }
    EXPECT_FALSE(FlatSB_GetScrollProp(window_, 0x1000, &value)) << "no such property";

    const RECT before = Client();
    EXPECT_EQ(before.right, 200 - 17);
    EXPECT_EQ(before.bottom, 150 - 17);
    ASSERT_TRUE(FlatSB_SetScrollProp(window_, WSB_PROP_CXVSCROLL, 20, 1));
    // Going from 17 to 20 pixels takes 3 more from the client: 183 becomes 180.
    EXPECT_EQ(Client().right, before.right - 3);
    EXPECT_TRUE(FlatSB_GetScrollProp(window_, WSB_PROP_CXVSCROLL, &value));
    EXPECT_EQ(value, 20);
    ASSERT_TRUE(FlatSB_SetScrollProp(window_, WSB_PROP_VSTYLE, FSB_FLAT_MODE, 0));
    EXPECT_TRUE(FlatSB_GetScrollProp(window_, WSB_PROP_VSTYLE, &value));
    EXPECT_EQ(value, int(FSB_FLAT_MODE));

    ASSERT_TRUE(FlatSB_ShowScrollBar(window_, SB_HORZ, 0));
    EXPECT_EQ(Client().bottom, 150) << "the hidden bar gives its height back";

    // Leaving gives the bars their system size again.
    EXPECT_EQ(UninitializeFlatSB(window_), S_OK);
    // The width returns from 180 to 183. The height is not compared, since the horizontal bar was
    // hidden above.
    EXPECT_EQ(Client().right, 200 - 17);
}

TEST_F(FlatScrollBarTest, ABadWindowFails)
{
    // The handle is copied first, since the test needs its value after the window is destroyed.
    const HWND gone = window_.hwnd;
    DestroyWindow(gone);
    // The error is cleared so that the code checked below must come from the failing call.
    SetLastError(0);
    EXPECT_FALSE(InitializeFlatSB(gone));
    EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
    EXPECT_EQ(UninitializeFlatSB(gone), S_FALSE);
    int value = 7;
    EXPECT_FALSE(FlatSB_GetScrollProp(gone, WSB_PROP_CXVSCROLL, &value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(FlatSB_SetScrollRange(gone, SB_VERT, 0, 10, 0));
}

} // namespace
