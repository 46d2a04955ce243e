// TrackPopupMenu's loop on the one pump: the owner's messages in order, the keys,
// letters and mouse that choose or end, the popup's placement and its pixels. The
// loop is modal, so each test drives it from the owner's timer: every tick runs the
// next step of a script (the ticks between let the popup paint).
#include "winuser_test_util.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace WinTest;

namespace {

constexpr UINT kTimer = 77;
// A message with no part in menus. It is queued before the loop starts, to show that the loop
// dispatches it like any other.
constexpr UINT kPosted = WM_USER + 5;

// The first popup the thread has, or null when none is open. Each timer tick hands it to the step
// it runs.
HWND ThePopup()
{
    const std::vector<HWND> all = ThreadPopups();
    return all.empty() ? nullptr : all.front();
}

int OpenPopups()
{
    return int(ThreadPopups().size());
}

class MenuLoopTest : public ParentTest
{
protected:
    MenuLoopTest() : ParentTest(u"MenuOwner", 300, 200) {}
    void SetUp() override
    {
        ParentTest::SetUp();
        // "&Eins" (1), a separator, "&Zwei" (2), "Drei" (3, grey).
        AppendMenuW(menu_, MF_STRING, 1, u"&Eins");
        AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu_, MF_STRING, 2, u"&Zwei");
        AppendMenuW(menu_, MF_STRING | MF_GRAYED, 3, u"Drei");
        // A value returned here is the message's answer. An empty optional leaves the message to
        // its usual handling.
        Rec().answer = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (hwnd == top_.hwnd && message == WM_TIMER && wParam == kTimer) {
                // step_ moves on before the step's body runs. A step that throws, or that lets
                // another tick in, is therefore not run twice.
                if (step_ < steps_.size())
                    steps_[step_++](ThePopup());
                else
                    KillTimer(top_, kTimer);
                return 0;
            }
            // The owner's answer to a letter no item has: the action in the high word and an
            // item's position in the low one. The default of 0 asks for nothing.
            if (hwnd == top_.hwnd && message == WM_MENUCHAR)
                return menuChar_;
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        KillTimer(top_, kTimer);
        DestroyMenu(menu_);
        ParentTest::TearDown();
    }
    // Runs the loop with the script on the timer's ticks.
    BOOL Track(UINT flags, std::vector<std::function<void(HWND)>> steps, int x = 150, int y = 150)
    {
        // x and y are screen coordinates. With TPM_RETURNCMD the result is the chosen id or 0 for
        // none. Without it the result is 1 even when Escape ended the loop.
        return Scripted(std::move(steps),
                        [&] { return TrackPopupMenu(menu_, flags, x, y, 0, top_, nullptr); });
    }
    // Starts a loop through `start`, with the script on the timer's ticks.
    template <class Start>
    std::invoke_result_t<Start> Scripted(std::vector<std::function<void(HWND)>> steps, Start start)
    {
        // Script and counter are set before the timer starts, as the first tick already uses both.
        // `start` must return a value and come back only when its loop is over.
        steps_ = std::move(steps);
        step_ = 0;
        SetTimer(top_, kTimer, 20);
        const std::invoke_result_t<Start> r = start();
        KillTimer(top_, kTimer);
        // A choice is announced by a posted WM_COMMAND, so the queue is run once more before a
        // test looks at the log.
        Pump(0);
        return r;
    }
    void PostKeys(std::vector<WPARAM> keys)
    {
        // The keys go to the owner and not to the popup, which never becomes active. They may be
        // posted before the loop starts: they wait in the queue until it reads them.
        for (WPARAM k : keys)
            PostMessageW(top_, WM_KEYDOWN, k, 0);
    }
    // The owner's messages of one kind, in the order they came, for tests that look at each one's
    // parameters.
    std::vector<Msg> Logged(UINT message) const
    {
        std::vector<Msg> out;
        for (const Msg& m : Rec().log)
            if (m.hwnd == top_.hwnd && m.message == message)
                out.push_back(m);
        return out;
    }
    HMENU menu_ = CreatePopupMenu();
    LRESULT menuChar_ = 0;
    std::vector<std::function<void(HWND)>> steps_;
    std::size_t step_ = 0;
};

TEST_F(MenuLoopTest, TheOwnerHearsTheLoopInOrderAndTheQueueRunsOn)
{
    PostMessageW(top_, kPosted, 0, 0);
    // Taken before the loop and again within it, to show that opening the popup leaves the owner
    // active.
    const HWND activeBefore = GetActiveWindow();
    HWND active = nullptr;
    const BOOL r = Track(0, {[&](HWND) {
                             active = GetActiveWindow();
                             PostKeys({VK_DOWN, VK_DOWN, VK_RETURN});
                         }});
    EXPECT_EQ(activeBefore, top_.hwnd);
    EXPECT_EQ(active, top_.hwnd); // the popup never takes the activation
    EXPECT_EQ(r, 1);
    // kPosted comes ahead of the first timer tick, so it was dispatched inside the loop. The first
    // two WM_MENUSELECT belong to the two Down keys, the third to the closing of the menu, and
    // WM_COMMAND follows when the loop is already over.
    EXPECT_EQ(
        Messages(top_, {WM_ENTERMENULOOP, WM_INITMENUPOPUP, kPosted, WM_TIMER, WM_MENUSELECT,
                        WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}),
        (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, kPosted, WM_TIMER, WM_MENUSELECT,
                           WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND}));
    // 1 for a loop begun by TrackPopupMenu. A loop on the menu bar sends 0.
    EXPECT_EQ(First(top_, WM_ENTERMENULOOP)->wParam, 1u);
    EXPECT_EQ(First(top_, WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(menu_));
    const std::vector<Msg> selects = Logged(WM_MENUSELECT);
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(LOWORD(selects[0].wParam), 1); // the separator is skipped
    EXPECT_EQ(LOWORD(selects[1].wParam), 2);
    EXPECT_EQ(selects[1].lParam, reinterpret_cast<LPARAM>(menu_));
    // The selection sent at the end: all flag bits set and no menu, which tells the owner that the
    // menu has closed.
    EXPECT_EQ(HIWORD(selects[2].wParam), 0xFFFF);
    EXPECT_EQ(selects[2].lParam, 0);
    const Msg command = *First(top_, WM_COMMAND);
    EXPECT_EQ(command.wParam, 2u);
    EXPECT_EQ(command.lParam, 0);
    EXPECT_FALSE(ThePopup()); // the popup is gone
}

