// Tab order and focus on a shown test form: the tab list, the walk of CM_EXIT and
// CM_ENTER with its guard, WM_NEXTDLGCTL and the errors of SetFocus.
#include "focus_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclFocusTest::Log;
using VclFocusTest::NameOf;
using VclFocusTest::TFocusEdit;
using VclFocusTest::TFocusForm;

// F at (100, 100) with Edit2 (TabOrder 0), Edit1 (1), Panel1 (2, no tab stop) holding
// Edit3 (0) and Edit4 (1, no tab stop), and Edit5 (3, disabled).
class FocusTest : public testing::Test
{
protected:
    // The creation order is Edit1, Edit2, Panel1, Edit5 among F's children, which fixes their
    // z-order. The tab order then differs from it, so the tests can tell which of the two a result
    // follows.
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        form_ = Make<TFocusForm>("F", nullptr, 100, 100, 400, 300);
        edit1_ = Make<TFocusEdit>("Edit1", form_, 10, 10);
        edit2_ = Make<TFocusEdit>("Edit2", form_, 10, 40);
        panel_ = Make<TFocusEdit>("Panel1", form_, 10, 70, 200, 80);
        panel_->SetTabStop(false);
        edit3_ = Make<TFocusEdit>("Edit3", panel_, 5, 5);
        edit4_ = Make<TFocusEdit>("Edit4", panel_, 5, 30);
        edit4_->SetTabStop(false);
        edit5_ = Make<TFocusEdit>("Edit5", form_, 10, 160);
        edit5_->SetEnabled(false);
        // Edit2 was added second and so stands at 1. Setting 0 moves it to the front and pushes
        // Edit1 to 1.
        edit2_->SetTabOrder(0);
        form_->Show();
        WinTest::Pump();
        // The call hands back the former setting, which TearDown restores.
        translating_ = platform::winuser::SetTranslateCharacters(true);
        // Building and showing the form logs messages of its own. Clearing comes last so that a
        // test starts with an empty log.
        Log().clear();
    }
    void TearDown() override
    {
        platform::winuser::SetTranslateCharacters(translating_);
        // The controls of Make belong to owner_, so resetting it frees the form and what is left
        // on it. The pump then takes out the messages this leaves in the queue.
        owner_.reset();
        WinTest::Pump();
    }
    // The result belongs to owner_ and must not be deleted by the test, though it may be ended
    // early with Free. A null parent makes a top-level form; otherwise x and y count from the
    // parent.
    template <class T>
    T* Make(const char* name, TWinControl* parent, int x, int y, int w = 60, int h = 20)
    {
        T* c = Create<T>(owner_.get());
        c->SetName(name);
        c->SetBounds(x, y, w, h);
        c->SetParent(parent);
        return c;
    }
    // The control of the focus window, checked against the form's active control.
    std::string Focus()
    {
        // The check runs at each call, so a test asking for the focus also proves that the focus
        // window and the form's ActiveControl agree.
        TWinControl* focused = FindControl(platform::GetFocus());
        EXPECT_EQ(focused, form_->ActiveControl());
        return NameOf(focused);
    }
    static std::vector<std::string> Names(const std::vector<TWinControl*>& list)
    {
        std::vector<std::string> names;
        for (TWinControl* c : list)
            names.push_back(NameOf(c));
        return names;
    }
    // The key typed through SendInput with the modifiers held, then the class
    // library's loop until the queue is empty.
    static void Type(int vk, int modifier = 0, int second = 0)
    {
        // The modifiers go down in the order given and come up in reverse around the key. A 0
        // stands for no modifier and is skipped.
        for (int m : {modifier, second})
            if (m)
                WinTest::Key(m, true);
        WinTest::Tap(vk);
        for (int m : {second, modifier})
            if (m)
                WinTest::Key(m, false);
        VclFocusTest::Run();
    }
    // With lParam 1 wParam is the window to focus. With lParam 0 a wParam of 0 means the next tab
    // stop and 1 the previous one. The message is posted, so the result shows only after the pump.
    void Post(WPARAM wParam, LPARAM lParam)
    {
        platform::PostMessageW(form_->Handle(), platform::WM_NEXTDLGCTL, wParam, lParam);
        WinTest::Pump();
    }

    bool translating_ = false;
    TOwnedPtr<TComponent> owner_;
    TFocusForm* form_ = nullptr;
    TFocusEdit* edit1_ = nullptr;
    TFocusEdit* edit2_ = nullptr;
    TFocusEdit* panel_ = nullptr;
    TFocusEdit* edit3_ = nullptr;
    TFocusEdit* edit4_ = nullptr;
    TFocusEdit* edit5_ = nullptr;
};

