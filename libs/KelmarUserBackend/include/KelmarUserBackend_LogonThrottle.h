// Failed logon checks per user name, so that guessing passwords gets nowhere: five
// failures of a name within 15 minutes refuse every check of that name for the 15
// minutes after the fifth. A success resets the name's count. Names compare ignoring
// case; at most 4,096 names are tracked, the oldest entry dropped first. Thread-safe.
#pragma once

#include <Textura_String.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

namespace KelmarUserBackend {

class LogonThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr int kMaxFailures = 5;
    static constexpr std::size_t kMaxNames = 4096;
    static constexpr Clock::duration kWindow = std::chrono::minutes(15);

    // `now` gives the time (the steady clock unless a test gives its own).
    explicit LogonThrottle(Now now = nullptr);

    // Whether checks of `name` are refused now.
    bool IsBlocked(const Textura::StringT<char16_t>& name);
    void Failed(const Textura::StringT<char16_t>& name);
    void Succeeded(const Textura::StringT<char16_t>& name);

    std::size_t TrackedNames() const;

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point firstFailure;
        Clock::time_point blockedUntil;
        std::list<std::u16string>::iterator order;
    };

    Clock::time_point Now_() const;
    static std::u16string Key_(const Textura::StringT<char16_t>& name);

    Now m_Now;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::u16string, Entry> m_Entries;
    std::list<std::u16string> m_Order; // oldest first
};

// The clock of the throttles inside the SQL stores made after this call (tests only);
// nullptr restores the steady clock.
void SetLogonThrottleClock_(LogonThrottle::Now now);

} // namespace KelmarUserBackend
