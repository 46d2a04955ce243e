#include "msgloop_test_util.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using namespace msgloop_test;

// What a window procedure saw, as "message:wParam" items.
struct Recorder
{
    std::vector<std::string> seen;

    WindowProc Proc(const char* name)
    {
        return [this, name](HWND, std::uint32_t message, WPARAM wParam, LPARAM) {
            seen.push_back(std::string(name) + ":" + std::to_string(message) + ":" + std::to_string(wParam));
            return LRESULT{0};
        };
    }
};

std::string Describe(const MSG& msg, HWND a, HWND b)
{
    const char* window = msg.hwnd == a ? "a" : msg.hwnd == b ? "b" : msg.hwnd ? "?" : "thread";
    return std::string(window) + ":" + std::to_string(msg.message) + ":" + std::to_string(msg.wParam);
}

TEST(PeekMessage, FiltersTakeOnlyTheirMessagesAndLeaveTheRestInOrder)
{
    OnOwnThread([] {
        Recorder r;
        HWND a = CreateMessageWindow(r.Proc("a"));
        HWND b = CreateMessageWindow(r.Proc("b"));
        std::vector<std::string> ran;
        PostMessage(a, WM_USER, 1, 0);
        PostMessage(b, WM_USER, 2, 0);
        PostThreadTask(GetCurrentThreadId(), [&] { ran.push_back("task"); });
        PostMessage(nullptr, WM_APP, 3, 0);
        PostMessage(a, WM_USER + 1, 4, 0);
        PostQuitMessage(9);

        MSG msg;
        struct Step
        {
            HWND hwnd;
            std::uint32_t min, max, remove;
            const char* expected; // nullptr: nothing passes
        } steps[] = {
            {b, 0, 0, PM_REMOVE, "b:1024:2"},
            {b, 0, 0, PM_REMOVE, nullptr},
            {a, WM_USER + 1, WM_USER + 1, PM_NOREMOVE, "a:1025:4"},
            {a, WM_USER + 1, WM_USER + 1, PM_REMOVE, "a:1025:4"},
            {nullptr, WM_APP, WM_APP, PM_REMOVE, "thread:32768:3"},
            {a, 0, 0, PM_REMOVE, "a:1024:1"},
            // The callable passes only the filter that takes everything; the quit
            // message only filters without window, and only after it.
            {a, 0, 0, PM_REMOVE, nullptr},
            {nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE, "thread:18:9"},
            {nullptr, 0, 0, PM_REMOVE, "thread:18:9"},
            {nullptr, 0, 0, PM_REMOVE, nullptr},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.expected ? step.expected : "nothing");
            const bool got = PeekMessage(&msg, step.hwnd, step.min, step.max, step.remove);
            ASSERT_EQ(step.expected != nullptr, got);
            if (got) {
                EXPECT_EQ(step.expected, Describe(msg, a, b));
            }
        }
        EXPECT_EQ(std::vector<std::string>{"task"}, ran);
        EXPECT_TRUE(r.seen.empty()); // PeekMessage never dispatches

        // A filter window of another thread is no filter: nothing passes.
        HWND foreign = nullptr;
        PumpThread other([&] { foreign = CreateMessageWindow({}); });
        PostMessage(a, WM_USER, 5, 0);
        EXPECT_FALSE(PeekMessage(&msg, foreign, 0, 0, PM_REMOVE));
        EXPECT_EQ(-1, GetMessage(&msg, foreign, 0, 0));
        EXPECT_EQ(err::InvalidWindowHandle, GetLastError());
        EXPECT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ("a:1024:5", Describe(msg, a, b));
    });
}

