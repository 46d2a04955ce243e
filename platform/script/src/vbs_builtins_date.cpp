// The date and time functions, and FormatNumber / FormatCurrency / FormatPercent /
// FormatDateTime.
#include "vbs_builtins_impl.h"

#include "datetime.h"
#include "text.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

namespace platform::script::vbs {

namespace {

using Args = const Value*;

// Declared ahead of its definition because FnDateValue, further up, already needs it.
long long DayNumber(const DateParts& p);

// Reduces an object to its default value before converting. Null is for the callers to test first:
// most of them hand it back as the result, FnFormatDateTime raises an error.
double DateOf(Interp& in, const Value& v)
{
    return ToDate(Arg0(&v, 0), in.locale());
}

// Turns a serial that SplitDate refuses into a script error, so that callers can use the parts
// without a check of their own.
DateParts Split(double serial)
{
    DateParts p;
    if (!SplitDate(serial, p))
        Raise(kErrInvalidCall);
    return p;
}

// Local wall-clock time as a date serial.
double NowSerial()
{
    // The microseconds are dropped, so Now, Date and Time work in whole seconds.
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    double day;
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 stand for January 2024.
    MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &day);
    return JoinDateTime(day, MakeTime(local.tm_hour, local.tm_min, local.tm_sec));
}

Value FnNow(Interp&, Frame&, Args, int)
{
    return Value::Date(NowSerial());
}

Value FnDate(Interp&, Frame&, Args, int)
{
    return Value::Date(DayOf(NowSerial()));
}

Value FnTime(Interp&, Frame&, Args, int)
{
    return Value::Date(TimeOf(NowSerial()));
}

// Seconds since local midnight, as a Single.
Value FnTimer(Interp&, Frame&, Args, int)
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    // The integer division cuts the microseconds to hundredths before the floating-point one:
    // 987654 becomes 98, then 0.98. A Single still tells hundredths apart at the end of the day,
    // where its steps are 1/128.
    double seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (tv.tv_usec / 10000) / 100.0;
    return Value::Single(static_cast<float>(seconds));
}

// One body for Year to Second: kDateBuiltins instantiates it with the DateParts field to return.
// Null gives Null.
template <int DateParts::*Field>
Value FnPart(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    return IntegerResult(Split(DateOf(in, v)).*Field);
}

// The first day of the week from argument i, as 1 (Sunday) to 7. Omitted it is Sunday, whatever
// the locale says; an explicit 0 asks for the locale's choice.
int FirstDayArg(Interp& in, Args a, int count, int i)
{
    std::int32_t d = LongArg(in, a, count, i, 1);
    if (d < 0 || d > 7)
        Raise(kErrInvalidCall);
    if (d == 0) // the locale's first day of the week
        d = in.locale().mondayFirst ? 2 : 1;
    return d;
}

// The position of a weekday, 1 to 7, in a week that begins on firstDay. Adding 7 keeps the
// remainder from going negative: Sunday (1) in a week from Monday (2) gives (1 - 2 + 7) % 7 + 1 =
// 7.
int RelativeWeekday(int weekday, int firstDay)
{
    return (weekday - firstDay + 7) % 7 + 1;
}

Value FnWeekday(Interp& in, Frame&, Args a, int count)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    return IntegerResult(RelativeWeekday(Split(DateOf(in, v)).weekday, FirstDayArg(in, a, count, 1)));
}

// The number counts from the given first day, so the same number names different days: 1 is Sunday
// by default and Monday when the third argument is 2.
Value FnWeekdayName(Interp& in, Frame&, Args a, int count)
{
    std::int32_t n = ToLong(Arg0(a, 0), in.locale());
    if (n < 1 || n > 7)
        Raise(kErrInvalidCall);
    bool abbreviate = Given(a, count, 1) && ToBool(a[1], in.locale());
    int first = FirstDayArg(in, a, count, 2);
    // Both numbers are one-based and the name tables start at index 0 with Sunday. With first = 2,
    // n = 1 gives index 1 (Monday) and n = 7 wraps round to 0 (Sunday).
    int day = (n - 1 + first - 1) % 7;
    return Value::Str(abbreviate ? in.locale().daysShort[day] : in.locale().days[day]);
}