TEST_F(FocusTest, TabOrderListsDepthFirstAndTheNextTabStopWrapsRound)
{
    std::vector<TWinControl*> list;
    form_->GetTabOrderList(list);
    // The list holds the children of Panel1 right after it and leaves nobody out: Panel1 and Edit4
    // without a tab stop and the disabled Edit5 are in it too.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Edit2", "Edit1", "Panel1", "Edit3", "Edit4", "Edit5"}));

    // Tab and Shift+Tab through the tab stops: Panel1 and Edit4 are none, Edit5 is
    // disabled.
    struct Step
    {
        bool shift;
        const char* focus;
    };
    // The steps form one chain, each starting where the last one ended. Forward from Edit2: Edit1,
    // then Edit3 past Panel1, then round to Edit2 past Edit4 and Edit5. Backward the same stops
    // come in reverse.
    const Step steps[] = {{false, "Edit1"}, {false, "Edit3"}, {false, "Edit2"},
                          {true, "Edit3"},  {true, "Edit1"},  {true, "Edit2"}};
    edit2_->SetFocus();
    ASSERT_EQ(Focus(), "Edit2");
    for (const Step& step : steps) {
        Type(platform::VK_TAB, step.shift ? platform::VK_SHIFT : 0);
        EXPECT_EQ(Focus(), step.focus) << (step.shift ? "Shift+Tab" : "Tab");
    }
    // Down among Edit3's siblings, which the arrows do not want: Edit4 although it is
    // no tab stop.
    edit3_->SetFocus();
    Type(platform::VK_DOWN);
    EXPECT_EQ(Focus(), "Edit4");

    // F has four children, so 9 is cut down to the last place, 3, and the others move up.
    edit2_->SetTabOrder(9);
    EXPECT_EQ(edit2_->TabOrder(), 3);
    // Controls lists the children in z-order, here still the order of creation, which a change of
    // the tab order must not disturb.
    EXPECT_EQ(
        Names({edit1_, edit2_, panel_, edit5_}),
        Names({static_cast<TWinControl*>(form_->Controls(0)), static_cast<TWinControl*>(form_->Controls(1)),
               static_cast<TWinControl*>(form_->Controls(2)), static_cast<TWinControl*>(form_->Controls(3))}))
        << "the z-order stays";
    list.clear();
    form_->GetTabOrderList(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Edit1", "Panel1", "Edit3", "Edit4", "Edit5", "Edit2"}));
    // A negative value is cut to the first place, 0.
    edit2_->SetTabOrder(-4);
    EXPECT_EQ(edit2_->TabOrder(), 0);

    // Without a parent there is no list to have a place in: TabOrder reads -1 and setting it has
    // no effect.
    auto* loose = Create<TFocusEdit>(owner_.get());
    EXPECT_EQ(loose->TabOrder(), -1);
    loose->SetTabOrder(2);
    EXPECT_EQ(loose->TabOrder(), -1);
}

TEST_F(FocusTest, SelectFirstTakesTheFirstTabStopElseTheFirstControlThatCanTakeTheFocus)
{
    struct Case
    {
        const char* name;
        std::function<void()> change; // made to the form before the call
        std::function<TWinControl*()> of;
        const char* active;
    };
    // The fallback is used only when no tab stop can take the focus, and it follows the tab order,
    // hence Edit2 and not Edit1. An invisible Panel1 leaves nothing inside it to choose.
    const Case cases[] = {
        {"the form", [] {}, [this] { return form_; }, "Edit2"},
        {"the first disabled", [this] { edit2_->SetEnabled(false); }, [this] { return form_; }, "Edit1"},
        {"no tab stop left",
         [this] {
             // Edit5 keeps its tab stop, but being disabled it does not count, so clearing these
             // three leaves none.
             for (TWinControl* c : {edit1_, edit2_, edit3_})
                 c->SetTabStop(false);
         },
         [this] { return form_; }, "Edit2"},
        {"of Panel1", [] {}, [this] { return panel_; }, "Edit3"},
        {"of Panel1, invisible", [this] { panel_->SetVisible(false); }, [this] { return panel_; }, "null"},
    };
    for (const Case& c : cases) {
        c.change();
        // Starting from no active control, the value checked can only be the choice of
        // SelectFirst.
        form_->SetActiveControl(nullptr);
        c.of()->SelectFirst();
        EXPECT_EQ(NameOf(form_->ActiveControl()), c.active) << c.name;
        // The cases share one form, so what any of them may have changed is put back before the
        // next.
        edit2_->SetEnabled(true);
        for (TWinControl* t : {edit1_, edit2_, edit3_})
            t->SetTabStop(true);
        panel_->SetVisible(true);
    }
    auto* loose = Create<TFocusEdit>(owner_.get());
    EXPECT_NO_THROW(loose->SelectFirst()) << "without a form, nothing";
}

TEST_F(FocusTest, TheWalkExitsInnermostFirstEntersOutermostFirstAndStopsWhenAHandlerMovesTheFocus)
{
    // F contains both the old and the new control, so it is neither exited nor entered; Panel1
    // contains only the old one and is exited after Edit3.
    edit3_->SetFocus();
    Log().clear();
    edit1_->SetFocus();
    // After the walk CM_FOCUSCHANGED goes to F and down through its controls. These follow the
    // z-order, with Edit1 before Edit2, not the tab order.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Edit3 CM_EXIT", "Edit3 OnExit", "Panel1 CM_EXIT", "Panel1 OnExit",
                                        "Edit1 CM_ENTER", "Edit1 OnEnter", "F CM_FOCUSCHANGED Edit1",
                                        "Edit1 CM_FOCUSCHANGED Edit1", "Edit2 CM_FOCUSCHANGED Edit1",
                                        "Panel1 CM_FOCUSCHANGED Edit1", "Edit3 CM_FOCUSCHANGED Edit1",
                                        "Edit4 CM_FOCUSCHANGED Edit1", "Edit5 CM_FOCUSCHANGED Edit1"}));
    EXPECT_EQ(Focus(), "Edit1");

    Log().clear();
    edit3_->SetFocus();
    // The first six lines are the walk; the CM_FOCUSCHANGED lines come after it and are not
    // compared again.
    EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 6),
              (std::vector<std::string>{"Edit1 CM_EXIT", "Edit1 OnExit", "Panel1 CM_ENTER", "Panel1 OnEnter",
                                        "Edit3 CM_ENTER", "Edit3 OnEnter"}));

    // Edit3's OnExit moves the focus to Edit2: the walk towards Edit1 ends there.
    edit3_->onExit = [this] { edit2_->SetFocus(); };
    Log().clear();
    edit1_->SetFocus();
    std::vector<std::string> focusMessages;
    for (const std::string& line : Log())
        if (line.find("CM_FOCUSCHANGED") == std::string::npos)
            focusMessages.push_back(line);
    // Edit3 is exited once although two walks started from it, and no line of Edit1 appears.
    EXPECT_EQ(focusMessages, (std::vector<std::string>{"Edit3 CM_EXIT", "Edit3 OnExit", "Panel1 CM_EXIT",
                                                       "Panel1 OnExit", "Edit2 CM_ENTER", "Edit2 OnEnter"}));
    EXPECT_EQ(Focus(), "Edit2");
    EXPECT_EQ(FocusRecord().ActiveControl, edit2_);
    EXPECT_EQ(FocusRecord().ActiveCustomForm, form_);
}

TEST_F(FocusTest, TheFocusMovingToAnotherFormDeactivatesTheOldOneFirst)
{
    edit1_->SetFocus();
    auto* other = Make<TFocusForm>("F2", nullptr, 600, 100, 200, 100);
    other->Show(); // activated, it takes the focus itself
    // Showing F2 moved the activation there, so the focus is brought back to F first. The log
    // below then begins with F being left.
    edit1_->SetFocus();
    auto* edit = Make<TFocusEdit>("Edit21", other, 10, 10);
    WinTest::Pump();
    Log().clear();
    edit->SetFocus();
    // The min keeps the range inside the log: with fewer than four lines the comparison fails with
    // a readable difference instead of running past the end.
    EXPECT_EQ(
        std::vector<std::string>(Log().begin(), Log().begin() + std::min<std::size_t>(Log().size(), 4)),
        (std::vector<std::string>{"F CM_DEACTIVATE", "F2 CM_ACTIVATE", "Edit21 CM_ENTER", "Edit21 OnEnter"}));
    EXPECT_EQ(FocusRecord().FocusedForm, other);
    EXPECT_EQ(form_->ActiveControl(), edit1_) << "each form keeps its active control";
    EXPECT_EQ(other->ActiveControl(), edit);
    // Focusing a control of F again has to make F the focused form again.
    edit1_->SetFocus();
    EXPECT_EQ(FocusRecord().FocusedForm, form_);
}

