// The control base on the window stand-in (offscreen): a small control of a test
// window class whose procedure records what reaches the class, on a top-level window,
// driven by SendInput.
#include "knobwork_control.h"

#include "winuser_test_util.h"

#include <Faulter_Errors.h>
#include <Paneler_Canvas.h>

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/messagebox.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
using Knobwork::Control;

namespace {

// SetUp passes both names to WinTest::TestClass before any window is made. TestControl returns
// kClass from GetWindowClassName, so the two must stay in step or CreateWnd asks for a class that
// does not exist.
constexpr const char16_t* kClass = u"KnobworkTestControl";
constexpr const char16_t* kParentClass = u"KnobworkTestParent";

// The overrides answer from public fields, so a test changes how the base behaves between two
// calls without needing a further subclass.
class TestControl : public Control
{
public:
    bool clickTimers = true;
    // Makes DoAfterWindowDestroy call CreateWnd while the old window is still being destroyed,
    // which PhaseAssertions expects to raise. It has to be false again before the next DestroyWnd,
    // or that call raises too.
    bool createOnDestroy = false;
    // Returned as the content size whatever area the base passes in, so the scroll bar cases
    // depend on this field alone.
    Paneler::Rect content;
    int designingChanges = 0;

    Knobwork::StringW GetWindowClassName() const override { return kClass; }
    bool UseClickTimers() const override { return clickTimers; }
    void GetContentRect(Paneler::Rect, Paneler::Rect& out) const override { out = content; }
    void DesigningChanged() override { ++designingChanges; }
    void DoAfterWindowDestroy() override
    {
        Control::DoAfterWindowDestroy();
        if (createOnDestroy)
            CreateWnd(nullptr);
    }
};

// Records the events in order as short texts.
struct Sink
{
    std::vector<std::string> log;
    Control* control = nullptr;
    unsigned keyAnswer = 1; // 0: consume the key
    bool refuseResize = false;
    bool raiseOnClick = false;
    bool destroyOnRestore = false;
    bool recreateOnRestore = false;
    // Starts at a value the message is not expected to return, so a later 0 proves that
    // SetFocusEvent ran and that WM_KILLFOCUS was answered with 0.
    LRESULT killFocusResult = 99;

