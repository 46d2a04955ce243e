/*
 * Converts calendar dates to day numbers and back, and builds date arithmetic, comparison and text
 * output on that. A date is held twice, as year, month and day in its calendar and as a day
 * number. A change to one side ends by computing the other: Derive gets the fields from the
 * number, Recompute the number from the fields. Steps in days work on the number, steps in years
 * on the fields. Copy with a year, month and day validates them; day numbers are taken as they
 * come.
 */
#include "Chronel_Date.h"

#include "Chronel_DateTime.h"
#include "Chronel_Locale.h"
#include "Chronel_LocaleCache.h"
#include "Chronel_Resources.h"
#include "Chronel_TextHelpers.h"

#include <Faulter_Errors.h>

#include <cstdint>

namespace Chronel {

using namespace Private;

namespace {

constexpr const char* kSource = "source\\chronel_date";
// The calendar switch: 15 October 1582 (Gregorian) is day 2299161; the day before
// is 4 October 1582 (Julian).
constexpr int kSwitchDay = 2299161;
// The German locale names the months in the validation messages.
constexpr LCID kMessageLocale = 7;

// Only calAuto is settled by the date itself: 4 October 1582 is Julian, 15 October 1582 Gregorian.
Date::CalendarEnum CalendarOfDay(int year, int month, int day, Date::CalendarEnum calendar)
{
    if (calendar != Date::calAuto)
        return calendar;
    return CompareYMD(year, month, day, 1582, 10, 15) < 0 ? Date::calJulian : Date::calGregorian;
}

// The arithmetic runs in 64 bits so that no year overflows; day numbers of years
// beyond about five million wrap in the 32-bit field.
std::int64_t DayNumber(std::int64_t year, std::int64_t month, std::int64_t day, Date::CalendarEnum calendar)
{
    if (year < 0)
        ++year; // 1 BC is the astronomical year 0
    // Division truncates toward zero, so (month - 9) / 7 is -1 in January and February and 0 from
    // March on; the leap day thus counts only once February is over. 4 October 1582: 580594 -
    // 11520 + 305 + 4 + 1729777 = 2299160.
    if (calendar == Date::calJulian)
        return 367 * year - 7 * (year + 5001 + (month - 9) / 7) / 4 + 275 * month / 9 + day + 1729777;
    // Fliegel and Van Flandern.
    const std::int64_t a = (month - 14) / 12;
    // Here a is -1 in January and February, else 0. 15 October 1582: 2331025 + 244 - 48 + 15 -
    // 32075 = 2299161, the number right after the Julian 4 October.
    return 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
           3 * ((year + 4900 + a) / 100) / 4 + day - 32075;
}

// The id picks the argument list, and the format text has to match its order: the bare month
// number, the month name and a, or a, the month name and b.
[[noreturn]] void ThrowValidation(unsigned id, const char* idText, int month, int a, int b)
{
    const Textura::StringT<char> format = LoadStringA(id, idText);
    switch (id) {
    case IDS_ERR_DATE_MONTH_INVALID:
        Faulter::ThrowException(format.c_str(), month);
    case IDS_ERR_DATE_MONTH_DAY_INVALID:
        Faulter::ThrowException(format.c_str(), GetLongMonthNameA(month, kMessageLocale), a);
    default:
        Faulter::ThrowException(format.c_str(), a, GetLongMonthNameA(month, kMessageLocale), b);
    }
}

void Validate(int year, int month, int day, Date::CalendarEnum calendar)
{
    // The month is checked first because the later messages look up its name and need a value from
    // 1 to 12.
    if (month < 1 || month > 12)
        ThrowValidation(IDS_ERR_DATE_MONTH_INVALID, "IDS_ERR_DATE_MONTH_INVALID", month, 0, 0);
    const bool shortMonth = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
    if (day < 1 || day > 31 || (day == 31 && shortMonth) || (day == 30 && month == 2))
        ThrowValidation(IDS_ERR_DATE_MONTH_DAY_INVALID, "IDS_ERR_DATE_MONTH_DAY_INVALID", month, day, 0);
    // Only the 29th depends on year and calendar: 29 February 1900 passes as Julian and throws as
    // Gregorian.
    if (month == 2 && day == 29 && !IsLeapYear(year, calendar))
        ThrowValidation(IDS_ERR_DATE_INVALID_FEB_29, "IDS_ERR_DATE_INVALID_FEB_29", month, year, year);
}

} // namespace

int Date::DateToJulianDay(int year, int month, int day, CalendarEnum calendar)
{
    // Nothing is validated here. 29 February 2005 gets the number of 1 March 2005, and AddYears
    // relies on that.
    return static_cast<int>(
        static_cast<std::uint32_t>(DayNumber(year, month, day, CalendarOfDay(year, month, day, calendar))));
}

void Date::JulianDayToDate(int& year, int& month, int& day, CalendarEnum calendar, int julianDay)
{
    // The number -1 is kept out of the arithmetic and gives -1 in all three fields.
    if (julianDay == -1) {
        year = month = day = -1;
        return;
    }
    if (calendar == calAuto)
        calendar = julianDay < kSwitchDay ? calJulian : calGregorian;
    std::int64_t l = static_cast<std::int64_t>(julianDay) + 68569;
    std::int64_t p = 146097;
    // 400 years have 146097 days in the Gregorian calendar and 146100 in the Julian one; the 38
    // days line up the start of the Julian count.
    if (calendar == calJulian) {
        l += 38;
        p = 146100;
    }
    // n counts centuries, i the years within the century, j the months of a year that begins in
    // March. Day 2299161: l = 2367730, n = 64, l = 30178, i = 82, l = 259, j = 8, day = 259 - 244
    // = 15.
    const std::int64_t n = 4 * l / p;
    l -= (p * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    day = static_cast<int>(l - 2447 * j / 80);
    // j runs from 1 (March) to 12 (February), so j / 11 is 1 just for January and February and
    // moves them into the next year. With j = 8 the month is 10 and the year 100 * 15 + 82 = 1582.
    l = j / 11;
    month = static_cast<int>(j + 2 - 12 * l);
    std::int64_t y = 100 * (n - 49) + i + l;
    if (y <= 0)
        --y; // the astronomical year 0 is 1 BC
    year = static_cast<int>(y);
}

Date::Date(const Date& other, CalendarEnum calendar)
{
    Copy(other, calendar);
}

Date::Date(int year, int month, int day, CalendarEnum calendar)
{
    Copy(year, month, day, calendar);
}

void Date::Empty()
{
    *this = Date();
}

void Date::Copy(const Date& other, CalendarEnum calendar)
{
    if (other.m_calendar == calendar) {
        *this = other;
        return;
    }
    // Between calendars only the day number carries over; the fields are worked out anew.
    CopyJulianDay(other.m_julianDay, calendar);
}

void Date::Copy(const DateTime& dateTime, CalendarEnum calendar)
{
    int year, month, day, hour, minute, second, milliseconds;
    dateTime.Split(year, month, day, hour, minute, second, milliseconds);
    Copy(year, month, day, calendar);
}

void Date::Copy(int year, int month, int day, CalendarEnum calendar)
{
    // Runs before the first assignment, so a date that does not exist throws and leaves the object
    // unchanged.
    Validate(year, month, day, calendar);
    m_year = year;
    m_month = month;
    m_day = day;
    m_calendar = calendar;
    m_julianDay = DateToJulianDay(year, month, day, calendar);
}

void Date::Copy(int year, int month, int day, CalendarEnum calendar, CalendarEnum displayCalendar)
{
    Copy(year, month, day, calendar);
    // The day number stays and only the fields move: 4 October 1582 given as Julian and displayed
    // as Gregorian becomes 14 October 1582.
    if (displayCalendar != calendar) {
        m_calendar = displayCalendar;
        Derive();
    }
}

void Date::CopyJulianDay(int julianDay, CalendarEnum calendar)
{
    m_julianDay = julianDay;
    m_calendar = calendar;
    Derive();
}

Date Date::JulianDay(int julianDay, CalendarEnum calendar)
{
    Date date;
    date.CopyJulianDay(julianDay, calendar);
    return date;
}

void Date::CopyTo(int& year, int& month, int& day, CalendarEnum calendar) const
{
    if (calendar == m_calendar) {
        year = m_year;
        month = m_month;
        day = m_day;
        return;
    }
    const Date other(*this, calendar);
    year = other.m_year;
    month = other.m_month;
    day = other.m_day;
}

int Date::GetCentury() const
{
    // The count turns with the year divisible by 100: 1999 gives 20, 2000 gives 21.
    return m_year / 100 + 1;
}

bool Date::IsBeginningOfYear() const
{
    return !IsEmpty() && m_month == 1 && m_day == 1;
}

bool Date::IsEndOfYear() const
{
    return !IsEmpty() && m_month == 12 && m_day == 31;
}

bool Date::IsBeginningOfCentury() const
{
    return IsBeginningOfYear() && m_year % 100 == 0;
}

bool Date::IsBeginningOfCentury(int century) const
{
    return IsBeginningOfCentury() && GetCentury() == century;
}

bool Date::IsEndOfCentury() const
{
    return IsEndOfYear() && m_year % 100 == 0;
}

bool Date::IsEndOfCentury(int century) const
{
    return IsEndOfCentury() && GetCentury() == century + 1;
}

// Callers pass their own __LINE__, so the exception points at the method that needed a date.
void Date::AssertNotEmpty(int line) const
{
    if (IsEmpty())
        Faulter::ThrowAssertException("!IsEmpty()", kSource, line);
}

void Date::SubtractDays(int days)
{
    AssertNotEmpty(__LINE__);
    // Unsigned arithmetic wraps, where a signed overflow would be undefined.
    m_julianDay =
        static_cast<int>(static_cast<std::uint32_t>(m_julianDay) - static_cast<std::uint32_t>(days));
    Derive();
}

void Date::AddDays(int days)
{
    AssertNotEmpty(__LINE__);
    m_julianDay =
        static_cast<int>(static_cast<std::uint32_t>(m_julianDay) + static_cast<std::uint32_t>(days));
    Derive();
}

void Date::AddYears(int years)
{
    AssertNotEmpty(__LINE__);
    // Year 5 less 10 years gives -5, corrected below to -6, which is 6 BC.
    std::int64_t year = static_cast<std::int64_t>(m_year) + years;
    // There is no year 0: crossing it counts one year more.
    if (m_year > 0 && year <= 0)
        --year;
    else if (m_year < 0 && year >= 0)
        ++year;
    m_year = static_cast<int>(year);
    Recompute();
    if (m_month == 2 && m_day == 29) {
        // 29 February of a common year would fall on 1 March while the fields
        // still say February: the last day of February keeps the two in step.
        int y, m, d;
        // 29 February 2004 plus one year: the number is that of 1 March 2005, the way back gives
        // month 3, and the day becomes 28.
        JulianDayToDate(y, m, d, m_calendar, m_julianDay);
        if (m != 2) {
            m_day = 28;
            Recompute();
        }
    }
}

void Date::SubtractYears(int years)
{
    AddYears(-years);
}

void Date::RoundDownToYear()
{
    AssertNotEmpty(__LINE__);
    m_month = m_day = 1;
    Recompute();
}

void Date::RoundUpToYear()
{
    AssertNotEmpty(__LINE__);
    if (m_month == 1 && m_day == 1)
        return;
    m_month = m_day = 1;
    m_year = m_year == -1 ? 1 : m_year + 1;
    Recompute();
}

void Date::Derive()
{
    // Needs m_calendar and m_julianDay set beforehand.
    JulianDayToDate(m_year, m_month, m_day, m_calendar, m_julianDay);
}

void Date::Recompute()
{
    m_julianDay = DateToJulianDay(m_year, m_month, m_day, m_calendar);
}

int Date::GetHashValue() const
{
    // Only the day number enters, so the same day held in two calendars hashes alike. The final
    // mask clears the sign bit, which keeps the result from being negative.
    std::uint32_t h = 0;
    const auto number = static_cast<std::uint32_t>(m_julianDay);
    for (int shift = 0; shift < 32; shift += 8) {
        h ^= (number >> shift) & 0xFF;
        h = (h << 5) | (h >> 27);
    }
    return static_cast<int>(h & 0x7FFFFFFF);
}

Textura::StringT<char16_t> Date::NormalizedString() const
{
    std::u16string out;
    PutNumber(out, m_year, 4);
    out.push_back(u'.');
    PutNumber(out, m_month, 2);
    out.push_back(u'.');
    PutNumber(out, m_day, 2);
    return ToString(out);
}

namespace {

template <class C>
Textura::StringT<C> DisplayText(int year, int month, int day, LCID locale)
{
    // Only the separator depends on the locale; the order day, month, year is fixed.
    const C sep = GetLocaleTexts(locale).For<C>().sepDate;
    std::basic_string<C> out;
    PutNumber(out, day, 2);
    out.push_back(sep);
    PutNumber(out, month, 2);
    out.push_back(sep);
    PutNumber(out, year, 4);
    return ToString(out);
}

} // namespace

Textura::StringT<char> Date::ToStringA(LCID locale) const
{
    return IsEmpty() ? Textura::StringT<char>() : DisplayText<char>(m_year, m_month, m_day, locale);
}

Textura::StringT<char16_t> Date::ToStringW(LCID locale) const
{
    return IsEmpty() ? Textura::StringT<char16_t>() : DisplayText<char16_t>(m_year, m_month, m_day, locale);
}

void Date::HandleReadResult(StreamReadResult result)
{
    // The error cases have no break and rely on ThrowResourceError not returning. A value outside
    // the enumeration reaches the assertion.
    switch (result) {
    case srOK:
        return;
    case srNoInput:
        ThrowResourceError(IDS_ERR_DATE_NOINPUT);
    case srIncompleteFormat:
        ThrowResourceError(IDS_ERR_DATE_FORMAT_INCOMPLETE);
    case srInvalidFormat:
        ThrowResourceError(IDS_ERR_DATE_FORMAT_INVALID);
    case srAmbiguousFormat:
        ThrowResourceError(IDS_ERR_DATE_FORMAT_AMBIGUOUS);
    }
    Faulter::ThrowAssertException("result == Date::srAmbiguousFormat", kSource, __LINE__);
}

bool IsLeapYear(int year, Date::CalendarEnum calendar)
{
    // 1582, the year of the switch, is no leap year in either calendar, so a border between whole
    // years is enough.
    if (calendar == Date::calAuto)
        calendar = year < 1583 ? Date::calJulian : Date::calGregorian;
    const bool byFour = year % 4 == 0;
    if (calendar == Date::calGregorian)
        return byFour && !(year % 100 == 0 && year % 400 != 0);
    if (calendar != Date::calJulian)
        Faulter::ThrowAssertException("calendar == Date::calJulian", kSource, __LINE__);
    return byFour;
}

int CompareYMD(int year1, int month1, int day1, int year2, int month2, int day2)
{
    // Differences of values in range; the 64-bit subtraction cannot overflow and is
    // brought back to its sign for extreme ones.
    const auto sign = [](std::int64_t d) {
        return d < INT32_MIN ? INT32_MIN : d > INT32_MAX ? INT32_MAX : int(d);
    };
    if (year1 != year2)
        return sign(std::int64_t(year1) - year2);
    if (month1 == month2)
        return sign(std::int64_t(day1) - day2);
    // The result is a clamped difference, not just -1, 0 or 1; test its sign only.
    return sign(std::int64_t(month1) - month2);
}

int GetLastDayOfMonth(int year, int month)
{
    // Steps back one day from the first of the next month. With calAuto, February 1500 ends on the
    // 29th and February 1900 on the 28th.
    Date first = month == 12 ? Date(year + 1, 1, 1, Date::calAuto) : Date(year, month + 1, 1, Date::calAuto);
    first.SubtractDays(1);
    return first.GetDay();
}

} // namespace Chronel
