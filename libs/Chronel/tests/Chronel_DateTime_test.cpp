/*
 * Checks DateTime, a count of ticks since 1 January 1601, against values worked out elsewhere,
 * against its own reverse conversions and against slower stepwise ones. At builds a moment from
 * calendar fields through Combine, while FromTicks and TicksOf pass through FILETIME and reach the
 * raw count without calendar fields, so one route can be held against the other. kMoments serves
 * both the calendar test and the time stamp test. Several tests of refused input start from a
 * known date, which also shows what a failed call leaves behind. Tests of local time pin a zone
 * first, so the machine's own setting does not matter.
 */
#include "Chronel_TestSupport.h"

#include "Chronel_SystemTime.h"

#include <Chronel_DateTime.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace Chronel;
using ChronelTest::Narrow;
using ChronelTest::RaisedCode;
using ChronelTest::RaisedText;

// SYSTEMTIME is eight 16-bit fields with no padding between them, so comparing bytes is the same
// as comparing fields. The day of the week takes part too: a right date with a wrong weekday is
// unequal.
bool operator==(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// GoogleTest picks up this overload by name when a comparison fails; without it the failure would
// show raw bytes. Numbers are not padded, so 45 milliseconds print as ".45", not ".045".
void PrintTo(const SYSTEMTIME& t, std::ostream* os)
{
    *os << t.wYear << '-' << t.wMonth << '-' << t.wDay << " (" << t.wDayOfWeek << ") " << t.wHour << ':'
        << t.wMinute << ':' << t.wSecond << '.' << t.wMilliseconds;
}

namespace {

// Goes through Combine, so fields that form no valid moment raise here instead of giving a value.
// Expected values built with this helper rely on Combine, which the first test checks against
// outside numbers.
DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    DateTime t;
    t.Combine(year, month, day, hour, minute, second, ms);
    return t;
}

// Splits the count into the two 32-bit halves of a FILETIME. The narrowing cast keeps the low
// half, and the shift works on the unsigned value so that no sign is dragged in. Example:
// 116444736000000000 is 0x019DB1DED53E8000, giving low 0xD53E8000 and high 0x019DB1DE.
DateTime FromTicks(std::int64_t ticks)
{
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    DateTime t;
    t.Copy(ft);
    return t;
}

// Inverse of FromTicks. The high half is widened to 64 bits before the shift, since shifting a
// 32-bit value by 32 is undefined. The result is unsigned, as the functions in Chronel::Private
// take their ticks.
std::uint64_t TicksOf(const DateTime& t)
{
    FILETIME ft{};
    t.CopyTo(ft);
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Ticks since 1601 and the day of the week, from Python's datetime:
//   (datetime(y, m, d, h, mi, s, ms * 1000) - datetime(1601, 1, 1)) // timedelta(microseconds=1) * 10
struct Moment
{
    int year, month, day, hour, minute, second, ms;
    std::int64_t ticks;
    int dayOfWeek; // 0 Sunday
};

// The rows are whole milliseconds, so the counts are multiples of 10'000. The second row can be
// checked by hand: 365 days of 864'000'000'000 ticks are 315'360'000'000'000, less one millisecond
// 315'359'999'990'000. The two rows for 1900 lie one millisecond apart, from 28 February to 1
// March, because that year had no leap day. A new row must keep to four-digit years and whole
// milliseconds, or the time stamp test cannot round-trip it.
constexpr Moment kMoments[] = {
    {1601, 1, 1, 0, 0, 0, 0, 0LL, 1},
    {1601, 12, 31, 23, 59, 59, 999, 315359999990000LL, 1},
    {1700, 2, 28, 12, 0, 0, 0, 31291920000000000LL, 0},
    {1752, 9, 14, 0, 0, 0, 0, 47872512000000000LL, 4},
    {1800, 3, 1, 0, 0, 0, 0, 62849088000000000LL, 6},
    {1899, 12, 30, 0, 0, 0, 0, 94353120000000000LL, 6},
    {1900, 2, 28, 23, 59, 59, 999, 94405823999990000LL, 3},
    {1900, 3, 1, 0, 0, 0, 0, 94405824000000000LL, 4},
    {1970, 1, 1, 0, 0, 0, 0, 116444736000000000LL, 4},
    {2000, 2, 29, 6, 30, 15, 250, 125962794152500000LL, 2},
    {2004, 3, 5, 14, 7, 9, 45, 127229692290450000LL, 5},
    {2038, 1, 19, 3, 14, 7, 0, 137919572470000000LL, 2},
    {2100, 3, 1, 0, 0, 0, 1, 157520160000010000LL, 1},
    {2400, 2, 29, 0, 0, 0, 0, 252190368000000000LL, 2},
    {9999, 12, 31, 23, 59, 59, 999, 2650467743999990000LL, 5},
    {4575, 5, 10, 10, 50, 24, 836, 938615430248360000LL, 3},
    {9470, 3, 29, 6, 55, 27, 476, 2483291769274760000LL, 2},
    {9088, 6, 6, 8, 35, 45, 52, 2362804437450520000LL, 3},
    {9251, 3, 21, 5, 29, 11, 469, 2414175173514690000LL, 2},
    {4186, 9, 7, 23, 53, 47, 814, 815963324278140000LL, 4},
    {3752, 9, 25, 4, 51, 16, 896, 679021230768960000LL, 1},
    {2414, 5, 8, 19, 48, 31, 858, 256668329118580000LL, 4},
    {4057, 6, 7, 10, 59, 8, 160, 775175147481600000LL, 4},
    {1945, 3, 18, 16, 5, 25, 731, 108621795257310000LL, 0},
    {3051, 5, 6, 22, 40, 58, 353, 457684080583530000LL, 2},
    {1766, 9, 26, 10, 17, 2, 195, 52300882221950000LL, 5},
    {3285, 10, 6, 3, 10, 1, 894, 531659922018940000LL, 6},
    {4614, 11, 18, 16, 49, 1, 39, 951088349410390000LL, 5},
    {6616, 8, 23, 5, 12, 4, 332, 1582783387243320000LL, 5},
    {4548, 12, 8, 13, 15, 46, 231, 930278781462310000LL, 0},
    {4288, 6, 26, 18, 8, 55, 242, 848088365352420000LL, 2},
    {7913, 7, 30, 21, 1, 57, 400, 1992056437174000000LL, 3},
    {6534, 2, 8, 13, 34, 42, 448, 1556737544824480000LL, 1},
    {6536, 11, 30, 23, 48, 37, 433, 1557624377174330000LL, 5},
    {5204, 2, 12, 4, 22, 31, 799, 1137032797517990000LL, 4},
    {5574, 2, 4, 22, 10, 15, 949, 1253787486159490000LL, 1},
    {8879, 2, 20, 9, 48, 4, 473, 2296758592844730000LL, 1},
    {9535, 4, 17, 16, 43, 0, 204, 2503819897802040000LL, 3},
    {7965, 7, 10, 22, 47, 12, 378, 2008449172323780000LL, 6},
    {3149, 8, 11, 16, 25, 6, 759, 488693679067590000LL, 4},
};

} // namespace

// The two directions start from different columns: fields are combined into ticks, and the ticks
// of the table, not those just computed, are broken down again. An error made equally in both
// directions therefore cannot cancel out.
TEST(DateTime, TicksAgreeWithAnIndependentCalendarBothWays)
{
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.ticks);
        const DateTime t = At(m.year, m.month, m.day, m.hour, m.minute, m.second, m.ms);
        EXPECT_EQ(m.ticks, t.GetValue());
        SYSTEMTIME st{};
        FromTicks(m.ticks).CopyTo(st);
        // In SYSTEMTIME the day of the week stands before the day of the month, hence the order
        // here. The casts are needed because braces refuse a narrowing from int to WORD.
        EXPECT_EQ((SYSTEMTIME{WORD(m.year), WORD(m.month), WORD(m.dayOfWeek), WORD(m.day), WORD(m.hour),
                              WORD(m.minute), WORD(m.second), WORD(m.ms)}),
                  st);
    }
}

