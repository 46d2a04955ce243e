/*
 * Checks the arithmetic of time spans on their tick counts, where 10,000 ticks make a millisecond.
 * Spans are built from parts, from a floating-point amount of one unit, or from two moments, and
 * are then split, converted, truncated, added and compared. Rounding goes toward zero throughout,
 * so negative spans mirror positive ones.
 */
#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace Chronel;

namespace {

// Turns the integer parts into doubles so that one vector comparison covers all six; an int
// converts exactly.
std::vector<double> Parts(const TimeSpan& span)
{
    int w, d, h, m, s;
    double ms;
    span.Split(w, d, h, m, s, ms);
    return {double(w), double(d), double(h), double(m), double(s), ms};
}

TimeSpan Combined(int w, int d, int h, int m, int s, double ms)
{
    TimeSpan span;
    span.Combine(w, d, h, m, s, ms);
    return span;
}

} // namespace

// Parts are summed with their signs: 1 minute and -55 seconds give 5 seconds. Milliseconds are cut
// to whole ones, so 1.9 gives 10,000 ticks.
TEST(TimeSpan, CombineAddsUnnormalisedPartsAndDropsFractionsOfAMillisecond)
{
    EXPECT_EQ(10'000, Combined(0, 0, 0, 0, 0, 1.9).GetAsTicks());
    EXPECT_EQ(6'912'000'000'000, Combined(1, 1, 0, 0, 0, 0).GetAsTicks());
    EXPECT_EQ(Combined(0, 0, 1, 30, 0, 0), Combined(0, 0, 0, 90, 0, 0));
    EXPECT_EQ(50'000'000, Combined(0, 0, 0, 1, -55, 0).GetAsTicks());
    EXPECT_EQ(-10'000, Combined(0, 0, 0, 0, 0, -1.9).GetAsTicks());
}

// Each unit takes what the larger ones left over. 1,234,567,891 ticks are 123.4567891 seconds: 2
// minutes, 3 seconds and 456.7891 msec, whose fraction survives. In a negative span the parts
// carry the sign themselves: -90 seconds is -1 minute and -30 seconds.
TEST(TimeSpan, SplitTruncatesUnitByUnit)
{
    EXPECT_EQ((std::vector<double>{1, 1, 0, 0, 0, 0}), Parts(Combined(0, 8, 0, 0, 0, 0)));
    EXPECT_EQ((std::vector<double>{0, 0, 0, 2, 3, 456.7891}), Parts(TimeSpan(1'234'567'891)));
    EXPECT_EQ((std::vector<double>{0, 0, 0, -1, -30, 0}), Parts(Combined(0, 0, 0, 0, -90, 0)));
}

// Setters cut at the tick, not at the millisecond as Combine does: 1.9 msec gives 19,000 ticks.
// Half a negative tick becomes 0, and so does a value that is not a number.
TEST(TimeSpan, SettersTruncateTowardZero)
{
    TimeSpan span;
    span.SetAsSeconds(1.99999999);
    EXPECT_EQ(19'999'999, span.GetAsTicks());
    span.SetAsMilliSeconds(-0.00005);
    EXPECT_EQ(0, span.GetAsTicks());
    span.SetAsMilliSeconds(1.9);
    EXPECT_EQ(19'000, span.GetAsTicks());
    span.SetAsWeeks(1);
    EXPECT_EQ(TimeSpan::kTicksPerWeek, span.GetAsTicks());
    span.SetAsDays(-1.5);
    EXPECT_EQ(-36 * TimeSpan::kTicksPerHour, span.GetAsTicks());
    span.SetAsHours(1e300); // beyond the range: its end, not undefined behaviour
    EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), span.GetAsTicks());
    span.SetAsMinutes(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0, span.GetAsTicks());
}

TEST(TimeSpan, GettersKeepFractions)
{
    EXPECT_DOUBLE_EQ(1.5, Combined(0, 0, 36, 0, 0, 0).GetAsDays());
    EXPECT_DOUBLE_EQ(0.0001, TimeSpan(1).GetAsMilliSeconds());
    EXPECT_DOUBLE_EQ(-1.5, Combined(0, 0, 0, 0, -90, 0).GetAsMinutes());
    EXPECT_DOUBLE_EQ(0.5, Combined(0, 3, 12, 0, 0, 0).GetAsWeeks());
    EXPECT_DOUBLE_EQ(90.0, Combined(0, 0, 1, 30, 0, 0).GetAsMinutes());
}

TEST(TimeSpan, TruncationDropsThePartBelowTheUnitTowardZero)
{
    TimeSpan span = Combined(0, 0, 0, 1, 59, 900);
    span.TruncateToSeconds();
    EXPECT_EQ(Combined(0, 0, 0, 1, 59, 0), span);
    // -1.5 seconds must become -1, not -2 as rounding down would give.
    span = Combined(0, 0, 0, 0, -1, -500);
    span.TruncateToSeconds();
    EXPECT_EQ(Combined(0, 0, 0, 0, -1, 0), span);
    span = Combined(0, 0, 1, 1, 59, 0);
    span.TruncateToMinutes();
    EXPECT_EQ(Combined(0, 0, 1, 1, 0, 0), span);
}

TEST(TimeSpan, ArithmeticAndOrder)
{
    DateTime from;
    from.Combine(2004, 3, 5, 0, 0, 0, 0);
    DateTime to;
    to.Combine(2004, 3, 4, 0, 0, 0, 0);
    // The span runs from the first moment to the second, so an earlier second moment makes it
    // negative.
    const TimeSpan back(from, to);
    EXPECT_EQ(-TimeSpan::kTicksPerDay, back.GetAsTicks());
    EXPECT_EQ(TimeSpan::kTicksPerDay, (-back).GetAsTicks());
    TimeSpan sum = back;
    sum += TimeSpan(5);
    sum -= TimeSpan(2);
    EXPECT_EQ(-TimeSpan::kTicksPerDay + 3, sum.GetAsTicks());
    EXPECT_EQ(TimeSpan(7), TimeSpan(3) + TimeSpan(4));
    EXPECT_EQ(TimeSpan(-1), TimeSpan(3) - TimeSpan(4));
    EXPECT_LT(back, TimeSpan());
    // The two values differ across the 32-bit border. Comparing the low halves alone would put 0
    // against FFFFFFFF and reverse the order.
    EXPECT_GT(TimeSpan(0x100000000LL), TimeSpan(0xFFFFFFFFLL));
    EXPECT_TRUE(TimeSpan().IsZero());
    sum.Empty();
    EXPECT_TRUE(sum.IsZero());
}
