#include "Laddera_Levels.h"

#include <algorithm>
#include <atomic>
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

LevelRandom::LevelRandom()
{
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    m_Engine.seed(seed);
}

namespace {

// The shared counter, at a random start.
std::atomic<std::uint64_t>& SharedCounter()
{
    static std::atomic<std::uint64_t> counter{LevelRandom().Bits()};
    return counter;
}

// The bits of the next `count` steps, the first of which this answers.
std::uint64_t TakeSteps(std::uint64_t count)
{
    return SharedCounter().fetch_add(count * kLevelStep, std::memory_order_relaxed) + kLevelStep;
}

} // namespace

std::int32_t SharedLevelDraw()
{
    return static_cast<std::int32_t>(MixLevelBits(TakeSteps(1)) >> 33);
}

int LevelFromBits(std::uint64_t bits)
{
    return std::min(1 + std::countr_one(bits), SKIPLIST_MAXLEVEL);
}

int SharedRandomLevel()
{
    return LevelFromBits(MixLevelBits(TakeSteps(1)));
}

void SharedRandomLevels(int* levels, int count)
{
    if (count <= 0)
        return;
    std::uint64_t counter = TakeSteps(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i, counter += kLevelStep)
        levels[i] = LevelFromBits(MixLevelBits(counter));
}

} // namespace Laddera
