// The display form of a date-time (DateTime::ToStringA/ToStringW) put into room of the
// caller's, for a writer that copies the text on at once and would otherwise make a
// string of it to drop.
#pragma once

#include "Chronel_DateTime.h"

namespace Chronel {

// The most units the display form takes.
inline constexpr int kDisplayTextRoom = 134;

// The units of value.ToStringW(locale) into `out`, which has room for kDisplayTextRoom
// of them; their count. Raises where ToStringW raises.
int PutDisplayText(const DateTime& value, LCID locale, char16_t* out);

} // namespace Chronel
