// The values Windows gives for its German and English locales. The system's
// stored texts, date readers and date writers were made against these, so they
// are kept exactly, including the abbreviations ("Mrz") that differ from the
// common locale data of other platforms. Items that are not listed (currency,
// week rules ...) are answered from ICU.
#include "locale_table.h"

#include <array>

namespace platform::detail {
namespace {

// Main record of the German locales: German, Swiss and Austrian lookups end here when their own
// list lacks an item, so a change here reaches them too. An item with an empty text, such as
// LOCALE_S1159, still counts as found and is answered as empty, while an item left out gives
// nullptr. Some items restate others and have to change together: LOCALE_IDATE 1 (day first),
// LOCALE_IDAYLZERO 1 and LOCALE_IMONLZERO 1 all follow from the picture "dd.MM.yyyy".
constexpr TableItem kGermany[] = {
    {LOCALE_ILANGUAGE, u"0407"},
    {LOCALE_SABBREVLANGNAME, u"DEU"},
    {LOCALE_SNATIVELANGNAME, u"Deutsch"},
    {LOCALE_SENGLANGUAGE, u"German"},
    {LOCALE_ICOUNTRY, u"49"},
    {LOCALE_SABBREVCTRYNAME, u"DEU"},
    {LOCALE_SNATIVECTRYNAME, u"Deutschland"},
    {LOCALE_SENGCOUNTRY, u"Germany"},
    {LOCALE_IDEFAULTLANGUAGE, u"0407"},
    {LOCALE_IDEFAULTCOUNTRY, u"49"},
    {LOCALE_IDEFAULTCODEPAGE, u"850"},
    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
    {LOCALE_IDEFAULTMACCODEPAGE, u"10000"},
    {LOCALE_SLIST, u";"},
    {LOCALE_IMEASURE, u"0"},
    {LOCALE_SDECIMAL, u","},
    {LOCALE_STHOUSAND, u"."},
    {LOCALE_SGROUPING, u"3;0"},
    {LOCALE_IDIGITS, u"2"},
    {LOCALE_ILZERO, u"1"},
    {LOCALE_INEGNUMBER, u"1"},
    {LOCALE_SNATIVEDIGITS, u"0123456789"},
    {LOCALE_SPOSITIVESIGN, u""},
    {LOCALE_SNEGATIVESIGN, u"-"},
    {LOCALE_SDATE, u"."},
    {LOCALE_STIME, u":"},
    {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
    {LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SSHORTTIME, u"HH:mm"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITIMEMARKPOSN, u"0"},
    {LOCALE_ICENTURY, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_S1159, u""},
    {LOCALE_S2359, u""},
    {LOCALE_ICALENDARTYPE, u"1"},
    {LOCALE_IFIRSTDAYOFWEEK, u"0"},
    {LOCALE_SISO639LANGNAME, u"de"},
    {LOCALE_SISO3166CTRYNAME, u"DE"},
    {LOCALE_SNAME, u"de-DE"},
    {LOCALE_SENGLISHDISPLAYNAME, u"German (Germany)"},
    {LOCALE_SNATIVEDISPLAYNAME, u"Deutsch (Deutschland)"},
    {LOCALE_SDAYNAME1 + 0, u"Montag"},
    {LOCALE_SDAYNAME1 + 1, u"Dienstag"},
    {LOCALE_SDAYNAME1 + 2, u"Mittwoch"},
    {LOCALE_SDAYNAME1 + 3, u"Donnerstag"},
    {LOCALE_SDAYNAME1 + 4, u"Freitag"},
    {LOCALE_SDAYNAME1 + 5, u"Samstag"},
    {LOCALE_SDAYNAME1 + 6, u"Sonntag"},
    {LOCALE_SABBREVDAYNAME1 + 0, u"Mo"},
    {LOCALE_SABBREVDAYNAME1 + 1, u"Di"},
    {LOCALE_SABBREVDAYNAME1 + 2, u"Mi"},
    {LOCALE_SABBREVDAYNAME1 + 3, u"Do"},
    {LOCALE_SABBREVDAYNAME1 + 4, u"Fr"},
    {LOCALE_SABBREVDAYNAME1 + 5, u"Sa"},
    {LOCALE_SABBREVDAYNAME1 + 6, u"So"},
    {LOCALE_SSHORTESTDAYNAME1 + 0, u"Mo"},
    {LOCALE_SSHORTESTDAYNAME1 + 1, u"Di"},
    {LOCALE_SSHORTESTDAYNAME1 + 2, u"Mi"},
    {LOCALE_SSHORTESTDAYNAME1 + 3, u"Do"},
    {LOCALE_SSHORTESTDAYNAME1 + 4, u"Fr"},
    {LOCALE_SSHORTESTDAYNAME1 + 5, u"Sa"},
    {LOCALE_SSHORTESTDAYNAME1 + 6, u"So"},
    {LOCALE_SMONTHNAME1 + 0, u"Januar"},
    {LOCALE_SMONTHNAME1 + 1, u"Februar"},
    {LOCALE_SMONTHNAME1 + 2, u"März"},
    {LOCALE_SMONTHNAME1 + 3, u"April"},
    {LOCALE_SMONTHNAME1 + 4, u"Mai"},
    {LOCALE_SMONTHNAME1 + 5, u"Juni"},
    {LOCALE_SMONTHNAME1 + 6, u"Juli"},
    {LOCALE_SMONTHNAME1 + 7, u"August"},
    {LOCALE_SMONTHNAME1 + 8, u"September"},
    {LOCALE_SMONTHNAME1 + 9, u"Oktober"},
    {LOCALE_SMONTHNAME1 + 10, u"November"},
    {LOCALE_SMONTHNAME1 + 11, u"Dezember"},
    {LOCALE_SMONTHNAME13, u""},
    {LOCALE_SABBREVMONTHNAME1 + 0, u"Jan"},
    {LOCALE_SABBREVMONTHNAME1 + 1, u"Feb"},
    {LOCALE_SABBREVMONTHNAME1 + 2, u"Mrz"},
    {LOCALE_SABBREVMONTHNAME1 + 3, u"Apr"},
    {LOCALE_SABBREVMONTHNAME1 + 4, u"Mai"},
    {LOCALE_SABBREVMONTHNAME1 + 5, u"Jun"},
    {LOCALE_SABBREVMONTHNAME1 + 6, u"Jul"},
    {LOCALE_SABBREVMONTHNAME1 + 7, u"Aug"},
    {LOCALE_SABBREVMONTHNAME1 + 8, u"Sep"},
    {LOCALE_SABBREVMONTHNAME1 + 9, u"Okt"},
    {LOCALE_SABBREVMONTHNAME1 + 10, u"Nov"},
    {LOCALE_SABBREVMONTHNAME1 + 11, u"Dez"},
    {LOCALE_SABBREVMONTHNAME13, u""},
};

// The language without a country changes just its id and names. LOCALE_IDEFAULTLANGUAGE is not
// listed, so it comes from kGermany as "0407", which names Germany as the default for plain
// German.
constexpr TableItem kGerman[] = {
    {LOCALE_ILANGUAGE, u"0007"},
    {LOCALE_SNAME, u"de"},
    {LOCALE_SENGLISHDISPLAYNAME, u"German"},
    {LOCALE_SNATIVEDISPLAYNAME, u"Deutsch"},
};

// Numbers differ from Germany in both separators: with the inherited grouping "3;0", 1234567.89 is
// written 1'234'567.89 instead of 1.234.567,89. The separators have to be overridden as a pair,
// because changing one alone could leave the same character for both. Date pictures, day names and
// month names, "Mrz" included, come from kGermany.
constexpr TableItem kSwitzerland[] = {
    {LOCALE_ILANGUAGE, u"0807"},
    {LOCALE_SABBREVLANGNAME, u"DES"},
    {LOCALE_ICOUNTRY, u"41"},
    {LOCALE_SABBREVCTRYNAME, u"CHE"},
    {LOCALE_SNATIVECTRYNAME, u"Schweiz"},
    {LOCALE_SENGCOUNTRY, u"Switzerland"},
    {LOCALE_IDEFAULTLANGUAGE, u"0807"},
    {LOCALE_IDEFAULTCOUNTRY, u"41"},
    {LOCALE_SDECIMAL, u"."},
    {LOCALE_STHOUSAND, u"'"},
    {LOCALE_SISO3166CTRYNAME, u"CH"},
    {LOCALE_SNAME, u"de-CH"},
    {LOCALE_SENGLISHDISPLAYNAME, u"German (Switzerland)"},
    {LOCALE_SNATIVEDISPLAYNAME, u"Deutsch (Schweiz)"},
};

// Three month texts are overridden: the long and short January and the short March. The long March
// is missing on purpose of the chain: it is "März" in kGermany as well. The long date pads the
// day, so the 5th is "05." here and "5." in Germany.
constexpr TableItem kAustria[] = {
    {LOCALE_ILANGUAGE, u"0c07"},
    {LOCALE_SABBREVLANGNAME, u"DEA"},
    {LOCALE_ICOUNTRY, u"43"},
    {LOCALE_SABBREVCTRYNAME, u"AUT"},
    {LOCALE_SNATIVECTRYNAME, u"Österreich"},
    {LOCALE_SENGCOUNTRY, u"Austria"},
    {LOCALE_IDEFAULTLANGUAGE, u"0c07"},
    {LOCALE_IDEFAULTCOUNTRY, u"43"},
    {LOCALE_SLONGDATE, u"dddd, dd. MMMM yyyy"},
    {LOCALE_SISO3166CTRYNAME, u"AT"},
    {LOCALE_SNAME, u"de-AT"},
    {LOCALE_SENGLISHDISPLAYNAME, u"German (Austria)"},
    {LOCALE_SNATIVEDISPLAYNAME, u"Deutsch (Österreich)"},
    {LOCALE_SMONTHNAME1 + 0, u"Jänner"},
    {LOCALE_SABBREVMONTHNAME1 + 0, u"Jän"},
    {LOCALE_SABBREVMONTHNAME1 + 2, u"Mär"},
};

// Main record of the English locales, complete in the same way as kGermany because no base follows
// it. Days are numbered from Monday as LOCALE_SDAYNAME1 + 0, and LOCALE_IFIRSTDAYOFWEEK counts
// alike: "6" is LOCALE_SDAYNAME1 + 6, Sunday. The thirteenth month is written with its own
// constant, since in the Windows numbering it does not follow the twelfth.
constexpr TableItem kUnitedStates[] = {
    {LOCALE_ILANGUAGE, u"0409"},
    {LOCALE_SABBREVLANGNAME, u"ENU"},
    {LOCALE_SNATIVELANGNAME, u"English"},
    {LOCALE_SENGLANGUAGE, u"English"},
    {LOCALE_ICOUNTRY, u"1"},
    {LOCALE_SABBREVCTRYNAME, u"USA"},
    {LOCALE_SNATIVECTRYNAME, u"United States"},
    {LOCALE_SENGCOUNTRY, u"United States"},
    {LOCALE_IDEFAULTLANGUAGE, u"0409"},
    {LOCALE_IDEFAULTCOUNTRY, u"1"},
    {LOCALE_IDEFAULTCODEPAGE, u"437"},
    {LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
    {LOCALE_IDEFAULTMACCODEPAGE, u"10000"},
    {LOCALE_SLIST, u","},
    {LOCALE_IMEASURE, u"1"},
    {LOCALE_SDECIMAL, u"."},
    {LOCALE_STHOUSAND, u","},
    {LOCALE_SGROUPING, u"3;0"},
    {LOCALE_IDIGITS, u"2"},
    {LOCALE_ILZERO, u"1"},
    {LOCALE_INEGNUMBER, u"1"},
    {LOCALE_SNATIVEDIGITS, u"0123456789"},
    {LOCALE_SPOSITIVESIGN, u""},
    {LOCALE_SNEGATIVESIGN, u"-"},
    {LOCALE_SDATE, u"/"},
    {LOCALE_STIME, u":"},
    {LOCALE_SSHORTDATE, u"M/d/yyyy"},
    {LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
    {LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
    {LOCALE_SSHORTTIME, u"h:mm tt"},
    {LOCALE_SYEARMONTH, u"MMMM, yyyy"},
    {LOCALE_IDATE, u"0"},
    {LOCALE_ILDATE, u"0"},
    {LOCALE_ITIME, u"0"},
    {LOCALE_ITIMEMARKPOSN, u"0"},
    {LOCALE_ICENTURY, u"1"},
    {LOCALE_ITLZERO, u"0"},
    {LOCALE_IDAYLZERO, u"0"},
    {LOCALE_IMONLZERO, u"0"},
    {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},
    {LOCALE_ICALENDARTYPE, u"1"},
    {LOCALE_IFIRSTDAYOFWEEK, u"6"},
    {LOCALE_SISO639LANGNAME, u"en"},
    {LOCALE_SISO3166CTRYNAME, u"US"},
    {LOCALE_SNAME, u"en-US"},
    {LOCALE_SENGLISHDISPLAYNAME, u"English (United States)"},
    {LOCALE_SNATIVEDISPLAYNAME, u"English (United States)"},
    {LOCALE_SDAYNAME1 + 0, u"Monday"},
    {LOCALE_SDAYNAME1 + 1, u"Tuesday"},
    {LOCALE_SDAYNAME1 + 2, u"Wednesday"},
    {LOCALE_SDAYNAME1 + 3, u"Thursday"},
    {LOCALE_SDAYNAME1 + 4, u"Friday"},
    {LOCALE_SDAYNAME1 + 5, u"Saturday"},
    {LOCALE_SDAYNAME1 + 6, u"Sunday"},
    {LOCALE_SABBREVDAYNAME1 + 0, u"Mon"},
    {LOCALE_SABBREVDAYNAME1 + 1, u"Tue"},
    {LOCALE_SABBREVDAYNAME1 + 2, u"Wed"},
    {LOCALE_SABBREVDAYNAME1 + 3, u"Thu"},
    {LOCALE_SABBREVDAYNAME1 + 4, u"Fri"},
    {LOCALE_SABBREVDAYNAME1 + 5, u"Sat"},
    {LOCALE_SABBREVDAYNAME1 + 6, u"Sun"},
    {LOCALE_SSHORTESTDAYNAME1 + 0, u"Mo"},
    {LOCALE_SSHORTESTDAYNAME1 + 1, u"Tu"},
    {LOCALE_SSHORTESTDAYNAME1 + 2, u"We"},
    {LOCALE_SSHORTESTDAYNAME1 + 3, u"Th"},
    {LOCALE_SSHORTESTDAYNAME1 + 4, u"Fr"},
    {LOCALE_SSHORTESTDAYNAME1 + 5, u"Sa"},
    {LOCALE_SSHORTESTDAYNAME1 + 6, u"Su"},
    {LOCALE_SMONTHNAME1 + 0, u"January"},
    {LOCALE_SMONTHNAME1 + 1, u"February"},
    {LOCALE_SMONTHNAME1 + 2, u"March"},
    {LOCALE_SMONTHNAME1 + 3, u"April"},
    {LOCALE_SMONTHNAME1 + 4, u"May"},
    {LOCALE_SMONTHNAME1 + 5, u"June"},
    {LOCALE_SMONTHNAME1 + 6, u"July"},
    {LOCALE_SMONTHNAME1 + 7, u"August"},
    {LOCALE_SMONTHNAME1 + 8, u"September"},
    {LOCALE_SMONTHNAME1 + 9, u"October"},
    {LOCALE_SMONTHNAME1 + 10, u"November"},
    {LOCALE_SMONTHNAME1 + 11, u"December"},
    {LOCALE_SMONTHNAME13, u""},
    {LOCALE_SABBREVMONTHNAME1 + 0, u"Jan"},
    {LOCALE_SABBREVMONTHNAME1 + 1, u"Feb"},
    {LOCALE_SABBREVMONTHNAME1 + 2, u"Mar"},
    {LOCALE_SABBREVMONTHNAME1 + 3, u"Apr"},
    {LOCALE_SABBREVMONTHNAME1 + 4, u"May"},
    {LOCALE_SABBREVMONTHNAME1 + 5, u"Jun"},
    {LOCALE_SABBREVMONTHNAME1 + 6, u"Jul"},
    {LOCALE_SABBREVMONTHNAME1 + 7, u"Aug"},
    {LOCALE_SABBREVMONTHNAME1 + 8, u"Sep"},
    {LOCALE_SABBREVMONTHNAME1 + 9, u"Oct"},
    {LOCALE_SABBREVMONTHNAME1 + 10, u"Nov"},
    {LOCALE_SABBREVMONTHNAME1 + 11, u"Dec"},
    {LOCALE_SABBREVMONTHNAME13, u""},
};

// Like kGerman, this replaces just the id and the names; dates, numbers and the default language
// "0409" are those of the United States.
constexpr TableItem kEnglish[] = {
    {LOCALE_ILANGUAGE, u"0009"},
    {LOCALE_SNAME, u"en"},
    {LOCALE_SENGLISHDISPLAYNAME, u"English"},
    {LOCALE_SNATIVEDISPLAYNAME, u"English"},
};

// The pictures and the flags that describe them are overridden together: "dd/MM/yyyy" with
// LOCALE_IDATE 1 and both leading-zero flags 1, "HH:mm:ss" with LOCALE_ITIME 1 and LOCALE_ITLZERO
// 1. Leaving one out would let the American value through from the base. What is not listed stays
// American, for example the date separator "/", the list separator "," and the texts "AM" and
// "PM".
constexpr TableItem kUnitedKingdom[] = {
    {LOCALE_ILANGUAGE, u"0809"},
    {LOCALE_SABBREVLANGNAME, u"ENG"},
    {LOCALE_ICOUNTRY, u"44"},
    {LOCALE_SABBREVCTRYNAME, u"GBR"},
    {LOCALE_SNATIVECTRYNAME, u"United Kingdom"},
    {LOCALE_SENGCOUNTRY, u"United Kingdom"},
    {LOCALE_IDEFAULTLANGUAGE, u"0809"},
    {LOCALE_IDEFAULTCOUNTRY, u"44"},
    {LOCALE_IDEFAULTCODEPAGE, u"850"},
    {LOCALE_IMEASURE, u"0"},
    {LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
    {LOCALE_SLONGDATE, u"dd MMMM yyyy"},
    {LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {LOCALE_SSHORTTIME, u"HH:mm"},
    {LOCALE_SYEARMONTH, u"MMMM yyyy"},
    {LOCALE_IDATE, u"1"},
    {LOCALE_ILDATE, u"1"},
    {LOCALE_ITIME, u"1"},
    {LOCALE_ITLZERO, u"1"},
    {LOCALE_IDAYLZERO, u"1"},
    {LOCALE_IMONLZERO, u"1"},
    {LOCALE_IFIRSTDAYOFWEEK, u"0"},
    {LOCALE_SISO3166CTRYNAME, u"GB"},
    {LOCALE_SNAME, u"en-GB"},
    {LOCALE_SENGLISHDISPLAYNAME, u"English (United Kingdom)"},
    {LOCALE_SNATIVEDISPLAYNAME, u"English (United Kingdom)"},
};

// Spellings people write for German months besides the locale's own names: the
// Austrian and the German forms are accepted in every German locale, and the
// four-letter "Sept" everywhere.
constexpr TableMonthAlternative kGermanMonthAlternatives[] = {
    {1, u"Jan"},   {1, u"Januar"}, {1, u"Jän"}, {1, u"Jänner"},
    {2, u"Feber"}, {3, u"Mrz"},    {3, u"Mär"}, {9, u"Sept"},
};
// Held by the United States record and reached from the other two English records through their
// base.
constexpr TableMonthAlternative kEnglishMonthAlternatives[] = {
    {9, u"Sept"},
};

// No base is named, so the pointer is null and each walk along the chain stops here. The era and
// the month spellings therefore have to be set in this record; without them TableEra would give
// nullptr for the German locales. The language id must agree with the hexadecimal text of
// LOCALE_ILANGUAGE in the item list.
constexpr TableLocale kTableGermany = {
    .langId = 0x0407,
    .icuLocale = "de_DE",
    .items = kGermany,
    .languageEnglish = u"German (Germany)",
    .languageGerman = u"Deutsch (Deutschland)",
    .countryEnglish = u"Germany",
    .countryGerman = u"Deutschland",
    .era = u"n. Chr.",
    .monthAlternatives = kGermanMonthAlternatives,
};
// Era and month spellings are left out and found through the base. The language and country texts
// are repeated in each record instead, because the lookups below follow the base for items, era
// and month spellings, not for these four fields.
constexpr TableLocale kTableGerman = {
    .langId = 0x0007,
    .icuLocale = "de",
    .base = &kTableGermany,
    .items = kGerman,
    .languageEnglish = u"German",
    .languageGerman = u"Deutsch",
    .countryEnglish = u"Germany",
    .countryGerman = u"Deutschland",
};
// A base has to be defined above the records that point to it, so kTableGermany comes first.
constexpr TableLocale kTableSwitzerland = {
    .langId = 0x0807,
    .icuLocale = "de_CH",
    .base = &kTableGermany,
    .items = kSwitzerland,
    .languageEnglish = u"German (Switzerland)",
    .languageGerman = u"Deutsch (Schweiz)",
    .countryEnglish = u"Switzerland",
    .countryGerman = u"Schweiz",
};
// The spellings "Jän" and "Jänner" are also in the inherited German alternatives, so they are
// known in the other German locales, whose own January is "Januar".
constexpr TableLocale kTableAustria = {
    .langId = 0x0C07,
    .icuLocale = "de_AT",
    .base = &kTableGermany,
    .items = kAustria,
    .languageEnglish = u"German (Austria)",
    .languageGerman = u"Deutsch (Österreich)",
    .countryEnglish = u"Austria",
    .countryGerman = u"Österreich",
};
// The end of the English chain: era and month spellings are set here for the same reason as in
// kTableGermany.
constexpr TableLocale kTableUnitedStates = {
    .langId = 0x0409,
    .icuLocale = "en_US",
    .items = kUnitedStates,
    .languageEnglish = u"English (United States)",
    .languageGerman = u"Englisch (USA)",
    .countryEnglish = u"United States",
    .countryGerman = u"USA",
    .era = u"A.D.",
    .monthAlternatives = kEnglishMonthAlternatives,
};
// The country texts are those of the United States, in line with the LOCALE_SENGCOUNTRY that this
// record inherits.
constexpr TableLocale kTableEnglish = {
    .langId = 0x0009,
    .icuLocale = "en",
    .base = &kTableUnitedStates,
    .items = kEnglish,
    .languageEnglish = u"English",
    .languageGerman = u"Englisch",
    .countryEnglish = u"United States",
    .countryGerman = u"USA",
};
// The base is the United States record, not kTableEnglish, so a change to the plain English names
// does not reach this locale.
constexpr TableLocale kTableUnitedKingdom = {
    .langId = 0x0809,
    .icuLocale = "en_GB",
    .base = &kTableUnitedStates,
    .items = kUnitedKingdom,
    .languageEnglish = u"English (United Kingdom)",
    .languageGerman = u"Englisch (Großbritannien)",
    .countryEnglish = u"United Kingdom",
    .countryGerman = u"Großbritannien",
};

// The search list of FindTableLocale. The language ids are distinct, so the order does not affect
// the result. A new record needs an entry here and a higher count: with the count raised but no
// entry added, the last element would be a null pointer that the search dereferences. A record
// that is not entered can serve as a base but is not found by its id.
constexpr std::array<const TableLocale*, 7> kTable = {
    &kTableGermany,      &kTableGerman,  &kTableSwitzerland,   &kTableAustria,
    &kTableUnitedStates, &kTableEnglish, &kTableUnitedKingdom,
};

} // namespace

// The whole language id has to match; there is no fallback from an unlisted country to its
// language. For example 0x1407 shares the primary language 0x07 with German but gives nullptr. The
// record returned is static data, so callers may keep the pointer.
const TableLocale* FindTableLocale(LCID lcid)
{
    // Keeps the low 16 bits: 0x00010407, German with another sort order, becomes 0x0407 and finds
    // the record of Germany.
    LANGID lang = LANGIDFROMLCID(lcid);
    for (const TableLocale* locale : kTable)
        if (locale->langId == lang)
            return locale;
    // The table does not know this language; callers have to test for this before they use the
    // item lookups, which take a reference.
    return nullptr;
}

// The item is compared as a whole, so flag bits must be removed before the call; with a flag still
// set no entry would match.
const char16_t* FindTableItem(const TableLocale& locale, LCTYPE item)
{
    // The record's own list is searched before its base, which is what makes an override win. For
    // Austria, LOCALE_SMONTHNAME1 + 0 is found at once as "Jänner", while LOCALE_SMONTHNAME1 + 1
    // is not in kAustria and comes from kGermany as "Februar". Within one list the first entry of
    // an item counts.
    for (const TableLocale* l = &locale; l; l = l->base)
        for (const TableItem& entry : l->items)
            if (entry.item == item)
                return entry.value;
    // Distinct from an empty text: nullptr means that no record on the chain lists the item.
    return nullptr;
}

// Takes the era of the nearest record that has one: Switzerland has none, so its base gives "n.
// Chr.".
const char16_t* TableEra(const TableLocale& locale)
{
    // A pointer is used because the walk moves to other records, which a reference could not do.
    const TableLocale* l = &locale;
    // Stops at the first era or at the record without a base, so l itself does not become null.
    while (!l->era && l->base)
        l = l->base;
    // Still nullptr when no record on the chain sets an era.
    return l->era;
}

// The nearest list that is not empty is returned as it stands. Lists are not merged, so a record
// with spellings of its own would hide those of its base.
std::span<const TableMonthAlternative> TableMonthAlternatives(const TableLocale& locale)
{
    const TableLocale* l = &locale;
    // Empty means "ask the base", so a record cannot use an empty list to switch the inherited
    // spellings off.
    while (l->monthAlternatives.empty() && l->base)
        l = l->base;
    // The span refers to the static arrays above and may outlive the call.
    return l->monthAlternatives;
}

} // namespace platform::detail