    void Add(const std::string& s) { log.push_back(s); }
    void BeforeMouseDown(Control* c)
    {
        // The text depends on the focus at the moment of the event: "before" while another window
        // has it, "before+focused" when the control already does. This is how a test sees that the
        // event comes ahead of the focus change.
        Add(std::string("before") + (GetFocus() == c->GetHandle() ? "+focused" : ""));
    }
    void Click(Control*)
    {
        // Logged ahead of the throw, so a raising click is still counted.
        Add("click");
        if (raiseOnClick)
            throw std::runtime_error("click failed");
    }
    void DblClick(Control*) { Add("dblclick"); }
    void RightClick(Control*) { Add("rclick"); }
    void RightDblClick(Control*) { Add("rdblclick"); }
    void MouseDown(Control*, Knobwork::SpecialKeys keys, int x, int y)
    {
        Add("down " + std::to_string(keys) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(Control*, Knobwork::SpecialKeys keys, int x, int y)
    {
        Add("up " + std::to_string(keys) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void KeyDown(Control*, unsigned& key, Knobwork::SpecialKeys keys)
    {
        // The entry is made before the key is cleared and so holds the code as it came in: 'A'
        // without modifiers gives "key 65 0" even when the key is then consumed.
        Add("key " + std::to_string(key) + " " + std::to_string(keys));
        if (keyAnswer == 0)
            key = 0;
    }
    void CanResize(Control*, int& width, int& height, bool& allow)
    {
        Add("canresize " + std::to_string(width) + "x" + std::to_string(height));
        allow = !refuseResize;
    }
    void SetFocusEvent(Control* c, HWND)
    {
        Add("setfocus");
        // Sent synchronously from inside the focus event, so the control receives a focus loss
        // while it is still handling the focus gain.
        killFocusResult = SendMessageW(c->GetHandle(), WM_KILLFOCUS, 0, 0);
    }
    void KillFocus(Control*, HWND) { Add("killfocus"); }
    void Change(Control* c) { Add("change " + std::string(c->GetText().c_str() ? "text" : "empty")); }
    void Resized(Control*) { Add("resize"); }
    void AdjustSizeEvent(Control*) { Add("adjust"); }
    void AutoSize(Control*, bool& autoSize) { autoSize = true; }
    void MouseMove(Control*, Knobwork::SpecialKeys keys, int x, int y)
    {
        Add("move " + std::to_string(keys) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseLeave(Control*) { Add("leave"); }
    void ContextMenu(Control*, WPARAM& wParam, LPARAM& lParam)
    {
        // GET_X_LPARAM and GET_Y_LPARAM keep the sign, so points on a monitor left of or above the
        // primary one would log as negative numbers. The suffix compares with the control stored
        // by BindAll, which therefore has to run first.
        Add("menu " + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)) +
            (reinterpret_cast<HWND>(wParam) == control->GetHandle() ? " self" : " other"));
    }
    void Restore(Control* c)
    {
        Add("restore");
        // This handler runs while the window is being created, so both calls below are nested in
        // CreateWnd or RecreateWnd. The phase tests use them to reach the base's assertions. With
        // both flags false the handler only logs.
        if (destroyOnRestore)
            c->DestroyWnd();
        if (recreateOnRestore)
            c->RecreateWnd();
    }

    void BindAll(Control& c)
    {
        // Only part of the events is bound here. The others are bound by the tests that need them,
        // since a handler can change behaviour: one for OnContextMenu keeps the message from the
        // class, and SetFocusEvent sends an extra WM_KILLFOCUS. The bindings point at this sink,
        // so it must outlive the control's use of them.
        control = &c;
        c.OnBeforeMouseDown = Knobwork::Bind(this, &Sink::BeforeMouseDown);
        c.OnClick = Knobwork::Bind(this, &Sink::Click);
        c.OnDblClick = Knobwork::Bind(this, &Sink::DblClick);
        c.OnRightClick = Knobwork::Bind(this, &Sink::RightClick);
        c.OnRightDblClick = Knobwork::Bind(this, &Sink::RightDblClick);
        c.OnMouseDown = Knobwork::Bind(this, &Sink::MouseDown);
        c.OnMouseUp = Knobwork::Bind(this, &Sink::MouseUp);
        c.OnKeyDown = Knobwork::Bind(this, &Sink::KeyDown);
        c.OnCanResize = Knobwork::Bind(this, &Sink::CanResize);
        c.OnKillFocus = Knobwork::Bind(this, &Sink::KillFocus);
        c.OnRestoreControlState = Knobwork::Bind(this, &Sink::Restore);
    }
    int Count(const std::string& s) const
    {
        int n = 0;
        // Entries must match in full: "key 65 0" does not count a "key 65 2".
        for (const auto& e : log)
            n += e == s ? 1 : 0;
        return n;
    }
    int Index(const std::string& s) const
    {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == s)
                return int(i);
        // A missing entry gives -1, which is smaller than every real index. A test that compares
        // two positions must first check that the smaller one is not -1.
        return -1;
    }
};

// Input times far apart (beyond the double-click time) unless a test pairs them.
DWORD g_time = 100000;
void Button(DWORD flag, POINT at)
{
    // The clock moves before every single event, so a press and its release are 1000 ms apart and
    // two presses 2000 ms. Tests that want a double click call WinTest::Button with their own
    // times instead.
    g_time += 1000;
    WinTest::Button(flag, at, g_time);
}

std::vector<std::u16string> g_boxes;
int CaptureBox(void*, const char16_t* text, const char16_t*, std::uint32_t)
{
    // A null text is stored as an empty string, because a std::u16string must not be built from a
    // null pointer.
    g_boxes.emplace_back(text ? text : u"");
    // Answers as if OK (1) had been pressed, so no real box opens and blocks the test.
    return 1;
}

// A popup at (100, 100) of 300 x 200 holding a control at (10, 10) of 100 x 50.
class ControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinTest::TestClass(kClass, CS_DBLCLKS, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        WinTest::TestClass(kParentClass, CS_DBLCLKS);
        WinTest::Rec().Clear();
        popup.hwnd = WinTest::Popup(kParentClass, 100, 100, 300, 200);
        WinTest::Pump();
        control = new TestControl;
        sink.BindAll(*control);
        // There is no window yet, so the bounds are only kept by the control until Create. They
        // are relative to the popup's client area.
        control->SetBounds(10, 10, 100, 50);
        // OnCanResize is already bound when the bounds are set, so anything it logged is dropped
        // and each test starts with an empty log.
        sink.log.clear();
    }
    void TearDown() override
    {
        // Gives back the reference from new. This happens here, not in a destructor, so that the
        // control goes while the popup and the sink, both fixture members, still exist.
        if (control)
            control->Release();
        WinTest::Pump(0);
        WinTest::Rec().Clear();
        // The hook is not tied to the fixture and would stay for later tests, so it is cleared
        // after every test, whether or not that test set it.
        SetMessageBoxHook(nullptr);
    }
    void Create() { control->CreateWnd(popup); }
    // The screen point of a client point of the control.
    POINT At(int x, int y) const
    {
        POINT p{x, y};
        // Asks for the handle on every call, so the point is still right after the window was
        // recreated. The control needs a window at this time.
        ClientToScreen(control->GetHandle(), &p);
        return p;
    }
    // Pumps until the event shows or the time is up.
    void WaitFor(const std::string& event, int milliseconds)
    {
        // Waits in steps of 20 ms, so 1000 means at most 50 pumps. Running out of time is not
        // reported, and the caller has to check the count afterwards.
        for (int waited = 0; waited < milliseconds && sink.Count(event) == 0; waited += 20)
            WinTest::Pump(20);
    }
    std::string AssertText(const std::function<void()>& f)
    {
        try {
            // The result is empty when nothing was raised and "other" for something not derived
            // from std::exception. A search for an assertion's condition then fails in both cases,
            // so callers need no separate check that f raised.
            f();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "other";
        }
        return "";
    }

    WinTest::Owned popup;
    TestControl* control = nullptr;
    Sink sink;
};

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::vector<UINT> ClassMessages(HWND hwnd, UINT message)
{
    return WinTest::Messages(hwnd, {message});
}

// --- clicks ---

struct ButtonCase
{
    const char* name;
    DWORD down;
    DWORD up;
    const char* click;
    const char* dblclick;
    int keys; // special keys of the press
};
// The last column holds the same values that WParamToSpecialKey gives for MK_LBUTTON and
// MK_RBUTTON. A release logs 0, since the button is no longer held by then.
const ButtonCase kButtons[] = {
    {"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, "click", "dblclick", 8},
    {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, "rclick", "rdblclick", 32},
};

TEST_F(ControlTest, PressAndReleaseInsideFireDownUpAndOneDelayedClick)
{
    Create();
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        // Takes the focus away from the control again. Without this the second pass would log
        // "before+focused", because the left press has already focused the control.
        SetFocus(popup);
        sink.log.clear();
        Button(b.down, At(20, 15));
        Button(b.up, At(20, 15));
        WinTest::Pump();
        // Has to be an ASSERT, as the next lines index the first three entries.
        ASSERT_GE(sink.log.size(), 3u);
        EXPECT_EQ(sink.log[0], "before"); // the press focuses the control after the event
        EXPECT_EQ(sink.log[1], "down " + std::to_string(b.keys) + " 20,15");
        EXPECT_EQ(sink.log[2], "up 0 20,15");
        EXPECT_EQ(GetFocus(), control->GetHandle());
        EXPECT_EQ(sink.Count(b.click), 0); // not yet: the timer runs
        WaitFor(b.click, 1000);
        // Keeps pumping after the first click has shown, so that a second one in this time would
        // raise the count to 2.
        WinTest::Pump(250);
        EXPECT_EQ(sink.Count(b.click), 1);
    }
}

TEST_F(ControlTest, ReleaseOutsideTheClientFiresNoClick)
{
    Create();
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        sink.log.clear();
        Button(b.down, At(20, 15));
        WinTest::Pump(); // the press takes the capture before the release comes
        // The control is 100 wide, so x = 150 lies outside it and over the popup. The release
        // reaches the control only through the mouse capture.
        Button(b.up, At(150, 15));
        WinTest::Pump(450);
        EXPECT_EQ(sink.Count("up 0 150,15"), 1);
        EXPECT_EQ(sink.Count(b.click), 0);
        EXPECT_FALSE(control->IsMouseDown());
    }
}

TEST_F(ControlTest, DoubleClickFiresDblClickAndNoClick)
{
    Create();
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        sink.log.clear();
        // The four events span 30 ms at one point, so the system pairs the presses, which also
        // needs CS_DBLCLKS on the class. g_time itself stays at the first press: the next pair
        // starts 970 ms after the last release of this one.
        g_time += 1000;
        WinTest::Button(b.down, At(20, 15), g_time);
        WinTest::Button(b.up, At(20, 15), g_time + 10);
        WinTest::Button(b.down, At(20, 15), g_time + 20);
        WinTest::Button(b.up, At(20, 15), g_time + 30);
        WinTest::Pump(450);
        EXPECT_EQ(sink.Count(b.dblclick), 1);
        EXPECT_EQ(sink.Count(b.click), 0);
    }
}

TEST_F(ControlTest, WithoutClickTimersTheClickFiresOnThePressBeforeTheRelease)
{
    control->clickTimers = false;
    Create();
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        sink.log.clear();
        Button(b.down, At(20, 15));
        Button(b.up, At(20, 15));
        WinTest::Pump();
        const int click = sink.Index(b.click);
        // Index gives -1 for a click that never came, and -1 would pass the comparison below.
        ASSERT_GE(click, 0);
        EXPECT_LT(click, sink.Index("up 0 20,15"));
        WinTest::Pump(300);
        EXPECT_EQ(sink.Count(b.click), 1);
    }
}

