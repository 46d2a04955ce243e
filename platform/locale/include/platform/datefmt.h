// Date and time pictures (GetDateFormat, GetTimeFormat) with the locale data of
// platform/locale.h.
//
// Date pictures:  d dd (day), ddd dddd (abbreviated and long day name), M MM (month),
//                 MMM MMMM (abbreviated and long month name), y (year % 100), yy
//                 (two digits), yyy and longer (the whole year), g gg (era).
// Time pictures:  h hh (12-hour clock), H HH (24-hour), m mm, s ss, t (first
//                 character of the AM/PM marker), tt (the marker).
// Text in single quotes is copied as it stands ('' is one quote); every other
// character, including letters of the other kind of picture, is copied.
//
// Dates and times come in a SYSTEMTIME (platform/wintypes.h); its day of the week
// is ignored, the functions work it out from the date.
//
// Results follow the Windows calls: the count written with the terminating zero,
// the needed count when cch is 0, and 0 with the last error set on failure (87 for
// an invalid date or time or LCID, 1004 for bad flags, 122 for a short buffer).
#pragma once

#include "platform/locale.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <string>

namespace platform {

inline constexpr std::uint32_t DATE_SHORTDATE = 0x01;
inline constexpr std::uint32_t DATE_LONGDATE = 0x02;
inline constexpr std::uint32_t DATE_YEARMONTH = 0x08;

inline constexpr std::uint32_t TIME_NOMINUTESORSECONDS = 0x01;
inline constexpr std::uint32_t TIME_NOSECONDS = 0x02;
inline constexpr std::uint32_t TIME_NOTIMEMARKER = 0x04;
inline constexpr std::uint32_t TIME_FORCE24HOURFORMAT = 0x08;

// Formats the date (year 1 to 9999, a real day of the month) by the picture, or,
// when picture is null, by the locale's short date (DATE_SHORTDATE or no flag),
// long date (DATE_LONGDATE) or year-month picture (DATE_YEARMONTH). A picture and a
// flag together fail with 1004, as do two flags. Month names are the long names
// of LOCALE_SMONTHNAME1; where the locale has a separate form for a month named
// together with a day (the genitive of some languages), a picture holding "d" or
// "dd" gets that form.
int GetDateFormatW(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char16_t* picture,
                   char16_t* out, int cch);
// Formats the time (hour 0-23, minute and second 0-59, milliseconds 0-999) by the
// picture, or the locale's time picture (LOCALE_STIMEFORMAT) when null.
// TIME_NOSECONDS drops the seconds, TIME_NOMINUTESORSECONDS the minutes and the
// seconds, TIME_NOTIMEMARKER the AM/PM marker, each with the literal text before
// it (or after it, when it opens the picture); TIME_FORCE24HOURFORMAT reads h and
// hh as H and HH.
int GetTimeFormatW(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char16_t* picture,
                   char16_t* out, int cch);

// Narrow forms in the locale's ANSI code page (counts are bytes).
int GetDateFormatA(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char* picture, char* out,
                   int cch);
int GetTimeFormatA(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char* picture, char* out,
                   int cch);

// Convenience forms: the text, empty on failure (the last error tells why).
std::u16string FormatDate(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char16_t* picture);
std::u16string FormatTime(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char16_t* picture);

} // namespace platform
