// The "Edit" class: edits on a recording top-level window, typed into and clicked
// through SendInput, their notices read from the parent's log, their drawing read
// back through GetDC and GetDIBits.
#include "winuser_test_util.h"

#include "platform/clipboard.h"
#include "platform/globalmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace WinTest;

namespace {

// The child id handed to each edit; the parent gets it back in the low word of WM_COMMAND's
// wParam.
constexpr int kId = 7;

// Each test gets a new parent window in top_ and makes its edits as children of it with Make. The
// recorder behind Rec() outlives a single test, so it is emptied at both ends; a test clears the
// log again just before the step whose notices it counts.
class EditTest : public testing::Test
{
protected:
    // The class is registered before the window that uses it. Pumping and then clearing the log
    // drops the messages of the parent's own creation, so a test starts with an empty log.
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"EditParent");
        top_.hwnd = Popup(u"EditParent", 100, 100, 300, 200);
        Pump(0);
        Rec().log.clear();
    }
    // A test that stops between button down and button up would leave the mouse captured, so the
    // capture goes first. The last pump takes what the destruction left in the queue before the
    // recorder is emptied.
    void TearDown() override
    {
        ReleaseCapture();
        DestroyWindow(top_);
        Pump(0);
        Rec().Clear();
    }
    // Returns a bare handle that the callers put in an Owned. No border style is set, so unless a
    // test asks for scroll bars the client area is exactly w by h, which the pixel tests count on.
    HWND Make(DWORD style, const char16_t* text = u"", int w = 200, int h = 24, DWORD exStyle = 0)
    {
        // For a child window the menu argument carries the control's id, hence the cast of a small
        // integer to HMENU.
        return CreateWindowExW(exStyle, u"Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kId)), nullptr, nullptr);
    }
    // The notices the parent received from the edit, in order.
    std::vector<WORD> Notices(HWND edit) const
    {
        // Matching lParam with the edit's handle keeps apart several edits under one parent, which
        // all share the same id. The log is only read here, so a second call gives the same
        // notices again.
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
        // One unit more than the length leaves room for the terminator that GetWindowTextW writes;
        // the second resize cuts the string to the count copied. An empty edit gives a buffer of
        // one unit and then an empty string.
        std::u16string s(std::size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
        s.resize(std::size_t(GetWindowTextW(edit, s.data(), int(s.size()))));
        return s;
    }
    static std::pair<int, int> Sel(HWND edit)
    {
        // Both start at 99, a position these tests do not use, so a message that writes nothing
        // shows up as a wrong selection. The packed answer holds 16 bits for each end, so the
        // comparison fits only positions below 65536.
        DWORD start = 99, end = 99;
        const LRESULT packed = SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(LOWORD(std::uintptr_t(packed)), start);
        EXPECT_EQ(HIWORD(std::uintptr_t(packed)), end);
        return {int(start), int(end)};
    }
    // Sends virtual keys, not characters. A letter's key code is its capital's ASCII code, so 'a'
    // goes out as 0x41 and, with Shift up, arrives as a small letter. The queue is pumped once at
    // the end, after all keys are in.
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
        // The block stays the clipboard's property: it is locked, copied and unlocked, but not
        // freed. Without Unicode text the result is an empty string.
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
        // Emptying comes first, since it drops the old formats and makes room for the new one.
        EmptyClipboard();
        // CF_UNICODETEXT ends with a null, so one unit more is allocated: "p" takes 4 bytes.
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        auto* p = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        // From here the system owns the block, so it is unlocked before and not freed after.
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    Owned top_;
};

// Goes through one edit's life step by step: each block starts from the text, caret and focus the
// one before left, so the order of the blocks matters.
TEST_F(EditTest, TypingChangesTheTextAndNotifiesEveryCharacter)
{
    Owned edit(Make(ES_AUTOHSCROLL));
    SetFocus(edit);
    Rec().log.clear();
    Type("abc");
    EXPECT_EQ(Text(edit), u"abc");
    // One pair for each of the three characters: the notices are not gathered over a run of
    // typing.
    EXPECT_EQ(Notices(edit),
              (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));

    // An end of -1 means the end of the text, here 3.
    SendMessageW(edit, EM_SETSEL, 1, -1);
    EXPECT_EQ(Sel(edit), std::make_pair(1, 3));
    SendMessageW(edit, EM_SETSEL, WPARAM(-1), 0); // no selection: the caret stays
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));
    SendMessageW(edit, EM_SETSEL, 2, 0); // the lower end starts the selection
    EXPECT_EQ(Sel(edit), std::make_pair(0, 2));

    // Editing keys: Shift+Left widens the selection, Backspace and Delete take it.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    // Shift is let go before the queue is pumped; the edit still sees it held for the arrow key,
    // because input is handled in the order it was sent. Leaving it down would change the keys
    // that follow.
    Key(VK_SHIFT, true);
    Tap(VK_LEFT);
    Key(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(2, 3));
    // From "abc" with the last letter selected: Backspace leaves "ab", Home moves the caret to 0,
    // and Delete takes the "a".
    Tap(VK_BACK);
    Tap(VK_HOME);
    Tap(VK_DELETE);
    Pump();
    EXPECT_EQ(Text(edit), u"b");

    // Typing joins one undo step; the undo of an undo brings the text back.
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u""));
    // The edit still has the focus. The WM_SETTEXT before left nothing to undo, so the step undone
    // next holds "xy" and no more.
    Type("xy");
    EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0), 1);
    EXPECT_EQ(Text(edit), u"");
    // The undo is itself a step that can be undone, so a second EM_UNDO works as a redo.
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), u"xy");
}

