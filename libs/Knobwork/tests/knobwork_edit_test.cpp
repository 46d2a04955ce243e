// The edit controls on the window stand-in's "Edit" class (offscreen): on a top-level
// window of a recording class, driven by SendInput.
#include "knobwork_edit.h"

#include "winuser_test_util.h"

#include <platform/clipboard.h>
#include <platform/gdi.h>
#include <platform/globalmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;
using Knobwork::EditBase;

namespace {

// Builds edit controls, usually parents them to a popup made by the fixture, and compares what
// their getters, events and interfaces say with what the window itself reports through messages,
// style bits, text or pixels. Properties set before CreateWnd must show up in the new window,
// while those set afterwards must change the live one or survive its replacement. Controls are
// reference counted: Make or new hands one reference to a Held, which gives it back at the end of
// the scope. Handlers and sinks are plain local objects declared ahead of the controls that call
// them, so they outlive those controls.
constexpr const char16_t* kParentClass = u"KnobworkEditParent";

// An edit that records the messages reaching the control, before the class's own
// processing.
class RecordingEdit : public Knobwork::Edit
{
public:
    std::vector<UINT> seen;
    void WndProc(Knobwork::WinMessage& message) override
    {
        // Recording comes before the base call, so a message counts even if the control swallows
        // it, and an outer message precedes those sent while it is handled.
        seen.push_back(message.Msg);
        Knobwork::Edit::WndProc(message);
    }
    int Count(UINT msg) const { return int(std::count(seen.begin(), seen.end(), msg)); }
};

class MultiLineEdit : public EditBase
{
public:
    MultiLineEdit()
    {
        // Make sets its own bounds of 150 by 25 after construction, so a test that wants this
        // height must call SetBounds again.
        SetBounds(0, 0, 200, 80);
        // The style must be in place before CreateWnd; ES_MULTILINE is what lets the text
        // "one\r\ntwo" count as two lines.
        SetWindowStyle(WS_CHILD | ES_MULTILINE);
    }
};

// A sink that logs its directions; it may unbind itself from its call.
struct LeaveSink : public Knobwork::IEditControlEvents
{
    std::vector<int> directions;
    // Null keeps the sink bound; otherwise it drops itself while the control is still notifying
    // its sinks, which the control has to survive.
    Knobwork::IEditControl* unbindFrom = nullptr;

    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        // Clearing the out pointer before refusing is the COM rule for a failed query.
        return E_NOINTERFACE;
    }
    // The fixed counts mean that a reference never keeps the sink alive or frees it, so it must
    // outlive its binding.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    void LeaveControl(int direction) override
    {
        directions.push_back(direction);
        if (unbindFrom)
            unbindFrom->BindEvents(this, false);
    }
};

struct Events
{
    std::vector<std::string> log;
    // Must be set before the SetFocus handler can run, since that handler uses it unchecked; the
    // other handlers don't need it.
    EditBase* edit = nullptr;
    void KeyDown(Knobwork::Control*, unsigned& key, Knobwork::SpecialKeys)
    {
        log.push_back("key " + std::to_string(key));
    }
    void SetFocus(Knobwork::Control*, HWND)
    {
        // Reads the selection inside the event, so the entry shows the state at that moment, as
        // start+length: "setfocus 0+5" is five characters from the beginning.
        log.push_back("setfocus " + std::to_string(edit->GetSelStart()) + "+" +
                      std::to_string(edit->GetSelLength()));
    }
    // The answer goes back through the reference, so binding this handler is what turns auto size
    // on.
    void AutoSize(Knobwork::Control*, bool& autoSize) { autoSize = true; }
};

class EditControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kParentClass);
        WinTest::Rec().Clear();
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 300, 200);
        WinTest::Pump();
    }
    void TearDown() override
    {
        WinTest::Pump(0);
        WinTest::Rec().Clear();
    }
    template <class T>
    T* Make(const char16_t* text = nullptr)
    {
        // The caller owns the reference that comes with the new object and normally puts it
        // straight into a Held. No window exists yet, so the text and bounds set here also test
        // what CreateWnd takes over.
        T* edit = new T;
        if (text)
            edit->SetText(text);
        edit->SetBounds(10, 10, 150, 25);
        return edit;
    }
    static std::pair<int, int> Sel(HWND hwnd)
    {
        // EM_GETSEL fills in a start and an exclusive end, not a length: Select(2, 2) reads back
        // here as (2, 4).
        DWORD start = 0, end = 0;
        SendMessageW(hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return {int(start), int(end)};
    }
    static std::u16string WindowText(HWND hwnd)
    {
        // Holds 63 characters and the terminator; a longer window text would come back shortened.
        char16_t text[64] = {};
        GetWindowTextW(hwnd, text, 64);
        return text;
    }
    // As a fixture member the parent outlives the controls, which the test bodies keep in local
    // variables.
    WinTest::Owned popup;
};

