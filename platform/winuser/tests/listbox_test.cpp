// The "ListBox" class: lists on a recording top-level window, clicked and typed into
// through SendInput, their notices and owner-draw requests read from the parent's
// log, the rows they draw read back through GetDC and GetDIBits.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace WinTest;

namespace {

// The tests check what the control answers, tells its parent and paints. Messages sent with
// SendMessageW answer at once, whereas clicks and keys are queued and take effect in Pump, so a
// check on input has to follow one. Click points are worked out from the rectangles the list
// reports, so they hold for different font heights. The parent's log runs on through a test and is
// cleared where only later notices should count. Clicks carry their own times, spaced to make or
// avoid a double click.
constexpr int kId = 11;

class ListBoxTest : public ParentTest
{
protected:
    ListBoxTest() : ParentTest(u"ListParent", 300, 220) {}
    // For a child window the menu argument is its control id. Lists made here share the id and the
    // place, so Notices needs the handle as well to tell them apart. Without LBS_NOINTEGRALHEIGHT
    // the list cuts h down to whole rows.
    HWND Make(DWORD style, int h = 120, int w = 150)
    {
        return CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kId)), nullptr, nullptr);
    }
    std::vector<WORD> Notices(HWND list) const { return ParentTest::Notices(list, kId); }
    static void Add(HWND list, std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* t : texts)
            SendMessageW(list, LB_ADDSTRING, 0, LPARAM(t));
    }
    static std::u16string Row(HWND list, int i)
    {
        const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
        if (n == LB_ERR)
            return u"<err>";
        // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, so the buffer is
        // one longer and is cut back afterwards: a text of 3 needs 4.
        std::u16string s(std::size_t(n) + 1, u'\0');
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data())), n);
        s.resize(std::size_t(n));
        return s;
    }
    static RECT RowRect(HWND list, int i)
    {
        RECT r{};
        EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&r)), 1);
        return r;
    }
    // The screen point a few pixels into a row, right of where its text begins.
    static POINT OnRow(HWND list, int i)
    {
        // The row must be in view, as nothing here scrolls it there. The rectangle is in client
        // coordinates and input wants screen coordinates.
        const RECT r = RowRect(list, i);
        POINT p{r.left + 20, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    }
    static std::vector<int> SelectedRows(HWND list)
    {
        std::vector<int> out;
        const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (SendMessageW(list, LB_GETSEL, WPARAM(i), 0) > 0)
                out.push_back(i);
        return out;
    }
    static void ClickWith(int vk, POINT p, DWORD time)
    {
        // Key, click and release are queued before Pump runs, yet the list finds the key down
        // during the click, because key state advances with the messages taken from the queue.
        Key(vk, true);
        Click(p, time);
        Key(vk, false);
        Pump();
    }
};