TEST(DateTime, TheEmptyValueIsTheEpoch)
{
    // Starts from a date that is not empty, so that Empty has something to clear. Zero ticks are
    // both the empty value and midnight of 1 January 1601; by its count the one cannot be told
    // from the other.
    DateTime t = At(2004, 3, 5);
    t.Empty();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(0, t.GetValue());
    int y, mo, d, h, mi, s, ms;
    t.Split(y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{1601, 1, 1, 0, 0, 0, 0}), (std::vector<int>{y, mo, d, h, mi, s, ms}));
}

TEST(DateTime, TheLastValueBelowTwoToThe63HasABrokenDownTimeAndTheNextHasNot)
{
    SYSTEMTIME st{};
    // INT64_MAX ends in 4'775'807 ticks after the last whole second, which is 477.5807
    // milliseconds. The expected 477 shows that the rest is cut off and not rounded up to 478.
    FromTicks(INT64_MAX).CopyTo(st);
    EXPECT_EQ((SYSTEMTIME{30828, 9, 4, 14, 2, 48, 5, 477}), st);
    // A high half of 0x80000000 with a low half of zero is 2^63, one tick more than INT64_MAX.
    // Copy takes it without raising; the refusal comes when the value is broken down.
    FILETIME beyond{0, 0x80000000u};
    DateTime t;
    t.Copy(beyond);
    EXPECT_EQ(87, RaisedCode([&] { t.CopyTo(st); }));
}

