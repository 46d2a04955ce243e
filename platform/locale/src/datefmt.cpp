// Date and time pictures.
#include "platform/datefmt.h"

#include "locale_internal.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Turns a date or time into text by following a picture, either the caller's or the locale's own.
// SplitPicture cuts the picture into parts, and FormatDateText or FormatTimeText checks the input
// and then writes the parts out in order. Both return an error code and put the text in a
// reference argument. The wide and narrow calls reach them through FormatWide and FormatNarrow,
// which check the output buffer first, while FormatDate and FormatTime return the string directly.
// Failures are reported through SetLastError with a result of 0 or an empty string.
constexpr std::uint32_t kNoUserOverride = 0x80000000;
constexpr std::uint32_t kDateReadingFlags = 0x10 | 0x20 | 0x40; // LTR/RTL reading, auto layout: no effect
constexpr std::uint32_t kDateKinds = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH;
constexpr std::uint32_t kTimeFlags =
    TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12 because it indexes the table. FormatDateText tests the month before
// its short-circuit check gets here.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday, proleptic Gregorian calendar.
int DayOfWeek(int year, int month, int day)
{
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the previous year, so a leap day is added only from
    // March on. For 2024-02-29 the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, a
    // Thursday.
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// A picture split into fields (runs of one picture letter) and literal text.
struct Part
{
    // When true, letter and run are set and text is empty; when false, only text counts.
    bool field;
    char16_t letter;
    std::size_t run;
    std::u16string text; // literal text
};

// Only characters in letters become fields; anything else is kept as text, so a date picture
// passes an H through unchanged. The picture "h 'o''clock'" gives a field h with run 1 and one
// literal " o'clock".
std::vector<Part> SplitPicture(std::u16string_view picture, std::u16string_view letters)
{
    std::vector<Part> parts;
    auto literal = [&](char16_t c) {
        // Neighbouring literal characters join one part, quoted or not, so two literal parts never
        // stand side by side. DropFields relies on this to remove a whole separator by erasing one
        // part.
        if (parts.empty() || parts.back().field)
            parts.push_back({false, 0, 0, {}});
        parts.back().text += c;
    };
    for (std::size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        if (c == u'\'') {
            // Quoted text; '' stands for one quote, inside quotes or out.
            ++i;
            if (i < picture.size() && picture[i] == u'\'') {
                literal(u'\'');
                ++i;
                continue;
            }
            // A quote that is never closed takes the rest of the picture as literal text.
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(picture[i++]);
            }
            continue;
        }
        if (letters.find(c) == std::u16string_view::npos) {
            literal(c);
            ++i;
            continue;
        }
        // A run ends at the first different letter, so "ddMM" gives two fields even without a
        // separator.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        parts.push_back({true, c, run, {}});
        i += run;
    }
    return parts;
}

