// Locale data from ICU for every valid LCID outside the compiled-in table, and for
// the items that the table leaves out. The values are shaped the way Windows
// gives them: Windows picture letters, Monday as the first day name, empty
// positive sign, four-digit years in short dates.
#include "locale_icu.h"

#include "platform/codepage.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform::detail {
namespace {

// Builds one IcuLocaleData record per ICU locale name and hands out cached references to it.
// GetIcuLocaleData is the entry: on a miss it runs the name, number and date steps, which write
// into the same item map under Windows' item ids. ICU calls that produce UChar text go through
// IcuText, which turns failure into an empty string, while a formatter that can't be opened leaves
// its items out of the map. Date patterns pass through PictureFromIcuPattern first, because the
// separators, order codes and leading-zero flags are then read from the finished Windows picture.
constexpr int kTextCapacity = 256;

// Calls an ICU function that fills a UChar buffer and returns the text.
template <class Fill>
std::u16string IcuText(Fill fill)
{
    UChar buffer[kTextCapacity];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fill(buffer, kTextCapacity, &status);
    // ICU returns the full length needed, so text that doesn't fit arrives here as a failure with
    // n above the capacity and gives an empty string, not a truncated one. Exactly 256 units are
    // accepted: ICU reports the missing terminator only as a warning, and the copy below goes by
    // length.
    if (U_FAILURE(status) || n < 0 || n > kTextCapacity)
        return {};
    return std::u16string(buffer, buffer + n);
}

std::u16string Decimal(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return FromUtf8(buffer);
}

// Windows code pages by language: ANSI, OEM and Macintosh. Languages of a Latin
// script that are not listed use the Western code pages; other scripts have none
// (Windows answers 0, 1 and 2: "use the Unicode forms").
struct CodePages
{
    int ansi;
    int oem;
    int mac;
};

struct LanguageCodePages
{
    const char* language;
    CodePages pages;
};

// Searched from the top by language code alone, so the order of the rows doesn't matter. Chinese
// has no row because its code pages depend on the country, which CodePagesFor checks before it
// comes here.
constexpr LanguageCodePages kCodePages[] = {
    {"ar", {1256, 720, 10004}}, {"az", {1254, 857, 10081}}, {"be", {1251, 866, 10007}},
    {"bg", {1251, 866, 10007}}, {"bs", {1250, 852, 10029}}, {"cs", {1250, 852, 10029}},
    {"el", {1253, 737, 10006}}, {"et", {1257, 775, 10029}}, {"fa", {1256, 720, 10004}},
    {"he", {1255, 862, 10005}}, {"hr", {1250, 852, 10082}}, {"hu", {1250, 852, 10029}},
    {"ja", {932, 932, 10001}},  {"kk", {1251, 866, 10007}}, {"ko", {949, 949, 10003}},
    {"lt", {1257, 775, 10029}}, {"lv", {1257, 775, 10029}}, {"mk", {1251, 866, 10007}},
    {"pl", {1250, 852, 10029}}, {"ro", {1250, 852, 10029}}, {"ru", {1251, 866, 10007}},
    {"sk", {1250, 852, 10029}}, {"sl", {1250, 852, 10029}}, {"sq", {1250, 852, 10029}},
    {"sr", {1251, 855, 10007}}, {"th", {874, 874, 10021}},  {"tr", {1254, 857, 10081}},
    {"uk", {1251, 866, 10017}}, {"ur", {1256, 720, 10004}}, {"vi", {1258, 1258, 10000}},
};

// Decides in three steps: Chinese by country, then the table by language, then the script. The
// buffers are zeroed and ICU is given one byte less than their size, so they stay terminated
// whatever ICU writes.
CodePages CodePagesFor(const std::string& icuLocale)
{
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(icuLocale.c_str(), language, sizeof language - 1, &status);
    if (std::strcmp(language, "zh") == 0) {
        char country[ULOC_COUNTRY_CAPACITY] = {};
        status = U_ZERO_ERROR;
        uloc_getCountry(icuLocale.c_str(), country, sizeof country - 1, &status);
        bool traditional = std::strcmp(country, "TW") == 0 || std::strcmp(country, "HK") == 0 ||
                           std::strcmp(country, "MO") == 0;
        // zh_TW gets 950 and zh_CN gets 936; a Chinese locale without a country also takes the
        // second set.
        return traditional ? CodePages{950, 950, 10002} : CodePages{936, 936, 10008};
    }
    for (const LanguageCodePages& row : kCodePages)
        if (std::strcmp(row.language, language) == 0)
            return row.pages;
    char likely[ULOC_FULLNAME_CAPACITY] = {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    status = U_ZERO_ERROR;
    // The script is usually missing from the name, so ICU fills it in first: "de" becomes
    // "de_Latn_DE" and gets 1252, "hi" becomes "hi_Deva_IN" and falls through to 0, 1, 2. Both
    // calls share one status, since an ICU function does nothing when it is handed a failed one.
    uloc_addLikelySubtags(icuLocale.c_str(), likely, sizeof likely - 1, &status);
    uloc_getScript(likely, script, sizeof script - 1, &status);
    if (U_SUCCESS(status) && std::strcmp(script, "Latn") == 0)
        return {1252, 850, 10000};
    return {0, 1, 2};
}

bool IsPictureLetter(char16_t c)
{
    // Only ASCII letters count: both ICU patterns and Windows pictures reserve them as field
    // letters, and anything else outside quotes is literal text.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Position of the first run of `letter` no longer than maxRun outside quotes, or npos.
std::size_t FieldPosition(std::u16string_view picture, char16_t letter, std::size_t maxRun)
{
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        // Whole runs are skipped at once, so a run longer than maxRun can't match by its tail. In
        // "dddd, d. MMMM yyyy" with 'd' and maxRun 2 the weekday at 0 is passed over and the day
        // number at 6 is found.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        if (!quoted && c == letter && run <= maxRun)
            return i;
        i += run;
    }
    return std::u16string_view::npos;
}

// The literal text after the first run of one of `letters`: the separator of a
// picture ("." in "dd.MM.yyyy"). Spaces around it are dropped unless it is all spaces.
std::u16string SeparatorAfter(std::u16string_view picture, std::u16string_view letters,
                              std::u16string_view fallback)
{
    std::size_t i = 0;
    while (i < picture.size() && letters.find(picture[i]) == std::u16string_view::npos)
        ++i;
    // If none of the letters occurs, i is already at the end, both loops below do nothing and the
    // fallback is returned.
    char16_t field = i < picture.size() ? picture[i] : 0;
    while (i < picture.size() && picture[i] == field)
        ++i;
    std::u16string separator;
    for (; i < picture.size() && !IsPictureLetter(picture[i]); ++i)
        if (picture[i] != u'\'')
            separator += picture[i];
    // "d. M. yyyy" collects ". " and gives "."; a separator made only of spaces is cut to a single
    // space, since trimming would leave nothing.
    std::size_t first = separator.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return separator.empty() ? std::u16string(fallback) : separator.substr(0, 1);
    std::size_t last = separator.find_last_not_of(u' ');
    return separator.substr(first, last - first + 1);
}

// Windows' date-order code of a picture: 0 month-day-year, 1 day-month-year, 2 year first.
std::u16string DateOrder(std::u16string_view picture)
{
    // The limit of 2 keeps weekday names (ddd, dddd) from being taken for the day. A missing field
    // yields npos, the largest position, so it never counts as coming first.
    std::size_t day = FieldPosition(picture, u'd', 2);
    std::size_t month = FieldPosition(picture, u'M', 4);
    std::size_t year = FieldPosition(picture, u'y', 5);
    if (year < day && year < month)
        return u"2";
    // "M/d/yyyy" has the month at 0 and the day at 2, giving 0; "dd.MM.yyyy" gives 1; "yyyy-MM-dd"
    // has already returned 2.
    return month < day ? u"0" : u"1";
}

std::u16string WithoutTrailingDot(std::u16string text)
{
    // A text that is only a dot is kept, so the result is empty only for empty input.
    if (text.size() > 1 && text.back() == u'.')
        text.pop_back();
    return text;
}

struct DateSymbols
{
    UDateFormat* format = nullptr;
    ~DateSymbols()
    {
        if (format)
            udat_close(format);
    }
    // The index is ICU's own and differs by type: months count from 0, weekdays from 1. An index
    // that ICU rejects gives an empty string.
    std::u16string Get(UDateFormatSymbolType type, int index) const
    {
        return IcuText([&](UChar* b, int32_t cap, UErrorCode* s) {
            return udat_getSymbols(format, type, index, b, cap, s);
        });
    }
    std::u16string Pattern() const
    {
        // The false asks for the unlocalized pattern, whose letters are the standard ones that
        // PictureFromIcuPattern understands.
        return IcuText(
            [&](UChar* b, int32_t cap, UErrorCode* s) { return udat_toPattern(format, false, b, cap, s); });
    }
};

// ICU takes the time style before the date style, and UDAT_NONE leaves that half out of the
// pattern. No time is ever formatted here, so the zone has no effect on the names and patterns
// read. On failure format is null, which callers must check before using Get or Pattern.
DateSymbols OpenDateFormat(const std::string& icuLocale, UDateFormatStyle time, UDateFormatStyle date)
{
    DateSymbols symbols;
    UErrorCode status = U_ZERO_ERROR;
    symbols.format = udat_open(time, date, icuLocale.c_str(), u"UTC", 3, nullptr, 0, &status);
    if (U_FAILURE(status) && symbols.format) {
        udat_close(symbols.format);
        symbols.format = nullptr;
    }
    return symbols;
}

// Reads a decimal and a currency formatter in turn. If one can't be opened its items stay out of
// the map, but the constants, list separator and measurement system at the end are set regardless.
void AddNumberItems(const std::string& icuLocale, IcuLocaleData& data)
{
    auto symbol = [](UNumberFormat* f, UNumberFormatSymbol which) {
        return IcuText(
            [&](UChar* b, int32_t cap, UErrorCode* s) { return unum_getSymbol(f, which, b, cap, s); });
    };
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* number = unum_open(UNUM_DECIMAL, nullptr, 0, icuLocale.c_str(), nullptr, &status);
    if (U_SUCCESS(status)) {
        data.items[LOCALE_SDECIMAL] = symbol(number, UNUM_DECIMAL_SEPARATOR_SYMBOL);
        data.items[LOCALE_STHOUSAND] = symbol(number, UNUM_GROUPING_SEPARATOR_SYMBOL);
        data.items[LOCALE_SNEGATIVESIGN] = symbol(number, UNUM_MINUS_SIGN_SYMBOL);
        std::u16string digits;
        digits += symbol(number, UNUM_ZERO_DIGIT_SYMBOL);
        // Zero is fetched on its own because ICU's enum doesn't place it next to the symbols for
        // one to nine, which are consecutive.
        for (int d = UNUM_ONE_DIGIT_SYMBOL; d <= UNUM_NINE_DIGIT_SYMBOL; ++d)
            digits += symbol(number, static_cast<UNumberFormatSymbol>(d));
        data.items[LOCALE_SNATIVEDIGITS] = digits;
        int primary = unum_getAttribute(number, UNUM_GROUPING_SIZE);
        int secondary = unum_getAttribute(number, UNUM_SECONDARY_GROUPING_SIZE);
        // Windows lists group sizes from the right, and a final 0 repeats the last one. Sizes 3
        // and 3 give "3;0" (1,234,567); Indian grouping with primary 3 and secondary 2 gives
        // "3;2;0" (12,34,567).
        std::u16string grouping = primary <= 0 ? u"0" : Decimal(primary);
        if (secondary > 0 && secondary != primary)
            grouping += u";" + Decimal(secondary);
        if (primary > 0)
            grouping += u";0";
        data.items[LOCALE_SGROUPING] = grouping;
        data.items[LOCALE_SMONGROUPING] = grouping;
    }
    if (number)
        unum_close(number);
    status = U_ZERO_ERROR;
    UNumberFormat* currency = unum_open(UNUM_CURRENCY, nullptr, 0, icuLocale.c_str(), nullptr, &status);
    if (U_SUCCESS(status)) {
        data.items[LOCALE_SCURRENCY] = symbol(currency, UNUM_CURRENCY_SYMBOL);
        data.items[LOCALE_SINTLSYMBOL] = symbol(currency, UNUM_INTL_CURRENCY_SYMBOL);
        data.items[LOCALE_SMONDECIMALSEP] = symbol(currency, UNUM_MONETARY_SEPARATOR_SYMBOL);
        data.items[LOCALE_SMONTHOUSANDSEP] = symbol(currency, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL);
        // The digits follow the locale's currency, for example 2 for the euro and 0 for the yen.
        std::u16string digits = Decimal(unum_getAttribute(currency, UNUM_MAX_FRACTION_DIGITS));
        data.items[LOCALE_ICURRDIGITS] = digits;
        data.items[LOCALE_IINTLCURRDIGITS] = digits;
    }
    if (currency)
        unum_close(currency);
    data.items[LOCALE_SPOSITIVESIGN] = u"";
    data.items[LOCALE_IDIGITS] = u"2";
    data.items[LOCALE_ILZERO] = u"1";
    data.items[LOCALE_INEGNUMBER] = u"1";
    // The reference stays valid while the next line inserts another item, because an unordered_map
    // doesn't move its elements when it rehashes. The list separator must differ from a decimal
    // comma, or "1,5,2,5" could not be split.
    const std::u16string& decimal = data.items[LOCALE_SDECIMAL];
    data.items[LOCALE_SLIST] = decimal == u"," ? u";" : u",";
    status = U_ZERO_ERROR;
    // Only the US system gives 1; other systems, and a failed query, count as metric.
    UMeasurementSystem measure = ulocdata_getMeasurementSystem(icuLocale.c_str(), &status);
    data.items[LOCALE_IMEASURE] = U_SUCCESS(status) && measure == UMS_US ? u"1" : u"0";
}

void AddDateItems(const std::string& icuLocale, IcuLocaleData& data)
{
    DateSymbols shortDate = OpenDateFormat(icuLocale, UDAT_NONE, UDAT_SHORT);
    DateSymbols longDate = OpenDateFormat(icuLocale, UDAT_NONE, UDAT_FULL);
    DateSymbols time = OpenDateFormat(icuLocale, UDAT_MEDIUM, UDAT_NONE);
    DateSymbols shortTime = OpenDateFormat(icuLocale, UDAT_SHORT, UDAT_NONE);
    // The items below depend on each other's pictures, so all are left out if one format is
    // missing. Looking one up then ends in InvalidFlags rather than in an empty text.
    if (!shortDate.format || !longDate.format || !time.format || !shortTime.format)
        return;

    std::u16string shortPicture = PictureFromIcuPattern(shortDate.Pattern(), true);
    std::u16string longPicture = PictureFromIcuPattern(longDate.Pattern(), false);
    std::u16string timePicture = PictureFromIcuPattern(time.Pattern(), false);
    data.items[LOCALE_SSHORTDATE] = shortPicture;
    data.items[LOCALE_SLONGDATE] = longPicture;
    data.items[LOCALE_STIMEFORMAT] = timePicture;
    data.items[LOCALE_SSHORTTIME] = PictureFromIcuPattern(shortTime.Pattern(), false);
    // Derived from the converted picture, not the ICU pattern, so that the separator and flags
    // agree with the picture stored above.
    data.items[LOCALE_SDATE] = SeparatorAfter(shortPicture, u"dMy", u"/");
    data.items[LOCALE_STIME] = SeparatorAfter(timePicture, u"hH", u":");
    data.items[LOCALE_IDATE] = DateOrder(shortPicture);
    data.items[LOCALE_ILDATE] = DateOrder(longPicture);
    // A 24-hour picture has H and a 12-hour one h. The leading-zero test then looks for the
    // doubled form of that letter: "HH:mm:ss" gives 1 and 1, "h:mm:ss tt" gives 0 and 0.
    bool h24 = timePicture.find(u'H') != std::u16string::npos;
    data.items[LOCALE_ITIME] = h24 ? u"1" : u"0";
    data.items[LOCALE_ITLZERO] = timePicture.find(h24 ? u"HH" : u"hh") != std::u16string::npos ? u"1" : u"0";
    data.items[LOCALE_IDAYLZERO] = shortPicture.find(u"dd") != std::u16string::npos ? u"1" : u"0";
    data.items[LOCALE_IMONLZERO] = shortPicture.find(u"MM") != std::u16string::npos ? u"1" : u"0";
    data.items[LOCALE_ICENTURY] = u"1";
    std::size_t marker = timePicture.find(u't');
    std::size_t hour = timePicture.find_first_of(u"hH");
    // Without an AM/PM marker, marker is npos and the result is 0, the same as for a marker after
    // the time. "tt h:mm:ss" has the marker at 0 and the hour at 3, giving 1.
    data.items[LOCALE_ITIMEMARKPOSN] = marker < hour ? u"1" : u"0";
    data.items[LOCALE_S1159] = shortDate.Get(UDAT_AM_PMS, 0);
    data.items[LOCALE_S2359] = shortDate.Get(UDAT_AM_PMS, 1);
    data.items[LOCALE_ICALENDARTYPE] = u"1";
    // In the Gregorian calendar ICU's era 0 is BC and era 1 is AD.
    data.era = shortDate.Get(UDAT_ERAS, 1);

    // ICU counts weekdays from Sunday = 1; Windows' first day name is Monday.
    for (int i = 0; i < 7; ++i) {
        // i = 0 gives 2 (Monday), i = 5 gives 7 (Saturday), and i = 6 wraps to 1 (Sunday).
        int icuDay = (i + 1) % 7 + 1;
        data.items[LOCALE_SDAYNAME1 + i] = shortDate.Get(UDAT_WEEKDAYS, icuDay);
        data.items[LOCALE_SABBREVDAYNAME1 + i] = shortDate.Get(UDAT_SHORT_WEEKDAYS, icuDay);
        data.items[LOCALE_SSHORTESTDAYNAME1 + i] = shortDate.Get(UDAT_SHORTER_WEEKDAYS, icuDay);
    }
    for (int m = 0; m < 12; ++m) {
        // The standalone form names a month by itself, the format form goes with a day number:
        // Russian has "январь" and "января". The first becomes the item, the second goes to
        // monthsWithDay.
        std::u16string standalone = shortDate.Get(UDAT_STANDALONE_MONTHS, m);
        std::u16string standaloneShort = shortDate.Get(UDAT_STANDALONE_SHORT_MONTHS, m);
        std::u16string format = shortDate.Get(UDAT_MONTHS, m);
        std::u16string formatShort = shortDate.Get(UDAT_SHORT_MONTHS, m);
        data.items[LOCALE_SMONTHNAME1 + m] = standalone;
        data.items[LOCALE_SABBREVMONTHNAME1 + m] = standaloneShort;
        data.monthsWithDay[m] = format;
        // These are further spellings for reading dates, including abbreviations with their dot
        // removed ("Jan." to "Jan"). The list may repeat a text or an item's own name; AddSpelling
        // in locale_info.cpp drops such duplicates. Months count from 1 here, unlike ICU's index.
        for (const std::u16string& alternative :
             {format, formatShort, WithoutTrailingDot(standaloneShort), WithoutTrailingDot(formatShort)})
            if (!alternative.empty())
                data.monthAlternatives.push_back({m + 1, MonthNameKindEnum::Alternative, alternative});
    }
    // Stored as empty texts so that asking for a thirteenth month succeeds with an empty name
    // instead of failing as an unknown item.
    data.items[LOCALE_SMONTHNAME13] = u"";
    data.items[LOCALE_SABBREVMONTHNAME13] = u"";

    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(icuLocale.c_str(), &status);
    if (U_SUCCESS(status)) {
        // The skeleton only names the wanted fields; ICU puts them in the locale's order with its
        // literals, so German gives "MMMM y", which becomes "MMMM yyyy". The 5 is the skeleton's
        // length.
        std::u16string yearMonth = IcuText([&](UChar* b, int32_t cap, UErrorCode* s) {
            return udatpg_getBestPattern(generator, u"yMMMM", 5, b, cap, s);
        });
        data.items[LOCALE_SYEARMONTH] = PictureFromIcuPattern(yearMonth, false);
    }
    if (generator)
        udatpg_close(generator);

    status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(u"UTC", 3, icuLocale.c_str(), UCAL_GREGORIAN, &status);
    if (U_SUCCESS(status)) {
        int firstDay = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK); // Sunday = 1
        // Windows counts from Monday = 0, so Monday (2) gives 7 % 7 = 0 and Sunday (1) gives 6.
        data.items[LOCALE_IFIRSTDAYOFWEEK] = Decimal((firstDay + 5) % 7);
        int minimalDays = ucal_getAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
        // Windows' codes are 1 for the first full week, 2 for the first week with at least four
        // days, and 0 for the week that holds January 1, which also serves for other ICU values.
        data.items[LOCALE_IFIRSTWEEKOFYEAR] = minimalDays == 7 ? u"1" : minimalDays == 4 ? u"2" : u"0";
    }
    if (calendar)
        ucal_close(calendar);
}

void AddNameItems(const std::string& icuLocale, IcuLocaleData& data)
{
    const char* loc = icuLocale.c_str();
    // Each name is stored twice, in English and in the locale's own language. Names in the user's
    // language aren't kept here, as they depend on more than this locale; LookUpLocaleItem asks
    // for them on each call.
    data.items[LOCALE_SENGLANGUAGE] = IcuText(
        [&](UChar* b, int32_t cap, UErrorCode* s) { return uloc_getDisplayLanguage(loc, "en", b, cap, s); });
    data.items[LOCALE_SNATIVELANGNAME] = IcuText(
        [&](UChar* b, int32_t cap, UErrorCode* s) { return uloc_getDisplayLanguage(loc, loc, b, cap, s); });
    data.items[LOCALE_SENGCOUNTRY] = IcuDisplayCountry(icuLocale, "en");
    data.items[LOCALE_SNATIVECTRYNAME] = IcuDisplayCountry(icuLocale, icuLocale);
    data.items[LOCALE_SENGLISHDISPLAYNAME] = IcuDisplayName(icuLocale, "en");
    data.items[LOCALE_SNATIVEDISPLAYNAME] = IcuDisplayName(icuLocale, icuLocale);

    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(loc, buffer, sizeof buffer - 1, &status);
    data.items[LOCALE_SISO639LANGNAME] = FromUtf8(buffer);
    // The buffer is shared by three queries, so it is cleared and the status reset between them;
    // otherwise a failed call could leave the previous text in place and would make the following
    // calls do nothing.
    std::memset(buffer, 0, sizeof buffer);
    status = U_ZERO_ERROR;
    uloc_getCountry(loc, buffer, sizeof buffer - 1, &status);
    data.items[LOCALE_SISO3166CTRYNAME] = FromUtf8(buffer);
    std::memset(buffer, 0, sizeof buffer);
    status = U_ZERO_ERROR;
    uloc_toLanguageTag(loc, buffer, sizeof buffer - 1, false, &status);
    data.items[LOCALE_SNAME] = FromUtf8(buffer);

    std::u16string language = FromUtf8(uloc_getISO3Language(loc));
    std::u16string country = FromUtf8(uloc_getISO3Country(loc));
    // ICU gives the three-letter language in lower case ("deu"), and the item holds "DEU". The
    // country code comes in capitals already.
    for (char16_t& c : language)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    data.items[LOCALE_SABBREVLANGNAME] = language;
    data.items[LOCALE_SABBREVCTRYNAME] = country;

    uint32_t lcid = uloc_getLCID(loc);
    char hex[8];
    // The mask drops the sort id and keeps the value to four digits, which fit the buffer with
    // their terminator. de_DE gives "0407", and ParseNumber reads these two items back as
    // hexadecimal.
    std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(lcid & 0xFFFF));
    data.items[LOCALE_ILANGUAGE] = FromUtf8(hex);
    data.items[LOCALE_IDEFAULTLANGUAGE] = FromUtf8(hex);

