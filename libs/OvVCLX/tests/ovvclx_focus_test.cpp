// The focus moves on a shown form: the next tab stop past a composite control, the
// posted message that moves the focus only when the loop runs, and the control found
// from the focus window.
#include "ovvclx_controlhelpers.h"

#include <kelmar/testing/Raised.h>

#include <platform/msgloop.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

// A windowed control that is a tab stop, as an edit is.
class TTestEdit : public TCustomControl
{
public:
    explicit TTestEdit(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
};

// A container that is no tab stop, as a panel is.
class TTestPanel : public TCustomControl
{
public:
    explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {}
};

// A window class of the test, with no class-library control behind it.
const char16_t* PlainWindowClass()
{
    static const char16_t* const name = [] {
        platform::WNDCLASSW wc{};
        wc.lpfnWndProc = platform::DefWindowProcW;
        wc.lpszClassName = u"OvVclxPlainWindow";
        platform::RegisterClassW(&wc);
        return u"OvVclxPlainWindow";
    }();
    return name;
}

void RunLoop()
{
    platform::winuser::ProcessEvents(20);
    platform::MSG msg{};
    while (ProcessMessage(msg)) {
    }
}

bool NextDlgCtlQueued()
{
    platform::MSG msg{};
    return platform::PeekMessageW(&msg, nullptr, platform::WM_NEXTDLGCTL, platform::WM_NEXTDLGCTL,
                                  platform::PM_NOREMOVE);
}

std::string NameOf(TWinControl* control)
{
    return control ? std::string(control->Name().c_str() ? control->Name().c_str() : "") : "null";
}

// In tab order: Edit1, a panel P holding Edit2 and Edit3, Edit4 (disabled), Edit5.
class FocusMovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form->SetName("F");
        form->SetBounds(100, 100, 400, 300);
        edit1 = Make<TTestEdit>("Edit1", form.get(), 10, 10);
        panel = Make<TTestPanel>("P", form.get(), 10, 40, 200, 80);
        edit2 = Make<TTestEdit>("Edit2", panel, 5, 5);
        edit3 = Make<TTestEdit>("Edit3", panel, 5, 30);
        edit4 = Make<TTestEdit>("Edit4", form.get(), 10, 130);
        edit4->SetEnabled(false);
        edit5 = Make<TTestEdit>("Edit5", form.get(), 10, 160);
        platform::ShowWindow(form->Handle(), platform::SW_SHOW);
        RunLoop();
    }
    void TearDown() override
    {
        form.reset();
        RunLoop();
    }
    template <class T>
    T* Make(const char* name, TWinControl* parent, int x, int y, int w = 60, int h = 20)
    {
        T* c = Create<T>(form.get());
        c->SetName(name);
        c->SetBounds(x, y, w, h);
        c->SetParent(parent);
        return c;
    }
    std::string Focus() { return NameOf(FindControl(platform::GetFocus())); }

    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
    TTestEdit* edit1 = nullptr;
    TTestPanel* panel = nullptr;
    TTestEdit* edit2 = nullptr;
    TTestEdit* edit3 = nullptr;
    TTestEdit* edit4 = nullptr;
    TTestEdit* edit5 = nullptr;
};

TEST_F(FocusMovesTest, NextTabStopAfterTheLoopRuns)
{
    struct Row
    {
        TTestEdit* focus;
        TWinControl* control;
        bool forward;
        bool intoControl;
        const char* after;
    };
    const Row rows[] = {
        // Past P's inner stops and the disabled Edit4.
        {edit2, panel, true, false, "Edit5"},
        {edit3, panel, false, false, "Edit1"},
        {edit1, edit5, true, true, "Edit1"},
        {edit2, edit5, true, true, "Edit1"},
        {edit2, edit1, false, true, "Edit5"},
        // Into the control: the panel's first inner stop.
        {edit1, panel, true, true, "Edit2"},
        {edit5, edit2, true, false, "Edit3"},
    };
    for (const Row& r : rows) {
        r.focus->SetFocus();
        RunLoop();
        ASSERT_EQ(Focus(), NameOf(r.focus));
        PostFocusToNextControl(r.control, r.forward, r.intoControl);
        EXPECT_EQ(Focus(), NameOf(r.focus)) << "before the loop";
        RunLoop();
        EXPECT_EQ(Focus(), r.after) << NameOf(r.control) << " " << r.forward << r.intoControl;
    }
}

