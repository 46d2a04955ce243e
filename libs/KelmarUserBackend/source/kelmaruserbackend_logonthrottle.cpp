/*
 * Keeps counts of failed logons in two in-memory tables, one keyed by name and address, one by
 * name alone, and turns them into a refusal or a wait. Failed feeds both tables; IsBlocked reads
 * the first, Delay the second, and Pause sleeps for what Delay returns. One mutex guards both
 * tables and is held for a lookup or an update, not during a sleep.
 */
#include "KelmarUserBackend_LogonThrottle.h"

#include <Textura_Functions.h>

#include <algorithm>
#include <thread>

namespace KelmarUserBackend {

namespace {

std::mutex g_HooksMutex;
LogonThrottle::Now g_Clock;
LogonThrottle::Sleep g_Sleep;

} // namespace

void SetLogonThrottleClock_(LogonThrottle::Now now)
{
    const std::lock_guard<std::mutex> guard(g_HooksMutex);
    g_Clock = std::move(now);
}

void SetLogonThrottleSleep_(LogonThrottle::Sleep sleep)
{
    const std::lock_guard<std::mutex> guard(g_HooksMutex);
    g_Sleep = std::move(sleep);
}

// Hooks are copied once, here, so setting them later does not reach a throttle that already
// exists. A member still empty after this means the steady clock or the thread's own sleep.
LogonThrottle::LogonThrottle(Now now, Sleep sleep) : m_Now(std::move(now)), m_Sleep(std::move(sleep))
{
    const std::lock_guard<std::mutex> guard(g_HooksMutex);
    if (!m_Now)
        m_Now = g_Clock;
    if (!m_Sleep)
        m_Sleep = g_Sleep;
}

LogonThrottle::Clock::time_point LogonThrottle::Now_() const
{
    return m_Now ? m_Now() : Clock::now();
}

std::u16string LogonThrottle::Folded_(const String& name)
{
    std::u16string key(name.c_str(), static_cast<std::size_t>(name.Length()));
    Textura::MakeFolded(key.data(), static_cast<int>(key.size()));
    return key;
}

// A name holds no NUL (the store keeps it as text); the address follows it after one.
std::u16string LogonThrottle::PairKey_(const std::u16string& name, const String& address)
{
    std::u16string key = name;
    key.push_back(u'\0');
    key.append(address.c_str(), static_cast<std::size_t>(address.Length()));
    return key;
}

bool LogonThrottle::Blocks_(const Count& count, Clock::time_point now)
{
    return count.failures >= kMaxFailures && now < count.blockedUntil;
}

bool LogonThrottle::Count_(Count& count, Clock::time_point now, bool blocks)
{
    // Only pairs enter this branch: a pair at five failures either still refuses and stays
    // untouched, or its block is over and it starts again from zero. Names go on counting past
    // five.
    if (count.failures >= kMaxFailures && blocks) {
        if (now < count.blockedUntil)
            return true; // refused checks do not lengthen the block
        count.failures = 0;
    }
    // The window runs from the first failure, not the latest: after failures at minutes 0, 4, 8
    // and 12, one at minute 15 opens a new window as its failure 1.
    if (count.failures == 0 || now - count.firstFailure >= kWindow) {
        count.failures = 0;
        count.firstFailure = now;
    }
    if (++count.failures == kMaxFailures && blocks)
        count.blockedUntil = now + kWindow;
    return blocks && count.failures >= kMaxFailures;
}

LogonThrottle::Count* LogonThrottle::Find_(Table& table, const std::u16string& key, Clock::time_point now)
{
    if (const auto it = table.entries.find(key); it != table.entries.end())
        return &it->second.count;
    if (table.entries.size() >= kMaxEntries) {
        // Age means order of creation, since finding an entry again does not move it in the list.
        const auto free =
            std::find_if(table.order.begin(), table.order.end(), [&](const std::u16string& old) {
                return !Blocks_(table.entries.at(old).count, now);
            });
        if (free == table.order.end())
            return nullptr;
        // The map entry goes first because its key is read from the list node that the next line
        // destroys.
        table.entries.erase(*free);
        table.order.erase(free);
    }
    table.order.push_back(key);
    Table::Entry& entry = table.entries[key];
    // List iterators stay valid while other nodes come and go, so Succeeded can unlink this key
    // without a search.
    entry.order = std::prev(table.order.end());
    return &entry.count;
}

bool LogonThrottle::IsBlocked(const String& name, const String& address)
{
    const Clock::time_point now = Now_();
    const std::u16string key = PairKey_(Folded_(name), address);
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto it = m_Pairs.entries.find(key);
    return it != m_Pairs.entries.end() && Blocks_(it->second.count, now);
}

LogonThrottle::Clock::duration LogonThrottle::Delay(const String& name)
{
    const Clock::time_point now = Now_();
    const std::u16string key = Folded_(name);
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto it = m_Names.entries.find(key);
    if (it == m_Names.entries.end())
        return Clock::duration::zero();
    const Count& count = it->second.count;
    if (count.failures < kMaxFailures || now - count.firstFailure >= kWindow)
        return Clock::duration::zero();
    // 250 ms, 500 ms, 1 s, 2 s, then 4 s: the shift stays small.
    const int doublings = std::min(count.failures - kMaxFailures, 4);
    // Five failures give 250 ms * 1, eight give 250 ms * 8 = 2 s, and nine or more give 250 ms *
    // 16 = 4 s.
    return std::min<Clock::duration>(kFirstDelay * (1 << doublings), kMaxDelay);
}

void LogonThrottle::Pause(const String& name)
{
    // Delay has released the mutex when it returns, so a waiting check does not hold up the
    // others.
    const Clock::duration delay = Delay(name);
    if (delay <= Clock::duration::zero())
        return;
    if (m_Sleep)
        m_Sleep(delay);
    else
        std::this_thread::sleep_for(delay);
}

bool LogonThrottle::Failed(const String& name, const String& address)
{
    const Clock::time_point now = Now_();
    const std::u16string folded = Folded_(name);
    const std::u16string key = PairKey_(folded, address);
    const std::lock_guard<std::mutex> guard(m_Mutex);
    // The name is counted first, so its delay grows even when the pair finds no room below.
    if (Count* total = Find_(m_Names, folded, now))
        Count_(*total, now, false);
    Count* pair = Find_(m_Pairs, key, now);
    if (!pair)
        return true;
    Count_(*pair, now, true);
    return false;
}

void LogonThrottle::Succeeded(const String& name, const String& address)
{
    const std::u16string key = PairKey_(Folded_(name), address);
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto it = m_Pairs.entries.find(key);
    if (it == m_Pairs.entries.end())
        return;
    // The list position is stored in the map entry, so it has to be used before that entry is
    // erased.
    m_Pairs.order.erase(it->second.order);
    m_Pairs.entries.erase(it);
}

std::size_t LogonThrottle::TrackedPairs() const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Pairs.entries.size();
}

std::size_t LogonThrottle::TrackedNames() const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Names.entries.size();
}

} // namespace KelmarUserBackend
