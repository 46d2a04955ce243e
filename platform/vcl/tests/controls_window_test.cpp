// The controls with their windows on the offscreen platform: windows made from
// CreateParams and made again, clicks on a graphic control through SendInput,
// reflection of the children's notices, and painting read back exactly.
#include "controls_scene.h"
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/forms.h>

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::Log;
using VclControlsTest::TTestGraphic;
using VclControlsTest::TTestPanel;

// The panel fills the host from its top-left corner, so a panel coordinate plus these two values
// is a screen coordinate.
constexpr int kHostX = 100;
constexpr int kHostY = 100;

// Panel1 at (0, 0, 200, 100) inside a shown top-level host at (100, 100), holding
// Graphic1 at (20, 10, 50, 30).
class ControlWindowTest : public testing::Test
{
protected:
    // No Handle is asked for while the tree is built, so a test starts with controls that have no
    // window yet. A test that needs windows asks for a Handle or calls Show.
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        // CreateParams looks at popup when the window is made, so it has to be set before the
        // first call of Handle.
        host_->popup = true;
        host_->SetBounds(kHostX, kHostY, 300, 200);
        panel_ = Create<TTestPanel>(owner_.get());
        panel_->SetName("Panel1");
        panel_->SetBounds(0, 0, 200, 100);
        panel_->SetParent(host_);
        graphic_ = Create<TTestGraphic>(owner_.get());
        graphic_->SetName("Graphic1");
        graphic_->SetBounds(20, 10, 50, 30);
        graphic_->SetParent(panel_);
        // The log is shared by all tests in the process. Clearing it last drops the lines of
        // earlier tests and those that the set-up itself caused.
        Log().clear();
    }
    // The owner frees the controls first; the pump then takes the messages this left behind, so
    // that they don't turn up in the next test.
    void TearDown() override
    {
        owner_.reset();
        WinTest::Pump();
    }
    void Show()
    {
        // Handle makes the host's window if there is none yet. SW_SHOWNA shows it without
        // activating it.
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
    }
    // Turns a point of panel_ into a screen point: (25, 15) becomes (125, 115), which is (5, 5)
    // inside Graphic1 at its place from SetUp.
    static platform::POINT Screen(int x, int y) { return {kHostX + x, kHostY + y}; }

    // Owns every control that the tests create with it. The pointers below are plain references
    // into that tree and dangle once their control is freed.
    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    TTestPanel* panel_ = nullptr;
    TTestGraphic* graphic_ = nullptr;
};

// ---- windows -----------------------------------------------------------------------------

