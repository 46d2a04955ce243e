#include "KelmarUserBackend_LogonThrottle.h"

#include <Textura_Functions.h>

namespace KelmarUserBackend {

namespace {

std::mutex g_ClockMutex;
LogonThrottle::Now g_Clock;

} // namespace

void SetLogonThrottleClock_(LogonThrottle::Now now)
{
    const std::lock_guard<std::mutex> guard(g_ClockMutex);
    g_Clock = std::move(now);
}

LogonThrottle::LogonThrottle(Now now) : m_Now(std::move(now))
{
    if (!m_Now) {
        const std::lock_guard<std::mutex> guard(g_ClockMutex);
        m_Now = g_Clock;
    }
}

LogonThrottle::Clock::time_point LogonThrottle::Now_() const
{
    return m_Now ? m_Now() : Clock::now();
}

std::u16string LogonThrottle::Key_(const Textura::StringT<char16_t>& name)
{
    std::u16string key(name.c_str(), static_cast<std::size_t>(name.Length()));
    Textura::MakeFolded(key.data(), static_cast<int>(key.size()));
    return key;
}

bool LogonThrottle::IsBlocked(const Textura::StringT<char16_t>& name)
{
    const Clock::time_point now = Now_();
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto it = m_Entries.find(Key_(name));
    return it != m_Entries.end() && it->second.failures >= kMaxFailures && now < it->second.blockedUntil;
}

void LogonThrottle::Failed(const Textura::StringT<char16_t>& name)
{
    const Clock::time_point now = Now_();
    const std::u16string key = Key_(name);
    const std::lock_guard<std::mutex> guard(m_Mutex);
    auto it = m_Entries.find(key);
    if (it == m_Entries.end()) {
        if (m_Entries.size() >= kMaxNames) {
            m_Entries.erase(m_Order.front());
            m_Order.pop_front();
        }
        m_Order.push_back(key);
        Entry entry;
        entry.order = std::prev(m_Order.end());
        it = m_Entries.emplace(key, entry).first;
    }
    Entry& entry = it->second;
    if (entry.failures >= kMaxFailures) {
        if (now < entry.blockedUntil)
            return; // refused checks do not lengthen the block
        entry.failures = 0;
    }
    if (entry.failures == 0 || now - entry.firstFailure >= kWindow) {
        entry.failures = 0;
        entry.firstFailure = now;
    }
    if (++entry.failures == kMaxFailures)
        entry.blockedUntil = now + kWindow;
}

void LogonThrottle::Succeeded(const Textura::StringT<char16_t>& name)
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    const auto it = m_Entries.find(Key_(name));
    if (it == m_Entries.end())
        return;
    m_Order.erase(it->second.order);
    m_Entries.erase(it);
}

std::size_t LogonThrottle::TrackedNames() const
{
    const std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Entries.size();
}

} // namespace KelmarUserBackend
