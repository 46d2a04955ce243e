#include "Laddera_Levels.h"

#include <algorithm>
#include <bit>

namespace Laddera {

int LevelFromDraws(const LevelSource& source)
{
    constexpr double kScale = 1.0 / 2147483647.0;
    int level = 1;
    while (level < SKIPLIST_MAXLEVEL && source() * kScale < 0.5)
        ++level;
    return level;
}

int LevelFromBits(std::uint64_t bits)
{
    return std::min(1 + std::countr_one(bits), SKIPLIST_MAXLEVEL);
}

} // namespace Laddera
