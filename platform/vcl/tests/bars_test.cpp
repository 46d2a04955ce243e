// The progress bar and the status bar on a shown form: ranges and steps, the filled
// part's pixels, the panels' places and frames.
#include "bars_scene.h"
#include "scene_test_util.h"
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

#include <platform/vcl/comctrls.h>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;
using VclTest::Raised;

constexpr std::uint32_t kFace = 0xF0F0F0;      // clBtnFace
constexpr std::uint32_t kHighlight = 0x0078D7; // clHighlight
constexpr std::uint32_t kShadow = 0xA0A0A0;    // clBtnShadow
constexpr std::uint32_t kWhite = 0xFFFFFF;     // clBtnHighlight

class BarsTest : public StdControlsTest
{
protected:
    // The client pixel (x, y) of the control's window, painted first.
    static std::uint32_t At(TWinControl* c, int x, int y)
    {
        platform::UpdateWindow(c->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(c->Handle());
        return pixels[std::size_t(y * c->ClientWidth() + x)];
    }
    // The row y of the control's client area, from x 0 to the right edge.
    static std::vector<std::uint32_t> Row(TWinControl* c, int y)
    {
        platform::UpdateWindow(c->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(c->Handle());
        const int w = c->ClientWidth();
        return {pixels.begin() + y * w, pixels.begin() + (y + 1) * w};
    }
};

TEST_F(BarsTest, ProgressBarKeepsItsPositionInTheRange)
{
    auto* bar = Make<TProgressBar>("pb", form_, 10, 10);
    EXPECT_EQ(bar->Width(), 150);
    EXPECT_EQ(bar->Height(), 16);
    struct Case
    {
        const char* what;
        int min, max, position, step;
        void (*act)(TProgressBar*);
        int expected;
    };
    const Case cases[] = {
        {"set past Max", 0, 100, 0, 10, [](TProgressBar* b) { b->SetPosition(150); }, 100},
        {"set below Min", 10, 100, 50, 10, [](TProgressBar* b) { b->SetPosition(-5); }, 10},
        {"StepIt inside", 0, 100, 20, 10, [](TProgressBar* b) { b->StepIt(); }, 30},
        {"StepIt onto Max", 0, 100, 90, 10, [](TProgressBar* b) { b->StepIt(); }, 100},
        {"StepIt past Max starts again", 0, 100, 95, 10, [](TProgressBar* b) { b->StepIt(); }, 5},
        {"StepIt past Max from Min 20", 20, 60, 55, 10, [](TProgressBar* b) { b->StepIt(); }, 25},
        {"StepIt of an empty range", 0, 0, 0, 10, [](TProgressBar* b) { b->StepIt(); }, 0},
        {"StepBy clamps up", 0, 100, 95, 10, [](TProgressBar* b) { b->StepBy(30); }, 100},
        {"StepBy clamps down", 0, 100, 5, 10, [](TProgressBar* b) { b->StepBy(-30); }, 0},
        {"a new Max clamps", 0, 100, 80, 10, [](TProgressBar* b) { b->SetMax(50); }, 50},
        {"a new Min clamps", 0, 100, 10, 10, [](TProgressBar* b) { b->SetMin(40); }, 40},
    };
    for (const Case& c : cases) {
        bar->SetMin(-1000);
        bar->SetMax(c.max);
        bar->SetMin(c.min);
        bar->SetPosition(c.position);
        bar->SetStep(c.step);
        c.act(bar);
        EXPECT_EQ(bar->Position(), c.expected) << c.what;
    }

    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetPosition(30);
    EXPECT_EQ(Raised([&] { bar->SetMax(-1); }), "EInvalidOperation: TProgressBar property out of range");
    EXPECT_EQ(Raised([&] { bar->SetMin(101); }), "EInvalidOperation: TProgressBar property out of range");
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Position(), 30);
}

TEST_F(BarsTest, ProgressBarFillsFromTheLeftSmoothOrInBlocks)
{
    auto* bar = Make<TProgressBar>("pb", form_, 10, 10);
    bar->SetBounds(10, 10, 102, 17); // inside 100 x 15
    bar->SetSmooth(true);
    bar->SetPosition(50);
    std::vector<std::uint32_t> row = Row(bar, 8);
    EXPECT_EQ(row[0], kShadow); // the sunken edge
    EXPECT_EQ(row[101], kWhite);
    for (int x = 1; x <= 100; ++x)
        EXPECT_EQ(row[std::size_t(x)], x <= 50 ? kHighlight : kFace) << "smooth, column " << x;

    // Blocks 15 * 2 / 3 = 10 wide with 2 between them; only whole ones in 50.
    bar->SetSmooth(false);
    row = Row(bar, 8);
    for (int x = 1; x <= 100; ++x) {
        const int at = x - 1;
        const bool inBlock = at % 12 < 10 && at / 12 * 12 + 10 <= 50;
        EXPECT_EQ(row[std::size_t(x)], inBlock ? kHighlight : kFace) << "blocks, column " << x;
    }

    // Vertical: from the bottom.
    bar->SetOrientation(pbVertical); // turns the size: 17 x 102
    bar->SetSmooth(true);
    EXPECT_EQ(bar->Width(), 17);
    EXPECT_EQ(At(bar, 8, 100), kHighlight);
    EXPECT_EQ(At(bar, 8, 51), kHighlight);
    EXPECT_EQ(At(bar, 8, 50), kFace);

    // An empty range has nothing to divide by: empty, and no fault.
    bar->SetOrientation(pbHorizontal);
    bar->SetMax(0);
    bar->SetPosition(0);
    row = Row(bar, 8);
    for (int x = 1; x <= 100; ++x)
        EXPECT_EQ(row[std::size_t(x)], kFace) << "empty range, column " << x;
}

TEST_F(BarsTest, StatusBarLaysItsPanelsFromTheLeft)
{
    auto* bar = Make<TStatusBar>("sb", form_, 0, 0);
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Height(), 19);
    EXPECT_EQ(bar->Width(), form_->ClientWidth());
    EXPECT_EQ(bar->Top(), form_->ClientHeight() - 19);
    bar->Panels()->Add()->SetWidth(80);
    TStatusPanel* second = bar->Panels()->Add();
    second->SetWidth(80);
    const int w = bar->ClientWidth();
    ASSERT_GT(w, 170);

