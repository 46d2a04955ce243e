// The "Edit" class: edits on a recording top-level window, typed into and clicked
// through SendInput, their notices read from the parent's log, their drawing read
// back through GetDC and GetDIBits.
#include "winuser_test_util.h"

#include "platform/clipboard.h"
#include "platform/globalmem.h"

#include <gtest/gtest.h>

#include <string>

using namespace WinTest;

namespace {

constexpr int kId = 7;

class EditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"EditParent");
        top_.hwnd = Popup(u"EditParent", 100, 100, 300, 200);
        Pump(0);
        Rec().log.clear();
    }
    void TearDown() override
    {
        ReleaseCapture();
        DestroyWindow(top_);
        Pump(0);
        Rec().Clear();
    }
    HWND Make(DWORD style, const char16_t* text = u"", int w = 200, int h = 24, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, u"Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kId)), nullptr, nullptr);
    }
    // The notices the parent received from the edit, in order.
    std::vector<WORD> Notices(HWND edit) const
    {
        std::vector<WORD> out;
        for (const Msg& m : Rec().log) {
            if (m.hwnd == top_.hwnd && m.message == WM_COMMAND && m.lParam == LPARAM(edit)) {
                EXPECT_EQ(LOWORD(m.wParam), kId);
                out.push_back(HIWORD(m.wParam));
            }
        }
        return out;
    }
    static std::u16string Text(HWND edit)
    {
        std::u16string s(std::size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
        s.resize(std::size_t(GetWindowTextW(edit, s.data(), int(s.size()))));
        return s;
    }
    static std::pair<int, int> Sel(HWND edit)
    {
        DWORD start = 99, end = 99;
        const LRESULT packed = SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(LOWORD(std::uintptr_t(packed)), start);
        EXPECT_EQ(HIWORD(std::uintptr_t(packed)), end);
        return {int(start), int(end)};
    }
    static void Type(const char* keys)
    {
        for (const char* p = keys; *p; ++p)
            Tap(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
        Pump();
    }
    static std::u16string Clipboard()
    {
        std::u16string s;
        EXPECT_TRUE(OpenClipboard(nullptr));
        if (const HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
            s = static_cast<const char16_t*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return s;
    }
    static void PutClipboard(const std::u16string& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        auto* p = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    Owned top_;
};

TEST_F(EditTest, TypingChangesTheTextAndNotifiesEveryCharacter)
{
    Owned edit(Make(ES_AUTOHSCROLL));
    SetFocus(edit);
    Rec().log.clear();
    Type("abc");
    EXPECT_EQ(Text(edit), u"abc");
    EXPECT_EQ(Notices(edit),
              (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));

    SendMessageW(edit, EM_SETSEL, 1, -1);
    EXPECT_EQ(Sel(edit), std::make_pair(1, 3));
    SendMessageW(edit, EM_SETSEL, WPARAM(-1), 0); // no selection: the caret stays
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));
    SendMessageW(edit, EM_SETSEL, 2, 0); // the lower end starts the selection
    EXPECT_EQ(Sel(edit), std::make_pair(0, 2));

    // Editing keys: Shift+Left widens the selection, Backspace and Delete take it.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    Key(VK_SHIFT, true);
    Tap(VK_LEFT);
    Key(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(2, 3));
    Tap(VK_BACK);
    Tap(VK_HOME);
    Tap(VK_DELETE);
    Pump();
    EXPECT_EQ(Text(edit), u"b");

    // Typing joins one undo step; the undo of an undo brings the text back.
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u""));
    Type("xy");
    EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0), 1);
    EXPECT_EQ(Text(edit), u"");
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"xy");
}

