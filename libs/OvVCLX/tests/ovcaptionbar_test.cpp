// The caption bar on a shown form: its size rules for the styles and alignments, the
// button squares, pressing and clicking with the mouse, the drag of a docking form,
// the flash, the caption that follows the name, and the assertions.
#include "ovcaptionbar.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using namespace orvBasePkg;

// Drives a caption bar on the form that the base fixture shows, and checks it by its bounds,
// button squares, pixels and events. Each test starts with a new bar that the driver reaches by
// the path "frm.bar". Mouse input goes in through driver_, and a click comes back through
// OnButtonClick as an entry in clicks_. CentreOf asks the bar itself where a button lies, so
// pressing a button relies on no layout numbers. The driver has to run until idle before pixels
// are read, or the window may still show the state before the change.
class OvCaptionBarTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        ControlFormTest::SetUp();
        bar_ = Create<TOvCaptionBar>(form_.get());
        bar_->SetName("bar");
        bar_->SetParent(form_.get());
        bar_->OnButtonClick = {&clicks_, &Clicks::ButtonClick};
        driver_->RunUntilIdle();
    }
    // The TObject half makes it usable as the event's target, and the vector half is the log
    // itself, in click order.
    struct Clicks : TObject, std::vector<OvCaptionBarButton>
    {
        void ButtonClick(TObject*, OvCaptionBarButton button) { push_back(button); }
    };
    // The centre of the button's square.
    TPoint CentreOf(OvCaptionBarButton button)
    {
        Paneler::Rect r;
        // An ASSERT would not compile here, since it returns without a value; a missing button is
        // recorded as a failure and the test runs on.
        EXPECT_TRUE(bar_->GetButtonRect(button, r));
        // A close square from right - 18 to right and from 2 to 20 gives the point (right - 9,
        // 11).
        return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    TOvCaptionBar* bar_ = nullptr;
    Clicks clicks_;
};

TEST_F(OvCaptionBarTest, TheBarIsAsHighAsTheSystemCaptionOrAsWideWhenAlignedToASide)
{
    EXPECT_EQ(PalettePage(TOvCaptionBar::ClassInfo()), "orv Std");
    EXPECT_EQ(bar_->Align(), alTop);
    EXPECT_TRUE(bar_->AutoSize());
    EXPECT_EQ(bar_->Height(), platform::GetSystemMetrics(platform::SM_CYCAPTION));
    // Pins the metric to a number, because the literal squares of the button test (2 to 20) only
    // fit a bar 22 high.
    EXPECT_EQ(bar_->Height(), 22);
    EXPECT_EQ(bar_->Width(), form_->ClientWidth());
    // Nothing but the name is written for a new bar.
    const std::string written = WrittenText(bar_);
    // The two leading spaces and the " =" tie the search to a whole property name, so a longer
    // name that contains it does not match.
    for (const char* name : {"Active", "Align", "AutoSize", "Buttons", "Caption", "GradientFill", "Kind"})
        EXPECT_EQ(written.find(std::string("  ") + name + " ="), std::string::npos) << name << " in\n"
                                                                                    << written;
    bar_->SetStyle(cbsToolWin);
    EXPECT_EQ(bar_->Height(), platform::GetSystemMetrics(platform::SM_CYSMCAPTION));
    // The style goes back to normal first, so that the 22 below is the normal caption size, now
    // taken as the width.
    bar_->SetStyle(cbsNormal);
    bar_->SetAlign(alLeft);
    EXPECT_EQ(bar_->Width(), 22);
    EXPECT_EQ(bar_->Height(), form_->ClientHeight());
    bar_->SetStyle(cbsToolWin);
    EXPECT_EQ(bar_->Width(), platform::GetSystemMetrics(platform::SM_CYSMCAPTION));

    // The casts make values outside the enums. The setter's check raises, and the condition in the
    // raised text shows which check refused the value.
    const std::string kind = KelmarTest::RaisedText([&] { bar_->SetKind(OvCaptionBarKind(5)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(kind), "value >= cbkFormCaption && value <= cbkPanelCaption");
    const std::string style = KelmarTest::RaisedText([&] { bar_->SetStyle(OvCaptionBarStyle(2)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(style), "value >= cbsNormal && value <= cbsToolWin");
}

TEST_F(OvCaptionBarTest, ButtonsAreSquaresAtTheRightEndAndClickWhereTheMouseGoesUp)
{
    bar_->SetButtons({cbbClose, cbbMinimize});
    driver_->RunUntilIdle();
    ASSERT_EQ(bar_->ClientHeight(), 22);
    // Two pixels stay free at the right end, above and below, which leaves squares of 22 - 4 = 18,
    // with one pixel between neighbours. For a client width of 240, right is 238, close spans 220
    // to 238 and minimize 201 to 219.
    const int right = bar_->ClientWidth() - 2;
    Paneler::Rect close, minimize, help;
    ASSERT_TRUE(bar_->GetButtonRect(cbbClose, close));
    ASSERT_TRUE(bar_->GetButtonRect(cbbMinimize, minimize));
    // A button that is not in the set has no square, and the call says so by returning false.
    EXPECT_FALSE(bar_->GetButtonRect(cbbHelp, help));
    EXPECT_EQ((std::vector<int>{close.left, close.top, close.right, close.bottom}),
              (std::vector<int>{right - 18, 2, right, 20}));
    EXPECT_EQ((std::vector<int>{minimize.left, minimize.top, minimize.right, minimize.bottom}),
              (std::vector<int>{right - 18 - 19, 2, right - 19, 20}));

    // The close button's square as the bar shows it.
    const auto square = [&] {
        driver_->RunUntilIdle();
        // The pixels come row by row over the whole client width, so pixel (x, y) is at y * width
        // + x.
        const std::vector<std::uint32_t> all = driver_->PixelsOf("frm.bar");
        std::vector<std::uint32_t> out;
        for (int y = close.top; y < close.bottom; ++y)
            for (int x = close.left; x < close.right; ++x)
                out.push_back(all.at(std::size_t(y) * std::size_t(bar_->ClientWidth()) + std::size_t(x)));
        return out;
    };
    const std::vector<std::uint32_t> up = square();

    // Press on close, off it and back, release.
    driver_->Press("frm.bar", CentreOf(cbbClose));
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{cbbClose});
    EXPECT_NE(square(), up);
    // The button is still held here: leaving the square takes the pressed look away, and coming
    // back restores it.
    driver_->MoveTo("frm.bar", TPoint{10, 10});
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{});
    EXPECT_EQ(square(), up);
    driver_->MoveTo("frm.bar", CentreOf(cbbClose));
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{cbbClose});
    driver_->Release("frm.bar", CentreOf(cbbClose));
    // Exactly one entry, so neither the press nor the moves counted as a click.
    EXPECT_EQ(static_cast<std::vector<OvCaptionBarButton>&>(clicks_),
              std::vector<OvCaptionBarButton>{cbbClose});
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{});

    // Pressed on the bar, released over minimize.
    clicks_.clear();
    driver_->Press("frm.bar", TPoint{10, 10});
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{});
    driver_->Release("frm.bar", CentreOf(cbbMinimize));
    EXPECT_EQ(static_cast<std::vector<OvCaptionBarButton>&>(clicks_),
              std::vector<OvCaptionBarButton>{cbbMinimize});
}

