// The system's "Button" and "STATIC" classes as children of a recording window:
// clicks through SendInput and their notifications, check states, owner drawing,
// hit testing, and the pixels of their captions.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace WinTest;

namespace {

// Every child gets this id, so it is the middle part of each notification expected below.
constexpr int kId = 42;

// The children are made inside top_, which the base supplies along with the recording. Input is
// aimed through Screen() and its effect read back through Commands() or the pixels.
class ControlsTest : public ParentTest
{
protected:
    ControlsTest() : ParentTest(u"ControlsParent", 300, 200) {}
    // The control id travels in the HMENU argument, as it does for any child window. The caller
    // owns the result and wraps it in Owned.
    HWND Child(const char16_t* cls, DWORD style, const char16_t* text = u"", int x = 10, int y = 10,
               int w = 120, int h = 30)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kId)), nullptr, nullptr);
    }
    // The WM_COMMAND notifications the parent received, as (code, id, sender).
    std::vector<std::tuple<WORD, WORD, HWND>> Commands() const
    {
        std::vector<std::tuple<WORD, WORD, HWND>> out;
        for (const Msg& m : Rec().log) {
            // BN_CLICKED and STN_CLICKED are both 0, so a click of either class has the wParam 42.
            // The sender's handle in lParam is what tells the controls apart.
            if (m.hwnd == top_.hwnd && m.message == WM_COMMAND)
                out.emplace_back(HIWORD(m.wParam), LOWORD(m.wParam), reinterpret_cast<HWND>(m.lParam));
        }
        return out;
    }
    // Input is placed in screen coordinates, while the tests think in those of the control.
    static POINT Screen(HWND hwnd, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }
};

// Columns of the client area holding a pixel of the colour.
std::vector<int> ColumnsWith(HWND hwnd, std::uint32_t colour)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const auto pixels = Pixels(hwnd);
    std::vector<int> columns;
    for (int x = 0; x < r.right; ++x) {
        for (int y = 0; y < r.bottom; ++y) {
            // Pixels are stored row by row from the top, r.right to a row: at a width of 200 the
            // point (3, 2) is element 403.
            if (pixels[std::size_t(y * r.right + x)] == colour) {
                columns.push_back(x);
                // One hit is enough for a column, so each appears once and in rising order.
                // front() and back() are then the left and right ends of the drawing; the result
                // is empty when the colour is missing, and must be checked before they are used.
                break;
            }
        }
    }
    return columns;
}

TEST_F(ControlsTest, ClickSendsClickedAndOnlyAutomaticStylesChangeTheirState)
{
    struct Case
    {
        const char* name;
        DWORD style;
        std::vector<LRESULT> after; // the check state after each of three clicks
    };
    // The automatic kinds step by themselves, two states as 1, 0, 1 and three as 1, 2, 0. The
    // others only report the click and leave the state to the parent.
    const Case cases[] = {
        {"3state", BS_3STATE, {0, 0, 0}},
        {"checkbox", BS_CHECKBOX, {0, 0, 0}},
        {"autocheckbox", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"auto3state", BS_AUTO3STATE, {1, 2, 0}},
        {"pushbutton", BS_PUSHBUTTON, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned button(Child(u"Button", c.style, u"Box"));
        ASSERT_NE(button.hwnd, nullptr);
        Pump(0);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            Rec().log.clear();
            // The clicks are 2000 apart in time, at 10000, 12000 and 14000, so that no two of them
            // make a double click.
            Click(Screen(button, 5 + int(i), 10), 10000 + DWORD(i) * 2000);
            Pump();
            EXPECT_EQ(Commands(),
                      (std::vector<std::tuple<WORD, WORD, HWND>>{{BN_CLICKED, kId, button.hwnd}}));
            EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.after[i]);
        }
        EXPECT_EQ(GetFocus(), button.hwnd); // a press focuses the button
    }
}