Value FnMonthName(Interp& in, Frame&, Args a, int count)
{
    std::int32_t n = ToLong(Arg0(a, 0), in.locale());
    if (n < 1 || n > 12)
        Raise(kErrInvalidCall);
    bool abbreviate = Given(a, count, 1) && ToBool(a[1], in.locale());
    return Value::Str(abbreviate ? in.locale().monthsShort[n - 1] : in.locale().months[n - 1]);
}

// The three numbers are not checked here: MakeDate decides which combinations make a date, and its
// refusal becomes the script error.
Value FnDateSerial(Interp& in, Frame&, Args a, int)
{
    double d;
    if (!MakeDate(ToLong(Arg0(a, 0), in.locale()), ToLong(Arg0(a, 1), in.locale()),
                  ToLong(Arg0(a, 2), in.locale()), &d))
        Raise(kErrInvalidCall);
    return Value::Date(d);
}

Value FnTimeSerial(Interp& in, Frame&, Args a, int)
{
    double t = MakeTime(ToLong(Arg0(a, 0), in.locale()), ToLong(Arg0(a, 1), in.locale()),
                        ToLong(Arg0(a, 2), in.locale()));
    // The time is joined to day 0. Large or negative arguments may lead out of that day, hence the
    // test against the whole range of dates.
    double d = JoinDateTime(0, t);
    if (!(d >= kMinDate && d <= kMaxDate))
        Raise(kErrInvalidCall);
    return Value::Date(d);
}

Value FnDateValue(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    // Going through the parts drops the time of day, so the result is midnight of that date.
    return Value::Date(static_cast<double>(DayNumber(Split(DateOf(in, v)))));
}

// Rebuilds the time from whole hours, minutes and seconds, which leaves the date out of the
// result.
Value FnTimeValue(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    DateParts p = Split(DateOf(in, v));
    return Value::Date(MakeTime(p.hour, p.minute, p.second));
}

// The units shared by DateAdd, DateDiff and DatePart. DayOfYear, Day and Weekday mean the same to
// DateAdd, but DateDiff counts whole weeks for Weekday, and DatePart gives three different
// numbers.
enum class Interval
{
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Weekday,
    Week,
    Hour,
    Minute,
    Second,
};

// Takes the argument as passed and reduces an object itself. Whole names are compared, ignoring
// case, so "w" and "ww" do not collide. Minutes are "n", because "m" is taken by months. An
// unknown name is an error, not a default.
Interval IntervalArg(Interp& in, const Value& v)
{
    static constexpr std::pair<std::u16string_view, Interval> kNames[] = {
        {u"yyyy", Interval::Year},   {u"q", Interval::Quarter}, {u"m", Interval::Month},
        {u"y", Interval::DayOfYear}, {u"d", Interval::Day},     {u"w", Interval::Weekday},
        {u"ww", Interval::Week},     {u"h", Interval::Hour},    {u"n", Interval::Minute},
        {u"s", Interval::Second}};
    String s = ToStr(Arg0(&v, 0), in.locale());
    for (const auto& [name, interval] : kNames)
        if (EqualsNoCase(name, s.view()))
            return interval;
    Raise(kErrInvalidCall);
}

// The day's serial as an integer, so that differences and week arithmetic are free of rounding.
// The parts have to be those of a real date, as Split delivers them, because MakeDate's answer is
// not tested.
long long DayNumber(const DateParts& p)
{
    double d;
    MakeDate(p.year, p.month, p.day, &d);
    return static_cast<long long>(d);
}

// Ranges from 0 to 86399 for a valid time: 13:30:15 gives 48615.
long long SecondOfDay(const DateParts& p)
{
    return p.hour * 3600 + p.minute * 60 + p.second;
}

double Checked(double d)
{
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(d >= kMinDate && d <= kMaxDate))
        Raise(kErrInvalidCall);
    return d;
}