// EM_REPLACESEL's wParam says whether the change can be undone. EM_CANUNDO and the answer of
// EM_UNDO have to agree with it, and a refused undo leaves the text as it is.
TEST_F(EditTest, ReplacingTheSelectionCanBeUndoneOnlyWhenAsked)
{
    struct Case
    {
        WPARAM undoable;
        bool canUndo;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.undoable);
        // A new edit for each case, so that the undoable step of the first cannot serve the
        // second.
        Owned edit(Make(ES_AUTOHSCROLL, u"abc"));
        EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), 0); // the creation's text is no step
        Rec().log.clear();
        SendMessageW(edit, EM_SETSEL, 1, 2);
        SendMessageW(edit, EM_REPLACESEL, c.undoable, LPARAM(u"XYZ"));
        EXPECT_EQ(Text(edit), u"aXYZc");
        // The "b" at 1 gives way to three characters, so the caret lands behind them at 1 + 3 = 4.
        EXPECT_EQ(Sel(edit), std::make_pair(4, 4));
        EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
        EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0) != 0, c.canUndo);
        EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0) != 0, c.canUndo);
        EXPECT_EQ(Text(edit), c.canUndo ? u"abc" : u"aXYZc");
    }
    // WM_SETTEXT notifies and leaves nothing to undo.
    Owned edit(Make(ES_AUTOHSCROLL, u"abc"));
    // Makes an undoable step first; otherwise the EM_CANUNDO below would answer 0 even if
    // WM_SETTEXT kept the steps.
    SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(u"x"));
    Rec().log.clear();
    EXPECT_EQ(SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"new")), 1);
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 3);
}

// A multi-line edit does not notify WM_SETTEXT (a single-line one does); its typed,
// pasted and replaced changes it notifies as every edit does.
TEST_F(EditTest, MultiLineEditsLeaveSetTextUnnotified)
{
    const std::vector<WORD> notified{EN_UPDATE, EN_CHANGE};
    struct Case
    {
        const char* name;
        DWORD style;
        // Runs after the loop has cleared the log. The typing case clears it again, because taking
        // the focus sends EN_SETFOCUS, which is not among the notices expected.
        std::function<void(HWND)> change;
        const char16_t* text;
        // True expects one EN_UPDATE and EN_CHANGE pair, false no notice at all; the text has to
        // change in either case.
        bool notifies;
    };
    const Case cases[] = {
        {"multi-line WM_SETTEXT", ES_MULTILINE,
         [](HWND edit) { SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"new\r\ntext")); }, u"new\r\ntext", false},
        {"multi-line typing", ES_MULTILINE,
         [](HWND edit) {
             SetFocus(edit);
             SendMessageW(edit, EM_SETSEL, 3, 3);
             Rec().log.clear();
             Type("m");
         },
         u"abcm", true},
        {"multi-line WM_PASTE", ES_MULTILINE,
         [](HWND edit) {
             PutClipboard(u"p");
             SendMessageW(edit, EM_SETSEL, 0, 0);
             Rec().log.clear();
             SendMessageW(edit, WM_PASTE, 0, 0);
         },
         u"pabc", true},
        {"multi-line EM_REPLACESEL", ES_MULTILINE,
         [](HWND edit) {
             SendMessageW(edit, EM_SETSEL, 1, 2);
             SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(u"X"));
         },
         u"aXc", true},
        {"single-line WM_SETTEXT", ES_AUTOHSCROLL,
         [](HWND edit) { SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"new")); }, u"new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned edit(Make(c.style, u"abc", 200, 60));
        Rec().log.clear();
        c.change(edit);
        EXPECT_EQ(Text(edit), c.text);
        EXPECT_EQ(Notices(edit), c.notifies ? notified : std::vector<WORD>{});
    }
}

// The text's eight positions are a 0, CR 1, LF 2, b 3 and 4, CR 5, LF 6, c 7, so its lines start
// at 0, 3 and 7. The expected numbers below come from this count.
TEST_F(EditTest, MultiLineEditCountsLinesBetweenCrLf)
{
    Owned edit(Make(ES_MULTILINE | ES_AUTOVSCROLL, u"a\r\nbb\r\nc", 200, 80));
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    };
    // EM_LINELENGTH takes a character position, not a line number: 3 lies in "bb" and gives 2.
    // Position 8, just past the end, still belongs to the last line and gives 1. EM_LINEINDEX of a
    // line that does not exist answers -1.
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
    // At 1, behind the "a", the two characters go in and the caret moves to 3, the start of a new
    // empty line. "bb" now starts at 5.
    Tap(VK_RETURN);
    Pump();
    EXPECT_EQ(Text(edit), u"a\r\n\r\nbb\r\nc");
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));
    // Down goes from the empty line at 3 to the start of "bb" at 5, and Right to 6.
    Tap(VK_DOWN);
    Tap(VK_RIGHT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(6, 6));
    // The first Left goes from 6 to 5; the second jumps over LF and CR together to 3 and does not
    // stop at 4, between them.
    Tap(VK_LEFT);
    Tap(VK_LEFT);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(3, 3));

    // A single-line edit is one line whatever it holds.
    Owned single(Make(ES_AUTOHSCROLL, u"a\r\nb"));
    // The line break stays in the text, as the next check shows, but does not count as one.
    EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(Text(single), u"a\r\nb");
}

