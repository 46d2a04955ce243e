/*
 * Checks how posted and sent messages reach a window's procedure, and what becomes of them when
 * the window or its thread goes away. Posted messages wait in the owner thread's queue until it
 * pumps. A sent one runs at once on the owner thread, while a sender on another thread waits until
 * the owner pumps, the time-out passes or the window is gone. Promises keep an owner from pumping
 * where a test needs that, and captured shared pointers show when a procedure is freed. Further
 * tests cover windows with a destruction callable of their own and the process id inside handles.
 */
#include "msgloop_test_util.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using namespace msgloop_test;

TEST(PostMessage, MessagesAndCallablesFromEightThreadsArriveCompleteAndInOrder)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    OnOwnThread([&] {
        // Each sender alternates a window message and a posted callable; both kinds
        // must come out in the order that sender posted them, none lost.
        std::vector<std::vector<int>> seen(kThreads);
        // Both this procedure and the posted callables run on the owner thread, so seen needs no
        // lock although eight threads post.
        HWND window = CreateMessageWindow([&](HWND, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_USER)
                seen[wParam].push_back(static_cast<int>(lParam));
            return LRESULT{0};
        });
        const std::uint32_t owner = GetCurrentThreadId();

        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t) {
            senders.emplace_back([&, t] {
                // One round posts two numbers, the even one as a message and the odd one after it
                // as a callable. kEach must therefore be even for a sender to give exactly 0 to
                // 1999.
                for (int i = 0; i < kEach; i += 2) {
                    EXPECT_TRUE(PostMessage(window, WM_USER, t, i));
                    EXPECT_TRUE(PostThreadTask(owner, [&seen, t, i] { seen[t].push_back(i + 1); }));
                }
            });
        }
        // The last item may be a callable, which GetMessage would run and then wait
        // on; so wait for anything and deliver it all.
        const auto total = [&] {
            std::size_t n = 0;
            for (const auto& s : seen)
                n += s.size();
            return n;
        };
        // With no handles to wait on, the message wake-up has index 0, which is WAIT_OBJECT_0.
        // ProcessMessages then delivers messages and callables alike, until 16000 numbers have
        // arrived.
        while (total() < kThreads * kEach) {
            ASSERT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, INFINITE));
            EXPECT_TRUE(ProcessMessages());
        }
        for (auto& sender : senders)
            sender.join();
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(kEach, static_cast<int>(seen[t].size())) << "sender " << t;
            for (int i = 0; i < kEach; ++i)
                ASSERT_EQ(i, seen[t][i]) << "sender " << t;
        }
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    });
}

// The window layer posts key and mouse messages as input; what a translated key
// posts goes ahead of the input still queued, behind what was posted before it.
TEST(PostMessage, AheadOfInputGoesBeforeTheFirstInputMessage)
{
    OnOwnThread([] {
        std::vector<LPARAM> seen;
        HWND window = CreateMessageWindow([&](HWND, std::uint32_t, WPARAM, LPARAM lParam) {
            seen.push_back(lParam);
            return LRESULT{0};
        });
        EXPECT_TRUE(PostMessageAheadOfInput(window, WM_USER, 0, 1)); // nothing queued: at the end
        EXPECT_TRUE(PostMessage(window, WM_USER, 0, 2));
        EXPECT_TRUE(PostInputMessage(window, WM_USER, 0, 5));
        EXPECT_TRUE(PostMessage(window, WM_USER, 0, 7));
        EXPECT_TRUE(PostInputMessage(window, WM_USER, 0, 6));
        // At this point the queue holds 1, 2, 5, 7, 6, of which 5 and 6 are input. The 3 goes in
        // before the 5, and the 4 also before the 5 and so behind the 3; the plain 7 stays behind
        // the 5 it was posted after.
        EXPECT_TRUE(PostMessageAheadOfInput(window, WM_USER, 0, 3));
        EXPECT_TRUE(PostMessageAheadOfInput(window, WM_USER, 0, 4));
        EXPECT_TRUE(ProcessMessages());
        EXPECT_EQ(seen, (std::vector<LPARAM>{1, 2, 3, 4, 5, 7, 6}));

        seen.clear();
        EXPECT_TRUE(PostInputMessage(window, WM_USER, 0, 2));
        EXPECT_TRUE(PostMessageAheadOfInput(window, WM_USER, 0, 1));
        EXPECT_TRUE(ProcessMessages());
        EXPECT_EQ(seen, (std::vector<LPARAM>{1, 2}));

        DestroyWindow(window);
        SetLastError(0);
        EXPECT_FALSE(PostMessageAheadOfInput(window, WM_USER, 0, 0));
        EXPECT_EQ(1400u, GetLastError());
        EXPECT_FALSE(PostInputMessage(window, WM_USER, 0, 0));
    });
}

