// The view's tool bar on the view's form: the six buttons through SendInput, their
// disabled states, the hint of the button under the pointer, and the binding's end.
#include "view_fixture.h"

#include <platform/vcl/vcl_hintwindow.h>

#include <chrono>

namespace ImagingTest {
namespace {

using Imaging::TILMultiImageToolBar;
using Imaging::TILToolButton;

// The hint windows the application makes, as the test sees them.
class TTestHintWindow : public THintWindow
{
public:
    explicit TTestHintWindow(TComponent* owner) : THintWindow(owner) { last = this; }
    ~TTestHintWindow() override
    {
        // A newer window may have been recorded before this one is destroyed; clearing
        // unconditionally would lose it.
        if (last == this)
            last = nullptr;
    }
    static TClass ClassInfo()
    {
        // Names the parent class and a factory, so that the application can create this window
        // from the class reference in HintWindowClass alone.
        static constexpr TClassInfo kClass = {"TTestHintWindow", &THintWindow::ClassInfo,
                                              &ComponentFactory<TTestHintWindow>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    // HandleAllocated comes first so that asking does not itself create the window's handle.
    bool Shown() { return HandleAllocated() && platform::IsWindowVisible(Handle()); }

    static inline TTestHintWindow* last = nullptr;
};

// Adds a tool bar to the view's form, below the area the tests give the view. The form owns the
// bar, so the base TearDown frees it, and the bar starts unbound: a test calls SetMultiImage
// itself.
class ToolBarTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because it makes the form that the bar needs as owner and parent
        // and the driver used below.
        ViewTest::SetUp();
        bar_ = Create<TILMultiImageToolBar>(form_.get());
        bar_->SetName("Bar");
        bar_->SetParent(form_.get());
        bar_->SetBounds(0, 90, 200, 22);
        driver_->RunUntilIdle();
    }
    TPoint Centre(TILToolButton button)
    {
        const TRect r = bar_->ButtonRect(button);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Press(TILToolButton button) { driver_->Click("frmView.Bar", Centre(button)); }
    // The button's pixels hold black (an enabled image's outline).
    bool HasBlack(TILToolButton button)
    {
        // Right and bottom are exclusive, so the scan stays within this button and cannot pick up
        // a neighbour's outline.
        const TRect r = bar_->ButtonRect(button);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (driver_->PixelOf("frmView.Bar", x, y) == 0)
                    return true;
        return false;
    }

    TILMultiImageToolBar* bar_ = nullptr;
};

TEST_F(ToolBarTest, TheSixButtonsActOnTheBoundView)
{
    Show(100, 60, false);
    bar_->SetMultiImage(view_);
    const TPoint origin{0, 0};
    struct Step
    {
        TILToolButton button;
        // Runs before the press where a step needs another starting state; an empty function is
        // skipped, since calling it would throw.
        std::function<void()> before;
        bool panMode;
        int zoom;
        bool bestFit;
        TPoint scroll;
    };
    // The steps run in order on one view and build on each other: pan mode, turned off by the
    // first press, stays off, and zooming out to 90 is what lets zooming in end at 100.
    const Step steps[] = {
        {Imaging::tbPanZoom, nullptr, false, 100, false, origin},
        {Imaging::tbZoomOut, nullptr, false, 90, false, origin},
        {Imaging::tbZoomIn, nullptr, false, 100, false, origin},
        {Imaging::tbBestFit, nullptr, false, 2500, true, origin}, // 100 / 4 is less than 60 / 2
        // 128 x 64 drawn at the most zoom: its centre comes to the client's centre.
        {Imaging::tbCenter, [&] { view_->SetZoom(4000); }, false, 3200, false, {}},
        {Imaging::tbResetZoom, nullptr, false, 100, false, origin},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.button));
        if (step.before)
            step.before();
        driver_->RunUntilIdle();
        EXPECT_TRUE(bar_->ButtonEnabled(step.button));
        Press(step.button);
        EXPECT_EQ(view_->PanMode(), step.panMode);
        EXPECT_EQ(view_->Zoom(), step.zoom);
        EXPECT_EQ(view_->BestFit(), step.bestFit);
        TPoint scroll = step.scroll;
        if (step.button == Imaging::tbCenter) {
            // Read at run time because both scroll bars (128 > 100, 64 > 60) take room from the
            // client. Half the drawn size less half the client gives the scroll: a client 84 wide
            // would need 64 - 42 = 22.
            const TRect client = view_->ClientRect();
            scroll = {64 - client.right / 2, 32 - client.bottom / 2};
        }
        EXPECT_EQ(view_->ScrollPos().x, scroll.x);
        EXPECT_EQ(view_->ScrollPos().y, scroll.y);
    }
}

TEST_F(ToolBarTest, UnboundEmptyAndKeptButtonsAreDisabled)
{
    const TILToolButton six[] = {Imaging::tbPanZoom, Imaging::tbZoomOut, Imaging::tbZoomIn,
                                 Imaging::tbBestFit, Imaging::tbCenter,  Imaging::tbResetZoom};
    // True when none of the six is enabled, so its being false shows just that at least one is.
    const auto allDisabled = [&] {
        for (TILToolButton b : six)
            if (bar_->ButtonEnabled(b))
                return false;
        return true;
    };
    EXPECT_TRUE(allDisabled()); // unbound
    bar_->SetMultiImage(view_);
    EXPECT_TRUE(allDisabled()); // bound to an empty view
    Press(Imaging::tbZoomIn);
    EXPECT_EQ(view_->Zoom(), 100);
    Show(100, 60, false);
    EXPECT_FALSE(allDisabled());
    // Also proves the probe: without an enabled button that has black, finding none on the
    // disabled one below would mean little.
    EXPECT_TRUE(HasBlack(Imaging::tbZoomIn));

    // A kept button made visible: drawn disabled (no black outline), doing nothing.
    bar_->SetVisibleButtons(bar_->VisibleButtons() + Imaging::TILToolButtons{Imaging::tbRotate90});
    driver_->RunUntilIdle();
    EXPECT_FALSE(bar_->ButtonEnabled(Imaging::tbRotate90));
    EXPECT_FALSE(HasBlack(Imaging::tbRotate90));
    Press(Imaging::tbRotate90);
    EXPECT_EQ(view_->Zoom(), 100);
    EXPECT_TRUE(view_->PanMode());
    // It stands after reset, in the order of the buttons.
    EXPECT_EQ(bar_->ButtonRect(Imaging::tbRotate90).left, 6 * TILMultiImageToolBar::kButtonWidth);

    // Destroying the view ends the binding.
    FreeAndNil(view_);
    EXPECT_EQ(bar_->MultiImage(), nullptr);
    EXPECT_TRUE(allDisabled());
    // Lets pending painting run with the view gone, which would reach a freed object had the bar
    // kept its pointer.
    driver_->RunUntilIdle();
}

TEST_F(ToolBarTest, TheButtonUnderThePointerGivesTheHint)
{
    // The class is global to the process, so the old one is kept for the end. It must be replaced
    // before a hint is due, or the application would make a window that `last` never records.
    const TClass oldClass = std::exchange(HintWindowClass, TTestHintWindow::ClassInfo());
    Application->SetHintPause(50);
    bar_->SetShowHint(true);
    bar_->SetMultiImage(view_);
    Show(100, 60, false);
    // One line per button, in code page 1252. Literals are split where a letter a to f follows a
    // hex escape: the compiler would otherwise read the "e" of "ern" as another digit of \xDF.
    const char* const hints[] = {"Bild in neuem Fenster vergr\xF6\xDF"
                                 "ern",
                                 "Verkleinern",
                                 "Vergr\xF6\xDF"
                                 "ern",
                                 "Bild passend einf\xFCgen",
                                 "Bild zentrieren",
                                 "Bild in neuem Fenster vergr\xF6\xDF"
                                 "ern",
                                 "Verkleinern",
                                 "Vergr\xF6\xDF"
                                 "ern",
                                 "Bild passend einf\xFCgen",
                                 "Bild zentrieren",
                                 "Bildvergr\xF6\xDF"
                                 "erung zur\xFC"
                                 "cksetzen",
                                 "In die Zwischenablage verschieben",
                                 "In die Zwischenablage kopieren",
                                 "Aus der Zwischenablage kopieren",
                                 "Bild einf\xFCgen r\xFC"
                                 "ckg\xE4ngig machen",
                                 "Anmerkungsmodus einschalten",
                                 "Umkehren",
                                 "Rotieren 90?",
                                 "Rotieren 180?",
                                 "Effekt Manager"};
    for (const char* hint : hints)
        bar_->Hints()->Add(hint);
    // Adjacent literals join silently, so a lost comma would shift the later hints by one; the
    // count shows it.
    ASSERT_EQ(bar_->Hints()->Count(), 20);
    // The third visible button is zoom in.
    const TRect third = bar_->ButtonRect(Imaging::tbZoomIn);
    EXPECT_EQ(third.left, 2 * TILMultiImageToolBar::kButtonWidth);
    driver_->MoveTo("frmView.Bar", Centre(Imaging::tbZoomIn));
    driver_->RunUntil([] { return TTestHintWindow::last && TTestHintWindow::last->Shown(); }, 5000,
                      "the tool bar's hint");
    ASSERT_NE(TTestHintWindow::last, nullptr);
    EXPECT_EQ(TTestHintWindow::last->Caption(), AnsiString("Vergr\xF6\xDF"
                                                           "ern"));
    // On to the second button: its own line, without leaving the bar.
    driver_->MoveTo("frmView.Bar", Centre(Imaging::tbZoomOut));
    // The caption is part of the condition because the first button's hint may still be showing
    // when the wait begins.
    driver_->RunUntil(
        [] {
            return TTestHintWindow::last && TTestHintWindow::last->Shown() &&
                   TTestHintWindow::last->Caption() == AnsiString("Verkleinern");
        },
        5000, "the second button's hint");

    // The point is on the bare form, right of the 100-wide view and above the bar, so no new hint
    // for a button starts while the settings are put back.
    driver_->MoveTo("frmView", TPoint{150, 40});
    Application->CancelHint();
    Application->SetHintPause(500);
    HintWindowClass = oldClass;
}

} // namespace
} // namespace ImagingTest
