// The application's hints on a shown form: the pause before a hint, its window's
// place, frame and colours, the hide pause, and what cancels or changes a hint; the
// status bar's automatic hints.
#include "forms_test_classes.h"
#include "stdctrls_fixture.h"

#include <platform/msgloop.h>
#include <platform/vcl/comctrls.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_appevents.h>

#include <chrono>

namespace {

using namespace Vcl;
using VclFormsTest::TSink;
using VclStdTest::StdControlsTest;
using Clock = std::chrono::steady_clock;

// The hint windows the application makes, as the test sees them.
class TTestHintWindow : public THintWindow
{
public:
    // The newest window takes the place in last, so HintShown looks at the most recently
    // constructed one alone.
    explicit TTestHintWindow(TComponent* owner) : THintWindow(owner) { last = this; }
    ~TTestHintWindow() override
    {
        // An older window may be destroyed after a newer one has registered itself. Without this
        // check its destructor would clear the pointer to the window that is still there.
        if (last == this)
            last = nullptr;
    }
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TTestHintWindow", &THintWindow::ClassInfo,
                                              &ComponentFactory<TTestHintWindow>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    // HandleAllocated comes first because asking a VCL control for its Handle creates the window
    // when there is none. The question itself would then change what the test observes.
    bool Shown() { return HandleAllocated() && platform::IsWindowVisible(Handle()); }

