// Collators inside the locale library.
#pragma once

#include "platform/locale.h"

namespace platform::detail {

// Test seam for the mend paths: 0 normal; 1 a locale's collator cannot be opened
// (the root collation serves); 2 no collator can be opened (code-unit order).
// Collators a thread already holds stay in use, so tests switch it before a new
// thread collates.
void SetCollatorFaultForTesting(int level);
// How many ASCII orders the process has built: one per collation locale and setting,
// whichever threads collate.
int AsciiOrderBuildsForTesting();

} // namespace platform::detail
