// The radio group on a shown host: its buttons' places, a click, and the clamped
// ItemIndex and Columns.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/extctrls.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Checks a radio group against the font it draws with, then drives it with a real mouse click and
// with out-of-range settings. The expected button places are worked out from the text height, so
// they hold for whatever font the machine gives. The click travels through the message queue to
// OnClick, which the Clicks object counts. The owner holds host and group, and the later steps
// build on the index the earlier ones left.
struct Clicks : TObject
{
    int count = 0;
    void Clicked(TObject*) { ++count; }
};

TEST(RadioGroupBox, ButtonsInColumnsAndTheCheckedItem)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* host = Create<TTestPanel>(owner.get());
    host->popup = true;
    host->SetBounds(100, 100, 300, 150);
    auto* group = Create<TRadioGroup>(owner.get());
    group->SetParent(host);
    group->SetBounds(0, 0, 185, 105);
    Clicks clicks;
    group->OnClick = TNotifyEvent(&clicks, &Clicks::Clicked);
    group->Items()->Add("a");
    group->Items()->Add("b");
    group->Items()->Add("c");
    EXPECT_EQ(group->ItemIndex(), -1);
    ASSERT_EQ(group->ButtonCount(), 3);

    const platform::HDC dc = platform::GetDC(nullptr);
    // GetTextMetricsW measures the font selected into the DC, so the group's font goes in first
    // and the old one goes back before the DC is released.
    const platform::HGDIOBJ old = platform::SelectObject(dc, group->Font()->Handle());
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(dc, &tm);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    // With t = 14, 86 pixels are left for three buttons: height 28, remainder 2, half of which
    // moves top from 15 to 16. The buttons then start at 16, 44 and 72.
    const int t = tm.tmHeight, height = (105 - t - 5) / 3, top = t + 1 + ((105 - t - 5) % 3) / 2;
    for (int i = 0; i < 3; ++i) {
        TRadioButton* b = group->Buttons(i);
        EXPECT_EQ(b->BoundsRect(), (TRect{8, top + i * height, 8 + 175, top + (i + 1) * height})) << i;
        EXPECT_EQ(b->Owner(), nullptr);
    }

    platform::ShowWindow(host->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    TRadioButton* b = group->Buttons(1);
    // The click is in screen coordinates: the host's 100, 100 plus the button's place in a group
    // that sits at the host's origin.
    WinTest::Click({100 + b->Left() + 5, 100 + b->Top() + b->Height() / 2});
    WinTest::Pump();
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(clicks.count, 1);

    group->SetItemIndex(7);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_TRUE(group->Buttons(2)->Checked());
    EXPECT_FALSE(b->Checked());
    group->SetColumns(0);
    EXPECT_EQ(group->Columns(), 1);
    group->SetColumns(20);
    EXPECT_EQ(group->Columns(), 16);
    // Changed items keep a still valid index.
    group->Items()->Add("d");
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(group->ButtonCount(), 4);
    EXPECT_TRUE(group->Buttons(2)->Checked());
    // Clicks was declared after owner and would be destroyed before it, so the group that points
    // to it goes first here.
    owner.reset();
    WinTest::Pump();
}

} // namespace