TEST(GetMessage, TheQuitMessageComesAfterEverythingPostedAndProcessMessagesStopsBeforeIt)
{
    OnOwnThread([] {
        Recorder r;
        HWND a = CreateMessageWindow(r.Proc("a"));
        PostMessage(a, WM_USER, 1, 0);
        PostQuitMessage(3);
        PostMessage(a, WM_USER, 2, 0);

        EXPECT_FALSE(ProcessMessages());
        EXPECT_EQ((std::vector<std::string>{"a:1024:1", "a:1024:2"}), r.seen);
        EXPECT_FALSE(ProcessMessages()); // still queued for the main loop

        MSG msg;
        EXPECT_EQ(0, GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(WM_QUIT, msg.message);
        EXPECT_EQ(3u, msg.wParam);
        EXPECT_TRUE(ProcessMessages());
    });
}

// A source of generated messages as the window layer's WM_PAINT: one message of
// one window of one thread while `pending`, for filters that take it.
struct Generated
{
    static inline std::atomic<std::uint32_t> thread{0};
    static inline HWND window = nullptr;
    static inline bool pending = false;
    static inline int asked = 0;
    static constexpr std::uint32_t kMessage = 0x000F; // WM_PAINT

    static bool Source(HWND hwnd, std::uint32_t min, std::uint32_t max, MSG* msg)
    {
        if (GetCurrentThreadId() != thread.load())
            return false;
        ++asked;
        if (!pending || (hwnd && hwnd != window) || ((min || max) && (kMessage < min || kMessage > max)))
            return false;
        *msg = MSG{window, kMessage, 0, 0, 0};
        return true;
    }
};

// Between the posted messages (and the quit message) and the timer ticks, GetMessage
// and PeekMessage take what the window layer generates; ProcessMessages and
// PeekQueuedMessage never ask.
TEST(GeneratedMessages, ComeAfterWhatIsPostedAndBeforeTheTicks)
{
    OnOwnThread([] {
        Recorder r;
        HWND a = CreateMessageWindow(r.Proc("a"));
        Generated::thread = GetCurrentThreadId();
        Generated::window = a;
        Generated::pending = true;
        Generated::asked = 0;
        SetGeneratedMessageSource(&Generated::Source);
        struct Reset
        {
            ~Reset() { SetGeneratedMessageSource(nullptr); }
        } reset;

        ASSERT_TRUE(SetTimer(a, 7, 10));
        PostMessage(a, WM_USER, 1, 0);
        PostMessage(a, WM_USER, 2, 0);
        std::this_thread::sleep_for(30ms); // the tick is due
        MSG msg;
        ASSERT_TRUE(PeekQueuedMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ("a:1024:1", Describe(msg, a, nullptr));
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ("a:1024:1", Describe(msg, a, nullptr));
        EXPECT_EQ(0, Generated::asked); // not while something is posted
        ASSERT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ("a:1024:2", Describe(msg, a, nullptr));
        // The generated message stands, taken out or not, and keeps the tick back.
        for (const std::uint32_t remove : {PM_NOREMOVE, PM_REMOVE, PM_REMOVE}) {
            ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, remove));
            EXPECT_EQ("a:15:0", Describe(msg, a, nullptr));
        }
        ASSERT_EQ(1, GetMessage(&msg, a, 0, 0));
        EXPECT_EQ("a:15:0", Describe(msg, a, nullptr));
        // A look at what is queued neither asks nor takes the tick; it sees the
        // quit message.
        const int askedBefore = Generated::asked;
        EXPECT_FALSE(PeekQueuedMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(askedBefore, Generated::asked);
        PostQuitMessage(4);
        ASSERT_TRUE(PeekQueuedMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(std::uint32_t(WM_QUIT), msg.message);
        EXPECT_EQ(4u, msg.wParam);
        // A filter that leaves it out sees the tick.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        EXPECT_EQ("a:275:7", Describe(msg, a, nullptr));
        // ProcessMessages delivers the tick without asking.
        const int asked = Generated::asked;
        EXPECT_TRUE(ProcessMessages());
        EXPECT_EQ(asked, Generated::asked);
        EXPECT_EQ((std::vector<std::string>{"a:275:7"}), r.seen);
        // Without it the look goes on to the ticks and then finds nothing.
        Generated::pending = false;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        KillTimer(a, 7);
        DestroyWindow(a);
    });
}

TEST(GetMessage, WaitsForAMessageFromAnotherThread)
{
    OnOwnThread([] {
        MakeQueue();
        const std::uint32_t self = GetCurrentThreadId();
        std::thread poster([self] {
            std::this_thread::sleep_for(20ms);
            PostThreadMessage(self, WM_APP + 7, 1, 2);
        });
        MSG msg;
        EXPECT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(WM_APP + 7, msg.message);
        EXPECT_EQ(1u, msg.wParam);
        EXPECT_EQ(2, msg.lParam);
        poster.join();
    });
}

[[noreturn]] void Boom()
{
    throw std::runtime_error("boom");
}

// Each case queues an item whose handler throws; a thread it starts is joined at
// the end.
struct ThrowingCase
{
    const char* name;
    std::thread (*queue)(HWND window);
};

TEST(Pump, AHandlersExceptionLeavesThroughThePumpAndTheNextPumpGoesOn)
{
    const ThrowingCase cases[] = {
        {"window message",
         [](HWND window) {
             PostMessage(window, WM_USER, 0, 0); // the window's procedure throws on WM_USER
             return std::thread();
         }},
        {"posted callable",
         [](HWND) {
             PostThreadTask(GetCurrentThreadId(), Boom);
             return std::thread();
         }},
        {"timer procedure",
         [](HWND window) {
             SetTimer(window, 1, 10, [](HWND hwnd, std::uint32_t, std::uintptr_t id, std::uint32_t) {
                 KillTimer(hwnd, id);
                 Boom();
             });
             // Wait until it is due, without taking anything out.
             EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, INFINITE));
             return std::thread();
         }},
        {"message sent from another thread",
         [](HWND window) {
             std::thread sender([window] {
                 SetLastError(err::Success);
                 EXPECT_EQ(0, SendMessage(window, WM_USER, 0, 0));
                 EXPECT_EQ(err::OperationAborted, GetLastError());
             });
             EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, INFINITE));
             return sender;
         }},
    };
    for (const ThrowingCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnOwnThread([&] {
            std::vector<std::string> seen;
            HWND window = CreateMessageWindow([&](HWND, std::uint32_t message, WPARAM, LPARAM) -> LRESULT {
                if (message == WM_USER)
                    Boom();
                seen.push_back("after");
                return 0;
            });
            std::thread started = c.queue(window);
            PostMessage(window, WM_USER + 1, 0, 0);

            try {
                ProcessMessages();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("boom", e.what());
            }
            EXPECT_TRUE(ProcessMessages());
            EXPECT_EQ(std::vector<std::string>{"after"}, seen);
            EXPECT_FALSE(GetNextTimerDeadline().has_value());
            if (started.joinable())
                started.join();
        });
    }
}