TEST_F(FocusTest, NextDlgCtlFocusesAWindowOfTheFormAndSetFocusRaisesWhereNothingCanTakeIt)
{
    edit1_->SetFocus();
    Post(reinterpret_cast<WPARAM>(edit3_->Handle()), 1);
    EXPECT_EQ(Focus(), "Edit3");
    // (0, 0) the next tab stop after the active control, (1, 0) the one before.
    Post(0, 0);
    // From Edit3 the next stop wraps to Edit2, since Edit4 is no tab stop and Edit5 is disabled.
    // The post after it goes back the same way to Edit3.
    EXPECT_EQ(Focus(), "Edit2");
    Post(1, 0);
    EXPECT_EQ(Focus(), "Edit3");

    // A window gone by the time the message arrives, and one of another top-level
    // window: nothing changes, nothing is raised.
    auto* gone = Make<TFocusEdit>("Gone", form_, 300, 10);
    // The handle has to be taken while the control still exists; after Free it can no longer be
    // asked for one.
    const platform::HWND goneWindow = gone->Handle();
    gone->Free();
    ASSERT_FALSE(platform::IsWindow(goneWindow));
    Post(reinterpret_cast<WPARAM>(goneWindow), 1);
    EXPECT_EQ(Focus(), "Edit3");
    WinTest::Owned other(WinTest::Popup(u"Static", 600, 100, 50, 50));
    Post(reinterpret_cast<WPARAM>(other.hwnd), 1);
    EXPECT_EQ(Focus(), "Edit3");

    // SetFocus and SetActiveControl must refuse a hidden control with the same error.
    edit1_->SetVisible(false);
    EXPECT_EQ(VclTest::Raised([&] { edit1_->SetFocus(); }),
              "EInvalidOperation: Cannot focus a disabled or invisible window");
    EXPECT_EQ(VclTest::Raised([&] { form_->SetActiveControl(edit1_); }),
              "EInvalidOperation: Cannot focus a disabled or invisible window");
    // Edit9 has an owner but no parent, so it belongs to no form and the error is a different one.
    // It is named because the message quotes the name.
    auto* edit9 = Create<TFocusEdit>(owner_.get());
    edit9->SetName("Edit9");
    EXPECT_EQ(VclTest::Raised([&] { edit9->SetFocus(); }),
              "EInvalidOperation: Control 'Edit9' has no parent window");
    EXPECT_FALSE(edit9->CanFocus());
    EXPECT_EQ(GetParentForm(edit9), nullptr);
    EXPECT_EQ(ValidParentForm(edit4_), form_);

    // CanFocus depends on the parents too: Edit3 itself stays enabled, but disabling Panel1 is
    // enough to rule it out.
    EXPECT_TRUE(edit3_->CanFocus());
    panel_->SetEnabled(false);
    EXPECT_FALSE(edit3_->CanFocus());

    // A control that goes is no longer the active control.
    panel_->SetEnabled(true);
    edit4_->SetFocus();
    ASSERT_EQ(form_->ActiveControl(), edit4_);
    // Freeing Panel1 also frees Edit3 and Edit4 inside it. From here panel_, edit3_ and edit4_
    // point to nothing and must not be used again in this test.
    panel_->Free();
    EXPECT_EQ(form_->ActiveControl(), nullptr);
    // Whether the form's own window has taken the focus is left open. If some window has it, the
    // record must name the form; if none has, it must be null.
    EXPECT_EQ(FocusRecord().ActiveControl, platform::GetFocus() ? static_cast<TWinControl*>(form_) : nullptr);
}

// ---- the key path ------------------------------------------------------------------------

