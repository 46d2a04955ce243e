/*
 * Checks time ranges end to end: dates become ranges, an operation runs on them, and the outcome
 * is compared as text through Show, as day numbers or as the text of a raised error. The three
 * kinds of range, empty, single interval and set of intervals, go through most of the same
 * operations, because each kind answers differently. Expected dates are literals, so a changed
 * rounding rule shows up as a changed date. Tests share no ranges with one another, but steps
 * inside one test often build on the range the step before left behind, so their order matters.
 */
#include "KelmarLtm_TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace KelmarLtmTest;
using KelmarLtm::TimeRange;

// Builds a range by adding the members in the order given, which the expected texts rely on.
// Adding a single interval to an empty range yields a plain interval, so that case needs the extra
// step below to come out as a set.
TimeRange Set(std::initializer_list<TimeRange> members)
{
    TimeRange set;
    for (const TimeRange& m : members)
        set.Add(m);
    if (set.IsTimeInterval()) { // one member: force the set kind
        // A set object without members does not count as empty, so Add appends to it and the range
        // keeps its set kind.
        TimeRange forced(KelmarLtm::Private::TimeObjectPtr(new KelmarLtm::Private::TimeSet));
        forced.Add(set);
        return forced;
    }
    return set;
}

// Day numbers of the dates the tests use, each computed with Python's
// date.toordinal() + 1721425 (Gregorian dates).
TEST(TimeRangeDates, DayNumbersAgreeWithAnOutsideCalendar)
{
    // Several rows are neighbouring days across a year end, such as 1949-12-31 (2433282) and
    // 1950-01-01 (2433283), so an error of one day at the turn of a year shows. Later tests use
    // these numbers for their expected differences.
    const struct
    {
        int y, m, d, julianDay;
    } cases[] = {
        {1950, 1, 1, 2433283},   {1950, 12, 31, 2433647}, {1959, 12, 31, 2436934}, {1800, 1, 1, 2378497},
        {1900, 12, 31, 2415385}, {1840, 1, 1, 2393106},   {1860, 12, 31, 2400776}, {1945, 1, 1, 2431457},
        {1955, 12, 31, 2435473}, {1939, 1, 1, 2429265},   {1949, 12, 31, 2433282}, {1951, 1, 1, 2433648},
        {1961, 12, 31, 2437665}, {1944, 1, 1, 2431091},   {1957, 12, 31, 2436204}, {1950, 6, 30, 2433463},
        {1950, 3, 15, 2433356},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.julianDay, D(c.y, c.m, c.d).GetJulianDay()) << c.y << "-" << c.m << "-" << c.d;
}

