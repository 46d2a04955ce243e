// Dates and times in the document XML format: every writer of the format (blocks,
// ownership histories) renders them through FormatXMLDateTime and every reader reads
// them back through ParseXMLDateTime, so that the two stay one pair.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

namespace KelmarDoc {

// The date in the short date form of the user's default locale (LCID 1024) and,
// when the time of day is not midnight, the time in 24-hour form (Chronel's
// ToStringW): the text depends on the regional settings of the writing machine.
Textura::StringT<char16_t> FormatXMLDateTime(const Chronel::DateTime& value);

// The text of FormatXMLDateTime without a string made: a view of the calling thread's
// own copy, which stays in place until the thread has made the texts of four other
// dates (or of this one in another locale) after it was lent, also when it was lent
// again.
Textura::LightStringT<char16_t> XMLDateTimeText(const Chronel::DateTime& value);

// Reads what FormatXMLDateTime writes on this machine, and what it writes on a
// machine of other settings, through Chronel::ParseXMLDateTime: ISO 8601 with a
// time, then the user's locale, then the German form ("dd.MM.yyyy" with 24-hour
// time, LCID 1031), then an ISO date alone ("yyyy-MM-dd"). False, with `value`
// empty, when none of them reads the whole text; an empty text is false too.
bool ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, Chronel::DateTime& value);

} // namespace KelmarDoc