// The lines of the key messages and key calls, leaving out the focus walk's.
std::vector<std::string> KeyLines()
{
    std::vector<std::string> lines;
    // "OnE" covers OnEnter and OnExit, and "ACTIVATE" covers both CM_ACTIVATE and CM_DEACTIVATE.
    for (const std::string& line : Log())
        if (line.find("CM_ENTER") == std::string::npos && line.find("CM_EXIT") == std::string::npos &&
            line.find("OnE") == std::string::npos && line.find("CM_FOCUSCHANGED") == std::string::npos &&
            line.find("ACTIVATE") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// The whole line has to match, so the shift states in brackets count: "KeyDown 65 []" does not
// stand for the same key with Ctrl held.
bool Logged(const std::string& line)
{
    return std::find(Log().begin(), Log().end(), line) != Log().end();
}

TEST_F(FocusTest, TabGoesFromTheControlThroughItsParentsToTheFormsDialogKeyUnlessTheControlWantsIt)
{
    edit1_->SetFocus();
    Log().clear();
    Type(platform::VK_TAB);
    // 9 is the tab key. CM_CHILDKEY climbs from Edit1 to F and nobody takes it, then Edit1 is
    // asked whether it wants the key, and after its refusal F moves the focus on CM_DIALOGKEY.
    // Edit1 gets no KeyDown.
    EXPECT_EQ(KeyLines(), (std::vector<std::string>{"Edit1 CN_KEYDOWN", "Edit1 CM_CHILDKEY 9 Edit1",
                                                    "F CM_CHILDKEY 9 Edit1", "Edit1 CM_WANTSPECIALKEY",
                                                    "Edit1 WM_GETDLGCODE", "F CM_DIALOGKEY"}));
    EXPECT_EQ(Focus(), "Edit3");

    // A control that wants the tab gets it as a key.
    edit1_->dlgCode = platform::DLGC_WANTTAB;
    edit1_->SetFocus();
    Log().clear();
    Type(platform::VK_TAB);
    EXPECT_TRUE(Logged("Edit1 KeyDown 9 []"));
    EXPECT_FALSE(Logged("F CM_DIALOGKEY"));
    EXPECT_EQ(Focus(), "Edit1");

    // A parent answering CM_CHILDKEY for F7 takes that key from the focused control.
    panel_->childKey = platform::VK_F7;
    edit3_->SetFocus();
    Log().clear();
    Type(platform::VK_F7);
    Type(platform::VK_F6);
    // F7 is 118 and F6 is 117. The climb of F7 stops at Panel1, so neither F nor a KeyDown
    // follows. F6 passes Panel1 and F and then arrives at Edit3 as a normal key.
    EXPECT_EQ(KeyLines(),
              (std::vector<std::string>{"Edit3 CN_KEYDOWN", "Edit3 CM_CHILDKEY 118 Edit3",
                                        "Panel1 CM_CHILDKEY 118 Edit3", "Edit3 CN_KEYDOWN",
                                        "Edit3 CM_CHILDKEY 117 Edit3", "Panel1 CM_CHILDKEY 117 Edit3",
                                        "F CM_CHILDKEY 117 Edit3", "Edit3 KeyDown 117 []"}));
}

// Answers OnShortCut for Ctrl+S.
struct ShortCuts : TObject
{
    void OnShortCut(TWMKey& msg, bool& handled)
    {
        // A negative GetKeyState means the key is down. For other keys handled is left untouched,
        // so that they go on their way.
        if (msg.CharCode() == 'S' && platform::GetKeyState(platform::VK_CONTROL) < 0)
            handled = true;
    }
};

TEST_F(FocusTest, KeyPreviewShortCutsAndTheShiftStates)
{
    edit1_->SetFocus();
    form_->SetKeyPreview(true);
    // With the preview on, the form sees the key before the control. Setting it to 0 ends it
    // there, so A stops at F while other keys go on to Edit1.
    form_->onKeyDown = [](std::uint16_t& key, TShiftState) {
        if (key == 'A')
            key = 0;
    };
    Log().clear();
    // Ctrl goes down before Shift, which is why the KeyDown of Ctrl itself, key 17, shows ssCtrl
    // alone.
    Type('A', platform::VK_CONTROL, platform::VK_SHIFT);
    EXPECT_TRUE(Logged("F KeyDown 65 [ssShift,ssCtrl]"));
    EXPECT_FALSE(Logged("Edit1 KeyDown 65 [ssShift,ssCtrl]"));
    EXPECT_TRUE(Logged("Edit1 KeyDown 17 [ssCtrl]")) << "the preview passes on what it leaves alone";
    form_->SetKeyPreview(false);

    Log().clear();
    // With Alt held the key comes as WM_SYSKEYDOWN, yet it has to reach KeyDown like any other,
    // with ssAlt set.
    Type('F', platform::VK_MENU);
    EXPECT_TRUE(Logged("Edit1 WM_SYSKEYDOWN"));
    EXPECT_TRUE(Logged("Edit1 KeyDown 70 [ssAlt]"));

    ShortCuts shortCuts;
    form_->OnShortCut = TShortCutEvent(&shortCuts, &ShortCuts::OnShortCut);
    Log().clear();
    Type('S', platform::VK_CONTROL);
    EXPECT_TRUE(Logged("Edit1 CN_KEYDOWN"));
    // The shortcut is tried before CM_CHILDKEY climbs, so once handled the key shows up neither
    // there nor in KeyDown. Ctrl+D, which the handler leaves alone, arrives as usual.
    EXPECT_FALSE(Logged("Edit1 CM_CHILDKEY 83 Edit1"));
    EXPECT_FALSE(Logged("Edit1 KeyDown 83 [ssCtrl]"));
    Type('D', platform::VK_CONTROL);
    EXPECT_TRUE(Logged("Edit1 KeyDown 68 [ssCtrl]"));
    // The event points to the local shortCuts, while the form lives on until TearDown, so it has
    // to be detached before the test returns.
    form_->OnShortCut = nullptr;
}

// A control over the system's Edit class that swallows its characters on request.
class TSwallowEdit : public TWinControl
{
public:
    explicit TSwallowEdit(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
    bool swallow = false;

protected:
    void CreateParams(TCreateParams& params) override
    {
        // The base class fills in the parameters first; CreateSubClass then bases the window class
        // on the system's Edit, which does the typing itself.
        TWinControl::CreateParams(params);
        CreateSubClass(params, u"Edit");
    }
    void KeyPress(char& key) override
    {
        // The key is passed by reference, so the zero is also what the caller finds afterwards,
        // and it takes that as a character already used up.
        if (swallow)
            key = 0;
        TWinControl::KeyPress(key);
    }
};

TEST_F(FocusTest, ACharacterSetToZeroInKeyPressNeverReachesTheNativeWindow)
{
    auto* edit = Make<TSwallowEdit>("Native", form_, 200, 10, 100, 20);
    edit->SetText("");
    edit->SetFocus();
    // 'X' is a key code, not a character: typed without Shift it gives a small x.
    Type('X');
    EXPECT_EQ(VclTest::Str(edit->Text()), "x");
    edit->swallow = true;
    Type('Y');
    // Had the second character got through, the text would now be "xy".
    EXPECT_EQ(VclTest::Str(edit->Text()), "x");
}

TEST_F(FocusTest, AKeyOfANativeWindowInsideAControlReachesTheControlFirst)
{
    // A window of the system's Edit class inside Edit1's, as native controls make them.
    const platform::HWND native =
        platform::CreateWindowExW(0, u"Edit", u"", platform::WS_CHILD | platform::WS_VISIBLE, 0, 0, 50, 18,
                                  edit1_->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(native);
    // The window has no control of its own, so the focus is set through the platform rather than
    // through a SetFocus of a control.
    platform::SetFocus(native);
    Log().clear();
    Type(platform::VK_F6);
    // The key is offered to Edit1 and climbs to F as if Edit1 had the focus. No KeyDown of Edit1
    // follows, because the focus window is the one inside it.
    EXPECT_EQ(KeyLines(), (std::vector<std::string>{"Edit1 CN_KEYDOWN", "Edit1 CM_CHILDKEY 117 Edit1",
                                                    "F CM_CHILDKEY 117 Edit1"}));
    platform::DestroyWindow(native);
}

// ---- the mouse ---------------------------------------------------------------------------

TEST_F(FocusTest, EnterAndLeaveAtIdleReachTheControlAndItsParentsUnlessAnotherHoldsTheCapture)
{
    auto* graphic = Make<VclFocusTest::TFocusGraphic>("G", panel_, 100, 10, 40, 20);
    // The sums add the corner of F, the place of the control in it and 5 pixels to land inside;
    // they take F's client area to begin at its corner. G lies in Panel1, so its point adds both
    // offsets and comes to (215, 185).
    platform::SetCursorPos(100 + 10 + 5, 100 + 10 + 5); // on Edit1
    // This first call makes Edit1 the control under the mouse, so that the next one has something
    // to leave.
    UpdateMouseControl();
    Log().clear();
    platform::SetCursorPos(100 + 10 + 100 + 5, 100 + 70 + 10 + 5); // on G
    UpdateMouseControl();
    // The control itself is told with 0, its parents with the control's name. F hears both a leave
    // and an enter, although the mouse never left it.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Edit1 CM_MOUSELEAVE 0", "F CM_MOUSELEAVE Edit1", "G CM_MOUSEENTER 0",
                                        "Panel1 CM_MOUSEENTER G", "F CM_MOUSEENTER G"}));
    Log().clear();
    // With the mouse still in place a further call must send nothing.
    UpdateMouseControl();
    EXPECT_EQ(Log(), std::vector<std::string>{});

    edit1_->SetMouseCapture(true);
    platform::SetCursorPos(100 + 300, 100 + 250); // on F
    UpdateMouseControl();
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "Edit1 holds the capture";
    edit1_->SetMouseCapture(false);
    // G was the last control told of an enter. It is freed before the next update, which must
    // therefore not try to send it a leave.
    graphic->Free();
    platform::SetCursorPos(100 + 10 + 5, 100 + 10 + 5);
    UpdateMouseControl();
    EXPECT_EQ(Log(), (std::vector<std::string>{"F CM_MOUSELEAVE 0", "Edit1 CM_MOUSEENTER 0",
                                               "F CM_MOUSEENTER Edit1"}))
        << "F, entered while Edit1 held the capture, is left; the gone G is never told";
}

TEST_F(FocusTest, APressCancelsTheModeOfTheActiveControlFirstAndCancelModeReleasesTheCapture)
{
    edit1_->SetFocus();
    Log().clear();
    WinTest::Click({100 + 10 + 5, 100 + 40 + 5}); // on Edit2
    WinTest::Pump();
    // The mode is cancelled before the press is delivered: Edit1 hears of it, with Edit2 as the
    // cause, ahead of the MouseDown.
    EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + std::min<std::size_t>(Log().size(), 2)),
              (std::vector<std::string>{"Edit1 CM_CANCELMODE Edit2", "Edit2 MouseDown"}));

    WinTest::Rec().Clear();
    WinTest::TestClass(u"FocusTestRecording");
    WinTest::Owned window(WinTest::Popup(u"FocusTestRecording", 600, 100, 50, 50));
    platform::SetCapture(window);
    ASSERT_EQ(platform::GetCapture(), window.hwnd);
    // Cleared after SetCapture, so that the WM_CAPTURECHANGED counted below can only come from the
    // release.
    WinTest::Rec().log.clear();
    // The window is a plain one without a control; the default handling of WM_CANCELMODE is what
    // lets go of the capture.
    platform::SendMessageW(window, platform::WM_CANCELMODE, 0, 0);
    EXPECT_EQ(platform::GetCapture(), nullptr);
    EXPECT_EQ(WinTest::Messages(window, {platform::WM_CAPTURECHANGED}),
              std::vector<UINT>{platform::WM_CAPTURECHANGED});
}

