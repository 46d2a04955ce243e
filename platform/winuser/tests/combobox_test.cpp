// The "COMBOBOX" class: boxes on a recording top-level window, clicked and typed into
// through SendInput, their notices read from the parent's log.
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <platform/clipboard.h>

#include <algorithm>
#include <string>

using namespace WinTest;

namespace {

// Every box gets this control id, and Notices() checks that it comes back in the low word of each
// WM_COMMAND.
constexpr int kId = 9;

// Each test makes its boxes as children of top_, drives them by input or by messages, and reads
// what the parent heard through Notices(). The record behind Rec() outlives a single test, so it
// is cleared on the way in and on the way out.
class ComboBoxTest : public testing::Test
{
protected:
    // The log is emptied again after the pump, so that the messages of creating the parent do not
    // count in a test.
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"ComboParent");
        top_.hwnd = Popup(u"ComboParent", 100, 100, 300, 200);
        Pump(0);
        Rec().log.clear();
    }
    // While the mouse is captured, its input goes to the holder wherever the pointer is, so the
    // capture is given up before the parent is destroyed.
    void TearDown() override
    {
        ReleaseCapture();
        DestroyWindow(top_);
        Pump(0);
        Rec().Clear();
    }
    // For the drop-down kinds h is the height with the list open, not that of the closed box; the
    // 150 by default leaves the list some room. For a child window the HMENU argument carries the
    // control id, widened to pointer size before the cast. The caller owns the window and wraps it
    // in Owned.
    HWND Make(DWORD style, int h = 150)
    {
        return CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 150, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kId)), nullptr, nullptr);
    }
    // The sender in lParam tells one box from another in the same test, and the high word of
    // wParam is the code. CBN_CLOSEUP is 8, so from id 9 it arrives as 0x00080009 and yields 8.
    // The result covers everything since the log was last cleared, in order of arrival, and
    // reading it clears nothing.
    std::vector<WORD> Notices(HWND box) const
    {
        std::vector<WORD> out;
        for (const Msg& m : Rec().log) {
            if (m.hwnd == top_.hwnd && m.message == WM_COMMAND && m.lParam == LPARAM(box)) {
                EXPECT_EQ(LOWORD(m.wParam), kId);
                out.push_back(HIWORD(m.wParam));
            }
        }
        return out;
    }
    // Both messages answer the length without the terminating null, which CB_GETLBTEXT writes all
    // the same; hence one unit more in the buffer. For "a" that is n = 1, a buffer of 2, and a
    // final size of 1. A bad index returns early with a marker, because CB_ERR is -1 and would
    // become a huge size in the resize.
    static std::u16string ItemText(HWND box, int index)
    {
        const LRESULT n = SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(index), 0);
        if (n == CB_ERR)
            return u"<err>";
        std::u16string s(std::size_t(n) + 1, u'\0');
        EXPECT_EQ(SendMessageW(box, CB_GETLBTEXT, WPARAM(index), LPARAM(s.data())), n);
        s.resize(std::size_t(n));
        return s;
    }
    // The first length is an upper bound, so the string is cut to the count GetWindowTextW really
    // copied. An empty text still gets a buffer of one unit, for the null.
    static std::u16string Text(HWND hwnd)
    {
        std::u16string s(std::size_t(GetWindowTextLengthW(hwnd)) + 1, u'\0');
        s.resize(std::size_t(GetWindowTextW(hwnd, s.data(), int(s.size()))));
        return s;
    }
    // The indexes answered are dropped; in a sorted box they need not follow the order of the
    // texts here.
    static void Add(HWND box, std::initializer_list<const char16_t*> texts)
    {
        for (const char16_t* t : texts)
            SendMessageW(box, CB_ADDSTRING, 0, LPARAM(t));
    }
    Owned top_;
};

