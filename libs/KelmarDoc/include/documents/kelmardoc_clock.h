// The document layer's clocks. Every date and time the library stamps (ownership
// history, the data log) is read from the wall clock here, and every time-out it
// measures from the steady clock here, so that a caller that needs fixed stamps or
// a controlled passage of time replaces one function.
#pragma once

#include <Chronel_DateTime.h>

#include <chrono>

namespace KelmarDoc {

using CurrentDateTimeFunction = Chronel::DateTime (*)();
using SteadyTimeFunction = std::chrono::steady_clock::time_point (*)();

// The current local date and time, from the installed function.
Chronel::DateTime GetCurrentDateTime();

// Installs `function` (null: the system clock again) and answers the one it
// replaces. Safe to call while other threads read the clock.
CurrentDateTimeFunction SetCurrentDateTimeFunction(CurrentDateTimeFunction function);

// The moment on the steady clock, from the installed function; it never runs
// backwards, whatever is done to the wall clock.
std::chrono::steady_clock::time_point GetSteadyTime();

// As SetCurrentDateTimeFunction, for the steady clock.
SteadyTimeFunction SetSteadyTimeFunction(SteadyTimeFunction function);

} // namespace KelmarDoc