TEST_F(FocusMovesTest, NothingPostedWithoutAStopOrAForm)
{
    // Every tab stop of the form inside P.
    edit1->SetTabStop(false);
    edit5->SetTabStop(false);
    edit2->SetFocus();
    RunLoop();
    PostFocusToNextControl(panel, true, false);
    PostFocusToNextControl(panel, false, false);
    EXPECT_FALSE(NextDlgCtlQueued());
    // The only stop after Edit5 going forward, into it, is itself... once Edit2 and
    // Edit3 are no stops either.
    edit2->SetTabStop(false);
    edit3->SetTabStop(false);
    edit5->SetTabStop(true);
    PostFocusToNextControl(edit5, true, true);
    EXPECT_FALSE(NextDlgCtlQueued());

    // A control on no form.
    TOwnedPtr<TTestEdit> stray = CreateOwned<TTestEdit>(nullptr);
    PostFocusToControl(stray.get());
    PostFocusToNextControl(stray.get(), true, true);
    EXPECT_FALSE(NextDlgCtlQueued());
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] { PostFocusToControl(nullptr); })),
              "control != NULL");
}

TEST_F(FocusMovesTest, PostedFocusAndTheActiveControl)
{
    edit1->SetFocus();
    RunLoop();
    PostFocusToControl(edit3);
    EXPECT_EQ(Focus(), "Edit1");
    RunLoop();
    EXPECT_EQ(Focus(), "Edit3");

    TWinControl* found = nullptr;
    EXPECT_TRUE(FindActiveControl(found));
    EXPECT_EQ(found, edit3);
    found = nullptr;
    EXPECT_TRUE(FindControlOfFocusWindow(platform::GetFocus(), found));
    EXPECT_EQ(found, edit3);

    // A window of no class-library control inside P: its nearest control is P.
    platform::HWND inner =
        platform::CreateWindowExW(0, PlainWindowClass(), u"", platform::WS_CHILD | platform::WS_VISIBLE, 0, 0,
                                  10, 10, panel->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(inner);
    platform::SetFocus(inner);
    ASSERT_EQ(platform::GetFocus(), inner);
    EXPECT_TRUE(FindControlOfFocusWindow(platform::GetFocus(), found));
    EXPECT_EQ(found, panel);

    // A window outside every form.
    platform::HWND outside =
        platform::CreateWindowExW(0, PlainWindowClass(), u"", platform::WS_POPUP | platform::WS_VISIBLE, 0, 0,
                                  10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(outside);
    platform::SetFocus(outside);
    ASSERT_EQ(platform::GetFocus(), outside);
    found = edit1;
    EXPECT_FALSE(FindControlOfFocusWindow(platform::GetFocus(), found));
    EXPECT_EQ(found, nullptr);
    platform::DestroyWindow(outside);
    platform::DestroyWindow(inner);
}

TEST(ScreenCursorScope, RestoresTheKeptCursorInOrderAndOnFailure)
{
    ASSERT_EQ(Screen->Cursor(), crDefault);
    {
        ScreenCursor hourglass(crHourGlass);
        EXPECT_EQ(Screen->Cursor(), -11);
        {
            ScreenCursor drag(crDrag);
            EXPECT_EQ(Screen->Cursor(), crDrag);
        }
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);

    EXPECT_THROW(
        {
            ScreenCursor hourglass(crHourGlass);
            throw std::runtime_error("the guarded block failed");
        },
        std::runtime_error);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

} // namespace
