// Date: a calendar day, held both as year, month and day in a calendar and as its
// Julian day number (days since 1 January 4713 BC of the proleptic Julian
// calendar, which is day 0). Day numbers make date arithmetic integer arithmetic
// and let dates of the two calendars compare; two dates are the same day exactly
// when their numbers are equal. -1 marks the empty date.
//
// Years before 1 AD are negative (-1 is 1 BC); there is no year 0.
//
// Binary form (5 bytes): the day number as a 32-bit integer, then the calendar as
// one byte. Whoever stores it fixes the byte order of the number.
#pragma once

#include "Chronel_ReadResult.h"

#include "Chronel_StreamAccess.h"

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/wintypes.h>

#include <cstdint>

namespace Chronel {

class DateTime;

class Date : public ReadResults
{
public:
    enum CalendarEnum : std::int32_t
    {
        calAuto = 0,      // Julian before 15 October 1582, Gregorian from that day on
        calJulian = 1,    // a leap year every fourth year
        calGregorian = 2, // and not in centuries, except every fourth
    };

    Date() = default;
    Date(const Date& other) = default;
    Date& operator=(const Date& other) = default;
    // The same day expressed in `calendar`.
    Date(const Date& other, CalendarEnum calendar);
    // Validating: raises 1004 to 1006 for a month or day that does not exist.
    Date(int year, int month, int day, CalendarEnum calendar);

    void Empty();
    bool IsEmpty() const { return m_julianDay == -1; }

    void Copy(const Date& other) { *this = other; }
    void Copy(const Date& other, CalendarEnum calendar);
    // The year, month and day of the date-time.
    void Copy(const DateTime& dateTime, CalendarEnum calendar);
    // Validates (month 1004, day 1005, 29 February 1006) and stores; the calendar
    // field keeps calAuto when given. A failed validation changes nothing.
    void Copy(int year, int month, int day, CalendarEnum calendar);
    // Reads the values in `calendar` and keeps the day in `displayCalendar`.
    void Copy(int year, int month, int day, CalendarEnum calendar, CalendarEnum displayCalendar);
    // No validation.
    void CopyJulianDay(int julianDay, CalendarEnum calendar);
    static Date JulianDay(int julianDay, CalendarEnum calendar);

    // Year, month and day of the same day in `calendar`.
    void CopyTo(int& year, int& month, int& day, CalendarEnum calendar) const;

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    CalendarEnum GetCalendar() const { return m_calendar; }
    int GetJulianDay() const { return m_julianDay; }

    // year / 100 + 1, truncating: 1900 and 1999 are in century 20, 2000 in 21.
    int GetCentury() const;
    bool IsBeginningOfYear() const;
    bool IsEndOfYear() const;
    bool IsBeginningOfCentury() const;
    // 1 January 1900 begins century 20.
    bool IsBeginningOfCentury(int century) const;
    bool IsEndOfCentury() const;
    // 31 December 2000 ends century 20.
    bool IsEndOfCentury(int century) const;

    void SubtractDays(int days);
    void AddDays(int days);
    // The same month and day `years` later, in the own calendar. 29 February into a
    // common year becomes 28 February; the year 0 is skipped (1 BC + 1 is 1 AD).
    void AddYears(int years);
    void SubtractYears(int years);
    // 1 January of the year.
    void RoundDownToYear();
    // Unchanged on 1 January; otherwise 1 January of the next year.
    void RoundUpToYear();

    int GetHashValue() const;
    int GetBinaryStreamSize() const { return 5; }

    // "yyyy.MM.dd", sortable.
    Textura::StringT<char16_t> NormalizedString() const;
    // Day, month and year with the locale's date separator ("05.03.2004" in German,
    // "05/03/2004" where the separator is "/"), whatever the locale's own order;
    // empty for the empty date.
    Textura::StringT<char> ToStringA(LCID locale) const;
    Textura::StringT<char16_t> ToStringW(LCID locale) const;

    // ---- readers ------------------------------------------------------------------
    //
    // The free reader: one to three items (numbers or month names of the locale)
    // in the order day, month, year, separated by "." or "/" or spaces. Text after
    // the date is ignored. On srOK the date takes the values (validating, so errors
    // 1004 to 1006 are raised for values out of range, -1 for a missing one
    // included); otherwise it becomes empty.
    StreamReadResult FromString(const Textura::LightStringT<char>& text, CalendarEnum calendar, LCID locale);
    StreamReadResult FromString(const Textura::LightStringT<char16_t>& text, CalendarEnum calendar,
                                LCID locale);
    // The strict reader: year, month and day as numbers ("2004-03-05").
    StreamReadResult FromYMDString(const Textura::LightStringT<char>& text, CalendarEnum calendar);
    StreamReadResult FromYMDString(const Textura::LightStringT<char16_t>& text, CalendarEnum calendar);

    // The same on text streams (char and char16_t). The readers leave the stream
    // after the date on srOK, at the start for srIncompleteFormat and
    // srInvalidFormat, and after the items the free reader took otherwise.
    // Any text stream object or interface, narrow or wide.
    template <class Stream>
    void WriteTo(Stream& stream, LCID locale) const
    {
        WriteTo_(Private::TextWriterOf(stream), locale);
    }
    template <class C>
    void WriteTo_(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID locale) const;
    template <class Stream>
    StreamReadResult ReadFrom(Stream& stream, CalendarEnum calendar, LCID locale)
    {
        return ReadT(Private::TextReaderOf(stream), calendar, locale);
    }
    template <class C>
    StreamReadResult ReadT(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, CalendarEnum calendar,
                           LCID locale);
    // The free reader alone: the values it found, -1 for the others, without
    // validation.
    template <class C>
    static StreamReadResult ReadT_(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& year, int& month,
                                   int& day, LCID locale);
    template <class Stream>
    StreamReadResult ReadFromYMD(Stream& stream, CalendarEnum calendar)
    {
        return ReadYMD_T(Private::TextReaderOf(stream), calendar);
    }
    template <class C>
    StreamReadResult ReadYMD_T(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, CalendarEnum calendar);
    template <class C>
    static StreamReadResult ReadYMD_T_(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& year,
                                       int& month, int& day);

    // The errors of failed reads: 1000 to 1003. Returns for srOK.
    static void HandleReadResult(StreamReadResult result);

    static int DateToJulianDay(int year, int month, int day, CalendarEnum calendar);
    static void JulianDayToDate(int& year, int& month, int& day, CalendarEnum calendar, int julianDay);

    friend bool operator==(const Date& a, const Date& b) { return a.m_julianDay == b.m_julianDay; }
    friend auto operator<=>(const Date& a, const Date& b) { return a.m_julianDay <=> b.m_julianDay; }

private:
    // Derives year, month and day from the day number in the own calendar.
    void Derive();
    // The day number from the fields.
    void Recompute();
    void AssertNotEmpty(int line) const;

    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
    std::int32_t m_day = 0;
    CalendarEnum m_calendar = calAuto;
    std::int32_t m_julianDay = -1;
};

bool IsLeapYear(int year, Date::CalendarEnum calendar);
// Negative, zero or positive as the first date lies before, on or after the second.
int CompareYMD(int year1, int month1, int day1, int year2, int month2, int day2);
// The number of days of the month (by the calendar in force on that day).
int GetLastDayOfMonth(int year, int month);

} // namespace Chronel
