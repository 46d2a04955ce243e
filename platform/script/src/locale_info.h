// The locale items the script engines format and parse with, taken once per LCID
// from platform/locale and kept in the form the conversions read fastest.
#pragma once

#include <cstdint>
#include <string>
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
    std::u16string am;
    std::u16string pm;
    std::u16string months[12];
    std::u16string monthsShort[12];
    std::u16string days[7]; // Sunday first
    std::u16string daysShort[7];
    std::u16string trueText; // Boolean words: "True"/"False", "Wahr"/"Falsch"
    std::u16string falseText;
    std::u16string currency;
    std::uint8_t currencyPositive; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    std::uint8_t currencyNegative; // 0 "($1)", 1 "-$1", 2 "$-1", 5 "-1$", 8 "-1 $", 9 "-$ 1", 12 "$ -1"
    bool mondayFirst;              // the locale's week starts on Monday
};

// The locale of an LCID; an unknown one gives the user's locale.
const Locale& LocaleFor(std::uint32_t lcid);
bool IsKnownLcid(std::uint32_t lcid);
std::uint32_t UserDefaultLcid();
// An LCID from a locale name such as "en-us" or "de"; 0 when unknown.
std::uint32_t LcidFromName(std::u16string_view name);

} // namespace platform::script
