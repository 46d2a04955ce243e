// Failed logon checks, so that guessing passwords gets nowhere while nobody can lock
// another user out.
//
// Failures count per pair of user name and client address (the network address a
// request came from; empty for a caller on the store's own machine): five failures of a
// pair within 15 minutes refuse every check of that name from that address for the 15
// minutes after the fifth, the right password included. The same name from another
// address is not refused: an outsider cannot keep "admin" out.
//
// Failures also count per name, from all addresses together. From the fifth failure of
// a name within 15 minutes on, each check of that name waits before it answers:
// 250 ms, doubled with each further failure, at most 4 s. So guesses spread over many
// addresses slow down, without locking the name.
//
// A success resets its pair's count (not the name's, which only its window ends).
// Names compare ignoring case, addresses exactly. At most 4,096 pairs and 4,096 names
// are tracked. A full table lets go of the oldest entry that refuses nothing; a
// refusing pair is never dropped, so floods of other names do not free it. When every
// pair refuses, the failure of a pair not tracked cannot be recorded and is answered
// as refused. Thread-safe.
#pragma once

#include <Textura_String.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace KelmarUserBackend {

class LogonThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Sleep = std::function<void(Clock::duration)>;
    using String = Textura::StringT<char16_t>;

    static constexpr int kMaxFailures = 5;
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr Clock::duration kWindow = std::chrono::minutes(15);
    static constexpr Clock::duration kFirstDelay = std::chrono::milliseconds(250);
    static constexpr Clock::duration kMaxDelay = std::chrono::seconds(4);

    // `now` gives the time and `sleep` waits (the steady clock and the thread's sleep
    // unless a test gives its own).
    explicit LogonThrottle(Now now = nullptr, Sleep sleep = nullptr);

    // Whether checks of `name` from `address` are refused now.
    bool IsBlocked(const String& name, const String& address);
    // How long a check of `name` waits before it answers (zero below five failures).
    Clock::duration Delay(const String& name);
    // Waits the name's delay.
    void Pause(const String& name);
    // False when the failure was recorded; true when it is answered as refused (every
    // tracked pair refuses, and no entry could be made for this one).
    bool Failed(const String& name, const String& address);
    void Succeeded(const String& name, const String& address);

    std::size_t TrackedPairs() const;
    std::size_t TrackedNames() const;

private:
    struct Count
    {
        int failures = 0;
        Clock::time_point firstFailure;
        Clock::time_point blockedUntil;
    };
    // Entries in the order they were made, the oldest first, found by their keys.
    struct Table
    {
        struct Entry
        {
            Count count;
            std::list<std::u16string>::iterator order;
        };
        std::unordered_map<std::u16string, Entry> entries;
        std::list<std::u16string> order;
    };

    Clock::time_point Now_() const;
    static std::u16string Folded_(const String& name);
    static std::u16string PairKey_(const std::u16string& name, const String& address);
    // Counts a failure at `now`; true when the count refuses from then on.
    static bool Count_(Count& count, Clock::time_point now, bool blocks);
    static bool Blocks_(const Count& count, Clock::time_point now);
    // The entry of `key`, made when missing (letting go of the oldest entry that does
    // not refuse when the table is full); null when every entry refuses.
    Count* Find_(Table& table, const std::u16string& key, Clock::time_point now);

    Now m_Now;
    Sleep m_Sleep;
    mutable std::mutex m_Mutex;
    Table m_Pairs;
    Table m_Names;
};

// The clock and the sleep of the throttles inside the SQL stores made after this call
// (tests only); nullptr restores the steady clock and the thread's sleep.
void SetLogonThrottleClock_(LogonThrottle::Now now);
void SetLogonThrottleSleep_(LogonThrottle::Sleep sleep);

} // namespace KelmarUserBackend