TEST_F(EditTest, MultiLineEditWithoutAutoHScrollWrapsAtBlanks)
{
    // As wide as one word and its blank, narrower than two words.
    const HDC dc = GetDC(top_);
    // Measured in the system font, which an edit uses until it gets a WM_SETFONT; another font
    // would give widths that do not fit the wrapping tested below.
    const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE one{}, two{};
    GetTextExtentPoint32W(dc, u"aaaa ", 5, &one);
    GetTextExtentPoint32W(dc, u"aaaa bbbb", 9, &two);
    SelectObject(dc, old);
    ReleaseDC(top_, dc);
    // Makes sure that the midpoint taken next lies strictly between the two widths, whatever the
    // font measures.
    ASSERT_LT(one.cx + 1, two.cx);
    const int width = (one.cx + two.cx) / 2;

    // The lines are "aaaa " at 0, "bbbb " at 5, "cccc" at 10 and "dd" at 16. A wrap adds no
    // characters and the blank stays with the line before it, while the real line break takes
    // positions 14 and 15.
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
    // Only a lower bound, since how many letters fit in the width depends on the font.
    EXPECT_GE(SendMessageW(wrapped, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(Text(wrapped), u"wwwwwwwwwwwwwwwwwwww");

    // The same width with ES_AUTOHSCROLL: the text may run past the edge, so nothing wraps and it
    // stays one line.
    Owned scrolled(Make(ES_MULTILINE | ES_AUTOHSCROLL, u"aaaa bbbb cccc", width, 120));
    EXPECT_EQ(SendMessageW(scrolled, EM_GETLINECOUNT, 0, 0), 1);
}

// The lines an edit keeps across changes are those of the same text set whole: every
// line's start and length, wrapped or not, for changes that add, join or split lines
// between line breaks, a CR meeting an LF, and a change at either end.
TEST_F(EditTest, LinesAfterAChangeAreThoseOfTheTextSetWhole)
{
    // Each line's start and length, and (with SB_HORZ) the widest line's width.
    const auto lines = [](HWND edit) {
        std::vector<std::pair<LRESULT, LRESULT>> out;
        SCROLLINFO across{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
        // The style is read from the window itself, so the one function serves both styles; a
        // wrapping edit here has no horizontal bar and adds no width.
        if (GetWindowLongPtrW(edit, GWL_STYLE) & WS_HSCROLL) {
            SendMessageW(edit, EM_SETSEL, 0, 0); // scrolled back to the lines' start
            EXPECT_TRUE(GetScrollInfo(edit, SB_HORZ, &across));
            out.emplace_back(-1, across.nMax);
        }
        const LRESULT count = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // The start found here is passed on to EM_LINELENGTH, which asks for a position in the
            // line.
            const LRESULT start = SendMessageW(edit, EM_LINEINDEX, WPARAM(i), 0);
            out.emplace_back(start, SendMessageW(edit, EM_LINELENGTH, WPARAM(start), 0));
        }
        return out;
    };
    // 62 characters with each kind of break: CR LF at 19, 30 and 32, a lone CR at 36 and a lone LF
    // at 39. "hh" at 37 and 38 is all that separates the last two, so deleting 37 to 39 makes them
    // one CR LF. A change to this text shifts the positions in the cases.
    const char16_t* const start = u"aaaa bbbb cccc dddd\r\neeee ffff\r\n\r\ngg\rhh\nii jjjj kkkk llll mmmm";
    struct Case
    {
        int from;
        int to;
        const char16_t* insert;
    };
    const Case cases[] = {
        {2, 2, u"x"},                  // a wrapped line grows
        {5, 6, u"i "},                 // a word's head split off fits on the line before
        {0, 5, u""},                   // the first word goes: the lines after it move up
        {8, 8, u"\r\n"},               // a line break splits a line
        {17, 23, u""},                 // a deletion across a line break joins two lines
        {37, 37, u"\n"},               // an LF after a lone CR makes a line break
        {39, 39, u"\r"},               // a CR before a lone LF makes one
        {37, 39, u""},                 // CR and LF meet when what was between goes
        {0, 0, u"zz zz zz zz zz\r\n"}, // at the start
        {62, 62, u" nnnn oooo\r\n"},   // at the end
        {3, 50, u"p\r\nq r s t u v w\r\n\r\n"},
        {0, 62, u""},
    };
    // With the first style 60 pixels force wrapping, so line starts are at stake; with the second
    // lines break only at line breaks, but the bar's range has to follow the widest line.
    for (const DWORD style : {DWORD(ES_MULTILINE), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << style << std::dec << " " << c.from << ".." << c.to);
            Owned edit(Make(style, start, 60, 200));
            // Guards the positions in the table, which are counted on exactly this text.
            ASSERT_EQ(Text(edit).size(), 62u);
            // The result is dropped; asking makes the edit work out its lines now, so that the
            // replacement below has earlier lines to bring up to date.
            lines(edit.hwnd); // the lines as they stand before the change
            SendMessageW(edit, EM_SETSEL, WPARAM(c.from), LPARAM(c.to));
            SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(c.insert));
            // Built from the changed text in one go, at the same style and size, so its lines owe
            // nothing to an earlier state. This is the measure for the edited one.
            Owned whole(Make(style, Text(edit).c_str(), 60, 200));
            EXPECT_EQ(lines(edit.hwnd), lines(whole.hwnd));
            // Undone, they are again those of the first text.
            SendMessageW(edit, EM_UNDO, 0, 0);
            // WM_SETTEXT sets the first text whole again, so the undone edit is compared with a
            // full setting once more.
            SendMessageW(whole, WM_SETTEXT, 0, LPARAM(start));
            EXPECT_EQ(lines(edit.hwnd), lines(whole.hwnd));
        }
    }
    // Typed at the end of a wrapped line, a word and a blank, then backspaces.
    Owned typed(Make(ES_MULTILINE, start, 60, 200));
    lines(typed.hwnd);
    // 19 is behind "dddd", just before the first CR.
    SendMessageW(typed, EM_SETSEL, 19, 19);
    // Three characters in and three backspaces out, compared after each one; at the end the first
    // text is back. The blank matters, as it may end a word that has just moved to the next line.
    for (const char16_t ch : {u'q', u'r', u' ', u'\b', u'\b', u'\b'}) {
        SendMessageW(typed, WM_CHAR, ch, 0);
        Owned whole(Make(ES_MULTILINE, Text(typed).c_str(), 60, 200));
        EXPECT_EQ(lines(typed.hwnd), lines(whole.hwnd)) << int(ch);
    }
    EXPECT_EQ(Text(typed), start);
    // A narrower window breaks them again.
    SetWindowPos(typed, nullptr, 0, 0, 40, 200, SWP_NOMOVE | SWP_NOZORDER);
    Owned narrow(Make(ES_MULTILINE, start, 40, 200));
    // Lines broken for 60 pixels may not outlive the resize: at 40 they have to match those of an
    // edit made that narrow.
    EXPECT_EQ(lines(typed.hwnd), lines(narrow.hwnd));
}

// A return (Enter) and a line feed (Ctrl+Enter) sent to the edit: a multi-line edit
// breaks the line for both, with or without ES_WANTRETURN; a single-line or read-only
// edit takes neither.
TEST_F(EditTest, ReturnAndLineFeedBreakTheLineOnlyInAWritableMultiLineEdit)
{
    // The character goes straight in as WM_CHAR, so neither the focus nor key translation plays a
    // part and the edit's own rule is what is tested.
    struct Case
    {
        DWORD style;
        const char16_t* text; // after "ab" with the caret between, and the character
    };
    const Case cases[] = {
        {ES_MULTILINE | ES_AUTOVSCROLL, u"a\r\nb"},
        {ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"a\r\nb"},
        {ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, u"ab"},
        {ES_AUTOHSCROLL, u"ab"},
        {ES_AUTOHSCROLL | ES_WANTRETURN, u"ab"},
    };
    for (const Case& c : cases) {
        for (const char16_t ch : {u'\r', u'\n'}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << int(ch));
            // Made anew for each character, since a break taken for the CR would change the text
            // that the LF meets.
            Owned edit(Make(c.style, u"ab", 200, 60));
            SendMessageW(edit, EM_SETSEL, 1, 1);
            SendMessageW(edit, WM_CHAR, ch, 0);
            EXPECT_EQ(Text(edit), c.text);
        }
    }
}

