// The two loops keeping each other alive: timers and posted messages inside Qt's
// loop and inside GetMessageW, messages from other threads, and exceptions.
#include "winuser_test_util.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace WinTest;
using Clock = std::chrono::steady_clock;

namespace {

class LoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Rec().Clear();
        TestClass(u"T");
        top_.hwnd = Popup(u"T", 0, 0, 100, 100);
        Pump(0);
        Rec().log.clear();
    }
    void TearDown() override
    {
        Rec().answer = nullptr; // it may hold references to the test's own variables
        Rec().Clear();
        if (IsWindow(top_))
            DestroyWindow(top_);
        Pump(0);
    }
    Owned top_;
};

bool Seen(HWND hwnd, UINT message)
{
    return First(hwnd, message).has_value();
}

// Waits inside Qt's loop until the window got the message, at most `guard`.
bool PumpUntil(HWND hwnd, UINT message, std::chrono::milliseconds guard = std::chrono::seconds(10))
{
    const auto end = Clock::now() + guard;
    while (!Seen(hwnd, message) && Clock::now() < end)
        Pump(5);
    return Seen(hwnd, message);
}

// One step of the loop under test: Qt's loop for a moment, or one GetMessageW and
// its dispatch.
void PumpOnce(bool qt)
{
    MSG msg;
    if (qt)
        Pump(5);
    else if (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
}

TEST_F(LoopTest, ATimerFiresInQtsLoopAndInGetMessage)
{
    const auto armed = Clock::now();
    ASSERT_TRUE(SetTimer(top_, 1, 200));
    ASSERT_TRUE(PumpUntil(top_, WM_TIMER));
    EXPECT_GE(Clock::now() - armed, std::chrono::milliseconds(200));
    KillTimer(top_, 1);

    Rec().log.clear();
    const auto again = Clock::now();
    ASSERT_TRUE(SetTimer(top_, 2, 200));
    MSG msg;
    while (!Seen(top_, WM_TIMER) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_GE(Clock::now() - again, std::chrono::milliseconds(200));
    EXPECT_EQ(First(top_, WM_TIMER)->wParam, 2u);
    KillTimer(top_, 2);
}

TEST_F(LoopTest, GetMessageLetsQtPaintAndAnswersPendingPaints)
{
    InvalidateRect(top_, nullptr, 1);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.hwnd, top_.hwnd);
    DispatchMessageW(&msg); // the default procedure validates
    RECT r;
    EXPECT_FALSE(GetUpdateRect(top_, &r, 0));
    PostQuitMessage(3);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

// The order of a Windows queue: posted (and input) messages, then WM_PAINT, then
// WM_TIMER, whether the loop peeks or gets; Qt's painting in between sends nothing.
TEST_F(LoopTest, PaintComesAfterPostedMessagesAndBeforeTimers)
{
    for (const bool peek : {true, false}) {
        SCOPED_TRACE(peek ? "PeekMessageW" : "GetMessageW");
        Rec().log.clear();
        PostMessageW(top_, WM_USER + 1, 0, 0);
        InvalidateRect(top_, nullptr, 0);
        ASSERT_TRUE(SetTimer(top_, 1, 1));
        PostMessageW(top_, WM_USER + 2, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto end = Clock::now() + std::chrono::seconds(10);
        MSG msg;
        while (!Seen(top_, WM_TIMER) && Clock::now() < end) {
            if (peek ? PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0
                     : GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        }
        KillTimer(top_, 1);
        EXPECT_EQ(Messages(top_, {WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}),
                  (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
    }
}

// A pump that peeks for other messages only leaves the window's painting waiting,
// even though Qt paints (from the window's surface) meanwhile.
TEST_F(LoopTest, APeekForOtherMessagesPaintsNothing)
{
    InvalidateRect(top_, nullptr, 0);
    MSG msg;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(PeekMessageW(&msg, top_, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_TRUE(Messages(top_, {WM_PAINT}).empty());
    RECT r;
    EXPECT_TRUE(GetUpdateRect(top_, &r, 0));
    ASSERT_TRUE(PeekMessageW(&msg, top_, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.hwnd, top_.hwnd);
    // Back in Qt's loop, the window is painted.
    EXPECT_TRUE(PumpUntil(top_, WM_PAINT));
}

// A timer that is due again whenever its handler returns (which invalidates the
// window) still leaves room for painting between its ticks, in a GetMessageW loop
// and in Qt's loop alike.
TEST_F(LoopTest, AnAlwaysDueTimerLeavesRoomForPainting)
{
    for (const bool qt : {false, true}) {
        SCOPED_TRACE(qt ? "winuser::ProcessEvents" : "GetMessageW");
        Rec().log.clear();
        Rec().answer = [](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_TIMER) {
                InvalidateRect(hwnd, nullptr, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(15)); // past the interval
                return 0;
            }
            return std::nullopt;
        };
        ASSERT_TRUE(SetTimer(top_, 2, 0));
        const auto ticks = [&] { return Messages(top_, {WM_TIMER}).size(); };
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (ticks() < 4 && Clock::now() < end)
            PumpOnce(qt);
        KillTimer(top_, 2);
        Rec().answer = nullptr;
        const std::vector<UINT> seen = Messages(top_, {WM_TIMER, WM_PAINT});
        ASSERT_GE(ticks(), 4u);
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_FALSE(seen[i - 1] == WM_TIMER && seen[i] == WM_TIMER)
                << "two ticks without a paint at " << i;
    }
}

// A timer whose handler outlasts its interval is due again whenever the handler
// returns, so the queue is never empty; Qt still gets its turn before each tick, and
// what it delivers (a posted Qt event, standing for input read from the display)
// comes within a tick or two, in a GetMessageW loop and in Qt's loop alike. The
// handler kills the timer after a fixed count of ticks, so a starved loop ends too.
TEST_F(LoopTest, ABusyTimerLeavesQtATurnBetweenItsTicks)
{
    for (const bool qt : {false, true}) {
        SCOPED_TRACE(qt ? "winuser::ProcessEvents" : "GetMessageW");
        Rec().log.clear();
        constexpr std::size_t kLastTick = 12;
        std::size_t ticks = 0;
        std::optional<std::size_t> postedAt, deliveredAt;
        Rec().answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_TIMER)
                return std::nullopt;
            if (++ticks == 2) {
                postedAt = ticks;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&, hwnd] {
                        deliveredAt = ticks;
                        PostMessageW(hwnd, WM_USER + 9, 0, 0);
                    },
                    Qt::QueuedConnection);
            }
            if (ticks == kLastTick)
                KillTimer(hwnd, 3);
            // Busy past the interval: the next tick is due when the handler returns.
            const auto until = Clock::now() + std::chrono::milliseconds(25);
            while (Clock::now() < until) {
            }
            return 0;
        };
        ASSERT_TRUE(SetTimer(top_, 3, 10));
        while (ticks < kLastTick && !Seen(top_, WM_USER + 9))
            PumpOnce(qt);
        KillTimer(top_, 3);
        Rec().answer = nullptr;
        ASSERT_TRUE(postedAt.has_value());
        ASSERT_TRUE(deliveredAt.has_value()) << "Qt got no turn in " << ticks << " ticks";
        EXPECT_LE(*deliveredAt - *postedAt, 1u);
        EXPECT_TRUE(Seen(top_, WM_USER + 9));
    }
}

// A window pumped only through Qt's loop (as the tests' Pump does) is painted by it,
// after the messages posted before and after the window became invalid.
TEST_F(LoopTest, QtsLoopPaintsAfterThePostedMessages)
{
    PostMessageW(top_, WM_USER + 1, 0, 0);
    InvalidateRect(top_, nullptr, 0);
    PostMessageW(top_, WM_USER + 2, 0, 0);
    ASSERT_TRUE(PumpUntil(top_, WM_PAINT));
    EXPECT_EQ(Messages(top_, {WM_USER + 1, WM_USER + 2, WM_PAINT}),
              (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT}));
    RECT r;
    EXPECT_FALSE(GetUpdateRect(top_, &r, 0));
}

TEST_F(LoopTest, GetMessageLetsQtDeliverItsOwnEventsWhileItWaits)
{
    // Only a Qt timer, run by Qt's loop, posts the message GetMessageW waits for.
    const HWND hwnd = top_.hwnd;
    QTimer::singleShot(50, [hwnd] { PostMessageW(hwnd, WM_USER + 5, 0, 0); });
    MSG msg;
    do {
        ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
        DispatchMessageW(&msg);
    } while (msg.message != WM_USER + 5);
    EXPECT_EQ(msg.hwnd, hwnd);
}

TEST_F(LoopTest, WaitMessageReturnsOnceSomethingIsQueuedAndTakesNothingOut)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // Posted from another thread while the wait runs, and already queued.
    const HWND hwnd = top_.hwnd;
    std::thread other([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageW(hwnd, WM_USER + 6, 0, 0);
    });
    ASSERT_TRUE(WaitMessage());
    other.join();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 6));
    PostMessageW(hwnd, WM_USER + 7, 0, 0);
    ASSERT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 7));
}

