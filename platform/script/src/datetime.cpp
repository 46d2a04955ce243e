/*
 * Turns OLE date serials into calendar fields, builds serials from fields, reads dates from text
 * and writes them in a locale's forms. Calendar arithmetic runs on whole days counted from 1970,
 * shifted by a constant to and from the serial. ParseDate works in stages: Tokenise cuts the text
 * into tokens, the time is taken out, the remaining numbers and month name are given their roles,
 * and MakeDate, MakeTime and JoinDateTime assemble the result. Formatting goes the other way,
 * through SplitDate and then the platform's locale pictures. No state is kept between calls; apart
 * from the locale data, the clock is consulted when a text names no year.
 */
#include "datetime.h"

#include "text.h"

#include "platform/datefmt.h"
#include "platform/locale.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace platform::script {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day falls at the year's end, where it shifts no later month.
    y -= m <= 2;
    // Floor division by hand: C++ truncates towards zero, which would put negative years in the
    // wrong 400-year block.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year; (153 * n + 2) / 5 gives the days before month n, with March as
    // 0. January is n = 10, so 1532 / 5 = 306 days come before it. Adding -3 to the unsigned month
    // wraps round to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year block has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 the block is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: it moves the origin to 0000-03-01, then peels off the 400-year block,
// the year within it and the March-based month.
void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365, so the last day of a 4-year,
    // 100-year or 400-year cycle is not counted into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the preceding March-based year, so they get one year
    // back.
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569; // 1970-01-01 as a serial

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

double DayOf(double serial)
{
    return std::trunc(serial);
}

// The absolute value makes the fraction run forwards for negative dates too: -1.25 gives 0.25,
// which is 06:00.
double TimeOf(double serial)
{
    return std::fabs(serial - std::trunc(serial));
}

// Expects a whole number in `day`; `time` may be negative or above 1.
double JoinDateTime(double day, double time)
{
    // A time beyond one day moves the day; the fraction keeps the OLE sign rule.
    double extraDays = std::floor(time);
    // Because floor is used, the remaining time lies in 0 <= t < 1 even for negative input: day 0
    // with time -0.25 becomes day -1 with time 0.75.
    time -= extraDays;
    day += extraDays;
    // On a negative day the fraction is subtracted, so day -1 at 0.75 is stored as -1.75, which
    // SplitDate reads back as 18:00 on 1899-12-29.
    return day >= 0 ? day + time : day - time;
}