TEST(SendMessage, AcrossThreadsItWaitsForTheOwnerAndGivesItsResult)
{
    std::atomic<std::uint32_t> ranOn{0};
    HWND window = nullptr;
    PumpThread owner([&] {
        window = CreateMessageWindow([&](HWND, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
            ranOn = GetCurrentThreadId();
            return message == WM_USER ? static_cast<LRESULT>(wParam) + lParam : LRESULT{-1};
        });
    });

    // A leftover error that the successful send has to clear, so that a caller can tell a result
    // of 0 from a failure by the last error.
    SetLastError(err::AccessDenied);
    EXPECT_EQ(42, SendMessage(window, WM_USER, 40, 2));
    EXPECT_EQ(err::Success, GetLastError());
    EXPECT_EQ(owner.Id(), ranOn.load());

    LRESULT result = 0;
    EXPECT_TRUE(SendMessageTimeout(window, WM_USER, 7, -10, SMTO_NORMAL, INFINITE, &result));
    EXPECT_EQ(-3, result);

    // On the owner thread the procedure runs at once, without a pump.
    EXPECT_EQ(5, owner.Run([&] { return SendMessage(window, WM_USER, 2, 3); }));
    EXPECT_EQ(owner.Id(), GetWindowThreadProcessId(window));
    std::uint32_t process = 0;
    GetWindowThreadProcessId(window, &process);
    EXPECT_EQ(static_cast<std::uint32_t>(::getpid()), process);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherDoNotBlock)
{
    OnOwnThread([] {
        // The test thread waits in SendMessage to A while A's procedure sends back
        // to the test thread's window B: B's procedure must run during that wait.
        HWND b = CreateMessageWindow(
            [](HWND, std::uint32_t, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 10; });
        HWND a = nullptr;
        PumpThread other([&] {
            a = CreateMessageWindow([b](HWND, std::uint32_t, WPARAM wParam, LPARAM) {
                // Called with 1, this sends 2 to B, which answers 20, and doubles that to 40. B
                // was made first so that its handle can be captured by value here.
                return SendMessage(b, WM_USER + 1, wParam + 1, 0) * 2;
            });
        });
        EXPECT_EQ(40, SendMessage(a, WM_USER, 1, 0));
    });
}

TEST(SendMessage, ATimedOutMessageIsWithdrawnAndNeverRuns)
{
    std::atomic<int> calls{0};
    HWND window = nullptr;
    // created tells the test that window is set; sent keeps the owner from pumping until the send
    // has timed out, so the message cannot run by chance.
    std::promise<void> created, sent;
    std::thread owner([&] {
        window = CreateMessageWindow([&](HWND, std::uint32_t, WPARAM, LPARAM) {
            ++calls;
            return LRESULT{1};
        });
        created.set_value();
        sent.get_future().wait(); // not pumping meanwhile
        ProcessMessages();
    });
    created.get_future().wait();

    // A value the procedure never returns, to show that a failed send leaves the result untouched.
    LRESULT result = 99;
    EXPECT_FALSE(SendMessageTimeout(window, WM_USER, 0, 0, SMTO_BLOCK, 30, &result));
    EXPECT_EQ(err::Timeout, GetLastError());
    EXPECT_EQ(99, result);
    // Only now does the owner pump. A message still in its queue would run and raise calls above
    // 0.
    sent.set_value();
    owner.join();
    EXPECT_EQ(0, calls.load());
}