// Reduces the interval to a count of months, days or seconds. Months need the calendar, days are
// added to the day number, and seconds may carry over into further days.
Value FnDateAdd(Interp& in, Frame&, Args a, int)
{
    // Read before the date is tested for Null, so a bad interval name is an error even when the
    // date is Null.
    Interval interval = IntervalArg(in, a[0]);
    // Fractions are cut towards zero: 1.9 adds 1 and -1.9 adds -1.
    double amount = std::trunc(ToDouble(Arg0(a, 1), in.locale()));
    Value dv = Arg0(a, 2);
    if (dv.IsNull())
        return dv;
    DateParts p = Split(DateOf(in, dv));
    // Keeps the conversion to an integer and the products below well inside 64 bits: 4e9 hours are
    // 1.44e13 seconds.
    if (std::fabs(amount) > 4e9)
        Raise(kErrInvalidCall);
    long long n = static_cast<long long>(amount);
    long long months = 0, days = 0, seconds = 0;
    switch (interval) {
    case Interval::Year:
        months = n * 12;
        break;
    case Interval::Quarter:
        months = n * 3;
        break;
    case Interval::Month:
        months = n;
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        days = n;
        break;
    case Interval::Week:
        days = n * 7;
        break;
    case Interval::Hour:
        seconds = n * 3600;
        break;
    case Interval::Minute:
        seconds = n * 60;
        break;
    case Interval::Second:
        seconds = n;
        break;
    }
    double day;
    if (months) {
        // The same day of the target month, or its last day when it is shorter.
        long long total = p.year * 12LL + (p.month - 1) + months;
        // Division rounding down, also for a negative total, so that the month comes out between 1
        // and 12: a total of -1 gives year -1 and month 12.
        long long year = total >= 0 ? total / 12 : -((11 - total) / 12);
        int month = static_cast<int>(total - year * 12) + 1;
        if (year < 100 || year > 9999)
            Raise(kErrInvalidCall);
        double first, next;
        MakeDate(year, month, 1, &first);
        MakeDate(year, month + 1, 1, &next);
        int length = static_cast<int>(next - first);
        // 31 January 2024 plus one month: February has a length of 29, so the day is first + 29 -
        // 1, the 29th.
        day = first + std::min(p.day, length) - 1;
    } else {
        day = static_cast<double>(DayNumber(p) + days);
    }
    long long secs = SecondOfDay(p) + seconds;
    // Rounds down as well, so that the remaining seconds lie between 0 and 86399: -1 gives -1 day
    // and 86399 seconds, the last second of the day before.
    long long extraDays = secs >= 0 ? secs / 86400 : -((86399 - secs) / 86400);
    secs -= extraDays * 86400;
    day += static_cast<double>(extraDays);
    return Value::Date(Checked(JoinDateTime(day, static_cast<double>(secs) / 86400.0)));
}

// The number of the day on which the week holding dayNumber begins. Day 100, a Wednesday (4), in
// weeks from Monday (2) gives 100 - 2 = 98.
long long WeekStart(long long dayNumber, int weekday, int firstDay)
{
    return dayNumber - (weekday - firstDay + 7) % 7;
}

