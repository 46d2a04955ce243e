/*
 * Checks how text becomes a Date in two layers: readers that only pick out year, month, day and a
 * stop position, and Date methods that also validate what was read. Table texts are read as char
 * and as UTF-16, each time from memory and from a stream. The helpers compare the two sources and
 * return the memory result for comparison with the table row. The last two tests use FromString
 * and FromYMDString, including a round trip through the display text.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_Date.h>
#include <Chronel_DateReaders.h>
#include <Chronel_TextCursor.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Chronel;
using ChronelTest::RaisedText;
using ChronelTest::Widened;

namespace {

// What one reading produced. A part the text did not supply is -1. An Invalid or Incomplete result
// leaves all three parts at -1 and the position at 0, while NoInput leaves the position behind
// skipped blanks: "  abc" ends at 2.
struct Read
{
    int result;
    int year, month, day;
    long long position;
};

// Read has no operator==, so its fields go into a vector, which gtest can compare and print.
std::vector<long long> Flat(const Read& r)
{
    return {r.result, r.year, r.month, r.day, r.position};
}

// Both callers keep the string alive longer than the stream, which is given pointers to its first
// unit and one past its last.
template <class C>
Holdwell::CoPtr<Streams::TextReadStreamT<C>> Over(const std::basic_string<C>& text)
{
    Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream;
    stream = Streams::MemTextReadStreamT<C>::Create(text.data(), text.data() + text.size());
    return stream;
}

// The reader over text in memory and over a text stream: the two must agree, the
// position included.
template <class C>
Read FreeRead(const std::basic_string<C>& text, LCID locale)
{
    Private::MemCursorT<C> in(text.data(), static_cast<int>(text.size()));
    // The parts start at 0, not -1, so a -1 in the result shows that the reader wrote it.
    Read r{};
    r.result = Private::ReadDateItems(in, r.year, r.month, r.day, locale);
    r.position = in.GetPos();
    const auto stream = Over(text);
    Read s{};
    s.result = Date::ReadT_(stream, s.year, s.month, s.day, locale);
    s.position = stream->PosChar64();
    // A mismatch is reported without stopping. The caller still checks r against the row, so
    // agreement here extends the expected values to the stream.
    EXPECT_EQ(Flat(r), Flat(s)) << "on a stream";
    return r;
}

template <class C>
Read StrictRead(const std::basic_string<C>& text)
{
    Private::MemCursorT<C> in(text.data(), static_cast<int>(text.size()));
    Read r{};
    r.result = Private::ReadYMDItems(in, r.year, r.month, r.day);
    r.position = in.GetPos();
    const auto stream = Over(text);
    Read s{};
    s.result = Date::ReadYMD_T_(stream, s.year, s.month, s.day);
    s.position = stream->PosChar64();
    EXPECT_EQ(Flat(r), Flat(s)) << "on a stream";
    return r;
}

// One row serves both character widths: each Windows-1252 byte becomes one UTF-16 unit, so the
// expected position holds for either.
struct Case
{
    const char* text; // Windows-1252
    LCID locale;
    Read expected;
};

constexpr int OK = Date::srOK;
constexpr int NoInput = Date::srNoInput;
constexpr int Incomplete = Date::srIncompleteFormat;
constexpr int Invalid = Date::srInvalidFormat;

// Y: 0 or above 31; m: 13 to 31; ?: 1 to 12; M: a month name. Each row of the
// assignment with and without a separator before the second item.
const Case kFreeCases[] = {
    // one item
    {"1848", 1031, {OK, 1848, -1, -1, 4}},
    {"25", 1031, {OK, 25, -1, -1, 2}},
    {"5", 1031, {OK, 5, -1, -1, 1}},
    {"M\xE4rz", 1031, {Invalid, -1, -1, -1, 0}},
    // Y Y
    {"2004.1848", 1031, {OK, 1848, 2004, -1, 9}},
    {"2004 1848", 1031, {OK, 2004, -1, -1, 4}},
    {"2004.1848.5", 1031, {OK, 5, 1848, 2004, 11}},
    {"2004 1848 5", 1031, {OK, 2004, -1, -1, 4}},
    // Y M
    {"2004.M\xE4rz", 1031, {OK, 2004, 3, -1, 9}},
    {"2004 M\xE4rz", 1031, {OK, 2004, 3, -1, 9}},
    {"2004 M\xE4rz 5", 1031, {OK, 2004, 3, 5, 11}},
    {"2004.M\xE4rz.25", 1031, {OK, 2004, 3, 25, 12}},
    {"2004.M\xE4rz.1848", 1031, {OK, 1848, 3, 2004, 14}},
    {"2004 M\xE4rz 1848", 1031, {OK, 2004, 3, -1, 9}},
    {"2004 M\xE4rz April", 1031, {OK, 2004, 3, -1, 9}},
    // Y m, Y ?
    {"2004.25", 1031, {OK, -1, 25, 2004, 7}},
    {"2004 25 3", 1031, {OK, 2004, -1, -1, 4}},
    {"2004.5", 1031, {OK, 5, 2004, -1, 6}},
    {"2004 5", 1031, {OK, 2004, -1, -1, 4}},
    {"2004.5.3", 1031, {OK, 3, 5, 2004, 8}},
    {"2004 5 3", 1031, {OK, 2004, -1, -1, 4}},
    // M M, M Y
    {"M\xE4rz April", 1031, {Invalid, -1, -1, -1, 0}},
    {"M\xE4rz 1848", 1031, {OK, 1848, 3, -1, 9}},
    {"M\xE4rz.1848", 1031, {OK, 1848, 3, -1, 9}},
    {"M\xE4rz.1848.5", 1031, {OK, 5, 1848, 3, 11}},
    {"M\xE4rz 1848 5", 1031, {OK, 1848, 3, -1, 9}},
    // M m, M ?
    {"M\xE4rz 25", 1031, {OK, 25, 3, -1, 7}},
    {"M\xE4rz/5", 1031, {OK, 5, 3, -1, 6}},
    {"M\xE4rz.5.April", 1031, {Invalid, -1, -1, -1, 0}},
    {"M\xE4rz 5 April", 1031, {OK, 5, 3, -1, 6}},
    {"M\xE4rz 5 1848", 1031, {OK, 1848, 3, 5, 11}},
    {"M\xE4rz 5, 1848", 1031, {OK, 5, 3, -1, 6}}, // a comma follows month names only
    {"M\xE4rz.25.1848", 1031, {OK, 1848, 3, 25, 12}},
    {"March 5 1848", 1033, {OK, 1848, 3, 5, 12}},
    {"5 M\xE4rz, 2004", 1031, {OK, 2004, 3, 5, 12}},
    // m Y, m m
    {"25.1848", 1031, {OK, 1848, 25, -1, 7}},
    {"25 1848", 1031, {OK, 25, -1, -1, 2}},
    {"25.1848.5", 1031, {OK, 5, 1848, 25, 9}},
    {"25 26 5", 1031, {OK, 25, -1, -1, 2}},
    // m M
    {"25 M\xE4rz", 1031, {OK, 25, 3, -1, 7}},
    {"25.M\xE4rz.April", 1031, {Invalid, -1, -1, -1, 0}},
    {"25 M\xE4rz April", 1031, {OK, 25, 3, -1, 7}},
    {"25 M\xE4rz 1848", 1031, {OK, 1848, 3, 25, 12}},
    {"25.M\xE4rz.1848", 1031, {OK, 1848, 3, 25, 12}},
    // m ?
    {"25.5", 1031, {OK, 5, 25, -1, 4}},
    {"25 5", 1031, {OK, 25, -1, -1, 2}},
    {"25.5.M\xE4rz", 1031, {Invalid, -1, -1, -1, 0}},
    {"25 5 M\xE4rz", 1031, {OK, 25, -1, -1, 2}},
    {"31.12.2004", 1031, {OK, 2004, 12, 31, 10}},
    {"25 5 1848", 1031, {OK, 1848, 5, 25, 9}},
    // ? Y, ? m
    {"3.1848", 1031, {OK, 1848, 3, -1, 6}},
    {"3 1848", 1031, {OK, 1848, 3, -1, 6}},
    {"5 25", 1031, {OK, 25, 5, -1, 4}},
    {"5.1848.3", 1031, {OK, 3, 1848, 5, 8}},
    {"5 1848 3", 1031, {OK, 1848, 5, -1, 6}},
    {"12/31/2004", 1031, {OK, 2004, 31, 12, 10}},
    {"5.25.M\xE4rz", 1031, {Invalid, -1, -1, -1, 0}},
    {"5 25 M\xE4rz", 1031, {OK, 25, 5, -1, 4}},
    // ? M
    {"5 M\xE4rz", 1031, {OK, 5, 3, -1, 6}},
    {"5.M\xE4rz.April", 1031, {Invalid, -1, -1, -1, 0}},
    {"5 M\xE4rz April", 1031, {OK, 5, 3, -1, 6}},
    {"5. M\xE4rz 2004", 1031, {OK, 2004, 3, 5, 12}},
    {"5 March 2004", 1033, {OK, 2004, 3, 5, 12}},
    {"12. Sept. 2004", 1033, {OK, 2004, 9, 12, 14}},
    {"12. Sept. 2004", 1031, {OK, 2004, 9, 12, 14}},
    {"3. Mrz 2004", 1031, {OK, 2004, 3, 3, 11}},
    {"3. M\xE4r 2004", 1031, {OK, 2004, 3, 3, 11}},
    // ? ?
    {"1.2.3", 1031, {OK, 3, 2, 1, 5}},
    {"05.03", 1031, {Invalid, -1, -1, -1, 0}},
    {"5 3", 1031, {OK, 5, -1, -1, 1}},
    {"5 3 M\xE4rz", 1031, {OK, 5, -1, -1, 1}},
    // what is not a date
    {"", 1031, {NoInput, -1, -1, -1, 0}},
    {"   ", 1031, {NoInput, -1, -1, -1, 3}},
    {"abc", 1031, {NoInput, -1, -1, -1, 0}},
    {"  abc", 1031, {NoInput, -1, -1, -1, 2}},
    {"05.03.", 1031, {Incomplete, -1, -1, -1, 0}},
    {"05/03.2004", 1031, {Invalid, -1, -1, -1, 0}}, // another separator ends the items
    {"2004-03-05", 1031, {OK, 2004, -1, -1, 4}},
    {"99999999999", 1031, {NoInput, -1, -1, -1, 0}}, // beyond the int range: no number
    {"5.99999999999", 1031, {Incomplete, -1, -1, -1, 0}},
};

} // namespace

// Three numbers joined by the same dot or slash are taken as day, month, year in text order
// without a range check: "2004.1848.5" gives day 2004, month 1848, year 5. Blanks bind more
// weakly: in "25 5" the second number is not taken, 25 becomes the year and the position stays at
// 2.
TEST(DateText, TheFreeReaderAssignsItemsByTheirKindAndSeparator)
{
    for (const Case& c : kFreeCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(c.expected), Flat(FreeRead(std::string(c.text), c.locale)));
        EXPECT_EQ(Flat(c.expected), Flat(FreeRead(Widened(c.text), c.locale)));
    }
}

// The order is fixed and both separators must be the same, so "2004/03-05" is invalid. Blanks
// around a separator are skipped: " 2004 - 03 - 05" ends at 15. Text that stops after the month is
// incomplete, but with a trailing separator, as in "2004-03-", it is invalid. What follows the day
// stays unread.
TEST(DateText, TheStrictReaderTakesYearMonthAndDay)
{
    const Case cases[] = {
        {"2004-03-05", 0, {OK, 2004, 3, 5, 10}},
        {"2004/03/05 14:00", 0, {OK, 2004, 3, 5, 10}},
        {"2004 03 05", 0, {OK, 2004, 3, 5, 10}},
        {"2004,3,5", 0, {OK, 2004, 3, 5, 8}},
        {" 2004 - 03 - 05", 0, {OK, 2004, 3, 5, 15}},
        {"2004/03-05", 0, {Invalid, -1, -1, -1, 0}},
        {"2004 03-05", 0, {Invalid, -1, -1, -1, 0}},
        {"2004-03", 0, {Incomplete, -1, -1, -1, 0}},
        {"2004-03-", 0, {Invalid, -1, -1, -1, 0}},
        {"2004-March-05", 0, {Invalid, -1, -1, -1, 0}},
        {"", 0, {NoInput, -1, -1, -1, 0}},
        {" ", 0, {NoInput, -1, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Flat(c.expected), Flat(StrictRead(std::string(c.text))));
        EXPECT_EQ(Flat(c.expected), Flat(StrictRead(Widened(c.text))));
    }
}

TEST(DateText, ReadingADateValidatesWhatWasFound)
{
    // One Date runs through all the steps, so the checks of its value depend on the calls before
    // them.
    Date date;
    EXPECT_EQ(Date::srOK,
              date.FromString(Textura::LightStringT<char>("5. M\xE4rz 2004"), Date::calAuto, 1031));
    EXPECT_EQ(Date(2004, 3, 5, Date::calAuto), date);
    EXPECT_EQ(Date::srOK,
              date.FromString(Textura::LightStringT<char16_t>(u"31.12.1500"), Date::calJulian, 1031));
    EXPECT_EQ(Date(1500, 12, 31, Date::calJulian), date);
    // The text reads well as a lone year and leaves the month at -1; validation then raises
    // instead of returning a code.
    EXPECT_EQ("There is no month with number -1",
              RaisedText([&] { date.FromString(Textura::LightStringT<char>("1848"), Date::calAuto, 1031); }));
    // The reader takes 12 as the day and 31 as the month, which validation refuses.
    EXPECT_EQ("There is no month with number 31", RaisedText([&] {
                  date.FromString(Textura::LightStringT<char>("12/31/2004"), Date::calAuto, 1031);
              }));
    EXPECT_EQ(Date(1500, 12, 31, Date::calJulian), date); // a failed validation changes nothing
    // Unlike a failed validation, text that cannot be read returns a code and empties the date.
    EXPECT_EQ(Date::srInvalidFormat,
              date.FromString(Textura::LightStringT<char>("05.03"), Date::calAuto, 1031));
    EXPECT_TRUE(date.IsEmpty());
    // Filling the date again lets the last check show that the incomplete text emptied it.
    EXPECT_EQ(Date::srOK,
              date.FromYMDString(Textura::LightStringT<char16_t>(u"2004-03-05"), Date::calGregorian));
    EXPECT_EQ(Date(2004, 3, 5, Date::calGregorian), date);
    EXPECT_EQ(Date::srIncompleteFormat,
              date.FromYMDString(Textura::LightStringT<char>("2004-03"), Date::calAuto));
    EXPECT_TRUE(date.IsEmpty());
}

TEST(DateText, TheDisplayFormReadsBack)
{
    for (const LCID locale : {1031u, 1033u, 2057u}) {
        // 4 October 1582 is the last Julian day before the Gregorian calendar began, and 29
        // February 100 exists in the Julian calendar only.
        for (const Date& date : {Date(2004, 3, 5, Date::calAuto), Date(1582, 10, 4, Date::calAuto),
                                 Date(9999, 12, 31, Date::calGregorian), Date(100, 2, 29, Date::calJulian)}) {
            Date back;
            // The date's own calendar goes in with the text; under the Gregorian one, 29 February
            // 100 would be no valid day.
            EXPECT_EQ(Date::srOK, back.FromString(date.ToStringW(locale), date.GetCalendar(), locale));
            EXPECT_EQ(date, back) << ChronelTest::Narrow(date.ToStringA(locale));
            EXPECT_EQ(Date::srOK, back.FromString(date.ToStringA(locale), date.GetCalendar(), locale));
            EXPECT_EQ(date, back);
        }
    }
}
