// The multiple-document client: activation and its messages, the window menu's
// list, next and previous, the arrangements, maximising, the keys and
// LockWindowUpdate, on a frame whose client is 600 x 400.
#include "winuser_test_util.h"

#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;
using namespace WinTest;

namespace {

// Builds a real frame window with a menu bar and an MDICLIENT, drives them with window messages
// and simulated input, and compares activation, z-order, placement, titles and menu texts with
// fixed expectations. In the fixture, one recorded procedure serves frame and documents alike: the
// answer set in SetUp sends each message on to the frame's or the child's MDI default procedure,
// so the tests depend on that routing. Helpers read the state back through public calls, in client
// coordinates where places matter. The constant is the first child ID; children count up from it
// in order of creation.
constexpr UINT kFirst = 0xFF00;

WNDPROC gClientProc = nullptr;
int gClientPaints = 0;

// Counts paints and passes every message on, so the client behaves as before. gClientProc has to
// hold the procedure this one replaced. It is called through CallWindowProcW because the value
// SetWindowLongPtrW returns need not be a plain function pointer.
LRESULT CountingClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++gClientPaints;
    return CallWindowProcW(gClientProc, hwnd, message, wParam, lParam);
}

// Takes a size where RECT takes edges: Rect(300, 0, 300, 400) is {300, 0, 600, 400}.
RECT Rect(int x, int y, int w, int h)
{
    return RECT{x, y, x + w, y + h};
}