TEST_F(ControlsTest, ReleaseOutsideSpaceAndBmClick)
{
    Owned button(Child(u"Button", BS_AUTOCHECKBOX, u"Box"));
    Pump(0);
    // Pressed inside, released outside: no click.
    Button(MOUSEEVENTF_LEFTDOWN, Screen(button, 5, 5), 20000);
    Pump();
    // The button is 120 by 30, so (200, 100) is well outside it. The press alone has sent nothing,
    // and this release must not either.
    Button(MOUSEEVENTF_LEFTUP, Screen(button, 200, 100), 20100);
    Pump();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));

    // Space with the focus: the click comes with the release.
    SetFocus(button);
    // Holding Space down presses the button without clicking it; the state changes with the key's
    // release.
    Key(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(Commands().empty());
    Key(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));

    Rec().log.clear();
    // BM_CLICK is sent and does its work before it returns, so no pump is needed. It goes through
    // the same click and turns the check off again.
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));

    // A disabled button hears no click.
    EnableWindow(button, 0);
    Rec().log.clear();
    Click(Screen(button, 5, 5), 24000);
    Pump();
    // The message is refused just as the pointer is.
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlsTest, SetCheckReadsBack)
{
    struct Case
    {
        DWORD style;
        WPARAM set;
        LRESULT got;
    };
    // Without a third state, a check box takes BST_INDETERMINATE as checked and reads back 1. A
    // push button keeps no check at all and reads 0.
    const Case cases[] = {
        {BS_3STATE, BST_INDETERMINATE, 2},     {BS_3STATE, BST_CHECKED, 1},
        {BS_AUTO3STATE, BST_INDETERMINATE, 2}, {BS_CHECKBOX, BST_INDETERMINATE, 1},
        {BS_AUTOCHECKBOX, BST_UNCHECKED, 0},   {BS_PUSHBUTTON, BST_CHECKED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.set);
        Owned button(Child(u"Button", c.style));
        SendMessageW(button, BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), c.got);
    }
}

TEST_F(ControlsTest, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroup)
{
    // Four siblings in the order made; the first and the fourth begin a group.
    Owned first(Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, u"", 10, 10, 100, 20));
    Owned second(Child(u"Button", BS_AUTORADIOBUTTON, u"", 10, 40, 100, 20));
    Owned third(Child(u"Button", BS_AUTORADIOBUTTON, u"", 10, 70, 100, 20));
    Owned fourth(Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, u"", 10, 100, 100, 20));
    Owned other(Child(u"Button", BS_RADIOBUTTON, u"", 10, 130, 100, 20)); // in the fourth's group
    // BM_SETCHECK sets the one button it is sent to and does not touch its group, so fourth and
    // other can both be checked at the start.
    SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(fourth, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    Pump(0);
    Rec().log.clear();
    Click(Screen(second, 5, 10), 110000);
    Pump();
    // The button clicked is the one to report; first loses its check without a notice.
    EXPECT_EQ(Commands(), (std::vector<std::tuple<WORD, WORD, HWND>>{{BN_CLICKED, kId, second.hwnd}}));
    const auto checks = [&] {
        std::vector<LRESULT> out;
        for (HWND h : {first.hwnd, second.hwnd, third.hwnd, fourth.hwnd, other.hwnd})
            out.push_back(SendMessageW(h, BM_GETCHECK, 0, 0));
        return out;
    };
    // The group of second runs from first to third, because fourth starts a new one with WS_GROUP.
    // So first goes off, and the two checked buttons beyond stay on.
    EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 0, 1, 1}));
    Click(Screen(fourth, 5, 10), 112000);
    Pump();
    // The fourth was checked already; an automatic radio button leaves the others' styles alone.
    EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 0, 1, 1}));
    // A click by message clears the group as well: second goes off and third comes on.
    SendMessageW(third, BM_CLICK, 0, 0);
    EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 0, 1, 1, 1}));
    // BM_SETCHECK knows no third state for a radio button.
    SendMessageW(second, BM_SETCHECK, BST_INDETERMINATE, 0);
    // The value is taken as checked, as for a two-state check box. third was checked before and is
    // not looked at here.
    EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
}

