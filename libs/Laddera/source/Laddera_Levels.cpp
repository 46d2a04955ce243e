#include "Laddera_Levels.h"

#include "Laddera_Nodes.h"

#include <mutex>

namespace Laddera {

int LevelFromDraws(const LevelSource& source)
{
    constexpr double kScale = 1.0 / 2147483647.0;
    int level = 1;
    while (level < SKIPLIST_MAXLEVEL && source() * kScale < 0.5)
        ++level;
    return level;
}

LevelRandom::LevelRandom()
{
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    m_Engine.seed(seed);
}

std::int32_t SharedLevelDraw()
{
    static std::mutex mutex;
    static LevelRandom random;
    const std::lock_guard<std::mutex> lock(mutex);
    return random();
}

} // namespace Laddera
