// Scrolling containers: ranges, the window's bars, the scroll messages, scrolling a
// control into view, and scaling.
#include "focus_test_classes.h"
#include "frame_test_classes.h"
#include "graphics_test_util.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <platform/vcl/stdctrls.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclFocusTest::TFocusEdit;
using VclFocusTest::TFocusForm;

class ScrollingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        form_ = Create<TFocusForm>(owner_.get());
        form_->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override
    {
        owner_.reset();
        WinTest::Pump();
    }
    // A 100 x 100 box on the form holding a 50 x 20 child at (left, top).
    TScrollBox* Box(TBorderStyle border, int left, int top, int width = 50, int height = 20)
    {
        auto* box = Create<TScrollBox>(owner_.get());
        box->SetBorderStyle(border);
        box->SetBounds(10, 10, 100, 100);
        box->SetParent(form_);
        child_ = Create<TFocusEdit>(owner_.get());
        child_->SetBounds(left, top, width, height);
        child_->SetParent(box);
        box->HandleNeeded();
        return box;
    }
    static bool Shown(TWinControl* c, int bar)
    {
        const DWORD style = platform::GetWindowLongW(c->Handle(), platform::GWL_STYLE);
        return (style & (bar == platform::SB_VERT ? platform::WS_VSCROLL : platform::WS_HSCROLL)) != 0;
    }

    static std::string Rect(TControl* c)
    {
        return std::to_string(c->Left()) + ", " + std::to_string(c->Top()) + ", " +
               std::to_string(c->Width()) + ", " + std::to_string(c->Height());
    }

    TOwnedPtr<TComponent> owner_;
    TFocusForm* form_ = nullptr;
    TFocusEdit* child_ = nullptr;
};

TEST_F(ScrollingTest, ABarShowsWhenTheChildrenReachBeyondTheClientArea)
{
    struct Case
    {
        TBorderStyle border;
        int left, top, width, height;
        bool horz, vert;
        int clientWidth, clientHeight, horzRange, vertRange;
    };
    const Case cases[] = {
        {bsNone, 0, 150, 50, 20, false, true, 83, 100, 50, 170},
        // The client edge takes 2 on each side.
        {bsSingle, 0, 150, 50, 20, false, true, 79, 96, 50, 170},
        {bsNone, 10, 10, 50, 20, false, false, 100, 100, 60, 30},
        {bsNone, 150, 0, 20, 20, true, false, 100, 83, 170, 20},
        // 90 fits the 100 of the client but not the 83 the horizontal bar leaves.
        {bsNone, 150, 0, 20, 90, true, true, 83, 83, 170, 90},
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.left) + ", " + std::to_string(c.top) + " " +
                               std::to_string(static_cast<int>(c.border));
        TScrollBox* box = Box(c.border, c.left, c.top, c.width, c.height);
        EXPECT_EQ(box->HorzScrollBar()->IsScrollBarVisible(), c.horz) << at;
        EXPECT_EQ(box->VertScrollBar()->IsScrollBarVisible(), c.vert) << at;
        EXPECT_EQ(Shown(box, platform::SB_HORZ), c.horz) << at;
        EXPECT_EQ(Shown(box, platform::SB_VERT), c.vert) << at;
        EXPECT_EQ(box->ClientWidth(), c.clientWidth) << at;
        EXPECT_EQ(box->ClientHeight(), c.clientHeight) << at;
        EXPECT_EQ(box->HorzScrollBar()->Range(), c.horzRange) << at;
        EXPECT_EQ(box->VertScrollBar()->Range(), c.vertRange) << at;
        if (c.vert) {
            platform::SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = platform::SIF_ALL;
            ASSERT_TRUE(platform::GetScrollInfo(box->Handle(), platform::SB_VERT, &info)) << at;
            EXPECT_EQ(info.nMax, c.vertRange - 1) << at;
            EXPECT_EQ(static_cast<int>(info.nPage), c.clientHeight) << at;
        }
        box->Free();
    }
    // A window made again shows the bars again; growing the box takes them away.
    TScrollBox* box = Box(bsNone, 0, 150);
    box->SetBorderStyle(bsSingle);
    EXPECT_TRUE(Shown(box, platform::SB_VERT));
    EXPECT_EQ(box->ClientWidth(), 79);
    box->SetHeight(200);
    EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Shown(box, platform::SB_VERT));
    EXPECT_EQ(box->ClientWidth(), 96);
}

TEST_F(ScrollingTest, TheScrollMessagesMoveTheChildren)
{
    TScrollBox* box = Box(bsNone, 0, 150);
    struct Step
    {
        WORD code;
        int pos;
        int childTop, position;
    };
    const Step steps[] = {
        {platform::SB_LINEDOWN, 0, 142, 8},
        {platform::SB_LINEUP, 0, 150, 0},
        {platform::SB_LINEUP, 0, 150, 0},   // not above the top
        {platform::SB_PAGEDOWN, 0, 80, 70}, // a page of 100 clamped to 170 - 100
        {platform::SB_TOP, 0, 150, 0},
        // The child shows whole at the bottom.
        {platform::SB_BOTTOM, 0, 80, 70},
        {platform::SB_PAGEUP, 0, 150, 0},
        {platform::SB_THUMBPOSITION, 30, 120, 30},
        {platform::SB_THUMBTRACK, 10, 120, 30}, // only with Tracking
        {platform::SB_ENDSCROLL, 0, 120, 30},
    };
    for (const Step& s : steps) {
        box->Perform(platform::WM_VSCROLL, platform::MAKEWPARAM(s.code, s.pos), 0);
        EXPECT_EQ(child_->Top(), s.childTop) << s.code;
        EXPECT_EQ(box->VertScrollBar()->Position(), s.position) << s.code;
        EXPECT_EQ(platform::GetScrollPos(box->Handle(), platform::SB_VERT), s.position) << s.code;
    }
    box->VertScrollBar()->SetTracking(true);
    box->Perform(platform::WM_VSCROLL, platform::MAKEWPARAM(platform::SB_THUMBTRACK, 10), 0);
    EXPECT_EQ(child_->Top(), 140);
    // Only the window's own bar: a scroll-bar control's message names its window.
    box->Perform(platform::WM_VSCROLL, platform::MAKEWPARAM(platform::SB_TOP, 0), 1);
    EXPECT_EQ(child_->Top(), 140);
    // The horizontal bar is not shown: its messages change nothing.
    box->Perform(platform::WM_HSCROLL, platform::MAKEWPARAM(platform::SB_LINERIGHT, 0), 0);
    EXPECT_EQ(child_->Left(), 0);

    // A child that comes to fit takes the bar away and the position back to 0.
    box->VertScrollBar()->SetPosition(70);
    child_->SetBounds(0, 10, 50, 20);
    EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(child_->Top(), 80);
    EXPECT_EQ(box->ClientWidth(), 100);
}

TEST_F(ScrollingTest, AClickOnTheBarScrollsTheChildren)
{
    platform::ShowWindow(form_->Handle(), platform::SW_SHOW);
    WinTest::Pump();
    TScrollBox* box = Box(bsNone, 0, 150);
    platform::RECT r{};
    platform::GetWindowRect(box->Handle(), &r);
    struct Case
    {
        int x, y; // from the window's bottom-right corner
        int childTop;
    };
    const Case cases[] = {
        {-8, -8, 142}, // the down arrow: a line
        {-8, -40, 80}, // the track below the thumb: a page, to the end
        {-8, 8, 88},   // the up arrow
    };
    for (const Case& c : cases) {
        WinTest::Click({c.x < 0 ? r.right + c.x : r.left + c.x, c.y < 0 ? r.bottom + c.y : r.top + c.y});
        WinTest::Pump();
        EXPECT_EQ(child_->Top(), c.childTop) << c.x << ", " << c.y;
    }
}

TEST_F(ScrollingTest, WithoutAutoScrollTheRangeIsTheOneSet)
{
    TScrollBox* box = Box(bsNone, 0, 150);
    box->SetAutoScroll(false);
    EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
    box->VertScrollBar()->SetRange(300);
    EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    box->VertScrollBar()->SetPosition(500);
    EXPECT_EQ(box->VertScrollBar()->Position(), 200);
    EXPECT_EQ(child_->Top(), -50);
    box->VertScrollBar()->SetVisible(false);
    EXPECT_FALSE(Shown(box, platform::SB_VERT));
    EXPECT_EQ(child_->Top(), 150);
}

TEST_F(ScrollingTest, FocusingAControlOutOfViewScrollsItIn)
{
    platform::ShowWindow(form_->Handle(), platform::SW_SHOW);
    WinTest::Pump();
    TScrollBox* box = Box(bsNone, 0, 300);
    auto* top = Create<TFocusEdit>(owner_.get());
    top->SetBounds(0, 0, 50, 20);
    top->SetParent(box);
    child_->SetFocus();
    EXPECT_EQ(child_->Top(), box->ClientHeight() - 20);
    EXPECT_EQ(box->VertScrollBar()->Position(), 320 - box->ClientHeight());
    top->SetFocus();
    EXPECT_EQ(top->Top(), 0);
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    // With the margin around it, and a control taller than the view by its top.
    box->VertScrollBar()->SetMargin(5);
    child_->SetBounds(0, 300, 50, 150);
    box->ScrollInView(child_);
    EXPECT_EQ(child_->Top(), 5);
}

TEST_F(ScrollingTest, AFormFileTurnsABarOff)
{
    VclFrameTest::RegisterFrameControls();
    auto* frame = Create<VclFrameTest::TScrollFrame>(owner_.get());
    frame->SetParent(form_);
    frame->HandleNeeded();
    EXPECT_FALSE(frame->VertScrollBar()->Visible());
    EXPECT_EQ(frame->VertScrollBar()->Range(), 325);
    EXPECT_FALSE(frame->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Shown(frame, platform::SB_VERT));
    frame->VertScrollBar()->SetVisible(true);
    EXPECT_TRUE(Shown(frame, platform::SB_VERT));

    // Written back, a bar keeps what differs from its defaults, and its range only
    // where the children do not give it.
    frame->VertScrollBar()->SetVisible(false);
    frame->HorzScrollBar()->SetIncrement(16);
    const auto barLines = [&] {
        std::string text, lines;
        VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(frame), &text);
        for (std::size_t at = 0, eol; (eol = text.find("\r\n", at)) != std::string::npos; at = eol + 2)
            if (const std::string line = text.substr(at, eol + 2 - at);
                line.find("ScrollBar") != std::string::npos)
                lines += line;
        return lines;
    };
    EXPECT_EQ(barLines(), "  HorzScrollBar.Increment = 16\r\n  VertScrollBar.Visible = False\r\n");
    frame->SetAutoScroll(false);
    frame->VertScrollBar()->SetRange(500);
    EXPECT_EQ(barLines(), "  HorzScrollBar.Increment = 16\r\n  VertScrollBar.Range = 500\r\n"
                          "  VertScrollBar.Visible = False\r\n");
}

// A form's own bars take part of its client area; the alignment they ask for must
// not be lost while the narrowing's alignment is still running.
TEST_F(ScrollingTest, AFormWhoseBarsComeAndGoKeepsItsAnchoredChildrenAtTheClientEdges)
{
    TForm* form = CreateNew<TForm>(owner_.get());
    ASSERT_TRUE(form->AutoScroll());
    form->SetBounds(100, 100, 300, 200);
    form->HandleNeeded();
    form->SetClientWidth(200);
    form->SetClientHeight(95);
    auto* check = Create<TCheckBox>(owner_.get());
    check->SetBounds(10, 70, 100, 15);
    check->SetAnchors({akLeft, akBottom});
    check->SetParent(form);
    // Out at the right edge, anchored as designed: it is what the bars scroll to.
    auto* right = Create<TFocusEdit>(owner_.get());
    right->SetBounds(150, 10, 40, 20);
    right->SetParent(form);
    auto* pinned = Create<TFocusEdit>(owner_.get());
    pinned->SetBounds(170, 40, 20, 20);
    pinned->SetAnchors({akRight, akTop});
    pinned->SetParent(form);
    const int barHeight = platform::GetSystemMetrics(platform::SM_CYHSCROLL);

    form->SetWidth(form->Width() - 50);
    EXPECT_TRUE(form->HorzScrollBar()->IsScrollBarVisible());
    // The check box follows the bottom edge, so it needs no vertical bar.
    EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(form->ClientWidth(), 150);
    EXPECT_EQ(form->ClientHeight(), 95 - barHeight);
    EXPECT_EQ(form->HorzScrollBar()->Range(), 190);
    EXPECT_EQ(Rect(check), "10, " + std::to_string(95 - barHeight - 25) + ", 100, 15");
    EXPECT_EQ(Rect(pinned), "120, 40, 20, 20");
    EXPECT_EQ(Rect(right), "150, 10, 40, 20");

    form->SetWidth(form->Width() + 50);
    EXPECT_FALSE(form->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(form->ClientHeight(), 95);
    EXPECT_EQ(Rect(check), "10, 70, 100, 15");
    EXPECT_EQ(Rect(pinned), "170, 40, 20, 20");
    EXPECT_EQ(Rect(right), "150, 10, 40, 20");
    // A second round, scrolled to the right end before the bar goes: the children
    // scroll back while the bar still stands, so their rules are taken against the
    // client area they were placed in.
    form->SetWidth(form->Width() - 50);
    form->HorzScrollBar()->SetPosition(40);
    EXPECT_EQ(Rect(check), "-30, " + std::to_string(95 - barHeight - 25) + ", 100, 15");
    EXPECT_EQ(Rect(right), "110, 10, 40, 20");
    form->SetWidth(form->Width() + 50);
    EXPECT_FALSE(form->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(form->HorzScrollBar()->Position(), 0);
    EXPECT_EQ(Rect(right), "150, 10, 40, 20");
    EXPECT_EQ(Rect(check), "10, 70, 100, 15");
    EXPECT_EQ(Rect(pinned), "170, 40, 20, 20");
}

// A child anchored to the right or bottom (and not to the opposite edge) follows the
// client edge, so the automatic range leaves it out on that axis.
TEST_F(ScrollingTest, TheAutomaticRangeLeavesOutChildrenAnchoredToTheFarEdge)
{
    struct Case
    {
        TAnchors anchors;
        int horzRange, vertRange;
    };
    const Case cases[] = {
        {{akLeft, akTop}, 120, 60},
        {{akRight, akTop}, 0, 60},
        {{akLeft, akBottom}, 120, 0},
        {{akRight, akBottom}, 0, 0},
        // Stretched between both edges: it counts.
        {{akLeft, akTop, akRight, akBottom}, 120, 60},
        // Centred: it counts.
        {{}, 120, 60},
        {{akRight}, 0, 60},
    };
    TForm* form = CreateNew<TForm>(owner_.get());
    form->SetBounds(100, 100, 300, 200);
    form->HandleNeeded();
    form->SetClientWidth(200);
    form->SetClientHeight(95);
    auto* child = Create<TFocusEdit>(owner_.get());
    child->SetBounds(100, 40, 20, 20);
    child->SetParent(form);
    for (const Case& c : cases) {
        child->SetAnchors(c.anchors);
        form->Realign();
        EXPECT_EQ(form->HorzScrollBar()->Range(), c.horzRange) << &c - cases;
        EXPECT_EQ(form->VertScrollBar()->Range(), c.vertRange) << &c - cases;
    }
    // Nor does the margin past it: the child follows the client's bottom and never
    // lies beyond it.
    child->SetAnchors({akLeft, akBottom});
    form->VertScrollBar()->SetMargin(60);
    EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Rect(child), "100, 40, 20, 20");
}

TEST_F(ScrollingTest, ScaleByScalesBoundsAndFontHeights)
{
    auto* panel = Create<TScrollBox>(owner_.get());
    panel->SetBounds(20, 20, 200, 100);
    panel->SetParent(form_);
    struct Case
    {
        int left, top, width, height, fontHeight;
        bool parentFont;
        int scaledLeft, scaledTop, scaledWidth, scaledHeight, scaledFont;
    };
    // By 96 / 120, the right and bottom edges scaled as the left and top are.
    const Case cases[] = {
        {10, 10, 100, 20, -13, false, 8, 8, 80, 16, -10},
        {0, 5, 33, 33, -16, false, 0, 4, 26, 26, -13},
        // A control that follows its parent's font has it scaled with the parent's.
        {7, 3, 10, 10, -11, true, 6, 2, 8, 8, -10},
    };
    std::vector<TFocusEdit*> edits;
    for (const Case& c : cases) {
        auto* edit = Create<TFocusEdit>(owner_.get());
        edit->SetBounds(c.left, c.top, c.width, c.height);
        if (!c.parentFont)
            edit->Font()->SetHeight(c.fontHeight);
        edit->SetParent(panel);
        edits.push_back(edit);
    }
    panel->Font()->SetHeight(-13);
    panel->SetParentFont(false);
    panel->ScaleBy(96, 120);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const Case& c = cases[i];
        TFocusEdit* e = edits[i];
        EXPECT_EQ(Rect(e), std::to_string(c.scaledLeft) + ", " + std::to_string(c.scaledTop) + ", " +
                               std::to_string(c.scaledWidth) + ", " + std::to_string(c.scaledHeight))
            << i;
        EXPECT_EQ(e->Font()->Height(), c.scaledFont) << i;
    }
    EXPECT_EQ(Rect(panel), "16, 16, 160, 80");
    edits[0]->ScaleBy(120, 120);
    EXPECT_EQ(Rect(edits[0]), "8, 8, 80, 16");
}

} // namespace