TEST_F(ControlsTest, ARadioButtonReachedWithoutThePointerIsClicked)
{
    Owned radio(Child(u"Button", BS_RADIOBUTTON, u"Radio"));
    Owned push(Child(u"Button", BS_PUSHBUTTON, u"Push", 10, 60));
    Pump(0);
    struct Case
    {
        const char* name;
        WPARAM check;
        std::size_t clicks;
    };
    const Case cases[] = {{"unchecked", BST_UNCHECKED, 1}, {"checked", BST_CHECKED, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageW(radio, BM_SETCHECK, c.check, 0);
        // The focus has to be elsewhere first, or setting it on the radio button would change
        // nothing. The log is cleared after that, to leave out what the move itself sent.
        SetFocus(top_);
        Rec().log.clear();
        // Gaining the focus without a press counts as a click while the button is unchecked, and
        // as none once it is checked.
        SetFocus(radio);
        EXPECT_EQ(Commands().size(), c.clicks);
        EXPECT_EQ(SendMessageW(radio, BM_GETCHECK, 0, 0), LRESULT(c.check)); // the parent decides
    }
    // A press on it focuses it and clicks it once, with the release.
    SendMessageW(radio, BM_SETCHECK, BST_UNCHECKED, 0);
    // The press now has to move the focus as well, and this gain must not add a click to the one
    // of the release.
    SetFocus(push);
    Rec().log.clear();
    Click(Screen(radio, 5, 10), 114000);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<std::tuple<WORD, WORD, HWND>>{{BN_CLICKED, kId, radio.hwnd}}));
    EXPECT_EQ(GetFocus(), radio.hwnd);
    // An automatic one checks itself as it is reached.
    Owned automatic(Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, u"Auto", 10, 100));
    SetFocus(automatic);
    EXPECT_EQ(SendMessageW(automatic, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
}

TEST_F(ControlsTest, SetStyleMakesTheDefaultButtonAndBack)
{
    Owned button(Child(u"Button", BS_PUSHBUTTON, u"OK"));
    UpdateWindow(button);
    // The picture of the plain button is kept, to show that the style changes the drawing and that
    // the way back restores it exactly.
    const auto plain = Pixels(button);
    // The 1 in lParam asks for a redraw, which UpdateWindow then carries out at once. Only the
    // type bits of the style are exchanged.
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, LONG_PTR(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & WS_CHILD); // the rest of the style stays
    UpdateWindow(button);
    EXPECT_NE(Pixels(button), plain); // the default button's frame
    SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, LONG_PTR(BS_PUSHBUTTON));
    UpdateWindow(button);
    EXPECT_EQ(Pixels(button), plain);
}

TEST_F(ControlsTest, ButtonCaptionStandsBesideTheBoxAndGraysWhenDisabled)
{
    // Px() brings a system colour into the form in which Pixels() delivers its values, so that the
    // two can be compared.
    const std::uint32_t text = Px(GetSysColor(COLOR_BTNTEXT));
    const std::uint32_t gray = Px(GetSysColor(COLOR_GRAYTEXT));
    // Both have the same size and caption and differ only in BS_LEFTTEXT, so the columns found can
    // be compared directly.
    Owned right(Child(u"Button", BS_3STATE | BS_VCENTER, u"&Wide WWW", 10, 10, 200, 30));
    Owned left(Child(u"Button", BS_3STATE | BS_VCENTER | BS_LEFTTEXT, u"&Wide WWW", 10, 50, 200, 30));
    UpdateWindow(right);
    UpdateWindow(left);
    const auto r = ColumnsWith(right, text);
    const auto l = ColumnsWith(left, text);
    ASSERT_FALSE(r.empty());
    ASSERT_FALSE(l.empty());
    // The caption stands right of the box, or left of it with BS_LEFTTEXT.
    EXPECT_GT(r.front(), 13);
    EXPECT_LT(l.front(), 4);
    EXPECT_LT(l.back(), r.back());
    // The mnemonic's "&" is not drawn: the caption is as wide as without it.
    Owned plain(Child(u"Button", BS_3STATE | BS_VCENTER, u"Wide WWW", 10, 90, 200, 30));
    UpdateWindow(plain);
    const auto p = ColumnsWith(plain, text);
    ASSERT_FALSE(p.empty());
    // An "&" that was drawn would push the last letter to the right.
    EXPECT_EQ(p.back(), r.back());

    EnableWindow(right, 0);
    UpdateWindow(right);
    // No pixel of the normal text colour may remain, and the gray caption ends in the same column:
    // disabling changes the colour, not the place.
    EXPECT_TRUE(ColumnsWith(right, text).empty());
    EXPECT_EQ(ColumnsWith(right, gray).back(), r.back());
}