TEST_F(ListBoxTest, RowsAsOneTableOfCalls)
{
    Owned list(Make(LBS_SORT | LBS_NOTIFY));
    char16_t buffer[8] = {};
    // Wider than 32 bits, so item data cut to an int would not compare equal.
    const LPARAM big = LPARAM(0x123456789ABCll);
    struct Call
    {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT want;
    };
    // The calls build on one another, so their order matters. Three sorted adds give a, b, C; z
    // inserted at 0 ignores the sorting and pushes b with its data from row 1 to 2; deleting z
    // brings it back to 1. The failing calls leave the rows alone, but a bad LB_SETCURSEL clears
    // the selection.
    const Call calls[] = {
        {"add b", LB_ADDSTRING, 0, LPARAM(u"b"), 0},
        {"add a before it", LB_ADDSTRING, 0, LPARAM(u"a"), 0},
        {"add C after both, ignoring case", LB_ADDSTRING, 0, LPARAM(u"C"), 2},
        {"length of row 1", LB_GETTEXTLEN, 1, 0, 1},
        {"text of row 1", LB_GETTEXT, 1, LPARAM(buffer), 1},
        {"delete row 5", LB_DELETESTRING, 5, 0, LB_ERR},
        {"text of row 3", LB_GETTEXT, 3, LPARAM(buffer), LB_ERR},
        {"length of row -1", LB_GETTEXTLEN, WPARAM(-1), 0, LB_ERR},
        {"count unchanged", LB_GETCOUNT, 0, 0, 3},
        {"data of row 1", LB_SETITEMDATA, 1, big, 1},
        {"data read back", LB_GETITEMDATA, 1, 0, big},
        {"data of row 3", LB_SETITEMDATA, 3, 5, LB_ERR},
        {"insert at 0, unsorted", LB_INSERTSTRING, 0, LPARAM(u"z"), 0},
        {"the data moved with its row", LB_GETITEMDATA, 2, 0, big},
        {"insert past the end", LB_INSERTSTRING, 9, LPARAM(u"y"), LB_ERR},
        {"delete row 0: three left", LB_DELETESTRING, 0, 0, 3},
        {"set the selection", LB_SETCURSEL, 1, 0, 1},
        {"read it", LB_GETCURSEL, 0, 0, 1},
        {"set a bad selection", LB_SETCURSEL, 7, 0, LB_ERR},
        {"no selection left", LB_GETCURSEL, 0, 0, LB_ERR},
    };
    for (const Call& c : calls)
        EXPECT_EQ(SendMessageW(list, c.message, c.wParam, c.lParam), c.want) << c.what;
    EXPECT_EQ(std::u16string(buffer), u"b"); // the failed LB_GETTEXT wrote nothing
    EXPECT_EQ(Row(list, 0) + Row(list, 1) + Row(list, 2), u"abC");
    EXPECT_TRUE(Notices(list).empty()); // nothing of it was the user's

    // Below the last row: the last index, outside; on row 1: row 1, inside.
    const RECT last = RowRect(list, 2);
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, last.bottom + 3)), MAKELPARAM(2, 1));
    const RECT one = RowRect(list, 1);
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, one.top + 1)), MAKELPARAM(1, 0));
    EXPECT_EQ(one.top, last.top - (last.bottom - last.top));

    // The class's name ignores case.
    Owned upper(CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 50, 50, top_, nullptr, nullptr, nullptr));
    EXPECT_EQ(SendMessageW(upper, LB_ADDSTRING, 0, LPARAM(u"x")), 0);
}

TEST_F(ListBoxTest, OnlyTheUsersChoiceIsNotified)
{
    Owned list(Make(LBS_NOTIFY));
    Add(list, {u"a", u"b", u"C"});
    SetFocus(list);
    Pump();
    EXPECT_EQ(Notices(list), std::vector<WORD>{LBN_SETFOCUS});
    Rec().log.clear();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    Pump();
    EXPECT_TRUE(Notices(list).empty());

    Click(OnRow(list, 2), 40000);
    Pump();
    EXPECT_EQ(Notices(list), std::vector<WORD>{LBN_SELCHANGE});
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);

    // A second click soon after on the same place: the double click.
    Rec().log.clear();
    Click(OnRow(list, 2), 40100);
    Pump();
    // The click before it selected the row already, so this one reports only LBN_DBLCLK and no new
    // LBN_SELCHANGE.
    EXPECT_EQ(Notices(list), std::vector<WORD>{LBN_DBLCLK});

    // Without LBS_NOTIFY the parent hears nothing.
    Owned quiet(Make(0));
    Add(quiet, {u"a", u"b"});
    Rec().log.clear();
    Click(OnRow(quiet, 1), 42000);
    Pump();
    EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Notices(quiet).empty());
}

