/*
 * Converts a signed 64-bit tick count, m_ticks, to and from weeks, days and smaller units. The
 * getters divide the count; the setters replace it, passing a floating-point product through
 * Truncated. Combine and Split work on whole units with integer arithmetic instead, and the two
 * Truncate methods chain a getter and a setter.
 */
#include "Chronel_TimeSpan.h"

#include "Chronel_DateTime.h"

#include <cmath>
#include <limits>

namespace Chronel {

namespace {

// The setters multiply in double precision, so that 1.9 ms is 19,000 ticks (the
// extended product of the nearest double to 1.9 lies just below).
// Truncates toward zero into V; values beyond V's range stop at its ends, and a
// value that is no number gives 0 (the plain conversion would be undefined).
template <class V>
V Truncated(long double value)
{
    if (std::isnan(value))
        return 0;
    // The largest 64-bit count may round up to 2^63 as a long double. Comparing with >= also
    // catches that value, so the cast below never sees one out of range.
    if (value >= static_cast<long double>(std::numeric_limits<V>::max()))
        return std::numeric_limits<V>::max();
    if (value <= static_cast<long double>(std::numeric_limits<V>::min()))
        return std::numeric_limits<V>::min();
    return static_cast<V>(value);
}

// Multiplies in unsigned arithmetic, where overflow wraps instead of being undefined. Negative
// counts still work: -1 becomes 2^64 - 1, and its product, read as signed, is minus one unit.
std::uint64_t Times(int count, std::int64_t unit)
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(count)) * static_cast<std::uint64_t>(unit);
}

} // namespace

// Negative when `to` lies before `from`; the unsigned subtraction wraps to the right signed value.
TimeSpan::TimeSpan(const DateTime& from, const DateTime& to)
    : m_ticks(static_cast<std::int64_t>(static_cast<std::uint64_t>(to.GetValue()) -
                                        static_cast<std::uint64_t>(from.GetValue())))
{}

double TimeSpan::GetAsWeeks() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerWeek);
}

double TimeSpan::GetAsDays() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerDay);
}

double TimeSpan::GetAsHours() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerHour);
}

double TimeSpan::GetAsMinutes() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerMinute);
}

double TimeSpan::GetAsSeconds() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerSecond);
}

double TimeSpan::GetAsMilliSeconds() const
{
    return static_cast<double>(static_cast<long double>(m_ticks) / kTicksPerMillisecond);
}

// As in the other setters, an oversized product stops at the end of the range and NaN stores 0.
void TimeSpan::SetAsWeeks(double weeks)
{
    m_ticks = Truncated<std::int64_t>(weeks * static_cast<double>(kTicksPerWeek));
}

void TimeSpan::SetAsDays(double days)
{
    m_ticks = Truncated<std::int64_t>(days * static_cast<double>(kTicksPerDay));
}

void TimeSpan::SetAsHours(double hours)
{
    m_ticks = Truncated<std::int64_t>(hours * static_cast<double>(kTicksPerHour));
}

void TimeSpan::SetAsMinutes(double minutes)
{
    m_ticks = Truncated<std::int64_t>(minutes * static_cast<double>(kTicksPerMinute));
}

void TimeSpan::SetAsSeconds(double seconds)
{
    m_ticks = Truncated<std::int64_t>(seconds * static_cast<double>(kTicksPerSecond));
}

void TimeSpan::SetAsMilliSeconds(double milliseconds)
{
    m_ticks = Truncated<std::int64_t>(milliseconds * static_cast<double>(kTicksPerMillisecond));
}

void TimeSpan::Combine(int weeks, int days, int hours, int minutes, int seconds, double milliseconds)
{
    // Drops the fraction before scaling: 1.9 adds 10,000 ticks here, while SetAsMilliSeconds(1.9)
    // stores 19,000.
    const std::int64_t wholeMilliseconds = Truncated<std::int64_t>(milliseconds);
    // Parts may differ in sign: 1 hour and -30 minutes give 30 minutes. A total beyond 64 bits
    // wraps.
    const std::uint64_t sum = Times(weeks, kTicksPerWeek) + Times(days, kTicksPerDay) +
                              Times(hours, kTicksPerHour) + Times(minutes, kTicksPerMinute) +
                              Times(seconds, kTicksPerSecond) +
                              static_cast<std::uint64_t>(wholeMilliseconds) * kTicksPerMillisecond;
    m_ticks = static_cast<std::int64_t>(sum);
}

void TimeSpan::Split(int& weeks, int& days, int& hours, int& minutes, int& seconds,
                     double& milliseconds) const
{
    // Division and remainder both follow the sign of the count, so no part has the opposite sign:
    // -90 minutes gives -1 hour and -30 minutes.
    std::int64_t rest = m_ticks;
    weeks = static_cast<int>(rest / kTicksPerWeek);
    rest %= kTicksPerWeek;
    days = static_cast<int>(rest / kTicksPerDay);
    rest %= kTicksPerDay;
    hours = static_cast<int>(rest / kTicksPerHour);
    rest %= kTicksPerHour;
    minutes = static_cast<int>(rest / kTicksPerMinute);
    rest %= kTicksPerMinute;
    seconds = static_cast<int>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    // Less than a second is left, and its fraction is kept: 19,000 ticks give 1.9.
    milliseconds = static_cast<double>(rest) * 0.0001;
}

void TimeSpan::TruncateToMinutes()
{
    // Cuts toward zero: -90 seconds becomes -1 minute.
    SetAsMinutes(Truncated<int>(GetAsMinutes()));
}

void TimeSpan::TruncateToSeconds()
{
    SetAsSeconds(Truncated<int>(GetAsSeconds()));
}

} // namespace Chronel
