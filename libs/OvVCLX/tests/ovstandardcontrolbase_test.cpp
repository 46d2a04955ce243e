// The standard control base on a shown form, worked through the forms' test driver
// and SendInput: focus entering and leaving the hosted edit, the notices sent on exit,
// the mouse-button rule, keys changed by OnKeyDown, the close command, the keyboard
// context menu and the change notifications of typing.
#include "ovvclx_hostedcontrols.h"

#include <vosk_Updatable.h>

#include "winuser_test_util.h"

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_edit.h>
#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using Vcl::Testing::FormDriver;
using Lines = std::vector<std::string>;
using orvBasePkg::WM_ANOTHERCONTROLLOSTFOCUS;

// One list for the form, the panel and the edit together, so the order in which they got the
// notice can be read from it. It outlives a test, so SetUp clears it.
Lines& Noticed()
{
    static Lines seen;
    return seen;
}

// Records the exit notice it receives; answers it with 1 when Takes.
template <class Base>
class TNoticing : public Base
{
public:
    using Base::Base;
    bool Takes = false;
    // The exit notice ends here and does not reach the base, taken or not; only Result tells the
    // sender whether to go on. WM_NEXTDLGCTL is just counted and then handled as usual.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_ANOTHERCONTROLLOSTFOCUS) {
            Noticed().push_back(std::string(this->Name().c_str()));
            if (Takes)
                message.Result = 1;
            return;
        }
        if (message.Msg == platform::WM_NEXTDLGCTL)
            ++NextDlgCtl;
        Base::Dispatch(message);
    }
    int NextDlgCtl = 0;
};

class TNoticingForm : public TNoticing<TCustomForm>
{
public:
    using TNoticing::TNoticing;
    // The class chain runs from TNoticingForm straight to TCustomForm, because the template
    // between them has no class info of its own. The panel and the edit below do the same with
    // their bases.
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TNoticingForm", &TCustomForm::ClassInfo,
                                              &ComponentFactory<TNoticingForm>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

class TNoticingPanel : public TNoticing<TCustomPanel>
{
public:
    using TNoticing::TNoticing;
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TNoticingPanel", &TCustomPanel::ClassInfo,
                                              &ComponentFactory<TNoticingPanel>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

class TNoticingEdit : public TNoticing<TEdit>
{
public:
    using TNoticing::TNoticing;
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TNoticingEdit", &TEdit::ClassInfo,
                                              &ComponentFactory<TNoticingEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

// A hosted edit with a one-item popup menu of its own.
class TMenuHostedEdit : public THostedEdit
{
public:
    using THostedEdit::THostedEdit;
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TMenuHostedEdit", &THostedEdit::ClassInfo,
                                              &ComponentFactory<TMenuHostedEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

protected:
    // The new menu is handed back through the reference and belongs to the control, which frees
    // it. Its single item is there so that the menu has something to show.
    void InitPopupMenuItems(TPopupMenu*& menu) override
    {
        menu = Create<TPopupMenu>(this);
        TMenuItem* item = Create<TMenuItem>(menu);
        item->SetCaption("Item");
        menu->Items()->Add(item);
    }
};

struct Events : TObject
{
    int enters = 0, exits = 0, changes = 0;
    TMouseButton button = mbLeft;
    TShiftState shift;
    int mouseDowns = 0;
    // What OnKeyDown puts in place of the Left key. VK_LEFT leaves the key alone, 0 swallows it
    // and another code turns it into that key.
    std::uint16_t replaceLeft = platform::VK_LEFT;
    void Enter(TObject*) { ++enters; }
    void Exit(TObject*) { ++exits; }
    void Change(TObject*) { ++changes; }
    void MouseDown(TObject*, TMouseButton b, TShiftState s, int, int)
    {
        ++mouseDowns;
        button = b;
        shift = s;
    }
    void KeyDown(TObject*, std::uint16_t& key, TShiftState)
    {
        if (key == platform::VK_LEFT)
            key = replaceLeft;
    }
};

// The controls are made in the order Edit0, H, P with Edit1 inside. A Tab from Edit0 therefore
// leads to H, and a notice sent from Edit1 upwards meets the panel before the form.
class HostedFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Noticed().clear();
        form->SetName("frmHost");
        form->SetBounds(50, 50, 400, 240);
        edit0 = Place(Create<TEdit>(form), form, "Edit0", 10);
        h = Place(Create<TMenuHostedEdit>(form), form, "H", 50);
        h->SetTabStop(true);
        panel = Create<TNoticingPanel>(form);
        panel->SetName("P");
        panel->SetParent(form);
        panel->SetBounds(10, 100, 300, 60);
        edit1 = Place(Create<TNoticingEdit>(form), panel, "Edit1", 10);
        h->OnEnter = TNotifyEvent(&events, &Events::Enter);
        h->OnExit = TNotifyEvent(&events, &Events::Exit);
        h->OnChange = TNotifyEvent(&events, &Events::Change);
        h->OnMouseDown = TMouseEvent(&events, &Events::MouseDown);
        h->OnKeyDown = TKeyEvent(&events, &Events::KeyDown);
        form->Show();
        d.RunUntilIdle();
    }
    template <class T>
    static T* Place(T* c, TWinControl* parent, const char* name, int top)
    {
        c->SetName(name);
        c->SetParent(parent);
        c->SetBounds(10, top, 200, 24);
        return c;
    }
    platform::HWND Native() const { return h->GetControlWindowHandle(); }
    // Goes to Edit0 first, so that H is entered anew by a real Tab even if it had the focus
    // already. A failed ASSERT leaves this helper alone; the calling test runs on.
    void FocusIntoH()
    {
        d.Focus("frmHost.Edit0");
        d.Tab();
        d.RunUntilIdle();
        ASSERT_EQ(platform::GetFocus(), Native());
    }

