// OLE dates: days since 1899-12-30 as a double, the fraction the time of day. A
// negative date counts whole days backwards but its fraction still runs forwards
// (-1.25 is 1899-12-29 06:00), so the calendar day is the value truncated towards 0.
#pragma once

#include "locale_info.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::script {

inline constexpr double kMinDate = -657434.0;          // 100-01-01
inline constexpr double kMaxDate = 2958465.9999999884; // 9999-12-31 23:59:59

struct DateParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 7; // 1 = Sunday
    int dayOfYear = 364;
};

// The calendar fields of a date, rounded to the second; false outside 100-9999.
bool SplitDate(double serial, DateParts& out);
// A date from year, month and day with DateSerial's roll-over (month 13 is January
// of the next year, day 0 the last day of the month before); false outside 100-9999.
bool MakeDate(long long year, long long month, long long day, double* serial);
// The fraction of a day for a time, rolling over like TimeSerial (may be negative
// or above 1 for times outside one day).
double MakeTime(long long hour, long long minute, long long second);
// Joins a calendar-day serial and a time fraction with the OLE sign rule.
double JoinDateTime(double day, double time);
// The calendar day (whole part) and the time fraction (0 <= t < 1) of a date.
double DayOf(double serial);
double TimeOf(double serial);

// Parses a date and/or time as CDate does: the locale's day/month order, month and day
// names, AM/PM, two-digit years (00-29 are 2000-2029). With `literal` the order is
// always month/day/year, as in a #...# literal.
bool ParseDate(std::u16string_view text, const Locale& locale, bool literal, double* serial);

// A date in one of the locale's forms (FormatDateTime's named formats): the short
// and long date pictures, the long time (the locale's time picture) and the short
// time, which is always hours and minutes on the 24-hour clock ("14:05").
enum class DateForm : std::uint8_t
{
    ShortDate,
    LongDate,
    LongTime,
    ShortTime,
};
std::u16string FormatDate(double serial, DateForm form, const Locale& locale);
// CStr of a date: the short date, the long time, or both when both are not zero.
std::u16string FormatDateGeneral(double serial, const Locale& locale);

} // namespace platform::script