// Goes through the default limit, a small one, the largest and the one that the width sets. Each
// binds typing, while WM_SETTEXT may go past it.
TEST_F(EditTest, LimitStopsTypingButNotCode)
{
    Owned edit(Make(ES_AUTOHSCROLL));
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageW(edit, EM_LIMITTEXT, 2, 0);
    SetFocus(edit);
    Rec().log.clear();
    Type("xyz");
    EXPECT_EQ(Text(edit), u"xy");
    // The third letter is refused: it brings EN_MAXTEXT alone, with no update or change for text
    // that stayed the same.
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    // Six characters under a limit of 2 are taken, because they come from the program and not from
    // the keyboard.
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"longer"));
    EXPECT_EQ(Text(edit), u"longer");

    // 0 sets the largest limit, which differs by kind.
    Owned multi(Make(ES_MULTILINE, u"", 200, 60));
    for (HWND h : {edit.hwnd, multi.hwnd})
        SendMessageW(h, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    // The cast widens an unsigned 32-bit value; writing -1 here would be another number where
    // LRESULT has 64 bits.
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

// Each step works on the text, selection and clipboard that the one before left. The clipboard is
// shared by the edits, which the read-only and password parts make use of.
TEST_F(EditTest, ClipboardMessagesExchangeUnicodeText)
{
    Owned edit(Make(ES_AUTOHSCROLL, u"hello world"));
    SendMessageW(edit, EM_SETSEL, 6, 11);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(), u"world");

    PutClipboard(u"there\r\nmore");
    // Copying left "world" selected, so the paste replaces it; what follows the line break is
    // dropped.
    SendMessageW(edit, WM_PASTE, 0, 0); // a single-line edit takes the first line
    EXPECT_EQ(Text(edit), u"hello there");
    SendMessageW(edit, EM_SETSEL, 0, 6);
    // Takes the six characters "hello " with the blank, out of the text and into the clipboard.
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), u"there");
    EXPECT_EQ(Clipboard(), u"hello ");
    SendMessageW(edit, EM_SETSEL, 0, 1);
    // Deletes the selected "t" and leaves "here".
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(edit), u"here");

    // Read-only: copying works, cutting, pasting and clearing change nothing.
    SendMessageW(edit, EM_SETREADONLY, 1, 0);
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & LONG(ES_READONLY), 0);
    // Text that differs from the selection "he", so a cut that still copied would show in the
    // clipboard check below.
    PutClipboard(u"pasted");
    SendMessageW(edit, EM_SETSEL, 0, 2);
    Rec().log.clear();
    // The paste has text to insert and the other two a selection to remove, so each of them could
    // change something if the style did not stop it.
    for (UINT m : {WM_PASTE, WM_CUT, WM_CLEAR})
        SendMessageW(edit, m, 0, 0);
    EXPECT_EQ(Text(edit), u"here");
    EXPECT_TRUE(Notices(edit).empty());
    EXPECT_EQ(Clipboard(), u"pasted");
    // Copying still works here and leaves "he" in the clipboard, which the password check relies
    // on.
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(), u"he");

    // A password is never copied.
    Owned secret(Make(ES_PASSWORD | ES_AUTOHSCROLL, u"secret"));
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(secret, EM_SETSEL, 0, -1);
    // The whole text is selected, yet the clipboard keeps "he": the copy puts nothing in, neither
    // the text nor its stars.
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
    // Only the first edit's notices are listed: it gained the focus and lost it to the second. The
    // second one's EN_SETFOCUS is in the log too, but carries another handle.
    EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));

    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    // The multi-line edit also asks for all keys, so that a dialog hands it keys such as Return.
    EXPECT_EQ(SendMessageW(multi, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);

    // 0 means that no font was set and the system font is in use.
    EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), 0);
    const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageW(edit, WM_SETFONT, WPARAM(font), 1);
    EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), LRESULT(font));

    // The flag picks the word that counts: the 9 for the right margin is ignored here, as is the 1
    // for the left in the next call, so the margins go from (4, 0) to (4, 6).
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
    // Starting values for an empty picture: if no pixel differs, first stays at the width and last
    // at -1. First greater than last therefore means no text, which the alignment test asserts
    // against.
    int first = r.right, last = -1;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            // Pixels come row by row from the top, so in a width of 120 the pixel (3, 2) is at 2 *
            // 120 + 3 = 243.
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
        // Columns count from 0, so the last one is kWidth - 1 = 119; ink ending at 117 leaves a
        // right gap of 2.
        const int leftGap = first, rightGap = kWidth - 1 - last;
        // Centring an odd remainder leaves one pixel more on one side, hence the tolerance of 1.
        // The other two allow a small gap, since a glyph need not fill its cell to the edge.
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
    // Without the password character the same edit draws "abc", so the equality before did not
    // come from two pictures that are always alike.
    SendMessageW(secret, EM_SETPASSWORDCHAR, 0, 0); // 0: the text itself
    UpdateWindow(secret);
    EXPECT_NE(Pixels(secret), Pixels(stars));

    // The selection shows in the highlight colours while the edit has the focus.
    Owned edit(Make(ES_AUTOHSCROLL, u"selected", 100, 20));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    UpdateWindow(edit);
    // Reads the edit's pixels anew on each call, so the same count serves before and after the
    // focus changes.
    const auto count = [&](COLORREF c) {
        const auto px = Pixels(edit);
        return std::count(px.begin(), px.end(), Px(c));
    };
    // The whole text is selected, but ES_NOHIDESEL is not set, so the selection is not shown
    // without the focus.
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
    // 190 pixels in is far right of the six letters, so the caret goes to the end of the text at
    // 6. A click on the left border column puts it at 0.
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
    // One pixel inside the first letter is nearer its left side, so the selection is anchored at
    // 0; the pointer is then moved past the last letter, which makes the other end 6.
    Button(MOUSEEVENTF_LEFTDOWN, POINT{r.left + 1, r.top + 10}, 5000);
    MoveTo(POINT{r.left + 190, r.top + 10}, 5010);
    Button(MOUSEEVENTF_LEFTUP, POINT{r.left + 190, r.top + 10}, 5020);
    Pump();
    EXPECT_EQ(Sel(edit), std::make_pair(0, 6));
    // The edit holds the mouse during the drag and has to give it up when the button is let go.
    EXPECT_EQ(GetCapture(), nullptr);

    // The class is the system's: a program's class cannot take its name.
    const WNDCLASSW mine{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"EDIT"};
    // Class names are compared without regard to case, so "EDIT" is the name already in use. The
    // lookup of "edit" below finds the class for the same reason.
    EXPECT_EQ(RegisterClassW(&mine), 0);
    EXPECT_EQ(GetLastError(), 1410u);
    WNDCLASSEXW info{};
    EXPECT_NE(GetClassInfoExW(nullptr, u"edit", &info), 0);
}