    // The last panel reaches the right edge; 2 pixels between panels.
    EXPECT_EQ(bar->PanelRect(0), (TRect{0, 0, 80, 19}));
    EXPECT_EQ(bar->PanelRect(1), (TRect{82, 0, w, 19}));
    EXPECT_EQ(At(bar, 82, 0), kShadow);
    EXPECT_EQ(At(bar, w - 1, 18), kWhite);
    EXPECT_EQ(At(bar, 81, 5), kFace); // the gap

    // Bevels: raised swaps the colours, none draws no frame.
    second->SetBevel(pbRaised);
    EXPECT_EQ(At(bar, 82, 0), kWhite);
    EXPECT_EQ(At(bar, w - 1, 18), kShadow);
    second->SetBevel(pbNone);
    EXPECT_EQ(At(bar, 82, 0), kFace);

    // The simple panel covers the whole width, lowered, instead of the panels.
    bar->SetSimplePanel(true);
    EXPECT_EQ(At(bar, 0, 0), kShadow);
    EXPECT_EQ(At(bar, 81, 0), kShadow); // no gap any more
    EXPECT_EQ(At(bar, w - 1, 18), kWhite);
}

TEST_F(BarsTest, StatusBarDrawsItsTexts)
{
    auto* bar = Make<TStatusBar>("sb", form_, 0, 0);
    // Anything but the face between the frame's lines.
    const auto inked = [&](int from, int to) {
        platform::UpdateWindow(bar->Handle());
        WinTest::Pump();
        const auto pixels = WinTest::Pixels(bar->Handle());
        const int w = bar->ClientWidth();
        int n = 0;
        for (int y = 2; y < 17; ++y)
            for (int x = from; x < to; ++x)
                n += pixels[std::size_t(y * w + x)] != kFace;
        return n;
    };
    // No panels: the simple panel shows SimpleText.
    EXPECT_EQ(inked(2, 100), 0);
    bar->SetSimpleText("Bereit");
    EXPECT_GT(inked(2, 100), 0);

    // Panels: the first one's text, left, centred or right in its 100 pixels.
    bar->Panels()->Add()->SetWidth(100);
    bar->Panels()->Add();
    EXPECT_EQ(inked(2, 98), 0) << "SimpleText is not shown beside panels";
    TStatusPanel* first = bar->Panels()->Items(0);
    first->SetText("Mi");
    EXPECT_GT(inked(2, 30), 0);
    EXPECT_EQ(inked(70, 98), 0);
    first->SetAlignment(taRightJustify);
    EXPECT_EQ(inked(2, 30), 0);
    EXPECT_GT(inked(70, 98), 0);

    // An owner-drawn panel is left to OnDrawPanel, with its rectangle.
    struct TDrawLog : TObject
    {
        std::vector<TRect> rects;
        void Draw(TStatusBar*, TStatusPanel*, const TRect& r) { rects.push_back(r); }
    } log;
    bar->OnDrawPanel = TDrawPanelEvent(&log, &TDrawLog::Draw);
    first->SetStyle(psOwnerDraw);
    EXPECT_EQ(inked(2, 98), 0);
    ASSERT_FALSE(log.rects.empty());
    EXPECT_EQ(log.rects.back(), (TRect{0, 0, 100, 19}));

    // The status font until the font is set by hand.
    EXPECT_TRUE(bar->UseSystemFont());
    EXPECT_FALSE(bar->ParentFont());
    bar->Font()->SetSize(20);
    EXPECT_FALSE(bar->UseSystemFont());
}

// The scene of the Xvfb test, read back through GetDIBits.
TEST(BarsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    VclSceneTest::ExpectOffscreenScene("bars.png", VclBarsScene::kWidth, VclBarsScene::kHeight,
                                       VclBarsScene::Expected, VclBarsScene::Make);
}

} // namespace