// Counts the boundaries crossed between the two dates, not the time elapsed: 31 December to 1
// January is one year. Weekday is the exception. The result is negative when the second date is
// the earlier one.
Value FnDateDiff(Interp& in, Frame&, Args a, int count)
{
    Interval interval = IntervalArg(in, a[0]);
    Value v1 = Arg0(a, 1), v2 = Arg0(a, 2);
    if (v1.IsNull() || v2.IsNull())
        return Value::Null();
    DateParts p1 = Split(DateOf(in, v1)), p2 = Split(DateOf(in, v2));
    int firstDay = FirstDayArg(in, a, count, 3);
    long long d1 = DayNumber(p1), d2 = DayNumber(p2), r = 0;
    switch (interval) {
    case Interval::Year:
        r = p2.year - p1.year;
        break;
    case Interval::Quarter:
        // Quarters are numbered through from year 0: December 2023 is 8095 and January 2024 is
        // 8096, a difference of 1.
        r = (p2.year * 4LL + (p2.month - 1) / 3) - (p1.year * 4LL + (p1.month - 1) / 3);
        break;
    case Interval::Month:
        r = (p2.year * 12LL + p2.month) - (p1.year * 12LL + p1.month);
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        r = d2 - d1;
        break;
    case Interval::Weekday:
        // Full spans of seven days, cut towards zero: 13 days give 1 and -13 give -1.
        r = (d2 - d1) / 7;
        break;
    case Interval::Week:
        // Compares the starts of the two weeks, so Saturday to the next day, Sunday, is 1 in weeks
        // that begin on Sunday.
        r = (WeekStart(d2, p2.weekday, firstDay) - WeekStart(d1, p1.weekday, firstDay)) / 7;
        break;
    case Interval::Hour:
        r = (d2 * 24 + p2.hour) - (d1 * 24 + p1.hour);
        break;
    case Interval::Minute:
        r = (d2 * 1440 + p2.hour * 60 + p2.minute) - (d1 * 1440 + p1.hour * 60 + p1.minute);
        break;
    case Interval::Second:
        r = (d2 * 86400 + SecondOfDay(p2)) - (d1 * 86400 + SecondOfDay(p1));
        break;
    }
    // The result has to fit a Long. In seconds that is exceeded after some 68 years.
    if (r < INT32_MIN || r > INT32_MAX)
        Raise(kErrOverflow);
    return Value::Long(static_cast<std::int32_t>(r));
}

// The week of the year: week 1 holds 1 January (rule 1), the first four-day week
// (rule 2) or the first full week (rule 3).
int WeekOfYear(const DateParts& p, int firstDay, int rule)
{
    // A day before the start of week 1 belongs to the last week of the year before, so the search
    // goes back a year and counts from there.
    for (int year = p.year;; --year) {
        double jan1;
        MakeDate(year, 1, 1, &jan1);
        DateParts j = Split(jan1);
        // How many days of the week holding 1 January lie before it, 0 to 6.
        int offset = (j.weekday - firstDay + 7) % 7;
        long long start = static_cast<long long>(jan1) - offset;
        // More than three such days leave fewer than four in January. Under rule 2 with weeks from
        // Monday, 1 January 2021, a Friday, has offset 4, so week 1 starts on the 4th. The 1st is
        // then counted from 30 December 2019: 368 / 7 + 1 = week 53.
        if ((rule == 2 && offset > 3) || (rule == 3 && offset > 0))
            start += 7;
        long long day = DayNumber(p);
        if (day >= start)
            return static_cast<int>((day - start) / 7) + 1;
        if (year <= 100)
            return 1;
    }
}

Value FnDatePart(Interp& in, Frame&, Args a, int count)
{
    Interval interval = IntervalArg(in, a[0]);
    Value v = Arg0(a, 1);
    if (v.IsNull())
        return v;
    DateParts p = Split(DateOf(in, v));
    // The first day and the week rule are checked whatever the interval, so a bad value is an
    // error even where it has no influence, as with "yyyy".
    int firstDay = FirstDayArg(in, a, count, 2);
    std::int32_t rule = LongArg(in, a, count, 3, 1);
    if (rule < 0 || rule > 3)
        Raise(kErrInvalidCall);
    if (rule == 0)
        rule = 1;
    switch (interval) {
    case Interval::Year:
        return IntegerResult(p.year);
    case Interval::Quarter:
        return IntegerResult((p.month - 1) / 3 + 1);
    case Interval::Month:
        return IntegerResult(p.month);
    case Interval::DayOfYear:
        return IntegerResult(p.dayOfYear);
    case Interval::Day:
        return IntegerResult(p.day);
    case Interval::Weekday:
        return IntegerResult(RelativeWeekday(p.weekday, firstDay));
    case Interval::Week:
        return IntegerResult(WeekOfYear(p, firstDay, rule));
    case Interval::Hour:
        return IntegerResult(p.hour);
    case Interval::Minute:
        return IntegerResult(p.minute);
    case Interval::Second:
        return IntegerResult(p.second);
    }
    return Value();
}