TEST(TimeRangeModification, WidensNarrowsAndShiftsAsArchivistsRead)
{
    using namespace KelmarLtm;
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    // Results are whole years except where a range borders on the source. "Before" ends the day
    // before the source starts and reaches back ten years from there to 1 January: for 1950-03-15
    // that is 1950-03-14, then 1940-01-01. "About" widens a range within one year by five years on
    // each side, and 1950 to 1951 by six. The middle of 1800 to 1900 is the third fifth of 100
    // years, 1840 to 1860. A set is changed member by member and keeps its order.
    const struct
    {
        TimeRange source;
        ModificationTypeEnum type;
        const char* expected;
    } cases[] = {
        {R(D(1800, 1, 1), D(1900, 12, 31)), mtMiddle, "1840-01-01..1860-12-31"},
        {year, mtAbout, "1945-01-01..1955-12-31"},
        {year, mtBefore, "1939-01-01..1949-12-31"},
        {year, mtAfter, "1951-01-01..1961-12-31"},
        {R(D(1950, 1, 1), D(1951, 12, 31)), mtAbout, "1944-01-01..1957-12-31"},
        {R(D(1950, 3, 15), D(1950, 6, 30)), mtAbout, "1945-01-01..1955-12-31"},
        {R(D(1950, 3, 15), D(1950, 6, 30)), mtBefore, "1940-01-01..1950-03-14"},
        {Set({year, R(D(1800, 1, 1), D(1900, 12, 31))}), mtBefore,
         "{1939-01-01..1949-12-31, 1789-01-01..1799-12-31}"},
        {Set({year}), mtAfter, "{1951-01-01..1961-12-31}"},
        {TimeRange(), mtAbout, "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Show(c.source.GetModification(c.type))) << Show(c.source) << " " << c.type;

    // d = 3651 days: the middle fifth by day numbers.
    const TimeRange decade = R(D(1950, 1, 1), D(1959, 12, 31));
    // The middle fifth of 3651 days lies between 1460.4 and 2190.6 days after the start. The
    // expected bounds are the whole days inside it, 1461 and 2190.
    const TimeRange middle = decade.GetModification(mtMiddle);
    EXPECT_EQ(2433283 + 1461, middle.GetStartDate().GetJulianDay());
    EXPECT_EQ(2433283 + 2190, middle.GetEndDate().GetJulianDay());
    EXPECT_EQ("modificationType == KelmarLtm::mtMiddle",
              AssertedCondition(RaisedText([&] { year.GetModification(ModificationTypeEnum(4)); })));
}

// Month ends of the year parts checked with Python's calendar.monthrange.
TEST(TimeRangePart, DividesCenturiesYearsAndOtherRanges)
{
    using namespace KelmarLtm;
    const TimeRange century = R(D(1800, 1, 1), D(1900, 12, 31));
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    const TimeRange spell = R(D(1950, 1, 1), D(1950, 3, 15));
    // Three rules are covered. The century is cut by calendar years and neighbouring parts share
    // the boundary year: 1850 belongs to both halves. The single year is cut into whole months
    // without overlap. The spell is cut by days, each later part starting the day after the one
    // before ends: its bounds are 73 days apart, half of that is 36, so the first half ends on 6
    // February and the second starts on 7 February.
    const struct
    {
        const TimeRange* source;
        int part;
        PartTypeEnum type;
        const char* expected;
    } cases[] = {
        {&century, 1, ptHalf, "1800-01-01..1850-12-31"},
        {&century, 2, ptHalf, "1850-01-01..1900-12-31"},
        {&century, 1, ptThird, "1800-01-01..1833-12-31"},
        {&century, 2, ptThird, "1833-01-01..1866-12-31"},
        {&century, 3, ptThird, "1866-01-01..1900-12-31"},
        {&century, 1, ptQuarter, "1800-01-01..1825-12-31"},
        {&century, 2, ptQuarter, "1825-01-01..1850-12-31"},
        {&century, 3, ptQuarter, "1850-01-01..1875-12-31"},
        {&century, 4, ptQuarter, "1875-01-01..1900-12-31"},
        {&year, 1, ptHalf, "1950-01-01..1950-06-30"},
        {&year, 2, ptHalf, "1950-07-01..1950-12-31"},
        {&year, 1, ptThird, "1950-01-01..1950-04-30"},
        {&year, 2, ptThird, "1950-05-01..1950-08-31"},
        {&year, 3, ptThird, "1950-09-01..1950-12-31"},
        {&year, 1, ptQuarter, "1950-01-01..1950-03-31"},
        {&year, 2, ptQuarter, "1950-04-01..1950-06-30"},
        {&year, 3, ptQuarter, "1950-07-01..1950-09-30"},
        {&year, 4, ptQuarter, "1950-10-01..1950-12-31"},
        {&spell, 1, ptHalf, "1950-01-01..1950-02-06"},
        {&spell, 2, ptHalf, "1950-02-07..1950-03-15"},
        {&spell, 2, ptThird, "1950-01-26..1950-02-18"},
        {&spell, 3, ptQuarter, "1950-02-07..1950-02-24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Show(c.source->GetPart(c.part, c.type))) << Show(*c.source) << " " << c.part;

    // Each member is divided by its own rule, the year by months and the century by years.
    EXPECT_EQ("{1950-07-01..1950-12-31, 1850-01-01..1900-12-31}",
              Show(Set({year, century}).GetPart(2, ptHalf)));
    EXPECT_EQ("Expression '3 H\xE4lfte' is invalid", RaisedText([&] { year.GetPart(3, ptHalf); }));
    EXPECT_EQ("Expression '0 Viertel' is invalid", RaisedText([&] { year.GetPart(0, ptQuarter); }));
    EXPECT_EQ("partType == KelmarLtm::ptQuarter",
              AssertedCondition(RaisedText([&] { year.GetPart(1, PartTypeEnum(3)); })));
    // Part 5 of a half would be refused on a range with dates; an empty range returns empty before
    // the part number matters.
    EXPECT_EQ("empty", Show(TimeRange().GetPart(5, ptHalf)));
}

TEST(TimeRangePart, LaterPartsOfOneDayAreReversedAndFailValidation)
{
    const TimeRange day = R(D(1950, 3, 15), D(1950, 3, 15));
    EXPECT_EQ("1950-03-15..1950-03-15", Show(day.GetPart(1, KelmarLtm::ptThird)));
    // With both bounds on one day the length is 0, so part 2 starts one day after part 1 ends but
    // also ends at offset 0. GetPart hands back this reversed range without complaint; only
    // validation reports it.
    const TimeRange later = day.GetPart(2, KelmarLtm::ptThird);
    EXPECT_EQ("1950-03-16..1950-03-15", Show(later));
    EXPECT_EQ("Start date can not be less than End date", RaisedText([&] { later.Validate(); }));
    EXPECT_EQ("Start date can not be less than End date",
              RaisedText([&] { KelmarLtm::ValidateTimeRange(later); }));

    Faulter::ExceptionInfoPtr info;
    later.Validate(info); // raises nothing
    ASSERT_TRUE(info);
    EXPECT_STREQ("Start date can not be less than End date", info->GetMessage());
    // A successful check clears the error left by the previous call, so one pointer can serve
    // several calls.
    day.Validate(info);
    EXPECT_FALSE(info);
    TimeRange().Validate(info);
    EXPECT_FALSE(info);
}

TEST(TimeRangeCompare, OrdersByStartThenEndWithTheEmptyRangeFirst)
{
    const TimeRange empty;
    const TimeRange a = R(D(1950, 1, 1), D(1950, 6, 30));
    const TimeRange b = R(D(1950, 1, 1), D(1950, 12, 31));
    const TimeRange c = R(D(1950, 3, 15), D(1950, 3, 15));
    // The earliest start and the latest end stand in different intervals, neither first.
    const TimeRange set = Set({c, R(D(1951, 1, 1), D(1951, 1, 1)), R(D(1950, 1, 1), D(1950, 2, 1))});
    EXPECT_EQ("1950-01-01", Show(set.GetStartDate()));
    EXPECT_EQ("1951-01-01", Show(set.GetEndDate()));

    EXPECT_EQ(0, empty.Compare(TimeRange()));
    EXPECT_EQ(-1, empty.Compare(a));
    EXPECT_EQ(1, a.Compare(empty));
    // Equal starts, so the end dates decide: 30 June to 31 December is 184 days. Against c below
    // the starts differ, and the result is their distance, 1 January to 15 March, 73 days.
    EXPECT_EQ(-184, a.Compare(b));
    EXPECT_EQ(-73, b.Compare(c));
    EXPECT_EQ(1, set.Compare(b)); // same start, one day later end
    EXPECT_EQ(0, set.CompareStartDate(a));
    EXPECT_EQ(185, set.CompareEndDate(a));

    const TimeRange all[] = {empty, a, b, c, set};
    // Every pair is tried in both orders, each range with itself included, so the ordering must be
    // antisymmetric and the partial forms must agree with Compare.
    for (const TimeRange& x : all)
        for (const TimeRange& y : all) {
            EXPECT_EQ(x.Compare(y), x.ComparePartial(y));
            EXPECT_EQ(-x.Compare(y), x.CompareReversedPartial(y));
            EXPECT_EQ(x.Compare(y) > 0, y.Compare(x) < 0);
        }
}

// Day numbers read from stored data can be anything: the differences are taken in
// 64 bits and kept within +-INT_MAX.
TEST(TimeRangeCompare, ExtremeDayNumbersKeepTheirSign)
{
    using Chronel::Date;
    // INT_MIN minus INT_MAX would wrap to 1 in 32 bits and turn the order around. The lower limit
    // is -INT_MAX rather than INT_MIN so that the reversed comparison can negate any result.
    const TimeRange low(Date::JulianDay(INT_MIN, Date::calAuto), Date::JulianDay(0, Date::calAuto));
    const TimeRange high(Date::JulianDay(INT_MAX, Date::calAuto), Date::JulianDay(INT_MAX, Date::calAuto));
    EXPECT_EQ(-INT_MAX, low.Compare(high));
    EXPECT_EQ(INT_MAX, high.Compare(low));
    EXPECT_EQ(-INT_MAX, low.CompareStartDate(high));
    EXPECT_EQ(-INT_MAX, low.CompareEndDate(high));
    EXPECT_EQ(INT_MAX, low.CompareReversedPartial(high));
}

TEST(TimeRangeIntersects, TouchingOnOneDayCounts)
{
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    EXPECT_TRUE(year.Intersects(R(D(1950, 12, 31), D(1951, 12, 31))));
    EXPECT_FALSE(R(D(1950, 1, 1), D(1950, 12, 30)).Intersects(R(D(1950, 12, 31), D(1951, 1, 1))));
    EXPECT_FALSE(year.Intersects(TimeRange()));
    EXPECT_FALSE(TimeRange().Intersects(year));
    // Taken from earliest start to latest end this set covers 1950, yet neither member touches it.
    // Intersection therefore has to be tested per member, not on the outer dates.
    const TimeRange set = Set({R(D(1940, 1, 1), D(1940, 1, 1)), R(D(1951, 1, 1), D(1951, 1, 1))});
    EXPECT_FALSE(set.Intersects(year));
    EXPECT_FALSE(year.Intersects(set));
    EXPECT_TRUE(set.Intersects(R(D(1951, 1, 1), D(1960, 1, 1))));
    // Widened by five years, the 1951 member becomes 1946 to 1956 and now meets 1950.
    EXPECT_TRUE(Set({year}).Intersects(set.GetModification(KelmarLtm::mtAbout)));
}

TEST(TimeRangeAdd, AppendsWithoutSortingAndHashesInOrder)
{
    TimeRange range = R(D(1950, 1, 1), D(1950, 12, 31));
    range.Add(range);
    EXPECT_EQ("1950-01-01..1950-12-31", Show(range));
    range.Add(TimeRange());
    EXPECT_TRUE(range.IsTimeInterval());
    // Adding a range to itself changes nothing, while a separate copy with equal dates is appended
    // as a duplicate.
    const TimeRange copy = range;
    range.Add(copy);
    EXPECT_EQ("{1950-01-01..1950-12-31, 1950-01-01..1950-12-31}", Show(range));

    TimeRange empty;
    empty.Add(copy);
    EXPECT_EQ("1950-01-01..1950-12-31", Show(empty));

    const TimeRange a = R(D(1950, 1, 1), D(1950, 12, 31));
    const TimeRange b = R(D(1940, 1, 1), D(1940, 12, 31));
    const TimeRange ab = Set({a, b});
    TimeRange grown = ab;
    grown.Add(grown);
    EXPECT_EQ(Show(ab), Show(grown));
    grown.Add(ab);
    EXPECT_EQ("{1950-01-01..1950-12-31, 1940-01-01..1940-12-31, 1950-01-01..1950-12-31, "
              "1940-01-01..1940-12-31}",
              Show(grown));
    EXPECT_EQ("{1950-01-01..1950-12-31, 1940-01-01..1940-12-31}", Show(KelmarLtm::MakeUnion(a, b)));

    EXPECT_EQ(0, TimeRange().GetHashValue());
    EXPECT_EQ(a.GetHashValue(), R(D(1950, 1, 1), D(1950, 12, 31)).GetHashValue());
    // The hash depends on the order of the members, and a set of one hashes like its bare
    // interval. Code that treats reordered sets as equal cannot rely on it.
    EXPECT_NE(ab.GetHashValue(), Set({b, a}).GetHashValue());
    EXPECT_EQ(a.GetHashValue(), Set({a}).GetHashValue());
    EXPECT_LE(0, ab.GetHashValue());
}

TEST(TimeRangeArithmetic, RoundsAndReverses)
{
    TimeRange up = R(D(1950, 1, 1), D(1950, 6, 30));
    TimeRange down = up;
    // Rounding acts on both bounds, and a date already on 1 January stays where it is in either
    // direction.
    up.RoundUpToYear();
    down.RoundDownToYear();
    EXPECT_EQ("1950-01-01..1951-01-01", Show(up));
    EXPECT_EQ("1950-01-01..1950-01-01", Show(down));

    const TimeRange range = R(D(1950, 1, 1), D(1950, 6, 30));
    EXPECT_EQ("1950-06-30..1950-01-01", Show(range.GetReversed()));
    EXPECT_EQ(Show(range), Show(range.GetReversed().GetReversed()));
    EXPECT_EQ("{1950-06-30..1950-01-01}", Show(Set({range}).GetReversed()));
    EXPECT_TRUE(TimeRange().GetReversed().IsEmpty());

    // The dates cross a leap day: 29 February 1960 plus one day is 1 March. At the end, two days
    // back from 1 March 1961 gives 27 February, as 1961 has no 29th.
    TimeRange moved = Set({range, R(D(1960, 2, 29), D(1960, 3, 1))});
    moved.AddDays(1);
    EXPECT_EQ("{1950-01-02..1950-07-01, 1960-03-01..1960-03-02}", Show(moved));
    moved.SubtractYears(1);
    EXPECT_EQ("{1949-01-02..1949-07-01, 1959-03-01..1959-03-02}", Show(moved));
    moved.AddYears(2);
    moved.SubtractDays(2);
    EXPECT_EQ("{1950-12-31..1951-06-29, 1961-02-27..1961-02-28}", Show(moved));
}

// A set changes every interval or none: one without dates is found before anything
// moves.
TEST(TimeRangeArithmetic, ASetWithAnEmptyDateStaysAsItWas)
{
    Chronel::Date none;
    // The interval without an end stands second, so an operation that checked while moving would
    // already have shifted the first one.
    TimeRange set = Set({R(D(1950, 1, 1), D(1950, 12, 31)), R(D(1960, 1, 1), none)});
    const std::string before = Show(set);
    const std::function<void()> operations[] = {
        [&] { set.AddDays(1); },       [&] { set.AddYears(1); },     [&] { set.SubtractDays(1); },
        [&] { set.SubtractYears(1); }, [&] { set.RoundUpToYear(); }, [&] { set.RoundDownToYear(); },
    };
    // All operations run on the same set, which works only because each one leaves it untouched.
    for (const auto& operation : operations) {
        EXPECT_EQ("!IsEmpty()", AssertedCondition(RaisedText(operation)));
        EXPECT_EQ(before, Show(set));
    }
    TimeRange interval = R(D(1960, 1, 1), none);
    EXPECT_EQ("!IsEmpty()", AssertedCondition(RaisedText([&] { interval.AddDays(1); })));
    EXPECT_EQ("1960-01-01..-", Show(interval));
}

TEST(TimeRangeValue, CopiesAreDeepAndSharingIsExplicit)
{
    TimeRange original = R(D(1950, 1, 1), D(1950, 12, 31));
    TimeRange copy = original;
    copy.AddDays(1);
    EXPECT_EQ("1950-01-01..1950-12-31", Show(original));
    TimeRange assigned;
    assigned = original;
    assigned.AddYears(1);
    EXPECT_EQ("1950-01-01..1950-12-31", Show(original));

    // Building a range from the object pointer shares the object instead of cloning it, so a
    // change through one range is seen through the other.
    TimeRange shared(original.GetObject_());
    shared.AddDays(1);
    EXPECT_EQ("1950-01-02..1951-01-01", Show(original));

    TimeRange& self = original;
    original = self;
    EXPECT_EQ("1950-01-02..1951-01-01", Show(original));
    TimeRange set = Set({original});
    auto& sameSet = set; // assigning to itself
    set = sameSet;
    EXPECT_EQ("{1950-01-02..1951-01-01}", Show(set));

    EXPECT_TRUE(set.IsTimeSet());
    EXPECT_FALSE(set.IsTimeInterval());
    // A set without members has an object and is not empty, yet it has no dates, hashes to 0 and
    // gives an empty range when modified.
    TimeRange emptySet(KelmarLtm::Private::TimeObjectPtr(new KelmarLtm::Private::TimeSet));
    EXPECT_FALSE(emptySet.IsEmpty());
    EXPECT_TRUE(emptySet.GetModification(KelmarLtm::mtAbout).IsEmpty());
    EXPECT_EQ(0, emptySet.GetHashValue());
    EXPECT_EQ("-", Show(emptySet.GetStartDate()));
    original.Empty();
    EXPECT_TRUE(original.IsEmpty());
    EXPECT_FALSE(original.IsTimeSet());
    EXPECT_EQ("-", Show(original.GetEndDate()));

    TimeRange day;
    day.CopyDay(D(1950, 3, 5));
    EXPECT_EQ("1950-03-05..1950-03-05", Show(day));
    // Interval takes the start of its first argument and the end of its second; an empty argument
    // leaves that bound without a date.
    EXPECT_EQ("1950-03-05..1950-12-31", Show(TimeRange::Interval(day, R(D(1950, 1, 1), D(1950, 12, 31)))));
    EXPECT_EQ("-..1950-03-05", Show(TimeRange::Interval(TimeRange(), day)));
}

TEST(TimeRangeValue, BrokenPreconditionsRaiseTheirAssertions)
{
    TimeRange empty;
    EXPECT_EQ("!m_pObject.IsEmpty()", AssertedCondition(RaisedText([&] { empty.AddDays(1); })));
    EXPECT_EQ("!m_pObject.IsEmpty()", AssertedCondition(RaisedText([&] { empty.AddYears(1); })));
    // Only part of this message is compared, unlike the assertions above, which are matched whole.
    EXPECT_NE(std::string::npos,
              RaisedText([&] { empty.SubtractDays(1); }).find("Attempt to dereference null pointer"));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(TimeRangeValue, NamesOfModificationsAndParts)
{
    using namespace KelmarLtm;
    EXPECT_EQ(u"Mitte", Wide(TimeRange::GetModificationTypeName(mtMiddle)));
    EXPECT_EQ(u"nach", Wide(TimeRange::GetModificationTypeName(mtAfter)));
    EXPECT_EQ(u"(unknown)", Wide(TimeRange::GetModificationTypeName(ModificationTypeEnum(4))));
    EXPECT_EQ(u"H\u00E4lfte", Wide(TimeRange::GetPartTypeName(ptHalf)));
    EXPECT_EQ(u"Viertel", Wide(TimeRange::GetPartTypeName(ptQuarter)));
    EXPECT_EQ(u"(unknown)", Wide(TimeRange::GetPartTypeName(PartTypeEnum(-1))));
}

TEST(TimeRangeValue, MessagesFollowTheLanguageSetting)
{
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    {
        ResourceLanguage german(u"DEU");
        EXPECT_EQ("Der Ausdruck '3 H\xE4lfte' ist ung\xFCltig",
                  RaisedText([&] { year.GetPart(3, KelmarLtm::ptHalf); }));
        EXPECT_EQ("Das Anfangsdatum darf nicht nach dem Enddatum liegen",
                  RaisedText([&] { year.GetReversed().Validate(); }));
    }
    {
        // The setting of the first block ends with its scope. The part name stays German here;
        // only the sentence around it follows the language.
        ResourceLanguage english(u"ENU");
        EXPECT_EQ("Expression '3 H\xE4lfte' is invalid",
                  RaisedText([&] { year.GetPart(3, KelmarLtm::ptHalf); }));
    }
}

} // namespace
