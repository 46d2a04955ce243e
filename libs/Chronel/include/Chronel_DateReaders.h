// The date and date-time readers, as templates over a cursor (Chronel_TextCursor.h).
// They never raise for malformed text: the result says what went wrong, and the
// cursor stands where each reader documents.
#pragma once

#include "Chronel_Date.h"
#include "Chronel_Locale.h"
#include "Chronel_LocaleCache.h"
#include "Chronel_ReadResult.h"

#include <Textura_Functions.h>
#include <Textura_String.h>

#include <platform/locale.h>

#include <string_view>
#include <utility>

namespace Chronel {
namespace Private {

using Result = ReadResults::StreamReadResult;

// A month name at the cursor: the run up to the first space or punctuation
// ("Sept." gives "Sept"), as the locale's long or abbreviated name, "sept", or one
// of the other spellings the locale's readers accept ("Mrz", "Jän"). 1 to 12; 0,
// with the cursor back, when there is none.
template <class Cursor>
int ReadMonthName(Cursor& in, LCID locale)
{
    using C = typename Cursor::CharType;
    if (in.AtEnd())
        return 0;
    const std::int64_t start = in.GetPos();
    const Textura::LightStringT<C> run = in.ReadRun([](C c) { return Textura::IsSpaceOrPunct(c); });
    // A run of digits names no month in any locale; most items are numbers.
    bool digits = true;
    for (int i = 0; i < run.Length() && digits; ++i)
        digits = run[i] >= C('0') && run[i] <= C('9');
    int month = 0;
    if (!digits) {
        std::u16string folded;
        if constexpr (sizeof(C) == 1) {
            const Textura::StringT<char16_t> wide(run.c_str(), run.Length()); // Windows-1252
            folded.assign(wide.c_str(), static_cast<std::size_t>(wide.Length()));
        } else {
            folded.assign(run.c_str(), static_cast<std::size_t>(run.Length()));
        }
        if (folded.size() == 4 && (folded[0] | 0x20) == u's' && (folded[1] | 0x20) == u'e' &&
            (folded[2] | 0x20) == u'p' && (folded[3] | 0x20) == u't')
            month = 9;
        else
            month = platform::FindMonthName(locale, folded, true);
    }
    if (month < 1 || month > 12) {
        in.SetPos(start);
        return 0;
    }
    return month;
}

// How the items of the free reader fall to day, month and year: `order` names the
// field of each item ('D', 'M', 'Y'; 0 ends), `back` is the item after which the
// cursor is set back (0: stays after the last item). False: invalid.
struct Assignment
{
    const char* order;
    int back;
};

bool AssignItems(const char letters[3], int count, bool separator, Assignment& out);

// What a read gives a Date: on srOK the values (validating), else the empty date.
// Returns the result.
Date::StreamReadResult Settle(Date& date, Date::StreamReadResult result, int year, int month, int day,
                              Date::CalendarEnum calendar);

// The free reader: up to three items, numbers or month names, day before month
// before year.
template <class Cursor>
Result ReadDateItems(Cursor& in, int& year, int& month, int& day, LCID locale)
{
    using C = typename Cursor::CharType;
    year = month = day = -1;
    in.SkipSpaces();
    if (in.AtEnd())
        return ReadResults::srNoInput;
    const std::int64_t start = in.GetPos();
    int values[3] = {-1, -1, -1};
    char letters[3] = {0, 0, 0};
    std::int64_t ends[3] = {0, 0, 0};
    C separator = 0;
    bool separated = false;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        in.SkipSpaces();
        if (in.AtEnd())
            break;
        if (i > 0) {
            const C c = in.Peek();
            if (c == C('/') || c == C('.')) {
                if (i == 1) {
                    separator = c;
                    separated = true;
                } else if (c != separator) {
                    break;
                }
                in.Next();
                in.SkipSpaces();
            }
        }
        if (const int name = ReadMonthName(in, locale)) {
            values[i] = name;
            letters[i] = 'M';
            ends[i] = in.GetPos();
            in.SkipSpaces();
            if (in.Match(C(',')))
                in.SkipSpaces();
        } else {
            const std::int64_t itemStart = in.GetPos();
            int value = 0;
            if (!in.ReadInt(value, 10) || value < 0) {
                if (separated) {
                    in.SetPos(start);
                    return ReadResults::srIncompleteFormat;
                }
                in.SetPos(itemStart);
                break;
            }
            values[i] = value;
            ends[i] = in.GetPos();
            letters[i] = value == 0 || value > 31 ? 'Y' : value <= 12 ? '?' : 'm';
        }
        ++count;
    }
    if (count == 0) {
        in.SetPos(start);
        return ReadResults::srNoInput;
    }
    Assignment assignment{};
    if (!AssignItems(letters, count, separated, assignment)) {
        in.SetPos(start);
        return ReadResults::srInvalidFormat;
    }
    for (int i = 0; assignment.order[i]; ++i) {
        int& field = assignment.order[i] == 'D' ? day : assignment.order[i] == 'M' ? month : year;
        field = values[i];
    }
    if (assignment.back > 0)
        in.SetPos(ends[assignment.back - 1]);
    return ReadResults::srOK;
}

// The strict reader: year, month and day as numbers, separated alike by ",", "-",
// "." or "/", or by nothing.
template <class Cursor>
Result ReadYMDItems(Cursor& in, int& year, int& month, int& day)
{
    using C = typename Cursor::CharType;
    year = month = day = -1;
    in.SkipSpaces();
    if (in.AtEnd())
        return ReadResults::srNoInput;
    const std::int64_t start = in.GetPos();
    int values[3] = {};
    C separator = 0;
    for (int i = 0; i < 3; ++i) {
        in.SkipSpaces();
        if (in.AtEnd()) {
            in.SetPos(start);
            return ReadResults::srIncompleteFormat;
        }
        if (i > 0) {
            const C c = in.Peek();
            if (c == C(',') || c == C('-') || c == C('.') || c == C('/')) {
                if (i == 1)
                    separator = c;
                else if (c != separator) {
                    in.SetPos(start);
                    return ReadResults::srInvalidFormat;
                }
                in.Next();
                in.SkipSpaces();
            }
        }
        if (!in.ReadInt(values[i], 10) || values[i] < 0) {
            in.SetPos(start);
            return ReadResults::srInvalidFormat;
        }
    }
    year = values[0];
    month = values[1];
    day = values[2];
    return ReadResults::srOK;
}

// The date part of a date-time: three items in any usual order.
template <class Cursor>
Result ReadDateTimeDate(Cursor& in, int& year, int& month, int& day, LCID locale)
{
    using C = typename Cursor::CharType;
    year = month = day = -1;
    if (in.AtEnd())
        return ReadResults::srNoInput;
    const std::int64_t start = in.GetPos();
    const auto fail = [&](Result result) {
        in.SetPos(start);
        return result;
    };
    in.SkipSpaces();
    if (in.AtEnd())
        return fail(ReadResults::srNoInput);
    int values[3] = {};
    int dayAt = -1, monthAt = -1, yearAt = -1; // item positions, -1 while unset
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            while (!in.AtEnd()) {
                const C c = in.Peek();
                if (!Textura::IsSpace(c) && c != C(',') && c != C('-') && c != C('.') && c != C('/'))
                    break;
                in.Next();
            }
            if (in.AtEnd())
                return fail(ReadResults::srIncompleteFormat);
        }
        if (const int name = ReadMonthName(in, locale)) {
            if (monthAt >= 0)
                return fail(ReadResults::srInvalidFormat);
            values[i] = name;
            monthAt = i;
            continue;
        }
        int value = 0;
        if (!in.ReadInt(value, 0))
            return fail(ReadResults::srIncompleteFormat);
        values[i] = value;
        if (value < 0)
            return fail(ReadResults::srInvalidFormat);
        if (value == 0 || value > 31) {
            if (yearAt >= 0)
                return fail(ReadResults::srInvalidFormat);
            yearAt = i;
        } else if (value > 12) {
            if (dayAt >= 0)
                return fail(ReadResults::srInvalidFormat);
            dayAt = i;
        }
    }
    // The open items (1 to 12) by what is set and where.
    const LocaleTexts& texts = GetLocaleTexts(locale);
    const auto other = [](int a, int b) { return 3 - a - b; };
    if (dayAt < 0 && monthAt < 0 && yearAt < 0)
        return fail(ReadResults::srAmbiguousFormat);
    if (yearAt < 0 && monthAt < 0) { // day only
        monthAt = dayAt == 0 ? 1 : dayAt == 1 ? 0 : 1;
        yearAt = other(dayAt, monthAt);
    } else if (yearAt < 0 && dayAt < 0) { // month only
        if (monthAt == 2)
            return fail(ReadResults::srInvalidFormat);
        if (monthAt == 0) {
            yearAt = 1;
            dayAt = 2;
        } else {
            dayAt = texts.dayBeforeYear ? 0 : 2;
            yearAt = other(monthAt, dayAt);
        }
    } else if (yearAt < 0) { // month and day
        yearAt = other(monthAt, dayAt);
    } else if (monthAt < 0 && dayAt < 0) { // year only
        if (yearAt == 1)
            return fail(ReadResults::srInvalidFormat);
        if (yearAt == 0) {
            monthAt = 1;
            dayAt = 2;
        } else {
            dayAt = texts.dayBeforeMonth ? 0 : 1;
            monthAt = other(yearAt, dayAt);
        }
    } else if (monthAt < 0) { // year and day
        monthAt = other(yearAt, dayAt);
    } else if (dayAt < 0) { // year and month
        dayAt = other(yearAt, monthAt);
    }
    year = values[yearAt];
    month = values[monthAt];
    day = values[dayAt];
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    return ReadResults::srOK;
}

