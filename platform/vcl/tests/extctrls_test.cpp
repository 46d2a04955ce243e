// The panel and the bevel painted on a shown host, pixel for pixel.
#include "controls_test_classes.h"
#include "extctrls_scene.h"
#include "scene_test_util.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/extctrls.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Each colour has three equal channels, so the comparisons hold whichever order the pixels store
// red and blue in.
constexpr std::uint32_t kHighlight = 0xFFFFFF, kShadow = 0xA0A0A0, kFace = 0xF0F0F0;

// One expected pixel. The coordinates count from the top left of the control whose pixels are
// read, and the test turns them into an index as y times that control's width plus x.
struct Probe
{
    int x, y;
    std::uint32_t colour;
};

// A shown top-level host at (100, 100) for the controls of one case.
class ExtControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        host_->popup = true;
        host_->SetBounds(100, 100, 400, 120);
    }
    void TearDown() override
    {
        // Resetting the owner frees the host and the controls still left. The pump afterwards
        // handles messages the destruction posted, so that they do not reach the next case.
        owner_.reset();
        WinTest::Pump();
    }
    // The panel is owned by owner_, not by the caller. A test that needs a clean host for its next
    // step frees the panel itself.
    TPanel* AddPanel(int width, int height)
    {
        auto* panel = Create<TPanel>(owner_.get());
        panel->SetBounds(0, 0, width, height);
        panel->SetParent(host_);
        return panel;
    }
    // Shows the host, lets the pending paint run, then reads the pixels of the given control. The
    // result is indexed row by row in that control's own width, and what a case changed must be
    // set before the call.
    std::vector<std::uint32_t> Shown(TWinControl* control)
    {
        // SW_SHOWNA shows the window without activating it, so the test does not take the focus.
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
        return WinTest::Pixels(control->Handle());
    }
    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
};

TEST_F(ExtControlsTest, PanelDefaultsAndBevels)
{
    TPanel* probe = AddPanel(185, 41);
    probe->SetName("Panel9");
    EXPECT_EQ(VclTest::Str(probe->Caption()), "Panel9");
    EXPECT_EQ(probe->Color(), clBtnFace);
    EXPECT_TRUE(probe->ControlStyle().Contains(csAcceptsControls));
    probe->Free();

    // The far corners belong to the second colour: a raised cut has its highlight at (0, 0) but
    // its shadow already at (99, 0) and (0, 49). In the last case the outer cut takes column 0,
    // the border columns 1 and 2, and the lowered inner cut column 3. Its far side is therefore at
    // 99 - 3 = 96 and 49 - 3 = 46, in highlight.
    const struct
    {
        TBevelCut outer, inner;
        int borderWidth;
        std::vector<Probe> probes;
        // One pixel for a cut other than bvNone, plus the border width: raised, lowered and a
        // border of 2 give 1 + 2 + 1 = 4, which leaves a child 100 - 2 * 4 = 92 wide.
        int clientLeft; // where an alClient child starts
    } cases[] = {
        {bvRaised,
         bvNone,
         0,
         {{0, 0, kHighlight},
          {50, 0, kHighlight},
          {0, 25, kHighlight},
          {99, 0, kShadow},
          {0, 49, kShadow},
          {99, 49, kShadow},
          {1, 1, kFace}},
         1},
        {bvNone, bvNone, 0, {{0, 0, kFace}, {99, 49, kFace}, {50, 25, kFace}}, 0},
        {bvRaised,
         bvLowered,
         2,
         {{0, 0, kHighlight},
          {1, 1, kFace},
          {2, 2, kFace},
          {3, 3, kShadow},
          {96, 46, kHighlight},
          {4, 4, kFace}},
         4},
    };
    for (const auto& c : cases) {
        // Outer cut, inner cut and border width become the decimal digits of the trace, which
        // names the failing row.
        SCOPED_TRACE(int(c.outer) * 100 + int(c.inner) * 10 + c.borderWidth);
        TPanel* panel = AddPanel(100, 50);
        panel->SetCaption("");
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBorderWidth(c.borderWidth);
        auto* child = Create<TBevel>(owner_.get()); // a spacer: it paints nothing
        child->SetShape(bsSpacer);
        child->SetAlign(alClient);
        child->SetParent(panel);
        const auto pixels = Shown(panel);
        // A fatal check, because the probes below index the vector without a bounds test.
        ASSERT_EQ(pixels.size(), 100u * 50u);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixels[std::size_t(p.y * 100 + p.x)], p.colour) << p.x << "," << p.y;
        EXPECT_EQ(child->Left(), c.clientLeft);
        EXPECT_EQ(child->Width(), 100 - 2 * c.clientLeft);
        // The next case puts its panel on the same spot, so this one has to be gone first.
        panel->Free();
    }
}