TEST_F(ControlWindowTest, WindowsAreMadeWhenNeededFromCreateParamsAndMadeAgain)
{
    EXPECT_FALSE(panel_->HandleAllocated());
    EXPECT_FALSE(host_->HandleAllocated());
    // Asking for the child's handle is enough to make the host's window as well, since a child
    // window can't exist without its parent's.
    const platform::HWND first = panel_->Handle();
    ASSERT_TRUE(first);
    EXPECT_TRUE(host_->HandleAllocated());
    EXPECT_EQ(FindControl(first), panel_);
    EXPECT_EQ(platform::GetParent(first), host_->Handle());

    // The client edge takes 2 pixels on each side.
    auto* edged = Create<TTestPanel>(owner_.get());
    // Set before SetParent: the host has a window by now, so SetParent makes this one at once, and
    // a later change would miss CreateParams.
    edged->exStyle = platform::WS_EX_CLIENTEDGE;
    edged->SetBounds(0, 110, 100, 50);
    edged->SetParent(host_);
    ASSERT_TRUE(edged->HandleAllocated());
    // 100 less 2 on the left and 2 on the right is 96; the height goes from 50 to 46 in the same
    // way.
    EXPECT_EQ(edged->ClientWidth(), 96);
    EXPECT_EQ(edged->ClientHeight(), 46);

    // A window nested in the panel's, to see what becomes of it when the panel's window is made
    // again.
    auto* child = Create<TTestPanel>(owner_.get());
    child->SetBounds(5, 6, 40, 30);
    child->SetParent(panel_);
    ASSERT_TRUE(child->HandleAllocated());
    panel_->SetCaption("Caption");
    // The new caption went to the existing window: still one creation and no destruction. The
    // counts after RecreateWnd build on these.
    EXPECT_EQ(panel_->createWnd, 1);
    EXPECT_EQ(panel_->destroyWnd, 0);
    panel_->RecreateWnd();
    const platform::HWND second = panel_->Handle();
    EXPECT_NE(second, first);
    EXPECT_FALSE(platform::IsWindow(first));
    // The old handle has to be forgotten too, or a later window that was given the same value
    // could be taken for this control.
    EXPECT_EQ(FindControl(first), nullptr);
    EXPECT_EQ(panel_->createWnd, 2);
    EXPECT_EQ(panel_->destroyWnd, 1);
    char16_t text[32] = {};
    platform::GetWindowTextW(second, text, 32);
    EXPECT_EQ(std::u16string(text), u"Caption");
    EXPECT_EQ(VclTest::Str(panel_->Caption()), "Caption");
    platform::RECT r{};
    platform::GetWindowRect(second, &r);
    // GetWindowRect answers in screen coordinates, so the panel's left edge at 0 in the host reads
    // as 100.
    EXPECT_EQ(r.left, kHostX);
    EXPECT_EQ(r.right - r.left, 200);
    // Checked before Handle is called on the child, because Handle would make a missing window and
    // hide that RecreateWnd had not restored it.
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(platform::GetParent(child->Handle()), second);

    // A child window needs its parent's window.
    auto* orphan = Create<TTestPanel>(owner_.get());
    orphan->SetName("Orphan");
    // Raised gives the exception as "class: message", or "returned" when the call ends normally.
    EXPECT_EQ(VclTest::Raised([&] { orphan->Handle(); }),
              "EInvalidOperation: Control 'Orphan' has no parent window");
    // A window the system refuses: its error.
    orphan->SetVisible(false);
    orphan->SetParentWindow(reinterpret_cast<platform::HWND>(std::uintptr_t(0x7fff1234)));
    // rfind with position 0 tests only the beginning of the text, so what follows the code in the
    // message is left open.
    EXPECT_EQ(VclTest::Raised([&] { orphan->Handle(); }).rfind("EOSError: System Error.  Code: 1400.", 0),
              0u);
    // The failed attempt must not leave the control believing that it has a window.
    EXPECT_FALSE(orphan->HandleAllocated());

    // Destroying the control runs DestroyWnd, the child's and its own, before the
    // windows are gone.
    const platform::HWND childWindow = child->Handle();
    // Both counters are static and cover every test panel, and RecreateWnd has already added to
    // the second one, so they start again from zero here.
    TTestPanel::destroyed = 0;
    TTestPanel::destroyWndTotal = 0;
    panel_->Free();
    EXPECT_FALSE(platform::IsWindow(second));
    EXPECT_FALSE(platform::IsWindow(childWindow));
    // The two are panel_ and child: a parent frees the controls inside it, although both belong to
    // owner_. The host, edged and orphan live on. From here on panel_ and child must not be used.
    EXPECT_EQ(TTestPanel::destroyed, 2);
    EXPECT_EQ(TTestPanel::destroyWndTotal, 2);
}

TEST_F(ControlWindowTest, EnabledAndSetBoundsReachTheWindow)
{
    // The window is made first, so that the changes below have to reach a live window and are not
    // just picked up when it is created.
    const platform::HWND hwnd = panel_->Handle();
    panel_->SetEnabled(false);
    EXPECT_FALSE(platform::IsWindowEnabled(hwnd));
    panel_->SetEnabled(true);
    EXPECT_TRUE(platform::IsWindowEnabled(hwnd));
    panel_->Constraints()->SetMaxWidth(150);
    // Zeroed after the constraint is set, because that may already resize the panel. Only the
    // effect of SetBounds is counted.
    panel_->resized = 0;
    panel_->SetBounds(10, 5, 180, 60);
    platform::RECT r{};
    platform::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, kHostX + 10);
    // The 180 asked for is cut to the maximum of 150, while the height of 60 has no limit. The
    // control's own Width has to agree with the window.
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_EQ(panel_->Width(), 150);
    EXPECT_EQ(panel_->Left(), 10);
    EXPECT_GE(panel_->resized, 1);
}