TEST(DestroyWindow, MessagesForTheWindowAreDroppedAndNeverReachItsProcedure)
{
    OnOwnThread([] {
        // The procedure owns state that goes with the window: reaching it after
        // DestroyWindow would be a use after free.
        std::vector<std::uint32_t> received;
        // The procedure holds the only reference once state is reset below, so stateAlive shows
        // when the procedure is freed. The vector itself belongs to the test and can still be read
        // afterwards.
        auto state = std::make_shared<std::vector<std::uint32_t>*>(&received);
        HWND window = CreateMessageWindow([state](HWND, std::uint32_t message, WPARAM, LPARAM) {
            (*state)->push_back(message);
            return LRESULT{0};
        });
        std::weak_ptr<std::vector<std::uint32_t>*> stateAlive = state;
        state.reset();

        ASSERT_TRUE(PostMessage(window, WM_USER + 1, 0, 0));
        ASSERT_TRUE(PostMessage(window, WM_USER + 2, 0, 0));
        ASSERT_TRUE(PostMessage(nullptr, WM_USER + 3, 0, 0)); // a thread message stays
        ASSERT_NE(0u, SetTimer(window, 1, 10));
        // Taken out before the window is destroyed, so emptying the queue no longer reaches it;
        // DispatchMessage has to drop it later because the window is gone.
        MSG taken;
        ASSERT_TRUE(PeekMessage(&taken, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(static_cast<std::uint32_t>(WM_USER + 1), taken.message);

        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_EQ(std::vector<std::uint32_t>{WM_DESTROY}, received);
        EXPECT_TRUE(stateAlive.expired());
        EXPECT_FALSE(IsWindow(window));

        EXPECT_EQ(0, DispatchMessage(&taken));
        std::this_thread::sleep_for(20ms); // the timer would have been due
        MSG msg;
        // WM_USER + 2 and the tick of timer 1 went with the window, so the thread message is the
        // first and only one left.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(nullptr, msg.hwnd);
        EXPECT_EQ(static_cast<std::uint32_t>(WM_USER + 3), msg.message);
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

        // Calls on a destroyed window must all fail with the same error. SendMessage and SetTimer
        // have no boolean result, so 0 counts as their failure.
        const struct
        {
            const char* call;
            std::function<bool()> succeeds;
        } cases[] = {
            {"PostMessage", [&] { return PostMessage(window, WM_USER, 0, 0); }},
            {"SendMessage", [&] { return SendMessage(window, WM_USER, 0, 0) != 0; }},
            {"SetTimer", [&] { return SetTimer(window, 2, 10) != 0; }},
            {"KillTimer", [&] { return KillTimer(window, 1); }},
            {"DestroyWindow", [&] { return DestroyWindow(window); }},
        };
        for (const auto& c : cases) {
            SetLastError(err::Success);
            EXPECT_FALSE(c.succeeds()) << c.call;
            EXPECT_EQ(err::InvalidWindowHandle, GetLastError()) << c.call;
        }
        EXPECT_EQ(std::vector<std::uint32_t>{WM_DESTROY}, received);
    });
}

TEST(DestroyWindow, AProcedureMayDestroyItsOwnWindowAndGoOnUsingWhatItCaptured)
{
    // The captured state goes with the window; it must outlive the running call,
    // whether the message was dispatched, sent on the thread or sent from another.
    enum Path
    {
        Dispatched,
        SentOnThread,
        SentFromAnotherThread
    };
    for (Path path : {Dispatched, SentOnThread, SentFromAnotherThread}) {
        SCOPED_TRACE(path);
        OnOwnThread([&] {
            auto captured = std::make_shared<std::vector<std::uint32_t>>();
            std::weak_ptr<std::vector<std::uint32_t>> alive = captured;
            // DestroyWindow calls this procedure again with WM_DESTROY while the WM_USER call is
            // still running. The inner call only records its message; the outer one then uses
            // captured once more, which needs the callable kept alive until it returns.
            HWND window = CreateMessageWindow([captured](HWND self, std::uint32_t message, WPARAM, LPARAM) {
                captured->push_back(message);
                if (message == WM_USER) {
                    EXPECT_TRUE(DestroyWindow(self));
                    captured->push_back(WM_USER + 1);
                }
                return static_cast<LRESULT>(captured->size());
            });
            captured = nullptr;
            // 3: WM_USER, WM_DESTROY during DestroyWindow, then the push after it.

            if (path == Dispatched) {
                PostMessage(window, WM_USER, 0, 0);
                MSG msg;
                ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
                EXPECT_EQ(3, DispatchMessage(&msg));
            } else if (path == SentOnThread) {
                EXPECT_EQ(3, SendMessage(window, WM_USER, 0, 0));
            } else {
                std::thread sender([window] { EXPECT_EQ(3, SendMessage(window, WM_USER, 0, 0)); });
                // The sender is blocked until this thread pumps: the wait returns once the sent
                // message is there, and ProcessMessages runs it and hands back the 3.
                EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, INFINITE));
                EXPECT_TRUE(ProcessMessages());
                sender.join();
            }
            EXPECT_TRUE(alive.expired());
            EXPECT_FALSE(IsWindow(window));
        });
    }
}

TEST(DestroyWindow, OnlyTheOwnerThreadMayDestroyAWindow)
{
    HWND window = nullptr;
    PumpThread owner([&] { window = CreateMessageWindow({}); });
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(err::AccessDenied, GetLastError());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(owner.Run([&] { return DestroyWindow(window); }));
    EXPECT_FALSE(IsWindow(window));
}

