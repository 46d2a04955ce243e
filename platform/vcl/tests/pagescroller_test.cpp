// The page scroller on a shown form: the buttons that show, a held press scrolling
// again and again, the end of the scrolling, and OnScroll's step.
#include "forms_test_classes.h"
#include "stdctrls_fixture.h"

#include <platform/vcl/comctrls.h>
#include <platform/vcl/extctrls.h>

#include <chrono>

namespace {

using namespace Vcl;
using VclFormsTest::TSink;
using VclStdTest::StdControlsTest;
using Clock = std::chrono::steady_clock;

class PageScrollerTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        StdControlsTest::SetUp();
        scroller_ = Make<TPageScroller>("Scroller", form_, 0, 0);
        scroller_->SetBounds(10, 10, 200, 25);
        panel_ = Make<TPanel>("Wide", scroller_, 0, 0);
        panel_->SetBounds(0, 0, 500, 25);
        scroller_->SetControl(panel_);
        WinTest::Pump();
    }
    // Presses (or releases) the left button at the scroller's window point.
    void Press(int x, bool down)
    {
        platform::RECT r{};
        platform::GetWindowRect(scroller_->Handle(), &r);
        const platform::POINT p{r.left + x, r.top + 12};
        WinTest::MoveTo(p);
        WinTest::Button(down ? platform::MOUSEEVENTF_LEFTDOWN : platform::MOUSEEVENTF_LEFTUP, p);
    }
    // The application's loop until `done` or the guard's milliseconds.
    static bool Loop(const std::function<bool()>& done, int guard)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(guard);
        while (Clock::now() < end) {
            WinTest::Pump(5);
            if (done())
                return true;
        }
        return false;
    }
    TPageScroller* scroller_ = nullptr;
    TPanel* panel_ = nullptr;
};

TEST_F(PageScrollerTest, AHeldButtonScrollsUntilTheEnd)
{
    EXPECT_FALSE(scroller_->AutoScroll());
    EXPECT_FALSE(scroller_->ButtonVisible(0));
    EXPECT_TRUE(scroller_->ButtonVisible(1));
    EXPECT_EQ(scroller_->ClientWidth(), 200 - 12);
    EXPECT_EQ(panel_->Left(), 0);

    Press(200 - 6, true);
    ASSERT_TRUE(Loop([&] { return scroller_->Position() >= 16; }, 5000)) << "the press did not scroll again";
    EXPECT_EQ(scroller_->Position() % 8, 0);
    EXPECT_TRUE(scroller_->ButtonVisible(0));
    EXPECT_EQ(scroller_->ClientWidth(), 200 - 24);
    EXPECT_EQ(panel_->Left(), -scroller_->Position());
    Press(200 - 6, false);
    Loop([] { return false; }, 100);
    const int released = scroller_->Position();
    Loop([] { return false; }, 200);
    EXPECT_EQ(scroller_->Position(), released) << "scrolled after the release";

    // The buttons in the scroller's non-client area: the face in a shadow frame and
    // the arrow in the middle.
    platform::UpdateWindow(scroller_->Handle());
    WinTest::Pump();
    const auto pixels = WinTest::Pixels(scroller_->Handle(), true);
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * 200 + x)]; };
    EXPECT_EQ(at(0, 0), 0xA0A0A0u);
    EXPECT_EQ(at(200 - 1, 24), 0xA0A0A0u);
    EXPECT_EQ(at(3, 5), 0xF0F0F0u);
    EXPECT_EQ(at(12 / 2 - 1, 25 / 2), 0x000000u) << "the left arrow's tip";

    // The end: the room between the buttons there is all but the left button.
    scroller_->SetPosition(10000);
    EXPECT_EQ(scroller_->Position(), 500 - (200 - 12));
    EXPECT_FALSE(scroller_->ButtonVisible(1));
    scroller_->SetPosition(-5);
    EXPECT_EQ(scroller_->Position(), 0);
    EXPECT_FALSE(scroller_->ButtonVisible(0));
}

TEST_F(PageScrollerTest, OnScrollSetsTheStep)
{
    std::vector<int> steps;
    int next = 3;
    TSink<void(TObject*, TShiftState, int, int, TPageScrollerOrientation, int&)> scroll(
        [&](TObject*, TShiftState, int, int, TPageScrollerOrientation o, int& delta) {
            EXPECT_EQ(o, soHorizontal);
            steps.push_back(delta);
            delta = next;
        });
    scroller_->OnScroll = scroll.Event();
    Press(200 - 6, true);
    ASSERT_TRUE(Loop([&] { return steps.size() >= 2; }, 5000));
    EXPECT_EQ(steps[0], 8);
    EXPECT_EQ(scroller_->Position() % 3, 0);
    next = 0; // stops it
    ASSERT_TRUE(Loop([&] { return steps.size() >= 3; }, 5000));
    const int stopped = scroller_->Position();
    const std::size_t calls = steps.size();
    Loop([] { return false; }, 200);
    EXPECT_EQ(scroller_->Position(), stopped);
    EXPECT_EQ(steps.size(), calls);
    Press(200 - 6, false);
}

} // namespace
