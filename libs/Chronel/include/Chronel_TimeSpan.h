// TimeSpan: a duration as a signed count of 100-ns ticks, the unit of DateTime, so
// that a span adds to a point in time without conversion. Negative spans point
// backwards in time. Sums and differences wrap on overflow; the setters stop at
// the ends of the range.
#pragma once

#include "Chronel_StreamAccess.h"

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/wintypes.h>

#include <compare>
#include <cstdint>

namespace Chronel {

class DateTime;

class TimeSpan
{
public:
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 600'000'000;
    static constexpr std::int64_t kTicksPerHour = 36'000'000'000;
    static constexpr std::int64_t kTicksPerDay = 864'000'000'000;
    static constexpr std::int64_t kTicksPerWeek = 6'048'000'000'000;

    TimeSpan() = default;
    explicit TimeSpan(std::int64_t ticks) : m_ticks(ticks) {}
    // to - from: negative when `to` is the earlier.
    TimeSpan(const DateTime& from, const DateTime& to);

    void Empty() { m_ticks = 0; }
    bool IsZero() const { return m_ticks == 0; }
    TimeSpan operator-() const
    {
        return TimeSpan(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(m_ticks)));
    }

    std::int64_t GetAsTicks() const { return m_ticks; }
    // The count in the unit, fraction kept.
    double GetAsWeeks() const;
    double GetAsDays() const;
    double GetAsHours() const;
    double GetAsMinutes() const;
    double GetAsSeconds() const;
    double GetAsMilliSeconds() const;
    // The value times the unit's ticks, truncated toward zero (1.99999999 s is
    // 19,999,999 ticks). Results beyond the 64-bit range stop at its ends; a value
    // that is no number gives 0.
    void SetAsWeeks(double weeks);
    void SetAsDays(double days);
    void SetAsHours(double hours);
    void SetAsMinutes(double minutes);
    void SetAsSeconds(double seconds);
    void SetAsMilliSeconds(double milliseconds);

    // The sum of the parts; they need not be normalised and may differ in sign. A
    // fraction of a millisecond is dropped.
    void Combine(int weeks, int days, int hours, int minutes, int seconds, double milliseconds);
    // Truncating division unit by unit; every part of a negative span is zero or
    // negative. The milliseconds keep the fraction below a millisecond.
    void Split(int& weeks, int& days, int& hours, int& minutes, int& seconds, double& milliseconds) const;

    // Drop the part below a whole minute or second, toward zero. Counts of whole
    // units beyond the 32-bit range stop at its ends.
    void TruncateToMinutes();
    void TruncateToSeconds();

    TimeSpan& operator+=(const TimeSpan& other)
    {
        m_ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_ticks) +
                                            static_cast<std::uint64_t>(other.m_ticks));
        return *this;
    }
    TimeSpan& operator-=(const TimeSpan& other)
    {
        m_ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_ticks) -
                                            static_cast<std::uint64_t>(other.m_ticks));
        return *this;
    }
    friend TimeSpan operator+(TimeSpan a, const TimeSpan& b) { return a += b; }
    friend TimeSpan operator-(TimeSpan a, const TimeSpan& b) { return a -= b; }
    friend bool operator==(const TimeSpan& a, const TimeSpan& b) { return a.m_ticks == b.m_ticks; }
    friend std::strong_ordering operator<=>(const TimeSpan& a, const TimeSpan& b)
    {
        return a.m_ticks <=> b.m_ticks;
    }

    // ---- text forms --------------------------------------------------------------
    //
    // Long form: the parts with their words, "1 Day 2 Hours 3 min 4 sec 5 msec";
    // below one millisecond "< 1 msec". Short form: a clock with an optional day
    // count, "1 Day 02:03:04:005", the separator being the locale's time separator.
    // A negative span is the form of its absolute value inside "-(" and ")".
    Textura::StringT<char> ToStringA(LCID lcid) const;
    Textura::StringT<char16_t> ToStringW(LCID lcid) const;
    Textura::StringT<char> ToStringANoMilliseconds(LCID lcid) const;
    Textura::StringT<char16_t> ToStringWNoMilliseconds(LCID lcid) const;
    Textura::StringT<char> ToShortStringA(LCID lcid) const;
    Textura::StringT<char16_t> ToShortStringW(LCID lcid) const;

    // Reads either form, the "-(...)" wrapper or "< 1 msec" from the start of the
    // text; text after the span is ignored. When nothing reads, the span becomes
    // defaultValue.
    void FromString(const Textura::LightStringT<char>& text, const TimeSpan& defaultValue, LCID lcid);
    void FromString(const Textura::LightStringT<char16_t>& text, const TimeSpan& defaultValue, LCID lcid);

    // The same on text streams (char and char16_t). The readers change the span
    // only when they succeed (ok), and leave the stream after what they read, or
    // where it was.
    template <class C>
    void WriteLongFormat(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID lcid,
                         bool noMilliseconds) const;
    // The "To" and "From" forms take any text stream object or interface.
    template <class Stream>
    void WriteTo(Stream& stream, LCID lcid) const
    {
        WriteLongFormat(Private::TextWriterOf(stream), lcid, false);
    }
    template <class C>
    void WriteShortFormat(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID lcid) const;
    template <class Stream>
    void WriteShortFormatTo(Stream& stream, LCID lcid) const
    {
        WriteShortFormat(Private::TextWriterOf(stream), lcid);
    }
    template <class C>
    void Read(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID lcid);
    template <class Stream>
    void ReadFrom(Stream& stream, bool& ok, LCID lcid)
    {
        Read(Private::TextReaderOf(stream), ok, lcid);
    }
    template <class C>
    void ReadLongFormat(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID lcid);
    template <class C>
    void ReadShortFormat(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, bool& ok, LCID lcid);

private:
    std::int64_t m_ticks = 0;
};

} // namespace Chronel
