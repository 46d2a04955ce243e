/*
 * Checks that window and thread timers tick when due, reach the right target, and stay silent once
 * killed or replaced. A test arms timers, sleeps without pumping so that they fall due, then takes
 * the ticks out by hand or lets the pump deliver them. Arming and pumping share one thread, except
 * in the test that drives a pumping owner thread from outside. Sleeps can overrun, so deadlines
 * are compared with clock readings taken around the call.
 */
#include "msgloop_test_util.h"

#include <atomic>
#include <set>
#include <type_traits>
#include <vector>

namespace {

using namespace platform;
using namespace msgloop_test;

// Deadlines are steady-clock time points: a change of the wall clock cannot move them.
static_assert(
    std::is_same_v<decltype(GetNextTimerDeadline()), std::optional<std::chrono::steady_clock::time_point>>);

// The procedure from Proc captures this object by address, so the counter must stay where it is
// for as long as the window can get WM_TIMER; other messages leave it untouched.
struct TickCounter
{
    std::vector<std::uintptr_t> ticks; // the timer ids, in order

    WindowProc Proc()
    {
        return [this](HWND, std::uint32_t message, WPARAM wParam, LPARAM) {
            if (message == WM_TIMER)
                ticks.push_back(wParam);
            return LRESULT{0};
        };
    }
};

TEST(SetTimer, TicksOnlyWhileTheThreadPumpsAndOneTickStandsForAllMissedOnes)
{
    OnOwnThread([] {
        TickCounter counter;
        HWND window = CreateMessageWindow(counter.Proc());
        ASSERT_EQ(5u, SetTimer(window, 5, 20));
        std::this_thread::sleep_for(200ms); // ten intervals without pumping
        EXPECT_TRUE(counter.ticks.empty());

        // Taken before the tick is removed, because the next interval counts from the removal and
        // not from the missed schedule: the next deadline is at least this time plus 20 ms.
        const auto beforePump = Clock::now();
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(window, msg.hwnd);
        EXPECT_EQ(WM_TIMER, msg.message);
        EXPECT_EQ(5u, msg.wParam);
        DispatchMessage(&msg);
        EXPECT_EQ(std::vector<std::uintptr_t>{5}, counter.ticks);

        // No second tick is pending: the next one is a whole interval away.
        const auto next = GetNextTimerDeadline().value();
        EXPECT_GE(next, beforePump + 20ms);
        if (Clock::now() < next) {
            EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        }

        // Pumping again delivers the next tick when it is due.
        EXPECT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
        EXPECT_GE(Clock::now(), next);
        EXPECT_EQ(WM_TIMER, msg.message);
    });
}

TEST(SetTimer, IntervalsBelowTenMillisecondsAreRaisedToTen)
{
    OnOwnThread([] {
        HWND window = CreateMessageWindow({});
        // elapse is what the caller asks for and interval what must take effect: 9 becomes 10,
        // while 10 and 25 stay. The last row shows that the minimum holds for a timer without a
        // window too.
        const struct
        {
            HWND hwnd;
            std::uint32_t elapse;
            std::chrono::milliseconds interval;
        } cases[] = {
            {window, 0, 10ms},  {window, 1, 10ms},  {window, 9, 10ms},
            {window, 10, 10ms}, {window, 25, 25ms}, {nullptr, 1, 10ms},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.elapse);
            // SetTimer reads the clock at some moment between these two readings, so the deadline
            // must lie between before plus the interval and after plus the interval.
            const auto before = Clock::now();
            const std::uintptr_t id = SetTimer(c.hwnd, 1, c.elapse);
            const auto after = Clock::now();
            ASSERT_NE(0u, id);
            const auto due = GetNextTimerDeadline().value();
            EXPECT_GE(due, before + c.interval);
            EXPECT_LE(due, after + c.interval);
            // A timer left armed could supply the nearest deadline in the next round. The returned
            // id is used because a thread timer need not keep the requested 1.
            EXPECT_TRUE(KillTimer(c.hwnd, id));
        }
    });
}