TEST_F(ComboBoxTest, SortedListFollowsTheLocaleIgnoringCase)
{
    Owned box(Make(CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS));
    Add(box, {u"b", u"a", u"c", u"B"});
    // "b" and "B" take places 1 and 2, and which comes first is left open, so the two ends alone
    // are compared.
    EXPECT_EQ(ItemText(box, 0), u"a");
    EXPECT_EQ(ItemText(box, 3), u"c");
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 4);
    // An unsorted box keeps the order of adding; CB_INSERTSTRING puts where it is told.
    Owned plain(Make(CBS_DROPDOWNLIST));
    Add(plain, {u"b", u"a"});
    // "m" goes in before "a", giving b, m, a. With three items then, index 9 lies beyond the end
    // and adds nothing.
    EXPECT_EQ(SendMessageW(plain, CB_INSERTSTRING, 1, LPARAM(u"m")), 1);
    EXPECT_EQ(SendMessageW(plain, CB_INSERTSTRING, 9, LPARAM(u"x")), CB_ERR);
    EXPECT_EQ(ItemText(plain, 0) + ItemText(plain, 1) + ItemText(plain, 2), u"bma");
    // A start of -1 searches from the first item. The whole text must match, but not its case, so
    // "M" finds "m" at 1.
    EXPECT_EQ(SendMessageW(plain, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"M")), 1);
    EXPECT_EQ(SendMessageW(plain, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"zz")), CB_ERR);
}

TEST_F(ComboBoxTest, BadIndexesAnswerErr)
{
    Owned box(Make(CBS_DROPDOWNLIST));
    Add(box, {u"one"});
    // With one item, 1 is the first index past the end, -1 arrives as the largest WPARAM, and 100
    // is far outside.
    for (const WPARAM bad : {WPARAM(1), WPARAM(-1), WPARAM(100)}) {
        SCOPED_TRACE(std::intptr_t(bad));
        EXPECT_EQ(SendMessageW(box, CB_GETLBTEXTLEN, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(box, CB_GETITEMDATA, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(box, CB_SETITEMDATA, bad, 5), CB_ERR);
        EXPECT_EQ(SendMessageW(box, CB_DELETESTRING, bad, 0), CB_ERR);
        // CB_ERR is the answer for -1 here too, although that value is the regular way to clear
        // the choice.
        EXPECT_EQ(SendMessageW(box, CB_SETCURSEL, bad, 0), CB_ERR);
    }
    // None of the refused calls may leave a trace: nothing is chosen and the one item is still
    // there.
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(ComboBoxTest, ItemDataIsPointerSized)
{
    Owned box(Make(CBS_DROPDOWNLIST));
    Add(box, {u"a", u"b"});
    // The value needs more than 32 bits: cut to its low half it would read back as 0x56789ABC,
    // without the 0x1234 above.
    const LPARAM big = LPARAM(0x123456789ABCull);
    EXPECT_NE(SendMessageW(box, CB_SETITEMDATA, 1, big), CB_ERR);
    EXPECT_EQ(SendMessageW(box, CB_GETITEMDATA, 1, 0), big);
    EXPECT_EQ(SendMessageW(box, CB_GETITEMDATA, 0, 0), 0);
    // The data moves with its item.
    SendMessageW(box, CB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageW(box, CB_GETITEMDATA, 0, 0), big);
}

TEST_F(ComboBoxTest, ChoiceSetsTheTextAndDeletingAdjustsIt)
{
    // The two kinds keep their text in different places, a drop-down list in its selection field
    // and a drop-down in an edit control, yet WM_GETTEXT on the box must give the chosen item for
    // both.
    for (const DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
        SCOPED_TRACE(kind);
        Owned box(Make(kind));
        Add(box, {u"a", u"b", u"c"});
        EXPECT_EQ(SendMessageW(box, CB_SETCURSEL, 2, 0), 2);
        EXPECT_EQ(Text(box), u"c");
        // Deleting item 0 moves the chosen "c" from 2 to 1, and the choice follows it. Deleting
        // index 1 then removes the chosen item itself, which leaves no choice.
        SendMessageW(box, CB_DELETESTRING, 0, 0);
        EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);
        SendMessageW(box, CB_DELETESTRING, 1, 0);
        EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_TRUE(Notices(box).empty() || kind == CBS_DROPDOWN);
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 0);
    }
}

TEST_F(ComboBoxTest, ClickOnAnItemOfTheOpenListNotifiesInWindowsOrder)
{
    Owned box(Make(CBS_DROPDOWNLIST | CBS_HASSTRINGS));
    Add(box, {u"first", u"second", u"third"});
    RECT r;
    GetWindowRect(box, &r);
    // The point lies in the selection field of the closed box. The click is only queued input
    // until the pump handles it, so the state is asked after that.
    Click(POINT{r.left + 20, r.top + 5});
    Pump();
    ASSERT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0), 1);
    COMBOBOXINFO info{};
    // The size has to be filled in before the call, which fails on any other value. The record is
    // the way to the handle of the list, a window apart from the box.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    ASSERT_TRUE(IsWindowVisible(info.hwndList));
    // Opening the list has sent notices of its own; they are dropped so that the comparison below
    // covers the choice alone.
    Rec().log.clear();
    const int h = int(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    // Half a row below the top of row 1 is its middle: with rows of 16 that is y = 24, inside 16
    // to 31.
    POINT second{10, h + h / 2}; // the list's client coordinates
    ClientToScreen(info.hwndList, &second);
    Click(second);
    Pump();
    // The vectors are compared whole, so a swapped, repeated or extra notice fails the test too.
    EXPECT_EQ(Notices(box), (std::vector<WORD>{CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}));
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(box), u"second");
    EXPECT_FALSE(IsWindowVisible(info.hwndList));
}

