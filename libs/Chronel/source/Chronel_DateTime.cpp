/*
 * Keeps a moment as one unsigned tick count in FILETIME layout and converts it to and from
 * calendar fields, SYSTEMTIME, OLE dates and fixed-width time stamps. Field values enter through
 * FieldsToTicks or SystemTimeToTicks, and a refusal becomes an exception before the count is
 * replaced. Calendar work such as adding years or rounding breaks the count down with CopyTo,
 * edits the fields and packs them again, so it raises whenever the count has no broken-down time.
 * Spans and clearing the date work on the count directly.
 */
#include "Chronel_DateTime.h"

#include "Chronel_Resources.h"
#include "Chronel_SystemTime.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

namespace Chronel {

using namespace Private;

namespace {

// Puts all seven rejected values into the message, so the arguments must stay in the order the
// resource text formats them: year first, milliseconds last.
[[noreturn]] void ThrowInvalidFields(int year, int month, int day, int hour, int minute, int second,
                                     int milliseconds)
{
    const Textura::StringT<char> format =
        LoadStringA(IDS_ERR_DATETIME_COPY_FROM_SYSTEMTIME, "IDS_ERR_DATETIME_COPY_FROM_SYSTEMTIME");
    Faulter::ThrowExceptionWithCode(static_cast<int>(platform::err::InvalidParameter), format.c_str(), year,
                                    month, day, hour, minute, second, milliseconds);
}

[[noreturn]] void ThrowInvalidSystemTime(const SYSTEMTIME& t)
{
    ThrowInvalidFields(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

} // namespace

void DateTime::GetCurrentDateTime()
{
    std::uint64_t local = 0;
    if (!UtcTicksToLocalNow(UtcTicksNow(), local))
        Faulter::ThrowSysError(platform::err::InvalidParameter);
    // Whole milliseconds, as the broken-down clock gives them.
    m_value = local - local % kTicksPerMillisecond;
}

void DateTime::GetCurrentDateTimeUTC()
{
    const std::uint64_t utc = UtcTicksNow();
    // With 10,000 ticks of 100 ns to a millisecond, 12,345,678 becomes 12,340,000. A value taken
    // from the clock therefore survives a trip through SYSTEMTIME unchanged.
    m_value = utc - utc % kTicksPerMillisecond;
}

void DateTime::Copy(const SYSTEMTIME& time)
{
    // Converted into a local first, so a refused time leaves the old value in place.
    std::uint64_t ticks = 0;
    if (!SystemTimeToTicks(time, ticks))
        ThrowInvalidSystemTime(time);
    m_value = ticks;
}

void DateTime::Copy(const FILETIME& time)
{
    // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
    // undefined. Every bit pattern is accepted here; a count without a calendar form is noticed
    // only by a later CopyTo(SYSTEMTIME&).
    m_value = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void DateTime::Copy(const double& oleDate)
{
    if (OleDateToTicks(oleDate, m_value))
        return;
    // Refused: the broken-down steps raise what is wrong.
    SYSTEMTIME time{};
    if (!OleDateToSystemTime(oleDate, time))
        Faulter::CheckSysError(kInvalidArgResult);
    Copy(time);
}

void DateTime::CopyTo(SYSTEMTIME& time) const
{
    if (!TicksToSystemTime(m_value, time))
        Faulter::ThrowSysError(platform::err::InvalidParameter);
}

void DateTime::CopyTo(FILETIME& time) const
{
    time.dwLowDateTime = static_cast<DWORD>(m_value);
    time.dwHighDateTime = static_cast<DWORD>(m_value >> 32);
}

void DateTime::CopyTo(double& oleDate) const
{
    if (TicksToOleDate(m_value, oleDate))
        return;
    // Second try through the broken-down time, which holds whole milliseconds only, so finer ticks
    // are lost on this path.
    SYSTEMTIME time{};
    CopyTo(time);
    if (!SystemTimeToOleDate(time, oleDate))
        Faulter::CheckSysError(kInvalidArgResult);
}

void DateTime::Combine(int year, int month, int day, int hour, int minute, int second, int milliseconds)
{
    std::uint64_t ticks = 0;
    if (!FieldsToTicks(year, month, day, hour, minute, second, milliseconds, ticks))
        ThrowInvalidFields(year, month, day, hour, minute, second, milliseconds);
    m_value = ticks;
}

void DateTime::Split(int& year, int& month, int& day, int& hour, int& minute, int& second,
                     int& milliseconds) const
{
    // Filled before any output is assigned: if CopyTo raises, the caller's seven variables keep
    // their values.
    SYSTEMTIME time{};
    CopyTo(time);
    year = time.wYear;
    month = time.wMonth;
    day = time.wDay;
    hour = time.wHour;
    minute = time.wMinute;
    second = time.wSecond;
    milliseconds = time.wMilliseconds;
}

// When the conversion is refused the value stays as it was and nothing is reported, so callers
// can't tell from here whether it was shifted. UTCToLocal behaves the same way.
void DateTime::LocalToUTC()
{
    std::uint64_t utc = 0;
    if (LocalTicksToUtc(m_value, utc))
        m_value = utc;
}

void DateTime::UTCToLocal()
{
    std::uint64_t local = 0;
    if (UtcTicksToLocal(m_value, local))
        m_value = local;
}

void DateTime::Add(const TimeSpan& span)
{
    // A negative span works through unsigned wraparound: adding -30 to 100 adds 2^64 - 30 and
    // gives 70. The result isn't range-checked.
    m_value += static_cast<std::uint64_t>(span.GetAsTicks());
}

void DateTime::AddYears(int years)
{
    SYSTEMTIME time{};
    CopyTo(time);
    // Combine rebuilds the value from whole milliseconds, so the finer ticks are saved here and
    // added back afterwards. Month and day go in unchanged: 29 February 2024 plus one year is
    // offered as 29 February 2025, and a refusal raises with the value untouched.
    const std::uint64_t below = m_value % kTicksPerMillisecond;
    Combine(time.wYear + years, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
            time.wMilliseconds);
    m_value += below;
}

void DateTime::ClearTime()
{
    SYSTEMTIME time{};
    CopyTo(time);
    time.wHour = time.wMinute = time.wSecond = time.wMilliseconds = 0;
    Copy(time);
}

void DateTime::ClearDate()
{
    // Tick 0 is a midnight, so the remainder is the time of day, now on the first day of the
    // count, 1 January 1601. Ticks below a millisecond survive, unlike in ClearTime.
    m_value %= static_cast<std::uint64_t>(kTicksPerDay);
}

void DateTime::RoundDownToYear()
{
    SYSTEMTIME time{};
    CopyTo(time);
    // SYSTEMTIME lists the day of the week before the day of the month: the 0 is the weekday and
    // the second 1 is the day.
    time = SYSTEMTIME{time.wYear, 1, 0, 1, 0, 0, 0, 0};
    Copy(time);
}

void DateTime::RoundUpToYear()
{
    SYSTEMTIME time{};
    CopyTo(time);
    // A value already at the start of a year stays there. One millisecond later moves on: 1
    // January 2023 00:00:00.001 becomes 1 January 2024 00:00.
    if (time.wMonth == 1 && time.wDay == 1 && time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0 &&
        time.wMilliseconds == 0)
        return;
    time = SYSTEMTIME{static_cast<WORD>(time.wYear + 1), 1, 0, 1, 0, 0, 0, 0};
    Copy(time);
}

namespace {

constexpr char kTimeStampPattern[] = "yyyyMMddhhmmssms";
constexpr LCID kUserDefault = 1024;

// Cuts the text by position, so "20240315093007045" gives 2024, 3, 15, 9, 30, 7 and 45. Text that
// is too short or has an unreadable field leaves the value empty without an error, while readable
// fields that form no date raise from Combine. Characters after the seventeenth are ignored.
template <class C>
void ReadTimeStamp(DateTime& value, const Textura::LightStringT<C>& text)
{
    value.Empty();
    static constexpr int kWidths[] = {4, 2, 2, 2, 2, 2, 3};
    int fields[7] = {};
    const C* p = text.c_str();
    int left = text.Length();
    for (int i = 0; i < 7; ++i) {
        if (left < kWidths[i])
            return;
        Textura::StringIteratorT<C> field(p, kWidths[i]);
        if (!field._GetInt(fields[i], 10))
            return;
        p += kWidths[i];
        left -= kWidths[i];
    }
    value.Combine(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
}

} // namespace

Textura::StringT<char> DateTime::TimeStampA() const
{
    return Format(kTimeStampPattern, kUserDefault);
}

Textura::StringT<char16_t> DateTime::TimeStampW() const
{
    // Must stay equal to kTimeStampPattern, because ReadTimeStamp applies the same widths to both
    // character types.
    return Format(u"yyyyMMddhhmmssms", kUserDefault);
}

void DateTime::FromTimeStamp(const Textura::LightStringT<char>& text)
{
    ReadTimeStamp(*this, text);
}

void DateTime::FromTimeStamp(const Textura::LightStringT<char16_t>& text)
{
    ReadTimeStamp(*this, text);
}

// Turns the result code of a read into an exception for callers that want one; srOK takes the
// default branch and returns.
void DateTime::CheckReadResult(StreamReadResult result)
{
    switch (result) {
    case srNoInput:
        ThrowResourceError(IDS_ERR_DATETIME_READFROMSTREAM_NOINPUT);
    case srIncompleteFormat:
        ThrowResourceError(IDS_ERR_DATETIME_READFROMSTREAM_INCOMPLETE_FORMAT);
    case srInvalidFormat:
        ThrowResourceError(IDS_ERR_DATETIME_READFROMSTREAM_INVALID_FORMAT);
    case srAmbiguousFormat:
        ThrowResourceError(IDS_ERR_DATETIME_READFROMSTREAM_AMBIGUOUS_FORMAT);
    default:
        return;
    }
}

TimeSpan operator-(const DateTime& a, const DateTime& b)
{
    return TimeSpan(b, a);
}

// Only stores the fields: values outside 16 bits wrap, so -1 becomes 65535. IsValidDateTime can
// check the result.
void Combine(SYSTEMTIME& out, int year, int month, int day, int hour, int minute, int second,
             int milliseconds)
{
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDayOfWeek = 0;
    out.wDay = static_cast<WORD>(day);
    out.wHour = static_cast<WORD>(hour);
    out.wMinute = static_cast<WORD>(minute);
    out.wSecond = static_cast<WORD>(second);
    out.wMilliseconds = static_cast<WORD>(milliseconds);
}

bool IsValidDateTime(const SYSTEMTIME& time)
{
    std::uint64_t ticks = 0;
    return SystemTimeToTicks(time, ticks);
}

// Asks the same conversion that DateTime::Combine uses, at midnight, so true means Combine accepts
// that date with a zero time.
bool IsValidDateYMD(int year, int month, int day)
{
    std::uint64_t ticks = 0;
    return FieldsToTicks(year, month, day, 0, 0, 0, 0, ticks);
}

} // namespace Chronel
