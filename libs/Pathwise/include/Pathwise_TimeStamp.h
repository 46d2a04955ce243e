// File names that carry a moment: the 17-digit time stamp (year to milliseconds,
// without separators) stands at the end of the name, before the extension:
//
//   "/data/export.xml" at 5 March 2004, 14:07:09.045  ->  "/data/export20040305140709045.xml"
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

namespace Pathwise {

Textura::StringT<char> AddTimeStampToFileName(const Textura::LightStringT<char>& path,
                                              const Chronel::DateTime& time);
Textura::StringT<char16_t> AddTimeStampToFileName(const Textura::LightStringT<char16_t>& path,
                                                  const Chronel::DateTime& time);

// The moment read from the run of digits that ends the name (without extension):
// the first 17 digits of the run; an empty value when the name ends in no digit or
// the run is shorter. Digits that name no valid moment raise the date-time error.
Chronel::DateTime GetFileNameTimeStamp(const Textura::LightStringT<char>& path);
Chronel::DateTime GetFileNameTimeStamp(const Textura::LightStringT<char16_t>& path);

} // namespace Pathwise