TEST_F(ListBoxTest, KeysMoveTheCaretAndATypedLetterFindsTheRow)
{
    Owned list(Make(LBS_NOTIFY | LBS_SORT));
    Add(list, {u"b", u"a", u"C"});
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    Pump();
    struct Step
    {
        int vk;
        LRESULT row;
    };
    // Sorted, the rows are a, b, C. Each step starts from the row the step before it reached and
    // lands on another one, which is why exactly one LBN_SELCHANGE is due each time. The key 'C'
    // types a small c, as Shift is up, so the search has to ignore case.
    const Step steps[] = {{VK_DOWN, 1}, {VK_END, 2}, {VK_HOME, 0}, {'C', 2}, {VK_UP, 1}, {VK_PRIOR, 0}};
    for (const Step& s : steps) {
        Rec().log.clear();
        Tap(s.vk);
        Pump();
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.row) << s.vk;
        EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), s.row) << s.vk;
        EXPECT_EQ(Notices(list), std::vector<WORD>{LBN_SELCHANGE}) << s.vk;
    }
    EXPECT_EQ(SendMessageW(list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBoxTest, TypedCharactersCloseInTimeSearchTogether)
{
    // The rows must keep this order, so there is no LBS_SORT: sorted, Berlin would come before
    // Bern and match both "ber" and "berl", and the longer prefix would show no move.
    Owned list(Make(0));
    Add(list, {u"Bad", u"Bern", u"Berlin", u"Bonn"});
    SetFocus(list);
    Pump();
    // With KEYEVENTF_UNICODE the character travels in wScan and no virtual key is named, so the
    // keyboard layout plays no part. The given time sits on both events: the test runs far faster
    // than these times suggest, and the list must go by them to tell a pause.
    const auto type = [](char16_t c, DWORD time) {
        INPUT in[2]{};
        for (int i = 0; i < 2; ++i) {
            in[i].type = INPUT_KEYBOARD;
            in[i].ki.wScan = WORD(c);
            in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
            in[i].ki.time = time;
        }
        SendInput(2, in, sizeof(INPUT));
        Pump();
    };
    type(u'b', 50000); // from the row after the caret (row 0)
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    type(u'e', 50300); // "be": the caret row still begins with it
    type(u'r', 50600); // "ber"
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    type(u'l', 50900); // "berl"
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    // This comes 2100 ms after the last letter. Joined to the others it would make "berlb", which
    // begins no row.
    type(u'b', 53000); // a new search after the pause, from the row after the caret
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    // "bb" begins no row either, so a repeated letter counts as a search for that one letter. From
    // row 3 it wraps round to row 0.
    type(u'b', 53100); // the same letter again moves on among the rows it begins
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBoxTest, ExtendedSelectionFollowsShiftAndCtrl)
{
    Owned list(Make(LBS_EXTENDEDSEL | LBS_NOTIFY));
    Add(list, {u"zero", u"one", u"two", u"three"});
    Pump();
    Click(OnRow(list, 0), 60000);
    Pump();
    ClickWith(VK_SHIFT, OnRow(list, 2), 61000);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 1, 2}));
    ClickWith(VK_CONTROL, OnRow(list, 1), 62000);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 2}));
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 1);
    // Shift with the arrows selects from the anchor (row 1, of the Ctrl+click); an
    // arrow alone selects the caret row alone.
    Key(VK_SHIFT, true);
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    Key(VK_SHIFT, false);
    Pump();
    // With the anchor at 1 and the caret at 3 the range replaces the old selection, so row 0 drops
    // out.
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2, 3}));
    Tap(VK_UP);
    Pump();
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{2}));
    // The calls change the flags without a notice; LB_SETCURSEL is for single selection.
    Rec().log.clear();
    EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGE, 1, MAKELPARAM(0, 3)), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 4);
    // Here the state is in wParam and the row in lParam, so this clears row 1.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, 0, 1), 0);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, 1, 9), LB_ERR);
    EXPECT_TRUE(Notices(list).empty());
}