TEST(SetTimer, WindowTimersKeepTheirIdsAndThreadTimersGetNewOnes)
{
    OnOwnThread([] {
        HWND window = CreateMessageWindow({});
        EXPECT_EQ(7u, SetTimer(window, 7, 1000));
        EXPECT_EQ(1u, SetTimer(window, 0, 1000)); // id 0 is a valid window timer
        const std::uintptr_t first = SetTimer(nullptr, 7, 1000);
        const std::uintptr_t second = SetTimer(nullptr, 0, 1000);
        EXPECT_NE(0u, first);
        EXPECT_NE(first, second);
        EXPECT_EQ(first, SetTimer(nullptr, first, 1000)); // names an existing one

        // Each timer can be killed exactly once. Timer 0 goes by 0 here, not by the 1 that
        // SetTimer returned for it, and first needs a single kill although it was set twice, since
        // the second call replaced it.
        for (auto [hwnd, id] :
             {std::pair{window, std::uintptr_t{7}}, std::pair{window, std::uintptr_t{0}},
              std::pair{static_cast<HWND>(nullptr), first}, std::pair{static_cast<HWND>(nullptr), second}}) {
            EXPECT_TRUE(KillTimer(hwnd, id));
            EXPECT_FALSE(KillTimer(hwnd, id));
            EXPECT_EQ(err::InvalidParameter, GetLastError());
        }
        EXPECT_FALSE(GetNextTimerDeadline().has_value());
    });
}

TEST(SetTimer, ReplacingATimerRestartsItAndDropsItsPendingTick)
{
    OnOwnThread([] {
        TickCounter counter;
        HWND window = CreateMessageWindow(counter.Proc());
        // After 30 ms the 10 ms timer is overdue, so a tick is owed at the moment the timer is set
        // again. That tick must not survive: the new deadline counts 500 ms from the second call.
        SetTimer(window, 1, 10);
        std::this_thread::sleep_for(30ms);
        const auto before = Clock::now();
        SetTimer(window, 1, 500);
        const auto due = GetNextTimerDeadline().value();
        EXPECT_GE(due, before + 500ms);
        if (Clock::now() < due) {
            EXPECT_TRUE(ProcessMessages());
            EXPECT_TRUE(counter.ticks.empty());
        }
    });
}

TEST(SetTimer, TheNextDeadlineIsThatOfTheNearestTimer)
{
    OnOwnThread([] {
        HWND window = CreateMessageWindow({});
        const auto before = Clock::now();
        SetTimer(window, 1, 5000);
        const std::uintptr_t near = SetTimer(nullptr, 0, 300);
        SetTimer(window, 2, 2000);
        const auto after = Clock::now();

        auto due = GetNextTimerDeadline().value();
        EXPECT_GE(due, before + 300ms);
        EXPECT_LE(due, after + 300ms);
        // With the 300 ms thread timer gone the 2000 ms window timer is nearest; killing that and
        // the 5000 ms one leaves no deadline at all.
        KillTimer(nullptr, near);
        due = GetNextTimerDeadline().value();
        EXPECT_GE(due, before + 2000ms);
        EXPECT_LE(due, after + 2000ms);
        KillTimer(window, 2);
        KillTimer(window, 1);
        EXPECT_FALSE(GetNextTimerDeadline().has_value());
    });
}

