// The splitter on a shown 400 x 200 host: Panel1 aligned left 100 wide, the splitter
// beside it, Panel2 taking the rest; drags through SendInput.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/keyboard.h>
#include <platform/vcl/extctrls.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Lays out a left panel, a splitter and a client panel on a popup host, drags the splitter with
// mouse input, and compares panel sizes, OnMoved counts and pixels. SetUp routes both splitter
// events to events_; a test then changes settings, calls Show, and drags with Press, Move and
// Release. Those helpers pump messages, so what is read next already reflects the input.
// DragOutcomes rebuilds the controls for each row of its table, while events_ lives through all
// rows and is reset by hand.
constexpr int kHostX = 100, kHostY = 100;

struct Events : TObject
{
    int moved = 0;
    bool refuse = false;
    void Moved(TObject*) { ++moved; }
    // Can only turn accept off; with refuse false, both the proposed size and the caller's answer
    // stay as they were.
    void CanResize(TObject*, int&, bool& accept)
    {
        if (refuse)
            accept = false;
    }
};

// The members are public because the table's lambdas reach them through a SplitterTest&, which
// protected access would not allow from a test's derived class.
class SplitterTest : public testing::Test
{
public:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        host_->popup = true;
        host_->SetColor(clBtnFace);
        host_->SetBounds(kHostX, kHostY, 400, 200);
        panel1_ = Add<TPanel>(alLeft, 0, 100);
        splitter_ = Add<TSplitter>(alLeft, 100, 3);
        panel2_ = Add<TPanel>(alClient, 103, 297);
        splitter_->OnMoved = TNotifyEvent(&events_, &Events::Moved);
        splitter_->OnCanResize = TCanResizeSplitEvent(&events_, &Events::CanResize);
    }
    void TearDown() override
    {
        owner_.reset();
        WinTest::Pump();
    }
    // Bounds come before the alignment and the parent, so Left already tells the two alLeft
    // controls apart when the host aligns them: the panel at 0, the splitter at 100. The widths
    // 100 + 3 + 297 fill the 400-pixel host.
    template <typename C>
    C* Add(TAlign align, int left, int width)
    {
        auto* c = Create<C>(owner_.get());
        c->SetBounds(left, 0, width, 200);
        c->SetAlign(align);
        c->SetParent(host_);
        return c;
    }
    void Show()
    {
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        // SW_SHOWNA shows the window without activating it, so the focus is set here; the Escape
        // key tapped during a drag goes to the focused window.
        platform::SetFocus(host_->Handle());
        WinTest::Pump();
    }
    static platform::POINT At(int x, int y) { return {kHostX + x, kHostY + y}; }
    void Press(int x) { WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, At(x, 50)), WinTest::Pump(); }
    void Move(int x) { WinTest::MoveTo(At(x, 50)), WinTest::Pump(); }
    void Release(int x) { WinTest::Button(platform::MOUSEEVENTF_LEFTUP, At(x, 50)), WinTest::Pump(); }
    std::vector<std::uint32_t> Pixels() { return WinTest::Pixels(host_->Handle()); }
    // The pixels of columns [x0, x1) of the host.
    std::vector<std::uint32_t> Columns(const std::vector<std::uint32_t>& all, int x0, int x1)
    {
        std::vector<std::uint32_t> out;
        // Copies row by row, so two results for ranges of equal width can be compared index by
        // index. Columns [100, 103) give 3 * 200 = 600 pixels.
        for (int y = 0; y < 200; ++y)
            for (int x = x0; x < x1; ++x)
                out.push_back(all[std::size_t(y) * 400 + std::size_t(x)]);
        return out;
    }

    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    TPanel* panel1_ = nullptr;
    TSplitter* splitter_ = nullptr;
    TPanel* panel2_ = nullptr;
    Events events_;
};

TEST_F(SplitterTest, Defaults)
{
    TSplitter* s = splitter_;
    EXPECT_EQ(s->Width(), 3);
    EXPECT_EQ(s->Align(), alLeft);
    EXPECT_EQ(s->Cursor(), crHSplit);
    EXPECT_EQ(s->MinSize(), 30);
    EXPECT_TRUE(s->AutoSnap());
    EXPECT_FALSE(s->Beveled());
    EXPECT_EQ(s->ResizeStyle(), rsPattern);
    s->SetAlign(alTop);
    EXPECT_EQ(s->Cursor(), crVSplit);
    s->SetAlign(alLeft);
    EXPECT_EQ(s->Cursor(), crHSplit);
}

// A drag with the pattern bar: the bar follows the mouse, leaves the pixels it
// passed as they were, and the release resizes Panel1 once.
TEST_F(SplitterTest, DragWithThePatternBar)
{
    Show();
    const auto before = Pixels();
    // One pixel inside the splitter, which covers columns 100 to 102. The release at 151 is
    // therefore a move of 50: Panel1 goes from 100 to 150, and Panel2 starts at 153 with 400 - 153
    // = 247 left.
    Press(101);
    const auto pressed = Pixels();
    EXPECT_NE(Columns(pressed, 100, 103), Columns(before, 100, 103)) << "the bar over the splitter";
    Move(151);
    const auto moved = Pixels();
    EXPECT_EQ(Columns(moved, 100, 103), Columns(before, 100, 103)) << "the bar's old place restored";
    EXPECT_NE(Columns(moved, 150, 153), Columns(before, 150, 153)) << "the bar at its new place";
    // The pattern inverts every other pixel.
    const auto bar = Columns(moved, 150, 153), under = Columns(before, 150, 153);
    int same = 0;
    for (std::size_t i = 0; i < bar.size(); ++i)
        same += bar[i] == under[i];
    // Of the bar's 600 pixels exactly 300 must match the image from before the drag.
    EXPECT_EQ(same * 2, int(bar.size()));
    EXPECT_EQ(panel1_->Width(), 100) << "the pattern style resizes at the release";
    Release(151);
    EXPECT_EQ(panel1_->Width(), 150);
    EXPECT_EQ(splitter_->Left(), 150);
    EXPECT_EQ(panel2_->Left(), 153);
    EXPECT_EQ(panel2_->Width(), 247);
    EXPECT_EQ(events_.moved, 1);
}

