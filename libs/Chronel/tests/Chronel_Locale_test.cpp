/*
 * Checks the locale lookups against fixed texts for German (1031) and US English (1033), in byte
 * and UTF-16 versions. Separators, date pictures and month names are fetched by locale number, and
 * the reverse search turns a month name back into its number. An unknown locale has to give a zero
 * character or an empty text. One test pins the user's locale, because 1024 stands for whatever
 * that is at the time.
 */
#include "Chronel_TestSupport.h"

#include <Chronel_Locale.h>

#include <gtest/gtest.h>

using namespace Chronel;
using ChronelTest::Narrow;
using ChronelTest::Wide;

TEST(Locale, Separators)
{
    char a = 0;
    char16_t w = 0;
    GetSepDate(a, 1031);
    GetSepDate(w, 1031);
    EXPECT_EQ('.', a);
    EXPECT_EQ(u'.', w);
    GetSepDate(a, 1033);
    EXPECT_EQ('/', a);
    GetSepTime(w, 1031);
    EXPECT_EQ(u':', w);
    // The variable still holds '/' from the US lookup, so the 0 below proves that the call
    // overwrites it.
    GetSepTime(a, 0xFFFFF); // unknown locale
    EXPECT_EQ(0, a);
}

TEST(Locale, ItemsAndPictures)
{
    EXPECT_EQ("dd.MM.yyyy", Narrow(GetShortDateFormatA(1031)));
    EXPECT_EQ(u"M/d/yyyy", Wide(GetShortDateFormatW(1033)));
    EXPECT_EQ("", Narrow(GetLocaleInfoA(0xFFFFF, 0x1D)));
    Textura::StringT<char16_t> wide;
    GetLocaleInfoA(wide, 1031, 0x1D);
    EXPECT_EQ(u".", Wide(wide));
    Textura::StringT<char> narrow;
    GetLocaleInfoA(narrow, 1031, 0x38 + 2);
    EXPECT_EQ("M\xE4rz", Narrow(narrow));
    ChronelTest::PinnedLocale german(1031);
    EXPECT_EQ(u"dd.MM.yyyy", Wide(GetShortDateFormatW(1024)));
}

TEST(Locale, MonthNames)
{
    const auto german = GetLongMonthNamesW(1031);
    ASSERT_EQ(12, german.Count());
    EXPECT_EQ(u"Januar", Wide(german[0]));
    EXPECT_EQ(u"Dezember", Wide(german[11]));
    const auto english = GetShortMonthNamesA(1033);
    ASSERT_EQ(12, english.Count());
    EXPECT_EQ("Jan", Narrow(english[0]));
    EXPECT_EQ("Sep", Narrow(english[8]));
    EXPECT_EQ(12, GetLongMonthNamesA(1033).Count());
    // Month numbers start at 1 here, while the lists above are indexed from 0. Locale 7 carries
    // just the language part of 1031 (1031 - 1024) and still gives German names.
    EXPECT_EQ(u"M\u00E4rz", Wide(GetLongMonthNameW(3, 7)));
    EXPECT_EQ("Februar", Narrow(GetLongMonthNameA(2, 7)));
    EXPECT_EQ("Dec", Narrow(GetShortMonthNameA(12, 1033)));
    EXPECT_EQ(u"Okt", Wide(GetShortMonthNameW(10, 1031)));
}

TEST(Locale, MonthsAreFoundByTheirWholeNameIgnoringCase)
{
    struct Case
    {
        const char16_t* name;
        LCID locale;
        int month;
    } cases[] = {
        {u"m\u00E4rz", 1031, 3}, {u"March", 1031, 0}, {u"Mar", 1033, 3},  {u"DECEMBER", 1033, 12},
        {u"Sept.", 1033, 0},     {u"", 1033, 0},      {u"Janu", 1031, 0}, {u"okt", 1031, 10},
        {u"Sept", 1033, 0}, // spellings beyond the long and abbreviated names are the readers' business
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.month, IndexOfMonthName(Textura::LightStringT<char16_t>(c.name), c.locale))
            << Narrow(Textura::StringT<char>(c.name));
    }
    // The upper-case umlaut is the single byte C4, so ignoring case has to work beyond ASCII too.
    EXPECT_EQ(3, IndexOfMonthName(Textura::LightStringT<char>("M\xC4RZ"), 1031));
    EXPECT_EQ(0, Win95Compat());
}
