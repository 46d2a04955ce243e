// Forms on the offscreen platform: modal showing, closing, the windows of the border
// styles, positions, the application's loop and exceptions, and the screen.
#include "forms_scene.h"
#include "forms_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <Faulter_Errors.h>
#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>
#include <platform/messagebox.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace Vcl;
using VclFormsTest::At;
using VclFormsTest::Log;
using VclFormsTest::TPushButton;
using VclFormsTest::TRecForm;
using VclFormsTest::TSink;
using Lines = std::vector<std::string>;

// What the recording message-box hook was asked.
struct Box
{
    // These are copies, so a recorded box stays readable after the strings of the call that showed
    // it are gone.
    std::u16string text;
    std::u16string caption;
    std::uint32_t style;
};
// The list is built on first use and lives for the whole run, so what one test records would be
// seen by the next one. SetUp empties it for that reason, and a test that checks several boxes
// empties it before each.
std::vector<Box>& Boxes()
{
    static std::vector<Box> boxes;
    return boxes;
}
// Stands in for the real box: it notes the request and answers OK at once. No test has to wait for
// a box to be dismissed.
int RecordBox(void*, const char16_t* text, const char16_t* caption, std::uint32_t style)
{
    Boxes().push_back(Box{text, caption, style});
    return platform::IDOK;
}

// F, the main form at (100, 100), 400 x 300, shown, with an edit-like button; the
// application's state is put back after each test.
class FormsTest : public testing::Test
{
protected:
    // The hook goes in before the first form exists, so no box can open from then on. The
    // terminated mark is cleared first because a loop that finds it set ends at once. The last
    // Log().clear() drops what showing F recorded, so each test's log starts with its own events.
    void SetUp() override
    {
        Log().clear();
        Boxes().clear();
        oldBox_ = platform::SetMessageBoxHook(&RecordBox);
        Application->ClearTerminated_();
        Application->CreateForm(f_);
        f_->SetName("F");
        f_->SetBounds(100, 100, 400, 300);
        f_->Show();
        WinTest::Pump();
        Log().clear();
    }
    // The handlers are taken away before anything is freed or drained: the TSink objects behind
    // them were locals of the test body and are already gone, so an event fired here would call
    // into dead objects. The box hook is put back last, so that a box asked for while the forms go
    // is still only recorded.
    void TearDown() override
    {
        SetModalLoopHook(nullptr);
        Application->OnException = nullptr;
        Application->OnIdle = nullptr;
        Application->OnMessage = nullptr;
        Screen->SetCursor(crDefault);
        Screen->OnActiveFormChange = nullptr;
        Screen->OnActiveControlChange = nullptr;
        // A test whose form frees itself must set its member to null, or the form would be freed a
        // second time here.
        for (TRecForm** form : {&m_, &g_})
            if (*form)
                (*form)->Free();
        if (f_)
            f_->Free();
        // Forms may leave their destruction to a posted message, so the queue is emptied before
        // the next test starts.
        Drain();
        Application->ClearTerminated_();
        platform::SetMessageBoxHook(oldBox_);
    }
    // The form is owned by owner_ and comes back hidden. Tests show it themselves, since ShowModal
    // raises on a visible form.
    TRecForm* MakeForm(const char* name, int x, int y, int w, int h)
    {
        auto* form = Create<TRecForm>(owner_.get());
        form->SetName(name);
        form->SetBounds(x, y, w, h);
        return form;
    }
    // The owner is owner_ and not the parent, so the button is a child of the form's window
    // without being one of the form's components. The 75 x 25 size bounds the offsets at which
    // tests may click.
    TPushButton* MakeButton(TWinControl* parent, const char* name, int x, int y)
    {
        auto* b = Create<TPushButton>(owner_.get());
        b->SetName(name);
        b->SetBounds(x, y, 75, 25);
        b->SetParent(parent);
        return b;
    }
    // The application's loop until the queue is empty (its looks let Qt deliver
    // the input sent meanwhile).
    static void Drain() { Application->ProcessMessages(); }

    // As a member it outlives the test body and TearDown, and takes with it the components that
    // were not freed by hand.
    TOwnedPtr<TComponent> owner_ = CreateOwned<TComponent>(nullptr);
    // Filled in by Application->CreateForm. It is the application's main form, so closing it ends
    // Run.
    TRecForm* f_ = nullptr;
    TRecForm* g_ = nullptr;
    TRecForm* m_ = nullptr;
    // The hook that was installed before the test, kept so that TearDown can put it back.
    platform::MessageBoxHook oldBox_ = nullptr;
};

// ---- modal showing -----------------------------------------------------------------------------