void Wheel(int delta)
{
    platform::INPUT in{};
    in.type = platform::INPUT_MOUSE;
    in.mi.dwFlags = platform::MOUSEEVENTF_WHEEL;
    // mouseData is unsigned, so a negative delta goes in as its bit pattern and is read back as
    // signed.
    in.mi.mouseData = ::DWORD(delta);
    platform::SendInput(1, &in, sizeof in);
    WinTest::Pump();
}

TEST_F(FocusTest, TheWheelGoesToTheFocusedControlThenItsParentsInNotchesOfItsDelta)
{
    edit1_->SetFocus();
    // The point (160, 230) is on Panel1, below Edit4. Panel1 must still hear nothing, since the
    // wheel follows the focus and not the mouse.
    const platform::POINT overPanel{100 + 10 + 50, 100 + 70 + 60};
    WinTest::MoveTo(overPanel);
    WinTest::Pump();
    Log().clear();
    Wheel(-120);
    const std::string at = " " + std::to_string(overPanel.x) + " " + std::to_string(overPanel.y);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Edit1 CM_MOUSEWHEEL", "Edit1 WheelDown" + at, "F CM_MOUSEWHEEL"}));

    // Handled: the parents hear nothing; a notch is 120 however it comes.
    edit1_->wheelDown = true;
    struct Case
    {
        std::vector<int> deltas;
        int notches;
        int parentAsked; // by the deltas that completed no notch
    };
    // Deltas add up until they make 120. In -60, -60 the first completes nothing, so F is asked
    // once, and the second gives the notch; -240 gives two at once. The rest carries over between
    // the cases, so their order matters: the last leaves a half notch behind.
    for (const Case& c :
         {Case{{-120}, 1, 0}, Case{{-60, -60}, 1, 1}, Case{{-240}, 2, 0}, Case{{-60}, 0, 1}}) {
        Log().clear();
        for (int d : c.deltas)
            Wheel(d);
        const auto notches = std::count(Log().begin(), Log().end(), "Edit1 WheelDown" + at);
        EXPECT_EQ(notches, c.notches) << c.deltas.size() << " x " << c.deltas.front();
        EXPECT_EQ(std::count(Log().begin(), Log().end(), "F CM_MOUSEWHEEL"), c.parentAsked);
    }
    Wheel(-60); // the half notch left over completes

    struct Handler : TObject
    {
        void OnWheel(TObject*, TShiftState, int, TPoint, bool& handled) { handled = true; }
    } handler;
    // A handled OnMouseWheel ends the message at once: no WheelDown, and F is not asked, even for
    // a full notch.
    edit1_->OnMouseWheel = TMouseWheelEvent(&handler, &Handler::OnWheel);
    Log().clear();
    Wheel(-120);
    EXPECT_EQ(Log(), std::vector<std::string>{"Edit1 CM_MOUSEWHEEL"});
    EXPECT_EQ(Mouse->WheelScrollLines(), 3);
}

// ---- drag and drop -------------------------------------------------------------------------