// The height of a line and the average character width in a font (the system font
// for null).
TEXTMETRICW Metrics(HWND hwnd, HGDIOBJ font)
{
    const HDC dc = GetDC(hwnd);
    // The caller's null stands for the font an edit has before any WM_SETFONT, so heights computed
    // from this fit the edits made with Make.
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The DC goes back with the font it came with, as GDI asks before a release.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm;
}

TEST_F(EditTest, WithoutAutoVScrollAMultiLineEditTakesNoLinesBelowItsHeight)
{
    const int line = Metrics(top_, nullptr).tmHeight;
    struct Case
    {
        const char* name;
        std::function<void(HWND)> change;
        // Expected only with ES_AUTOVSCROLL; without it the text stays "a", CR LF, "b".
        const char16_t* grown; // the text once the change is taken
    };
    const Case cases[] = {
        {"Return typed", [](HWND) { Tap(VK_RETURN); }, u"a\r\nb\r\n"},
        {"a paste", [](HWND h) { SendMessageW(h, WM_PASTE, 0, 0); }, u"a\r\nbx\r\ny"},
        {"EM_REPLACESEL", [](HWND h) { SendMessageW(h, EM_REPLACESEL, 1, LPARAM(u"\r\nz")); },
         u"a\r\nb\r\nz"},
    };
    for (const Case& c : cases) {
        for (const bool autoV : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (autoV ? " with" : " without") << " ES_AUTOVSCROLL");
            // Two and a half lines high: the two lines present fit whole, a third does not. The
            // half line keeps rounding from deciding the case.
            Owned edit(
                Make(ES_MULTILINE | (autoV ? ES_AUTOVSCROLL : 0), u"a\r\nb", 100, 2 * line + line / 2));
            // Set in every round, though only the paste case reads it.
            PutClipboard(u"x\r\ny");
            SetFocus(edit);
            // Position 4 is the end of the text, so each change would add a third line there.
            SendMessageW(edit, EM_SETSEL, 4, 4);
            Rec().log.clear();
            c.change(edit);
            Pump();
            EXPECT_EQ(Text(edit), autoV ? c.grown : u"a\r\nb");
            // A refused change is reported by EN_MAXTEXT alone; a taken one brings the usual pair.
            EXPECT_EQ(Notices(edit),
                      (autoV ? std::vector<WORD>{EN_UPDATE, EN_CHANGE} : std::vector<WORD>{EN_MAXTEXT}));
            // With three lines and room for two, the caret on the last line pushes the first one
            // out of view.
            EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), autoV ? 1 : 0);
        }
    }
    // What stays within the lines it has is taken; code may still set more lines.
    Owned edit(Make(ES_MULTILINE, u"a\r\nb", 100, 2 * line + line / 2));
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 4, 4);
    // Adds to the second line without making a new one, so the height does not stop it.
    Type("c");
    EXPECT_EQ(Text(edit), u"a\r\nbc");
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"1\r\n2\r\n3\r\n4"));
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 4);
    SendMessageW(edit, EM_SETSEL, 1, 1);
    // The text now has four lines, more than fit, yet typing into one of them is taken: only a
    // change that would add lines below is refused.
    Type("d");
    EXPECT_EQ(Text(edit), u"1d\r\n2\r\n3\r\n4");
}

TEST_F(EditTest, UseFontInfoMarginsAreHalfTheAverageCharacterWidth)
{
    const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    // Whole-number division, as with the margins expected: an average of 5 gives 2.
    const int half = Metrics(top_, font).tmAveCharWidth / 2;
    // With a half of 0 the margins expected with a font could not be told from those without one.
    ASSERT_GT(half, 0);
    struct Case
    {
        bool font;
        WPARAM which;
        LPARAM widths;
        LRESULT margins; // from (5, 6)
    };
    // A side that is not named in the flags keeps its old margin, as the 6 in the second case,
    // even if its word says EC_USEFONTINFO. One side can take a plain width while the other
    // follows the font. With no font set, EC_USEFONTINFO gives 0.
    const Case cases[] = {
        {true, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO),
         MAKELPARAM(half, half)},
        {true, EC_LEFTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO), MAKELPARAM(half, 6)},
        {true, EC_RIGHTMARGIN | EC_LEFTMARGIN, MAKELPARAM(3, EC_USEFONTINFO), MAKELPARAM(3, half)},
        {false, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO), MAKELPARAM(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.which << " " << std::hex << c.widths);
        Owned edit(Make(ES_AUTOHSCROLL, u"", 100, 20));
        if (c.font)
            SendMessageW(edit, WM_SETFONT, WPARAM(font), 0);
        // Margins that no font rule gives, so that a side left alone can be told from a side set.
        SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 6));
        SendMessageW(edit, EM_SETMARGINS, c.which, c.widths);
        EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), c.margins);
    }
    // The text moves right by the margin.
    const std::uint32_t window = Px(GetSysColor(COLOR_WINDOW));
    Owned plain(Make(ES_AUTOHSCROLL, u"Wide text", 120, 20));
    Owned margin(Make(ES_AUTOHSCROLL, u"Wide text", 120, 20));
    for (HWND h : {plain.hwnd, margin.hwnd})
        SendMessageW(h, WM_SETFONT, WPARAM(font), 0);
    SendMessageW(margin, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(EC_USEFONTINFO, 0));
    UpdateWindow(plain);
    UpdateWindow(margin);
    // Text, font and size are the same in both, so the first inked column differs by the margin
    // and nothing else.
    EXPECT_EQ(InkColumns(margin, window).first, InkColumns(plain, window).first + half);
}

