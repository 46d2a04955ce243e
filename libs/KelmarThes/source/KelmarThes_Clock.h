// The one clock of the thesaurus library: creation and save dates are read through
// it, so that tests can set the time.
#pragma once

#include <Chronel_DateTime.h>

namespace KelmarThes {
namespace Private {

using ClockFunction = Chronel::DateTime (*)();

// The current local time, from the clock in force.
Chronel::DateTime Now();
// Replaces the clock (null: the system's); returns the one replaced.
ClockFunction SetClock(ClockFunction clock);

} // namespace Private
} // namespace KelmarThes