TEST_F(ControlTest, ARaisingClickHandlerIsShownAndTheNextClickFiresAgain)
{
    g_boxes.clear();
    SetMessageBoxHook(&CaptureBox);
    // Without the timer the click is raised during the press, so the Pump in each round is enough
    // and no waiting is needed.
    control->clickTimers = false;
    sink.raiseOnClick = true;
    Create();
    // The second round shows that the first exception left the control able to take another press.
    // Each round has to add one click and one box.
    for (int i = 0; i < 2; ++i) {
        Button(MOUSEEVENTF_LEFTDOWN, At(20, 15));
        Button(MOUSEEVENTF_LEFTUP, At(20, 15));
        WinTest::Pump();
    }
    EXPECT_EQ(sink.Count("click"), 2);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_NE(g_boxes[0].find(u"click failed"), std::u16string::npos);
}

// --- keys ---

TEST_F(ControlTest, AKeyDownHandlerThatClearsTheKeyKeepsItFromTheClass)
{
    Create();
    control->SetFocus();
    // Cleared after the focus change, so only messages from the key taps are counted.
    WinTest::Rec().Clear();
    sink.keyAnswer = 0;
    WinTest::Tap('A');
    WinTest::Pump();
    EXPECT_EQ(sink.Count("key 65 0"), 1);
    EXPECT_TRUE(ClassMessages(control->GetHandle(), WM_KEYDOWN).empty());

    // The counterpart to the check above: a key that is left alone does reach the class, so the
    // empty result before came from the handler and not from a recorder that misses keys.
    sink.keyAnswer = 1;
    WinTest::Tap('B');
    WinTest::Pump();
    EXPECT_EQ(ClassMessages(control->GetHandle(), WM_KEYDOWN).size(), 1u);
}

