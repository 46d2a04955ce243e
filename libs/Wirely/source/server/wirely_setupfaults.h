// Failures of setting up connections, as the HTTP server reports them: each kind at
// most once an interval, with the count of those since its last report, so that a
// failure met by every connection neither floods the log nor goes unseen; and the
// pause the accept loop takes while set-ups keep failing, so that it does not spin.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Wirely {

class SetupFaults
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{60};
    static constexpr std::chrono::milliseconds kFirstPause{10};
    static constexpr std::chrono::milliseconds kLongestPause{1000};

    // One event of `kind`: the line to report now, or empty when one of its kind was
    // reported within the interval.
    std::string Report(const std::string& kind, const std::string& text);
    // A connection's set-up failed, or one succeeded (which ends the run of failures).
    void Failed();
    void Succeeded();
    // The pause before the next accept: none after a single failure, then doubling
    // from kFirstPause up to kLongestPause while each set-up fails.
    std::chrono::milliseconds Pause();

private:
    struct Kind
    {
        Clock::time_point reported;
        std::int64_t since = 0; // events not reported since then
    };
    std::mutex m_Mutex;
    std::map<std::string, Kind> m_Kinds;
    // Apart from the lock: every set-up that succeeds touches it.
    std::atomic<int> m_nFailuresInARow{0};
};

} // namespace Wirely