TEST(DateTime, InvalidBrokenDownTimesRaise1007WithCode87AndLeaveTheValue)
{
    // The texts also fix the layout of the message: month, day and time are padded to two digits
    // and milliseconds to three, while longer or negative numbers appear in full, such as 1000 or
    // -1. Year 30828 is refused here although ticks can reach into it, because Combine ends with
    // the year 30827, the last one the validity test accepts.
    struct Case
    {
        int year, month, day, hour, minute, second, ms;
        const char* text;
    } cases[] = {
        {2004, 2, 30, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2004/02/30 00:00:00:000 ) to valid date/time"},
        {2003, 2, 29, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2003/02/29 00:00:00:000 ) to valid date/time"},
        {1600, 12, 31, 23, 59, 59, 999,
         "Could not convert SYSTEMTIME( 1600/12/31 23:59:59:999 ) to valid date/time"},
        {30828, 1, 1, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 30828/01/01 00:00:00:000 ) to valid date/time"},
        {2004, 13, 1, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2004/13/01 00:00:00:000 ) to valid date/time"},
        {2004, 4, 31, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2004/04/31 00:00:00:000 ) to valid date/time"},
        {2004, 1, 1, 24, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2004/01/01 24:00:00:000 ) to valid date/time"},
        {2004, 1, 1, 0, 60, 0, 0,
         "Could not convert SYSTEMTIME( 2004/01/01 00:60:00:000 ) to valid date/time"},
        {2004, 1, 1, 0, 0, 60, 0,
         "Could not convert SYSTEMTIME( 2004/01/01 00:00:60:000 ) to valid date/time"},
        {2004, 1, 1, 0, 0, 0, 1000,
         "Could not convert SYSTEMTIME( 2004/01/01 00:00:00:1000 ) to valid date/time"},
        // Cut to 16 bits this would be 2004: refused as given.
        {67540, 3, 5, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 67540/03/05 00:00:00:000 ) to valid date/time"},
        {2004, -1, 5, 0, 0, 0, 0,
         "Could not convert SYSTEMTIME( 2004/-1/05 00:00:00:000 ) to valid date/time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime t = At(2001, 1, 1);
        // Runs twice below, once for the text and once for the code. It captures t by reference,
        // so the comparison after both runs shows that neither failed attempt changed the value.
        const auto combine = [&] { t.Combine(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms); };
        EXPECT_EQ(c.text, RaisedText(combine));
        EXPECT_EQ(87, RaisedCode(combine));
        EXPECT_EQ(At(2001, 1, 1), t);
    }
}

TEST(DateTime, TheResourceLanguageSelectsTheMessage)
{
    // Declared before the call that raises, because the text is chosen by the language in force.
    // The expected text holds the u umlaut as the single byte 0xFC; the hex escape ends there
    // because the letter l is no hex digit.
    ChronelTest::ResourceLanguage german(u"DEU");
    DateTime t;
    EXPECT_EQ("SYSTEMTIME( 2004/02/30 00:00:00:000 ) ist kein g\xFCltiges Datum mit Uhrzeit",
              RaisedText([&] { t.Combine(2004, 2, 30, 0, 0, 0, 0); }));
}

TEST(DateTime, ValidityChecks)
{
    EXPECT_TRUE(IsValidDateYMD(2004, 2, 29));
    EXPECT_FALSE(IsValidDateYMD(2003, 2, 29));
    EXPECT_FALSE(IsValidDateYMD(1600, 1, 1));
    EXPECT_FALSE(IsValidDateYMD(-1, 1, 1));
    EXPECT_FALSE(IsValidDateYMD(67137, 1, 1)); // 1601 after a cut to 16 bits
    SYSTEMTIME st{};
    // The last millisecond of the year 30827 is the upper end of what counts as valid. The
    // arguments of the checks above are plain ints, so that numbers outside 16 bits can be refused
    // rather than wrapped.
    Combine(st, 30827, 12, 31, 23, 59, 59, 999);
    EXPECT_TRUE(IsValidDateTime(st));
}

TEST(DateTime, TheTimeStampRoundTrips)
{
    const DateTime t = At(2004, 3, 5, 14, 7, 9, 45);
    // Seventeen digits: four for the year, two each for month, day, hour, minute and second, and
    // three for the milliseconds. The leading zeros matter, since the reader finds its fields by
    // position.
    EXPECT_EQ("20040305140709045", Narrow(t.TimeStampA()));
    EXPECT_EQ(u"20040305140709045", ChronelTest::Wide(t.TimeStampW()));
    // A time stamp ends at the millisecond, so this round trip is exact just for ticks that are
    // multiples of 10'000, as those in the table are.
    for (const Moment& m : kMoments) {
        const DateTime original = FromTicks(m.ticks);
        DateTime back;
        back.FromTimeStamp(original.TimeStampA());
        EXPECT_EQ(original, back) << m.ticks;
        // Cleared between the narrow and the wide reading, so that the second comparison cannot
        // pass on what the first one left.
        back.Empty();
        back.FromTimeStamp(original.TimeStampW());
        EXPECT_EQ(original, back) << m.ticks;
    }
}

TEST(DateTime, TimeStampReading)
{
    // Text shorter than seventeen characters, or with letters where digits belong, gives the empty
    // value without raising. Text after the seventeenth character is ignored.
    struct Case
    {
        const char* text;
        std::int64_t ticks;
    } cases[] = {
        {"20040305140709045", At(2004, 3, 5, 14, 7, 9, 45).GetValue()},
        {"20040305140709045 and more", At(2004, 3, 5, 14, 7, 9, 45).GetValue()},
        {"2004030514070904", 0}, // one character short
        {"", 0},
        {"2004xx05140709045", 0},
        {"20040308090709099", At(2004, 3, 8, 9, 7, 9, 99).GetValue()}, // "08" and "09" are decimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The starting date differs from the expected results, so a 0 shows that unreadable text
        // empties the value and does not merely leave it alone.
        DateTime t = At(2001, 1, 1);
        t.FromTimeStamp(Textura::LightStringT<char>(c.text));
        EXPECT_EQ(c.ticks, t.GetValue());
    }
    // The text below is cut as 2004, -3, -0, 51, 40, 70 and 904, and the final 5 is left over.
    // These pieces read as numbers, so the reader goes on to combine them, and it is that step
    // which raises.
    DateTime t;
    // Fields are fixed in width: a sign shifts nothing.
    EXPECT_EQ("Could not convert SYSTEMTIME( 2004/-3/00 51:40:70:904 ) to valid date/time",
              RaisedText([&] { t.FromTimeStamp(Textura::LightStringT<char>("2004-3-05140709045")); }));
    // Seventeen proper digits that name an impossible day raise, in contrast to unreadable text,
    // which empties the value.
    EXPECT_EQ("Could not convert SYSTEMTIME( 2004/02/30 00:00:00:000 ) to valid date/time",
              RaisedText([&] { t.FromTimeStamp(Textura::LightStringT<char>("20040230000000000")); }));
}

TEST(DateTime, FieldWiseChanges)
{
    const DateTime base = At(2004, 3, 5, 14, 7, 9, 45);
    DateTime t = base;
    t.ClearTime();
    EXPECT_EQ(At(2004, 3, 5), t);
    t = base;
    t.RoundDownToYear();
    EXPECT_EQ(At(2004, 1, 1), t);
    t = base;
    t.RoundUpToYear();
    EXPECT_EQ(At(2005, 1, 1), t);
    // The exact start of a year is already rounded and stays; one millisecond later, in the next
    // case, moves on to 2005.
    t = At(2004, 1, 1);
    t.RoundUpToYear();
    EXPECT_EQ(At(2004, 1, 1), t);
    t = At(2004, 1, 1, 0, 0, 0, 1);
    t.RoundUpToYear();
    EXPECT_EQ(At(2005, 1, 1), t);
    t = FromTicks(At(2004, 1, 1).GetValue() + 1); // a tick after the start of the year
    // A remainder below a millisecond neither counts as being past the start of the year nor is
    // cleared: the value comes back with its extra tick.
    t.RoundUpToYear();
    EXPECT_EQ(FromTicks(At(2004, 1, 1).GetValue() + 1), t);
    t = base;
    // Clearing the date moves it to 1 January 1601, day zero of the count, which leaves just the
    // time of day: 14:07:09.045 is 50'829.045 seconds or 508'290'450'000 ticks.
    t.ClearDate();
    EXPECT_EQ(FromTicks(At(1601, 1, 1, 14, 7, 9, 45).GetValue()), t);
}

TEST(DateTime, AddYearsKeepsTicksBelowAMillisecondAndRefusesFebruary29InACommonYear)
{
    // Five ticks are 500 nanoseconds, less than the broken-down form can hold. They survive only
    // if AddYears carries them past the conversion to fields and back.
    DateTime t = FromTicks(At(2004, 2, 28, 10).GetValue() + 5);
    t.AddYears(1);
    EXPECT_EQ(At(2005, 2, 28, 10).GetValue() + 5, t.GetValue());
    t = At(2004, 2, 29);
    EXPECT_EQ("Could not convert SYSTEMTIME( 2005/02/29 00:00:00:000 ) to valid date/time",
              RaisedText([&] { t.AddYears(1); }));
    // The refused step must leave 29 February in place, since the next one adds four years to it
    // and expects 2008. Date::AddYears differs: it falls back to 28 February.
    EXPECT_EQ(At(2004, 2, 29), t);
    t.AddYears(4);
    EXPECT_EQ(At(2008, 2, 29), t);
    // Continues from 2008, and 2008 - 408 is 1600, so the order of these steps matters.
    EXPECT_EQ(87, RaisedCode([&] { t.AddYears(-408); })); // 1600: before the range
}

TEST(DateTime, DifferencesAndSums)
{
    const DateTime a = At(2004, 3, 5, 14, 7, 9);
    const DateTime b = At(2004, 3, 5, 14, 7, 10);
    // Subtraction gives left minus right, but TimeSpan(a, b) runs from its first argument to its
    // second, so the same pair gives opposite signs. One second is 10'000'000 ticks.
    EXPECT_EQ(-10'000'000, (a - b).GetAsTicks());
    EXPECT_EQ(10'000'000, TimeSpan(a, b).GetAsTicks());
    DateTime c = a;
    c.Add(TimeSpan(10'000'000));
    EXPECT_EQ(b, c);
    EXPECT_LT(a, b);
}

TEST(DateTime, OleDatesBothWays)
{
    // The whole part of an OLE date counts days from 30 December 1899 and the fraction is the time
    // of day, counted forward even when the number is negative. So -1.25 is 29 December at 06:00,
    // one day back and then a quarter day on, not 28 December at 18:00.
    struct Case
    {
        double ole;
        DateTime moment;
    } cases[] = {
        {0.0, At(1899, 12, 30)},       {0.5, At(1899, 12, 30, 12)},   {1.0, At(1899, 12, 31)},
        {2.25, At(1900, 1, 1, 6)},     {-1.0, At(1899, 12, 29)},      {-1.25, At(1899, 12, 29, 6)},
        {38051.5, At(2004, 3, 5, 12)}, {2958465.0, At(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ole);
        DateTime t;
        t.Copy(c.ole);
        EXPECT_EQ(c.moment, t);
        // No row expects 99, so a CopyTo that wrote nothing would be noticed.
        double back = 99;
        c.moment.CopyTo(back);
        EXPECT_DOUBLE_EQ(c.ole, back);
    }
    DateTime t;
    // Kept out of the table because it works one way only: -0.5 and 0.5 name the same noon, and
    // converting that back gives 0.5.
    t.Copy(-0.5); // the time counts forward from the start of the day
    EXPECT_EQ(At(1899, 12, 30, 12), t);
}

// The direct conversions give what the broken-down steps give, bit for bit: days
// at the ends of the range, around the OLE epoch (negative dates count their time
// forward), leap days of the 400-year rule, times that round into the next day, and
// a sweep over the whole range at times of day that vary with the day.
TEST(DateTime, OleDatesConvertAsThroughTheBrokenDownTime)
{
    using namespace Chronel::Private;
    // The reference for the direct conversion: OLE date to fields, then fields to ticks. It fails
    // when either step refuses, so a date before 1601 passes the first step and is turned down by
    // the second.
    const auto viaParts = [](double ole, std::uint64_t& ticks) {
        SYSTEMTIME time{};
        return OleDateToSystemTime(ole, time) && SystemTimeToTicks(time, ticks);
    };
    // Around the epoch, negative dates counting their time forward, and times that
    // round to a day's start or into the next day.
    std::vector<double> dates = {0.0,         0.5,          -0.5,   -1.25, -1.0 / 86'400'000 / 3,
                                 1.0 - 1e-10, -1.0 + 1e-10, 38051.5};
    // 1 January 1601 (the first day ticks have, at 06:00 counted forward too), and the
    // days before it that OLE dates have and ticks have not.
    dates.insert(dates.end(), {-109205.0, -109204.999999, -109205.25, -109206.0, -657434.0});
    // The last day; a time that rounds into the year 10000; beyond the range; no number.
    dates.insert(dates.end(), {2958465.0, 2958465.999999, 2958465.999999995, 2958466.0, -657435.0});
    dates.insert(dates.end(),
                 {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    // Leap days and the days around them, by the 400-year rule: 1900 had none (60 and 61
    // are 28 February and 1 March), 2000 had one (36585).
    dates.insert(dates.end(), {60.0, 61.0, 36585.0});
    for (const auto [year, month, day] :
         {std::array{1700, 2, 28}, std::array{1700, 3, 1}, std::array{1904, 2, 29}, std::array{2100, 3, 1},
          std::array{2400, 2, 29}}) {
        const double ole = static_cast<double>(TicksOf(At(year, month, day)) - TicksOf(At(1899, 12, 30))) /
                           864'000'000'000.0;
        dates.push_back(ole);
        dates.push_back(ole + 0.75);
    }
    // fmod takes the sign of its first argument, so multiplying by -1 for negative days makes the
    // added fraction zero or more. The first point becomes -109205 + 0.69 = -109204.31 and stays
    // inside the range.
    for (double ole = -109205.0; ole < 2958466.0; ole += 997.0)
        dates.push_back(ole + (ole < 0 ? -1 : 1) * std::fmod(ole * 0.618, 1.0));
    for (const double ole : dates) {
        SCOPED_TRACE(ole);
        std::uint64_t direct = 1, stepped = 1;
        // Both routes must first agree on whether the date can be converted at all. The ticks are
        // compared just for accepted dates; after a refusal there is nothing more to check.
        const bool read = OleDateToTicks(ole, direct);
        EXPECT_EQ(viaParts(ole, stepped), read);
        if (!read)
            continue;
        EXPECT_EQ(stepped, direct);
        // The two start out different, so outputs that were left unwritten could not compare
        // equal.
        double back = 1, backStepped = 2;
        SYSTEMTIME time{};
        ASSERT_TRUE(TicksToOleDate(direct, back));
        ASSERT_TRUE(TicksToSystemTime(direct, time) && SystemTimeToOleDate(time, backStepped));
        // Compares bits, not numbers: there is no tolerance, and 0.0 and -0.0 would count as
        // different, which == would let pass.
        EXPECT_EQ(0, std::memcmp(&back, &backStepped, sizeof back));
    }
    // Ticks beyond 9999 and beyond 2^63 - 1 have no OLE date.
    double untouched = 7;
    // The year 10000 is a valid DateTime but one day past the last OLE date, 2958465. A refusal
    // returns false and must not write to the output, which is why the 7 is checked after both
    // calls.
    EXPECT_FALSE(TicksToOleDate(TicksOf(At(10000, 1, 1)), untouched));
    EXPECT_FALSE(TicksToOleDate(std::uint64_t{1} << 63, untouched));
    EXPECT_EQ(7, untouched);
}

TEST(DateTime, OleDatesOutsideTheirRangeRaise)
{
    // The constant does not fit a signed int, so the cast turns it into the negative number that
    // the raised code is compared with.
    constexpr int kInvalidArg = static_cast<int>(0x80070057u);
    DateTime t = At(2001, 1, 1);
    EXPECT_EQ(kInvalidArg, RaisedCode([&] { t.Copy(2958466.0); }));     // year 10000
    EXPECT_EQ(kInvalidArg, RaisedCode([&] { t.Copy(0.0 / 0.0 * 0); })); // no number
    // The code differs from the two above because -109206.0 is a proper OLE date, one day before 1
    // January 1601 at -109205; it fails later, where ticks are formed.
    EXPECT_EQ(87, RaisedCode([&] { t.Copy(-109206.0); }));              // 1600: a valid OLE date before 1601
    EXPECT_EQ(At(2001, 1, 1), t);
    double ole = 0;
    EXPECT_EQ(kInvalidArg, RaisedCode([&] { At(10000, 1, 1).CopyTo(ole); }));
}

TEST(DateTime, LocalAndUtcUseTheOffsetOfTheConvertedMoment)
{
    // In a POSIX zone string the sign counts hours west, so CET-1 is one hour ahead of UTC. Summer
    // time runs from the last Sunday in March at 02:00 to the last Sunday in October at 03:00
    // local time, and both changes fall at 01:00 UTC.
    ChronelTest::PinnedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case
    {
        DateTime utc;
        DateTime local;
    } cases[] = {
        {At(2024, 1, 15, 11), At(2024, 1, 15, 12)},
        {At(2024, 7, 1, 10), At(2024, 7, 1, 12)},
        {At(2024, 3, 31, 0, 59, 59, 999), At(2024, 3, 31, 1, 59, 59, 999)}, // last moment before the change
        {At(2024, 3, 31, 1), At(2024, 3, 31, 3)},                           // first moment after it
        {At(2024, 10, 27, 0, 30), At(2024, 10, 27, 2, 30)},                 // 02:30 summer time ...
        {At(2024, 10, 27, 1, 30), At(2024, 10, 27, 2, 30)},                 // ... and winter time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.utc.TimeStampA()));
        DateTime t = c.utc;
        t.UTCToLocal();
        EXPECT_EQ(c.local, t);
    }
    // Not the first table reversed. Local 02:30 on 27 October occurs twice and maps to the earlier
    // moment, 00:30 UTC. Local 02:30 on 31 March never occurs; the offset of one hour from before
    // the change makes it 01:30 UTC, which would read back as 03:30.
    const Case back[] = {
        {At(2024, 1, 15, 11), At(2024, 1, 15, 12)},
        {At(2024, 7, 1, 10), At(2024, 7, 1, 12)},
        {At(2024, 3, 31, 1), At(2024, 3, 31, 3)},
        {At(2024, 10, 27, 0, 30), At(2024, 10, 27, 2, 30)}, // twice: the first occurrence
        {At(2024, 10, 27, 2), At(2024, 10, 27, 3)},
        {At(2024, 3, 31, 1, 30), At(2024, 3, 31, 2, 30)}, // skipped: the offset before the change
    };
    for (const Case& c : back) {
        SCOPED_TRACE(Narrow(c.local.TimeStampA()));
        DateTime t = c.local;
        t.LocalToUTC();
        EXPECT_EQ(c.utc, t);
    }
}

TEST(DateTime, TheClockGivesLocalTimeAndUtcToTheMillisecond)
{
    // A zone without summer time, so the difference of five hours holds on any day the test runs.
    ChronelTest::PinnedTimeZone newYork("EST5");
    DateTime utc;
    utc.GetCurrentDateTimeUTC();
    const DateTime local = DateTime::Now();
    const std::int64_t unixNow = static_cast<std::int64_t>(std::time(nullptr));
    // 11'644'473'600 seconds lie between 1601 and 1970, as the 1970 row of kMoments shows. The
    // clocks are read one after the other, so the comparison allows five seconds, and the one in
    // hours below allows 0.01 hours, or 36 seconds.
    EXPECT_NEAR(static_cast<double>(unixNow),
                static_cast<double>(utc.GetValue() / 10'000'000 - 11'644'473'600LL), 5.0);
    EXPECT_EQ(0, utc.GetValue() % 10'000);
    EXPECT_EQ(0, local.GetValue() % 10'000);
    EXPECT_NEAR(-5.0, (local - utc).GetAsHours(), 0.01);
}

// The clock's readings keep the offset of their UTC hour: readings in order across a
// change, a change on the half hour (Lord Howe Island), a return to an hour before
// and a change of zone must each give the offset in force at the moment read.
TEST(DateTime, ReadingsOfTheClockTakeTheOffsetInForceAtEachReading)
{
    // The order of the rows is part of the test, because an offset kept from one reading could
    // wrongly serve the next. Sorting or grouping the rows would lose the step back to an earlier
    // hour and the change of zone within one hour.
    struct Reading
    {
        const char* zone;
        DateTime utc;
    } readings[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 3, 31, 0, 10)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 3, 31, 0, 59, 59, 999)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 3, 31, 1)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 3, 31, 1, 30)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 3, 31, 0, 20)}, // an hour before again
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 10, 27, 0, 59, 59)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", At(2024, 10, 27, 1)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 10, 5, 15, 10)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 10, 5, 15, 29, 59)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 10, 5, 15, 30)}, // the change
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 10, 5, 15, 50)},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", At(2024, 10, 5, 16, 10)},
        {"UTC0", At(2024, 7, 1, 10)},
        {"EST5", At(2024, 7, 1, 10, 5)}, // the same hour in another zone
        {"EST5EDT,M3.2.0,M11.1.0", At(2024, 7, 1, 10, 10)},
    };
    std::vector<std::int64_t> offsets;
    for (const Reading& reading : readings) {
        SCOPED_TRACE(std::string(reading.zone) + " " + Narrow(reading.utc.TimeStampA()));
        // Pinned anew for each row, before either conversion runs, so both work in the zone of
        // that row.
        const ChronelTest::PinnedTimeZone zone(reading.zone);
        const std::uint64_t utc = reading.utc.GetValue();
        std::uint64_t expected = 0;
        std::uint64_t local = 0;
        ASSERT_TRUE(Private::UtcTicksToLocal(utc, expected));
        ASSERT_TRUE(Private::UtcTicksToLocalNow(utc, local));
        EXPECT_EQ(expected, local);
        // The difference is formed unsigned and cast to signed before the division, so zones west
        // of UTC come out negative: EST5 gives -18000.
        offsets.push_back(static_cast<std::int64_t>(local - utc) / Private::kTicksPerSecond);
    }
    // The table crosses what it means to cross.
    const std::vector<std::int64_t> wanted = {3600,  3600,  7200,  7200,  3600, 7200,   3600,  37800,
                                              37800, 39600, 39600, 39600, 0,    -18000, -14400};
    // Agreement between the two functions alone would also hold if both ignored the zone. The
    // literal offsets rule that out, for example 37800 to 39600 seconds at the half-hour change.
    EXPECT_EQ(wanted, offsets);
}

TEST(DateTime, ReadResultsRaiseTheirMessages)
{
    EXPECT_EQ("Could not read date/time from stream",
              RaisedText([] { DateTime::CheckReadResult(DateTime::srNoInput); }));
    EXPECT_EQ("Could not read date/time from stream - format is incomplete",
              RaisedText([] { DateTime::CheckReadResult(DateTime::srIncompleteFormat); }));
    EXPECT_EQ("Could not read date/time from stream - format is invalid",
              RaisedText([] { DateTime::CheckReadResult(DateTime::srInvalidFormat); }));
    EXPECT_EQ("Could not read date/time from stream - format is ambiguous",
              RaisedText([] { DateTime::CheckReadResult(DateTime::srAmbiguousFormat); }));
    // Neither call may raise: success passes quietly, and so does a number other than the four
    // results above. An exception here would fail the test.
    DateTime::CheckReadResult(DateTime::srOK);
    DateTime::CheckReadResult(static_cast<DateTime::StreamReadResult>(7));
}
