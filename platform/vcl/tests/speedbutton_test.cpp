// Speed buttons on a shown host: their groups under scripted clicks, the flat face
// under the mouse, and a disabled glyph's colours.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/buttons.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Gives each test a fresh popup host panel, puts speed buttons on it, drives them with mouse input
// at screen positions or with control messages, and checks button states, recorded clicks and the
// host's pixels. Add connects each button's OnClick to the shared clicks_ recorder, so
// clicks_.from holds the senders in the order they clicked. A test adds its buttons, calls Show,
// and only then sends input. The message queue is pumped after input, so that state is read once
// the messages have been handled.
constexpr int kHostX = 100, kHostY = 100;

struct Clicks : TObject
{
    std::vector<TObject*> from;
    void Clicked(TObject* sender) { from.push_back(sender); }
};

class SpeedButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        host_->popup = true;
        host_->SetColor(clBtnFace);
        host_->SetBounds(kHostX, kHostY, 200, 60);
    }
    void TearDown() override
    {
        // The owner frees the host and the buttons created with it, so host_ dangles until the
        // next SetUp.
        owner_.reset();
        WinTest::Pump();
    }
    TSpeedButton* Add(int left, int group = 0)
    {
        auto* b = Create<TSpeedButton>(owner_.get());
        b->SetBounds(left, 10, 23, 22);
        b->SetGroupIndex(group);
        b->SetParent(host_);
        b->OnClick = TNotifyEvent(&clicks_, &Clicks::Clicked);
        return b;
    }
    void Show()
    {
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
    }
    // Works only for direct children of the host, whose popup bounds are already screen
    // coordinates. A button at Left 30, Top 10 gives {100 + 30 + 5, 100 + 10 + 5} = {135, 115}.
    static platform::POINT At(TControl* c, int x = 5, int y = 5)
    {
        return {kHostX + c->Left() + x, kHostY + c->Top() + y};
    }
    void ClickOn(TControl* c)
    {
        WinTest::Click(At(c));
        WinTest::Pump();
    }
    // A 16 x 16 glyph: a black square inside a fuchsia border, the transparent colour.
    static void TwoColourGlyph(TSpeedButton* b)
    {
        auto glyph = CreateOwned<TBitmap>();
        glyph->SetWidth(16);
        glyph->SetHeight(16);
        glyph->Canvas()->Brush()->SetColor(clFuchsia);
        glyph->Canvas()->FillRect(TRect{0, 0, 16, 16});
        glyph->Canvas()->Brush()->SetColor(clBlack);
        glyph->Canvas()->FillRect(TRect{4, 4, 12, 12});
        b->SetGlyph(glyph.get());
    }
    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    Clicks clicks_;
};

TEST_F(SpeedButtonTest, AGroupKeepsOneButtonDown)
{
    TSpeedButton* a = Add(0, 1);
    TSpeedButton* b = Add(30, 1);
    TSpeedButton* c = Add(60, 1);
    a->SetDown(true);
    Show();
    ClickOn(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_FALSE(c->Down());
    EXPECT_EQ(clicks_.from, std::vector<TObject*>{b});
    // A click on the down button keeps it down, unless all may be up.
    ClickOn(b);
    EXPECT_TRUE(b->Down());
    b->SetAllowAllUp(true);
    ClickOn(b);
    EXPECT_FALSE(b->Down());
    // Three clicks so far: the one that put b down, the one that left it down and the one that let
    // it up. A click that changes nothing still counts.
    EXPECT_EQ(clicks_.from.size(), 3u);
    // Down from code changes the group without a click.
    ClickOn(b);
    // The click just before is the fourth and puts b down again, so this call has a button to
    // release; the count must stay at 4.
    c->SetDown(true);
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(c->Down());
    EXPECT_EQ(clicks_.from.size(), 4u);
}

TEST_F(SpeedButtonTest, APressReleasedOutsideDoesNotClick)
{
    TSpeedButton* a = Add(0);
    Show();
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, At(a));
    WinTest::Pump();
    EXPECT_EQ(a->State(), bsDown);
    // Offset 60 is well past the 23-pixel width but still over the 200-pixel host, so the release
    // lands outside the button and not outside the window.
    WinTest::MoveTo(At(a, 60, 5));
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, At(a, 60, 5));
    WinTest::Pump();
    EXPECT_TRUE(clicks_.from.empty());
    EXPECT_EQ(a->State(), bsUp);
    ClickOn(a);
    EXPECT_EQ(clicks_.from, std::vector<TObject*>{a});
}

// A class that overrides Click calls someone else: OnClick does not run.
TEST_F(SpeedButtonTest, AnOverriddenClickReplacesOnClick)
{
    struct TCallingButton : TSpeedButton
    {
        using TSpeedButton::TSpeedButton;
        int* calls = nullptr;
        // Does not call the inherited Click, so the OnClick set below stays silent. The pointer
        // must be set before the first click.
        void Click() override { ++*calls; }
    };
    int calls = 0;
    auto* b = Create<TCallingButton>(owner_.get());
    b->calls = &calls;
    b->SetBounds(0, 10, 23, 22);
    b->SetParent(host_);
    b->OnClick = TNotifyEvent(&clicks_, &Clicks::Clicked);
    Show();
    ClickOn(b);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(clicks_.from.empty());
}

TEST_F(SpeedButtonTest, FlatFacesAndADisabledGlyph)
{
    TSpeedButton* flat = Add(0);
    flat->SetFlat(true);
    TwoColourGlyph(flat);
    Show();
    auto pixels = [&] { return WinTest::Pixels(host_->Handle()); };
    auto at = [&](const std::vector<std::uint32_t>& px, int x, int y) {
        // The image is row by row and 200 pixels wide, and 10 is the button's Top. So (22, 21)
        // reads index 31 * 200 + 22 = 6222; a button with another Left would need that added.
        return px[std::size_t((10 + y) * 200 + x)];
    };
    {
        const auto px = pixels();
        EXPECT_EQ(at(px, 0, 0), 0xF0F0F0u); // nothing but the glyph
        EXPECT_EQ(at(px, 22, 21), 0xF0F0F0u);
        EXPECT_EQ(at(px, 11, 11), 0x000000u);
        EXPECT_EQ(at(px, 4, 11), 0xF0F0F0u); // the glyph's border is transparent
    }
    // Sent straight to the button, so the hover look does not depend on where the real cursor is.
    flat->Perform(CM_MOUSEENTER, 0, 0);
    WinTest::Pump();
    {
        const auto px = pixels();
        EXPECT_EQ(at(px, 0, 0), 0xFFFFFFu); // the raised inner edge
        EXPECT_EQ(at(px, 22, 21), 0xA0A0A0u);
    }
    flat->Perform(CM_MOUSELEAVE, 0, 0);
    flat->SetEnabled(false);
    WinTest::Pump();
    const auto px = pixels();
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 23; ++x)
            colours.insert(at(px, x, y));
    // The comparison is exact over all 23 x 22 pixels: a leftover black or fuchsia pixel fails it,
    // and so does a missing highlight or shadow colour.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0xF0F0F0, 0xFFFFFF, 0xA0A0A0}));
}

} // namespace