// Releases the control at the end of the scope.
template <class T>
struct Held
{
    // Takes over an existing reference without adding one, so it must not be copied: each copy
    // would call Release.
    T* p;
    ~Held() { p->Release(); }
    T* operator->() const { return p; }
};

TEST_F(EditControlTest, DefaultsAndInterfaces)
{
    Held<Knobwork::Edit> edit{new Knobwork::Edit};
    const Paneler::Rect& bounds = edit->GetBounds();
    EXPECT_EQ(std::vector<LONG>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
              std::vector<LONG>({0, 0, 145, 25}));
    EXPECT_EQ(edit->GetWindowStyle(), 0x40010080u);
    EXPECT_EQ(edit->GetWindowClassName(), u"Edit");
    EXPECT_EQ(edit->GetAlignment(), Knobwork::talLeftJustify);
    EXPECT_EQ(edit->GetLimitText(), 0u);
    EXPECT_FALSE(edit->GetReadOnly());
    EXPECT_FALSE(edit->AutoSelect);

    // Every interface answers, each holds the whole control and reaches the others.
    IUnknown* identity = nullptr;
    ASSERT_EQ(edit->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Taken while identity is held, so this baseline already includes that reference.
    const int count = edit->GetRefCount();
    const IID iids[] = {uuidT<Knobwork::Edit>::uuid(),
                        uuidT<EditBase>::uuid(),
                        uuidT<Knobwork::Control>::uuid(),
                        uuidT<Knobwork::IClipboardServer>::uuid(),
                        uuidT<Knobwork::IClipboardClient>::uuid(),
                        uuidT<Knobwork::IEditControl>::uuid(),
                        uuidT<Knobwork::ITextSelection>::uuid()};
    for (const IID& iid : iids) {
        IUnknown* answer = nullptr;
        ASSERT_EQ(edit->QueryInterface(iid, reinterpret_cast<void**>(&answer)), S_OK);
        // One more on the control's own count shows that the interface shares the control's
        // lifetime instead of counting for itself.
        EXPECT_EQ(edit->GetRefCount(), count + 1);
        IUnknown* back = nullptr;
        ASSERT_EQ(answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        // COM requires one IUnknown pointer per object, whichever interface is asked, so comparing
        // the pointers proves that all the answers belong to the same control.
        EXPECT_EQ(back, identity);
        back->Release();
        answer->Release();
    }
    // Back at the baseline: the loop's queries and releases balance.
    EXPECT_EQ(edit->GetRefCount(), count);
    identity->Release();

    // The text selection without a window.
    Knobwork::ITextSelection* selection = nullptr;
    edit->QueryInterface(uuidT<Knobwork::ITextSelection>::uuid(), reinterpret_cast<void**>(&selection));
    // Without a window there is nothing to ask, yet the calls must still answer: selectable, start
    // 0 and empty text.
    EXPECT_TRUE(selection->CanSelect());
    EXPECT_EQ(selection->GetSelStart(), 0);
    EXPECT_EQ(selection->GetSelText(), u"");
    selection->Release();
}

TEST_F(EditControlTest, AlignmentReachesTheWindowStyle)
{
    struct Case
    {
        Knobwork::TextAlignmentEnum alignment;
        LONG bits;
    };
    // talJustify has no edit style of its own and falls back to ES_LEFT, which makes it the case
    // where the style doesn't change.
    const Case cases[] = {{Knobwork::talCenter, ES_CENTER},
                          {Knobwork::talRightJustify, ES_RIGHT},
                          {Knobwork::talJustify, ES_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        // Set before the window exists: the window is made with it.
        Held<Knobwork::Edit> before{Make<Knobwork::Edit>(u"abcdef")};
        before->_SetAlignment(c.alignment);
        before->CreateWnd(popup);
        // The mask 3 covers ES_CENTER (1) and ES_RIGHT (2); ES_LEFT is 0, so left alignment shows
        // as neither bit being set.
        EXPECT_EQ(GetWindowLongW(before->GetHandle(), GWL_STYLE) & 3, c.bits);

        // Set with a window: the window is made again with text and selection.
        Held<Knobwork::Edit> after{Make<Knobwork::Edit>(u"abcdef")};
        after->CreateWnd(popup);
        after->Select(2, 2);
        // Kept for comparison, because a re-creation shows only in the handle being different
        // afterwards.
        const HWND old = after->GetHandle();
        after->_SetAlignment(c.alignment);
        EXPECT_EQ(GetWindowLongW(after->GetHandle(), GWL_STYLE) & 3, c.bits);
        EXPECT_EQ(after->GetHandle() != old, c.bits != ES_LEFT); // re-created only on a change of style
        EXPECT_EQ(WindowText(after->GetHandle()), u"abcdef");
        EXPECT_EQ(Sel(after->GetHandle()), std::make_pair(2, 4));
        // The property keeps the value it was given: talJustify reads back as itself although the
        // window only has ES_LEFT.
        EXPECT_EQ(after->GetAlignment(), c.alignment);
    }
}

// An edit whose owner sets the alignment before the window exists shows its text
// centred: the columns of ink are as far from both sides, within a pixel.
TEST_F(EditControlTest, AlignmentSetBeforeTheWindowShowsInItsPixels)
{
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"centred")};
    edit->_SetAlignment(Knobwork::talCenter);
    edit->CreateWnd(popup);
    // Forces the pending paint now, so that the text is on the window before its pixels are read.
    UpdateWindow(edit->GetHandle());
    RECT r;
    GetClientRect(edit->GetHandle(), &r);
    const auto px = WinTest::Pixels(edit->GetHandle());
    const std::uint32_t background = WinTest::Px(GetSysColor(COLOR_WINDOW));
    // Starting values beyond both ends: if no pixel differs from the background, first stays
    // greater than last and the assertion below stops the test.
    int first = r.right, last = -1;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) {
            if (px[std::size_t(y * r.right + x)] != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ASSERT_LE(first, last) << "no text drawn";
    // Compares the empty columns on both sides. In a client 100 wide with ink from 30 to 69 they
    // are 30 and 100 - 1 - 69 = 30; an odd remainder can't be split evenly, hence the tolerance of
    // one.
    EXPECT_LE(std::abs(first - (r.right - 1 - last)), 1) << first << " " << last;
}

TEST_F(EditControlTest, SelectionOperations)
{
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"abcdef")};
    edit->Select(1, 2); // nothing without a window
    edit->CreateWnd(popup);
    const HWND h = edit->GetHandle();
    // The arguments are start and length: 1 and 3 cover "bcd", which the window reports as 1 to 4.
    edit->Select(1, 3);
    EXPECT_EQ(edit->GetSelStart(), 1);
    EXPECT_EQ(edit->GetSelLength(), 3);
    EXPECT_EQ(edit->GetSelText(), u"bcd");
    // Changing the length keeps the start, so 1 to 4 shrinks to 1 to 2.
    edit->SetSelLength(1);
    EXPECT_EQ(Sel(h), std::make_pair(1, 2));
    // Moving the start drops the selection and leaves a bare caret at 4.
    edit->SetSelStart(4);
    EXPECT_EQ(Sel(h), std::make_pair(4, 4));
    edit->SelectAll();
    EXPECT_EQ(Sel(h), std::make_pair(0, 6));

    // Rich text goes in as plain text and cannot be undone; plain text can.
    struct Case
    {
        const char16_t* text;
        const char16_t* result;
        bool canUndo;
    };
    for (const Case c : {Case{u"{\\rtf1 x}", u"axcdef", false}, Case{u"x", u"axcdef", true}}) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Each round starts from the same text, so that selecting (1, 1) picks "b" and both inputs
        // lead to "axcdef"; only the undo state tells them apart.
        SetWindowTextW(h, u"abcdef");
        edit->Select(1, 1);
        edit->_SetSelText(c.text);
        EXPECT_EQ(WindowText(h), c.result);
        EXPECT_EQ(SendMessageW(h, EM_CANUNDO, 0, 0) != 0, c.canUndo);
    }
}