TEST_F(FormsTest, AModalFormDisablesTheOthersAndRecordsItsEventsInTheClassLibrarysOrder)
{
    g_ = MakeForm("G", 600, 100, 200, 100);
    g_->Show();
    // Showing G made it the active window. F is made active again so that it is the one ShowModal
    // has to give the activation back to, which the check of GetActiveWindow at the end relies on.
    platform::SetActiveWindow(f_->Handle());
    m_ = MakeForm("M", 150, 150, 300, 200);
    TPushButton* b = MakeButton(m_, "B", 10, 10);
    TSink<void(TObject*)> click([this](TObject*) { m_->SetModalResult(mrOk); });
    b->OnClick = click.Event();
    // Set before the modal showing to see both halves of the rule: the screen's cursor is
    // crDefault while M is up, and crHourGlass again once ShowModal has returned.
    Screen->SetCursor(crHourGlass);
    struct Seen
    {
        bool f, g, m, b;
        TCursor cursor;
    } seen{};
    // Runs from inside the modal loop, the only time at which the disabled state can be seen,
    // because ShowModal enables the other windows again before it returns. An idle that comes
    // while M is not showing is ignored, so it cannot overwrite the sample.
    TSink<void(TObject*, bool&)> idle([&](TObject*, bool&) {
        if (!m_->Showing())
            return;
        seen =
            Seen{bool(platform::IsWindowEnabled(f_->Handle())), bool(platform::IsWindowEnabled(g_->Handle())),
                 bool(platform::IsWindowEnabled(m_->Handle())), bool(platform::IsWindowEnabled(b->Handle())),
                 Screen->Cursor()};
    });
    Application->OnIdle = idle.Event();
    // The hook is called with the form of the running modal loop. The click sent here sets the
    // modal result through OnClick and so ends the loop; without it ShowModal would not return.
    SetModalLoopHook([&](TCustomForm* form) {
        EXPECT_EQ(form, m_);
        WinTest::Click(At(b, 5, 5));
    });
    Log().clear();
    // Called from a handler of F, as a program does.
    TSink<void(TObject*)> fClick([&](TObject*) { EXPECT_EQ(m_->ShowModal(), mrOk); });
    f_->OnClick = fClick.Event();
    f_->OnClick(f_);

    EXPECT_FALSE(seen.f);
    EXPECT_FALSE(seen.g);
    EXPECT_TRUE(seen.m);
    EXPECT_TRUE(seen.b);
    EXPECT_EQ(seen.cursor, crDefault);
    EXPECT_TRUE(platform::IsWindowEnabled(f_->Handle()));
    EXPECT_TRUE(platform::IsWindowEnabled(g_->Handle()));
    EXPECT_EQ(platform::GetActiveWindow(), f_->Handle());
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    // Setting a modal result goes through the same steps as closing: the query, then OnClose, and
    // only then is M deactivated and hidden. M is still the active form in both of its close
    // events.
    EXPECT_EQ(Log(), (Lines{"M OnShow", "M CM_ACTIVATE", "M OnActivate", "M OnCloseQuery", "M OnClose caHide",
                            "M CM_DEACTIVATE", "M OnDeactivate", "M OnHide"}));
    EXPECT_FALSE(m_->Visible());
    EXPECT_TRUE(platform::IsWindow(m_->Handle())) << "hidden, not freed";
}

TEST_F(FormsTest, AModalLoopEndsByItsResultsCloseAndTerminate)
{
    m_ = MakeForm("M", 150, 150, 300, 200);
    TPushButton* b = MakeButton(m_, "B", 10, 10);
    TSink<void(TObject*)> click([this](TObject*) { m_->SetModalResult(mrRetry); });
    b->OnClick = click.Event();
    int hooked = 0;
    // OnCloseQuery answering false once: the first click leaves M open, with its
    // result back at 0, and a second click (from the next idle) ends the loop.
    m_->canClose = {false};
    SetModalLoopHook([&](TCustomForm* form) {
        ++hooked;
        EXPECT_TRUE(form->Showing());
        EXPECT_EQ(platform::GetActiveWindow(), form->Handle());
        WinTest::Click(At(b, 5, 5));
    });
    bool again = false;
    // A log ending in OnCloseQuery means that the query was refused, since an accepted one is
    // followed by OnClose. The flag keeps the second click from being sent again on later idles.
    TSink<void(TObject*, bool&)> idle([&](TObject*, bool&) {
        if (again || Log().empty() || Log().back() != "M OnCloseQuery")
            return;
        again = true;
        EXPECT_EQ(m_->ModalResult(), mrNone);
        EXPECT_TRUE(m_->Visible());
        WinTest::Click(At(b, 30, 15)); // away from the first: no double click
    });
    Application->OnIdle = idle.Event();
    EXPECT_EQ(m_->ShowModal(), mrRetry);
    // One call for the whole ShowModal: the refused close continues the same loop and does not
    // start a new one.
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(again);
    Application->OnIdle = nullptr;

    // Close on a modal form gives mrCancel; the hook runs once per ShowModal.
    SetModalLoopHook([&](TCustomForm* form) {
        ++hooked;
        form->Close();
    });
    // M was only hidden by the first showing, so the same object can be shown modally again, and
    // its old result mrRetry does not carry over.
    EXPECT_EQ(m_->ShowModal(), mrCancel);
    EXPECT_EQ(hooked, 2);

    // The visible form raises.
    f_->Show();
    EXPECT_EQ(VclTest::Raised([&] { f_->ShowModal(); }),
              "EInvalidOperation: Cannot make a visible window modal");

    // Terminate from a timer inside the loop: mrCancel, and Run ends after it.
    SetModalLoopHook(nullptr);
    // The timer can only fire once ShowModal is running its loop. With the hook removed nothing
    // else ends that loop, so the mrCancel below must come from Terminate.
    QTimer::singleShot(20, [] { Application->Terminate(); });
    EXPECT_EQ(m_->ShowModal(), mrCancel);
    EXPECT_TRUE(Application->Terminated());
    // Returns at once because the terminated mark is still set. If the modal loop had swallowed
    // the termination, this call would wait for messages and the test would hang.
    Application->Run();
}

TEST_F(FormsTest, AModalFormClosedWithCaFreeGoesOnceItsReleaseIsHandled)
{
    m_ = MakeForm("M", 150, 150, 300, 200);
    m_->closeAction = caFree;
    // A witness for the moment of destruction: it is told when M goes and writes that to
    // VclTest::Log, which is a different list from the forms' own event log.
    auto partner = CreateOwned<VclTest::TTestComponent>(nullptr);
    partner->SetName("P");
    m_->FreeNotification(partner.get());
    SetModalLoopHook([](TCustomForm* form) { form->SetModalResult(mrOk); });
    VclTest::Log().clear();
    // The caller still has a live form when ShowModal returns and can read its fields. The
    // destruction waits for the messages handled by the Drain below.
    EXPECT_EQ(m_->ShowModal(), mrOk);
    EXPECT_TRUE(VclTest::Log().empty()) << "still there when ShowModal returns";
    Drain();
    EXPECT_EQ(VclTest::Log(), (Lines{"P hears remove M"}));
    // M has freed itself, and TearDown must not free it again.
    m_ = nullptr;
}

// ---- closing -----------------------------------------------------------------------------------