// S, A and B at (200, 10), (200, 50) and (200, 90) of F; A's OnDragOver accepts.
class DragTest : public FocusTest
{
protected:
    // S starts a drag from its own press, not immediately but after the mouse has moved far
    // enough. B has no OnDragOver and so refuses, which gives the tests one target of each kind.
    void SetUp() override
    {
        FocusTest::SetUp();
        s_ = Make<TFocusEdit>("S", form_, 200, 10);
        a_ = Make<TFocusEdit>("A", form_, 200, 50);
        b_ = Make<TFocusEdit>("B", form_, 200, 90);
        a_->OnDragOver = TDragOverEvent(&accepting_, &Accepting::Over);
        s_->onMouseDown = [this] { s_->BeginDrag(false, -1); };
        Log().clear();
    }
    void TearDown() override
    {
        // A failed test can leave a drag running. It is ended while its source and target still
        // exist, before the base class frees them.
        CancelDrag();
        FocusTest::TearDown();
    }
    struct Accepting : TObject
    {
        void Over(TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; }
    };
    static platform::POINT At(TControl* c, int x, int y) { return c->ClientToScreen(Point(x, y)); }
    static void Move(platform::POINT p)
    {
        WinTest::MoveTo(p);
        WinTest::Pump();
    }
    static void Press(platform::POINT p)
    {
        WinTest::MoveTo(p);
        WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, p);
        WinTest::Pump();
    }
    static void Release(platform::POINT p)
    {
        WinTest::Button(platform::MOUSEEVENTF_LEFTUP, p);
        WinTest::Pump();
    }
    // Filters out the CM_ messages and the OnEnter and OnExit lines, then empties the log, so each
    // call shows what happened since the one before.
    static std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.find("CM_") == std::string::npos && line.find("OnE") == std::string::npos)
                lines.push_back(line);
        Log().clear();
        return lines;
    }

    Accepting accepting_;
    TFocusEdit* s_ = nullptr;
    TFocusEdit* a_ = nullptr;
    TFocusEdit* b_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(DragTest, TheDragEntersMovesLeavesAndDropsInTheClassLibrarysOrder)
{
    Press(At(s_, 5, 5));
    // BeginDrag finishes the press before the drag takes over the mouse, so Click and MouseUp are
    // logged although the button is still down.
    EXPECT_EQ(Take(), (Lines{"S MouseDown", "S Click", "S MouseUp"})) << "the press ends inside BeginDrag";
    EXPECT_FALSE(Mouse->IsDragging());
    Move(At(s_, 9, 5));
    EXPECT_EQ(Take(), Lines{}) << "4 pixels: below the threshold";
    // The press was at x 5, so 10 is the fifth pixel and starts the drag. S is its own first
    // target and does not accept, hence the crNoDrop cursor.
    Move(At(s_, 10, 5));
    EXPECT_EQ(Take(), (Lines{"S dsDragEnter S 10 5", "S dsDragMove S 10 5"}));
    EXPECT_EQ(platform::GetCursor(), CursorHandle(crNoDrop));
    EXPECT_TRUE(Mouse->IsDragging());
    Move(At(a_, 5, 6));
    // The old target hears the leave in its own coordinates: A lies 40 pixels below S, so (5, 6)
    // of A is (5, 46) of S.
    EXPECT_EQ(Take(),
              (Lines{"S dsDragLeave S 5 46", "A dsDragEnter S 5 6 accept", "A dsDragMove S 5 6 accept"}));
    EXPECT_EQ(platform::GetCursor(), CursorHandle(crDrag));
    Move(At(b_, 5, 6));
    EXPECT_EQ(Take(), (Lines{"A dsDragLeave S 5 46 accept", "B dsDragEnter S 5 6", "B dsDragMove S 5 6"}));
    EXPECT_EQ(platform::GetCursor(), CursorHandle(crNoDrop));
    Move(At(a_, 7, 8));
    Take();
    bool draggingInDrop = false;
    // The hook overwrites the flag at each drag over. The last one before the drop is the leave,
    // so the flag tells that the drag still counts as running then.
    a_->onDragOver = [&] { draggingInDrop = Mouse->IsDragging(); };
    Release(At(a_, 7, 8));
    // The release comes with a move to its point (the window stand-in's input).
    EXPECT_EQ(Take(), (Lines{"A dsDragMove S 7 8 accept", "A dsDragLeave S 7 8 accept", "A DragDrop S 7 8",
                             "S EndDrag A 7 8"}));
    EXPECT_TRUE(draggingInDrop);
    EXPECT_FALSE(Mouse->IsDragging());
    EXPECT_EQ(platform::GetCapture(), nullptr);
    EXPECT_FALSE(s_->Dragging());
}

TEST_F(DragTest, EscapeARefusedLeaveAnEarlyReleaseAndAnImmediateDragEndWithoutADrop)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
        Lines expected;
    };
    // Brings a drag to the point where A has accepted it, and drops the lines so far, so a case
    // lists just its ending.
    const auto overA = [this] {
        Press(At(s_, 5, 5));
        Move(At(a_, 5, 6));
        Take();
    };
    // A cancelled drag tells the target with a leave and DragCanceled; a drop refused at the leave
    // skips DragCanceled. Before the threshold there is no target at all. In each case the source
    // gets EndDrag with null and (0, 0).
    const Case cases[] = {
        {"Escape",
         [&] {
             overA();
             WinTest::Tap(platform::VK_ESCAPE);
             VclFocusTest::Run();
         },
         {"A dsDragLeave S 5 6 accept", "A DragCanceled", "S EndDrag null 0 0"}},
        {"the capture lost",
         [&] {
             overA();
             platform::ReleaseCapture();
             VclFocusTest::Run();
         },
         {"A dsDragLeave S 5 6 accept", "A DragCanceled", "S EndDrag null 0 0"}},
        {"refused at the leave",
         [&] {
             overA();
             a_->answerAtLeave = 0;
             Release(At(a_, 5, 6));
         },
         {"A dsDragMove S 5 6 accept", "A dsDragLeave S 5 6", "S EndDrag null 0 0"}},
        {"released before the threshold",
         [&] {
             Press(At(s_, 5, 5));
             Take();
             Release(At(s_, 5, 5));
         },
         {"S EndDrag null 0 0"}},
    };
    for (const Case& c : cases) {
        // Takes back the refusal a former case may have set, so that A's answer follows its
        // OnDragOver again.
        a_->answerAtLeave = -1;
        c.end();
        EXPECT_EQ(Take(), c.expected) << c.name;
        EXPECT_EQ(platform::GetCapture(), nullptr) << c.name;
        EXPECT_FALSE(Mouse->IsDragging()) << c.name;
    }

    // At once: the first DragOver before any move.
    WinTest::MoveTo(At(a_, 3, 4));
    WinTest::Pump();
    // An immediate drag asks at once for the target under the mouse, here A itself, so A is both
    // source and target. EndDrag(false) then cancels although A accepted.
    a_->BeginDrag(true, -1);
    EXPECT_EQ(Take(), (Lines{"A dsDragEnter A 3 4 accept", "A dsDragMove A 3 4 accept"}));
    a_->EndDrag(false);
    EXPECT_EQ(Take(), (Lines{"A dsDragLeave A 3 4 accept", "A DragCanceled", "A EndDrag null 0 0"}));
}

