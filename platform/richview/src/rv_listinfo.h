// The text of a list marker from the counters of its list's levels.
#pragma once

#include "platform/richview/rvstyle.h"

#include <vector>

namespace RichView {

// `counters[n]` is the current value of level n (levels without one count from their
// StartFrom). A bullet gives its character, a picture or image nothing.
AnsiString FormatListMarker(const TRVListInfo& list, int level, const std::vector<int>& counters);

} // namespace RichView