// A caption is drawn in the face and centred: its ink lies in the middle columns.
TEST_F(ExtControlsTest, PanelCaptionIsCentred)
{
    TPanel* panel = AddPanel(100, 50);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("Akte");
    const auto pixels = Shown(panel);
    int ink = 0, left = 100, right = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (pixels[std::size_t(y * 100 + x)] != kFace) {
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Without ink, left and right keep their starting values 100 and 0. Their sum would pass the
    // centring check below, so this count is what catches a caption that was not drawn.
    EXPECT_GT(ink, 0);
    // Columns run from 0 to 99, so centred ink has left + right = 99, for example 38 and 61. A
    // difference of 4 in the sum is a shift of two columns.
    EXPECT_LE(std::abs((left + right) - 99), 4); // centred within rounding and side bearings
}

// The dialogs' top line over a face panel, and the other shapes as a table on 20 x 10.
TEST_F(ExtControlsTest, BevelShapes)
{
    TPanel* panel = AddPanel(360, 60);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    auto* top = Create<TBevel>(owner_.get());
    top->SetParent(panel);
    top->SetShape(bsTopLine);
    top->SetBounds(0, 0, 346, 4);
    {
        const auto pixels = Shown(panel);
        // The first, one inner and the last column of a bevel 346 wide. Column 346, checked after
        // the loop, is the first one outside it and must show the panel's face.
        for (int x : {0, 100, 345}) {
            EXPECT_EQ(pixels[std::size_t(0 * 360 + x)], kShadow) << x;
            EXPECT_EQ(pixels[std::size_t(1 * 360 + x)], kHighlight) << x;
            EXPECT_EQ(pixels[std::size_t(2 * 360 + x)], kFace) << x;
            EXPECT_EQ(pixels[std::size_t(3 * 360 + x)], kFace) << x;
        }
        EXPECT_EQ(pixels[std::size_t(0 * 360 + 346)], kFace);
    }
    top->Free();

    // The last column is 19 and the last row 9. A lowered box gives its corner (19, 0) to the
    // highlight, so the shadow ends at column 18. The frame is two rectangles one pixel apart: the
    // shadow spans (0, 0) to (18, 8) and the highlight (1, 1) to (19, 9).
    const struct
    {
        TBevelShape shape;
        TBevelStyle style;
        std::vector<Probe> probes; // on the bevel, placed at (0, 0)
    } cases[] = {
        {bsBox,
         bsLowered,
         {{0, 0, kShadow},
          {18, 0, kShadow},
          {0, 9, kShadow},
          {19, 0, kHighlight},
          {19, 9, kHighlight},
          {1, 9, kHighlight},
          {1, 1, kFace}}},
        {bsBox, bsRaised, {{0, 0, kHighlight}, {19, 9, kShadow}}},
        {bsFrame,
         bsLowered,
         {{0, 0, kShadow},
          {1, 1, kHighlight},
          {18, 0, kShadow},
          {19, 1, kHighlight},
          {19, 9, kHighlight},
          {18, 8, kShadow},
          {2, 2, kFace}}},
        {bsLeftLine, bsLowered, {{0, 0, kShadow}, {1, 0, kHighlight}, {0, 9, kShadow}, {2, 5, kFace}}},
        {bsRightLine, bsRaised, {{18, 0, kHighlight}, {19, 9, kShadow}, {17, 5, kFace}}},
        {bsBottomLine, bsLowered, {{5, 8, kShadow}, {5, 9, kHighlight}, {5, 7, kFace}}},
        {bsSpacer, bsLowered, {{0, 0, kFace}, {19, 9, kFace}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shape) * 10 + int(c.style));
        auto* bevel = Create<TBevel>(owner_.get());
        bevel->SetParent(panel);
        bevel->SetShape(c.shape);
        bevel->SetStyle(c.style);
        bevel->SetBounds(0, 0, 20, 10);
        // After the first case the host is already visible, and showing it again does not repaint
        // it. The invalidation forces a paint, and its last argument has the background erased,
        // which removes the lines of the previous bevel.
        platform::InvalidateRect(panel->Handle(), nullptr, 1);
        const auto pixels = Shown(panel);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixels[std::size_t(p.y * 360 + p.x)], p.colour) << p.x << "," << p.y;
        bevel->Free();
    }
}

