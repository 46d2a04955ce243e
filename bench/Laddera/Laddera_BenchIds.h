// The IDs the benchmarks insert: 1 to n, in a shuffled order that every run repeats.
#pragma once

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace LadderaBench {

inline std::vector<int> Ascending(int n)
{
    std::vector<int> ids(static_cast<std::size_t>(n));
    std::iota(ids.begin(), ids.end(), 1);
    return ids;
}

inline std::vector<int> Shuffled(int n)
{
    std::vector<int> ids = Ascending(n);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
    return ids;
}

} // namespace LadderaBench
