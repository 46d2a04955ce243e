// DATE arithmetic and dates to and from text.
//
// A DATE is days since 1899-12-30 00:00: its integer part (toward zero) is the
// day and the absolute value of its fraction the time of day, so -1.25 is
// 1899-12-29 06:00 and -0.25 is 1899-12-30 06:00. Text and SYSTEMTIME carry whole
// seconds; a time that rounds to 24:00 belongs to the next day.
#include "coerce.h"

#include "platform/datefmt.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace platform::oleaut {

namespace {

// The bounds apply to the whole days. Below zero the time of day moves a value further down, so
// 100-01-01 18:00 is -657434.75.
constexpr double DateMin = -657434.0; // 100-01-01
constexpr double DateMax = 2958465.0; // 9999-12-31
constexpr long long SecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // Years are counted from March, so a leap day is the last day of its year and shifts no month.
    // 1899-12-30 gives era 4, year 299 of the era and day 304 of the year, in all -25569.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m, counted from March = 0, since any
    // five months from March on average 30.6 days: December is m = 9 and gives 275.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil. The year of the era is found by dividing by 365 once the leap days
// passed so far are taken out; without that the last day of an era, 146096, would fall into year
// 400 instead of 399.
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

// The month indexes the table, so it must be 1 to 12; IsValidDate checks that before it calls
// here.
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
    // Written as a negated range so that NaN fails too. The open bounds lie one day outside the
    // limits to admit every time of day on the first and last dates.
    if (!(value > DateMin - 1 && value < DateMax + 1))
        return false;
    double whole;
    // modf gives both parts the sign of the value, hence fabs. 1.999999 holds 86399.9 seconds,
    // which round to 86400 and move on to day 2 at 00:00; -1.999999 goes from day -1 to day 0 in
    // the same way.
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
    // Rounding up late on 9999-12-31 reaches year 10000, which the range check on the value cannot
    // catch.
    if (parts.year < 100 || parts.year > 9999)
        return false;
    // % keeps the sign of a negative day number, so 7 is added before the second %. The base day,
    // -25569, gives 6, a Saturday.
    parts.weekday = static_cast<unsigned>(((civil + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
    parts.hour = static_cast<unsigned>(seconds / 3600);
    parts.minute = static_cast<unsigned>(seconds / 60 % 60);
    parts.second = static_cast<unsigned>(seconds % 60);
    return true;
}

// Expects a date and time that are already validated. Before the base day the time is subtracted,
// because the fraction counts by its absolute value: 1899-12-28 18:00 is -2.75, not -1.25.
DATE ComposeDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - BaseDay);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / SecondsPerDay;
    return days >= 0 ? days + time : days - time;
}

// The picture with every one- or two-letter year field widened to four digits.
std::u16string WithFourDigitYears(const std::u16string& picture)
{
    std::u16string out;
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'' || quoted || c != u'y') {
            quoted = quoted != (c == u'\''); // '' toggles twice: one literal quote
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < picture.size() && picture[i + run] == u'y')
            ++run;
        // A run of three or more letters keeps its length; "d/M/yy" becomes "d/M/yyyy". Quoted
        // letters never get here, so literal text is unchanged.
        out.append(run < 3 ? 4 : run, u'y');
        i += run;
    }
    return out;
}