    static inline TTestHintWindow* last = nullptr;
};

// False both before the first hint window is made and after the last one has cleared the pointer,
// so it can serve directly as a condition for Loop.
bool HintShown()
{
    return TTestHintWindow::last && TTestHintWindow::last->Shown();
}

class HintsTest : public StdControlsTest
{
protected:
    // The short times set here are what the tests count with: a hint may appear 50 ms after the
    // mouse comes to rest and leaves after 300 ms. The window class is exchanged before the cursor
    // moves, so hint windows made from here on are of the observed class.
    void SetUp() override
    {
        StdControlsTest::SetUp();
        oldClass_ = std::exchange(HintWindowClass, TTestHintWindow::ClassInfo());
        Application->SetHintPause(50);
        Application->SetHintHidePause(300);
        MoveTo(form_, 390, 290); // rest on the form, away from the controls
        button_ = Make<TButton>("OkButton", form_, 20, 20);
        // The hexadecimal escape ends before the t, which is no hexadecimal digit, so it yields a
        // single byte. The part before the bar is the short hint, the part after it the long one.
        button_->SetHint("OK|Best\xE4tigt");
        button_->SetShowHint(true);
        // The loop's WaitMessage wakes at least every 20 ms, so that a guard can end it.
        wake_ = platform::SetTimer(nullptr, 0, 20, {});
        // The condition never holds, so this runs the loop for the full 100 ms, twice the hint
        // pause. Whatever the first cursor move started has had its time before a test begins.
        Loop([] { return false; }, 100);
    }
    // The order matters. The handlers go first, because the loop below can still change the hint
    // and would call them. The timer must outlive that loop, which needs it to wake up, and the
    // base class comes last because form_ is used here until then.
    void TearDown() override
    {
        // The tests' handlers are gone by now.
        Application->OnHint = nullptr;
        Application->OnShowHint = nullptr;
        MoveTo(form_, 390, 290);
        Loop([] { return false; }, 50);
        Application->CancelHint();
        Application->SetHintPause(500);
        Application->SetHintHidePause(2500);
        platform::KillTimer(nullptr, wake_);
        HintWindowClass = oldClass_;
        StdControlsTest::TearDown();
    }
    // The cursor onto the client point of the control.
    static void MoveTo(TWinControl* c, int x, int y)
    {
        // Works on a copy of the point: ClientToScreen rewrites it in place from the control's
        // client coordinates to those of the screen.
        platform::POINT p{x, y};
        platform::ClientToScreen(c->Handle(), &p);
        WinTest::MoveTo(p);
    }
    // The application's loop until `done` or the guard's milliseconds; true when done.
    static bool Loop(const std::function<bool()>& done, int guard = 5000)
    {
        // At least one message is handled before the condition is asked, even when it holds
        // already. The deadline is looked at between messages only, so a wait can overrun it by
        // about one period of the wake timer, 20 ms. A condition that never holds turns this into
        // a plain delay with the application's loop running.
        const auto end = Clock::now() + std::chrono::milliseconds(guard);
        while (Clock::now() < end) {
            Application->HandleMessage();
            if (done())
                return true;
        }
        return false;
    }
    TButton* button_ = nullptr;
    TClass oldClass_ = nullptr;
    std::uintptr_t wake_ = 0;
};

TEST(HintTexts, ShortAndLongParts)
{
    struct Case
    {
        const char* hint;
        const char* shortPart;
        const char* longPart;
    };
    // The split is at the first bar: "a|b|c" gives "a" and "b|c", with the second bar kept in the
    // long part. Without a bar the whole text is both parts, while a bar at either end leaves that
    // side empty instead of borrowing the other.
    const Case cases[] = {
        {"a|b", "a", "b"}, {"a", "a", "a"}, {"", "", ""},
        {"|b", "", "b"},   {"a|", "a", ""}, {"a|b|c", "a", "b|c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetShortHint(c.hint), AnsiString(c.shortPart)) << c.hint;
        EXPECT_EQ(GetLongHint(c.hint), AnsiString(c.longPart)) << c.hint;
    }
}

TEST_F(HintsTest, RestingShowsTheShortHintAfterThePauseAndHidesItAfterTheHidePause)
{
    // Taken before the cursor moves, so the time measured includes the whole pause. Delays of the
    // machine can only lengthen it, which is why the test sets a lower bound of 50 ms and leaves
    // the upper one to the guard.
    const auto rest = Clock::now();
    MoveTo(button_, 10, 5);
    platform::POINT cursor{};
    // The cursor is read back in screen coordinates, the same ones GetWindowRect uses for the hint
    // window further down.
    platform::GetCursorPos(&cursor);
    ASSERT_TRUE(Loop(HintShown)) << "no hint within the guard";
    const auto shown = Clock::now();
    EXPECT_GE(shown - rest, std::chrono::milliseconds(50));
    // The application's Hint holds the long part, while the window's caption below is the short
    // one.
    EXPECT_EQ(Application->Hint(), AnsiString("Best\xE4tigt"));

    THintWindow* w = TTestHintWindow::last;
    EXPECT_EQ(w->Caption(), AnsiString("OK"));
    platform::RECT r{};
    platform::GetWindowRect(w->Handle(), &r);
    EXPECT_EQ(r.left, cursor.x);
    // The window starts at the cursor's column and 20 pixels below its position.
    EXPECT_EQ(r.top, cursor.y + 20);
    const DWORD ex = DWORD(platform::GetWindowLongPtrW(w->Handle(), platform::GWL_EXSTYLE));
    EXPECT_TRUE(ex & platform::WS_EX_TOPMOST);
    EXPECT_TRUE(ex & platform::WS_EX_TOOLWINDOW);
    // Showing a hint must not take the activation away from the form the user works in.
    EXPECT_NE(platform::GetActiveWindow(), w->Handle());

    // The raised outer edge on the window rectangle, the inside clInfoBk.
    platform::UpdateWindow(w->Handle());
    WinTest::Pump();
    const auto pixels = WinTest::Pixels(w->Handle(), true);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    EXPECT_EQ(pixels[0], 0xE3E3E3u);
    // The pixels lie row by row, so this index is the bottom right corner, the dark end of the
    // edge. The next check steps one pixel up and one to the left and is already on the
    // background, so the frame is a single pixel wide there.
    EXPECT_EQ(pixels[std::size_t((height - 1) * width + width - 1)], 0x696969u);
    EXPECT_EQ(pixels[std::size_t((height - 2) * width + width - 2)], 0xFFFFE1u);

    ASSERT_TRUE(Loop([] { return !HintShown(); })) << "the hint stayed past the guard";
    EXPECT_GE(Clock::now() - shown, std::chrono::milliseconds(300));
}

TEST_F(HintsTest, NoHintWithoutShowHintOrWhenTheControlCancels)
{
    struct Case
    {
        const char* what;
        std::function<void(TButton*)> set;
    };
    // Declared outside the loop because the application keeps an event that refers to it until the
    // end of the round.
    TSink<void(AnsiString&, bool&, THintInfo&)> refuse(
        [](AnsiString&, bool& canShow, THintInfo&) { canShow = false; });
    const Case cases[] = {
        {"ShowHint false, ParentShowHint false",
         [](TButton* b) {
             b->SetShowHint(false);
             b->SetParentShowHint(false);
         }},
        {"OnShowHint says no", [&](TButton*) { Application->OnShowHint = refuse.Event(); }},
        {"an empty short hint", [](TButton* b) { b->SetHint("|only long"); }},
    };
    for (const Case& c : cases) {
        c.set(button_);
        MoveTo(button_, 10, 5);
        // The wait is eight times the pause of 50 ms, so a hint that was going to appear would
        // have done so.
        EXPECT_FALSE(Loop(HintShown, 400)) << c.what;
        MoveTo(form_, 390, 290);
        Loop([] { return false; }, 50);
        // Puts back what a case may have changed, so that the next one starts with a button that
        // would show its hint and is stopped by its own reason alone.
        button_->SetHint("OK|Best\xE4tigt");
        button_->SetShowHint(true);
        Application->OnShowHint = nullptr;
    }
}

// Answers CM_HINTSHOW with 1: the hint is refused.
class TRefusingButton : public TButton
{
public:
    using TButton::TButton;
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TRefusingButton::CMHintShow>(CM_HINTSHOW)};
        static constexpr TClassInfo kClass = {
            "TRefusingButton", &TButton::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    THintInfo seen;
    void CMHintShow(TMessage& m)
    {
        // LParam carries the address of the application's THintInfo. The test looks at the data
        // long after the handler has returned, so it is copied here.
        seen = *reinterpret_cast<THintInfo*>(m.LParam);
        m.Result = 1;
    }
};

TEST_F(HintsTest, HintShowSeesTheInfoAndMayCancel)
{
    auto* b = Make<TRefusingButton>("Refusing", form_, 150, 20);
    b->SetHint("R|long");
    b->SetShowHint(true);
    MoveTo(b, 10, 5);
    EXPECT_FALSE(Loop(HintShown, 400));
    EXPECT_EQ(b->seen.HintControl, b);
    EXPECT_EQ(b->seen.HintStr, AnsiString("R"));
    // The 300 ms come from the hide pause set in SetUp. The cursor position is in the control's
    // client coordinates, the same 10 and 5 that were given to MoveTo, and the rectangle is the
    // whole client area.
    EXPECT_EQ(b->seen.HideTimeout, 300);
    EXPECT_EQ(b->seen.CursorRect, b->ClientRect());
    EXPECT_EQ(b->seen.CursorPos.x, 10);
    EXPECT_EQ(b->seen.CursorPos.y, 5);
    EXPECT_EQ(b->seen.HintColor, clInfoBk);
}

TEST_F(HintsTest, AKeyHidesTheHintAndTheShortCutIsAppended)
{
    auto* action = Create<TAction>(owner_.get());
    TSink<void(TObject*)> execute([](TObject*) {});
    action->SetOnExecute(execute.Event());        // else the idle update disables the button
    action->SetShortCut(TShortCut(0x4000 | 'S')); // Ctrl+S
    button_->SetAction(action);
    // Set after SetAction, so this text holds whatever linking the action did to the button's
    // hint. The shortcut is not part of it; the caption below shows that it is added when the hint
    // is made.
    button_->SetHint("OK|Best\xE4tigt");
    MoveTo(button_, 10, 5);
    ASSERT_TRUE(Loop(HintShown));
    EXPECT_EQ(TTestHintWindow::last->Caption(), AnsiString("OK (Ctrl+S)"));
    WinTest::Tap(platform::VK_SHIFT);
    EXPECT_TRUE(Loop([] { return !HintShown(); }, 1000));
    // The button lets go of the action while the local sink behind OnExecute still exists.
    button_->SetAction(nullptr);
}

// The application-events components' OnShowHint after the application's, and a
// ReshowTimeout that shows the hint again with the control's new data.
class TReshowingButton : public TButton
{
public:
    using TButton::TButton;
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TReshowingButton::CMHintShow>(CM_HINTSHOW)};
        static constexpr TClassInfo kClass = {
            "TReshowingButton", &TButton::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    int shows = 0;
    // Called for each showing, so the counter makes the texts differ: R1, then R2. The handler
    // writes into the application's own structure and leaves Result alone, which lets the hint go
    // on to the OnShowHint handlers with the new text.
    void CMHintShow(TMessage& m)
    {
        auto* info = reinterpret_cast<THintInfo*>(m.LParam);
        ++shows;
        info->HintStr = AnsiString(("R" + std::to_string(shows)).c_str());
        info->ReshowTimeout = 60;
        info->HideTimeout = 0;
    }
};

TEST_F(HintsTest, ApplicationEventsSeeTheHintAndReshowTimeoutShowsItAgain)
{
    auto* events = Create<TApplicationEvents>(owner_.get());
    std::vector<std::string> seen;
    // The text passes along a chain: the control turns "R" into "R1", this handler records it and
    // appends a plus, and the component's handler is given "R1+", which is also what the window
    // shows.
    TSink<void(AnsiString&, bool&, THintInfo&)> app([&](AnsiString& text, bool&, THintInfo&) {
        seen.push_back("application " + std::string(text.c_str()));
        text = text + "+";
    });
    TSink<void(AnsiString&, bool&, THintInfo&)> comp(
        [&](AnsiString& text, bool&, THintInfo&) { seen.push_back("events " + std::string(text.c_str())); });
    Application->OnShowHint = app.Event();
    events->OnShowHint = comp.Event();

    auto* b = Make<TReshowingButton>("Reshowing", form_, 150, 20);
    b->SetHint("R|long");
    b->SetShowHint(true);
    MoveTo(b, 10, 5);
    ASSERT_TRUE(Loop(HintShown));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{seen[0], seen[1]}),
              (std::vector<std::string>{"application R1", "events R1+"}));
    EXPECT_EQ(TTestHintWindow::last->Caption(), AnsiString("R1+"));
    const auto first = Clock::now();
    // The counter alone would not do, because it rises inside the handler, before the window is up
    // again.
    ASSERT_TRUE(Loop([&] { return b->shows >= 2 && HintShown(); })) << "not shown again within the guard";
    // The clock was started after the first showing had been noticed, when part of the 60 ms could
    // already be over, hence the allowance of one millisecond.
    EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(60) - std::chrono::milliseconds(1));
    EXPECT_EQ(TTestHintWindow::last->Caption(), AnsiString("R2+"));
    // The component belongs to owner_ and outlives this function, whereas the sink it points to
    // does not.
    events->OnShowHint = nullptr;
}