TEST_F(EditTest, ReplacingTheSelectionCanBeUndoneOnlyWhenAsked)
{
    struct Case
    {
        WPARAM undoable;
        bool canUndo;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.undoable);
        Owned edit(Make(ES_AUTOHSCROLL, u"abc"));
        EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), 0); // the creation's text is no step
        Rec().log.clear();
        SendMessageW(edit, EM_SETSEL, 1, 2);
        SendMessageW(edit, EM_REPLACESEL, c.undoable, LPARAM(u"XYZ"));
        EXPECT_EQ(Text(edit), u"aXYZc");
        EXPECT_EQ(Sel(edit), std::make_pair(4, 4));
        EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
        EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0) != 0, c.canUndo);
        EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0) != 0, c.canUndo);
        EXPECT_EQ(Text(edit), c.canUndo ? u"abc" : u"aXYZc");
    }
    // WM_SETTEXT notifies and leaves nothing to undo.
    Owned edit(Make(ES_AUTOHSCROLL, u"abc"));
    SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(u"x"));
    Rec().log.clear();
    EXPECT_EQ(SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"new")), 1);
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(EditTest, MultiLineEditCountsLinesBetweenCrLf)
{
    Owned edit(Make(ES_MULTILINE | ES_AUTOVSCROLL, u"a\r\nbb\r\nc", 200, 80));
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    };
    const Case cases[] = {
        {EM_GETLINECOUNT, 0, 3}, {EM_LINEFROMCHAR, 0, 0}, {EM_LINEFROMCHAR, 4, 1},
        {EM_LINEFROMCHAR, 7, 2}, {EM_LINEINDEX, 1, 3},    {EM_LINEINDEX, 2, 7},
        {EM_LINEINDEX, 3, -1},   {EM_LINELENGTH, 3, 2},   {EM_LINELENGTH, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam);
        EXPECT_EQ(SendMessageW(edit, c.message, c.wParam, 0), c.expected);
    }
    // WParam -1: the caret's line.
    SendMessageW(edit, EM_SETSEL, 4, 4);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, WPARAM(-1), 0), 3);

    // Return types CR LF; the arrow keys cross the line breaks whole.
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 1, 1);
    Tap(VK_RETURN);
    Pump();
    EXPECT_EQ(Text(edit), u"a\r\n\r\nbb\r\nc");
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));
    Tap(VK_DOWN);
    Tap(VK_RIGHT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(6, 6));
    Tap(VK_LEFT);
    Tap(VK_LEFT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));

    // A single-line edit is one line whatever it holds.
    Owned single(Make(ES_AUTOHSCROLL, u"a\r\nb"));
    EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(Text(single), u"a\r\nb");
}

TEST_F(EditTest, MultiLineEditWithoutAutoHScrollWrapsAtBlanks)
{
    // As wide as one word and its blank, narrower than two words.
    const HDC dc = GetDC(top_);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE one{}, two{};
    GetTextExtentPoint32W(dc, u"aaaa ", 5, &one);
    GetTextExtentPoint32W(dc, u"aaaa bbbb", 9, &two);
    SelectObject(dc, old);
    ReleaseDC(top_, dc);
    ASSERT_LT(one.cx + 1, two.cx);
    const int width = (one.cx + two.cx) / 2;

    Owned wrapped(Make(ES_MULTILINE, u"aaaa bbbb cccc\r\ndd", width, 120));
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    };
    const Case cases[] = {
        {EM_GETLINECOUNT, 0, 4}, {EM_LINEINDEX, 1, 5},     {EM_LINEINDEX, 2, 10},  {EM_LINEINDEX, 3, 16},
        {EM_LINEFROMCHAR, 7, 1}, {EM_LINEFROMCHAR, 17, 3}, {EM_LINELENGTH, 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam);
        EXPECT_EQ(SendMessageW(wrapped, c.message, c.wParam, 0), c.expected);
    }
    // A word longer than a line breaks inside; nothing of the text is lost.
    SendMessageW(wrapped, WM_SETTEXT, 0, LPARAM(u"wwwwwwwwwwwwwwwwwwww"));
    EXPECT_GE(SendMessageW(wrapped, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(Text(wrapped), u"wwwwwwwwwwwwwwwwwwww");

    Owned scrolled(Make(ES_MULTILINE | ES_AUTOHSCROLL, u"aaaa bbbb cccc", width, 120));
    EXPECT_EQ(SendMessageW(scrolled, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, LimitStopsTypingButNotCode)
{
    Owned edit(Make(ES_AUTOHSCROLL));
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageW(edit, EM_LIMITTEXT, 2, 0);
    SetFocus(edit);
    Rec().log.clear();
    Type("xyz");
    EXPECT_EQ(Text(edit), u"xy");
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"longer"));
    EXPECT_EQ(Text(edit), u"longer");

    // 0 sets the largest limit, which differs by kind.
    Owned multi(Make(ES_MULTILINE, u"", 200, 60));
    for (HWND h : {edit.hwnd, multi.hwnd})
        SendMessageW(h, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    EXPECT_EQ(SendMessageW(multi, EM_GETLIMITTEXT, 0, 0), LRESULT(0xFFFFFFFF));

    // Without ES_AUTOHSCROLL a single-line edit takes no more than its width shows.
    Owned narrow(Make(0, u"", 20));
    SetFocus(narrow);
    Rec().log.clear();
    Type("wwwwwwwwww");
    EXPECT_LT(Text(narrow).size(), 10u);
    EXPECT_FALSE(Text(narrow).empty());
    EXPECT_EQ(Notices(narrow).back(), EN_MAXTEXT);
}

TEST_F(EditTest, ClipboardMessagesExchangeUnicodeText)
{
    Owned edit(Make(ES_AUTOHSCROLL, u"hello world"));
    SendMessageW(edit, EM_SETSEL, 6, 11);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(), u"world");

    PutClipboard(u"there\r\nmore");
    SendMessageW(edit, WM_PASTE, 0, 0); // a single-line edit takes the first line
    EXPECT_EQ(Text(edit), u"hello there");
    SendMessageW(edit, EM_SETSEL, 0, 6);
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), u"there");
    EXPECT_EQ(Clipboard(), u"hello ");
    SendMessageW(edit, EM_SETSEL, 0, 1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(edit), u"here");

    // Read-only: copying works, cutting, pasting and clearing change nothing.
    SendMessageW(edit, EM_SETREADONLY, 1, 0);
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & LONG(ES_READONLY), 0);
    PutClipboard(u"pasted");
    SendMessageW(edit, EM_SETSEL, 0, 2);
    Rec().log.clear();
    for (UINT m : {WM_PASTE, WM_CUT, WM_CLEAR})
        SendMessageW(edit, m, 0, 0);
    EXPECT_EQ(Text(edit), u"here");
    EXPECT_TRUE(Notices(edit).empty());
    EXPECT_EQ(Clipboard(), u"pasted");
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(), u"he");

    // A password is never copied.
    Owned secret(Make(ES_PASSWORD | ES_AUTOHSCROLL, u"secret"));
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(secret, EM_SETSEL, 0, -1);
    SendMessageW(secret, WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(), u"he");
}

TEST_F(EditTest, FocusFontMarginsAndDialogCode)
{
    Owned edit(Make(ES_AUTOHSCROLL));
    Owned multi(Make(ES_MULTILINE, u"", 200, 60));
    Rec().log.clear();
    SetFocus(edit);
    SetFocus(multi);
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));

    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(SendMessageW(multi, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);

    EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), 0);
    const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageW(edit, WM_SETFONT, WPARAM(font), 1);
    EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), LRESULT(font));

    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(4, 9));
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELPARAM(4, 0));
    SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(1, 6));
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELPARAM(4, 6));
}

// The columns that hold text: the first and the last that differ from the background.
std::pair<int, int> InkColumns(HWND hwnd, std::uint32_t background)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const auto px = Pixels(hwnd);
    int first = r.right, last = -1;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            if (px[std::size_t(y * r.right + x)] != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST_F(EditTest, AlignmentStylesPlaceTheText)
{
    const std::uint32_t window = Px(GetSysColor(COLOR_WINDOW));
    constexpr int kWidth = 120;
    struct Case
    {
        DWORD style;
        const char* name;
    };
    for (const Case c : {Case{ES_LEFT, "left"}, Case{ES_CENTER, "centre"}, Case{ES_RIGHT, "right"}}) {
        SCOPED_TRACE(c.name);
        Owned edit(Make(c.style, u"Wide text", kWidth, 20));
        UpdateWindow(edit);
        const auto [first, last] = InkColumns(edit, window);
        ASSERT_LE(first, last) << "no text drawn";
        const int leftGap = first, rightGap = kWidth - 1 - last;
        if (c.style == ES_CENTER)
            EXPECT_LE(std::abs(leftGap - rightGap), 1) << leftGap << " " << rightGap;
        else if (c.style == ES_RIGHT)
            EXPECT_LT(rightGap, 3);
        else
            EXPECT_LT(leftGap, 3);
    }
}

TEST_F(EditTest, DrawingShowsPasswordCharactersAndTheSelection)
{
    // A password edit draws exactly what a plain edit of its stars draws.
    Owned secret(Make(ES_PASSWORD | ES_AUTOHSCROLL, u"abc", 100, 20));
    Owned stars(Make(ES_AUTOHSCROLL, u"***", 100, 20));
    UpdateWindow(secret);
    UpdateWindow(stars);
    EXPECT_EQ(Pixels(secret), Pixels(stars));
    SendMessageW(secret, EM_SETPASSWORDCHAR, 0, 0); // 0: the text itself
    UpdateWindow(secret);
    EXPECT_NE(Pixels(secret), Pixels(stars));

    // The selection shows in the highlight colours while the edit has the focus.
    Owned edit(Make(ES_AUTOHSCROLL, u"selected", 100, 20));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    UpdateWindow(edit);
    const auto count = [&](COLORREF c) {
        const auto px = Pixels(edit);
        return std::count(px.begin(), px.end(), Px(c));
    };
    EXPECT_EQ(count(GetSysColor(COLOR_HIGHLIGHT)), 0);
    SetFocus(edit);
    UpdateWindow(edit);
    EXPECT_GT(count(GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(count(GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
}

TEST_F(EditTest, ClickPlacesTheCaretAndTakesTheFocus)
{
    Owned edit(Make(ES_AUTOHSCROLL, u"abcdef", 200, 24));
    RECT r;
    GetWindowRect(edit, &r);
    Click(POINT{r.left + 190, r.top + 10}, 1000);
    Pump();
    EXPECT_EQ(GetFocus(), edit.hwnd);
    EXPECT_EQ(Sel(edit), std::make_pair(6, 6));
    Click(POINT{r.left, r.top + 10}, 3000);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(0, 0));
}

TEST_F(EditTest, DraggingSelectsAndTheClassNameIsTaken)
{
    Owned edit(Make(ES_AUTOHSCROLL, u"abcdef", 200, 24));
    RECT r;
    GetWindowRect(edit, &r);
    Button(MOUSEEVENTF_LEFTDOWN, POINT{r.left + 1, r.top + 10}, 5000);
    MoveTo(POINT{r.left + 190, r.top + 10}, 5010);
    Button(MOUSEEVENTF_LEFTUP, POINT{r.left + 190, r.top + 10}, 5020);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(0, 6));
    EXPECT_EQ(GetCapture(), nullptr);

    // The class is the system's: a program's class cannot take its name.
    const WNDCLASSW mine{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"EDIT"};
    EXPECT_EQ(RegisterClassW(&mine), 0);
    EXPECT_EQ(GetLastError(), 1410u);
    WNDCLASSEXW info{};
    EXPECT_NE(GetClassInfoExW(nullptr, u"edit", &info), 0);
}

} // namespace