// ---- mouse -------------------------------------------------------------------------------

TEST_F(ControlWindowTest, AClickOnAGraphicControlReachesItInItsOwnCoordinates)
{
    graphic_->HookEvents();
    // The panel is hooked as well, so a mouse event that went to it by mistake would add a line
    // and break the comparison.
    panel_->HookEvents();
    Show();
    // The last argument is the time of the input in milliseconds. Presses that must not pair up as
    // a double click are kept seconds apart, as 1000 and 5000 are here.
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(25, 15), 1000);
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(25, 15), 1050);
    WinTest::Pump();
    // The click comes before MouseUp, and each virtual call is logged before its event. The shift
    // state holds ssLeft on the press and is empty on the release, when the button is already up.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Graphic1 MouseDown mbLeft [ssLeft] 5 5", "Graphic1 OnMouseDown 5 5",
                                        "Graphic1 Click", "Graphic1 OnClick",
                                        "Graphic1 MouseUp mbLeft [] 5 5", "Graphic1 OnMouseUp 5 5"}));

    // Released outside after the press: the control keeps the mouse, but no click.
    Log().clear();
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(25, 15), 5000);
    // The point (150, 80) is still on the panel but outside Graphic1, which ends at (70, 40). In
    // the graphic's coordinates it is (150 - 20, 80 - 10) = (130, 70).
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(150, 80), 5050);
    WinTest::Pump();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Graphic1 MouseDown mbLeft [ssLeft] 5 5", "Graphic1 OnMouseDown 5 5",
                                        "Graphic1 MouseUp mbLeft [] 130 70", "Graphic1 OnMouseUp 130 70"}));
}

TEST_F(ControlWindowTest, ASecondPressWithinTheDoubleClickTimeIsADoubleClickOnlyWithDoubleClicks)
{
    Show();
    struct Case
    {
        bool doubleClicks;
        std::string second;
    };
    ::DWORD at = 20000;
    // The first case presses at 20000 and 20100, close enough for a double click. The clock then
    // jumps to 30200, so its last press can't pair with the first of the next case.
    for (const Case& c :
         {Case{true, "Graphic1 DblClick"}, Case{false, "Graphic1 MouseDown mbLeft [ssLeft] 5 5"}}) {
        // The style is a set held by value: it is copied, changed and handed back, and without
        // SetControlStyle the control would keep the old one.
        TControlStyle style = graphic_->ControlStyle();
        if (c.doubleClicks)
            style.Include(csDoubleClicks);
        else
            style.Exclude(csDoubleClicks);
        graphic_->SetControlStyle(style);
        Log().clear();
        for (int i = 0; i < 2; ++i) {
            WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(25, 15), at);
            WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(25, 15), at + 10);
            at += 100;
        }
        at += 10000;
        WinTest::Pump();
        // Stops the test before the entry with index 3 is read from a log that is too short.
        ASSERT_GE(Log().size(), 4u) << c.doubleClicks;
        EXPECT_EQ(Log()[0], "Graphic1 MouseDown mbLeft [ssLeft] 5 5");
        // The events are not hooked here, so the first press and release leave three lines,
        // MouseDown, Click and MouseUp. Index 3 is therefore the first thing the second press
        // causes.
        EXPECT_EQ(Log()[3], c.second) << c.doubleClicks;
    }
}

class TPopupHandler : public TObject
{
public:
    // Starts at a point that no request in the test yields, so a handler that was not called shows
    // up in the comparison.
    TPoint at{-9, -9};
    bool handle = false;
    void Popup(TObject*, TPoint mousePos, bool& handled)
    {
        at = mousePos;
        // The flag is passed by reference and is the handler's answer: it decides whether the
        // message counts as dealt with.
        handled = handle;
    }
};

