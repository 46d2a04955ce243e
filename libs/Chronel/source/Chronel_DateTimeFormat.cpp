// The written forms of DateTime: the pattern formatter and the display form.
#include "Chronel_DateTime.h"
#include "Chronel_DisplayText.h"

#include "Chronel_LocaleCache.h"
#include "Chronel_SystemTime.h"
#include "Chronel_TextHelpers.h"

#include <Faulter_Errors.h>

#include <platform/datefmt.h>
#include <platform/syserror.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Chronel {

using namespace Private;

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The token at p: exact letters, or letters in any case.
template <class C>
bool At(const C* p, const C* end, const char* token, bool anyCase)
{
    for (; *token; ++token, ++p) {
        if (p == end || *p > 0x7F)
            return false;
        const char c = static_cast<char>(*p);
        if (anyCase ? Lower(c) != *token : c != *token)
            return false;
    }
    return true;
}

struct Fields
{
    int year, month, day, hour, minute, second, ms;
};

// The pattern tokens in the order they are tried; the first that matches wins.
enum class Token
{
    SepDate,
    SepTime,
    Year4,
    Year3,
    Year2,
    MonthLong,
    MonthShort,
    Month2,
    Month,
    Day2,
    Day,
    Hour2,
    Hour,
    Millis,
    Minute2,
    Minute,
    Second2,
    Second
};

struct TokenRule
{
    const char* text;
    bool anyCase;
    Token token;
};

constexpr TokenRule kTokens[] = {
    {"/", false, Token::SepDate},      {":", false, Token::SepTime}, {"yyyy", true, Token::Year4},
    {"yyy", true, Token::Year3},       {"yy", true, Token::Year2},   {"MMMM", false, Token::MonthLong},
    {"MMM", false, Token::MonthShort}, {"MM", false, Token::Month2}, {"M", false, Token::Month},
    {"dd", true, Token::Day2},         {"d", true, Token::Day},      {"hh", true, Token::Hour2},
    {"h", true, Token::Hour},          {"ms", true, Token::Millis},  {"mm", false, Token::Minute2},
    {"m", false, Token::Minute},       {"ss", true, Token::Second2}, {"s", true, Token::Second},
};

template <class C>
void FormatPattern(std::basic_string<C>& out, const Fields& f, const C* pattern, int length, LCID locale)
{
    const auto& texts = GetLocaleTexts(locale).For<C>();
    const C* p = pattern;
    const C* end = pattern + (length > 0 ? length : 0);
    while (p < end) {
        const TokenRule* rule = nullptr;
        for (const TokenRule& r : kTokens)
            if (At(p, end, r.text, r.anyCase)) {
                rule = &r;
                break;
            }
        if (!rule) {
            out.push_back(*p++);
            continue;
        }
        p += std::char_traits<char>::length(rule->text);
        switch (rule->token) {
        case Token::SepDate:
            out.push_back(texts.sepDate);
            break;
        case Token::SepTime:
            out.push_back(texts.sepTime);
            break;
        case Token::Year4:
            PutNumber(out, f.year, 4);
            break;
        case Token::Year3:
            PutNumber(out, f.year % 1000, 3);
            break;
        case Token::Year2:
            PutNumber(out, f.year % 100, 2);
            break;
        case Token::MonthLong:
            PutText(out, texts.longMonths[f.month - 1]);
            break;
        case Token::MonthShort:
            PutText(out, texts.shortMonths[f.month - 1]);
            break;
        case Token::Month2:
            PutNumber(out, f.month, 2);
            break;
        case Token::Month:
            PutNumber(out, f.month, 0);
            break;
        case Token::Day2:
            PutNumber(out, f.day, 2);
            break;
        case Token::Day:
            PutNumber(out, f.day, 0);
            break;
        case Token::Hour2:
            PutNumber(out, f.hour, 2);
            break;
        case Token::Hour:
            PutNumber(out, f.hour, 0);
            break;
        case Token::Millis:
            PutNumber(out, f.ms, 3);
            break;
        case Token::Minute2:
            PutNumber(out, f.minute, 2);
            break;
        case Token::Minute:
            PutNumber(out, f.minute, 0);
            break;
        case Token::Second2:
            PutNumber(out, f.second, 2);
            break;
        case Token::Second:
            PutNumber(out, f.second, 0);
            break;
        }
    }
}