TEST_F(SplitterTest, DragOutcomes)
{
    struct Row
    {
        const char* name;
        TResizeStyle style;
        // Runs after the controls are rebuilt and before the host is shown, so the "before" image
        // already includes its changes.
        std::function<void(SplitterTest&)> arrange;
        int to;
        bool escape; // stopped by Escape, or by WM_CANCELMODE with `moved` -1
        int width;   // Panel1's after the release
        int moved;
    };
    // Most rows press at 101 with Panel1 100 wide. Moving to 10 asks for 100 - 91 = 9, below the
    // minimum of 30, which gives 0 with snapping and 30 without. Moving to 390 asks for 389, but
    // Panel2 keeps its 30 as well, so the limit is 400 - 3 - 30 = 367. A refused resize keeps 100
    // yet still counts one OnMoved.
    const Row rows[] = {
        {"snaps closed below the minimum", rsPattern, [](SplitterTest&) {}, 10, false, 0, 1},
        {"stops at the minimum without snapping", rsPattern,
         [](SplitterTest& t) { t.splitter_->SetAutoSnap(false); }, 10, false, 30, 1},
        {"stops at the maximum", rsLine, [](SplitterTest&) {}, 390, false, 367, 1},
        {"refused by OnCanResize", rsPattern, [](SplitterTest& t) { t.events_.refuse = true; }, 151, false,
         100, 1},
        {"escape keeps the size", rsPattern, [](SplitterTest&) {}, 151, true, 100, 0},
        {"cancel mode keeps the size", rsLine, [](SplitterTest&) {}, 151, true, 100, -1},
        {"update style", rsUpdate, [](SplitterTest&) {}, 151, false, 150, 1},
        {"no dependent control", rsPattern, [](SplitterTest& t) { t.panel1_->SetVisible(false); }, 151, false,
         100, 0},
        // The others leave less than the minimum (10 + 3 + 368 of 400): the control
        // closes and never goes negative.
        {"crowded parent", rsPattern,
         [](SplitterTest& t) {
             // Panel2 gets 400 - 10 - 3 - 368 = 19, so the most Panel1 could take is 10 + 19 - 30
             // = -1.
             t.panel1_->SetWidth(10);
             t.Add<TPanel>(alRight, 32, 368);
         },
         151, false, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The test framework has already run SetUp once, so the first row discards those controls;
        // the last row's are freed by the framework's own TearDown.
        TearDown();
        SetUp();
        splitter_->SetResizeStyle(r.style);
        r.arrange(*this);
        Show();
        const auto before = Pixels();
        // Taken from the splitter because its place depends on the row: 101 in most, 11 in the
        // crowded one.
        const int press = splitter_->Left() + 1;
        Press(press);
        Move(r.to);
        // Read while the mouse button is still down; only this style may have changed the width by
        // now.
        if (r.style == rsUpdate) {
            EXPECT_EQ(panel1_->Width(), r.width) << "resized while moving";
        }
        if (r.escape) {
            if (r.moved < 0)
                platform::SendMessageW(host_->Handle(), platform::WM_CANCELMODE, 0, 0);
            else
                WinTest::Tap(platform::VK_ESCAPE);
            WinTest::Pump();
            EXPECT_EQ(Pixels(), before) << "no bar left";
        }
        // Sent after a cancelled drag too: the button must not stay pressed for the next row, and
        // this late release must not resize anything.
        Release(r.to);
        EXPECT_EQ(panel1_->Width(), r.width);
        EXPECT_GE(panel2_->Width(), 0);
        // Clamps the -1 that marks WM_CANCELMODE to the expected count of 0.
        EXPECT_EQ(events_.moved, std::max(r.moved, 0));
        if (!panel1_->Visible() || r.escape) {
            EXPECT_EQ(Pixels(), before);
        }
        events_.moved = 0;
        // SetUp does not touch events_, so a refusal left on would spoil the rows after it.
        events_.refuse = false;
    }
}

TEST_F(SplitterTest, BeveledPaintsALoweredLine)
{
    splitter_->SetBeveled(true);
    // With four columns, 100 to 103, the shadow and highlight lines sit in the middle two and a
    // face-coloured column remains on each side.
    splitter_->SetWidth(4);
    Show();
    const auto px = Pixels();
    const auto at = [&](int x, int y) { return px[std::size_t(y) * 400 + std::size_t(x)]; };
    EXPECT_EQ(at(100, 10), 0xF0F0F0u);
    EXPECT_EQ(at(101, 10), 0xA0A0A0u);
    EXPECT_EQ(at(102, 10), 0xFFFFFFu);
    EXPECT_EQ(at(103, 199), 0xF0F0F0u);
}

} // namespace