class MdiTest : public testing::Test
{
protected:
    // The order matters: the window menu must exist before the client, which receives it in its
    // creation data, and the client before the answer, which hands client_ to DefFrameProcW.
    void SetUp() override
    {
        TestClass(u"MdiFrame");
        TestClass(u"MdiDoc");
        Rec().Clear();
        windowMenu_ = CreatePopupMenu();
        // This item keeps position 0, which is why Listing starts reading at 1.
        AppendMenuW(windowMenu_, MF_STRING, 1, u"&Cascade");
        bar_ = CreateMenu();
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu_), u"&Window");
        // Larger than the 600 x 400 client it will hold, and created hidden; ShowWindow below
        // shows it once the routing is in place.
        frame_.hwnd = CreateWindowExW(0, u"MdiFrame", u"F", WS_OVERLAPPEDWINDOW, 40, 30, 700, 560, nullptr,
                                      nullptr, nullptr, nullptr);
        SetMenu(frame_, bar_);
        RECT fc{};
        GetClientRect(frame_, &fc);
        CLIENTCREATESTRUCT ccs{windowMenu_, kFirst};
        client_ = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                  600, 400, frame_, nullptr, nullptr, &ccs);
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_NE(client_, nullptr);
        // Children are recognised by their extended style, not by a list of handles, because their
        // first messages arrive before CreateMDIWindowW has returned a handle.
        Rec().answer = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (h == frame_.hwnd)
                return DefFrameProcW(h, client_, m, w, l);
            if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_MDICHILD)
                return DefMDIChildProcW(h, m, w, l);
            return std::nullopt;
        };
        ShowWindow(frame_, SW_SHOW);
        Pump();
        // Drops the messages of creating and showing the frame, so a test's log holds its own
        // messages only.
        Rec().log.clear();
    }
    // The handler and the update lock outlive a window, so both are reset here even if a test
    // stopped half way. The frame goes while the answer is still set, so the messages of its
    // destruction take the usual route.
    void TearDown() override
    {
        SetMdiMoreWindowsHandler(nullptr);
        LockWindowUpdate(nullptr);
        if (IsWindow(frame_))
            DestroyWindow(frame_);
        frame_.hwnd = nullptr;
        Rec().Clear();
    }
    // Only the title is required. With CW_USEDEFAULT the client picks place and size; the
    // arrangement tests pass explicit ones. A new child becomes the active one.
    HWND Make(const char16_t* title, DWORD style = 0, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
              int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT)
    {
        return CreateMDIWindowW(u"MdiDoc", title, style, x, y, cx, cy, client_, nullptr, 0);
    }
    // The client returns the active child, or null when it has none, and writes the maximised flag
    // through lParam if a pointer is given.
    HWND Active(BOOL* maximized = nullptr)
    {
        return reinterpret_cast<HWND>(SendMessageW(client_, WM_MDIGETACTIVE, 0, LPARAM(maximized)));
    }
    // The client's children, top of the z-order first.
    std::vector<HWND> Order()
    {
        std::vector<HWND> out;
        for (HWND h = GetWindow(client_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            out.push_back(h);
        return out;
    }
    // GetWindowRect answers in screen coordinates; mapping both corners makes the result
    // independent of where the frame stands.
    RECT Placed(HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // The window menu's texts after its own item, with "*" before a checked one.
    std::vector<std::u16string> Listing()
    {
        std::vector<std::u16string> out;
        const int n = GetMenuItemCount(windowMenu_);
        for (int i = 1; i < n; ++i) {
            const UINT state = GetMenuState(windowMenu_, UINT(i), MF_BYPOSITION);
            // A separator has no text to fetch, so it is listed as "-".
            if (state & MF_SEPARATOR) {
                out.push_back(u"-");
                continue;
            }
            char16_t text[64]{};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STRING;
            info.dwTypeData = text;
            // On input the buffer's size, on return the length of the text, from which the string
            // below is built.
            info.cch = 64;
            GetMenuItemInfoW(windowMenu_, UINT(i), 1, &info);
            out.push_back(((state & MF_CHECKED) ? u"*" : u"") + std::u16string(text, info.cch));
        }
        return out;
    }
    std::u16string Title(HWND hwnd)
    {
        char16_t text[128]{};
        GetWindowTextW(hwnd, text, 128);
        return text;
    }
    // The step between cascaded children: a caption's height plus a sizing border.
    int D() const { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME); }

    Owned frame_;
    HWND client_ = nullptr;
    HMENU bar_ = nullptr;
    HMENU windowMenu_ = nullptr;
};

// Creating A activates it with no predecessor, hence wParam 0. Creating B first tells A that it
// loses activation, then B that it gains it; both get the same pair, A in wParam and B in lParam.
TEST_F(MdiTest, ActivationSendsItsMessagesInOrderAndAPressActivates)
{
    const HWND a = Make(u"A");
    const HWND b = Make(u"B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(GetWindowLongPtrW(a, GWLP_ID), LONG_PTR(kFirst));
    EXPECT_EQ(GetWindowLongPtrW(b, GWLP_ID), LONG_PTR(kFirst + 1));
    EXPECT_EQ(GetParent(a), client_);

    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> seen;
    for (const Msg& m : Rec().log) {
        if (m.message == WM_MDIACTIVATE || m.message == WM_NCACTIVATE)
            seen.emplace_back(m.hwnd, m.message, m.wParam, m.lParam);
    }
    const std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> expected = {
        {a, WM_NCACTIVATE, 1, 0}, {a, WM_MDIACTIVATE, 0, LPARAM(a)},
        {a, WM_NCACTIVATE, 0, 0}, {a, WM_MDIACTIVATE, WPARAM(a), LPARAM(b)},
        {b, WM_NCACTIVATE, 1, 0}, {b, WM_MDIACTIVATE, WPARAM(a), LPARAM(b)},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(Order(), (std::vector<HWND>{b, a}));
    EXPECT_EQ(GetFocus(), b);

    // A press into A's client area, where B does not cover it.
    Pump();
    POINT p{5, 5};
    ClientToScreen(a, &p);
    ASSERT_EQ(WindowFromPoint(p), a);
    Click(p);
    Pump();
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(Order(), (std::vector<HWND>{a, b}));
}

TEST_F(MdiTest, TheWindowMenuListsTheChildrenAndFollowsThem)
{
    const HWND a = Make(u"A");
    const HWND b = Make(u"B");
    EXPECT_EQ(Listing(), (std::vector<std::u16string>{u"-", u"&1 A", u"*&2 B"}));

    // The command carries the child's ID and goes to the frame, whose default procedure leads it
    // to the client. The list keeps its order of creation; only the check mark moves.
    SendMessageW(frame_, WM_COMMAND, kFirst, 0); // "&1 A" chosen
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(Listing(), (std::vector<std::u16string>{u"-", u"*&1 A", u"&2 B"}));

    SetWindowTextW(b, u"C");
    EXPECT_EQ(Listing(), (std::vector<std::u16string>{u"-", u"*&1 A", u"&2 C"}));

    // Numbers close up: B becomes the first child.
    DestroyWindow(a);
    EXPECT_EQ(GetWindowLongPtrW(b, GWLP_ID), LONG_PTR(kFirst));
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(Listing(), (std::vector<std::u16string>{u"-", u"*&1 C"}));
    SendMessageW(client_, WM_MDIDESTROY, WPARAM(b), 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Active(), nullptr);
    // With the last child the separator goes too, leaving only the menu's own item.
    EXPECT_EQ(Listing(), std::vector<std::u16string>{});
}

TEST_F(MdiTest, ATenthChildIsReachedThroughMoreWindows)
{
    std::vector<HWND> children;
    for (int i = 0; i < 10; ++i)
        children.push_back(Make(std::u16string(1, char16_t(u'a' + i)).c_str()));
    const std::vector<std::u16string> listing = Listing();
    // A separator, nine children and the "More Windows" item make 11. Index 9 is therefore the
    // ninth child, 'a' + 8 = 'i'.
    ASSERT_EQ(listing.size(), 11u);
    EXPECT_EQ(listing[9], u"&9 i");
    EXPECT_EQ(listing[10], u"&More Windows...");
    // Static, so that the handler can set it without capturing anything.
    static HWND asked = nullptr;
    SetMdiMoreWindowsHandler([](HWND client) { asked = client; });
    // The item's ID follows the ninth child's, kFirst + 8.
    SendMessageW(frame_, WM_COMMAND, kFirst + 9, 0);
    EXPECT_EQ(asked, client_);
    // With nine the item is gone and the ninth is listed instead.
    DestroyWindow(children[0]);
    // The former tenth child moves up to ninth, and is checked because it was created last and is
    // still active.
    EXPECT_EQ(Listing().back(), u"*&9 j");
}

TEST_F(MdiTest, NextAndPreviousCycleThroughTheZOrder)
{
    const HWND a = Make(u"A");
    const HWND b = Make(u"B");
    const HWND c = Make(u"C");
    ASSERT_EQ(Order(), (std::vector<HWND>{c, b, a}));
    // Next sends the top child to the bottom, so c, b, a becomes b, a, c. Previous brings the
    // bottom child to the top, so a, c, b becomes b, a, c.
    const struct
    {
        bool previous;
        HWND active;
        std::vector<HWND> order;
    } steps[] = {
        {false, b, {b, a, c}},
        {false, a, {a, c, b}},
        {true, b, {b, a, c}},
    };
    for (const auto& step : steps) {
        SendMessageW(client_, WM_MDINEXT, 0, step.previous);
        EXPECT_EQ(Active(), step.active);
        EXPECT_EQ(Order(), step.order);
    }
    // The same from the keys, through the frame's translation.
    const auto press = [this](int vk, bool shift) {
        Key(VK_CONTROL, true);
        if (shift)
            Key(VK_SHIFT, true);
        Pump();
        const MSG msg{GetFocus(), WM_KEYDOWN, WPARAM(vk), 0, 0};
        const BOOL taken = TranslateMDISysAccel(client_, &msg);
        if (shift)
            Key(VK_SHIFT, false);
        Key(VK_CONTROL, false);
        Pump();
        return taken;
    };
    // Continues from the order the steps above left, b, a, c; each row starts where the one before
    // it ended.
    const struct
    {
        int vk;
        bool shift;
        HWND active;
        std::vector<HWND> order;
    } keys[] = {
        {VK_F6, false, a, {a, c, b}},
        {VK_F6, true, b, {b, a, c}},
        {VK_TAB, false, a, {a, c, b}},
        {VK_TAB, true, b, {b, a, c}},
    };
    for (const auto& k : keys) {
        EXPECT_TRUE(press(k.vk, k.shift)) << k.vk;
        EXPECT_EQ(Active(), k.active) << k.vk << k.shift;
        EXPECT_EQ(Order(), k.order) << k.vk << k.shift;
    }
    // A key that is no MDI shortcut is not taken, even with Ctrl held.
    EXPECT_FALSE(press('A', false));
    Rec().log.clear();
    EXPECT_TRUE(press(VK_F4, false));
    EXPECT_EQ(Messages(b, {WM_CLOSE}), std::vector<UINT>{WM_CLOSE});
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Active(), a);
}

TEST_F(MdiTest, ArrangementsFollowTheirRules)
{
    const int d = D();
    const HWND a = Make(u"A", 0, 5, 5, 100, 100);
    const HWND b = Make(u"B", 0, 15, 15, 100, 100);
    const HWND c = Make(u"C", 0, 25, 25, 100, 100);
    SendMessageW(client_, WM_MDICASCADE, 0, 0);
    // Three children take two steps, so each is 2 * d smaller than the client and the last one, at
    // 2 * d, ends exactly at 600 and 400. Placing starts from the bottom of the z-order, so c
    // stays in front.
    EXPECT_EQ(Placed(a), Rect(0, 0, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(Placed(b), Rect(d, d, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(Placed(c), Rect(2 * d, 2 * d, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(Order().front(), c);

    SendMessageW(c, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(c));
    const struct
    {
        WPARAM how;
        RECT first, second;
    } tiles[] = {
        {MDITILE_VERTICAL, Rect(0, 0, 300, 400), Rect(300, 0, 300, 400)},
        {MDITILE_HORIZONTAL, Rect(0, 0, 600, 200), Rect(0, 200, 600, 200)},
    };
    // The top of the z-order takes the first cell; the minimised child is left out.
    SendMessageW(client_, WM_MDIACTIVATE, WPARAM(b), 0);
    for (const auto& t : tiles) {
        SendMessageW(client_, WM_MDITILE, t.how, 0);
        EXPECT_EQ(Placed(b), t.first) << t.how;
        EXPECT_EQ(Placed(a), t.second) << t.how;
        EXPECT_TRUE(IsIconic(c));
    }
    // Moves the icon away from its place, so that the arrangement has something to correct. It
    // returns to the bottom left, in a cell as large as the minimised spacing.
    SetWindowPos(c, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(client_, WM_MDIICONARRANGE, 0, 0);
    EXPECT_EQ(Placed(c), Rect(0, 400 - GetSystemMetrics(SM_CYMINSPACING), GetSystemMetrics(SM_CXMINSPACING),
                              GetSystemMetrics(SM_CYMINSPACING)));
    // A second icon goes right of the first.
    SendMessageW(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(Placed(a).left, GetSystemMetrics(SM_CXMINSPACING));
}

TEST(MdiTileTest, ManyChildrenFillColumnsWithTheLastTakingTheRest)
{
    // Five children in ⌈√5⌉ = 3 columns of one, one and three rows, at 600 x 400.
    TestClass(u"MdiFrame");
    TestClass(u"MdiDoc");
    Owned frame(Popup(u"MdiFrame", 40, 30, 600, 400));
    CLIENTCREATESTRUCT ccs{nullptr, kFirst};
    const HWND client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 600, 400,
                                        frame, nullptr, nullptr, &ccs);
    std::vector<HWND> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(CreateMDIWindowW(u"MdiDoc", u"x", 0, 0, 0, 50, 50, client, nullptr, 0));
    SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    // Columns are 600 / 3 = 200 wide. The rows of the last one are 400 / 3 = 133 high, and the
    // final row takes the remaining 400 - 266 = 134.
    const RECT expected[] = {Rect(0, 0, 200, 400), Rect(200, 0, 200, 400), Rect(400, 0, 200, 133),
                             Rect(400, 133, 200, 133), Rect(400, 266, 200, 134)};
    // The newest child is the top of the z-order, the first placed.
    for (int i = 0; i < 5; ++i) {
        RECT r{};
        // Reversed index: cell 0 belongs to made[4], the newest child.
        GetWindowRect(made[std::size_t(4 - i)], &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r, expected[i]) << i;
    }
    Rec().Clear();
}

TEST_F(MdiTest, AMaximisedChildCoversTheClientAndHandsItsStateOn)
{
    const HWND a = Make(u"A");
    const HWND b = Make(u"B");
    Rec().log.clear();
    ShowWindow(b, SW_MAXIMIZE);
    const auto minmax = First(b, WM_GETMINMAXINFO);
    ASSERT_TRUE(minmax);
    BOOL maximized = 0;
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_TRUE(maximized);
    RECT cr{};
    GetClientRect(b, &cr);
    // The maximised child's client area, not its outer rectangle, fills the MDI client; its
    // borders fall outside, so the two origins below agree.
    EXPECT_EQ(cr, Rect(0, 0, 600, 400));
    POINT origin{0, 0};
    ClientToScreen(b, &origin);
    POINT clientOrigin{0, 0};
    ClientToScreen(client_, &clientOrigin);
    EXPECT_EQ(origin.x, clientOrigin.x);
    EXPECT_EQ(origin.y, clientOrigin.y);
    EXPECT_EQ(Title(frame_), u"F - [B]");
    // The frame's own title changes under the composition.
    SetWindowTextW(frame_, u"G");
    EXPECT_EQ(Title(frame_), u"G - [B]");

    // Activating another child while one is maximised passes the state on: a is maximised, b
    // restored, and the title follows.
    SendMessageW(client_, WM_MDIACTIVATE, WPARAM(a), 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(Title(frame_), u"G - [A]");
    SendMessageW(client_, WM_MDIRESTORE, WPARAM(a), 0);
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(Title(frame_), u"G");
}

TEST_F(MdiTest, TheBarsCloseButtonClosesTheMaximisedChild)
{
    const HWND a = Make(u"A");
    const HWND b = Make(u"B");
    SendMessageW(client_, WM_MDIMAXIMIZE, WPARAM(b), 0);
    Pump();
    RECT bar{};
    ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 0, &bar));
    RECT client{};
    GetClientRect(frame_, &client);
    // The menu bar lies above the client area but shares its right edge, so only the x of this
    // point is used; the bar's top comes from its first item.
    POINT right{client.right, 0};
    ClientToScreen(frame_, &right);
    // The close button is the last of the three at the bar's right end.
    const int size = GetSystemMetrics(SM_CYMENU) - 4;
    const POINT close{right.x - 2 - size / 2, bar.top + 2 + size / 2};
    Click(close);
    Pump();
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Active(), a);
    EXPECT_TRUE(IsZoomed(a));
}

TEST_F(MdiTest, ALockedClientPaintsNothingUntilItIsUnlocked)
{
    gClientProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingClientProc)));
    // Works off paints still due from SetUp, so the count below starts from zero with none
    // waiting.
    Pump();
    gClientPaints = 0;
    ASSERT_TRUE(LockWindowUpdate(client_));
    Rec().log.clear();
    const HWND a = Make(u"A");
    Pump();
    EXPECT_EQ(gClientPaints, 0);
    EXPECT_TRUE(Messages(a, {WM_PAINT}).empty());

    // A value other than 0, so the check below shows that the refused call itself set the error to
    // 0.
    SetLastError(5);
    EXPECT_FALSE(LockWindowUpdate(frame_));
    EXPECT_EQ(GetLastError(), 0u);

    EXPECT_TRUE(LockWindowUpdate(nullptr));
    Pump();
    // What became invalid under the lock was kept, and comes as a single paint for the client and
    // one for the child.
    EXPECT_EQ(gClientPaints, 1);
    EXPECT_EQ(Messages(a, {WM_PAINT}).size(), 1u);
    EXPECT_TRUE(LockWindowUpdate(nullptr)); // nothing locked

    // A destroyed locked window frees the lock.
    ASSERT_TRUE(LockWindowUpdate(a));
    DestroyWindow(a);
    // Succeeds only if the lock on a is gone, since a second lock is refused while one is held.
    // TearDown releases this one.
    EXPECT_TRUE(LockWindowUpdate(frame_));
    SetWindowLongPtrW(client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gClientProc));
}

} // namespace