TEST_F(HintsTest, TheStatusBarTakesTheLongHintWithoutAnApplicationHandler)
{
    auto* bar = Make<TStatusBar>("Status", form_, 0, 0);
    bar->SetAutoHint(true);
    bar->SetSimpleText("Bereit");
    button_->SetHint("Speichern|Speichert das Dokument");
    MoveTo(button_, 10, 5);
    EXPECT_TRUE(Loop([&] { return bar->SimpleText() == AnsiString("Speichert das Dokument"); }));

    // With panels the first one takes it.
    MoveTo(form_, 390, 290);
    // Leaving the button makes the hint empty, so that coming back to it is a change again and
    // reaches the bar.
    Loop([] { return false; }, 60);
    bar->Panels()->Add();
    MoveTo(button_, 12, 6);
    EXPECT_TRUE(
        Loop([&] { return bar->Panels()->Items(0)->Text() == AnsiString("Speichert das Dokument"); }));

    // An application handler leaves the bar alone.
    int heard = 0;
    TSink<void(TObject*)> onHint([&](TObject*) { ++heard; });
    Application->OnHint = onHint.Event();
    bar->Panels()->Items(0)->SetText("Bereit");
    MoveTo(form_, 390, 290);
    Loop([] { return false; }, 60);
    MoveTo(button_, 10, 5);
    // Two changes are expected: the empty hint when the mouse leaves the button, and the long hint
    // when it comes back.
    Loop([&] { return heard >= 2; }, 1000);
    EXPECT_GE(heard, 2);
    EXPECT_EQ(bar->Panels()->Items(0)->Text(), AnsiString("Bereit"));
    Application->OnHint = nullptr;
}