TEST_F(MenuLoopTest, KeysAndLettersChooseOrEnd)
{
    struct Case
    {
        const char* what;
        std::vector<WPARAM> keys;
        char16_t letter; // a WM_CHAR after the keys, when not 0
        // Goes into `menuChar_`. A shifted action leaves the low word 0, so MNC_EXECUTE chooses
        // the item at position 0, "&Eins", and the answer is 1.
        LRESULT menuChar;
        UINT flags;
        BOOL answer;
        bool command;
    };
    // Nothing is selected at first, so Up goes to the last item, "Drei", and a second Up to
    // "&Zwei", giving 2. The letter z matches "&Zwei" and chooses it at once, while q matches no
    // item and is put to the owner.
    const std::vector<Case> cases = {
        {"Down, Enter: the id", {VK_DOWN, VK_RETURN}, 0, 0, TPM_RETURNCMD, 1, false},
        {"Escape: none", {VK_ESCAPE}, 0, 0, TPM_RETURNCMD, 0, false},
        {"Alt: none", {VK_MENU}, 0, 0, TPM_RETURNCMD, 0, false},
        {"Up wraps to the grey item, which Enter does not choose",
         {VK_UP, VK_RETURN, VK_ESCAPE},
         0,
         0,
         TPM_RETURNCMD,
         0,
         false},
        {"Up, Up, Enter", {VK_UP, VK_UP, VK_RETURN}, 0, 0, TPM_RETURNCMD, 2, false},
        {"a letter chooses its item", {}, u'z', 0, TPM_RETURNCMD, 2, false},
        {"WM_MENUCHAR's MNC_EXECUTE", {}, u'q', LRESULT(MNC_EXECUTE) << 16, TPM_RETURNCMD, 1, false},
        {"WM_MENUCHAR's MNC_CLOSE", {}, u'q', LRESULT(MNC_CLOSE) << 16, TPM_RETURNCMD, 0, false},
        {"TPM_NONOTIFY posts nothing", {VK_DOWN, VK_RETURN}, 0, 0, TPM_NONOTIFY, 1, false},
        {"Escape posts nothing", {VK_ESCAPE}, 0, 0, 0, 1, false},
        {"a choice posts WM_COMMAND", {VK_DOWN, VK_RETURN}, 0, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        Rec().log.clear();
        menuChar_ = c.menuChar;
        // All input is queued before the loop starts, so the script can stay empty: the loop finds
        // the keys waiting and ends by them.
        PostKeys(c.keys);
        if (c.letter)
            PostMessageW(top_, WM_CHAR, c.letter, 0);
        EXPECT_EQ(Track(c.flags, {}), c.answer) << c.what;
        EXPECT_EQ(First(top_, WM_COMMAND).has_value(), c.command) << c.what;
        // The owner is asked just for q. A letter that an item has is settled without it.
        EXPECT_EQ(Logged(WM_MENUCHAR).size(), c.letter == u'q' ? 1u : 0u) << c.what;
    }
}

TEST_F(MenuLoopTest, ASecondLoopFailsUnlessRecursiveAndEndMenuEndsTheLoop)
{
    // Neither TRUE nor FALSE, so the 0 checked below can only come from the nested call.
    BOOL nested = -1;
    std::uint32_t error = 0;
    const BOOL r = Track(TPM_RETURNCMD, {[&](HWND) {
                             SetLastError(0);
                             // Fails at once, without a loop of its own, and leaves the running
                             // one intact: the EndMenu after it still finds a loop to end.
                             nested = TrackPopupMenu(menu_, 0, 10, 10, 0, top_, nullptr);
                             error = GetLastError();
                             EXPECT_TRUE(EndMenu());
                         }});
    EXPECT_EQ(r, 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(error, ERROR_POPUP_ALREADY_ACTIVE);
    EXPECT_FALSE(EndMenu()); // no loop runs
}

// Steps that outlast the timer's interval keep a tick always due; Qt still gets its
// turn between them, and the Escape its posted event stands for (input read from the
// display) ends the loop at the next step. The last step ends the loop itself, so a
// starved loop ends too.
TEST_F(MenuLoopTest, ABusyTimerLeavesQtATurnAndItsInputEndsTheLoop)
{
    // How many steps had begun when Qt delivered the event. Empty if it never did.
    std::optional<std::size_t> deliveredAt;
    // Each step spins for 40 ms against an interval of 20 ms, so the next tick is already due when
    // a step returns.
    std::vector<std::function<void(HWND)>> steps(10, [](HWND) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    // A copy taken before the first step is replaced. The new step holds it by value, as calling
    // steps.front() from there would call itself.
    const auto busy = steps.front();
    steps.front() = [&, busy](HWND popup) {
        // Queued, so the lambda does not run inside this step but when Qt next handles its events.
        // Just then it posts the Escape.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                deliveredAt = step_;
                PostKeys({VK_ESCAPE});
            },
            Qt::QueuedConnection);
        busy(popup);
    };
    steps.back() = [](HWND) { EndMenu(); };
    // Escape and the EndMenu of the last step both give 0. The checks that follow are what tell
    // the two endings apart.
    EXPECT_EQ(Track(TPM_RETURNCMD, std::move(steps)), 0);
    ASSERT_TRUE(deliveredAt.has_value()) << "Qt got no turn in the loop";
    // At most 2 means that the event came before the third of the ten steps began.
    EXPECT_LE(*deliveredAt, 2u);
}

TEST_F(MenuLoopTest, TheMouseChoosesAndAPressOutsideEndsUnseen)
{
    RECT seen{};
    // The point is 3 + 19 + 9 + 5 = 36 below the popup's top, and "&Zwei" covers the rows 31 to
    // 49. The popup's position is read first, since the mouse works in screen coordinates.
    const BOOL chosen = Track(TPM_RETURNCMD, {[&](HWND popup) {
                                  GetWindowRect(popup, &seen);
                                  // "&Zwei": below the first item (19) and the separator (9).
                                  const POINT at{seen.left + 20, seen.top + 3 + 19 + 9 + 5};
                                  MoveTo(at);
                                  Click(at);
                              }});
    EXPECT_EQ(chosen, 2);
    Rec().log.clear();
    const BOOL outside = Track(TPM_RETURNCMD, {[&](HWND popup) {
                                   RECT r;
                                   GetWindowRect(popup, &r);
                                   Click(POINT{r.left - 30, r.top}); // over the owner
                               }});
    EXPECT_EQ(outside, 0);
    // The press that closes the menu is used up by the loop, although it fell on the owner.
    EXPECT_FALSE(First(top_, WM_LBUTTONDOWN).has_value());
    EXPECT_TRUE(First(top_, WM_EXITMENULOOP).has_value());
}

TEST_F(MenuLoopTest, ThePopupIsPlacedByTheAlignmentInsideTheWorkArea)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    struct Case
    {
        UINT flags;
        POINT at;
        // Gets the popup's rectangle once the loop has ended. Two of the checks refer to `work`,
        // which has to outlive the table.
        std::function<void(const RECT&)> check;
    };
    // When the popup does not fit to the right of the point it goes to the left of it, so its
    // right edge is at work.right - 5. With TPM_RIGHTALIGN at x = 5 it would begin left of the
    // work area and is moved to the area's left edge.
    const std::vector<Case> cases = {
        {0,
         {100, 120},
         [](const RECT& r) {
             EXPECT_EQ(r.left, 100);
             EXPECT_EQ(r.top, 120);
         }},
        {TPM_RIGHTALIGN,
         {300, 50},
         [](const RECT& r) {
             EXPECT_EQ(r.right, 300);
             EXPECT_EQ(r.top, 50);
         }},
        {TPM_BOTTOMALIGN, {300, 400}, [](const RECT& r) { EXPECT_EQ(r.bottom, 400); }},
        {0, {work.right - 5, 100}, [&](const RECT& r) { EXPECT_EQ(r.right, work.right - 5); }},
        {TPM_RIGHTALIGN, {5, 100}, [&](const RECT& r) { EXPECT_EQ(r.left, work.left); }},
    };
    for (const Case& c : cases) {
        RECT r{};
        // The rectangle has to be read from within the loop, as the popup is gone when Track
        // returns.
        Track(c.flags, {[&](HWND popup) {
                  GetWindowRect(popup, &r);
                  EndMenu();
              }},
              c.at.x, c.at.y);
        c.check(r);
    }
    // Opened near the bottom it lies above the point.
    RECT r{};
    Track(0, {[&](HWND popup) {
              GetWindowRect(popup, &r);
              EndMenu();
          }},
          10, work.bottom - 20);
    EXPECT_EQ(r.bottom, work.bottom - 20);
}

