// Locale items inside the locale library.
#pragma once

#include "platform/locale.h"

#include <cstdint>
#include <string>

namespace platform::detail {

// The text of an item (without flag bits) for an LCID that is already resolved.
// Returns 0, or the error code: 87 for an unknown LCID, 1004 for an unknown item.
std::uint32_t LookUpLocaleItem(LCID lcid, LCTYPE item, std::u16string& value);

// The code page of the locale's narrow text; 1252 for locales without one.
std::uint32_t AnsiCodePage(LCID lcid);

// The long name of month 1-12 as used next to a day number.
std::u16string MonthNameNextToDay(LCID lcid, int month);

// The era for "g" pictures ("n. Chr.", "A.D.").
std::u16string EraName(LCID lcid);

} // namespace platform::detail
