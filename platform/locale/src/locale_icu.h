// Locale data derived from ICU, for the LCIDs and items the table does not hold.
#pragma once

#include "platform/locale.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::detail {

struct IcuLocaleData
{
    std::unordered_map<LCTYPE, std::u16string> items;
    // Long month names in the form used next to a day number (the genitive of
    // languages that have one); equal to the item names elsewhere.
    std::array<std::u16string, 12> monthsWithDay;
    std::u16string era;
    std::vector<MonthSpelling> monthAlternatives;
};

// The data of an ICU locale, built on first use and kept for the life of the
// process (the reference stays valid). Thread-safe.
const IcuLocaleData& GetIcuLocaleData(const std::string& icuLocale);

// LOCALE_SLANGUAGE / LOCALE_SCOUNTRY of an ICU locale in the language of another.
std::u16string IcuDisplayName(const std::string& icuLocale, const std::string& inLocale);
std::u16string IcuDisplayCountry(const std::string& icuLocale, const std::string& inLocale);

// Turns an ICU date pattern into a Windows picture ("EEEE, d. MMMM y" into
// "dddd, d. MMMM yyyy"). With fourDigitYear a two-digit year becomes yyyy, as the
// Windows short-date pictures have it.
std::u16string PictureFromIcuPattern(std::u16string_view pattern, bool fourDigitYear);

} // namespace platform::detail