TEST_F(MenuLoopTest, ThePopupIsDrawnFlat)
{
    // The tab divides the text from the short-cut, which gets a column of its own. This item is
    // the reason for the short-cut's share in the width below.
    AppendMenuW(menu_, MF_STRING, 4, u"Vier\tStrg+V");
    std::vector<std::uint32_t> px;
    RECT r{};
    // Two steps, as the posted Down is handled and painted after the first one has returned.
    // Pixels read in the same step would show no selection.
    Track(0, {[&](HWND) { PostKeys({VK_DOWN}); },
              [&](HWND popup) {
                  px = Pixels(popup, true);
                  GetWindowRect(popup, &r);
                  EndMenu();
              }});
    const int w = r.right - r.left;
    ASSERT_EQ(px.size(), std::size_t(w * (r.bottom - r.top)));
    // The pixels lie row after row, `w` to a row.
    auto at = [&](int x, int y) { return px[std::size_t(y * w + x)]; };
    const std::uint32_t shadow = Px(GetSysColor(COLOR_BTNSHADOW));
    const std::uint32_t menu = Px(GetSysColor(COLOR_MENU));
    const std::uint32_t hilite = Px(GetSysColor(COLOR_MENUHILIGHT));
    EXPECT_EQ(shadow, 0xA0A0A0u);
    // The edge of 3 is one row of shadow colour and two of the menu's own.
    EXPECT_EQ(at(0, 0), shadow);
    EXPECT_EQ(at(1, 1), menu);
    EXPECT_EQ(at(2, 2), menu);
    // The selected first item: 19 high from y = 3, filled outside its text.
    EXPECT_EQ(at(3, 3), hilite);
    // The far corner of the first item: column w - 4 is the last before the right edge, and row 21
    // = 3 + 19 - 1 its last row. Row 22 already belongs to the separator.
    EXPECT_EQ(at(w - 4, 21), hilite);
    EXPECT_EQ(at(3, 22), menu);
    // The separator's line on its fifth row, 2 pixels inside the item.
    EXPECT_EQ(at(5, 22 + 4), shadow);
    EXPECT_EQ(at(4, 22 + 4), menu);
    EXPECT_EQ(at(5, 22 + 3), menu);
    // Four items of 19 and a separator of 9 between the edges of 3.
    EXPECT_EQ(r.bottom - r.top, 3 + 19 * 4 + 9 + 3);

    // The width: edge, check column, gap, widest text, gap and short-cut, arrow, edge.
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirectW(&m.lfMenuFont);
    HGDIOBJ old = SelectObject(dc, font);
    // The strings are given without their "&", which marks the letter and takes no width.
    auto width = [&](const char16_t* s) {
        SIZE size{};
        GetTextExtentPoint32W(dc, s, int(std::char_traits<char16_t>::length(s)), &size);
        return int(size.cx);
    };
    const int widest = std::max({width(u"Eins"), width(u"Zwei"), width(u"Drei"), width(u"Vier")});
    // The widest text and the short-cut are added even though they may belong to different items.
    // With a text of 30 and a short-cut of 40 the popup is 3 + 19 + 2 + 30 + 16 + 40 + 16 + 3 =
    // 129 wide.
    const int expected = 3 + 19 + 2 + widest + 16 + width(u"Strg+V") + 16 + 3;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The former font goes back in first, because a font should not be deleted while a device
    // context has it selected.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_LE(tm.tmHeight, 15); // so that an item is SM_CYMENU - 1 high
    EXPECT_EQ(w, expected);
}

} // namespace