// How the owner of a window goes away while another thread waits to send to it.
enum class Gone
{
    WindowDestroyed,
    ThreadEnded
};

TEST(SendMessage, AWaitingSenderIsReleasedWhenTheWindowGoes)
{
    for (Gone gone : {Gone::WindowDestroyed, Gone::ThreadEnded}) {
        SCOPED_TRACE(gone == Gone::WindowDestroyed ? "window destroyed" : "thread ended");
        std::atomic<int> userMessages{0};
        HWND window = nullptr;
        std::promise<void> created;
        std::thread owner([&] {
            window = CreateMessageWindow([&](HWND, std::uint32_t message, WPARAM, LPARAM) {
                if (message == WM_USER)
                    ++userMessages;
                return LRESULT{7};
            });
            created.set_value();
            // Wait for the sent message without running it.
            EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, INFINITE));
            // In the other case nothing is done here: the end of the thread has to take the window
            // and release the sender by itself.
            if (gone == Gone::WindowDestroyed)
                DestroyWindow(window);
        });
        created.get_future().wait();
        SetLastError(err::Success);
        // The procedure would answer 7, so 0 together with the error shows that the send was given
        // up and not run.
        EXPECT_EQ(0, SendMessage(window, WM_USER, 0, 0));
        EXPECT_EQ(err::InvalidWindowHandle, GetLastError());
        owner.join();
        EXPECT_EQ(0, userMessages.load());
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST(ThreadEnd, TakesTheQueueItsWindowsAndWhatWasPostedAlong)
{
    auto payload = std::make_shared<int>(1);
    HWND window = nullptr;
    std::uint32_t id = 0;
    std::thread([&] {
        MakeQueue();
        id = GetCurrentThreadId();
        window =
            CreateMessageWindow([payload](HWND, std::uint32_t, WPARAM, LPARAM) { return LRESULT{*payload}; });
        SetTimer(window, 1, 10);
        // This callable never runs, as the thread ends without pumping. It must be destroyed with
        // the queue to give its reference back.
        PostThreadTask(id, [payload] {});
        // One reference here, one in the window's procedure and one in the posted callable. After
        // the join just the first is left, so both others were freed with the thread.
        EXPECT_EQ(3, payload.use_count());
    }).join();

    EXPECT_EQ(1, payload.use_count());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(err::InvalidWindowHandle, GetLastError());
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
    EXPECT_EQ(err::InvalidThreadId, GetLastError());
    EXPECT_FALSE(PostThreadTask(id, [] {}));
    EXPECT_EQ(err::InvalidThreadId, GetLastError());
}

} // namespace

namespace {

using namespace platform;
using namespace msgloop_test;

TEST(LayerWindow, DestroyWindowRunsTheLayersDestructionWhichDiscardsTheWindow)
{
    OnOwnThread([] {
        std::vector<std::uint32_t> seen;
        int destroyCalls = 0;
        HWND window = nullptr;
        // Takes a second callable that carries out the destruction: DestroyWindow calls it once,
        // and the window stays in place until DiscardWindow removes it.
        window = CreateLayerWindow(
            [&](HWND, std::uint32_t message, WPARAM, LPARAM) {
                seen.push_back(message);
                return LRESULT{0};
            },
            [&](HWND hwnd) {
                ++destroyCalls;
                EXPECT_TRUE(DestroyWindow(hwnd)); // again while the layer runs it: nothing more
                // The window still receives messages at this stage, so this one reaches the
                // procedure and is the single entry in seen.
                SendMessage(hwnd, WM_USER + 1, 0, 0);
                return DiscardWindow(hwnd);
            });
        ASSERT_TRUE(window);
        ASSERT_TRUE(PostMessage(window, WM_USER, 0, 0));
        ASSERT_TRUE(SetTimer(window, 1, 10));
        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_EQ(destroyCalls, 1);
        EXPECT_FALSE(IsWindow(window));
        // No WM_DESTROY of msgloop's own; what was queued for it is gone.
        EXPECT_EQ(seen, std::vector<std::uint32_t>{WM_USER + 1});
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(DiscardWindow(window));
        EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
    });
}

TEST(LayerWindow, OnlyTheOwnerThreadMayDiscardAWindow)
{
    OnOwnThread([] {
        HWND window = CreateLayerWindow({}, [](HWND hwnd) { return DiscardWindow(hwnd); });
        std::thread([&] {
            // The last error is kept per thread, so it is read on the thread whose call failed.
            EXPECT_FALSE(DiscardWindow(window));
            EXPECT_EQ(GetLastError(), err::AccessDenied);
        }).join();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(DestroyWindow(window));
        EXPECT_FALSE(IsWindow(window));
    });
}

} // namespace

