#include "datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace platform::script {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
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

double TimeOf(double serial)
{
    return std::fabs(serial - std::trunc(serial));
}

double JoinDateTime(double day, double time)
{
    // A time beyond one day moves the day; the fraction keeps the OLE sign rule.
    double extraDays = std::floor(time);
    time -= extraDays;
    day += extraDays;
    return day >= 0 ? day + time : day - time;
}

bool SplitDate(double serial, DateParts& out)
{
    if (!(serial >= kMinDate - 1 && serial <= kMaxDate + 1))
        return false;
    long long day = static_cast<long long>(std::trunc(serial));
    long long seconds = std::llround(std::fabs(serial - std::trunc(serial)) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    long long days = day - kEpochOffset;
    CivilFromDays(days, out.year, out.month, out.day);
    if (out.year < 100 || out.year > 9999)
        return false;
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    long long w = (days % 7 + 7 + 4) % 7; // 1970-01-01 was a Thursday
    out.weekday = static_cast<int>(w) + 1;
    out.dayOfYear = static_cast<int>(days - DaysFromCivil(out.year, 1, 1)) + 1;
    return true;
}

bool MakeDate(long long year, long long month, long long day, double* serial)
{
    if (std::llabs(year) > 100000 || std::llabs(month) > 1200000 || std::llabs(day) > 100000000)
        return false;
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    long long m0 = month - 1;
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    long long days = DaysFromCivil(year, static_cast<unsigned>(m0 + 1), 1) + (day - 1);
    int y, m, d;
    CivilFromDays(days, y, m, d);
    if (y < 100 || y > 9999)
        return false;
    *serial = static_cast<double>(days + kEpochOffset);
    return true;
}

double MakeTime(long long hour, long long minute, long long second)
{
    return static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
}

namespace {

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

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x == 0xC4)
            x = 0xE4;
        if (y == 0xC4)
            y = 0xE4;
        if (x != y)
            return false;
    }
    return true;
}

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

int MonthFromName(std::u16string_view word, const Locale& locale)
{
    const Locale& en = LocaleFor(1033);
    for (int i = 0; i < 12; ++i)
        if (EqualsIgnoreCase(word, locale.months[i]) || EqualsIgnoreCase(word, locale.monthsShort[i]) ||
            EqualsIgnoreCase(word, en.months[i]) || EqualsIgnoreCase(word, en.monthsShort[i]))
            return i + 1;
    // Spellings that the German readers meet besides the table's.
    static constexpr struct
    {
        std::u16string_view name;
        int month;
    } kExtra[] = {{u"Mrz", 3},         {u"Maerz", 3},     {u"Sept", 9},    {u"J\u00e4n", 1},
                  {u"J\u00e4nner", 1}, {u"Okt", 10},      {u"Dez", 12},    {u"Oktober", 10},
                  {u"Dezember", 12},   {u"Januar", 1},    {u"Mai", 5},     {u"Juni", 6},
                  {u"Juli", 7},        {u"M\u00e4rz", 3}, {u"Februar", 2}, {u"M\u00e4r", 3}};
    for (const auto& e : kExtra)
        if (EqualsIgnoreCase(word, e.name))
            return e.month;
    return 0;
}