TEST_F(LoopTest, RunEventLoopEndsWithTheQuitMessage)
{
    PostMessageW(top_, WM_USER, 0, 0);
    Rec().answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER)
            PostQuitMessage(9);
        return std::nullopt;
    };
    EXPECT_EQ(winuser::RunEventLoop(), 9);
    EXPECT_TRUE(Seen(top_, WM_USER));
}

TEST_F(LoopTest, MessagesFromAnotherThreadReachTheWindowOnItsOwnThreadConcurrency)
{
    const auto uiThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    Rec().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER || m == WM_USER + 1)
            ranOn.push_back(std::this_thread::get_id());
        return m == WM_USER + 1 ? std::optional<LRESULT>(77) : std::nullopt;
    };
    const HWND hwnd = top_.hwnd;
    LRESULT answered = 0;
    std::thread other([&] {
        PostMessageW(hwnd, WM_USER, 1, 2);
        answered = SendMessageW(hwnd, WM_USER + 1, 0, 0);
    });
    ASSERT_TRUE(PumpUntil(hwnd, WM_USER + 1));
    other.join();
    EXPECT_EQ(answered, 77);
    ASSERT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(ranOn[0], uiThread);
    EXPECT_EQ(ranOn[1], uiThread);
}

TEST_F(LoopTest, AnExceptionOfAProcedureLeavesThroughThePumpNotThroughQt)
{
    // Thrown by a message the queue delivers inside Qt's loop, and by one that Qt's
    // delivery of the click asks for at once.
    for (const UINT thrower : {UINT(WM_LBUTTONDOWN), UINT(WM_NCHITTEST)}) {
        Rec().log.clear();
        Rec().answer = [thrower](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == thrower)
                throw std::runtime_error("from the procedure");
            return std::nullopt;
        };
        Click(POINT{50, 50}, 40000 + thrower);
        EXPECT_THROW(Pump(50), std::runtime_error) << thrower;
        Rec().answer = nullptr;
        EXPECT_NO_THROW(Pump(10)); // raised once
        MoveTo(POINT{500, 500}, 41000 + thrower);
        Pump(0);
    }
}

} // namespace
