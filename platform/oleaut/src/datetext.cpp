// DATE arithmetic and dates to and from text.
//
// A DATE is days since 1899-12-30 00:00: its integer part (toward zero) is the
// day and the absolute value of its fraction the time of day, so -1.25 is
// 1899-12-29 06:00 and -0.25 is 1899-12-30 06:00. Text and SYSTEMTIME carry whole
// seconds; a time that rounds to 24:00 belongs to the next day.
#include "coerce.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace platform::oleaut {

namespace {

constexpr double DateMin = -657434.0; // 100-01-01
constexpr double DateMax = 2958465.0; // 9999-12-31
constexpr long long SecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

const long long BaseDay = DaysFromCivil(1899, 12, 30);

unsigned DaysInMonth(int year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.
int FullYear(int year)
{
    if (year < 30)
        return year + 2000;
    if (year < 100)
        return year + 1900;
    return year;
}

bool IsValidDate(int year, unsigned month, unsigned day)
{
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

struct Parts
{
    int year;
    unsigned month, day;
    unsigned hour, minute, second;
    unsigned weekday;    // 0 = Sunday
    long long dayNumber; // days since the base day
    long long seconds;   // of the day
};

bool SplitDate(DATE value, Parts& parts)
{
    if (!(value > DateMin - 1 && value < DateMax + 1))
        return false;
    double whole;
    const double fraction = std::fabs(std::modf(value, &whole));
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(fraction * SecondsPerDay);
    if (seconds >= SecondsPerDay) {
        ++days;
        seconds -= SecondsPerDay;
    }
    parts.dayNumber = days;
    parts.seconds = seconds;
    const long long civil = BaseDay + days;
    CivilFromDays(civil, parts.year, parts.month, parts.day);
    if (parts.year < 100 || parts.year > 9999)
        return false;
    parts.weekday = static_cast<unsigned>(((civil + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
    parts.hour = static_cast<unsigned>(seconds / 3600);
    parts.minute = static_cast<unsigned>(seconds / 60 % 60);
    parts.second = static_cast<unsigned>(seconds % 60);
    return true;
}

DATE ComposeDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - BaseDay);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / SecondsPerDay;
    return days >= 0 ? days + time : days - time;
}

void AppendNumber(std::u16string& out, long long value, int width)
{
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out.push_back(u'0');
    for (char c : digits)
        out.push_back(static_cast<char16_t>(c));
}

// Expands a date or time picture. Letters repeat to choose a form; text in
// single quotes is literal.
void ExpandPicture(const char16_t* picture, const Parts& parts, const VarLocale& locale, bool fourDigitYears,
                   std::u16string& out)
{
    for (const char16_t* p = picture; *p;) {
        const char16_t c = *p;
        if (c == u'\'') {
            for (++p; *p && *p != u'\''; ++p)
                out.push_back(*p);
            if (*p)
                ++p;
            continue;
        }
        int run = 0;
        while (p[run] == c)
            ++run;
        p += run;
        const unsigned hour12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
        switch (c) {
        case u'd':
            if (run <= 2)
                AppendNumber(out, parts.day, run);
            else
                out += locale.dayNames[parts.weekday + (run == 3 ? 7 : 0)];
            break;
        case u'M':
            if (run <= 2)
                AppendNumber(out, parts.month, run);
            else
                out += run == 3 ? locale.monthAbbrev[parts.month - 1] : locale.months[parts.month - 1];
            break;
        case u'y':
            if (run >= 3 || fourDigitYears)
                AppendNumber(out, parts.year, 4);
            else
                AppendNumber(out, parts.year % 100, run);
            break;
        case u'g':
            break; // eras: the Gregorian calendar writes none
        case u'h':
            AppendNumber(out, hour12, run >= 2 ? 2 : 1);
            break;
        case u'H':
            AppendNumber(out, parts.hour, run >= 2 ? 2 : 1);
            break;
        case u'm':
            AppendNumber(out, parts.minute, run >= 2 ? 2 : 1);
            break;
        case u's':
            AppendNumber(out, parts.second, run >= 2 ? 2 : 1);
            break;
        case u't': {
            const char16_t* designator = parts.hour < 12 ? locale.am : locale.pm;
            if (run == 1) {
                if (*designator)
                    out.push_back(*designator);
            } else
                out += designator;
            break;
        }
        default:
            out.append(static_cast<std::size_t>(run), c);
            break;
        }
    }
    // A time picture with an empty designator leaves a trailing blank.
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
}

// --- reading ---

enum class Kind
{
    Number,
    Month,
    AmPm,
    Colon,
    Separator
};

struct Token
{
    Kind kind;
    int value;  // number, month 1..12, or 1 for PM / 0 for AM
    int digits; // of a number
};

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool WordIs(const std::u16string& word, const char16_t* candidate)
{
    return EqualIgnoringCase(word.data(), word.size(), candidate,
                             std::char_traits<char16_t>::length(candidate));
}

// Month 1..12 of a name in the locale or in English; 0 when it is none.
int MonthOf(const std::u16string& word, const VarLocale& locale)
{
    for (const VarLocale* l : {&locale, &EnglishVarLocale()}) {
        for (int i = 0; i < 12; ++i)
            if (WordIs(word, l->months[i]) || WordIs(word, l->monthAbbrev[i]))
                return i + 1;
        for (const char16_t* const* extra = l->monthExtra; *extra; ++extra) {
            const std::u16string entry = *extra;
            const std::size_t equals = entry.find(u'=');
            if (WordIs(word, entry.substr(0, equals).c_str()))
                return std::stoi(std::string(entry.begin() + equals + 1, entry.end()));
        }
    }
    return 0;
}

bool IsDayName(const std::u16string& word, const VarLocale& locale)
{
    for (const VarLocale* l : {&locale, &EnglishVarLocale()})
        for (int i = 0; i < 14; ++i)
            if (WordIs(word, l->dayNames[i]))
                return true;
    return false;
}

bool Tokenize(const char16_t* text, std::size_t length, const VarLocale& locale, std::vector<Token>& tokens)
{
    std::size_t i = 0;
    while (i < length) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            int value = 0;
            int digits = 0;
            for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
                if (digits < 9)
                    value = value * 10 + (text[i] - u'0');
            if (digits > 9)
                return false;
            tokens.push_back({Kind::Number, value, digits});
        } else if (IsLetter(c)) {
            std::u16string word;
            for (; i < length && IsLetter(text[i]); ++i)
                word.push_back(text[i]);
            if (const int month = MonthOf(word, locale))
                tokens.push_back({Kind::Month, month, 0});
            else if (WordIs(word, u"AM") || (*locale.am && WordIs(word, locale.am)))
                tokens.push_back({Kind::AmPm, 0, 0});
            else if (WordIs(word, u"PM") || (*locale.pm && WordIs(word, locale.pm)))
                tokens.push_back({Kind::AmPm, 1, 0});
            else if (!IsDayName(word, locale))
                return false;
        } else if (c == u':' || c == locale.timeSeparator) {
            tokens.push_back({Kind::Colon, 0, 0});
            ++i;
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u',' || c == u' ' || c == u'\t' ||
                   c == locale.dateSeparator) {
            tokens.push_back({Kind::Separator, 0, 0});
            ++i;
        } else
            return false;
    }
    return true;
}

struct DatePart
{
    int value;
    int digits;
    bool IsYear() const { return digits >= 3 || value > 31; }
};

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Resolves day, month and year from the numbers and an optional month name.
bool ResolveDate(const std::vector<DatePart>& numbers, int monthName, DateOrder order, int& year,
                 unsigned& month, unsigned& day)
{
    auto set = [&](int y, int m, int d, bool twoDigitYear) {
        year = twoDigitYear ? FullYear(y) : y;
        month = static_cast<unsigned>(m);
        day = static_cast<unsigned>(d);
        return IsValidDate(year, month, day);
    };
    const std::size_t n = numbers.size();
    if (monthName) {
        if (n == 1)
            return numbers[0].IsYear() ? set(numbers[0].value, monthName, 1, numbers[0].digits <= 2)
                                       : set(CurrentYear(), monthName, numbers[0].value, false);
        if (n == 2) {
            const DatePart& a = numbers[0];
            const DatePart& b = numbers[1];
            return a.IsYear() ? set(a.value, monthName, b.value, a.digits <= 2)
                              : set(b.value, monthName, a.value, b.digits <= 2);
        }
        return false;
    }
    if (n == 2) {
        const DatePart& a = numbers[0];
        const DatePart& b = numbers[1];
        if (a.IsYear())
            return set(a.value, b.value, 1, false);
        if (b.IsYear())
            return set(b.value, a.value, 1, false);
        const int y = CurrentYear();
        if (order == DateOrder::MDY)
            return set(y, a.value, b.value, false) || set(y, b.value, a.value, false);
        return set(y, b.value, a.value, false) || set(y, a.value, b.value, false);
    }
    if (n == 3) {
        const DatePart& a = numbers[0];
        const DatePart& b = numbers[1];
        const DatePart& c = numbers[2];
        if (a.IsYear())
            return set(a.value, b.value, c.value, a.digits <= 2) ||
                   set(a.value, c.value, b.value, a.digits <= 2);
        const bool twoDigits = c.digits <= 2;
        if (order == DateOrder::MDY)
            return set(c.value, a.value, b.value, twoDigits) || set(c.value, b.value, a.value, twoDigits);
        return set(c.value, b.value, a.value, twoDigits) || set(c.value, a.value, b.value, twoDigits);
    }
    return false;
}

} // namespace

HRESULT DateFromText(const char16_t* text, std::size_t length, const VarLocale& locale, DATE& out)
{
    if (!text)
        return DISP_E_TYPEMISMATCH;
    std::vector<Token> tokens;
    if (!Tokenize(text, length, locale, tokens))
        return DISP_E_TYPEMISMATCH;

    bool haveTime = false;
    int time[3] = {0, 0, 0};
    int amPm = -1;
    int monthName = 0;
    std::vector<DatePart> numbers;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Kind::Number:
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Colon) {
                if (haveTime)
                    return DISP_E_TYPEMISMATCH;
                haveTime = true;
                int field = 0;
                time[field++] = t.value;
                // h:m[:s]
                while (i + 2 < tokens.size() && tokens[i + 1].kind == Kind::Colon &&
                       tokens[i + 2].kind == Kind::Number && field < 3) {
                    time[field++] = tokens[i + 2].value;
                    i += 2;
                }
                if (field < 2 || (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Colon))
                    return DISP_E_TYPEMISMATCH;
            } else
                numbers.push_back({t.value, t.digits});
            break;
        case Kind::Month:
            if (monthName)
                return DISP_E_TYPEMISMATCH;
            monthName = t.value;
            break;
        case Kind::AmPm:
            if (amPm >= 0)
                return DISP_E_TYPEMISMATCH;
            amPm = t.value;
            // "5 PM": a lone number before the designator is the hour.
            if (!haveTime && !numbers.empty() && i >= 1 &&
                (tokens[i - 1].kind == Kind::Number ||
                 (i >= 2 && tokens[i - 1].kind == Kind::Separator && tokens[i - 2].kind == Kind::Number))) {
                haveTime = true;
                time[0] = numbers.back().value;
                numbers.pop_back();
            }
            break;
        case Kind::Colon:
            return DISP_E_TYPEMISMATCH; // a colon not inside a time
        case Kind::Separator:
            break;
        }
    }
    if (amPm >= 0) {
        if (!haveTime || time[0] > 12)
            return DISP_E_TYPEMISMATCH;
        time[0] = time[0] % 12 + (amPm ? 12 : 0);
    }
    if (time[0] > 23 || time[1] > 59 || time[2] > 59)
        return DISP_E_TYPEMISMATCH;

    int year = 1899;
    unsigned month = 12;
    unsigned day = 30;
    if (!numbers.empty() || monthName) {
        if (!ResolveDate(numbers, monthName, locale.order, year, month, day))
            return DISP_E_TYPEMISMATCH;
    } else if (!haveTime)
        return DISP_E_TYPEMISMATCH;
    out = ComposeDate(year, month, day, static_cast<unsigned>(time[0]), static_cast<unsigned>(time[1]),
                      static_cast<unsigned>(time[2]));
    return S_OK;
}