TEST_F(FormsTest, CloseFollowsTheActionOnClose)
{
    // For each close action, what is left of the form afterwards. A minimised form counts as
    // visible, so caMinimize has both marks set, while caFree leaves neither a window nor an
    // object.
    const struct
    {
        TCloseAction action;
        bool visible, iconic, freed;
    } cases[] = {
        {caHide, false, false, false},
        {caNone, true, false, false},
        {caMinimize, true, true, false},
        {caFree, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.action));
        g_ = MakeForm("G", 600, 100, 200, 100);
        g_->Show();
        g_->closeAction = c.action;
        auto partner = CreateOwned<VclTest::TTestComponent>(nullptr);
        g_->FreeNotification(partner.get());
        // Taken before Close, because after caFree the form can no longer be asked for its handle.
        const platform::HWND hwnd = g_->Handle();
        VclTest::Log().clear();
        g_->Close();
        Drain();
        EXPECT_EQ(platform::IsWindow(hwnd) != 0, !c.freed);
        // The partner writes one line when G is destroyed and none when G is merely hidden,
        // minimised or left open.
        EXPECT_EQ(VclTest::Log().size(), c.freed ? 1u : 0u);
        if (c.freed) {
            g_ = nullptr;
            continue;
        }
        // Either answer will do, so the check does not depend on whether a minimised window also
        // reports itself as visible.
        EXPECT_EQ(platform::IsWindowVisible(hwnd) || platform::IsIconic(hwnd), c.visible);
        EXPECT_EQ(platform::IsIconic(hwnd) != 0, c.iconic);
        // The partner is still alive and hears this removal too. Its line does no harm, as the log
        // is cleared in the next round before Close.
        g_->Free();
        g_ = nullptr;
    }
}

TEST_F(FormsTest, TheSystemMenusCloseAndAltF4CallCloseAndNeverDestroyTheWindow)
{
    g_ = MakeForm("G", 600, 100, 200, 100);
    // The form refuses to go away, so both ways of closing can be tried on one and the same
    // window.
    g_->closeAction = caNone;
    g_->Show();
    Drain();
    const platform::HWND hwnd = g_->Handle();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way ? "Alt+F4" : "SC_CLOSE");
        Log().clear();
        // Keys go to the active window, so G has to be active before Alt+F4 is typed.
        platform::SetActiveWindow(hwnd);
        if (way) {
            // F4 is tapped while Alt is held, and Alt is let go again so that it does not stay
            // down for later input.
            WinTest::Key(platform::VK_MENU, true);
            WinTest::Tap(platform::VK_F4);
            WinTest::Key(platform::VK_MENU, false);
        } else {
            platform::PostMessageW(hwnd, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
        }
        Drain();
        // The log shows the action as OnClose received it, the default caHide, and not the caNone
        // that the form answers with. That the answer counted is seen from the window, which is
        // still visible.
        EXPECT_EQ(Log(), (Lines{"G OnCloseQuery", "G OnClose caHide"}));
        EXPECT_TRUE(platform::IsWindow(hwnd));
        EXPECT_TRUE(platform::IsWindowVisible(hwnd));
    }
}

TEST_F(FormsTest, FreeingTheOwnFormFromAHandlerHidesItAndFreesItAfterTheMessage)
{
    g_ = MakeForm("G", 600, 100, 200, 100);
    TPushButton* b = MakeButton(g_, "B", 10, 10);
    g_->Show();
    Drain();
    const platform::HWND hwnd = g_->Handle();
    bool hiddenAtOnce = false;
    // The form is freed while a handler of its own child is running. Free may only hide it at this
    // point: the button and the form's window are still needed until the click has been handled.
    // Both halves are sampled here, since by the end of the Drain the window is gone.
    TSink<void(TObject*)> click([&](TObject*) {
        g_->Free();
        hiddenAtOnce = !platform::IsWindowVisible(hwnd) && platform::IsWindow(hwnd);
    });
    b->OnClick = click.Event();
    WinTest::Click(At(b, 5, 5));
    Drain();
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_FALSE(platform::IsWindow(hwnd));
    g_ = nullptr;
}

// ---- the windows of the border styles ------------------------------------------------------------

TEST_F(FormsTest, TheBorderStylesGiveTheirWindowsForTheClientSize)
{
    using namespace platform;
    // The outer sizes belong to a client area of 300 x 200. A sizing frame takes 4 on each side,
    // so 300 + 2 * 4 = 308; the other frames take 3, which gives 306. In height 22 more go to the
    // caption: 200 + 8 + 22 = 230 and 200 + 6 + 22 = 228. bsNone adds nothing. The noStyle bits
    // must be absent, the others present.
    const struct
    {
        TFormBorderStyle border;
        int width, height;
        DWORD style, noStyle, exStyle;
    } cases[] = {
        {bsSizeable, 308, 230, WS_THICKFRAME | WS_CAPTION | WS_MINIMIZEBOX, 0, 0},
        {bsSingle, 306, 228, WS_CAPTION, WS_THICKFRAME, 0},
        {bsDialog, 306, 228, WS_CAPTION | WS_POPUP, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_DLGMODALFRAME},
        {bsToolWindow, 306, 228, WS_CAPTION, WS_MINIMIZEBOX, WS_EX_TOOLWINDOW},
        {bsSizeToolWin, 308, 230, WS_CAPTION | WS_THICKFRAME, WS_MINIMIZEBOX, WS_EX_TOOLWINDOW},
        {bsNone, 300, 200, WS_POPUP, WS_CAPTION, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.border));
        g_ = MakeForm("G", 10, 10, 100, 100);
        // The border comes before the client size, so the outer size is worked out with the frame
        // that the form ends up with.
        g_->SetBorderStyle(c.border);
        g_->SetClientWidth(300);
        g_->SetClientHeight(200);
        EXPECT_EQ(g_->Width(), c.width);
        EXPECT_EQ(g_->Height(), c.height);
        // The form's properties and the real window are checked apart, as the form could report a
        // size that its window does not have.
        RECT r{};
        GetWindowRect(g_->Handle(), &r);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        const DWORD style = DWORD(GetWindowLongW(g_->Handle(), GWL_STYLE));
        const DWORD exStyle = DWORD(GetWindowLongW(g_->Handle(), GWL_EXSTYLE));
        EXPECT_EQ(style & c.style, c.style);
        EXPECT_EQ(style & c.noStyle, 0u);
        EXPECT_EQ(exStyle & c.exStyle, c.exStyle);
        EXPECT_EQ(g_->ClientWidth(), 300);
        EXPECT_EQ(g_->ClientHeight(), 200);
        // The same sum done the other way round: the platform grows the client rectangle by the
        // styles the window really has, and must arrive at the size in the table.
        RECT adjusted{0, 0, 300, 200};
        AdjustWindowRectEx(&adjusted, style, 0, exStyle);
        EXPECT_EQ(adjusted.right - adjusted.left, c.width);
        EXPECT_EQ(adjusted.bottom - adjusted.top, c.height);
        g_->Free();
        g_ = nullptr;
    }
    // With only the system menu asked for, the form's default minimise and maximise boxes must
    // both disappear. The mask covers all three bits, so equality proves the two absences as well.
    g_ = MakeForm("G", 10, 10, 100, 100);
    g_->SetBorderIcons(TBorderIcons{biSystemMenu});
    const DWORD style = DWORD(GetWindowLongW(g_->Handle(), GWL_STYLE));
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), WS_SYSMENU);
}