TEST_F(ComboBoxTest, SimpleBoxShowsItsListBelowTheField)
{
    Owned box(Make(CBS_SIMPLE, 120));
    Add(box, {u"first", u"second"});
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(r.bottom - r.top, 120); // a simple box keeps the height asked for
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    ASSERT_NE(info.hwndItem, nullptr);
    ASSERT_NE(info.hwndList, nullptr);
    EXPECT_TRUE(IsChild(box, info.hwndList));
    EXPECT_TRUE(IsWindowVisible(info.hwndList));
    EXPECT_EQ(info.stateButton, STATE_SYSTEM_INVISIBLE);
    // The list of a simple box is always in view and there is no button, so a request to open it
    // changes nothing and the box never counts as dropped.
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    EXPECT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0), 0);
    Pump();
    Rec().log.clear();
    const int h = int(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    POINT second{10, h + h / 2};
    ClientToScreen(info.hwndList, &second);
    Click(second);
    Pump();
    // Nothing had focused the box before, so the click brings CBN_SETFOCUS first. No list closes,
    // hence no CBN_CLOSEUP between the other two.
    EXPECT_EQ(Notices(box), (std::vector<WORD>{CBN_SETFOCUS, CBN_SELCHANGE, CBN_SELENDOK}));
    EXPECT_EQ(Text(info.hwndItem), u"second");
}