// Placed by hand (the host aligns nothing): Neighbour left of a 3-pixel divider at
// x = 100; each row rearranges them, and the two readings of the far edges differ only
// where a neighbour ends exactly at the probe.
TEST_F(ExtControlsTest, SplitterDependentControlRule)
{
    // Otherwise setting Align below would let the host move the controls away from the bounds the
    // row gives.
    host_->DisableAlign();
    TPanel* neighbour = AddPanel(100, 120);
    auto* divider = Create<TBevel>(owner_.get());
    divider->SetParent(host_);
    struct Row
    {
        const char* name;
        TAlign neighbourAlign;
        TRect neighbourBounds;
        TAlign dividerAlign;
        TRect dividerBounds;
        bool visible, enabled;
        // The expected results without and with the second argument of SplitterDependentControl.
        // For a left divider at x = 100 the probe is at x = 99. A neighbour from 0 to 99 misses it
        // while its right edge is exclusive and holds it once far edges count as inside. An empty
        // neighbour at 100 is widened by its own Align: alLeft makes it 99 to 100, which holds the
        // probe, alRight 100 to 101, which does not.
        bool found, foundFarEdgesInside;
    };
    const Row rows[] = {
        {"left", alLeft, {0, 0, 100, 120}, alLeft, {100, 0, 103, 120}, true, true, true, true},
        {"ends at the probe", alLeft, {0, 0, 99, 120}, alLeft, {100, 0, 103, 120}, true, true, false, true},
        {"zero width widened left",
         alLeft,
         {100, 0, 100, 120},
         alLeft,
         {100, 0, 103, 120},
         true,
         true,
         true,
         true},
        {"zero width widened right",
         alRight,
         {100, 0, 100, 120},
         alLeft,
         {100, 0, 103, 120},
         true,
         true,
         false,
         false},
        {"right", alRight, {103, 0, 200, 120}, alRight, {100, 0, 103, 120}, true, true, true, true},
        {"top", alTop, {0, 0, 400, 50}, alTop, {0, 50, 400, 53}, true, true, true, true},
        {"bottom", alBottom, {0, 53, 400, 120}, alBottom, {0, 50, 400, 53}, true, true, true, true},
        {"hidden", alLeft, {0, 0, 100, 120}, alLeft, {100, 0, 103, 120}, false, true, false, false},
        {"disabled", alLeft, {0, 0, 100, 120}, alLeft, {100, 0, 103, 120}, true, false, false, false},
        {"client", alLeft, {0, 0, 100, 120}, alClient, {100, 0, 103, 120}, true, true, false, false},
    };
    for (const Row& r : rows) {
        neighbour->SetAlign(r.neighbourAlign);
        neighbour->SetBoundsRect(r.neighbourBounds);
        neighbour->SetVisible(r.visible);
        neighbour->SetEnabled(r.enabled);
        divider->SetAlign(r.dividerAlign);
        divider->SetBoundsRect(r.dividerBounds);
        EXPECT_EQ(SplitterDependentControl(divider), r.found ? neighbour : nullptr) << r.name;
        EXPECT_EQ(SplitterDependentControl(divider, true), r.foundFarEdgesInside ? neighbour : nullptr)
            << r.name;
    }
    divider->SetParent(nullptr);
    EXPECT_EQ(SplitterDependentControl(divider), nullptr);
}

// The screenshot scene of the Xvfb test, composed on the offscreen platform and read
// back through GetDIBits.
TEST(ExtControlsSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    VclSceneTest::ExpectOffscreenScene("extctrls.png", VclExtScene::kWidth, VclExtScene::kHeight,
                                       VclExtScene::Expected, VclExtScene::Make);
}

} // namespace
