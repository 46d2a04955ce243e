/*
 * Supplies the current date-time and a steady time through replaceable functions, so a caller can
 * install its own clock and put the earlier one back.
 */
#include <kelmardoc_clock.h>

#include <atomic>

namespace KelmarDoc {

namespace {

Chronel::DateTime SystemDateTime()
{
    return Chronel::DateTime::Now();
}

std::chrono::steady_clock::time_point SystemSteadyTime()
{
    return std::chrono::steady_clock::now();
}

// Neither slot is ever null: both start with the system function, and Replace stores that one when
// given null.
std::atomic<CurrentDateTimeFunction> g_CurrentDateTime{&SystemDateTime};
std::atomic<SteadyTimeFunction> g_SteadyTime{&SystemSteadyTime};

// Installs `function` or, for null, the system's; answers the one replaced, null
// for the system's.
template <class F>
F Replace(std::atomic<F>& slot, F function, F system)
{
    // Reading and storing in one step gives two threads that replace at once different
    // predecessors.
    const F previous = slot.exchange(function ? function : system, std::memory_order_acq_rel);
    return previous == system ? nullptr : previous;
}

} // namespace

Chronel::DateTime GetCurrentDateTime()
{
    return g_CurrentDateTime.load(std::memory_order_acquire)();
}

CurrentDateTimeFunction SetCurrentDateTimeFunction(CurrentDateTimeFunction function)
{
    return Replace(g_CurrentDateTime, function, &SystemDateTime);
}

std::chrono::steady_clock::time_point GetSteadyTime()
{
    return g_SteadyTime.load(std::memory_order_acquire)();
}

SteadyTimeFunction SetSteadyTimeFunction(SteadyTimeFunction function)
{
    return Replace(g_SteadyTime, function, &SystemSteadyTime);
}

} // namespace KelmarDoc
