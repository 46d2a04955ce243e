// Node levels. A new node's level is drawn from a source of non-negative 31-bit
// integers: each draw below half the range adds a level, up to the sentinels' 27.
// Level k < 27 comes out with probability 2^-k; 27 collects the rest.
//
// Every list draws from a counter of its own, unless its owner gives it a source of
// its own (tests give one that repeats a value). The counter starts from where the
// list's stream ends when the stream is attached, and each draw takes its next step,
// mixed into 64 random bits (SplitMix64): the same changes to the same file draw the
// same levels in any process, so that two lists built alike are alike byte for byte.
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

// The level 64 random bits give, as that many draws would: each low bit that is set
// adds a level, up to 27.
int LevelFromBits(std::uint64_t bits);

// The draws of one list: the steps of its counter. Not thread-safe by itself (its
// list draws under its lock).
class ListLevels
{
public:
    explicit ListLevels(long long streamEnd = 0) { Restart(streamEnd); }
    // The counter of a list whose stream ends at `streamEnd`: the end, mixed, so that
    // the runs of draws of a file's sessions lie far apart in the counter's cycle.
    void Restart(long long streamEnd)
    {
        m_nCounter = MixLevelBits(kListLevelSeed + static_cast<std::uint64_t>(streamEnd) * kLevelStep);
    }
    int Next() { return LevelFromBits(MixLevelBits(m_nCounter += kLevelStep)); }
    // `count` levels in turn, as as many calls of Next give.
    void Next(int* levels, int count)
    {
        for (int i = 0; i < count; ++i)
            levels[i] = Next();
    }

private:
    static constexpr std::uint64_t kListLevelSeed = 0x4C61646465726131ull;
    std::uint64_t m_nCounter = 0;
};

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
