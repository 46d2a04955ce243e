#include "Chronel_SystemTime.h"

#include <cmath>
#include <ctime>
#include <limits>

#include <time.h>

namespace Chronel {
namespace Private {

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
// Days from 1 January 1601 to 30 December 1899, the OLE epoch.
constexpr std::int64_t kOleEpochDays = 109205;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool IsGregorianLeap(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// UTC offset in seconds of the local zone at the given Unix time.
bool OffsetAt(std::int64_t unixSeconds, std::int64_t& offset)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm parts;
    if (!localtime_r(&t, &parts))
        return false;
    offset = parts.tm_gmtoff;
    return true;
}

bool AddChecked(std::uint64_t ticks, std::int64_t delta, std::uint64_t& out)
{
    const std::int64_t value = static_cast<std::int64_t>(ticks);
    if ((delta > 0 && value > kMaxTicks - delta) || (delta < 0 && value < -delta))
        return false;
    out = static_cast<std::uint64_t>(value + delta);
    return true;
}

} // namespace

// Days are counted through the era arithmetic of a 400-year cycle (146,097 days),
// with March as the first month so that the leap day ends the year.
std::int64_t DaysFrom1601(std::int64_t year, int month, int day)
{
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 584,694 days lie between 0000-03-01 and 1601-01-01.
    return era * 146097 + doe - 584694;
}

void DateFromDays1601(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    const std::int64_t z = days + 584694;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

int DaysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsGregorianLeap(year))
        return 29;
    return kDays[month - 1];
}

bool SystemTimeToTicks(const SYSTEMTIME& t, std::uint64_t& ticks)
{
    return FieldsToTicks(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, ticks);
}

bool TicksToSystemTime(std::uint64_t ticks, SYSTEMTIME& t)
{
    if (ticks > static_cast<std::uint64_t>(kMaxTicks))
        return false;
    const std::int64_t value = static_cast<std::int64_t>(ticks);
    const std::int64_t days = value / kTicksPerDay;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    DateFromDays1601(days, year, month, day);
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    PutTimeOfDay(ticks, t);
    return true;
}

bool UtcTicksToLocal(std::uint64_t utc, std::uint64_t& local)
{
    std::int64_t offset = 0;
    const std::int64_t seconds = static_cast<std::int64_t>(utc / kTicksPerSecond) - kSecondsTo1970;
    if (!OffsetAt(seconds, offset))
        return false;
    return AddChecked(utc, offset * kTicksPerSecond, local);
}

namespace {

// The offset in force over one UTC hour, kept for the clock's readings of a thread:
// without it every reading of the local time converts through the zone's rules
// (localtime_r). An hour is kept only when the offsets at its first and its last
// second agree. A zone changes its offset at most once within an hour, so the
// offset then holds for the whole hour; an hour with a change in it (on a half or
// quarter hour of UTC) is converted at every reading. The zone's names and standard
// offset are kept with it: tzset, which a change of TZ needs before localtime_r
// follows it, sets them, so the first reading after it converts again.
struct KeptOffset
{
    bool held = false;
    std::int64_t start = 0; // the hour's first second since 1970
    std::int64_t offset = 0;
    const char* names[2] = {nullptr, nullptr};
    long zone = 0;
    int daylight = 0;

    bool SameZone() const
    {
        return names[0] == tzname[0] && names[1] == tzname[1] && zone == timezone && daylight == ::daylight;
    }
};

KeptOffset& ThreadOffset()
{
    // Chronel is loaded with the programs that use it, never later with dlopen.
    [[gnu::tls_model("initial-exec")]] constinit thread_local KeptOffset kept;
    return kept;
}

[[gnu::noinline]] bool KeepOffsetOfHour(KeptOffset& kept, std::int64_t seconds, std::int64_t& offset)
{
    const std::int64_t start = FloorDiv(seconds, 3600) * 3600;
    std::int64_t first = 0;
    std::int64_t last = 0;
    kept.held = false;
    if (!OffsetAt(start, first) || !OffsetAt(start + 3599, last))
        return false;
    if (first != last)
        return OffsetAt(seconds, offset);
    kept.held = true;
    kept.start = start;
    kept.offset = first;
    kept.names[0] = tzname[0];
    kept.names[1] = tzname[1];
    kept.zone = timezone;
    kept.daylight = ::daylight;
    offset = first;
    return true;
}

} // namespace

bool UtcTicksToLocalNow(std::uint64_t utc, std::uint64_t& local)
{
    const std::int64_t seconds = static_cast<std::int64_t>(utc / kTicksPerSecond) - kSecondsTo1970;
    KeptOffset& kept = ThreadOffset();
    std::int64_t offset = kept.offset;
    // Both seconds lie within some ten thousand years of 1970: no overflow.
    const bool inHour = static_cast<std::uint64_t>(seconds - kept.start) < 3600;
    if (!(kept.held && inHour && kept.SameZone()) && !KeepOffsetOfHour(kept, seconds, offset))
        return false;
    return AddChecked(utc, offset * kTicksPerSecond, local);
}