    CodePages pages = CodePagesFor(icuLocale);
    data.items[LOCALE_IDEFAULTANSICODEPAGE] = Decimal(pages.ansi);
    data.items[LOCALE_IDEFAULTCODEPAGE] = Decimal(pages.oem);
    data.items[LOCALE_IDEFAULTMACCODEPAGE] = Decimal(pages.mac);
}

// The three steps fill separate items and don't read each other's results, so their order is free.
// A step that fails in part still leaves the others' items usable.
std::unique_ptr<IcuLocaleData> BuildIcuLocaleData(const std::string& icuLocale)
{
    auto data = std::make_unique<IcuLocaleData>();
    AddNameItems(icuLocale, *data);
    AddNumberItems(icuLocale, *data);
    AddDateItems(icuLocale, *data);
    return data;
}

} // namespace

const IcuLocaleData& GetIcuLocaleData(const std::string& icuLocale)
{
    // Entries are never removed, so references stay valid after the lock is gone.
    // The number of entries is bounded by the locales that LCIDs can name.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<IcuLocaleData>> cache;
    // The lock is held while a record is built, so a locale is built once and other callers wait.
    // The mutex isn't recursive: nothing called from BuildIcuLocaleData may come back here.
    // GetMonthTable calls in with its own lock held, so this code mustn't call that either.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(icuLocale);
    if (it == cache.end())
        it = cache.emplace(icuLocale, BuildIcuLocaleData(icuLocale)).first;
    return *it->second;
}