// A picture whose designator is empty (a 12-hour clock without AM/PM words) leaves
// a trailing blank; the text never ends in one.
void AppendTrimmed(std::u16string& out, const std::u16string& text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    out.append(text, 0, end);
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
    // From U+00C0 on, everything except the multiplication and division signs counts as a letter,
    // even marks such as U+200F. A picture literal that starts with one therefore enters the word
    // branch of Tokenize, which falls back on TakeLocaleText.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Accepts the locale's names and the English ones. Tokenize adds no token for a day name, so the
// weekday has no influence on the date.
bool IsDayName(std::u16string_view word, const VarLocale& locale)
{
    for (const VarLocale* l : {&locale, &EnglishVarLocale()})
        for (const std::u16string& name : l->dayNames)
            if (!name.empty() && EqualIgnoringCase(word, name))
                return true;
    return false;
}

// Whether text[i..] begins with `word` (never for an empty word).
bool SeesText(const char16_t* text, std::size_t length, std::size_t i, const std::u16string& word)
{
    // `i` must not exceed `length`, or the unsigned subtraction would wrap around.
    return !word.empty() && length - i >= word.size() && std::u16string_view(text + i, word.size()) == word;
}

bool IsDatePunctuation(char16_t c)
{
    return c == u'/' || c == u'-' || c == u'.' || c == u',' || c == u' ' || c == u'\t';
}

// Text the locale writes that is no number or name: AM/PM designators of more
// than one word or with punctuation ("e pasdites", "μ.μ.") and the literal text of
// its pictures ("г.", a right-to-left mark before "/"). Adds its token and returns
// the position after it, or `start` when none begins there.
std::size_t TakeLocaleText(const char16_t* text, std::size_t length, std::size_t start,
                           const VarLocale& locale, std::vector<Token>& tokens)
{
    // A match ends where a word ends: "AM" does not take the start of "AMSun".
    auto sees = [&](const std::u16string& word) {
        const std::size_t end = start + word.size();
        return !word.empty() && length - start >= word.size() &&
               EqualIgnoringCase(std::u16string_view(text + start, word.size()), word) &&
               (end == length || !IsLetter(text[end - 1]) || !IsLetter(text[end]));
    };
    if (sees(locale.am)) {
        tokens.push_back({Kind::AmPm, 0, 0});
        return start + locale.am.size();
    }
    if (sees(locale.pm)) {
        tokens.push_back({Kind::AmPm, 1, 0});
        return start + locale.pm.size();
    }
    for (const std::u16string& literal : locale.pictureLiterals)
        if (sees(literal)) {
            tokens.push_back({Kind::Separator, 0, 0});
            return start + literal.size();
        }
    return start;
}

bool Tokenize(const char16_t* text, std::size_t length, const VarLocale& locale, std::vector<Token>& tokens)
{
    // Each pass either moves `i` forward or returns false, which is what ends the loop:
    // TakeLocaleText matches no empty text, so getting `start` back can only mean that nothing was
    // recognised.
    std::size_t i = 0;
    while (i < length) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            int value = 0;
            int digits = 0;
            // Only nine digits are accumulated, so the int cannot overflow, but counting goes on
            // so that longer runs are rejected. The count includes leading zeros, which
            // DatePart::IsYear relies on.
            for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
                if (digits < 9)
                    value = value * 10 + (text[i] - u'0');
            if (digits > 9)
                return false;
            tokens.push_back({Kind::Number, value, digits});
        } else if (IsLetter(c)) {
            const std::size_t start = i;
            std::u16string word;
            for (; i < length && IsLetter(text[i]); ++i)
                word.push_back(text[i]);
            if (const int month = MonthOf(word, locale))
                tokens.push_back({Kind::Month, month, 0});
            else if (EqualIgnoringCase(word, u"AM") ||
                     (!locale.am.empty() && EqualIgnoringCase(word, locale.am)))
                tokens.push_back({Kind::AmPm, 0, 0});
            else if (EqualIgnoringCase(word, u"PM") ||
                     (!locale.pm.empty() && EqualIgnoringCase(word, locale.pm)))
                tokens.push_back({Kind::AmPm, 1, 0});
            else if (!IsDayName(word, locale)) {
                // The word may be only the beginning of a longer designator such as "e pasdites",
                // so matching starts again at its first letter and `i` moves to the end of that
                // match, not of the word.
                i = TakeLocaleText(text, length, start, locale, tokens);
                if (i == start)
                    return false;
            }
        } else if (c == u':') {
            tokens.push_back({Kind::Colon, 0, 0});
            ++i;
        } else if (SeesText(text, length, i, locale.timeSeparator)) {
            tokens.push_back({Kind::Colon, 0, 0});
            i += locale.timeSeparator.size();
        } else if (IsDatePunctuation(c)) {
            // Which character it was is not kept: "1/2-99" reads like "1/2/99".
            tokens.push_back({Kind::Separator, 0, 0});
            ++i;
        } else if (SeesText(text, length, i, locale.dateSeparator)) {
            tokens.push_back({Kind::Separator, 0, 0});
            i += locale.dateSeparator.size();
        } else {
            const std::size_t start = i;
            i = TakeLocaleText(text, length, start, locale, tokens);
            if (i == start)
                return false;
        }
    }
    return true;
}