Fields SplitFields(const DateTime& value)
{
    Fields f{};
    value.Split(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms);
    return f;
}

int DateFormatCall(const SYSTEMTIME& t, LCID locale, const char16_t* picture, std::uint32_t flags,
                   char16_t* out, int size)
{
    return platform::GetDateFormatW(locale, flags, t, picture, out, size);
}

int DateFormatCall(const SYSTEMTIME& t, LCID locale, const char* picture, std::uint32_t flags, char* out,
                   int size)
{
    return platform::GetDateFormatA(locale, flags, t, picture, out, size);
}

int TimeFormatCall(const SYSTEMTIME& t, LCID locale, char16_t* out, int size)
{
    return platform::GetTimeFormatW(locale, platform::TIME_FORCE24HOURFORMAT | platform::TIME_NOTIMEMARKER, t,
                                    nullptr, out, size);
}

int TimeFormatCall(const SYSTEMTIME& t, LCID locale, char* out, int size)
{
    return platform::GetTimeFormatA(locale, platform::TIME_FORCE24HOURFORMAT | platform::TIME_NOTIMEMARKER, t,
                                    nullptr, out, size);
}

// The count written without the terminator; a failure raises the system's error.
int Checked(int written)
{
    if (written <= 0)
        Faulter::CheckSysError(platform::GetLastError() ? platform::GetLastError()
                                                        : platform::err::InvalidParameter);
    return written - 1;
}

template <class C>
int FormatDateT(const SYSTEMTIME& t, LCID locale, C* buffer, int size)
{
    if (t.wYear == 0 && t.wMonth == 0 && t.wDay == 0)
        return 0;
    static constexpr C kGerman[] = {'d', 'd', '.', 'M', 'M', '.', 'y', 'y', 'y', 'y', 0};
    if (locale == 1031)
        return Checked(DateFormatCall(t, locale, kGerman, 0, buffer, size));
    return Checked(
        DateFormatCall(t, locale, static_cast<const C*>(nullptr), platform::DATE_SHORTDATE, buffer, size));
}

template <class C>
int FormatTimeT(const SYSTEMTIME& t, LCID locale, C* buffer, int size)
{
    if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
        return 0;
    return Checked(TimeFormatCall(t, locale, buffer, size));
}

// Room for one part of the display form (date or time) with its terminator.
constexpr int kPartRoom = 63;

// The display form of a simple picture without the locale layer, at out: the
// count written, or -1 for pictures it cannot do, for years the locale layer
// refuses and for texts longer than a part's room.
template <class C>
int FormatPicture(C* out, const CompiledPicture& picture, const SYSTEMTIME& t)
{
    if (!picture.simple || t.wYear < 1 || t.wYear > 9999 ||
        picture.bound >= static_cast<std::size_t>(kPartRoom))
        return -1;
    // In the order of PictureStep::Field; every one below 100.
    const unsigned fields[] = {t.wDay, t.wMonth, t.wYear % 100u, t.wHour, t.wMinute, t.wSecond};
    C* p = out;
    for (const PictureStep& step : picture.steps) {
        const unsigned value = fields[step.field];
        switch (step.kind) {
        case PictureStep::text:
            for (std::size_t i = 0; i < step.count; ++i)
                *p++ = static_cast<C>(step.units[i]);
            break;
        case PictureStep::digits:
            if (value >= 10)
                *p++ = static_cast<C>('0' + value / 10);
            *p++ = static_cast<C>('0' + value % 10);
            break;
        case PictureStep::padded:
            p[0] = static_cast<C>('0' + value / 10);
            p[1] = static_cast<C>('0' + value % 10);
            p += 2;
            break;
        case PictureStep::year:
            p[0] = static_cast<C>('0' + t.wYear / 1000);
            p[1] = static_cast<C>('0' + t.wYear / 100 % 10);
            p[2] = static_cast<C>('0' + value / 10);
            p[3] = static_cast<C>('0' + value % 10);
            p += 4;
            break;
        }
    }
    return static_cast<int>(p - out);
}