Value FnFormatDateTime(Interp& in, Frame&, Args a, int count)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        Raise(kErrInvalidNull);
    double d = DateOf(in, v);
    // Called for its check alone: a serial that cannot be split raises an error before anything is
    // formatted.
    Split(d);
    const Locale& l = in.locale();
    switch (LongArg(in, a, count, 1, 0)) {
    case 0:
        return Value::Str(FormatDateGeneral(d, l));
    case 1:
        return Value::Str(FormatDate(d, DateForm::LongDate, l));
    case 2:
        return Value::Str(FormatDate(d, DateForm::ShortDate, l));
    case 3:
        return Value::Str(FormatDate(d, DateForm::LongTime, l));
    case 4:
        return Value::Str(FormatDate(d, DateForm::ShortTime, l));
    default:
        Raise(kErrInvalidCall);
    }
}

// ---- FormatNumber, FormatCurrency, FormatPercent ----

struct NumberStyle
{
    int digits;
    // When false, 0.5 with two digits becomes .50.
    bool leadingZero;
    // A negative amount stands in parentheses instead of carrying a minus sign.
    bool parens;
    bool group;
};

// A tristate argument: -1 true, 0 false, -2 (or missing) the default.
bool Tristate(Interp& in, Args a, int count, int i, bool fallback)
{
    if (!Given(a, count, i))
        return fallback;
    std::int32_t v = ToLong(a[i], in.locale());
    // Any number other than 0 and -2 counts as true, not just -1.
    return v == -2 ? fallback : v != 0;
}

// Reads the options that the three number formats share, at positions 1 to 4. The default for
// parentheses comes from the caller, because FormatCurrency takes it from the locale.
NumberStyle StyleArgs(Interp& in, Args a, int count, bool parensDefault)
{
    NumberStyle s;
    // Omitting the digits and passing -1 are the same: two digits.
    s.digits = LongArg(in, a, count, 1, -1);
    if (s.digits == -1)
        s.digits = 2;
    if (s.digits < 0 || s.digits > 255)
        Raise(kErrInvalidCall);
    s.leadingZero = Tristate(in, a, count, 2, true);
    s.parens = Tristate(in, a, count, 3, parensDefault);
    s.group = Tristate(in, a, count, 4, true);
    return s;
}

// The digits of |value| with the locale's separators.
std::u16string Digits(double value, const NumberStyle& s, const Locale& l, bool* negative)
{
    std::string fixed = FixedDigits(value, s.digits, false);
    *negative = !fixed.empty() && fixed[0] == '-';
    // The sign is taken off and reported through negative, since each caller places it
    // differently.
    if (*negative)
        fixed.erase(0, 1);
    std::size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    std::u16string out;
    // The lone zero is dropped only when decimals follow, so a zero without decimals never becomes
    // an empty text.
    if (!(whole == "0" && !s.leadingZero && s.digits > 0)) {
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // A separator goes in wherever the digits left are a multiple of three: 1234567 gets
            // one with six left and one with three left.
            if (s.group && i > 0 && (whole.size() - i) % 3 == 0)
                out.push_back(l.group);
            out.push_back(static_cast<char16_t>(whole[i]));
        }
    }
    if (point != std::string::npos) {
        out.push_back(l.decimal);
        for (std::size_t i = point + 1; i < fixed.size(); ++i)
            out.push_back(static_cast<char16_t>(fixed[i]));
    }
    return out;
}

double NumberArg(Interp& in, const Value& v0)
{
    Value v = Arg0(&v0, 0);
    if (v.IsNull())
        Raise(kErrInvalidNull);
    return ToDouble(v, in.locale());
}

Value FnFormatNumber(Interp& in, Frame&, Args a, int count)
{
    double value = NumberArg(in, a[0]);
    NumberStyle s = StyleArgs(in, a, count, false);
    bool negative;
    std::u16string digits = Digits(value, s, in.locale(), &negative);
    if (!negative)
        return Value::Str(digits);
    return Value::Str(s.parens ? u"(" + digits + u")" : u"-" + digits);
}