struct DatePart
{
    int value;
    int digits;
    // True for a number that cannot be a day or month as written: "99" because of its value, "005"
    // because of its three digits. "05" is not recognisable, and its position decides.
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
    // Stores its candidate even when it is invalid, so the outputs count only after a true result,
    // and a second attempt behind || overwrites the first. FullYear is applied on request:
    // "31.12.99" gives 1999, but in "31.12.099" the three digits leave year 99, below the minimum
    // of 100.
    auto set = [&](int y, int m, int d, bool twoDigitYear) {
        year = twoDigitYear ? FullYear(y) : y;
        month = static_cast<unsigned>(m);
        day = static_cast<unsigned>(d);
        return IsValidDate(year, month, day);
    };
    const std::size_t n = numbers.size();
    if (monthName) {
        // "March 1999" is 1 March 1999, "March 45" is 1 March 1945, and "March 5" is 5 March of
        // the current year.
        if (n == 1)
            return numbers[0].IsYear() ? set(numbers[0].value, monthName, 1, numbers[0].digits <= 2)
                                       : set(CurrentYear(), monthName, numbers[0].value, false);
        if (n == 2) {
            // The year may come first or last. If the first number is not recognisable as one, the
            // second is taken: "5 March 02" is 2002-03-05.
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
        // The order is a preference: with MDY "5/13" is 13 May, and "13/5", which has no valid
        // month 13, is swapped to the same date.
        if (order == DateOrder::MDY)
            return set(y, a.value, b.value, false) || set(y, b.value, a.value, false);
        return set(y, b.value, a.value, false) || set(y, a.value, b.value, false);
    }
    if (n == 3) {
        const DatePart& a = numbers[0];
        const DatePart& b = numbers[1];
        const DatePart& c = numbers[2];
        // A recognisable year in front overrides the locale's order: "1999-12-31" is read as year,
        // month, day, and "1999-31-12" reaches the same date through the swap.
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

// Reads the date and time that the tokens hold.
HRESULT DateFromTokens(const std::vector<Token>& tokens, const VarLocale& locale, DATE& out)
{
    bool haveTime = false;
    int time[3] = {0, 0, 0};
    int amPm = -1;
    int monthName = 0;
    std::vector<DatePart> numbers;
    std::size_t hourBeforeDesignator = std::string::npos; // index into numbers
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Kind::Number:
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Colon) {
                if (haveTime)
                    return DISP_E_TYPEMISMATCH;
                haveTime = true;
                // Each round below takes a colon and a number and leaves `i` on the last token
                // used, ready for the outer ++i. "10:30:15" fills all three fields; "10:",
                // "10:30:" and "1:2:3:4" are refused.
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
            // "5 PM": a lone number before the designator is the hour, unless a
            // time follows the designator ("31.12.1999 PM 11:59:59").
            if (!haveTime && !numbers.empty() && i >= 1 &&
                (tokens[i - 1].kind == Kind::Number ||
                 (i >= 2 && tokens[i - 1].kind == Kind::Separator && tokens[i - 2].kind == Kind::Number)))
                hourBeforeDesignator = numbers.size() - 1;
            break;
        case Kind::Colon:
            return DISP_E_TYPEMISMATCH; // a colon not inside a time
        case Kind::Separator:
            break;
        }
    }
    // Decided only after the last token, because a time may still follow the designator. In
    // "12/31/1999 5 PM" the 5 becomes the hour and is removed, so that 12, 31 and 1999 are left
    // for ResolveDate.
    if (hourBeforeDesignator != std::string::npos && !haveTime) {
        haveTime = true;
        time[0] = numbers[hourBeforeDesignator].value;
        numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(hourBeforeDesignator));
    }
    if (amPm >= 0) {
        if (!haveTime || time[0] > 12)
            return DISP_E_TYPEMISMATCH;
        // 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes 17.
        time[0] = time[0] % 12 + (amPm ? 12 : 0);
    }
    // The values come from digits and cannot be negative, so upper bounds are enough for the casts
    // below. "24:00" is refused.
    if (time[0] > 23 || time[1] > 59 || time[2] > 59)
        return DISP_E_TYPEMISMATCH;