// The date part of the display form that a thread made last, of a simple picture:
// the texts of one day share it. Kept for each locale's texts (which live as long
// as the process) and character type.
//
// Beside it the display forms of the two seconds made last, up to their seconds, of
// simple pictures and with a clock that shows whatever the milliseconds: the stamps
// of a document and the moment it is written mostly fall into two seconds, and
// differ in their milliseconds alone. A new second takes the place of the one found
// or made longer ago.
template <class C>
struct SecondText
{
    const LocaleTexts* texts = nullptr;
    std::uint64_t second = 0;
    int length = 0;
    C units[2 * kPartRoom + 1] = {};
};

template <class C>
struct DayText
{
    const LocaleTexts* texts = nullptr;
    std::uint64_t day = 0;
    SYSTEMTIME date{}; // the day's year, month, day and day of the week
    int length = 0;
    C units[kPartRoom] = {};
    SecondText<C> seconds[2];
    int older = 0; // the entry of `seconds` a new second takes
};

// Most texts up to the seconds are this short: they are copied in one block of this
// many units, which the room of the text and of a kept one both hold.
constexpr int kShortSecondText = 32;

template <class C>
DayText<C>& LastDayText()
{
    // Chronel is loaded with the programs that use it, never later with dlopen.
    [[gnu::tls_model("initial-exec")]] constinit thread_local DayText<C> last;
    return last;
}

// The date, a space, the time, the separator and three digits.
constexpr int kDisplayRoom = 2 * kPartRoom + 8;
static_assert(kDisplayTextRoom == kDisplayRoom);

// The display form put together in `text`, which has room for kDisplayRoom units; its
// length. In line in its two users: the narrow string and PutDisplayText, through
// which the wide string is made.
template <class C>
[[gnu::always_inline]] inline int DisplayUnits(const DateTime& value, LCID locale, C* text)
{
    FILETIME time{};
    value.CopyTo(time);
    const std::uint64_t ticks = static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    const LocaleTexts& texts = GetLocaleTexts(locale);
    SYSTEMTIME t{};
    int length = 0;
    DayText<C>& last = LastDayText<C>();
    const std::uint64_t second = ticks / static_cast<std::uint64_t>(kTicksPerSecond);
    const int found = last.seconds[0].texts == &texts && last.seconds[0].second == second   ? 0
                      : last.seconds[1].texts == &texts && last.seconds[1].second == second ? 1
                                                                                            : -1;
    if (found >= 0) {
        const SecondText<C>& kept = last.seconds[found];
        last.older = 1 - found;
        length = kept.length;
        if (length <= kShortSecondText)
            std::copy_n(kept.units, kShortSecondText, text);
        else
            std::copy_n(kept.units, length, text);
        const auto milliseconds = static_cast<unsigned>(ticks % static_cast<std::uint64_t>(kTicksPerSecond) /
                                                        static_cast<std::uint64_t>(kTicksPerMillisecond));
        if (milliseconds != 0) {
            text[length++] = texts.For<C>().sepTime;
            length = static_cast<int>(PutDigits(text + length, milliseconds, 3) - text);
        }
        return length;
    }
    const std::uint64_t day = ticks / static_cast<std::uint64_t>(kTicksPerDay);
    bool simple = true; // the date and the time both of their pictures
    // Only days up to the year 9999 are kept: the tick count of a kept day has a
    // broken-down time.
    if (last.texts == &texts && last.day == day) {
        t = last.date;
        PutTimeOfDay(ticks, t);
        length = last.length;
        std::copy_n(last.units, length, text);
    } else {
        value.CopyTo(t);
        length = FormatPicture(text, texts.datePicture, t);
        if (length >= 0) {
            last.texts = &texts;
            last.day = day;
            last.date = SYSTEMTIME{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, 0, 0, 0, 0};
            last.length = length;
            std::copy_n(text, length, last.units);
        } else {
            length = FormatDateT(t, locale, text, kPartRoom);
            simple = false;
        }
    }
    // Milliseconds after midnight get the clock as well, so that the text reads
    // back ("00:00:00:045", not a lone ":045").
    const bool clock = t.wHour != 0 || t.wMinute != 0 || t.wSecond != 0 || t.wMilliseconds != 0;
    if (!clock)
        return length;
    if (length != 0)
        text[length++] = C(' ');
    int timeLength = FormatPicture(text + length, texts.timePicture, t);
    if (timeLength < 0) {
        timeLength = Checked(TimeFormatCall(t, locale, text + length, kPartRoom));
        simple = false;
    }
    length += timeLength;
    // A clock shown for the second itself serves every millisecond of it.
    if (simple && (t.wHour != 0 || t.wMinute != 0 || t.wSecond != 0)) {
        SecondText<C>& made = last.seconds[last.older];
        last.older = 1 - last.older;
        made.texts = &texts;
        made.second = second;
        made.length = length;
        std::copy_n(text, length, made.units);
    }
    if (t.wMilliseconds != 0) {
        text[length++] = texts.For<C>().sepTime;
        length = static_cast<int>(PutDigits(text + length, t.wMilliseconds, 3) - text);
    }
    return length;
}

