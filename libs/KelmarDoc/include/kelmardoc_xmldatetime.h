// Dates and times in the document XML format: every writer of the format (blocks,
// ownership histories) renders them through this one function, so that they keep
// one form.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

namespace KelmarDoc {

// The date in the short date form of the user's default locale (LCID 1024) and,
// when the time of day is not midnight, the time in 24-hour form (Chronel's
// ToStringW): the text depends on the regional settings of the writing machine.
Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value);

} // namespace KelmarDoc
