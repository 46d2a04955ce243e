#include "Laddera_Levels.h"

#include <algorithm>
#include <bit>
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

namespace {

std::mutex s_SharedMutex;

LevelRandom& SharedRandom()
{
    static LevelRandom random;
    return random;
}

} // namespace

std::int32_t SharedLevelDraw()
{
    const std::lock_guard<std::mutex> lock(s_SharedMutex);
    return SharedRandom()();
}

int LevelFromBits(std::uint64_t bits)
{
    return std::min(1 + std::countr_one(bits), SKIPLIST_MAXLEVEL);
}

int SharedRandomLevel()
{
    std::uint64_t bits;
    {
        const std::lock_guard<std::mutex> lock(s_SharedMutex);
        bits = SharedRandom().Bits();
    }
    return LevelFromBits(bits);
}

void SharedRandomLevels(int* levels, int count)
{
    const std::lock_guard<std::mutex> lock(s_SharedMutex);
    LevelRandom& random = SharedRandom();
    for (int i = 0; i < count; ++i)
        levels[i] = LevelFromBits(random.Bits());
}

} // namespace Laddera
