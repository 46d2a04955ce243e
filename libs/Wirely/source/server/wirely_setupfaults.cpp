/*
 * Keeps two independent states: a mutex-guarded map that rations reports by kind, and an atomic
 * run of failures from which the pause is computed.
 */
#include "wirely_setupfaults.h"

#include <algorithm>

namespace Wirely {

std::string SetupFaults::Report(const std::string& kind, const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    const Clock::time_point now = Clock::now();
    const auto found = m_Kinds.find(kind);
    if (found != m_Kinds.end() && now - found->second.reported < kInterval) {
        ++found->second.since;
        return std::string();
    }
    std::string line = text;
    if (found != m_Kinds.end() && found->second.since > 0)
        line += " (" + std::to_string(found->second.since) + " more of this kind since the last report)";
    // Restarts the interval and the count; suppressed events leave the time alone, so a steady
    // stream still gets a line each interval.
    m_Kinds[kind] = Kind{now, 0};
    return line;
}

void SetupFaults::Failed()
{
    ++m_nFailuresInARow;
}

void SetupFaults::Succeeded()
{
    if (m_nFailuresInARow.load(std::memory_order_relaxed) != 0)
        m_nFailuresInARow = 0;
}

std::chrono::milliseconds SetupFaults::Pause()
{
    const int failures = m_nFailuresInARow.load();
    if (failures < 2)
        return std::chrono::milliseconds(0);
    // Two failures give 10 ms, three 20, eight 640, nine 1280 cut to 1000; the cap of 10 keeps the
    // shift in range however long the run.
    const int doublings = std::min(failures - 2, 10);
    return std::min(kLongestPause, kFirstPause * (1 << doublings));
}

} // namespace Wirely