TEST_F(OvCaptionBarTest, APressOnTheBarMovesADockingForm)
{
    bar_->SetButtons({cbbClose});
    bar_->SetDragParentForm(true);
    form_->SetDragKind(dkDock);
    const int left = form_->Left();
    const int top = form_->Top();
    // Both ends lie at the left, clear of the close square, so the press takes the bar and not a
    // button. The form follows by the mouse's way, 30 - 10 = 20 across and nothing down.
    driver_->Drag("frm.bar", TPoint{10, 10}, "frm.bar", TPoint{30, 10});
    EXPECT_EQ(form_->Left(), left + 20);
    EXPECT_EQ(form_->Top(), top);
    EXPECT_EQ(bar_->GetPressedButtons(), OvCaptionBarButtons{});
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(OvCaptionBarTest, AFlashAlternatesTheLookFiveTimesAndEndsWhereItBegan)
{
    // Both starting looks are tried, since a flash begins by inverting the current one.
    for (const bool active : {true, false}) {
        bar_->SetActive(active);
        std::vector<bool> looks;
        bar_->Flash();
        EXPECT_EQ(bar_->GetFlashInterval().GetAsTicks(), 200 * Chronel::TimeSpan::kTicksPerMillisecond);
        // Flash has already inverted the look when it returns, so this entry is the first of the
        // six; the five ticks add the others.
        looks.push_back(bar_->GetActive());
        driver_->RunUntil(
            [&] {
                // The condition is polled far more often than the look changes, so only a change
                // is recorded. Five ticks of 200 ms take about a second of the 5000 ms allowed.
                if (bar_->GetActive() != looks.back())
                    looks.push_back(bar_->GetActive());
                return looks.size() == 6;
            },
            5000, "the flash's five ticks");
        driver_->RunFor(400); // no further change after the last tick
        EXPECT_EQ(looks, (std::vector<bool>{!active, active, !active, active, !active, active})) << active;
        EXPECT_EQ(bar_->GetActive(), active);
    }
}

TEST_F(OvCaptionBarTest, TheCaptionFollowsTheNameAndIsThenNotStored)
{
    EXPECT_EQ(bar_->Caption(), "bar");
    bar_->SetName("barIndex");
    EXPECT_EQ(bar_->Caption(), "barIndex");
    EXPECT_FALSE(bar_->IsCaptionStored());
    bar_->SetText("Index");
    // The text now differs from the name, so this rename leaves it alone and the caption is
    // written.
    bar_->SetName("barOther");
    EXPECT_EQ(bar_->Caption(), "Index");
    EXPECT_NE(WrittenText(bar_).find("  Caption = 'Index'"), std::string::npos);
}

} // namespace
} // namespace OvVclxTest