TEST_F(ListBoxTest, MultipleSelectionTogglesPerClickAndSpace)
{
    Owned list(Make(LBS_MULTIPLESEL | LBS_NOTIFY));
    Add(list, {u"zero", u"one", u"two"});
    Pump();
    Click(OnRow(list, 0), 70000);
    Pump();
    Click(OnRow(list, 2), 71000);
    Pump();
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 2}));
    Click(OnRow(list, 0), 72000);
    Pump();
    EXPECT_EQ(SelectedRows(list), std::vector<int>{2});
    Tap(VK_SPACE); // the caret is on row 0
    Pump();
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 2}));
    Tap(VK_DOWN); // the caret moves alone
    Tap(VK_SPACE);
    Pump();
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 1, 2}));
    // The log was not cleared, so this is the whole test so far. The focus comes with the first
    // click; then three clicks, Space, Down and Space give six LBN_SELCHANGE. Down is among them
    // though it changes no selection.
    EXPECT_EQ(Notices(list), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE,
                                                LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
    // A single-selection list answers the multi-selection calls with LB_ERR.
    Owned single(Make(0));
    Add(single, {u"a"});
    EXPECT_EQ(SendMessageW(single, LB_SETSEL, 1, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_SELITEMRANGE, 1, MAKELPARAM(0, 0)), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheParent)
{
    // Declared before the lists: locals go in reverse order, so the vectors outlive the windows
    // whose requests write to them.
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    Rec().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd != top_.hwnd)
            return std::nullopt;
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Copied before the height is set, so the copy keeps the height the list proposed.
            measured.push_back(*mis);
            mis->itemHeight = 10 + 5 * mis->itemID;
            return 1;
        }
        if (message == WM_DRAWITEM) {
            // The structure lasts only while the message is handled, hence a copy; its DC must not
            // be drawn on later.
            drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        return std::nullopt;
    };
    Owned variable(Make(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS));
    EXPECT_TRUE(measured.empty()); // nothing to measure yet
    Owned plain(Make(0));
    const UINT preset = UINT(SendMessageW(plain, LB_GETITEMHEIGHT, 0, 0)); // the font's height
    Add(variable, {u"a", u"b", u"c"});
    ASSERT_EQ(measured.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(measured[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(measured[i].CtlID, UINT(kId));
        EXPECT_EQ(measured[i].itemID, i);
        EXPECT_EQ(measured[i].itemHeight, preset);
    }
    // Row 2 starts below heights 10 and 15, so at 25, and ends at 45.
    EXPECT_EQ(RowRect(variable, 2).top, 10 + 15);
    EXPECT_EQ(RowRect(variable, 2).bottom, 10 + 15 + 20);
    EXPECT_EQ(SendMessageW(variable, LB_GETITEMHEIGHT, 1, 0), 15);

    SendMessageW(variable, LB_SETCURSEL, 1, 0);
    SetFocus(variable);
    // Cleared once selection and focus are set, so requests these steps may raise do not count.
    // UpdateWindow then sends the pending WM_PAINT at once, without the queue.
    drawn.clear();
    UpdateWindow(variable);
    ASSERT_EQ(drawn.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(drawn[i].itemID, i);
        EXPECT_EQ(drawn[i].itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(drawn[i].itemState, i == 1 ? ODS_SELECTED | ODS_FOCUS : 0u);
        EXPECT_EQ(drawn[i].hwndItem, variable.hwnd);
        EXPECT_NE(drawn[i].hDC, nullptr);
        EXPECT_EQ(drawn[i].rcItem.top, RowRect(variable, int(i)).top);
    }

    // Fixed rows: one WM_MEASUREITEM at creation, for them all.
    measured.clear();
    Owned fixed(Make(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS));
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].itemID, 0u);
    // itemID is 0 in the one request, so the formula gives 10. That height holds for row 1 as
    // well, though the formula would give it 15.
    EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 10);
    Add(fixed, {u"a", u"b"});
    EXPECT_EQ(measured.size(), 1u);
    EXPECT_EQ(RowRect(fixed, 1).top, 10);

    // An empty list with the focus draws its focus through itemID -1.
    Owned empty(Make(LBS_OWNERDRAWFIXED));
    SetFocus(empty);
    drawn.clear();
    UpdateWindow(empty);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].itemID, UINT(-1));
    EXPECT_TRUE(drawn[0].itemState & ODS_FOCUS);
}

