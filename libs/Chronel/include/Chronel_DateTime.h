// DateTime: the point in time of the system, a count of 100-ns ticks since
// 1 January 1601, 00:00 (the Windows file time). A value does not record whether
// it is local time or UTC; how it was obtained decides. 0 is the empty value.
//
// Field-wise changes go through the broken-down time (SYSTEMTIME) and back, so
// they validate like construction does: a broken-down time outside 1601 to 30827
// or with a field out of range raises error 1007 with code 87.
//
// Compact time stamp, 17 digits without separators, independent of the locale:
//
//   | digits | 4    | 2     | 2   | 2    | 2      | 2      | 3            |
//   | field  | year | month | day | hour | minute | second | milliseconds |
//
// "20040305140709045" is 5 March 2004, 14:07:09.045.
#pragma once

#include "Chronel_TimeSpan.h"

#include "Chronel_ReadResult.h"

#include "Chronel_StreamAccess.h"

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/wintypes.h>

#include <compare>
#include <cstdint>

namespace Chronel {

class DateTime : public ReadResults
{
public:
    DateTime() = default;

    void Empty() { m_value = 0; }
    bool IsEmpty() const { return m_value == 0; }
    std::int64_t GetValue() const { return static_cast<std::int64_t>(m_value); }

    // The local wall-clock time now, or UTC, to the millisecond.
    void GetCurrentDateTime();
    void GetCurrentDateTimeUTC();
    static DateTime Now()
    {
        DateTime now;
        now.GetCurrentDateTime();
        return now;
    }

    void Copy(const SYSTEMTIME& time);
    void Copy(const FILETIME& time);
    // An OLE automation date (days since 30 December 1899); dates outside the
    // years 100 to 9999 raise E_INVALIDARG (0x80070057), those before 1601 then
    // error 1007.
    void Copy(const double& oleDate);
    // Values of 2^63 and above have no broken-down time: system error 87.
    void CopyTo(SYSTEMTIME& time) const;
    void CopyTo(FILETIME& time) const;
    // Years after 9999 raise E_INVALIDARG.
    void CopyTo(double& oleDate) const;

    void Combine(int year, int month, int day, int hour, int minute, int second, int milliseconds);
    // The broken-down time without the day of the week and parts below a millisecond.
    void Split(int& year, int& month, int& day, int& hour, int& minute, int& second, int& milliseconds) const;

    // Shift by the offset of the local time zone in force at the converted moment.
    // A value whose result would leave the range stays unchanged.
    void LocalToUTC();
    void UTCToLocal();

    void Add(const TimeSpan& span);
    // The same moment `years` later; parts below a millisecond are kept. 29
    // February to a common year raises error 1007.
    void AddYears(int years);
    // 00:00:00.000 of the same day.
    void ClearTime();
    // The time of day on 1 January 1601: the value keeps only what lies below a day.
    void ClearDate();
    void RoundDownToYear();
    // Unchanged on exactly 1 January, 00:00:00.000; else 1 January of the next year.
    void RoundUpToYear();

    Textura::StringT<char> TimeStampA() const;
    Textura::StringT<char16_t> TimeStampW() const;
    // Reads the 17-digit stamp from the start of the text; a stamp that is cut short
    // or has a field without a number leaves the value empty; a stamp that names no
    // valid moment raises error 1007. Characters after the seventeenth are ignored.
    void FromTimeStamp(const Textura::LightStringT<char>& text);
    void FromTimeStamp(const Textura::LightStringT<char16_t>& text);

    int BinaryStreamSize() const { return 8; }

    // Raises message 1008 to 1011 for a failed read; returns for srOK and any
    // value outside 1 to 4.
    static void CheckReadResult(StreamReadResult result);

    // ---- text forms --------------------------------------------------------------

    // The pattern formatter: yyyy yyy yy, MMMM MMM MM M, dd d, hh h (24-hour), ms,
    // mm m, ss s, "/" and ":" (the locale's separators); other characters copied.
    Textura::StringT<char> Format(const char* pattern, int length, LCID locale) const;
    Textura::StringT<char16_t> Format(const char16_t* pattern, int length, LCID locale) const;
    Textura::StringT<char> Format(const char* pattern, LCID locale) const;
    Textura::StringT<char16_t> Format(const char16_t* pattern, LCID locale) const;
    void FormatT(Textura::StringT<char>& out, const char* pattern, int length, LCID locale) const;
    void FormatT(Textura::StringT<char16_t>& out, const char16_t* pattern, int length, LCID locale) const;