// The application's Hint follows the mouse from control to control, driven as a user
// moves it: the application's OnHint hears each change first, then the
// application-events components, the most recent first, until one cancels the round.
// While somebody listens the status bar's AutoHint is left alone; a component without
// OnHint does not count.
TEST(ApplicationHint, EachChangeReachesTheApplicationAndTheEventsComponents)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TForm* form = CreateNew<TForm>(owner.get());
    form->SetName("frmHints");
    form->SetBounds(100, 100, 300, 200);
    auto* save = Create<TButton>(form);
    save->SetName("btnSave");
    save->SetBounds(20, 20, 90, 25);
    save->SetHint("Speichern|Speichert das Dokument");
    save->SetParent(form);
    auto* plain = Create<TButton>(form);
    plain->SetName("btnPlain");
    plain->SetBounds(120, 20, 90, 25);
    plain->SetHint("Nur kurz");
    plain->SetParent(form);
    auto* bar = Create<TStatusBar>(form);
    bar->SetName("sbStatus");
    bar->SetParent(form);
    bar->SetAutoHint(true);
    bar->SetSimpleText("Bereit");
    auto* older = Create<TApplicationEvents>(form);
    auto* newer = Create<TApplicationEvents>(form);
    Create<TApplicationEvents>(form); // the most recent, without OnHint

    std::vector<std::string> seen;
    const auto hear = [&](const char* who) {
        // The sender is checked in passing: an event not sent by the application leaves a
        // different text, and the comparisons below fail on it.
        return [&seen, who](TObject* sender) {
            seen.push_back(std::string(who) + (sender == Application ? " " : " (not the application) ") +
                           Textura::ToStdString(Application->Hint()));
        };
    };
    TSink<void(TObject*)> app(hear("application")), first(hear("older")), second(hear("newer"));
    bool cancel = false;
    // Records the call first and cancels afterwards, so the cancelling component still appears in
    // the list and only those after it are missing.
    TSink<void(TObject*)> cancelling([&](TObject* sender) {
        second.Call(sender);
        if (cancel)
            newer->CancelDispatch();
    });
    // Declared after the sinks and therefore destroyed before them. The application outlives this
    // test and must not keep an event that refers to a local object, even when an exception ends
    // the test early.
    struct Unhook
    {
        ~Unhook() { Application->OnHint = nullptr; }
    } unhook;
    Application->OnHint = app.Event();
    older->OnHint = first.Event();
    newer->OnHint = cancelling.Event();

    form->Show();
    Testing::FormDriver driver;
    driver.MoveTo("frmHints", TPoint{250, 120});
    // Showing the form and the first move may have changed the hint already; only what follows
    // counts.
    seen.clear();

    driver.MoveTo("frmHints.btnSave");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"application Speichert das Dokument", "newer Speichert das Dokument",
                                        "older Speichert das Dokument"}));
    EXPECT_EQ(Application->Hint(), AnsiString("Speichert das Dokument"));
    // Moving within the control changes nothing.
    seen.clear();
    driver.MoveTo("frmHints.btnSave", TPoint{5, 5});
    EXPECT_EQ(seen, std::vector<std::string>{});
    // A hint without "|" is its own long part; a cancelled round stops at the canceller.
    cancel = true;
    driver.MoveTo("frmHints.btnPlain");
    EXPECT_EQ(seen, (std::vector<std::string>{"application Nur kurz", "newer Nur kurz"}));
    cancel = false;
    seen.clear();
    driver.MoveTo("frmHints", TPoint{250, 120});
    // On the bare form the hint is empty but still announced as a change, so each entry ends after
    // the space.
    EXPECT_EQ(seen, (std::vector<std::string>{"application ", "newer ", "older "}));
    EXPECT_EQ(Application->Hint(), AnsiString());
    EXPECT_EQ(bar->SimpleText(), AnsiString("Bereit")) << "somebody listened";

    // Only a component's handler: the bar is still left alone.
    Application->OnHint = nullptr;
    newer->OnHint = nullptr;
    seen.clear();
    driver.MoveTo("frmHints.btnSave");
    EXPECT_EQ(seen, (std::vector<std::string>{"older Speichert das Dokument"}));
    EXPECT_EQ(bar->SimpleText(), AnsiString("Bereit"));

    // Nobody listening: the bar takes the hint, and the empty one when the mouse leaves.
    older->OnHint = nullptr;
    driver.MoveTo("frmHints.btnPlain");
    EXPECT_EQ(bar->SimpleText(), AnsiString("Nur kurz"));
    driver.MoveTo("frmHints", TPoint{250, 120});
    EXPECT_EQ(bar->SimpleText(), AnsiString());
    // The one entry is from the round with the older component's handler; the two moves since then
    // reached no listener.
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace
