// The control bar on a shown form: bands in rows by their controls' Top and Left, the
// overlap rule, the automatic height, and a drag by a grabber.
#include "stdctrls_fixture.h"

#include <platform/vcl/comctrls.h>
#include <platform/vcl/extctrls.h>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;

class ControlBarTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        StdControlsTest::SetUp();
        bar_ = Make<TControlBar>("Bars", form_, 0, 0);
        bar_->SetAlign(alTop);
        bar_->SetAutoSize(true);
    }
    TToolBar* Tool(const char* name, int left, int top)
    {
        TToolBar* t = Create<TToolBar>(owner_.get());
        t->SetName(name);
        t->SetAlign(alNone);
        t->SetFlat(true);
        t->SetEdgeBorders({});
        t->SetBounds(left, top, 60, 22);
        t->SetParent(bar_);
        return t;
    }
    TControlBar* bar_ = nullptr;
};

TEST_F(ControlBarTest, BandsLieInRowsInTheOrderOfLeft)
{
    TToolBar* first = Tool("First", 200, 0);
    TToolBar* second = Tool("Second", 0, 0);
    TToolBar* third = Tool("Third", 90, 0);
    struct Case
    {
        TToolBar* bar;
        int left;
    };
    for (const Case& c : {Case{second, 11}, Case{third, 90}, Case{first, 200}}) {
        EXPECT_EQ(c.bar->Left(), c.left) << c.bar->Name().c_str();
        EXPECT_EQ(c.bar->Top(), 2);
        EXPECT_EQ(bar_->BandRect(c.bar), (TRect{c.left - 11, 0, c.left + 62, 26}));
    }
    EXPECT_EQ(bar_->ClientHeight(), 26);
    EXPECT_EQ(bar_->Height(), 26 + 4);

    // Overlapping the band before it: it starts right after that one.
    third->SetLeft(50);
    EXPECT_EQ(third->Left(), 11 + 62 + 11);
    // A second row, and the bar 26 higher.
    TToolBar* fourth = Tool("Fourth", 0, 30);
    EXPECT_EQ(fourth->Top(), 26 + 2);
    EXPECT_EQ(fourth->Left(), 11);
    EXPECT_EQ(bar_->Height(), 2 * 26 + 4);

    // The band's frame and its grabber's edges: BDR_RAISEDINNER.
    platform::UpdateWindow(bar_->Handle());
    WinTest::Pump();
    const auto pixels = WinTest::Pixels(bar_->Handle());
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * bar_->ClientWidth() + x)]; };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(3, 2), 0xFFFFFFu);
    EXPECT_EQ(at(5, 10), 0xA0A0A0u);
    EXPECT_EQ(at(4, 10), 0xF0F0F0u);
}

TEST_F(ControlBarTest, AGrabberDragsItsBand)
{
    TToolBar* a = Tool("A", 0, 0);
    TToolBar* b = Tool("B", 150, 0);
    WinTest::Pump();
    // The grabber's middle, fixed before the press.
    const auto drag = [&](int dx, int dy) {
        const platform::POINT from{b->Left() - 6, 12};
        DragAt(bar_->Handle(), from, platform::POINT{from.x + dx, from.y + dy});
    };
    drag(40, 0);
    EXPECT_EQ(b->Left(), 190);
    EXPECT_EQ(a->Left(), 11) << "the other band stays";

    // Across half a row: into the next one.
    drag(0, 20);
    EXPECT_EQ(b->Top(), 26 + 2);
    EXPECT_EQ(bar_->Height(), 2 * 26 + 4);
}

} // namespace