TEST_F(EditTest, ScrollBarsAndTheWheelFollowTheLinesAndScrollTheText)
{
    const int line = Metrics(top_, nullptr).tmHeight;
    const std::u16string ten = u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9";
    const DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;
    // Three lines of text and the horizontal bar below them, so a page is 3 lines and, with ten
    // lines, the first visible one can be at most 7.
    const int height = 3 * line + GetSystemMetrics(SM_CYHSCROLL);
    Owned edit(Make(style, ten.c_str(), 120, height));
    // Gives minimum, maximum, page and position in that order, so one comparison covers the whole
    // bar.
    const auto info = [&](int bar) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(edit, bar, &si);
        return std::vector<int>{si.nMin, si.nMax, int(si.nPage), si.nPos};
    };
    // The range counts lines from 0 to 9, and the page is the three that fit.
    EXPECT_EQ(info(SB_VERT), (std::vector<int>{0, 9, 3, 0}));

    struct Case
    {
        WPARAM code;
        int first;   // EM_GETFIRSTVISIBLELINE and the bar's position after
        bool notice; // EN_VSCROLL
    };
    // The cases run on one edit, each from where the last stopped, so their order matters. A page
    // is three lines: 1 goes to 4, and 7 back to 4. The bottom is 10 - 3 = 7. A code that moves
    // nothing, at either end or SB_ENDSCROLL, sends no notice.
    const Case cases[] = {
        {SB_LINEDOWN, 1, true}, {SB_PAGEDOWN, 4, true},  {MAKEWPARAM(SB_THUMBTRACK, 5), 5, true},
        {SB_BOTTOM, 7, true},   {SB_LINEDOWN, 7, false}, {SB_ENDSCROLL, 7, false},
        {SB_PAGEUP, 4, true},   {SB_LINEUP, 3, true},    {SB_TOP, 0, true},
        {SB_LINEUP, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code);
        Rec().log.clear();
        SendMessageW(edit, WM_VSCROLL, c.code, 0);
        EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), c.first);
        EXPECT_EQ(GetScrollPos(edit, SB_VERT), c.first);
        EXPECT_EQ(Notices(edit), (c.notice ? std::vector<WORD>{EN_VSCROLL} : std::vector<WORD>{}));
    }

    // Scrolled to a line, it draws what an edit whose text begins there draws.
    SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    {
        // Each line is a letter, a digit and CR LF, four characters, so 20 skips five lines and
        // the text begins with "l5".
        Owned rest(Make(style, ten.substr(20).c_str(), 120, height));
        UpdateWindow(edit);
        UpdateWindow(rest);
        EXPECT_EQ(Pixels(edit), Pixels(rest));
    }

    // A click on the bar's lower arrow scrolls a line down.
    RECT r;
    GetWindowRect(edit, &r);
    Rec().log.clear();
    Click(POINT{r.right - GetSystemMetrics(SM_CXVSCROLL) / 2, r.bottom - GetSystemMetrics(SM_CYHSCROLL) - 2},
          9000);
    Pump();
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 6);
    EXPECT_EQ(Notices(edit), std::vector<WORD>{EN_VSCROLL});

    // The wheel over the focused edit: three lines a notch.
    SetFocus(edit);
    HideCaret(edit);
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // One wheel message, the first visible line after it and whether it scrolled. A notch is
    // WHEEL_DELTA: up takes 6 to 3, the first half down is only kept, and the second completes the
    // notch and takes 3 to 6.
    struct Turn
    {
        int delta;
        int first;
        bool notice;
    };
    // Up a notch, then down a notch in two halves: the first half waits.
    for (const Turn t :
         {Turn{WHEEL_DELTA, 3, true}, Turn{-WHEEL_DELTA / 2, 3, false}, Turn{-WHEEL_DELTA / 2, 6, true}}) {
        SCOPED_TRACE(t.delta);
        Rec().log.clear();
        // mouseData is unsigned, so a turn down travels as the wrapped value of the negative
        // number.
        wheel.mi.mouseData = DWORD(t.delta);
        SendInput(1, &wheel, sizeof wheel);
        Pump();
        EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), t.first);
        EXPECT_EQ(Notices(edit), (t.notice ? std::vector<WORD>{EN_VSCROLL} : std::vector<WORD>{}));
    }

    // The content drives the range: fewer lines, and a line wider than the edit.
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"a\r\nwwwwwwwwwwwwwwwwwwwwwwwwwwww"));
    // What the vertical bar leaves of the 120 pixels for text.
    const int room = 120 - GetSystemMetrics(SM_CXVSCROLL);
    SIZE wide{};
    {
        const HDC dc = GetDC(edit);
        const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        GetTextExtentPoint32W(dc, u"wwwwwwwwwwwwwwwwwwwwwwwwwwww", 28, &wide);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
    }
    // The line has to be wider than the room, or there would be nothing to scroll across.
    ASSERT_GT(wide.cx, room);
    EXPECT_EQ(info(SB_VERT), (std::vector<int>{0, 1, 2, 0})); // the page no longer than the range
    // In pixels, not characters: the range ends at the widest line's last pixel and the page is
    // the visible width, so the furthest position is wide.cx - room.
    EXPECT_EQ(info(SB_HORZ), (std::vector<int>{0, int(wide.cx) - 1, room, 0}));
    const int average = Metrics(top_, nullptr).tmAveCharWidth;
    // The same struct with first read as the horizontal position in pixels. A step right is one
    // average character width; at the right end another page moves nothing and sends no notice.
    const Case across[] = {
        {SB_LINERIGHT, average, true},
        {SB_RIGHT, int(wide.cx) - room, true},
        {SB_PAGERIGHT, int(wide.cx) - room, false},
        {SB_LEFT, 0, true},
    };
    for (const Case& c : across) {
        SCOPED_TRACE(testing::Message() << "across " << c.code);
        Rec().log.clear();
        SendMessageW(edit, WM_HSCROLL, c.code, 0);
        EXPECT_EQ(GetScrollPos(edit, SB_HORZ), c.first);
        EXPECT_EQ(Notices(edit), (c.notice ? std::vector<WORD>{EN_HSCROLL} : std::vector<WORD>{}));
    }
}