TEST_F(ControlTest, ShiftAndCtrlHeldGiveSpecialKeysSix)
{
    Create();
    control->SetFocus();
    WinTest::Key(VK_SHIFT, true);
    WinTest::Key(VK_CONTROL, true);
    WinTest::Pump();
    // Shift counts 2 and Ctrl 4, which gives 6.
    EXPECT_EQ(control->GetSpecialKeys(), 6);
    // The keys are injected into the system's input and stay down until released, so leaving them
    // held would disturb the tests that follow.
    WinTest::Key(VK_CONTROL, false);
    WinTest::Key(VK_SHIFT, false);
    WinTest::Pump();
    EXPECT_EQ(control->GetSpecialKeys(), 0);
}

TEST_F(ControlTest, AltF4InTheControlClosesTheTopLevelWindow)
{
    Create();
    control->SetFocus();
    WinTest::Key(VK_MENU, true);
    WinTest::Tap(VK_F4);
    WinTest::Key(VK_MENU, false);
    WinTest::Pump(50);
    EXPECT_FALSE(IsWindow(popup));
    // Accepts either outcome for the child: the control has dropped its handle, or it still has
    // one that no longer names a live window. HandleAllocated is asked first so that GetHandle is
    // used only when there is a handle.
    EXPECT_FALSE(control->HandleAllocated() && IsWindow(control->GetHandle()));
}

// --- windows ---

TEST_F(ControlTest, StyleChangesRecreateTheWindowKeepingTextEnabledAndFocus)
{
    Create();
    control->SetText(u"Hello");
    control->SetEnabled(false);
    control->SetEnabled(true);
    // The focus is set after the disable and enable steps, because a disabled window cannot hold
    // the keyboard focus.
    control->SetFocus();
    const HWND first = control->GetHandle();

    // Setting the style it already has must not recreate the window, so the handle stays the same.
    control->SetWindowStyle(control->GetWindowStyle());
    EXPECT_EQ(control->GetHandle(), first);

    control->SetFocus();
    control->SetWindowStyle(control->GetWindowStyle() | WS_TABSTOP);
    const HWND second = control->GetHandle();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    char16_t text[16] = {};
    GetWindowTextW(second, text, 16);
    EXPECT_EQ(std::u16string(text), u"Hello");
    EXPECT_TRUE(IsWindowEnabled(second));
    // Windows does not pass the focus from a destroyed window to its replacement, so the control
    // has to set it on the new window itself.
    EXPECT_EQ(GetFocus(), second);
    EXPECT_TRUE(control->GetTabStop());

    control->SetEnabled(false);
    // The default extended style is WS_EX_CLIENTEDGE, so 0 is a real change. The disabled state
    // has to be carried over just as the enabled one was above.
    control->SetWindowExStyle(0);
    EXPECT_FALSE(IsWindowEnabled(control->GetHandle()));
}

TEST_F(ControlTest, DestroyThenCreateShowsTheTextSetMeanwhile)
{
    Create();
    control->DestroyWnd();
    EXPECT_FALSE(control->HandleAllocated());
    // Without a window the control keeps the text itself, and GetText answers from there. The next
    // creation puts it into the new window.
    control->SetText(u"Later");
    EXPECT_EQ(control->GetText(), u"Later");
    Create();
    char16_t text[16] = {};
    GetWindowTextW(control->GetHandle(), text, 16);
    EXPECT_EQ(std::u16string(text), u"Later");
    EXPECT_EQ(control->GetText(), u"Later");
}