namespace {

TEST_F(MenuLoopTest, BreaksStartColumnsAndTheDefaultItemIsBold)
{
    SetMenuDefaultItem(menu_, 1, 0); // "&Eins"
    // Both kinds of break begin a new column with their item. MF_MENUBARBREAK also draws a line
    // before it, MF_MENUBREAK does not.
    AppendMenuW(menu_, MF_STRING | MF_MENUBARBREAK, 5, u"Vier");
    AppendMenuW(menu_, MF_STRING, 6, u"F\u00FCnf");
    AppendMenuW(menu_, MF_STRING | MF_MENUBREAK, 7, u"Sieben");
    std::vector<std::uint32_t> px;
    RECT r{};
    Track(0, {[&](HWND popup) {
              px = Pixels(popup, true);
              GetWindowRect(popup, &r);
              EndMenu();
          }});
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    HDC dc = GetDC(nullptr);
    HFONT normal = CreateFontIndirectW(&m.lfMenuFont);
    // Changed after the normal font was made, so the two fonts differ in weight alone.
    m.lfMenuFont.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&m.lfMenuFont);
    auto width = [&](HFONT font, const char16_t* s) {
        const HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, s, int(std::char_traits<char16_t>::length(s)), &size);
        SelectObject(dc, old);
        return int(size.cx);
    };
    const int boldEins = width(bold, u"Eins");
    EXPECT_GT(boldEins, width(normal, u"Eins"));
    // A column is as wide as its own widest text. "Eins" counts in bold as the default item, and
    // there is no share for short-cuts since no item has one.
    const int first = 19 + 2 + std::max({boldEins, width(normal, u"Zwei"), width(normal, u"Drei")}) + 16;
    const int second = 19 + 2 + std::max(width(normal, u"Vier"), width(normal, u"F\u00FCnf")) + 16;
    const int third = 19 + 2 + width(normal, u"Sieben") + 16;
    DeleteObject(normal);
    DeleteObject(bold);
    ReleaseDC(nullptr, dc);
    const int w = r.right - r.left;
    // The 1 is the bar break's line. The plain break before the third column adds nothing.
    EXPECT_EQ(w, 3 + first + 1 + second + third + 3);
    // The first column is the highest: three items and the separator make 66, and the edges bring
    // it to 72.
    EXPECT_EQ(r.bottom - r.top, 3 + 19 * 3 + 9 + 3); // the highest column
    ASSERT_EQ(px.size(), std::size_t(w * (r.bottom - r.top)));
    auto at = [&](int x, int y) { return px[std::size_t(y * w + x)]; };
    const std::uint32_t shadow = Px(GetSysColor(COLOR_BTNSHADOW));
    const std::uint32_t menu = Px(GetSysColor(COLOR_MENU));
    // The bar break's line between the first two columns, none before the third.
    EXPECT_EQ(at(3 + first, 10), shadow);
    // The second column's two items end at y = 41, so a line still there at 60 runs the popup's
    // full height.
    EXPECT_EQ(at(3 + first, 60), shadow);
    EXPECT_EQ(at(3 + first + 1 + second, 10), menu);
    EXPECT_EQ(at(3 + first + 1, 10), menu);
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreMeasuredOnceAndDrawnByTheOwner)
{
    HMENU drawn = CreatePopupMenu();
    // With MF_OWNERDRAW the last argument is not text but the item's data, handed back to the
    // owner as itemData. The pointers are plain numbers, never followed.
    AppendMenuW(drawn, MF_OWNERDRAW, 11, reinterpret_cast<const char16_t*>(std::uintptr_t(0xA)));
    AppendMenuW(drawn, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 12,
                reinterpret_cast<const char16_t*>(std::uintptr_t(0xB)));
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawnItems;
    // The fixture's handler runs the script's ticks. The new one passes on what it does not
    // answer, or no step would ever run.
    auto base = Rec().answer;
    Rec().answer = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd == top_.hwnd && message == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Copied before the size is filled in. The popup then takes the greater width, 120,
            // and the sum of the heights, 50, within its edges of 3.
            measured.push_back(*mi);
            mi->itemWidth = mi->itemID == 11 ? 120 : 80;
            mi->itemHeight = mi->itemID == 11 ? 30 : 20;
            return 1;
        }
        if (hwnd == top_.hwnd && message == WM_DRAWITEM) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawnItems.push_back(*di);
            // The colours are compared below as Pixels gives them, with red in the high byte:
            // RGB(200, 0, 0) is read back as 0xC80000.
            const HBRUSH b = CreateSolidBrush(di->itemID == 11 ? RGB(200, 0, 0) : RGB(0, 200, 0));
            FillRect(di->hDC, &di->rcItem, b);
            DeleteObject(b);
            return 1;
        }
        return base(hwnd, message, wParam, lParam);
    };
    // Until the swap back, `drawn` holds the fixture's menu. Without that second swap this test
    // would destroy the fixture's menu and leave TearDown the other one.
    std::swap(menu_, drawn); // Track shows menu_
    RECT r{};
    std::vector<std::uint32_t> px;
    auto open = [&] {
        return Track(0, {[&](HWND) { PostKeys({VK_DOWN}); },
                         [&](HWND popup) {
                             GetWindowRect(popup, &r);
                             px = Pixels(popup, true);
                             EndMenu();
                         }});
    };
    open();
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].CtlType, ODT_MENU);
    EXPECT_EQ(measured[0].itemID, 11u);
    EXPECT_EQ(measured[1].itemData, 0xBu);
    EXPECT_EQ(r.right - r.left, 3 + 120 + 3);
    EXPECT_EQ(r.bottom - r.top, 3 + 30 + 20 + 3);
    const int w = r.right - r.left;
    EXPECT_EQ(px[std::size_t(5 * w + 5)], 0xC80000u);
    // Row 3 + 30 + 5 = 38 is five rows into the second item.
    EXPECT_EQ(px[std::size_t((3 + 30 + 5) * w + 5)], 0x00C800u);
    // The last drawing of each item: the first selected, the second grey and checked.
    std::optional<DRAWITEMSTRUCT> first, second;
    // Items may be drawn more than once, so later entries overwrite earlier ones and the final
    // state is what remains.
    for (const DRAWITEMSTRUCT& d : drawnItems)
        (d.itemID == 11 ? first : second) = d;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->CtlType, ODT_MENU);
    // For a menu this field holds the menu's handle and not a window's.
    EXPECT_EQ(first->hwndItem, reinterpret_cast<HWND>(menu_));
    EXPECT_EQ(first->itemState, ODS_SELECTED);
    EXPECT_EQ(first->rcItem.left, 3);
    EXPECT_EQ(first->rcItem.right, 123);
    EXPECT_EQ(first->rcItem.bottom, 33);
    EXPECT_EQ(second->itemState, ODS_GRAYED | ODS_CHECKED);
    EXPECT_EQ(second->itemData, 0xBu);

    open(); // unchanged: not measured again
    EXPECT_EQ(measured.size(), 2u);
    // A change to one item has the whole menu measured again, so the count goes from 2 to 4.
    CheckMenuItem(menu_, 11, MF_CHECKED);
    open();
    EXPECT_EQ(measured.size(), 4u);
    std::swap(menu_, drawn);
    DestroyMenu(drawn);
    Rec().answer = base; // the handler above refers to this test's variables
}

} // namespace