TEST_F(DragTest, TheWaysToStartADragAndTheSourceTheTargetsAreHanded)
{
    // From OnMouseMove while the button is down: the press still ends first.
    s_->onMouseDown = nullptr;
    s_->onMouseMove = [this] {
        // The test for the held button keeps a plain move over S from starting a drag.
        if (s_->ControlState().Contains(csLButtonDown))
            s_->BeginDrag(true, -1);
    };
    Press(At(s_, 5, 5));
    Move(At(s_, 6, 5));
    // One pixel is enough here, as an immediate drag has no threshold, but the press still ends
    // before the first drag over.
    EXPECT_EQ(Take(),
              (Lines{"S MouseDown", "S Click", "S MouseUp", "S dsDragEnter S 6 5", "S dsDragMove S 6 5"}));
    Release(At(s_, 6, 5));
    Take();
    s_->onMouseMove = nullptr;

    // dmAutomatic: the press starts the drag in place of OnMouseDown.
    s_->SetDragMode(dmAutomatic);
    Press(At(s_, 5, 5));
    EXPECT_EQ(Take(), (Lines{"S dsDragEnter S 5 5", "S dsDragMove S 5 5"}))
        << "at once by default, no MouseDown";
    EXPECT_TRUE(s_->Dragging());
    Release(At(s_, 5, 5));
    Take();
    // Back to manual, so that the press below runs OnMouseDown again and the drag starts from
    // there.
    s_->SetDragMode(dmManual);

    // A drag object of OnStartDrag's is what the targets are handed; it stays the
    // caller's.
    struct Starter : TObject
    {
        TDragObject object;
        void Start(TObject*, TDragObject*& dragObject) { dragObject = &object; }
    } starter;
    s_->OnStartDrag = TStartDragEvent(&starter, &Starter::Start);
    s_->onMouseDown = [this] { s_->BeginDrag(false, -1); };
    Press(At(s_, 5, 5));
    Move(At(a_, 5, 6));
    const Lines lines = Take();
    // The targets are logged with "object" in place of S: they get the drag object itself rather
    // than its control.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A dsDragEnter object 5 6 accept"), lines.end());
    Release(At(a_, 5, 6));
    // The object is read after the drag has ended, which works only because the library does not
    // free an object it was given.
    EXPECT_TRUE(starter.object.Dropped);
    EXPECT_EQ(starter.object.DragTarget, a_);
}

TEST_F(DragTest, TheDragObjectsWndProcSeesTheCaptureWindowsMessagesFirst)
{
    // Keeps the drag going on Escape; leaves the rest to the base class.
    struct Object : TDragObject
    {
        std::vector<UINT> seen;
        void WndProc(TMessage& message) override
        {
            seen.push_back(message.Msg);
            // Returning without the base class keeps Escape from cancelling, and the Result of 1
            // marks the key as handled.
            if (message.Msg == CN_KEYDOWN && message.WParam == WPARAM(platform::VK_ESCAPE)) {
                message.Result = 1;
                return;
            }
            // The other messages must go on, since the base class does the moving and dropping
            // with them.
            TDragObject::WndProc(message);
        }
    };
    struct Starter : TObject
    {
        Object object;
        void Start(TObject*, TDragObject*& dragObject) { dragObject = &object; }
    } starter;
    s_->OnStartDrag = TStartDragEvent(&starter, &Starter::Start);
    Press(At(s_, 5, 5));
    Move(At(a_, 5, 6));
    // The window of the drag is the one holding the capture, which is how the mouse messages get
    // to the object.
    EXPECT_EQ(starter.object.DragHandle, platform::GetCapture());
    const auto has = [&](UINT msg) {
        return std::find(starter.object.seen.begin(), starter.object.seen.end(), msg) !=
               starter.object.seen.end();
    };
    EXPECT_TRUE(has(platform::WM_MOUSEMOVE));
    WinTest::Tap(platform::VK_ESCAPE);
    VclFocusTest::Run();
    EXPECT_TRUE(has(CN_KEYDOWN));
    EXPECT_TRUE(Mouse->IsDragging()) << "the object kept Escape from ending the drag";
    Take();
    Release(At(a_, 5, 6));
    EXPECT_TRUE(has(platform::WM_LBUTTONUP));
    // With this object the list ends at the drop: S gets no EndDrag, unlike in a drag without
    // OnStartDrag.
    EXPECT_EQ(Take(), (Lines{"A dsDragMove object 5 6 accept", "A dsDragLeave object 5 6 accept",
                             "A DragDrop object 5 6"}));
    EXPECT_TRUE(starter.object.Dropped);
    EXPECT_FALSE(starter.object.Cancelling);
}

