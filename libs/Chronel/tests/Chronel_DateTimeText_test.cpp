/*
 * Checks DateTime text in both directions: formatting by pattern or as the locale's display form,
 * and reading display texts and typed input back. Tables pair a value or a text with a locale and
 * the expected outcome, and run in narrow and wide characters. Display text is compared with
 * literals and with text pieced together from FormatDate, FormatTime and GetSepTime. Work done for
 * one moment can be reused for the next, so the row order matters in the table of moments of one
 * second, and the last test runs several locales in parallel threads.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_DateTime.h>
#include <Chronel_DisplayText.h>
#include <Chronel_Locale.h>

#include <platform/locale.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Chronel;
using ChronelTest::Narrow;
using ChronelTest::Wide;
using ChronelTest::Widened;

namespace {

DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    DateTime t;
    t.Combine(year, month, day, hour, minute, second, ms);
    return t;
}

// No two parts are equal, so swapped parts show. Month, day, minute and second have one digit and
// the milliseconds two, so a lost leading zero shows as well: 45 must appear as 045.
const DateTime kMoment = At(2004, 3, 5, 14, 7, 9, 45);

} // namespace

// Case separates only M from m, month from minute; y, d, h and s work in either case. "MS" is
// therefore month 3 followed by second 9, "39", while "mS" is the milliseconds, "045". A slash
// becomes the locale's date separator, a lone y is no token, and quotes and percent signs are
// copied as they are.
TEST(DateTimeText, EveryPatternToken)
{
    struct Case
    {
        const char* pattern;
        LCID locale;
        const char* text; // Windows-1252
    } cases[] = {
        {"yyyy-MM-dd hh:mm:ss.ms", 1031, "2004-03-05 14:07:09.045"},
        {"d.M.yy", 1031, "5.3.04"},
        {"MMMM yyyy", 1031, "M\xE4rz 2004"},
        {"MMMM yyyy", 1033, "March 2004"},
        {"MMM", 1031, "Mrz"},
        {"MMM", 1033, "Mar"},
        {"dd/MM/yyyy", 1031, "05.03.2004"},
        {"dd/MM/yyyy", 1033, "05/03/2004"},
        {"YYYY YYY yyy YY y", 1031, "2004 004 004 04 y"},
        {"DD D HH H", 1031, "05 5 14 14"},
        {"MS mS Ms", 1031, "39 045 39"}, // "M" comes before "ms"
        {"mm m MM M", 1031, "07 7 03 3"},
        {"SS ss S s", 1031, "09 09 9 9"},
        {"x'q' - 100%", 1031, "x'q' - 100%"},
        {"", 1031, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.text, Narrow(kMoment.Format(c.pattern, c.locale)));
        const std::u16string wide = Widened(c.pattern);
        EXPECT_EQ(Widened(c.text), Wide(kMoment.Format(wide.c_str(), c.locale)));
    }
    EXPECT_EQ("2004", Narrow(kMoment.Format("yyyyMM", 4, 1031))); // the given length only
    EXPECT_EQ("1:2:3", Narrow(At(2004, 3, 5, 1, 2, 3).Format("h:m:s", 1031)));
    EXPECT_EQ("005", Narrow(At(2005, 3, 5).Format("yyy", 1031)));
}

// The text is the date, then a clock unless the time is exactly midnight, then any milliseconds as
// three digits.
TEST(DateTimeText, TheDisplayForm)
{
    struct Case
    {
        DateTime value;
        LCID locale;
        const char* text;
    } cases[] = {
        {kMoment, 1031, "05.03.2004 14:07:09:045"},
        {At(2004, 3, 5, 14, 7, 9), 1031, "05.03.2004 14:07:09"},
        {At(2004, 3, 5), 1031, "05.03.2004"},
        {kMoment, 1033, "3/5/2004 14:07:09:045"},
        {At(2004, 3, 5, 1, 2, 3), 1033, "3/5/2004 1:02:03"},
        {At(2004, 3, 5, 14, 7, 9), 2057, "05/03/2004 14:07:09"},
        // Milliseconds after midnight come with the clock, so that the text reads back.
        {At(2004, 3, 5, 0, 0, 0, 45), 1031, "05.03.2004 00:00:00:045"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Narrow(c.value.ToStringA(c.locale)));
        EXPECT_EQ(Widened(c.text), Wide(c.value.ToStringW(c.locale)));
        char16_t units[kDisplayTextRoom];
        const int length = PutDisplayText(c.value, c.locale, units);
        EXPECT_EQ(Widened(c.text), std::u16string(units, static_cast<std::size_t>(length)));
    }
    // Year 10000 raises the same code by either route; 9999 is the last year these tests format.
    EXPECT_EQ(87, ChronelTest::RaisedCode([] { At(10000, 1, 1).ToStringW(1031); }));
    EXPECT_EQ(87, ChronelTest::RaisedCode([] {
                  char16_t units[kDisplayTextRoom];
                  PutDisplayText(At(10000, 1, 1), 1031, units);
              }));
    char buffer[16];
    // A SYSTEMTIME of zeros has no month or day and counts as empty: the length is 0 and nothing
    // is raised.
    SYSTEMTIME time{};
    EXPECT_EQ(0, FormatDate(time, 1031, buffer, 8)); // all zero: nothing written
    EXPECT_EQ(0, FormatTime(time, 1031, buffer, 8));
    kMoment.CopyTo(time);
    EXPECT_EQ(122, ChronelTest::RaisedCode([&] { FormatDate(time, 1031, buffer, 8); })); // too small
    // The eight characters of "14:07:09" need room for 9, because the terminator that std::string
    // relies on below is written too. The returned length leaves it out.
    EXPECT_EQ(8, FormatTime(time, 1031, buffer, 9));
    EXPECT_EQ("14:07:09", std::string(buffer));
}

// The moments of one second share their text up to the seconds: in the order given,
// each text must be its own whatever the moment or locale formatted before it.
TEST(DateTimeText, TheDisplayFormOfMomentsOfOneSecond)
{
    // The row order is part of the test, since a row checks what earlier rows left behind. The
    // fourth row has the second of the first three but another locale, and must not show their
    // German date. Near the end the seconds run 9, 10, 9, 11: the 11 takes the place of the 10, as
    // 9 was used later, so 9 must still be right and 10 must be made afresh in the last row.
    struct Case
    {
        DateTime value;
        LCID locale;
        const char* text;
    } cases[] = {
        {At(2004, 3, 5, 14, 7, 9, 45), 1031, "05.03.2004 14:07:09:045"},
        {At(2004, 3, 5, 14, 7, 9, 46), 1031, "05.03.2004 14:07:09:046"},
        {At(2004, 3, 5, 14, 7, 9), 1031, "05.03.2004 14:07:09"},
        {At(2004, 3, 5, 14, 7, 9, 999), 1033, "3/5/2004 14:07:09:999"},
        {At(2004, 3, 5, 14, 7, 9, 5), 1031, "05.03.2004 14:07:09:005"},
        {At(2004, 3, 5, 14, 7, 10, 5), 1031, "05.03.2004 14:07:10:005"},
        {At(2004, 3, 6, 14, 7, 10, 5), 1031, "06.03.2004 14:07:10:005"},
        {At(2004, 3, 5, 14, 7, 10), 1031, "05.03.2004 14:07:10"},
        // The second of midnight shows its clock only with milliseconds.
        {At(2004, 3, 5, 0, 0, 0, 45), 1031, "05.03.2004 00:00:00:045"},
        {At(2004, 3, 5), 1031, "05.03.2004"},
        {At(2004, 3, 5, 0, 0, 0, 46), 1031, "05.03.2004 00:00:00:046"},
        // Two seconds in turn, and a third that takes the place of the one used longer ago.
        {At(2004, 3, 5, 14, 7, 9, 1), 1031, "05.03.2004 14:07:09:001"},
        {At(2004, 3, 5, 14, 7, 10, 2), 1031, "05.03.2004 14:07:10:002"},
        {At(2004, 3, 5, 14, 7, 9, 3), 1031, "05.03.2004 14:07:09:003"},
        {At(2004, 3, 5, 14, 7, 11, 4), 1031, "05.03.2004 14:07:11:004"},
        {At(2004, 3, 5, 14, 7, 9, 5), 1031, "05.03.2004 14:07:09:005"},
        {At(2004, 3, 5, 14, 7, 11), 1031, "05.03.2004 14:07:11"},
        {At(2004, 3, 5, 14, 7, 10, 6), 1031, "05.03.2004 14:07:10:006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char16_t units[kDisplayTextRoom];
        const int length = PutDisplayText(c.value, c.locale, units);
        EXPECT_EQ(Widened(c.text), std::u16string(units, static_cast<std::size_t>(length)));
        EXPECT_EQ(c.text, Narrow(c.value.ToStringA(c.locale)));
    }
}

namespace {

// The table's locales and ICU's named ones, and a locale of every other pair of a
// short date picture and a time picture among the locales of the first 128
// languages in their first eight countries, where the locale layer has them all.
std::vector<LCID> LocalesOfEveryPicture()
{
    std::vector<LCID> locales{7u,    9u,    1031u, 1033u, 2055u, 2057u, 3079u,
                              1036u, 1040u, 1043u, 1041u, 1049u, 1024u};
    std::set<std::pair<std::u16string, std::u16string>> pictures;
    // The fixed locales enter their pictures first, so the search below adds only locales with a
    // new pair, and 1031, found again there, is not listed twice.
    for (const LCID locale : locales)
        pictures.emplace(Wide(GetShortDateFormatW(locale)),
                         Wide(GetLocaleInfoW(locale, platform::LOCALE_STIMEFORMAT)));
    for (LCID sublanguage = 0; sublanguage < 8; ++sublanguage)
        for (LCID primary = 1; primary < 0x80; ++primary) {
            // The sublanguage sits above the ten bits of the primary language: 1 << 10 | 7 is
            // 1031, and 2 << 10 | 9 is 2057.
            const LCID locale = sublanguage << 10 | primary;
            // Validity is tested first, so an invalid locale is not asked for its pictures. The
            // second member of emplace's result is true only if the pair was new.
            if (platform::IsValidLocale(locale) &&
                pictures
                    .emplace(Wide(GetShortDateFormatW(locale)),
                             Wide(GetLocaleInfoW(locale, platform::LOCALE_STIMEFORMAT)))
                    .second)
                locales.push_back(locale);
        }
    return locales;
}

} // namespace

// The display form formats simple pictures itself; it must say what the locale
// layer says, for every picture the locale layer has.
TEST(DateTimeText, TheDisplayFormAgreesWithTheLocaleLayer)
{
    // None of these moments has milliseconds at exact midnight. The expected text below adds a
    // clock only for a nonzero hour, minute or second, whereas the display form would show
    // 00:00:00 there, so such a moment would need its own case in the expectation.
    const DateTime moments[] = {kMoment,
                                At(1601, 1, 1, 0, 0, 1),
                                At(1999, 12, 31, 23, 59, 59, 999),
                                At(2004, 10, 5, 9, 5, 7),
                                At(2010, 1, 2, 12, 0, 0, 7),
                                // Midnight: the date alone; edge years and days.
                                At(1601, 1, 1),
                                At(2000, 2, 29),
                                At(9999, 12, 31),
                                At(9999, 12, 31, 23, 59, 59, 999),
                                At(1900, 3, 1, 0, 0, 59, 100),
                                At(2024, 11, 30, 10, 0, 0)};
    const std::vector<LCID> locales = LocalesOfEveryPicture();
    // Fails if the search finds too little, which would leave hardly more than the 13 fixed
    // locales to compare.
    EXPECT_GT(locales.size(), 40u);
    for (const LCID locale : locales) {
        for (const DateTime& moment : moments) {
            SYSTEMTIME t{};
            moment.CopyTo(t);
            char16_t date[64];
            char16_t time[64];
            const bool clock = t.wHour != 0 || t.wMinute != 0 || t.wSecond != 0;
            // Arguments are evaluated before the constructor runs, so date is filled by the time
            // it is copied.
            std::u16string expected(date, static_cast<std::size_t>(FormatDate(t, locale, date, 63)));
            if (clock) {
                expected += u' ';
                expected.append(time, static_cast<std::size_t>(FormatTime(t, locale, time, 63)));
            }
            if (t.wMilliseconds != 0) {
                char16_t separator = 0;
                GetSepTime(separator, locale);
                expected += separator;
                // Pads to three digits: 45 has two, so one zero goes in front, and 7 becomes 007.
                // Milliseconds stay below 1000, so the count of zeros cannot go negative.
                expected += Widened(std::string(3 - std::to_string(t.wMilliseconds).size(), '0') +
                                    std::to_string(t.wMilliseconds));
            }
            EXPECT_EQ(expected, Wide(moment.ToStringW(locale))) << locale;
            // Again, from what the first made of its second.
            EXPECT_EQ(expected, Wide(moment.ToStringW(locale))) << locale;
            char narrowDate[64];
            char narrowTime[64];
            std::string narrow(narrowDate, static_cast<std::size_t>(FormatDate(t, locale, narrowDate, 63)));
            if (clock) {
                narrow += ' ';
                narrow.append(narrowTime, static_cast<std::size_t>(FormatTime(t, locale, narrowTime, 63)));
            }
            // The narrow expectation is built without milliseconds, so only the beginning of the
            // display text is compared.
            EXPECT_EQ(narrow, Narrow(moment.ToStringA(locale)).substr(0, narrow.size())) << locale;
            // Without a clock these moments have no milliseconds either, so nothing may follow the
            // date.
            if (!clock) {
                EXPECT_EQ(narrow, Narrow(moment.ToStringA(locale))) << locale;
            }
        }
    }
}

// Numbers are sorted out by what each can be. In "12.25.04" the 25 cannot be a month, so the 12
// is; in "5.3.45" the 45 can only be a year and becomes 1945, while 04 becomes 2004. With the
// month named first, "März 5 04" gives year 2005 and day 4. A number after the date counts as a
// clock only with a colon: a plain "14" is ignored, "14:" is incomplete.
TEST(DateTimeText, ReadingDisplayTextsAndWhatUsersType)
{
    ChronelTest::PinnedLocale german(1031);
    // Differs from the 2001 that value starts with, so a failed row shows that the fallback was
    // assigned and the old value not kept.
    const DateTime fallback = At(1999, 1, 1);
    struct Case
    {
        const char* text;
        int result;
        DateTime value;
    } cases[] = {
        {"05.03.2004", DateTime::srOK, At(2004, 3, 5)},
        {"05.03.2004 14:07:09:045", DateTime::srOK, kMoment},
        {"25.12.04", DateTime::srOK, At(2004, 12, 25)},
        {"12.25.04", DateTime::srOK, At(2004, 12, 25)},
        {"5.3.45", DateTime::srOK, At(1945, 3, 5)},
        {"5.3.00", DateTime::srOK, At(2000, 3, 5)},
        {"5.3.99", DateTime::srOK, At(1999, 3, 5)},
        {"5.3.32", DateTime::srOK, At(1932, 3, 5)},
        {"5.3.29", DateTime::srOK, At(2005, 3, 29)}, // 29 can only be the day
        {"1.2.3", DateTime::srAmbiguousFormat, fallback},
        {"2004-03-05", DateTime::srOK, At(2004, 3, 5)},
        {"03.2004.05", DateTime::srInvalidFormat, fallback},
        {"2004.3.M\xE4rz", DateTime::srOK, At(2004, 3, 3)},
        {"2004.M\xE4rz.M\xE4rz", DateTime::srInvalidFormat, fallback},
        {"5. M\xE4rz 2004 14:07", DateTime::srOK, At(2004, 3, 5, 14, 7)},
        {"M\xE4rz 5 04", DateTime::srOK, At(2005, 3, 4)},
        {"14:07 05.03.2004", DateTime::srOK, At(2004, 3, 5, 14, 7)},
        {"14:07", DateTime::srNoInput, fallback}, // a time alone is no date-time
        {"05.03.2004 25:00", DateTime::srInvalidFormat, fallback},
        {"05.03.2004 14:60", DateTime::srInvalidFormat, fallback},
        {"05.03.2004 14:07:60", DateTime::srInvalidFormat, fallback},
        {"05.03.2004 14:07:09:1000", DateTime::srInvalidFormat, fallback},
        {"05.03.2004 14:", DateTime::srIncompleteFormat, fallback},
        {"05.03.2004 14", DateTime::srOK, At(2004, 3, 5)},
        {"05.03.2004 14:07:09:45", DateTime::srOK, At(2004, 3, 5, 14, 7, 9, 45)},
        {"05.03", DateTime::srIncompleteFormat, fallback},
        {"31.02.2004", DateTime::srInvalidFormat, fallback},
        {"5.3.1600", DateTime::srInvalidFormat, fallback},
        {"32.33.2004", DateTime::srInvalidFormat, fallback},
        {"-5.3.2004", DateTime::srInvalidFormat, fallback},
        {"5.3.99999999999", DateTime::srIncompleteFormat, fallback}, // beyond the int range
        {"0x7D4-3-5", DateTime::srOK, At(2004, 3, 5)},               // numbers may name their radix
        {"010.3.2004", DateTime::srOK, At(2004, 3, 8)},
        {"", DateTime::srNoInput, fallback},
        {"   ", DateTime::srNoInput, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime value = At(2001, 1, 1);
        EXPECT_EQ(c.result, value.FromString(Textura::LightStringT<char>(c.text), fallback, 1031));
        EXPECT_EQ(c.value, value);
        value = At(2001, 1, 1);
        EXPECT_EQ(c.result,
                  value.FromString(Textura::LightStringT<char16_t>(Widened(c.text).c_str()), fallback, 1031));
        EXPECT_EQ(c.value, value);
    }
}

TEST(DateTimeText, TheLocalesDateOrderSettlesAmbiguousNumbers)
{
    // The user locale varies to show that it matters only for reading with 1024; an explicit 1033
    // or 1031 gives the same day under both.
    for (const LCID user : {1031u, 1033u}) {
        ChronelTest::PinnedLocale pinned(user);
        DateTime value;
        // 1033 puts the month first even though the separators are dots, which gives 3 May.
        EXPECT_EQ(DateTime::srOK,
                  value.FromString(Textura::LightStringT<char>("05.03.2004"), DateTime(), 1033));
        EXPECT_EQ(At(2004, 5, 3), value);
        EXPECT_EQ(DateTime::srOK,
                  value.FromString(Textura::LightStringT<char>("05.03.2004"), DateTime(), 1031));
        EXPECT_EQ(At(2004, 3, 5), value);
        EXPECT_EQ(DateTime::srOK,
                  value.FromString(Textura::LightStringT<char>("05.03.2004"), DateTime(), 1024));
        EXPECT_EQ(user == 1031 ? At(2004, 3, 5) : At(2004, 5, 3), value);
        EXPECT_EQ(DateTime::srOK,
                  value.FromString(Textura::LightStringT<char>("3/5/2004 14:07:09:045"), DateTime(), 1033));
        EXPECT_EQ(kMoment, value);
    }
}

// Text is read in the locale that wrote it. For 5 March 2004 both small numbers could be the
// month, so writing and reading must agree on the order, or 3 May would come back.
TEST(DateTimeText, EveryDisplayTextReadsBack)
{
    const DateTime values[] = {kMoment,
                               At(2004, 3, 5),
                               At(1601, 1, 1),
                               At(9999, 12, 31, 23, 59, 59, 999),
                               At(2004, 3, 5, 0, 0, 0, 45),
                               At(2004, 3, 5, 0, 0, 1),
                               At(1850, 12, 31, 12)};
    ChronelTest::PinnedLocale user(1033); // the texts of other locales read back all the same
    for (const LCID locale : {1031u, 1033u, 2057u, 1024u}) {
        for (const DateTime& value : values) {
            DateTime back;
            EXPECT_EQ(DateTime::srOK, back.FromString(value.ToStringW(locale), DateTime(), locale));
            EXPECT_EQ(value, back) << locale << " " << Narrow(value.ToStringA(locale));
            // Emptied so that the narrow reading cannot pass on what the wide one left.
            back.Empty();
            EXPECT_EQ(DateTime::srOK, back.FromString(value.ToStringA(locale), DateTime(), locale));
            EXPECT_EQ(value, back);
        }
    }
}

// The locale settings are read once per locale and shared: threads that format and
// read in different locales at once must each get their own locale's texts.
TEST(DateTimeText, ThreadsFormatAndReadInTheirOwnLocales)
{
    const LCID locales[] = {1031, 1033, 2057, 1036};
    std::vector<std::thread> threads;
    // The threads only count; the one assertion runs in the test's own thread after they have
    // ended.
    std::atomic<int> failures{0};
    for (const LCID locale : locales) {
        // The locale is copied because the loop variable ends with each pass; failures is shared
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([locale, &failures] {
            for (int i = 0; i < 300; ++i) {
                // Every i gives a valid moment: years run from 1900 to 2199, and days stop at 28,
                // which every month has. i = 0 is midnight, i = 1 is 1901-02-02 01:01:01.001.
                const DateTime value = At(1900 + i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i % 1000);
                DateTime back;
                if (back.FromString(value.ToStringW(locale), DateTime(), locale) != DateTime::srOK ||
                    back != value)
                    ++failures;
                TimeSpan span;
                // The result code is not looked at: -1, passed as the fallback, equals none of the
                // spans, so the comparison catches a failed reading. The LL suffix is needed
                // because 299 times 10'000'000 is more than a 32-bit int holds.
                span.FromString(TimeSpan(i * 10'000'000LL).ToShortStringW(locale), TimeSpan(-1), locale);
                if (span != TimeSpan(i * 10'000'000LL))
                    ++failures;
            }
        });
    }
    // Joining comes before the count is read and before the vector goes, since destroying a thread
    // that is still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
}