TEST_F(FormsTest, SwitchingToAndFromStayOnTopKeepsTheWindowAndItsPlace)
{
    using namespace platform;
    g_ = MakeForm("G", 600, 100, 200, 100);
    g_->SetFormStyle(fsStayOnTop);
    g_->Show();
    EXPECT_TRUE(GetWindowLongW(g_->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    const HWND hwnd = g_->Handle();
    // Walks the windows from the front to the back. Whichever of G and F is met first is the one
    // in front, so meeting F means that G is below it.
    const auto above = [&] {
        for (HWND w = GetWindow(f_->Handle(), GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == hwnd)
                return true;
            if (w == f_->Handle())
                return false;
        }
        return false;
    };
    EXPECT_TRUE(above());
    f_->Show(); // brought to the front, still below the topmost G
    EXPECT_TRUE(above());
    g_->SetFormStyle(fsNormal);
    // The same handle shows that the style was changed on the living window. Creating it anew
    // would make handles held elsewhere stale and could lose its place among the other windows.
    EXPECT_EQ(g_->Handle(), hwnd);
    EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Losing the topmost mark does not send G to the back: it stays above F until something else
    // is raised.
    EXPECT_TRUE(above());
    g_->SetFormStyle(fsStayOnTop);
    EXPECT_EQ(g_->Handle(), hwnd);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// ---- positions ---------------------------------------------------------------------------------

TEST_F(FormsTest, TheFirstShowPlacesTheFormByPosition)
{
    using namespace platform;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    // An owner that is not a form, so there is nothing to centre on and the screen is used
    // instead.
    auto* plain = Create<TComponent>(owner_.get());
    // F is 400 x 300 at (100, 100), so a 300 x 200 form centred on it lands at 100 + (400 - 300) /
    // 2 = 150 and 100 + (300 - 200) / 2 = 150. The form wider than the screen would get (cx - (cx
    // + 100)) / 2 = -50 and is held at 0, which keeps its left edge in view. The width 301 covers
    // the rounding, and poDesigned keeps the 7 and 8 given by SetBounds.
    const struct
    {
        TPosition position;
        int width;
        TComponent* owner; // null: the fixture's owner
        int left, top;
    } cases[] = {
        {poScreenCenter, 300, nullptr, (cx - 300) / 2, (cy - 200) / 2},
        {poDesktopCenter, 301, nullptr, (cx - 301) / 2, (cy - 200) / 2},
        {poMainFormCenter, 300, nullptr, 150, 150},
        {poOwnerFormCenter, 300, f_, 150, 150},
        {poOwnerFormCenter, 300, plain, (cx - 300) / 2, (cy - 200) / 2},
        {poScreenCenter, cx + 100, nullptr, 0, (cy - 200) / 2},
        {poDesigned, 300, nullptr, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.position) << " " << c.width);
        auto* form = Create<TRecForm>(c.owner ? c.owner : owner_.get());
        form->SetBounds(7, 8, c.width, 200);
        form->SetPosition(c.position);
        // The position is applied by showing, so the window is measured only after this.
        form->Show();
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        form->Free();
    }
}

TEST_F(FormsTest, AMaximisedFormFillsTheWorkAreaAndKeepsItsNormalBounds)
{
    using namespace platform;
    g_ = MakeForm("G", 50, 60, 300, 200);
    // Set while the form is still hidden, so the first showing has to open it maximised and still
    // remember 50, 60, 300 x 200 as its normal bounds.
    g_->SetWindowState(wsMaximized);
    g_->Show();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r{};
    GetWindowRect(g_->Handle(), &r);
    EXPECT_EQ(r, work);
    EXPECT_TRUE(IsZoomed(g_->Handle()));
    EXPECT_EQ(g_->WindowState(), wsMaximized);
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(g_->Handle(), &wp);
    EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
    // The rectangle holds edges and not a size: 50 + 300 = 350 and 60 + 200 = 260.
    EXPECT_EQ(wp.rcNormalPosition, (RECT{50, 60, 350, 260}));
    wp.showCmd = SW_SHOWNORMAL;
    // The window is restored behind the form's back, through the platform. WindowState must follow
    // the window and not merely repeat the value last assigned.
    SetWindowPlacement(g_->Handle(), &wp);
    GetWindowRect(g_->Handle(), &r);
    EXPECT_EQ(r, (RECT{50, 60, 350, 260}));
    EXPECT_EQ(g_->WindowState(), wsNormal);
}

// ---- the application's loop --------------------------------------------------------------------

TEST_F(FormsTest, HandleMessageIdlesOnceThenWaitsForThePostedMessage)
{
    // A message left from SetUp would be handled in place of idling, so the queue has to be empty
    // first.
    Drain();
    const platform::HWND hwnd = f_->Handle();
    int idles = 0;
    // Written by this thread and read by the other one, hence atomic.
    std::atomic<bool> idled{false};
    TSink<void(TObject*, bool&)> idle([&](TObject*, bool&) {
        ++idles;
        idled = true;
    });
    Application->OnIdle = idle.Event();
    // The other thread posts only once OnIdle has run: HandleMessage waits for it.
    std::thread other([&] {
        while (!idled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::PostMessageW(hwnd, platform::WM_USER + 25, 0, 0);
    });
    // Finds no message, idles once and then blocks until the other thread posts. It returns with
    // the message still queued, which is why the OnMessage handler installed further down can see
    // it.
    Application->HandleMessage();
    other.join();
    EXPECT_EQ(idles, 1);
    bool seen = false;
    TSink<void(platform::MSG&, bool&)> message(
        [&](platform::MSG& msg, bool&) { seen = seen || msg.message == platform::WM_USER + 25; });
    Application->OnMessage = message.Event();
    // Other messages may come first, so this goes on until the posted one has passed through
    // OnMessage.
    while (!seen)
        Application->HandleMessage();
    EXPECT_EQ(idles, 1) << "the message came without another idle";

    // OnIdle answering not done is asked again without waiting.
    idles = 0;
    // Answers done only at the third call. The two calls of HandleMessage below get 1 and 2, both
    // not done, so neither waits. A third call would be told done and block, with nothing posted
    // to wake it.
    TSink<void(TObject*, bool&)> busy([&](TObject*, bool& done) { done = ++idles >= 3; });
    Application->OnIdle = busy.Event();
    Drain();
    for (int i = 0; i < 2; ++i)
        Application->HandleMessage();
    EXPECT_EQ(idles, 2);
    // ProcessMessages handles what is queued without idling.
    idles = 0;
    for (int i = 0; i < 3; ++i)
        platform::PostMessageW(hwnd, platform::WM_USER + 26, 0, 0);
    int handled = 0;
    TSink<void(platform::MSG&, bool&)> count(
        [&](platform::MSG& msg, bool&) { handled += msg.message == platform::WM_USER + 26; });
    Application->OnMessage = count.Event();
    Application->ProcessMessages();
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(idles, 0);
}

TEST_F(FormsTest, OnMessageAndTheApplicationEventsHearAPostedMessageFirst)
{
    const UINT kMsg = 10025;
    // The order of creation matters: the component created last hears a message first, as the
    // expected order application, late, early shows.
    auto* early = Create<TApplicationEvents>(owner_.get());
    auto* late = Create<TApplicationEvents>(owner_.get());
    Lines heard;
    bool cancel = false;
    TSink<void(platform::MSG&, bool&)> onEarly([&](platform::MSG& msg, bool&) {
        if (msg.message == kMsg)
            heard.push_back("early");
    });
    TSink<void(platform::MSG&, bool&)> onLate([&](platform::MSG& msg, bool&) {
        if (msg.message != kMsg)
            return;
        heard.push_back("late");
        // Stops the message from going on to the components created earlier, but not from reaching
        // the window: the second round still raises the count to 2.
        if (cancel)
            late->CancelDispatch();
    });
    early->OnMessage = onEarly.Event();
    late->OnMessage = onLate.Event();
    bool handle = false;
    // Only this handler sets handled. With it set, neither the components nor the window get the
    // message, so in the third round the count stays at 2.
    TSink<void(platform::MSG&, bool&)> onMessage([&](platform::MSG& msg, bool& handled) {
        if (msg.message == kMsg) {
            heard.push_back("application");
            handled = handle;
        }
    });
    Application->OnMessage = onMessage.Event();
    int reached = 0;
    // Counts what reaches the form's procedure.
    struct Counter : TObject
    {
        int* n;
        TWndMethod old;
        // Passes everything on to the old procedure, so the form goes on working as usual while
        // its messages are counted.
        void Proc(TMessage& m)
        {
            if (m.Msg == 10025)
                ++*n;
            old(m);
        }
    } counter;
    counter.n = &reached;
    // The old procedure has to be saved before the new one is set: read afterwards it would be
    // Proc itself, and Proc would call itself without end.
    counter.old = f_->WindowProc();
    f_->SetWindowProc(TWndMethod(&counter, &Counter::Proc));

    platform::PostMessageW(f_->Handle(), kMsg, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(heard, (Lines{"application", "late", "early"}));
    EXPECT_EQ(reached, 1);

    heard.clear();
    cancel = true;
    platform::PostMessageW(f_->Handle(), kMsg, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(heard, (Lines{"application", "late"}));
    EXPECT_EQ(reached, 2);

    heard.clear();
    handle = true;
    platform::PostMessageW(f_->Handle(), kMsg, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(heard, (Lines{"application"}));
    EXPECT_EQ(reached, 2) << "handled, it never reaches the window";
    // The counter is a local, while F lives on until TearDown and still gets messages there, so
    // its own procedure is put back first.
    f_->SetWindowProc(counter.old);
}

TEST_F(FormsTest, TheApplicationIsActiveWhileOneOfItsFormsIs)
{
    // A bare window that belongs to no form. Activating it is what makes the application inactive.
    WinTest::TestClass(u"Foreign");
    WinTest::Owned foreign(WinTest::Popup(u"Foreign", 700, 500, 50, 50, false));
    Lines heard;
    TSink<void(TObject*)> activated([&](TObject*) { heard.push_back("activate"); });
    TSink<void(TObject*)> deactivated([&](TObject*) { heard.push_back("deactivate"); });
    Application->OnActivate = activated.Event();
    Application->OnDeactivate = deactivated.Event();
    g_ = MakeForm("G", 600, 100, 200, 100);
    g_->Show(); // from F to G: the application stays active
    platform::SetActiveWindow(foreign);
    EXPECT_FALSE(Application->Active());
    platform::SetActiveWindow(f_->Handle());
    EXPECT_TRUE(Application->Active());
    // TearDown does not reset these two events, and the sinks behind them end with this test, so
    // they are cleared here.
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    // Just one pair: moving from F to G adds neither event, because the activation stays within
    // the application's own forms.
    EXPECT_EQ(heard, (Lines{"deactivate", "activate"}));
}

TEST_F(FormsTest, InitializeLetsTheLoopTypeTheCharacters)
{
    // The call returns the setting it replaces. Turning it off first means that the true returned
    // by the second call can only come from Initialize, and that call puts the earlier setting
    // back.
    const bool before = platform::winuser::SetTranslateCharacters(false);
    Application->Initialize();
    EXPECT_TRUE(platform::winuser::SetTranslateCharacters(before));
    // The end of Run puts back what Initialize installed.
    platform::PostQuitMessage(0);
    // The quit message is already waiting, so the loop ends as soon as it reads it.
    Application->Run();
}

TEST_F(FormsTest, ClosingTheMainFormEndsRun)
{
    // Close has to happen while Run is looping, so a timer calls it from there.
    QTimer::singleShot(20, [this] { f_->Close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Log(), (Lines{"F OnCloseQuery", "F OnClose caHide"}));
}

// ---- exceptions --------------------------------------------------------------------------------

TEST_F(FormsTest, WhatAHandlerRaisesReachesTheApplicationAndTheLoopGoesOn)
{
    g_ = MakeForm("G", 600, 100, 200, 100);
    TPushButton* b = MakeButton(g_, "B", 10, 10);
    g_->Show();
    Drain();
    // The click handler holds this by reference, so each case below changes what is thrown by
    // assigning here, with the same sink and button.
    std::function<void()> raise;
    TSink<void(TObject*)> click([&](TObject*) { raise(); });
    b->OnClick = click.Event();
    std::vector<std::pair<TObject*, std::string>> caught;
    // The text is copied out, because the exception does not outlive the handling of it.
    TSink<void(TObject*, Exception&)> onException(
        [&](TObject* sender, Exception& e) { caught.emplace_back(sender, e.Message().c_str()); });
    Application->OnException = onException.Event();
    // Each click away from the one before, so that none is a double click.
    int clicks = 0;
    // The offsets go round 5, 30, 55 and back to 5. All of them lie inside the button's width of
    // 75, and neighbouring clicks are 25 or 50 apart.
    const auto clickB = [&] { WinTest::Click(At(b, 5 + 25 * (clicks++ % 3), 5)); };

    raise = [] { throw EConvertError(AnsiString("Bad value")); };
    clickB();
    Drain();
    // An assertion and not an expectation, since the next lines read the first element.
    ASSERT_EQ(caught.size(), 1u);
    // The sender is the button whose handler raised, not the form it stands on.
    EXPECT_EQ(caught[0].first, b);
    EXPECT_EQ(caught[0].second, "Bad value");
    // The next posted message is still handled.
    bool later = false;
    TSink<void(platform::MSG&, bool&)> message(
        [&](platform::MSG& msg, bool&) { later = later || msg.message == platform::WM_USER + 30; });
    Application->OnMessage = message.Event();
    platform::PostMessageW(g_->Handle(), platform::WM_USER + 30, 0, 0);
    Drain();
    EXPECT_TRUE(later);

    // Without OnException the message box: a full stop added, the title, the icon.
    Application->OnException = nullptr;
    Application->SetTitle("Kelmar");
    // The error library's own text for its error.
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([] { Faulter::ThrowSysError(2); }, info);
    ASSERT_TRUE(info);
    std::string faulter = info->GetMessage();
    // A full stop is added when the last character sorts after '.'. "Bad value" ends in a letter
    // and gets one, while "Done." stays as it is. The cast makes bytes above 127 count as large,
    // where a signed char would turn them negative.
    if (!faulter.empty() && static_cast<unsigned char>(faulter.back()) > '.')
        faulter += ".";
    // Abort is the silent exception: it leaves the handler like the others, but no box may appear
    // for it.
    const struct
    {
        std::function<void()> raise;
        std::u16string text;
        bool box;
    } cases[] = {
        {[] { throw EConvertError(AnsiString("Bad value")); }, u"Bad value.", true},
        {[] { throw EConvertError(AnsiString("Done.")); }, u"Done.", true},
        {[] { Vcl::Abort(); }, u"", false},
        {[] { Faulter::ThrowSysError(2); }, std::u16string(faulter.begin(), faulter.end()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Each case must find only its own box, as the count is checked exactly.
        Boxes().clear();
        raise = c.raise;
        clickB();
        Drain();
        ASSERT_EQ(Boxes().size(), c.box ? 1u : 0u);
        if (!c.box)
            continue;
        EXPECT_EQ(Boxes()[0].text, c.text);
        EXPECT_EQ(Boxes()[0].caption, u"Kelmar");
        EXPECT_EQ(Boxes()[0].style, platform::MB_OK | platform::MB_ICONSTOP);
    }
    // TearDown does not reset the title, so it is emptied here for the tests that follow.
    Application->SetTitle("");

    // A handler holding the capture when it raises loses it.
    raise = [&] {
        platform::SetCapture(b->Handle());
        throw EConvertError(AnsiString("Captured"));
    };
    clickB();
    Drain();
    EXPECT_EQ(platform::GetCapture(), nullptr);
}

// ---- the screen and the mouse --------------------------------------------------------------------

TEST_F(FormsTest, TheScreensCursorAnswersEveryWindowUntilItIsDefaultAgain)
{
    TPushButton* b = MakeButton(f_, "B", 10, 10);
    // The button gets a cursor of its own, so the loop below can tell that the screen's cursor
    // goes before a control's.
    b->SetCursor(crHandPoint);
    Drain();
    const platform::HCURSOR wait =
        platform::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(platform::IDC_WAIT)));
    Screen->SetCursor(crHourGlass);
    // Setting the screen's cursor takes effect at once, with no mouse movement in between.
    EXPECT_EQ(platform::GetCursor(), wait);
    platform::SetCursor(nullptr);
    // The message carries the hit-test code in its low word and the mouse message that caused it
    // in the high word.
    const LPARAM client = platform::MAKELPARAM(platform::HTCLIENT, platform::WM_MOUSEMOVE);
    for (platform::HWND hwnd : {f_->Handle(), b->Handle()}) {
        // Cleared before each question, so that a wait cursor seen afterwards was set by this
        // window's answer and is not left over.
        platform::SetCursor(nullptr);
        EXPECT_EQ(platform::SendMessageW(hwnd, platform::WM_SETCURSOR, WPARAM(hwnd), client), 1);
        EXPECT_EQ(platform::GetCursor(), wait);
    }
    Screen->SetCursor(crDefault);
    // The pointer is put over the button before its own cursor is asked for again.
    platform::SetCursorPos(At(b, 5, 5).x, At(b, 5, 5).y);
    EXPECT_EQ(platform::SendMessageW(b->Handle(), platform::WM_SETCURSOR, WPARAM(b->Handle()), client), 1);
    EXPECT_EQ(platform::GetCursor(), CursorHandle(crHandPoint));

    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_EQ(Screen->MonitorCount(), 1);
    EXPECT_TRUE(Mouse->MousePresent() && Mouse->WheelPresent());
    EXPECT_EQ(Mouse->WheelScrollLines(), 3);
    EXPECT_EQ(Screen->Width(), platform::GetSystemMetrics(platform::SM_CXSCREEN));
    Mouse->SetCursorPos(Point(321, 123));
    EXPECT_EQ(Mouse->CursorPos().x, 321);
    EXPECT_EQ(Mouse->CursorPos().y, 123);
    // Moved through the platform this time: Mouse must read the real position and not repeat the
    // one it set last.
    platform::SetCursorPos(12, 34);
    EXPECT_EQ(Mouse->CursorPos().x, 12);
    EXPECT_EQ(Mouse->CursorPos().y, 34);
}

TEST_F(FormsTest, FocusMovingToAnotherFormChangesTheActiveFormAndControlOnce)
{
    g_ = MakeForm("G", 600, 100, 200, 100);
    TPushButton* edit1 = MakeButton(f_, "Edit1", 10, 10);
    TPushButton* edit2 = MakeButton(g_, "Edit2", 10, 10);
    g_->Show();
    // Showing G made it active. Focusing a control of F brings F back, which gives the starting
    // state asserted below.
    edit1->SetFocus();
    Drain();
    int formChanges = 0;
    int controlChanges = 0;
    TSink<void(TObject*)> formChanged([&](TObject*) { ++formChanges; });
    TSink<void(TObject*)> controlChanged([&](TObject*) { ++controlChanges; });
    // Installed only after the queue is empty, so the changes made while setting up are not
    // counted.
    Screen->OnActiveFormChange = formChanged.Event();
    Screen->OnActiveControlChange = controlChanged.Event();
    ASSERT_EQ(Screen->ActiveForm(), f_);
    // One call moves both the active form and the active control, and each event must still fire
    // just once.
    edit2->SetFocus();
    Drain();
    EXPECT_EQ(Screen->ActiveForm(), g_);
    EXPECT_EQ(Screen->ActiveControl(), edit2);
    EXPECT_EQ(formChanges, 1);
    EXPECT_EQ(controlChanges, 1);
    // The form that became active last comes first in the screen's lists.
    EXPECT_EQ(Screen->Forms(0), g_);
    EXPECT_EQ(Screen->CustomForms(0), g_);
}

// ---- compiled-in forms ------------------------------------------------------------------------

class CompiledFormsTest : public testing::Test
{
protected:
    // The reader creates controls from the class names in a form file, so the classes must be
    // registered before a dialog is created. This runs before each test, so registering repeatedly
    // has to be harmless.
    void SetUp() override
    {
        VclFormsTest::RegisterDialogControls();
        Log().clear();
    }
    TOwnedPtr<TComponent> owner_ = CreateOwned<TComponent>(nullptr);
};

TEST_F(CompiledFormsTest, ADialogReadsItsOwnFileWithItsFieldsEventsAndSize)
{
    auto* dialog = Create<VclFormsTest::TTestDialog>(owner_.get());
    // The fields are filled in by reading the file. The lines below go through these pointers, so
    // the test stops here if one is null.
    ASSERT_TRUE(dialog->lblName && dialog->edtName && dialog->btnOk);
    EXPECT_EQ(dialog->btnOk->Owner(), dialog);
    EXPECT_EQ(dialog->btnOk->Parent(), dialog);
    EXPECT_EQ(VclTest::Str(dialog->Caption()), "Test dialog");
    EXPECT_EQ(dialog->Width(), 308);
    EXPECT_EQ(dialog->Height(), 230);
    EXPECT_EQ(dialog->ClientWidth(), 300);
    EXPECT_EQ(dialog->ClientHeight(), 200);
    EXPECT_EQ(Log(), (Lines{"TestDialog FormCreate with btnOk"})) << "OnCreate once, after the read";
    Log().clear();
    // Calls the click handler directly, with no mouse or window messages, so it shows that the
    // event named in the file was bound to the method.
    dialog->btnOk->Click();
    EXPECT_EQ(Log(), (Lines{"TestDialog btnOkClick"}));

    // The derived class reads both files in order: its own values win.
    Log().clear();
    auto* second = Create<VclFormsTest::TTestDialog2>(owner_.get());
    EXPECT_EQ(VclTest::Str(second->Caption()), "Second dialog");
    EXPECT_EQ(VclTest::Str(second->btnOk->Caption()), "Fine");
    EXPECT_EQ(second->btnOk->Left(), 60);
    EXPECT_EQ(second->ClientWidth(), 300);
    // A single line although two files were read: OnCreate waits for the last of them.
    EXPECT_EQ(Log(), (Lines{"TestDialog2 FormCreate with btnOk"}));
}

TEST_F(CompiledFormsTest, AFileThatFailsAndAClassWithoutOneRaiseAndLeaveNothing)
{
    EXPECT_EQ(VclTest::Raised([&] { Create<VclFormsTest::TBogusDialog>(owner_.get()); }),
              "EReadError: Error reading btnOk.Bogus: Property Bogus does not exist on line 7");
    // The owner's count shows that the form that was partly read has been destroyed and taken off
    // its owner's list.
    EXPECT_EQ(owner_->ComponentCount(), 0);
    EXPECT_EQ(VclTest::Raised([&] { Create<VclFormsTest::TNoResourceForm>(owner_.get()); }),
              "EResNotFound: Resource TNoResourceForm not found");
    EXPECT_EQ(owner_->ComponentCount(), 0);
    // CreateNew does not look for a form file, so the class that has just raised can be created
    // this way, with no components in it.
    auto* empty = CreateNew<VclFormsTest::TNoResourceForm>(owner_.get());
    EXPECT_EQ(empty->ComponentCount(), 0);
    EXPECT_EQ(owner_->ComponentCount(), 1);
    // A plain form reads nothing and raises nothing.
    auto* plain = Create<TForm>(owner_.get());
    EXPECT_EQ(plain->ComponentCount(), 0);
}

TEST_F(CompiledFormsTest, AFormFileSetsThePublishedPropertiesAndAVisibleFormShows)
{
    const char* text = "object F: TForm\r\n"
                       "  Left = 20\r\n"
                       "  Top = 30\r\n"
                       "  ClientWidth = 300\r\n"
                       "  ClientHeight = 200\r\n"
                       "  BorderIcons = [biSystemMenu]\r\n"
                       "  BorderStyle = bsDialog\r\n"
                       "  FormStyle = fsStayOnTop\r\n"
                       "  KeyPreview = True\r\n"
                       "  OldCreateOrder = False\r\n"
                       "  PixelsPerInch = 96\r\n"
                       "  Position = poDesigned\r\n"
                       "  TextHeight = 13\r\n"
                       "  HelpFile = 'kelmar.hlp'\r\n"
                       "  Visible = True\r\n"
                       "end\r\n";
    // The text takes the route of a real form file: it is turned into the binary form, and the
    // component is then read from that.
    TStringStream input{AnsiString(text)};
    TMemoryStream binary;
    ObjectTextToBinary(&input, &binary);
    auto* form = CreateNew<TForm>(owner_.get());
    // Writing left the stream at its end, so it is wound back before reading.
    binary.SetPosition(0);
    binary.ReadComponent(form);
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->FormStyle(), fsStayOnTop);
    EXPECT_TRUE(form->KeyPreview());
    EXPECT_EQ(VclTest::Str(form->HelpFile()), "kelmar.hlp");
    // The client size read before the border style still sizes the dialog's window.
    EXPECT_EQ(form->Width(), 306);
    EXPECT_EQ(form->Height(), 228);
    // Visible in the file is enough to create and show the window: nothing here calls Show. It is
    // an assertion because asking for Handle afterwards could create the window by itself.
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(platform::IsWindowVisible(form->Handle()));
    platform::RECT r{};
    platform::GetWindowRect(form->Handle(), &r);
    // Left and Top from the file plus the outer size: 20 + 306 = 326 and 30 + 228 = 258.
    EXPECT_EQ(r, (platform::RECT{20, 30, 326, 258}));
    EXPECT_TRUE(platform::GetWindowLongW(form->Handle(), platform::GWL_EXSTYLE) & platform::WS_EX_TOPMOST);
}

TEST_F(CompiledFormsTest, AFileOfAnotherResolutionScalesTheChildren)
{
    auto* dialog = Create<VclFormsTest::TScaledDialog>(owner_.get());
    ASSERT_TRUE(dialog->btnOk);
    EXPECT_EQ(dialog->btnOk->Width(), 80); // 100 at 120 pixels per inch, here 96
    EXPECT_EQ(dialog->PixelsPerInch(), 96);
    EXPECT_EQ(dialog->TextHeight(), 13) << "kept as stored";
}

// ---- the screenshot scene ----------------------------------------------------------------------

// The scene of the Xvfb test, both windows read back through GetDIBits and composed.
TEST(FormsSceneTest, BothFormsReadBackEqualTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/forms.png"), &width, &height);
    // The sizes come first because width is the row length in all the index sums that follow.
    ASSERT_EQ(width, VclFormsScene::kWidth);
    ASSERT_EQ(height, VclFormsScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(VclFormsScene::Expected(), want, width), "");
    VclFormsScene::Forms scene = VclFormsScene::Make();
    // Lets the windows paint before their pixels are read.
    WinTest::Pump();
    std::vector<std::uint32_t> composed = WinTest::Composed(scene.big->Handle());
    const std::vector<std::uint32_t> small = WinTest::Composed(scene.small->Handle());
    // Lays the small window over the big one. Pixels are stored row by row, so the small window's
    // (0, 0) goes to kSmallY * width + kSmallX. This needs the big window to be exactly width
    // wide, and the small one to lie inside it.
    for (int y = 0; y < VclFormsScene::kSmallHeight; ++y)
        for (int x = 0; x < VclFormsScene::kSmallWidth; ++x)
            composed[std::size_t((VclFormsScene::kSmallY + y) * width + VclFormsScene::kSmallX + x)] =
                small[std::size_t(y * VclFormsScene::kSmallWidth + x)];
    EXPECT_EQ(KelmarTest::PixelDifferences(composed, want, width), "");
}

// GetFormImage: the client area with the panels' own windows drawn over the form's.
TEST(FormsSceneTest, TheFormsImageIsItsClientAreaWithItsChildWindows)
{
    VclFormsScene::Forms scene = VclFormsScene::Make();
    WinTest::Pump();
    const std::vector<std::uint32_t> whole = WinTest::Composed(scene.big->Handle());
    platform::RECT window;
    platform::GetWindowRect(scene.big->Handle(), &window);
    // The client area's corner (0, 0) in screen coordinates. Less the window's own corner, it
    // gives the offset of the client area inside the composed picture, which includes the frame.
    platform::POINT origin{0, 0};
    platform::ClientToScreen(scene.big->Handle(), &origin);
    const int wholeWidth = window.right - window.left;
    const TOwnedPtr<TBitmap> image = scene.big->GetFormImage();
    // Both sizes are settled before the loops, which use the image's size to index the composed
    // window.
    ASSERT_EQ(image->Width(), scene.big->ClientWidth());
    ASSERT_EQ(image->Height(), scene.big->ClientHeight());
    std::vector<std::uint32_t> want, got;
    for (int y = 0; y < image->Height(); ++y) {
        const auto* row = static_cast<const std::uint32_t*>(image->ScanLine(y));
        for (int x = 0; x < image->Width(); ++x) {
            // Only the low 24 bits, the colours, are compared. The top byte may differ between the
            // two sources without meaning anything.
            got.push_back(row[x] & 0xFFFFFFu);
            // Shifts from the image to the whole window. If the client area began 4 to the right
            // and 26 down, the image's (0, 0) would be read at 26 * wholeWidth + 4.
            want.push_back(
                whole[std::size_t((origin.y - window.top + y) * wholeWidth + origin.x - window.left + x)] &
                0xFFFFFFu);
        }
    }
    EXPECT_EQ(KelmarTest::PixelDifferences(got, want, image->Width()), "");
}

} // namespace