TEST_F(ControlsTest, OwnerDrawnStaticAsksTheParentAtEveryPaint)
{
    Owned stat(Child(u"STATIC", SS_OWNERDRAW, u"", 20, 30, 80, 40));
    std::vector<DRAWITEMSTRUCT> items;
    Rec().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd == top_.hwnd && message == WM_DRAWITEM) {
            // The record is copied because it belongs to the sender and is valid only while the
            // message is handled.
            items.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        return std::nullopt;
    };
    // The first paint is done here, outside the count; each turn of the loop then asks for exactly
    // one more.
    UpdateWindow(stat);
    for (int i = 0; i < 2; ++i) {
        items.clear();
        InvalidateRect(stat, nullptr, 1);
        UpdateWindow(stat);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].CtlType, ODT_STATIC);
        EXPECT_EQ(items[0].CtlID, UINT(kId));
        EXPECT_EQ(items[0].hwndItem, stat.hwnd);
        EXPECT_NE(items[0].hDC, nullptr);
        const RECT& r = items[0].rcItem;
        // The rectangle is the whole client area in the control's own coordinates, so it starts at
        // 0, 0 although the window stands at 20, 30.
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 80, 40}));
    }
    UpdateWindow(stat); // nothing invalid: no paint
    // The one entry is left from the last turn of the loop; a further paint would have made it
    // two.
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(ControlsTest, StaticClickReachesTheParentUnlessItNotifies)
{
    Owned quiet(Child(u"STATIC", SS_LEFT, u"Quiet", 10, 10, 80, 30));
    Owned notify(Child(u"STATIC", SS_LEFT | SS_NOTIFY, u"Notify", 10, 60, 80, 30));
    Pump(0);
    SetFocus(top_);
    Rec().log.clear();
    Click(Screen(quiet, 5, 5), 30000);
    Pump();
    // Without SS_NOTIFY a static control lets hit testing pass through it, so the parent gets the
    // press and the release as its own and no WM_COMMAND.
    EXPECT_EQ(Messages(top_, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(Commands().empty());

    Rec().log.clear();
    Click(Screen(notify, 5, 5), 32000);
    Pump();
    // With SS_NOTIFY the control takes the mouse itself, and the parent hears of it by
    // notification alone.
    EXPECT_TRUE(Messages(top_, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    EXPECT_EQ(Commands(), (std::vector<std::tuple<WORD, WORD, HWND>>{{STN_CLICKED, kId, notify.hwnd}}));
    EXPECT_EQ(GetFocus(), top_.hwnd); // a static window takes no focus
    // SetFocus answers null for either kind, and the focus stays where it was.
    EXPECT_EQ(SetFocus(notify), nullptr);
    EXPECT_EQ(SetFocus(quiet), nullptr);
    EXPECT_EQ(GetFocus(), top_.hwnd);
}

TEST_F(ControlsTest, StaticCaptionAlignment)
{
    const std::uint32_t text = Px(GetSysColor(COLOR_WINDOWTEXT));
    // The limits are columns of a window 200 wide. A 200 for the first or a 0 for the last leaves
    // that side open: only the left caption is held to its start and the right one to its end.
    struct Case
    {
        const char* name;
        DWORD style;
        int firstAtMost;
        int lastAtLeast;
    };
    const Case cases[] = {
        {"left", SS_LEFT, 2, 0},
        {"center", SS_CENTER, 200, 0},
        {"right", SS_RIGHT, 200, 196},
    };
    std::vector<int> firsts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned stat(Child(u"STATIC", c.style, u"WW", 0, 0, 200, 30));
        UpdateWindow(stat);
        const auto columns = ColumnsWith(stat, text);
        ASSERT_FALSE(columns.empty());
        EXPECT_LE(columns.front(), c.firstAtMost);
        EXPECT_GE(columns.back(), c.lastAtLeast);
        firsts.push_back(columns.front());
        // The background around the caption is the button face.
        EXPECT_EQ(Pixels(stat)[std::size_t(29 * 200 + 199 - (c.style == SS_RIGHT ? 199 : 0))],
                  Px(GetSysColor(COLOR_BTNFACE)));
    }
    // The same text starts further right with each alignment, which also places the centred one
    // between the other two.
    EXPECT_LT(firsts[0], firsts[1]);
    EXPECT_LT(firsts[1], firsts[2]);
    // The centred caption's middle is the window's.
    Owned stat(Child(u"STATIC", SS_CENTER, u"WW", 0, 0, 200, 30));
    UpdateWindow(stat);
    const auto columns = ColumnsWith(stat, text);
    // The last column belongs to the caption, so its right edge is one further: columns 90 to 109
    // have their middle at (90 + 109 + 1) / 2 = 100.
    EXPECT_NEAR((columns.front() + columns.back() + 1) / 2.0, 100.0, 1.0);
}

TEST_F(ControlsTest, PrefixUnlessNoPrefix)
{
    const std::uint32_t text = Px(GetSysColor(COLOR_WINDOWTEXT));
    // Both captions begin at the left edge, so the last column measures their width. In the first
    // the doubled "&" stands for a single one; with SS_NOPREFIX both are drawn.
    Owned plain(Child(u"STATIC", SS_LEFT, u"&&W", 0, 0, 200, 30));
    Owned raw(Child(u"STATIC", SS_LEFT | SS_NOPREFIX, u"&&W", 0, 40, 200, 30));
    UpdateWindow(plain);
    UpdateWindow(raw);
    const auto p = ColumnsWith(plain, text);
    const auto r = ColumnsWith(raw, text);
    ASSERT_FALSE(p.empty());
    ASSERT_FALSE(r.empty());
    EXPECT_LT(p.back(), r.back()); // "&W" is narrower than "&&W"
}

} // namespace