TEST_F(ComboBoxTest, KeysMoveTheChoiceAndEscapeCancels)
{
    Owned box(Make(CBS_DROPDOWNLIST));
    Add(box, {u"a", u"b"});
    SetFocus(box);
    Pump();
    EXPECT_EQ(Notices(box), std::vector<WORD>{CBN_SETFOCUS});
    // F4 opens the list from the keyboard, and Down then moves inside it. What those keys sent is
    // cleared before Escape, whose own two notices are to be compared.
    Tap(VK_F4);
    Pump();
    EXPECT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0), 1);
    Tap(VK_DOWN);
    Pump();
    Rec().log.clear();
    Tap(VK_ESCAPE);
    Pump();
    EXPECT_EQ(Notices(box), (std::vector<WORD>{CBN_CLOSEUP, CBN_SELENDCANCEL}));
    EXPECT_EQ(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0), 0);
    // A typed letter moves to the next item that begins with it, ignoring case.
    Add(box, {u"Beta", u"alpha"});
    // The items are now a, b, Beta, alpha. The search starts after the current choice and wraps:
    // from 0, B finds 1, then 2, then passes alpha and a to reach 1 again. From 1, A meets alpha
    // at 3 before it could come round to a at 0.
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    for (const auto& [key, expected] :
         {std::pair{'B', 1}, std::pair{'B', 2}, std::pair{'B', 1}, std::pair{'A', 3}}) {
        Tap(key);
        Pump();
        EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), expected) << key;
    }
    // CB_SHOWDROPDOWN opens with CBN_DROPDOWN and closes with CBN_CLOSEUP alone;
    // WM_CANCELMODE closes as Escape does.
    Rec().log.clear();
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    SendMessageW(box, CB_SHOWDROPDOWN, 0, 0);
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    SendMessageW(box, WM_CANCELMODE, 0, 0);
    // The four messages were sent, not queued, so their notices are in the log without a pump.
    EXPECT_EQ(Notices(box),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));
}

TEST_F(ComboBoxTest, OpenListScrollsToTheChoiceWithItsScrollBar)
{
    Owned box(Make(CBS_DROPDOWNLIST | WS_VSCROLL, 100));
    for (int i = 0; i < 20; ++i) {
        const std::u16string t = u"item " + std::u16string(1, char16_t(u'a' + i));
        SendMessageW(box, CB_ADDSTRING, 0, LPARAM(t.c_str()));
    }
    SendMessageW(box, CB_SETCURSEL, 15, 0);
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(info.hwndList, SB_VERT, &si));
    const int h = int(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    RECT client;
    GetClientRect(info.hwndList, &client);
    // Whole rows only are counted. The list must show fewer than all 20 items, or there would be
    // nothing to scroll and the positions below would not hold.
    const int rows = client.bottom / h;
    ASSERT_LT(rows, 20);
    // The range ends at the last index, not at the count. With the page equal to the rows shown,
    // the furthest position is 19 - rows + 1, which is 20 - rows.
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(int(si.nPage), rows);
    // If 5 rows fit, the top row is 11 and rows 11 to 15 are in view.
    EXPECT_EQ(si.nPos, 15 - rows + 1); // the choice is the last row shown
    // Scrolling is asked of the list window, not of the box. With 5 rows, a full page on from 11
    // would be 16, and the limit holds it at 15.
    SendMessageW(info.hwndList, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    GetScrollInfo(info.hwndList, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 20 - rows); // no further than the last page
    // A thumb message carries its position in the high word of wParam, here 2.
    SendMessageW(info.hwndList, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2), 0);
    GetScrollInfo(info.hwndList, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 2);
    SendMessageW(box, CB_SHOWDROPDOWN, 0, 0);
}