namespace {

TEST_F(MenuLoopTest, AProceduresExceptionEndsTheLoopAndLeavesFromTheCall)
{
    // Set by hand and not through Scripted, because the exception would leave Scripted before it
    // could stop the timer.
    steps_ = {[](HWND) { throw std::runtime_error("from the timer"); }};
    SetTimer(top_, kTimer, 20);
    // The exception crosses the loop and comes out of the call that started it. On the way the
    // popup is closed and WM_EXITMENULOOP sent, as the next checks show.
    EXPECT_THROW(TrackPopupMenu(menu_, 0, 150, 150, 0, top_, nullptr), std::runtime_error);
    KillTimer(top_, kTimer);
    EXPECT_FALSE(ThePopup());
    EXPECT_TRUE(First(top_, WM_EXITMENULOOP).has_value());
    // The thread may start another loop.
    PostKeys({VK_ESCAPE});
    // Would fail with 0 if the first loop still counted as running. Escape ends this one, and
    // without TPM_RETURNCMD that gives 1.
    EXPECT_EQ(TrackPopupMenu(menu_, 0, 150, 150, 0, top_, nullptr), 1);
}

} // namespace

namespace {

// Adds a submenu as the fifth item. `menu_` owns `sub_`, so the base class's TearDown destroys
// both.
class SubmenuTest : public MenuLoopTest
{
protected:
    void SetUp() override
    {
        MenuLoopTest::SetUp();
        // "&Eins", a separator, "&Zwei", "Drei" (grey), "&Cäsar" opening "&Delta" (4), "&Echo" (5).
        AppendMenuW(sub_, MF_STRING, 4, u"&Delta");
        AppendMenuW(sub_, MF_STRING, 5, u"&Echo");
        AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"&Cäsar");
    }
    HMENU sub_ = CreatePopupMenu();
};