bool LocalTicksToUtc(std::uint64_t local, std::uint64_t& utc)
{
    // The offset belongs to the UTC moment, which is not known yet. The offsets in
    // force a day before and a day after are the candidates; a candidate fits when
    // the moment it gives has that offset. Two fits (the hour that a change back
    // repeats): the earlier moment. No fit (the hour a change forward skips): the
    // offset before the change.
    const std::int64_t seconds = static_cast<std::int64_t>(local / kTicksPerSecond) - kSecondsTo1970;
    std::int64_t before = 0;
    std::int64_t after = 0;
    if (!OffsetAt(seconds - 86400, before) || !OffsetAt(seconds + 86400, after))
        return false;
    std::int64_t check = 0;
    const bool beforeFits = OffsetAt(seconds - before, check) && check == before;
    const bool afterFits = OffsetAt(seconds - after, check) && check == after;
    std::int64_t offset = before;
    if (beforeFits && afterFits)
        offset = before > after ? before : after;
    else if (afterFits)
        offset = after;
    return AddChecked(local, -offset * kTicksPerSecond, utc);
}

std::uint64_t UtcTicksNow()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(
        (static_cast<std::int64_t>(now.tv_sec) + kSecondsTo1970) * kTicksPerSecond + now.tv_nsec / 100);
}

namespace {

// The last OLE day, 31 December 9999.
constexpr std::int64_t kLastOleDay = 2958465;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// An OLE date's day (days since 30 December 1899) and the milliseconds of its time
// of day, rounded; false for no number and for dates outside 1 January 100 to the
// end of 31 December 9999 (a time that rounds into 1 January 10000 is still taken
// here: the day says so).
bool SplitOleDate(double date, std::int64_t& days, std::int64_t& milliseconds)
{
    if (!std::isfinite(date) || date <= -657435.0 || date >= 2958466.0)
        return false;
    const double whole = std::trunc(date);
    milliseconds = std::llround(std::fabs(date - whole) * static_cast<double>(kMillisecondsPerDay));
    days = static_cast<std::int64_t>(whole);
    if (milliseconds >= kMillisecondsPerDay) { // rounded up into the next day
        milliseconds -= kMillisecondsPerDay;
        days += date < 0 ? -1 : 1;
    }
    return true;
}

// The OLE date of a day and a time of day: the time's fraction of the day, counted
// forward from the day's start also before day 0.
double JoinOleDate(std::int64_t days, std::int64_t milliseconds)
{
    const double fraction =
        (static_cast<double>(milliseconds / 1000) + static_cast<double>(milliseconds % 1000) / 1000.0) /
        86400.0;
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

} // namespace

bool OleDateToSystemTime(double date, SYSTEMTIME& t)
{
    std::int64_t days = 0;
    std::int64_t milliseconds = 0;
    if (!SplitOleDate(date, days, milliseconds))
        return false;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    DateFromDays1601(days + kOleEpochDays, year, month, day);
    if (year < 100 || year > 9999)
        return false;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wDayOfWeek = static_cast<WORD>(((days + kOleEpochDays) % 7 + 8) % 7);
    t.wHour = static_cast<WORD>(milliseconds / 3'600'000);
    t.wMinute = static_cast<WORD>(milliseconds / 60'000 % 60);
    t.wSecond = static_cast<WORD>(milliseconds / 1000 % 60);
    t.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    return true;
}

bool SystemTimeToOleDate(const SYSTEMTIME& t, double& date)
{
    if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return false;
    date = JoinOleDate(DaysFrom1601(t.wYear, t.wMonth, t.wDay) - kOleEpochDays,
                       ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds);
    return true;
}

bool OleDateToTicks(double date, std::uint64_t& ticks)
{
    std::int64_t days = 0;
    std::int64_t milliseconds = 0;
    if (!SplitOleDate(date, days, milliseconds) || days + kOleEpochDays < 0 || days > kLastOleDay)
        return false;
    ticks = static_cast<std::uint64_t>((days + kOleEpochDays) * kTicksPerDay +
                                       milliseconds * kTicksPerMillisecond);
    return true;
}

bool TicksToOleDate(std::uint64_t ticks, double& date)
{
    const std::uint64_t days = ticks / static_cast<std::uint64_t>(kTicksPerDay);
    if (days > static_cast<std::uint64_t>(kLastOleDay + kOleEpochDays))
        return false;
    const std::uint64_t milliseconds =
        ticks % static_cast<std::uint64_t>(kTicksPerDay) / static_cast<std::uint64_t>(kTicksPerMillisecond);
    date =
        JoinOleDate(static_cast<std::int64_t>(days) - kOleEpochDays, static_cast<std::int64_t>(milliseconds));
    return true;
}

} // namespace Private
} // namespace Chronel