HRESULT DateToText(DATE value, const VarLocale& locale, ULONG flags, std::u16string& out)
{
    Parts parts;
    if (!SplitDate(value, parts))
        return E_INVALIDARG;
    bool showDate = parts.dayNumber != 0;
    bool showTime = parts.seconds != 0 || parts.dayNumber == 0;
    if (flags & VAR_TIMEVALUEONLY) {
        showDate = false;
        showTime = true;
    } else if (flags & VAR_DATEVALUEONLY) {
        showDate = true;
        showTime = false;
    }
    out.clear();
    if (showDate)
        ExpandPicture(locale.shortDate, parts, locale, (flags & VAR_FOURDIGITYEARS) != 0, out);
    if (showTime) {
        if (showDate)
            out.push_back(u' ');
        ExpandPicture(locale.timeFormat, parts, locale, false, out);
    }
    return S_OK;
}

} // namespace platform::oleaut

INT SystemTimeToVariantTime(const SYSTEMTIME* time, DOUBLE* out)
{
    using namespace platform::oleaut;
    if (!time || !out)
        return 0;
    const int year = FullYear(time->wYear);
    if (!IsValidDate(year, time->wMonth, time->wDay) || time->wHour > 23 || time->wMinute > 59 ||
        time->wSecond > 59)
        return 0;
    *out = ComposeDate(year, time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond);
    return 1;
}

INT VariantTimeToSystemTime(DOUBLE value, SYSTEMTIME* out)
{
    using namespace platform::oleaut;
    Parts parts;
    if (!out || !SplitDate(value, parts))
        return 0;
    out->wYear = static_cast<WORD>(parts.year);
    out->wMonth = static_cast<WORD>(parts.month);
    out->wDayOfWeek = static_cast<WORD>(parts.weekday);
    out->wDay = static_cast<WORD>(parts.day);
    out->wHour = static_cast<WORD>(parts.hour);
    out->wMinute = static_cast<WORD>(parts.minute);
    out->wSecond = static_cast<WORD>(parts.second);
    out->wMilliseconds = 0;
    return 1;
}