bool SplitDate(double serial, DateParts& out)
{
    // Written as a negated range test so that NaN fails as well. It also keeps the cast to an
    // integer below within range. The margin of a day on each side is coarse; the year test
    // further down decides.
    if (!(serial >= kMinDate - 1 && serial <= kMaxDate + 1))
        return false;
    long long day = static_cast<long long>(std::trunc(serial));
    long long seconds = std::llround(std::fabs(serial - std::trunc(serial)) * 86400.0);
    // Rounding to the second can reach a full day: 0.999999 gives 86400 seconds, which becomes
    // 00:00:00 on the following day. The day goes up by one for negative serials too, since their
    // time also runs forwards.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    long long days = day - kEpochOffset;
    CivilFromDays(days, out.year, out.month, out.day);
    // The year, month and day are already written when this fails, whereas the range test above
    // leaves `out` untouched.
    if (out.year < 100 || out.year > 9999)
        return false;
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    // The remainder is negative for days before 1970, hence the added 7. Day 0 gives 11 % 7 = 4,
    // and with the 1 added below the weekday is 5, Thursday when Sunday is 1.
    long long w = (days % 7 + 7 + 4) % 7; // 1970-01-01 was a Thursday
    out.weekday = static_cast<int>(w) + 1;
    out.dayOfYear = static_cast<int>(days - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

// Month and day may lie far outside their usual ranges; the month is carried into the year first
// and the day is then counted from the first of that month. `serial` is written on success only.
bool MakeDate(long long year, long long month, long long day, double* serial)
{
    // Bounds the sums below, so that the resulting year still fits the int CivilFromDays writes.
    if (std::llabs(year) > 100000 || std::llabs(month) > 1200000 || std::llabs(day) > 100000000)
        return false;
    // Years 0-29 become 2000-2029 and 30-99 become 1930-1999. This comes before the month's carry,
    // so year 0 with month 0 is December 1999.
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    long long m0 = month - 1;
    // Floors the month's carry: month 13 gives m0 = 12 and one year more, month 0 gives m0 = -1
    // and -(12 / 12), one year less. The next line then leaves 0 for January and 11 for December.
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    long long days = DaysFromCivil(year, static_cast<unsigned>(m0 + 1), 1) + (day - 1);
    int y, m, d;
    // Converts back because the day may have crossed into another year; the range must hold for
    // the final date, not for the year passed in.
    CivilFromDays(days, y, m, d);
    if (y < 100 || y > 9999)
        return false;
    *serial = static_cast<double>(days + kEpochOffset);
    return true;
}

double MakeTime(long long hour, long long minute, long long second)
{
    // Summed in whole seconds and divided once, so the units carry into each other: 1 hour and -15
    // minutes is 2700 seconds, or 0.03125.
    return static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
}

namespace {

// One piece of a date text. `value` holds the number, the month 1-12, or 0 for AM and 1 for PM;
// `digits` is set for numbers and tells "05" from "2005" when a year is looked for.
struct DateToken
{
    enum Kind
    {
        Number,
        Month,
        AmPm,
        Weekday,
        Colon,
        Separator,
    } kind;
    long long value = 0;
    int digits = 0;
};

bool IsLetter(char16_t c)
{
    // From 0xC0 upwards all characters except the multiplication and division signs count as
    // letters, so accented and non-Latin month names stay whole words.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Month names of the locale (with the spellings its readers accept) or English.
int MonthFromName(std::u16string_view word, const Locale& locale)
{
    if (int m = platform::FindMonthName(locale.lcid, word))
        return m;
    return platform::FindMonthName(platform::kLcidEnglishUS, word);
}

// Accepts long and short names of the locale and of English. Which day it was is not kept.
bool IsWeekdayName(std::u16string_view word, const Locale& locale)
{
    const Locale& en = LocaleFor(platform::kLcidEnglishUS);
    for (int i = 0; i < 7; ++i)
        if (EqualsNoCase(word, locale.days[i]) || EqualsNoCase(word, locale.daysShort[i]) ||
            EqualsNoCase(word, en.days[i]) || EqualsNoCase(word, en.daysShort[i]))
            return true;
    return false;
}

// Splits the text into `out` and fails on a character or word it does not know; `out` may then be
// partly filled. Blanks separate tokens but leave none themselves.
bool Tokenise(std::u16string_view text, const Locale& locale, std::vector<DateToken>& out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c == u' ' || c == u'\t' || c == 0xA0) {
            ++i;
            continue;
        }
        if (c >= u'0' && c <= u'9') {
            DateToken t{DateToken::Number};
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
                // Accumulation stops after nine digits while counting goes on, so a long run of
                // digits cannot overflow before it is refused below.
                if (t.digits < 9)
                    t.value = t.value * 10 + (text[i] - u'0');
                ++t.digits;
                ++i;
            }
            if (t.digits > 9)
                return false;
            out.push_back(t);
            continue;
        }
        if (IsLetter(c)) {
            std::size_t start = i;
            while (i < text.size() && IsLetter(text[i]))
                ++i;
            std::u16string_view word = text.substr(start, i - start);
            // A dot after a word of up to four letters is taken as an abbreviation mark and
            // swallowed; after a longer word it becomes a Separator.
            if (i < text.size() && text[i] == u'.' && word.size() <= 4)
                ++i; // "Jan." and "So."
            DateToken t{DateToken::Month};
            // The order of these tests decides ambiguous words: a spelling that is both a month
            // and a weekday is read as the month.
            if (int m = MonthFromName(word, locale)) {
                t.value = m;
            } else if (EqualsNoCase(word, u"AM") || EqualsNoCase(word, u"A") ||
                       (!locale.am.empty() && EqualsNoCase(word, locale.am))) {
                t.kind = DateToken::AmPm;
                t.value = 0;
            } else if (EqualsNoCase(word, u"PM") || EqualsNoCase(word, u"P") ||
                       (!locale.pm.empty() && EqualsNoCase(word, locale.pm))) {
                t.kind = DateToken::AmPm;
                t.value = 1;
            } else if (IsWeekdayName(word, locale)) {
                t.kind = DateToken::Weekday;
            } else {
                return false;
            }
            out.push_back(t);
            continue;
        }
        if (c == u':') {
            out.push_back({DateToken::Colon});
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u',') {
            out.push_back({DateToken::Separator});
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

// Expansion depends on the digits written, not just the value: "05" is 2005, while "0005" stays 5
// and is later refused as below 100.
long long ExpandYear(const DateToken& t)
{
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

// `y` matters for February alone. ParseDate checks with this before MakeDate, which would
// otherwise roll 31 April over to 1 May.
bool ValidDay(long long y, long long m, long long d)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    int limit = kDays[m - 1] + (m == 2 && IsLeap(static_cast<int>(y)) ? 1 : 0);
    return d <= limit;
}

int CurrentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

} // namespace

bool ParseDate(std::u16string_view text, const Locale& locale, bool literal, double* serial)
{
    std::vector<DateToken> tokens;
    if (!Tokenise(text, locale, tokens) || tokens.empty())
        return false;

    // The time: numbers joined by colons, or a number directly before AM/PM.
    bool hasTime = false;
    long long hms[3] = {0, 0, 0};
    int ampm = -1;
    std::vector<DateToken> dateTokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const DateToken& t = tokens[i];
        // A number starts a time when a colon or an AM/PM mark follows it directly, so "5 PM" is a
        // time and the 5 in "5 March" is not.
        bool startsTime = t.kind == DateToken::Number && i + 1 < tokens.size() &&
                          (tokens[i + 1].kind == DateToken::Colon || tokens[i + 1].kind == DateToken::AmPm);
        // One time is allowed. A second number before a colon falls through to the date numbers,
        // and its colon then makes the text fail.
        if (startsTime && !hasTime) {
            hasTime = true;
            int n = 0;
            hms[n++] = t.value;
            while (i + 2 < tokens.size() && tokens[i + 1].kind == DateToken::Colon &&
                   tokens[i + 2].kind == DateToken::Number) {
                // Hours, minutes and seconds are already filled, so a fourth part such as
                // "1:2:3:4" is refused before it would write past the array.
                if (n == 3)
                    return false;
                hms[n++] = tokens[i + 2].value;
                i += 2;
            }
            if (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::Colon)
                return false;
            if (i + 1 < tokens.size() && tokens[i + 1].kind == DateToken::AmPm) {
                ampm = static_cast<int>(tokens[i + 1].value);
                ++i;
            }
            continue;
        }
        // Reached by a mark that did not follow the time directly, as in "10:30 5/3/2020 PM". It
        // needs an earlier time that has no mark yet.
        if (t.kind == DateToken::AmPm) {
            if (!hasTime || ampm >= 0)
                return false;
            ampm = static_cast<int>(t.value);
            continue;
        }
        if (t.kind == DateToken::Colon)
            return false;
        // Separators and weekday names end here: they take no part in assigning day, month and
        // year, and the weekday is not compared with the date.
        if (t.kind == DateToken::Number || t.kind == DateToken::Month)
            dateTokens.push_back(t);
    }
    if (hasTime) {
        if (hms[1] > 59 || hms[2] > 59)
            return false;
        if (ampm >= 0) {
            if (hms[0] < 1 || hms[0] > 12)
                return false;
            // 12 AM becomes 12 % 12 + 0 = 0, 12 PM becomes 0 + 12 = 12, and 5 PM becomes 17.
            hms[0] = hms[0] % 12 + (ampm == 1 ? 12 : 0);
        } else if (hms[0] > 23) {
            return false;
        }
    }

    long long year = 0, month = 0, day = 0;
    bool hasDate = !dateTokens.empty();
    if (hasDate) {
        std::vector<DateToken> numbers;
        int monthName = 0;
        for (const DateToken& t : dateTokens) {
            if (t.kind == DateToken::Month) {
                if (monthName)
                    return false;
                monthName = static_cast<int>(t.value);
            } else {
                numbers.push_back(t);
            }
        }
        // Three or more digits, or a value no day can have, marks a year: "2020", "045" and "45"
        // do, "12" does not.
        auto isYear = [](const DateToken& t) { return t.digits >= 3 || t.value > 31; };
        if (monthName) {
            month = monthName;
            // With a named month the day comes first unless the first number looks like a year: "5
            // March 12" is 5 March 2012, "2012 March 5" is 5 March 2012 as well.
            if (numbers.size() == 2) {
                bool firstYear = isYear(numbers[0]);
                day = firstYear ? numbers[1].value : numbers[0].value;
                year = ExpandYear(firstYear ? numbers[0] : numbers[1]);
            } else if (numbers.size() == 1) {
                // "March 2020" means the first of that month; "March 5" means that day in the
                // current year.
                if (isYear(numbers[0])) {
                    day = 1;
                    year = ExpandYear(numbers[0]);
                } else {
                    day = numbers[0].value;
                    year = CurrentYear();
                }
            } else {
                return false;
            }
        } else if (numbers.size() == 3) {
            // A leading year fixes the order as year, month, day, whatever the locale:
            // "2020-03-04" is 4 March.
            if (isYear(numbers[0])) {
                year = ExpandYear(numbers[0]);
                month = numbers[1].value;
                day = numbers[2].value;
            } else {
                bool dmy = !literal && locale.dateOrder == DateOrder::DayMonthYear;
                month = dmy ? numbers[1].value : numbers[0].value;
                day = dmy ? numbers[0].value : numbers[1].value;
                year = ExpandYear(numbers[2]);
                // When the preferred order gives no real date, the other one is tried: "13/2/2020"
                // read month first has month 13, so it becomes 13 February. "3/2/2020" is valid as
                // read and stays.
                if (!ValidDay(year, month, day) && ValidDay(year, day, month))
                    std::swap(month, day);
            }
        } else if (numbers.size() == 2) {
            // A year beside one other number leaves that number as the month, with day 1: "3/2020"
            // and "2020/3" are both 1 March 2020.
            if (isYear(numbers[1])) {
                month = numbers[0].value;
                day = 1;
                year = ExpandYear(numbers[1]);
            } else if (isYear(numbers[0])) {
                year = ExpandYear(numbers[0]);
                month = numbers[1].value;
                day = 1;
            } else {
                bool dmy = !literal && locale.dateOrder == DateOrder::DayMonthYear;
                month = dmy ? numbers[1].value : numbers[0].value;
                day = dmy ? numbers[0].value : numbers[1].value;
                year = CurrentYear();
                if (!ValidDay(year, month, day) && ValidDay(year, day, month))
                    std::swap(month, day);
            }
        } else {
            return false;
        }
        if (!ValidDay(year, month, day) || year < 100 || year > 9999)
            return false;
    } else if (!hasTime) {
        // Tokens were found but none gave a date or time, as with a weekday name or a separator
        // alone.
        return false;
    }

    // Without a date the day stays 0, so "06:00" yields 0.25.
    double d = 0;
    if (hasDate && !MakeDate(year, month, day, &d))
        return false;
    *serial = JoinDateTime(d, MakeTime(hms[0], hms[1], hms[2]));
    return true;
}

std::u16string FormatDate(double serial, DateForm form, const Locale& locale)
{
    DateParts p;
    SplitDate(serial, p);
    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(p.year);
    t.wMonth = static_cast<std::uint16_t>(p.month);
    t.wDay = static_cast<std::uint16_t>(p.day);
    t.wHour = static_cast<std::uint16_t>(p.hour);
    t.wMinute = static_cast<std::uint16_t>(p.minute);
    t.wSecond = static_cast<std::uint16_t>(p.second);
    switch (form) {
    case DateForm::ShortDate:
        return platform::FormatDate(locale.lcid, platform::DATE_SHORTDATE, t, nullptr);
    case DateForm::LongDate:
        return platform::FormatDate(locale.lcid, platform::DATE_LONGDATE, t, nullptr);
    case DateForm::LongTime:
        return platform::FormatTime(locale.lcid, 0, t, nullptr);
    default:
        // An explicit picture is passed here so that the locale's own time picture does not apply.
        return platform::FormatTime(locale.lcid, 0, t, u"HH:mm");
    }
}

std::u16string FormatDateGeneral(double serial, const Locale& locale)
{
    DateParts p;
    SplitDate(serial, p);
    // Day and time are judged from the rounded fields, not the serial, to agree with what
    // FormatDate prints: 0.999999 rounds to midnight on 1899-12-31 and is written as a date alone.
    // Serial 0 has neither part and is written as the time 00:00:00 in the locale's form.
    bool hasDay = !(p.year == 1899 && p.month == 12 && p.day == 30);
    bool hasTime = p.hour || p.minute || p.second;
    if (!hasDay)
        return FormatDate(serial, DateForm::LongTime, locale);
    if (!hasTime)
        return FormatDate(serial, DateForm::ShortDate, locale);
    return FormatDate(serial, DateForm::ShortDate, locale) + u" " +
           FormatDate(serial, DateForm::LongTime, locale);
}

} // namespace platform::script