TEST(DragCursorTest, TheDragCursorsAreTheMasksOfTheirShapesWithTheirHotSpots)
{
    struct Case
    {
        TCursor cursor;
        int hotX, hotY;
        std::vector<std::pair<int, int>> inked, clear; // points of the shape, points beside it
    };
    const Case cases[] = {
        {crDrag, 0, 0, {{0, 0}, {5, 10}, {20, 20}}, {{31, 0}, {20, 5}}},
        {crMultiDrag, 0, 0, {{0, 0}, {20, 20}, {29, 15}}, {{31, 0}, {20, 5}}},
        {crNoDrop, 15, 15, {{15, 15}, {15, 3}}, {{0, 0}, {31, 31}}},
    };
    for (const Case& c : cases) {
        const platform::HCURSOR handle = CursorHandle(c.cursor);
        ASSERT_TRUE(handle) << c.cursor;
        // Asking twice gives the same handle, so it is shared and the test must not destroy it.
        EXPECT_EQ(CursorHandle(c.cursor), handle) << "made once";
        platform::ICONINFO info{};
        ASSERT_TRUE(platform::GetIconInfo(reinterpret_cast<platform::HICON>(handle), &info));
        EXPECT_EQ(info.fIcon, 0);
        EXPECT_EQ(int(info.xHotspot), c.hotX);
        EXPECT_EQ(int(info.yHotspot), c.hotY);
        // The AND mask (the upper half) is black where the shape is.
        const platform::HDC dc = platform::CreateCompatibleDC(nullptr);
        const platform::HGDIOBJ old = platform::SelectObject(dc, info.hbmMask);
        for (auto [x, y] : c.inked)
            EXPECT_EQ(platform::GetPixel(dc, x, y), platform::COLORREF(0))
                << c.cursor << " " << x << "," << y;
        for (auto [x, y] : c.clear)
            EXPECT_NE(platform::GetPixel(dc, x, y), platform::COLORREF(0))
                << c.cursor << " " << x << "," << y;
        // The old bitmap goes back first, because one still selected into a device context cannot
        // be deleted. The bitmaps GetIconInfo returns belong to the caller; there is no colour one
        // for a monochrome cursor.
        platform::SelectObject(dc, old);
        platform::DeleteDC(dc);
        platform::DeleteObject(info.hbmMask);
        if (info.hbmColor)
            platform::DeleteObject(info.hbmColor);
    }
    EXPECT_NE(CursorHandle(crDrag), CursorHandle(crNoDrop));
    EXPECT_EQ(CursorHandle(crDefault), CursorHandle(crArrow));
}

TEST_F(DragTest, CtrlAsksTheTargetAgainAndAHandlersExceptionCancelsTheDrag)
{
    Press(At(s_, 5, 5));
    Move(At(a_, 5, 6));
    Take();
    WinTest::Key(platform::VK_CONTROL, true);
    VclFocusTest::Run();
    WinTest::Key(platform::VK_CONTROL, false);
    VclFocusTest::Run();
    // Ctrl going down and coming up each repeats the move at the unchanged point, so that a target
    // can change its answer with the key.
    EXPECT_EQ(Take(), (Lines{"A dsDragMove S 5 6 accept", "A dsDragMove S 5 6 accept"}));

    // The hook removes itself before it throws, since cancelling sends A one more drag over, the
    // leave, which must not fail as well.
    a_->onDragOver = [this] {
        a_->onDragOver = nullptr;
        throw EInvalidOperation(AnsiString("handler failed"));
    };
    // The error has to reach the caller, but only after the drag is ended: the capture is free and
    // S has had its EndDrag.
    EXPECT_EQ(VclTest::Raised([&] { Move(At(a_, 6, 6)); }), "EInvalidOperation: handler failed");
    EXPECT_FALSE(Mouse->IsDragging());
    EXPECT_EQ(platform::GetCapture(), nullptr);
    EXPECT_EQ(Take(), (Lines{"A dsDragMove S 6 6 accept", "A dsDragLeave S 6 6 accept", "A DragCanceled",
                             "S EndDrag null 0 0"}));
}

TEST_F(DragTest, AGoneSourceCancelsTheDragAndAFormRefusesToBeDragged)
{
    Press(At(s_, 5, 5));
    Move(At(a_, 5, 6));
    Take();
    a_->onDragOver = [this] {
        a_->onDragOver = nullptr;
        s_->Free();
        s_ = nullptr;
    };
    Move(At(a_, 6, 6));
    // Freeing S in the middle of a move cancels the drag. A is told as usual, while no EndDrag
    // goes to the source on its way out.
    EXPECT_EQ(Take(), (Lines{"A dsDragMove S 6 6 accept", "A dsDragLeave S 6 6 accept", "A DragCanceled"}));
    EXPECT_FALSE(Mouse->IsDragging());
    Release(At(a_, 6, 6));
    EXPECT_EQ(Take(), Lines{"A MouseUp"}) << "a plain release, the drag has gone";

    EXPECT_EQ(VclTest::Raised([&] { form_->BeginDrag(false); }), "EInvalidOperation: Cannot drag a form");

    // Of dkDock the form follows the cursor; Escape puts it back, a release leaves it.
    form_->SetDragKind(dkDock);
    form_->SetDragMode(dmAutomatic);
    const auto origin = [this] {
        platform::RECT r{};
        platform::GetWindowRect(form_->Handle(), &r);
        return std::pair{int(r.left), int(r.top)};
    };
    Press(At(form_, 350, 250));
    // The point is worked out before the form moves: 30 right and 20 down of the press, which
    // takes the corner from (100, 100) to (130, 120).
    Move(At(form_, 350 + 30, 250 + 20)); // the form moves on under the cursor
    EXPECT_EQ(origin(), (std::pair{130, 120}));
    WinTest::Tap(platform::VK_ESCAPE);
    VclFocusTest::Run();
    EXPECT_EQ(origin(), (std::pair{100, 100}));
    EXPECT_EQ(platform::GetCapture(), nullptr);
    // Escape ended the move with the button still down, so it is released here before the next
    // press.
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, At(form_, 350, 250));
    WinTest::Pump();
    Press(At(form_, 350, 250));
    // Screen coordinates are written out because At would follow the form as it moves. The press
    // was at (450, 350), so (460, 355) shifts the corner by (10, 5).
    Move({450 + 10, 350 + 5});
    Release({450 + 10, 350 + 5});
    EXPECT_EQ(origin(), (std::pair{110, 105}));
    EXPECT_FALSE(form_->Dragging());
    EXPECT_EQ(Take(), Lines{}) << "no target hears of a form's move";

    // A drag started from OnEndDrag runs on its own.
    b_->onEndDrag = [this] {
        b_->onEndDrag = nullptr;
        a_->BeginDrag(true);
    };
    WinTest::MoveTo(At(b_, 2, 2));
    WinTest::Pump();
    b_->BeginDrag(true);
    // EndDrag runs the hook, which starts the drag of A before the one of B is fully over.
    // Finishing B must not wipe out the new drag.
    b_->EndDrag(false);
    EXPECT_TRUE(a_->Dragging());
    // The drag of A has nothing else to end it, so it is cancelled by hand, and that has to clear
    // its Dragging state.
    CancelDrag();
    EXPECT_FALSE(a_->Dragging());
}

} // namespace