TEST_F(EditTest, LineScrollAndScrollMoveTheLinesWithoutNotices)
{
    const int line = Metrics(top_, nullptr).tmHeight;
    // Eight lines with room for three, so the first visible line goes from 0 to 5.
    Owned edit(Make(ES_MULTILINE | ES_AUTOVSCROLL, u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", 100, 3 * line));
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int first;
    };
    // Each case goes on from the last: 0 + 2 is 2, then -5 stops at 0 and 99 at 5. EM_SCROLL
    // answers the lines really moved in its low word and 1 in the high word: a page up from 5
    // gives -3, and a page down from 3 only 2, as it stops at 5.
    const Case cases[] = {
        {EM_LINESCROLL, 0, 2, 1, 2},
        {EM_LINESCROLL, 0, -5, 1, 0},
        {EM_LINESCROLL, 0, 99, 1, 5},
        {EM_SCROLL, SB_PAGEUP, 0, MAKELPARAM(WORD(-3), 1), 2},
        {EM_SCROLL, SB_LINEDOWN, 0, MAKELPARAM(1, 1), 3},
        {EM_SCROLL, SB_PAGEDOWN, 0, MAKELPARAM(2, 1), 5},
        {EM_SCROLL, SB_TOP, 0, 0, 5}, // not a code of EM_SCROLL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam << " " << c.lParam);
        Rec().log.clear();
        EXPECT_EQ(SendMessageW(edit, c.message, c.wParam, c.lParam), c.answer);
        EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), c.first);
        // Unlike the scroll bar and the wheel, these messages scroll silently, even when the view
        // moves.
        EXPECT_TRUE(Notices(edit).empty());
    }
    // A single-line edit does not scroll by lines; its first visible line is the
    // first character it shows.
    Owned single(Make(ES_AUTOHSCROLL, u"", 40, 20));
    EXPECT_EQ(SendMessageW(single, EM_LINESCROLL, 0, 1), 0);
    EXPECT_EQ(SendMessageW(single, EM_SCROLL, SB_LINEDOWN, 0), 0);
    EXPECT_EQ(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(single, WM_SETTEXT, 0, LPARAM(u"abcdefghijklmnopqrstuvwxyz"));
    // Putting the caret behind the last letter scrolls the 40 pixel wide edit to show it, so the
    // first character shown is no longer 0.
    SendMessageW(single, EM_SETSEL, 26, 26);
    EXPECT_GT(SendMessageW(single, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditTest, UpdateComesWithTheNewTextBeforeItIsDrawn)
{
    Owned edit(Make(ES_AUTOHSCROLL, u"abc", 100, 20));
    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char16_t* text;
    };
    // The cases share one edit and go on from each other: "xyz", then "W" for the "x", then that
    // undone, then an "m" typed at the end.
    const Case cases[] = {
        {"WM_SETTEXT", [&] { SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"xyz")); }, u"xyz"},
        {"EM_REPLACESEL",
         [&] {
             SendMessageW(edit, EM_SETSEL, 0, 1);
             SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(u"W"));
         },
         u"Wyz"},
        {"EM_UNDO", [&] { SendMessageW(edit, EM_UNDO, 0, 0); }, u"xyz"},
        {"typing", [&] { Type("m"); }, u"xyzm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done ahead of the change, so that neither the focus nor the moved caret shows up as a
        // difference between the pictures or as a notice.
        if (std::string(c.name) == "typing") {
            SetFocus(edit);
            HideCaret(edit); // the caret blinks: kept out of the pictures
            SendMessageW(edit, EM_SETSEL, 3, 3);
        }
        // Draws what is still pending, so that the picture taken next belongs to the text before
        // the change.
        UpdateWindow(edit);
        const auto before = Pixels(edit);
        std::u16string seenText;
        std::vector<std::uint32_t> seenPixels;
        // Runs inside the parent's handling of EN_UPDATE, while the edit is still in the middle of
        // its change: the text read there is already the new one, the pixels still the old.
        // Returning nullopt leaves the message to its usual handling.
        Rec().answer = [&](HWND h, UINT m, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (h == top_.hwnd && m == WM_COMMAND && lParam == LPARAM(edit.hwnd) &&
                HIWORD(wParam) == EN_UPDATE) {
                seenText = Text(edit);
                seenPixels = Pixels(edit);
            }
            return std::nullopt;
        };
        Rec().log.clear();
        c.change();
        // The function refers to variables of this round, so it has to go before they do.
        Rec().answer = nullptr;
        EXPECT_EQ(Notices(edit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
        EXPECT_EQ(seenText, c.text);
        EXPECT_EQ(seenPixels, before);
        UpdateWindow(edit);
        // After painting, the picture does differ; otherwise the equality above would prove
        // nothing.
        EXPECT_NE(Pixels(edit), before);
    }
}

TEST_F(EditTest, TheCaretShowsAtTheInsertionPointOnlyWithTheFocus)
{
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    // The longer time keeps a blink from falling between two pictures. It is a setting beyond this
    // edit, so the end of the test puts 530 back.
    SetCaretBlinkTime(60000); // still while the pictures are compared
    const int line = Metrics(top_, nullptr).tmHeight;
    Owned edit(Make(ES_AUTOHSCROLL, u"abc", 100, line + 4));
    Owned other(Make(ES_AUTOHSCROLL, u"", 100, 20));
    UpdateWindow(edit);
    const auto unfocused = Pixels(edit);
    // Moves the caret, paints, and lists the pixels that differ from the picture without focus.
    // With no selection drawn, the caret is all that can differ.
    const auto caretAt = [&](int pos) {
        SendMessageW(edit, EM_SETSEL, pos, pos);
        UpdateWindow(edit);
        // The pixels that differ from the picture without the focus.
        const auto now = Pixels(edit);
        std::vector<std::pair<int, int>> changed;
        for (std::size_t i = 0; i < now.size(); ++i) {
            // 100 is the edit's width as given to Make above: index 205 is column 5, row 2. The
            // two have to change together.
            if (now[i] != unfocused[i])
                changed.emplace_back(int(i % 100), int(i / 100));
        }
        return changed;
    };
    // The caret expected: one pixel wide and a line high from the top row. The cells run
    // downwards, the order in which caretAt finds them, so the lists can be compared as they are.
    const auto column = [&](int x) {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < line; ++y)
            cells.emplace_back(x, y);
        return cells;
    };
    const auto widthOf = [&](const char16_t* s, int n) {
        const HDC dc = GetDC(edit);
        const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, s, n, &size);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        return int(size.cx);
    };
    // Setting the position without the focus draws nothing.
    EXPECT_TRUE(caretAt(1).empty());
    SetFocus(edit);
    struct Case
    {
        int pos;
        int x;
    };
    // Without margins, the caret stands at the width of the text before it: that of "a" at 1, of
    // "abc" at 3, and 0 at the start.
    for (const Case c : {Case{1, widthOf(u"a", 1)}, Case{3, widthOf(u"abc", 3)}, Case{0, 0}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(caretAt(c.pos), column(c.x));
        POINT at{};
        GetCaretPos(&at);
        EXPECT_EQ(std::make_pair(int(at.x), int(at.y)), std::make_pair(c.x, 0));
    }
    // A repaint draws under the caret, which stays.
    InvalidateRect(edit, nullptr, 1);
    UpdateWindow(edit);
    EXPECT_EQ(caretAt(0), column(0));

    // It blinks: off, then on again.
    SetCaretBlinkTime(20);
    // Waits until the caret is lit or dark as asked, pumping between looks, since the blink needs
    // messages to be handled. After 200 looks it gives up with false, so a caret that does not
    // blink fails the test instead of hanging it.
    const auto until = [&](bool lit) {
        for (int i = 0; i < 200; ++i) {
            if (caretAt(0).empty() != lit)
                return true;
            Pump(5);
        }
        return false;
    };
    EXPECT_TRUE(until(false));
    EXPECT_TRUE(until(true));

    // Without the focus it is gone.
    SetFocus(other);
    EXPECT_TRUE(caretAt(2).empty());
    // The edit lost its caret along with the focus, so there is none of its own left to hide.
    EXPECT_FALSE(HideCaret(edit));
    SetCaretBlinkTime(530);
}

} // namespace

