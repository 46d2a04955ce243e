// Threads for the message-loop tests. Each test owns its queues on threads of its
// own, so no queue, timer or quit message outlives the test that made it.
#pragma once

#include "platform/msgloop.h"

#include <kelmar/testing/Eventually.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <poll.h>
#include <thread>

namespace msgloop_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs `body` on a new thread and waits for it; an exception fails the test.
inline void OnOwnThread(const std::function<void()>& body)
{
    std::thread([&] {
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception: " << e.what();
        }
    }).join();
}

// Makes the calling thread's queue.
inline void MakeQueue()
{
    platform::MSG msg;
    platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_NOREMOVE);
}

// A thread that runs `setup` and then pumps (GetMessage, DispatchMessage) until its
// quit message; the destructor asks it to quit and joins it.
class PumpThread
{
public:
    explicit PumpThread(std::function<void()> setup = {})
    {
        thread_ = std::thread([this, setup = std::move(setup)] {
            MakeQueue();
            if (setup)
                setup();
            started_.set_value(platform::GetCurrentThreadId());
            platform::MSG msg;
            while (platform::GetMessage(&msg, nullptr, 0, 0) > 0)
                platform::DispatchMessage(&msg);
        });
        id_ = started_.get_future().get();
    }
    ~PumpThread()
    {
        platform::PostThreadTask(id_, [] { platform::PostQuitMessage(0); });
        thread_.join();
    }

    std::uint32_t Id() const { return id_; }

    // Runs `fn` on the thread, between two of its messages, and gives its result.
    template <typename Fn>
    auto Run(Fn fn)
    {
        auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
        auto result = task->get_future();
        EXPECT_TRUE(platform::PostThreadTask(id_, [task] { (*task)(); }));
        return result.get();
    }

private:
    std::promise<std::uint32_t> started_;
    std::thread thread_;
    std::uint32_t id_ = 0;
};

// Whether the descriptor becomes readable within `wait`.
inline bool Readable(int fd, std::chrono::milliseconds wait = 0ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && (p.revents & POLLIN);
}

using KelmarTest::Eventually;

} // namespace msgloop_test