TEST_F(ComboBoxTest, DropDownNamesItsEditFieldWhichTakesTheText)
{
    Owned box(Make(CBS_DROPDOWN | CBS_AUTOHSCROLL));
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    EXPECT_EQ(info.hwndCombo, box.hwnd);
    ASSERT_NE(info.hwndItem, nullptr);
    EXPECT_TRUE(IsChild(box, info.hwndItem));
    EXPECT_NE(info.hwndList, nullptr);
    // The box keeps no text beside that of its edit field, so both handles must read the same
    // afterwards.
    SetWindowTextW(box, u"typed");
    EXPECT_EQ(Text(info.hwndItem), u"typed");
    EXPECT_EQ(Text(box), u"typed");
    // Start and end share one LPARAM, the start in the low word. CB_GETEDITSEL gives them back
    // through two pointers instead.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    DWORD start = 0, end = 0;
    SendMessageW(box, CB_GETEDITSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    // Typing is the user's change: CBN_EDITCHANGE; the box's own setting is not.
    EXPECT_TRUE(Notices(box).empty());
    SetFocus(box);
    Pump();
    // The box hands the focus on to its edit field, which is why GetFocus answers the child while
    // the parent still hears CBN_SETFOCUS from the box.
    EXPECT_EQ(GetFocus(), info.hwndItem);
    Tap('X');
    Pump();
    EXPECT_EQ(Notices(box), (std::vector<WORD>{CBN_SETFOCUS, CBN_EDITCHANGE}));

    // A drop-down list has no edit field; a wrong size of the record fails.
    Owned list(Make(CBS_DROPDOWNLIST));
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    EXPECT_EQ(info.hwndItem, nullptr);
    info.cbSize = 52;
    EXPECT_FALSE(GetComboBoxInfo(list, &info));
    // The right size is put back, so that the next failure can come only from top_ not being a
    // combo box.
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetComboBoxInfo(top_, &info));
}

TEST_F(ComboBoxTest, HeightIsTheSelectionFieldsAndTheRestGoesToTheList)
{
    Owned box(Make(CBS_DROPDOWNLIST, 120));
    const int field = int(SendMessageW(box, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    // The closed height comes from the field, not from the 120 asked for. With a field of 16 and
    // an edge of 2 it is 16 + 4 + 2 = 22.
    const int fixed = field + 2 * GetSystemMetrics(SM_CYEDGE) + 2;
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(r.bottom - r.top, fixed);
    RECT dropped;
    // The dropped rectangle spans field and list together, so this is where the requested height
    // shows up.
    SendMessageW(box, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 120);
    // Resizing changes the dropped height alone; the window itself snaps back to its fixed height.
    SetWindowPos(box, nullptr, 0, 0, 150, 200, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(box, &r);
    EXPECT_EQ(r.bottom - r.top, fixed);
    SendMessageW(box, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 200);
    // -1 addresses the selection field, and a new height for it resizes the window at once. An
    // item height of 0 is refused.
    EXPECT_EQ(SendMessageW(box, CB_SETITEMHEIGHT, WPARAM(-1), 30), 0);
    GetWindowRect(box, &r);
    EXPECT_EQ(r.bottom - r.top, 30 + 2 * GetSystemMetrics(SM_CYEDGE) + 2);
    EXPECT_EQ(SendMessageW(box, CB_SETITEMHEIGHT, 0, 0), CB_ERR);
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(box, &info);
    RECT lr;
    GetWindowRect(info.hwndList, &lr);
    // The list gets what the field leaves over: with an edge of 2 that is 200 - 36 = 164. It does
    // so although the box has no items.
    EXPECT_EQ(lr.bottom - lr.top, 200 - (30 + 2 * GetSystemMetrics(SM_CYEDGE) + 2));
    SendMessageW(box, CB_SHOWDROPDOWN, 0, 0);
}

TEST_F(ComboBoxTest, OwnerDrawnBoxAsksTheParentToMeasureAndDraw)
{
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // The answer must be in place before the box is made, because WM_MEASUREITEM comes during
    // creation. Messages other than the two handled here get no answer of this function.
    Rec().answer = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // The record is copied before the height is written into it, so measured holds what
            // the box sent.
            measured.push_back(*mis);
            // An itemID of -1 stands for the selection field. The two heights differ, so a mix-up
            // of field and items would show.
            mis->itemHeight = mis->itemID == UINT(-1) ? 21 : 17;
            return 1;
        }
        if (message == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return 1;
        }
        return std::nullopt;
    };
    Owned box(Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS));
    // A fixed-height box asks once for the field and once for all items together, even while it is
    // empty.
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(measured[0].CtlID, UINT(kId));
    EXPECT_EQ(measured[0].itemID, UINT(-1));
    EXPECT_EQ(measured[1].itemID, 0u);
    EXPECT_EQ(SendMessageW(box, CB_GETITEMHEIGHT, WPARAM(-1), 0), 21);
    EXPECT_EQ(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0), 17);
    UpdateWindow(box);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_COMBOBOX);
    // With nothing chosen the field is still drawn, as item -1, and marked by ODS_COMBOBOXEDIT.
    EXPECT_EQ(drawn.back().itemID, UINT(-1));
    EXPECT_TRUE(drawn.back().itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(drawn.back().hwndItem, box.hwnd);
    // The open list asks for every item it shows, the chosen one selected.
    Add(box, {u"a", u"b"});
    SendMessageW(box, CB_SETITEMDATA, 1, 77);
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    // Earlier drawing is dropped, so that what follows belongs to the opening of the list.
    drawn.clear();
    SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(box, &info);
    UpdateWindow(info.hwndList);
    std::vector<UINT> items;
    for (const DRAWITEMSTRUCT& d : drawn) {
        // The selection field may be drawn again in the meantime; the list's own items are those
        // without the edit flag.
        if (!(d.itemState & ODS_COMBOBOXEDIT)) {
            items.push_back(d.itemID);
            EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 17);
            EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 1);
            EXPECT_EQ(d.itemData, d.itemID == 1 ? 77u : 0u);
        }
    }
    EXPECT_EQ(items, (std::vector<UINT>{0, 1}));
    SendMessageW(box, CB_SHOWDROPDOWN, 0, 0);
    // The function refers to locals of this test, so it is taken away before they go.
    Rec().answer = nullptr;
}