Value FnFormatPercent(Interp& in, Frame&, Args a, int count)
{
    // Scaled before rounding, so that the digits count for the percentage: 0.125 with one digit is
    // 12.5%.
    double value = NumberArg(in, a[0]) * 100;
    NumberStyle s = StyleArgs(in, a, count, false);
    bool negative;
    std::u16string digits = Digits(value, s, in.locale(), &negative) + u"%";
    if (!negative)
        return Value::Str(digits);
    return Value::Str(s.parens ? u"(" + digits + u")" : u"-" + digits);
}

Value FnFormatCurrency(Interp& in, Frame&, Args a, int count)
{
    const Locale& l = in.locale();
    double value = NumberArg(in, a[0]);
    NumberStyle s = StyleArgs(in, a, count, l.currencyNegative == 0);
    bool negative;
    std::u16string n = Digits(value, s, l, &negative);
    std::u16string c(l.currency);
    // The locale's form for a positive amount. It also serves the parenthesised form and the
    // negative patterns not listed below.
    auto positive = [&]() -> std::u16string {
        switch (l.currencyPositive) {
        case 1:
            return n + c;
        case 2:
            return c + u" " + n;
        case 3:
            return n + u" " + c;
        default:
            return c + n;
        }
    };
    if (!negative)
        return Value::Str(positive());
    if (s.parens)
        return Value::Str(u"(" + positive() + u")");
    // Each case places the minus sign, the amount and the currency text in its own order; the
    // default puts the minus sign before the positive form.
    switch (l.currencyNegative) {
    case 2:
        return Value::Str(c + u"-" + n);
    case 5:
        return Value::Str(u"-" + n + c);
    case 8:
        return Value::Str(u"-" + n + u" " + c);
    case 9:
        return Value::Str(u"-" + c + u" " + n);
    case 12:
        return Value::Str(c + u" -" + n);
    default:
        return Value::Str(u"-" + positive());
    }
}

// CallBuiltin checks the argument count against the two numbers before it calls, so the functions
// read their required arguments without testing count.
const Builtin kDateBuiltins[] = {
    {u"Now", 0, 0, FnNow, true},
    {u"Date", 0, 0, FnDate, true},
    {u"Time", 0, 0, FnTime, true},
    {u"Timer", 0, 0, FnTimer, true},
    {u"Year", 1, 1, FnPart<&DateParts::year>, true},
    {u"Month", 1, 1, FnPart<&DateParts::month>, true},
    {u"Day", 1, 1, FnPart<&DateParts::day>, true},
    {u"Hour", 1, 1, FnPart<&DateParts::hour>, true},
    {u"Minute", 1, 1, FnPart<&DateParts::minute>, true},
    {u"Second", 1, 1, FnPart<&DateParts::second>, true},
    {u"Weekday", 1, 2, FnWeekday, true},
    {u"WeekdayName", 1, 3, FnWeekdayName, true},
    {u"MonthName", 1, 2, FnMonthName, true},
    {u"DateSerial", 3, 3, FnDateSerial, true},
    {u"TimeSerial", 3, 3, FnTimeSerial, true},
    {u"DateValue", 1, 1, FnDateValue, true},
    {u"TimeValue", 1, 1, FnTimeValue, true},
    {u"DateAdd", 3, 3, FnDateAdd, true},
    {u"DateDiff", 3, 5, FnDateDiff, true},
    {u"DatePart", 2, 4, FnDatePart, true},
    {u"FormatDateTime", 1, 2, FnFormatDateTime, true},
};

const Builtin kFormatBuiltins[] = {
    {u"FormatNumber", 1, 5, FnFormatNumber, true},
    {u"FormatCurrency", 1, 5, FnFormatCurrency, true},
    {u"FormatPercent", 1, 5, FnFormatPercent, true},
};

} // namespace

std::span<const Builtin> DateBuiltins()
{
    return kDateBuiltins;
}

std::span<const Builtin> FormatBuiltins()
{
    return kFormatBuiltins;
}

} // namespace platform::script::vbs
