// The conversions that Windows supplies as system calls, done here by calendar
// arithmetic: broken-down times (SYSTEMTIME) to and from tick counts (100 ns since
// 1 January 1601, proleptic Gregorian calendar), OLE automation dates, and local
// time to and from UTC through the C library's time-zone rules (TZ).
#pragma once

#include <platform/wintypes.h>

#include <cstdint>

namespace Chronel {
namespace Private {

inline constexpr std::int64_t kTicksPerMillisecond = 10'000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerDay = 864'000'000'000;
// Seconds from 1601-01-01 to the Unix epoch 1970-01-01.
inline constexpr std::int64_t kSecondsTo1970 = 11'644'473'600;

// Days from 1 January 1601 to the given day of the proleptic Gregorian calendar
// (negative before it). No validation.
std::int64_t DaysFrom1601(std::int64_t year, int month, int day);
// The inverse: the calendar day of a day count (day 0 is 1 January 1601).
void DateFromDays1601(std::int64_t days, std::int64_t& year, int& month, int& day);
int DaysInMonth(std::int64_t year, int month);

// SystemTimeToFileTime: false (and nothing written) unless year 1601 to 30827,
// month 1 to 12, a day the month has, hour < 24, minute and second < 60 and
// milliseconds < 1000. The day of the week is ignored.
bool SystemTimeToTicks(const SYSTEMTIME& time, std::uint64_t& ticks);
// The same for seven separate values (year to milliseconds); values beyond 16
// bits are refused rather than cut (65536 + 2004 is no 2004): the bounds lie inside
// a WORD's. Inline, as the request readers turn every date-time they read into
// ticks. From 1601 on no number is negative: the era arithmetic of DaysFrom1601 is
// done in unsigned numbers, whose divisions by constants are multiplications.
inline bool FieldsToTicks(int year, int month, int day, int hour, int minute, int second, int milliseconds,
                          std::uint64_t& ticks)
{
    const auto above = [](int value, unsigned low, unsigned high) {
        return static_cast<unsigned>(value) - low > high - low;
    };
    if (above(year, 1601, 30827) || above(month, 1, 12) || above(day, 1, 31) || above(hour, 0, 23) ||
        above(minute, 0, 59) || above(second, 0, 59) || above(milliseconds, 0, 999) ||
        (day > 28 && day > DaysInMonth(year, month)))
        return false;
    const unsigned y = static_cast<unsigned>(month <= 2 ? year - 1 : year);
    const unsigned era = y / 400;
    const unsigned yoe = y - era * 400;
    const unsigned mp = static_cast<unsigned>(month + 9) % 12;
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::uint64_t days = std::uint64_t(era) * 146097 + doe - 584694;
    const std::uint64_t seconds =
        ((days * 24 + static_cast<unsigned>(hour)) * 60 + static_cast<unsigned>(minute)) * 60 +
        static_cast<unsigned>(second);
    ticks = seconds * kTicksPerSecond + static_cast<std::uint64_t>(milliseconds) * kTicksPerMillisecond;
    return true;
}
// The hour, minute, second and milliseconds of `ticks`, the time of day they give
// (parts below a millisecond dropped); the date fields of `time` stay as they are.
inline void PutTimeOfDay(std::uint64_t ticks, SYSTEMTIME& time)
{
    std::uint64_t rest = ticks % static_cast<std::uint64_t>(kTicksPerDay);
    time.wHour = static_cast<WORD>(rest / 36'000'000'000);
    rest %= 36'000'000'000;
    time.wMinute = static_cast<WORD>(rest / 600'000'000);
    rest %= 600'000'000;
    time.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    time.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
}
// FileTimeToSystemTime: false for values of 2^63 and above. Parts below a
// millisecond are dropped; the day of the week is filled in.
bool TicksToSystemTime(std::uint64_t ticks, SYSTEMTIME& time);

// Shift by the UTC offset of the local time zone in force at the converted moment
// (daylight saving included). A local time that a change skips is taken with the
// offset before the change; one that occurs twice resolves to its first occurrence.
// False when the result would leave 0 to 2^63 - 1.
bool LocalTicksToUtc(std::uint64_t local, std::uint64_t& utc);
bool UtcTicksToLocal(std::uint64_t utc, std::uint64_t& local);
// UtcTicksToLocal of a reading of the clock: the offset is kept for the UTC hour of the
// reading, for the readings after it (see the definition).
bool UtcTicksToLocalNow(std::uint64_t utc, std::uint64_t& local);

// The clock now, in UTC ticks.
std::uint64_t UtcTicksNow();

// VarUdateFromDate and VarDateFromUdate: days since 30 December 1899, the
// fraction the time of day (for negative dates the fraction counts forward from
// the start of the day, so -1.25 is 29 December 1899, 06:00). Accepted from 1
// January 100 to 31 December 9999; times are rounded to the millisecond. False for
// anything else (and for values that are no number).
bool OleDateToSystemTime(double date, SYSTEMTIME& time);
bool SystemTimeToOleDate(const SYSTEMTIME& time, double& date);
// The same moments as OleDateToSystemTime and SystemTimeToTicks one after the other
// (and as TicksToSystemTime and SystemTimeToOleDate), worked out from the day count
// and the milliseconds of the day with no broken-down time in between. False for
// every value that either step of the pair refuses, and for dates before 1601 that
// OLE dates have but ticks have not: the pair then names the fault.
bool OleDateToTicks(double date, std::uint64_t& ticks);
bool TicksToOleDate(std::uint64_t ticks, double& date);

// E_INVALIDARG, the result of the automation calls for a date they refuse.
inline constexpr std::uint32_t kInvalidArgResult = 0x80070057u;

} // namespace Private
} // namespace Chronel