TEST_F(EditControlTest, CurrentWordAtTheCaret)
{
    struct Case
    {
        const char16_t* text;
        int caret;
        const char16_t* word;
        int start;
    };
    // A caret directly behind a word still belongs to it: in "ab cdef" position 2 gives "ab" from
    // 0. Behind a blank there is no word, so "ab " at 3 gives an empty one that starts at the
    // caret.
    const Case cases[] = {
        {u"ab cdef", 5, u"cdef", 3}, {u"ab ", 3, u"", 3}, {u"ab cdef", 0, u"ab", 0},
        {u"ab cdef", 2, u"ab", 0},   {u"", 0, u"", 0},
    };
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>()};
    edit->CreateWnd(popup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        edit->SetText(c.text);
        edit->SetSelStart(c.caret);
        // The old content shows that the call overwrites its output even when the word found is
        // empty.
        Knobwork::StringW word(u"old");
        EXPECT_EQ(edit->GetCurrentWord(word), c.start);
        EXPECT_EQ(word, c.word);
    }
}

TEST_F(EditControlTest, SizeFollowsTheFont)
{
    const int edge = GetSystemMetrics(SM_CYEDGE);
    Events events;
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"text")};
    // A font 13 pixels high where the desktop's font gives one.
    Paneler::LogFont font = edit->GetLogFont();
    // Tries sizes 6 to 15 and stops at the first that gives 13 pixels. If none does, the last size
    // stays, so the checks below use the measured height instead of assuming 13.
    for (int size = 6; size < 16 && edit->GetFontHeight() != 13; ++size) {
        font.SetSize(size);
        edit->SetLogFont(font);
    }
    const int fontHeight = edit->GetFontHeight();

    // Without auto size any height of at least the font and the border stays.
    edit->SetBounds(0, 0, 100, 40);
    EXPECT_EQ(edit->GetHeight(), 40);
    edit->SetBounds(0, 0, 10, 3);
    // A height of 3 is raised to the font plus the edge above and below: a 13 pixel font and an
    // edge of 2 give 17. The width has its own minimum, 10 becoming 32.
    EXPECT_EQ(edit->GetHeight(), fontHeight + 2 * edge);
    EXPECT_EQ(edit->GetWidth(), 32);

    edit->OnGetAutoSize = Knobwork::Bind(&events, &Events::AutoSize);
    edit->SetBounds(0, 0, 100, 3);
    const int autoHeight = edit->GetHeight();
    EXPECT_GE(autoHeight, fontHeight + 2 * edge);
    font.SetSize(font.GetSize() * 2);
    edit->SetLogFont(font);
    // Asks for the same too small height again, so that the result can only have grown because of
    // the larger font.
    edit->SetBounds(0, 0, 100, 3);
    EXPECT_GT(edit->GetHeight(), autoHeight);

    // Without a border only the font counts.
    edit->OnGetAutoSize = nullptr;
    // With the border off the edges no longer count, so the minimum drops to the bare font height.
    edit->SetShowBorder(false);
    edit->SetBounds(0, 0, 100, 3);
    EXPECT_EQ(edit->GetHeight(), edit->GetFontHeight());
}