    // The base day, so a time without a date yields only the fraction: "6:00" is 0.25. Text with
    // neither, such as an empty one or a lone day name, is a mismatch.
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

} // namespace

HRESULT DateFromText(const char16_t* text, std::size_t length, const VarLocale& locale, DATE& out)
{
    if (!text)
        return DISP_E_TYPEMISMATCH;
    std::vector<Token> tokens;
    if (!Tokenize(text, length, locale, tokens))
        return DISP_E_TYPEMISMATCH;
    return DateFromTokens(tokens, locale, out);
}

HRESULT DateToText(DATE value, const VarLocale& locale, ULONG flags, std::u16string& out)
{
    Parts parts;
    if (!SplitDate(value, parts))
        return E_INVALIDARG;
    // Without flags, a part that is zero is left out: 36526 shows only a date, 36526.5 both, 0.5
    // only a time. The value 0 shows midnight, or the text would be empty. VAR_TIMEVALUEONLY wins
    // when both flags are set.
    bool showDate = parts.dayNumber != 0;
    bool showTime = parts.seconds != 0 || parts.dayNumber == 0;
    if (flags & VAR_TIMEVALUEONLY) {
        showDate = false;
        showTime = true;
    } else if (flags & VAR_DATEVALUEONLY) {
        showDate = true;
        showTime = false;
    }
    SYSTEMTIME time = {static_cast<WORD>(parts.year),    static_cast<WORD>(parts.month),
                       static_cast<WORD>(parts.weekday), static_cast<WORD>(parts.day),
                       static_cast<WORD>(parts.hour),    static_cast<WORD>(parts.minute),
                       static_cast<WORD>(parts.second),  0};
    out.clear();
    if (showDate) {
        const std::u16string picture =
            (flags & VAR_FOURDIGITYEARS) ? WithFourDigitYears(locale.shortDate) : locale.shortDate;
        AppendTrimmed(out, FormatDate(locale.lcid, 0, time, picture.c_str()));
    }
    if (showTime) {
        if (showDate)
            out.push_back(u' ');
        AppendTrimmed(out, FormatTime(locale.lcid, 0, time, locale.timeFormat.c_str()));
    }
    return S_OK;
}

} // namespace platform::oleaut

INT SystemTimeToVariantTime(const SYSTEMTIME* time, DOUBLE* out)
{
    using namespace platform::oleaut;
    if (!time || !out)
        return 0;
    // Years 0 to 99 follow the two-digit rule here too, so a wYear of 25 means 2025. The weekday
    // and milliseconds of the input are not read.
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
    // On failure `*out` keeps its old contents.
    if (!out || !SplitDate(value, parts))
        return 0;
    out->wYear = static_cast<WORD>(parts.year);
    out->wMonth = static_cast<WORD>(parts.month);
    out->wDayOfWeek = static_cast<WORD>(parts.weekday);
    out->wDay = static_cast<WORD>(parts.day);
    out->wHour = static_cast<WORD>(parts.hour);
    out->wMinute = static_cast<WORD>(parts.minute);
    out->wSecond = static_cast<WORD>(parts.second);
    // SplitDate has already rounded to whole seconds, so there is no remainder to report.
    out->wMilliseconds = 0;
    return 1;
}