// The time part: hours and minutes, optionally seconds and milliseconds, with the
// locale's time separator between them.
template <class Cursor>
Result ReadDateTimeTime(Cursor& in, int& hour, int& minute, int& second, int& milliseconds, LCID locale)
{
    using C = typename Cursor::CharType;
    const C separator = GetLocaleTexts(locale).For<C>().sepTime;
    hour = minute = second = milliseconds = -1;
    if (in.AtEnd())
        return ReadResults::srNoInput;
    const std::int64_t start = in.GetPos();
    const auto fail = [&](Result result) {
        in.SetPos(start);
        return result;
    };
    in.SkipSpaces();
    if (in.AtEnd() || !in.ReadInt(hour, 10) || !in.Match(separator))
        return fail(ReadResults::srNoInput);
    if (!in.ReadInt(minute, 10))
        return fail(ReadResults::srIncompleteFormat);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return fail(ReadResults::srInvalidFormat);
    second = milliseconds = 0;
    // Seconds, then milliseconds, each only after another separator.
    for (const auto& [field, maximum] :
         {std::pair<int*, int>{&second, 59}, std::pair<int*, int>{&milliseconds, 999}}) {
        if (!in.Match(separator))
            break;
        if (!in.ReadInt(*field, 10))
            return fail(ReadResults::srIncompleteFormat);
        if (*field < 0 || *field > maximum)
            return fail(ReadResults::srInvalidFormat);
    }
    return ReadResults::srOK;
}

// A date with an optional time before or after it; the seven fields on srOK.
template <class Cursor>
Result ReadDateTimeFields(Cursor& in, int (&f)[7], LCID locale)
{
    Result result = ReadDateTimeDate(in, f[0], f[1], f[2], locale);
    if (result == ReadResults::srOK) {
        const Result time = ReadDateTimeTime(in, f[3], f[4], f[5], f[6], locale);
        if (time == ReadResults::srNoInput)
            f[3] = f[4] = f[5] = f[6] = 0;
        else if (time != ReadResults::srOK)
            return time;
    } else {
        if (ReadDateTimeTime(in, f[3], f[4], f[5], f[6], locale) != ReadResults::srOK)
            return result;
        result = ReadDateTimeDate(in, f[0], f[1], f[2], locale);
        if (result != ReadResults::srOK)
            return result;
    }
    return ReadResults::srOK;
}

} // namespace Private
} // namespace Chronel
