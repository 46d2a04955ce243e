/*
 * Checks how time spans are written as text and read back, in bytes and in UTF-16. Tables of spans
 * and texts cover the long form with named units, its variant without milliseconds, and the short
 * form with a clock. Reading goes through one helper that parses each text in both character types
 * and demands the same span from both. Written texts are then fed back to the reader, and odd,
 * incomplete or deeply nested input is tried as well.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_TimeSpan.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace Chronel;
using ChronelTest::Narrow;
using ChronelTest::Wide;
using ChronelTest::Widened;

namespace {

TimeSpan Span(int d, int h, int m, int s, double ms)
{
    TimeSpan span;
    span.Combine(0, d, h, m, s, ms);
    return span;
}

// Returns what FromString makes of the text, or -77 ticks if it is refused. Both spans start at 5
// ticks, so a call that stored nothing would show up as neither a result nor the fallback.
TimeSpan Read(const std::string& text, LCID lcid = 1031)
{
    const TimeSpan fallback(-77);
    TimeSpan narrow(5);
    narrow.FromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())), fallback,
                      lcid);
    const std::u16string wide = Widened(text);
    TimeSpan wideSpan(5);
    wideSpan.FromString(Textura::LightStringT<char16_t>(wide.c_str(), static_cast<int>(wide.size())),
                        fallback, lcid);
    EXPECT_EQ(narrow, wideSpan) << text;
    return narrow;
}

struct Written
{
    TimeSpan span;
    const char* text;
};

} // namespace

// Zero units are left out at both ends but kept between others: 1 day and 5 msec names the hours,
// minutes and seconds as 0. Fractions of a millisecond are cut, so 12,345 ticks is "1 msec", and
// less than 10,000 ticks is "< 1 msec". The smallest 64-bit value has no positive counterpart in
// that type, yet its full magnitude must be written.
TEST(TimeSpanText, TheLongForm)
{
    const Written cases[] = {
        {TimeSpan(0), "< 1 msec"},
        {TimeSpan(9'999), "< 1 msec"},
        {TimeSpan(10'000), "1 msec"},
        {Span(0, 0, 0, 1, 500), "1 sec 500 msec"},
        {Span(1, 0, 0, 0, 0), "1 Day"},
        {Span(8, 0, 0, 0, 0), "8 Days"},
        {Span(2, 3, 0, 0, 0), "2 Days 3 Hours"},
        {Span(0, 0, 90, 0, 0), "1 Hour 30 min"},
        {Span(1, 0, 0, 0, 5), "1 Day 0 Hours 0 min 0 sec 5 msec"},
        {Span(0, 1, 0, 2, 0), "1 Hour 0 min 2 sec"},
        {TimeSpan(12'345), "1 msec"},
        {-Span(0, 0, 0, 1, 500), "-(1 sec 500 msec)"},
        {TimeSpan(-1), "-(< 1 msec)"},
        {TimeSpan(std::numeric_limits<std::int64_t>::min()),
         "-(10675199 Days 2 Hours 48 min 5 sec 477 msec)"},
    };
    for (const Written& c : cases) {
        EXPECT_EQ(c.text, Narrow(c.span.ToStringA(1031)));
        // A different locale from the line above, with the same expected text: the unit names do
        // not depend on it.
        EXPECT_EQ(Widened(c.text), Wide(c.span.ToStringW(1033)));
    }
}

// Milliseconds stay when there is nothing larger to write, as in "500 msec", and also in the
// negative case of this table.
TEST(TimeSpanText, TheLongFormWithoutMilliseconds)
{
    const Written cases[] = {
        {Span(0, 0, 0, 61, 500), "1 min 1 sec"},
        {Span(0, 0, 0, 60, 500), "1 min 0 sec"}, // the seconds are written because milliseconds follow
        {Span(0, 0, 0, 0, 500), "500 msec"},
        {-Span(0, 0, 0, 1, 500), "-(1 sec 500 msec)"},
    };
    for (const Written& c : cases) {
        EXPECT_EQ(c.text, Narrow(c.span.ToStringANoMilliseconds(1031)));
        EXPECT_EQ(Widened(c.text), Wide(c.span.ToStringWNoMilliseconds(1031)));
    }
}

// The clock is always complete, with two digits per field and three for the milliseconds. The days
// appear only if there are some.
TEST(TimeSpanText, TheShortForm)
{
    const Written cases[] = {
        {Span(1, 2, 3, 4, 5), "1 Day 02:03:04:005"}, {Span(9, 0, 0, 0, 0), "9 Days 00:00:00:000"},
        {Span(0, 0, 0, 3, 500), "00:00:03:500"},     {TimeSpan(0), "00:00:00:000"},
        {-Span(0, 0, 0, 1, 500), "-(00:00:01:500)"},
    };
    for (const Written& c : cases) {
        EXPECT_EQ(c.text, Narrow(c.span.ToShortStringA(1031)));
        EXPECT_EQ(Widened(c.text), Wide(c.span.ToShortStringW(1033)));
    }
}

// Holds for spans of whole milliseconds, so new entries in this table must not carry smaller
// fractions.
TEST(TimeSpanText, EveryWrittenFormReadsBack)
{
    const TimeSpan spans[] = {Span(0, 0, 0, 0, 1),    Span(0, 0, 0, 1, 500), Span(1, 0, 0, 0, 0),
                              Span(8, 0, 0, 0, 0),    Span(2, 3, 0, 0, 0),   Span(0, 0, 90, 0, 0),
                              Span(1, 0, 0, 0, 5),    Span(1, 2, 3, 4, 5),   Span(400, 23, 59, 59, 999),
                              -Span(0, 0, 0, 1, 500), -Span(3, 0, 0, 0, 0)};
    for (const TimeSpan& span : spans) {
        EXPECT_EQ(span, Read(Narrow(span.ToStringA(1031)))) << Narrow(span.ToStringA(1031));
        EXPECT_EQ(span, Read(Narrow(span.ToShortStringA(1031)))) << Narrow(span.ToShortStringA(1031));
    }
    // What the writers drop stays dropped.
    EXPECT_EQ(TimeSpan(0), Read(Narrow(TimeSpan(9'999).ToStringA(1031))));
    // 10,012,345 ticks are 1 second, 1 millisecond and a rest. Only "1 sec" is written, and that
    // is all that can come back.
    EXPECT_EQ(Span(0, 0, 0, 1, 0), Read(Narrow(TimeSpan(10'012'345).ToStringANoMilliseconds(1031))));
    EXPECT_EQ(Span(0, 0, 0, 0, 12), Read(Narrow(TimeSpan(123'456).ToStringA(1031))));
}

// Units may come in any order, and a repeated unit replaces the earlier one: "1 min 2 min" is two
// minutes. Clock fields may exceed their range, but all four must be there, so "02:03:04" is
// refused. Text after a complete span is ignored. Rows with -77 ticks expect the fallback.
TEST(TimeSpanText, Reading)
{
    const Written cases[] = {
        {Span(1, 0, 3, 0, 0), "3 min 1 Day"},
        {Span(0, 0, 2, 0, 0), "1 min 2 min"},
        {Span(0, 2, 3, 4, 5), "02:03:04:005"},
        {Span(1, 2, 3, 4, 5), "1 Day 02:03:04:005"}, // the clock is not left behind
        {Span(0, 0, 90, 0, 0), "0:90:0:0"},
        {Span(0, 0, 0, 1, 0), "-(-(1 sec))"},
        {-Span(0, 0, 0, 1, 0), " -( 1 sec ) trailing"},
        {TimeSpan(0), "< 1 msec"},
        {Span(0, 1, 0, 0, 0), "1 Hour"},
        {Span(0, 5, 0, 0, 0), "5 Hours and more"},
        {Span(0, 0, 0, 0, 7), "7msec"},
        {TimeSpan(-77), ""},
        {TimeSpan(-77), "   "},
        {TimeSpan(-77), "abc"},
        {TimeSpan(-77), "-(1 sec"},
        {TimeSpan(-77), "1 week"},
        {TimeSpan(-77), "02:03:04"},
    };
    for (const Written& c : cases)
        EXPECT_EQ(c.span, Read(c.text)) << c.text;
}

// Sixty-four levels still read, and their even number of minus signs cancels out. With 100,000
// levels the reader must give up and return the fallback; one nested call per level could exhaust
// the stack and end the whole test program.
TEST(TimeSpanText, DeepNestingIsRefusedNotRecursedInto)
{
    std::string nested;
    for (int i = 0; i < 64; ++i)
        nested += "-(";
    nested += "1 sec";
    nested += std::string(64, ')');
    EXPECT_EQ(Span(0, 0, 0, 1, 0), Read(nested));
    const std::string hostile = std::string(200'000, '-') + "(";
    std::string wrappers;
    for (int i = 0; i < 100'000; ++i)
        wrappers += "-(";
    EXPECT_EQ(TimeSpan(-77), Read(wrappers + "1 sec" + std::string(100'000, ')')));
    EXPECT_EQ(TimeSpan(-77), Read(hostile));
}