TEST_F(ControlWindowTest, TheContextMenuRequestReachesOnContextPopupInClientCoordinates)
{
    TPopupHandler handler;
    panel_->OnContextPopup = TContextPopupEvent(&handler, &TPopupHandler::Popup);
    const platform::HWND hwnd = panel_->Handle();
    struct Case
    {
        bool handle;
        LRESULT result;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        handler.handle = c.handle;
        // The message carries the screen point (130, 120); the handler must see it as (30, 20) in
        // the panel. The result is 1 when the handler took the request and 0 when it did not.
        EXPECT_EQ(platform::SendMessageW(hwnd, platform::WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                                         platform::MAKELPARAM(kHostX + 30, kHostY + 20)),
                  c.result);
        EXPECT_EQ(handler.at.x, 30);
        EXPECT_EQ(handler.at.y, 20);
    }
    // The handler is a local object and the panel lives until TearDown, so the event must not keep
    // pointing at it.
    panel_->OnContextPopup = nullptr;
}

// ---- reflection --------------------------------------------------------------------------

TEST_F(ControlWindowTest, NoticesOfAChildControlAreReflectedAndForeignOnesHandledByTheParent)
{
    WinTest::TestClass(u"VclForeign");
    const platform::HWND panel = panel_->Handle();
    // A bare window inside the panel's, with no control behind it, so there is nobody to whom a
    // notice about it could be reflected.
    WinTest::Owned foreign(platform::CreateWindowExW(0, u"VclForeign", u"", platform::WS_CHILD, 0, 0, 10, 10,
                                                     panel, nullptr, nullptr, nullptr));
    auto* child = Create<TTestPanel>(owner_.get());
    child->SetName("Child1");
    child->SetBounds(100, 10, 50, 50);
    child->SetParent(panel_);
    const platform::HWND childWindow = child->Handle();
    Log().clear();

    const WPARAM command = 7; // notification 0, id 7
    // The result tells who answered: 11 comes from the panel's own handler and 42 from the child's
    // handler of the reflected notice.
    EXPECT_EQ(
        platform::SendMessageW(panel, platform::WM_COMMAND, command, reinterpret_cast<LPARAM>(foreign.hwnd)),
        11);
    EXPECT_EQ(Log(), std::vector<std::string>{"Panel1 WM_COMMAND 7"});
    Log().clear();
    EXPECT_EQ(
        platform::SendMessageW(panel, platform::WM_COMMAND, command, reinterpret_cast<LPARAM>(childWindow)),
        42);
    EXPECT_EQ(Log(), std::vector<std::string>{"Child1 CN_COMMAND 7 1"});

    // The colour request answers the child's brush with its colours in the context.
    child->SetColor(clYellow);
    child->Font()->SetColor(clBlue);
    // A memory context is enough, since only the colours set in it are read back and nothing is
    // drawn.
    const platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    const LRESULT brush =
        platform::SendMessageW(panel, platform::WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(childWindow));
    // The message goes to the parent, but the brush and both colours have to be the child's. The
    // result of the message is the brush handle itself.
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(child->Brush()->Handle()));
    EXPECT_EQ(platform::GetTextColor(dc), platform::COLORREF(ColorToRGB(clBlue)));
    EXPECT_EQ(platform::GetBkColor(dc), platform::COLORREF(ColorToRGB(clYellow)));
    // A window that does not answer it gets the system's.
    EXPECT_EQ(platform::SendMessageW(foreign, platform::WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(platform::GetSysColorBrush(platform::COLOR_BTNFACE)));
    platform::DeleteDC(dc);

    // A window whose user data holds another library's object is no control of ours.
    platform::SetWindowLongPtrW(foreign, platform::GWLP_USERDATA,
                                reinterpret_cast<platform::LONG_PTR>(child));
    // The user data holds the address of a real control here, so a lookup that went by this value
    // alone would return child for a window that isn't its own.
    EXPECT_EQ(FindControl(foreign), nullptr);
    EXPECT_EQ(FindControl(childWindow), child);
}