TEST(MsgWaitForMultipleObjects, ReportsTheFirstReadyDescriptorTheQueueOrTheTimeOut)
{
    OnOwnThread([] {
        MakeQueue();
        const int events[2] = {::eventfd(0, EFD_CLOEXEC), ::eventfd(0, EFD_CLOEXEC)};

        EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, events, 0));
        const auto before = Clock::now();
        EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, events, 30));
        EXPECT_GE(Clock::now() - before, 30ms);

        const std::uint64_t one = 1;
        ASSERT_EQ(8, ::write(events[1], &one, sizeof one));
        EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(2, events, INFINITE));
        ASSERT_EQ(8, ::write(events[0], &one, sizeof one));
        EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(2, events, INFINITE));
        std::uint64_t value = 0;
        ASSERT_EQ(8, ::read(events[0], &value, sizeof value));
        ASSERT_EQ(8, ::read(events[1], &value, sizeof value));

        // A message posted while waiting ends the wait; it stays queued.
        const std::uint32_t self = GetCurrentThreadId();
        std::thread poster([self] {
            std::this_thread::sleep_for(20ms);
            PostThreadMessage(self, WM_APP, 0, 0);
        });
        EXPECT_EQ(WAIT_OBJECT_0 + 2, MsgWaitForMultipleObjects(2, events, INFINITE));
        poster.join();
        MSG msg;
        EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(WM_APP, msg.message);

        ::close(events[0]);
        ::close(events[1]);
        EXPECT_EQ(WAIT_FAILED, MsgWaitForMultipleObjects(1, events, 0));
        EXPECT_EQ(err::InvalidHandle, GetLastError());
    });
}

TEST(QueueDescriptor, IsReadableWhileSomethingIsQueuedOrATimerIsDue)
{
    OnOwnThread([] {
        const int fd = GetMessageQueueDescriptor();
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(Readable(fd));
        EXPECT_FALSE(GetNextTimerDeadline().has_value());

        const std::uint32_t self = GetCurrentThreadId();
        std::thread([self] { PostThreadTask(self, [] {}); }).join();
        EXPECT_TRUE(Readable(fd));
        EXPECT_TRUE(ProcessMessages());
        EXPECT_FALSE(Readable(fd));

        // Long enough that the next tick is not due yet when the first has been
        // dispatched, even on a loaded machine.
        int ticks = 0;
        const std::uintptr_t id =
            SetTimer(nullptr, 0, 400, [&](HWND, std::uint32_t, std::uintptr_t, std::uint32_t) { ++ticks; });
        const auto due = GetNextTimerDeadline().value();
        if (Clock::now() < due) {
            EXPECT_FALSE(Readable(fd));
        }
        EXPECT_TRUE(Readable(fd, 20000ms)); // becomes readable when due
        EXPECT_GE(Clock::now(), due);
        EXPECT_EQ(0, ticks);
        EXPECT_TRUE(ProcessMessages());
        EXPECT_EQ(1, ticks);
        if (Clock::now() < GetNextTimerDeadline().value()) {
            EXPECT_FALSE(Readable(fd));
        }
        EXPECT_TRUE(KillTimer(nullptr, id));
        EXPECT_FALSE(Readable(fd));
    });
}

TEST(QueueDescriptor, WhatTheOwnerQueuesItselfMakesItReadableForItsNextWait)
{
    OnOwnThread([] {
        const int fd = GetMessageQueueDescriptor();
        ASSERT_TRUE(PostMessage(nullptr, WM_APP, 0, 0));
        // A loop asks for the descriptor before it waits; MsgWaitForMultipleObjects
        // waits on it itself.
        EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, 0));
        EXPECT_EQ(fd, GetMessageQueueDescriptor());
        EXPECT_TRUE(Readable(fd));
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(Readable(fd));
        // Posted and taken out again before any wait: nothing is left readable.
        ASSERT_TRUE(PostMessage(nullptr, WM_APP, 0, 0));
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(fd, GetMessageQueueDescriptor());
        EXPECT_FALSE(Readable(fd));
    });
}

} // namespace
