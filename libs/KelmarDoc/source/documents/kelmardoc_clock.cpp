#include <kelmardoc_clock.h>

#include <atomic>

namespace KelmarDoc {

namespace {

Chronel::DateTime SystemDateTime()
{
    return Chronel::DateTime::Now();
}

std::atomic<CurrentDateTimeFunction> g_CurrentDateTime{&SystemDateTime};

} // namespace

Chronel::DateTime GetCurrentDateTime()
{
    return g_CurrentDateTime.load(std::memory_order_acquire)();
}

CurrentDateTimeFunction SetCurrentDateTimeFunction(CurrentDateTimeFunction function)
{
    const CurrentDateTimeFunction previous =
        g_CurrentDateTime.exchange(function ? function : &SystemDateTime, std::memory_order_acq_rel);
    return previous == &SystemDateTime ? nullptr : previous;
}

} // namespace KelmarDoc
