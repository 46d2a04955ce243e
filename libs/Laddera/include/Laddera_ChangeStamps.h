// Change stamps: numbers drawn from one counter of the process, never the same twice.
// A list takes a new one with every change of its elements, so that a stamp seen
// again means the same list, unchanged since: no other list, nor one made later at
// the same address, can show it.
#pragma once

namespace Laddera {

// The next stamp; never 0, thread-safe.
unsigned long long NextChangeStamp();

} // namespace Laddera