// ---- native classes and failures -----------------------------------------------------------

// A control over the system's "Edit" class.
class TTestEdit : public TWinControl
{
public:
    explicit TTestEdit(TComponent* owner) : TWinControl(owner) {}
    static TClass ClassInfo()
    {
        // The name given here is also the window class name that the test reads back with
        // GetClassNameW.
        static constexpr TClassInfo kClass = {"TTestEdit", &TWinControl::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

protected:
    void CreateParams(TCreateParams& params) override
    {
        // The base class fills the structure first; CreateSubClass then changes it to build on the
        // system's class.
        TWinControl::CreateParams(params);
        CreateSubClass(params, u"Edit");
    }
};

// Raises from a handler of its table.
class TThrowingPanel : public TTestPanel
{
public:
    explicit TThrowingPanel(TComponent* owner) : TTestPanel(owner) {}
    static TClass ClassInfo()
    {
        // Ties message 10040 to Fail_. Messages not listed here go on to the class named as parent
        // below, which is why WM_COMMAND is still answered by TTestPanel.
        static constexpr TMessageEntry kMessages[] = {MessageHandler<&TThrowingPanel::Fail_>(10040)};
        static constexpr TClassInfo kClass = {
            "TThrowingPanel", &TTestPanel::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    // Gives the class whose table is searched first; without this override the entry for 10040
    // would not be found.
    TClass ClassType() const override { return ClassInfo(); }

private:
    void Fail_(TMessage&) { throw EInvalidOperation(AnsiString("handler failed")); }
};

TEST_F(ControlWindowTest, ANativeClassKeepsItsOwnProcedureFontAndTextUnderTheControlsClassName)
{
    auto* edit = Create<TTestEdit>(owner_.get());
    edit->SetBounds(0, 110, 100, 20);
    // Set while there is no window, so the text has to be kept by the control and handed over at
    // creation.
    edit->SetText("abc");
    edit->SetParent(host_);
    const platform::HWND hwnd = edit->Handle();
    char16_t name[32] = {};
    platform::GetClassNameW(hwnd, name, 32);
    EXPECT_EQ(std::u16string(name), u"TTestEdit");
    char16_t text[32] = {};
    platform::GetWindowTextW(hwnd, text, 32);
    EXPECT_EQ(std::u16string(text), u"abc");
    // The edit's own work: replacing the selection, reached through DefaultHandler.
    platform::SendMessageW(hwnd, platform::EM_SETSEL, 0, -1);
    platform::SendMessageW(hwnd, platform::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"xyz"));
    // The text was changed in the window and not through SetText, so Text has to ask the window
    // for it.
    EXPECT_EQ(VclTest::Str(edit->Text()), "xyz");
    // The native class stores the font it was given; the stand-in's own windows do not.
    EXPECT_EQ(platform::SendMessageW(hwnd, platform::WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(edit->Font()->Handle()));
    EXPECT_EQ(platform::SendMessageW(panel_->Handle(), platform::WM_GETFONT, 0, 0), 0);
    // Made again, the window keeps the text the edit holds.
    edit->RecreateWnd();
    platform::GetWindowTextW(edit->Handle(), text, 32);
    EXPECT_EQ(std::u16string(text), u"xyz");
}

TEST_F(ControlWindowTest, AHandlersExceptionGoesToTheApplicationAndTheWindowGoesOn)
{
    auto* throwing = Create<TThrowingPanel>(owner_.get());
    throwing->SetParent(host_);
    const platform::HWND hwnd = throwing->Handle();
    // The window procedure's guard hands it to the application, not to the caller.
    struct Catcher : TObject
    {
        TObject* sender = nullptr;
        std::string text;
        void Caught(TObject* s, Exception& e)
        {
            sender = s;
            text = e.Message().c_str();
        }
    } catcher;
    // Application is shared by the whole process and catcher is a local object, so the handler is
    // taken off again right after the one message that needs it.
    Application->OnException = TExceptionEvent(&catcher, &Catcher::Caught);
    // The answer "returned" means that nothing was thrown out of SendMessageW; the exception ended
    // in the window procedure.
    EXPECT_EQ(VclTest::Raised([&] { platform::SendMessageW(hwnd, 10040, 0, 0); }), "returned");
    Application->OnException = nullptr;
    EXPECT_EQ(catcher.sender, throwing);
    EXPECT_EQ(catcher.text, "handler failed");
    // The window and its control go on.
    EXPECT_EQ(platform::SendMessageW(hwnd, platform::WM_COMMAND, 7, 0), 11);
}

// ---- painting ----------------------------------------------------------------------------

std::uint32_t At(const std::vector<std::uint32_t>& pixels, int width, int x, int y)
{
    // Rows follow each other from the top: in a picture 200 wide, (30, 10) is entry 10 * 200 + 30
    // = 2030. A pixel reads as 0xRRGGBB, so clRed appears as 0xFF0000.
    return pixels[std::size_t(y * width + x)];
}

TEST_F(ControlWindowTest, TheParentPaintsItsGraphicControlsAfterItselfPixelExact)
{
    panel_->SetColor(clBtnFace);
    graphic_->SetColor(clRed);
    graphic_->SetBounds(20, 10, 10, 10);
    auto* hidden = Create<TTestGraphic>(owner_.get());
    hidden->SetColor(clLime);
    // Hidden, so the pixel (55, 55) in its middle must keep the panel's colour.
    hidden->SetBounds(50, 50, 10, 10);
    hidden->SetVisible(false);
    hidden->SetParent(panel_);
    Show();
    // Drawing straight to the window and drawing through a buffer must give the same picture.
    for (bool buffered : {false, true}) {
        panel_->SetDoubleBuffered(buffered);
        panel_->Repaint();
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(panel_->Handle());
        // 200 by 100 pixels; the lookups below index the vector without a check of their own.
        ASSERT_EQ(pixels.size(), 200u * 100u);
        EXPECT_EQ(At(pixels, 200, 0, 0), 0xF0F0F0u) << buffered;
        int red = 0;
        for (int y = 10; y < 20; ++y)
            for (int x = 20; x < 30; ++x)
                red += At(pixels, 200, x, y) == 0xFF0000u;
        // The square covers x 20 to 29 and y 10 to 19, that is 100 pixels, and (30, 10) is the
        // first one to its right.
        EXPECT_EQ(red, 100) << buffered;
        EXPECT_EQ(At(pixels, 200, 30, 10), 0xF0F0F0u) << buffered;
        EXPECT_EQ(At(pixels, 200, 55, 55), 0xF0F0F0u) << buffered;
    }

    // An opaque control is invalidated without erasing.
    struct Case
    {
        bool opaque;
        bool erased;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        TControlStyle style = panel_->ControlStyle();
        if (c.opaque)
            style.Include(csOpaque);
        else
            style.Exclude(csOpaque);
        panel_->SetControlStyle(style);
        // The loop above leaves double buffering on, so it is switched off for the look at the
        // erase message.
        panel_->SetDoubleBuffered(false);
        panel_->messages.clear();
        // Recording runs only from Invalidate to the end of the pump, so the list holds what this
        // one invalidation caused.
        panel_->recording = true;
        panel_->Invalidate();
        WinTest::Pump();
        panel_->recording = false;
        const auto& m = panel_->messages;
        EXPECT_NE(std::find(m.begin(), m.end(), platform::WM_PAINT), m.end()) << c.opaque;
        EXPECT_EQ(std::find(m.begin(), m.end(), platform::WM_ERASEBKGND) != m.end(), c.erased) << c.opaque;
    }
}

// The screenshot scene of the Xvfb test, read back through GetDC and GetDIBits here.
TEST(ControlsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/controls.png"), &width, &height);
    ASSERT_EQ(width, VclControlsScene::kWidth);
    ASSERT_EQ(height, VclControlsScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(VclControlsScene::Expected(), want, width), "");
    platform::HWND window = nullptr;
    // The returned owner keeps the scene's controls, and with them the window, alive until the
    // picture has been read.
    TOwnedPtr<TComponent> scene = VclControlsScene::Make(&window);
    WinTest::Pump();
    EXPECT_EQ(KelmarTest::PixelDifferences(WinTest::Composed(window), want, width), "");
}

TEST_F(ControlWindowTest, GraphicControlsPaintAndTakeTheMouseInZOrder)
{
    panel_->SetColor(clWhite);
    graphic_->SetColor(clRed);
    graphic_->SetBounds(20, 10, 20, 20);
    graphic_->HookEvents();
    auto* above = Create<TTestGraphic>(owner_.get());
    above->SetName("Above");
    above->SetColor(clBlue);
    // Graphic1 covers x 20 to 39 and this one 30 to 49, so they share 30 to 39. The point (35, 15)
    // is (15, 5) in Graphic1 and (5, 5) in this one.
    above->SetBounds(30, 10, 20, 20);
    above->SetParent(panel_);
    above->HookEvents();
    Show();
    struct Case
    {
        TControl* front;
        std::uint32_t overlap; // the pixel where both lie
        const char* pressed;   // who takes a press there
    };
    ::DWORD at = 40000; // presses far apart: no double click
    for (const Case c : {Case{above, 0x0000FFu, "Above OnMouseDown 5 5"},
                         Case{graphic_, 0xFF0000u, "Graphic1 OnMouseDown 15 5"}}) {
        // Changes the order within the parent, which governs both the painting and the choice of
        // who gets the mouse.
        c.front->BringToFront();
        panel_->Repaint();
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(panel_->Handle());
        EXPECT_EQ(At(pixels, 200, 35, 15), c.overlap);
        // The points at x 25 and 45 lie in just one of the squares, so their colours must not
        // depend on the order.
        EXPECT_EQ(At(pixels, 200, 25, 15), 0xFF0000u);
        EXPECT_EQ(At(pixels, 200, 45, 15), 0x0000FFu);
        Log().clear();
        WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(35, 15), at);
        WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(35, 15), at + 10);
        at += 10000;
        WinTest::Pump();
        ASSERT_GE(Log().size(), 2u);
        // Index 0 is the virtual MouseDown and index 1 its event, which is logged because both
        // graphics are hooked.
        EXPECT_EQ(Log()[1], c.pressed);
    }
    // A disabled graphic control leaves the press to the one beneath.
    graphic_->SetEnabled(false);
    panel_->HookEvents();
    Log().clear();
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, Screen(35, 15), 90000);
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, Screen(35, 15), 90010);
    WinTest::Pump();
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[1], "Above OnMouseDown 5 5");
}

