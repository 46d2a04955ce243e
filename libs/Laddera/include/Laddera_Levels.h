// Node levels. A new node's level is drawn from a source of non-negative 31-bit
// integers: each draw below half the range adds a level, up to the sentinels' 27.
// Level k < 27 comes out with probability 2^-k; 27 collects the rest.
//
// Every list draws from one shared source seeded at random when first used, unless
// its owner gives it a source of its own (tests give one that repeats a value). The
// shared source takes no lock: each draw takes the next step of one atomic counter,
// whose steps are mixed into 64 random bits (SplitMix64).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>

namespace Laddera {

// The highest level: the sentinels' and every other node's at most.
inline constexpr int SKIPLIST_MAXLEVEL = 27;

// Answers a non-negative integer not above 2^31 - 1 per call.
using LevelSource = std::function<std::int32_t()>;

// The level the draws of `source` give: 1 to 27.
int LevelFromDraws(const LevelSource& source);

// A uniform source of non-negative 31-bit integers. Not thread-safe by itself.
class LevelRandom
{
public:
    // Seeded from the system's entropy source.
    LevelRandom();
    explicit LevelRandom(std::uint64_t seed) : m_Engine(seed) {}
    std::int32_t operator()() { return static_cast<std::int32_t>(m_Engine() >> 33); }
    std::uint64_t Bits() { return m_Engine(); }

private:
    std::mt19937_64 m_Engine;
};

// 64 bits that the n-th step of a counter gives, stepping by kLevelStep: the mixing
// of SplitMix64, whose output passes the common tests of randomness.
inline constexpr std::uint64_t kLevelStep = 0x9E3779B97F4A7C15ull;
inline std::uint64_t MixLevelBits(std::uint64_t counter)
{
    counter = (counter ^ (counter >> 30)) * 0xBF58476D1CE4E5B9ull;
    counter = (counter ^ (counter >> 27)) * 0x94D049BB133111EBull;
    return counter ^ (counter >> 31);
}

// One draw from the shared source.
std::int32_t SharedLevelDraw();

// The level 64 random bits give, as that many draws would: each low bit that is set
// adds a level, up to 27.
int LevelFromBits(std::uint64_t bits);
// A level drawn from the shared source with one draw of 64 bits.
int SharedRandomLevel();
// `count` levels drawn so, in turn, with one step of the shared counter.
void SharedRandomLevels(int* levels, int count);

// The lowest level from 2 up whose nodes in a list of `count` elements number about
// `upperNodes` at most (count >> (level - 1) <= upperNodes), 27 at most.
inline int PinnedLevelFor(long long count, long long upperNodes)
{
    // count >> (L - 1) <= n  exactly when  count / (n + 1) < 2^(L - 1).
    const auto quotient = static_cast<unsigned long long>(count > 0 ? count : 0) /
                          static_cast<unsigned long long>(upperNodes + 1);
    return std::clamp(static_cast<int>(std::bit_width(quotient)) + 1, 2, SKIPLIST_MAXLEVEL);
}

} // namespace Laddera