TEST_F(ListBoxTest, RowsTheListDrawsTakeTheParentsBrushTheHighlightAndTheFocus)
{
    HBRUSH aqua = CreateSolidBrush(RGB(0, 255, 255));
    struct Case
    {
        const char* parent;
        HBRUSH answer;
        // As Pixels gives it, with red above green above blue: 0xRRGGBB. A COLORREF has red in the
        // lowest byte, so the two must not be compared directly.
        std::uint32_t rows;
    };
    const Case cases[] = {{"answers aqua", aqua, 0x00FFFF},
                          {"leaves it to DefWindowProcW", nullptr, 0xFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        Rec().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (hwnd == top_.hwnd && message == WM_CTLCOLORLISTBOX && c.answer)
                return reinterpret_cast<LRESULT>(c.answer);
            return std::nullopt;
        };
        // The client area has to be exactly 120 by 100: the pixel index y * 120 + x relies on the
        // width, and the check at y 95 needs space below the rows, which cutting to whole rows
        // could take away.
        Owned list(Make(LBS_NOINTEGRALHEIGHT, 100, 120));
        Add(list, {u"i", u"i", u"i"});
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        UpdateWindow(list);
        const auto at = [&](int x, int y) { return Pixels(list)[std::size_t(y * 120 + x)]; };
        const RECT r0 = RowRect(list, 0), r1 = RowRect(list, 1);
        EXPECT_EQ(at(100, (r0.top + r0.bottom) / 2), c.rows);
        EXPECT_EQ(at(100, (r1.top + r1.bottom) / 2), 0x0078D7u); // COLOR_HIGHLIGHT beside the text
        EXPECT_EQ(at(100, 95), c.rows);                          // below the rows
        // With the focus the caret row's edge holds DrawFocusRect's dots: every pixel
        // whose coordinates add up to an even number inverted.
        SetFocus(list);
        UpdateWindow(list);
        // Four neighbours on the row's top edge cover both cases of the pattern. With r1.top at
        // 16, x 60 adds up to 76 and is inverted to 0xFF8728, while 61 keeps 0x0078D7. The mask
        // drops the top byte that ~ fills.
        for (int x = 60; x < 64; ++x) {
            const std::uint32_t want = (x + r1.top) % 2 == 0 ? (~0x0078D7u & 0xFFFFFF) : 0x0078D7u;
            EXPECT_EQ(at(x, r1.top), want) << x;
            EXPECT_EQ(at(x, r1.top + 1), 0x0078D7u) << x;
        }
        // Takes the focus off the list before it is destroyed at the end of the round.
        SetFocus(top_);
    }
    // The list only borrows the brush through WM_CTLCOLORLISTBOX. The test owns it and frees it
    // once the lists that use it are gone.
    DeleteObject(aqua);
}

// The messages a subclassed list receives, and the update area each WM_PAINT found.
struct PaintLog
{
    static inline WNDPROC original = nullptr;
    static inline std::vector<RECT> paints;
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            RECT r{};
            // Has to come before the list's own procedure, whose painting validates the area and
            // would leave nothing to read. The 0 asks for no background erase.
            GetUpdateRect(hwnd, &r, 0);
            paints.push_back(r);
        }
        return CallWindowProcW(original, hwnd, message, wParam, lParam);
    }
};