TEST(KillTimer, OnTheOwnerThreadNoTickArrivesAfterItReturns)
{
    OnOwnThread([] {
        TickCounter counter;
        HWND window = CreateMessageWindow(counter.Proc());
        int procTicks = 0;
        SetTimer(window, 1, 10);
        SetTimer(nullptr, 0, 10, [&](HWND, std::uint32_t, std::uintptr_t, std::uint32_t) { ++procTicks; });
        std::this_thread::sleep_for(30ms);

        // Both ticks leave the queue before their timers are killed, so clearing the queue cannot
        // stop them any more: DispatchMessage itself has to notice that the timer is gone and
        // return 0 without calling the procedure.
        MSG taken[2];
        ASSERT_TRUE(PeekMessage(&taken[0], nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
        ASSERT_TRUE(PeekMessage(&taken[1], nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
        for (const MSG& tick : taken)
            EXPECT_TRUE(KillTimer(tick.hwnd, tick.wParam));
        for (const MSG& tick : taken)
            EXPECT_EQ(0, DispatchMessage(&tick));
        std::this_thread::sleep_for(30ms);
        EXPECT_TRUE(ProcessMessages());
        EXPECT_TRUE(counter.ticks.empty());
        EXPECT_EQ(0, procTicks);
    });
}

TEST(KillTimer, FromAnotherThreadStopsTheTicksAndSetTimerFromThereStartsThem)
{
    std::atomic<int> ticks{0};
    HWND window = nullptr;
    PumpThread owner([&] {
        window = CreateMessageWindow([&](HWND, std::uint32_t message, WPARAM, LPARAM) {
            if (message == WM_TIMER)
                ++ticks;
            return LRESULT{0};
        });
    });

    ASSERT_EQ(1u, SetTimer(window, 1, 10));
    EXPECT_TRUE(Eventually([&] { return ticks >= 3; }));
    EXPECT_TRUE(KillTimer(window, 1));
    // A tick taken out before KillTimer may still be delivered; after the owner has
    // gone once round its loop, none is.
    owner.Run([] { return 0; });
    const int stopped = ticks;
    std::this_thread::sleep_for(100ms);
    owner.Run([] { return 0; });
    EXPECT_EQ(stopped, ticks.load());
    // The deadline belongs to the calling thread's queue, so it has to be asked for on the owner.
    EXPECT_FALSE(owner.Run([] { return GetNextTimerDeadline().has_value(); }));

    // Arming and killing from several threads at once leaves the queue consistent.
    std::vector<std::thread> threads;
    for (std::uintptr_t t = 0; t < 4; ++t) {
        // Each thread has an id of its own, 10 to 13, so no thread can kill or replace another's
        // timer, and every SetTimer and KillTimer in the loop must succeed whatever the
        // interleaving.
        threads.emplace_back([window, t] {
            for (int i = 0; i < 300; ++i) {
                EXPECT_EQ(10 + t, SetTimer(window, 10 + t, 10 + i % 3));
                EXPECT_TRUE(KillTimer(window, 10 + t));
            }
            SetTimer(window, 10 + t, 10);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const int before = ticks;
    EXPECT_TRUE(Eventually([&] { return ticks >= before + 8; }));
    for (std::uintptr_t t = 0; t < 4; ++t)
        EXPECT_TRUE(KillTimer(window, 10 + t));
    EXPECT_FALSE(owner.Run([] { return GetNextTimerDeadline().has_value(); }));
}

TEST(DispatchTimerTick, TheBreathDeliversOnlyItsOwnTimersTickAndLeavesTheRestInOrder)
{
    OnOwnThread([] {
        TickCounter a, b;
        HWND windowA = CreateMessageWindow(a.Proc());
        HWND windowB = CreateMessageWindow(b.Proc());
        SetTimer(windowA, 1, 10);
        SetTimer(windowA, 2, 10);
        SetTimer(windowB, 1, 10);
        PostMessage(windowA, WM_USER, 1, 0);
        PostMessage(windowB, WM_USER, 2, 0);
        PostMessage(nullptr, WM_APP, 3, 0);
        std::this_thread::sleep_for(30ms);

        const auto beforeBreath = Clock::now();
        EXPECT_TRUE(DispatchTimerTick(windowA, 1));
        EXPECT_EQ(std::vector<std::uintptr_t>{1}, a.ticks);
        EXPECT_TRUE(b.ticks.empty());
        if (Clock::now() < beforeBreath + 10ms) {
            EXPECT_FALSE(DispatchTimerTick(windowA, 1)); // its one pending tick is gone
        }
        EXPECT_FALSE(DispatchTimerTick(windowA, 3)); // no such timer

        MSG msg;
        std::vector<std::pair<HWND, std::uint32_t>> rest;
        // Five is what must be left: three posted messages and the ticks of the other two timers.
        // The bound also ends the loop, as the timers keep falling due for as long as it runs.
        while (rest.size() < 5 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.hwnd == windowA && msg.wParam == 1)
                continue; // due again meanwhile on a slow machine
            rest.emplace_back(msg.hwnd, msg.message);
        }
        ASSERT_EQ(5u, rest.size());
        EXPECT_EQ(std::pair(windowA, WM_USER), rest[0]);
        EXPECT_EQ(std::pair(windowB, WM_USER), rest[1]);
        EXPECT_EQ(std::pair(static_cast<HWND>(nullptr), WM_APP), rest[2]);
        // Posted messages come out ahead of ticks, in posting order. The order of the two ticks
        // between themselves is left open, so they are compared as a set.
        const std::set<std::pair<HWND, std::uint32_t>> timers{rest[3], rest[4]};
        EXPECT_EQ((std::set<std::pair<HWND, std::uint32_t>>{{windowA, WM_TIMER}, {windowB, WM_TIMER}}),
                  timers);
    });
}

} // namespace