// Drops the fields of one letter with the literal text before them (or after
// them, for a field that opens the picture).
void DropFields(std::vector<Part>& parts, char16_t letter)
{
    for (std::size_t i = 0; i < parts.size();) {
        if (!parts[i].field || parts[i].letter != letter) {
            ++i;
            continue;
        }
        // For "h:mm:ss tt", dropping s removes ":" and "ss" and leaves "h:mm tt"; dropping m as
        // well leaves "h tt".
        if (i > 0 && !parts[i - 1].field) {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // After the erase, the part that followed the field sits at i - 1, so the index steps
            // back to avoid skipping it.
            --i;
        } else if (i + 1 < parts.size() && !parts[i + 1].field) {
            // Reached when the field comes first or directly follows another field. "tt h:mm"
            // without its marker becomes "h:mm", with no leading space.
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i),
                        parts.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void AppendNumber(std::u16string& out, int value, int width)
{
    char digits[16];
    // The width is a minimum filled with zeros: 5 gives "5" at width 1 and "05" at width 2, while
    // 12 at width 1 is still "12".
    std::snprintf(digits, sizeof digits, "%0*d", width, value);
    for (const char* p = digits; *p; ++p)
        out += static_cast<char16_t>(*p);
}

std::u16string Item(LCID lcid, LCTYPE item)
{
    std::u16string value;
    detail::LookUpLocaleItem(lcid, item, value);
    return value;
}

// The date text, or an error code.
std::uint32_t FormatDateText(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char16_t* picture,
                             std::u16string& out)
{
    lcid = ResolveLCID(lcid);
    if (!IsValidLocale(lcid))
        return err::InvalidParameter;
    // The kind bits choose which of the locale's own pictures is used, so they are refused
    // together with a caller's picture. At most one may be set: kinds & (kinds - 1) clears the
    // lowest bit, and anything left means two or more. The reading flags and kNoUserOverride are
    // accepted but change nothing here.
    std::uint32_t kinds = flags & kDateKinds;
    if ((flags & ~(kDateKinds | kDateReadingFlags | kNoUserOverride)) != 0 || (picture && kinds != 0) ||
        (kinds & (kinds - 1)) != 0)
        return err::InvalidFlags;
    int year = date.wYear, month = date.wMonth, day = date.wDay;
    // The order matters: the month is known to be in range before DaysInMonth uses it. The weekday
    // field of the input is not consulted, as the weekday is computed from the date.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return err::InvalidParameter;

    // Declared outside the if because picture points into it until the split is done.
    std::u16string ownPicture;
    if (!picture) {
        ownPicture = Item(lcid, kinds == DATE_LONGDATE    ? LOCALE_SLONGDATE
                                : kinds == DATE_YEARMONTH ? LOCALE_SYEARMONTH
                                                          : LOCALE_SSHORTDATE);
        picture = ownPicture.c_str();
    }
    std::vector<Part> parts = SplitPicture(picture, u"dMyg");
    // A day number anywhere in the picture, before or after the month, selects the other form of
    // the full month name. Weekday names (ddd and longer) don't count, so "dddd MMMM" uses the
    // plain month name.
    bool withDay = std::any_of(parts.begin(), parts.end(),
                               [](const Part& p) { return p.field && p.letter == u'd' && p.run <= 2; });
    // Sunday 0 becomes 6 and Thursday 4 becomes 3, which is then added to the item number of the
    // first day name.
    int weekday = (DayOfWeek(year, month, day) + 6) % 7; // Monday = 0, as the day-name items count

    out.clear();
    for (const Part& part : parts) {
        if (!part.field) {
            out += part.text;
            continue;
        }
        switch (part.letter) {
        case u'd':
            if (part.run <= 2)
                AppendNumber(out, day, static_cast<int>(part.run));
            else
                out += Item(lcid, (part.run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + weekday);
            break;
        case u'M':
            if (part.run <= 2)
                AppendNumber(out, month, static_cast<int>(part.run));
            else if (part.run == 3)
                out += Item(lcid, LOCALE_SABBREVMONTHNAME1 + month - 1);
            else
                out += withDay ? detail::MonthNameNextToDay(lcid, month)
                               : Item(lcid, LOCALE_SMONTHNAME1 + month - 1);
            break;
        case u'y':
            // For 2005, "y" gives "5" and "yy" gives "05"; three or more letters give all four
            // digits, so the year 987 becomes "0987".
            if (part.run <= 2)
                AppendNumber(out, year % 100, static_cast<int>(part.run));
            else
                AppendNumber(out, year, 4);
            break;
        case u'g':
            out += detail::EraName(lcid);
            break;
        }
    }
    return err::Success;
}

// Unlike the date flags, the time flags also apply to a picture the caller supplies, because they
// act on the split parts.
std::uint32_t FormatTimeText(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char16_t* picture,
                             std::u16string& out)
{
    lcid = ResolveLCID(lcid);
    if (!IsValidLocale(lcid))
        return err::InvalidParameter;
    if ((flags & ~(kTimeFlags | kNoUserOverride)) != 0)
        return err::InvalidFlags;
    int hour = time.wHour, minute = time.wMinute, second = time.wSecond;
    if (hour > 23 || minute > 59 || second > 59 || time.wMilliseconds > 999)
        return err::InvalidParameter;

    std::u16string ownPicture;
    if (!picture) {
        ownPicture = Item(lcid, LOCALE_STIMEFORMAT);
        picture = ownPicture.c_str();
    }
    std::vector<Part> parts = SplitPicture(picture, u"hHmst");
    // Leaving out minutes implies leaving out seconds, so either flag drops the s fields.
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
        DropFields(parts, u's');
    if (flags & TIME_NOMINUTESORSECONDS)
        DropFields(parts, u'm');
    if (flags & TIME_NOTIMEMARKER)
        DropFields(parts, u't');
    bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    // The marker depends on the hour alone. Forcing 24 hours does not remove it, so "h:mm tt" at
    // 13:05 gives 13:05 followed by the marker unless TIME_NOTIMEMARKER is set too.
    std::u16string marker = Item(lcid, hour < 12 ? LOCALE_S1159 : LOCALE_S2359);

    out.clear();
    for (const Part& part : parts) {
        if (!part.field) {
            out += part.text;
            continue;
        }
        int width = part.run >= 2 ? 2 : 1;
        switch (part.letter) {
        case u'h':
            // On the 12-hour clock, 0 and 12 both show as 12, and 13 shows as 1. The force flag
            // makes h behave like H.
            AppendNumber(out, force24 ? hour : (hour % 12 == 0 ? 12 : hour % 12), width);
            break;
        case u'H':
            AppendNumber(out, hour, width);
            break;
        case u'm':
            AppendNumber(out, minute, width);
            break;
        case u's':
            AppendNumber(out, second, width);
            break;
        case u't':
            // A single t takes the first code unit; an empty marker stays empty, as substr(0, 1)
            // is valid on an empty string.
            out += part.run == 1 ? marker.substr(0, 1) : marker;
            break;
        }
    }
    return err::Success;
}

// The four Windows calls: format(picture, text) makes the text from a wide
// picture; narrow pictures and results are in the locale's ANSI code page.
template <class Format>
int FormatWide(const char16_t* picture, Format format, char16_t* out, int cch)
{
    if (!detail::CheckOutBuffer(out, cch))
        return 0;
    std::u16string text;
    // Any nonzero code is a failure, so this test needs err::Success to be 0.
    if (std::uint32_t error = format(picture, text)) {
        SetLastError(error);
        return 0;
    }
    return detail::CopyOut<char16_t>(text, out, cch);
}

// The same code page decodes the picture and encodes the result.
template <class Format>
int FormatNarrow(LCID lcid, const char* picture, Format format, char* out, int cch)
{
    if (!detail::CheckOutBuffer(out, cch))
        return 0;
    std::uint32_t codePage = detail::AnsiCodePage(lcid);
    std::u16string widePicture = picture ? Decode(codePage, picture) : std::u16string();
    std::u16string text;
    // A null picture must stay null, since null selects the locale's own picture, whereas an empty
    // picture is a real one and gives empty text.
    if (std::uint32_t error = format(picture ? widePicture.c_str() : nullptr, text)) {
        SetLastError(error);
        return 0;
    }
    return detail::CopyOut<char>(Encode(codePage, text), out, cch);
}

} // namespace

int GetDateFormatW(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char16_t* picture,
                   char16_t* out, int cch)
{
    return FormatWide(
        picture,
        [&](const char16_t* p, std::u16string& text) { return FormatDateText(lcid, flags, date, p, text); },
        out, cch);
}

int GetTimeFormatW(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char16_t* picture,
                   char16_t* out, int cch)
{
    return FormatWide(
        picture,
        [&](const char16_t* p, std::u16string& text) { return FormatTimeText(lcid, flags, time, p, text); },
        out, cch);
}

int GetDateFormatA(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char* picture, char* out,
                   int cch)
{
    return FormatNarrow(
        lcid, picture,
        [&](const char16_t* p, std::u16string& text) { return FormatDateText(lcid, flags, date, p, text); },
        out, cch);
}

int GetTimeFormatA(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char* picture, char* out,
                   int cch)
{
    return FormatNarrow(
        lcid, picture,
        [&](const char16_t* p, std::u16string& text) { return FormatTimeText(lcid, flags, time, p, text); },
        out, cch);
}

// An empty result does not by itself prove failure, because an empty picture also gives empty
// text.
std::u16string FormatDate(LCID lcid, std::uint32_t flags, const SYSTEMTIME& date, const char16_t* picture)
{
    std::u16string text;
    if (std::uint32_t error = FormatDateText(lcid, flags, date, picture, text)) {
        SetLastError(error);
        return {};
    }
    return text;
}

std::u16string FormatTime(LCID lcid, std::uint32_t flags, const SYSTEMTIME& time, const char16_t* picture)
{
    std::u16string text;
    if (std::uint32_t error = FormatTimeText(lcid, flags, time, picture, text)) {
        SetLastError(error);
        return {};
    }
    return text;
}

} // namespace platform