namespace {

void TypeUnicode(std::u16string_view text)
{
    for (const char16_t c : text) {
        INPUT in[2]{};
        for (int i = 0; i < 2; ++i) {
            in[i].type = INPUT_KEYBOARD;
            in[i].ki.wScan = WORD(c);
            in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, in, sizeof(INPUT));
    }
    Pump();
}

TEST_F(EditTest, CaseStylesConvertWhatIsTypedAndPasted)
{
    struct Case
    {
        DWORD style;
        const char16_t* typed;
        const char16_t* pasted;
        const char16_t* want;
    };
    const Case cases[] = {
        {ES_UPPERCASE, u"\u00E4b", u"xy", u"\u00C4BXY"},
        {ES_LOWERCASE, u"\u00C4B", u"XY", u"\u00E4bxy"},
        {0, u"\u00E4B", u"xY", u"\u00E4BxY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Owned edit(Make(c.style | ES_AUTOHSCROLL));
        SetFocus(edit);
        TypeUnicode(c.typed);
        PutClipboard(c.pasted);
        // The caret is still behind the typed text, so the paste is added to it.
        SendMessageW(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(Text(edit), c.want);
        // Text the program sets stays as it is.
        SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"Mixed"));
        EXPECT_EQ(Text(edit), u"Mixed");
    }
}

TEST_F(EditTest, TheModifiedFlagFollowsTheUsersChanges)
{
    for (const DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE)}) {
        SCOPED_TRACE(style);
        Owned edit(Make(style, u"start"));
        // The text given at creation does not count as a change by the user.
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 0);
        SetFocus(edit);
        Type("a");
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 1);
        // Setting the text from the program clears the flag that the typing had set.
        SendMessageW(edit, WM_SETTEXT, 0, LPARAM(u"new"));
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 0);
        // End comes first so that Backspace takes the "w", wherever WM_SETTEXT left the caret.
        Tap(VK_END);
        Tap(VK_BACK);
        Pump();
        EXPECT_EQ(Text(edit), u"ne");
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 1);
        // The program can set the flag either way, without any change to the text.
        SendMessageW(edit, EM_SETMODIFY, 0, 0);
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 0);
        SendMessageW(edit, EM_SETMODIFY, 1, 0);
        EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 1);
    }
}

TEST_F(EditTest, GetLineCopiesALineWithoutTerminator)
{
    Owned edit(Make(ES_MULTILINE | ES_AUTOHSCROLL, u"ab\r\ncde", 200, 60));
    struct Case
    {
        WPARAM line;
        // The buffer's capacity in characters, which EM_GETLINE reads from the buffer's first
        // word. A line longer than it is cut: "cde" with 2 gives "cd".
        WORD size;
        LRESULT copied;
        std::u16string text;
    };
    const Case cases[] = {
        {1, 2, 2, u"cd"}, {1, 10, 3, u"cde"}, {0, 10, 2, u"ab"}, {2, 10, 0, u""}, {1, 0, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " " << c.size);
        char16_t buffer[12];
        // Filler that the lines do not contain, so that a unit written past the copied text can be
        // seen.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        std::memcpy(buffer, &c.size, sizeof c.size);
        EXPECT_EQ(SendMessageW(edit, EM_GETLINE, c.line, LPARAM(buffer)), c.copied);
        // Built from the count, because the copied line has no null to end it.
        EXPECT_EQ(std::u16string(buffer, std::size_t(c.copied)), c.text);
        // Unit 0 held the size and is no filler even when nothing is copied, so the check starts
        // at 1 at the earliest; with two characters copied it looks at unit 2.
        EXPECT_EQ(buffer[std::max<LRESULT>(c.copied, 1)], u'#'); // nothing written beyond
    }
    // A single-line edit has one line, whatever wParam says.
    Owned single(Make(ES_AUTOHSCROLL, u"one"));
    // The first unit holds the capacity of 8; the rest are zero.
    char16_t buffer[8] = {8};
    EXPECT_EQ(SendMessageW(single, EM_GETLINE, 5, LPARAM(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer, 3), u"one");
}

} // namespace
