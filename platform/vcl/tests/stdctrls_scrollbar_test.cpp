// Scroll bars on a shown form: the events of clicks on the arrows and the track, the
// held arrow's repeat, OnScroll's say over the position and the range's errors.
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

#include <chrono>
#include <thread>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;
using VclTest::Raised;
using Events = std::vector<std::string>;

// Indexed by the numeric value of TScrollCode, so the names must stay in the order of that
// enumeration.
constexpr const char* kCodes[] = {"scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition",
                                  "scTrack",  "scTop",      "scBottom", "scEndScroll"};

// Records OnScroll and OnChange, and answers OnScroll with `answer` when set.
class TScrollLog : public TObject
{
public:
    Events lines;
    // A negative value leaves the position alone, which keeps 0 usable as an answer.
    int answer = -1;
    // Logs the position as it was proposed, before the answer replaces it through the reference; a
    // logged line therefore never shows the answer.
    void Scroll(TObject*, TScrollCode code, int& position)
    {
        lines.push_back(std::string("OnScroll ") + kCodes[int(code)] + " " + std::to_string(position));
        if (answer >= 0)
            position = answer;
    }
    void Change(TObject* sender)
    {
        lines.push_back("OnChange " + std::to_string(static_cast<TScrollBar*>(sender)->Position()));
    }
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
};

// A horizontal bar, 0 ... 100, steps of 5 and 20, at 50.
class ScrollBarTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        StdControlsTest::SetUp();
        bar_ = Make<TScrollBar>("sb", form_, 10, 10);
        bar_->SetWidth(200);
        bar_->SetSmallChange(5);
        bar_->SetLargeChange(20);
        bar_->SetPosition(50);
        // The handlers are attached after the position is set, so the setup's own change to 50 is
        // not in the log when a test begins.
        bar_->OnScroll = TScrollEvent(&log_, &TScrollLog::Scroll);
        bar_->OnChange = TNotifyEvent(&log_, &TScrollLog::Change);
        WinTest::Pump();
        arrow_ = bar_->Height(); // the arrows are square
    }
    // Converts a point of the bar to screen coordinates, in which the simulated mouse moves and
    // presses are given.
    platform::POINT Screen(int x, int y)
    {
        platform::POINT p{x, y};
        platform::ClientToScreen(bar_->Handle(), &p);
        return p;
    }
    TScrollBar* bar_ = nullptr;
    TScrollLog log_;
    int arrow_ = 0;
};

TEST_F(ScrollBarTest, ClicksOnTheArrowAndTheTrackStepByTheChanges)
{
    // Half an arrow's length in from the right end is the middle of the right arrow. One small
    // step makes 50 + 5 = 55, and the scroll event comes before the change it leads to.
    ClickAt(bar_->Handle(), bar_->Width() - arrow_ / 2, bar_->Height() / 2);
    EXPECT_EQ(log_.lines, (Events{"OnScroll scLineDown 55", "OnChange 55", "OnScroll scEndScroll 55"}));
    EXPECT_EQ(bar_->Position(), 55);

    bar_->SetPosition(50);
    // Cleared after SetPosition, so that nothing logged by that call mixes with the click's
    // events.
    log_.lines.clear();
    // Three pixels short of the right arrow is track beyond the thumb, so the click pages: 50 + 20
    // = 70.
    ClickAt(bar_->Handle(), bar_->Width() - arrow_ - 3, bar_->Height() / 2);
    EXPECT_EQ(log_.lines, (Events{"OnScroll scPageDown 70", "OnChange 70", "OnScroll scEndScroll 70"}));

    // OnScroll's answer is clamped.
    log_.answer = 200;
    log_.lines.clear();
    // The bar stands at 70 here, so the step alone would give 75; the handler's 200 replaces that
    // and is cut to the maximum of 100.
    ClickAt(bar_->Handle(), bar_->Width() - arrow_ / 2, bar_->Height() / 2);
    EXPECT_EQ(bar_->Position(), 100);
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsUntilItsRelease)
{
    const platform::POINT arrow = Screen(bar_->Width() - arrow_ / 2, bar_->Height() / 2);
    WinTest::MoveTo(arrow);
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, arrow);
    // Counts by prefix because each repeat reports another position: 55, 60, 65 and so on.
    const auto steps = [&] {
        return int(std::count_if(log_.lines.begin(), log_.lines.end(), [](const std::string& l) {
            return l.rfind("OnScroll scLineDown", 0) == 0;
        }));
    };
    // The press's step, then two repeats; the guard only ends a hang.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (steps() < 3 && std::chrono::steady_clock::now() < guard)
        WinTest::Pump(10);
    // Stops the test here if the guard ran out, as the checks after the release mean nothing
    // without repeats.
    ASSERT_GE(steps(), 3);
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, arrow);
    WinTest::Pump();
    // The count is taken once the release has been handled; the pause then gives a repeat timer
    // that is still running time to show itself.
    const int held = steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WinTest::Pump();
    EXPECT_EQ(steps(), held);
    EXPECT_EQ(log_.Count("OnScroll scEndScroll " + std::to_string(bar_->Position())), 1);
    EXPECT_EQ(log_.lines.back(), "OnScroll scEndScroll " + std::to_string(bar_->Position()));
}

TEST_F(ScrollBarTest, ParamsOutOfRangeRaiseAndChangeNothing)
{
    // The arguments are position, minimum and maximum, so this asks for a minimum of 10 above a
    // maximum of 5.
    EXPECT_EQ(Raised([&] { bar_->SetParams(0, 10, 5); }),
              "EInvalidOperation: Scrollbar property out of range");
    EXPECT_EQ(Raised([&] { bar_->SetPageSize(101); }), "EInvalidOperation: Scrollbar property out of range");
    EXPECT_EQ(Raised([&] { bar_->SetPageSize(-1); }), "EInvalidOperation: Scrollbar property out of range");
    EXPECT_EQ(bar_->Min(), 0);
    EXPECT_EQ(bar_->Max(), 100);
    EXPECT_EQ(bar_->Position(), 50);
    // A position beyond a valid range is no error but is clamped: 500 becomes 60. The control's
    // own scroll information is read afterwards to see that the new range reached the window too.
    bar_->SetParams(500, 0, 60);
    EXPECT_EQ(bar_->Position(), 60);
    platform::SCROLLINFO info{sizeof info, platform::SIF_ALL};
    platform::GetScrollInfo(bar_->Handle(), platform::SB_CTL, &info);
    EXPECT_EQ(info.nMax, 60);
    EXPECT_EQ(info.nPos, 60);
}

TEST_F(ScrollBarTest, AVerticalKindTurnsTheSize)
{
    // Both sizes are saved first, since changing the kind exchanges them.
    const int w = bar_->Width(), h = bar_->Height();
    bar_->SetKind(sbVertical);
    EXPECT_EQ(bar_->Width(), h);
    EXPECT_EQ(bar_->Height(), w);
    EXPECT_NE(Style(bar_->Handle()) & platform::SBS_VERT, 0u);
}

} // namespace