bool IsWeekdayName(std::u16string_view word, const Locale& locale)
{
    const Locale& en = LocaleFor(1033);
    for (int i = 0; i < 7; ++i)
        if (EqualsIgnoreCase(word, locale.days[i]) || EqualsIgnoreCase(word, locale.daysShort[i]) ||
            EqualsIgnoreCase(word, en.days[i]) || EqualsIgnoreCase(word, en.daysShort[i]))
            return true;
    return false;
}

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
            if (i < text.size() && text[i] == u'.' && word.size() <= 4)
                ++i; // "Jan." and "So."
            DateToken t{DateToken::Month};
            if (int m = MonthFromName(word, locale)) {
                t.value = m;
            } else if (EqualsIgnoreCase(word, u"AM") || EqualsIgnoreCase(word, u"A") ||
                       (!locale.am.empty() && EqualsIgnoreCase(word, locale.am))) {
                t.kind = DateToken::AmPm;
                t.value = 0;
            } else if (EqualsIgnoreCase(word, u"PM") || EqualsIgnoreCase(word, u"P") ||
                       (!locale.pm.empty() && EqualsIgnoreCase(word, locale.pm))) {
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

long long ExpandYear(const DateToken& t)
{
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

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
        bool startsTime = t.kind == DateToken::Number && i + 1 < tokens.size() &&
                          (tokens[i + 1].kind == DateToken::Colon || tokens[i + 1].kind == DateToken::AmPm);
        if (startsTime && !hasTime) {
            hasTime = true;
            int n = 0;
            hms[n++] = t.value;
            while (i + 2 < tokens.size() && tokens[i + 1].kind == DateToken::Colon &&
                   tokens[i + 2].kind == DateToken::Number) {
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
        if (t.kind == DateToken::AmPm) {
            if (!hasTime || ampm >= 0)
                return false;
            ampm = static_cast<int>(t.value);
            continue;
        }
        if (t.kind == DateToken::Colon)
            return false;
        if (t.kind == DateToken::Number || t.kind == DateToken::Month)
            dateTokens.push_back(t);
    }
    if (hasTime) {
        if (hms[1] > 59 || hms[2] > 59)
            return false;
        if (ampm >= 0) {
            if (hms[0] < 1 || hms[0] > 12)
                return false;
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
        auto isYear = [](const DateToken& t) { return t.digits >= 3 || t.value > 31; };
        if (monthName) {
            month = monthName;
            if (numbers.size() == 2) {
                bool firstYear = isYear(numbers[0]);
                day = firstYear ? numbers[1].value : numbers[0].value;
                year = ExpandYear(firstYear ? numbers[0] : numbers[1]);
            } else if (numbers.size() == 1) {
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
            if (isYear(numbers[0])) {
                year = ExpandYear(numbers[0]);
                month = numbers[1].value;
                day = numbers[2].value;
            } else {
                bool dmy = !literal && locale.dateOrder == DateOrder::DayMonthYear;
                month = dmy ? numbers[1].value : numbers[0].value;
                day = dmy ? numbers[0].value : numbers[1].value;
                year = ExpandYear(numbers[2]);
                if (!ValidDay(year, month, day) && ValidDay(year, day, month))
                    std::swap(month, day);
            }
        } else if (numbers.size() == 2) {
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
        return false;
    }

    double d = 0;
    if (hasDate && !MakeDate(year, month, day, &d))
        return false;
    *serial = JoinDateTime(d, MakeTime(hms[0], hms[1], hms[2]));
    return true;
}

std::u16string FormatDatePicture(double serial, std::u16string_view picture, const Locale& locale)
{
    DateParts p;
    SplitDate(serial, p);
    std::u16string out;
    auto number = [&out](int v, int width) {
        char buf[16];
        int n = std::snprintf(buf, sizeof buf, "%0*d", width, v);
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char16_t>(buf[i]));
    };
    std::size_t i = 0;
    while (i < picture.size()) {
        char16_t c = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        switch (c) {
        case u'd':
            if (run == 1 || run == 2)
                number(p.day, static_cast<int>(run));
            else
                out += run == 3 ? locale.daysShort[p.weekday - 1] : locale.days[p.weekday - 1];
            break;
        case u'M':
            if (run == 1 || run == 2)
                number(p.month, static_cast<int>(run));
            else
                out += run == 3 ? locale.monthsShort[p.month - 1] : locale.months[p.month - 1];
            break;
        case u'y':
            if (run <= 2)
                number(p.year % 100, static_cast<int>(run));
            else
                number(p.year, 4);
            break;
        case u'h':
            number(p.hour % 12 == 0 ? 12 : p.hour % 12, run >= 2 ? 2 : 1);
            break;
        case u'H':
            number(p.hour, run >= 2 ? 2 : 1);
            break;
        case u'm':
            number(p.minute, run >= 2 ? 2 : 1);
            break;
        case u's':
            number(p.second, run >= 2 ? 2 : 1);
            break;
        case u't': {
            std::u16string_view text = p.hour < 12 ? locale.am : locale.pm;
            out += run == 1 ? text.substr(0, 1) : text;
            break;
        }
        case u'\'': {
            std::size_t end = picture.find(u'\'', i + 1);
            if (end == std::u16string_view::npos)
                end = picture.size();
            out += picture.substr(i + 1, end - i - 1);
            run = end + 1 - i;
            if (i + run > picture.size())
                run = picture.size() - i;
            break;
        }
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    // A 12-hour picture in a locale without AM/PM texts leaves a trailing space.
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

std::u16string FormatDateGeneral(double serial, const Locale& locale)
{
    DateParts p;
    SplitDate(serial, p);
    bool hasDay = !(p.year == 1899 && p.month == 12 && p.day == 30);
    bool hasTime = p.hour || p.minute || p.second;
    if (!hasDay)
        return FormatDatePicture(serial, locale.longTime, locale);
    if (!hasTime)
        return FormatDatePicture(serial, locale.shortDate, locale);
    return FormatDatePicture(serial, locale.shortDate, locale) + u" " +
           FormatDatePicture(serial, locale.longTime, locale);
}

} // namespace platform::script
