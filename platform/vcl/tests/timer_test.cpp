// The timer while the loop pumps: its ticks, what stops it, a failing handler and a
// slow one. Intervals are checked as lower bounds on the steady clock.
#include "vcl_test_classes.h"
#include "winuser_test_util.h"
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace Vcl;
using Clock = std::chrono::steady_clock;

struct Ticks : TObject
{
    std::vector<Clock::time_point> at;
    int sleepFirstMs = 0;
    bool raise = false;
    void Tick(TObject*)
    {
        at.push_back(Clock::now());
        if (raise)
            throw Exception("tick failed");
        if (sleepFirstMs && at.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepFirstMs));
    }
};

// Pumps until `count` ticks arrived or the guard ran out.
bool PumpUntil(const Ticks& ticks, std::size_t count, std::chrono::seconds guard = std::chrono::seconds(5))
{
    const auto end = Clock::now() + guard;
    while (ticks.at.size() < count && Clock::now() < end)
        WinTest::Pump(5);
    return ticks.at.size() >= count;
}

TEST(Timer, TicksWhileTheLoopRunsAtTheInterval)
{
    TOwnedPtr<TTimer> timer = CreateOwned<TTimer>(nullptr);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    Ticks ticks;
    timer->SetInterval(20);
    const Clock::time_point armed = Clock::now();
    timer->SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    ASSERT_TRUE(PumpUntil(ticks, 2));
    // The ticks keep their schedule from the start: the n-th is due n intervals later.
    EXPECT_GE(ticks.at[0] - armed, std::chrono::milliseconds(20));
    EXPECT_GE(ticks.at[1] - armed, std::chrono::milliseconds(40));

    // Stopped: disabled, without a handler, or with an interval of 0.
    const struct
    {
        const char* name;
        std::function<void(TTimer&)> stop;
    } stops[] = {
        {"disabled", [](TTimer& t) { t.SetEnabled(false); }},
        {"no handler", [](TTimer& t) { t.SetOnTimer(nullptr); }},
        {"interval 0", [](TTimer& t) { t.SetInterval(0); }},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.name);
        Ticks quiet;
        TOwnedPtr<TTimer> t = CreateOwned<TTimer>(nullptr);
        t->SetInterval(20);
        t->SetOnTimer(TNotifyEvent(&quiet, &Ticks::Tick));
        s.stop(*t);
        const auto end = Clock::now() + std::chrono::milliseconds(200);
        while (Clock::now() < end)
            WinTest::Pump(10);
        EXPECT_TRUE(quiet.at.empty());
    }
}

TEST(Timer, AFailingHandlerReachesTheApplicationAndTheTimerGoesOn)
{
    struct Catcher : TObject
    {
        int caught = 0;
        void Caught(TObject*, Exception&) { ++caught; }
    } catcher;
    Application->OnException = TExceptionEvent(&catcher, &Catcher::Caught);
    TOwnedPtr<TTimer> timer = CreateOwned<TTimer>(nullptr);
    Ticks ticks;
    ticks.raise = true;
    timer->SetInterval(20);
    timer->SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    const bool arrived = PumpUntil(ticks, 2);
    Application->OnException = nullptr;
    ASSERT_TRUE(arrived);
    EXPECT_GE(catcher.caught, 2);
}

// A handler slower than the interval finds one tick waiting afterwards, not one for
// each interval it took.
TEST(Timer, ASlowHandlerGetsNoQueueOfTicks)
{
    TOwnedPtr<TTimer> timer = CreateOwned<TTimer>(nullptr);
    Ticks ticks;
    ticks.sleepFirstMs = 120;
    timer->SetInterval(20);
    timer->SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    ASSERT_TRUE(PumpUntil(ticks, 1));
    WinTest::Pump(0); // what was queued meanwhile
    EXPECT_LE(ticks.at.size(), 2u);
}

} // namespace
