// Locale items: the Windows values of the table, ICU for the rest.
#include "platform/locale.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Restores the environment's user locale after a test that pins it.
class PinnedUserLocale : public ::testing::Test
{
protected:
    // Runs after each test of the fixture, also when an assertion ended the body early, so a
    // pinned locale can't leak into later tests. Zero lifts the pin.
    ~PinnedUserLocale() override { SetUserDefaultLCID(0); }
};

// Modifier bits such as LOCALE_RETURN_GENITIVE_NAMES can be ORed into the item.
std::u16string Item(LCID lcid, LCTYPE item)
{
    return GetLocaleString(lcid, item);
}

// Relies on the items of a series having consecutive numbers, as LOCALE_SMONTHNAME1 + 2 for March
// does.
std::vector<std::u16string> Items(LCID lcid, LCTYPE first, int count)
{
    std::vector<std::u16string> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Item(lcid, first + i));
    return values;
}

TEST(LocaleInfo, WindowsValuesOfGermanAndEnglish)
{
    struct Case
    {
        LCID lcid;
        LCTYPE item;
        const char16_t* expected;
    };
    // The ids 7 and 9 name a language without a country: they take the formats of 1031 and 1033
    // but keep their own identity, "de" and "0009". LOCALE_ILANGUAGE is four hex digits, so 1031
    // reads "0407". In 0x10407 the low 16 bits are 0x0407, again 1031, and the bits above are the
    // sort id.
    const Case cases[] = {
        {1031, LOCALE_SDATE, u"."},
        {1031, LOCALE_STIME, u":"},
        {1031, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
        {1031, LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
        {1031, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
        {1031, LOCALE_SLIST, u";"},
        {1031, LOCALE_SDECIMAL, u","},
        {1031, LOCALE_STHOUSAND, u"."},
        {1031, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
        {1031, LOCALE_IDEFAULTCODEPAGE, u"850"},
        {1031, LOCALE_ILANGUAGE, u"0407"},
        {1031, LOCALE_SNAME, u"de-DE"},
        {1031, LOCALE_SABBREVLANGNAME, u"DEU"},
        {1031, LOCALE_SNATIVELANGNAME, u"Deutsch"},
        {1031, LOCALE_SENGLANGUAGE, u"German"},
        {1031, LOCALE_IDATE, u"1"},
        {1031, LOCALE_S1159, u""},
        {1033, LOCALE_SDATE, u"/"},
        {1033, LOCALE_STIME, u":"},
        {1033, LOCALE_SSHORTDATE, u"M/d/yyyy"},
        {1033, LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
        {1033, LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
        {1033, LOCALE_SLIST, u","},
        {1033, LOCALE_SDECIMAL, u"."},
        {1033, LOCALE_STHOUSAND, u","},
        {1033, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
        {1033, LOCALE_IDEFAULTCODEPAGE, u"437"},
        {1033, LOCALE_SABBREVLANGNAME, u"ENU"},
        {1033, LOCALE_IDATE, u"0"},
        {1033, LOCALE_S1159, u"AM"},
        {2057, LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
        {2057, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
        {2057, LOCALE_IDEFAULTCODEPAGE, u"850"},
        {2055, LOCALE_STHOUSAND, u"'"},
        {2055, LOCALE_SDECIMAL, u"."},
        {2055, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
        {3079, LOCALE_SLONGDATE, u"dddd, dd. MMMM yyyy"},
        {3079, LOCALE_SMONTHNAME1, u"Jänner"},
        {3079, LOCALE_SABBREVMONTHNAME1 + 2, u"Mär"},
        {3079, LOCALE_SDAYNAME1, u"Montag"},
        {7, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
        {7, LOCALE_SNAME, u"de"},
        {9, LOCALE_SDATE, u"/"},
        {9, LOCALE_ILANGUAGE, u"0009"},
        {0x10407, LOCALE_SDATE, u"."}, // a sort id does not change the data
        // Items the table leaves to ICU.
        {1031, LOCALE_SCURRENCY, u"€"},
        {1031, LOCALE_SINTLSYMBOL, u"EUR"},
        {1031, LOCALE_IFIRSTWEEKOFYEAR, u"2"},
    };
    // std::hex stays in force for what follows it in the stream, so it comes after the lcid, which
    // is to print in decimal.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Item(c.lcid, c.item)) << "lcid " << c.lcid << " item " << std::hex << c.item;
}

TEST(LocaleInfo, MonthAndDayNames)
{
    EXPECT_EQ((std::vector<std::u16string>{u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli",
                                           u"August", u"September", u"Oktober", u"November", u"Dezember"}),
              Items(1031, LOCALE_SMONTHNAME1, 12));
    // The short form of März is "Mrz" here, while Austrian German (3079) has "Mär"; none of the
    // short names ends in a dot.
    EXPECT_EQ((std::vector<std::u16string>{u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug",
                                           u"Sep", u"Okt", u"Nov", u"Dez"}),
              Items(1031, LOCALE_SABBREVMONTHNAME1, 12));
    EXPECT_EQ(
        (std::vector<std::u16string>{u"January", u"February", u"March", u"April", u"May", u"June", u"July",
                                     u"August", u"September", u"October", u"November", u"December"}),
        Items(1033, LOCALE_SMONTHNAME1, 12));
    EXPECT_EQ((std::vector<std::u16string>{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug",
                                           u"Sep", u"Oct", u"Nov", u"Dec"}),
              Items(1033, LOCALE_SABBREVMONTHNAME1, 12));
    // Day name 1 is Monday, whereas the weekday field of SYSTEMTIME counts from Sunday as 0, so an
    // index can't be passed from one to the other unshifted.
    EXPECT_EQ((std::vector<std::u16string>{u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag",
                                           u"Samstag", u"Sonntag"}),
              Items(1031, LOCALE_SDAYNAME1, 7));
    EXPECT_EQ((std::vector<std::u16string>{u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"}),
              Items(1033, LOCALE_SABBREVDAYNAME1, 7));
    // The item is known but these calendars have twelve months, so it reads as empty text.
    EXPECT_EQ(u"", Item(1031, LOCALE_SMONTHNAME13));
}

TEST(MonthNames, ReadersFindEverySpelling)
{
    struct Case
    {
        LCID lcid;
        const char16_t* text;
        // False limits the search to the locale's own long and short names; true adds further
        // spellings of the same language.
        bool withAlternatives;
        // Counted from 1, so 0 is free to mean that no month matched.
        int month;
    };
    // Case is ignored beyond ASCII too ("MÄRZ"), but the whole text must match: "Mär " with a
    // trailing space finds nothing. What is an alternative depends on the locale: "Mär" needs the
    // flag under 1031 and not under 3079. Names of another language never match, as "March" under
    // 1031 shows, and an unknown locale gives 0 like a miss.
    const Case cases[] = {
        {1031, u"märz", true, 3},   {1031, u"MÄRZ", true, 3},  {1031, u"Mrz", true, 3},
        {1031, u"Mär", true, 3},    {1031, u"mär", false, 0},  {1031, u"Mrz", false, 3},
        {1031, u"Sept", true, 9},   {1031, u"Sept", false, 0}, {1031, u"Jän", true, 1},
        {1031, u"Jänner", true, 1}, {1031, u"Feber", true, 2}, {1031, u"March", true, 0},
        {1031, u"Mai", false, 5},   {1031, u"", true, 0},      {1031, u"Mär ", true, 0},
        {3079, u"Jän", false, 1},   {3079, u"Mär", false, 3},  {3079, u"Januar", true, 1},
        {3079, u"Mrz", true, 3},    {1033, u"Mar", true, 3},   {1033, u"sept", true, 9},
        {1033, u"März", true, 0},   {0x1234, u"Mar", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.month, FindMonthName(c.lcid, c.text, c.withAlternatives)) << (&c - cases);
}

TEST(MonthNames, SpellingsListNamesFirstAndAlternativesOnce)
{
    std::vector<MonthSpelling> spellings = GetMonthSpellings(1031);
    // Must be an ASSERT, since the fixed indexes below would read past the end of a shorter list.
    ASSERT_GE(spellings.size(), 24u);
    EXPECT_EQ(1, spellings[0].month);
    EXPECT_EQ(MonthNameKindEnum::Long, spellings[0].kind);
    EXPECT_EQ(u"Januar", spellings[0].text);
    // Long and short names alternate by month, so the short name of month m is at 2 * (m - 1) + 1:
    // March gives 5.
    EXPECT_EQ(MonthNameKindEnum::Abbreviated, spellings[5].kind);
    EXPECT_EQ(u"Mrz", spellings[5].text);
    std::vector<std::u16string> alternatives;
    // The twelve months take two entries each, so alternatives start at 24. "Mai" is listed twice,
    // as its long and its short form are equal; dropping one would shift everything after it.
    for (std::size_t i = 24; i < spellings.size(); ++i) {
        EXPECT_EQ(MonthNameKindEnum::Alternative, spellings[i].kind);
        alternatives.push_back(spellings[i].text);
    }
    // "Jan", "Januar" and "Mrz" are the locale's own names and are not repeated.
    EXPECT_EQ((std::vector<std::u16string>{u"Jän", u"Jänner", u"Feber", u"Mär", u"Sept"}), alternatives);
}

TEST(LocaleInfo, BufferContractOfTheWindowsCall)
{
    char16_t buffer[16];
    // "dd.MM.yyyy" has 10 units and the terminator makes 11. A null buffer of size 0 asks for that
    // length, room for 10 fails, and room for 11 is enough.
    EXPECT_EQ(11, GetLocaleInfoW(1031, LOCALE_SSHORTDATE, nullptr, 0));
    SetLastError(0);
    EXPECT_EQ(0, GetLocaleInfoW(1031, LOCALE_SSHORTDATE, buffer, 10));
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    EXPECT_EQ(11, GetLocaleInfoW(1031, LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE, buffer, 11));
    EXPECT_EQ(std::u16string(u"dd.MM.yyyy"), buffer);

    struct Bad
    {
        LCID lcid;
        LCTYPE item;
        std::uint32_t error;
    };
    // An unknown locale is a bad parameter, but an unknown item counts as bad flags, and so does
    // asking for a number from an item that is text, such as the date separator.
    const Bad bad[] = {
        {0x1234, LOCALE_SDATE, err::InvalidParameter},
        {1031, 0x7777, err::InvalidFlags},
        {1031, LOCALE_SDATE | LOCALE_RETURN_NUMBER, err::InvalidFlags},
    };
    for (const Bad& b : bad) {
        // Cleared for each row so that the code read below was set by this call.
        SetLastError(0);
        EXPECT_EQ(0, GetLocaleInfoW(b.lcid, b.item, buffer, 16)) << (&b - bad);
        EXPECT_EQ(b.error, GetLastError()) << (&b - bad);
    }

    std::uint32_t number = 0;
    EXPECT_TRUE(GetLocaleNumber(1031, LOCALE_IDEFAULTANSICODEPAGE, number));
    EXPECT_EQ(1252u, number);
    // This item's text is hexadecimal, unlike the code page above: "0C07" must be read in base 16
    // to give 3079.
    EXPECT_TRUE(GetLocaleNumber(3079, LOCALE_ILANGUAGE, number));
    EXPECT_EQ(0x0C07u, number);
    EXPECT_TRUE(GetLocaleNumber(1033, LOCALE_IFIRSTDAYOFWEEK, number));
    // Days count from Monday as 0 here, so 6 is Sunday.
    EXPECT_EQ(6u, number);

    char narrow[8];
    // Four characters and the terminator: ä takes one byte in code page 1252.
    ASSERT_EQ(5, GetLocaleInfoA(1031, LOCALE_SMONTHNAME1 + 2, narrow, 8));
    EXPECT_EQ(std::string("M\xE4rz"), narrow);
}

TEST(LocaleInfo, OtherLocalesComeFromIcu)
{
    EXPECT_TRUE(IsValidLocale(1036));
    EXPECT_FALSE(IsValidLocale(0x1234));
    EXPECT_EQ(u"dd/MM/yyyy", Item(1036, LOCALE_SSHORTDATE));
    EXPECT_EQ(u"/", Item(1036, LOCALE_SDATE));
    EXPECT_EQ(u",", Item(1036, LOCALE_SDECIMAL));
    EXPECT_EQ(u";", Item(1036, LOCALE_SLIST));
    EXPECT_EQ(u"HH:mm:ss", Item(1036, LOCALE_STIMEFORMAT));
    EXPECT_EQ(u"janvier", Item(1036, LOCALE_SMONTHNAME1));
    EXPECT_EQ(u"lundi", Item(1036, LOCALE_SDAYNAME1));
    EXPECT_EQ(u"1252", Item(1036, LOCALE_IDEFAULTANSICODEPAGE));
    EXPECT_EQ(u"fr-FR", Item(1036, LOCALE_SNAME));
    EXPECT_EQ(u"1251", Item(1049, LOCALE_IDEFAULTANSICODEPAGE));
    EXPECT_EQ(u"866", Item(1049, LOCALE_IDEFAULTCODEPAGE));
    EXPECT_EQ(u"январь", Item(1049, LOCALE_SMONTHNAME1));
    // Russian month names have a second form used beside a day number. The plain item gives the
    // nominative, and only this bit selects the genitive.
    EXPECT_EQ(u"января", Item(1049, LOCALE_SMONTHNAME1 | LOCALE_RETURN_GENITIVE_NAMES));
    // The reader accepts the genitive form as well, and folds the case of Cyrillic letters.
    EXPECT_EQ(1, FindMonthName(1049, u"ЯНВАРЯ"));
    EXPECT_EQ(u"1250", Item(1045, LOCALE_IDEFAULTANSICODEPAGE)); // Polish
}

TEST(LocaleNames, LcidsAndNames)
{
    EXPECT_EQ(u"de-DE", LCIDToLocaleName(1031));
    EXPECT_EQ(u"fr-FR", LCIDToLocaleName(1036));
    EXPECT_EQ(3079u, LocaleNameToLCID(u"de-AT"));
    // An underscore is taken like a hyphen, and the next line shows that case doesn't matter.
    EXPECT_EQ(2057u, LocaleNameToLCID(u"en_GB"));
    EXPECT_EQ(1036u, LocaleNameToLCID(u"fr-fr"));
    SetLastError(0);
    EXPECT_EQ(0u, LocaleNameToLCID(u"xx-YY"));
    EXPECT_EQ(err::InvalidParameter, GetLastError());
    // The whole name has to match; a known name followed by other text is not cut down to its
    // valid start.
    EXPECT_EQ(0u, LocaleNameToLCID(u"de-DE; rm -rf"));
}

TEST(LocaleNames, PosixLocaleValues)
{
    struct Case
    {
        const char* value;
        LCID lcid;
    };
    // Only the language part decides: Austrian and Swiss German also give 1031, and encoding or
    // modifier suffixes are ignored. The language code has to end after its two letters, so "deu"
    // is not German. Whatever is not recognised as German, including an empty or null value, ends
    // at 1033.
    const Case cases[] = {
        {"de_DE.UTF-8", 1031}, {"de", 1031},  {"de_AT@euro", 1031}, {"DE_de", 1031},
        {"de-CH", 1031},       {"deu", 1033}, {"en_US", 1033},      {"C", 1033},
        {"POSIX", 1033},       {"", 1033},    {nullptr, 1033},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lcid, LCIDFromPosixLocale(c.value)) << (c.value ? c.value : "null");
}

TEST_F(PinnedUserLocale, UserDefaultResolvesToThePinnedLcid)
{
    SetUserDefaultLCID(1031);
    // Neutral, user and system aliases all resolve to the one pinned locale, so each gives the
    // German separator.
    for (LCID alias : {LOCALE_NEUTRAL, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT})
        EXPECT_EQ(u".", Item(alias, LOCALE_SDATE));
    EXPECT_EQ(1031u, GetUserDefaultLCID());
    EXPECT_EQ(1031u, GetSystemDefaultLCID());
    SetUserDefaultLCID(1033);
    // A new pin has to take effect on the next call, so data resolved for an alias must not be
    // kept from the earlier pin.
    EXPECT_EQ(u"/", Item(LOCALE_USER_DEFAULT, LOCALE_SDATE));
    SetUserDefaultLCID(LOCALE_USER_DEFAULT); // an alias unpins
    // The expected value is worked out from the environment, so the test holds on any machine:
    // LC_ALL wins if set and not empty, otherwise LANG. If LANG is unset too, the null pointer
    // goes through and gives 1033.
    EXPECT_EQ(LCIDFromPosixLocale(std::getenv("LC_ALL") && *std::getenv("LC_ALL") ? std::getenv("LC_ALL")
                                                                                  : std::getenv("LANG")),
              GetUserDefaultLCID());
}

TEST_F(PinnedUserLocale, LanguageNamesAreInTheUsersLanguage)
{
    struct Case
    {
        // The locale whose language the answer is written in, as opposed to lcid, the locale being
        // described.
        LCID user;
        LCID lcid;
        LCTYPE item;
        const char16_t* expected;
    };
    // LOCALE_SLANGUAGE and LOCALE_SCOUNTRY follow the user's language, so 1031 is "Deutsch
    // (Deutschland)" or "German (Germany)". The English and native names do not: a German user
    // still gets "French" and "français" for 1036. A locale without a country, such as 7, has no
    // part in parentheses.
    const Case cases[] = {
        {1031, 1031, LOCALE_SLANGUAGE, u"Deutsch (Deutschland)"},
        {1033, 1031, LOCALE_SLANGUAGE, u"German (Germany)"},
        {1033, 3079, LOCALE_SLANGUAGE, u"German (Austria)"},
        {1031, 1033, LOCALE_SLANGUAGE, u"Englisch (USA)"},
        {1033, 7, LOCALE_SLANGUAGE, u"German"},
        {1031, 2055, LOCALE_SCOUNTRY, u"Schweiz"},
        {1033, 1036, LOCALE_SLANGUAGE, u"French (France)"},
        {1031, 1036, LOCALE_SLANGUAGE, u"Französisch (Frankreich)"},
        {1031, 1036, LOCALE_SENGLANGUAGE, u"French"},
        {1031, 1036, LOCALE_SNATIVELANGNAME, u"français"},
    };
    for (const Case& c : cases) {
        // Has to come before Item, which reads the user locale at the time of the call; pinning in
        // every row keeps the rows independent of their order.
        SetUserDefaultLCID(c.user);
        EXPECT_EQ(c.expected, Item(c.lcid, c.item)) << (&c - cases);
    }
}

} // namespace
