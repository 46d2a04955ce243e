// The locale items the script engines format and parse with: separators, date and
// time pictures, names, currency and boolean texts, for the locales the system uses.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::script {

enum class DateOrder : std::uint8_t
{
    MonthDayYear,
    DayMonthYear,
    YearMonthDay,
};

struct Locale
{
    std::uint32_t lcid;
    char16_t decimal;
    char16_t group;
    DateOrder dateOrder;
    std::u16string_view shortDate; // Windows picture: d, dd, M, MM, MMMM, yyyy, ...
    std::u16string_view longDate;
    std::u16string_view longTime; // h/hh 12-hour, H/HH 24-hour, tt the AM/PM text
    std::u16string_view shortTime;
    std::u16string_view am;
    std::u16string_view pm;
    std::u16string_view months[12];
    std::u16string_view monthsShort[12];
    std::u16string_view days[7]; // Sunday first
    std::u16string_view daysShort[7];
    std::u16string_view trueText;
    std::u16string_view falseText;
    std::u16string_view currency;
    std::uint8_t currencyPositive; // LOCALE_ICURRENCY: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    std::uint8_t currencyNegative; // LOCALE_INEGCURR: 0 "($1)", 1 "-$1", 2 "$-1", 5 "-1$", 8 "-1 $", 9 "-$
                                   // 1", 12 "$ -1"
};

// The table entry of an LCID; an unknown one falls back to its primary language,
// then to English (United States).
const Locale& LocaleFor(std::uint32_t lcid);
bool IsKnownLcid(std::uint32_t lcid);
// The user's locale: German (1031) when LC_ALL, LC_MESSAGES or LANG names German,
// otherwise English (1033).
std::uint32_t UserDefaultLcid();
// An LCID from a locale name such as "en-us" or "de"; 0 when unknown.
std::uint32_t LcidFromName(std::u16string_view name);

} // namespace platform::script