TEST_F(ListBoxTest, NoPaintWhileRedrawIsOffAndOneWholePaintAfter)
{
    Owned list(Make(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 120));
    PaintLog::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintLog::Proc)));
    Pump(30);
    PaintLog::paints.clear();
    SendMessageW(list, WM_SETREDRAW, 0, 0);
    for (int i = 0; i < 100; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"row"));
    Pump(50);
    EXPECT_TRUE(PaintLog::paints.empty());
    // DefWindowProcW's own treatment of WM_SETREDRAW would take WS_VISIBLE away; the list must
    // stay visible while it holds its painting back.
    EXPECT_TRUE(IsWindowVisible(list));
    SendMessageW(list, WM_SETREDRAW, 1, 0);
    Pump(50);
    ASSERT_EQ(PaintLog::paints.size(), 1u);
    RECT client;
    GetClientRect(list, &client);
    const RECT& got = PaintLog::paints[0];
    EXPECT_EQ((std::vector<LONG>{got.left, got.top, got.right, got.bottom}),
              (std::vector<LONG>{0, 0, client.right, client.bottom}));
    // The rows added meanwhile are all there, and the bar followed them.
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 100);
    EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxTest, TheVerticalBarFollowsTheRowsAndTheWheelScrollsThree)
{
    Owned list(Make(WS_VSCROLL, 100));
    const int h = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(client.bottom % h, 0); // whole rows only
    Add(list, {u"a", u"b"});
    EXPECT_FALSE(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL); // they fit: no bar
    for (int i = 0; i < 18; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"more"));
    EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    // Two rows and 18 more make 20, with indices 0 to 19; a page is the number of whole rows in
    // view.
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, UINT(client.bottom / h));

    SetFocus(list);
    MoveTo(OnRow(list, 1));
    Pump();
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-WHEEL_DELTA);
    SendInput(1, &wheel, sizeof wheel);
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 3);
    // The bar's own codes scroll a row and a page; the top stops at the last page.
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 4);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    // The last possible top row is the one that still fills the page: with 6 rows in view, 20 - 6
    // = 14.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - int(si.nPage));
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 25, 0), LB_ERR);
    // LB_SETCURSEL brings its row into view.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);

    // LBS_NOINTEGRALHEIGHT keeps the height asked for.
    Owned exact(Make(LBS_NOINTEGRALHEIGHT, 100));
    GetClientRect(exact, &client);
    EXPECT_EQ(client.bottom, 100);
}

TEST_F(ListBoxTest, ColumnsFillTopToBottom)
{
    // Made with height 0, since the row height is known only once the list exists; SetWindowPos
    // then gives it room for exactly three rows a column.
    Owned list(Make(LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, 0));
    const int h = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(list, nullptr, 0, 0, 150, 3 * h, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageW(list, LB_SETCOLUMNWIDTH, 50, 0);
    for (int i = 0; i < 7; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"x"));
    // Three rows a column: 0 to 2, 3 to 5, and 6 alone. Row 4 is in column 4 / 3 = 1 at place 4 %
    // 3 = 1, so its left is 50 and its top h.
    const RECT r4 = RowRect(list, 4);
    EXPECT_EQ((std::vector<LONG>{r4.left, r4.top, r4.right, r4.bottom}),
              (std::vector<LONG>{50, h, 100, 2 * h}));
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(110, 5)), MAKELPARAM(6, 0));
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SetFocus(list);
    Tap(VK_RIGHT); // a column on
    Pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
}

TEST_F(ListBoxTest, TabStopsPlaceTheTextAfterATab)
{
    Owned list(Make(LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 40, 200));
    Add(list, {u"i\tW"});
    const int stops[] = {40}; // dialog units: 10 average character widths
    EXPECT_EQ(SendMessageW(list, LB_SETTABSTOPS, 1, LPARAM(stops)), 1);
    UpdateWindow(list);
    HDC dc = GetDC(list);
    TEXTMETRICW tm{};
    // The list was given no font and so draws with the system font; the DC has to hold the same
    // one, or the average width would be another font's.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetricsW(dc, &tm);
    ReleaseDC(list, dc);
    // A horizontal dialog unit is a quarter of the average width. With a width of 7 the stop is at
    // 1 + 70 = 71.
    const int stop = 1 + 10 * tm.tmAveCharWidth; // the text's margin, then the stop
    // Ink of the "W" begins at the stop, none lies between the "i" and it.
    const auto px = Pixels(list);
    const RECT r = RowRect(list, 0);
    int first = -1;
    // Starts at 12, past the "i", and goes column by column, so the first hit is the leftmost ink.
    // With no ink first stays -1 and the next check fails.
    for (int x = 12; x < 200 && first < 0; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (px[std::size_t(y * 200 + x)] == 0)
                first = x;
    EXPECT_GE(first, stop);
    EXPECT_LE(first, stop + 2);
    Owned plain(Make(0));
    EXPECT_EQ(SendMessageW(plain, LB_SETTABSTOPS, 1, LPARAM(stops)), 0); // without LBS_USETABSTOPS
}

} // namespace
