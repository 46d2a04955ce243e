// The results of the text readers of dates, date-times and spans, shared by Date
// and DateTime (each names them as its own members).
#pragma once

#include <cstdint>

namespace Chronel {

struct ReadResults
{
    enum StreamReadResult : std::int32_t
    {
        srOK = 0,
        srNoInput = 1,
        srIncompleteFormat = 2,
        srInvalidFormat = 3,
        srAmbiguousFormat = 4,
    };
};

} // namespace Chronel