    // The display form: the locale's short date, then (unless the time is
    // 00:00:00.000) a space and the 24-hour time, then (unless they are 0) the time
    // separator and the milliseconds in three digits.
    Textura::StringT<char> ToStringA(LCID locale) const;
    Textura::StringT<char16_t> ToStringW(LCID locale) const;

    // Reads a date (three items in any usual order, resolved by the locale where the
    // numbers cannot tell; month names; two-digit years) with an optional time
    // before or after it. On failure the value becomes defaultValue.
    StreamReadResult FromString(const Textura::LightStringT<char>& text, const DateTime& defaultValue,
                                LCID locale);
    StreamReadResult FromString(const Textura::LightStringT<char16_t>& text, const DateTime& defaultValue,
                                LCID locale);

    // The same on text streams (char and char16_t). A failed read leaves the value
    // unchanged and the stream where the failing part began.
    // Any text stream object or interface, narrow or wide.
    template <class Stream>
    void WriteTo(Stream& stream, LCID locale) const
    {
        WriteTo_(Private::TextWriterOf(stream), locale);
    }
    template <class C>
    void WriteTo_(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID locale) const;
    template <class Stream>
    void ReadFrom(Stream& stream, StreamReadResult& result, LCID locale)
    {
        ReadT(Private::TextReaderOf(stream), result, locale);
    }
    template <class C>
    void ReadT(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, StreamReadResult& result, LCID locale);
    // The date part alone (two-digit years completed, no validation) and the time
    // part alone (hour:minute[:second[:milliseconds]], in range).
    template <class C>
    static StreamReadResult ReadDatePart(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& year,
                                         int& month, int& day, LCID locale);
    template <class C>
    static StreamReadResult ReadTimePart(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, int& hour,
                                         int& minute, int& second, int& milliseconds, LCID locale);

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.m_value == b.m_value; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b)
    {
        return a.m_value <=> b.m_value;
    }

private:
    std::uint64_t m_value = 0; // the layout of FILETIME on a little-endian machine
};

// a - b.
TimeSpan operator-(const DateTime& a, const DateTime& b);

// The binary form on the binary streams: the tick count as one 64-bit integer of
// the stream (8 bytes, little-endian). A stream that ends early raises the
// stream's read error and leaves the value.
template <class S>
requires requires(S& stream, long long value)
{
    stream.WriteValue(value);
}
S& operator<<(S& stream, const DateTime& value)
{
    stream.WriteValue(static_cast<long long>(value.GetValue()));
    return stream;
}

template <class S>
requires requires(S& stream, long long& value)
{
    stream >> value;
}
S& operator>>(S& stream, DateTime& value)
{
    long long ticks = 0;
    stream >> ticks;
    const auto bits = static_cast<unsigned long long>(ticks);
    value.Copy(FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)});
    return stream;
}

// Fills the broken-down time from the values, each cut to 16 bits, with day of
// the week 0; no validation.
void Combine(SYSTEMTIME& out, int year, int month, int day, int hour, int minute, int second,
             int milliseconds);
// True when the broken-down time names a moment from 1601 to 30827.
bool IsValidDateTime(const SYSTEMTIME& time);
// False for negative values; else whether the day at 00:00 is valid.
bool IsValidDateYMD(int year, int month, int day);

// The date in the locale's short date form ("dd.MM.yyyy" for 1031), or the 24-hour
// time in its time form without an AM/PM marker, into the buffer; the count
// written without the terminator. 0 without writing when year, month and day (or
// hour, minute and second) are all 0. A failure of the locale layer (a buffer too
// small, an unknown locale, a year after 9999) raises the system's error.
int FormatDate(SYSTEMTIME& time, LCID locale, char* buffer, int size);
int FormatDate(SYSTEMTIME& time, LCID locale, char16_t* buffer, int size);
int FormatTime(SYSTEMTIME& time, LCID locale, char* buffer, int size);
int FormatTime(SYSTEMTIME& time, LCID locale, char16_t* buffer, int size);

} // namespace Chronel