TEST_F(EditControlTest, RecreationKeepsSelectionReadOnlyAndLimit)
{
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"abcdef")};
    edit->CreateWnd(popup);
    edit->Select(2, 2);
    edit->_SetReadOnly(true);
    // The limit is deliberately shorter than the six characters present. EM_SETLIMITTEXT restricts
    // what a user enters, not text that is already there or set by the program, so re-creation
    // must bring back all of "abcdef".
    edit->_SetLimitText(4);
    edit->RecreateWnd();
    const HWND h = edit->GetHandle();
    EXPECT_EQ(WindowText(h), u"abcdef");
    EXPECT_EQ(Sel(h), std::make_pair(2, 4));
    EXPECT_NE(GetWindowLongW(h, GWL_STYLE) & LONG(ES_READONLY), 0);
    EXPECT_EQ(SendMessageW(h, EM_GETLIMITTEXT, 0, 0), 4);

    // A window made later keeps the kept selection too, once.
    edit->DestroyWnd();
    edit->CreateWnd(popup);
    EXPECT_EQ(Sel(edit->GetHandle()), std::make_pair(2, 4));
    // This time the selection must come from the live window again.
    edit->RecreateWnd();
    EXPECT_EQ(Sel(edit->GetHandle()), std::make_pair(2, 4));
}