    FormDriver d;
    TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
    TNoticingForm* form = CreateNew<TNoticingForm>(root.get());
    TEdit* edit0 = nullptr;
    TMenuHostedEdit* h = nullptr;
    TNoticingPanel* panel = nullptr;
    TNoticingEdit* edit1 = nullptr;
    Events events;
};

TEST_F(HostedFocusTest, AClickIntoTheNativeWindowEntersOnceAndKeepsTheFocusThere)
{
    d.Focus("frmHost.Edit0");
    d.RunUntilIdle();
    // Set to 0 after Edit0 has the focus, so that a dialog move on the way there is not counted
    // against the click.
    form->NextDlgCtl = 0;
    d.Click("frmHost.H");
    d.RunUntilIdle();
    EXPECT_EQ(events.enters, 1);
    EXPECT_EQ(platform::GetFocus(), Native());
    EXPECT_EQ(form->NextDlgCtl, 0) << "the click's focus needs no dialog move";
    // FocusAllowed is false while the native window has the focus and true again once the control
    // is left.
    EXPECT_FALSE(h->FocusAllowed);
    EXPECT_TRUE(h->Focused());
    EXPECT_TRUE(h->IsActive());
}

TEST_F(HostedFocusTest, TabIntoTheControlMovesTheFocusIntoTheNativeWindow)
{
    form->NextDlgCtl = 0;
    FocusIntoH();
    // The Tab needs one dialog move to reach the native window; a second would mean that the focus
    // was passed on twice.
    EXPECT_EQ(form->NextDlgCtl, 1);
    EXPECT_EQ(events.enters, 1);
    EXPECT_FALSE(h->FocusAllowed);
}

TEST_F(HostedFocusTest, LeavingNotifiesTheNewFocusAndItsParentsUntilOneTakesIt)
{
    struct Case
    {
        bool panelTakes;
        Lines expected;
    };
    // The notice climbs from Edit1 to P to the form. When the panel answers 1 it stops there and
    // the form is never asked; otherwise it goes right to the top.
    for (const Case& k : {Case{true, {"Edit1", "P"}}, Case{false, {"Edit1", "P", "frmHost"}}}) {
        panel->Takes = k.panelTakes;
        FocusIntoH();
        // Emptied once H has the focus, so that the list holds what leaving it sent and nothing
        // from the way in.
        Noticed().clear();
        events.exits = 0;
        d.Focus("frmHost.Edit1");
        d.RunUntilIdle();
        EXPECT_EQ(Noticed(), k.expected);
        EXPECT_EQ(events.exits, 1);
        EXPECT_TRUE(h->FocusAllowed);
        EXPECT_FALSE(h->IsActive());
    }
}

TEST_F(HostedFocusTest, FocusMovingIntoAChildWindowExitsWithoutNotices)
{
    FocusIntoH();
    // A window made directly under H, unknown to the forms library. The focus leaves the native
    // edit but stays inside the control, so OnExit fires while nobody else is notified.
    const platform::HWND child =
        platform::CreateWindowExW(0, u"Edit", u"", platform::WS_CHILD | platform::WS_VISIBLE, 0, 0, 20, 10,
                                  h->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    Noticed().clear();
    platform::SetFocus(child);
    d.RunUntilIdle();
    EXPECT_EQ(events.exits, 1);
    EXPECT_EQ(Noticed(), Lines{});
    EXPECT_TRUE(h->ContainsWindow(child));
    platform::DestroyWindow(child);
}

TEST_F(HostedFocusTest, AnInvisibleControlFiresNoOnEnter)
{
    h->SetVisible(false);
    // The message is sent by hand, since a hidden control could not get the focus in the usual
    // way. The same message fires the event as soon as the control is visible.
    h->Perform(orvBasePkg::WM_OVONENTER, 0, 0);
    EXPECT_EQ(events.enters, 0);
    h->SetVisible(true);
    h->Perform(orvBasePkg::WM_OVONENTER, 0, 0);
    EXPECT_EQ(events.enters, 1);
}

TEST_F(HostedFocusTest, TheMouseButtonRuleDropsMiddleAndRightButNeverLeft)
{
    struct Case
    {
        const char* what;
        std::vector<::DWORD> held; // buttons pressed before the one under test
        bool shift;
        TMouseButton pressed;
        TMouseButton expected;
        TShiftState shiftExpected;
    };
    // The button reported is the one pressed, but the shift state leaves out the middle and right
    // buttons. With middle held and right pressed it is empty, with Shift and right it holds Shift
    // alone, and left keeps ssLeft.
    const Case cases[] = {
        {"shift + right", {}, true, mbRight, mbRight, {ssShift}},
        {"middle held, then right", {platform::MOUSEEVENTF_MIDDLEDOWN}, false, mbRight, mbRight, {}},
        {"left", {}, false, mbLeft, mbLeft, {ssLeft}},
    };
    // A control without a menu of its own: a right release opens nothing.
    THostedEdit* m = Place(Create<THostedEdit>(form), form, "M", 170);
    m->OnMouseDown = TMouseEvent(&events, &Events::MouseDown);
    for (const Case& k : cases) {
        const TRect r = d.ScreenRectOf("frmHost.M");
        const platform::POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (k.shift)
            WinTest::Key(platform::VK_SHIFT, true);
        // Held buttons go down before the one under test, since the shift state is taken at the
        // moment of that press.
        for (::DWORD b : k.held)
            WinTest::Button(b, centre);
        d.Press("frmHost.M", {}, k.pressed);
        d.RunUntilIdle();
        EXPECT_EQ(events.button, k.expected) << k.what;
        EXPECT_EQ(events.shift, k.shiftExpected) << k.what;
        d.Release("frmHost.M", {}, k.pressed);
        // These are real input states that outlast the loop's round: a button or Shift left down
        // would spoil the next case and the tests after it.
        for (::DWORD b : k.held)
            WinTest::Button(b == platform::MOUSEEVENTF_MIDDLEDOWN ? platform::MOUSEEVENTF_MIDDLEUP : b,
                            centre);
        if (k.shift)
            WinTest::Key(platform::VK_SHIFT, false);
        d.RunUntilIdle();
    }
}

TEST_F(HostedFocusTest, AKeyChangedByOnKeyDownReachesTheNativeEdit)
{
    h->SetText(u"abc");
    struct Case
    {
        std::uint16_t replacement;
        int caret;
    };
    // From 3 an unchanged Left would end at 2. The swallowed key leaves the caret at 3 and Home
    // takes it to 0, so neither result can come from the original key.
    for (const Case& k : {Case{0, 3}, Case{std::uint16_t(platform::VK_HOME), 0}}) {
        FocusIntoH();
        h->NativeEdit()->SetSelStart(3);
        events.replaceLeft = k.replacement;
        d.PressKeys("Left");
        d.RunUntilIdle();
        EXPECT_EQ(h->NativeEdit()->GetSelStart(), k.caret);
    }
}

TEST_F(HostedFocusTest, TheCloseCommandInTheControlClosesTheForm)
{
    FocusIntoH();
    h->Perform(platform::WM_SYSCOMMAND, 0xF020, 0); // SC_MINIMIZE: the usual handling
    d.RunUntilIdle();
    EXPECT_TRUE(form->Visible());
    // Closing hides the form and does not destroy it, which is why it can be shown again below for
    // the Alt+F4 round.
    h->Perform(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
    d.RunUntilIdle();
    EXPECT_FALSE(form->Visible());
    form->Show();
    FocusIntoH();
    d.PressKeys("Alt+F4");
    d.RunUntilIdle();
    EXPECT_FALSE(form->Visible());
    // Off a form the command is handled as usual.
    TOwnedPtr<THostedEdit> loose = CreateOwned<THostedEdit>(nullptr);
    form->Show();
    // This control has neither owner nor parent, so there is no form to close, and the one shown
    // here must stay open.
    loose->Perform(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
    d.RunUntilIdle();
    EXPECT_TRUE(form->Visible());
}

TEST_F(HostedFocusTest, TheKeyboardContextMenuOpensAtTheNativeWindowsOrigin)
{
    FocusIntoH();
    // The menu's loop ends at an Escape posted just before it starts.
    struct Closer : TObject
    {
        void Before(TObject*, TPopupMenu*)
        {
            platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
        }
    } closer;
    h->BeforeShowPopupMenu = orvBasePkg::TPopupMenuEvent(&closer, &Closer::Before);
    d.PressKeys("Shift+F10");
    d.RunUntilIdle();
    // The keyboard gives no mouse position, so the menu is expected at the top left corner of the
    // native window's client area, in screen coordinates.
    platform::POINT origin{0, 0};
    platform::ClientToScreen(Native(), &origin);
    ASSERT_NE(h->OwnPopupMenu(), nullptr);
    EXPECT_EQ(h->OwnPopupMenu()->PopupPoint().x, origin.x);
    EXPECT_EQ(h->OwnPopupMenu()->PopupPoint().y, origin.y);
}

TEST_F(HostedFocusTest, TypingFiresOnChangeOutsideBracketsOnlyAndNeverTheDerivedDoChanged)
{
    FocusIntoH();
    // Emptied once the focus is in H, so that entering it cannot leave an entry behind.
    h->Log.clear();
    d.TypeText("abc");
    d.RunUntilIdle();
    // One change for each letter typed, not one for the whole word.
    EXPECT_EQ(events.changes, 3);
    EXPECT_EQ(h->GetText(), Vcl::WideString(u"abc"));
    EXPECT_EQ(h->Log, Lines{}) << "the native change does not run a derived DoChanged";
    Holdwell::CoPtr<vosk::IUpdatable> updatable(h->GetUnknown());
    events.changes = 0;
    updatable->BeginUpdate();
    d.TypeText("abc");
    d.RunUntilIdle();
    // Checked before EndUpdate, so it says that typing inside the bracket is silent and leaves
    // open what closing the bracket does.
    EXPECT_EQ(events.changes, 0);
    updatable->EndUpdate();
}

} // namespace
} // namespace OvVclxTest