TEST_F(ControlWindowTest, AGraphicControlsCanvasDrawsOnItsParentsWindowClippedToTheControl)
{
    panel_->SetColor(clWhite);
    graphic_->SetColor(clWhite);
    Show();
    // Used outside of Paint, so the canvas has to fetch a device context for the parent's window
    // by itself.
    TCanvas* canvas = graphic_->Canvas();
    canvas->Brush()->SetColor(clBlue);
    // Far larger than the control's 50 by 30. Only x 20 to 69 and y 10 to 39 of the panel may turn
    // blue; the pixels read below lie on both sides of those edges.
    canvas->FillRect(Rect(-10, -10, 100, 100));
    const auto pixels = WinTest::Pixels(panel_->Handle());
    EXPECT_EQ(At(pixels, 200, 20, 10), 0x0000FFu);
    EXPECT_EQ(At(pixels, 200, 69, 39), 0x0000FFu);
    EXPECT_EQ(At(pixels, 200, 19, 10), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, 200, 70, 39), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, 200, 20, 40), 0xFFFFFFu);
    // The device context goes back after the next message the window layer delivers.
    EXPECT_TRUE(canvas->HandleAllocated());
    // WM_NULL asks for nothing itself; it is only a message that passes through the window layer.
    platform::SendMessageW(panel_->Handle(), platform::WM_NULL, 0, 0);
    EXPECT_FALSE(canvas->HandleAllocated());
}

} // namespace