TEST_F(EditControlTest, ClipboardAndDeletingFollowTheReadOnlyState)
{
    struct Case
    {
        bool window;
        bool readOnly;
        bool select;
        bool copy, cut, paste, canDelete;
    };
    // The rows spell out the rule: copying needs a selection, cutting and deleting also need a
    // writable edit, and pasting needs a writable edit with a window but no selection.
    const Case cases[] = {
        {false, false, false, false, false, false, false},
        {true, false, false, false, false, true, false},
        {true, false, true, true, true, true, true},
        {true, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << c.readOnly << c.select);
        Held<RecordingEdit> edit{Make<RecordingEdit>(u"abcdef")};
        edit->_SetReadOnly(c.readOnly);
        if (c.window)
            edit->CreateWnd(popup);
        if (c.select)
            edit->Select(1, 2);
        Knobwork::IClipboardServer* server = nullptr;
        Knobwork::IClipboardClient* client = nullptr;
        edit->QueryInterface(uuidT<Knobwork::IClipboardServer>::uuid(), reinterpret_cast<void**>(&server));
        edit->QueryInterface(uuidT<Knobwork::IClipboardClient>::uuid(), reinterpret_cast<void**>(&client));
        EXPECT_EQ(server->CanCopyToClipboard(), c.copy);
        EXPECT_EQ(server->CanCutToClipboard(), c.cut);
        EXPECT_EQ(client->CanPasteFromClipboard(), c.paste);
        EXPECT_EQ(edit->CanDeleteSelection_(), c.canDelete);

        // Drops the messages of creation and selection, so that the counts below come only from
        // the calls that follow.
        edit->seen.clear();
        edit->DeleteSelection_();
        EXPECT_EQ(edit->Count(WM_CLEAR), c.canDelete ? 1 : 0);
        // A permitted deletion has removed "bc" and left a bare caret, so copying and cutting need
        // a new selection, now "de" in "adef".
        if (c.select)
            edit->Select(1, 2);
        server->CopyToClipboard();
        server->CutToClipboard();
        client->PasteFromClipboard();
        EXPECT_EQ(edit->Count(WM_COPY), c.copy ? 1 : 0);
        EXPECT_EQ(edit->Count(WM_CUT), c.cut ? 1 : 0);
        EXPECT_EQ(edit->Count(WM_PASTE), c.paste ? 1 : 0);
        // ClearSelection sends WM_CLEAR whatever the state, with a window.
        edit->seen.clear();
        edit->ClearSelection();
        EXPECT_EQ(edit->Count(WM_CLEAR), c.window ? 1 : 0);
        server->Release();
        client->Release();
    }
}

TEST_F(EditControlTest, CopiedSelectionReachesTheClipboard)
{
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"hello world")};
    edit->CreateWnd(popup);
    // "world" starts at index 6 of "hello world", behind five letters and the blank.
    edit->Select(6, 5);
    Knobwork::IClipboardServer* server = nullptr;
    edit->QueryInterface(uuidT<Knobwork::IClipboardServer>::uuid(), reinterpret_cast<void**>(&server));
    server->CopyToClipboard();
    server->Release();
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(block))), u"world");
    GlobalUnlock(block);
    CloseClipboard();
}