TEST_F(SubmenuTest, KeysOpenAndCloseTheSubmenu)
{
    struct Case
    {
        const char* what;
        std::vector<WPARAM> keys;
        BOOL answer;
        int inits; // WM_INITMENUPOPUP for the submenu
    };
    // Up goes from no selection to the last item, "&Cäsar". Right or Enter opens its submenu with
    // "&Delta" selected, so Enter gives 4, or 5 after a Down. Left returns to "&Cäsar", from where
    // Down wraps to "&Eins" and Enter gives 1.
    const std::vector<Case> cases = {
        {"Right opens it with its first item selected", {VK_UP, VK_RIGHT, VK_RETURN}, 4, 1},
        {"Enter opens it", {VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}, 5, 1},
        {"Left closes it", {VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 1, 1},
        {"Escape closes it, a second Escape the loop", {VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, 0, 1},
        {"Right on an item without a submenu does nothing", {VK_DOWN, VK_RIGHT, VK_RETURN}, 1, 0},
    };
    for (const Case& c : cases) {
        Rec().log.clear();
        PostKeys(c.keys);
        EXPECT_EQ(Track(TPM_RETURNCMD, {}), c.answer) << c.what;
        int inits = 0, uninits = 0;
        for (const Msg& m : Logged(WM_INITMENUPOPUP))
            if (m.wParam == reinterpret_cast<WPARAM>(sub_)) {
                ++inits;
                EXPECT_EQ(LOWORD(m.lParam), 4) << c.what; // the item's position
            }
        for (const Msg& m : Logged(WM_UNINITMENUPOPUP))
            uninits += m.wParam == reinterpret_cast<WPARAM>(sub_);
        EXPECT_EQ(inits, c.inits) << c.what;
        // Each opening of the submenu is matched by one closing, whichever key ended it.
        EXPECT_EQ(uninits, c.inits) << c.what;
        EXPECT_EQ(OpenPopups(), 0) << c.what;
    }
}

TEST_F(SubmenuTest, RestingOnTheItemOpensTheSubmenuBesideIt)
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // At 150 there is room to the right of the parent. Near the work area's right edge there is
    // none, and the submenu opens to the left.
    for (const int x : {150, int(work.right) - 10}) {
        RECT parent{}, item{}, child{};
        std::chrono::steady_clock::time_point moved, opened;
        std::vector<std::function<void(HWND)>> steps = {[&](HWND popup) {
            GetWindowRect(popup, &parent);
            // "&Cäsar", the fifth item: below three items of 19 and a separator of 9.
            item = RECT{parent.left + 3, parent.top + 3 + 19 * 3 + 9, parent.right - 3,
                        parent.top + 3 + 19 * 4 + 9};
            moved = std::chrono::steady_clock::now();
            MoveTo(POINT{item.left + 10, item.top + 5});
        }};
        // Polls for the second popup, for 5 seconds at most.
        for (int i = 0; i < 250; ++i)
            steps.push_back([&](HWND) {
                // An `opened` still at the clock's zero means not seen yet, so the time and the
                // rectangles are taken once.
                if (opened != std::chrono::steady_clock::time_point{} || OpenPopups() < 2)
                    return;
                opened = std::chrono::steady_clock::now();
                // EnumWindows takes a plain function, so its lambda can't capture. Both rectangles
                // go in by address through the LPARAM.
                std::pair<RECT*, RECT*> rects{&parent, &child};
                EnumWindows(
                    [](HWND hwnd, LPARAM out) {
                        auto* r = reinterpret_cast<std::pair<RECT*, RECT*>*>(out);
                        char16_t name[16] = {};
                        GetClassNameW(hwnd, name, 16);
                        RECT wr;
                        GetWindowRect(hwnd, &wr);
                        // "#32768" is the window class of menus. Among this thread's popups the
                        // submenu is the one whose corner is not the parent's.
                        if (std::u16string(name) == u"#32768" &&
                            GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId() &&
                            (wr.left != r->first->left || wr.top != r->first->top))
                            *r->second = wr;
                        return BOOL(1);
                    },
                    reinterpret_cast<LPARAM>(&rects));
                EndMenu();
            });
        Track(0, std::move(steps), x, 100);
        ASSERT_NE(opened, std::chrono::steady_clock::time_point{}) << x;
        // A lower bound only: the submenu must wait while the mouse rests, and polling can notice
        // it late but not early.
        EXPECT_GE(opened - moved, std::chrono::milliseconds(400)) << x;
        // Higher by the popup's edge of 3, so that the submenu's first item is level with the item
        // that opened it.
        EXPECT_EQ(child.top, item.top - 3) << x;
        if (x == 150) {
            EXPECT_EQ(child.left, parent.right);
        } else {
            EXPECT_EQ(child.right, parent.left);
        }
    }
}

} // namespace

namespace {

TEST_F(MenuLoopTest, TheMenuBarTakesItsRowsFromTheClientArea)
{
    const HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 21, u"&Datei");
    AppendMenuW(bar, MF_STRING, 22, u"&Bearbeiten");
    RECT client{};
    GetClientRect(top_, &client);
    ASSERT_EQ(client.bottom, 200);
    ASSERT_TRUE(SetMenu(top_, bar));
    EXPECT_EQ(GetMenu(top_), bar);
    GetClientRect(top_, &client);
    // The window keeps its size, and the bar's row of 20 comes off the client area.
    EXPECT_EQ(client.bottom, 200 - 20);
    RECT wr{};
    GetWindowRect(top_, &wr);
    // In screen coordinates, 10 below the window's top is within the bar's 20 rows, and 30 is
    // already in the client area.
    EXPECT_EQ(SendMessageW(top_, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 10, wr.top + 10)), HTMENU);
    EXPECT_EQ(SendMessageW(top_, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 10, wr.top + 30)), HTCLIENT);

    RECT first{}, second{};
    ASSERT_TRUE(GetMenuItemRect(top_, bar, 0, &first));
    ASSERT_TRUE(GetMenuItemRect(top_, bar, 1, &second));
    EXPECT_EQ(first.left, wr.left);
    EXPECT_EQ(first.top, wr.top);
    EXPECT_EQ(first.bottom, wr.top + 20);
    EXPECT_EQ(second.left, first.right);
    // 6 pixels of room either side of each text.
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirectW(&m.lfMenuFont);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE datei{};
    GetTextExtentPoint32W(dc, u"Datei", 5, &datei);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(first.right - first.left, datei.cx + 12);

    // The bar's pixels: COLOR_MENUBAR around the texts.
    Pump(0);
    const std::vector<std::uint32_t> px = Pixels(top_, true);
    EXPECT_EQ(px[std::size_t(1 * 300 + 1)], Px(GetSysColor(COLOR_MENUBAR)));
    // The last pixel of the bar: row 19 of its 20, at the right end of a window 300 wide.
    EXPECT_EQ(px[std::size_t(19 * 300 + 299)], Px(GetSysColor(COLOR_MENUBAR)));

    // Too narrow for both items in one row: two rows.
    SetWindowPos(top_, nullptr, 0, 0, int(second.right - first.left) - 1, 200, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(top_, &client);
    EXPECT_EQ(client.bottom, 200 - 40);
    EXPECT_TRUE(GetMenuItemRect(top_, bar, 1, &second));
    EXPECT_EQ(second.top, first.top + 20);

    // A right-justified item ends at the bar's right end.
    SetWindowPos(top_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    info.fType = MFT_STRING | MFT_RIGHTJUSTIFY;
    SetMenuItemInfoW(bar, 1, 1, &info);
    // The item was changed while its menu was on the window. DrawMenuBar brings the bar up to date
    // before its rectangle is read.
    DrawMenuBar(top_);
    GetMenuItemRect(top_, bar, 1, &second);
    EXPECT_EQ(second.right, wr.left + 300);

    // Gives the rows back to the client area. The bar no longer belongs to the window then, and
    // the test destroys it itself.
    ASSERT_TRUE(SetMenu(top_, nullptr));
    GetClientRect(top_, &client);
    EXPECT_EQ(client.bottom, 200);
    DestroyMenu(bar);
}

} // namespace

