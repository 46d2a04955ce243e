/*
 * Checks Date, which holds year, month, day, a calendar and a running day number, in the Julian
 * and Gregorian calendars and in the automatic mode that switches between them in 1582. Day
 * numbers are compared with a table counted elsewhere, then walked day by day with the helpers
 * Leap and MonthLength as an independent calendar. Later tests build on those numbers: Fields puts
 * the five stored parts side by side, so a date whose fields and day number have drifted apart is
 * caught. Errors are checked by message text, and misuse by the text of the assertion it sets off.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_Date.h>
#include <Chronel_DateTime.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Chronel;
using ChronelTest::Narrow;
using ChronelTest::RaisedText;
using ChronelTest::Wide;

namespace {

// Returns the parts as one vector, so a single comparison covers them together and a failure
// prints them all. The day number comes last; after a change to the fields it is the part that
// could be left stale.
std::vector<int> Fields(const Date& d)
{
    return {d.GetYear(), d.GetMonth(), d.GetDay(), d.GetCalendar(), d.GetJulianDay()};
}

// Day numbers from outside: Gregorian ones are Python's date.toordinal() +
// 1721425; Julian ones were counted in Python day by day from 1 January 4713 BC
// (astronomical year -4712) with a leap year every fourth year.
struct Known
{
    // Years before the era are negative and there is no year 0: -1 is directly followed by 1. The
    // astronomical year is therefore one higher, so -4713 here is -4712 there.
    int year, month, day;
    Date::CalendarEnum calendar;
    int julianDay;
};

// 5 October 1582 Julian and 15 October 1582 Gregorian share the number 2299161, the point where
// the calendars meet. The numbers 1721423 and 1721424 show the step from 31 December of year -1 to
// 1 January of year 1. Gregorian rows before 1582 extend that calendar backwards.
constexpr Known kKnown[] = {
    {1, 1, 1, Date::calGregorian, 1721426},      {1582, 10, 15, Date::calGregorian, 2299161},
    {1600, 2, 29, Date::calGregorian, 2305507},  {1700, 3, 1, Date::calGregorian, 2342032},
    {1899, 12, 31, Date::calGregorian, 2415020}, {2000, 1, 1, Date::calGregorian, 2451545},
    {2004, 3, 5, Date::calGregorian, 2453070},   {9999, 12, 31, Date::calGregorian, 5373484},
    {2711, 9, 9, Date::calGregorian, 2711483},   {3483, 12, 19, Date::calGregorian, 2993552},
    {1185, 9, 20, Date::calGregorian, 2154135},  {8283, 3, 6, Date::calGregorian, 4746428},
    {4549, 3, 7, Date::calGregorian, 3382614},   {5500, 4, 4, Date::calGregorian, 3729987},
    {1780, 8, 22, Date::calGregorian, 2371426},  {1035, 9, 5, Date::calGregorian, 2099333},
    {764, 11, 1, Date::calGregorian, 2000410},   {228, 7, 29, Date::calGregorian, 1804545},
    {4612, 9, 19, Date::calGregorian, 3405820},  {6310, 2, 14, Date::calGregorian, 4025784},
    {3324, 1, 30, Date::calGregorian, 2935155},  {9193, 2, 1, Date::calGregorian, 5078766},
    {-4713, 1, 1, Date::calJulian, 0},           {-4713, 12, 31, Date::calJulian, 365},
    {-1, 2, 29, Date::calJulian, 1721117},       {-1, 12, 31, Date::calJulian, 1721423},
    {1, 1, 1, Date::calJulian, 1721424},         {4, 2, 29, Date::calJulian, 1722578},
    {100, 2, 29, Date::calJulian, 1757642},      {1582, 10, 4, Date::calJulian, 2299160},
    {1582, 10, 5, Date::calJulian, 2299161},     {1900, 2, 29, Date::calJulian, 2415092},
    {2000, 1, 1, Date::calJulian, 2451558},      {7823, 1, 8, Date::calJulian, 4578416},
    {3812, 9, 12, Date::calJulian, 3113646},     {-180, 3, 27, Date::calJulian, 1655764},
    {-2974, 5, 7, Date::calJulian, 635296},      {-4293, 11, 26, Date::calJulian, 153735},
    {-449, 5, 7, Date::calJulian, 1557553},      {-2013, 5, 10, Date::calJulian, 986305},
    {5559, 12, 31, Date::calJulian, 3751847},    {9289, 6, 3, Date::calJulian, 5114019},
    {9128, 10, 11, Date::calJulian, 5055344},    {6292, 7, 17, Date::calJulian, 4019409},
    {-636, 3, 8, Date::calJulian, 1489191},      {3046, 5, 3, Date::calJulian, 2833732},
    {8687, 9, 27, Date::calJulian, 4894254},
};

// Shifts negative years by one to close the gap at year 0, which puts the leap years at multiples
// of four again: -1 becomes 0 and is a leap year. IsLeapYear takes the year as given and says no
// for -1, so the two cannot stand in for each other.
bool Leap(int year, Date::CalendarEnum calendar)
{
    const int astronomical = year < 0 ? year + 1 : year;
    if (calendar == Date::calJulian)
        return astronomical % 4 == 0;
    return astronomical % 4 == 0 && (astronomical % 100 != 0 || astronomical % 400 == 0);
}

// Expects a month from 1 to 12, as it indexes the table without a check. The leap rule matters for
// February alone.
int MonthLength(int year, int month, Date::CalendarEnum calendar)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year, calendar) ? 29 : kDays[month - 1];
}

} // namespace

TEST(Date, DayNumbersAgreeWithAnIndependentCount)
{
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.julianDay);
        EXPECT_EQ(k.julianDay, Date::DateToJulianDay(k.year, k.month, k.day, k.calendar));
        int y, m, d;
        Date::JulianDayToDate(y, m, d, k.calendar, k.julianDay);
        EXPECT_EQ((std::vector<int>{k.year, k.month, k.day}), (std::vector<int>{y, m, d}));
    }
}

// Every day number from 0 (1 January 4713 BC) to 31 December 9999 in both
// calendars: the date of each is the day after the date of the one before, and
// converts back to its number. With the known numbers above, this pins them all.
TEST(Date, EveryDayNumberRoundTripsInBothCalendars)
{
    for (const Date::CalendarEnum calendar : {Date::calJulian, Date::calGregorian}) {
        int y, m, d;
        // Number 0 is the starting point and is not itself compared here; the table above covers
        // it for the Julian calendar. From then on each date is judged by the one before it.
        Date::JulianDayToDate(y, m, d, calendar, 0);
        const int last = Date::DateToJulianDay(9999, 12, 31, calendar);
        int failures = 0;
        // Stops after five failures, since one wrong formula could otherwise report millions of
        // days.
        for (int number = 1; number <= last && failures < 5; ++number) {
            int ny, nm, nd;
            Date::JulianDayToDate(ny, nm, nd, calendar, number);
            // Works out the expected date with plain carrying: day, then month, then year. After
            // 31 December of year -1 comes year 1, so that step adds two to the number of the
            // year.
            int ey = y, em = m, ed = d + 1;
            if (ed > MonthLength(y, m, calendar)) {
                ed = 1;
                if (++em > 12) {
                    em = 1;
                    ey = y == -1 ? 1 : y + 1;
                }
            }
            if (ny != ey || nm != em || nd != ed || Date::DateToJulianDay(ny, nm, nd, calendar) != number) {
                ADD_FAILURE() << "calendar " << calendar << " day " << number << ": " << ny << "-" << nm
                              << "-" << nd;
                ++failures;
            }
            // Goes on from the date that was returned, not the one expected, so a single wrong
            // date does not make the whole rest of the walk fail.
            y = ny;
            m = nm;
            d = nd;
        }
    }
}

TEST(Date, TheSwitchOfCalendars)
{
    // In automatic mode 4 October 1582 is Julian and 15 October is Gregorian. Their numbers,
    // 2299160 and 2299161, are neighbours, so the count has no gap although ten dates are missing.
    EXPECT_EQ(2451545, Date(2000, 1, 1, Date::calAuto).GetJulianDay());
    EXPECT_EQ(2299161, Date(1582, 10, 15, Date::calAuto).GetJulianDay());
    EXPECT_EQ(2299160, Date(1582, 10, 4, Date::calAuto).GetJulianDay());
    EXPECT_EQ(0, Date(-4713, 1, 1, Date::calJulian).GetJulianDay());
    // A day that the switch dropped is read as Julian and kept as given.
    const Date dropped(1582, 10, 10, Date::calAuto);
    // Read as Julian, 10 October is 2299161 + 5 = 2299166. Building a date from that number gives
    // 20 October instead, so in automatic mode two dates can share a day number and differ in
    // their fields.
    EXPECT_EQ((std::vector<int>{1582, 10, 10, Date::calAuto, 2299166}), Fields(dropped));
    EXPECT_EQ((std::vector<int>{1582, 10, 20, Date::calAuto, 2299166}),
              Fields(Date::JulianDay(2299166, Date::calAuto)));
    Date kept;
    // The first calendar says how to read the fields, the second which calendar to keep. The day
    // number stays the same while 5 October becomes 15 October.
    kept.Copy(1582, 10, 5, Date::calJulian, Date::calGregorian);
    EXPECT_EQ((std::vector<int>{1582, 10, 15, Date::calGregorian, 2299161}), Fields(kept));
    EXPECT_EQ(Date(1582, 10, 15, Date::calGregorian), kept);
    int y, m, d;
    kept.CopyTo(y, m, d, Date::calJulian);
    EXPECT_EQ((std::vector<int>{1582, 10, 5}), (std::vector<int>{y, m, d}));
}

TEST(Date, YearsAroundTheBeginningOfTheEra)
{
    // Year 0 is accepted as input and taken as year -1, but converting the number back gives -1.
    EXPECT_EQ(Date::DateToJulianDay(-1, 6, 1, Date::calJulian),
              Date::DateToJulianDay(0, 6, 1, Date::calJulian));
    int y, m, d;
    Date::JulianDayToDate(y, m, d, Date::calJulian, Date::DateToJulianDay(0, 6, 1, Date::calJulian));
    EXPECT_EQ(-1, y);
    // A negative day number gives -1 in each field. It is also the day number of an empty date.
    Date::JulianDayToDate(y, m, d, Date::calGregorian, -1);
    EXPECT_EQ((std::vector<int>{-1, -1, -1}), (std::vector<int>{y, m, d}));
}

TEST(Date, ValidationErrorsInBothLanguages)
{
    // The month is checked before the day. 29 February has its own message naming the year, while
    // 30 February gets the general one, as no year has it. The names of the months are the same in
    // both languages; just the sentence around them changes.
    struct Case
    {
        int year, month, day;
        Date::CalendarEnum calendar;
        const char* english;
        const char* german;
    } cases[] = {
        {2004, 13, 1, Date::calAuto, "There is no month with number 13",
         "Es gibt keinen Monat mit der Nummer 13"},
        {2004, 0, 1, Date::calAuto, "There is no month with number 0",
         "Es gibt keinen Monat mit der Nummer 0"},
        {2004, 4, 31, Date::calAuto, "April does not contain day 31", "April hat keinen Tag 31"},
        {2004, 2, 30, Date::calAuto, "Februar does not contain day 30", "Februar hat keinen Tag 30"},
        {2004, 3, 0, Date::calAuto, "M\xE4rz does not contain day 0", "M\xE4rz hat keinen Tag 0"},
        {2004, 1, 32, Date::calAuto, "Januar does not contain day 32", "Januar hat keinen Tag 32"},
        {1900, 2, 29, Date::calGregorian,
         "Year 1900 is not a leap year, therefore Februar 1900 does not contain day 29",
         "Das Jahr 1900 ist kein Schaltjahr, daher hat Februar 1900 keinen Tag 29"},
        {2003, 2, 29, Date::calJulian,
         "Year 2003 is not a leap year, therefore Februar 2003 does not contain day 29",
         "Das Jahr 2003 ist kein Schaltjahr, daher hat Februar 2003 keinen Tag 29"},
    };
    for (const bool german : {false, true}) {
        // Stays empty in the first pass, so the default language applies, and is filled in the
        // second. It lives outside the inner loop so that the language holds for all the cases of
        // that pass.
        std::optional<ChronelTest::ResourceLanguage> language;
        if (german)
            language.emplace(u"DEU");
        for (const Case& c : cases) {
            Date date(2001, 1, 1, Date::calGregorian);
            EXPECT_EQ(german ? c.german : c.english,
                      RaisedText([&] { date.Copy(c.year, c.month, c.day, c.calendar); }));
            // 2451911 is the number of 1 January 2001: a refused Copy must leave the fields, the
            // calendar and the number as they were.
            EXPECT_EQ((std::vector<int>{2001, 1, 1, Date::calGregorian, 2451911}), Fields(date));
        }
    }
    // The same 29 February 1900 that the Gregorian calendar refused above is valid in the Julian
    // one. 1500 is valid in automatic mode because it lies before the switch.
    EXPECT_NO_THROW(Date(1900, 2, 29, Date::calJulian));
    EXPECT_NO_THROW(Date(2000, 2, 29, Date::calGregorian));
    EXPECT_NO_THROW(Date(1500, 2, 29, Date::calAuto));
}

TEST(Date, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(IsLeapYear(1900, Date::calJulian));
    EXPECT_FALSE(IsLeapYear(1900, Date::calGregorian));
    // Automatic mode picks the rule by the year: 1500 follows the Julian one and is a leap year,
    // 1700 the Gregorian one and is not.
    EXPECT_TRUE(IsLeapYear(1500, Date::calAuto));
    EXPECT_FALSE(IsLeapYear(1700, Date::calAuto));
    EXPECT_TRUE(IsLeapYear(-4, Date::calJulian));
    EXPECT_FALSE(IsLeapYear(-1, Date::calJulian)); // the year as given, not astronomical
    EXPECT_EQ(ChronelTest::AssertionHead("calendar == Date::calJulian"),
              ChronelTest::RaisedAssertion([] { IsLeapYear(2000, static_cast<Date::CalendarEnum>(5)); }));
    EXPECT_EQ(29, GetLastDayOfMonth(2000, 2));
    EXPECT_EQ(28, GetLastDayOfMonth(1900, 2));
    EXPECT_EQ(29, GetLastDayOfMonth(1500, 2));
    EXPECT_EQ(31, GetLastDayOfMonth(2004, 12));
    // The number of the last day, not a count of days: October 1582 still ends on the 31st
    // although the switch dropped ten of its days.
    EXPECT_EQ(31, GetLastDayOfMonth(1582, 10));
    // The result is the difference in the first part that differs, not a number of days: 5 - 7 is
    // -2, months 1 and 2 give -1 whatever their days, and 2007 - 2004 is 3. Callers may rely on
    // the sign.
    EXPECT_EQ(-2, CompareYMD(2004, 3, 5, 2004, 3, 7));
    EXPECT_EQ(-1, CompareYMD(2004, 1, 31, 2004, 2, 1));
    EXPECT_EQ(3, CompareYMD(2007, 1, 1, 2004, 12, 31));
}

TEST(Date, CenturiesAndYears)
{
    // A century changes with the year ending in 00: 1900 and 1999 both give 20, and 2000 gives 21.
    EXPECT_EQ(21, Date(2000, 6, 1, Date::calAuto).GetCentury());
    EXPECT_EQ(20, Date(1999, 6, 1, Date::calAuto).GetCentury());
    EXPECT_EQ(20, Date(1900, 6, 1, Date::calAuto).GetCentury());
    EXPECT_TRUE(Date(1900, 1, 1, Date::calAuto).IsBeginningOfCentury(20));
    EXPECT_FALSE(Date(1900, 1, 1, Date::calAuto).IsBeginningOfCentury(19));
    EXPECT_TRUE(Date(2000, 12, 31, Date::calAuto).IsEndOfCentury(20));
    EXPECT_FALSE(Date(1999, 12, 31, Date::calAuto).IsEndOfCentury());
    EXPECT_TRUE(Date(1999, 12, 31, Date::calAuto).IsEndOfYear());
    EXPECT_TRUE(Date(1999, 1, 1, Date::calAuto).IsBeginningOfYear());
    // An empty date answers these questions with false and does not raise, unlike the arithmetic
    // in the next test.
    EXPECT_FALSE(Date().IsBeginningOfYear());
    EXPECT_FALSE(Date().IsEndOfCentury());
}

TEST(Date, ArithmeticOnDayNumbers)
{
    Date date(2004, 3, 1, Date::calGregorian);
    // Steps across the leap day in both directions: 1 March 2004 is 2453066, one day back is the
    // 29th, and 366 days on from there is 1 March 2005.
    date.SubtractDays(1);
    EXPECT_EQ((std::vector<int>{2004, 2, 29, Date::calGregorian, 2453065}), Fields(date));
    date.AddDays(366);
    EXPECT_EQ((std::vector<int>{2005, 3, 1, Date::calGregorian, 2453431}), Fields(date));
    date = Date(2004, 3, 5, Date::calAuto);
    date.RoundDownToYear();
    EXPECT_EQ(Date(2004, 1, 1, Date::calAuto), date);
    date = Date(2004, 3, 5, Date::calAuto);
    date.RoundUpToYear();
    EXPECT_EQ(Date(2005, 1, 1, Date::calAuto), date);
    // Rounding up a date that is already the start of a year leaves it there, so repeating the
    // call does no harm.
    date.RoundUpToYear();
    EXPECT_EQ(Date(2005, 1, 1, Date::calAuto), date);
    date.SubtractYears(10);
    EXPECT_EQ(Date(1995, 1, 1, Date::calAuto), date);
    // An empty date has the day number -1. Without the assertion, adding one day would give 0,
    // which is a real date, 1 January 4713 BC.
    Date empty;
    EXPECT_EQ(ChronelTest::AssertionHead("!IsEmpty()"),
              ChronelTest::RaisedAssertion([&] { empty.AddDays(1); }));
    EXPECT_EQ(ChronelTest::AssertionHead("!IsEmpty()"),
              ChronelTest::RaisedAssertion([&] { empty.SubtractDays(1); }));
}

TEST(Date, AddYearsFromFebruary29KeepsFieldsAndDayNumberInStep)
{
    Date date(2004, 2, 29, Date::calGregorian);
    // In a common year 29 February falls back to the 28th, where DateTime::AddYears raises. The
    // expected day number is computed for the 28th, so a date with corrected fields but the number
    // of 1 March would fail.
    date.AddYears(1);
    EXPECT_EQ((std::vector<int>{2005, 2, 28, Date::calGregorian,
                                Date::DateToJulianDay(2005, 2, 28, Date::calGregorian)}),
              Fields(date));
    date = Date(2004, 2, 29, Date::calGregorian);
    date.AddYears(4);
    EXPECT_EQ((std::vector<int>{2008, 2, 29, Date::calGregorian, 2454526}), Fields(date));
    date = Date(1896, 2, 29, Date::calJulian);
    date.AddYears(4); // 1900 is a leap year in the Julian calendar
    EXPECT_EQ((std::vector<int>{1900, 2, 29, Date::calJulian, 2415092}), Fields(date));
    // Counting over the missing year 0 takes one step in either direction: -1 plus one year is 1,
    // and 1 less one year is -1 again.
    date = Date(-1, 7, 1, Date::calJulian);
    date.AddYears(1); // there is no year 0
    EXPECT_EQ(Date(1, 7, 1, Date::calJulian), date);
    EXPECT_EQ(1, date.GetYear());
    date.SubtractYears(1);
    EXPECT_EQ(-1, date.GetYear());
}

TEST(Date, HashAndForms)
{
    // h = rotl5(h ^ byte) over 2451545 = 0x00256859, least significant byte first.
    std::uint32_t h = 0;
    // The hash is worked out again here as a 5-bit left rotation per byte. The first two steps
    // give 0x59 << 5 = 0xB20, then (0xB20 ^ 0x68) << 5 = 0x16900. Changing the byte order or the
    // width of the day number would change the result.
    for (const std::uint32_t b : {0x59u, 0x68u, 0x25u, 0x00u})
        h = ((h ^ b) << 5) | ((h ^ b) >> 27);
    // The top bit is masked off, so the expected hash is never negative.
    EXPECT_EQ(static_cast<int>(h & 0x7FFFFFFF), Date(2000, 1, 1, Date::calAuto).GetHashValue());
    EXPECT_EQ(5, Date().GetBinaryStreamSize());
    const Date date(2004, 3, 5, Date::calAuto);
    // The normalized form puts the year first and takes no locale. The other two follow the number
    // passed in: for 5 March, 1031 gives dots and 1033 slashes, both with the day first.
    EXPECT_EQ(u"2004.03.05", Wide(date.NormalizedString()));
    EXPECT_EQ("05.03.2004", Narrow(date.ToStringA(1031)));
    EXPECT_EQ(u"05/03/2004", Wide(date.ToStringW(1033)));
    // The year is padded to four digits, so 44 becomes 0044. An empty date gives an empty text
    // instead of an error.
    EXPECT_EQ(u"05.03.0044", Wide(Date(44, 3, 5, Date::calJulian).ToStringW(1031)));
    EXPECT_EQ(u"", Wide(Date().ToStringW(1031)));
}

TEST(Date, CopiesFromDateTimes)
{
    DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 45);
    Date date;
    // Takes over the date and drops the time of day; the day number is the one listed for 5 March
    // 2004 in the table above.
    date.Copy(moment, Date::calGregorian);
    EXPECT_EQ((std::vector<int>{2004, 3, 5, Date::calGregorian, 2453070}), Fields(date));
    // Emptying also resets the calendar, here from Gregorian to automatic, and sets the day number
    // to -1 rather than 0, since 0 is a valid day.
    date.Empty();
    EXPECT_EQ((std::vector<int>{0, 0, 0, Date::calAuto, -1}), Fields(date));
}

TEST(Date, ReadResultsRaiseTheirMessages)
{
    EXPECT_EQ("Date is expected here", RaisedText([] { Date::HandleReadResult(Date::srNoInput); }));
    EXPECT_EQ("Date format is incomplete",
              RaisedText([] { Date::HandleReadResult(Date::srIncompleteFormat); }));
    EXPECT_EQ("Date format is invalid", RaisedText([] { Date::HandleReadResult(Date::srInvalidFormat); }));
    EXPECT_EQ("Date format is ambiguous",
              RaisedText([] { Date::HandleReadResult(Date::srAmbiguousFormat); }));
    // Success passes quietly. An unknown result sets off an assertion, whereas
    // DateTime::CheckReadResult lets one pass.
    Date::HandleReadResult(Date::srOK);
    EXPECT_EQ(
        ChronelTest::AssertionHead("result == Date::srAmbiguousFormat"),
        ChronelTest::RaisedAssertion([] { Date::HandleReadResult(static_cast<Date::StreamReadResult>(9)); }));
}
