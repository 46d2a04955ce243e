// The document layer's one clock: every date and time the library stamps (ownership
// history, the data log) is read here, so that a caller that needs fixed stamps
// replaces one function.
#pragma once

#include <Chronel_DateTime.h>

namespace KelmarDoc {

using CurrentDateTimeFunction = Chronel::DateTime (*)();

// The current local date and time, from the installed function.
Chronel::DateTime GetCurrentDateTime();

// Installs `function` (null: the system clock again) and answers the one it
// replaces. Safe to call while other threads read the clock.
CurrentDateTimeFunction SetCurrentDateTimeFunction(CurrentDateTimeFunction function);

} // namespace KelmarDoc