namespace {

// Puts a bar with two popups on the owner. It opens no loop by itself: each test starts one by
// SC_KEYMENU or by the mouse.
class BarTest : public MenuLoopTest
{
protected:
    void SetUp() override
    {
        MenuLoopTest::SetUp();
        AppendMenuW(datei_, MF_STRING, 31, u"&Neu");
        AppendMenuW(bearbeiten_, MF_STRING, 41, u"&Kopieren");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(datei_), u"&Datei");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(bearbeiten_), u"&Bearbeiten");
        SetMenu(top_, bar_);
        // Delivers what setting the bar left in the queue, so that the cleared log holds nothing
        // but the test's own messages.
        Pump(0);
        Rec().log.clear();
    }
    void TearDown() override
    {
        // The bar comes off the window before it is destroyed. Destroying it takes both of its
        // popups along.
        SetMenu(top_, nullptr);
        DestroyMenu(bar_);
        MenuLoopTest::TearDown();
    }
    // SC_KEYMENU with the script on the timer's ticks.
    void KeyMenu(LPARAM letter, std::vector<std::function<void(HWND)>> steps)
    {
        // Sent and not posted: the call returns when the loop is over, as Scripted needs. A letter
        // of 0 selects the first item, any other opens the item that has it.
        Scripted(std::move(steps), [&] { return SendMessageW(top_, WM_SYSCOMMAND, SC_KEYMENU, letter); });
    }
    HMENU bar_ = CreateMenu();
    HMENU datei_ = CreatePopupMenu();
    HMENU bearbeiten_ = CreatePopupMenu();
};

TEST_F(BarTest, AltSelectsTheFirstItemAndTheKeysWalkTheBar)
{
    int popupsAtFirst = -1;
    int popupsAtSecond = -1;
    // Right moves to "&Bearbeiten", Down opens its popup with "&Kopieren" selected, and Enter in
    // the second step chooses it.
    KeyMenu(0, {[&](HWND) {
                    popupsAtFirst = OpenPopups();
                    PostKeys({VK_RIGHT, VK_DOWN});
                },
                [&](HWND) {
                    popupsAtSecond = OpenPopups();
                    PostKeys({VK_RETURN});
                }});
    EXPECT_EQ(popupsAtFirst, 0); // the first item selected, no popup open
    EXPECT_EQ(popupsAtSecond, 1);
    // The four WM_MENUSELECT are "&Datei", "&Bearbeiten", "&Kopieren" and the closing one. Walking
    // the bar with no popup open sends no WM_INITMENUPOPUP.
    EXPECT_EQ(
        Messages(top_, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_UNINITMENUPOPUP,
                        WM_EXITMENULOOP, WM_COMMAND}),
        (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT, WM_MENUSELECT, WM_INITMENUPOPUP,
                           WM_MENUSELECT, WM_UNINITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND}));
    EXPECT_EQ(First(top_, WM_ENTERMENULOOP)->wParam, 0u);
    EXPECT_EQ(First(top_, WM_INITMENU)->wParam, reinterpret_cast<WPARAM>(bar_));
    const Msg init = *First(top_, WM_INITMENUPOPUP);
    EXPECT_EQ(init.wParam, reinterpret_cast<WPARAM>(bearbeiten_));
    EXPECT_EQ(LOWORD(init.lParam), 1);
    const std::vector<Msg> selects = Logged(WM_MENUSELECT);
    EXPECT_EQ(LOWORD(selects[0].wParam), 0); // "&Datei", by its position
    EXPECT_EQ(selects[0].lParam, reinterpret_cast<LPARAM>(bar_));
    // An item without a submenu is reported by its id, while the bar's items, which open popups,
    // go by position.
    EXPECT_EQ(LOWORD(selects[2].wParam), 41);
    EXPECT_EQ(First(top_, WM_COMMAND)->wParam, 41u);
}

TEST_F(BarTest, ALetterOpensItsItemAndEscapeLeavesInTwoSteps)
{
    RECT item{}, popup{};
    int popupsAfterEscape = -1;
    KeyMenu('b', {[&](HWND p) {
                      // The letter has opened the popup by the first tick, so `p` is the one of
                      // "&Bearbeiten".
                      GetMenuItemRect(top_, bar_, 1, &item);
                      GetWindowRect(p, &popup);
                      PostKeys({VK_RIGHT}); // wraps to "&Datei", its popup open
                  },
                  [&](HWND) { PostKeys({VK_ESCAPE}); },
                  [&](HWND) {
                      popupsAfterEscape = OpenPopups();
                      PostKeys({VK_ESCAPE});
                  }});
    EXPECT_EQ(popup.left, item.left); // below the item
    EXPECT_EQ(popup.top, item.bottom);
    EXPECT_EQ(popupsAfterEscape, 0); // the bar still selected, the loop running
    std::vector<WPARAM> opened;
    for (const Msg& m : Logged(WM_INITMENUPOPUP))
        opened.push_back(m.wParam);
    // Right in the popup moved along the bar, closing one popup and opening the next. With two
    // items it wraps from the last to the first.
    EXPECT_EQ(opened,
              (std::vector<WPARAM>{reinterpret_cast<WPARAM>(bearbeiten_), reinterpret_cast<WPARAM>(datei_)}));
    EXPECT_EQ(Logged(WM_EXITMENULOOP).size(), 1u);
    EXPECT_FALSE(First(top_, WM_COMMAND).has_value());

    Rec().log.clear();
    // Here the loop never starts, so the call returns at once and Scripted stops the timer.
    KeyMenu('x', {}); // no item of that letter
    EXPECT_FALSE(First(top_, WM_ENTERMENULOOP).has_value());
}

