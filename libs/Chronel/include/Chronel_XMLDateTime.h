// The reading of date-times that another machine wrote into an XML exchange (request
// bodies, documents): the writer used its own user's locale, which the reader's user
// need not share. The text is tried, in order, as
//
//   | form                                   | example                       |
//   |----------------------------------------|-------------------------------|
//   | ISO 8601, the whole text, with "T"     | 2004-03-05T14:07:09.045+01:00 |
//   | the user's locale (1024)               | 3/5/2004 14:07:09             |
//   | the German form (1031)                 | 05.03.2004 14:07:09           |
//   | ISO 8601 date alone                    | 2004-03-05                    |
//
// The ISO date-time comes first because the locale readers would take its date and
// drop the time after the "T"; no locale writes a "T" there, so nothing a locale
// reads is lost. An ISO text with a zone ("Z", "+hh:mm", "-hhmm") names a moment and
// is turned into local time; without one it is the wall-clock time as written.
#pragma once

#include "Chronel_DateTime.h"

namespace Chronel {

// srOK and the moment, or the user's locale's result and the empty date-time.
DateTime::StreamReadResult ParseXMLDateTime(const Textura::LightStringT<char16_t>& text, DateTime& value);
// The same for a text of ASCII characters, as an XML parser hands it over: the common
// form is read from the bytes.
DateTime::StreamReadResult ParseXMLDateTime(const Textura::LightStringT<char>& text, DateTime& value);

} // namespace Chronel
