// What the tests see of a sequencer beyond its interfaces: the sizes of its two
// tables.
#pragma once

#include "orvbasepkg_compload.h"

namespace orvBasePkg::Private {

// The number of sources (components waited for) and of targets (components waiting).
int SourceCount_(const ILoadSequensor* pSequensor);
int TargetCount_(const ILoadSequensor* pSequensor);

} // namespace orvBasePkg::Private
