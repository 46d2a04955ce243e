// Waiting for another thread or process without depending on its timing.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace KelmarTest {

// Polls `condition` until it holds; the generous bound only keeps a broken build
// from hanging.
inline bool Eventually(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace KelmarTest