std::u16string IcuDisplayName(const std::string& icuLocale, const std::string& inLocale)
{
    return IcuText([&](UChar* b, int32_t cap, UErrorCode* s) {
        return uloc_getDisplayName(icuLocale.c_str(), inLocale.c_str(), b, cap, s);
    });
}

std::u16string IcuDisplayCountry(const std::string& icuLocale, const std::string& inLocale)
{
    return IcuText([&](UChar* b, int32_t cap, UErrorCode* s) {
        return uloc_getDisplayCountry(icuLocale.c_str(), inLocale.c_str(), b, cap, s);
    });
}

std::u16string PictureFromIcuPattern(std::u16string_view pattern, bool fourDigitYear)
{
    std::u16string picture;
    for (std::size_t i = 0; i < pattern.size();) {
        char16_t c = pattern[i];
        if (c == u'\'') {
            // Quoting is the same in both syntaxes: copy the quoted text as it stands.
            std::size_t end = i + 1;
            while (end < pattern.size() && pattern[end] != u'\'')
                ++end;
            // The end moves past the closing quote but not past the pattern when the quote is
            // never closed. A doubled quote, ICU's literal apostrophe, is copied as a pair.
            end = std::min(end + 1, pattern.size());
            picture.append(pattern.substr(i, end - i));
            i = end;
            continue;
        }
        if (!IsPictureLetter(c)) {
            // Windows pictures use plain spaces where ICU has no-break spaces.
            picture += (c == u'\u202F' || c == u'\u00A0') ? u' ' : c;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        switch (c) {
        case u'y':
        case u'Y':
        case u'u':
            // Only a run of exactly two can give a short year. ICU's single y means the full year,
            // so "d.M.y" gives yyyy; "dd.MM.yy" gives yyyy with fourDigitYear and yy without.
            picture += run == 2 && !fourDigitYear ? u"yy" : u"yyyy";
            break;
        case u'M':
        case u'L':
            // ICU's five-letter narrow form has no Windows counterpart and is cut to the full
            // name.
            picture.append(std::min<std::size_t>(run, 4), u'M');
            break;
        case u'd':
            picture += run >= 2 ? u"dd" : u"d";
            break;
        case u'E':
        case u'c':
        case u'e':
            // One to three E mean the abbreviated name, but one or two c or e mean a weekday
            // number, which Windows pictures can't express, so they add nothing.
            if (run >= 4)
                picture += u"dddd";
            else if (run == 3 || c == u'E')
                picture += u"ddd";
            break;
        case u'G':
            picture += u"gg";
            break;
        case u'h':
        case u'K':
            // Windows has just one 12-hour and one 24-hour letter, so K (0 to 11) is treated as h,
            // and k (1 to 24) as H below.
            picture += run >= 2 ? u"hh" : u"h";
            break;
        case u'H':
        case u'k':
            picture += run >= 2 ? u"HH" : u"H";
            break;
        case u'm':
            picture += run >= 2 ? u"mm" : u"m";
            break;
        case u's':
            picture += run >= 2 ? u"ss" : u"s";
            break;
        case u'a':
        case u'b':
        case u'B':
            picture += u"tt";
            break;
        // Only the letters are dropped; literal text around them stays in the picture.
        default: // zones, fractions of seconds, weeks: no Windows picture letter
            break;
        }
    }
    return picture;
}

} // namespace platform::detail