TEST_F(BarTest, APressOnAnItemStartsTheLoopWithItsPopupOpen)
{
    RECT item{}, popup{};
    int popups = -1;
    GetMenuItemRect(top_, bar_, 1, &item);
    const POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    Scripted({[&](HWND p) {
                 popups = OpenPopups();
                 GetWindowRect(p, &popup);
                 // The first Escape closes the popup, the second leaves the bar and ends the loop.
                 PostKeys({VK_ESCAPE, VK_ESCAPE});
             }},
             [&] {
                 // The press arrives as WM_NCLBUTTONDOWN, and its default processing sends
                 // SC_MOUSEMENU. The loop thus runs inside Pump, while the timer drives the
                 // script.
                 Click(at);
                 Pump(0);
                 // A value of no meaning, there because Scripted stores what `start` returns.
                 return 0;
             });
    EXPECT_EQ(popups, 1); // "&Bearbeiten"'s popup, the release choosing nothing
    EXPECT_EQ(popup.left, item.left);
    EXPECT_EQ(popup.top, item.bottom);
    // WM_COMMAND and the two client button messages are asked for but not expected: the bar's
    // click must not reach the client area or choose anything.
    EXPECT_EQ(Messages(top_, {WM_NCLBUTTONDOWN, WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                              WM_EXITMENULOOP, WM_COMMAND, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                 WM_EXITMENULOOP}));
    EXPECT_EQ(First(top_, WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(bearbeiten_));
    const std::optional<Msg> sys = First(top_, WM_SYSCOMMAND);
    ASSERT_TRUE(sys.has_value());
    EXPECT_EQ(sys->wParam, SC_MOUSEMENU);
    EXPECT_EQ(GetSystemMenu(top_, 0), nullptr);
}

TEST_F(BarTest, TheDefaultProcessingSendsTheBarsCommands)
{
    auto base = Rec().answer;
    Rec().answer = [base](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // Answered here, these two never reach the default processing, so no menu loop starts. The
        // log still has them.
        if (message == WM_SYSCOMMAND || message == WM_CONTEXTMENU)
            return 0; // recorded, not run
        return base(hwnd, message, wParam, lParam);
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<UINT, WPARAM>> messages;
        UINT sent; // 0: none
        LPARAM lParam;
    };
    // Alt counts when it is released, and not if another key came in between: the X in the second
    // case cancels it. Alt with a letter passes that letter on, as 'b' shows.
    const std::vector<Case> cases = {
        {"Alt alone", {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}, WM_SYSCOMMAND, 0},
        {"Alt with another key between",
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, VK_MENU}},
         0,
         0},
        {"F10", {{WM_SYSKEYUP, VK_F10}}, WM_SYSCOMMAND, 0},
        {"Alt+B", {{WM_SYSCHAR, 'b'}}, WM_SYSCOMMAND, 'b'},
        {"the application key", {{WM_KEYUP, VK_APPS}}, WM_CONTEXTMENU, -1},
    };
    for (const Case& c : cases) {
        Rec().log.clear();
        // Bit 29 of lParam says that Alt is held. The messages are sent and so handled at once,
        // and the log is complete after the loop.
        for (const auto& [message, key] : c.messages)
            SendMessageW(top_, message, key, LPARAM(1) << 29);
        const std::optional<Msg> command = First(top_, WM_SYSCOMMAND);
        const std::optional<Msg> context = First(top_, WM_CONTEXTMENU);
        if (c.sent == WM_SYSCOMMAND) {
            ASSERT_TRUE(command.has_value()) << c.what;
            EXPECT_EQ(command->wParam, SC_KEYMENU) << c.what;
            EXPECT_EQ(command->lParam, c.lParam) << c.what;
        } else {
            EXPECT_FALSE(command.has_value()) << c.what;
        }
        EXPECT_EQ(context.has_value(), c.sent == WM_CONTEXTMENU) << c.what;
        if (context) {
            // -1 in place of a point says that the request came from the keyboard.
            EXPECT_EQ(context->lParam, -1) << c.what;
        }
    }
}

} // namespace

namespace {

TEST_F(MenuLoopTest, CheckedItemsShowATickOrABulletInTheCheckColumn)
{
    CheckMenuItem(menu_, 1, MF_CHECKED); // "&Eins": the tick
    AppendMenuW(menu_, MF_STRING | MF_CHECKED, 4, u"Vier");
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // Replaces the type alone. The text "Vier" and its check stay, as the mask does not name them.
    info.fType = MFT_RADIOCHECK;
    SetMenuItemInfoW(menu_, 4, 0, &info); // "Vier": the bullet
    std::vector<std::uint32_t> px;
    RECT r{};
    Track(0, {[](HWND) {}, // a tick for the popup to paint
              [&](HWND popup) {
                  px = Pixels(popup, true);
                  GetWindowRect(popup, &r);
                  EndMenu();
              }});
    const int w = r.right - r.left;
    const std::uint32_t text = Px(GetSysColor(COLOR_MENUTEXT));
    // The pixels of the text colour in an item's check column (x 3 to 21).
    auto marks = [&](int top) {
        std::vector<std::pair<int, int>> at;
        for (int y = top; y < top + 19; ++y)
            for (int x = 3; x < 3 + 19; ++x)
                if (px[std::size_t(y * w + x)] == text)
                    at.emplace_back(x - 3, y - top);
        return at;
    };
    const std::vector<std::pair<int, int>> tick = marks(3);
    // "Vier" is the fifth item, so its top is at 3 + 57 + 9 = 69.
    const std::vector<std::pair<int, int>> bullet = marks(3 + 19 * 3 + 9);
    EXPECT_EQ(tick.size(), 21u);            // the check mark's pixels
    EXPECT_EQ(bullet.size(), 32u);          // the bullet's
    EXPECT_TRUE(marks(3 + 19 + 9).empty()); // "&Zwei" is not checked
    EXPECT_NE(tick, bullet);
}

} // namespace