TEST_F(EditControlTest, LineNoticesReachTheBoundSinks)
{
    Events events;
    LeaveSink a, b, self;
    Held<Knobwork::Edit> single{Make<Knobwork::Edit>(u"abc")};
    single->OnKeyDown = Knobwork::Bind(&events, &Events::KeyDown);
    single->CreateWnd(popup);
    Knobwork::IEditControl* control = nullptr;
    single->QueryInterface(uuidT<Knobwork::IEditControl>::uuid(), reinterpret_cast<void**>(&control));
    EXPECT_TRUE(control->BindEvents(&a, true));
    EXPECT_FALSE(control->BindEvents(&a, true)); // bound once
    EXPECT_TRUE(control->BindEvents(&b, true));
    EXPECT_TRUE(control->BindEvents(&self, true));
    // Set only after the binding; from now on the first notice makes this sink unbind itself,
    // while a and b must go on receiving theirs.
    self.unbindFrom = control;
    single->SetFocus();

    // A single-line edit is on its first and last line.
    struct Case
    {
        int vk;
        int direction;
    };
    // The order matters for self: VK_UP comes first, so its direction 5 is the only one that sink
    // may log.
    for (const Case c : {Case{VK_UP, 5}, Case{VK_DOWN, 0}, Case{VK_PRIOR, 3}, Case{VK_NEXT, 2}}) {
        SCOPED_TRACE(c.vk);
        a.directions.clear();
        b.directions.clear();
        events.log.clear();
        WinTest::Tap(c.vk);
        WinTest::Pump();
        EXPECT_EQ(a.directions, std::vector<int>{c.direction});
        EXPECT_EQ(b.directions, std::vector<int>{c.direction});
        // The key event still fires exactly once for a key that is also reported to the sinks.
        EXPECT_EQ(events.log, std::vector<std::string>{"key " + std::to_string(c.vk)});
    }
    // The sink that unbound itself was called the first time only.
    EXPECT_EQ(self.directions, std::vector<int>{5});
    // Already gone through its own call, so there is nothing to unbind and the answer is false; a
    // and b are still bound and give true.
    EXPECT_FALSE(control->BindEvents(&self, false));
    EXPECT_TRUE(control->BindEvents(&a, false));
    EXPECT_TRUE(control->BindEvents(&b, false));
    control->Release();

    // A multi-line edit tells only from its first and last lines.
    Held<MultiLineEdit> multi{Make<MultiLineEdit>(u"one\r\ntwo")};
    multi->SetBounds(10, 40, 200, 80);
    multi->CreateWnd(popup);
    multi->QueryInterface(uuidT<Knobwork::IEditControl>::uuid(), reinterpret_cast<void**>(&control));
    EXPECT_EQ(control->GetLineCount(), 2);
    control->BindEvents(&a, true);
    multi->SetFocus();
    // Puts the caret on the first of the two lines, so one step down stays inside the text and a
    // second would leave it.
    multi->SetSelStart(0);
    a.directions.clear();
    WinTest::Tap(VK_DOWN); // first of two lines: none
    WinTest::Pump();
    EXPECT_TRUE(a.directions.empty());
    // Lines count from zero, so 1 is the second and last line.
    EXPECT_EQ(control->GetCurrentLine(), 1);
    WinTest::Tap(VK_DOWN); // the last line: a line down
    WinTest::Pump();
    EXPECT_EQ(a.directions, std::vector<int>{0});

    // The margins go through EM_SETMARGINS and come back.
    control->SetLeftMargin(3);
    control->SetRightMargin(7);
    EXPECT_EQ(control->GetLeftMargin(), 3);
    EXPECT_EQ(control->GetRightMargin(), 7);
    control->BindEvents(&a, false);
    control->Release();
}

TEST_F(EditControlTest, AutoSelectSelectsAllBeforeOnSetFocus)
{
    Events events;
    Held<Knobwork::Edit> edit{Make<Knobwork::Edit>(u"hello")};
    // Must come before the first focus, because the handler reads the selection through this
    // pointer.
    events.edit = edit.p;
    edit->OnSetFocus = Knobwork::Bind(&events, &Events::SetFocus);
    edit->CreateWnd(popup);
    RECT r;
    GetWindowRect(edit->GetHandle(), &r);
    const POINT at{r.left + 20, r.top + 8};

    edit->AutoSelect = true;
    WinTest::Click(at, 100000);
    WinTest::Pump();
    // The handler already sees all five characters selected. As the log was written inside the
    // event, a caret placed later by the same click can't change it.
    EXPECT_EQ(events.log, std::vector<std::string>{"setfocus 0+5"});

    // Without it the focus comes with the selection as it was.
    SetFocus(popup);
    edit->AutoSelect = false;
    edit->SetSelStart(2);
    events.log.clear();
    WinTest::Click(at, 200000);
    WinTest::Pump();
    EXPECT_EQ(events.log, std::vector<std::string>{"setfocus 2+0"});
}

} // namespace