TEST_F(ControlTest, PhaseRulesAndAFailedCreation)
{
    sink.destroyOnRestore = true;
    // The restore handler calls DestroyWnd in the middle of CreateWnd. The assertion comes out of
    // CreateWnd as an exception whose text holds the failed condition and the source name.
    const std::string text = AssertText([&] { Create(); });
    EXPECT_NE(text.find("!m_bCreatingWindow"), std::string::npos) << text;
    EXPECT_NE(text.find("knobwork_control"), std::string::npos) << text;
    // The first call tidies up after the interrupted creation. The second finds no window and must
    // simply return.
    control->DestroyWnd();
    sink.destroyOnRestore = false;
    control->DestroyWnd();
    EXPECT_FALSE(control->HandleAllocated());

    // An invalid parent makes the window creation fail. The control then has no handle and raises
    // nothing, and messages sent or posted through it return 0.
    control->CreateWnd(reinterpret_cast<HWND>(std::intptr_t(0x7777)));
    EXPECT_FALSE(control->HandleAllocated());
    EXPECT_EQ(control->SendMessageA(WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(control->PostMessageA(WM_NULL, 0, 0), 0);
}

TEST_F(ControlTest, PhaseAssertions)
{
    struct Case
    {
        const char* condition;
        std::function<void()> run;
    };
    // The cases run in this order on one control. Each relies on the clean-up at the end of the
    // loop to start without a window.
    const Case cases[] = {
        {"!m_bRestoring",
         [&] {
             // Here the nested RecreateWnd comes during a first, plain creation, so the restoring
             // condition is the one that fails.
             sink.recreateOnRestore = true;
             Create();
         }},
        {"!m_bRecreating",
         [&] {
             // The window is first created undisturbed, and only then is the flag set. The nested
             // call now happens inside an outer RecreateWnd, so a different condition fails than
             // in the case before.
             sink.recreateOnRestore = false;
             Create();
             sink.recreateOnRestore = true;
             control->RecreateWnd();
         }},
        {"!m_bDestroyingWindow",
         [&] {
             sink.recreateOnRestore = false;
             Create();
             control->createOnDestroy = true;
             control->DestroyWnd();
         }},
    };
    for (const Case& c : cases) {
        const std::string text = KelmarTest::RaisedText(c.run);
        EXPECT_EQ(KelmarTest::AssertedCondition(text), c.condition);
        EXPECT_NE(text.find("FILE=source\\knobwork_control"), std::string::npos) << text;
        // Both flags are reset ahead of DestroyWnd. With createOnDestroy still set, the clean-up
        // itself would raise.
        sink.recreateOnRestore = false;
        control->createOnDestroy = false;
        control->DestroyWnd();
        EXPECT_FALSE(control->HandleAllocated()) << c.condition;
    }
}

// --- scroll bars ---

TEST_F(ControlTest, ScrollBarChoicesSetTheStyle)
{
    Create();
    control->ShowScrollBars(Knobwork::ssbAuto, Knobwork::ssbAuto);
    EXPECT_EQ(control->GetWindowStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
    const HWND before = control->GetHandle();
    control->ShowScrollBars(Knobwork::ssbAlways, Knobwork::ssbAlways);
    EXPECT_EQ(control->GetWindowStyle() & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    // Changing the scroll bar styles goes through the same recreation as other style changes, so a
    // handle taken earlier is stale from here on.
    EXPECT_NE(control->GetHandle(), before);
    // Reads the style from the real window as well, since GetWindowStyle alone might show only
    // what the control has stored.
    EXPECT_EQ(GetWindowLongW(control->GetHandle(), GWL_STYLE) & LONG(WS_HSCROLL | WS_VSCROLL),
              LONG(WS_HSCROLL | WS_VSCROLL));
}

TEST_F(ControlTest, CalcScrollBarsCases)
{
    struct Case
    {
        Knobwork::ShowScrollBarEnum horz, vert;
        int contentW, contentH, areaW, areaH;
        bool showHorz, showVert;
    };
    // In the first case 100 > 95 brings the vertical bar, which leaves 110 - 17 = 93 for a width
    // of 100, so the horizontal bar follows. In the third, 130 > 110 needs only the horizontal
    // bar, as a height of 50 fits easily. The fourth shows Never winning over an overflow, the
    // fifth Always showing a bar for empty content.
    const Case cases[] = {
        // Only the vertical bar's width makes the content overflow sideways.
        {Knobwork::ssbAuto, Knobwork::ssbAuto, 100, 100, 110, 95, true, true},
        {Knobwork::ssbAuto, Knobwork::ssbAuto, 100, 100, 120, 120, false, false},
        {Knobwork::ssbAuto, Knobwork::ssbAuto, 130, 50, 110, 95, true, false},
        {Knobwork::ssbNever, Knobwork::ssbAuto, 130, 100, 110, 95, false, true},
        {Knobwork::ssbAlways, Knobwork::ssbNever, 0, 0, 110, 95, true, false},
    };
    const int vScroll = GetSystemMetrics(SM_CXVSCROLL);
    // The areas in the cases are chosen for a bar of this width. With another system metric the
    // first case might not need both bars.
    EXPECT_EQ(vScroll, 17);
    for (const Case& c : cases) {
        control->content = Paneler::Rect(0, 0, c.contentW, c.contentH);
        bool h = false, v = false;
        Paneler::Rect client;
        control->CalcScrollBars(c.horz, c.vert, Paneler::Rect(0, 0, c.areaW, c.areaH), h, v, client);
        EXPECT_EQ(h, c.showHorz) << c.contentW << "x" << c.contentH;
        EXPECT_EQ(v, c.showVert) << c.contentW << "x" << c.contentH;
        // Only the vertical bar takes width: 110 - 17 = 93 in the first case, the full 110 in the
        // third.
        EXPECT_EQ(client._GetWidth(), c.areaW - (c.showVert ? vScroll : 0));
    }
    for (bool horizontal : {true, false}) {
        const std::string text = AssertText([&] {
            // A value outside the choices the cases above use, to reach the assertion that
            // whatever is left over must be ssbAuto.
            const auto bad = static_cast<Knobwork::ShowScrollBarEnum>(3);
            if (horizontal)
                control->ContentHorzOverflow(bad, 1, 2);
            else
                control->ContentVertOverflow(bad, 1, 2);
        });
        EXPECT_NE(text.find("showScrollBar == ssbAuto"), std::string::npos) << text;
    }
}

// --- sizes ---

TEST_F(ControlTest, AnEmptyTextMeasuresAsW)
{
    int w = 0, h = 0;
    // An empty string must still give a usable size, and the control has no window here, so
    // measuring cannot depend on one.
    control->GetTextExtent(Knobwork::StringW(), w, h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(w, control->GetFontWidth());
    EXPECT_EQ(h, control->GetFontHeight());
    EXPECT_GT(control->GetTextWidth(u"WWW"), w);
}

TEST_F(ControlTest, RefusedResizesKeepTheSize)
{
    Create();
    const HWND hwnd = control->GetHandle();
    sink.refuseResize = true;
    // A refusal through OnCanResize drops the whole call: the left edge stays at 10 too, although
    // only the size was refused.
    control->SetBounds(20, 20, 60, 30);
    EXPECT_EQ(control->GetLeft(), 10);
    EXPECT_EQ(control->GetWidth(), 100);
    RECT r;
    GetClientRect(hwnd, &r);
    const int clientWidth = r.right;

    // A position change that the control refuses to size still moves the window.
    SetWindowPos(hwnd, nullptr, 30, 40, 70, 20, SWP_NOZORDER);
    // The move came from outside through SetWindowPos, so the new position is taken over while 100
    // x 50 is kept instead of 70 x 20. The unchanged client width shows that the real window kept
    // its size as well.
    EXPECT_EQ(control->GetLeft(), 30);
    EXPECT_EQ(control->GetTop(), 40);
    EXPECT_EQ(control->GetWidth(), 100);
    EXPECT_EQ(control->GetHeight(), 50);
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, clientWidth);

    sink.refuseResize = false;
    control->SetBounds(0, 0, 80, 30);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(control->GetHeight(), 30);
}

TEST_F(ControlTest, InteriorRectWithAndWithoutBorder)
{
    Paneler::Rect r;
    control->SetBounds(0, 0, 100, 50);
    control->GetInteriorRect(r);
    // The border takes 2 pixels on each side: 100 - 4 = 96 and 50 - 4 = 46. The result starts at
    // 0,0 and needs no window.
    EXPECT_EQ(Str(r), "0,0,96,46");
    control->SetShowBorder(false);
    control->GetInteriorRect(r);
    EXPECT_EQ(Str(r), "0,0,100,50");
}

// --- focus and designing ---

TEST_F(ControlTest, KillFocusDuringSetFocusIsSwallowed)
{
    control->OnSetFocus = Knobwork::Bind(&sink, &Sink::SetFocusEvent);
    Create();
    // The control must not have the focus yet, or SetFocus would change nothing and the event
    // would not come.
    SetFocus(popup);
    sink.log.clear();
    control->SetFocus();
    EXPECT_EQ(sink.Count("setfocus"), 1);
    EXPECT_EQ(sink.killFocusResult, 0);
    EXPECT_EQ(sink.Count("killfocus"), 0);
    // A real loss of focus afterwards is reported again, so the suppression lasts only as long as
    // the focus event itself.
    SetFocus(popup);
    EXPECT_EQ(sink.Count("killfocus"), 1);
}

TEST_F(ControlTest, WhileDesigningClicksReachTheWindowBeneath)
{
    Create();
    control->SetDesigning(true);
    // Setting the same value again is no change, so DesigningChanged has run once, not twice.
    control->SetDesigning(true);
    EXPECT_EQ(control->designingChanges, 1);
    WinTest::Rec().Clear();
    Button(MOUSEEVENTF_LEFTDOWN, At(20, 15));
    Button(MOUSEEVENTF_LEFTUP, At(20, 15));
    WinTest::Pump();
    EXPECT_EQ(sink.Count("before"), 0);
    EXPECT_EQ(ClassMessages(popup, WM_LBUTTONDOWN).size(), 1u);
    control->SetDesigning(false);
    EXPECT_EQ(control->designingChanges, 2);
}

// --- text, font, size and the remaining events ---

TEST_F(ControlTest, TextGoesToTheWindowAndChangesAreReported)
{
    control->OnChange = Knobwork::Bind(&sink, &Sink::Change);
    control->SetText(u"before"); // no window: stored only
    EXPECT_EQ(sink.Count("change text"), 0);
    Create();
    EXPECT_EQ(sink.Count("change text"), 0); // restoring reports nothing
    control->SetText(u"abc");
    // The same text a second time reports nothing, which keeps the count at 1.
    control->SetText(u"abc");
    EXPECT_EQ(sink.Count("change text"), 1);
    char16_t text[16] = {};
    GetWindowTextW(control->GetHandle(), text, 16);
    EXPECT_EQ(std::u16string(text), u"abc");
    // Changes the window directly, past the control. UpdateTextFromControl then brings the
    // control's own copy into line.
    SetWindowTextW(control->GetHandle(), u"typed");
    control->UpdateTextFromControl();
    EXPECT_EQ(control->GetText(), u"typed");
    EXPECT_EQ(control->GetTextLength(), 5);
}

TEST_F(ControlTest, ANewFontReachesTheWindowAndAdjustsTheSize)
{
    Create();
    control->OnAdjustSize = Knobwork::Bind(&sink, &Sink::AdjustSizeEvent);
    // Drops the messages from the creation, so the WM_SETFONT found below can only come from
    // SetLogFont.
    WinTest::Rec().Clear();
    Paneler::LogFont bigger = control->GetLogFont();
    // Doubling alone would leave a size of 0 unchanged. The added 2 makes the description differ
    // then as well.
    bigger.SetSize(bigger.GetSize() * 2 + 2);
    control->SetLogFont(bigger);
    const auto setFont = WinTest::First(control->GetHandle(), WM_SETFONT);
    ASSERT_TRUE(setFont.has_value());
    EXPECT_EQ(setFont->wParam, reinterpret_cast<WPARAM>(control->GetFont()->GetHandle()));
    EXPECT_EQ(sink.Count("adjust"), 1);
    control->SetLogFont(bigger); // the same description changes nothing
    EXPECT_EQ(sink.Count("adjust"), 1);
}

TEST_F(ControlTest, MoveLeaveContextMenuResizeAndAutoSizeEvents)
{
    control->OnMouseMove = Knobwork::Bind(&sink, &Sink::MouseMove);
    control->OnMouseLeave = Knobwork::Bind(&sink, &Sink::MouseLeave);
    control->OnResize = Knobwork::Bind(&sink, &Sink::Resized);
    Create();
    WinTest::MoveTo(At(30, 20), g_time += 1000);
    WinTest::Pump();
    // x = 200 is outside the control but still over the popup, which is 300 wide, so the pointer
    // moves from one window to the other.
    WinTest::MoveTo(At(200, 20), g_time += 1000);
    WinTest::Pump();
    EXPECT_EQ(sink.Count("move 0 30,20"), 1);
    EXPECT_EQ(sink.Count("leave"), 1);

    // Without a handler the class gets the message; with one it does not.
    WinTest::Rec().Clear();
    control->SendMessageA(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control->GetHandle()), MAKELPARAM(7, 9));
    EXPECT_EQ(ClassMessages(control->GetHandle(), WM_CONTEXTMENU).size(), 1u);
    control->OnContextMenu = Knobwork::Bind(&sink, &Sink::ContextMenu);
    control->SendMessageA(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control->GetHandle()), MAKELPARAM(7, 9));
    // The recorder was not cleared in between, so a count still at 1 means the second message did
    // not reach the class.
    EXPECT_EQ(ClassMessages(control->GetHandle(), WM_CONTEXTMENU).size(), 1u);
    EXPECT_EQ(sink.Count("menu 7,9 self"), 1);

    control->SetBounds(10, 10, 120, 60);
    EXPECT_GE(sink.Count("resize"), 1);

    EXPECT_FALSE(control->GetAutoSize());
    control->OnGetAutoSize = Knobwork::Bind(&sink, &Sink::AutoSize);
    EXPECT_TRUE(control->GetAutoSize());
}

// --- drawing ---

TEST_F(ControlTest, TheFocusRectangleIsDrawnOverTheClientArea)
{
    control->SetShowBorder(false);
    control->SetDrawFocusRect(true);
    Create();
    const HWND hwnd = control->GetHandle();
    control->SetFocus();
    InvalidateRect(hwnd, nullptr, 1);
    // Paints at once instead of waiting for the message loop, so the pixels read next are the
    // finished ones.
    UpdateWindow(hwnd);
    const std::vector<std::uint32_t> shown = WinTest::Pixels(hwnd);

    // The same on a white memory bitmap of the client's size.
    RECT r;
    GetClientRect(hwnd, &r);
    const HDC screen = GetDC(nullptr);
    const HDC mem = CreateCompatibleDC(screen);
    // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    const HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
    const HGDIOBJ old = SelectObject(mem, bmp);
    FillRect(mem, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawFocusRect(mem, &r);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(mem, old);
    std::vector<std::uint32_t> expected(std::size_t(r.right) * std::size_t(r.bottom));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = r.right;
    // A negative height asks for rows from the top down, so expected[0] is the top left pixel.
    info.bmiHeader.biHeight = -r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(mem, bmp, 0, UINT(r.bottom), expected.data(), &info, DIB_RGB_COLORS);
    // The high byte of a 32-bit pixel is not part of the colour, so it is cleared before the
    // comparison.
    for (auto& p : expected)
        p &= 0x00FFFFFFu;
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown[0], 0x00FFFFFFu); // the dotted frame is there
    // Row 10, column 10 lies inside the frame, which has to leave the background alone.
    EXPECT_EQ(shown[std::size_t(r.right) * 10 + 10], 0x00FFFFFFu);

    // Without the focus nothing is drawn over the background.
    SetFocus(popup);
    InvalidateRect(hwnd, nullptr, 1);
    UpdateWindow(hwnd);
    const std::vector<std::uint32_t> unfocused = WinTest::Pixels(hwnd);
    EXPECT_EQ(unfocused, std::vector<std::uint32_t>(unfocused.size(), 0x00FFFFFFu));
}

TEST_F(ControlTest, TheBorderIsASunkenClientEdge)
{
    Create();
    const HWND hwnd = control->GetHandle();
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, 96);
    EXPECT_EQ(r.bottom, 46);
    UpdateWindow(hwnd);
    // With true the picture covers the whole window, border included, hence 100 x 50 pixels
    // although the client area is 96 x 46.
    const std::vector<std::uint32_t> whole = WinTest::Pixels(hwnd, true);
    ASSERT_EQ(whole.size(), 100u * 50u);
    EXPECT_NE(whole[0], 0x00FFFFFFu);             // the edge
    EXPECT_EQ(whole[10 * 100 + 10], 0x00FFFFFFu); // the client's background

    control->SetShowBorder(false);
    // The handle is fetched again from here on, because turning the border off changes the style
    // and may replace the window.
    GetClientRect(control->GetHandle(), &r);
    EXPECT_EQ(r.right, 100);
    UpdateWindow(control->GetHandle());
    const std::vector<std::uint32_t> plain = WinTest::Pixels(control->GetHandle(), true);
    EXPECT_EQ(plain, std::vector<std::uint32_t>(plain.size(), 0x00FFFFFFu));
}

TEST(ControlIdentity, InterfacesAndCount)
{
    auto* control = new TestControl;
    Knobwork::IDesigningState* state = nullptr;
    ASSERT_EQ(control->QueryInterface(uuidT<Knobwork::IDesigningState>::uuid(), reinterpret_cast<void**>(&state)),
              S_OK);
    EXPECT_EQ(state, static_cast<Knobwork::IDesigningState*>(control));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(state->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, control->GetUnknown_());
    // One reference from new and one from each of the two successful queries. The Release calls at
    // the end give back all three.
    EXPECT_EQ(control->GetRefCount(), 3);
    // Starts as a non-null value, so the check for nullptr proves that a failed query clears the
    // pointer.
    void* none = &none;
    EXPECT_EQ(control->QueryInterface(uuidT<Loomer::ITimer>::uuid(), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    unknown->Release();
    state->Release();
    EXPECT_EQ(control->GetWindowStyle(), WS_CHILD);
    EXPECT_EQ(control->GetWindowExStyle(), WS_EX_CLIENTEDGE);
    EXPECT_TRUE(control->GetShowBorder());
    EXPECT_TRUE(control->GetEnabled());
    control->Release();
}

TEST(ControlKeys, WParamToSpecialKey)
{
    const struct
    {
        // The result is not the flag itself: MK_SHIFT is 4 in Windows but gives 2, and MK_CONTROL
        // is 8 but gives 4. Combined flags add up, so Ctrl, Shift and the left button give 4 + 2 +
        // 8 = 14.
        WPARAM flags;
        int keys;
    } cases[] = {{0, 0},           {MK_CONTROL, 4}, {MK_LBUTTON, 8},
                 {MK_MBUTTON, 16}, {MK_RBUTTON, 32}, {MK_SHIFT, 2},
                 {MK_CONTROL | MK_SHIFT | MK_LBUTTON, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(Knobwork::WParamToSpecialKey(c.flags), c.keys) << c.flags;
}

} // namespace