namespace {

using namespace platform;
using namespace msgloop_test;

TEST(WindowHandles, HoldTheProcessIdAboveTheProcesssOwnNumber)
{
    OnOwnThread([] {
        const HWND a = CreateMessageWindow({});
        const HWND b = CreateMessageWindow({});
        // The upper 32 bits of a handle hold the process id and the lower 32 the window's number
        // within the process. Narrowing to 32 bits, as below, leaves the number, which is larger
        // for the window created later.
        EXPECT_EQ(HandleProcessId(a), std::uint32_t(getpid()));
        EXPECT_EQ(HandleProcessId(b), std::uint32_t(getpid()));
        EXPECT_GT(std::uint32_t(reinterpret_cast<std::uintptr_t>(b)), std::uint32_t(reinterpret_cast<std::uintptr_t>(a)));
        std::uint32_t pid = 0;
        EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
        EXPECT_EQ(pid, std::uint32_t(getpid()));
        // Another process's handle is no window without the window layer's hooks.
        const HWND foreign = reinterpret_cast<HWND>((std::uintptr_t(getpid()) + 1) << 32 | 0x10010);
        EXPECT_FALSE(IsWindow(foreign));
        EXPECT_EQ(GetWindowThreadProcessId(foreign, &pid), 0u);
        EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
        DestroyWindow(a);
        DestroyWindow(b);
    });
}

// The process id is kept after the first read: a forked child must still see its own,
// and so its parent's windows as another process's.
TEST(WindowHandles, AForkedChildTellsItsParentsHandlesFromItsOwn)
{
    const auto self = std::uint32_t(getpid());
    // Reads the id once before the fork, so that the child starts with the parent's id already
    // stored and has to notice that it is stale.
    ASSERT_EQ(CurrentProcessId(), self);
    const HWND parents = reinterpret_cast<HWND>(std::uintptr_t(self) << 32 | 0x10010);
    EXPECT_FALSE(IsOtherProcessHandle(parents));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Test failures recorded in the child would not reach the parent, so the verdict travels as
    // the exit status. _exit leaves at once, without running the exit handlers or flushing the
    // buffered output copied from the parent.
    if (child == 0) {
        const auto own = std::uint32_t(getpid());
        const HWND owns = reinterpret_cast<HWND>(std::uintptr_t(own) << 32 | 0x10010);
        const bool right =
            CurrentProcessId() == own && IsOtherProcessHandle(parents) && !IsOtherProcessHandle(owns);
        _exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(CurrentProcessId(), self);
}

TEST(SendMessageTimeout, ConcurrencyAbortIfHungFailsAtOnceForAThreadThatLeftASentMessageWaiting)
{
    std::promise<HWND> made;
    std::promise<void> release;
    std::thread owner([&] {
        made.set_value(CreateMessageWindow([](HWND, std::uint32_t, WPARAM, LPARAM) { return LRESULT{7}; }));
        release.get_future().wait(); // busy, not pumping
        MSG msg;
        // PeekMessage runs waiting sent messages before it looks for posted ones, so a call that
        // returns false has still answered the sender.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        } // the waiting sender is answered; the window goes with the thread
    });
    const HWND window = made.get_future().get();
    // A sender that waits long enough for the owner to count as hung.
    std::thread waiting([&] {
        LRESULT result = 0;
        EXPECT_TRUE(SendMessageTimeout(window, WM_USER, 0, 0, SMTO_NORMAL, 20000, &result));
    });
    LRESULT result = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(SendMessageTimeout(window, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 100, &result)); // not hung yet: times out
    EXPECT_EQ(GetLastError(), err::Timeout);
    // The waiting message has now been left for about 5.5 seconds, long enough for the owner to
    // count as hung; the first attempt ran within the opening 100 ms or so.
    std::this_thread::sleep_until(start + 5500ms);
    const auto asked = Clock::now();
    EXPECT_FALSE(SendMessageTimeout(window, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 3000, &result));
    EXPECT_EQ(GetLastError(), err::Timeout);
    // Both attempts fail with Timeout, so only the clock tells them apart: a full wait would take
    // 3000 ms, well past the 2000 ms allowed.
    EXPECT_LT(Clock::now() - asked, 2000ms); // at once, not after its time-out
    // Must come before the joins: the waiting sender expects success, which it gets only if the
    // owner pumps within its 20 seconds.
    release.set_value();
    waiting.join();
    owner.join();
}

} // namespace