// The edit field's messages sent to the box: the clipboard ones, read-only and the font;
// the focus leaving the box for another window is CBN_KILLFOCUS.
TEST_F(ComboBoxTest, EditMessagesReachTheFieldAndLeavingFocusNotifies)
{
    Owned box(Make(CBS_DROPDOWN));
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    SetWindowTextW(box, u"Urkunde");
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, 3));
    SendMessageW(box, WM_COPY, 0, 0);
    std::u16string clip;
    ASSERT_TRUE(platform::GetClipboardText(nullptr, clip));
    EXPECT_EQ(clip, u"Urk");
    // The selection is still 0 to 3: cutting takes "Urk" out and leaves "unde".
    SendMessageW(box, WM_CUT, 0, 0);
    EXPECT_EQ(Text(box), u"unde");
    // Equal ends select nothing and put the caret at 4, behind "unde", so pasting appends.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(4, 4));
    SendMessageW(box, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(box), u"undeUrk");
    // WM_CLEAR deletes the selected "unde", and the pasted "Urk" remains.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, 4));
    SendMessageW(box, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(box), u"Urk");

    SendMessageW(box, EM_SETREADONLY, 1, 0);
    EXPECT_TRUE(GetWindowLongPtrW(info.hwndItem, GWL_STYLE) & ES_READONLY);
    // An end of -1 selects through to the end of the text. All of it is marked, and the cut must
    // still remove nothing from a read-only field.
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    SendMessageW(box, WM_CUT, 0, 0);
    EXPECT_EQ(Text(box), u"Urk");

    LOGFONTW lf{};
    lf.lfHeight = -20;
    HFONT font = CreateFontIndirectW(&lf);
    SendMessageW(box, WM_SETFONT, WPARAM(font), 0);
    EXPECT_EQ(HFONT(SendMessageW(box, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(HFONT(SendMessageW(info.hwndItem, WM_GETFONT, 0, 0)), font);

    SetFocus(box);
    Pump();
    Rec().log.clear();
    SetFocus(top_);
    Pump();
    EXPECT_EQ(Notices(box), std::vector<WORD>{CBN_KILLFOCUS});
    // WM_SETFONT does not pass ownership, and the box lives on to the end of the test; it gives
    // the font up before the font is deleted.
    SendMessageW(box, WM_SETFONT, 0, 0);
    DeleteObject(font);
}

// A box made no taller than its selection field opens a list of CB_SETMINVISIBLE rows
// (30 at the start), or of every item when there are fewer.
TEST_F(ComboBoxTest, ListWithoutRoomShowsTheMinimumVisibleRows)
{
    // A height of 10 is less than the field needs, which leaves no room for a list and makes the
    // minimum count.
    Owned box(Make(CBS_DROPDOWNLIST, 10));
    EXPECT_EQ(SendMessageW(box, CB_GETMINVISIBLE, 0, 0), 30);
    // Zero rows are refused; a following 5 is accepted and reads back.
    EXPECT_FALSE(SendMessageW(box, CB_SETMINVISIBLE, 0, 0));
    EXPECT_TRUE(SendMessageW(box, CB_SETMINVISIBLE, 5, 0));
    EXPECT_EQ(SendMessageW(box, CB_GETMINVISIBLE, 0, 0), 5);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // The list's handle is fetched once and stays good through each opening and closing below.
    GetComboBoxInfo(box, &info);
    const int h = int(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
    for (const auto& [items, rows] : {std::pair{3, 3}, std::pair{12, 5}}) {
        SCOPED_TRACE(items);
        // Without the reset the second round would hold 15 items instead of 12. Three items are
        // below the minimum of 5 and get 3 rows; twelve get 5.
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < items; ++i)
            SendMessageW(box, CB_ADDSTRING, 0, LPARAM(u"row"));
        SendMessageW(box, CB_SHOWDROPDOWN, 1, 0);
        RECT lr;
        GetWindowRect(info.hwndList, &lr);
        EXPECT_EQ(lr.bottom - lr.top, rows * h + 2);
        SendMessageW(box, CB_SHOWDROPDOWN, 0, 0);
    }
}

TEST_F(ComboBoxTest, FindingAndSelectingByTheBeginningOfAText)
{
    Owned box(Make(CBS_DROPDOWN));
    Add(box, {u"eins", u"zwei", u"drei"});
    struct Case
    {
        UINT message;
        WPARAM after;
        const char16_t* text;
        LRESULT want;
    };
    // The search begins behind the given index and wraps. After 1, "zw" is looked for at 2, at 0,
    // and then at 1 itself. An empty text begins every item, so after 0 it finds 1. "zweite" is
    // longer than "zwei" and matches nothing. The order of the last two matters: the failed
    // selection has to leave the 2 set before it.
    const Case cases[] = {
        {CB_FINDSTRING, WPARAM(-1), u"zw", 1},
        {CB_FINDSTRING, WPARAM(-1), u"ZWEI", 1},
        {CB_FINDSTRING, WPARAM(-1), u"x", CB_ERR},
        {CB_FINDSTRING, 1, u"zw", 1}, // wrapping back to it
        {CB_FINDSTRING, WPARAM(-1), u"zweite", CB_ERR},
        {CB_FINDSTRING, 0, u"", 1},
        {CB_SELECTSTRING, WPARAM(-1), u"d", 2},
        {CB_SELECTSTRING, WPARAM(-1), u"x", CB_ERR}, // leaves the selection
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(box, c.message, c.after, LPARAM(c.text)), c.want)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(box), u"drei");
    const auto notices = Notices(box);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), CBN_SELCHANGE), 0); // no choice of the user
}

TEST_F(ComboBoxTest, LimitTextKeepsTheFieldShort)
{
    Owned box(Make(CBS_DROPDOWN));
    EXPECT_EQ(SendMessageW(box, CB_LIMITTEXT, 3, 0), 1);
    SetFocus(box);
    // These are virtual key codes pressed without Shift, hence the small letters. The fourth one
    // meets the limit of 3 and adds nothing.
    for (const int vk : {'A', 'B', 'C', 'D'})
        Tap(vk);
    Pump();
    EXPECT_EQ(Text(box), u"abc");
}

} // namespace