// The text is put together in one buffer of the stack and becomes a string once.
template <class C>
Textura::StringT<C> DisplayText(const DateTime& value, LCID locale)
{
    C text[kDisplayRoom];
    int length = 0;
    if constexpr (std::is_same_v<C, char16_t>)
        length = PutDisplayText(value, locale, text);
    else
        length = DisplayUnits(value, locale, text);
    return Textura::StringT<C>(text, length);
}

} // namespace

void DateTime::FormatT(Textura::StringT<char>& out, const char* pattern, int length, LCID locale) const
{
    std::string text;
    text.reserve(32);
    FormatPattern(text, SplitFields(*this), pattern, length, locale);
    out = ToString(text);
}

void DateTime::FormatT(Textura::StringT<char16_t>& out, const char16_t* pattern, int length,
                       LCID locale) const
{
    std::u16string text;
    text.reserve(32);
    FormatPattern(text, SplitFields(*this), pattern, length, locale);
    out = ToString(text);
}

Textura::StringT<char> DateTime::Format(const char* pattern, int length, LCID locale) const
{
    Textura::StringT<char> out;
    FormatT(out, pattern, length, locale);
    return out;
}

Textura::StringT<char16_t> DateTime::Format(const char16_t* pattern, int length, LCID locale) const
{
    Textura::StringT<char16_t> out;
    FormatT(out, pattern, length, locale);
    return out;
}

Textura::StringT<char> DateTime::Format(const char* pattern, LCID locale) const
{
    return Format(pattern, Textura::StrLen(pattern), locale);
}

Textura::StringT<char16_t> DateTime::Format(const char16_t* pattern, LCID locale) const
{
    return Format(pattern, Textura::StrLen(pattern), locale);
}

Textura::StringT<char> DateTime::ToStringA(LCID locale) const
{
    return DisplayText<char>(*this, locale);
}

Textura::StringT<char16_t> DateTime::ToStringW(LCID locale) const
{
    return DisplayText<char16_t>(*this, locale);
}

int PutDisplayText(const DateTime& value, LCID locale, char16_t* out)
{
    return DisplayUnits(value, locale, out);
}

int FormatDate(SYSTEMTIME& time, LCID locale, char* buffer, int size)
{
    return FormatDateT(time, locale, buffer, size);
}

int FormatDate(SYSTEMTIME& time, LCID locale, char16_t* buffer, int size)
{
    return FormatDateT(time, locale, buffer, size);
}

int FormatTime(SYSTEMTIME& time, LCID locale, char* buffer, int size)
{
    return FormatTimeT(time, locale, buffer, size);
}

int FormatTime(SYSTEMTIME& time, LCID locale, char16_t* buffer, int size)
{
    return FormatTimeT(time, locale, buffer, size);
}

} // namespace Chronel
