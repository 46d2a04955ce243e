/*
 * Checks the parser that accepts a date-time in several forms: as the user's locale writes it, as
 * German text, or in the ISO style with a T and an optional zone. One test fixes result and moment
 * for each text. Another takes the locale reader as the reference and compares the parser with it.
 * The last compares byte input with UTF-16 input. The user's locale is pinned for each case, since
 * the parser takes no locale argument and its result depends on that setting.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_XMLDateTime.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Chronel;

namespace {

DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    DateTime t;
    t.Combine(year, month, day, hour, minute, second, ms);
    return t;
}

// Passes the length explicitly and hands on the result code; value receives the moment, or the
// empty date-time if nothing could be read.
DateTime::StreamReadResult Parse(const std::u16string& text, DateTime& value)
{
    return ParseXMLDateTime(Textura::LightStringT<char16_t>(text.data(), static_cast<int>(text.size())),
                            value);
}

} // namespace

// A text written under another user's locale still reads; what none of the forms
// reads leaves the empty date-time.
TEST(XMLDateTime, TheFormsAreTriedInTurn)
{
    // Central European time: one hour ahead of UTC, two from the last Sunday of March to the last
    // Sunday of October. Texts with a zone are converted to this local time, so the expected
    // moments depend on it. 13:07:09Z in March gives 14:07:09, and 14:07:09-02:30 in July is
    // 16:37:09 UTC and gives 18:37:09.
    ChronelTest::PinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct Case
    {
        // The locale pinned while the text is read; it need not be the one the text was written
        // under.
        LCID user;
        const char16_t* text;
        DateTime::StreamReadResult result;
        // Digits beyond the millisecond are cut, not rounded: .0456 gives 45 msec. Refused texts
        // expect the empty date-time.
        DateTime value;
    } cases[] = {
        {1033, u"3/5/2004 14:07:09:045", DateTime::srOK, At(2004, 3, 5, 14, 7, 9, 45)},
        {1033, u"5. M\u00e4rz 2004 14:07", DateTime::srOK, At(2004, 3, 5, 14, 7)}, // German, read as 1031
        {1031, u"05.03.2004 14:07:09", DateTime::srOK, At(2004, 3, 5, 14, 7, 9)},
        {1033, u"2004-03-05T14:07:09.0456", DateTime::srOK, At(2004, 3, 5, 14, 7, 9, 45)},
        {1031, u" 2004-03-05T14:07 ", DateTime::srOK, At(2004, 3, 5, 14, 7)},
        {1031, u"2004-03-05T13:07:09Z", DateTime::srOK, At(2004, 3, 5, 14, 7, 9)},
        {1033, u"2004-07-05T14:07:09-02:30", DateTime::srOK, At(2004, 7, 5, 18, 37, 9)},
        {1033, u"2004-03-05T14:07:09+0100", DateTime::srOK, At(2004, 3, 5, 14, 7, 9)},
        {1033, u"2004-03-05", DateTime::srOK, At(2004, 3, 5)},
        {1033, u"2004-02-30T10:00", DateTime::srInvalidFormat, DateTime()},
        {1033, u"2004-03-05T25:00", DateTime::srOK, At(2004, 3, 5)}, // the locale reads the date
        {1031, u"x", DateTime::srIncompleteFormat, DateTime()},
        {1031, u"", DateTime::srNoInput, DateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        ChronelTest::PinnedLocale pinned(c.user);
        // Starts with a real moment, so a refused text passes only if the parser actually empties
        // the value.
        DateTime value = At(2001, 1, 1);
        EXPECT_EQ(c.result, Parse(c.text, value));
        EXPECT_EQ(c.value, value);
    }
}

// The date-times in the form the user's locale writes are read on a short way; it
// must give what the locale reader gives, also for the texts just beside that form.
TEST(XMLDateTime, TheUserLocaleFormReadsAsTheLocaleReaderReadsIt)
{
    // There is no expected moment here, because the reference is computed in the loop. Most rows
    // change one detail of the usual form, such as a doubled blank, a mixed separator, a missing
    // field, or a number just past its limit like 24 hours or 1000 msec. A new row must not be
    // readable by one of the other forms alone, or the two sides will differ.
    const struct Case
    {
        LCID user;
        const char16_t* text;
    } cases[] = {
        {1033, u"3/5/2004 14:07:09"},
        {1031, u"3/5/2004 14:07:09"},
        {1033, u"13/5/2004 4:07:09"},
        {1031, u"5/13/2004 14:7:9"},
        {1031, u"05.03.2004 14:07:09"},
        {1033, u"08/09/2004 00:00:00"},
        {1033, u"010/5/2004 14:07:09"},
        {1033, u"3/5/0999 14:07:09"},
        {1033, u"3/5/04 14:07:09"},
        {1033, u"3/5.2004 14:07:09"},
        {1033, u"13/14/2004 14:07:09"},
        {1033, u"32/5/2004 14:07:09"},
        {1033, u"2/30/2004 10:00:00"},
        {1033, u"3/5/2004 24:00:00"},
        {1033, u"3/5/2004 14:60:00"},
        {1033, u"3/5/2004 14:07"},
        {1033, u"3/5/2004 14:07:09 "},
        {1033, u"3/5/2004  14:07:09"},
        {1033, u"3/5/2004 14:07:09:045"},
        {1031, u"5/13/2004 0:07:09:5"},
        {1033, u"3/5/2004 14:07:09:999"},
        {1033, u"3/5/2004 14:07:09:0999"},
        {1033, u"3/5/2004 14:07:09:1000"},
        {1033, u"3/5/2004 14:07:09:"},
        {1033, u"3/5/2004 14:07:09:045:1"},
        {1033, u"3/5/2004 14:07:09:045 "},
        {1033, u"3/5/2004 14:07:60:045"},
        {1033, u"3/5/2004 140:07:09"},
        {1033, u"0/5/2004 14:07:09"},
        {1033, u"3/5/2004"},
        {1033, u"3/5/2004 "},
        {1033, u"3/5/2004 14"},
        {1033, u"3/5/2004 14:"},
        {1033, u"3/5/2004 14:07:"},
        {1033, u"3/5/2004 1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        ChronelTest::PinnedLocale pinned(c.user);
        const Textura::LightStringT<char16_t> text(c.text, Textura::StrLen(c.text));
        DateTime expected;
        // 1024 means the user's locale, which is the pinned one. If the text is refused, the empty
        // fallback ends up in expected, matching the empty value that the parser leaves.
        const bool reads = expected.FromString(text, DateTime(), 1024) == DateTime::srOK;
        DateTime value = At(2001, 1, 1);
        // None of the texts that the locale reader refuses is read by another form.
        EXPECT_EQ(reads, ParseXMLDateTime(text, value) == DateTime::srOK);
        EXPECT_EQ(expected, value);
    }
}

// A text of ASCII bytes reads as its UTF-16 text: the same result and moment.
TEST(XMLDateTime, AsciiBytesReadAsTheirUtf16Text)
{
    ChronelTest::PinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Keep these texts in plain ASCII: the wide copy below takes over each char by its number,
    // which gives the same character only in that range.
    const char* const texts[] = {
        "3/5/2004 14:07:09:045",
        "05.03.2004 14:07:09",
        "5/13/2004 14:7:9",
        "13/14/2004 14:07:09",
        "3/5/2004 24:00:00",
        "3/5/2004",
        "3/5/2004 14",
        "2004-03-05T14:07:09.0456",
        " 2004-03-05T14:07 ",
        "2004-03-05T13:07:09Z",
        "2004-03-05",
        "2004-02-30T10:00",
        "2004-03-05T25:00",
        "x",
        "",
    };
    // Both locales are needed because a text such as 3/5/2004 can take a different path under
    // each.
    for (const LCID user : {1031, 1033}) {
        ChronelTest::PinnedLocale pinned(user);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " / " + std::to_string(user));
            const std::u16string wide(text, text + std::strlen(text));
            // Both begin with the same moment, so a version that failed to store or clear its
            // value would differ from the other in the last comparison.
            DateTime fromWide = At(2001, 1, 1), fromBytes = At(2001, 1, 1);
            EXPECT_EQ(Parse(wide, fromWide),
                      ParseXMLDateTime(Textura::LightStringT<char>(text, static_cast<int>(std::strlen(text))),
                                       fromBytes));
            EXPECT_EQ(fromWide, fromBytes);
        }
    }
}
